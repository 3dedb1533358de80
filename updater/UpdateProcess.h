#pragma once
// UpdateProcess: an update run without its window. It owns the run's state
// (the step state, the busy flag, whether this run's packages passed their
// check, the chosen packages, the run's clock and what the update process
// window shows) and drives the run's steps as jobs of the toolkit's job base:
// the download, the unpacking, the driver step, the waits for the phone and
// the flashing. The window (CUpdateProcessDlg) draws what the model shows
// and hands it the user's button and the status messages; the device steps
// (DeviceSteps) and the flashing talk to the model only.
//
// Step states (UpdateRun.h decides what each means): 1 downloading, 2
// download cancelled, 3 downloaded, 4 download failed, 5 unpacking, 6
// unpacking cancelled, 7 unpacked (the driver and device phase), 8 unpacking
// failed, 9 flashing, 10 flashed, 11 flashing failed, 12 driver installed,
// 13 driver installation failed, 14 update complete.
//
// Threads: the model belongs to the thread that made it (the window's). What
// it shows is kept under its lock, so any thread may report a step; the
// window draws it on its own thread, reached through the job's channel
// (JobContext::Report) from a job's thread, at once on its own thread, and
// through one posted status message (ProcessView::Post) from any other (the
// agent's callbacks): a post carries only its status number, and the window
// reads the model when it takes it. No other thread asks the window
// anything: whether the detail list shows is the model's, told by the
// window on its thread (SetDetailsShown), and the language file's texts come
// from a lookup that touches no window (TextLookup). A job waits only
// through StopRequested, WaitOrStop or StopEvent, so StopWorkers ends every
// job at its next check and joins it.
//
// A run ends (dismissed, cancelled, its window closed, failed or done) by
// stopping and joining every job it started but the one that ends it, which
// only returns: its waits for the phone end with it, and nothing of it
// switches or flashes a phone afterwards. A job reads its own run as stopped
// once that run has ended, whatever runs after it; a new run starts with no
// job of an earlier one alive. The run's end is written under one lock, and a
// device step looks at it under that lock right before it switches the phone
// or begins the flashing (UnlessStopped): a phone found as the user cancels
// is left alone.
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <type_traits>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/desktop/sleepinhibit.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/ResManager.h"
#include "updater/FirmwareFlash.h"
#include "updater/PackageStep.h"
#include "updater/UpdateDocuments.h"
#include "updater/UpdateRun.h"
#include "updater/UpdaterContext.h"

