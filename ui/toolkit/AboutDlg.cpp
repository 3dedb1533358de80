/*
 * Shows a modal box whose layout is registered in code and whose texts come from the language file
 * and App.Config.ini. The constructor registers the template, OnInitDialog dresses the attached
 * controls from the skin section and then fills in the texts, and PreTranslateMessage takes keys
 * and mouse presses ahead of the controls. The internal version label stays empty until its key
 * combination is pressed. Each way out coded here ends in EndDialog(IDOK).
 */
#include "ui/toolkit/AboutDlg.h"

#include <mutex>

#include "platform/controls/paint.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/CommonConfig.h"

namespace {

constexpr LPCWSTR kSection = u"UI_TRAY_ABOUT_SECTION";
constexpr int IDC_ICON = 1152;
constexpr int IDC_VERSION = 1050;
constexpr int IDC_NOTICE = 1062;
constexpr int IDC_INTERNAL = 1063;
constexpr int IDC_TITLE = 1064;
constexpr int IDC_CLOSE = 1065;

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = CAboutDlg::IDD;
    t.title = u"About";
    t.rect = {0, 0, 360, 220};
    t.style = WS_POPUP | DS_CENTER;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    // Each rectangle gives left, top, right and bottom: {24, 48, 72, 96} makes the icon 48 by 48,
    // and the close button ends at 354, 6 short of the box's right edge.
    t.items = {
        {u"Static", u"", IDC_ICON, {24, 48, 72, 96}, label | SS_ICON},
        {u"Static", u"Version", IDC_VERSION, {96, 52, 340, 72}, label},
        {u"Static", u"Copyright", IDC_NOTICE, {96, 80, 340, 150}, label},
        {u"Static", u"", IDC_INTERNAL, {96, 160, 340, 180}, label},
        {u"Static", u"", IDC_TITLE, {12, 6, 300, 24}, label},
        {u"Button", u"", IDC_CLOSE, {334, 4, 354, 24}, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

// Settings are read from App.Config.ini whatever file other code pointed the
// INI functions at last.
CString AppSetting(LPCWSTR section, LPCWSTR key) {
  SetIniFileName(u"\\App.Config.ini");
  return GetIniString(section, key, u"");
}

}  // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_ERASEBKGND()
ON_BN_CLICKED(IDC_CLOSE, &CAboutDlg::OnCloseButton)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* parent, const AboutTexts& texts) : CDialog(IDD, parent), m_texts(texts) {
  // Done here because the template has to be registered before DoModal asks for it. m_texts copies
  // only the pointers of `texts`, so the strings behind them must outlive the box.
  RegisterTemplate();
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ICON, m_stIcon);
  DDX_Control(pDX, IDC_VERSION, m_stVersion);
  DDX_Control(pDX, IDC_NOTICE, m_stNotice);
  DDX_Control(pDX, IDC_INTERNAL, m_stInternal);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_CLOSE, m_btClose);
}

BOOL CAboutDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the members to their controls; the skin and
  // text calls below need them attached.
  CDialog::OnInitDialog();
  LoadDialogImage(this, kSection, u"UI_TRAY_ABOUT_IMAGE");
  LoadCtrlProperty(&m_stIcon, u"CStatic", kSection, u"UI_TRAY_ABOUT_SOFT_ICON");
  LoadCtrlProperty(&m_stVersion, u"CColorStatic", kSection, u"UI_TRAY_ABOUT_VERSION");
  LoadCtrlProperty(&m_stNotice, u"CColorStatic", kSection, u"UI_TRAY_ABOUT_CORP");
  LoadCtrlProperty(&m_stInternal, u"CColorStatic", kSection, u"UI_TRAY_ABOUT_INTER_VERSION");
  LoadCtrlProperty(&m_stTitle, u"CColorStatic", kSection, u"UI_TRAY_ABOUT_TITLE");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_TRAY_ABOUT_CLOSE");
  m_stIcon.SetIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(kIconResource)));
  const struct {
    CColorStatic& label;
    CString text;
  } texts[] = {{m_stVersion, AppSetting(m_texts.settingsSection, m_texts.versionKey)},
               {m_stNotice, GetString(u"ABOUT_COPY_RIGHT_STR")},
               {m_stInternal, CString()},
               {m_stTitle, GetString(m_texts.titleKey)}};
  for (const auto& t : texts) {
    t.label.SetText(t.text);
    t.label.SetWindowText(t.text);
  }
  SetWindowText(GetString(m_texts.titleKey));
  return TRUE;
}

BOOL CAboutDlg::PreTranslateMessage(MSG* msg) {
  // Escape closes the box, as its close button and a click do.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    EndDialog(IDOK);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == 'S') {
    // GetKeyState sets the high bit, 0x8000, while a key is down.
    if ((GetKeyState(VK_SHIFT) & 0x8000) && (GetKeyState(VK_CONTROL) & 0x8000)) {
      CString internal = AppSetting(m_texts.settingsSection, m_texts.internalVersionKey);
      m_stInternal.SetText(internal);
      m_stInternal.SetWindowText(internal);
    }
    // An S press ends here with or without Shift and Ctrl.
    return TRUE;
  }
  // The labels let a press through: anywhere in the box closes it.
  if (msg->message == WM_LBUTTONDOWN && msg->hwnd &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
    EndDialog(IDOK);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

// A mouse press on the button is already taken by PreTranslateMessage, so this serves clicks that
// come another way, such as from the keyboard.
void CAboutDlg::OnCloseButton() { EndDialog(IDOK); }

BOOL CAboutDlg::OnEraseBkgnd(CDC* dc) {
  // Zero means no background was drawn, and the framework then erases as usual.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}
