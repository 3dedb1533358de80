/*
 * Runs the update options window from its template to its hiding. The plug-in creates it hidden;
 * each show message then refreshes skin and texts, shows the window and reads the stored switch
 * into two radios. Clicks on the radios change only their marks, and the choice reaches the
 * settings file through OK or Apply. Closing hides the window without destroying it, so the same
 * object serves the next showing.
 */
#include "plugins/settings/RenewalPaneDlg.h"

#include <mutex>
#include <new>

#include "platform/gdi/afxgdi.h"
#include "platform/gdi/gdi.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace renewal;
using toolkit::SkinnedControl;

namespace {

constexpr LPCWSTR kSection = u"UI_ONLINEUPDATE_SETTING_SECTION";
constexpr LPCWSTR kTitleKey = u"MAIN_MENU_ITEM_ONLINEUPDATE_SETTING_STR";

// The last-update label has no text key because ApplyTexts sets it separately.
const SkinnedControl kControls[] = {
    {kIdLogo, u"CButtonST", u"UI_ONLINEUPDATE_SETTING_BTN_LOGO", nullptr},
    {kIdIcon, u"CButtonST", u"UI_ONLINEUPDATE_SETTING_BTN_ICON", nullptr},
    {kIdTitle, u"CColorStatic", u"UI_ONLINEUPDATE_SETTING_STA_LABEL", kTitleKey},
    {kIdClose, u"CButtonST", u"UI_ONLINEUPDATE_SETTING_BTN_CLOSE", nullptr},
    {kIdModeGroup, u"CStatic", u"UI_ONLINEUPDATE_SETTING_GRPBOX_UPDATEMODE",
     u"ONLINEUPDAT_SETTING_GRPBOX_UPDATEMODE_CAPTION"},
    {kIdAutomatic, u"CTransparentBT", u"UI_ONLINEUPDATE_SETTING_RADIO_AUTOCHECK_ENABLE",
     u"ONLINEUPDAT_SETTING_RADIO_AUTOCHECK_ENABLE"},
    {kIdManual, u"CTransparentBT", u"UI_ONLINEUPDATE_SETTING_RADIO_AUTOCHECK_DISABLE",
     u"ONLINEUPDAT_SETTING_RADIO_AUTOCHECK_DISABLE"},
    {kIdLastUpdate, u"CColorStatic", u"UI_ONLINEUPDATE_SETTING_STA_LASTUPDATETIME", nullptr},
    {kIdCheckNow, u"CButtonST", u"UI_ONLINEUPDATE_SETTING_BTN_UPDATENOW", u"ONLINEUPDAT_SETTING_BTN_UPDATENOW"},
    {kIdOk, u"CButtonST", u"UI_ONLINEUPDATE_SETTING_BTN_OK", u"UI_PUBLIC_OK"},
    {kIdCancel, u"CButtonST", u"UI_ONLINEUPDATE_SETTING_BTN_CANCEL", u"UI_PUBLIC_CANCEL"},
    {kIdApply, u"CButtonST", u"UI_ONLINEUPDATE_SETTING_BTN_APPLY", u"UI_PUBLIC_APPLICATION"},
};

// Template: a popup without a title bar; the skin places every control
// again at each showing, these places only serve a skin that leaves one out.
void RegisterTemplate() {
  // The flag lets later windows reuse the registered template. Should the lambda throw, the flag
  // stays unset and the next call tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = kTemplateWindow;
    t.rect = {0, 0, 420, 260};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_OWNERDRAW;
    // Takes a size and stores a rectangle of edges: the close button's 392, 10, 20, 20 becomes
    // left 392, top 10, right 412, bottom 30.
    auto add = [&](const char16_t* cls, const char16_t* text, int id, int x, int y, int w, int h, DWORD style) {
      t.items.push_back({cls, text, id, {x, y, x + w, y + h}, style});
    };
    add(u"Button", u"qev logo", kIdLogo, 8, 4, 32, 32, button);
    add(u"Button", u"", kIdIcon, 44, 8, 24, 24, button);
    add(u"Static", u"", kIdTitle, 52, 10, 300, 20, child);
    add(u"Button", u"", kIdClose, 392, 10, 20, 20, button);
    // BS_RADIOBUTTON, not the auto style: Windows does not move the mark on a click, so
    // OnAutomatic and OnManual must do it.
    add(u"Button", u"Check automatically every two weeks", kIdAutomatic, 40, 80, 340, 20,
        child | WS_TABSTOP | BS_RADIOBUTTON);
    add(u"Button", u"Disable checking automatically", kIdManual, 40, 112, 340, 20, child | WS_TABSTOP | BS_RADIOBUTTON);
    // After the radios, so that it lies under them and a click on a radio
    // reaches the radio.
    add(u"Button", u"", kIdModeGroup, 20, 52, 380, 96, child | BS_GROUPBOX);
    add(u"Static", u"", kIdLastUpdate, 20, 160, 380, 18, child);
    add(u"Button", u"", kIdCheckNow, 20, 216, 120, 28, button);
    add(u"Button", u"", kIdOk, 152, 218, 80, 24, button | BS_DEFPUSHBUTTON);
    add(u"Button", u"", kIdCancel, 240, 218, 80, 24, button);
    add(u"Button", u"", kIdApply, 328, 218, 80, 24, button);
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

// The OK and Cancel buttons carry ids of their own, not IDOK and IDCANCEL, so they need entries
// here. Enter and Escape come in through the OnOK and OnCancel overrides instead.
BEGIN_MESSAGE_MAP(CRenewalPaneDlg, CDialog)
ON_MESSAGE(kMsgPluginShow, &CRenewalPaneDlg::OnPluginShow)
ON_MESSAGE(kMsgLanguageChanged, &CRenewalPaneDlg::OnLanguageChanged)
ON_BN_CLICKED(kIdAutomatic, &CRenewalPaneDlg::OnAutomatic)
ON_BN_CLICKED(kIdManual, &CRenewalPaneDlg::OnManual)
ON_BN_CLICKED(kIdCheckNow, &CRenewalPaneDlg::OnCheckNow)
ON_BN_CLICKED(kIdApply, &CRenewalPaneDlg::OnApplyButton)
ON_BN_CLICKED(kIdOk, &CRenewalPaneDlg::OnOkButton)
ON_BN_CLICKED(kIdCancel, &CRenewalPaneDlg::OnClose)
ON_BN_CLICKED(kIdClose, &CRenewalPaneDlg::OnClose)
ON_WM_SYSCOMMAND()
ON_WM_NCHITTEST()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CRenewalPaneDlg::CRenewalPaneDlg()
    : CDialog(kTemplateWindow, nullptr),
      m_pConfig(new (std::nothrow) CCommonConfig(toolkit::JoinProgramFolder(u"\\UpdateCfg.ini"))) {}

// The window must go while this object is still whole: after this body the control members are
// destroyed, and virtual calls no longer reach this class. A window never created, or already
// destroyed, is skipped.
CRenewalPaneDlg::~CRenewalPaneDlg() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CRenewalPaneDlg::CreateHidden() {
  // Has to come first, since Create looks the template up by its id. The template's style lacks
  // WS_VISIBLE, which keeps the new window hidden.
  RegisterTemplate();
  return Create(kTemplateWindow, nullptr);
}

// Attaches each control's window to its member. Until this has run, calls such as SetCheck on the
// members have no window to act on.
void CRenewalPaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdIcon, m_btIcon);
  DDX_Control(pDX, kIdTitle, m_lbTitle);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdModeGroup, m_stModeGroup);
  DDX_Control(pDX, kIdAutomatic, m_btAutomatic);
  DDX_Control(pDX, kIdManual, m_btManual);
  DDX_Control(pDX, kIdLastUpdate, m_lbLastUpdate);
  DDX_Control(pDX, kIdCheckNow, m_btCheckNow);
  DDX_Control(pDX, kIdOk, m_btOk);
  DDX_Control(pDX, kIdCancel, m_btCancel);
  DDX_Control(pDX, kIdApply, m_btApply);
}

