#pragma once
// DeviceCore: the device object of a process, CBI_Base. It is built from
// the device record of the chosen phone and holds one domain object per
// data kind, of the class the phone's device type calls for; apart from the
// life cycle it only forwards: each operation calls the one of the same
// name on the domain object of its kind and returns its result unchanged,
// and each callback setter stores a function in that object.
//
// Every operation is one line here: `Forward` finds the domain object from
// the class of the operation it is given, holds it for the call and answers
// for a missing object; the domain object routes by location itself
// (device/services/domain/Route.h).
//
// Domain objects are held by shared ownership: every forwarded call holds
// its object for the call's duration, so a reset or the device object's end
// on another thread (a shutdown while a window's loading thread is inside a
// load) never frees an object under a running call; the object goes when
// the last call returns. A caller holding the device object itself in a
// std::shared_ptr gets the same for the device object.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "device/services/bookmarks/CBI_BookMark.h"
#include "device/services/calendar/CBI_Calendar.h"
#include "device/services/calllog/CBI_CallLog.h"
#include "device/services/contacts/CBI_Pb.h"
#include "device/services/email/CBI_EMail.h"
#include "device/services/monitor/CBI_Mon.h"
#include "device/services/settings/CBI_Set.h"
#include "device/services/sms/CBI_Sms.h"
#include "device/services/startup/CBI_Init.h"
#include "device/services/storage/CBI_File.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/types/DeviceInfo.h"
#include "device/types/FieldSizes.h"
#include "device/types/FileRecords.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

// The ten data kinds, in the order their objects are created.
enum CBI_DOMAIN_KIND : int {
  BI_DOMAIN_STARTUP = 0,
  BI_DOMAIN_MESSAGE,
  BI_DOMAIN_CONTACT,
  BI_DOMAIN_MONITOR,
  BI_DOMAIN_CALENDAR,
  BI_DOMAIN_FILE,
  BI_DOMAIN_SETTINGS,
  BI_DOMAIN_BOOKMARK,
  BI_DOMAIN_CALLLOG,
  BI_DOMAIN_EMAIL,
  BI_DOMAIN_COUNT,
};

class CBI_Base {
 public:
  // A null record is taken as an empty one (no port, device type 0).
  CBI_Base(_MEC_LANGUAGE language, const _MEC_DEVICE_INFO* device, _MEC_CONNECT_TYPE connectType);
  ~CBI_Base();
  CBI_Base(const CBI_Base&) = delete;
  CBI_Base& operator=(const CBI_Base&) = delete;

  // ---- life cycle

  // Takes the new record and builds a new set of domain objects; whatever
  // the old ones held (lists, callbacks) is gone. The link state is
  // MEC_ME_STATE_NOT_STARTED; always MEC_ERROR_SUCCESS.
  _MEC_ERROR ResetBIModules(_MEC_LANGUAGE language, const _MEC_DEVICE_INFO* device, _MEC_CONNECT_TYPE connectType);
  // Links to the phone: a USB link by its port (MEC_ERROR_NO_PORT_NAME
  // without one, the state staying MEC_ME_STATE_NOT_STARTED), a Bluetooth
  // link by its address. On success the state is MEC_ME_STATE_CONNECTED,
  // the field capacities are read and, for USB, the monitor watches the
  // link; any other result leaves the state MEC_ME_STATE_DISCONNECTED.
  _MEC_ERROR Startup();
  // The start-up object's Disconnect; the state stays as it is.
  _MEC_ERROR Disconnect();
  // Closes the link (never reported as a lost link); the state becomes
  // MEC_ME_STATE_DISCONNECTED.
  _MEC_ERROR Shutdown();
  void StartMonComm();
  void StopMonComm();
  // Marks the next close as the device layer's own.
  void StopCheckComm();
  // The same; true when the monitor had not reported a lost link before, so
  // the caller is still to be told (ReportClosed) once the link is closed.
  bool ClaimClose();
  // Tells the caller's link-state callback (not the device layer's own) that
  // the link is down.
  void ReportClosed(_MEC_STATE_REASON reason);
  // True once the monitor of the present link reported it lost (or the
  // device layer marked its own close); a report that finds this false
  // speaks of a link that went before the present one was made.
  bool LinkLossReported() const;
  void InitFields();
  // How far the phone's clock stood ahead of the PC's as the link was made
  // (the start-up object's measure).
  _MEC_ERROR GetPhoneClockOffset(int* secondsAhead) {
    return Forward(&CBI_Init_Base::GetPhoneClockOffset, secondsAhead);
  }

