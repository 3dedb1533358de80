// The main window's road to the main program: registration, the heartbeat,
// the commands it receives and the version checks they start.
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "updater/ChoiceDlg.h"
#include "updater/TraceLog.h"
#include "updater/UpdateConfirmDlg.h"
#include "updater/XmlWorker.h"
#include "updater/link/UpdateSettings.h"
#include "updater/UpdateProcessDlg.h"
#include "updater/UpdaterMainDlg.h"
#include "updater/UpdateServices.h"

using namespace updater;

namespace {

// The notice, sent and waited for at most `timeoutMs`; 0 when the window is
// gone or did not answer in time.
LRESULT SendNotice(HWND to, HWND from, int32_t command, int32_t value, int timeoutMs) {
  auto bytes = EncodeNotice({command, value});
  COPYDATASTRUCT data{0, static_cast<DWORD>(bytes.size()), bytes.data()};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&data),
                           SMTO_NORMAL, static_cast<UINT>(timeoutMs), &answer))
    return 0;
  return static_cast<LRESULT>(answer);
}

}  // namespace

void CUpdaterMainDlg::SendHandleToCM() {
  if (!m_context.mainProgram) return;
  SendNotice(m_context.mainProgram, m_hWnd, UPDATER_NOTICE_REGISTER, static_cast<int32_t>(velmar::HwndValue(m_hWnd)),
             Timing().heartbeatTimeoutMs);
}

void CUpdaterMainDlg::StartHeartbeat() {
  if (m_heartbeat.Running()) return;
  m_heartbeatRun = true;
  m_heartbeatStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_heartbeat.Start([this](toolkit::JobContext&) {
    DetectCMLoop();
    return MEC_ERROR_SUCCESS;
  });
}

void CUpdaterMainDlg::StopHeartbeat() {
  {
    std::lock_guard<std::mutex> g(m_waitLock);
    m_heartbeatRun = false;
  }
  m_wake.notify_all();
  if (m_heartbeatStop) SetEvent(m_heartbeatStop);
  // Its last notice is answered meanwhile, should it be to this thread.
  m_heartbeat.Stop();
  if (m_heartbeatStop) CloseHandle(m_heartbeatStop);
  m_heartbeatStop = nullptr;
}

void CUpdaterMainDlg::DetectCMLoop() {
  const HWND self = m_hWnd;
  // The heartbeat only asks whether the main program still runs, and its
  // process tells that by ending: after the first answer the thread sleeps
  // on that process and asks again once it has ended, so an idle suite is
  // never woken for it. A main program in this very process (a process
  // cannot wait for its own end), or one whose process cannot be watched,
  // is asked every period instead.
  HANDLE program = nullptr;
  if (m_context.mainProgram && m_mainProgramProcess && m_mainProgramProcess != GetCurrentProcessId())
    program = OpenProcess(SYNCHRONIZE, FALSE, m_mainProgramProcess);
  while (m_heartbeatRun) {
    if (m_context.mainProgram) {
      // A main program that does not answer within the time-out counts as
      // gone: a hung one must not keep a hidden updater alive for ever.
      if (SendNotice(m_context.mainProgram, self, UPDATER_NOTICE_HEARTBEAT, 0, Timing().heartbeatTimeoutMs) == 0) {
        UPDATER_TRACE(u"The main program did not answer the heartbeat");
        ::PostMessageW(self, WM_CLOSE, 0, 0);
        break;
      }
    }
    if (program && m_heartbeatStop) {
      const HANDLE waits[] = {m_heartbeatStop, program};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
      // Asked once more: the answer of a main program that has ended is 0.
      CloseHandle(program);
      program = nullptr;
      continue;
    }
    if (!WaitWhileRunning(m_heartbeatRun, Timing().heartbeatPeriodMs)) break;
  }
  if (program) CloseHandle(program);
  m_heartbeatRun = false;
}

BOOL CUpdaterMainDlg::OnCopyData(CWnd* sender, COPYDATASTRUCT* data) {
  // Commands start checks and cancel downloads: they are taken from the main
  // program that started the updater and from the updater itself only.
  const DWORD from = velmar::CurrentMessageSenderProcessId();
  const bool trusted = from == GetCurrentProcessId() || (m_context.Attached() && from == m_mainProgramProcess);
  if (!trusted) {
    UPDATER_TRACE(u"Refused a command of process %u", from);
    return FALSE;
  }
  if (data && data->lpData) HandleCommand(DecodeCommand(data->lpData, data->cbData));
  return static_cast<BOOL>(Default());
}

