// What the device watch (Watches.h) finds, shown on the window's thread, and
// the phone handed to a run that waits for it.
#include <utility>

#include "platform/core/utf.h"
#include "platform/window/pump.h"
#include "updater/TraceLog.h"
#include "updater/UpdateProcessDlg.h"
#include "updater/UpdaterMainDlg.h"
#include "updater/UpdateServices.h"

using namespace updater;

void CUpdaterMainDlg::StartDeviceThread() {
  DeviceWatch::Events events;
  events.status = [this](int shown) { SetDeviceStatusText(shown); };
  events.arrived = [this](const _UPDATER_DEVICE_INFO& record) {
    ShowDeviceInfo(&record);
    // The hint says a check is made only when one is: alone, with none
    // waiting.
    if (m_context.Attached() || !m_context.checkIdle) return;
    SetActionHint(GetString(u"UPDATER_PERPARE_CHECKVERSION_STR"));
    RequestCheck(&record);
  };
  events.left = [this] { ClearDeviceInfo(); };
  events.modeChanged = [this](int32_t state) { OnPhoneChanged(state); };
  m_deviceWatch.Start(std::move(events), Timing().devicePollMs);
}

void CUpdaterMainDlg::StopDeviceThread() { m_deviceWatch.Stop(); }

CString CUpdaterMainDlg::GetDeviceStatusText(int shown) {
  if (shown == DeviceWatch::kShownFlashMode) return GetString(u"UPDATER_MAIN_LBL_DeviceStatus_FlashMode");
  return GetString(shown == 1 ? u"UPDATER_MAIN_LBL_DeviceStatus_Ready" : u"UPDATER_MAIN_LBL_DeviceStatus_NotReady");
}

void CUpdaterMainDlg::SetDeviceStatusText(int shown) {
  if (m_stStatus.m_hWnd) SetLabel(m_stStatus, GetDeviceStatusText(shown));
}

void CUpdaterMainDlg::ShowDeviceInfo(const _UPDATER_DEVICE_INFO* device) {
  if (!device) return;
  // Each field is read within its 64 bytes, whatever the monitor left in it.
  m_context.currentFirmware = velmar::Utf8ToUtf16(GetField(device->firmware));
  m_context.currentSoftware = velmar::Utf8ToUtf16(GetField(device->software));
  if (!m_stHint.m_hWnd) return;
  SetLabel(m_stName, CString(velmar::Utf8ToUtf16(GetField(device->device))));
  SetLabel(m_stFirmware, CString(m_context.currentFirmware));
  SetLabel(m_stSoftware, CString(m_context.currentSoftware));
}

void CUpdaterMainDlg::ClearDeviceInfo() {
  m_context.currentFirmware.clear();
  m_context.currentSoftware.clear();
  if (m_stHint.m_hWnd) {
    ClearDeviceValues();
    SetLabel(m_stHint, CString());
  }
}

void CUpdaterMainDlg::OnPhoneChanged(int32_t state) {
  CUpdateProcessDlg* process = m_pProcessDlg.get();
  // Only a run the user started, that has not ended and waits for the
  // phone takes it: a phone that comes back after a failed or dismissed
  // run is never flashed with that run's packages.
  if (!process || m_context.flashing || !process->Process().WaitsForPhone()) return;
  const bool flashMode = state == DEVICE_STATE_FLASH_START || state == DEVICE_STATE_FLASH_READY;
  if (!flashMode) {
    // Its normal or storage mode: the driver step and the switch.
    process->Process().TakePhone(false);
    return;
  }
  // Up in its flashing mode: without the downloader unpacked nothing
  // can flash it. Posted, not done here: the hand-off waits for the
  // process window to come up, and this runs for the watch, which the
  // window may stop meanwhile.
  if (process->HasDownloader()) PostMessage(WM_UPDATER_FLASH_HANDOFF, 0, 0);
}

LRESULT CUpdaterMainDlg::OnFlashHandOff(WPARAM, LPARAM) {
  CUpdateProcessDlg* process = m_pProcessDlg.get();
  if (!process || m_context.flashing || !process->Process().WaitsForPhone()) return 0;
  ShowWindow(SW_HIDE);
  process->ShowWindow(SW_SHOW);
  process->SetForegroundWindow();
  process->SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  velmar::PumpMessagesFor(Timing().flashHandOffMs);
  process->Process().TakePhone(true);
  return 0;
}
