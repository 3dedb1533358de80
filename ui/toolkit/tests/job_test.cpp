// The job base: the window hears of a job only on its own thread, through
// paced progress and one end; a cancel during a step, a stop while the
// window closes, a job let go after a lost link and the derived load's
// texts and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/LoadJob.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

namespace {

using toolkit::Job;
using toolkit::JobContext;
using toolkit::JobProgress;
using toolkit::JobResult;

// Pumps this thread's queue until `done` holds; the bound is a safety net.
// Each look takes what other threads send (WaitMessage would sleep through
// a job that only sends).
template <class Pred>
bool PumpUntil(Pred done, std::chrono::seconds bound = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    else std::this_thread::yield();
  }
  return true;
}

// A latch the test opens for a work that waits in its step.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  bool entered = false;
  void Open() {
    std::lock_guard g(m);
    open = true;
    cv.notify_all();
  }
  // On the job's thread: waits until opened or the job should end (a
  // cancel sets no event of the test's, so the wait looks again now and
  // then).
  void Wait(const std::function<bool()>& stopping) {
    std::unique_lock g(m);
    entered = true;
    cv.notify_all();
    while (!open && !stopping()) cv.wait_for(g, std::chrono::milliseconds(5));
  }
  void Wait(JobContext& job) {
    Wait([&job] { return job.Stopping(); });
  }
  void WaitEntered() {
    std::unique_lock g(m);
    cv.wait(g, [&] { return entered; });
  }
  bool Entered() {
    std::lock_guard g(m);
    return entered;
  }
};

using JobTest = ThreadFaultsTest;

TEST_F(JobTest, ProgressAndEndComeOnTheStartingThreadPacedAndInOrder) {
  const std::thread::id window = std::this_thread::get_id();
  toolkit::WindowThread windowThread;
  Job job;
  std::vector<JobProgress> steps;
  std::optional<JobResult> end;
  std::thread::id workThread;
  job.OnProgress([&](const JobProgress& p) {
    windowThread.Check("progress");
    steps.push_back(p);
  });
  job.OnEnd([&](const JobResult& r) {
    windowThread.Check("end");
    EXPECT_FALSE(job.Running());
    end = r;
  });
  constexpr int kTotal = 20000;
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(job.Start([&](JobContext& c) {
    workThread = std::this_thread::get_id();
    for (int i = 0; i < kTotal; ++i)
      if (!c.Step(i, kTotal)) break;
    return MEC_ERROR_SUCCESS;
  }));
  EXPECT_FALSE(job.Start([](JobContext&) { return MEC_ERROR_SUCCESS; })) << "one work at a time";
  ASSERT_TRUE(PumpUntil([&] { return end.has_value(); }));
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_NE(workThread, window);
  EXPECT_TRUE(end->Done());
  EXPECT_EQ(end->code, MEC_ERROR_SUCCESS);
  EXPECT_TRUE(faults.empty());
  // Paced: the first step, at most one per interval, and the last.
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back().index, kTotal - 1);
  EXPECT_EQ(steps.back().total, kTotal);
  const auto intervals = took / toolkit::ProgressPace::kInterval;
  EXPECT_LE(static_cast<long>(steps.size()), intervals + 2) << "steps handed on unpaced";
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i].index, steps[i - 1].index);
  // Nothing more is delivered after the end.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(steps.back().index, kTotal - 1);
}

TEST_F(JobTest, CancelDuringAStepEndsItAsCancelledAndAnyThreadMayAsk) {
  Job job;
  Gate gate;
  std::optional<JobResult> end;
  job.OnEnd([&](const JobResult& r) { end = r; });
  int stepsAfter = 0;
  ASSERT_TRUE(job.Start([&](JobContext& c) {
    c.Step(0, 3);
    gate.Wait(c);
    for (int i = 1; i < 3; ++i)
      if (c.Step(i, 3)) ++stepsAfter;
    return MEC_ERROR_SUCCESS;
  }));
  gate.WaitEntered();
  // The wait window's Cancel may come from the thread of a progress box.
  std::thread([&] { job.Cancel(); }).join();
  EXPECT_TRUE(job.CancelAsked());
  ASSERT_TRUE(PumpUntil([&] { return end.has_value(); }));
  EXPECT_EQ(end->end, JobResult::End::Cancelled);
  EXPECT_FALSE(end->Done());
  EXPECT_EQ(stepsAfter, 0);
  EXPECT_TRUE(faults.empty());
}

