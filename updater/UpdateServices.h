#pragma once
// The adapter between the updater's windows and its two outside libraries:
// the update agent (FetchEngine) and the device monitor (PlugWatch).
// ServiceLibraries loads them (the main window owns one) and puts their
// interfaces into the context; windows and steps call UpdateAgent and
// DeviceMonitor, never the libraries: each call checks that the library is
// there and hands back values.
#include <cstdint>
#include <string>

#include "updater/UpdaterContext.h"
#include "updater/link/UpdaterRecords.h"

namespace updater {

// The two libraries, loaded by name from the program folder and their
// exports by name.
class ServiceLibraries {
 public:
  ServiceLibraries() = default;
  ~ServiceLibraries();
  ServiceLibraries(const ServiceLibraries&) = delete;
  ServiceLibraries& operator=(const ServiceLibraries&) = delete;

  // The agent, `sink` registered as what it answers through; its interface
  // goes to context.agent. False when the file, an export or the interface
  // is missing.
  bool LoadAgent(CMUpdaterInterface* sink, UpdaterContext& context);
  // The monitor; its interface goes to context.monitor (null while it has
  // none yet). False when the file or an export is missing.
  bool LoadMonitor(UpdaterContext& context);
  // Each library's UnInit (the agent's ends its callbacks), then the
  // library goes and its interface leaves the context.
  void UnloadAgent(UpdaterContext& context);
  void UnloadMonitor(UpdaterContext& context);

 private:
  HMODULE m_agent = nullptr;
  HMODULE m_monitor = nullptr;
  PFN_UnInit m_agentUnInit = nullptr;
  PFN_UnInit m_monitorUnInit = nullptr;
};

class UpdateAgent {
 public:
  explicit UpdateAgent(const UpdaterContext& context) : m_agent(context.agent) {}
  bool Loaded() const { return m_agent != nullptr; }
  void SetFilePath(const std::string& settingsFile) const;
  void Init() const;
  // `sub`: 1 the user asked, 3 automatic; `clientInfo` UTF-8.
  void CheckNewVersion(int32_t sub, const std::string& clientInfo) const;
  // False when the agent did not take the selection (none loaded, or its
  // earlier download has not ended yet).
  bool DownloadPackages(const std::u16string& selection) const;
  void DeclineUpdate() const;
  void CancelDownload() const;

 private:
  IFetchEngine* m_agent;
};

class DeviceMonitor {
 public:
  explicit DeviceMonitor(const UpdaterContext& context) : m_monitor(context.monitor) {}
  bool Loaded() const { return m_monitor != nullptr; }
  // The monitor's state now (DEVICE_STATE_NO_PHONE without a monitor).
  int32_t State() const;
  // The phone's record in `state` (all zero without a monitor).
  _UPDATER_DEVICE_INFO Info(int32_t state) const;
  // Asks the phone to leave its storage mode for its flashing mode.
  void SwitchToFlashing(const std::u16string& pid) const;
  // `changed(context)` on each change the monitor can tell; false when it
  // tells none (the caller asks every period). Null ends it.
  bool WatchChanges(void (*changed)(void*), void* context) const;

 private:
  IPlugWatch* m_monitor;
};

}  // namespace updater
