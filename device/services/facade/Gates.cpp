// The gated functions: each checks the device object and the link, then
// calls the device object's operation of the same name with its arguments
// and returns its answer unchanged.
#include "device/services/facade/DeviceFacade.h"
#include "device/services/facade/FacadeState.h"

using facade::Base;
using facade::Connected;

// The location field each record carries.
static int32_t LocationOf(const _MEC_MSG_MESSAGE& r) { return r.eLocation; }
// RecordGate picks one of these overloads by the record's type. A new record type needs its own
// overload here before it can go through that gate.
static int32_t LocationOf(const _MEC_MSG_BOX& r) { return r.eLocation; }
// The calendar record spells its field Location, without the e of the others, so one template
// reading eLocation could not serve all the records.
static int32_t LocationOf(const _MEC_CALENDAR& r) { return r.Location; }
static int32_t LocationOf(const TC_PBK_ENTRY& r) { return r.eLocation; }
static int32_t LocationOf(const _MEC_GROUP& r) { return r.eLocation; }
static int32_t LocationOf(const _MEC_FILE_SIZE_SIZE& r) { return r.eLocation; }
static int32_t LocationOf(const _MEC_FILE_SYSTEM_ATTRIBUTE& r) { return r.eLocation; }
static int32_t LocationOf(const _MEC_BOOKMARK_RECORD& r) { return r.eLocation; }
static int32_t LocationOf(const _MEC_CALLLOG_RECORD& r) { return r.eLocation; }
static int32_t LocationOf(const _MEC_EMAIL_ACCOUNT& r) { return r.eLocation; }
static int32_t LocationOf(const _MEC_EMAIL_RECORD& r) { return r.eLocation; }

namespace {

// No device object: MEC_ERROR_NOT_STARTED.
template <class F>
_MEC_ERROR ObjectGate(F call) {
  // This copy keeps the object alive through the call: MEC_Shutdown on another thread may drop the
  // global pointer meanwhile, and the object then goes when the last copy does, perhaps here.
  // Base() holds its lock only while copying, so the gate does not serialise callers: two threads
  // can be inside the object at once.
  std::shared_ptr<CBI_Base> base = Base();
  if (!base) return MEC_ERROR_NOT_STARTED;
  // The callers' lambdas capture their arguments by reference. That holds because the call is made
  // here, before the gate returns; a gate that stored or posted `call` would leave those
  // references dangling.
  return call(*base);
}

// No device object: MEC_ERROR_NOT_STARTED; the link not up:
// MEC_ERROR_COMM_FAILURE.
template <class F>
_MEC_ERROR LinkGate(F call) {
  std::shared_ptr<CBI_Base> base = Base();
  if (!base) return MEC_ERROR_NOT_STARTED;
  // The state is read once. The link may still go down between this test and the end of the
  // operation, so passing the gate is no promise that the link stays up during the call.
  if (!Connected(*base)) return MEC_ERROR_COMM_FAILURE;
  return call(*base);
}

// No device object: MEC_ERROR_NOT_STARTED; the link not up and the request
// not for the PC store: MEC_ERROR_COMM_FAILURE.
template <class F>
_MEC_ERROR LinkOrPcGate(int32_t location, F call) {
  std::shared_ptr<CBI_Base> base = Base();
  if (!base) return MEC_ERROR_NOT_STARTED;
  // With the link down, MEC_LOCATION_PC passes and any other value is refused. With the link up
  // every value passes, so judging an odd location is left to the object.
  if (!Connected(*base) && location != MEC_LOCATION_PC) return MEC_ERROR_COMM_FAILURE;
  return call(*base);
}

// As LinkOrPcGate, the location read from the record; a null record:
// MEC_ERROR_MISSING_ARGUMENT.
template <class R, class F>
_MEC_ERROR RecordGate(R* record, F call) {
  std::shared_ptr<CBI_Base> base = Base();
  if (!base) return MEC_ERROR_NOT_STARTED;
  // This must come before the next line, which reads the record. It also fixes which error wins: a
  // null record gives MEC_ERROR_NOT_STARTED without a device object, but
  // MEC_ERROR_MISSING_ARGUMENT with one, even while the link is down.
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  if (!Connected(*base) && LocationOf(*record) != MEC_LOCATION_PC) return MEC_ERROR_COMM_FAILURE;
  return call(*base);
}

// A count: 0 where the gate would refuse.
template <class F>
int CountGate(int32_t location, F call) {
  std::shared_ptr<CBI_Base> base = Base();
  // The object is tested first, so Connected never dereferences a null pointer. The 0 looks the
  // same as the count of an empty store; a caller that must tell them apart needs a function that
  // returns an _MEC_ERROR.
  if (!base || (!Connected(*base) && location != MEC_LOCATION_PC)) return 0;
  return call(*base);
}

// A record whose size field the caller sets: MEC_ERROR_MISSING_ARGUMENT when
// null, MEC_ERROR_RECORD_TOO_SMALL when smaller than the record, both before
// any other test.
template <class R>
_MEC_ERROR SizeCheck(const R* record) {
  // Tested first because the size test reads through the pointer.
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  // Only a smaller size is refused. A uSize equal to sizeof(R) passes, and so does a larger one;
  // one byte less, or a zeroed record, does not.
  if (record->uSize < sizeof(R)) return MEC_ERROR_RECORD_TOO_SMALL;
  // Callers write `if (_MEC_ERROR rc = SizeCheck(...)) return rc;`, which works only while success
  // is the enum's zero value and the errors are not.
  return MEC_ERROR_SUCCESS;
}

}  // namespace

