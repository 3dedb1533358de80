#include "ui/toolkit/Job.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window/window.h"

namespace toolkit {

// One run of a job's work: its context, its thread and what it hands to the
// window's thread. A run that was let go lives on until its thread ends.
struct JobRun : JobContext {
  velmar::Thread thread;
  unsigned generation = 0;
  HWND mailbox = nullptr;
  std::mutex lock;  // the fields below
  std::condition_variable wake;
  bool exited = false;
  unsigned sends = 0;
  unsigned posts = 0;  // messages posted to the mailbox, for Await
  std::deque<std::function<void()>> calls;
  unsigned callsQueued = 0;
  unsigned callsDone = 0;
  bool stepPending = false;
  bool endDelivered = false;
  JobProgress latest;
  JobResult result;
};

namespace {

// The mailbox window's own messages (wParam: the run's generation).
constexpr UINT kMsgStep = WM_USER + 1;
constexpr UINT kMsgEnd = WM_USER + 2;
constexpr UINT kMsgCall = WM_USER + 3;
// Sent: lParam the work's report (a std::function<void()>), valid during
// the send.
constexpr UINT kMsgReport = WM_USER + 4;

// How long Stop waits before it looks again for what other threads send:
// the job's own sends and its end wake it at once, so this only covers a
// send the job does not announce.
constexpr auto kSendLook = std::chrono::milliseconds(10);

std::atomic<ThreadFaultHandler> g_faultHandler{nullptr};

void ReportThreadFault(const char* what) {
  if (ThreadFaultHandler handler = g_faultHandler.load()) {
    handler(what);
    return;
  }
  std::fprintf(stderr, "toolkit: %s called off the window's thread\n", what);
  std::abort();
}

}  // namespace

void SetThreadFaultHandler(ThreadFaultHandler handler) { g_faultHandler = handler; }

void WindowThread::Check(const char* what) const {
  if (!Current()) ReportThreadFault(what);
}

// The hidden window through which a job's thread reaches the thread that
// started it. Each library has its own copy of the toolkit, so the class
// name carries this copy's address: a copy never receives another's
// messages, nor outlives its code in a window procedure.
struct JobMailbox {
  static const std::u16string& ClassName() {
    static const std::u16string name = [] {
      const std::string hex = std::to_string(reinterpret_cast<std::uintptr_t>(&Proc));
      return u"VelmarJobMailbox" + std::u16string(hex.begin(), hex.end());
    }();
    return name;
  }

  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kMsgReport) {
      // Run as a send to the window would be, whatever became of the run.
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 0;
    }
    if (msg == kMsgStep || msg == kMsgEnd || msg == kMsgCall) {
      if (auto* job = reinterpret_cast<Job*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        if (msg == kMsgCall) job->RunCall(static_cast<unsigned>(wParam));
        else job->Deliver(msg == kMsgEnd, static_cast<unsigned>(wParam));
      }
      return 0;
    }
    // A window that closes what it finds by title never closes this one.
    if (msg == WM_CLOSE) return 0;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  static HWND Make(Job* job) {
    static std::once_flag registered;
    std::call_once(registered, [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = ClassName().c_str();
      ::RegisterClassW(&wc);
    });
    HWND hwnd = ::CreateWindowExW(0, ClassName().c_str(), u"VelmarJobMailbox", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, nullptr, nullptr);
    if (hwnd) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(job));
    return hwnd;
  }
};

void JobContext::Ask(std::atomic<bool>& flag) {
  flag = true;
  m_any = true;
}

bool JobContext::Step(int index, int total, int stage) {
  if (Stopping()) return false;
  if (stage != m_paceStage) {
    m_pace.Reset();
    m_paceStage = stage;
  }
  if (!m_pace.Due(index, total)) return true;
  m_job->Hand(static_cast<JobRun&>(*this), JobProgress{stage, index, total});
  return !Stopping();
}