  // ---- the record's values

  const char* GetMeType() const { return m_szMeType; }
  void SetMeType(const char* type);
  const char* GetszPort() const { return m_szPort; }
  void SetszPort(const char* port);
  _MEC_LANGUAGE GetCurrentLanguage() const { return m_eCurrentLanguage; }
  void SetCurrentLanguage(_MEC_LANGUAGE language) { m_eCurrentLanguage = language; }
  int GetDeviceType() const { return m_nDeviceType; }
  _MEC_CONNECT_TYPE GetConnectType() const { return m_eConnectType; }
  uint64_t GetLinkAddress() const { return m_uLinkAddress; }
  int GetCmdVersion() const { return m_nCmdVersion; }
  _MEC_ME_STATE GetMeState() const { return m_eMeState.load(); }
  void SetMeState(_MEC_ME_STATE state) { m_eMeState = state; }
  // Sets `desired` when the state is `expected`; false (nothing changed)
  // otherwise. The two ways of closing the link use it so one of them wins.
  bool ChangeMeState(_MEC_ME_STATE expected, _MEC_ME_STATE desired);

  // The class of the object now held for a kind, as C++ spells it
  // ("CBI_Pb_Droid_Diag"); "" when there is none.
  std::string DomainClassName(CBI_DOMAIN_KIND kind) const;

  // ---- the operations of the data kinds: each is the domain object's
  // operation of the same name (or the one named here), its result unchanged