namespace updater {

class UpdateProcess;

// The steps of a run after the unpacking: the phone's USB driver, finding
// the phone in the mode flashing needs, and the flashing. A model without
// them waits after the unpacking.
class DeviceSteps {
 public:
  virtual ~DeviceSteps() = default;
  // On the model's thread (the device phase, the phone in its normal mode).
  virtual bool IsDiagDeviceEnumerated() = 0;
  // On the driver job's thread; returns once process.StopRequested() holds.
  virtual bool InstallUsbDriver(UpdateProcess& process, const std::u16string& driverFolder) = 0;
  // On the model's thread (the phone in its flashing mode) or a job's.
  virtual void CheckDeviceAndFlash(UpdateProcess& process) = 0;
  // On jobs' threads; each returns once process.StopRequested() holds.
  virtual void WaitForStorageDevice(UpdateProcess& process) = 0;
  virtual void WaitForDiagDevice(UpdateProcess& process) = 0;
  virtual void StartUpdateFirmware(UpdateProcess& process) = 0;
};

// What the update process window shows.
struct ProcessShown {
  std::u16string step;    // the current step
  std::u16string detail;  // the step's detail
  // The detail list, first to last; `listRun` counts its emptyings.
  std::vector<std::u16string> rows;
  unsigned listRun = 0;
  int percent = 0;
  const char16_t* buttonKey = u"UPDATER_STR_OK";
  bool buttonEnabled = true;
  std::u16string name, firmware, software;
  std::u16string elapsed;
  bool clockRunning = false;
};

// The window as the model sees it.
class ProcessView {
 public:
  virtual ~ProcessView() = default;
  // On the model's thread: draws what the model shows (Shown()).
  virtual void Render() = 0;
  // From any thread, touching no window object: status `code` is taken
  // later on the model's thread (TakeStatus), as a posted message carrying
  // nothing else.
  virtual void Post(int code) = 0;
  // On the model's thread: the window in front; hidden; the outcome sent to
  // the main window (the window hides first); the updater asked to end.
  virtual void BringUp() = 0;
  virtual void Hide() = 0;
  virtual void SendResult(int code) = 0;
  virtual void EndProgram() = 0;
};

// The language file's text of a key, from any thread; it touches no window.
using TextLookup = std::function<std::u16string(const char16_t* key)>;

// The status messages of a run (ProcessView::Post, TakeStatus): 0 only
// draws; 1 a state text of the agent, 2 the download's result, 3 its
// progress, 6 unpack, 7 the device phase.
enum ProcessStatus : int {
  STATUS_DRAW = 0,
  STATUS_STATE_TEXT = 1,
  STATUS_DOWNLOAD_END = 2,
  STATUS_PROGRESS = 3,
  STATUS_UNPACK = 6,
  STATUS_DEVICE = 7,
};

// A version "%d.%d.%d.%d" newer than another (fields that cannot be read are 0).
bool IsNewerVersion(const std::u16string& a, const std::u16string& b);

class UpdateProcess {
 public:
  // `texts` null: the language file App.Config.ini names, read anew at
  // every text, so a language switch shows at the next one.
  explicit UpdateProcess(UpdaterContext& context, TextLookup texts = nullptr);
  ~UpdateProcess();
  UpdateProcess(const UpdateProcess&) = delete;
  UpdateProcess& operator=(const UpdateProcess&) = delete;

  // --- set-up, on the model's thread
  // The window that shows the run (null: none any more, and no list shows).
  void Attach(ProcessView* view);
  // Whether the window's detail list is on screen, from the window's thread
  // as it shows or hides: a step is listed only while it is.
  void SetDetailsShown(bool shown) { m_detailsShown = shown; }
  // The steps after the unpacking; null leaves a run waiting there.
  void SetDeviceSteps(DeviceSteps* steps) { m_steps = steps; }
  void SetPackagePaths();
  bool HasDownloader() const;

  // --- a run, on the model's thread
  // Reads the chosen packages of the selection document.
  bool ReadChosenPackages();
  // The device and the versions the update brings, shown.
  void ShowDeviceAndVersions();
  // Starts a worker of `kind` (1 download, 2 the wait for the phone's disk,
  // 3 the wait for its diagnostic port, 4 the flashing). False when one of
  // that kind still runs or the kind is unknown.
  bool StartWorker(int kind);
  // The window's button in the current state.
  void PressButton();
  // The window is closed (its close box, the window manager's close, the
  // updater ending): the run ends as the button's Cancel ends it and is told
  // so (CloseActionIn); a flashing keeps the window until its end.
  void CloseWindow();
  // A status the window took (ProcessStatus).
  void TakeStatus(int code);
  // The language changed: the button's text follows the state, and the
  // current step and its detail, where a text key gave them, read in the new
  // language (the rows listed before stay as they were written).
  void RefreshTexts();

  // --- the agent's callbacks, on the agent's threads: stored, then posted
  // While a run the user started downloads or waits for its end: the agent's
  // reports are its own (the window shows then).
  bool TakesAgentReports() const { return m_agentReports.load(); }
  // The agent told the end of a download, whoever's it was: a cancelled
  // run's download ends after its run, and the next run's download is
  // handed over only then, so that end is never read as the new one's.
  void AgentDownloadEnded() { m_agentDownloading = false; }
  void SetStateText(const std::u16string& text);
  // `failure`: why the agent says a download failed (DownloadFailure).
  void SetDownloadResult(bool ok, int32_t failure = DOWNLOAD_FAILURE_UNTOLD);
  void SetDownloadProgress(const char* fileName, int percent);

