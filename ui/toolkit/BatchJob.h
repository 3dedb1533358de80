#pragma once
// BatchJob: a BatchRun whose records are handled on a job's thread. The
// window's thread stays with the box: it opens it, steps it, asks it whether
// the user cancelled and closes it, each when the loop on the job's thread
// comes to it, so the box and the counts follow BatchRun's rules exactly.
// Meanwhile the window's thread paints and takes what other threads send
// it, and takes no command (input waits in its queue, as behind a modal
// box), so no command of the window runs halfway through the batch.
//
// A step sees only what the batch was handed before it started (the stores,
// the device adapter, a source read beforehand); what the window shows
// after is done once Run has returned.
//
//   toolkit::NoticesBatchBox box(Notices(), text, caption, operation);
//   const toolkit::BatchCounts counts = m_batch.Run(&box, total, [&](int i) { return StoreOne(items[i]); });
#include <functional>

#include "ui/toolkit/BatchRun.h"
#include "ui/toolkit/Job.h"

namespace toolkit {

class BatchJob final : public Job {
 public:
  BatchJob() = default;
  ~BatchJob() override { Stop(); }

  // Runs `step` for record 0, 1, … `total` - 1 as BatchRun does, each on the
  // job's thread, and returns the counts once the batch has ended. `box`
  // (may be null) is only ever touched on this thread. The box's Cancel, or
  // the job's, ends the batch before its next record; a Stop (the window
  // closing) too. A step that throws ends the batch: its exception comes
  // out here, after the box calls made before it.
  BatchCounts Run(IBatchBox* box, int total, std::function<BatchStep(int index)> step,
                  CancelPoll poll = CancelPoll::BeforeEach);
  // From a step, on the job's thread: runs `call` on the window's thread in
  // order with the box's calls and waits for it (a notice the user answers
  // before the batch goes on). False when the batch was stopped first and
  // the call never ran.
  bool OnWindow(const std::function<void()>& call);

 private:
  class WindowSideBox;
  // The running batch's context, set and read on the job's thread only.
  JobContext* m_stepContext = nullptr;
};

}  // namespace toolkit
