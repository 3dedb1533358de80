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
#include "ui/toolkit/OffThread.h"

using namespace dialer;

HWND CWanLinkerDlg::ProfileWindow() const {
  HWND window = nullptr;
  if (m_pProfilePlugIn) m_pProfilePlugIn->GetWindowHandle(&window, nullptr);
  return window;
}

void CWanLinkerDlg::OnConnectButton() {
  if (m_model && m_model->PressConnect()) StartConnection();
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
  // Each exchange with the modem may wait up to 10 s: the window keeps
  // painting meanwhile, and its input waits until the set-up is done.
  DialLink& link = *m_link;
  if (toolkit::RunJobToEnd(m_modemJob, [&link](toolkit::JobContext&) { return link.SetUpModem(); }) ==
      MEC_ERROR_SUCCESS) {
    m_model->Dial();
    return;
  }
  // The network object tells of a missing modem itself (posted to this
  // window, so it waits in the queue now); a modem that refused the APN or
  // the quality of service would otherwise go untold.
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
  if (m_model && m_model->ConnectPressed()) Notice(GetString(u"DATA_ERROR_NO_SERVICE"));
  return 1;
}
