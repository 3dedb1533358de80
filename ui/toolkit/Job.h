#pragma once
// Job: the one base of a window's long operations (a load, a send, an
// export, an import, a restore, a transfer). The work runs on a thread the
// job owns and sees only its JobContext: it reports each step, asks whether
// it should stop, and ends with a result code. What the window learns comes
// back on the thread that started the job, never from the job's thread,
// through one channel: the paced progress (OnProgress) and the end with its
// result and error (OnEnd), each a delegate the window sets before Start,
// and what a step carries beyond its count (JobContext::Report, which a
// derived job wraps in a typed delegate, as the SMS send job's OnStep); the
// window asks the work to end with Cancel. A job's thread touches no window
// member; it may post to windows, and a send from it is answered while the
// window's thread waits in Stop.
//
//   m_send.OnProgress([this](const toolkit::JobProgress& p) { ShowCount(p.index + 1, p.total); });
//   m_send.OnEnd([this](const toolkit::JobResult& r) { SendEnded(r); });
//   m_send.Start([plan = m_model.SendPlan()](toolkit::JobContext& job) {
//     for (int i = 0; i < plan.Size(); ++i) {
//       if (!job.Step(i, plan.Size())) break;
//       const _MEC_ERROR rc = SendOne(plan[i]);
//       if (rc != MEC_ERROR_SUCCESS) return job.Fail(rc, MecErrorReasonKey(rc));
//     }
//     return MEC_ERROR_SUCCESS;
//   });
//
// Cancel (the user's Escape) asks the work to end at its next step; the end
// still comes, as a cancelled one. Stop asks it to end and waits for its
// thread while the window's thread goes on taking what other threads send
// it; a stopped job delivers nothing more. Abandon lets a job go at once
// (its phone calls may hang until their time-outs once the link is lost):
// it delivers nothing more, no longer counts as running, and its thread is
// joined later. A derived job whose work uses its own members calls Stop in
// its destructor, before those members go.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "device/types/MecTypes.h"
#include "platform/core/thread.h"
#include "platform/core/types.h"
#include "ui/toolkit/ProgressPace.h"

namespace toolkit {

class Job;
struct JobRun;

// A step of the work: record `index` (from 0) of `total`, of part `stage`
// (a store, a mailbox: each part's first step is shown at once).
struct JobProgress {
  int stage = 0;
  int index = 0;
  int total = 0;
};

// How a job ended: `code` is the work's result (MEC_ERROR_SUCCESS, or the
// device layer's result that stopped it), `reason` a language key that says
// why it failed, when the work gave one.
struct JobResult {
  enum class End { Done, Failed, Cancelled };
  End end = End::Done;
  _MEC_ERROR code = MEC_ERROR_SUCCESS;
  const char16_t* reason = nullptr;
  bool Done() const { return end == End::Done; }
};

// What the work sees of its job, on the job's thread.
class JobContext {
 public:
  virtual ~JobContext() = default;
  // Step `index` of `total` done: the progress goes to the window when it is
  // due (the first step, then at most one every 100 ms, always the last).
  // False once the job is asked to stop or cancelled.
  bool Step(int index, int total, int stage = 0);
  // Whether the job has been asked to stop, to cancel or was let go.
  bool Stopping() const { return m_stop.load() || m_cancel.load(); }
  bool CancelAsked() const { return m_cancel.load(); }
  // Whether the window stopped the job or let it go: nothing it reports
  // reaches the window any more.
  bool StopAsked() const { return m_stop.load(); }
  // Set once the job should end, for callees that take a flag.
  const std::atomic<bool>& StopFlag() const { return m_any; }
  // The work failed with `code` for the reason `reasonKey`; returns `code`,
  // so the work may end with `return job.Fail(rc, key);`.
  _MEC_ERROR Fail(_MEC_ERROR code, const char16_t* reasonKey);
  // The work is over and what follows only reports it: from here the job no
  // longer counts as running (Stop still waits for the thread).
  void Finish() { m_workEnded = true; }
  // The work is about to send to a window: a Stop that waits on the
  // window's thread wakes at once to take the send.
  void Sending();
  // Hands `report` to the window's thread and waits until it has run there:
  // what a step carries beyond its count (a receiver's result the window
  // files and shows, a question it answers). It is taken as a send is:
  // while the window's thread waits in a modal box, in Await or in Stop, so
  // a report handed on as the window closes still reaches it. False, and
  // nothing run, when the job has no window (no delegate set before Start).
  bool Report(const std::function<void()>& report);

 protected:
  JobContext() = default;

