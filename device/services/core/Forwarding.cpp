// The forwarding operations of the device object: each holds the domain
// object of its kind for the call and returns its result unchanged. Without
// an object (memory ran out when it was made) a call answers 2, a count 0.
#include "device/services/core/CBI_Base.h"

// Passes each request on the device object to the message, calendar, contact, file, settings,
// bookmark, call log or e-mail object behind it. Hold hands back a shared pointer that lives until
// the call is over, so a reset or the deletion of the device object on another thread cannot
// destroy the domain object under a running call. Call runs the lambda on that object, or answers
// with its last argument when there is none. The callback setters at the end write straight into
// fields of the held object, so registrations live and die with it: after ResetBIModules they have
// to be made again.
_MEC_ERROR CBI_Base::LoadMessages(_MEC_LOCATION location) {
  // The lambda captures the parameters by reference, which holds only because it runs before this
  // method returns. Code that stored it or passed it to another thread would read dead parameters.
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.LoadMessages(location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Returns a plain number, so the caller cannot tell an empty box from a missing message object:
// both read 0.
int CBI_Base::GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                              _MEC_LOCATION location, _MEC_MSG_NUM countKind) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.GetMessageCount(boxType, boxId, type, status, location, countKind); }, 0);
}
// Starts a walk over messages that GetNextMessage carries on. The record is the only argument, so
// whatever selects the messages has to travel inside it.
_MEC_ERROR CBI_Base::GetFirstMessage(_MEC_MSG_MESSAGE* message) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.GetFirstMessage(message); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextMessage(_MEC_MSG_MESSAGE* message) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.GetNextMessage(message); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The box walk has its own First and Next pair beside the one for messages; neither method takes a
// location, only the record.
_MEC_ERROR CBI_Base::GetFirstMessageBox(_MEC_MSG_BOX* box) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.GetFirstMessageBox(box); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextMessageBox(_MEC_MSG_BOX* box) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.GetNextMessageBox(box); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::SaveMessageBox(_MEC_MSG_BOX* box) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.SaveMessageBox(box); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::SetMessageBox(_MEC_MSG_BOX* box) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.SetMessageBox(box); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::DeleteMessageBox(UINT boxId, _MEC_LOCATION location) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.DeleteMessageBox(boxId, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The first three parameters are all UINT, so swapping type, boxId and index compiles without a
// word. SetMessageStatus begins with the same three in the same order.
_MEC_ERROR CBI_Base::DeleteMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.DeleteMessage(type, boxId, index, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The order differs from DeleteMessage: here the box comes first and the type last, after the
// location.
_MEC_ERROR CBI_Base::DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.DeleteAllMessages(boxId, location, type); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The domain method has another name, SendMessageS, so a search for SendMessageW alone does not
// lead to the code that does the sending. On Windows, SendMessage is itself a macro that becomes
// SendMessageW in Unicode builds, which matters when this method is renamed or called by its short
// name.
_MEC_ERROR CBI_Base::SendMessageW(_MEC_MSG_MESSAGE* message) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.SendMessageS(message); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The status travels as a plain int, not as the _MEC_MSG_STATUS that GetMessageCount takes, so the
// compiler does not check its value here.
_MEC_ERROR CBI_Base::SetMessageStatus(UINT type, UINT boxId, UINT index, int status, _MEC_LOCATION location) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.SetMessageStatus(type, boxId, index, status, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::SaveMessage(_MEC_MSG_MESSAGE* message) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.SaveMessage(message); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::SetMessage(_MEC_MSG_MESSAGE* message) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.SetMessage(message); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetMMSContent(_MEC_MSG_MESSAGE* message) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.GetMMSContent(message); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::SetMMSContent(_MEC_MSG_MESSAGE* message) {
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.SetMMSContent(message); }, MEC_ERROR_NOTHING_OBTAINED);
}

// Unlike the other Load operations of this device object, this one takes no location.
_MEC_ERROR CBI_Base::LoadCalendars() {
  return Call(Hold(m_pCalendar), [&](CBI_Calendar_Base& o) { return o.LoadCalendars(); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The count comes back through the reference and the return value is the error, unlike the
// message, contact and bookmark counts. Without a calendar object the lambda never runs and count
// keeps the caller's value, so check the result before using it. With one saved PC entry it gives
// 1, and 0 once that entry is deleted.
_MEC_ERROR CBI_Base::GetCalendarCount(_MEC_LOCATION location, int& count) {
  return Call(Hold(m_pCalendar), [&](CBI_Calendar_Base& o) { return o.GetCalendarCount(location, count); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Both numbers are written through references, so they too stay as the caller set them when there
// is no calendar object.
_MEC_ERROR CBI_Base::GetMeCalendarCount(unsigned short& total, unsigned short& used) {
  return Call(Hold(m_pCalendar), [&](CBI_Calendar_Base& o) { return o.GetMeCalendarCount(total, used); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Here the location comes before the record; GetNextCalendar takes them the other way round. With
// a single PC entry this call succeeds and the next one answers MEC_ERROR_NO_MORE_RECORDS, which
// is the normal end of a walk and not a failure.
_MEC_ERROR CBI_Base::GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry) {
  return Call(Hold(m_pCalendar), [&](CBI_Calendar_Base& o) { return o.GetFirstCalendar(location, entry); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextCalendar(_MEC_CALENDAR* entry, _MEC_LOCATION location) {
  return Call(Hold(m_pCalendar), [&](CBI_Calendar_Base& o) { return o.GetNextCalendar(entry, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The entry is written to as well as read: the first entry saved to an empty PC store comes back
// with CalendarIndex 1, the index DeleteCalendar then takes. A null entry is not caught here; the
// calendar object answers MEC_ERROR_MISSING_ARGUMENT for it.
_MEC_ERROR CBI_Base::SaveCalendar(_MEC_CALENDAR* entry) {
  return Call(Hold(m_pCalendar), [&](CBI_Calendar_Base& o) { return o.SaveCalendar(entry); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Location first, then index: the reverse of DeleteBookMark and DeleteCallLog.
_MEC_ERROR CBI_Base::DeleteCalendar(_MEC_LOCATION location, UINT index) {
  return Call(Hold(m_pCalendar), [&](CBI_Calendar_Base& o) { return o.DeleteCalendar(location, index); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::DeleteAllCalendar(_MEC_LOCATION location) {
  return Call(Hold(m_pCalendar), [&](CBI_Calendar_Base& o) { return o.DeleteAllCalendar(location); }, MEC_ERROR_NOTHING_OBTAINED);
}

// The class behind m_pPb depends on the device type, for example CBI_Pb_Droid_Diag for type 5 and
// CBI_Pb_Base for type 1. The lambda sees only CBI_Pb_Base, so a new contact operation has to be
// declared there before it can be forwarded.
_MEC_ERROR CBI_Base::LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.LoadContacts(location, simType); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Counts one location at a time: after one contact is saved on the PC, the PC count is 1 and the
// phone count still 0.
int CBI_Base::GetContactCount(_MEC_LOCATION location) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.GetContactCount(location); }, 0);
}
// The caller sets eLocation in the entry before the call, as that is what selects the store. The
// field list handed out in pFieldList belongs to the device layer: a second walk gives the same
// pointer, and the list can still be read after the device object is gone, so the caller must not
// free it.
_MEC_ERROR CBI_Base::GetFirstContact(TC_PBK_ENTRY* entry) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.GetFirstContact(entry); }, MEC_ERROR_NOTHING_OBTAINED);
}
// At the end of the walk the answer is MEC_ERROR_NO_MORE_RECORDS and the entry keeps the last
// contact's values, so a loop has to stop on the result and not on a changed or emptied record.
_MEC_ERROR CBI_Base::GetNextContact(TC_PBK_ENTRY* entry) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.GetNextContact(entry); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The contact to change is named by the separate contactId argument; an entry freshly built
// without an id is accepted.
_MEC_ERROR CBI_Base::SetContact(UINT contactId, TC_PBK_ENTRY* entry) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.SetContact(contactId, entry); }, MEC_ERROR_NOTHING_OBTAINED);
}
// On success the new id is written into the entry: the first contact in an empty PC store gets
// uContactId 1.
_MEC_ERROR CBI_Base::NewContact(TC_PBK_ENTRY* entry) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.NewContact(entry); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::DeleteContact(UINT contactId, _MEC_LOCATION location) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.DeleteContact(contactId, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::LoadGroup(_MEC_LOCATION location) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.LoadGroup(location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The group id is an argument, but the location is read from eLocation in the record, which the
// caller has to fill in first.
_MEC_ERROR CBI_Base::GetGroup(UINT groupId, _MEC_GROUP* group) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.GetGroup(groupId, group); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::SetGroup(_MEC_GROUP* group) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.SetGroup(group); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The caller chooses the id: a PC group saved with uGroupId 7 is read back by GetGroup(7, ...).
_MEC_ERROR CBI_Base::SaveGroup(_MEC_GROUP* group) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.SaveGroup(group); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::DeleteGroup(UINT groupId, _MEC_LOCATION location) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.DeleteGroup(groupId, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::DeleteAllGroup(_MEC_LOCATION location) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.DeleteAllGroup(location); }, MEC_ERROR_NOTHING_OBTAINED);
}
int CBI_Base::GetGroupCount(_MEC_LOCATION location) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.GetGroupCount(location); }, 0);
}
_MEC_ERROR CBI_Base::GetFirstGroup(_MEC_GROUP* group) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.GetFirstGroup(group); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextGroup(_MEC_GROUP* group) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.GetNextGroup(group); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The number need not match to the last character: 3331234567 finds a contact stored as
// +393331234567. For the name Rossi;Anna, givenName receives Anna and familyName Rossi. No buffer
// sizes are passed, so both buffers must be large enough beforehand; the tests use 260 characters
// each.
_MEC_ERROR CBI_Base::FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.FindContactByNumber(number, givenName, familyName); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Takes the name as char text, while FindContactByNumber takes WCHAR, and fills a whole entry
// instead of two name buffers.
_MEC_ERROR CBI_Base::FindContactByName(const char* name, TC_PBK_ENTRY* entry) {
  return Call(Hold(m_pPb), [&](CBI_Pb_Base& o) { return o.FindContactByName(name, entry); }, MEC_ERROR_NOTHING_OBTAINED);
}

_MEC_ERROR CBI_Base::LoadLogicDirTree(_MEC_LOCATION location) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.LoadLogicDirTree(location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Starts a walk below parentId. GetNextLogicDir is not given the parent again, so it makes sense
// only after this call.
_MEC_ERROR CBI_Base::GetFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.GetFirstLogicDir(parentId, record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextLogicDir(_MEC_FILE_SIZE_SIZE* record) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.GetNextLogicDir(record); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Same pattern as the directory walk, with dirId given only at the start; GetNextLogicFile gets
// just the record.
_MEC_ERROR CBI_Base::GetFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.GetFirstLogicFile(dirId, record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextLogicFile(_MEC_FILE_SIZE_SIZE* record) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.GetNextLogicFile(record); }, MEC_ERROR_NOTHING_OBTAINED);
}
// This walk is started by a folder path, not by the numeric ids of the LogicDir and LogicFile
// walks.
_MEC_ERROR CBI_Base::GetFirstFile(const char* folder, _MEC_FILE_SIZE_SIZE* record) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.GetFirstFile(folder, record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextFile(_MEC_FILE_SIZE_SIZE* record) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.GetNextFile(record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.GetFileInfo(path, record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.GetFileSystemInfo(path, record); }, MEC_ERROR_NOTHING_OBTAINED);
}
// The source comes first, so the PC path leads here and the phone path leads in DownLoadFile. Both
// are const char*, and a swap compiles.
_MEC_ERROR CBI_Base::UpLoadFile(const char* localPath, const char* phonePath, _MEC_LOCATION location) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.UpLoadFile(localPath, phonePath, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Returns only when the transfer is over, which can be long, and the progress callback is called
// meanwhile. This is where the held pointer counts most: when the device object is reset or
// deleted from inside that callback's wait, the 20000-byte test download still completes with
// every byte and answers success.
_MEC_ERROR CBI_Base::DownLoadFile(const char* phonePath, const char* localPath, _MEC_LOCATION location, int flag) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.DownLoadFile(phonePath, localPath, location, flag); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::DeleteMEFile(const char* path) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.DeleteMEFile(path); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Both paths are on the phone, source first; MoveMEFileToME keeps the same order.
_MEC_ERROR CBI_Base::CopyMEFileToME(const char* from, const char* to) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.CopyMEFileToME(from, to); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::MoveMEFileToME(const char* from, const char* to) {
  return Call(Hold(m_pFile), [&](CBI_File_Base& o) { return o.MoveMEFileToME(from, to); }, MEC_ERROR_NOTHING_OBTAINED);
}

// The settings object checks the record: null gives MEC_ERROR_MISSING_ARGUMENT, a uSize one byte
// short gives MEC_ERROR_RECORD_TOO_SMALL, and an eLocation of 3 gives MEC_ERROR_NOT_SUPPORTED. The
// caller therefore fills uSize and eLocation first, and both keep their values. For a type 5
// device, MEC_LOCATION_SIM yields room for 250 contacts and 50 messages.
_MEC_ERROR CBI_Base::GetFieldSizes(_MEC_FIELD_SIZES* sizes) {
  return Call(Hold(m_pSet), [&](CBI_Set_Base& o) { return o.GetFieldSizes(sizes); }, MEC_ERROR_NOTHING_OBTAINED);
}
int CBI_Base::GetMeCurrentLan() {
  // The fallback is -1 and not the 0 of the counts. A settings object can answer -1 as well, as it
  // does for a type 5 device that was never started, so callers have one value to test for.
  return Call(Hold(m_pSet), [&](CBI_Set_Base& o) { return o.GetMeCurrentLan(); }, -1);
}

// The domain method is named in the singular, LoadBookMark; DeleteAllBookMarks likewise forwards
// to DeleteAllBookMark.
_MEC_ERROR CBI_Base::LoadBookMarks(_MEC_LOCATION location) {
  return Call(Hold(m_pBookMark), [&](CBI_BookMark_Base& o) { return o.LoadBookMark(location); }, MEC_ERROR_NOTHING_OBTAINED);
}
int CBI_Base::GetBookMarkCount(_MEC_LOCATION location) {
  return Call(Hold(m_pBookMark), [&](CBI_BookMark_Base& o) { return o.GetBookMarkCount(location); }, 0);
}
// The record's eLocation selects the store and has to be set before the call.
_MEC_ERROR CBI_Base::GetFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
  return Call(Hold(m_pBookMark), [&](CBI_BookMark_Base& o) { return o.GetFirstBookMark(record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextBookMark(_MEC_BOOKMARK_RECORD* record) {
  return Call(Hold(m_pBookMark), [&](CBI_BookMark_Base& o) { return o.GetNextBookMark(record); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Index first, then location, as in DeleteCallLog.
_MEC_ERROR CBI_Base::DeleteBookMark(UINT index, _MEC_LOCATION location) {
  return Call(Hold(m_pBookMark), [&](CBI_BookMark_Base& o) { return o.DeleteBookMark(index, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::DeleteAllBookMarks(_MEC_LOCATION location) {
  return Call(Hold(m_pBookMark), [&](CBI_BookMark_Base& o) { return o.DeleteAllBookMark(location); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::SaveBookMark(_MEC_BOOKMARK_RECORD* record) {
  return Call(Hold(m_pBookMark), [&](CBI_BookMark_Base& o) { return o.SaveBookMark(record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::SetBookMark(_MEC_BOOKMARK_RECORD* record) {
  return Call(Hold(m_pBookMark), [&](CBI_BookMark_Base& o) { return o.SetBookMark(record); }, MEC_ERROR_NOTHING_OBTAINED);
}

// Forwards to the singular LoadCallLog, as DeleteAllCallLogs does to DeleteAllCallLog.
_MEC_ERROR CBI_Base::LoadCallLogs(_MEC_LOCATION location) {
  return Call(Hold(m_pCallLog), [&](CBI_CallLog_Base& o) { return o.LoadCallLog(location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// MEC_CALLLOG_ALL counts across the types: with one missed call stored, it gives 1 while
// MEC_CALLLOG_OUTGOING gives 0.
int CBI_Base::GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  return Call(Hold(m_pCallLog), [&](CBI_CallLog_Base& o) { return o.GetCallLogCount(type, location); }, 0);
}
// The tests fill both eLocation and Type in the record before starting the walk; the method itself
// has no parameter for either.
_MEC_ERROR CBI_Base::GetFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  return Call(Hold(m_pCallLog), [&](CBI_CallLog_Base& o) { return o.GetFirstCallLog(record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextCallLog(_MEC_CALLLOG_RECORD* record) {
  return Call(Hold(m_pCallLog), [&](CBI_CallLog_Base& o) { return o.GetNextCallLog(record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::DeleteCallLog(UINT index, _MEC_LOCATION location) {
  return Call(Hold(m_pCallLog), [&](CBI_CallLog_Base& o) { return o.DeleteCallLog(index, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::DeleteAllCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  return Call(Hold(m_pCallLog), [&](CBI_CallLog_Base& o) { return o.DeleteAllCallLog(type, location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Follows the same type choice as the count: a single missed call with Duration 42 gives 42 for
// MEC_CALLLOG_ALL. A missing call log object also reads as 0.
int CBI_Base::GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  return Call(Hold(m_pCallLog), [&](CBI_CallLog_Base& o) { return o.GetCallDuration(type, location); }, 0);
}

_MEC_ERROR CBI_Base::LoadAccounts(_MEC_LOCATION location) {
  return Call(Hold(m_pEMail), [&](CBI_EMail_Base& o) { return o.LoadAccounts(location); }, MEC_ERROR_NOTHING_OBTAINED);
}
// E-mails are loaded for one mailbox at a time; the ids come from the accounts, which hold them in
// nMailBoxIds.
_MEC_ERROR CBI_Base::LoadEMails(_MEC_LOCATION location, UINT mailboxId) {
  return Call(Hold(m_pEMail), [&](CBI_EMail_Base& o) { return o.LoadEMails(location, mailboxId); }, MEC_ERROR_NOTHING_OBTAINED);
}
int CBI_Base::GetAccountCount(_MEC_LOCATION location) {
  return Call(Hold(m_pEMail), [&](CBI_EMail_Base& o) { return o.GetAccountCount(location); }, 0);
}
_MEC_ERROR CBI_Base::GetFirstAccount(_MEC_EMAIL_ACCOUNT* account) {
  return Call(Hold(m_pEMail), [&](CBI_EMail_Base& o) { return o.GetFirstAccount(account); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextAccount(_MEC_EMAIL_ACCOUNT* account) {
  return Call(Hold(m_pEMail), [&](CBI_EMail_Base& o) { return o.GetNextAccount(account); }, MEC_ERROR_NOTHING_OBTAINED);
}
// Counts within one mailbox: a single stored mail with mailboxKey 3 gives 1 for mailbox 3 and 0
// for mailbox 4.
int CBI_Base::GetEMailCount(_MEC_LOCATION location, UINT mailboxId) {
  return Call(Hold(m_pEMail), [&](CBI_EMail_Base& o) { return o.GetEMailCount(location, mailboxId); }, 0);
}
// No mailbox is passed, unlike in GetEMailCount; the record carries the location and receives the
// mail with its mailboxKey.
_MEC_ERROR CBI_Base::GetFirstEMail(_MEC_EMAIL_RECORD* record) {
  return Call(Hold(m_pEMail), [&](CBI_EMail_Base& o) { return o.GetFirstEMail(record); }, MEC_ERROR_NOTHING_OBTAINED);
}
_MEC_ERROR CBI_Base::GetNextEMail(_MEC_EMAIL_RECORD* record) {
  return Call(Hold(m_pEMail), [&](CBI_EMail_Base& o) { return o.GetNextEMail(record); }, MEC_ERROR_NOTHING_OBTAINED);
}

_MEC_ERROR CBI_Base::ProcessNewMessage(const void* notice) {
  // Checked before the message object is fetched, so a null notice gives the same error whether or
  // not that object exists.
  if (!notice) return MEC_ERROR_MISSING_ARGUMENT;
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.ProcessNewMessage(notice); }, MEC_ERROR_NOTHING_OBTAINED);
}

// Although it concerns a phone and not a message, the notice goes to the message object, which
// also holds the matching PhoneArriveNew callback.
_MEC_ERROR CBI_Base::ProcessNewPhone(const void* notice) {
  if (!notice) return MEC_ERROR_MISSING_ARGUMENT;
  return Call(Hold(m_pSms), [&](CBI_Sms_Base& o) { return o.ProcessNewPhone(notice); }, MEC_ERROR_NOTHING_OBTAINED);
}

// ---- callback setters

_MEC_ERROR CBI_Base::BI_SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister) {
  // The field names run crosswise: this BI_ setter fills m_pfnMeStateChanged, and the one without
  // the prefix fills m_pfnBIMeStateChanged. They are two separate slots, and a lost link is
  // reported once to each, so pointing both setters at one field would silence a listener.
  if (std::shared_ptr<CBI_Mon_Base> o = Hold(m_pMon)) o->m_pfnMeStateChanged = unregister ? nullptr : callback;
  // Success is returned even when there was no monitor object and nothing was stored; the other
  // setters do the same. The result therefore does not prove that the callback is registered.
  return MEC_ERROR_SUCCESS;
}

// Fills the second link-state slot. After ResetBIModules both slots are empty, and a link lost
// later is reported to neither until they are set again.
_MEC_ERROR CBI_Base::SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Mon_Base> o = Hold(m_pMon)) o->m_pfnBIMeStateChanged = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackSmsLoadBegin(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
  // A nonzero unregister clears the slot whatever callback holds, so the caller need not pass the
  // registered function again. A null callback with unregister 0 has the same effect. The slot
  // holds one function, and a new one replaces the old.
  if (std::shared_ptr<CBI_Sms_Base> o = Hold(m_pSms)) o->m_pfnSmsLoadBegin = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackSmsLoading(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Sms_Base> o = Hold(m_pSms)) o->m_pfnSmsLoading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackSmsLoadingID(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Sms_Base> o = Hold(m_pSms)) o->m_pfnSmsLoadingID = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

// Takes the event type, while the begin and loading setters for messages take the progress type.
_MEC_ERROR CBI_Base::SetCallBackSmsLoadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Sms_Base> o = Hold(m_pSms)) o->m_pfnSmsLoadEnd = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackSmsArriveNew(MEC_SMS_ARRIVE_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Sms_Base> o = Hold(m_pSms)) o->m_pfnSmsArriveNew = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

// Stored in the message object, not the contact object, next to the callback for new messages.
_MEC_ERROR CBI_Base::SetCallBackPhoneArriveNew(MEC_PHONE_ARRIVE_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Sms_Base> o = Hold(m_pSms)) o->m_pfnPhoneArriveNew = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Sms_Base> o = Hold(m_pSms)) o->m_pfnSmsDownLoading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

// A slot of its own beside m_pfnSmsDownLoading; both use the same callback type, so mixing up the
// two setters compiles.
_MEC_ERROR CBI_Base::SetCallBackSMSChatDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Sms_Base> o = Hold(m_pSms)) o->m_pfnSmsChatDownLoading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackPbLoadBegin(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Pb_Base> o = Hold(m_pPb)) o->m_pfnPbLoadBegin = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackPbLoading(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Pb_Base> o = Hold(m_pPb)) o->m_pfnPbLoading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackPbLoadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Pb_Base> o = Hold(m_pPb)) o->m_pfnPbLoadEnd = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackPBDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Pb_Base> o = Hold(m_pPb)) o->m_pfnPBDownLoading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

// Uses the event type for the begin callback, where the message and contact setters use the
// progress type.
_MEC_ERROR CBI_Base::SetCallBackCalendarLoadBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Calendar_Base> o = Hold(m_pCalendar)) o->m_pfnCalendarLoadBegin = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackCalendarLoading(MEC_CALENDAR_LOADING_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Calendar_Base> o = Hold(m_pCalendar)) o->m_pfnCalendarLoading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackCalendarLoadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_Calendar_Base> o = Hold(m_pCalendar)) o->m_pfnCalendarLoadEnd = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackFileUploadBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_File_Base> o = Hold(m_pFile)) o->m_pfnUploadBegin = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackFileUploading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_File_Base> o = Hold(m_pFile)) o->m_pfnUploading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackFileUploadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_File_Base> o = Hold(m_pFile)) o->m_pfnUploadEnd = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackFileDownloadBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_File_Base> o = Hold(m_pFile)) o->m_pfnDownloadBegin = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

// Called repeatedly during one DownLoadFile, more than once for a file of 20000 bytes, and before
// that call returns. A callback that waits holds up the download. The upload and copy setters use
// the same callback type but fill separate slots.
_MEC_ERROR CBI_Base::SetCallBackFileDownloading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_File_Base> o = Hold(m_pFile)) o->m_pfnDownloading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackFileDownloadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_File_Base> o = Hold(m_pFile)) o->m_pfnDownloadEnd = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackFileCopyBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_File_Base> o = Hold(m_pFile)) o->m_pfnCopyBegin = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackFileCopying(MEC_FILE_PROGRESS_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_File_Base> o = Hold(m_pFile)) o->m_pfnCopying = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackFileCopyEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_File_Base> o = Hold(m_pFile)) o->m_pfnCopyEnd = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

// Has a callback type of its own, unlike the message, contact and call log setters, which share
// MEC_DOWNLOADING_CALLBACK.
_MEC_ERROR CBI_Base::SetCallBackBookMarkDownLoading(MEC_BOOKMARK_DOWNLOADING_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_BookMark_Base> o = Hold(m_pBookMark)) o->m_pfnBookMarkDownLoading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Base::SetCallBackCalllogDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
  if (std::shared_ptr<CBI_CallLog_Base> o = Hold(m_pCallLog)) o->m_pfnCallLogDownLoading = unregister ? nullptr : callback;
  return MEC_ERROR_SUCCESS;
}
