// The batch loop against a box that records what the window would show,
// on the window's thread and as a job: the same box, the same counts; the
// job's steps off the window's thread, its box only on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "ui/toolkit/BatchJob.h"
#include "ui/toolkit/BatchRun.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

namespace {

using toolkit::BatchStep;

// Every call is checked to come from the thread that made the box (the
// window's); a cancel comes at a given poll, or once `cancel` is set.
class RecordingBox : public toolkit::IBatchBox {
 public:
  explicit RecordingBox(int cancelAtPoll = 0) : cancelAtPoll_(cancelAtPoll) {}
  void Open(int total) override {
    window_.Check("box Open");
    log += "open " + std::to_string(total) + ";";
  }
  void Step(int done) override {
    window_.Check("box Step");
    log += "step " + std::to_string(done) + ";";
  }
  bool Cancelled() override {
    window_.Check("box Cancelled");
    return ++polls_ == cancelAtPoll_ || cancel.load();
  }
  void Close() override {
    window_.Check("box Close");
    log += "close;";
  }
  std::string log;
  std::atomic<bool> cancel{false};

 private:
  toolkit::WindowThread window_;
  int cancelAtPoll_;
  int polls_ = 0;
};

using BatchRunTest = ThreadFaultsTest;

// A latch a step waits on until the test opens it.
struct StepGate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false, entered = false;
  void Wait() {
    std::unique_lock g(m);
    entered = true;
    cv.notify_all();
    cv.wait(g, [&] { return open; });
  }
  void WaitEntered() {
    std::unique_lock g(m);
    cv.wait(g, [&] { return entered; });
  }
  void Open() {
    std::lock_guard g(m);
    open = true;
    cv.notify_all();
  }
};

struct Case {
  const char* name;
  std::vector<BatchStep> steps;  // what record 0, 1, … give; End after these
  int cancelAtPoll;              // 0: never
  const char* box;
  int done, refused, skipped, ran;
  bool cancelled, stopped, linkLost;
  toolkit::CancelPoll poll = toolkit::CancelPoll::BeforeEach;
};

TEST_F(BatchRunTest, TheBoxAndTheCountsFollowHowTheBatchEndsOnTheWindowsThreadAndAsAJob) {
  using enum BatchStep;
  const Case cases[] = {
      // No poll after the last record: a Cancel then comes too late to count.
      {"all done", {Done, Done, Done}, 4, "open 3;step 1;step 2;step 3;close;", 3, 0, 0, 3, false, false, false},
      {"refused and skipped go on", {Refused, Done, Skipped}, 0, "open 3;step 1;step 2;step 3;close;", 1, 1, 1, 3,
       false, false, false},
      {"input ends early", {Done}, 0, "open 3;step 1;close;", 1, 0, 0, 2, false, false, false},
      {"cancelled before the second", {Done, Done, Done}, 2, "open 3;step 1;close;", 1, 0, 0, 1, true, false, false},
      {"cancelled before the first", {Done, Done, Done}, 1, "open 3;close;", 0, 0, 0, 0, true, false, false},
      {"a failure runs the box to its total", {Done, Stop, Done}, 0, "open 3;step 1;step 3;", 1, 0, 0, 2, false, true,
       false},
      {"a failure first still runs it to its total", {Stop, Done, Done}, 0, "open 3;step 3;", 0, 0, 0, 1, false,
       true, false},
      {"the link goes after one", {Done, LinkLost, Done}, 0, "open 3;step 1;step 3;", 1, 0, 0, 2, false, false, true},
      {"the link goes before any", {LinkLost, Done, Done}, 0, "open 3;close;", 0, 0, 0, 1, false, false, true},
      {"the link goes after one left out", {Skipped, LinkLost}, 0, "open 3;step 1;step 3;", 0, 0, 1, 2, false, false,
       true},
      {"an abort closes the box", {Done, Abort, Done}, 0, "open 3;step 1;close;", 1, 0, 0, 2, false, true, false},
      // Asked after each record: the one in hand is kept, its step not
      // shown; a box run to its total is left alone.
      {"after each: all done", {Done, Done, Done}, 0, "open 3;step 1;step 2;step 3;", 3, 0, 0, 3, false, false,
       false, toolkit::CancelPoll::AfterEach},
      {"after each: cancelled after the second", {Done, Refused, Done}, 2, "open 3;step 1;close;", 1, 1, 0, 2, true,
       false, false, toolkit::CancelPoll::AfterEach},
      {"after each: cancelled after the last", {Done, Done, Done}, 3, "open 3;step 1;step 2;close;", 3, 0, 0, 3, true,
       false, false, toolkit::CancelPoll::AfterEach},
      {"after each: an abort first", {Abort}, 0, "open 3;close;", 0, 0, 0, 1, false, true, false,
       toolkit::CancelPoll::AfterEach},
      {"after each: input ends early", {Done}, 0, "open 3;step 1;close;", 1, 0, 0, 2, false, false, false,
       toolkit::CancelPoll::AfterEach},
      {"after each: a failure runs the box to its total", {Done, Stop}, 0, "open 3;step 1;step 3;", 1, 0, 0, 2, false,
       true, false, toolkit::CancelPoll::AfterEach},
      {"after each: the link goes before any", {LinkLost}, 0, "open 3;close;", 0, 0, 0, 1, false, false, true,
       toolkit::CancelPoll::AfterEach},
  };
  const std::thread::id window = std::this_thread::get_id();
  toolkit::BatchJob job;
  for (bool asJob : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (asJob ? " (job)" : ""));
    RecordingBox box(c.cancelAtPoll);
    int ran = 0;
    auto step = [&](int index) {
      EXPECT_EQ(index, ran);
      EXPECT_EQ(std::this_thread::get_id() != window, asJob);
      ++ran;
      return static_cast<size_t>(index) < c.steps.size() ? c.steps[static_cast<size_t>(index)] : End;
    };
    const toolkit::BatchCounts counts =
        asJob ? job.Run(&box, 3, step, c.poll) : toolkit::BatchRun(&box, 3, step, c.poll);
    EXPECT_EQ(box.log, c.box);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(counts.done, c.done);
    EXPECT_EQ(counts.refused, c.refused);
    EXPECT_EQ(counts.skipped, c.skipped);
    EXPECT_EQ(counts.handled(), c.done + c.refused + c.skipped);
    EXPECT_EQ(counts.cancelled, c.cancelled);
    EXPECT_EQ(counts.stopped, c.stopped);
    EXPECT_EQ(counts.linkLost, c.linkLost);
  }
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST_F(BatchRunTest, WithoutABoxTheStepsStillRunAndCount) {
  int ran = 0;
  const toolkit::BatchCounts counts = toolkit::BatchRun(nullptr, 2, [&](int index) {
    ++ran;
    return index < 2 ? BatchStep::Done : BatchStep::End;
  });
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(counts.done, 2);
  EXPECT_FALSE(counts.cancelled);
}

