// The main window's side of the online updater: its start, the start delay,
// the commands of the update-options window and the updater's notices.
#include <algorithm>
#include <cstdio>

#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "shell/MainDlg.h"
#include "shell/PumpMessages.h"
#include "ui/toolkit/CommonConfig.h"
#include "updater/link/UpdateSettings.h"
#include "updater/link/UpdaterRecords.h"

using namespace shell;

namespace {

// The longest delay whose milliseconds a timer's 32-bit period holds (about
// 49 days); a longer one is cut to it.
constexpr int kLongestUpdateDelay = 4294967;

std::string UpdaterPath() { return velmar::ProgramFolder() + "/UpgradeRunner"; }

updater::UpdateSettings UpdateSettings() { return updater::ReadUpdateSettings(updater::UpdateSettingsPath()); }

}  // namespace

void CUIMainDlg::StartUpdater() {
  const std::string path = UpdaterPath();
  // Only a copy of our own updater left running is ended: the one that holds
  // the updater's instance name in this runtime folder, which a new one
  // would find and end at once for. The same program run for another
  // session of the user, another user's, or another program of that name
  // is left alone.
  const auto running =
      velmar::launch::ProcessesHolding(path, velmar::NamedMutexFile(updater::kUpdaterInstanceName));
  if (!running.empty()) {
    velmar::launch::EndProcess(running.front(), path);
    PumpMessages(1000);
  }
  m_bUpdaterStarted = true;
  LaunchUpdater();
  if (const auto settings = UpdateSettings(); settings.enableUpdate == 1) {
    // One timer for the whole delay, so the window sleeps until the check is
    // due instead of counting seconds; a delay of 0 or less checks after the
    // first second.
    const int seconds = std::clamp(settings.startDelayTime, 1, kLongestUpdateDelay);
    m_nUpdateTimer = SetTimer(TIMER_UPDATE_DELAY, static_cast<UINT>(seconds) * 1000u);
  }
}

void CUIMainDlg::LaunchUpdater() {
  m_hUpdaterWnd = nullptr;
  char handle[32];
  std::snprintf(handle, sizeof handle, "%p", static_cast<void*>(m_hWnd));
  // A missing updater starts nothing; no command ever reaches anybody.
  const pid_t pid = velmar::launch::Start({UpdaterPath(), handle}, velmar::ProgramFolder());
  m_nUpdaterPid = pid > 0 ? pid : 0;
}

void CUIMainDlg::OnUpdateDelayTimer() {
  if (!m_nUpdateTimer) return;
  KillTimer(TIMER_UPDATE_DELAY);
  m_nUpdateTimer = 0;
  SendUpdaterCommand(2);
}

namespace {

// The record of a command kind; false for a kind that is no command.
bool UpdaterCommandOf(int kind, int32_t* command, int32_t* sub) {
  switch (kind) {
    case 1: *command = updater::UPDATER_COMMAND_UPDATE, *sub = updater::UPDATER_CHECK_BY_USER; return true;
    case 2: *command = updater::UPDATER_COMMAND_UPDATE, *sub = updater::UPDATER_CHECK_AUTOMATIC; return true;
    case 5: *command = updater::UPDATER_COMMAND_INIT_AGENT, *sub = 0; return true;
    default: return false;
  }
}

}  // namespace

LRESULT CUIMainDlg::SendUpdaterCommand(int kind) {
  int32_t command = 0, sub = 0;
  if (!UpdaterCommandOf(kind, &command, &sub)) return 0;
  const bool running = m_nUpdaterPid > 0 && velmar::launch::ChildRunning(m_nUpdaterPid);
  if (!running || !m_hUpdaterWnd || !::IsWindow(m_hUpdaterWnd)) {
    // The first start of the updater: a command due before it registered
    // has nobody to go to and is dropped, as ever.
    if (running && !m_bUpdaterRestarted) return 0;
    // The updater ends itself after a completed run (and may end
    // otherwise): the command waits while it starts again.
    m_hUpdaterWnd = nullptr;
    m_pendingUpdaterCommands.push_back(kind);
    // Only an updater the suite runs at all ([UI_MAIN_SECTION]
    // UI_HAVING_ONLINEUPDATE) is started again.
    if (!running && m_bUpdaterStarted) {
      LaunchUpdater();
      m_bUpdaterRestarted = true;
    }
    // Nothing started it: nothing waits for it either.
    if (!m_bUpdaterStarted || m_nUpdaterPid <= 0) m_pendingUpdaterCommands.clear();
    return 0;
  }
  auto record = updater::EncodeCommand(updater::CommandFromSettings(command, sub, UpdateSettings()));
  COPYDATASTRUCT data{0, static_cast<DWORD>(record.size()), record.data()};
  return ::SendMessageW(m_hUpdaterWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

LRESULT CUIMainDlg::OnUpdaterReady(WPARAM, LPARAM) {
  m_bUpdaterRestarted = false;
  std::vector<int> pending;
  pending.swap(m_pendingUpdaterCommands);
  for (int kind : pending) SendUpdaterCommand(kind);
  return 0;
}

LRESULT CUIMainDlg::OnPluginRequest(WPARAM wParam, LPARAM) {
  switch (wParam) {
    case hostmsg::kRequestUpdateNow:
      SendUpdaterCommand(1);
      break;
    case hostmsg::kRequestUpdateAgentThenCheck:
      SendUpdaterCommand(5);
      SendUpdaterCommand(2);
      break;
    case hostmsg::kRequestUpdateAgentNoTimer:
      if (m_nUpdateTimer) KillTimer(TIMER_UPDATE_DELAY);
      m_nUpdateTimer = 0;
      SendUpdaterCommand(5);
      break;
    default:
      break;
  }
  return 0;
}

BOOL CUIMainDlg::OnCopyData(CWnd* sender, COPYDATASTRUCT* data) {
  if (!data || data->cbData != updater::kUpdaterNoticeSize || !data->lpData)
    return CShellDialog::OnCopyData(sender, data);
  const auto notice = updater::DecodeNotice(data->lpData, data->cbData);
  if (notice.command == updater::UPDATER_NOTICE_HEARTBEAT) return TRUE;
  if (notice.command == updater::UPDATER_NOTICE_REGISTER) {
    // It is sent the phone's details from now on: only the updater this
    // window started may register.
    const DWORD from = velmar::CurrentMessageSenderProcessId();
    if (m_nUpdaterPid > 0 && from == static_cast<DWORD>(m_nUpdaterPid)) {
      m_hUpdaterWnd = velmar::HwndFromValue(static_cast<DWORD>(notice.value));
      if (!m_pendingUpdaterCommands.empty()) PostMessage(WM_SHELL_UPDATER_READY, 0, 0);
    }
  }
  return CShellDialog::OnCopyData(sender, data);
}

void CUIMainDlg::StopUpdater() {
  if (m_nUpdateTimer) KillTimer(TIMER_UPDATE_DELAY);
  m_nUpdateTimer = 0;
  if (m_hUpdaterWnd) ::PostMessageW(m_hUpdaterWnd, WM_CLOSE, 0, 0);
  m_hUpdaterWnd = nullptr;
  m_pendingUpdaterCommands.clear();
}