BOOL CRenewalPaneDlg::OnInitDialog() {
  // The base call runs DoDataExchange, so m_lbLastUpdate is attached by the time ApplyTexts writes
  // to it. The skin is not applied here but at each showing.
  CDialog::OnInitDialog();
  SetIniFileName(u"\\App.Config.ini");
  ApplyTexts();
  return TRUE;
}

void CRenewalPaneDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_ONLINEUPDATE_SETTING_BG");
  // The dialog is passed twice because it plays both parts: the skin loader, through
  // CCommonManager, and the window that holds the controls.
  toolkit::ApplyControlSkins(*this, *this, kSection, kControls);
}

void CRenewalPaneDlg::ApplyTexts() {
  SetWindowText(GetString(kTitleKey));
  toolkit::ApplyControlTexts(*this, *this, kControls);
  // No time of the last update is kept: the label stays empty.
  m_lbLastUpdate.SetText(CString());
}

void CRenewalPaneDlg::LoadUpdateMode() {
  if (!m_pConfig) return;
  // Only a stored 1 means automatic. A missing key reads as the default 0, and it shows as manual,
  // as a 2 would.
  const bool automatic = m_pConfig->ReadInteger(u"UPDATE", u"ENABLE_UPDATE", 0) == 1;
  m_btAutomatic.SetCheck(automatic ? BST_CHECKED : BST_UNCHECKED);
  m_btManual.SetCheck(automatic ? BST_UNCHECKED : BST_CHECKED);
}

