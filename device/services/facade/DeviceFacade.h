#pragma once
// DeviceFacade: the numbered functions through which every window program
// reaches the phone and the PC store. It keeps the process's one device
// object and gates each call: no device object answers 9, a link that is
// not up (state 1) answers 7 unless the call addresses the PC store
// (location 2), and counts answer 0 instead. Everything else is the device
// object's answer, unchanged.
//
// This is the library's whole public interface: the functions, their
// ordinals (DeviceFacadeOrdinal), one function type per function
// (PFN_<name>) and the binder windows reach them through
// (facade::Binder, at the end). It names records and callbacks of
// device/types only, never the device object's classes. The C names are
// exported too, so code inside the suite may link the library and call them
// by name; window programs load it by name and bind by ordinal, so they
// share the main program's device object.
//
// Every call holds the device object for its duration, so MEC_Shutdown on
// the main program's thread never frees the object under a window's loading
// thread or a phone notice; the object goes when the last call returns.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

#include "device/types/DeviceInfo.h"
#include "device/types/FieldSizes.h"
#include "device/types/FileRecords.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "platform/core/module.h"

// Every function of the library with its ordinal (89 is unassigned): the
// one list the ordinal enum, the prototypes' check, the function types, the
// export table and the binder are made from.
#define DEVICE_FACADE_FUNCTIONS(X)          \
  X(1, MEC_SearchDevice)                    \
  X(2, MEC_SetCallBackDeviceFound)          \
  X(3, MEC_Startup)                         \
  X(4, MEC_SetCallBackMeStateChanged)       \
  X(5, MEC_Disconnect)                      \
  X(6, MEC_LoadMessages)                    \
  X(7, MEC_GetMessageCount)                 \
  X(8, MEC_GetFirstMessage)                 \
  X(9, MEC_GetNextMessage)                  \
  X(10, MEC_GetFirstMessageBox)             \
  X(11, MEC_GetNextMessageBox)              \
  X(12, MEC_DeleteMessage)                  \
  X(13, MEC_DeleteAllMessages)              \
  X(14, MEC_SendMessage)                    \
  X(15, MEC_SetMessageStatus)               \
  X(16, MEC_SaveMessage)                    \
  X(17, MEC_SetMessage)                     \
  X(18, MEC_LoadCalendars)                  \
  X(19, MEC_GetCalendarCount)               \
  X(20, MEC_GetMeCalendarCount)             \
  X(21, MEC_GetFirstCalendar)               \
  X(22, MEC_GetNextCalendar)                \
  X(23, MEC_SaveCalendar)                   \
  X(24, MEC_DeleteCalendar)                 \
  X(25, MEC_DeleteAllCalendar)              \
  X(26, MEC_SetCurrentLanguage)             \
  X(27, MEC_LoadContacts)                   \
  X(28, MEC_LoadGroup)                      \
  X(29, MEC_GetContactCount)                \
  X(30, MEC_GetFirstContact)                \
  X(31, MEC_GetNextContact)                 \
  X(32, MEC_SetContact)                     \
  X(33, MEC_NewContact)                     \
  X(34, MEC_DeleteContact)                  \
  X(35, MEC_GetGroupCount)                  \
  X(36, MEC_GetFirstGroup)                  \
  X(37, MEC_GetNextGroup)                   \
  X(38, MEC_GetGroup)                       \
  X(39, MEC_SetGroup)                       \
  X(40, MEC_SaveGroup)                      \
  X(41, MEC_DeleteGroup)                    \
  X(42, MEC_DeleteAllGroup)                 \
  X(43, MEC_FindContactByNumber)            \
  X(44, MEC_FindContactByName)              \
  X(45, MEC_SetCallBackSmsArriveNew)        \
  X(46, MEC_SetCallBackPhoneArriveNew)      \
  X(47, MEC_LoadLogicDirTree)               \
  X(48, MEC_GetFirstLogicDir)               \
  X(49, MEC_GetNextLogicDir)                \
  X(50, MEC_GetFirstLogicFile)              \
  X(51, MEC_GetNextLogicFile)               \
  X(52, MEC_GetFirstFile)                   \
  X(53, MEC_GetNextFile)                    \
  X(54, MEC_GetFileInfo)                    \
  X(55, MEC_GetFileSystemInfo)              \
  X(56, MEC_UpLoadFile)                     \
  X(57, MEC_DownLoadFile)                   \
  X(58, MEC_DeleteMEFile)                   \
  X(59, MEC_CopyMEFileToME)                 \
  X(60, MEC_MoveMEFileToME)                 \
  X(61, MEC_SetCallBackFileUploading)       \
  X(62, MEC_SetCallBackFileDownloading)     \
  X(63, MEC_SetCallBackFileCopying)         \
  X(64, MEC_GetFieldSizes)                  \
  X(65, MEC_GetMeCurrentLan)                \
  X(66, MEC_Shutdown)                       \
  X(67, MEC_LoadBookMarks)                  \
  X(68, MEC_GetBookMarkCount)               \
  X(69, MEC_GetFirstBookMark)               \
  X(70, MEC_GetNextBookMark)                \
  X(71, MEC_DeleteBookMark)                 \
  X(72, MEC_DeleteAllBookMarks)             \
  X(73, MEC_SaveBookMark)                   \
  X(74, MEC_SetBookMark)                    \
  X(75, MEC_LoadCallLogs)                   \
  X(76, MEC_GetCallLogCount)                \
  X(77, MEC_GetFirstCallLog)                \
  X(78, MEC_GetNextCallLog)                 \
  X(79, MEC_DeleteCallLog)                  \
  X(80, MEC_DeleteAllCallLogs)              \
  X(81, MEC_GetCallDuration)                \
  X(82, MEC_SetCallBackCalllogDownLoading)  \
  X(83, MEC_GetMMSContent)                  \
  X(84, MEC_SetMMSContent)                  \
  X(85, MEC_SetCallBackSMSDownLoading)      \
  X(86, MEC_SetCallBackBookMarkDownLoading) \
  X(87, MEC_SetCallBackCalendarLoading)     \
  X(88, MEC_SetCallBackSMSChatDownLoading)  \
  X(90, MEC_SetCallBackPBDownLoading)       \
  X(91, MEC_LoadAccounts)                   \
  X(92, MEC_LoadEMails)                     \
  X(93, MEC_GetAccountCount)                \
  X(94, MEC_GetFirstAccount)                \
  X(95, MEC_GetNextAccount)                 \
  X(96, MEC_GetEMailCount)                  \
  X(97, MEC_GetFirstEMail)                  \
  X(98, MEC_GetNextEMail)                   \
  X(99, GetCurrentModem)                    \
  X(100, SetCurrentModem)                   \
  X(101, MEC_GetPhoneClockOffset)           \
  X(102, MEC_GetMessagePhoneTime)