  // messages
  _MEC_ERROR LoadMessages(_MEC_LOCATION location) { return Forward(&CBI_Sms_Base::LoadMessages, location); }
  int GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                      _MEC_LOCATION location, _MEC_MSG_NUM countKind) {
    return Forward(&CBI_Sms_Base::GetMessageCount, boxType, boxId, type, status, location, countKind);
  }
  _MEC_ERROR GetFirstMessage(_MEC_MSG_MESSAGE* message) { return Forward(&CBI_Sms_Base::GetFirstMessage, message); }
  _MEC_ERROR GetNextMessage(_MEC_MSG_MESSAGE* message) { return Forward(&CBI_Sms_Base::GetNextMessage, message); }
  _MEC_ERROR GetFirstMessageBox(_MEC_MSG_BOX* box) { return Forward(&CBI_Sms_Base::GetFirstMessageBox, box); }
  _MEC_ERROR GetNextMessageBox(_MEC_MSG_BOX* box) { return Forward(&CBI_Sms_Base::GetNextMessageBox, box); }
  _MEC_ERROR SaveMessageBox(_MEC_MSG_BOX* box) { return Forward(&CBI_Sms_Base::SaveMessageBox, box); }
  _MEC_ERROR SetMessageBox(_MEC_MSG_BOX* box) { return Forward(&CBI_Sms_Base::SetMessageBox, box); }
  _MEC_ERROR DeleteMessageBox(UINT boxId, _MEC_LOCATION location) {
    return Forward(&CBI_Sms_Base::DeleteMessageBox, boxId, location);
  }
  _MEC_ERROR DeleteMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location) {
    return Forward(&CBI_Sms_Base::DeleteMessage, type, boxId, index, location);
  }
  _MEC_ERROR DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) {
    return Forward(&CBI_Sms_Base::DeleteAllMessages, boxId, location, type);
  }
  // One send, three names: the facade binds SendMessageW, the message object
  // routes SendMessageS by the record's location to SendPcMessage,
  // SendSimMessage or SendMeMessage, and the phone's class sends in
  // SendMessageSMS.
  _MEC_ERROR SendMessageW(_MEC_MSG_MESSAGE* message) { return Forward(&CBI_Sms_Base::SendMessageS, message); }
  _MEC_ERROR GetMessagePhoneTime(_MEC_LOCATION location, _MEC_MSG_TYPE type, UINT index, _MEC_DATE_TIME* phoneTime) {
    return Forward(&CBI_Sms_Base::GetMessagePhoneTime, location, type, index, phoneTime);
  }
  _MEC_ERROR SetMessageStatus(UINT type, UINT boxId, UINT index, int status, _MEC_LOCATION location) {
    return Forward(&CBI_Sms_Base::SetMessageStatus, type, boxId, index, status, location);
  }
  _MEC_ERROR SaveMessage(_MEC_MSG_MESSAGE* message) { return Forward(&CBI_Sms_Base::SaveMessage, message); }
  _MEC_ERROR SetMessage(_MEC_MSG_MESSAGE* message) { return Forward(&CBI_Sms_Base::SetMessage, message); }
  _MEC_ERROR GetMMSContent(_MEC_MSG_MESSAGE* message) { return Forward(&CBI_Sms_Base::GetMMSContent, message); }
  _MEC_ERROR SetMMSContent(_MEC_MSG_MESSAGE* message) { return Forward(&CBI_Sms_Base::SetMMSContent, message); }
  // A phone notice (a copy of its reply record); a null one answers
  // MEC_ERROR_MISSING_ARGUMENT without a call.
  _MEC_ERROR ProcessNewMessage(const void* notice) {
    return notice ? Forward(&CBI_Sms_Base::ProcessNewMessage, notice) : MEC_ERROR_MISSING_ARGUMENT;
  }
  _MEC_ERROR ProcessNewPhone(const void* notice) {
    return notice ? Forward(&CBI_Sms_Base::ProcessNewPhone, notice) : MEC_ERROR_MISSING_ARGUMENT;
  }

  // calendar
  _MEC_ERROR LoadCalendars() { return Forward(&CBI_Calendar_Base::LoadCalendars); }
  _MEC_ERROR GetCalendarCount(_MEC_LOCATION location, int& count) {
    return Forward(&CBI_Calendar_Base::GetCalendarCount, location, count);
  }
  _MEC_ERROR GetMeCalendarCount(unsigned short& total, unsigned short& used) {
    return Forward(&CBI_Calendar_Base::GetMeCalendarCount, total, used);
  }
  _MEC_ERROR GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry) {
    return Forward(&CBI_Calendar_Base::GetFirstCalendar, location, entry);
  }
  _MEC_ERROR GetNextCalendar(_MEC_CALENDAR* entry, _MEC_LOCATION location) {
    return Forward(&CBI_Calendar_Base::GetNextCalendar, entry, location);
  }
  _MEC_ERROR SaveCalendar(_MEC_CALENDAR* entry) { return Forward(&CBI_Calendar_Base::SaveCalendar, entry); }
  _MEC_ERROR DeleteCalendar(_MEC_LOCATION location, UINT index) {
    return Forward(&CBI_Calendar_Base::DeleteCalendar, location, index);
  }
  _MEC_ERROR DeleteAllCalendar(_MEC_LOCATION location) {
    return Forward(&CBI_Calendar_Base::DeleteAllCalendar, location);
  }

  // contacts and groups
  _MEC_ERROR LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE* simType) {
    return Forward(&CBI_Pb_Base::LoadContacts, location, simType);
  }
  int GetContactCount(_MEC_LOCATION location) { return Forward(&CBI_Pb_Base::GetContactCount, location); }
  _MEC_ERROR GetFirstContact(TC_PBK_ENTRY* entry) { return Forward(&CBI_Pb_Base::GetFirstContact, entry); }
  _MEC_ERROR GetNextContact(TC_PBK_ENTRY* entry) { return Forward(&CBI_Pb_Base::GetNextContact, entry); }
  _MEC_ERROR SetContact(UINT contactId, TC_PBK_ENTRY* entry) {
    return Forward(&CBI_Pb_Base::SetContact, contactId, entry);
  }
  _MEC_ERROR NewContact(TC_PBK_ENTRY* entry) { return Forward(&CBI_Pb_Base::NewContact, entry); }
  _MEC_ERROR DeleteContact(UINT contactId, _MEC_LOCATION location) {
    return Forward(&CBI_Pb_Base::DeleteContact, contactId, location);
  }
  _MEC_ERROR LoadGroup(_MEC_LOCATION location) { return Forward(&CBI_Pb_Base::LoadGroup, location); }
  _MEC_ERROR GetGroup(UINT groupId, _MEC_GROUP* group) { return Forward(&CBI_Pb_Base::GetGroup, groupId, group); }
  _MEC_ERROR SetGroup(_MEC_GROUP* group) { return Forward(&CBI_Pb_Base::SetGroup, group); }
  _MEC_ERROR SaveGroup(_MEC_GROUP* group) { return Forward(&CBI_Pb_Base::SaveGroup, group); }
  _MEC_ERROR DeleteGroup(UINT groupId, _MEC_LOCATION location) {
    return Forward(&CBI_Pb_Base::DeleteGroup, groupId, location);
  }
  _MEC_ERROR DeleteAllGroup(_MEC_LOCATION location) { return Forward(&CBI_Pb_Base::DeleteAllGroup, location); }
  int GetGroupCount(_MEC_LOCATION location) { return Forward(&CBI_Pb_Base::GetGroupCount, location); }
  _MEC_ERROR GetFirstGroup(_MEC_GROUP* group) { return Forward(&CBI_Pb_Base::GetFirstGroup, group); }
  _MEC_ERROR GetNextGroup(_MEC_GROUP* group) { return Forward(&CBI_Pb_Base::GetNextGroup, group); }
  _MEC_ERROR FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName) {
    return Forward(&CBI_Pb_Base::FindContactByNumber, number, givenName, familyName);
  }
  _MEC_ERROR FindContactByName(const char* name, TC_PBK_ENTRY* entry) {
    return Forward(&CBI_Pb_Base::FindContactByName, name, entry);
  }

  // phone files
  _MEC_ERROR LoadLogicDirTree(_MEC_LOCATION location) { return Forward(&CBI_File_Base::LoadLogicDirTree, location); }
  _MEC_ERROR GetFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record) {
    return Forward(&CBI_File_Base::GetFirstLogicDir, parentId, record);
  }
  _MEC_ERROR GetNextLogicDir(_MEC_FILE_SIZE_SIZE* record) { return Forward(&CBI_File_Base::GetNextLogicDir, record); }
  _MEC_ERROR GetFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record) {
    return Forward(&CBI_File_Base::GetFirstLogicFile, dirId, record);
  }
  _MEC_ERROR GetNextLogicFile(_MEC_FILE_SIZE_SIZE* record) { return Forward(&CBI_File_Base::GetNextLogicFile, record); }
  _MEC_ERROR GetFirstFile(const char* folder, _MEC_FILE_SIZE_SIZE* record) {
    return Forward(&CBI_File_Base::GetFirstFile, folder, record);
  }
  _MEC_ERROR GetNextFile(_MEC_FILE_SIZE_SIZE* record) { return Forward(&CBI_File_Base::GetNextFile, record); }
  _MEC_ERROR GetFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record) {
    return Forward(&CBI_File_Base::GetFileInfo, path, record);
  }
  _MEC_ERROR GetFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record) {
    return Forward(&CBI_File_Base::GetFileSystemInfo, path, record);
  }
  _MEC_ERROR UpLoadFile(const char* localPath, const char* phonePath, _MEC_LOCATION location) {
    return Forward(&CBI_File_Base::UpLoadFile, localPath, phonePath, location);
  }
  _MEC_ERROR DownLoadFile(const char* phonePath, const char* localPath, _MEC_LOCATION location, int flag) {
    return Forward(&CBI_File_Base::DownLoadFile, phonePath, localPath, location, flag);
  }
  _MEC_ERROR DeleteMEFile(const char* path) { return Forward(&CBI_File_Base::DeleteMEFile, path); }
  _MEC_ERROR CopyMEFileToME(const char* from, const char* to) {
    return Forward(&CBI_File_Base::CopyMEFileToME, from, to);
  }
  _MEC_ERROR MoveMEFileToME(const char* from, const char* to) {
    return Forward(&CBI_File_Base::MoveMEFileToME, from, to);
  }

  // phone settings: MEC_ERROR_RECORD_TOO_SMALL for a record smaller than
  // _MEC_FIELD_SIZES, MEC_ERROR_MISSING_ARGUMENT for a null one; the
  // language -1 without a settings object
  _MEC_ERROR GetFieldSizes(_MEC_FIELD_SIZES* sizes) { return Forward(&CBI_Set_Base::GetFieldSizes, sizes); }
  int GetMeCurrentLan() { return ForwardOr(-1, &CBI_Set_Base::GetMeCurrentLan); }

  // bookmarks
  _MEC_ERROR LoadBookMarks(_MEC_LOCATION location) { return Forward(&CBI_BookMark_Base::LoadBookMark, location); }
  int GetBookMarkCount(_MEC_LOCATION location) { return Forward(&CBI_BookMark_Base::GetBookMarkCount, location); }
  _MEC_ERROR GetFirstBookMark(_MEC_BOOKMARK_RECORD* record) {
    return Forward(&CBI_BookMark_Base::GetFirstBookMark, record);
  }
  _MEC_ERROR GetNextBookMark(_MEC_BOOKMARK_RECORD* record) {
    return Forward(&CBI_BookMark_Base::GetNextBookMark, record);
  }
  _MEC_ERROR DeleteBookMark(UINT index, _MEC_LOCATION location) {
    return Forward(&CBI_BookMark_Base::DeleteBookMark, index, location);
  }
  _MEC_ERROR DeleteAllBookMarks(_MEC_LOCATION location) {
    return Forward(&CBI_BookMark_Base::DeleteAllBookMark, location);
  }
  _MEC_ERROR SaveBookMark(_MEC_BOOKMARK_RECORD* record) { return Forward(&CBI_BookMark_Base::SaveBookMark, record); }
  _MEC_ERROR SetBookMark(_MEC_BOOKMARK_RECORD* record) { return Forward(&CBI_BookMark_Base::SetBookMark, record); }

  // call log
  _MEC_ERROR LoadCallLogs(_MEC_LOCATION location) { return Forward(&CBI_CallLog_Base::LoadCallLog, location); }
  int GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
    return Forward(&CBI_CallLog_Base::GetCallLogCount, type, location);
  }
  _MEC_ERROR GetFirstCallLog(_MEC_CALLLOG_RECORD* record) {
    return Forward(&CBI_CallLog_Base::GetFirstCallLog, record);
  }
  _MEC_ERROR GetNextCallLog(_MEC_CALLLOG_RECORD* record) { return Forward(&CBI_CallLog_Base::GetNextCallLog, record); }
  _MEC_ERROR DeleteCallLog(UINT index, _MEC_LOCATION location) {
    return Forward(&CBI_CallLog_Base::DeleteCallLog, index, location);
  }
  _MEC_ERROR DeleteAllCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
    return Forward(&CBI_CallLog_Base::DeleteAllCallLog, type, location);
  }
  int GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location) {
    return Forward(&CBI_CallLog_Base::GetCallDuration, type, location);
  }

  // e-mail
  _MEC_ERROR LoadAccounts(_MEC_LOCATION location) { return Forward(&CBI_EMail_Base::LoadAccounts, location); }
  _MEC_ERROR LoadEMails(_MEC_LOCATION location, UINT mailboxId) {
    return Forward(&CBI_EMail_Base::LoadEMails, location, mailboxId);
  }
  int GetAccountCount(_MEC_LOCATION location) { return Forward(&CBI_EMail_Base::GetAccountCount, location); }
  _MEC_ERROR GetFirstAccount(_MEC_EMAIL_ACCOUNT* account) { return Forward(&CBI_EMail_Base::GetFirstAccount, account); }
  _MEC_ERROR GetNextAccount(_MEC_EMAIL_ACCOUNT* account) { return Forward(&CBI_EMail_Base::GetNextAccount, account); }
  int GetEMailCount(_MEC_LOCATION location, UINT mailboxId) {
    return Forward(&CBI_EMail_Base::GetEMailCount, location, mailboxId);
  }
  _MEC_ERROR GetFirstEMail(_MEC_EMAIL_RECORD* record) { return Forward(&CBI_EMail_Base::GetFirstEMail, record); }
  _MEC_ERROR GetNextEMail(_MEC_EMAIL_RECORD* record) { return Forward(&CBI_EMail_Base::GetNextEMail, record); }

  // ---- callback setters: each stores the function (none when `unregister`
  // is non-zero) in its domain object and answers MEC_ERROR_SUCCESS

  _MEC_ERROR BI_SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister) {
    return Store(&CBI_Mon_Base::m_pfnMeStateChanged, callback, unregister);
  }
  _MEC_ERROR SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister) {
    return Store(&CBI_Mon_Base::m_pfnBIMeStateChanged, callback, unregister);
  }
  _MEC_ERROR SetCallBackSmsLoadBegin(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
    return Store(&CBI_Sms_Base::m_pfnSmsLoadBegin, callback, unregister);
  }
  _MEC_ERROR SetCallBackSmsLoading(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
    return Store(&CBI_Sms_Base::m_pfnSmsLoading, callback, unregister);
  }
  _MEC_ERROR SetCallBackSmsLoadingID(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
    return Store(&CBI_Sms_Base::m_pfnSmsLoadingID, callback, unregister);
  }
  _MEC_ERROR SetCallBackSmsLoadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_Sms_Base::m_pfnSmsLoadEnd, callback, unregister);
  }
  _MEC_ERROR SetCallBackSmsArriveNew(MEC_SMS_ARRIVE_CALLBACK callback, int unregister) {
    return Store(&CBI_Sms_Base::m_pfnSmsArriveNew, callback, unregister);
  }
  _MEC_ERROR SetCallBackPhoneArriveNew(MEC_PHONE_ARRIVE_CALLBACK callback, int unregister) {
    return Store(&CBI_Sms_Base::m_pfnPhoneArriveNew, callback, unregister);
  }
  _MEC_ERROR SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
    return Store(&CBI_Sms_Base::m_pfnSmsDownLoading, callback, unregister);
  }
  _MEC_ERROR SetCallBackSMSChatDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
    return Store(&CBI_Sms_Base::m_pfnSmsChatDownLoading, callback, unregister);
  }
  _MEC_ERROR SetCallBackPbLoadBegin(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
    return Store(&CBI_Pb_Base::m_pfnPbLoadBegin, callback, unregister);
  }
  _MEC_ERROR SetCallBackPbLoading(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister) {
    return Store(&CBI_Pb_Base::m_pfnPbLoading, callback, unregister);
  }
  _MEC_ERROR SetCallBackPbLoadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_Pb_Base::m_pfnPbLoadEnd, callback, unregister);
  }
  _MEC_ERROR SetCallBackPBDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
    return Store(&CBI_Pb_Base::m_pfnPBDownLoading, callback, unregister);
  }
  _MEC_ERROR SetCallBackCalendarLoadBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_Calendar_Base::m_pfnCalendarLoadBegin, callback, unregister);
  }
  _MEC_ERROR SetCallBackCalendarLoading(MEC_CALENDAR_LOADING_CALLBACK callback, int unregister) {
    return Store(&CBI_Calendar_Base::m_pfnCalendarLoading, callback, unregister);
  }
  _MEC_ERROR SetCallBackCalendarLoadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_Calendar_Base::m_pfnCalendarLoadEnd, callback, unregister);
  }
  _MEC_ERROR SetCallBackFileUploadBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_File_Base::m_pfnUploadBegin, callback, unregister);
  }
  _MEC_ERROR SetCallBackFileUploading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister) {
    return Store(&CBI_File_Base::m_pfnUploading, callback, unregister);
  }
  _MEC_ERROR SetCallBackFileUploadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_File_Base::m_pfnUploadEnd, callback, unregister);
  }
  _MEC_ERROR SetCallBackFileDownloadBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_File_Base::m_pfnDownloadBegin, callback, unregister);
  }
  _MEC_ERROR SetCallBackFileDownloading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister) {
    return Store(&CBI_File_Base::m_pfnDownloading, callback, unregister);
  }
  _MEC_ERROR SetCallBackFileDownloadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_File_Base::m_pfnDownloadEnd, callback, unregister);
  }
  _MEC_ERROR SetCallBackFileCopyBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_File_Base::m_pfnCopyBegin, callback, unregister);
  }
  _MEC_ERROR SetCallBackFileCopying(MEC_FILE_PROGRESS_CALLBACK callback, int unregister) {
    return Store(&CBI_File_Base::m_pfnCopying, callback, unregister);
  }
  _MEC_ERROR SetCallBackFileCopyEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister) {
    return Store(&CBI_File_Base::m_pfnCopyEnd, callback, unregister);
  }
  _MEC_ERROR SetCallBackBookMarkDownLoading(MEC_BOOKMARK_DOWNLOADING_CALLBACK callback, int unregister) {
    return Store(&CBI_BookMark_Base::m_pfnBookMarkDownLoading, callback, unregister);
  }
  _MEC_ERROR SetCallBackCalllogDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) {
    return Store(&CBI_CallLog_Base::m_pfnCallLogDownLoading, callback, unregister);
  }

 private:
  // The ten objects, in the order of CBI_DOMAIN_KIND.
  using DomainObjects =
      std::tuple<std::shared_ptr<CBI_Init_Base>, std::shared_ptr<CBI_Sms_Base>, std::shared_ptr<CBI_Pb_Base>,
                 std::shared_ptr<CBI_Mon_Base>, std::shared_ptr<CBI_Calendar_Base>, std::shared_ptr<CBI_File_Base>,
                 std::shared_ptr<CBI_Set_Base>, std::shared_ptr<CBI_BookMark_Base>,
                 std::shared_ptr<CBI_CallLog_Base>, std::shared_ptr<CBI_EMail_Base>>;
  static_assert(std::tuple_size_v<DomainObjects> == BI_DOMAIN_COUNT);

  // Takes the port, model, device type, command version and (over
  // Bluetooth) link address from the device record, with the language and
  // link type; the phone is then not started.
  void TakeRecord(_MEC_LANGUAGE language, const _MEC_DEVICE_INFO* device, _MEC_CONNECT_TYPE connectType);
  // A new set of domain objects, the class of each chosen by the device type.
  DomainObjects CreateDomainObjects() const;
  // Lets go of the objects in the given order of kinds; an object a running
  // call still holds goes when that call returns.
  void ReleaseDomainObjects(std::initializer_list<CBI_DOMAIN_KIND> order);

  // The object now held for class T's kind, for one call (null when there
  // is none).
  template <class T>
  std::shared_ptr<T> Hold() const {
    std::lock_guard<std::mutex> g(m_objectLock);
    return std::get<std::shared_ptr<T>>(m_objects);
  }
  // The one forward of the device object: `op` on the object of its class's
  // kind, held for the call. Without an object (memory ran out when it was
  // made) an operation answers MEC_ERROR_NOTHING_OBTAINED, a count 0.
  template <class T, class R, class... P, class... A>
  R Forward(R (T::*op)(P...), A&&... args) {
    if constexpr (std::is_same_v<R, _MEC_ERROR>)
      return ForwardOr(MEC_ERROR_NOTHING_OBTAINED, op, std::forward<A>(args)...);
    else
      return ForwardOr(R{}, op, std::forward<A>(args)...);
  }
  template <class T, class R, class... P, class... A>
  R ForwardOr(std::type_identity_t<R> none, R (T::*op)(P...), A&&... args) {
    std::shared_ptr<T> object = Hold<T>();
    return object ? ((*object).*op)(std::forward<A>(args)...) : none;
  }
  // A callback setter: the function, or none, into the member `slot`.
  template <class T, class M, class F>
  _MEC_ERROR Store(M T::*slot, F callback, int unregister) {
    if (std::shared_ptr<T> object = Hold<T>()) (*object).*slot = unregister ? F{} : callback;
    return MEC_ERROR_SUCCESS;
  }

  char m_szMeType[128];
  char m_szPort[40];
  _MEC_LANGUAGE m_eCurrentLanguage = 0;
  int m_nDeviceType = 0;
  _MEC_CONNECT_TYPE m_eConnectType = MEC_CONNECT_USB;
  uint64_t m_uLinkAddress = 0;
  DomainObjects m_objects;
  int m_nCmdVersion = 0;
  std::atomic<_MEC_ME_STATE> m_eMeState{MEC_ME_STATE_NOT_STARTED};

  // Guards the ten pointers while a reset replaces them; never held during
  // a call into a domain object.
  mutable std::mutex m_objectLock;
};