// ---- messages

_MEC_ERROR MEC_LoadMessages(_MEC_LOCATION location) {
  // The location is given twice, to the gate and to the operation. Both must be the same value, or
  // the gate would judge a different store from the one the operation uses.
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.LoadMessages(location); });
}
int MEC_GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                        _MEC_LOCATION location, _MEC_MSG_NUM countKind) {
  return CountGate(location, [&](CBI_Base& b) { return b.GetMessageCount(boxType, boxId, type, status, location, countKind); });
}
_MEC_ERROR MEC_GetFirstMessage(_MEC_MSG_MESSAGE* message) {
  // The record is input as well as output: the caller sets eLocation before the call, since the
  // gate reads it to decide whether the link is needed.
  return RecordGate(message, [&](CBI_Base& b) { return b.GetFirstMessage(message); });
}
_MEC_ERROR MEC_GetNextMessage(_MEC_MSG_MESSAGE* message) {
  // The location is read again at each step. A walk over phone messages ends with
  // MEC_ERROR_COMM_FAILURE once the link is lost, while one over the PC store goes on; a fresh
  // record passed here needs its eLocation set too.
  return RecordGate(message, [&](CBI_Base& b) { return b.GetNextMessage(message); });
}
_MEC_ERROR MEC_GetFirstMessageBox(_MEC_MSG_BOX* box) {
  return RecordGate(box, [&](CBI_Base& b) { return b.GetFirstMessageBox(box); });
}
_MEC_ERROR MEC_GetNextMessageBox(_MEC_MSG_BOX* box) {
  return RecordGate(box, [&](CBI_Base& b) { return b.GetNextMessageBox(box); });
}
_MEC_ERROR MEC_DeleteMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteMessage(type, boxId, index, location); });
}
_MEC_ERROR MEC_DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) {
  // The location stands in the middle of this argument list but last in MEC_DeleteMessage's. Only
  // the location takes part in the gate; boxId and type go straight to the object.
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteAllMessages(boxId, location, type); });
}
_MEC_ERROR MEC_SendMessage(_MEC_MSG_MESSAGE* message) {
  // The W is written out because the Windows headers define SendMessage as a macro for
  // SendMessageA or SendMessageW, so the plain name would change with the build's character set.
  // MEC_SendMessage is a different token and is not touched by that macro.
  return RecordGate(message, [&](CBI_Base& b) { return b.SendMessageW(message); });
}
_MEC_ERROR MEC_SetMessageStatus(UINT type, UINT boxId, UINT index, int status, _MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.SetMessageStatus(type, boxId, index, status, location); });
}
_MEC_ERROR MEC_SaveMessage(_MEC_MSG_MESSAGE* message) {
  return RecordGate(message, [&](CBI_Base& b) { return b.SaveMessage(message); });
}
_MEC_ERROR MEC_SetMessage(_MEC_MSG_MESSAGE* message) {
  return RecordGate(message, [&](CBI_Base& b) { return b.SetMessage(message); });
}
_MEC_ERROR MEC_GetMMSContent(_MEC_MSG_MESSAGE* message) {
  return RecordGate(message, [&](CBI_Base& b) { return b.GetMMSContent(message); });
}
_MEC_ERROR MEC_SetMMSContent(_MEC_MSG_MESSAGE* message) {
  // Unlike MEC_GetMMSContent, this does not look at the message's eLocation: the link must be up
  // even for a message marked as the PC's.
  return LinkGate([&](CBI_Base& b) { return b.SetMMSContent(message); });
}
_MEC_ERROR MEC_GetMessagePhoneTime(_MEC_LOCATION location, _MEC_MSG_TYPE type, UINT index,
                                   _MEC_DATE_TIME* phoneTime) {
  return LinkOrPcGate(location, [&](CBI_Base& b) {
    // The null test sits inside the lambda, so it comes after the link test, the reverse of
    // RecordGate. A null phoneTime for a phone location with the link down gives
    // MEC_ERROR_COMM_FAILURE; for the PC location it gives MEC_ERROR_MISSING_ARGUMENT.
    return phoneTime ? b.GetMessagePhoneTime(location, type, index, phoneTime) : MEC_ERROR_MISSING_ARGUMENT;
  });
}
_MEC_ERROR MEC_SetCallBackSmsArriveNew(MEC_SMS_ARRIVE_CALLBACK callback, int unregister) {
  // The link may be down, but MEC_Startup must have made the device object first. A start with
  // connectNow false is enough, so the callback can be in place before the link comes up.
  return ObjectGate([&](CBI_Base& b) { return b.SetCallBackSmsArriveNew(callback, unregister); });
}
_MEC_ERROR MEC_SetCallBackPhoneArriveNew(MEC_PHONE_ARRIVE_CALLBACK callback, int unregister) {
  return ObjectGate([&](CBI_Base& b) { return b.SetCallBackPhoneArriveNew(callback, unregister); });
}
_MEC_ERROR MEC_SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
  // Setting and removing alike need the link. With it down the answer is MEC_ERROR_COMM_FAILURE
  // and the object never sees the request.
  return LinkGate([&](CBI_Base& b) { return b.SetCallBackSMSDownLoading(callback, unregister); });
}
_MEC_ERROR MEC_SetCallBackSMSChatDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
  return LinkGate([&](CBI_Base& b) { return b.SetCallBackSMSChatDownLoading(callback, unregister); });
}

