#include "ui/toolkit/BatchJob.h"

#include <exception>
#include <memory>

namespace toolkit {

// The window's box as the loop on the job's thread sees it: each call is
// made on the window's thread, in order; the question whether the user
// cancelled waits for the box's answer there.
class BatchJob::WindowSideBox final : public IBatchBox {
 public:
  WindowSideBox(BatchJob& job, JobContext& context, IBatchBox* box) : job_(job), context_(context), box_(box) {}
  void Open(int total) override {
    if (box_) job_.CallOnWindow(context_, [box = box_, total] { box->Open(total); }, false);
  }
  void Step(int done) override {
    if (box_) job_.CallOnWindow(context_, [box = box_, done] { box->Step(done); }, false);
  }
  void Close() override {
    if (box_) job_.CallOnWindow(context_, [box = box_] { box->Close(); }, false);
  }
  bool Cancelled() override {
    // Without a box nothing but the job's own cancel or stop ends a batch.
    if (context_.Stopping() || !box_) return context_.Stopping();
    bool cancelled = false;
    if (!job_.CallOnWindow(context_, [&] { cancelled = box_->Cancelled(); }, true)) return true;
    if (cancelled) job_.Cancel();
    return cancelled || context_.Stopping();
  }

 private:
  BatchJob& job_;
  JobContext& context_;
  IBatchBox* box_;
};

BatchCounts BatchJob::Run(IBatchBox* box, int total, std::function<BatchStep(int index)> step, CancelPoll poll) {
  struct Outcome {
    BatchCounts counts;
    std::exception_ptr failure;
  };
  auto outcome = std::make_shared<Outcome>();
  // The end's delegate gives the job its window, through which the box's
  // calls come back to this thread.
  OnEnd([](const JobResult&) {});
  const bool started = Start([this, outcome, box, total, poll, step = std::move(step)](JobContext& context) {
    WindowSideBox side(*this, context, box);
    m_stepContext = &context;
    try {
      outcome->counts = BatchRun(&side, total, step, poll);
    } catch (...) {
      outcome->failure = std::current_exception();
    }
    m_stepContext = nullptr;
    return MEC_ERROR_SUCCESS;
  });
  if (!started) {
    // One batch at a time: a second one never starts halfway through.
    outcome->counts.cancelled = true;
    return outcome->counts;
  }
  Await();
  if (outcome->failure) std::rethrow_exception(outcome->failure);
  return outcome->counts;
}

bool BatchJob::OnWindow(const std::function<void()>& call) {
  return m_stepContext && CallOnWindow(*m_stepContext, call, true);
}

}  // namespace toolkit
