#pragma once
// The updater's two outside libraries as it calls them, declared once for the
// updater and for both libraries: the update agent FetchEngine, which checks
// for new versions and downloads packages on threads of its own and answers
// through the sink CMUpdaterInterface, and the device monitor PlugWatch,
// which says whether a phone is attached, in which mode, and what it is.
//
// Each library is loaded by name ("FetchEngine.dll", "PlugWatch.dll") and its
// exports resolved by the names below (each has its ordinal too). The
// interface objects belong to the library and stay valid until its UnInit;
// the updater never deletes them. Operations are declared in the order the
// updater's callers know them by, so both sides share one layout.
#include <cstdint>

namespace updater {

// Why a download failed, as the agent tells it.
enum DownloadFailure : int32_t {
  DOWNLOAD_FAILURE_UNTOLD = 0,
  DOWNLOAD_FAILURE_NO_SIZE = 1,    // a package announces no size: nothing is fetched
  DOWNLOAD_FAILURE_NO_ROOM = 2,    // the packages do not fit the disk: nothing is fetched
  DOWNLOAD_FAILURE_TOO_LARGE = 3,  // a package ran past its announced size
  DOWNLOAD_FAILURE_DAMAGED = 4,    // a package ended short of its announced size
  DOWNLOAD_FAILURE_NAME = 5,       // a package's name is too long for the download folder
};

// The agent's answers, called on the agent's threads. The updater's object
// (CUpdaterEvent) is registered before anything else is asked of the agent
// and stays alive until the agent's UnInit has returned.
class CMUpdaterInterface {
 public:
  virtual ~CMUpdaterInterface() = default;
  // A check ended without an answer text (the agent's last answer stands).
  virtual void OnCheckFinished() = 0;
  // The agent's state, a row of the updater's state table (1 reading the
  // local version, 2 asking the server, 3 downloading, 4 to 7 a final state).
  virtual void OnStateChanged(int32_t state) = 0;
  // The download of the selection ended: the low byte of `result` is
  // non-zero when every chosen package arrived whole; a failed one tells
  // why in `failure` (DownloadFailure; 0 tells nothing).
  virtual int32_t OnDownloadFinished(int32_t result, int32_t failure) = 0;
  // `fileName` (8-bit, may be null) is `percent` done.
  virtual int32_t OnDownloadProgress(const char* fileName, int32_t percent) = 0;
  // The answer to a check: the update server's XML text (8-bit).
  virtual void OnCheckResult(const char* answer) = 0;
  virtual void Reserved(void* value) = 0;
};

// The update agent.
class IFetchEngine {
 public:
  // "UpdateCfg.ini": the agent's settings ([Service], [UPDATE] UPDATE_SERVER).
  virtual int32_t SetFilePath(const char* settingsFile) = 0;
  virtual int32_t Init() = 0;
  // Asks the update server (sub: 1 the user asked, 3 the automatic check)
  // with the clientinfo document (UTF-8); the answer comes through the sink.
  virtual int32_t CheckNewVersion(int32_t sub, const char* clientInfo) = 0;
  // Downloads the packages the selection document names into the download
  // folder, reporting through the sink.
  virtual int32_t DownloadPackages(const char* selection) = 0;
  // The user turned the offered update down.
  virtual int32_t DeclineUpdate() = 0;
  // Ends a download that runs; its end is reported as a bad result.
  virtual int32_t CancelDownload() = 0;

 protected:
  ~IFetchEngine() = default;
};

// Device states of the monitor.
enum : int32_t {
  DEVICE_STATE_FLASH_READY = 1,  // a phone in the mode flashing needs
  DEVICE_STATE_NORMAL = 2,       // a phone in its normal mode (any value but 1, 3 and 4)
  DEVICE_STATE_FLASH_START = 3,  // flashing mode, and the flash hand-off starts
  DEVICE_STATE_NO_PHONE = 4,
};

// The device monitor.
class IPlugWatch {
 public:
  // Fills the 576-byte `_UPDATER_DEVICE_INFO` of the phone in `state`.
  virtual int32_t GetDeviceInfo(char* record, int32_t state) = 0;
  virtual int32_t GetDeviceState(int32_t* state) = 0;
  // Asks the phone to leave its storage mode (mode 1; `pid` its product id).
  virtual int32_t SwitchDeviceMode(int32_t mode, const char* pid) = 0;
  // From now on `changed(context)` runs, on a thread of the monitor's, each
  // time the state may have changed, so the caller asks again only then;
  // a null `changed` ends that, and no call runs once it has returned. 0
  // when the monitor tells changes; otherwise (this default) the caller
  // asks every period.
  virtual int32_t WatchChanges(void (*changed)(void* context), void* context) {
    (void)changed;
    (void)context;
    return -1;
  }

 protected:
  ~IPlugWatch() = default;
};

// Export names, ordinals and types.
inline constexpr const char16_t* kFetchEngineFile = u"FetchEngine.dll";
inline constexpr const char16_t* kPlugWatchFile = u"PlugWatch.dll";
inline constexpr const char* kRegisterCMUpdaterInterface = "RegisterCMUpdaterInterface";
inline constexpr const char* kGetFetchEngineInterface = "GetFetchEngineInterface";
inline constexpr const char* kGetPlugWatchInterface = "GetPlugWatchInterface";
inline constexpr const char* kUnInit = "UnInit";
enum : unsigned { ORDINAL_UNINIT = 1, ORDINAL_GET_INTERFACE = 2, ORDINAL_REGISTER_SINK = 3 };

using PFN_RegisterCMUpdaterInterface = int32_t (*)(CMUpdaterInterface* sink);
using PFN_GetFetchEngineInterface = IFetchEngine* (*)();
using PFN_GetPlugWatchInterface = IPlugWatch* (*)();
// Ends the library's threads; no callback runs once it has returned.
using PFN_UnInit = void (*)();

}  // namespace updater