  // --- reporting, from any thread
  void SetCurrentStep(const std::u16string& text);
  // The step's detail, and a row of the list while it shows.
  void ReportStep(const std::u16string& text);
  // A row of the list while it shows (none for an empty text).
  void AppendDetailLine(const std::u16string& text);
  void SetProgress(int percent);
  void SetProgressFull() { SetProgress(100); }
  void ResetClock();
  void StartClock();
  void StopClock();
  // A second of the run's time.
  void TickClock();
  // The run is over: its clock stops, the downloader goes, a flashed run is
  // complete (its downloads removed) and the button reads OK.
  void FinishUpdate();
  // What the window shows now.
  ProcessShown Shown() const;
  // Why the last run failed, in the user's language; empty when nobody
  // told.
  std::u16string FailureReason() const;
  // The same while the run tells its outcome to the main window (within
  // ProcessView::SendResult), which adds it to what it shows; empty at any
  // other time, so an outcome the run does not tell (a declined offer)
  // never carries an earlier run's reason.
  std::u16string ReasonOfOutcomeBeingTold() const;
  // The language file's text of `key`, from any thread; the model keeps
  // which key gave which text, so a language switch can re-text what shows.
  std::u16string Text(const char16_t* key) const;

  // --- the steps (ProcessSteps.cpp, FirmwareFlash.cpp)
  // The download step: the resume decision, then the selection to the agent.
  void StartDownloadPackages();
  // The unpacking of the packages `chosen`: their MD5 first, then their
  // archives.
  bool UnpackPackages(const ChosenPackages& chosen);
  void WriteUpdateConfigIni();
  // Mode 1 empties the download folder, mode 2 the unpack folder; then the
  // download folder is made. False when a folder could not be emptied.
  bool ResetPackageFolder(int mode);
  // Empties and removes `folder`, following no link.
  static bool DeleteFolderTree(const std::u16string& folder);
  // The flashing step, on a job's thread.
  void StartUpdateFirmware();
  bool BeginUpdateFirmware();
  // The unpack folder's downloader library, loaded only when this run's
  // packages passed their MD5 check and it lies in that folder itself.
  bool LoadDownloader();
  void FreeDownloader();
  // A step report of the downloader (its threads or the job's).
  void OnFlashStatus(const DOWNLOAD_STATUS& status);
  CDownloadEvent& DownloadEvent() { return m_downloadEvent; }
  // The phone was found: on the model's thread the chosen packages are read
  // and the flashing (`flashMode`) or the wait for the diagnostic port starts.
  void GoOnWithPhone(bool flashMode);
  // The window in front; from a job, which waits until it shows.
  void BringUp();
  // A wait for the phone that goes on: `text` is reported once, not again
  // while it is still the step's detail.
  void ReportWaiting(const std::u16string& text);

  // On the model's thread: a run the user started that has not ended nor
  // been dismissed.
  bool RunOpen() const { return m_runOpen; }
  // On a job's thread: the phone was asked to leave its storage mode for its
  // flashing mode. The window says what the run waits for now; a run
  // cancelled from here on tells that the phone stays in its flashing mode.
  void PhoneSwitched();

  // --- the phone arriving, on the model's thread (the device watch)
  // A run the user started and that has not ended waits for the phone
  // after its unpacking (or its driver step), with no job of the device
  // phase running. Only such a run ever takes a phone: an ended run's
  // packages are never flashed again without a new run.
  bool WaitsForPhone() const;
  // The phone came (or changed its mode) while the run waits: the device
  // phase goes on with it. `handOff`: it came up in its flashing mode, and
  // the flashing gets a list and a clock of its own.
  void TakePhone(bool handOff);

