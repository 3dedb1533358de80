#pragma once
// PhoneTransport: the process's one command channel to the phone. Every
// device service sends its command records through it and waits for the
// reply; phone notices (new message, link closed, incoming call) go to the
// callbacks the device facade registers.
//
// The library exports these C functions by ordinal (the number beside each,
// and PhoneTransportOrdinal below); code inside the suite may also link it
// and call them by name.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "device/types/DeviceInfo.h"
#include "device/types/FieldSizes.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecTypes.h"
#include "device/types/PhoneTransportOrdinals.h"
#include "platform/core/cstring.h"
#include "platform/core/registry.h"
#include "platform/jobrunner/BkRecords.h"

class CTMTxRxProcess;

// A phone notice: a copy of its whole 51224-byte _BK_RES_T, valid during the call.
typedef void (*BI_NOTIFY_CALLBACK)(const void* notice);
// Fills the record (uSize and location set by the caller) with the phone's capacities.
typedef void (*MEC_FIELD_SIZES_CALLBACK)(_MEC_FIELD_SIZES* sizes);

extern "C" {

// ---- device search and identification

// 1: the device search (SearchAdbDevice).
_MEC_ERROR SearchDevice();
// 5: lists the phones adb sees (starting the adb server when the list cannot
// be read), reads each one's model and device id, and hands up to ten
// records to the device-list callback on this thread. Replaces the current
// command channel. MEC_ERROR_SUCCESS: the list was handed over (maybe
// empty); MEC_ERROR_NOTHING_OBTAINED: the list could not be read, or no
// channel could be made; MEC_ERROR_NOT_SUPPORTED: no device-list callback.
_MEC_ERROR SearchAdbDevice();
// 6: identifies the phone on a serial port (or "ADB": type 5, nothing sent):
// its model (command-set versions 0, 1, 2 in turn), its entry in "dev.xml",
// and its IMEI read. The port is closed again in every case.
// MEC_ERROR_SUCCESS; MEC_ERROR_MISSING_ARGUMENT: null argument;
// MEC_ERROR_NOTHING_OBTAINED, _BUSY or _COMM_FAILURE from opening the port;
// MEC_ERROR_COMM_FAILURE: no model answer; MEC_ERROR_DEVICE_LIST_UNREADABLE:
// "dev.xml" unreadable; MEC_ERROR_FAILURE: "dev.xml" malformed;
// MEC_ERROR_DEVICE_NOT_SUPPORTED; from the IMEI read MEC_ERROR_COMM_FAILURE,
// MEC_ERROR_ITEM_READ_REFUSED or a store code.
_MEC_ERROR GetDevInfoFromPort(const char* portName, _MEC_DEVICE_INFO* device);

// ---- registry look-ups below HKEY_LOCAL_MACHINE

// 7: "PortName" of "SYSTEM\CurrentControlSet\Enum\<instance>\Device
// Parameters" as 8-bit text (at most 254 bytes and the terminator) into
// `portName` (255 bytes). MEC_ERROR_SUCCESS; MEC_ERROR_MISSING_ARGUMENT:
// null argument; MEC_ERROR_REGISTRY_MISSING: key or value missing.
_MEC_ERROR GetPortNameFromRegistry(const WCHAR* instancePath, char* portName);
// 10: opens the key and reads its "Count". MEC_ERROR_SUCCESS with the key
// left open for the caller (RegCloseKey); MEC_ERROR_REGISTRY_MISSING: key or
// "Count" missing; MEC_ERROR_NOTHING_OBTAINED: "Count" is 0;
// MEC_ERROR_MISSING_ARGUMENT: null argument. The key is closed on every
// failure.
_MEC_ERROR OpenRegKeyCount(const WCHAR* subKey, HKEY* key, int* count);
// 11: the value named by `index` in decimal, into `data` (260 bytes).
bool QueryRegIndexValue(HKEY key, int index, void* data);

// 3: sends `cmd` through the current command channel and waits up to
// `timeoutMs` for its reply in `reply` (51224 bytes, or null).
// MEC_ERROR_SUCCESS: reply received; MEC_ERROR_BUSY: send lock busy (nothing
// sent, `cmd` untouched); MEC_ERROR_COMM_FAILURE: not sent or no reply in time
// (`reply` then holds nothing new); MEC_ERROR_NOT_STARTED: no command channel.
_MEC_ERROR SendCmdToBack(_BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock);
// 2: sends without waiting. MEC_ERROR_SUCCESS: handed over; MEC_ERROR_BUSY;
// MEC_ERROR_COMM_FAILURE: null command or not sent; MEC_ERROR_NOT_STARTED: no
// command channel.
_MEC_ERROR PostCmdToBack(_BK_CMD_T* cmd, bool useSendLock);
// 4: as SendCmdToBack, on the given channel object.
_MEC_ERROR SendCmdToBackEx(CTMTxRxProcess* channel, _BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock);
// 8: opens a serial port as the new current channel. MEC_ERROR_SUCCESS: open;
// MEC_ERROR_MISSING_ARGUMENT: null or empty name; MEC_ERROR_NOTHING_OBTAINED:
// no memory; MEC_ERROR_BUSY: a close is running; MEC_ERROR_COMM_FAILURE: the
// port did not open (the channel stays current, so CloseComPort removes it).
_MEC_ERROR OpenComPort(const char* portName);
// 9: closes and forgets the current channel; always MEC_ERROR_SUCCESS.
_MEC_ERROR CloseComPort();
// 12, 17-20: store the callback, or none when `unregister` is non-zero;
// MEC_ERROR_SUCCESS.
_MEC_ERROR SetCallBackDeviceFound(MEC_DEVICE_FOUND_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackNewMessage(BI_NOTIFY_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackNewPhone(BI_NOTIFY_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackFieldSizes(MEC_FIELD_SIZES_CALLBACK callback, int unregister);
// 14: the command-set version of the current channel, when there is one;
// MEC_ERROR_SUCCESS.
_MEC_ERROR SetDiagCmdVersion(int version);

// ---- field text conversion (15, 16): on the caller's thread, nothing sent

// A PC text (8-bit) for a field of the phone.
struct _MEC_FIELD_TEXT {
  const char* pText;
  uint16_t uLength;     // bytes of pText (it may end earlier at a zero byte)
  int32_t nFieldKind;   // 0 to 13
  int32_t eLocation;    // _MEC_LOCATION of the store the text is meant for
};
// A text in one of the phone's encodings: what ConvertFieldText gives and
// ConvertTextByType takes.
struct _MEC_PHONE_TEXT {
  char* pText;          // the caller's buffer
  uint16_t uLength;     // bytes of the text, without its terminator
  int32_t nType;        // MEC_TEXT_ONE_BYTE, _PLAIN, _WIDE or _MULTIBYTE
  uint32_t uCapacity;   // bytes of the buffer (an output's text and terminator must fit)
};
// A text in the PC's form (8-bit), what ConvertTextByType gives.
struct _MEC_PC_TEXT {
  char* pText;          // the caller's buffer
  uint16_t uLength;     // bytes of the text, without its terminator
  uint32_t uCapacity;   // bytes of the buffer
};

// 15: converts the text into the first encoding the phone accepts for the
// field kind in that store (the registered field-size provider tells) that
// can hold it. MEC_ERROR_SUCCESS; MEC_ERROR_NOT_SUPPORTED: unknown field
// kind, no provider or no accepted encoding; MEC_ERROR_MISSING_ARGUMENT: a
// null record or buffer; MEC_ERROR_FAILURE: the converted text and its
// terminator do not fit the output's capacity (the output then holds an
// empty text).
_MEC_ERROR ConvertFieldText(const _MEC_FIELD_TEXT* source, _MEC_PHONE_TEXT* output);
// 16: a text the phone returned in encoding `source->nType` into the PC's
// 8-bit form. MEC_ERROR_SUCCESS; MEC_ERROR_NOT_SUPPORTED: unknown type;
// MEC_ERROR_MISSING_ARGUMENT: a null record or buffer; MEC_ERROR_FAILURE: it
// does not fit.
_MEC_ERROR ConvertTextByType(const _MEC_PHONE_TEXT* source, _MEC_PC_TEXT* output);

// ---- adb services (21 to 36) on the phone named by the adb serial

// 21: the adb serial of every later adb request, kept whole.
void SetGlableDevice(const char* serial);
// 22: forwards the PC port of `para` (when it names none, a free port the
// system picks) to the phone's 14913, asks the phone to start the suite's
// server, records its SDK level in "App.Config.ini", reads the phone's
// device id, and opens the socket link to the server behind the forwarded
// port on the current channel (`attempts` tries; with no current channel,
// as after a link loss, on a new one), which must answer that device id
// before the link counts. Then fetches the phone application's update
// information. MEC_ERROR_SUCCESS; MEC_ERROR_ADB_REFUSED: the forward failed,
// the start was refused, the SDK or the device id unreadable, or no channel
// could be made; MEC_ERROR_COMM_FAILURE: the link did not open, or the
// server behind it is not the chosen phone's.
_MEC_ERROR StartPcSuiteServer(_SOCKET_PARA* para, int attempts);
// 23: asks the phone to stop the suite's server; always MEC_ERROR_SUCCESS.
_MEC_ERROR StopPcSuiteServer();
// 24: installs the package file on the PC. MEC_ERROR_SUCCESS;
// MEC_ERROR_ADB_REFUSED: the phone refused; MEC_ERROR_FAILURE: null or empty
// path; else the transport's result.
_MEC_ERROR AdbInstallServer(const WCHAR* packageFile);
// 25: uninstalls a package. MEC_ERROR_SUCCESS; MEC_ERROR_ADB_REFUSED;
// MEC_ERROR_FAILURE: null name, or a name of anything but letters, digits,
// "_" and "." (nothing is sent); else the transport's result.
_MEC_ERROR AdbUnInstallServer(const WCHAR* packageName);
// 26: the details of a phone file (a package's code path): one 440-byte
// record per listed file into `records`, at most `maxRecords` of them (the
// rest of the phone's answer is dropped). Each record holds seven 8-bit
// texts at bytes 0, 40, ... 240 (the first six up to 39 bytes, the seventh
// up to 199): mode, owner, group, size, date, time, name.
// MEC_ERROR_SUCCESS; MEC_ERROR_ADB_REFUSED (nothing written);
// MEC_ERROR_FAILURE: null query or output, or no room; else the transport's
// result.
_MEC_ERROR AdbQueryRecords(const WCHAR* query, char* records, int maxRecords);
// 27: copies a phone file to the PC (a relative PC path lies in the program
// folder). The file arrives whole or not at all. MEC_ERROR_SUCCESS;
// MEC_ERROR_ADB_REFUSED; MEC_ERROR_FAILURE: a null or empty path; else the
// transport's result.
_MEC_ERROR AdbPullFile(const WCHAR* phonePath, const WCHAR* pcPath);
// 28: system property 1 to 7 ("ro.product.manufacturer", "ro.product.model",
// "ro.build.date", "ro.build.software_version", "ro.build.version.sdk",
// "gsm.sim.state", "gsm.sim.state_2"): at most 39 characters and a
// terminator into `value` (room for 40). MEC_ERROR_SUCCESS;
// MEC_ERROR_ADB_REFUSED; MEC_ERROR_FAILURE: null value or no such number;
// else the transport's result.
_MEC_ERROR AdbReadProperty(int number, WCHAR* value);
// 37: switches the phone `serial` (as adb names it) to USB mass storage
// with the device layer's adb, whether or not it is linked.
// MEC_ERROR_SUCCESS once the phone said so; MEC_ERROR_ADB_REFUSED: no adb,
// or it failed or did not answer in time; MEC_ERROR_FAILURE: no serial.
_MEC_ERROR AdbEnableUsbStorage(const char* serial);
// 29: a new current channel with a socket link to the phone-side server.
// MEC_ERROR_SUCCESS; MEC_ERROR_NOTHING_OBTAINED: no channel could be made;
// MEC_ERROR_COMM_FAILURE: the link did not open.
_MEC_ERROR StartSocketLink(_SOCKET_PARA* para, int attempts);
// 31, 32: record in "App.Config.ini" [USIM_SECTION] what the SIM states
// ("READY", "ABSENT", "UNKNOWN", ...; null reads as empty) say.
void SetUsim1Status(const WCHAR* state);
void SetUsim2Status(const WCHAR* state);
// 33: reads both SIM states from the phone and records them; the result of
// the second read.
_MEC_ERROR RefreshUsimStatus();
// 34: copies the phone application's "UpdateInfo.ini" into the per-user
// data folder (UpdateInfoFilePath); the result of the copy. The file comes
// from the phone: its readers must take it as outside input.
_MEC_ERROR GetPhoneUpdateInfo();
// 35: the phone's USB modem bridge number; 1 when it cannot be read.
int GetPhoneCurModem();
// 36: switches the USB modem bridge on (non-zero) or off. MEC_ERROR_SUCCESS;
// MEC_ERROR_ADB_REFUSED; else the transport's result.
_MEC_ERROR SetPhoneCurMmodem(int on);

}  // extern "C"

// One installed application, as GetPhoneAppList reads it.
struct _APP_INFO_T {
  CString name;        // package name
  CString codePath;    // the package file on the phone
  CString version;
  int32_t size = 0;    // the package file's size in bytes (from its details)
  CString dateText;    // the package file's date, "YYYY-MM-DD" (from its details)
  CString detailText;  // the package file's time, "HH:MM" (from its details)
  CString localPath;   // left empty
  bool isSystem = false;
};

// These two take or return C++ objects, so they are C++ functions; their
// exported names are given plainly, so a lookup by name finds them too.

// 30: the phone's installed applications, from its package list, in the
// list's order; for each non-system one its package file's details unless
// `withoutDetails`. False when the list could not be copied or read (the
// caller's list is then left as it was).
bool GetPhoneAppList(std::vector<_APP_INFO_T>* list, bool withoutDetails) __asm__("GetPhoneAppList");
// Where GetPhoneUpdateInfo puts the update information.
CString UpdateInfoFilePath() __asm__("UpdateInfoFilePath");

// ---- link watchers, for the device layer's link monitor

// Told on the channel's delivery thread when the link of the current channel
// closes (the phone's close notice, or a link that broke), before the
// link-state callback of ordinal 17.
using LinkWatcher = std::function<void(_MEC_STATE_REASON reason)>;
// A non-zero id for RemoveLinkWatcher; 0 when it could not be kept.
uint64_t AddLinkWatcher(LinkWatcher watcher) __asm__("AddLinkWatcher");
// Forgets the watcher. A notice being delivered at that moment may still
// reach it, so a watcher keeps alive (or checks) what it calls into.
void RemoveLinkWatcher(uint64_t id) __asm__("RemoveLinkWatcher");
// Told, on the thread that made the change, once the process's channel has
// been closed or replaced (a link watcher hears of links that broke; this
// one of every channel that went, also by a close of the process's own). A
// watcher only takes note and returns: it may run on a window's thread or
// inside the device layer's close.
using ChannelWatcher = std::function<void()>;
uint64_t AddChannelWatcher(ChannelWatcher watcher) __asm__("AddChannelWatcher");
void RemoveChannelWatcher(uint64_t id) __asm__("RemoveChannelWatcher");
// True while the process has a command channel (a port or link opened and
// not closed).
bool HasCurrentChannel() __asm__("HasCurrentChannel");
// The DTR of the current channel's serial port down (a modem's host hangs
// up so: the modem ends the call it is in) or up again. MEC_ERROR_SUCCESS;
// MEC_ERROR_NOT_STARTED: no channel; MEC_ERROR_COMM_FAILURE: no serial port,
// or the port refused.
_MEC_ERROR SetComPortDtr(bool up) __asm__("SetComPortDtr");

// ---- a command its sender may stop waiting for

// As SendCmdToBack with the send lock, for a sender whose user may stop it
// (a set-up the user cancels): nothing is sent once `stop` is set, and a
// wait for the reply ends with MEC_ERROR_COMM_FAILURE (the reply dropped
// when it comes) as soon as `stop` is set and WakeSenders is called after.
_MEC_ERROR SendCmdToBackUntil(_BK_CMD_T* cmd, void* reply, int timeoutMs, const std::atomic<bool>& stop)
    __asm__("SendCmdToBackUntil");
// Every sender waiting for a reply looks at its stop flag again; the others
// wait on.
void WakeSenders() __asm__("WakeSenders");

// ---- a command whose effect may outlive a lost answer

// As SendCmdToBack with the send lock; `written` (may be null) tells whether
// the command went out on the link. A command written whose reply did not
// come (MEC_ERROR_COMM_FAILURE: the link ended, or the time-out passed) may
// have been done by the phone; one not written was not.
_MEC_ERROR SendCmdToBackWritten(_BK_CMD_T* cmd, void* reply, int timeoutMs, bool* written)
    __asm__("SendCmdToBackWritten");

// ---- several commands in flight, for loads and transfers

// Commands sent through the current command channel one after another
// without waiting for each reply before the next goes out. The commands are
// written in batches, each in one write under the send lock, which is held
// only for that write (a window waits, up to the command's time-out, while
// a single command of SendCmdToBack holds the lock for its round trip). A
// batch goes out once half the window waits to be written, or when the
// phone has half the window or less left to answer, or when the oldest
// command's reply is wanted. Replies are matched by token, so the phone may
// answer in any order; the window hands them back in the order the commands
// went. A reply for a command the window has forgotten is dropped. When the
// link breaks, every command of the window still waiting fails at once.
// Frames only (kinds 2 and 4). One thread drives a window.
class CommandWindow {
 public:
  static constexpr size_t kMaxDepth = 32;
  // At most `depth` (1 to kMaxDepth) commands outstanding.
  explicit CommandWindow(size_t depth);
  // Forgets what is outstanding; what was not written yet never goes.
  ~CommandWindow();
  CommandWindow(const CommandWindow&) = delete;
  CommandWindow& operator=(const CommandWindow&) = delete;

  // False when the buffers could not be allocated.
  bool Ready() const { return ready_; }
  size_t Depth() const { return depth_; }
  size_t Outstanding() const { return outstanding_.size(); }
  bool Full() const { return outstanding_.size() >= depth_; }

  // Takes `cmd` (copied: the record may be reused at once) into the window;
  // its reply is expected within `timeoutMs` of its write.
  // MEC_ERROR_SUCCESS: outstanding; MEC_ERROR_BUSY: its batch was due and
  // the send lock stayed taken for `timeoutMs`; MEC_ERROR_COMM_FAILURE: a
  // full window, a kind that is no frame, or a batch the link did not take;
  // MEC_ERROR_NOT_STARTED: no command channel. A command refused here is
  // not outstanding; the earlier ones of a batch that did not go fail with
  // the same code when they are collected.
  _MEC_ERROR Send(const _BK_CMD_T* cmd, int timeoutMs);
  // Waits for the reply of the oldest outstanding command and takes the
  // command off the window. MEC_ERROR_SUCCESS with the reply in *reply
  // (valid until the next Collect, Abandon or the window's end);
  // MEC_ERROR_COMM_FAILURE: no reply within its time-out, or the link went;
  // the code of its batch's write when that failed;
  // MEC_ERROR_NO_MORE_RECORDS: nothing outstanding.
  _MEC_ERROR Collect(const _BK_RES_T** reply);
  // True when the oldest command's wait is over (its reply came, or the
  // link went), so Collect returns without waiting.
  bool OldestEnded() const;
  // Waits up to `ms` for the oldest command's wait to be over (its reply,
  // the link gone, or its time-out passed), writing it first when it waits
  // to be written; true once it is (Collect then returns at once), also
  // with nothing outstanding. A driver whose user may stop it waits in such
  // slices and asks between them, so a phone that keeps its answer never
  // holds it until the command's time-out.
  bool WaitForOldest(int ms);
  // Forgets every outstanding command: their replies are dropped, and
  // what was not written yet never goes.
  void Abandon();

 private:
  struct Slot {
    uint64_t token;
    int timeoutMs;
    std::chrono::steady_clock::time_point deadline;  // once written
    _BK_RES_T* reply;
    _BK_CMD_T* unwritten;  // the command's copy until its batch is written
    _MEC_ERROR failed;     // its batch's write failed with this code
  };
  // Writes the commands waiting in the window; their result.
  _MEC_ERROR WriteBatch();
  // Writes them when the oldest is one of them, or when the phone has half
  // the window or less left to answer.
  void WriteDue();
  size_t Unwritten() const { return batch_.size(); }

  size_t depth_;
  bool ready_ = false;
  std::vector<std::unique_ptr<_BK_RES_T>> buffers_;  // depth + 1
  std::vector<_BK_RES_T*> free_;
  std::vector<std::unique_ptr<_BK_CMD_T>> records_;  // depth
  std::vector<_BK_CMD_T*> freeRecords_;
  std::deque<Slot> outstanding_;
  std::vector<_BK_CMD_T*> batch_;  // the unwritten commands, in order: the newest slots'
  _BK_RES_T* collected_ = nullptr;  // the reply handed out last
  std::unique_ptr<std::condition_variable> wake_;
};

// Signatures for importers of the adb services and the text conversion
// binding by ordinal.
using PFN_ConvertFieldText = _MEC_ERROR (*)(const _MEC_FIELD_TEXT*, _MEC_PHONE_TEXT*);
using PFN_ConvertTextByType = _MEC_ERROR (*)(const _MEC_PHONE_TEXT*, _MEC_PC_TEXT*);
using PFN_StartPcSuiteServer = _MEC_ERROR (*)(_SOCKET_PARA*, int);
using PFN_StartSocketLink = _MEC_ERROR (*)(_SOCKET_PARA*, int);
using PFN_GetPhoneAppList = bool (*)(std::vector<_APP_INFO_T>*, bool);