void JobContext::Sending() {
  auto& run = static_cast<JobRun&>(*this);
  {
    std::lock_guard lock(run.lock);
    ++run.sends;
  }
  run.wake.notify_all();
}

bool JobContext::Report(const std::function<void()>& report) {
  auto& run = static_cast<JobRun&>(*this);
  if (!run.mailbox) return false;
  Sending();
  ::SendMessageW(run.mailbox, kMsgReport, run.generation, reinterpret_cast<LPARAM>(&report));
  return true;
}

_MEC_ERROR JobContext::Fail(_MEC_ERROR code, const char16_t* reasonKey) {
  m_failCode = code;
  m_reason = reasonKey;
  return code;
}

Job::~Job() {
  Stop();
  if (m_mailbox) {
    ::SetWindowLongPtrW(m_mailbox, GWLP_USERDATA, 0);
    ::DestroyWindow(m_mailbox);
  }
}

void Job::OnProgress(std::function<void(const JobProgress&)> progress) { m_onProgress = std::move(progress); }

void Job::OnEnd(std::function<void(const JobResult&)> end) { m_onEnd = std::move(end); }

void Job::CheckThread(const char* what) const {
  if (m_owner != velmar::ThreadId{} && velmar::CurrentThread() != m_owner) ReportThreadFault(what);
}

bool Job::Start(Work work) {
  if (m_onProgress || m_onEnd) CheckThread("Job::Start");
  if (Running()) return false;
  Reap();
  if (m_current) {
    // The last work has ended; its thread is over but for its return.
    if (m_current->thread.Joinable()) m_current->thread.Join();
    SetCurrent(nullptr);
  }
  m_owner = velmar::CurrentThread();
  if ((m_onProgress || m_onEnd) && !m_mailbox) m_mailbox = JobMailbox::Make(this);
  auto run = std::make_shared<JobRun>();
  run->m_job = this;
  run->generation = ++m_generation;
  run->mailbox = m_mailbox;
  SetCurrent(run);
  auto body = [run, work = std::move(work)] {
    _MEC_ERROR code = MEC_ERROR_SUCCESS;
    try {
      code = work(*run);
    } catch (...) {
      // A work that throws has failed; the window learns it as any failure.
      code = MEC_ERROR_FAILURE;
    }
    JobResult result;
    if (run->m_failCode != MEC_ERROR_SUCCESS && code == MEC_ERROR_SUCCESS) code = run->m_failCode;
    result.code = code;
    result.reason = run->m_reason;
    if (run->CancelAsked()) result.end = JobResult::End::Cancelled;
    else if (code != MEC_ERROR_SUCCESS || result.reason) result.end = JobResult::End::Failed;
    run->m_workEnded = true;
    const bool deliver = !run->m_stop;
    {
      std::lock_guard lock(run->lock);
      run->result = result;
    }
    // Posted before the run counts as exited, so a Stop that returns has
    // either seen it go or makes the mailbox drop it by its generation.
    if (deliver && run->mailbox) ::PostMessageW(run->mailbox, kMsgEnd, run->generation, 0);
    {
      std::lock_guard lock(run->lock);
      ++run->posts;
      run->exited = true;
    }
    run->wake.notify_all();
  };
  // A thread the system does not give leaves the job as never started; the
  // failure goes to the caller.
  try {
    run->thread = velmar::Thread(std::move(body));
  } catch (...) {
    SetCurrent(nullptr);
    throw;
  }
  return true;
}

void Job::Cancel() {
  std::lock_guard lock(m_currentLock);
  if (m_current) m_current->Ask(m_current->m_cancel);
}

bool Job::CancelAsked() const {
  std::lock_guard lock(m_currentLock);
  return m_current && m_current->CancelAsked();
}

void Job::SetCurrent(std::shared_ptr<JobRun> run) {
  std::lock_guard lock(m_currentLock);
  m_current = std::move(run);
}

