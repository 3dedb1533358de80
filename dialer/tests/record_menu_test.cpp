// The record each finished connection leaves in the PC store, the Set
// button's menu with the language switch and the profile pages, and the
// about box.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "dialer/tests/dialer_fixture.h"
#include "platform/core/profile.h"
#include "platform/controls/menu.h"
#include "platform/window/window.h"

using namespace dialer;
using namespace dialer::test;

namespace {

DWORD g_now = 1000;
DWORD Now() { return g_now; }

// The PC store's records of the window's process, in order.
std::vector<_MEC_CALL_ENTRY> Records(CBIRas& ras) {
  std::vector<_MEC_CALL_ENTRY> out;
  _MEC_CALL_ENTRY e{};
  e.eLocation = MEC_LOCATION_PC;
  for (_MEC_ERROR rc = ras.GetFirstCallRecord(&e); rc == MEC_ERROR_SUCCESS; rc = ras.GetNextCallRecord(&e)) {
    out.push_back(e);
    e = _MEC_CALL_ENTRY{};
    e.eLocation = MEC_LOCATION_PC;
  }
  return out;
}

// Seconds of a local date and time, as mktime counts them.
time_t Local(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

class ConnectionRecords : public ::testing::Test {
 protected:
  ConnectionRecords() { dialup::SetLinkClock(Now); }
  ~ConnectionRecords() override {
    w_.reset();
    dialup::SetLinkClock(nullptr);
  }
  void Open() { w_ = std::make_unique<MainWindow>(); }
  // A connection of `seconds` (the link clock's) that counted the bytes
  // given, ended by Disconnect.
  void Connection(uint32_t seconds, ULONGLONG sent, ULONGLONG received) {
    g_now = 1000;
    ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
    ASSERT_TRUE(vt::WaitUntil([&] { return w_->dlg->Phase() == PHASE_CONNECTED; }));
    backend_.ras->AddTraffic(backend_.ras->LastHandle(), sent, received);
    g_now += seconds * 1000;
    SendMessageW(w_->hwnd(), WM_TIMER, TIMER_STATISTICS, 0);
    ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
    ASSERT_TRUE(vt::WaitUntil([&] { return w_->dlg->Phase() == PHASE_NONE; }));
  }
  DialerFolder folder_;
  ScriptedBackend backend_;
  std::unique_ptr<MainWindow> w_;
};

}  // namespace

// One connection of 65 s: one record with the last sample's whole kilobytes,
// the profile's user name and a start 65 s before now; the second report of
// the same end writes nothing.
TEST_F(ConnectionRecords, OneConnectionLeavesOneRecord) {
  Open();
  const time_t before = std::time(nullptr);
  Connection(65, 2048 * 1024 + 1023, 3000 * 1024 + 1);
  const time_t after = std::time(nullptr);
  SendMessageW(w_->hwnd(), WM_DIAL_DISCONNECTED, 0, 0);
  vt::PumpFor(0);
  std::vector<_MEC_CALL_ENTRY> records = Records(w_->Ras());
  ASSERT_EQ(records.size(), 1u);
  const _MEC_CALL_ENTRY& r = records[0];
  EXPECT_EQ(r.DurationActive, 65u);
  EXPECT_EQ(r.TXBytes, 2048u);
  EXPECT_EQ(r.RXBytes, 3000u);
  EXPECT_EQ(std::u16string(r.RecordName), u"alice");
  const _MEC_DATE_TIME& t = r.RecordTime;
  const time_t start = Local(t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond);
  EXPECT_GE(start + 65, before);
  EXPECT_LE(start + 65, after);
  EXPECT_TRUE(Notices().empty());
}

// A dial cancelled before it connected leaves nothing.
TEST_F(ConnectionRecords, ACancelledDialLeavesNone) {
  velmar::ras::ScriptedRas::DialScript hangs;
  hangs.notices = {{RASCS_OpenPort, 0}};
  backend_.ras->SetDialScript(hangs);
  Open();
  ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return w_->dlg->Phase() == PHASE_CONNECTING; }));
  ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return w_->dlg->Phase() == PHASE_NONE; }));
  EXPECT_TRUE(Records(w_->Ras()).empty());
}

