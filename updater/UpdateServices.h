#pragma once
// The adapter between the updater's windows and its two outside libraries:
// the update agent (FetchEngine) and the device monitor (PlugWatch), reached
// through the interfaces the main window loaded into the context. Windows
// and steps call these, never the interfaces: each call checks that the
// library is there and hands back values.
#include <cstdint>
#include <string>

#include "updater/UpdaterContext.h"
#include "updater/link/UpdaterRecords.h"

namespace updater {

class UpdateAgent {
 public:
  explicit UpdateAgent(const UpdaterContext& context) : m_agent(context.agent) {}
  bool Loaded() const { return m_agent != nullptr; }
  void SetFilePath(const std::string& settingsFile) const;
  void Init() const;
  // `sub`: 1 the user asked, 3 automatic; `clientInfo` UTF-8.
  void CheckNewVersion(int32_t sub, const std::string& clientInfo) const;
  void DownloadPackages(const std::u16string& selection) const;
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
