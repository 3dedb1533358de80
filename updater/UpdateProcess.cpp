// The update process model: its state, the status messages that move a run
// through its steps, the button, the reporting the steps use and the jobs.
#include "updater/UpdateProcess.h"

#include <tuple>
#include <utility>

#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "updater/TraceLog.h"
#include "updater/UpdateServices.h"
#include "updater/XmlWorker.h"

namespace updater {

namespace {

// The job whose work runs on this thread: what it reports reaches the
// model's thread through that job's channel.
thread_local toolkit::JobContext* t_job = nullptr;
// That job's kind and the run it was started in (0: no job's thread).
thread_local int t_worker = -1;
thread_local unsigned t_run = 0;

}  // namespace

UpdateProcess::UpdateProcess(UpdaterContext& context, TextLookup texts)
    : m_context(context), m_texts(std::move(texts)) {
  if (!m_texts) m_texts = [this](const char16_t* key) { return m_language.GetString(key).str(); };
  m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Every job has its end delivered, so each has the channel its reports
  // take to the model's thread.
  for (auto& job : m_jobs) job.OnEnd([](const toolkit::JobResult&) {});
  m_jobs[kUnpack].OnEnd([this](const toolkit::JobResult& result) { UnpackEnded(result.Done()); });
  m_jobs[kDriver].OnEnd([this](const toolkit::JobResult& result) { DriverEnded(result.Done()); });
}

UpdateProcess::~UpdateProcess() {
  StopWorkers();
  FreeDownloader();
  if (m_stopEvent) CloseHandle(m_stopEvent);
}

void UpdateProcess::Attach(ProcessView* view) {
  if (view) m_thread.Adopt();
  else m_detailsShown = false;
  std::lock_guard<std::mutex> g(m_viewLock);
  m_view = view;
}

void UpdateProcess::SetPackagePaths() {
  m_packages.SetFolders(m_context.folders.download);
}

bool UpdateProcess::HasDownloader() const { return velmar::FileExists(velmar::Utf16ToUtf8(DownloaderPath())); }

void UpdateProcess::Post(int code) {
  std::lock_guard<std::mutex> g(m_viewLock);
  if (m_view) m_view->Post(code);
}

void UpdateProcess::Changed() {
  if (m_thread.Current()) {
    if (m_view) m_view->Render();
    return;
  }
  if (t_job && ReportFromJob([this] {
        if (m_view) m_view->Render();
      }))
    return;
  Post(STATUS_DRAW);
}

void UpdateProcess::OnModelThread(const std::function<void()>& call) {
  if (m_thread.Current()) return call();
  if (t_job && ReportFromJob(call)) return;
  call();
}

bool UpdateProcess::ReportFromJob(const std::function<void()>& call) {
  const unsigned job = 1u << t_worker;
  return t_job->Report([this, job, &call] {
    const unsigned outer = m_inReport;
    m_inReport = outer | job;
    call();
    m_inReport = outer;
  });
}

// ---------------------------------------------------------------------------
// What the window shows

ProcessShown UpdateProcess::Shown() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_shown;
}

void UpdateProcess::SetCurrentStep(const std::u16string& text) {
  Show([&](ProcessShown& shown) { shown.step = text; });
}

void UpdateProcess::ReportStep(const std::u16string& text) {
  // A step that only empties the step detail adds no empty row.
  const bool listed = !text.empty() && DetailsShown();
  Show([&](ProcessShown& shown) {
    shown.detail = text;
    if (listed) shown.rows.push_back(text);
  });
}

void UpdateProcess::AppendDetailLine(const std::u16string& text) {
  if (text.empty() || !DetailsShown()) return;
  Show([&](ProcessShown& shown) { shown.rows.push_back(text); });
}

void UpdateProcess::SetProgress(int percent) {
  Show([&](ProcessShown& shown) { return std::exchange(shown.percent, percent) != percent; });
}

