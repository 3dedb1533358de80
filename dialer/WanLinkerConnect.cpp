// The connect button of the main window: connect (after the profile check
// and the modem's AT set-up), cancel or disconnect by the data state; the
// notices of dial errors and of a missing modem or network service.
#include "device/services/dialup/DialMessages.h"
#include "dialer/DialStates.h"
#include "dialer/DialerIds.h"
#include "dialer/WanLinkerDlg.h"
#include "platform/core/sysinfo.h"
#include "platform/core/utf.h"
#include "platform/ras/ras.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/HostMessages.h"

using namespace dialer;

namespace {
constexpr long kConnecting = static_cast<long>(DataState::Connecting);
constexpr long kDisconnected = static_cast<long>(DataState::Disconnected);
}  // namespace

HWND CWanLinkerDlg::ProfileWindow() const {
  HWND window = nullptr;
  if (m_pProfilePlugIn) m_pProfilePlugIn->GetWindowHandle(&window, nullptr);
  return window;
}

void CWanLinkerDlg::OnConnectButton() {
  if (!m_model) return;
  switch (m_model->PressConnect()) {
    case DialModel::Press::Connect:
      StartConnection();
      break;
    case DialModel::Press::StopStage:
      StopStage();
      break;
    case DialModel::Press::Nothing:
      break;
  }
}

void CWanLinkerDlg::StopStage() {
  // "Not connected" follows once the stage has let the modem go.
  if (m_model->RunningStage() == DialModel::Stage::Lookup) {
    if (HWND profile = ProfileWindow()) ::SendMessageW(profile, WM_NETSET_AUTOMATCH_APN, hostmsg::kMatchApnStop, 0);
    return;
  }
  m_modemJob.Cancel();
  DialLink::StopModemWaits();
}

void CWanLinkerDlg::StartConnection() {
  // The key is spelled with a blank at its end, which the lookup ignores.
  if (CCommonConfig(u"App.Config.ini").ReadInteger(kNetsetSection, u"UI_HAVING_APNRATESET ", 0) == 0) {
    m_model->Dial();
    return;
  }
  // The profile plug-in asks the modem for the SIM's operator in up to
  // seconds, on its own job. A lookup of its own under way (at its start, or
  // at a showing) answers first; a profile without an APN has it look one
  // up. Either is the dial's first stage, which the button cancels.
  HWND profile = ProfileWindow();
  auto ask = [profile](WPARAM what) {
    return static_cast<unsigned>(::SendMessageW(profile, WM_NETSET_AUTOMATCH_APN, what, 0));
  };
  unsigned lookup = profile ? ask(hostmsg::kMatchApnUnderWay) : 0;
  if (!lookup && profile && m_link->ProfileApn().empty()) lookup = ask(hostmsg::kMatchApnRun);
  if (lookup) {
    m_model->StageStarted(DialModel::Stage::Lookup, lookup);
    ShowState(kConnecting);
    return;
  }
  SetUpWithApn();
}

LRESULT CWanLinkerDlg::OnApnMatchEnded(WPARAM how, LPARAM number) {
  // A match of the profile window that no dial waits for is its own.
  if (!m_model || !m_model->WaitsForLookup(static_cast<unsigned>(number))) return 0;
  TakeQueuedNoService();
  const DialModel::StageEnd end =
      m_model->StageEnded(how == hostmsg::kMatchAnswered, how == hostmsg::kMatchLinkEnded);
  if (end == DialModel::StageEnd::Next) SetUpWithApn();
  else StageEndedThere(end);
  return 0;
}