// ---- calendar

_MEC_ERROR MEC_LoadCalendars() {
  // There is no location argument, hence no exemption for the PC store: without the link nothing
  // is loaded.
  return LinkGate([&](CBI_Base& b) { return b.LoadCalendars(); });
}
_MEC_ERROR MEC_GetCalendarCount(_MEC_LOCATION location, int& count) {
  // On a refusal by the gate `count` keeps the value it had, unlike the int-returning counts,
  // which give 0. The caller must look at the result before using it.
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.GetCalendarCount(location, count); });
}
_MEC_ERROR MEC_GetMeCalendarCount(unsigned short& total, unsigned short& used) {
  // As with MEC_GetCalendarCount, a refusal leaves both numbers unwritten; here no location can
  // excuse a missing link.
  return LinkGate([&](CBI_Base& b) { return b.GetMeCalendarCount(total, used); });
}
_MEC_ERROR MEC_GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry) {
  // The location argument decides, not entry->Location, which the gate does not read.
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.GetFirstCalendar(location, entry); });
}
_MEC_ERROR MEC_GetNextCalendar(_MEC_CALENDAR* entry, _MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.GetNextCalendar(entry, location); });
}
_MEC_ERROR MEC_SaveCalendar(_MEC_CALENDAR* entry) {
  // Here there is no location argument, so entry->Location decides whether the link is needed and
  // must be set before the call.
  return RecordGate(entry, [&](CBI_Base& b) { return b.SaveCalendar(entry); });
}
_MEC_ERROR MEC_DeleteCalendar(_MEC_LOCATION location, UINT index) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteCalendar(location, index); });
}
_MEC_ERROR MEC_DeleteAllCalendar(_MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteAllCalendar(location); });
}
_MEC_ERROR MEC_SetCallBackCalendarLoading(MEC_CALENDAR_LOADING_CALLBACK callback, int unregister) {
  // Accepted with the link down, whereas the download callbacks for messages, contacts, bookmarks
  // and call logs need it up.
  return ObjectGate([&](CBI_Base& b) { return b.SetCallBackCalendarLoading(callback, unregister); });
}

