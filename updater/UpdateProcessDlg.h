#pragma once
// CUpdateProcessDlg: the update process window (template 131). The main
// window creates it hidden at start-up and keeps it for the program's life;
// the choice window starts a run (worker kind 1, the download), the main
// window's device watch may start the flashing (worker kind 4).
//
// A run moves through the step states (StepState): 1 downloading, 2
// download cancelled, 3 downloaded, 4 download failed, 5 unpacking, 6
// unpacking cancelled, 7 unpacked (the driver and device phase), 8 unpacking
// failed, 9 flashing, 10 flashed, 11 flashing failed, 12 driver installed,
// 13 driver installation failed, 14 update complete.
//
// Threads: the window's own thread handles every message; the agent's
// threads only store under the window lock and post WM_UPDATE_PROGRESS; the
// workers (a job of the toolkit's job base per kind) report through the
// reporting operations, which hand their work to the window's thread and
// never wait for it. A worker waits only on StopRequested()/WaitOrStop(), so
// closing the window stops every worker at its next check and waits for it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/desktop/sleepinhibit.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "updater/PackageUnzipper.h"
#include "updater/UpdateDocuments.h"
#include "updater/UpdateRun.h"
#include "updater/UpdaterContext.h"
#include "updater/FirmwareFlash.h"
#include "updater/UpdaterTemplates.h"
#include "updater/WindowTasks.h"

class CUpdateProcessDlg;

namespace updater {

// The steps of a run after the unpacking: the phone's USB driver, finding
// the phone in the mode flashing needs, and the flashing. They run in the
// update process window (status message 7 and worker kinds 2 to 4); a
// window without them waits after the unpacking.
class DeviceSteps {
 public:
  virtual ~DeviceSteps() = default;
  // On the window's thread (status message 7, raw device state 2).
  virtual bool IsDiagDeviceEnumerated() = 0;
  virtual bool InstallUsbDriver(CUpdateProcessDlg& window, const std::u16string& driverFolder) = 0;
  // On the window's thread (status message 7, raw device state 1).
  virtual void CheckDeviceAndFlash(CUpdateProcessDlg& window) = 0;
  // On worker threads; each returns once window.StopRequested() holds.
  virtual void WaitForStorageDevice(CUpdateProcessDlg& window) = 0;
  virtual void WaitForDiagDevice(CUpdateProcessDlg& window) = 0;
  virtual void StartUpdateFirmware(CUpdateProcessDlg& window) = 0;
};

enum : UINT_PTR { ELAPSED_TIMER = 10 };

// A version "%d.%d.%d.%d" newer than another (fields that cannot be read are 0).
bool IsNewerVersion(const std::u16string& a, const std::u16string& b);

}  // namespace updater

class CUpdateProcessDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = updater::IDD_UPDATE_PROCESS;
  explicit CUpdateProcessDlg(updater::UpdaterContext& context);
  ~CUpdateProcessDlg() override;

  // --- set-up (main window)
  void SetPackagePaths();
  bool HasDownloader() const;
  // Starts a worker of `kind` (1 download, 2 to 4 the device steps). False
  // when one of that kind still runs or the kind is unknown.
  bool StartWorkerThread(int kind);
  // The device steps of [the driver and flashing]; null leaves a run waiting
  // after the unpacking.
  void SetDeviceSteps(updater::DeviceSteps* steps) { m_pDeviceSteps = steps; }

  // --- called by the agent's event object on the agent's threads
  void SetStateText(const CString& text);
  void SetDownloadResult(BYTE ok);
  void SetDownloadProgress(const char* fileName, int percent);

  // --- the choice window
  bool ReadChosenPackages();
  void ShowDeviceAndVersions();
  void SetCurrentStep(const CString& text);

  // --- reporting, from any thread (the change is made on the window's thread)
  void ReportStep(const CString& text);
  void AppendDetailLine(const CString& text);
  void SetProgress(int percent);
  void SetProgressFull();
  void ResetElapsedTime();
  // Timer 10 of the elapsed time, when none runs.
  void StartElapsedTimer();
  void FinishUpdate();

  // --- the steps of Part download and unpacking
  void StartDownloadPackages();
  bool UnpackPackages();
  void WriteUpdateConfigIni();
  // Mode 1 empties the download folder, mode 2 the unpack folder; then the
  // download folder is made. False when a folder could not be emptied.
  bool ResetPackageFolder(int mode);
  static bool DeleteFolderTree(const std::u16string& folder);

  // --- the flashing step (FirmwareFlash.cpp), on a worker thread
  void StartUpdateFirmware();
  bool BeginUpdateFirmware();
  // The unpack folder's downloader library, loaded only when this run's
  // packages passed their MD5 check and it lies in that folder itself.
  bool LoadDownloader();
  void FreeDownloader();
  // A step report of the downloader (its threads or the worker's).
  void OnFlashStatus(const updater::DOWNLOAD_STATUS& status);
  updater::CDownloadEvent& DownloadEvent() { return m_downloadEvent; }

  // --- state
  int32_t StepState() const { return m_nStepState.load(); }
  void SetStepState(int32_t state) { m_nStepState = state; }
  bool Busy() const { return m_bBusy.load(); }
  // While busy (the downloader writes the phone) the window refuses the
  // suspend query and holds logind's lock against sleeping.
  void SetBusy(bool busy);
  const std::u16string& UnpackFolder() const { return m_unpackFolder; }
  const std::u16string& DownloaderPath() const { return m_downloaderPath; }
  const std::u16string& FirmwarePackage() const { return m_firmwarePackage; }
  const std::u16string& EfsPackage() const { return m_efsPackage; }
  updater::UpdaterContext& Context() { return m_context; }
  updater::WindowTasks& Tasks() { return m_tasks; }
  CString ElapsedText() const;
  bool ElapsedTimerRunning() const { return m_nTimer != 0; }
  // How deep the status handler runs now (it may be entered again while it
  // processes messages); 0 outside it.
  int StatusDepth() const { return m_nStatusDepth.load(); }
  CString Text(int id) const;
  int DetailCount() const;

  // True once this run's packages passed their MD5 check and were unpacked:
  // only then may what they brought be run.
  bool PackagesVerified() const { return m_bPackagesVerified.load(); }
  // Shows the window in front (on its thread) and waits until it is visible.
  void BringUp();

  // --- for the workers
  bool StopRequested() const { return m_bStop.load(); }
  // Signalled while the workers are to stop: a worker's wait on an event
  // waits on this one too.
  HANDLE StopEvent() const { return m_hStopEvent; }
  // Waits `milliseconds`, or less when the window ends its workers; false then.
  bool WaitOrStop(int milliseconds);

  // --- the end
  void OnOK() override;
  // Every worker stops at its next check and is joined; then the window ends.
  void OnClose();
  void StopWorkers();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT OnUpdateProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  LRESULT OnPowerBroadcast(WPARAM wParam, LPARAM lParam);
  LRESULT OnTasks(WPARAM, LPARAM);
  void OnTimer(UINT_PTR id);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyTexts();
  void SetLabel(CColorStatic& label, const CString& text);
  void SetButtonText(const CString& text);
  void StopElapsedTimer();
  void SendResult(WPARAM code);
  LRESULT OnStateTextStatus();
  LRESULT OnDownloadFinishedStatus();
  LRESULT OnProgressStatus();
  LRESULT OnUnpackStatus();
  LRESULT OnDeviceStatus();
  void RunWorker(int kind);
  bool CheckPackageDigests();

  updater::UpdaterContext& m_context;
  updater::WindowTasks m_tasks;
  updater::DeviceSteps* m_pDeviceSteps = nullptr;

  CColorStatic m_stTitle;
  CTransparentImage m_stLogo;
  CColorStatic m_stOs, m_stKeepPower, m_stRecovery, m_stStep;
  CColorStatic m_stNameCap, m_stName, m_stFirmwareCap, m_stFirmware, m_stSoftwareCap, m_stSoftware;
  CColorStatic m_stElapsedCap, m_stElapsed, m_stStepDetail, m_stPercentCap, m_stPercent;
  CListCtrl m_lstDetails;
  CProgressCtrl m_pgsProgress;
  CButtonST m_btOK;
  HICON m_hIcon = nullptr;

  std::atomic<int32_t> m_nStepState{0};
  std::atomic<int> m_nStatusDepth{0};
  // The window lock: what the agent's callbacks store, and the status
  // handler's whole run (the window's thread may enter it again while it
  // processes messages).
  std::recursive_mutex m_lock;
  std::u16string m_stateText;
  // Each progress report with its own file name, in order: a package that
  // arrives quickly is still announced before the next one.
  std::deque<std::pair<std::u16string, int>> m_progress;
  std::u16string m_downloadingFile;
  bool m_bDownloadResult = false;
  std::u16string m_lastAnnounced;

  UINT_PTR m_nTimer = 0;
  updater::RunClock m_clock;
  bool m_bDriverInstalled = false;
  bool m_bUnpackResult = false;
  bool m_bUnpackCancel = false;
  // A status 6 or 7 runs: one entered again meanwhile is ignored.
  bool m_bInStep = false;

  updater::ChosenPackages m_chosen;
  std::u16string m_firmwarePackage, m_efsPackage;
  std::u16string m_unpackFolder, m_driverFolder, m_downloaderPath;
  // The selection handed to the agent and the version and device it is for,
  // taken on the window's thread when the download starts.
  std::u16string m_selectionText, m_runVersion, m_runDevice;
  CPackageUnzipper m_unzipper;

  std::atomic<bool> m_bBusy{false};
  std::mutex m_sleepLockGuard;
  velmar::desktop::SleepInhibitor m_sleepLock;
  std::atomic<int> m_nShowDetails{0};
  std::atomic<int> m_nLastFlashStep{0};
  // The downloader reported its last step done (100 percent of it).
  std::atomic<bool> m_bLastFlashStepDone{false};
  updater::CDownloadEvent m_downloadEvent;
  updater::DOWNLOAD_PARAM m_downloadParam{};
  updater::IFirmwareDownloader* m_pDownloader = nullptr;
  HMODULE m_hDownloader = nullptr;

  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bPackagesVerified{false};
  HANDLE m_hStopEvent = nullptr;
  std::mutex m_waitLock;
  std::condition_variable m_wake;
  // The workers, one job per kind.
  std::array<toolkit::Job, 4> m_workers;
};
