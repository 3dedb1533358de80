#pragma once
// CUpdateProcessDlg: the update process window (template 131). The main
// window creates it hidden at start-up and keeps it for the program's life;
// the choice window starts a run (worker kind 1, the download), the main
// window's device watch may start the flashing (worker kind 4).
//
// The run itself is the model's (updater::UpdateProcess, UpdateProcess.h):
// its step states, its jobs and what it shows. The window draws what the
// model shows, takes the status messages (WM_UPDATE_PROGRESS, which the
// agent's callbacks post through the model) on its thread and hands them and
// the button to the model, and tells it on its thread whether the detail
// list is seen; it refuses the suspend query while the model is busy.
// Closing the window ends the run as its Cancel does: the model's jobs stop
// and are waited for, and the outcome is told. The window destroyed while
// the updater goes on (another program destroyed it) ends the run the same
// way; the run's model stays with this object, and the main window makes
// the window again (a flashing, which nothing stops halfway, comes back in
// it).
#include <atomic>
#include <string>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "updater/UpdateProcess.h"
#include "updater/UpdaterContext.h"
#include "updater/UpdaterTemplates.h"

namespace updater {

enum : UINT_PTR { ELAPSED_TIMER = 10 };

}  // namespace updater

class CUpdateProcessDlg : public CDialog, public CCommonManager, private updater::ProcessView {
 public:
  static constexpr UINT IDD = updater::IDD_UPDATE_PROCESS;
  explicit CUpdateProcessDlg(updater::UpdaterContext& context);
  ~CUpdateProcessDlg() override;

  // The run the window shows.
  updater::UpdateProcess& Process() { return m_process; }

  // --- set-up (main window) and what other windows hand the model
  void SetPackagePaths() { m_process.SetPackagePaths(); }
  bool HasDownloader() const { return m_process.HasDownloader(); }
  bool StartWorkerThread(int kind) { return m_process.StartWorker(kind); }
  void SetDeviceSteps(updater::DeviceSteps* steps) { m_process.SetDeviceSteps(steps); }
  bool ReadChosenPackages() { return m_process.ReadChosenPackages(); }
  void ShowDeviceAndVersions() { m_process.ShowDeviceAndVersions(); }
  void SetCurrentStep(const CString& text) { m_process.SetCurrentStep(text.str()); }

  // --- the agent's callbacks (the event object, on the agent's threads)
  void SetStateText(const CString& text) { m_process.SetStateText(text.str()); }
  void SetDownloadResult(BYTE ok, int32_t failure = updater::DOWNLOAD_FAILURE_UNTOLD) {
    m_process.SetDownloadResult(ok != 0, failure);
  }
  void SetDownloadProgress(const char* fileName, int percent) { m_process.SetDownloadProgress(fileName, percent); }

  // --- state, for the main window and the tests
  int32_t StepState() const { return m_process.StepState(); }
  void SetStepState(int32_t state) { m_process.SetStepState(state); }
  bool Busy() const { return m_process.Busy(); }
  void SetBusy(bool busy) { m_process.SetBusy(busy); }
  const std::u16string& UnpackFolder() const { return m_process.UnpackFolder(); }
  const std::u16string& DownloaderPath() const { return m_process.DownloaderPath(); }
  void StartElapsedTimer() { m_process.StartClock(); }
  bool ElapsedTimerRunning() const { return m_process.Shown().clockRunning; }
  // How deep the status handler runs now; 0 outside it.
  int StatusDepth() const { return m_nStatusDepth; }
  CString Text(int id) const;
  int DetailCount() const;

  // --- the end
  void OnOK() override;
  // WM_CLOSE: the run ends as the button's Cancel ends it (a flashing keeps
  // the window to its end), every job stopped and joined, and is told so.
  void OnClose();
  // The updater ends: the run ends as with OnClose, without telling the
  // main window, and every job (a flashing too) is stopped and joined.
  void EndWithProgram();
  void StopWorkers() { m_process.StopWorkers(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT OnUpdateProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  LRESULT OnPowerBroadcast(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  // The window shows or hides: the model hears whether its list is seen.
  void OnShowWindow(BOOL show, UINT status);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // updater::ProcessView
  void Render() override;
  void Post(int code) override;
  void BringUp() override;
  void Hide() override;
  void SendResult(int code) override;
  void EndProgram() override;

  void ApplyTexts();
  void SetLabel(CColorStatic& label, const CString& text);

  updater::UpdaterContext& m_context;
  updater::UpdateProcess m_process;

  CColorStatic m_stTitle;
  CTransparentImage m_stLogo;
  CColorStatic m_stOs, m_stKeepPower, m_stRecovery, m_stStep;
  CColorStatic m_stNameCap, m_stName, m_stFirmwareCap, m_stFirmware, m_stSoftwareCap, m_stSoftware;
  CColorStatic m_stElapsedCap, m_stElapsed, m_stStepDetail, m_stPercentCap, m_stPercent;
  CListCtrl m_lstDetails;
  CProgressCtrl m_pgsProgress;
  CButtonST m_btOK;
  HICON m_hIcon = nullptr;

  // What the controls show now, of what the model showed.
  updater::ProcessShown m_drawn;
  size_t m_drawnRows = 0;
  UINT_PTR m_nTimer = 0;
  int m_nStatusDepth = 0;
  // The updater ends (EndWithProgram): no outcome goes to the main window.
  bool m_programEnding = false;
  // The window's handle for the posts of other threads (null before and
  // after the window).
  std::atomic<HWND> m_postTo{nullptr};
};