void UpdateProcess::ResetClock() {
  Show([&](ProcessShown& shown) {
    m_clock.Reset();
    shown.elapsed = m_clock.Text();
  });
}

void UpdateProcess::StartClock() {
  Show([](ProcessShown& shown) { return !std::exchange(shown.clockRunning, true); });
}

void UpdateProcess::StopClock() {
  Show([](ProcessShown& shown) { return std::exchange(shown.clockRunning, false); });
}

void UpdateProcess::TickClock() {
  Show([&](ProcessShown& shown) {
    m_clock.Tick();
    shown.elapsed = m_clock.Text();
  });
}

std::u16string UpdateProcess::Text(const char16_t* key) const {
  std::u16string text = m_texts(key);
  if (!text.empty()) {
    std::lock_guard<std::mutex> g(m_keysLock);
    m_keyOfText[text] = key;
  }
  return text;
}

void UpdateProcess::RefreshTexts() {
  // Looked up before the lock of what shows is taken.
  auto keyOf = [this](const std::u16string& text) -> const char16_t* {
    std::lock_guard<std::mutex> g(m_keysLock);
    const auto found = m_keyOfText.find(text);
    return found == m_keyOfText.end() ? nullptr : found->second;
  };
  const ProcessShown before = Shown();
  const char16_t* stepKey = keyOf(before.step);
  const char16_t* detailKey = keyOf(before.detail);
  const std::u16string step = stepKey ? Text(stepKey) : before.step;
  const std::u16string detail = detailKey ? Text(detailKey) : before.detail;
  Show([&](ProcessShown& shown) {
    // Only what still shows as it was: a step reported meanwhile stands.
    if (shown.step == before.step) shown.step = step;
    if (shown.detail == before.detail) shown.detail = detail;
    // The flashing cannot be stopped halfway: its disabled button stays so.
    if (m_state != 9) {
      shown.buttonKey = RunActive(m_state) ? u"UPDATER_STR_CANCEL" : u"UPDATER_STR_OK";
      shown.buttonEnabled = true;
    }
  });
}

void UpdateProcess::ShowDeviceAndVersions() {
  Show([&](ProcessShown& shown) {
    shown.name = m_context.packageDevice;
    shown.firmware = m_context.newFirmware.empty() ? m_context.currentFirmware : m_context.newFirmware;
    shown.software = m_context.newSoftware.empty() ? m_context.currentSoftware : m_context.newSoftware;
  });
}

void UpdateProcess::FinishUpdate() {
  OnModelThread([this] { FinishOnModelThread(); });
}

void UpdateProcess::FinishOnModelThread() {
  // Every wait and worker of the run ends before the run says it has.
  EndRun();
  FreeDownloader();
  const bool complete = m_state == 10;
  if (complete) {
    m_state = 14;
    ResetPackageFolder(1);
  }
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_shown.clockRunning = false;
    if (complete) m_shown.percent = 100;
    m_shown.buttonKey = u"UPDATER_STR_OK";
    m_shown.buttonEnabled = true;
  }
  m_context.flashing = false;
  Changed();
}

void UpdateProcess::BringUp() {
  const unsigned run = t_job ? t_run : m_run.load();
  OnModelThread([this, run] {
    // A job of a run that has ended brings no window back.
    if (m_view && !m_stop && run == m_run) m_view->BringUp();
  });
}

void UpdateProcess::ReportWaiting(const std::u16string& text) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_shown.detail == text) return;
  }
  ReportStep(text);
}

void UpdateProcess::SetBusy(bool busy) {
  m_busy = busy;
  const std::string why = busy ? velmar::Utf16ToUtf8(Text(u"UPDATER_SLEEP_LOCK_WHY")) : std::string();
  std::lock_guard<std::mutex> g(m_sleepLockGuard);
  if (busy)
    m_sleepLock.Take("Velmar", why);
  else
    m_sleepLock.Release();
}