  // --- state
  UpdaterContext& Context() { return m_context; }
  int32_t StepState() const { return m_state.load(); }
  void SetStepState(int32_t state) { m_state = state; }
  bool Busy() const { return m_busy.load(); }
  // While busy (the downloader writes the phone) the window refuses the
  // suspend query and the model holds logind's lock against sleeping.
  void SetBusy(bool busy);
  // True once this run's packages passed their MD5 check and were unpacked:
  // only then may what they brought be run.
  bool PackagesVerified() const { return m_verified.load(); }
  const std::u16string& UnpackFolder() const { return m_packages.UnpackFolder(); }
  const std::u16string& DriverFolder() const { return m_packages.DriverFolder(); }
  const std::u16string& DownloaderPath() const { return m_packages.DownloaderPath(); }
  const std::u16string& FirmwarePackage() const { return m_firmwarePackage; }
  const std::u16string& EfsPackage() const { return m_efsPackage; }
  const ChosenPackages& Chosen() const { return m_chosen; }

  // --- for the jobs
  // Whether the jobs are to stop; on a job's thread also once its run has
  // ended.
  bool StopRequested() const;
  // On a job's thread, right before a step that changes the phone (the
  // switch out of its storage mode, the flashing's start): `step` runs under
  // the lock the run's end is written under, unless the jobs are to stop
  // (StopRequested); false then, and nothing ran.
  bool UnlessStopped(const std::function<void()>& step);
  // Signalled while the jobs are to stop: a job's wait on an event waits on
  // this one too.
  HANDLE StopEvent() const { return m_stopEvent; }
  // Waits `milliseconds`, or less when the jobs are stopped; false then.
  bool WaitOrStop(int milliseconds);
  // Waits until the device watch tells the phone is in its flashing mode
  // (UpdaterContext::SetFlashMode); false when the jobs are stopped first.
  bool WaitForFlashMode();
  // Every job stops at its next check and is joined.
  void StopWorkers();

 private:
  enum Worker { kDownload, kStorageWait, kDiagWait, kFlash, kUnpack, kDriver, kWorkers };
  // Draws what changed: at once on the model's thread, through the job's
  // channel from a job, else by a posted status.
  void Changed();
  // Makes `change` to what the window shows under the lock, then draws it;
  // a change that answers false changed nothing and draws nothing.
  template <class Change>
  void Show(Change change) {
    bool changed = true;
    {
      std::lock_guard<std::mutex> g(m_lock);
      if constexpr (std::is_void_v<decltype(change(m_shown))>)
        change(m_shown);
      else
        changed = change(m_shown);
    }
    if (changed) Changed();
  }
  void Post(int code);
  // Runs `call` on the model's thread: at once there, through the job's
  // channel from a job (waiting for it; dropped once the job is stopped:
  // its run has ended), else on the calling thread.
  void OnModelThread(const std::function<void()>& call);
  bool StartJob(Worker worker, const std::function<bool()>& work);
  // Asks every job to stop; the waits wake.
  void AskJobsToStop();
  // The run is over: no phone goes to it any more, and every job is
  // stopped and joined (let go, when this runs within its report).
  void EndRun();
  // The run's end as the jobs read it; under m_runLock.
  void MarkEndedLocked();
  // The button's or the close's `action` in the current state (`rule`).
  void Dismiss(ButtonAction (*rule)(int32_t), bool byButton);
  // `call` on the model's thread through the job's channel, from the job's
  // thread; false when the job has no channel.
  bool ReportFromJob(const std::function<void()>& call);
  // Hands the selection to the agent once its earlier download has told
  // its end; false when it never takes it.
  bool HandToAgent();
  void RunWorker(int kind);
  bool DetailsShown() const { return m_detailsShown.load(); }
  void OnStateText();
  void OnDownloadEnd();
  void OnProgress();
  void StartUnpacking();
  void UnpackEnded(bool unpacked);
  void OnDevicePhase();
  void DriverEnded(bool installed);
  void FinishOnModelThread();
  // The run failed for the reason of `key` (null: untold); a row of the
  // list tells it.
  void TellReason(const char16_t* key);
  void SetTellingOutcome(bool telling);

