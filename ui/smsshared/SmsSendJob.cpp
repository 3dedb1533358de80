#include "ui/smsshared/SmsSendJob.h"

#include "platform/window/window.h"

namespace sms {

void SmsSendJob::Start(HWND window, int total) {
  Stop();
  // The end reaches the window as a posted message, so its handler may let
  // this job go. Set always: the steps come through the job's window side.
  OnEnd([window, finished = m_finished](const toolkit::JobResult&) {
    if (finished) ::PostMessageW(window, finished, 0, 0);
  });
  Job::Start([this, total](toolkit::JobContext& job) { return Run(job, total); });
}

int SmsSendJob::ProgressCount(const Step& step) {
  if (step.total <= 1) return 0;
  if (step.last || step.linkLost || step.halted) return step.total;
  return step.tried && step.index >= 1 ? step.index + 1 : 0;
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
    if (m_lostLinkEnds && step.tried && step.result == MEC_ERROR_COMM_FAILURE) {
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
