/*
 * Queues answers from several threads and works them off singly on one job thread, which passes
 * each to the model and reports the outcomes worth showing. One lock guards the queue and the stop
 * flag; the callbacks are set before the job starts. Stop leaves untaken answers queued, and a
 * later Start takes them up.
 */
#include "updater/CheckAnswers.h"

#include <utility>

namespace updater {

void CheckAnswers::Hand(CheckAnswer answer) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_answers.push_back(std::move(answer));
  }
  m_wake.notify_all();
}

void CheckAnswers::Start(std::function<void(const CheckOutcome&)> show, std::function<void()> taken) {
  if (m_job.Running()) return;
  m_show = std::move(show);
  m_taken = std::move(taken);
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_stop = false;
  }
  // Its end tells nothing, but gives the job the channel its reports take.
  m_job.OnEnd([](const toolkit::JobResult&) {});
  m_job.Start([this](toolkit::JobContext& job) {
    Run(job);
    return MEC_ERROR_SUCCESS;
  });
}

void CheckAnswers::Stop() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  // Joining comes last: Run may be asleep, and only the flag and the wake-up let it return.
  m_job.Stop();
}

void CheckAnswers::Run(toolkit::JobContext& job) {
  for (;;) {
    CheckAnswer answer;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_wake.wait(lock, [this] { return m_stop || !m_answers.empty(); });
      if (m_stop) return;
      answer = std::move(m_answers.front());
      m_answers.pop_front();
    }
    if (answer.kind != CheckAnswer::Kind::Started && m_taken) m_taken();
    const CheckOutcome outcome = m_model.Take(answer);
    if (outcome.kind != CheckOutcome::Kind::None) job.Report([&] { m_show(outcome); });
  }
}

}  // namespace updater
