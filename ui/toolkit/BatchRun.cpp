#include "ui/toolkit/BatchRun.h"

namespace toolkit {

BatchCounts BatchRun(IBatchBox* box, int total, const std::function<BatchStep(int index)>& step) {
  BatchCounts counts;
  if (box) box->Open(total);
  for (int index = 0; index < total; ++index) {
    if (box && box->Cancelled()) {
      counts.cancelled = true;
      break;
    }
    const BatchStep result = step(index);
    if (result == BatchStep::End) break;
    if (result == BatchStep::Stop || result == BatchStep::LinkLost) {
      (result == BatchStep::Stop ? counts.stopped : counts.linkLost) = true;
      if (box && result == BatchStep::LinkLost && counts.handled() == 0) box->Close();
      else if (box) box->Step(total);
      return counts;
    }
    ++(result == BatchStep::Done ? counts.done : result == BatchStep::Refused ? counts.refused : counts.skipped);
    if (box) box->Step(counts.handled());
  }
  if (box) box->Close();
  return counts;
}

}  // namespace toolkit
