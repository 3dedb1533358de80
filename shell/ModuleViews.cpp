#include "shell/ModuleViews.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "platform/core/sync.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/dialog_template.h"
#include "shell/ProcessDlg.h"
#include "shell/ShellState.h"

using namespace shell;

namespace {

// The view's module buttons and their labels, in the order their skin is
// loaded; the text key is the label's.
struct ModuleControl {
  int button;
  LPCWSTR buttonKey;
  int label;
  LPCWSTR labelKey;
  LPCWSTR textKey;
};
constexpr ModuleControl kControls[] = {
    {1005, u"UI_MAIN_BT_SMS", 1063, u"UI_MAIN_TIP_SMS", u"MODULE_SMS_TIP_STR"},
    {1064, u"UI_MAIN_BT_UMS", 1071, u"UI_MAIN_TIP_UMS", u"MODULE_USB_TIP_STR"},
    {1006, u"UI_MAIN_BT_PB", 1065, u"UI_MAIN_TIP_PB", u"MODULE_PB_TIP_STR"},
    {1009, u"UI_MAIN_BT_CAL", 1067, u"UI_MAIN_TIP_CAL", u"MODULE_CAL_TIP_STR"},
    {1035, u"UI_MAIN_BT_NET", 1070, u"UI_MAIN_TIP_NET", u"MODULE_NET_TIP_STR"},
    {1057, u"UI_MAIN_BT_APMGR", 1066, u"UI_MAIN_TIP_AP", u"MODULE_AP_TIP_STR"},
    {1027, u"UI_MAIN_BT_BM", 1072, u"UI_MAIN_TIP_BM", u"MODULE_BM_TIP_STR"},
    {1029, u"UI_MAIN_BT_CL", 1069, u"UI_MAIN_TIP_CL", u"MODULE_CL_TIP_STR"},
    {1062, u"UI_MAIN_BT_SMS_CHAT", 1068, u"UI_MAIN_TIP_SMS_CHAT", u"MODULE_SMSCHAT_TIP_STR"},
    {1149, u"UI_MAIN_BT_EMAIL", 1150, u"UI_MAIN_TIP_EMAIL", u"MODULE_EMAIL_TIP_STR"},
};
constexpr int IDC_BT_FILEMANAGER = 1028;
constexpr int IDC_BT_OPTIONS = 1026;
constexpr int IDC_BT_USB_STORAGE = 1064;
constexpr int IDC_BT_INTERNET = 1035;
constexpr UINT kConversationsNotice = hostmsg::kMsgConversationsShow;

// A window made while the phone is linked (another program destroyed the
// one made at the start) hears of the link as the one made at the start
// heard when the phone was connected, and before its activation: it loads
// as that one would. The main window tells only of changes.
void TellLinkUp(PluginSlot slot, PluginModule* plugin) {
  if (State().linkState != MEC_ME_STATE_CONNECTED) return;
  if (std::find(std::begin(kLinkStateOrder), std::end(kLinkStateOrder), slot) == std::end(kLinkStateOrder)) return;
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  if (window) ::SendMessageW(window, WM_SHELL_DEVICE_STATE, MEC_ME_STATE_CONNECTED, 0);
}

}  // namespace

namespace shell {

void RegisterViewTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate basic;
    basic.id = IDD_BASIC_VIEW;
    basic.rect = {0, 0, 736, 412};
    basic.style = WS_CHILD;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    int i = 0;
    for (const ModuleControl& c : kControls) {
      const int x = 48 + (i % 5) * 136, y = 48 + (i / 5) * 176;
      basic.items.push_back({u"Button", u"", c.button, {x + 24, y, x + 96, y + 72}, button});
      basic.items.push_back({u"Static", u"", c.label, {x, y + 80, x + 120, y + 98}, WS_CHILD | WS_VISIBLE});
      ++i;
    }
    basic.items.push_back({u"Button", u"", IDC_BT_FILEMANAGER, {0, 0, 72, 72}, WS_CHILD | BS_OWNERDRAW});
    basic.items.push_back({u"Button", u"", IDC_BT_OPTIONS, {0, 0, 72, 72}, WS_CHILD | BS_OWNERDRAW});
    velmar::RegisterDialogTemplate(basic);
    velmar::DialogTemplate advance;
    advance.id = IDD_ADVANCE_VIEW;
    advance.rect = basic.rect;
    advance.style = WS_CHILD;
    velmar::RegisterDialogTemplate(advance);
  });
}

}  // namespace shell

IMPLEMENT_DYNCREATE(CUIBasicView, CFormView)

BEGIN_MESSAGE_MAP(CUIBasicView, CFormView)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CUIBasicView::CUIBasicView() : CFormView(IDD_BASIC_VIEW) { RegisterViewTemplates(); }

CUIBasicView::~CUIBasicView() = default;