// A user name longer than the record's field is cut to its 33 characters.
TEST_F(ConnectionRecords, ALongUserNameIsCut) {
  folder_.Profile("CfgName=Velmar\nNumber=*99#\nUserName=" + std::string(40, 'u') + "\n");
  Open();
  Connection(5, 0, 0);
  std::vector<_MEC_CALL_ENTRY> records = Records(w_->Ras());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::u16string(records[0].RecordName), std::u16string(33, u'u'));
}

// The week of a connection that started on a Sunday begins with that
// Sunday; one that started on a Saturday ends with that Saturday.
TEST_F(ConnectionRecords, TheWeekOfASundayAndOfASaturday) {
  Open();
  for (int weekday : {0, 6}) {
    SCOPED_TRACE(weekday);
    // The last such day at noon, at least a minute ago.
    time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    int back = (today.tm_wday - weekday + 7) % 7;
    time_t start = Local(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday - back, 12, 0, 0);
    if (start > now - 60) start = Local(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday - back - 7, 12, 0, 0);
    std::tm day{};
    localtime_r(&start, &day);
    Connection(static_cast<uint32_t>(std::time(nullptr) - start), 0, 0);
    char text[16];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    // The week rows of the store: one of them starts (ends) with that day.
    std::vector<std::string> weeks;
    _MEC_CALL_ENTRY e{};
    e.eLocation = MEC_LOCATION_PC;
    for (_MEC_ERROR rc = w_->Ras().ListFirstWeekRecord(&e); rc == MEC_ERROR_SUCCESS; rc = w_->Ras().ListNextWeekRecord(&e))
      weeks.push_back(e.WeekRange);
    EXPECT_TRUE(std::any_of(weeks.begin(), weeks.end(), [&](const std::string& week) {
      return week.size() == 21 && (weekday == 0 ? week.substr(0, 10) : week.substr(11)) == text;
    })) << text;
  }
}

// A store that refuses the record: the user hears of it and the log says so.
TEST_F(ConnectionRecords, AStoreThatRefusesIsTold) {
  // A database under a plain file cannot be opened.
  folder_.Setting("APP_SECTION", "APP_NET_DATABASE_FILE", ".\\NetWorkConfig.ini\\net.db");
  Open();
  AnswerBoxes(IDOK, 1);
  Connection(5, 0, 0);
  EXPECT_EQ(Notices(), std::vector<std::string>{folder_.English("DATAREC_RECORD_NOT_SAVED_STR")});
  std::string log;
  for (const auto& e : fs::directory_iterator(folder_.path() / "log")) log += velmar::test::ReadFile(e.path());
  EXPECT_NE(log.find("the connection's record was not stored"), std::string::npos) << log;
  EXPECT_NE(log.find("network"), std::string::npos);
}

namespace {

// A top-level window of this thread that keeps the messages it is posted.
class TitledWindow {
 public:
  explicit TitledWindow(const std::u16string& title) {
    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Keep;
      wc.lpszClassName = u"DialerTestTitledWindow";
      return RegisterClassW(&wc);
    }();
    (void)atom;
    hwnd = CreateWindowExW(0, u"DialerTestTitledWindow", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
    Heard().clear();
  }
  ~TitledWindow() { DestroyWindow(hwnd); }
  static std::vector<UINT>& Heard() {
    static std::vector<UINT> heard;
    return heard;
  }
  HWND hwnd = nullptr;

 private:
  static LRESULT Keep(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= 2000 && msg < 2100) Heard().push_back(msg);
    return DefWindowProcW(h, msg, wParam, lParam);
  }
};

std::vector<std::pair<UINT, bool>> Items(HMENU popup) {
  std::vector<std::pair<UINT, bool>> items;
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    const UINT id = GetMenuItemID(popup, i);
    items.push_back({id, (GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0});
  }
  return items;
}

class SettingsMenu : public ::testing::Test {
 protected:
  SettingsMenu() {
    folder_.Setting("UI_NETSET_SECTION", "UI_HAVING_LAN", "1");
    folder_.Setting("UI_NETSET_SECTION", "UI_HAVING_NETWORKSET", "1");
  }
  std::string App(const char* section, const char* key) {
    char text[512] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, folder_.File("App.Config.ini").c_str());
    return text;
  }
  HMENU Popup(MainWindow& w) { return GetSubMenu(w.dlg->SettingsMenu(), 0); }
  size_t Count(const std::string& line) {
    auto j = folder_.PlugInJournal();
    return static_cast<size_t>(std::count(j.begin(), j.end(), line));
  }
  DialerFolder folder_;
  ScriptedBackend backend_;
};