// ---- contacts and groups

_MEC_ERROR MEC_LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
  return LinkOrPcGate(location, [&](CBI_Base& b) {
    // Both log lines are inside the lambda, so a load refused by the gate writes neither. __func__
    // here names the lambda's call operator rather than MEC_LoadContacts, so the text itself has
    // to say which load it is.
    FACADE_LOG(facade::kLogInfo, "LoadContacts Start...");
    // The answer is held so that the end line is written after the load and whatever its result; a
    // failed load also logs "End.".
    _MEC_ERROR result = b.LoadContacts(location, simType);
    FACADE_LOG(facade::kLogInfo, "LoadContacts End.");
    return result;
  });
}
_MEC_ERROR MEC_LoadGroup(_MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.LoadGroup(location); });
}
int MEC_GetContactCount(_MEC_LOCATION location) {
  return CountGate(location, [&](CBI_Base& b) { return b.GetContactCount(location); });
}
_MEC_ERROR MEC_GetFirstContact(TC_PBK_ENTRY* entry) {
  return RecordGate(entry, [&](CBI_Base& b) { return b.GetFirstContact(entry); });
}
_MEC_ERROR MEC_GetNextContact(TC_PBK_ENTRY* entry) {
  return RecordGate(entry, [&](CBI_Base& b) { return b.GetNextContact(entry); });
}
_MEC_ERROR MEC_SetContact(UINT contactId, TC_PBK_ENTRY* entry) {
  // contactId plays no part in the gate: entry->eLocation alone says whether the link is needed.
  return RecordGate(entry, [&](CBI_Base& b) { return b.SetContact(contactId, entry); });
}
_MEC_ERROR MEC_NewContact(TC_PBK_ENTRY* entry) {
  return RecordGate(entry, [&](CBI_Base& b) { return b.NewContact(entry); });
}
_MEC_ERROR MEC_DeleteContact(UINT contactId, _MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteContact(contactId, location); });
}
int MEC_GetGroupCount(_MEC_LOCATION location) {
  return CountGate(location, [&](CBI_Base& b) { return b.GetGroupCount(location); });
}
_MEC_ERROR MEC_GetFirstGroup(_MEC_GROUP* group) {
  return RecordGate(group, [&](CBI_Base& b) { return b.GetFirstGroup(group); });
}
_MEC_ERROR MEC_GetNextGroup(_MEC_GROUP* group) {
  return RecordGate(group, [&](CBI_Base& b) { return b.GetNextGroup(group); });
}
_MEC_ERROR MEC_GetGroup(UINT groupId, _MEC_GROUP* group) {
  // Although this is a read, group->eLocation must be filled in beforehand, because the gate tests
  // it before the object is called.
  return RecordGate(group, [&](CBI_Base& b) { return b.GetGroup(groupId, group); });
}
_MEC_ERROR MEC_SetGroup(_MEC_GROUP* group) {
  return RecordGate(group, [&](CBI_Base& b) { return b.SetGroup(group); });
}
_MEC_ERROR MEC_SaveGroup(_MEC_GROUP* group) {
  return RecordGate(group, [&](CBI_Base& b) { return b.SaveGroup(group); });
}
_MEC_ERROR MEC_DeleteGroup(UINT groupId, _MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteGroup(groupId, location); });
}
_MEC_ERROR MEC_DeleteAllGroup(_MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteAllGroup(location); });
}
_MEC_ERROR MEC_FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName) {
  // A lookup works with the link down. Without a device object the answer is MEC_ERROR_NOT_STARTED
  // even when a pointer is null. Both returns of the lambda must have the same type, _MEC_ERROR,
  // as its return type is deduced from them.
  return ObjectGate([&](CBI_Base& b) {
    // The store would read the number and write both names.
    if (!number || !givenName || !familyName) return MEC_ERROR_MISSING_ARGUMENT;
    return b.FindContactByNumber(number, givenName, familyName);
  });
}
_MEC_ERROR MEC_FindContactByName(const char* name, TC_PBK_ENTRY* entry) {
  // The location to search is taken from the entry that receives the result, so the caller sets
  // entry->eLocation first.
  return RecordGate(entry, [&](CBI_Base& b) { return b.FindContactByName(name, entry); });
}
_MEC_ERROR MEC_SetCallBackPBDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
  return LinkGate([&](CBI_Base& b) { return b.SetCallBackPBDownLoading(callback, unregister); });
}

