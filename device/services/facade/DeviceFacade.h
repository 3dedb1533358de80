#pragma once
// DeviceFacade: the numbered functions through which every window program
// reaches the phone and the PC store. It keeps the process's one device
// object and gates each call: no device object answers 9, a link that is
// not up (state 1) answers 7 unless the call addresses the PC store
// (location 2), and counts answer 0 instead. Everything else is the device
// object's answer, unchanged.
//
// Importers bind by ordinal (DeviceFacadeOrdinal, the number beside each
// function); the C names are exported too, so code inside the suite may
// link the library and call them by name.
//
// Every call holds the device object for its duration, so MEC_Shutdown on
// the main program's thread never frees the object under a window's loading
// thread or a phone notice; the object goes when the last call returns.
#include "device/services/core/CBI_Base.h"
#include "device/types/DeviceInfo.h"
#include "device/types/FieldSizes.h"
#include "device/types/FileRecords.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

// Ordinals of the library's functions (89 is unassigned).
enum DeviceFacadeOrdinal : unsigned {
  MEC_ORDINAL_SEARCH_DEVICE = 1,
  MEC_ORDINAL_STARTUP = 3,
  MEC_ORDINAL_SET_ME_STATE_CHANGED = 4,
  MEC_ORDINAL_DISCONNECT = 5,
  MEC_ORDINAL_SHUTDOWN = 66,
  MEC_ORDINAL_GET_CURRENT_MODEM = 99,
  MEC_ORDINAL_SET_CURRENT_MODEM = 100,
  MEC_ORDINAL_LAST = 100,
};

extern "C" {

// ---- life cycle

// 1: the device search (PhoneTransport's). MEC_ERROR_REFUSED_WHILE_CONNECTED
// while a phone is connected, the transport untouched.
_MEC_ERROR MEC_SearchDevice();
// 2: the device-list callback of the search.
_MEC_ERROR MEC_SetCallBackDeviceFound(MEC_DEVICE_FOUND_CALLBACK callback, int unregister);
// 3: builds the device object for `device` (or rebuilds the existing one:
// every callback its domain objects held is gone; a link still up, or lost
// and not yet closed, is closed first) and, with `connectNow`, starts the
// link; an Android phone needs no new search after a link loss.
// MEC_ERROR_SUCCESS: link state 1 (or, without
// `connectNow`, the PC store ready and state 0); MEC_ERROR_MISSING_ARGUMENT:
// null record; MEC_ERROR_NOTHING_OBTAINED: no memory; else the start-up's
// result, the object staying with state 2.
_MEC_ERROR MEC_Startup(_MEC_LANGUAGE language, _MEC_DEVICE_INFO* device, bool connectNow, _MEC_CONNECT_TYPE connectType);
// 4: the caller's link-state callback (state 2: the link is gone), and the
// facade's own phone notices with PhoneTransport. 9 without a device object.
_MEC_ERROR MEC_SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister);
// 5: closes the link, after which the link-state callback reports 2 (once
// per link, on this thread). 9 without a device object, 7 when the link is
// not up (so of two disconnects, or a disconnect and the phone's close, one
// closes).
_MEC_ERROR MEC_Disconnect();
// 66: closes the link (when up) and deletes the device object, whatever the
// result: 17 no port name, 6 the link was not up, 9 no device object, else
// the close's result. The phone notices are unregistered and their running
// handlers waited for first.
_MEC_ERROR MEC_Shutdown();
// 26: does nothing without a device object.
void MEC_SetCurrentLanguage(int language);
// 65: the phone's language number; -1 unless connected.
int MEC_GetMeCurrentLan();
// 64: 1 null record, 22 size below 5268, 9 no device object.
_MEC_ERROR MEC_GetFieldSizes(_MEC_FIELD_SIZES* sizes);