// The texts of a language file's string table.
std::set<std::string> LanguageTexts(const std::string& file) {
  std::set<std::string> texts;
  std::ifstream in(file);
  bool table = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') table = line == "[StringTable]";
    else if (const size_t eq = line.find('='); table && eq != std::string::npos) texts.insert(line.substr(eq + 1));
  }
  return texts;
}

void MenuTexts(HMENU menu, std::vector<std::string>& out) {
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    WCHAR text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 255, MF_BYPOSITION);
    if (text[0]) out.push_back(velmar::Utf16ToUtf8(text));
    MenuTexts(GetSubMenu(menu, i), out);
  }
}

// Every text the dial-up window shows: its title, its visible controls',
// the Set button's menu and the system menu.
std::vector<std::string> EveryText(MainWindow& w) {
  std::vector<std::string> texts{velmar::Utf16ToUtf8(velmar::WindowTextOf(w.hwnd()))};
  for (const auto& c : vt::ReadControls(w.hwnd()))
    if (c.visible && !c.text.empty()) texts.push_back(velmar::Utf16ToUtf8(c.text));
  // The button opens the menu's first popup; the popup's own caption is
  // never shown.
  MenuTexts(GetSubMenu(w.dlg->SettingsMenu(), 0), texts);
  MenuTexts(GetSystemMenu(w.hwnd(), FALSE), texts);
  return texts;
}

// The texts of `shown` that only the language before had: none may be left.
std::vector<std::string> LeftFromBefore(const std::vector<std::string>& shown, const std::set<std::string>& before,
                                        const std::set<std::string>& now) {
  std::vector<std::string> left;
  for (const std::string& t : shown)
    if (before.count(t) && !now.count(t)) left.push_back(t);
  return left;
}

// The text of the system menu's about item.
std::string AboutItem(MainWindow& w) {
  WCHAR about[128] = {};
  GetMenuStringW(GetSystemMenu(w.hwnd(), FALSE), IDM_ABOUTBOX, about, 127, MF_BYCOMMAND);
  return Utf8(CString(about));
}

}  // namespace

TEST_F(SettingsMenu, BothSwitchesOffLeaveOnlyTheRecords) {
  folder_.Setting("UI_NETSET_SECTION", "UI_HAVING_LAN", "0");
  folder_.Setting("UI_NETSET_SECTION", "UI_HAVING_NETWORKSET", "0");
  MainWindow w;
  EXPECT_EQ(Items(Popup(w)), (std::vector<std::pair<UINT, bool>>{{ID_MENU_RECORDS, false}}));
}

// The current language is found by its file's name (with or without the
// folder), checked in the submenu; choosing it again does nothing.
TEST_F(SettingsMenu, TheCurrentLanguageIsCheckedAndChoosingItAgainDoesNothing) {
  for (const char* file : {"\\Resource\\Language\\German.ini", "German.INI"}) {
    SCOPED_TRACE(file);
    folder_.Setting("APP_SECTION", "APP_STRING_FILE", file);
    MainWindow w;
    EXPECT_EQ(w.dlg->CurrentLanguageCommand(), ID_MENU_LANGUAGE_BASE + 2);
    HMENU popup = Popup(w);
    ASSERT_EQ(GetMenuItemCount(popup), 3);
    EXPECT_EQ(GetMenuItemID(popup, 1), ID_MENU_PROFILE);
    EXPECT_EQ(GetMenuItemID(popup, 2), ID_MENU_RECORDS);
    EXPECT_EQ(Items(GetSubMenu(popup, 0)),
              (std::vector<std::pair<UINT, bool>>{{ID_MENU_LANGUAGE_BASE + 1, false}, {ID_MENU_LANGUAGE_BASE + 2, true}}));
    SendMessageW(w.hwnd(), WM_COMMAND, ID_MENU_LANGUAGE_BASE + 2, 0);
    EXPECT_EQ(Popup(w), popup) << "not built again";
    EXPECT_EQ(App("APP_SECTION", "APP_STRING_FILE"), file);
  }
}

