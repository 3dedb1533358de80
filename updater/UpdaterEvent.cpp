#include "updater/UpdaterEvent.h"

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"
#include "updater/ChoiceDlg.h"
#include "updater/TraceLog.h"
#include "updater/UpdateConfirmDlg.h"
#include "updater/UpdateOffer.h"
#include "updater/UpdateProcessDlg.h"
#include "updater/UpdaterMainDlg.h"
#include "updater/XmlWorker.h"
#include "updater/link/UpdateSettings.h"

using namespace updater;

CUpdaterEvent::CUpdaterEvent(CUpdaterMainDlg& main) : m_main(main) { SetIniFileName(u"\\App.Config.ini"); }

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

CUpdateProcessDlg* CUpdaterEvent::VisibleProcessWindow() const {
  CUpdateProcessDlg* process = m_main.ProcessWindow();
  return process && process->m_hWnd && ::IsWindowVisible(process->m_hWnd) ? process : nullptr;
}

void CUpdaterEvent::OnStateChanged(int32_t state) {
  bool ends = false;
  const CString text = GetString(StateText(state, &ends));
  if (ends) m_main.Context().checkIdle = true;
  // The process window stores and posts; it keeps its own lock.
  if (CUpdateProcessDlg* process = VisibleProcessWindow()) process->SetStateText(text);
}

int32_t CUpdaterEvent::OnDownloadFinished(int32_t result, int32_t failure) {
  CUpdateProcessDlg* process = VisibleProcessWindow();
  if (!process) return 0;
  process->SetDownloadResult(static_cast<BYTE>(result & 0xFF), failure);
  return 1;
}

int32_t CUpdaterEvent::OnDownloadProgress(const char* fileName, int32_t percent) {
  CUpdateProcessDlg* process = VisibleProcessWindow();
  if (!process) return 0;
  process->SetDownloadProgress(fileName, percent);
  return 1;
}

void CUpdaterEvent::OnCheckResult(const char* answer) {
  // The text is copied now: the agent's buffer is its own once we return.
  Hand({true, answer != nullptr, answer ? velmar::Utf8ToUtf16(answer) : std::u16string()});
}

void CUpdaterEvent::OnCheckFinished() { Hand({false, false, {}}); }

void CUpdaterEvent::Hand(Answer answer) {
  const HWND window = m_main.Context().mainWindow;
  // Before the window is up, or after it went, nobody takes an answer.
  if (!window) return;
  {
    std::lock_guard<std::mutex> g(m_answersLock);
    m_answers.push_back(std::move(answer));
  }
  ::PostMessageW(window, WM_UPDATER_CHECK_ANSWER, 0, 0);
}

void CUpdaterEvent::TakeAnswers() {
  for (;;) {
    Answer answer;
    {
      std::lock_guard<std::mutex> g(m_answersLock);
      if (m_answers.empty()) return;
      answer = std::move(m_answers.front());
      m_answers.pop_front();
    }
    UpdaterContext& context = m_main.Context();
    context.checkIdle = true;
    if (!answer.result) {
      ShowCheckOutcome(false);
      continue;
    }
    if (!context.answer || !answer.given) continue;
    context.answerOfThisCheck = true;
    if (context.answer->SetDoc(answer.text) != S_OK) {
      // Network text of any length: one short line of it.
      m_main.SetActionHint(CString(OneLine(answer.text)));
      continue;
    }
    ShowCheckOutcome(true);
  }
}

namespace {

// The text of an answer's Flag: OnCheckResult's column, or OnCheckFinished's.
const char16_t* FlagTextKey(int32_t flag, bool afterResult) {
  switch (flag) {
    case 1: return u"UPDATER_CHECKSTATE_ILLEGAL_ID_STR";
    case 2: return u"UPDATER_CHECKSTATE_NOTFOUND_PACKAGE_STR";
    case 3: return u"UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR";
    case 4: return afterResult ? u"UPDATER_CHECKSTATE_NOTFOUND_VERSION_STR" : u"UPDATER_CHECK_VERSION_FAILED_STR";
    default: return u"UPDATER_CHECK_VERSION_FAILED_STR";
  }
}

}  // namespace

void CUpdaterEvent::ShowFlagText(int32_t flag, bool afterResult) {
  m_main.SetActionHint(GetString(FlagTextKey(flag, afterResult)));
}

bool CUpdaterEvent::HasUpdateConfig() const {
  CXmlWorker* answer = m_main.Context().answer;
  if (!answer) return false;
  answer->ResetPos();
  const bool has = answer->FindElem(u"UpdateConfig") == S_OK;
  answer->ResetPos();
  return has;
}

bool CUpdaterEvent::GetResultFlag(int32_t* flag) const {
  *flag = -1;
  CXmlWorker* answer = m_main.Context().answer;
  if (!answer) return false;
  answer->ResetPos();
  const bool read = answer->FindElem(u"UpdateConfig") == S_OK && answer->FindChildElemAndEnter(u"Flag") == S_OK &&
                    answer->GetDataAsInt(flag) == S_OK;
  answer->ResetPos();
  if (!read) *flag = -1;
  return read;
}

bool CUpdaterEvent::HasNoUpdateFiles() const {
  CXmlWorker* answer = m_main.Context().answer;
  if (!answer) return false;
  answer->ResetPos();
  int32_t count = -1;
  const bool empty = answer->FindElem(u"UpdateConfig") == S_OK &&
                     answer->FindChildElemAndEnter(u"UpdateFiles") == S_OK && answer->CountChildren(&count) == S_OK &&
                     count == 0;
  answer->ResetPos();
  return empty;
}

void CUpdaterEvent::ShowCheckOutcome(bool afterResult) {
  // An update the user is looking at is not disturbed.
  if (m_main.AnUpdateWindowIsVisible()) return;
  // A check that ended without an answer of its own has failed: the answer
  // kept from an earlier check is not offered again.
  if (!HasUpdateConfig() || !m_main.Context().answerOfThisCheck) {
    m_main.SetActionHint(GetString(u"UPDATER_CHECK_VERSION_FAILED_STR"));
    return;
  }
  int32_t flag = -1;
  if (GetResultFlag(&flag)) {
    ShowFlagText(flag, afterResult);
    return;
  }
  if (HasNoUpdateFiles()) {
    m_main.SetActionHint(GetString(u"UPDATER_CHECKSTATE_ISLATESTVERSION_STR"));
    return;
  }
  // Checked before anything is offered, so nothing is ever fetched of it.
  if (!EveryPackageHasASize(*m_main.Context().answer)) {
    m_main.SetActionHint(GetString(u"UPDATER_ANSWER_NO_SIZE_STR"));
    return;
  }
  CUpdateConfirmDlg* confirm = m_main.ConfirmWindow();
  CChoiceDlg* choice = m_main.ChoiceWindow();
  if (!confirm || !choice || !confirm->ShowPackageDescription() || !choice->FillPackageList()) {
    m_main.SetActionHint(GetString(u"UPDATER_LOAD_XML_FAILED_STR"));
    return;
  }
  const UpdaterContext& context = m_main.Context();
  if (ReadUpdateSettings(context.folders.settingsFile).featureForceCmupdate == 1) {
    const std::u16string updateSection = kUpdateSection, closeMain = kFeatureCloseUiMainKey, one = u"1";
    velmar::ini::Write(context.folders.settingsFile, &updateSection, &closeMain, &one);
  }
  updater::BringUpOver(*confirm, nullptr);
  if (afterResult) m_main.ShowWindow(SW_HIDE);
}