bool Job::Running() const { return m_current && !m_current->m_workEnded.load(); }

bool Job::Ended() const { return m_current && m_current->m_workEnded.load(); }

bool Job::OnJobThread() const {
  return m_current && m_current->thread.Id() == velmar::CurrentThread();
}

void Job::WaitFor(JobRun& run) {
  std::unique_lock lock(run.lock);
  while (!run.exited) {
    const unsigned seen = run.sends;
    lock.unlock();
    // The job may be sending to a window of this thread: the peek takes
    // such sends, so neither side waits for the other.
    MSG m;
    ::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    // A work that waits for a call on this thread gets it (a stopped one
    // no longer waits, and its calls are dropped).
    while (run.mailbox && ::PeekMessageW(&m, run.mailbox, kMsgCall, kMsgCall, PM_REMOVE)) ::DispatchMessageW(&m);
    lock.lock();
    run.wake.wait_for(lock, kSendLook, [&] { return run.exited || run.sends != seen; });
  }
}

void Job::Stop() {
  if (m_onProgress || m_onEnd) CheckThread("Job::Stop");
  if (OnJobThread()) {
    ReportThreadFault("Job::Stop from the job's own thread");
    return;
  }
  // What this thread takes while it waits may let the job go (a report
  // whose end of the window's run abandons it) or start it again: whatever
  // that leaves is stopped and joined as well, until nothing is left, and no
  // thread is joined twice.
  while (m_current || !m_abandoned.empty()) {
    // Nothing queued for the window is delivered from here on.
    ++m_generation;
    std::vector<std::shared_ptr<JobRun>> runs = std::move(m_abandoned);
    m_abandoned.clear();
    const std::shared_ptr<JobRun> current = m_current;
    if (current) runs.push_back(current);
    for (auto& run : runs) {
      AskToStop(*run);
      WaitFor(*run);
      if (run->thread.Joinable()) run->thread.Join();
    }
    if (m_current == current) SetCurrent(nullptr);
  }
  ++m_generation;
}

void Job::Wait() {
  CheckThread("Job::Wait");
  if (!m_current || OnJobThread()) return;
  // What this thread takes meanwhile may let the job go: the run is held.
  const std::shared_ptr<JobRun> run = m_current;
  WaitFor(*run);
  if (run->thread.Joinable()) run->thread.Join();
}

void Job::Abandon() {
  if (m_onProgress || m_onEnd) CheckThread("Job::Abandon");
  if (!m_current) return;
  ++m_generation;
  AskToStop(*m_current);
  m_abandoned.push_back(m_current);
  SetCurrent(nullptr);
  Reap();
}

void Job::Reap() {
  for (auto it = m_abandoned.begin(); it != m_abandoned.end();) {
    bool exited;
    {
      std::lock_guard lock((*it)->lock);
      exited = (*it)->exited;
    }
    if (exited) {
      // A Stop may have joined it already (it was let go while Stop waited).
      if ((*it)->thread.Joinable()) (*it)->thread.Join();
      it = m_abandoned.erase(it);
    } else {
      ++it;
    }
  }
}

void Job::AskToStop(JobRun& run) {
  run.Ask(run.m_stop);
  // Taken and let go, so a work about to wait for a call sees the flag.
  { std::lock_guard lock(run.lock); }
  run.wake.notify_all();
}

bool Job::CallOnWindow(JobContext& context, std::function<void()> call, bool wait) {
  auto& run = static_cast<JobRun&>(context);
  if (!run.mailbox || run.m_stop) return false;
  unsigned ticket;
  {
    std::lock_guard lock(run.lock);
    run.calls.push_back(std::move(call));
    ticket = ++run.callsQueued;
  }
  ::PostMessageW(run.mailbox, kMsgCall, run.generation, 0);
  {
    std::lock_guard lock(run.lock);
    ++run.posts;
  }
  run.wake.notify_all();
  if (!wait) return true;
  std::unique_lock lock(run.lock);
  run.wake.wait(lock, [&] { return run.callsDone >= ticket || run.m_stop.load(); });
  return run.callsDone >= ticket;
}