// Language 1: the three settings written, the status line in English, the
// rebuilt menu checks it, and this program's profile window hears of it
// (a window of the same title elsewhere does not).
TEST_F(SettingsMenu, ChoosingALanguageSwitchesTheSuite) {
  folder_.Setting("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\German.ini");
  MainWindow w;
  TitledWindow other(velmar::Utf8ToUtf16(folder_.English("DATAREC_BTN_NETWORK_STR")));
  const size_t before = Count("ProfilePane Netset 2003 0");
  SendMessageW(w.hwnd(), WM_COMMAND, ID_MENU_LANGUAGE_BASE + 1, 0);
  vt::PumpFor(0);
  EXPECT_EQ(App("APP_SECTION", "APP_STRING_FILE"), "\\Resource\\Language\\English.ini");
  EXPECT_EQ(App("APP_SECTION", "APP_LOCALE_NAME"), "en");
  EXPECT_EQ(App("APP_SECTION", "APP_HELP_FILE"), "\\Resource\\help\\English.html");
  EXPECT_EQ(w.Text(w.dlg->m_stStatus), folder_.English("DATA_STR_DISCONNECTSTA"));
  EXPECT_EQ(Items(GetSubMenu(Popup(w), 0)),
            (std::vector<std::pair<UINT, bool>>{{ID_MENU_LANGUAGE_BASE + 1, true}, {ID_MENU_LANGUAGE_BASE + 2, false}}));
  EXPECT_EQ(Count("ProfilePane Netset 2003 0"), before + 1);
  EXPECT_TRUE(TitledWindow::Heard().empty());
  EXPECT_EQ(AboutItem(w), folder_.English("DATAREC_SYSMENU_ABOUT_STR")) << "the system menu's about item follows";
  // Every text of the window follows, its title and the Set button too.
  const std::set<std::string> english = LanguageTexts(folder_.File("Resource/Language/English.ini"));
  const std::set<std::string> german = LanguageTexts(folder_.File("Resource/Language/German.ini"));
  EXPECT_EQ(velmar::Utf16ToUtf8(velmar::WindowTextOf(w.hwnd())), folder_.English("DATAREC_FORM_TITLE_STR"));
  EXPECT_EQ(velmar::Utf16ToUtf8(velmar::WindowTextOf(w.dlg->m_btSet.GetSafeHwnd())), folder_.English("MAIN_LAB_BTN_SET"));
  EXPECT_EQ(LeftFromBefore(EveryText(w), german, english), std::vector<std::string>{});

  // The main program's notice of a new language: the texts again, and the
  // profile window told.
  folder_.Setting("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\German.ini");
  SendMessageW(w.hwnd(), WM_LANGUAGE_CHANGED, 0, 0);
  vt::PumpFor(0);
  EXPECT_EQ(w.Text(w.dlg->m_stStatus), Utf8(w.dlg->GetString(u"DATA_STR_DISCONNECTSTA")));
  EXPECT_NE(w.Text(w.dlg->m_stStatus), folder_.English("DATA_STR_DISCONNECTSTA"));
  EXPECT_NE(AboutItem(w), folder_.English("DATAREC_SYSMENU_ABOUT_STR")) << "the system menu's about item follows";
  EXPECT_EQ(AboutItem(w), Utf8(w.dlg->GetString(u"DATAREC_SYSMENU_ABOUT_STR")));
  EXPECT_EQ(velmar::Utf16ToUtf8(velmar::WindowTextOf(w.hwnd())), Utf8(w.dlg->GetString(u"DATAREC_FORM_TITLE_STR")));
  EXPECT_EQ(LeftFromBefore(EveryText(w), english, german), std::vector<std::string>{});
  EXPECT_EQ(Items(GetSubMenu(Popup(w), 0)),
            (std::vector<std::pair<UINT, bool>>{{ID_MENU_LANGUAGE_BASE + 1, false}, {ID_MENU_LANGUAGE_BASE + 2, true}}))
      << "the check mark moves to the main program's choice";
  EXPECT_EQ(Count("ProfilePane Netset 2003 0"), before + 2);
  EXPECT_TRUE(TitledWindow::Heard().empty());
}