// ---- phone files

_MEC_ERROR MEC_LoadLogicDirTree(_MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.LoadLogicDirTree(location); });
}
_MEC_ERROR MEC_GetFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record) {
  // Run before the gate, so a bad record is reported even when nothing was started: a null record
  // without a device object gives MEC_ERROR_MISSING_ARGUMENT here, but MEC_ERROR_NOT_STARTED from
  // functions that use RecordGate alone.
  if (_MEC_ERROR rc = SizeCheck(record)) return rc;
  // Directories are walked without testing the link or the record's eLocation; the file walk below
  // does test them.
  return ObjectGate([&](CBI_Base& b) { return b.GetFirstLogicDir(parentId, record); });
}
_MEC_ERROR MEC_GetNextLogicDir(_MEC_FILE_SIZE_SIZE* record) {
  if (_MEC_ERROR rc = SizeCheck(record)) return rc;
  return ObjectGate([&](CBI_Base& b) { return b.GetNextLogicDir(record); });
}
_MEC_ERROR MEC_GetFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record) {
  if (_MEC_ERROR rc = SizeCheck(record)) return rc;
  // SizeCheck has already refused null, so RecordGate serves here for the location. The order of
  // answers is null, size, device object, link: a uSize of 0 with no device object gives
  // MEC_ERROR_RECORD_TOO_SMALL.
  return RecordGate(record, [&](CBI_Base& b) { return b.GetFirstLogicFile(dirId, record); });
}
_MEC_ERROR MEC_GetNextLogicFile(_MEC_FILE_SIZE_SIZE* record) {
  if (_MEC_ERROR rc = SizeCheck(record)) return rc;
  return RecordGate(record, [&](CBI_Base& b) { return b.GetNextLogicFile(record); });
}
_MEC_ERROR MEC_GetFirstFile(const char* phonePath, _MEC_FILE_SIZE_SIZE* record) {
  if (_MEC_ERROR rc = SizeCheck(record)) return rc;
  return RecordGate(record, [&](CBI_Base& b) { return b.GetFirstFile(phonePath, record); });
}
_MEC_ERROR MEC_GetNextFile(_MEC_FILE_SIZE_SIZE* record) {
  // The size is checked again at each step of the walk, so uSize must still be right in the record
  // passed here, not only in the one given to MEC_GetFirstFile.
  if (_MEC_ERROR rc = SizeCheck(record)) return rc;
  return RecordGate(record, [&](CBI_Base& b) { return b.GetNextFile(record); });
}
_MEC_ERROR MEC_GetFileInfo(const char* phonePath, _MEC_FILE_SIZE_SIZE* record) {
  if (_MEC_ERROR rc = SizeCheck(record)) return rc;
  return RecordGate(record, [&](CBI_Base& b) { return b.GetFileInfo(phonePath, record); });
}
_MEC_ERROR MEC_GetFileSystemInfo(const char* phonePath, _MEC_FILE_SYSTEM_ATTRIBUTE* record) {
  // The size wanted follows from the pointer's type: here it is that of
  // _MEC_FILE_SYSTEM_ATTRIBUTE, not of the file record used above.
  if (_MEC_ERROR rc = SizeCheck(record)) return rc;
  return RecordGate(record, [&](CBI_Base& b) { return b.GetFileSystemInfo(phonePath, record); });
}
_MEC_ERROR MEC_UpLoadFile(const char* pcPath, const char* phonePath, _MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.UpLoadFile(pcPath, phonePath, location); });
}
_MEC_ERROR MEC_DownLoadFile(const char* phonePath, const char* pcPath, _MEC_LOCATION location, int flag) {
  // Source comes before destination, so the two paths stand in the opposite order to
  // MEC_UpLoadFile's. Both are char pointers, and the compiler would not notice a swap.
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DownLoadFile(phonePath, pcPath, location, flag); });
}
_MEC_ERROR MEC_DeleteMEFile(const char* phonePath) {
  // Deleting, copying and moving take no location and work on the phone alone, so they always need
  // the link.
  return LinkGate([&](CBI_Base& b) { return b.DeleteMEFile(phonePath); });
}
_MEC_ERROR MEC_CopyMEFileToME(const char* from, const char* to) {
  return LinkGate([&](CBI_Base& b) { return b.CopyMEFileToME(from, to); });
}
_MEC_ERROR MEC_MoveMEFileToME(const char* from, const char* to) {
  return LinkGate([&](CBI_Base& b) { return b.MoveMEFileToME(from, to); });
}
_MEC_ERROR MEC_SetCallBackFileUploading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister) {
  // The progress callbacks can be set only once the link is up, that is, after connecting and
  // before the transfer they are to follow.
  return LinkGate([&](CBI_Base& b) { return b.SetCallBackFileUploading(callback, unregister); });
}
_MEC_ERROR MEC_SetCallBackFileDownloading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister) {
  return LinkGate([&](CBI_Base& b) { return b.SetCallBackFileDownloading(callback, unregister); });
}
_MEC_ERROR MEC_SetCallBackFileCopying(MEC_FILE_PROGRESS_CALLBACK callback, int unregister) {
  return LinkGate([&](CBI_Base& b) { return b.SetCallBackFileCopying(callback, unregister); });
}