// ---------------------------------------------------------------------------
// The agent's callbacks: stored under the lock, taken on the model's thread

void UpdateProcess::SetStateText(const std::u16string& text) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_stateText = text;
  }
  Post(STATUS_STATE_TEXT);
}

void UpdateProcess::SetDownloadResult(bool ok, int32_t failure) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_downloadOk = ok;
    m_downloadFailure = failure;
  }
  AgentDownloadEnded();
  Post(STATUS_DOWNLOAD_END);
}

void UpdateProcess::SetDownloadProgress(const char* fileName, int percent) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (fileName) m_downloadingFile = velmar::Utf8ToUtf16(fileName).substr(0, 259);
    m_progress.emplace_back(m_downloadingFile, percent);
  }
  Post(STATUS_PROGRESS);
}

void UpdateProcess::TakeStatus(int code) {
  m_thread.Check("UpdateProcess::TakeStatus");
  switch (code) {
    case STATUS_DRAW: return Changed();
    case STATUS_STATE_TEXT: return OnStateText();
    case STATUS_DOWNLOAD_END: return OnDownloadEnd();
    case STATUS_PROGRESS: return OnProgress();
    case STATUS_UNPACK: return StartUnpacking();
    case STATUS_DEVICE: return OnDevicePhase();
    default: return;
  }
}

void UpdateProcess::OnStateText() {
  std::u16string text;
  {
    std::lock_guard<std::mutex> g(m_lock);
    text = m_stateText;
  }
  // The checking texts are the agent's own chatter.
  for (const char16_t* key : {u"UPDATER_CHECKSTATE_DOWNLOADING_STR", u"UPDATER_CHECKSTATE_LOCALVERSION_STR",
                              u"UPDATER_CHECKSTATE_SERVICEVERSION_STR", u"UPDATER_CHECKSTATE_NODOWNLOAD_STR"})
    if (text == Text(key)) return;
  ReportStep(text);
}

namespace {

// The text key of why the agent says a download failed.
const char16_t* DownloadFailureKey(int32_t failure) {
  switch (failure) {
    case DOWNLOAD_FAILURE_NO_SIZE: return u"UPDATER_REASON_NO_SIZE";
    case DOWNLOAD_FAILURE_NO_ROOM: return u"UPDATER_REASON_NO_ROOM";
    case DOWNLOAD_FAILURE_TOO_LARGE: return u"UPDATER_REASON_TOO_LARGE";
    case DOWNLOAD_FAILURE_DAMAGED: return u"UPDATER_REASON_DAMAGED";
    case DOWNLOAD_FAILURE_NAME: return u"UPDATER_REASON_NAME_TOO_LONG";
    default: return nullptr;
  }
}

}  // namespace

void UpdateProcess::TellReason(const char16_t* key) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_reasonKey = key;
  }
  if (key) AppendDetailLine(Text(key));
}

std::u16string UpdateProcess::FailureReason() const {
  const char16_t* key;
  {
    std::lock_guard<std::mutex> g(m_lock);
    key = m_reasonKey;
  }
  return key ? Text(key) : std::u16string();
}

void UpdateProcess::SetTellingOutcome(bool telling) {
  std::lock_guard<std::mutex> g(m_lock);
  m_tellingOutcome = telling;
}

std::u16string UpdateProcess::ReasonOfOutcomeBeingTold() const {
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_tellingOutcome) return {};
  }
  return FailureReason();
}