 private:
  friend class Job;
  friend struct JobRun;
  void Ask(std::atomic<bool>& flag);

  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_any{false};
  std::atomic<bool> m_workEnded{false};
  std::atomic<const char16_t*> m_reason{nullptr};
  std::atomic<_MEC_ERROR> m_failCode{MEC_ERROR_SUCCESS};
  // On the job's thread only.
  ProgressPace m_pace;
  int m_paceStage = 0;
  Job* m_job = nullptr;
};

// A failed check that the window's thread calls: `what` names the call.
// By default the process ends with a message (the fault would otherwise
// corrupt a window); the tests set a handler that records it.
using ThreadFaultHandler = void (*)(const char* what);
void SetThreadFaultHandler(ThreadFaultHandler handler);

// The thread a window belongs to, for the assert in its members that the
// job's thread must not call: Check reports a call from any other thread.
class WindowThread {
 public:
  WindowThread() : m_id(velmar::CurrentThread()) {}
  // The thread of the next Check is the window's (set on its thread).
  void Adopt() { m_id = velmar::CurrentThread(); }
  bool Current() const { return velmar::CurrentThread() == m_id; }
  void Check(const char* what) const;

 private:
  velmar::ThreadId m_id;
};

class Job {
 public:
  using Work = std::function<_MEC_ERROR(JobContext&)>;

  Job() = default;
  virtual ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // The window's delegates, on the thread that starts the job; set them
  // before Start. The end's may start the next work or let the job go.
  void OnProgress(std::function<void(const JobProgress&)> progress);
  void OnEnd(std::function<void(const JobResult&)> end);

  // Runs `work` on a thread of the job's own. False, and nothing started,
  // while a work runs.
  bool Start(Work work);
  // Asks the running work to end at its next step; its end still comes, as
  // a cancelled one. Any thread may ask.
  void Cancel();
  // Whether the last work started has been asked to cancel.
  bool CancelAsked() const;
  // Asks the running work to end and waits for its thread, taking what
  // other threads send to this thread meanwhile; nothing more is delivered,
  // and the job reads as never started. A work let go before, or by a
  // report taken meanwhile (or started again by one), is stopped and joined
  // too: the job may be started again at once, whatever the order.
  void Stop();
  // Waits for the running work to end by itself, taking what other threads
  // send to this thread meanwhile; its end is delivered as usual.
  void Wait();
  // Lets the running work go without waiting: nothing more is delivered, it
  // no longer counts as running, and its thread is joined by a later
  // Start, Stop or the job's end.
  void Abandon();
  // Whether a work runs now.
  bool Running() const;
  // Whether the last work started has ended (true until the next Start).
  bool Ended() const;
  // Waits for the running work to end, delivering its progress, its calls
  // and its end as they come, painting and taking what other threads send;
  // everything else posted to this thread (input, commands) waits in its
  // queue, so no command of the window runs halfway through the job's.
  // Returns once the end was delivered, or the job was stopped or let go
  // meanwhile.
  void Await();

 protected:
  // A step due for the window, on the job's thread, after it went to
  // OnProgress: a job that shows its progress elsewhere as well (the host's
  // wait window) adds that here.
  virtual void Paced(JobContext& context, const JobProgress& progress);
  // Whether the job's thread is the calling one.
  bool OnJobThread() const;
  // From the work: runs `call` on the window's thread, in order with what
  // the job delivered before; with `wait` the work waits until it has run.
  // False when the job was stopped or let go first (the call never runs)
  // or the job has no window (no delegate was set before Start).
  bool CallOnWindow(JobContext& context, std::function<void()> call, bool wait);

 private:
  friend class JobContext;
  friend struct JobMailbox;
  void Hand(JobRun& run, const JobProgress& progress);
  void Deliver(bool end, unsigned generation);
  void RunCall(unsigned generation);
  void AskToStop(JobRun& run);
  void Reap();
  void SetCurrent(std::shared_ptr<JobRun> run);
  void WaitFor(JobRun& run);
  void CheckThread(const char* what) const;

  std::function<void(const JobProgress&)> m_onProgress;
  std::function<void(const JobResult&)> m_onEnd;
  velmar::ThreadId m_owner;
  HWND m_mailbox = nullptr;
  std::atomic<unsigned> m_generation{0};
  // Replaced on the window's thread; Cancel reads it from any thread.
  mutable std::mutex m_currentLock;
  std::shared_ptr<JobRun> m_current;
  std::vector<std::shared_ptr<JobRun>> m_abandoned;
};

}  // namespace toolkit
