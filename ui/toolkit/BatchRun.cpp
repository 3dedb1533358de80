/*
 * Feeds record numbers to `step` one by one, turns each answer into a count or an ending, and
 * keeps the box, if there is one, in pace.
 */
#include "ui/toolkit/BatchRun.h"

namespace toolkit {

BatchCounts BatchRun(IBatchBox* box, int total, const std::function<BatchStep(int index)>& step, CancelPoll poll) {
  BatchCounts counts;
  const bool after = poll == CancelPoll::AfterEach;
  if (box) box->Open(total);
  for (int index = 0; index < total; ++index) {
    if (!after && box && box->Cancelled()) {
      counts.cancelled = true;
      break;
    }
    const BatchStep result = step(index);
    if (result == BatchStep::End) break;
    if (result == BatchStep::Abort) {
      counts.stopped = true;
      break;
    }
    if (result == BatchStep::Stop || result == BatchStep::LinkLost) {
      (result == BatchStep::Stop ? counts.stopped : counts.linkLost) = true;
      if (box && result == BatchStep::LinkLost && counts.handled() == 0) box->Close();
      else if (box) box->Step(total);
      return counts;
    }
    ++(result == BatchStep::Done ? counts.done : result == BatchStep::Refused ? counts.refused : counts.skipped);
    if (after && box && box->Cancelled()) {
      counts.cancelled = true;
      break;
    }
    if (box) box->Step(counts.handled());
  }
  // With AfterEach a full run has already stepped the box to its total, where it closes itself, so
  // no Close follows. A cancel after record 3 of 3 also leaves handled() at 3, but that step was
  // not shown, so the box still needs its Close.
  const bool atTotal = !counts.cancelled && !counts.stopped && counts.handled() == total;
  if (box && !(after && atTotal)) box->Close();
  return counts;
}

}  // namespace toolkit