void Job::RunCall(unsigned generation) {
  CheckThread("a job's call");
  if (!m_current || generation != m_generation.load() || m_current->generation != generation) return;
  std::shared_ptr<JobRun> run = m_current;
  std::function<void()> call;
  {
    std::lock_guard lock(run->lock);
    if (run->calls.empty()) return;
    call = std::move(run->calls.front());
    run->calls.pop_front();
  }
  call();
  {
    std::lock_guard lock(run->lock);
    ++run->callsDone;
  }
  run->wake.notify_all();
}

void Job::Await() {
  CheckThread("Job::Await");
  const std::shared_ptr<JobRun> run = m_current;
  if (!run || OnJobThread()) return;
  int quitCode = 0;
  bool quit = false;
  for (;;) {
    unsigned seen, seenSends;
    {
      std::lock_guard lock(run->lock);
      seen = run->posts;
      seenSends = run->sends;
    }
    MSG m;
    // A quit taken by a peek is posted again once the job is over.
    auto take = [&](HWND hwnd, UINT from, UINT to) {
      while (::PeekMessageW(&m, hwnd, from, to, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          quit = true;
          quitCode = static_cast<int>(m.wParam);
          return;
        }
        ::DispatchMessageW(&m);
        if (m_current != run) return;
      }
    };
    if (run->mailbox) take(run->mailbox, 0, 0);
    if (m_current == run) take(nullptr, WM_PAINT, WM_PAINT);
    // Stopped from a send meanwhile, or the end's delegate started the next
    // work: this run is no longer the one to wait for.
    if (m_current != run) break;
    std::unique_lock lock(run->lock);
    if (run->exited && (run->endDelivered || !run->mailbox || run->m_stop)) break;
    run->wake.wait_for(lock, kSendLook, [&] { return run->posts != seen || run->sends != seenSends; });
  }
  if (m_current == run && run->thread.Joinable()) {
    WaitFor(*run);
    run->thread.Join();
  }
  if (quit) ::PostQuitMessage(quitCode);
}

void Job::Paced(JobContext&, const JobProgress&) {}

void Job::Hand(JobRun& run, const JobProgress& progress) {
  if (m_onProgress && run.mailbox) {
    bool post;
    {
      std::lock_guard lock(run.lock);
      run.latest = progress;
      // One step waits in the window's queue at most: a later one replaces
      // its figures, so a slow window never falls behind the job.
      post = !run.stepPending;
      run.stepPending = true;
    }
    if (post) {
      ::PostMessageW(run.mailbox, kMsgStep, run.generation, 0);
      {
        std::lock_guard lock(run.lock);
        ++run.posts;
      }
      run.wake.notify_all();
    }
  }
  Paced(run, progress);
}

void Job::Deliver(bool end, unsigned generation) {
  CheckThread("a job's delegate");
  if (!m_current || generation != m_generation.load() || m_current->generation != generation) return;
  std::shared_ptr<JobRun> run = m_current;
  if (!end) {
    JobProgress progress;
    {
      std::lock_guard lock(run->lock);
      if (!run->stepPending) return;
      run->stepPending = false;
      progress = run->latest;
    }
    if (m_onProgress) m_onProgress(progress);
    return;
  }
  JobResult result;
  {
    std::lock_guard lock(run->lock);
    if (run->endDelivered) return;
    run->endDelivered = true;
    result = run->result;
  }
  // The delegate may start the next work, which replaces the run, or let
  // the job go: it runs from a copy, and nothing of the job is used after.
  if (m_onEnd) {
    auto onEnd = m_onEnd;
    onEnd(result);
  }
}

}  // namespace toolkit
