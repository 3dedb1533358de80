// The drop-down menu of the main window's Set button (the languages, the
// profile pages, the connection records), the language switch, the profile
// pages, the records window and the system menu's about item.
#include <mutex>

#include "dialer/ConnRecordDlg.h"
#include "dialer/DialerIds.h"
#include "dialer/WanLinkerDlg.h"
#include "platform/controls/menu.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CommonConfig.h"

using namespace dialer;

namespace {

constexpr UINT IDR_SETTINGS_MENU = 129;
constexpr UINT ID_MENU_PLACEHOLDER = 1011;
constexpr LPCWSTR kLangSection = u"UI_LANG_SECTION";

// One popup ("Set") that the menu is built into; its one item goes.
void RegisterMenu() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::RegisterMenuTemplate(IDR_SETTINGS_MENU,
                                 {{u"Set", 0, MF_STRING, {{u"lanuage", ID_MENU_PLACEHOLDER, MF_STRING, {}}}}});
  });
}

CCommonConfig AppConfig() { return CCommonConfig(u"App.Config.ini"); }

// The key of language n's entry: the key text followed by n.
CString LanguageKey(LPCWSTR key, int n) {
  CString k(key);
  k.AppendFormat(u"%d", n);
  return k;
}

}  // namespace

UINT CWanLinkerDlg::GetCurrentLanguageId() const {
  const CCommonConfig config = AppConfig();
  CString file = config.ReadString(u"APP_SECTION", u"APP_STRING_FILE", u"");
  const int slash = file.ReverseFind(u'\\');
  if (slash >= 0) file = file.Mid(slash + 1);
  const int count = config.ReadInteger(kLangSection, u"LAN_COUNT", 0);
  for (int n = 1; n <= count; ++n)
    if (file.CompareNoCase(config.ReadString(kLangSection, LanguageKey(u"ID_MENU_LAN", n), u"")) == 0)
      return ID_MENU_LANGUAGE_BASE + static_cast<UINT>(n);
  return 0;
}

void CWanLinkerDlg::BuildSettingsMenu() {
  RegisterMenu();
  const CCommonConfig config = AppConfig();
  BCMenu menu;
  if (!menu.LoadMenu(IDR_SETTINGS_MENU)) return;
  HMENU popup = ::GetSubMenu(menu.GetSafeHmenu(), 0);
  if (config.ReadInteger(kNetsetSection, u"UI_HAVING_LAN", 0) != 0) {
    HMENU languages = ::CreatePopupMenu();
    const int count = config.ReadInteger(kLangSection, u"LAN_COUNT", 0);
    for (int n = 1; n <= count; ++n) {
      const CString key = config.ReadString(kLangSection, LanguageKey(u"ID_MENU_STR", n), u"MAIN_MENU_ITEM_LAN_ENG_STR");
      const UINT command = ID_MENU_LANGUAGE_BASE + static_cast<UINT>(n);
      ::AppendMenuW(languages, MF_STRING | (command == m_uCurrentLanguage ? MF_CHECKED : 0), command,
                    GetString(key));
    }
    ::AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(languages), GetString(u"MAIN_MENU_ITEM_LAN_STR"));
  }
  if (config.ReadInteger(kNetsetSection, u"UI_HAVING_NETWORKSET", 0) != 0)
    ::AppendMenuW(popup, MF_STRING, ID_MENU_PROFILE, GetString(u"DATAREC_BTN_NETWORK_STR"));
  ::AppendMenuW(popup, MF_STRING, ID_MENU_RECORDS, GetString(u"DATAREC_MENU_ITEM_CONNRECORD_STR"));
  ::DeleteMenu(popup, ID_MENU_PLACEHOLDER, MF_BYCOMMAND);
  HMENU built = menu.Detach();
  m_btSet.SetDropDownMenu(built, this);
  // The button holds the new menu now; the one before is the window's to free.
  if (m_hSettingsMenu) ::DestroyMenu(m_hSettingsMenu);
  m_hSettingsMenu = built;
}

void CWanLinkerDlg::OnMenuCommand(UINT command) {
  if (command == m_uCurrentLanguage) return;
  if (command > ID_MENU_LANGUAGE_BASE) SwitchLanguage(command);
  BuildSettingsMenu();
}