// A language whose file is missing is refused and nothing is written.
TEST_F(SettingsMenu, ALanguageWithoutItsFileIsRefused) {
  folder_.Setting("UI_LANG_SECTION", "ID_MENU_LAN2", "Klingon.ini");
  MainWindow w;
  AnswerBoxes(IDOK, 1);
  SendMessageW(w.hwnd(), WM_COMMAND, ID_MENU_LANGUAGE_BASE + 2, 0);
  EXPECT_EQ(Notices(), std::vector<std::string>{folder_.English("MAIN_LAB_LANGUAGE_MISSING")});
  EXPECT_EQ(App("APP_SECTION", "APP_STRING_FILE"), "\\Resource\\Language\\English.ini");
  EXPECT_EQ(App("APP_SECTION", "APP_LOCALE_NAME"), "en");
  EXPECT_EQ(w.dlg->CurrentLanguageCommand(), ID_MENU_LANGUAGE_BASE + 1);
}

// The profile pages: the window that exists is refreshed and shown again,
// never made twice; without the plug-in nothing happens.
TEST_F(SettingsMenu, TheProfilePagesShowTheOneWindow) {
  {
    MainWindow w;
    for (UINT command : {ID_MENU_PROFILE, static_cast<UINT>(IDC_BT_PROFILE)}) {
      ASSERT_TRUE(vt::ChooseCommand(w.hwnd(), static_cast<int>(command)));
      vt::PumpFor(0);
    }
    EXPECT_EQ(Count("ProfilePane Create 1125"), 1u);
    EXPECT_EQ(Count("ProfilePane Create 1225"), 0u);
    EXPECT_EQ(Count("ProfilePane Refresh"), 2u);
    EXPECT_EQ(Count("ProfilePane Activate 1"), 2u);
    EXPECT_TRUE(IsWindowVisible(w.hwnd())) << "the host stays";
  }
  fs::remove(folder_.File("UIPlugIn/ProfilePane.so"));
  MainWindow w;
  EXPECT_TRUE(vt::ChooseCommand(w.hwnd(), ID_MENU_PROFILE));
}

TEST(AboutBox, SystemMenuItemByTheSwitch) {
  for (const char* on : {"0", "1"}) {
    DialerFolder folder;
    ScriptedBackend backend;
    folder.Setting("UI_NETSET_SECTION", "UI_HAVING_VETSIONUI", on);
    MainWindow w;
    HMENU menu = GetSystemMenu(w.hwnd(), FALSE);
    EXPECT_EQ(GetMenuState(menu, IDM_ABOUTBOX, MF_BYCOMMAND) != static_cast<UINT>(-1), on[0] == '1') << on;
    if (on[0] != '1') continue;
    // A right click opens the system menu; its item opens the box.
    vt::ClearModalJournal();
    vt::AnswerNext({vt::ModalKind::Menu, 0, {}, static_cast<int>(IDM_ABOUTBOX), {}, {}});
    vt::AnswerNext({vt::ModalKind::Dialog, 0, velmar::Utf8ToUtf16(folder.English("DATAREC_ABOUT_TITLE_STR")), IDOK,
                    {}, {}});
    SendMessageW(w.hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.hwnd()), MAKELPARAM(10, 10));
    EXPECT_EQ(vt::PendingAnswers(), 0u) << "the menu and the box both came";
  }
}

