#include "updater/UpdaterEvent.h"

#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"
#include "updater/CheckAnswers.h"
#include "updater/UpdateProcess.h"

using namespace updater;

CUpdaterEvent::CUpdaterEvent(UpdaterContext& context, CheckAnswers& answers, UpdateProcess& process)
    : m_context(context), m_answers(answers), m_process(process) {
  SetIniFileName(u"\\App.Config.ini");
}

namespace {

// The text of an agent state, and whether the state ends a check.
const char16_t* StateText(int32_t state, bool* ends) {
  *ends = state < 1 || state > 3;
  switch (state) {
    case 1: return u"UPDATER_CHECKSTATE_LOCALVERSION_STR";
    case 2: return u"UPDATER_CHECKSTATE_SERVICEVERSION_STR";
    case 3: return u"UPDATER_CHECKSTATE_DOWNLOADING_STR";
    case 4: return u"UPDATER_CHECKSTATE_DOWNLOADSUCCEED_STR";
    case 6: return u"UPDATER_CHECKSTATE_DOWNLOADREFUSED_STR";
    case 7: return u"UPDATER_CHECKSTATE_NODOWNLOAD_STR";
    default: return u"UPDATER_CHECKSTATE_DOWNLOADFAILED_STR";
  }
}

}  // namespace

UpdateProcess* CUpdaterEvent::Run() const { return m_process.TakesAgentReports() ? &m_process : nullptr; }

void CUpdaterEvent::OnStateChanged(int32_t state) {
  bool ends = false;
  const char16_t* key = StateText(state, &ends);
  if (ends) m_context.checkIdle = true;
  // The model stores and posts; it keeps its own lock.
  if (UpdateProcess* run = Run()) run->SetStateText(run->Text(key));
}

int32_t CUpdaterEvent::OnDownloadFinished(int32_t result, int32_t failure) {
  UpdateProcess* run = Run();
  if (run) run->SetDownloadResult((result & 0xFF) != 0, failure);
  // Told after the report went where it belongs: a run waiting for the end
  // of a cancelled download takes reports only from here on.
  m_process.AgentDownloadEnded();
  return run ? 1 : 0;
}

int32_t CUpdaterEvent::OnDownloadProgress(const char* fileName, int32_t percent) {
  UpdateProcess* run = Run();
  if (!run) return 0;
  run->SetDownloadProgress(fileName, percent);
  return 1;
}

void CUpdaterEvent::OnCheckResult(const char* answer) {
  // The text is copied now: the agent's buffer is its own once we return.
  m_answers.Hand({CheckAnswer::Kind::Result, answer != nullptr, answer ? velmar::Utf8ToUtf16(answer) : std::u16string()});
}

void CUpdaterEvent::OnCheckFinished() { m_answers.Hand({CheckAnswer::Kind::Finished, false, {}}); }