  UpdaterContext& m_context;
  // Set once by the constructor: any thread reads it.
  CResManager m_language;
  TextLookup m_texts;
  // The key of each text Text gave (the keys are the program's literals).
  mutable std::mutex m_keysLock;
  mutable std::map<std::u16string, const char16_t*> m_keyOfText;
  DeviceSteps* m_steps = nullptr;
  toolkit::WindowThread m_thread;

  mutable std::mutex m_viewLock;
  ProcessView* m_view = nullptr;
  std::atomic<bool> m_detailsShown{false};

  // What the window shows, and what the agent's callbacks store for the
  // window's thread.
  mutable std::mutex m_lock;
  ProcessShown m_shown;
  RunClock m_clock;
  std::u16string m_stateText;
  bool m_downloadOk = false;
  int32_t m_downloadFailure = DOWNLOAD_FAILURE_UNTOLD;
  // The text key of why the run failed; null when untold.
  const char16_t* m_reasonKey = nullptr;
  // The run's outcome is being sent to the main window.
  bool m_tellingOutcome = false;
  // Each progress report with its own file name, in order: a package that
  // arrives quickly is still announced before the next one.
  std::deque<std::pair<std::u16string, int>> m_progress;
  std::u16string m_downloadingFile;

  // The model's thread only.
  std::u16string m_lastAnnounced;
  ChosenPackages m_chosen;
  std::u16string m_firmwarePackage, m_efsPackage;
  // The selection handed to the agent and the version and device it is for,
  // taken on the model's thread when the download starts.
  std::u16string m_selectionText, m_runVersion, m_runDevice;

  std::atomic<int32_t> m_state{0};
  // From the start of a run the user started until it ends (FinishUpdate)
  // or the user dismisses it (the button that hides the window).
  bool m_runOpen = false;
  // The run the jobs started now belong to: a new number at each run's
  // start and end, so a job of an ended run reads itself as stopped.
  std::atomic<unsigned> m_run{1};
  // The model's thread only: the jobs whose report it is in (a bit per
  // Worker), and an EndRun under way.
  unsigned m_inReport = 0;
  bool m_ending = false;
  std::atomic<bool> m_agentReports{false};
  // The agent was handed a download whose end it has not told yet.
  std::atomic<bool> m_agentDownloading{false};
  std::atomic<bool> m_busy{false};
  std::atomic<bool> m_verified{false};
  std::atomic<bool> m_unpackCancel{false};
  // This run switched the phone out of its storage mode.
  std::atomic<bool> m_phoneSwitched{false};
  // Why the unpacking job failed (a text key; null: untold).
  std::atomic<const char16_t*> m_unpackFailure{nullptr};
  std::mutex m_sleepLockGuard;
  velmar::desktop::SleepInhibitor m_sleepLock;

  // The flashing.
  // The package files: folders, MD5s, archives.
  PackageStep m_packages;
  std::atomic<int> m_showDetails{0};
  std::atomic<int> m_lastFlashStep{0};
  // The downloader reported its last step done (100 percent of it).
  std::atomic<bool> m_lastFlashStepDone{false};
  CDownloadEvent m_downloadEvent;
  DownloaderLibrary m_downloader;

  // The run's end and the jobs' stop are written under it; a device step
  // holds it as it switches the phone or begins the flashing.
  std::mutex m_runLock;
  std::atomic<bool> m_stop{false};
  HANDLE m_stopEvent = nullptr;
  std::mutex m_waitLock;
  std::condition_variable m_wake;
  std::array<toolkit::Job, kWorkers> m_jobs;
};

}  // namespace updater