// The ordinals, each named after its function:
// DeviceFacadeOrdinal::MEC_LoadMessages is 6.
enum class DeviceFacadeOrdinal : unsigned {
#define DEVICE_FACADE_ORDINAL_(ordinal, function) function = ordinal,
  DEVICE_FACADE_FUNCTIONS(DEVICE_FACADE_ORDINAL_)
#undef DEVICE_FACADE_ORDINAL_
};
// The highest ordinal of the list, and how many functions it names.
#define DEVICE_FACADE_ORDINAL_OF_(ordinal, function) ordinal,
constexpr unsigned kDeviceFacadeLastOrdinal = std::max({DEVICE_FACADE_FUNCTIONS(DEVICE_FACADE_ORDINAL_OF_)});
constexpr size_t kDeviceFacadeFunctionCount = std::size({DEVICE_FACADE_FUNCTIONS(DEVICE_FACADE_ORDINAL_OF_)});
#undef DEVICE_FACADE_ORDINAL_OF_

// Declares the function of the list at `ordinal`: a prototype the list does
// not name, or names under another ordinal, does not compile, and a name of
// the list without its prototype fails below (PFN_<name>), so the list and
// the prototypes cannot part.
#define DEVICE_FACADE_API(ordinal, result, function, parameters) \
  result function parameters;                                    \
  static_assert(static_cast<unsigned>(DeviceFacadeOrdinal::function) == (ordinal), #function " has another ordinal in the list")

extern "C" {

// ---- life cycle

// 1: the device search (PhoneTransport's). MEC_ERROR_REFUSED_WHILE_CONNECTED
// while a phone is connected, the transport untouched.
DEVICE_FACADE_API(1, _MEC_ERROR, MEC_SearchDevice, ());
// 2: the device-list callback of the search.
DEVICE_FACADE_API(2, _MEC_ERROR, MEC_SetCallBackDeviceFound, (MEC_DEVICE_FOUND_CALLBACK callback, int unregister));
// 3: builds the device object for `device` (or rebuilds the existing one:
// every callback its domain objects held is gone; a link still up, or lost
// and not yet closed, is closed first) and, with `connectNow`, starts the
// link; an Android phone needs no new search after a link loss.
// MEC_ERROR_SUCCESS: link state 1 (or, without
// `connectNow`, the PC store ready and state 0); MEC_ERROR_MISSING_ARGUMENT:
// null record; MEC_ERROR_NOTHING_OBTAINED: no memory; else the start-up's
// result, the object staying with state 2.
DEVICE_FACADE_API(3, _MEC_ERROR, MEC_Startup,
                  (_MEC_LANGUAGE language, _MEC_DEVICE_INFO* device, bool connectNow, _MEC_CONNECT_TYPE connectType));
// 4: the caller's link-state callback (state 2: the link is gone), and the
// facade's own phone notices with PhoneTransport. 9 without a device object.
DEVICE_FACADE_API(4, _MEC_ERROR, MEC_SetCallBackMeStateChanged, (MEC_ME_STATE_CALLBACK callback, int unregister));
// 5: closes the link, after which the link-state callback reports 2 (once
// per link, on this thread). 9 without a device object, 7 when the link is
// not up (so of two disconnects, or a disconnect and the phone's close, one
// closes).
DEVICE_FACADE_API(5, _MEC_ERROR, MEC_Disconnect, ());
// 66: closes the link (when up) and deletes the device object, whatever the
// result: 17 no port name, 6 the link was not up, 9 no device object, else
// the close's result. The phone notices are unregistered and their running
// handlers waited for first.
DEVICE_FACADE_API(66, _MEC_ERROR, MEC_Shutdown, ());
// 26: does nothing without a device object.
DEVICE_FACADE_API(26, void, MEC_SetCurrentLanguage, (int language));
// 65: the phone's language number; -1 unless connected.
DEVICE_FACADE_API(65, int, MEC_GetMeCurrentLan, ());
// 64: 1 null record, 22 size below 5268, 9 no device object.
DEVICE_FACADE_API(64, _MEC_ERROR, MEC_GetFieldSizes, (_MEC_FIELD_SIZES * sizes));
// 101: how many seconds the phone's clock stood ahead of the PC's (negative:
// behind) when the link was made, so that the phone's stamp of a message and
// the PC's stamp of the same message can be compared. 9 no device object, 1
// null argument, 7 the link not up, 3 the phone is being asked (the link's
// start does not wait for its answer), 5 the phone did not tell its time.
DEVICE_FACADE_API(101, _MEC_ERROR, MEC_GetPhoneClockOffset, (int* secondsAhead));

// ---- messages
DEVICE_FACADE_API(6, _MEC_ERROR, MEC_LoadMessages, (_MEC_LOCATION location));
DEVICE_FACADE_API(7, int, MEC_GetMessageCount,
                  (_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                   _MEC_LOCATION location, _MEC_MSG_NUM countKind));
DEVICE_FACADE_API(8, _MEC_ERROR, MEC_GetFirstMessage, (_MEC_MSG_MESSAGE * message));
DEVICE_FACADE_API(9, _MEC_ERROR, MEC_GetNextMessage, (_MEC_MSG_MESSAGE * message));
DEVICE_FACADE_API(10, _MEC_ERROR, MEC_GetFirstMessageBox, (_MEC_MSG_BOX * box));
DEVICE_FACADE_API(11, _MEC_ERROR, MEC_GetNextMessageBox, (_MEC_MSG_BOX * box));
DEVICE_FACADE_API(12, _MEC_ERROR, MEC_DeleteMessage, (UINT type, UINT boxId, UINT index, _MEC_LOCATION location));
DEVICE_FACADE_API(13, _MEC_ERROR, MEC_DeleteAllMessages, (UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type));
DEVICE_FACADE_API(14, _MEC_ERROR, MEC_SendMessage, (_MEC_MSG_MESSAGE * message));
DEVICE_FACADE_API(15, _MEC_ERROR, MEC_SetMessageStatus,
                  (UINT type, UINT boxId, UINT index, int status, _MEC_LOCATION location));
DEVICE_FACADE_API(16, _MEC_ERROR, MEC_SaveMessage, (_MEC_MSG_MESSAGE * message));
DEVICE_FACADE_API(17, _MEC_ERROR, MEC_SetMessage, (_MEC_MSG_MESSAGE * message));
DEVICE_FACADE_API(83, _MEC_ERROR, MEC_GetMMSContent, (_MEC_MSG_MESSAGE * message));
DEVICE_FACADE_API(84, _MEC_ERROR, MEC_SetMMSContent, (_MEC_MSG_MESSAGE * message));
// 102: the phone's own stamp of a send (its clock's time, from the send's
// reply), kept with the PC store's copy of a message the PC sent through
// the phone (`location` 2, the record's type and index): the same stamp as
// the phone's copy of it carries, so the two are known as one message
// whatever the clocks. 9 no device object, 1 null argument, 7 the link not
// up for a location other than 2, 13 the message keeps none (stored before
// stamps were kept, or the phone gave none, or no such message, or what it
// keeps is no time a clock shows).
DEVICE_FACADE_API(102, _MEC_ERROR, MEC_GetMessagePhoneTime,
                  (_MEC_LOCATION location, _MEC_MSG_TYPE type, UINT index, _MEC_DATE_TIME* phoneTime));
DEVICE_FACADE_API(45, _MEC_ERROR, MEC_SetCallBackSmsArriveNew, (MEC_SMS_ARRIVE_CALLBACK callback, int unregister));
DEVICE_FACADE_API(46, _MEC_ERROR, MEC_SetCallBackPhoneArriveNew, (MEC_PHONE_ARRIVE_CALLBACK callback, int unregister));
DEVICE_FACADE_API(85, _MEC_ERROR, MEC_SetCallBackSMSDownLoading, (MEC_DOWNLOADING_CALLBACK callback, int unregister));
DEVICE_FACADE_API(88, _MEC_ERROR, MEC_SetCallBackSMSChatDownLoading,
                  (MEC_DOWNLOADING_CALLBACK callback, int unregister));

// ---- calendar
DEVICE_FACADE_API(18, _MEC_ERROR, MEC_LoadCalendars, ());
DEVICE_FACADE_API(19, _MEC_ERROR, MEC_GetCalendarCount, (_MEC_LOCATION location, int& count));
// The phone's calendar capacity first (0: no limit), then the entries it
// holds: the order the calendar window reads them in.
DEVICE_FACADE_API(20, _MEC_ERROR, MEC_GetMeCalendarCount, (unsigned short& total, unsigned short& used));
DEVICE_FACADE_API(21, _MEC_ERROR, MEC_GetFirstCalendar, (_MEC_LOCATION location, _MEC_CALENDAR* entry));
DEVICE_FACADE_API(22, _MEC_ERROR, MEC_GetNextCalendar, (_MEC_CALENDAR * entry, _MEC_LOCATION location));
DEVICE_FACADE_API(23, _MEC_ERROR, MEC_SaveCalendar, (_MEC_CALENDAR * entry));
DEVICE_FACADE_API(24, _MEC_ERROR, MEC_DeleteCalendar, (_MEC_LOCATION location, UINT index));
DEVICE_FACADE_API(25, _MEC_ERROR, MEC_DeleteAllCalendar, (_MEC_LOCATION location));
DEVICE_FACADE_API(87, _MEC_ERROR, MEC_SetCallBackCalendarLoading,
                  (MEC_CALENDAR_LOADING_CALLBACK callback, int unregister));

// ---- contacts and groups
DEVICE_FACADE_API(27, _MEC_ERROR, MEC_LoadContacts, (_MEC_LOCATION location, _MEC_SIM_TYPE* simType));
DEVICE_FACADE_API(28, _MEC_ERROR, MEC_LoadGroup, (_MEC_LOCATION location));
DEVICE_FACADE_API(29, int, MEC_GetContactCount, (_MEC_LOCATION location));
DEVICE_FACADE_API(30, _MEC_ERROR, MEC_GetFirstContact, (TC_PBK_ENTRY * entry));
DEVICE_FACADE_API(31, _MEC_ERROR, MEC_GetNextContact, (TC_PBK_ENTRY * entry));
DEVICE_FACADE_API(32, _MEC_ERROR, MEC_SetContact, (UINT contactId, TC_PBK_ENTRY* entry));
DEVICE_FACADE_API(33, _MEC_ERROR, MEC_NewContact, (TC_PBK_ENTRY * entry));
DEVICE_FACADE_API(34, _MEC_ERROR, MEC_DeleteContact, (UINT contactId, _MEC_LOCATION location));
DEVICE_FACADE_API(35, int, MEC_GetGroupCount, (_MEC_LOCATION location));
DEVICE_FACADE_API(36, _MEC_ERROR, MEC_GetFirstGroup, (_MEC_GROUP * group));
DEVICE_FACADE_API(37, _MEC_ERROR, MEC_GetNextGroup, (_MEC_GROUP * group));
DEVICE_FACADE_API(38, _MEC_ERROR, MEC_GetGroup, (UINT groupId, _MEC_GROUP* group));
DEVICE_FACADE_API(39, _MEC_ERROR, MEC_SetGroup, (_MEC_GROUP * group));
DEVICE_FACADE_API(40, _MEC_ERROR, MEC_SaveGroup, (_MEC_GROUP * group));
DEVICE_FACADE_API(41, _MEC_ERROR, MEC_DeleteGroup, (UINT groupId, _MEC_LOCATION location));
DEVICE_FACADE_API(42, _MEC_ERROR, MEC_DeleteAllGroup, (_MEC_LOCATION location));
// 43: the PC store's look-up; 1 when any text is null.
DEVICE_FACADE_API(43, _MEC_ERROR, MEC_FindContactByNumber, (const WCHAR* number, WCHAR* givenName, WCHAR* familyName));
DEVICE_FACADE_API(44, _MEC_ERROR, MEC_FindContactByName, (const char* name, TC_PBK_ENTRY* entry));
DEVICE_FACADE_API(90, _MEC_ERROR, MEC_SetCallBackPBDownLoading, (MEC_DOWNLOADING_CALLBACK callback, int unregister));

// ---- phone files (the file records: 1 null, 22 size below 868 or 40)
DEVICE_FACADE_API(47, _MEC_ERROR, MEC_LoadLogicDirTree, (_MEC_LOCATION location));
DEVICE_FACADE_API(48, _MEC_ERROR, MEC_GetFirstLogicDir, (uint16_t parentId, _MEC_FILE_SIZE_SIZE* record));
DEVICE_FACADE_API(49, _MEC_ERROR, MEC_GetNextLogicDir, (_MEC_FILE_SIZE_SIZE * record));
DEVICE_FACADE_API(50, _MEC_ERROR, MEC_GetFirstLogicFile, (uint16_t dirId, _MEC_FILE_SIZE_SIZE* record));
DEVICE_FACADE_API(51, _MEC_ERROR, MEC_GetNextLogicFile, (_MEC_FILE_SIZE_SIZE * record));
DEVICE_FACADE_API(52, _MEC_ERROR, MEC_GetFirstFile, (const char* phonePath, _MEC_FILE_SIZE_SIZE* record));
DEVICE_FACADE_API(53, _MEC_ERROR, MEC_GetNextFile, (_MEC_FILE_SIZE_SIZE * record));
DEVICE_FACADE_API(54, _MEC_ERROR, MEC_GetFileInfo, (const char* phonePath, _MEC_FILE_SIZE_SIZE* record));
DEVICE_FACADE_API(55, _MEC_ERROR, MEC_GetFileSystemInfo, (const char* phonePath, _MEC_FILE_SYSTEM_ATTRIBUTE* record));
DEVICE_FACADE_API(56, _MEC_ERROR, MEC_UpLoadFile, (const char* pcPath, const char* phonePath, _MEC_LOCATION location));
DEVICE_FACADE_API(57, _MEC_ERROR, MEC_DownLoadFile,
                  (const char* phonePath, const char* pcPath, _MEC_LOCATION location, int flag));
DEVICE_FACADE_API(58, _MEC_ERROR, MEC_DeleteMEFile, (const char* phonePath));
DEVICE_FACADE_API(59, _MEC_ERROR, MEC_CopyMEFileToME, (const char* from, const char* to));
DEVICE_FACADE_API(60, _MEC_ERROR, MEC_MoveMEFileToME, (const char* from, const char* to));
DEVICE_FACADE_API(61, _MEC_ERROR, MEC_SetCallBackFileUploading, (MEC_FILE_PROGRESS_CALLBACK callback, int unregister));
DEVICE_FACADE_API(62, _MEC_ERROR, MEC_SetCallBackFileDownloading,
                  (MEC_FILE_PROGRESS_CALLBACK callback, int unregister));
DEVICE_FACADE_API(63, _MEC_ERROR, MEC_SetCallBackFileCopying, (MEC_FILE_PROGRESS_CALLBACK callback, int unregister));

// ---- bookmarks
DEVICE_FACADE_API(67, _MEC_ERROR, MEC_LoadBookMarks, (_MEC_LOCATION location));
DEVICE_FACADE_API(68, int, MEC_GetBookMarkCount, (_MEC_LOCATION location));
DEVICE_FACADE_API(69, _MEC_ERROR, MEC_GetFirstBookMark, (_MEC_BOOKMARK_RECORD * record));
DEVICE_FACADE_API(70, _MEC_ERROR, MEC_GetNextBookMark, (_MEC_BOOKMARK_RECORD * record));
DEVICE_FACADE_API(71, _MEC_ERROR, MEC_DeleteBookMark, (UINT index, _MEC_LOCATION location));
DEVICE_FACADE_API(72, _MEC_ERROR, MEC_DeleteAllBookMarks, (_MEC_LOCATION location));
DEVICE_FACADE_API(73, _MEC_ERROR, MEC_SaveBookMark, (_MEC_BOOKMARK_RECORD * record));
DEVICE_FACADE_API(74, _MEC_ERROR, MEC_SetBookMark, (_MEC_BOOKMARK_RECORD * record));
DEVICE_FACADE_API(86, _MEC_ERROR, MEC_SetCallBackBookMarkDownLoading,
                  (MEC_BOOKMARK_DOWNLOADING_CALLBACK callback, int unregister));

// ---- call log
DEVICE_FACADE_API(75, _MEC_ERROR, MEC_LoadCallLogs, (_MEC_LOCATION location));
DEVICE_FACADE_API(76, int, MEC_GetCallLogCount, (_MEC_CALLLOG_TYPE type, _MEC_LOCATION location));
DEVICE_FACADE_API(77, _MEC_ERROR, MEC_GetFirstCallLog, (_MEC_CALLLOG_RECORD * record));
DEVICE_FACADE_API(78, _MEC_ERROR, MEC_GetNextCallLog, (_MEC_CALLLOG_RECORD * record));
DEVICE_FACADE_API(79, _MEC_ERROR, MEC_DeleteCallLog, (UINT index, _MEC_LOCATION location));
DEVICE_FACADE_API(80, _MEC_ERROR, MEC_DeleteAllCallLogs, (_MEC_CALLLOG_TYPE type, _MEC_LOCATION location));
DEVICE_FACADE_API(81, int, MEC_GetCallDuration, (_MEC_CALLLOG_TYPE type, _MEC_LOCATION location));
DEVICE_FACADE_API(82, _MEC_ERROR, MEC_SetCallBackCalllogDownLoading,
                  (MEC_DOWNLOADING_CALLBACK callback, int unregister));

// ---- e-mail
DEVICE_FACADE_API(91, _MEC_ERROR, MEC_LoadAccounts, (_MEC_LOCATION location));
DEVICE_FACADE_API(92, _MEC_ERROR, MEC_LoadEMails, (_MEC_LOCATION location, UINT mailboxId));
DEVICE_FACADE_API(93, int, MEC_GetAccountCount, (_MEC_LOCATION location));
DEVICE_FACADE_API(94, _MEC_ERROR, MEC_GetFirstAccount, (_MEC_EMAIL_ACCOUNT * account));
DEVICE_FACADE_API(95, _MEC_ERROR, MEC_GetNextAccount, (_MEC_EMAIL_ACCOUNT * account));
DEVICE_FACADE_API(96, int, MEC_GetEMailCount, (_MEC_LOCATION location, UINT mailboxId));
DEVICE_FACADE_API(97, _MEC_ERROR, MEC_GetFirstEMail, (_MEC_EMAIL_RECORD * record));
DEVICE_FACADE_API(98, _MEC_ERROR, MEC_GetNextEMail, (_MEC_EMAIL_RECORD * record));

// ---- the phone's USB modem bridge
DEVICE_FACADE_API(99, int, GetCurrentModem, ());
DEVICE_FACADE_API(100, _MEC_ERROR, SetCurrentModem, (int on));

}  // extern "C"

// The type of the function of each ordinal, as declared above:
// PFN_MEC_LoadMessages, and DeviceFacadeFunction<ordinal>.
template <DeviceFacadeOrdinal ordinal>
struct DeviceFacadeFunctionOf;  // defined for the ordinals of the list only
#define DEVICE_FACADE_TYPE_(ordinal, function)                                \
  using PFN_##function = decltype(&function);                                 \
  template <>                                                                 \
  struct DeviceFacadeFunctionOf<DeviceFacadeOrdinal::function> {              \
    using type = PFN_##function;                                              \
    static constexpr const char* name = #function;                            \
  };
DEVICE_FACADE_FUNCTIONS(DEVICE_FACADE_TYPE_)
#undef DEVICE_FACADE_TYPE_
template <DeviceFacadeOrdinal ordinal>
using DeviceFacadeFunction = typename DeviceFacadeFunctionOf<ordinal>::type;

namespace facade {

// How a window program reaches the facade: "DeviceFacade.dll" loaded by
// name from the program folder (so the main program's library and device
// object), each function bound by its ordinal at its first use and kept.
// While the library is missing every call looks for it again; once found it
// stays loaded for the life of the process (the device layer keeps threads
// and callbacks into its callers). Safe to call from any thread.
//
// A window's device adapter holds one and binds each function in one line:
//   _MEC_ERROR LoadMessages(_MEC_LOCATION where) {
//     return facade_.Call<DeviceFacadeOrdinal::MEC_LoadMessages>(MEC_ERROR_NOT_STARTED, where);
//   }
class Binder {
 public:
  Binder() = default;
  Binder(const Binder&) = delete;
  Binder& operator=(const Binder&) = delete;

  // The function of `ordinal`, typed; null while the library or the
  // ordinal is missing.
  template <DeviceFacadeOrdinal ordinal>
  DeviceFacadeFunction<ordinal> Function() {
    return reinterpret_cast<DeviceFacadeFunction<ordinal>>(Address(static_cast<unsigned>(ordinal)));
  }

  // The function of `ordinal` called with `args`, or `missing` without it.
  // (A function that returns nothing is called through Function.)
  template <DeviceFacadeOrdinal ordinal, class Result, class... Args>
  Result Call(Result missing, Args&&... args) {
    auto function = Function<ordinal>();
    return function ? static_cast<Result>(function(std::forward<Args>(args)...)) : missing;
  }

  // True when the library is there and every one of `ordinals` is bound.
  template <DeviceFacadeOrdinal... ordinals>
  bool Binds() {
    return ((Function<ordinals>() != nullptr) && ...);
  }

  // Forgets the library and every binding: the next call loads the library
  // from the program folder as it is then (tests switch folders).
  void Reset() {
    std::lock_guard lock(mutex_);
    library_ = nullptr;
    for (auto& f : functions_) f.store(nullptr);
  }

 private:
  void* Address(unsigned ordinal) {
    if (void* f = functions_[ordinal].load(std::memory_order_acquire)) return f;
    std::lock_guard lock(mutex_);
    if (!library_) library_ = LoadLibraryW(u"DeviceFacade.dll");
    void* f = library_ ? GetProcAddress(library_, MAKEINTRESOURCEA(ordinal)) : nullptr;
    functions_[ordinal].store(f, std::memory_order_release);
    return f;
  }

  std::mutex mutex_;
  HMODULE library_ = nullptr;
  std::array<std::atomic<void*>, kDeviceFacadeLastOrdinal + 1> functions_{};
};

namespace detail {
template <DeviceFacadeOrdinal ordinal, class Args>
_MEC_ERROR CallWith(Binder& facade, const Args& args) {
  return std::apply([&facade](auto... a) { return facade.Call<ordinal>(MEC_ERROR_NOT_STARTED, a...); }, args);
}
}  // namespace detail

// Reads a store the facade hands out record by record: `first`, then `next`
// until one answers other than success, each filling `record`, which
// `each` takes (and makes ready for the next read). Returns the answer that
// ended the walk: MEC_ERROR_NOT_STARTED without the library.
//   _MEC_BOOKMARK_RECORD record = Fresh();
//   facade::Walk<O::MEC_GetFirstBookMark, O::MEC_GetNextBookMark>(facade_, record, [&](auto& r) {
//     read.push_back(r);
//     r = Fresh();
//   });
//
// Where the reads take more than the record (a location, a folder), `first`
// and `next` get the arguments of their tuples, which point at the record
// the walk fills; `each` is called without arguments then. An `each` that
// answers false ends the walk early, which answers MEC_ERROR_SUCCESS.
//   facade::Walk<O::MEC_GetFirstCalendar, O::MEC_GetNextCalendar>(
//       facade_, std::tuple(location, &entry), std::tuple(&entry, location), [&] { ... });
template <DeviceFacadeOrdinal first, DeviceFacadeOrdinal next, class... FirstArgs, class... NextArgs, class Each>
_MEC_ERROR Walk(Binder& facade, const std::tuple<FirstArgs...>& firstArgs, const std::tuple<NextArgs...>& nextArgs,
                Each&& each) {
  _MEC_ERROR result = detail::CallWith<first>(facade, firstArgs);
  for (; result == MEC_ERROR_SUCCESS; result = detail::CallWith<next>(facade, nextArgs)) {
    if constexpr (std::is_same_v<std::invoke_result_t<Each&>, bool>) {
      if (!each()) return MEC_ERROR_SUCCESS;
    } else {
      each();
    }
  }
  return result;
}

template <DeviceFacadeOrdinal first, DeviceFacadeOrdinal next, class Record, class Each>
_MEC_ERROR Walk(Binder& facade, Record& record, Each&& each) {
  return Walk<first, next>(facade, std::tuple(&record), std::tuple(&record), [&] { each(record); });
}

// Reads the messages of `location` the facade has mirrored, each handed to
// `each` as read. The device layer puts a message's two texts on the C
// heap and frees what the record held at the next read, so one record goes
// to every read and the texts of the last are freed here. Returns the
// answer that ended the walk.
template <class Each>
_MEC_ERROR WalkMessages(Binder& facade, _MEC_LOCATION location, Each&& each) {
  using O = DeviceFacadeOrdinal;
  auto record = std::make_unique<_MEC_MSG_MESSAGE>();
  record->eLocation = location;
  struct FreeLastTexts {
    _MEC_MSG_MESSAGE& r;
    ~FreeLastTexts() {
      std::free(r.pTitle);
      std::free(r.pMsgData);
    }
  } last{*record};
  return Walk<O::MEC_GetFirstMessage, O::MEC_GetNextMessage>(facade, *record, [&](_MEC_MSG_MESSAGE& r) {
    each(static_cast<const _MEC_MSG_MESSAGE&>(r));
    WCHAR* title = r.pTitle;
    WCHAR* data = r.pMsgData;
    r = _MEC_MSG_MESSAGE{};
    r.pTitle = title;
    r.pMsgData = data;
    r.eLocation = location;
  });
}

// ---- a load's progress
//
// The device layer reports a load's (or a transfer's) progress through a
// plain function registered with the facade, on the thread that asked for
// the load, and stops it when that function sets its `cancel`. An adapter
// hands its progress (any callable) to the load instead:
//   return facade::LoadWithProgress<O::MEC_SetCallBackBookMarkDownLoading, O::MEC_LoadBookMarks>(
//       facade_, progress, where);
// The progress gets what the callback reports after the location (index
// and total of a load, the bytes done of a transfer), with the location
// first when it takes one more argument; an answer of false cancels. An
// empty std::function lets the load run. A progress that throws cancels the
// load, and its exception leaves the helper once the load has returned.

namespace detail {

// What the progress callbacks report between the location and the cancel.
template <class Callback>
struct ReportedBy;
template <class Count>
struct ReportedBy<void (*)(_MEC_LOCATION, int, Count, bool&)> {  // a load: index, total
  using type = std::tuple<int, Count>;
};
template <>
struct ReportedBy<void (*)(_MEC_LOCATION, int, bool&)> {  // a transfer: bytes done
  using type = std::tuple<int>;
};

template <class Registration>
struct RegisteredCallback;
template <class Callback>
struct RegisteredCallback<_MEC_ERROR (*)(Callback, int)> {
  using type = Callback;
};

// The progress of the call running on this thread, reached by the plain
// function registered at `registrations` (one function for them all).
template <class Callback, class Reported, DeviceFacadeOrdinal... registrations>
class ProgressRelay;
template <class Callback, class... Reported, DeviceFacadeOrdinal... registrations>
class ProgressRelay<Callback, std::tuple<Reported...>, registrations...> {
 public:
  static void Report(_MEC_LOCATION where, Reported... reported, bool& cancel) {
    Slot* slot = t_slot;
    if (!slot) return;
    if (slot->failure) {
      cancel = true;
      return;
    }
    try {
      if (!slot->ask(slot->progress, where, reported...)) cancel = true;
    } catch (...) {
      slot->failure = std::current_exception();
      cancel = true;
    }
  }
  static_assert(std::is_same_v<decltype(&Report), Callback>, "the relay has the callback's own signature");

  static void Register(Binder& facade) {
    (facade.Call<registrations>(MEC_ERROR_NOT_STARTED, &Report, 0), ...);
  }

  // Runs `call` with `progress` in this thread's slot; the slot is as it
  // was once `call` returns or throws.
  template <class Progress, class Call>
  static auto Run(const Progress& progress, Call&& call) {
    Slot slot{&progress, &Ask<Progress>, nullptr};
    struct Restore {
      Slot* previous;
      ~Restore() { t_slot = previous; }
    } restore{t_slot};
    t_slot = &slot;
    auto result = std::forward<Call>(call)();
    if (slot.failure) std::rethrow_exception(slot.failure);
    return result;
  }

 private:
  struct Slot {
    const void* progress;
    bool (*ask)(const void*, _MEC_LOCATION, Reported...);
    std::exception_ptr failure;
  };

  template <class Progress>
  static bool Ask(const void* p, _MEC_LOCATION where, Reported... reported) {
    const Progress& progress = *static_cast<const Progress*>(p);
    if constexpr (std::is_constructible_v<bool, const Progress&>) {
      if (!static_cast<bool>(progress)) return true;
    }
    if constexpr (std::is_invocable_v<const Progress&, int, Reported...>) {
      return progress(static_cast<int>(where), reported...);
    } else {
      return progress(reported...);
    }
  }

  static inline thread_local Slot* t_slot = nullptr;
};

template <DeviceFacadeOrdinal first, DeviceFacadeOrdinal... more>
struct RelayFor {
  using Callback = typename RegisteredCallback<DeviceFacadeFunction<first>>::type;
  static_assert((std::is_same_v<Callback, typename RegisteredCallback<DeviceFacadeFunction<more>>::type> && ...),
                "one relay serves registrations of one callback type");
  using type = ProgressRelay<Callback, typename ReportedBy<Callback>::type, first, more...>;
};

}  // namespace detail

// Registers the relay at each of `registrations` (the device layer keeps
// the function until the device object is rebuilt): where a window
// registers on the link's arrival, before any load.
template <DeviceFacadeOrdinal... registrations>
void RegisterProgress(Binder& facade) {
  detail::RelayFor<registrations...>::type::Register(facade);
}

// Registers the relay at `registrations` and runs `call` with `progress`
// hearing the device layer's callback on this thread; the result is
// `call`'s.
template <DeviceFacadeOrdinal... registrations, class Progress, class Call>
auto WithProgress(Binder& facade, const Progress& progress, Call&& call) {
  using Relay = typename detail::RelayFor<registrations...>::type;
  Relay::Register(facade);
  return Relay::Run(progress, std::forward<Call>(call));
}

// The load of `load` with `args`, its progress registered at
// `registration`: MEC_ERROR_NOT_STARTED without the library.
template <DeviceFacadeOrdinal registration, DeviceFacadeOrdinal load, class Progress, class... Args>
_MEC_ERROR LoadWithProgress(Binder& facade, const Progress& progress, Args&&... args) {
  return WithProgress<registration>(
      facade, progress, [&] { return facade.Call<load>(MEC_ERROR_NOT_STARTED, std::forward<Args>(args)...); });
}

}  // namespace facade