// ---- messages
_MEC_ERROR MEC_LoadMessages(_MEC_LOCATION location);                                           // 6
int MEC_GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                        _MEC_LOCATION location, _MEC_MSG_NUM countKind);                      // 7
_MEC_ERROR MEC_GetFirstMessage(_MEC_MSG_MESSAGE* message);                                      // 8
_MEC_ERROR MEC_GetNextMessage(_MEC_MSG_MESSAGE* message);
_MEC_ERROR MEC_GetFirstMessageBox(_MEC_MSG_BOX* box);                                           // 10
_MEC_ERROR MEC_GetNextMessageBox(_MEC_MSG_BOX* box);
_MEC_ERROR MEC_DeleteMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location);        // 12
_MEC_ERROR MEC_DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type);
_MEC_ERROR MEC_SendMessage(_MEC_MSG_MESSAGE* message);                                          // 14
_MEC_ERROR MEC_SetMessageStatus(UINT type, UINT boxId, UINT index, int status, _MEC_LOCATION location);
_MEC_ERROR MEC_SaveMessage(_MEC_MSG_MESSAGE* message);                                          // 16
_MEC_ERROR MEC_SetMessage(_MEC_MSG_MESSAGE* message);
_MEC_ERROR MEC_GetMMSContent(_MEC_MSG_MESSAGE* message);                                        // 83
_MEC_ERROR MEC_SetMMSContent(_MEC_MSG_MESSAGE* message);                                        // 84
_MEC_ERROR MEC_SetCallBackSmsArriveNew(MEC_SMS_ARRIVE_CALLBACK callback, int unregister);       // 45
_MEC_ERROR MEC_SetCallBackPhoneArriveNew(MEC_PHONE_ARRIVE_CALLBACK callback, int unregister);   // 46
_MEC_ERROR MEC_SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister);    // 85
_MEC_ERROR MEC_SetCallBackSMSChatDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister);  // 88

// ---- calendar
_MEC_ERROR MEC_LoadCalendars();                                                                 // 18
_MEC_ERROR MEC_GetCalendarCount(_MEC_LOCATION location, int& count);
// The phone's calendar capacity first (0: no limit), then the entries it
// holds: the order the calendar window reads them in.
_MEC_ERROR MEC_GetMeCalendarCount(unsigned short& total, unsigned short& used);                 // 20
_MEC_ERROR MEC_GetFirstCalendar(_MEC_LOCATION location, _MEC_CALENDAR* entry);
_MEC_ERROR MEC_GetNextCalendar(_MEC_CALENDAR* entry, _MEC_LOCATION location);                   // 22
_MEC_ERROR MEC_SaveCalendar(_MEC_CALENDAR* entry);
_MEC_ERROR MEC_DeleteCalendar(_MEC_LOCATION location, UINT index);                              // 24
_MEC_ERROR MEC_DeleteAllCalendar(_MEC_LOCATION location);
_MEC_ERROR MEC_SetCallBackCalendarLoading(MEC_CALENDAR_LOADING_CALLBACK callback, int unregister);  // 87

// ---- contacts and groups
_MEC_ERROR MEC_LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE* simType);                    // 27
_MEC_ERROR MEC_LoadGroup(_MEC_LOCATION location);
int MEC_GetContactCount(_MEC_LOCATION location);                                                // 29
_MEC_ERROR MEC_GetFirstContact(TC_PBK_ENTRY* entry);
_MEC_ERROR MEC_GetNextContact(TC_PBK_ENTRY* entry);                                             // 31
_MEC_ERROR MEC_SetContact(UINT contactId, TC_PBK_ENTRY* entry);
_MEC_ERROR MEC_NewContact(TC_PBK_ENTRY* entry);                                                 // 33
_MEC_ERROR MEC_DeleteContact(UINT contactId, _MEC_LOCATION location);
int MEC_GetGroupCount(_MEC_LOCATION location);                                                  // 35
_MEC_ERROR MEC_GetFirstGroup(_MEC_GROUP* group);
_MEC_ERROR MEC_GetNextGroup(_MEC_GROUP* group);                                                 // 37
_MEC_ERROR MEC_GetGroup(UINT groupId, _MEC_GROUP* group);
_MEC_ERROR MEC_SetGroup(_MEC_GROUP* group);                                                     // 39
_MEC_ERROR MEC_SaveGroup(_MEC_GROUP* group);
_MEC_ERROR MEC_DeleteGroup(UINT groupId, _MEC_LOCATION location);                               // 41
_MEC_ERROR MEC_DeleteAllGroup(_MEC_LOCATION location);
// 43: the PC store's look-up; 1 when any text is null.
_MEC_ERROR MEC_FindContactByNumber(const WCHAR* number, WCHAR* givenName, WCHAR* familyName);
_MEC_ERROR MEC_FindContactByName(const char* name, TC_PBK_ENTRY* entry);                        // 44
_MEC_ERROR MEC_SetCallBackPBDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister);     // 90

