#include "updater/UpdaterEvent.h"

#include "ui/toolkit/CommonConfig.h"
#include "updater/UpdateProcessDlg.h"
#include "updater/UpdaterMainDlg.h"

using namespace updater;

CUpdaterEvent::CUpdaterEvent(CUpdaterMainDlg& main) : m_main(main) { SetIniFileName(u"\\App.Config.ini"); }

void CUpdaterEvent::OnCheckFinished() { m_main.Context().checkIdle = true; }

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

int32_t CUpdaterEvent::OnDownloadFinished(int32_t result, int32_t) {
  CUpdateProcessDlg* process = VisibleProcessWindow();
  if (!process) return 0;
  process->SetDownloadResult(static_cast<BYTE>(result & 0xFF));
  return 1;
}

int32_t CUpdaterEvent::OnDownloadProgress(const char* fileName, int32_t percent) {
  CUpdateProcessDlg* process = VisibleProcessWindow();
  if (!process) return 0;
  process->SetDownloadProgress(fileName, percent);
  return 1;
}

void CUpdaterEvent::OnCheckResult(const char*) { m_main.Context().checkIdle = true; }