void CUIBasicView::DoDataExchange(CDataExchange* pDX) {
  CFormView::DoDataExchange(pDX);
  int i = 0;
  for (const ModuleControl& c : kControls) {
    DDX_Control(pDX, c.button, m_btModules[i]);
    DDX_Control(pDX, c.label, m_stLabels[i]);
    ++i;
  }
  DDX_Control(pDX, IDC_BT_FILEMANAGER, m_btModules[10]);
  DDX_Control(pDX, IDC_BT_OPTIONS, m_btOptions);
}

void CUIBasicView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  UpdateData(FALSE);
  SetWindowText(u"Basic Function");
  ApplySkin();
  ApplyTexts();
  m_btOptions.ShowWindow(SW_HIDE);
}

void CUIBasicView::ApplySkin() {
  int i = 0;
  for (const ModuleControl& c : kControls) {
    LoadCtrlProperty(&m_btModules[i], u"CButtonST", kSkinMainSection, c.buttonKey);
    LoadCtrlProperty(&m_stLabels[i], u"CColorStatic", kSkinMainSection, c.labelKey);
    ++i;
  }
}

void CUIBasicView::ApplyTexts() {
  int i = 0;
  for (const ModuleControl& c : kControls) m_stLabels[i++].SetText(GetString(c.textKey));
}

HBRUSH CUIBasicView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  HBRUSH brush = reinterpret_cast<HBRUSH>(Default());
  dc->SetBkMode(TRANSPARENT);
  return brush;
}

BOOL CUIBasicView::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    if (id == IDC_BT_USB_STORAGE) {
      OnUsbStorage();
      return TRUE;
    }
    if (id == IDC_BT_INTERNET) {
      OnNetWork();
      return TRUE;
    }
    for (const ModuleRow& row : kModuleTable)
      if (row.button != 0 && row.button == id) {
        SwitchTo(row);
        return TRUE;
      }
  }
  return CFormView::OnCommand(wParam, lParam);
}

void CUIBasicView::OnOptions() { SwitchTo(kModuleTable[8]); }
void CUIBasicView::ShowProfileSettings() { SwitchTo(kModuleTable[9]); }
void CUIBasicView::ShowUpdateOptions() { SwitchTo(kModuleTable[10]); }

void CUIBasicView::HideAllPlugins() {
  for (PluginSlot slot : kHideOrder)
    if (m_plugins[slot]) m_plugins[slot]->Hide();
}

void CUIBasicView::SwitchTo(const ModuleRow& row) {
  PluginModule* plugin = m_plugins[row.slot];
  if (!plugin) return;
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  if (window) {
    plugin->Refresh();
    HideAllPlugins();
    m_pCurrentPlugin = plugin;
  } else {
    CWnd* main = GetParent();
    plugin->Create(main ? main->m_hWnd : nullptr, row.request);
    TellLinkUp(row.slot, plugin);
  }
  if (row.wait == WaitRule::LoadDue) m_nLoadState = plugin->GetLoadState();

  window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  // The plug-in shows itself on its activation message; without a window
  // nothing was delivered and no load can end a wait window, so none opens.
  if (!window) return;
  ::SendMessageW(window, row.activation, 1, 0);
  if (row.wait == WaitRule::NotIdle) m_nLoadState = plugin->GetLoadState();

  auto loadRuns = [&row](int state) {
    return (row.wait == WaitRule::LoadDue && state != 0) || (row.wait == WaitRule::NotIdle && state == 0);
  };
  if (!loadRuns(m_nLoadState)) return;
  if (row.conversations) {
    // Only a window of this program may hear it: a title is no proof of
    // whose window it is.
    EnumWindows(
        [](HWND hwnd, LPARAM) -> BOOL {
          WCHAR text[8] = {};
          DWORD process = 0;
          if (::GetWindowTextW(hwnd, text, 8) == 3 && CString(text) == CString(u"SMS") &&
              ::GetWindowThreadProcessId(hwnd, &process) && process == GetCurrentProcessId())
            ::SendMessageW(hwnd, kConversationsNotice, 1, 0);
          return TRUE;
        },
        0);
  }
  CProcessDlg dlg(this);
  // The plug-in is asked again once the window is up: a load that ended
  // before there was a window to close lets the user go at once.
  dlg.m_loadRuns = [this, plugin, loadRuns] {
    m_nLoadState = plugin->GetLoadState();
    return loadRuns(m_nLoadState);
  };
  m_pWaitDlg = &dlg;
  dlg.DoModal();
  m_pWaitDlg = nullptr;
}

IMPLEMENT_DYNCREATE(CUIAdvanceView, CFormView)

BEGIN_MESSAGE_MAP(CUIAdvanceView, CFormView)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CUIAdvanceView::CUIAdvanceView() : CFormView(IDD_ADVANCE_VIEW) { RegisterViewTemplates(); }

BOOL CUIAdvanceView::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(255, 255, 255));
  return TRUE;
}