// ---- phone files (the file records: 1 null, 22 size below 868 or 40)
_MEC_ERROR MEC_LoadLogicDirTree(_MEC_LOCATION location);                                        // 47
_MEC_ERROR MEC_GetFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record);
_MEC_ERROR MEC_GetNextLogicDir(_MEC_FILE_SIZE_SIZE* record);                                    // 49
_MEC_ERROR MEC_GetFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record);
_MEC_ERROR MEC_GetNextLogicFile(_MEC_FILE_SIZE_SIZE* record);                                   // 51
_MEC_ERROR MEC_GetFirstFile(const char* phonePath, _MEC_FILE_SIZE_SIZE* record);
_MEC_ERROR MEC_GetNextFile(_MEC_FILE_SIZE_SIZE* record);                                        // 53
_MEC_ERROR MEC_GetFileInfo(const char* phonePath, _MEC_FILE_SIZE_SIZE* record);
_MEC_ERROR MEC_GetFileSystemInfo(const char* phonePath, _MEC_FILE_SYSTEM_ATTRIBUTE* record);    // 55
_MEC_ERROR MEC_UpLoadFile(const char* pcPath, const char* phonePath, _MEC_LOCATION location);
_MEC_ERROR MEC_DownLoadFile(const char* phonePath, const char* pcPath, _MEC_LOCATION location, int flag);  // 57
_MEC_ERROR MEC_DeleteMEFile(const char* phonePath);
_MEC_ERROR MEC_CopyMEFileToME(const char* from, const char* to);                                // 59
_MEC_ERROR MEC_MoveMEFileToME(const char* from, const char* to);
_MEC_ERROR MEC_SetCallBackFileUploading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister);   // 61
_MEC_ERROR MEC_SetCallBackFileDownloading(MEC_FILE_PROGRESS_CALLBACK callback, int unregister);
_MEC_ERROR MEC_SetCallBackFileCopying(MEC_FILE_PROGRESS_CALLBACK callback, int unregister);     // 63

// ---- bookmarks
_MEC_ERROR MEC_LoadBookMarks(_MEC_LOCATION location);                                           // 67
int MEC_GetBookMarkCount(_MEC_LOCATION location);
_MEC_ERROR MEC_GetFirstBookMark(_MEC_BOOKMARK_RECORD* record);                                  // 69
_MEC_ERROR MEC_GetNextBookMark(_MEC_BOOKMARK_RECORD* record);
_MEC_ERROR MEC_DeleteBookMark(UINT index, _MEC_LOCATION location);                              // 71
_MEC_ERROR MEC_DeleteAllBookMarks(_MEC_LOCATION location);
_MEC_ERROR MEC_SaveBookMark(_MEC_BOOKMARK_RECORD* record);                                      // 73
_MEC_ERROR MEC_SetBookMark(_MEC_BOOKMARK_RECORD* record);
_MEC_ERROR MEC_SetCallBackBookMarkDownLoading(MEC_BOOKMARK_DOWNLOADING_CALLBACK callback, int unregister);  // 86

// ---- call log
_MEC_ERROR MEC_LoadCallLogs(_MEC_LOCATION location);                                            // 75
int MEC_GetCallLogCount(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);
_MEC_ERROR MEC_GetFirstCallLog(_MEC_CALLLOG_RECORD* record);                                    // 77
_MEC_ERROR MEC_GetNextCallLog(_MEC_CALLLOG_RECORD* record);
_MEC_ERROR MEC_DeleteCallLog(UINT index, _MEC_LOCATION location);                               // 79
_MEC_ERROR MEC_DeleteAllCallLogs(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);
int MEC_GetCallDuration(_MEC_CALLLOG_TYPE type, _MEC_LOCATION location);                        // 81
_MEC_ERROR MEC_SetCallBackCalllogDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister);

// ---- e-mail
_MEC_ERROR MEC_LoadAccounts(_MEC_LOCATION location);                                            // 91
_MEC_ERROR MEC_LoadEMails(_MEC_LOCATION location, UINT mailboxId);
int MEC_GetAccountCount(_MEC_LOCATION location);                                                // 93
_MEC_ERROR MEC_GetFirstAccount(_MEC_EMAIL_ACCOUNT* account);
_MEC_ERROR MEC_GetNextAccount(_MEC_EMAIL_ACCOUNT* account);                                     // 95
int MEC_GetEMailCount(_MEC_LOCATION location, UINT mailboxId);
_MEC_ERROR MEC_GetFirstEMail(_MEC_EMAIL_RECORD* record);                                        // 97
_MEC_ERROR MEC_GetNextEMail(_MEC_EMAIL_RECORD* record);

// ---- the phone's USB modem bridge
int GetCurrentModem();                                                                          // 99
_MEC_ERROR SetCurrentModem(int on);                                                             // 100

}  // extern "C"
