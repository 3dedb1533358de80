#pragma once
// CUpdaterEvent: the sink the update agent FetchEngine answers through, on
// its own threads. It touches no window: a check's answers go to the check
// job (CheckAnswers), which hands what they come to to the main window's
// thread; the download's callbacks go to the update process model while
// its run takes them, which stores them under its lock and posts them (a
// state's text read through the model's own lookup of the language file).
#include "updater/UpdaterContext.h"
#include "updater/link/UpdaterInterfaces.h"

namespace updater {
class CheckAnswers;
class UpdateProcess;
}  // namespace updater

class CUpdaterEvent : public updater::CMUpdaterInterface {
 public:
  CUpdaterEvent(updater::UpdaterContext& context, updater::CheckAnswers& answers, updater::UpdateProcess& process);

  void OnCheckFinished() override;
  void OnStateChanged(int32_t state) override;
  int32_t OnDownloadFinished(int32_t result, int32_t failure) override;
  int32_t OnDownloadProgress(const char* fileName, int32_t percent) override;
  void OnCheckResult(const char* answer) override;
  void Reserved(void*) override {}

 private:
  // The process model while its run takes the agent's reports, else null.
  updater::UpdateProcess* Run() const;

  updater::UpdaterContext& m_context;
  updater::CheckAnswers& m_answers;
  updater::UpdateProcess& m_process;
};