void UpdateProcess::OnDownloadEnd() {
  bool ok;
  int32_t failure;
  {
    std::lock_guard<std::mutex> g(m_lock);
    ok = m_downloadOk;
    failure = m_downloadFailure;
  }
  const DownloadEnd end = DownloadEndIn(m_state, ok);
  if (end == DownloadEnd::Ignore) return;
  if (end == DownloadEnd::Unpack) {
    m_state = 3;
    ReportStep(Text(u"UPDATER_CHECKSTATE_DOWNLOADSUCCEED_STR"));
    SetProgressFull();
    StartUnpacking();
    return;
  }
  m_state = 4;
  AppendDetailLine(Text(u"UPDATER_CHECKSTATE_DOWNLOADFAILED_STR"));
  TellReason(DownloadFailureKey(failure));
  // What came of a download that failed is gone: the bar shows none of it.
  SetProgress(0);
  ReportStep(Text(u"UPDATER_UPDATEFAILED"));
  FinishUpdate();
}

void UpdateProcess::OnProgress() {
  std::u16string file;
  int percent = 0;
  {
    // The download's thread adds to the queue meanwhile.
    std::lock_guard<std::mutex> g(m_lock);
    if (m_progress.empty()) return;
    std::tie(file, percent) = m_progress.front();
    m_progress.pop_front();
  }
  const char16_t* announce = AnnouncedPackageKey(file, m_lastAnnounced, m_firmwarePackage, m_efsPackage);
  m_lastAnnounced = file;
  if (announce) ReportStep(Text(announce));
  SetProgress(percent);
}

void UpdateProcess::StartUnpacking() {
  // One unpacking at a time, and only of a finished download.
  if (m_state != 3 || m_jobs[kUnpack].Running()) return;
  // The job gets its own copy: the model's thread may read a new selection
  // meanwhile.
  StartJob(kUnpack, [this, chosen = m_chosen] { return UnpackPackages(chosen); });
}

void UpdateProcess::UnpackEnded(bool unpacked) {
  if (!m_runOpen) return;
  if (unpacked) {
    if (m_context.packageSet == 4) WriteUpdateConfigIni();
    m_state = 7;
    ReportStep(Text(u"UPDATER_PACKAGEUNPACK_SUCCEED_STR"));
    OnDevicePhase();
    return;
  }
  // A cancelled unpacking keeps its state: the user has been told already.
  const bool cancelled = m_state == 6;
  if (!cancelled) m_state = 8;
  ReportStep(Text(u"UPDATER_PACKAGEUNPACK_FAILED_STR"));
  if (!cancelled) TellReason(m_unpackFailure.load());
  FinishUpdate();
}

bool UpdateProcess::WaitsForPhone() const {
  m_thread.Check("UpdateProcess::WaitsForPhone");
  if (!m_runOpen || (m_state != 7 && m_state != 12)) return false;
  for (Worker job : {kDriver, kStorageWait, kDiagWait, kFlash})
    if (m_jobs[job].Running()) return false;
  return true;
}

void UpdateProcess::TakePhone(bool handOff) {
  m_thread.Check("UpdateProcess::TakePhone");
  if (!WaitsForPhone()) return;
  if (handOff) {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_shown.rows.clear();
      ++m_shown.listRun;
    }
    ResetClock();
    StartClock();
  }
  OnDevicePhase();
}

void UpdateProcess::OnDevicePhase() {
  if (!WaitsForPhone()) return;
  SetCurrentStep(Text(u"UPDATER_STEP_PREPARE_PHONE"));
  if (!m_steps) {
    UPDATER_TRACE(u"Unpacked; no driver and flashing steps to go on with");
    return;
  }
  switch (m_context.rawDeviceState.load()) {
    case DEVICE_STATE_NORMAL:
      if (m_steps->IsDiagDeviceEnumerated()) {
        StartWorker(2);
        break;
      }
      SetProgress(0);
      StartJob(kDriver, [this] { return m_steps->InstallUsbDriver(*this, DriverFolder()); });
      break;
    case DEVICE_STATE_FLASH_READY:
    case DEVICE_STATE_FLASH_START:
      m_steps->CheckDeviceAndFlash(*this);
      break;
    default:
      // The device watch hands the phone over when it comes (TakePhone);
      // meanwhile the window says what the run waits for.
      ReportWaiting(Text(u"UPDATER_NOTFOUND_DEVICE_STR"));
      break;
  }
}

