#include "updater/UpdateServices.h"

#include "platform/core/utf.h"

namespace updater {

void UpdateAgent::SetFilePath(const std::string& settingsFile) const {
  if (m_agent) m_agent->SetFilePath(settingsFile.c_str());
}

void UpdateAgent::Init() const {
  if (m_agent) m_agent->Init();
}

void UpdateAgent::CheckNewVersion(int32_t sub, const std::string& clientInfo) const {
  if (m_agent) m_agent->CheckNewVersion(sub, clientInfo.c_str());
}

void UpdateAgent::DownloadPackages(const std::u16string& selection) const {
  if (m_agent) m_agent->DownloadPackages(velmar::Utf16ToUtf8(selection).c_str());
}

void UpdateAgent::DeclineUpdate() const {
  if (m_agent) m_agent->DeclineUpdate();
}

void UpdateAgent::CancelDownload() const {
  if (m_agent) m_agent->CancelDownload();
}

int32_t DeviceMonitor::State() const {
  int32_t state = 0;
  if (!m_monitor) return DEVICE_STATE_NO_PHONE;
  m_monitor->GetDeviceState(&state);
  return state;
}

_UPDATER_DEVICE_INFO DeviceMonitor::Info(int32_t state) const {
  _UPDATER_DEVICE_INFO record{};
  if (m_monitor) m_monitor->GetDeviceInfo(reinterpret_cast<char*>(&record), state);
  return record;
}

void DeviceMonitor::SwitchToFlashing(const std::u16string& pid) const {
  if (m_monitor) m_monitor->SwitchDeviceMode(1, velmar::Utf16ToUtf8(pid).c_str());
}

bool DeviceMonitor::WatchChanges(void (*changed)(void*), void* context) const {
  return m_monitor && m_monitor->WatchChanges(changed, context) == 0;
}

}  // namespace updater