void CWanLinkerDlg::SwitchLanguage(UINT command) {
  const int n = static_cast<int>(command - ID_MENU_LANGUAGE_BASE);
  const CCommonConfig config = AppConfig();
  const CString file = config.ReadString(kLangSection, LanguageKey(u"ID_MENU_LAN", n), u"");
  const CString help = config.ReadString(kLangSection, LanguageKey(u"ID_MENU_HELP", n), u"");
  const CString locale = config.ReadString(kLangSection, LanguageKey(u"ID_MENU_LOCALE_NAME", n), u"");
  // A language without its file would leave every text empty: refused, as
  // the main program's language menu refuses it, and nothing is written.
  const std::string path =
      velmar::ResolveProgramPath(velmar::Utf16ToUtf8((CString(u"\\Resource\\Language\\") + file).str()));
  if (file.IsEmpty() || file.Find(u'\\') >= 0 || file.Find(u'/') >= 0 || !velmar::FileExists(path)) {
    Notice(GetString(u"MAIN_LAB_LANGUAGE_MISSING"));
    return;
  }
  m_uCurrentLanguage = command;
  SetLanguage(file, locale);
  config.WriteString(u"APP_SECTION", u"APP_HELP_FILE", CString(u"\\Resource\\help\\") + help);
  // The Set menu is built again by the command's caller.
  ApplyLanguage();
  // This program's own profile window: one of the main program may carry
  // the same title.
  if (HWND profile = ProfileWindow()) ::PostMessageW(profile, WM_NETSET_LANGUAGE, 0, 0);
}

LRESULT CWanLinkerDlg::OnLanguageChanged(WPARAM, LPARAM) {
  // The main program chose the language: its check mark moves with it.
  m_uCurrentLanguage = GetCurrentLanguageId();
  ApplyLanguage();
  BuildSettingsMenu();
  if (HWND profile = ProfileWindow()) ::PostMessageW(profile, WM_NETSET_LANGUAGE, 0, 0);
  return 1;
}

void CWanLinkerDlg::ApplyLanguage() {
  SetWindowText(GetString(u"DATAREC_FORM_TITLE_STR"));
  m_btSet.SetWindowText(GetString(u"MAIN_LAB_BTN_SET"));
  m_btSet.Invalidate();
  if (m_model) RefreshStatus(m_model->ShownState());
  RetextSystemMenu();
}

void CWanLinkerDlg::OnSettings() {
  if (!m_pProfilePlugIn) return;
  if (ProfileWindow()) {
    m_pProfilePlugIn->Refresh();
    m_pProfilePlugIn->Hide();
  } else {
    m_pProfilePlugIn->Create(m_hWnd, kPluginRequestLater);
  }
  if (HWND profile = ProfileWindow()) ::SendMessageW(profile, WM_PLUGIN_SHOW, 1, 0);
}

void CWanLinkerDlg::OnRecords() {
  CUIConnRecordDlg records(this);
  records.DoModal();
}

namespace {

// The system menu's items in this program's language.
const struct {
  UINT id;
  LPCWSTR key;
} kSystemMenuTexts[] = {{SC_RESTORE, u"DATAREC_SYSMENU_RESTORE_STR"},
                        {SC_MOVE, u"UI_PUBLIC_SYSMENU_MOVE"},
                        {SC_MINIMIZE, u"DATAREC_SYSMENU_MINIMIZE_STR"},
                        {SC_CLOSE, u"DATAREC_SYSMENU_CLOSE_STR"},
                        {IDM_ABOUTBOX, u"DATAREC_SYSMENU_ABOUT_STR"}};

}  // namespace

void CWanLinkerDlg::BuildSystemMenu() {
  CMenu* menu = GetSystemMenu(FALSE);
  if (!menu) return;
  // The window keeps its size: nothing to size or maximise.
  menu->DeleteMenu(SC_SIZE, MF_BYCOMMAND);
  menu->DeleteMenu(SC_MAXIMIZE, MF_BYCOMMAND);
  if (AppConfig().ReadInteger(kNetsetSection, u"UI_HAVING_VETSIONUI", 0) != 0 &&
      !GetString(u"DATAREC_SYSMENU_ABOUT_STR").IsEmpty()) {
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, GetString(u"DATAREC_SYSMENU_ABOUT_STR"));
  }
  RetextSystemMenu();
}

// The system menu keeps its items across a language switch: each takes the
// new language's text.
void CWanLinkerDlg::RetextSystemMenu() {
  CMenu* menu = GetSystemMenu(FALSE);
  if (!menu) return;
  for (const auto& item : kSystemMenuTexts) {
    if (menu->GetMenuState(item.id, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
    const CString text = GetString(item.key);
    if (!text.IsEmpty()) menu->ModifyMenu(item.id, MF_BYCOMMAND | MF_STRING, item.id, text);
  }
}