void CWanLinkerDlg::SetUpWithApn() {
  if (m_link->ProfileApn().empty()) {
    // A lookup shown as the dial's first stage ends here.
    EnterState(kDisconnected);
    Notice(GetString(u"DATA_ERROR_NO_APN"), GetString(u"MAIN_LAB_TITLE_STR"));
    if (HWND profile = ProfileWindow()) ::SendMessageW(profile, WM_NETSET_NO_APN, 1, 0);
    return;
  }
  // Each exchange with the modem may wait up to 10 s: the window shows the
  // dial as under way meanwhile, and its button stops it.
  const bool started = m_modemJob.Start([work = m_link->ModemSetUpWork()](toolkit::JobContext& job) {
    bool linkEnded = false;
    const _MEC_ERROR rc = work(job.StopFlag(), linkEnded);
    return rc != MEC_ERROR_SUCCESS && linkEnded ? job.Fail(rc, u"DATA_ERROR_STR_630") : rc;
  });
  if (!started) {
    EnterState(kDisconnected);
    return;
  }
  m_model->StageStarted(DialModel::Stage::SetUp);
  ShowState(kConnecting);
}

void CWanLinkerDlg::SetUpEnded(const toolkit::JobResult& result) {
  TakeQueuedNoService();
  // The work names the phone's link that ended as its failure's reason.
  const DialModel::StageEnd end =
      m_model->StageEnded(result.Done() && result.code == MEC_ERROR_SUCCESS, result.reason != nullptr);
  if (end != DialModel::StageEnd::Next) {
    StageEndedThere(end);
    return;
  }
  m_model->Dial();
  // A dial the service could not start leaves its state as it was.
  if (m_model->State() == kDisconnected) EnterState(kDisconnected);
}

void CWanLinkerDlg::StageEndedThere(DialModel::StageEnd end) {
  EnterState(kDisconnected);
  switch (end) {
    case DialModel::StageEnd::PhoneGone:
      ShowDialError(ERROR_HARDWARE_FAILURE, 1);
      break;
    case DialModel::StageEnd::NoService:
      Notice(GetString(u"DATA_ERROR_NO_SERVICE"));
      break;
    case DialModel::StageEnd::Failed:
      // A modem that did not answer or refused the APN or the quality of
      // service would otherwise go untold.
      Notice(GetString(u"MAIN_CONN_FAIL_TITLE_STR"));
      break;
    case DialModel::StageEnd::Stopped:
    case DialModel::StageEnd::Next:
      break;
  }
}

void CWanLinkerDlg::TakeQueuedNoService() {
  // The network objects tell of a missing modem themselves, posted to this
  // window from the stage's thread: it may still wait in the queue.
  MSG pending;
  if (::PeekMessageW(&pending, m_hWnd, WM_DIAL_NO_SERVICE, WM_DIAL_NO_SERVICE, PM_REMOVE)) m_model->TellNoService();
}

CString CWanLinkerDlg::DialErrorTextOf(DWORD code, LPARAM kind) {
  // The platform's text in the window's language (the language file's
  // locale), else in the user's.
  const CString locale = CCommonConfig(u"App.Config.ini").ReadString(u"APP_SECTION", u"APP_LOCALE_NAME", u"");
  const LANGID language =
      locale.IsEmpty() ? GetUserDefaultLangID() : velmar::LangIdFromLocale(velmar::Utf16ToUtf8(locale.str()));
  const std::u16string text = DialErrorText(
      code, kind, [this](const char16_t* key) { return GetString(key).str(); },
      [language](DWORD c) { return velmar::ras::ErrorText(c, language); });
  return CString(text.c_str());
}

void CWanLinkerDlg::ShowDialError(DWORD code, LPARAM kind) { Notice(DialErrorTextOf(code, kind)); }

LRESULT CWanLinkerDlg::OnDialError(WPARAM wParam, LPARAM lParam) {
  ShowDialError(static_cast<DWORD>(wParam), lParam);
  return 0;
}

LRESULT CWanLinkerDlg::OnNoService(WPARAM, LPARAM) {
  // Before the first click nobody asked for a connection; during a stage it
  // is the stage's failure, told as it ends.
  if (m_model && m_model->TellNoService()) Notice(GetString(u"DATA_ERROR_NO_SERVICE"));
  return 1;
}