TEST_F(BatchRunTest, ACancelDuringAStepKeepsTheRecordInHandAndEndsBeforeTheNext) {
  // The box's Cancel (the user's click) and the job's own (any thread) end
  // the batch alike: the record in hand is counted, no further one runs.
  for (bool byBox : {true, false}) {
    SCOPED_TRACE(byBox ? "the box's Cancel" : "the job's Cancel");
    toolkit::BatchJob job;
    RecordingBox box;
    StepGate gate;
    std::thread user([&] {
      gate.WaitEntered();
      if (byBox) box.cancel = true;
      else job.Cancel();
      gate.Open();
    });
    int ran = 0;
    const toolkit::BatchCounts counts = job.Run(&box, 4, [&](int index) {
      ++ran;
      if (index == 1) gate.Wait();
      return BatchStep::Done;
    });
    user.join();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(counts.done, 2);
    EXPECT_TRUE(counts.cancelled);
    EXPECT_EQ(box.log, "open 4;step 1;step 2;close;");
  }
  EXPECT_TRUE(faults.empty());
}

std::atomic<int> g_batchPainted{0};
int g_batchSent = 0, g_batchCommands = 0;
LRESULT BatchWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    ++g_batchPainted;
    return 0;
  }
  if (msg == WM_APP) return ++g_batchSent;
  if (msg == WM_COMMAND) return ++g_batchCommands;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(BatchRunTest, WhileAJobBatchRunsTheWindowPaintsAndAnswersButTakesNoCommand) {
  const HWND hwnd = MakeTestWindow(u"BatchJobTestWindow", BatchWindow, u"Batch", WS_POPUP | WS_VISIBLE);
  ASSERT_NE(hwnd, nullptr);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  g_batchPainted = g_batchSent = g_batchCommands = 0;
  // A command clicked before the batch waits until the batch is over.
  PostMessageW(hwnd, WM_COMMAND, 1, 0);
  toolkit::BatchJob job;
  RecordingBox box;
  std::vector<LRESULT> answers;
  const toolkit::BatchCounts counts = job.Run(&box, 2, [&](int) {
    // A repaint asked in the middle of the batch is drawn meanwhile.
    const int painted = g_batchPainted;
    InvalidateRect(hwnd, nullptr, FALSE);
    answers.push_back(SendMessageW(hwnd, WM_APP, 0, 0));
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_batchPainted == painted && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
    EXPECT_GT(g_batchPainted, painted) << "no repaint while the batch ran";
    return BatchStep::Done;
  });
  EXPECT_EQ(counts.done, 2);
  EXPECT_EQ(answers, (std::vector<LRESULT>{1, 2}));
  EXPECT_EQ(g_batchCommands, 0);
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(g_batchCommands, 1);
  DestroyWindow(hwnd);
}

TEST_F(BatchRunTest, AStepsNoticeComesOnTheWindowsThreadBetweenTheBoxsSteps) {
  toolkit::BatchJob job;
  RecordingBox box;
  toolkit::WindowThread window;
  const toolkit::BatchCounts counts = job.Run(&box, 3, [&](int index) {
    if (index != 1) return BatchStep::Done;
    // The user answers the notice before the batch goes on.
    EXPECT_TRUE(job.OnWindow([&] {
      window.Check("a step's notice");
      box.log += "notice;";
    }));
    return BatchStep::Refused;
  });
  EXPECT_EQ(counts.refused, 1);
  EXPECT_EQ(box.log, "open 3;step 1;notice;step 2;step 3;close;");
  EXPECT_TRUE(faults.empty());
}

TEST_F(BatchRunTest, AJobStepThatThrowsEndsTheBatchAndItsExceptionComesOutOnTheWindowsThread) {
  toolkit::BatchJob job;
  RecordingBox box;
  int ran = 0;
  EXPECT_THROW(job.Run(&box, 3,
                       [&](int index) {
                         ++ran;
                         if (index == 1) throw std::runtime_error("no contact");
                         return BatchStep::Done;
                       }),
               std::runtime_error);
  EXPECT_EQ(ran, 2);
  // The box is as the record before left it: the caller closes it.
  EXPECT_EQ(box.log, "open 3;step 1;");
  // The job serves the next batch.
  EXPECT_EQ(job.Run(nullptr, 1, [](int) { return BatchStep::Done; }).done, 1);
}

}  // namespace