void CUpdaterMainDlg::HandleCommand(const _UPDATER_COMMAND& record) {
  switch (record.command) {
    case UPDATER_COMMAND_INIT_AGENT:
      UpdateAgent(m_context).Init();
      break;
    case UPDATER_COMMAND_UPDATE:
      UPDATER_TRACE(u"Received UPDATER_COMMAND_UPDATE Msg.");
      if (!AnUpdateWindowIsVisible()) ProcessCheckNewVersionMsg(&record);
      break;
    case UPDATER_COMMAND_CANCEL_DOWNLOAD:
      if (m_pProcessDlg && m_pProcessDlg->IsWindowVisible() && m_pProcessDlg->StepState() == 1) m_pProcessDlg->OnOK();
      break;
    default:
      break;
  }
}

ClientContext CUpdaterMainDlg::MakeClientContext() const {
  ClientContext context;
  context.firmwareOnly = m_context.appConfig.firmwareOnly;
  context.languageId = m_languageId;
  context.settingsFile = m_context.folders.settingsFile;
  return context;
}

void CUpdaterMainDlg::ProcessCheckNewVersionMsg(const _UPDATER_COMMAND* record) {
  if (!record) return;
  UPDATER_TRACE(u"receiveInfo is not NULL");
  const _UPDATER_COMMAND copy = *record;
  _UPDATER_CLIENT_INFO block{};
  MakeClientInfoBlock(copy.block, MakeClientContext(), &block);
  if (IsWindowVisible()) UPDATER_TRACE(u"this->IsWindowVisible() == true");
  if (copy.sub == UPDATER_CHECK_BY_USER) {
    UPDATER_TRACE(u"Now to showMainDlg");
    ShowMainDlg();
  }
  m_context.checkIdle = false;
  // Answers from here on are this check's.
  m_checkAnswers.Hand({CheckAnswer::Kind::Started, false, {}});
  if (!m_pClientInfo || !UpdateAgent(m_context).Loaded()) return;
  m_pClientInfo->SetValues(block);
  const std::string xml = m_pClientInfo->GetXml();
  UpdateAgent(m_context).CheckNewVersion(copy.sub, xml);
}

void CUpdaterMainDlg::RequestCheck(const _UPDATER_DEVICE_INFO* device) {
  if (!device) return;
  _UPDATER_COMMAND record{};
  record.command = UPDATER_COMMAND_UPDATE;
  record.sub = UPDATER_CHECK_BY_USER;
  BuildClientInfoBlock(*device, MakeClientContext(), &record.block);
  record.flag = m_context.deviceReady ? 1 : 0;
  // Sent to the own window by itself, so it takes the road of every command
  // (dropped while an update window shows), after what is queued before it.
  m_checkRequests.push_back(record);
  PostMessage(WM_UPDATER_CHECK_REQUEST, 0, 0);
}

LRESULT CUpdaterMainDlg::OnCheckRequest(WPARAM, LPARAM) {
  if (m_checkRequests.empty()) return 0;
  const _UPDATER_COMMAND record = m_checkRequests.front();
  m_checkRequests.pop_front();
  auto bytes = EncodeCommand(record);
  COPYDATASTRUCT data{0, static_cast<DWORD>(bytes.size()), bytes.data()};
  ::SendMessageW(m_hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&data));
  return 0;
}

void CUpdaterMainDlg::ShowCheckOutcome(const CheckOutcome& outcome) {
  // An update the user is looking at is not disturbed.
  if (AnUpdateWindowIsVisible()) return;
  if (outcome.kind == CheckOutcome::Kind::Hint) {
    SetActionHint(outcome.hintKey ? GetString(outcome.hintKey) : CString(outcome.hintText));
    return;
  }
  if (outcome.kind != CheckOutcome::Kind::Offer) return;
  CUpdateConfirmDlg* confirm = m_pConfirmDlg.get();
  CChoiceDlg* choice = m_pChoiceDlg.get();
  // The windows read the offer from the answer document.
  if (!m_context.answer || m_context.answer->SetDoc(outcome.answer) != S_OK || !confirm || !choice ||
      !confirm->ShowPackageDescription() || !choice->FillPackageList()) {
    SetActionHint(GetString(u"UPDATER_LOAD_XML_FAILED_STR"));
    return;
  }
  if (ReadUpdateSettings(m_context.folders.settingsFile).featureForceCmupdate == 1) {
    const std::u16string updateSection = kUpdateSection, closeMain = kFeatureCloseUiMainKey, one = u"1";
    velmar::ini::Write(m_context.folders.settingsFile, &updateSection, &closeMain, &one);
  }
  BringUpOver(*confirm, nullptr);
  if (outcome.afterResult) ShowWindow(SW_HIDE);
}