// ---- phone settings

_MEC_ERROR MEC_GetFieldSizes(_MEC_FIELD_SIZES* sizes) {
  if (_MEC_ERROR rc = SizeCheck(sizes)) return rc;
  // No link is needed. OnGetFieldSizesCallback_BI calls the same method of the object for the
  // transport, without the size check above, so a change to that method reaches both paths.
  return ObjectGate([&](CBI_Base& b) { return b.GetFieldSizes(sizes); });
}

// The measure belongs to the link it was made on.
_MEC_ERROR MEC_GetPhoneClockOffset(int* secondsAhead) {
  // Spelt out instead of using LinkGate so that the null test falls between the other two: a null
  // pointer with the link down gives MEC_ERROR_MISSING_ARGUMENT, where a test inside LinkGate's
  // lambda would give MEC_ERROR_COMM_FAILURE.
  std::shared_ptr<CBI_Base> base = Base();
  if (!base) return MEC_ERROR_NOT_STARTED;
  if (!secondsAhead) return MEC_ERROR_MISSING_ARGUMENT;
  // No location excuses a missing link here. On this refusal *secondsAhead is left as it was, so
  // an offset from an earlier link may still stand in the caller's variable.
  if (!Connected(*base)) return MEC_ERROR_COMM_FAILURE;
  return base->GetPhoneClockOffset(secondsAhead);
}

// ---- bookmarks