// The system menu speaks the window's language, whichever it starts in or
// switches to, and offers no Size or Maximize for the fixed-size window.
TEST(AboutBox, TheSystemMenuInTheWindowsLanguageWithoutSizeOrMaximize) {
  DialerFolder folder;
  ScriptedBackend backend;
  folder.Setting("UI_NETSET_SECTION", "UI_HAVING_VETSIONUI", "1");
  folder.Setting("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\German.ini");
  MainWindow w;
  auto items = [&] {
    HMENU menu = GetSystemMenu(w.hwnd(), FALSE);
    std::vector<std::pair<UINT, std::string>> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const UINT id = GetMenuItemID(menu, i);
      if (id == 0) continue;  // a separator
      WCHAR text[128] = {};
      GetMenuStringW(menu, id, text, 127, MF_BYCOMMAND);
      out.push_back({id, Utf8(CString(text))});
    }
    return out;
  };
  auto expected = [&] {
    std::vector<std::pair<UINT, std::string>> out;
    for (const auto& [id, key] : std::vector<std::pair<UINT, const char16_t*>>{
             {SC_RESTORE, u"DATAREC_SYSMENU_RESTORE_STR"}, {SC_MOVE, u"UI_PUBLIC_SYSMENU_MOVE"},
             {SC_MINIMIZE, u"DATAREC_SYSMENU_MINIMIZE_STR"}, {SC_CLOSE, u"DATAREC_SYSMENU_CLOSE_STR"},
             {IDM_ABOUTBOX, u"DATAREC_SYSMENU_ABOUT_STR"}})
      out.push_back({id, Utf8(w.dlg->GetString(key))});
    return out;
  };
  EXPECT_EQ(items(), expected());
  EXPECT_EQ(items()[1].second, "Verschieben");
  SendMessageW(w.hwnd(), WM_COMMAND, ID_MENU_LANGUAGE_BASE + 1, 0);
  vt::PumpFor(0);
  EXPECT_EQ(items(), expected());
  EXPECT_EQ(items()[1].second, "Move");
}

// The toolkit's about box with the dial-up program's texts, in the language
// chosen: its title in the title band and as the window's title, the
// language file's notice; Ctrl+Shift+S shows the internal version (S alone,
// with Shift or with Ctrl shows nothing); Escape closes it.
TEST(AboutBox, TextsInTheLanguageChosenKeysAndEscape) {
  DialerFolder folder;
  folder.Setting("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\German.ini");
  folder.Setting("UI_NETSET_SECTION", "ABOUT_DIALSOFT_VERSION", "WanLinker 1.2");
  folder.Setting("UI_NETSET_SECTION", "ABOUT_DIALSOFT_INTERVERSION", "1.2.3-internal");
  const std::u16string german = velmar::Utf8ToUtf16(folder.File("Resource/Language/German.ini"));
  auto text = [&](const char16_t* key) {
    return velmar::Utf16ToUtf8(velmar::ini::ReadString(german, u"StringTable", key));
  };
  std::atomic<INT_PTR> result{-1};
  vt::LeaveOpen(vt::ModalKind::Dialog, velmar::Utf8ToUtf16(text(u"DATAREC_ABOUT_TITLE_STR")));
  std::thread box([&] {
    CAboutDlg about(nullptr, dialer::kAboutTexts);
    result = about.DoModal();
  });
  HWND window = vt::WaitForWindow(velmar::Utf8ToUtf16(text(u"DATAREC_ABOUT_TITLE_STR")), 10000, vt::Shown::Visible);
  ASSERT_NE(window, nullptr);
  auto label = [&](int id) { return velmar::Utf16ToUtf8(velmar::WindowTextOf(GetDlgItem(window, id))); };
  auto hold = [&](UINT key, bool down) { PostMessageW(window, down ? WM_KEYDOWN : WM_KEYUP, key, 0); };
  EXPECT_EQ(label(1064), "Über das DFÜ-Programm");
  EXPECT_EQ(label(1050), "WanLinker 1.2");
  std::string notice = text(u"ABOUT_COPY_RIGHT_STR");
  notice.replace(notice.find("\\n"), 2, "\n");
  EXPECT_EQ(label(1062), notice);
  EXPECT_EQ(label(1063), "");
  for (const std::vector<UINT>& keys : std::vector<std::vector<UINT>>{{}, {VK_SHIFT}, {VK_CONTROL}}) {
    for (UINT k : keys) hold(k, true);
    vt::PressKey(window, 'S');
    for (UINT k : keys) hold(k, false);
    EXPECT_EQ(label(1063), "") << keys.size();
  }
  hold(VK_CONTROL, true);
  hold(VK_SHIFT, true);
  vt::PressKey(window, 'S');
  hold(VK_SHIFT, false);
  hold(VK_CONTROL, false);
  EXPECT_EQ(label(1063), "1.2.3-internal");
  vt::PressKey(window, VK_ESCAPE);
  box.join();
  EXPECT_EQ(result.load(), IDOK);
}
