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

void CUpdaterMainDlg::SendHandleToCM() {
  if (!m_context.mainProgram) return;
  SendNotice(m_context.mainProgram, m_hWnd, UPDATER_NOTICE_REGISTER, static_cast<int32_t>(velmar::HwndValue(m_hWnd)),
             Timing().heartbeatTimeoutMs);
}

void CUpdaterMainDlg::StartHeartbeat() {
  m_heartbeat.Start(m_hWnd, m_context.mainProgram, m_mainProgramProcess, Timing().heartbeatPeriodMs,
                    Timing().heartbeatTimeoutMs);
}

void CUpdaterMainDlg::StopHeartbeat() { m_heartbeat.Stop(); }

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
    // The check is over: the button has nothing left to cancel.
    SetCloseText(u"UPDATER_STR_OK");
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
