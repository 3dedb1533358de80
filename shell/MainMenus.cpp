// The main window's Set and help menus, the user commands, the help file,
// the home page and the about box.
#include <cstring>
#include <mutex>

#include "platform/core/launch.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "shell/MainDlg.h"
#include "shell/ShellState.h"
#include "shell/accountstore/AccountStore.h"
#include "shell/users/PwdChangeDlg.h"
#include "shell/users/RelateDlg.h"
#include "ui/toolkit/AboutDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace shell;

namespace {

// Builds the drop-down menus behind the main window's Set and Help buttons and carries out the
// commands chosen there. The contents of the Set menu depend on configuration flags and on the
// current user record in State(), so switching or revoking a user ends by calling AttachMenus,
// which replaces both menus whole. Help hands a checked local document to the desktop's opener and
// then polls that child process from a timer. The home page address is checked as well before it
// goes to the desktop.
constexpr UINT IDR_SET_MENU = 143;
constexpr UINT IDR_HELP_MENU = 164;
constexpr UINT ID_SET_PLACEHOLDER = 32771;
constexpr UINT ID_HELP_PLACEHOLDER = 32779;

constexpr LPCWSTR kHelpFolder = u"\\Resource\\help\\";
// Documents the desktop shows; anything else in the help folder is not
// opened (a program or a launcher file would run).
constexpr const char* kHelpDocumentTypes[] = {".html", ".htm", ".pdf", ".txt"};

// Must run before LoadMenu. Each template's popup holds one placeholder item, which the builders
// delete once the real items are appended.
void RegisterMenus() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::RegisterMenuTemplate(IDR_SET_MENU, {{u"Set", 0, MF_POPUP, {{u"", ID_SET_PLACEHOLDER}}}});
    velmar::RegisterMenuTemplate(IDR_HELP_MENU, {{u"Help", 0, MF_POPUP, {{u"", ID_HELP_PLACEHOLDER}}}});
  });
}

CString Numbered(LPCWSTR key, int n) {
  CString name;
  name.Format(u"%s%d", key, n);
  return name;
}

// A missing user record counts as not logged in, just like a guest.
bool LoggedIn() {
  const _MEC_USER_INFO* user = State().currentUser;
  return user && user->type == SHELL_USER_LOGGED_IN;
}

