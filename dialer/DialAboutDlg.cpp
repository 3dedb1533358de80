/*
 * Fills a small box with texts from the settings file and closes it on almost any press.
 * OnInitDialog skins the controls and sets the labels once DoDataExchange has bound them. From
 * then on PreTranslateMessage sees keys and presses before the controls do and handles the special
 * ones itself, so the button handlers get only what it lets through.
 */
#include "dialer/DialAboutDlg.h"

#include <mutex>

#include "dialer/DialerIds.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/CommonConfig.h"

using namespace dialer;

namespace {

constexpr int IDC_ABOUT_CLOSE = 1010;
constexpr int IDC_ABOUT_INTERNAL = 1079;
constexpr int IDC_ABOUT_VERSION = 1080;
constexpr int IDC_ABOUT_COPYRIGHT = 1081;

void RegisterTemplate() {
  // Keeps the template from being registered again each time the box is opened.
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = IDD_ABOUT;
    t.rect = {0, 0, 360, 220};
    t.style = WS_POPUP | DS_CENTER;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    t.items = {
        {u"Static", u"", IDC_ABOUT_VERSION, {24, 52, 336, 72}, label},
        {u"Static", u"", IDC_ABOUT_COPYRIGHT, {24, 80, 336, 140}, label},
        {u"Static", u"", IDC_ABOUT_INTERNAL, {24, 148, 336, 168}, label},
        {u"Button", u"", IDOK, {270, 184, 350, 208}, button | BS_DEFPUSHBUTTON},
        {u"Button", u"", IDC_ABOUT_CLOSE, {332, 5, 352, 25}, button},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

// The last argument is the default, so a missing key gives an empty label.
CString NetsetSetting(LPCWSTR key) { return CCommonConfig(u"App.Config.ini").ReadString(kNetsetSection, key, u""); }

}  // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_ERASEBKGND()
ON_BN_CLICKED(IDC_ABOUT_CLOSE, &CAboutDlg::OnClose)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUT, parent) { RegisterTemplate(); }

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ABOUT_VERSION, m_stVersion);
  DDX_Control(pDX, IDC_ABOUT_COPYRIGHT, m_stCopyright);
  DDX_Control(pDX, IDC_ABOUT_INTERNAL, m_stInternal);
  DDX_Control(pDX, IDOK, m_btOk);
  DDX_Control(pDX, IDC_ABOUT_CLOSE, m_btClose);
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"DATAREC_SYSMENU_ABOUT_STR"));
  LoadDialogImage(this, kNetworkSection, u"UI_DIAL_ABOUT_IMAGE");
  LoadCtrlProperty(&m_stVersion, u"CColorStatic", kNetworkSection, u"UI_DIAL_ABOUT_VERSION");
  LoadCtrlProperty(&m_stCopyright, u"CColorStatic", kNetworkSection, u"UI_DIAL_ABOUT_CORPRIGHT");
  LoadCtrlProperty(&m_stInternal, u"CColorStatic", kNetworkSection, u"UI_DIAL_ABOUT_INTER_VERSION");
  LoadCtrlProperty(&m_btOk, u"CButtonST", kNetworkSection, u"UI_DIAL_ABOUT_IDOK");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kNetworkSection, u"UI_DIAL_ABOUT_IDCLOSE");
  m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  const struct {
    CColorStatic& label;
    CString text;
  } texts[] = {{m_stVersion, NetsetSetting(u"ABOUT_DIALSOFT_VERSION")},
               {m_stCopyright, NetsetSetting(u"ABOUT_COPYRIGHT")},
               {m_stInternal, CString()}};
  for (const auto& t : texts) {
    t.label.SetText(t.text);
    t.label.SetWindowText(t.text);
  }
  return TRUE;
}

BOOL CAboutDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    // Moves the focus from the control to the box itself and uses the key up. The empty OnCancel
    // covers the other ways a cancel can arrive.
    SetFocus();
    return TRUE;
  }
  // The key code is the same for small and capital letters. The key is used up even without Shift
  // and Control.
  if (msg->message == WM_KEYDOWN && msg->wParam == 'S') {
    // The high bit, 0x8000, tells that the key is held down.
    if ((GetKeyState(VK_SHIFT) & 0x8000) && (GetKeyState(VK_CONTROL) & 0x8000)) {
      const CString internal = NetsetSetting(u"ABOUT_DIALSOFT_INTERVERSION");
      m_stInternal.SetText(internal);
      m_stInternal.SetWindowText(internal);
    }
    return TRUE;
  }
  // The labels let a press through: anywhere in the box closes it.
  if (msg->message == WM_LBUTTONDOWN && msg->hwnd && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
    EndDialog(IDOK);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

// Mouse presses are caught in PreTranslateMessage first, so this serves the button when it is
// worked by keyboard.
void CAboutDlg::OnClose() { EndDialog(IDOK); }

BOOL CAboutDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}
