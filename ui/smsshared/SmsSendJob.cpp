#include "ui/smsshared/SmsSendJob.h"

#include "platform/window/window.h"

namespace sms {

void SmsSendJob::Start(HWND window, int total) {
  Stop();
  m_window = window;
  m_total = total;
  LoadJob::Start(window, false, nullptr);
}

int SmsSendJob::ProgressCount(const Step& step) {
  if (step.total <= 1) return 0;
  if (step.last || step.linkLost || step.halted) return step.total;
  return step.tried && step.index >= 1 ? step.index + 1 : 0;
}

bool SmsSendJob::Read() {
  bool stop = false;
  for (int i = 0; i < m_total; ++i) {
    // Stopped by the window (it is closing): nothing more is done or told.
    if (Stopping() && !CancelAsked()) return false;
    Step step;
    step.index = i;
    step.total = m_total;
    step.last = i + 1 == m_total;
    const bool goOn = Turn(i, !stop && !CancelAsked(), step);
    step.halted = !goOn;
    if (step.tried && step.result == MEC_ERROR_COMM_FAILURE) {
      step.linkLost = true;
      stop = true;
    }
    // The window takes the step before the next turn, so a cancel it sees
    // in its progress box holds for the next receiver.
    ::SendMessageW(m_window, m_stepMessage, reinterpret_cast<WPARAM>(&step), 0);
    if (!goOn) break;
  }
  return true;
}

}  // namespace sms
