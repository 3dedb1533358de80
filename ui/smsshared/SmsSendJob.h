#pragma once
// SmsSendJob: one text sent to several receivers one after the other, on a
// thread of its own (the toolkit's job base), the send loop of the messages
// and the conversations windows. Each receiver's turn ends in a step that
// the job hands to the window's thread and waits for while the window files
// and shows it, moves its progress box on and, when the user cancelled
// there, cancels the job. Once the job is cancelled or a send found no
// phone, the receivers after it are not tried; each still has its turn and
// its step. The job calls no window member from its thread: the derived
// job's Turn reaches the device only, and the window hears of everything
// through the job's channel: each step through OnStep (the job's report),
// the end through OnFinished (the job base's end), both on the window's
// thread; the end's handler may let the job go. A send touches no other
// window (a load's wait window stays as it is).
#include <functional>

#include "device/types/MecTypes.h"
#include "platform/core/types.h"
#include "ui/toolkit/Job.h"

namespace sms {

class SmsSendJob : public toolkit::Job {
 public:
  // One receiver's turn as the window gets it (OnStep).
  struct Step {
    int index = 0;  // the receiver's, from 0
    int total = 0;
    bool last = false;
    bool tried = false;                     // false: kept unsent
    _MEC_ERROR result = MEC_ERROR_SUCCESS;  // of a tried send
    bool linkLost = false;                  // no phone: the rest are not tried
    bool halted = false;                    // the job ends with this step
    const char16_t* notice = nullptr;       // a language key the window shows
  };

  // A job whose receivers are not held up by another's lost link (each MMS
  // tries on its own) is made with `lostLinkEnds` false.
  explicit SmsSendJob(bool lostLinkEnds = true) : m_lostLinkEnds(lostLinkEnds) {}
  ~SmsSendJob() override { Stop(); }

  // The window's part of each turn, on its thread, before the next turn
  // (the step valid during the call); set before Start.
  void OnStep(std::function<void(const Step&)> step) { m_onStep = std::move(step); }
  // The window's part of the end, on its thread, once the send has ended
  // (none: the window waits for the end itself); it may let the job go. Set
  // before Start.
  void OnFinished(std::function<void()> finished) { m_onFinished = std::move(finished); }

  // Sends to `total` receivers; the window gets the steps and the end. A
  // send started before is stopped first.
  void Start(int total);

  // The progress box of a send to several receivers names the receiver
  // that is being sent: it is opened with kProgressOpenEnded as its total (a
  // box that closes only when told, so the last receiver is named too) and
  // shows 1 as the first goes. After each step it shows ProgressAfter(step),
  // the number of the receiver that goes next, or closes when that is 0 (the
  // step ended the send: the last receiver, a lost link, a halt).
  static constexpr int kProgressOpenEnded = -1;
  static int ProgressAfter(const Step& step);

 protected:
  // On the job's thread, receiver `index`: sends it when `send` (setting
  // step.tried and step.result), else keeps it unsent. False ends the job
  // here (step.notice says why); the step is still handed to the window.
  virtual bool Turn(int index, bool send, Step& step) = 0;

 private:
  _MEC_ERROR Run(toolkit::JobContext& job, int total);
  using Job::Start;

  std::function<void(const Step&)> m_onStep;
  std::function<void()> m_onFinished;
  const bool m_lostLinkEnds;
};

}  // namespace sms