TEST_F(JobTest, AFailureEndsWithItsDeviceResultAndReason) {
  // What a work hands back when the link is lost in its middle; a work that
  // throws ends as a failure as well, without taking the process down.
  struct Case {
    Job::Work work;
    _MEC_ERROR code;
    const char16_t* reason;
  } cases[] = {
      {[](JobContext& c) { return c.Fail(MEC_ERROR_COMM_FAILURE, u"UI_LOAD_WHY_LINK"); }, MEC_ERROR_COMM_FAILURE,
       u"UI_LOAD_WHY_LINK"},
      {[](JobContext&) { return MEC_ERROR_NOTHING_OBTAINED; }, MEC_ERROR_NOTHING_OBTAINED, nullptr},
      {[](JobContext&) -> _MEC_ERROR { throw 1; }, MEC_ERROR_FAILURE, nullptr},
  };
  for (auto& c : cases) {
    Job job;
    std::optional<JobResult> end;
    job.OnEnd([&](const JobResult& r) { end = r; });
    ASSERT_TRUE(job.Start(c.work));
    ASSERT_TRUE(PumpUntil([&] { return end.has_value(); }));
    EXPECT_EQ(end->end, JobResult::End::Failed);
    EXPECT_EQ(end->code, c.code);
    EXPECT_EQ(end->reason, c.reason);
  }
}

TEST_F(JobTest, AJobLetGoAfterALostLinkDeliversNothingAndTheNextOneRuns) {
  Job job;
  Gate hung;
  std::vector<int> ends;
  int current = 0;
  job.OnEnd([&](const JobResult& r) { ends.push_back(r.Done() ? current : -current); });
  current = 1;
  // The phone's call hangs until its time-out; the window gives up on it.
  ASSERT_TRUE(job.Start([&](JobContext& c) {
    hung.Wait(c);
    return MEC_ERROR_COMM_FAILURE;
  }));
  hung.WaitEntered();
  job.Abandon();
  EXPECT_FALSE(job.Running());
  current = 2;
  ASSERT_TRUE(job.Start([](JobContext&) { return MEC_ERROR_SUCCESS; }));
  ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
  EXPECT_EQ(ends, std::vector<int>{2});
  // The first job's end, when it finally comes, reaches no one.
  hung.Open();
  job.Stop();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(ends, std::vector<int>{2});
}

// A window whose run ends in a job's last report lets that very job go
// (Abandon) while the window's thread may be stopping it: the job starts
// again cleanly, without joining its thread twice. So does a job let go,
// stopped and started again in any order.
TEST_F(JobTest, AJobStoppedWhileItsOwnReportLetsItGoStartsAgain) {
  {
    Job job;
    job.OnEnd([](const JobResult&) {});
    bool reported = false;
    ASSERT_TRUE(job.Start([&](JobContext& c) {
      c.Report([&] {
        job.Abandon();
        reported = true;
      });
      return MEC_ERROR_SUCCESS;
    }));
    // The report is sent to this thread, which takes it only in the Stop.
    job.Stop();
    EXPECT_TRUE(reported);
    EXPECT_FALSE(job.Running());
    bool ran = false;
    EXPECT_NO_THROW(EXPECT_TRUE(job.Start([&](JobContext&) {
      ran = true;
      return MEC_ERROR_SUCCESS;
    })));
    job.Wait();
    EXPECT_TRUE(ran);
  }
  std::vector<char> order{'L', 'S', 'T'};  // let go, stop, start
  do {
    SCOPED_TRACE(std::string(order.begin(), order.end()));
    Job job;
    int ends = 0;
    job.OnEnd([&](const JobResult&) { ++ends; });
    Gate hung;
    auto waiting = [&](JobContext& c) {
      hung.Wait(c);
      return MEC_ERROR_SUCCESS;
    };
    ASSERT_TRUE(job.Start(waiting));
    for (char step : order) {
      if (step == 'L') job.Abandon();
      if (step == 'S') job.Stop();
      // Refused while the first work runs, taken once it was let go or stopped.
      if (step == 'T') EXPECT_NO_THROW(EXPECT_EQ(job.Start(waiting), order.front() != 'T'));
    }
    hung.Open();
    bool ran = false;
    job.Stop();
    EXPECT_NO_THROW(EXPECT_TRUE(job.Start([&](JobContext&) {
      ran = true;
      return MEC_ERROR_SUCCESS;
    })));
    ASSERT_TRUE(PumpUntil([&] { return ends == 1; }));
    EXPECT_TRUE(ran);
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_TRUE(faults.empty());
}

// A window whose job sends to it on every step, and which stops the job
// while it closes.
struct Closing {
  Job job;
  HWND hwnd = nullptr;
  std::atomic<int> received{0};
  int endsSeen = 0;
  toolkit::WindowThread thread;

  static LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<Closing*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && msg == WM_APP) {
      self->thread.Check("Closing::WM_APP");
      return ++self->received;
    }
    if (self && msg == WM_DESTROY) self->job.Stop();
    return DefWindowProcW(h, msg, w, l);
  }
};

