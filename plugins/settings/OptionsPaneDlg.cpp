/*
 * Builds the options window from a template made in memory, skins it, and lets two pages take
 * turns in one rectangle. CreateHidden registers the template before Create uses it; Create leads
 * to OnInitDialog, which skins the window and makes both pages. Each show message then refills the
 * pages and shows the window, while OK and Cancel merely hide it, so the same pages serve again.
 * The page pointers are the shared state: showing, storing and reloading test them for null, and
 * OnDestroy clears them.
 */
#include "plugins/settings/OptionsPaneDlg.h"

#include <mutex>

#include "platform/window/dialog_template.h"
#include "plugins/settings/OptionsPaneIds.h"
#include "plugins/settings/UIDisplayView.h"
#include "plugins/settings/UISoundView.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace options;
using toolkit::ApplyControlSkins;
using toolkit::ApplyControlTexts;
using toolkit::SkinnedControl;

namespace {

constexpr LPCWSTR kSection = u"UI_SET_SECTION";
constexpr LPCWSTR kTitleKey = u"MAIN_MENU_ITEM_PERSONAL_STR";

// Both ApplySkin and ApplyTexts walk this table, so a new control needs a row here besides its
// template item and its DDX_Control line.
const SkinnedControl kControls[] = {
    {kIdMinimize, u"CButtonST", u"UI_SET_BTN_MIN", nullptr},
    {kIdClose, u"CButtonST", u"UI_SET_BTN_CLOSE", nullptr},
    {kIdSoundButton, u"CButtonST", u"UI_SET_BTN_SOUND", u"SET_BTN_SOUND"},
    {kIdGeneralButton, u"CButtonST", u"UI_SET_BTN_DISPLAY", u"SET_BTN_DISPLAY"},
    {kIdPagePlace, u"CStatic", u"UI_SET_STATIC_VIEW", nullptr},
    {kIdOk, u"CButtonST", u"UI_SET_BTN_OK", u"UI_PUBLIC_OK"},
    {kIdCancel, u"CButtonST", u"UI_SET_BTN_CANCEL", u"UI_PUBLIC_CANCEL"},
    {kIdApply, u"CButtonST", u"UI_SET_BTN_APPLY", u"UI_PUBLIC_APPLICATION"},
    {kIdLogo, u"CButtonST", u"UI_SET_BTN_LOGO", nullptr},
    {kIdIcon, u"CButtonST", u"UI_SET_BTN_ICON", nullptr},
    {kIdTitle, u"CColorStatic", u"UI_SET_STA_SET", kTitleKey},
};

// Template: a popup without a title bar; the skin places every control
// again, these places only serve a skin that leaves one out.
void RegisterTemplate() {
  static std::once_flag once;
  // The plug-in can make the window again after Close, but the template number is process-wide, so
  // only the first creation registers it.
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = kTemplateWindow;
    t.rect = {0, 0, 600, 400};
    t.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    // Takes a width and height, while the item stores right and bottom edges: OK at 328, 364 with
    // size 80 by 24 becomes {328, 364, 408, 388}.
    auto bt = [&](int id, int x, int y, int w, int h) {
      t.items.push_back({u"Button", id == kIdLogo ? u"qev logo" : u"", id, {x, y, x + w, y + h}, button});
    };
    bt(kIdLogo, 8, 4, 32, 32);
    bt(kIdIcon, 44, 8, 24, 24);
    t.items.push_back({u"Static", u"", kIdTitle, {52, 10, 352, 28}, WS_CHILD | WS_VISIBLE});
    bt(kIdMinimize, 548, 5, 20, 20);
    bt(kIdClose, 572, 5, 20, 20);
    bt(kIdGeneralButton, 16, 56, 120, 28);
    bt(kIdSoundButton, 16, 92, 120, 28);
    // Only the rectangle of this item matters, since ShowPage gives it to the pages; hence no
    // WS_VISIBLE.
    t.items.push_back({u"Static", u"", kIdPagePlace, {152, 52, 584, 352}, WS_CHILD});
    bt(kIdOk, 328, 364, 80, 24);
    bt(kIdCancel, 416, 364, 80, 24);
    bt(kIdApply, 504, 364, 80, 24);
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

// kIdClose is 2, the standard IDCANCEL, so a cancel command reaches OnClose through the same entry
// as the close button.
BEGIN_MESSAGE_MAP(COptionsPaneDlg, CDialog)
ON_MESSAGE(kMsgPluginShow, &COptionsPaneDlg::OnPluginShow)
ON_BN_CLICKED(kIdSoundButton, &COptionsPaneDlg::OnSoundPage)
ON_BN_CLICKED(kIdGeneralButton, &COptionsPaneDlg::OnGeneralPage)
ON_BN_CLICKED(kIdOk, &COptionsPaneDlg::OnOK)
ON_BN_CLICKED(kIdApply, &COptionsPaneDlg::OnApplyAll)
ON_BN_CLICKED(kIdCancel, &COptionsPaneDlg::OnClose)
ON_BN_CLICKED(kIdClose, &COptionsPaneDlg::OnClose)
ON_BN_CLICKED(kIdMinimize, &COptionsPaneDlg::OnMinimize)
ON_WM_NCHITTEST()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

COptionsPaneDlg::COptionsPaneDlg() : CDialog(kTemplateWindow, nullptr) {}

COptionsPaneDlg::~COptionsPaneDlg() {
  // The window has to go while this object is still whole: once the base destructor runs, messages
  // no longer reach this class's OnDestroy.
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL COptionsPaneDlg::CreateHidden() {
  RegisterTemplate();
  return Create(kTemplateWindow, nullptr);
}

void COptionsPaneDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdMinimize, m_btMinimize);
  DDX_Control(pDX, kIdClose, m_btClose);
  DDX_Control(pDX, kIdSoundButton, m_btSound);
  DDX_Control(pDX, kIdGeneralButton, m_btGeneral);
  DDX_Control(pDX, kIdPagePlace, m_stPagePlace);
  DDX_Control(pDX, kIdOk, m_btOk);
  DDX_Control(pDX, kIdCancel, m_btCancel);
  DDX_Control(pDX, kIdApply, m_btApply);
  DDX_Control(pDX, kIdLogo, m_btLogo);
  DDX_Control(pDX, kIdIcon, m_btIcon);
  DDX_Control(pDX, kIdTitle, m_lbTitle);
}

BOOL COptionsPaneDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members; ApplySkin and ShowPage
  // use m_stPagePlace and so must come later.
  CDialog::OnInitDialog();
  SetIniFileName(u"\\App.Config.ini");
  // Comes before the pages are made, because the skin may move the placeholder and ShowPage reads
  // its rectangle just once for each page, at creation.
  ApplySkin();
  ApplyTexts();
  // Both pages exist from the start; the general page is the first shown.
  ShowPage(PAGE_SOUND);
  ShowPage(PAGE_GENERAL);
  return TRUE;
}

void COptionsPaneDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_SET_BG");
  ApplyControlSkins(*this, *this, kSection, kControls);
  // The pages take the placeholder's place; it is never seen itself.
  m_stPagePlace.ShowWindow(SW_HIDE);
}

void COptionsPaneDlg::ApplyTexts() {
  SetWindowText(GetString(kTitleKey));
  ApplyControlTexts(*this, *this, kControls);
}

void COptionsPaneDlg::ShowPage(int n) {
  if (n != PAGE_GENERAL && n != PAGE_SOUND) return;
  COptionsPage* existing = n == PAGE_GENERAL ? static_cast<COptionsPage*>(m_pGeneralPage) : m_pSoundPage;
  // A page not yet made is null and must go on to creation, even when no page is current.
  if (existing && existing == m_pCurrentPage) return;
  if (m_pCurrentPage) m_pCurrentPage->ShowWindow(SW_HIDE);
  if (existing) {
    existing->ShowWindow(SW_SHOW);
    m_pCurrentPage = existing;
    return;
  }
  const CRuntimeClass* type = n == PAGE_GENERAL ? RUNTIME_CLASS(CUIDisplayView) : RUNTIME_CLASS(CUISoundView);
  auto* page = static_cast<COptionsPage*>(type->CreateObject());
  if (!page) {
    // The former page is already hidden, so none is current now. Its button brings it back, as it
    // no longer equals m_pCurrentPage, and the next call for the failed page tries to make it
    // again.
    m_pCurrentPage = nullptr;
    return;
  }
  CRect place;
  m_stPagePlace.GetWindowRect(&place);
  // GetWindowRect answers in screen coordinates, but a child is placed relative to its parent's
  // client area. With the client area's corner at (100, 50) on screen, a placeholder corner at
  // (252, 102) becomes (152, 52).
  ScreenToClient(&place);
  if (!page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, place, this, n == PAGE_GENERAL ? kIdGeneralPage : kIdSoundPage)) {
    // No window: the view was never attached to one, so nothing deletes it
    // but this.
    delete page;
    m_pCurrentPage = nullptr;
    return;
  }
  if (n == PAGE_GENERAL) m_pGeneralPage = static_cast<CUIDisplayView*>(page);
  else m_pSoundPage = static_cast<CUISoundView*>(page);
  m_pCurrentPage = page;
  // Called by hand because the page is created directly here, without a frame window to send it
  // the initial update.
  page->OnInitialUpdate();
}

bool COptionsPaneDlg::ApplyPages() {
  bool stored = true;
  // OnApply stands left of && so that it runs whatever `stored` holds. If the sound page fails,
  // the general page still stores, and the result is true && false, so false.
  if (m_pSoundPage) stored = m_pSoundPage->OnApply() && stored;
  if (m_pGeneralPage) stored = m_pGeneralPage->OnApply() && stored;
  return stored;
}

LRESULT COptionsPaneDlg::OnPluginShow(WPARAM, LPARAM) {
  // Up in front: the main window steps back.
  ForwardSysCommand(this, SC_CLOSE, 0);
  ApplyTexts();
  // Cancel leaves the user's edits in the controls; this reload before the window appears is what
  // discards them.
  if (m_pSoundPage) m_pSoundPage->ReloadSettings();
  if (m_pGeneralPage) m_pGeneralPage->ReloadSettings();
  ShowWindow(SW_SHOWNORMAL);
  return 1;
}

void COptionsPaneDlg::OnOK() {
  // A page that did not store has told the user why; the window stays so
  // the choice can be put right.
  if (!ApplyPages()) return;
  // CDialog::OnOK is not called, as it is meant to end a modal dialog; this window is modeless and
  // stays alive, hidden.
  OnClose();
}

void COptionsPaneDlg::OnClose() {
  ShowWindow(SW_HIDE);
  ForwardSysCommand(this, SC_PREVWINDOW, 0);
}

void COptionsPaneDlg::OnMinimize() { toolkit::PostMinimise(*this); }

void COptionsPaneDlg::OnDestroy() {
  // The pages go with their windows, after this one's.
  m_pCurrentPage = nullptr;
  m_pGeneralPage = nullptr;
  m_pSoundPage = nullptr;
  CDialog::OnDestroy();
}

LRESULT COptionsPaneDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

BOOL COptionsPaneDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}