bool CRenewalPaneDlg::SaveUpdateMode() {
  if (!m_pConfig) return true;
  // The automatic radio alone decides what is written; the manual one is not asked. This relies on
  // the click handlers keeping the two opposite.
  const int automatic = m_btAutomatic.GetCheck() == BST_CHECKED ? 1 : 0;
  if (m_pConfig->WriteInteger(u"UPDATE", u"ENABLE_UPDATE", automatic)) return true;
  Notices().Notice(GetString(u"ONLINEUPDAT_SETTING_MSG_NOT_STORED"), GetString(u"MAIN_LAB_TITLE_STR"), 1);
  return false;
}

LRESULT CRenewalPaneDlg::OnPluginShow(WPARAM, LPARAM) {
  // Up in front: the main window steps back.
  ForwardSysCommand(this, SC_CLOSE, 0);
  ApplySkin();
  ApplyTexts();
  ShowWindow(SW_SHOWNORMAL);
  // Closing only hides the window, so a choice dropped with Cancel still stands on the radios.
  // Reading the file at every showing replaces it.
  LoadUpdateMode();
  return 1;
}

LRESULT CRenewalPaneDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  return 1;
}

// Sets both radios so that exactly one is marked. Nothing is stored yet.
void CRenewalPaneDlg::OnAutomatic() {
  m_btAutomatic.SetCheck(BST_CHECKED);
  m_btManual.SetCheck(BST_UNCHECKED);
}

void CRenewalPaneDlg::OnManual() {
  m_btAutomatic.SetCheck(BST_UNCHECKED);
  m_btManual.SetCheck(BST_CHECKED);
}

void CRenewalPaneDlg::OnCheckNow() {
  // The main program has the updater check; the choice of the radios is not
  // stored by this.
  if (m_hHostWnd) ::SendMessageW(m_hHostWnd, m_uRequestMessage, kRequestUpdateNow, 0);
}

// Enter comes here too, through OnOK. Apply uses the same save but ignores its result, as it
// leaves the window open either way.
void CRenewalPaneDlg::OnOkButton() {
  // A switch that was not stored has been told; the window stays.
  if (!SaveUpdateMode()) return;
  OnClose();
}

// Common end of OK, Cancel, the close button, Escape and SC_CLOSE. It saves nothing itself:
// OnOkButton has stored the switch before calling it.
void CRenewalPaneDlg::OnClose() {
  ShowWindow(SW_HIDE);
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

void CRenewalPaneDlg::OnSysCommand(UINT command, LPARAM lParam) {
  // Alt+F4 arrives as this command and is treated like Cancel. Other system commands keep their
  // default handling.
  if (command == SC_CLOSE) {
    OnClose();
    return;
  }
  CDialog::OnSysCommand(command, lParam);
}

LRESULT CRenewalPaneDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

BOOL CRenewalPaneDlg::OnEraseBkgnd(CDC* dc) {
  // A nonzero result tells Windows that the background is done. When no skin image was drawn, the
  // base class erases it instead.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

HBRUSH CRenewalPaneDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
  // The group box and its caption lie on the skin's background.
  if (wnd && wnd->GetDlgCtrlID() == kIdModeGroup) {
    if (dc) dc->SetBkMode(TRANSPARENT);
    // The null brush is a stock object, so nobody has to delete it. Other controls keep the brush
    // the base class chose.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  return brush;
}
