/*
 * Loads two optional libraries, an update agent and a device monitor, from the program folder and
 * puts the interfaces they return into the shared context. ServiceLibraries owns the module
 * handles and the matching UnInit functions. UpdateAgent and DeviceMonitor wrap the interfaces:
 * without one, a call does nothing or returns a fixed fallback, so callers need no null checks of
 * their own.
 */
#include "updater/UpdateServices.h"

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace updater {

namespace {

// The library `file` of the program folder when it exists and loads.
HMODULE LoadOutsideLibrary(const char16_t* file) {
  if (!velmar::FileExists(MapLibraryName(velmar::Utf16ToUtf8(file)))) return nullptr;
  return LoadLibraryW(file);
}

}  // namespace

ServiceLibraries::~ServiceLibraries() {
  // UnInit is code inside the library, so it has to run before FreeLibrary unmaps it. After an
  // unload both members are null and nothing runs twice.
  if (m_agentUnInit) m_agentUnInit();
  if (m_agent) FreeLibrary(m_agent);
  if (m_monitorUnInit) m_monitorUnInit();
  if (m_monitor) FreeLibrary(m_monitor);
}

bool ServiceLibraries::LoadAgent(CMUpdaterInterface* sink, UpdaterContext& context) {
  // A handle from an earlier call is reused, so a retry does not raise the library's load count.
  if (!m_agent) m_agent = LoadOutsideLibrary(kFetchEngineFile);
  if (!m_agent) return false;
  auto registerSink =
      reinterpret_cast<PFN_RegisterCMUpdaterInterface>(GetProcAddress(m_agent, kRegisterCMUpdaterInterface));
  auto getInterface = reinterpret_cast<PFN_GetFetchEngineInterface>(GetProcAddress(m_agent, kGetFetchEngineInterface));
  auto unInit = reinterpret_cast<PFN_UnInit>(GetProcAddress(m_agent, kUnInit));
  if (!registerSink || !getInterface || !unInit) return false;
  // Stored only once all three exports are found; a library that lacks one is later freed without
  // UnInit.
  m_agentUnInit = unInit;
  registerSink(sink);
  context.agent = getInterface();
  return context.agent != nullptr;
}

bool ServiceLibraries::LoadMonitor(UpdaterContext& context) {
  if (!m_monitor) m_monitor = LoadOutsideLibrary(kPlugWatchFile);
  if (!m_monitor) return false;
  auto getInterface = reinterpret_cast<PFN_GetPlugWatchInterface>(GetProcAddress(m_monitor, kGetPlugWatchInterface));
  auto unInit = reinterpret_cast<PFN_UnInit>(GetProcAddress(m_monitor, kUnInit));
  if (!getInterface || !unInit) return false;
  m_monitorUnInit = unInit;
  // A null interface is waited for by the main window's initialisation.
  context.monitor = getInterface();
  return true;
}

void ServiceLibraries::UnloadAgent(UpdaterContext& context) {
  if (!m_agent) return;
  if (m_agentUnInit) m_agentUnInit();
  FreeLibrary(m_agent);
  m_agent = nullptr;
  m_agentUnInit = nullptr;
  // The interface belongs to the library just freed, so the context must not keep it.
  context.agent = nullptr;
}

void ServiceLibraries::UnloadMonitor(UpdaterContext& context) {
  if (!m_monitor) return;
  if (m_monitorUnInit) m_monitorUnInit();
  FreeLibrary(m_monitor);
  m_monitor = nullptr;
  m_monitorUnInit = nullptr;
  context.monitor = nullptr;
}

void UpdateAgent::SetFilePath(const std::string& settingsFile) const {
  if (m_agent) m_agent->SetFilePath(settingsFile.c_str());
}

void UpdateAgent::Init() const {
  if (m_agent) m_agent->Init();
}

void UpdateAgent::CheckNewVersion(int32_t sub, const std::string& clientInfo) const {
  if (m_agent) m_agent->CheckNewVersion(sub, clientInfo.c_str());
}

bool UpdateAgent::DownloadPackages(const std::u16string& selection) const {
  // The agent reports success as 0. The converted text is a temporary that lasts only for this
  // call.
  return m_agent && m_agent->DownloadPackages(velmar::Utf16ToUtf8(selection).c_str()) == 0;
}

void UpdateAgent::DeclineUpdate() const {
  if (m_agent) m_agent->DeclineUpdate();
}

void UpdateAgent::CancelDownload() const {
  if (m_agent) m_agent->CancelDownload();
}

int32_t DeviceMonitor::State() const {
  int32_t state = 0;
  // No monitor reads as no phone; the initial 0 is returned only if the monitor leaves the state
  // unwritten.
  if (!m_monitor) return DEVICE_STATE_NO_PHONE;
  m_monitor->GetDeviceState(&state);
  return state;
}

_UPDATER_DEVICE_INFO DeviceMonitor::Info(int32_t state) const {
  // Zeroed first, so without a monitor the caller gets an empty record.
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