// The record is cleared in place, name and password included, so pointers to it stay valid. The
// type is set last because the memset wipes it too.
void BecomeGuest() {
  if (!State().currentUser) return;
  memset(State().currentUser, 0, sizeof *State().currentUser);
  State().currentUser->type = SHELL_USER_GUEST;
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

void CUIMainDlg::BuildSetMenu(CMenu& menu) {
  RegisterMenus();
  if (!menu.LoadMenu(IDR_SET_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  if (GetIniInt(kUiMainSection, u"UI_HAVING_LAN", 0) != 0) {
    CMenu languages;
    languages.CreatePopupMenu();
    const int count = GetIniInt(kLanguageSection, kLanguageCount, 0);
    // Entries count from 1: with a count of 3 the commands are kLanguageCommandBase + 1 to + 3,
    // the same range OnMenuCommand accepts. An entry without a key falls back to the English
    // label.
    for (int n = 1; n <= count; ++n) {
      CString key = GetIniString(kLanguageSection, Numbered(u"ID_MENU_STR", n), u"MAIN_MENU_ITEM_LAN_ENG_STR");
      languages.AppendMenu(MF_STRING, kLanguageCommandBase + n, GetString(key));
    }
    languages.CheckMenuItem(CurrentLanguageCommand(), MF_BYCOMMAND | MF_CHECKED);
    // Detached because the parent menu now owns the submenu and destroys it along with itself; the
    // local CMenu must not destroy it first.
    popup->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(languages.Detach()), GetString(u"MAIN_MENU_ITEM_LAN_STR"));
  }
  if (GetIniInt(kUiMainSection, kHavingAccountStore, 0) != 0) {
    CMenu users;
    users.CreatePopupMenu();
    users.AppendMenu(MF_STRING, 32774, GetString(u"MAIN_MENU_ITEM_USER_SWITCH_STR"));
    // These items depend on the login state at build time, so the menu has to be rebuilt whenever
    // that state changes.
    if (LoggedIn()) {
      users.AppendMenu(MF_STRING, 32773, GetString(u"MAIN_MENU_ITEM_USER_RELATE_STR"));
      users.AppendMenu(MF_STRING, 32772, GetString(u"MAIN_MENU_ITEM_USER_PASSWORD_STR"));
      users.AppendMenu(MF_STRING, 32806, GetString(u"MAIN_MENU_ITEM_USER_REVOKE_STR"));
    }
    popup->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(users.Detach()), GetString(u"MAIN_MENU_ITEM_USER_STR"));
  }
  if (GetIniInt(kUiMainSection, u"UI_HAVING_PERSONALSET", 0) != 0)
    popup->AppendMenu(MF_STRING, 32807, GetString(u"MAIN_MENU_ITEM_PERSONAL_STR"));
  if (GetIniInt(kUiMainSection, u"UI_HAVING_NETWORKSET", 0) != 0)
    popup->AppendMenu(MF_STRING, 32808, GetString(u"DATAREC_BTN_NETWORK_STR"));
  if (GetIniInt(kUiMainSection, u"UI_HAVING_ONLINEUPDATE_SETTING", 0) != 0)
    popup->AppendMenu(MF_STRING, 32809, GetString(u"MAIN_MENU_ITEM_ONLINEUPDATE_SETTING_STR"));
  popup->DeleteMenu(ID_SET_PLACEHOLDER, MF_BYCOMMAND);
}

void CUIMainDlg::BuildHelpMenu(CMenu& menu) {
  RegisterMenus();
  if (!menu.LoadMenu(IDR_HELP_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  popup->AppendMenu(MF_STRING, 32781, GetString(u"TRAY_MENU_HELP"));
  popup->AppendMenu(MF_STRING, 32782, GetString(u"TRAY_MENU_ABOUT"));
  popup->DeleteMenu(ID_HELP_PLACEHOLDER, MF_BYCOMMAND);
}

void CUIMainDlg::AttachMenus() {
  CMenu set, help;
  BuildSetMenu(set);
  BuildHelpMenu(help);
  HMENU oldSet = m_hSetMenu, oldHelp = m_hHelpMenu;
  m_hSetMenu = set.Detach();
  m_hHelpMenu = help.Detach();
  m_btSet.SetDropDownMenu(m_hSetMenu, this);
  m_btHelp.SetDropDownMenu(m_hHelpMenu, this);
  // The network button never drops a menu down.
  m_btNetwork.SetDropDownMenu(nullptr, this);
  // The old menus go only after the buttons hold the new ones, so no button is left with a
  // destroyed handle.
  if (oldSet) ::DestroyMenu(oldSet);
  if (oldHelp) ::DestroyMenu(oldHelp);
}

// The buttons let go of the menus before the handles are destroyed. Clearing the handles makes a
// second call harmless.
void CUIMainDlg::DestroyMenus() {
  if (m_btSet.m_hWnd) m_btSet.SetDropDownMenu(nullptr, this);
  if (m_btHelp.m_hWnd) m_btHelp.SetDropDownMenu(nullptr, this);
  if (m_hSetMenu) ::DestroyMenu(m_hSetMenu);
  if (m_hHelpMenu) ::DestroyMenu(m_hHelpMenu);
  m_hSetMenu = m_hHelpMenu = nullptr;
}

void CUIMainDlg::OnMenuCommand(WPARAM wParam, LPARAM) {
  // A language command has nothing above its low word; a message carrying a notification code
  // there is ignored.
  if (wParam > 0xFFFF) return;
  const int command = LOWORD(wParam);
  if (command <= kLanguageCommandBase || command > kLanguageCommandBase + GetIniInt(kLanguageSection, kLanguageCount, 0))
    return;
  // Choosing the language already in use changes nothing.
  if (command == m_nCurLanguageCmd) return;
  SwitchLanguage(command);
}

// ---------------------------------------------------------------------------
// User commands

void CUIMainDlg::OnSwitchUser() {
  _MEC_USER_INFO user{};
  const int result = m_pDialogs->RunSwitchUser(user);
  // The user administration may have deleted the current user meanwhile.
  _MEC_USER_INFO* current = State().currentUser;
  if (current && current->type == SHELL_USER_LOGGED_IN) {
    // One byte longer than the field and zeroed, so a name that fills the whole field still ends
    // in a zero.
    char name[sizeof current->userName + 1] = {};
    memcpy(name, current->userName, sizeof current->userName);
    static const AccountStoreLibrary accounts;
    if (accounts.LookupUser && accounts.LookupUser(name) == 13) BecomeGuest();
  }
  // Runs after the check for a deleted user, so a successful switch overwrites the guest state
  // that check may have set.
  if (result == 0 && current) {
    memset(current, 0, sizeof *current);
    current->type = user.type;
    memcpy(current->password, user.password, sizeof user.password);
    memcpy(current->userName, user.userName, sizeof user.userName);
  }
  memset(&user, 0, sizeof user);
  // Refreshed even when the switch did not succeed, since the current user may have become a guest
  // above.
  ApplyTexts();
  AttachMenus();
  Invalidate();
  UpdateWindow();
}

void CUIMainDlg::OnRelatePhone() {
  ShellState& s = State();
  if (!s.currentDevice || !s.currentUser) return;
  // The dialog is created once and reused, so every input is filled in again for each run.
  if (!m_pRelateDlg) m_pRelateDlg = std::make_unique<UIRelate>(this);
  m_pRelateDlg->m_strDeviceName = CString(velmar::Utf8ToUtf16(
      std::string(s.currentDevice->szDeviceName, strnlen(s.currentDevice->szDeviceName, sizeof s.currentDevice->szDeviceName))));
  m_pRelateDlg->m_DeviceList = s.foundDevices;
  char name[sizeof s.currentUser->userName + 1] = {};
  memcpy(name, s.currentUser->userName, sizeof s.currentUser->userName);
  m_pRelateDlg->SetUserName(name);
  // Cleared so that a result from an earlier run is not applied again; an empty device name
  // afterwards means there is nothing to store.
  m_pRelateDlg->m_Result = _MEC_IMEI_INFO{};
  m_pRelateDlg->DoModal();
  const _MEC_IMEI_INFO& result = m_pRelateDlg->m_Result;
  if (result.deviceName[0] == '\0') return;
  auto relate = [&result](_MEC_DEVICE_INFO& device) {
    if (strncmp(device.szDeviceName, result.deviceName, sizeof device.szDeviceName) != 0) return;
    memset(RelatedUserName(device), 0, kRelatedUserSize);
    memcpy(RelatedUserName(device), result.userName, std::min(kRelatedUserSize, sizeof result.userName));
  };
  // The current device and the list of found devices hold separate records, so both are updated
  // wherever the device name matches.
  relate(*s.currentDevice);
  for (auto& device : s.foundDevices) relate(device);
}

void CUIMainDlg::OnChangePassword() {
  const _MEC_USER_INFO* user = State().currentUser;
  if (!user) return;
  if (!m_pPwdChangeDlg) m_pPwdChangeDlg = std::make_unique<PwdChange>(this);
  m_pPwdChangeDlg->m_strShownName =
      CString(velmar::Utf8ToUtf16(std::string(user->userName, strnlen(user->userName, sizeof user->userName))));
  m_pPwdChangeDlg->m_nUserType = user->type;
  m_pPwdChangeDlg->m_UserInfo = _MEC_USER_INFO{};
  memcpy(m_pPwdChangeDlg->m_UserInfo.userName, user->userName, sizeof user->userName);
  m_pPwdChangeDlg->DoModal();
  // The dialog object outlives DoModal, so the password is dropped from it explicitly.
  m_pPwdChangeDlg->ForgetPassword();
}

void CUIMainDlg::OnRevokeUser() {
  // Any answer other than 1 leaves the user as is. Going on changes only the record in memory,
  // through BecomeGuest.
  if (ShowModalMessageBox(GetString(u"MAIN_LAB_CHANGE_USERREVOKE"), GetString(u"MAIN_LAB_TITLE_STR"), 2, 0, this, 0,
                          0) != 1)
    return;
  BecomeGuest();
  ApplyTexts();
  AttachMenus();
  Invalidate();
  UpdateWindow();
}

// ---------------------------------------------------------------------------
// Help, home page, about

bool CUIMainDlg::IsWebAddress(const CString& text) {
  const std::u16string& s = text.str();
  size_t rest = 0;
  for (const char16_t* scheme : {u"http://", u"https://"}) {
    std::u16string_view prefix(scheme);
    if (s.size() > prefix.size() && CString(s.substr(0, prefix.size())).CompareNoCase(scheme) == 0) rest = prefix.size();
  }
  // The size test above keeps s[rest] in range: a bare scheme leaves rest at 0 and is refused.
  // After the 8 characters of the https scheme, s[8] must begin a host, so a third slash is
  // refused too.
  if (rest == 0 || s[rest] == u'/') return false;
  // Blanks and control characters are refused anywhere in the address.
  for (char16_t c : s)
    if (c <= u' ' || c == 0x7F) return false;
  return true;
}

std::string CUIMainDlg::HelpDocumentPath() {
  CString value = GetIniString(u"APP_SECTION", u"APP_HELP_FILE", u"");
  const int prefix = CString(kHelpFolder).GetLength();
  // The value must be the help folder followed by a name. The folder is 15 characters long, so
  // "\Resource\help\guide.pdf" leaves "guide.pdf".
  if (value.GetLength() <= prefix || value.GetLength() > 259 || value.Left(prefix).CompareNoCase(kHelpFolder) != 0)
    return {};
  const std::string name = velmar::Utf16ToUtf8(value.Mid(prefix).str());
  // A single name without separators cannot lead out of the help folder. An embedded zero could
  // end the path early, so the ending checked below would not be the one opened.
  if (name == "." || name == ".." || name.find_first_of("\\/") != std::string::npos ||
      name.find('\0') != std::string::npos)
    return {};
  bool document = false;
  for (const char* type : kHelpDocumentTypes) {
    const std::string t(type);
    // "Guide.PDF" matches through its lowered last four characters; a name that is only ".pdf"
    // does not.
    if (name.size() > t.size() && Lower(name.substr(name.size() - t.size())) == t) document = true;
  }
  if (!document) return {};
  const std::string path = velmar::MatchPathCase(velmar::ResolveProgramPath(velmar::Utf16ToUtf8(value.str())));
  // The checks above look only at the text; this one looks at the resolved path and can still
  // refuse it.
  return velmar::launch::IsPlainDocument(path) ? path : std::string();
}

void CUIMainDlg::OnHelp() {
  // A missing or refused help file opens nothing, as a shell that cannot
  // open a file reports nothing back.
  const std::string path = HelpDocumentPath();
  if (path.empty()) return;
  if (m_helpOpener > 0) return;  // the last press is still being answered
  m_helpOpener = velmar::launch::Start({velmar::launch::DesktopOpener(), path}, {}, velmar::launch::Output::Discarded);
  if (m_helpOpener <= 0) {
    m_helpOpener = -1;
    ShowNotice(u"MAIN_INFO_HELP_NO_PROGRAM");
    return;
  }
  // The opener ends at once when it finds no program for the document; one
  // that runs the viewer itself is still there after the ticks.
  m_nHelpOpenerTicks = 50;
  // 50 ticks of 200 ms give the opener about ten seconds to fail.
  SetTimer(TIMER_HELP_OPENER, 200);
}

void CUIMainDlg::OnHelpOpenerTimer() {
  const int status = velmar::launch::WaitForChild(m_helpOpener, 0);
  // A status of -1 means the child has not ended. Ticks are used up only in that case, and the
  // fiftieth falls through and stops the watch.
  if (status == -1 && --m_nHelpOpenerTicks > 0) return;
  KillTimer(TIMER_HELP_OPENER);
  m_helpOpener = -1;
  // Running out of ticks shows no notice; only an opener that ended with a nonzero exit code does.
  if (status != -1 && velmar::launch::ExitCodeOf(status) != 0) ShowNotice(u"MAIN_INFO_HELP_NO_PROGRAM");
}

void CUIMainDlg::OnVisitHomePage() {
  CString address = GetString(u"APP_HOME_PAGE");
  // Text that is not a web address, an empty one included, opens nothing.
  if (IsWebAddress(address)) velmar::launch::OpenWithDesktop(velmar::Utf16ToUtf8(address.str()));
}

// The about box shows the icon the main window registers as its connected one.
static_assert(CAboutDlg::kIconResource == shell::IDI_CONNECTED);

void CUIMainDlg::OnAbout() {
  CAboutDlg about(this);
  about.DoModal();
}