TEST_F(JobTest, StopWhileTheWindowClosesTakesTheJobsSendsAndEndsIt) {
  Closing window;
  window.hwnd = MakeTestWindow(u"JobTestClosing", Closing::Proc, u"Closing");
  ASSERT_NE(window.hwnd, nullptr);
  SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&window));
  window.job.OnEnd([&](const JobResult&) { ++window.endsSeen; });
  std::atomic<bool> sending{false};
  const HWND target = window.hwnd;
  ASSERT_TRUE(window.job.Start([&, target](JobContext& c) {
    // Sends until told to stop: the window's thread must take them while it
    // waits, or both threads wait for ever.
    while (!c.Stopping()) {
      c.Sending();
      SendMessageW(target, WM_APP, 0, 0);
      sending = true;
    }
    return MEC_ERROR_SUCCESS;
  }));
  ASSERT_TRUE(PumpUntil([&] { return sending.load(); }));
  DestroyWindow(window.hwnd);
  EXPECT_FALSE(window.job.Running());
  EXPECT_GT(window.received.load(), 0);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(window.endsSeen, 0) << "a stopped job delivers nothing";
  EXPECT_TRUE(faults.empty());
}

TEST_F(JobTest, TheThreadAssertCatchesAWindowMemberCalledFromTheJob) {
  toolkit::WindowThread windowThread;
  Job job;
  bool ended = false;
  job.OnEnd([&](const JobResult&) {
    windowThread.Check("Window::OnEnd");
    ended = true;
  });
  ASSERT_TRUE(job.Start([&](JobContext&) {
    // The fault this guards against: a window's member called directly.
    windowThread.Check("Window::ShowCount");
    return MEC_ERROR_SUCCESS;
  }));
  ASSERT_TRUE(PumpUntil([&] { return ended; }));
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], "Window::ShowCount");
  // A job with delegates is driven from the thread that started it only.
  std::thread([&] { job.Stop(); }).join();
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[1], "Job::Stop");
}

// A work that waits for a call on the window's thread: a Wait there runs
// the call; a Stop (the window closing) drops it and frees the work, so
// neither thread waits for the other.
class CallingJob final : public Job {
 public:
  ~CallingJob() override { Stop(); }
  using Job::CallOnWindow;
};

TEST_F(JobTest, AWorkWaitingForACallOnTheWindowGetsItInAWaitAndIsFreedByAStop) {
  toolkit::WindowThread windowThread;
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "wait");
    CallingJob job;
    job.OnEnd([](const JobResult&) {});
    std::atomic<bool> asking{false};
    std::atomic<int> answered{-1};
    int ran = 0;
    ASSERT_TRUE(job.Start([&](JobContext& c) {
      asking = true;
      answered = job.CallOnWindow(c, [&] {
        windowThread.Check("the job's call");
        ++ran;
      }, true);
      return MEC_ERROR_SUCCESS;
    }));
    while (!asking) std::this_thread::yield();
    if (stop) job.Stop();
    else job.Wait();
    EXPECT_EQ(answered.load(), stop ? 0 : 1);
    EXPECT_EQ(ran, stop ? 0 : 1);
  }
  EXPECT_TRUE(faults.empty());
}

