// The device watch: a thread of the main window asks the device monitor for
// the phone's state and shows what changed.
#include "updater/TraceLog.h"
#include "updater/UpdaterMainDlg.h"

using namespace updater;

void CUpdaterMainDlg::StartDeviceThread() {
  if (m_deviceThread.joinable()) return;
  m_deviceRun = true;
  m_deviceThread = std::thread([this] { DetectDeviceLoop(); });
}

void CUpdaterMainDlg::StopDeviceThread() {
  {
    std::lock_guard<std::mutex> g(m_waitLock);
    m_deviceRun = false;
  }
  m_wake.notify_all();
  if (m_deviceThread.joinable()) m_deviceThread.join();
}

void CUpdaterMainDlg::DetectDeviceLoop() {
  IPlugWatch* monitor = m_context.monitor;
  if (!monitor) return;
  while (m_deviceRun) {
    int32_t state = 0;
    monitor->GetDeviceState(&state);
    m_context.rawDeviceState = state;
    const bool ready = state != DEVICE_STATE_NO_PHONE;
    m_context.deviceReady = ready;
    m_context.flashMode = state == DEVICE_STATE_FLASH_READY || state == DEVICE_STATE_FLASH_START;
    const int shown = ready ? 1 : 2;
    if (shown != m_nShownStatus.exchange(shown)) {
      SetDeviceStatusText(shown);
      OnDeviceStateChanged(state);
    }
    if (!WaitWhileRunning(m_deviceRun, Timing().devicePollMs)) break;
  }
}

CString CUpdaterMainDlg::GetDeviceStatusText(int shown) {
  return GetString(shown == 1 ? u"UPDATER_MAIN_LBL_DeviceStatus_Ready" : u"UPDATER_MAIN_LBL_DeviceStatus_NotReady");
}

void CUpdaterMainDlg::SetDeviceStatusText(int shown) {
  const CString text = GetDeviceStatusText(shown);
  m_tasks.Run([this, text] {
    if (m_stStatus.m_hWnd) SetLabel(m_stStatus, text);
  });
}

void CUpdaterMainDlg::OnDeviceStateChanged(int32_t state) {
  if (m_context.flashing) return;
  if (state == DEVICE_STATE_NO_PHONE) ClearDeviceInfo();
}

void CUpdaterMainDlg::ShowDeviceInfo(const _UPDATER_DEVICE_INFO*) {}

void CUpdaterMainDlg::ClearDeviceInfo() {
  m_tasks.Run([this] {
    m_context.currentFirmware.clear();
    m_context.currentSoftware.clear();
    if (m_stHint.m_hWnd) {
      ClearDeviceValues();
      SetLabel(m_stHint, CString());
    }
  });
  m_deviceInfoShown = false;
}
