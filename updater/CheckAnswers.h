#pragma once
// CheckAnswers: the job that takes what the update agent tells of a check.
// The agent's threads (and the window's, when it asks for a check) hand it
// their answers in order; the job's thread runs each through the check model
// (CheckModel.h) and hands what it comes to to the window's thread through
// the job's channel (JobContext::Report). Nothing of it touches a window.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "ui/toolkit/Job.h"
#include "updater/CheckModel.h"

namespace updater {

class CheckAnswers {
 public:
  CheckAnswers() = default;
  ~CheckAnswers() { Stop(); }
  CheckAnswers(const CheckAnswers&) = delete;
  CheckAnswers& operator=(const CheckAnswers&) = delete;

  // From any thread, in the order things happened. Kept until the job runs;
  // taken by nobody once it stopped.
  void Hand(CheckAnswer answer);
  // On the window's thread: `show` gets each outcome there. `taken` runs on
  // the job's thread as each answer is taken (the check is no longer
  // waiting for one).
  void Start(std::function<void(const CheckOutcome&)> show, std::function<void()> taken);
  // On the window's thread: the job ends and is joined.
  void Stop();

 private:
  void Run(toolkit::JobContext& job);

  CheckModel m_model;  // the job's thread only
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<CheckAnswer> m_answers;
  bool m_stop = false;
  std::function<void(const CheckOutcome&)> m_show;
  std::function<void()> m_taken;
  toolkit::Job m_job;
};

}  // namespace updater
