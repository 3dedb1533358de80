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
    case DialModel::Press::StopSetUp:
      // "Not connected" follows once the set-up has let the modem go.
      m_modemJob.Cancel();
      DialLink::StopModemWaits();
      break;
    case DialModel::Press::Nothing:
      break;
  }
}

void CWanLinkerDlg::StartConnection() {
  // The key is spelled with a blank at its end, which the lookup ignores.
  if (CCommonConfig(u"App.Config.ini").ReadInteger(kNetsetSection, u"UI_HAVING_APNRATESET ", 0) == 0) {
    m_model->Dial();
    return;
  }
  if (m_link->ProfileApn().empty()) {
    // The profile plug-in may match an APN and write it into the profile.
    if (HWND profile = ProfileWindow()) ::SendMessageW(profile, WM_NETSET_AUTOMATCH_APN, 1, 0);
  }
  if (m_link->ProfileApn().empty()) {
    Notice(GetString(u"DATA_ERROR_NO_APN"), GetString(u"MAIN_LAB_TITLE_STR"));
    if (HWND profile = ProfileWindow()) ::SendMessageW(profile, WM_NETSET_NO_APN, 1, 0);
    return;
  }
  // Each exchange with the modem may wait up to 10 s: the window shows the
  // dial as under way meanwhile, and its button stops it.
  if (!m_modemJob.Start([work = m_link->ModemSetUpWork()](toolkit::JobContext& job) { return work(job.StopFlag()); }))
    return;
  m_model->SetUpStarted();
  ShowState(kConnecting);
}

void CWanLinkerDlg::SetUpEnded(const toolkit::JobResult& result) {
  const DialModel::SetUpEnd end = m_model->SetUpEnded(result.Done() && result.code == MEC_ERROR_SUCCESS);
  if (end == DialModel::SetUpEnd::Dial) {
    m_model->Dial();
    // A dial the service could not start leaves its state as it was.
    if (m_model->State() == kDisconnected) EnterState(kDisconnected);
    return;
  }
  EnterState(kDisconnected);
  if (end != DialModel::SetUpEnd::Failed) return;
  // The network object tells of a missing modem itself (posted to this
  // window, so it may still wait in the queue); a modem that refused the
  // APN or the quality of service would otherwise go untold.
  MSG pending;
  if (!::PeekMessageW(&pending, m_hWnd, WM_DIAL_NO_SERVICE, WM_DIAL_NO_SERVICE, PM_NOREMOVE))
    Notice(GetString(u"MAIN_CONN_FAIL_TITLE_STR"));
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
  // Before the first click nobody asked for a connection.
  if (!m_model || !m_model->ConnectPressed()) return 1;
  m_model->NoServiceTold();
  Notice(GetString(u"DATA_ERROR_NO_SERVICE"));
  return 1;
}