void UpdateProcess::DriverEnded(bool installed) {
  if (!m_runOpen) return;
  if (installed) {
    m_state = 12;
    StartWorker(2);
    return;
  }
  m_state = 13;
  ReportStep(Text(u"UPDATER_DRIVERINSTALL_FAILED_STR"));
  FinishUpdate();
}

void UpdateProcess::PhoneSwitched() {
  m_phoneSwitched = true;
  ReportWaiting(Text(u"UPDATER_WAIT_FLASH_MODE_STR"));
}

void UpdateProcess::GoOnWithPhone(bool flashMode) {
  // Only the run that found the phone goes on with it, and only while it
  // has not ended: a wait of a dismissed run never flashes.
  const unsigned run = t_job ? t_run : m_run.load();
  OnModelThread([this, flashMode, run] {
    if (m_stop || run != m_run) return;
    ReadChosenPackages();
    StartWorker(flashMode ? 4 : 3);
  });
}

// ---------------------------------------------------------------------------
// The button

void UpdateProcess::PressButton() { Dismiss(ButtonActionIn, true); }

void UpdateProcess::CloseWindow() { Dismiss(CloseActionIn, false); }

void UpdateProcess::Dismiss(ButtonAction (*rule)(int32_t), bool byButton) {
  m_thread.Check("UpdateProcess::Dismiss");
  ButtonAction action;
  {
    // Read, and the run ended, under the lock a device step holds as it
    // switches the phone or begins the flashing: such a step either began
    // first (a flashing is state 9 by then, which nothing ends) or finds
    // the run ended and leaves the phone alone.
    std::lock_guard<std::mutex> g(m_runLock);
    action = rule(m_state.load());
    m_state = action.nextState;
    if (action.hide) MarkEndedLocked();
  }
  // A close the flashing refuses changes nothing; the button stops the clock.
  if (!byButton && !action.hide) return;
  StopClock();
  if (action.cancelDownload) UpdateAgent(m_context).CancelDownload();
  if (action.cancelUnpack) m_unpackCancel = true;
  // Past the switch the phone waits in its flashing mode, which no cancel
  // undoes: the outcome says so, and how to bring it back.
  if (action.result == 13 && m_phoneSwitched) TellReason(u"UPDATER_REASON_LEFT_IN_FLASH_MODE");
  if (action.hide) {
    // Dismissed: whatever state it stays in, the run is over, and each wait
    // and worker it started has ended before the outcome is told.
    FinishOnModelThread();
    // A job that wrote its step before it saw the stop leaves none behind.
    m_state = action.nextState;
  }
  if (!m_view) return;
  if (action.result) {
    SetTellingOutcome(true);
    m_view->SendResult(action.result);
    SetTellingOutcome(false);
  } else if (action.hide)
    m_view->Hide();
  if (action.endProgram) m_view->EndProgram();
}

// ---------------------------------------------------------------------------
// The jobs

bool UpdateProcess::StartWorker(int kind) {
  if (kind < 1 || kind > 4) return false;
  const auto worker = static_cast<Worker>(kind - 1);
  if (m_jobs[worker].Running()) return false;
  if (kind == 1) {
    // A new run: no job of an earlier one is left.
    EndRun();
    {
      std::lock_guard<std::mutex> g(m_runLock);
      ++m_run;
      m_runOpen = true;
    }
    m_phoneSwitched = false;
    {
      // An outcome told before the download step starts has no reason of
      // an earlier run's.
      std::lock_guard<std::mutex> g(m_lock);
      m_reasonKey = nullptr;
    }
    // Taken here, on the model's thread, for the job.
    m_selectionText.clear();
    if (m_context.selection) m_context.selection->GetDoc(&m_selectionText);
    m_runVersion = m_context.packageVersion;
    m_runDevice = m_context.packageDevice;
  }
  {
    std::lock_guard<std::mutex> run(m_runLock);
    std::lock_guard<std::mutex> g(m_waitLock);
    m_stop = false;
  }
  ResetEvent(m_stopEvent);
  return StartJob(worker, [this, kind] {
    RunWorker(kind);
    return true;
  });
}

