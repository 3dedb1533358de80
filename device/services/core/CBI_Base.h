#pragma once
// DeviceCore: the device object of a process, CBI_Base. It is built from
// the device record of the chosen phone and holds one domain object per
// data kind, of the class the phone's device type calls for; apart from the
// life cycle it only forwards: each operation calls the one of the same
// name on the domain object of its kind and returns its result unchanged,
// and each callback setter stores a function in that object.
//
// Domain objects are held by shared ownership: every forwarded call holds
// its object for the call's duration, so a reset or the device object's end
// on another thread (a shutdown while a window's loading thread is inside a
// load) never frees an object under a running call; the object goes when
// the last call returns. A caller holding the device object itself in a
// std::shared_ptr gets the same for the device object.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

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
  // the old ones held (lists, callbacks) is gone. Link state 0. Always 0.
  _MEC_ERROR ResetBIModules(_MEC_LANGUAGE language, const _MEC_DEVICE_INFO* device, _MEC_CONNECT_TYPE connectType);
  // Links to the phone: a USB link by its port (17 without one, the state
  // staying 0), a Bluetooth link by its address. On 0 the state is 1, the
  // field capacities are read and, for USB, the monitor watches the link;
  // any other result leaves the state 2.
  _MEC_ERROR Startup();
  // The start-up object's Disconnect; the state stays as it is.
  _MEC_ERROR Disconnect();
  // Closes the link (never reported as a lost link); the state becomes 2.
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

  // ---- messages

  _MEC_ERROR LoadMessages(_MEC_LOCATION location);
  int GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                      _MEC_LOCATION location, _MEC_MSG_NUM countKind);
  _MEC_ERROR GetFirstMessage(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR GetNextMessage(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR GetFirstMessageBox(_MEC_MSG_BOX* box);
  _MEC_ERROR GetNextMessageBox(_MEC_MSG_BOX* box);
  _MEC_ERROR SaveMessageBox(_MEC_MSG_BOX* box);
  _MEC_ERROR SetMessageBox(_MEC_MSG_BOX* box);
  _MEC_ERROR DeleteMessageBox(UINT boxId, _MEC_LOCATION location);
  _MEC_ERROR DeleteMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location);
  _MEC_ERROR DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type);
  _MEC_ERROR SendMessageW(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR SetMessageStatus(UINT type, UINT boxId, UINT index, int status, _MEC_LOCATION location);
  _MEC_ERROR SaveMessage(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR SetMessage(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR GetMMSContent(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR SetMMSContent(_MEC_MSG_MESSAGE* message);
  // A phone notice (a copy of its reply record); null: 1, nothing called.
  _MEC_ERROR ProcessNewMessage(const void* notice);
  _MEC_ERROR ProcessNewPhone(const void* notice);

  // ---- calendar

  _MEC_ERROR LoadCalendars();
  _MEC_ERROR GetCalendarCount(_MEC_LOCATION location, int& count);
  _MEC_ERROR GetMeCalendarCount(unsigned short& total, unsigned short& used);
  _MEC_ERROR GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry);
  _MEC_ERROR GetNextCalendar(_MEC_CALENDAR* entry, _MEC_LOCATION location);
  _MEC_ERROR SaveCalendar(_MEC_CALENDAR* entry);
  _MEC_ERROR DeleteCalendar(_MEC_LOCATION location, UINT index);
  _MEC_ERROR DeleteAllCalendar(_MEC_LOCATION location);

  // ---- contacts and groups

  _MEC_ERROR LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE* simType);
  int GetContactCount(_MEC_LOCATION location);
  _MEC_ERROR GetFirstContact(TC_PBK_ENTRY* entry);
  _MEC_ERROR GetNextContact(TC_PBK_ENTRY* entry);
  _MEC_ERROR SetContact(UINT contactId, TC_PBK_ENTRY* entry);
  _MEC_ERROR NewContact(TC_PBK_ENTRY* entry);
  _MEC_ERROR DeleteContact(UINT contactId, _MEC_LOCATION location);
  _MEC_ERROR LoadGroup(_MEC_LOCATION location);
  _MEC_ERROR GetGroup(UINT groupId, _MEC_GROUP* group);
  _MEC_ERROR SetGroup(_MEC_GROUP* group);
  _MEC_ERROR SaveGroup(_MEC_GROUP* group);
  _MEC_ERROR DeleteGroup(UINT groupId, _MEC_LOCATION location);
  _MEC_ERROR DeleteAllGroup(_MEC_LOCATION location);
  int GetGroupCount(_MEC_LOCATION location);
  _MEC_ERROR GetFirstGroup(_MEC_GROUP* group);
  _MEC_ERROR GetNextGroup(_MEC_GROUP* group);
  _MEC_ERROR FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName);
  _MEC_ERROR FindContactByName(const char* name, TC_PBK_ENTRY* entry);

  // ---- phone files

  _MEC_ERROR LoadLogicDirTree(_MEC_LOCATION location);
  _MEC_ERROR GetFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetNextLogicDir(_MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetNextLogicFile(_MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetFirstFile(const char* folder, _MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetNextFile(_MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetFileInfo(const char* path, _MEC_FILE_SIZE_SIZE* record);
  _MEC_ERROR GetFileSystemInfo(const char* path, _MEC_FILE_SYSTEM_ATTRIBUTE* record);
  _MEC_ERROR UpLoadFile(const char* localPath, const char* phonePath, _MEC_LOCATION location);
  _MEC_ERROR DownLoadFile(const char* phonePath, const char* localPath, _MEC_LOCATION location, int flag);
  _MEC_ERROR DeleteMEFile(const char* path);
  _MEC_ERROR CopyMEFileToME(const char* from, const char* to);
  _MEC_ERROR MoveMEFileToME(const char* from, const char* to);

  // ---- phone settings

  // 22 when the record is smaller than 5268 bytes; 1 for a null record.
  _MEC_ERROR GetFieldSizes(_MEC_FIELD_SIZES* sizes);
  int GetMeCurrentLan();

  // ---- bookmarks

  _MEC_ERROR LoadBookMarks(_MEC_LOCATION location);
  int GetBookMarkCount(_MEC_LOCATION location);
  _MEC_ERROR GetFirstBookMark(_MEC_BOOKMARK_RECORD* record);
  _MEC_ERROR GetNextBookMark(_MEC_BOOKMARK_RECORD* record);
  _MEC_ERROR DeleteBookMark(UINT index, _MEC_LOCATION location);
  _MEC_ERROR DeleteAllBookMarks(_MEC_LOCATION location);
  _MEC_ERROR SaveBookMark(_MEC_BOOKMARK_RECORD* record);
  _MEC_ERROR SetBookMark(_MEC_BOOKMARK_RECORD* record);

  // ---- call log

  _MEC_ERROR LoadCallLogs(_MEC_LOCATION location);
  int GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);
  _MEC_ERROR GetFirstCallLog(_MEC_CALLLOG_RECORD* record);
  _MEC_ERROR GetNextCallLog(_MEC_CALLLOG_RECORD* record);
  _MEC_ERROR DeleteCallLog(UINT index, _MEC_LOCATION location);
  _MEC_ERROR DeleteAllCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);
  int GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);

  // ---- e-mail

  _MEC_ERROR LoadAccounts(_MEC_LOCATION location);
  _MEC_ERROR LoadEMails(_MEC_LOCATION location, UINT mailboxId);
  int GetAccountCount(_MEC_LOCATION location);
  _MEC_ERROR GetFirstAccount(_MEC_EMAIL_ACCOUNT* account);
  _MEC_ERROR GetNextAccount(_MEC_EMAIL_ACCOUNT* account);
  int GetEMailCount(_MEC_LOCATION location, UINT mailboxId);
  _MEC_ERROR GetFirstEMail(_MEC_EMAIL_RECORD* record);
  _MEC_ERROR GetNextEMail(_MEC_EMAIL_RECORD* record);

  // ---- callback setters: each stores the function (none when `unregister`
  // is non-zero) in its domain object; 0

  _MEC_ERROR BI_SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackSmsLoadBegin(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackSmsLoading(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackSmsLoadingID(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackSmsLoadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackSmsArriveNew(MEC_SMS_ARRIVE_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackPhoneArriveNew(MEC_PHONE_ARRIVE_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackSMSChatDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackPbLoadBegin(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackPbLoading(MEC_LOAD_PROGRESS_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackPbLoadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackPBDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackCalendarLoadBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackCalendarLoading(MEC_CALENDAR_LOADING_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackCalendarLoadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackFileUploadBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackFileUploading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackFileUploadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackFileDownloadBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackFileDownloading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackFileDownloadEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackFileCopyBegin(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackFileCopying(MEC_FILE_PROGRESS_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackFileCopyEnd(MEC_LOAD_EVENT_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackBookMarkDownLoading(MEC_BOOKMARK_DOWNLOADING_CALLBACK callback, int unregister);
  _MEC_ERROR SetCallBackCalllogDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister);

 private:
  // Takes the port, model, device type, command version and (over
  // Bluetooth) link address from the device record, with the language and
  // link type; the phone is then not started.
  void TakeRecord(_MEC_LANGUAGE language, const _MEC_DEVICE_INFO* device, _MEC_CONNECT_TYPE connectType);
  // Makes a new set of domain objects, the kind of each chosen by the
  // device type.
  void CreateDomainObjects();
  // The object now held, for one call (null when there is none).
  template <class T>
  std::shared_ptr<T> Hold(const std::shared_ptr<T>& member) const {
    std::lock_guard<std::mutex> g(m_objectLock);
    return member;
  }
  template <class T, class F>
  static auto Call(const std::shared_ptr<T>& object, F f, decltype(f(std::declval<T&>())) none) {
    return object ? f(*object) : none;
  }

  char m_szMeType[128];
  char m_szPort[40];
  _MEC_LANGUAGE m_eCurrentLanguage = 0;
  int m_nDeviceType = 0;
  _MEC_CONNECT_TYPE m_eConnectType = MEC_CONNECT_USB;
  uint64_t m_uLinkAddress = 0;
  std::shared_ptr<CBI_Init_Base> m_pInit;
  std::shared_ptr<CBI_Mon_Base> m_pMon;
  std::shared_ptr<CBI_Sms_Base> m_pSms;
  std::shared_ptr<CBI_Calendar_Base> m_pCalendar;
  std::shared_ptr<CBI_Pb_Base> m_pPb;
  std::shared_ptr<CBI_File_Base> m_pFile;
  std::shared_ptr<CBI_Set_Base> m_pSet;
  std::shared_ptr<CBI_BookMark_Base> m_pBookMark;
  std::shared_ptr<CBI_CallLog_Base> m_pCallLog;
  std::shared_ptr<CBI_EMail_Base> m_pEMail;
  int m_nCmdVersion = 0;
  std::atomic<_MEC_ME_STATE> m_eMeState{MEC_ME_STATE_NOT_STARTED};

  // Guards the ten pointers while a reset replaces them; never held during
  // a call into a domain object.
  mutable std::mutex m_objectLock;
};