// A report is taken as a send is: in a Wait, and in a Stop too (a send
// job's receiver sent as the window closes is still filed), each on the
// window's thread and in the order the work made them; a job without a
// window has nowhere to report.
TEST_F(JobTest, AReportRunsOnTheWindowsThreadInAWaitAndInAStop) {
  toolkit::WindowThread windowThread;
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "wait");
    Job job;
    job.OnEnd([](const JobResult&) {});
    std::vector<int> reported;
    std::atomic<int> handed{0};
    ASSERT_TRUE(job.Start([&](JobContext& c) {
      for (int i = 0; i < 3; ++i) {
        handed += c.Report([&, i] {
          windowThread.Check("the job's report");
          reported.push_back(i);
        });
      }
      return MEC_ERROR_SUCCESS;
    }));
    if (stop) job.Stop();
    else job.Wait();
    EXPECT_EQ(handed.load(), 3);
    EXPECT_EQ(reported, (std::vector<int>{0, 1, 2}));
  }
  Job silent;
  std::atomic<int> answered{-1};
  ASSERT_TRUE(silent.Start([&](JobContext& c) {
    answered = c.Report([] {});
    return MEC_ERROR_SUCCESS;
  }));
  silent.Stop();
  EXPECT_EQ(answered.load(), 0) << "no delegate, no window to report to";
  EXPECT_TRUE(faults.empty());
}

// The load's form: a cancel still closes the wait window and delivers the
// end; a stop delivers nothing; a quiet load, which no window waits for,
// delivers its end and leaves the wait window (another load's) alone.
class GatedLoad final : public toolkit::LoadJob {
 public:
  // What the window notes of the end its delegate takes.
  static constexpr UINT kFinished = WM_APP + 7;
  explicit GatedLoad(Gate& gate) : m_gate(gate) {}
  ~GatedLoad() override { Stop(); }

 private:
  bool Read() override {
    Progress(0, 2);
    m_gate.Wait([this] { return Stopping(); });
    return Progress(1, 2);
  }
  Gate& m_gate;
};

std::map<HWND, std::vector<UINT>> g_seen;
LRESULT Recording(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_CLOSE || msg == toolkit::kMsgProcessText || msg == GatedLoad::kFinished) {
    g_seen[h].push_back(msg);
    return 1;
  }
  return DefWindowProcW(h, msg, w, l);
}

TEST_F(JobTest, ALoadCancelledClosesItsWaitWindowAndDeliversItsEndAStoppedOneNothing) {
  auto make = [](const char16_t* title) { return MakeTestWindow(u"JobTestRecording", Recording, title); };
  const HWND window = make(u"Pane");
  const HWND wait = make(u"Waiting for the phone");
  toolkit::SetLoadTexts({u"Waiting for the phone", u"Phone", u"SIM", u"SIM2"});
  enum class End { Cancel, Stop, QuietCancel };
  for (End end : {End::Cancel, End::Stop, End::QuietCancel}) {
    SCOPED_TRACE(end == End::Cancel ? "cancel" : end == End::Stop ? "stop" : "a quiet load cancelled");
    g_seen.clear();
    Gate gate;
    GatedLoad load(gate);
    load.OnEnd([window](const toolkit::JobResult&) { g_seen[window].push_back(GatedLoad::kFinished); });
    if (end == End::QuietCancel) load.StartQuiet();
    else load.Start(false, nullptr);
    // The load's progress text is sent to the wait window of this thread.
    ASSERT_TRUE(PumpUntil([&] { return gate.Entered(); }));
    EXPECT_TRUE(load.Running());
    if (end != End::Stop) {
      load.Cancel();
      ASSERT_TRUE(PumpUntil([&] { return !g_seen[window].empty(); }));
      EXPECT_EQ(load.TakeResult(), std::optional<bool>(false));
      EXPECT_TRUE(load.WasCancelled());
      if (end == End::Cancel) EXPECT_EQ(g_seen[wait], (std::vector<UINT>{toolkit::kMsgProcessText, WM_CLOSE}));
      else EXPECT_EQ(g_seen[wait], std::vector<UINT>{});
    } else {
      load.Stop();
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      EXPECT_TRUE(g_seen[window].empty());
      EXPECT_EQ(g_seen[wait], std::vector<UINT>{toolkit::kMsgProcessText});
      EXPECT_FALSE(load.WasCancelled());
    }
    EXPECT_FALSE(load.Running());
  }
  toolkit::SetLoadTexts({});
  DestroyWindow(window);
  DestroyWindow(wait);
}

}  // namespace