_MEC_ERROR MEC_LoadBookMarks(_MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.LoadBookMarks(location); });
}
int MEC_GetBookMarkCount(_MEC_LOCATION location) {
  // A 0 may mean no bookmarks, no device object, or a phone location with the link down.
  return CountGate(location, [&](CBI_Base& b) { return b.GetBookMarkCount(location); });
}
_MEC_ERROR MEC_GetFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
  return RecordGate(record, [&](CBI_Base& b) { return b.GetFirstBookMark(record); });
}
_MEC_ERROR MEC_GetNextBookMark(_MEC_BOOKMARK_RECORD* record) {
  return RecordGate(record, [&](CBI_Base& b) { return b.GetNextBookMark(record); });
}
_MEC_ERROR MEC_DeleteBookMark(UINT index, _MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteBookMark(index, location); });
}
_MEC_ERROR MEC_DeleteAllBookMarks(_MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteAllBookMarks(location); });
}
_MEC_ERROR MEC_SaveBookMark(_MEC_BOOKMARK_RECORD* record) {
  // MEC_SaveBookMark and MEC_SetBookMark pass the same gate; what sets them apart lies wholly in
  // the object's two methods.
  return RecordGate(record, [&](CBI_Base& b) { return b.SaveBookMark(record); });
}
_MEC_ERROR MEC_SetBookMark(_MEC_BOOKMARK_RECORD* record) {
  return RecordGate(record, [&](CBI_Base& b) { return b.SetBookMark(record); });
}
_MEC_ERROR MEC_SetCallBackBookMarkDownLoading(MEC_BOOKMARK_DOWNLOADING_CALLBACK callback, int unregister) {
  return LinkGate([&](CBI_Base& b) { return b.SetCallBackBookMarkDownLoading(callback, unregister); });
}

// ---- call log

_MEC_ERROR MEC_LoadCallLogs(_MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.LoadCallLogs(location); });
}
int MEC_GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  return CountGate(location, [&](CBI_Base& b) { return b.GetCallLogCount(type, location); });
}
_MEC_ERROR MEC_GetFirstCallLog(_MEC_CALLLOG_RECORD* record) {
  return RecordGate(record, [&](CBI_Base& b) { return b.GetFirstCallLog(record); });
}
_MEC_ERROR MEC_GetNextCallLog(_MEC_CALLLOG_RECORD* record) {
  return RecordGate(record, [&](CBI_Base& b) { return b.GetNextCallLog(record); });
}
_MEC_ERROR MEC_DeleteCallLog(UINT index, _MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteCallLog(index, location); });
}
_MEC_ERROR MEC_DeleteAllCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  // The type only narrows what the object deletes; the gate looks at the location alone.
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.DeleteAllCallLogs(type, location); });
}
int MEC_GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
  // Not a count, but it shares the rule: 0 is the answer both for a duration of zero and for a
  // refusal by the gate.
  return CountGate(location, [&](CBI_Base& b) { return b.GetCallDuration(type, location); });
}
_MEC_ERROR MEC_SetCallBackCalllogDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
  return LinkGate([&](CBI_Base& b) { return b.SetCallBackCalllogDownLoading(callback, unregister); });
}

// ---- e-mail

_MEC_ERROR MEC_LoadAccounts(_MEC_LOCATION location) {
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.LoadAccounts(location); });
}
_MEC_ERROR MEC_LoadEMails(_MEC_LOCATION location, UINT mailboxId) {
  // An unknown mailboxId is not caught here; the gate passes it on and the object's answer comes
  // back unchanged.
  return LinkOrPcGate(location, [&](CBI_Base& b) { return b.LoadEMails(location, mailboxId); });
}
int MEC_GetAccountCount(_MEC_LOCATION location) {
  return CountGate(location, [&](CBI_Base& b) { return b.GetAccountCount(location); });
}
_MEC_ERROR MEC_GetFirstAccount(_MEC_EMAIL_ACCOUNT* account) {
  return RecordGate(account, [&](CBI_Base& b) { return b.GetFirstAccount(account); });
}
_MEC_ERROR MEC_GetNextAccount(_MEC_EMAIL_ACCOUNT* account) {
  return RecordGate(account, [&](CBI_Base& b) { return b.GetNextAccount(account); });
}
int MEC_GetEMailCount(_MEC_LOCATION location, UINT mailboxId) {
  return CountGate(location, [&](CBI_Base& b) { return b.GetEMailCount(location, mailboxId); });
}
_MEC_ERROR MEC_GetFirstEMail(_MEC_EMAIL_RECORD* record) {
  return RecordGate(record, [&](CBI_Base& b) { return b.GetFirstEMail(record); });
}
_MEC_ERROR MEC_GetNextEMail(_MEC_EMAIL_RECORD* record) {
  // As in the other walks, the location comes from the record at each step, so mail in the PC
  // store can be read to its end with the link down.
  return RecordGate(record, [&](CBI_Base& b) { return b.GetNextEMail(record); });
}