bool UpdateProcess::StartJob(Worker worker, const std::function<bool()>& work) {
  return m_jobs[worker].Start([work, worker, run = m_run.load()](toolkit::JobContext& job) {
    t_job = &job;
    t_worker = worker;
    t_run = run;
    const bool ok = work();
    t_job = nullptr;
    t_worker = -1;
    t_run = 0;
    return ok ? MEC_ERROR_SUCCESS : MEC_ERROR_FAILURE;
  });
}

void UpdateProcess::MarkEndedLocked() {
  m_runOpen = false;
  m_agentReports = false;
  ++m_run;
}

void UpdateProcess::EndRun() {
  m_thread.Check("UpdateProcess::EndRun");
  {
    std::lock_guard<std::mutex> g(m_runLock);
    MarkEndedLocked();
  }
  // A job that ends the run from within (its report runs this) is stopped by
  // the one that runs already.
  if (m_ending) return;
  m_ending = true;
  AskJobsToStop();
  // Each is joined here, and what it still had for this thread is dropped;
  // one whose report this thread is in (the one ending the run, say) waits
  // for this very call, so it is let go instead: it reads its run as
  // stopped, returns, and is joined by the next Start or Stop.
  for (int job = 0; job < kWorkers; ++job) {
    toolkit::Job& running = m_jobs[static_cast<size_t>(job)];
    if (m_inReport & (1u << job)) running.Abandon();
    else running.Stop();
  }
  m_ending = false;
}

bool UpdateProcess::StopRequested() const { return m_stop.load() || (t_run != 0 && t_run != m_run.load()); }

bool UpdateProcess::UnlessStopped(const std::function<void()>& step) {
  std::lock_guard<std::mutex> g(m_runLock);
  if (StopRequested()) return false;
  step();
  return true;
}

void UpdateProcess::RunWorker(int kind) {
  if (kind == 1) return StartDownloadPackages();
  if (!m_steps) return;
  if (kind == 2) m_steps->WaitForStorageDevice(*this);
  if (kind == 3) {
    m_steps->WaitForDiagDevice(*this);
    // A flashing that came of the first wait ended the run.
    if (!StopRequested()) m_steps->WaitForStorageDevice(*this);
  }
  if (kind == 4) m_steps->StartUpdateFirmware(*this);
}

bool UpdateProcess::WaitOrStop(int milliseconds) {
  std::unique_lock<std::mutex> lock(m_waitLock);
  m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return StopRequested(); });
  return !StopRequested();
}

bool UpdateProcess::WaitForFlashMode() {
  std::unique_lock<std::mutex> lock(m_context.modeLock);
  m_context.modeChanged.wait(lock, [this] { return m_context.flashMode.load() || StopRequested(); });
  return !StopRequested();
}

void UpdateProcess::StopWorkers() {
  AskJobsToStop();
  // Each waits on the stop asked above; this thread takes what a job sends
  // it meanwhile. None is killed in the middle of a write or while it holds
  // a lock.
  for (auto& job : m_jobs) job.Stop();
}

void UpdateProcess::AskJobsToStop() {
  {
    std::lock_guard<std::mutex> run(m_runLock);
    std::lock_guard<std::mutex> g(m_waitLock);
    m_stop = true;
  }
  SetEvent(m_stopEvent);
  m_wake.notify_all();
  {
    // Taken so a wait for the flashing mode cannot miss the stop.
    std::lock_guard<std::mutex> g(m_context.modeLock);
  }
  m_context.modeChanged.notify_all();
}

}  // namespace updater
