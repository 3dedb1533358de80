#include "ui/smsshared/SmsSendJob.h"

namespace sms {

void SmsSendJob::Start(int total) {
  Stop();
  // Set always: the steps come through the job's window side. The handler
  // runs from a copy of its own, so it may let this job go.
  OnEnd([finished = m_onFinished](const toolkit::JobResult&) {
    if (finished) finished();
  });
  Job::Start([this, total](toolkit::JobContext& job) { return Run(job, total); });
}

int SmsSendJob::ProgressAfter(const Step& step) {
  if (step.last || step.linkLost || step.halted) return 0;
  return step.index + 2;
}

_MEC_ERROR SmsSendJob::Run(toolkit::JobContext& job, int total) {
  bool stop = false;
  for (int i = 0; i < total; ++i) {
    // Stopped by the window (it is closing): nothing more is done or told.
    if (job.StopAsked()) return MEC_ERROR_SUCCESS;
    Step step;
    step.index = i;
    step.total = total;
    step.last = i + 1 == total;
    const bool goOn = Turn(i, !stop && !job.CancelAsked(), step);
    step.halted = !goOn;
    // A send whose answer the link's end took (not known) found no phone
    // as much as one that could not go.
    if (m_lostLinkEnds && step.tried &&
        (step.result == MEC_ERROR_COMM_FAILURE || step.result == MEC_ERROR_SEND_NOT_KNOWN)) {
      step.linkLost = true;
      stop = true;
    }
    // The window takes the step before the next turn, so a cancel it sees
    // in its progress box holds for the next receiver.
    job.Report([this, &step] {
      if (m_onStep) m_onStep(step);
    });
    if (!goOn) break;
  }
  return MEC_ERROR_SUCCESS;
}

}  // namespace sms
