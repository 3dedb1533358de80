// The device watch: a job of the main window asks the device monitor for
// the phone's state and hands what changed to the window's thread through
// its job's channel.
#include "platform/core/utf.h"
#include "platform/window/pump.h"
#include "updater/TraceLog.h"
#include "updater/UpdateProcessDlg.h"
#include "updater/UpdaterMainDlg.h"
#include "updater/UpdateServices.h"

using namespace updater;

void CUpdaterMainDlg::StartDeviceThread() {
  if (m_deviceWatch.Running()) return;
  m_deviceRun = true;
  // Its end tells nothing, but gives the job the channel its reports take.
  m_deviceWatch.OnEnd([](const toolkit::JobResult&) {});
  m_deviceWatch.Start([this](toolkit::JobContext& job) {
    DetectDeviceLoop(job);
    return MEC_ERROR_SUCCESS;
  });
}

void CUpdaterMainDlg::StopDeviceThread() {
  {
    std::lock_guard<std::mutex> g(m_waitLock);
    m_deviceRun = false;
  }
  m_wake.notify_all();
  m_deviceWatch.Stop();
}

void CUpdaterMainDlg::DetectDeviceLoop(toolkit::JobContext& job) {
  const DeviceMonitor monitor(m_context);
  if (!monitor.Loaded()) return;
  // A monitor that tells its changes is asked again only then, so an idle
  // updater is not woken; one that cannot is asked every period.
  m_deviceChanged = false;
  auto changed = [](void* self) {
    auto* dlg = static_cast<CUpdaterMainDlg*>(self);
    {
      std::lock_guard<std::mutex> g(dlg->m_waitLock);
      dlg->m_deviceChanged = true;
    }
    dlg->m_wake.notify_all();
  };
  const bool told = monitor.WatchChanges(changed, this);
  while (m_deviceRun) {
    const int32_t state = monitor.State();
    const int32_t before = m_context.rawDeviceState.exchange(state);
    const bool ready = state != DEVICE_STATE_NO_PHONE;
    m_context.deviceReady = ready;
    m_context.SetFlashMode(state == DEVICE_STATE_FLASH_READY || state == DEVICE_STATE_FLASH_START);
    // Any change of mode, between two ready ones too, may be what a run
    // waiting for the phone needs.
    if (before != state) job.Report([this, state] { OnPhoneChanged(state); });
    const int shown = ready ? 1 : 2;
    // The label tells the flashing mode from the normal one; only a change
    // between ready and not ready is a change of the phone.
    const int label = m_context.flashMode ? kShownFlashMode : shown;
    if (label != m_nShownLabel.exchange(label)) job.Report([&] { SetDeviceStatusText(label); });
    if (shown != m_nShownStatus.exchange(shown)) OnDeviceStateChanged(state, job);
    if (told) {
      std::unique_lock<std::mutex> lock(m_waitLock);
      m_wake.wait(lock, [&] { return !m_deviceRun.load() || m_deviceChanged; });
      m_deviceChanged = false;
      if (!m_deviceRun) break;
    } else if (!WaitWhileRunning(m_deviceRun, Timing().devicePollMs)) {
      break;
    }
  }
  if (told) monitor.WatchChanges(nullptr, nullptr);
}

CString CUpdaterMainDlg::GetDeviceStatusText(int shown) {
  if (shown == kShownFlashMode) return GetString(u"UPDATER_MAIN_LBL_DeviceStatus_FlashMode");
  return GetString(shown == 1 ? u"UPDATER_MAIN_LBL_DeviceStatus_Ready" : u"UPDATER_MAIN_LBL_DeviceStatus_NotReady");
}

void CUpdaterMainDlg::SetDeviceStatusText(int shown) {
  if (m_stStatus.m_hWnd) SetLabel(m_stStatus, GetDeviceStatusText(shown));
}

void CUpdaterMainDlg::OnDeviceStateChanged(int32_t state, toolkit::JobContext& job) {
  // The update process window owns the phone while it flashes.
  if (m_context.flashing) return;
  if (state == DEVICE_STATE_NO_PHONE) {
    job.Report([this] { ClearDeviceInfo(); });
    m_deviceInfoShown = false;
    return;
  }
  if (m_deviceInfoShown) return;
  const _UPDATER_DEVICE_INFO record = DeviceMonitor(m_context).Info(state);
  // No IMEI: the monitor has nothing yet; the next change asks again.
  if (GetField(record.imei).empty()) return;
  m_deviceInfoShown = true;
  // A phone that comes up in its flashing mode (an updater started again
  // after a failed flash finds it so) is named and checked for too; only a
  // run the user starts from that check flashes it (OnPhoneChanged).
  job.Report([&] {
    ShowDeviceInfo(&record);
    if (!m_context.Attached() && m_context.checkIdle) RequestCheck(&record);
  });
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
  SetLabel(m_stHint, GetString(u"UPDATER_PERPARE_CHECKVERSION_STR"));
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
