// The Set and help menus, the language switch across the suite's windows,
// the tips, the user switch, the wait that keeps windows responsive, the
// about box, and what the help and home-page commands hand to the desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/controls/menu.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/PumpMessages.h"
#include "shell/ShellState.h"
#include "shell/tests/shell_fixture.h"
#include "ui/toolkit/AboutDlg.h"

namespace {

using shelltest::RunningMain;
using shelltest::ShellFolder;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

std::u16string U(const std::string& s) { return velmar::Utf8ToUtf16(s); }

// The default is an empty string, so an absent key and a key with an empty value both come back as
// "". The buffer holds 511 characters and the terminator.
std::string ReadIni(const fs::path& file, const char* section, const char* key) {
  WCHAR out[512] = {};
  GetPrivateProfileStringW(U(section).c_str(), U(key).c_str(), u"", out, 512, U(file.string()).c_str());
  return velmar::Utf16ToUtf8(out);
}

// Expected texts come from the German.ini in the build output, not from the test's own folder. A
// misspelt key gives "" here, so such a comparison would fail only against a text that isn't
// empty.
std::string German(const char* key) {
  return ReadIni(velmar::test::BuildBinDir() / "Resource" / "Language" / "German.ini", "StringTable", key);
}

// Looks entries up by position, because an entry that opens a submenu has no command number to
// find it by.
std::string ItemText(HMENU menu, int position) {
  WCHAR text[256] = {};
  GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
  return velmar::Utf16ToUtf8(text);
}

// The submenu whose entry reads `text`, else null.
HMENU Submenu(HMENU menu, const std::string& text) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (ItemText(menu, i) == text) return GetSubMenu(menu, i);
  // Null has two causes the caller can't tell apart: no entry reads that way, or the entry that
  // does is a plain command, for which GetSubMenu gives null too.
  return nullptr;
}

// Lists the command numbers in menu order, so comparisons check the order as well. An entry that
// opens a submenu has no command of its own and appears as the UINT form of -1.
std::vector<UINT> Commands(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// A window of another program's role: counts the language notices it gets.
struct RoleWindow {
  // Shared by all instances and not reset by the constructor, so a test sets it to 0 before it
  // counts.
  static inline int notices = 0;
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == shell::WM_LANGUAGE_CHANGED) ++notices;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  explicit RoleWindow(LPCWSTR className, LPCWSTR title) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    // Without a parent the popup is a top-level window, the kind that can be found from outside by
    // its class. It lacks WS_VISIBLE, so it stays hidden.
    hwnd = CreateWindowExW(0, className, title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~RoleWindow() { DestroyWindow(hwnd); }
  HWND hwnd;
};

// Gives each test its own folder. folder_ is a member, so it is already built when the constructor
// body reloads the facade link; moving the reload into an earlier initialiser would break that
// order.
class MenusTest : public ::testing::Test {
 protected:
  MenusTest() { shell::FacadeLink::Get().Reload(); }
  fs::path Config() const { return folder_.path() / "App.Config.ini"; }
  ShellFolder folder_;
};

// Builds the Set menu three times against one running window. Settings and user type change
// between the builds, so BuildSetMenu has to read them anew on each call rather than keep what it
// saw at the start.
TEST_F(MenusTest, SetMenuFollowsTheSwitchesTheCurrentLanguageAndTheUser) {
  // Entry n of the language list has the command 61000 + n, so a count of 3 gives 61001 to 61003.
  // The third entry borrows the label key of English, as only its presence matters here.
  folder_.SetConfig("UI_LANG_SECTION", "LAN_COUNT", "3");
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_STR3", "MAIN_MENU_ITEM_LAN_ENG_STR");
  // Nothing in this test creates Third.ini, yet the entry is expected in the menu: a language's
  // file matters when the entry is chosen, not when the menu is built.
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_LAN3", "Third.ini");
  // The file of entry 2, spelled in another case.
  folder_.SetConfig("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\GERMAN.INI");
  folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ONLINEUPDATE_SETTING", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  // The window runs in German because of the setting above, so the entries are looked up by their
  // German labels.
  const std::string language = German("MAIN_MENU_ITEM_LAN_STR");
  const std::string user = German("MAIN_MENU_ITEM_USER_STR");

  CMenu set;
  main.dlg().BuildSetMenu(set);
  // The built menu has a single popup at position 0, and the entries hang below that.
  HMENU popup = GetSubMenu(set, 0);
  HMENU languages = Submenu(popup, language);
  ASSERT_NE(languages, nullptr) << velmar::Utf16ToUtf8(velmar::MenuText(popup));
  EXPECT_EQ(Commands(languages), (std::vector<UINT>{61001, 61002, 61003}));
  EXPECT_EQ(ItemText(languages, 1), German("MAIN_MENU_ITEM_LAN_GER_STR"));
  for (UINT command : {61001u, 61002u, 61003u})
    EXPECT_EQ((GetMenuState(languages, command, MF_BYCOMMAND) & MF_CHECKED) != 0, command == 61002) << command;
  EXPECT_EQ(Submenu(popup, user), nullptr) << "no user management";
  // The placeholder is gone; the settings follow the language submenu.
  std::vector<UINT> ids = Commands(popup);
  // Position 0 is the language submenu, which has no command number, so the comparison starts at
  // the second entry.
  EXPECT_EQ(std::vector<UINT>(ids.begin() + 1, ids.end()), (std::vector<UINT>{32807, 32808, 32809}));

  // Written while the window is running: the builds below must drop the language submenu and gain
  // the user submenu without a restart.
  folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_LAN", "0");
  folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ACCOUNTSTORE", "1");
  struct {
    int type;
    std::vector<UINT> entries;
  } users[] = {{shell::SHELL_USER_GUEST, {32774}}, {shell::SHELL_USER_LOGGED_IN, {32774, 32773, 32772, 32806}}};
  for (const auto& c : users) {
    // The window and the test share this user record, so writing the type here is enough to change
    // what the next build offers: one command for the guest, four for a logged-in user.
    shell::State().currentUser->type = c.type;
    // A fresh menu for each pass, so that no entry of the previous user type can be left in it.
    CMenu again;
    main.dlg().BuildSetMenu(again);
    HMENU p = GetSubMenu(again, 0);
    EXPECT_EQ(Submenu(p, language), nullptr);
    HMENU u = Submenu(p, user);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Commands(u), c.entries) << "user type " << c.type;
  }

  CMenu help;
  main.dlg().BuildHelpMenu(help);
  EXPECT_EQ(Commands(GetSubMenu(help, 0)), (std::vector<UINT>{32781, 32782}));
}

// Follows one switch through its effects: the stored settings, the tips, the button texts, the
// plug-ins, an outside window and the rebuilt menu. Then it starts a second main window to see
// that the choice was stored.
TEST_F(MenusTest, AnotherLanguageSwitchesEveryWindowRestartsTheTipsAndSurvivesARestart) {
  RoleWindow dialer(shell::kDialerWindowClass, u"Dial-up connection");
  RoleWindow::notices = 0;
  {
    // The inner block ends the first main window before the second one starts, so the second can
    // know the language only from what was stored.
    RunningMain main;
    ASSERT_TRUE(main.up());
    // Comparing the whole journal later shows that choosing the language already in use sends the
    // plug-ins nothing at all.
    const auto before = folder_.PluginJournal();
    // The current language: nothing happens.
    SendMessageW(main.hwnd(), WM_COMMAND, 61001, 0);
    EXPECT_EQ(folder_.PluginJournal(), before);
    EXPECT_EQ(ReadIni(Config(), "APP_SECTION", "APP_STRING_FILE"), "\\Resource\\Language\\English.ini");

    // Two ticks move the line on to tip 1. Without that, the German tip 0 expected after the
    // switch could not tell a restarted rotation from a mere translation of the current tip.
    SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
    SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
    ASSERT_EQ(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()), shelltest::English("STR_Tips_1"));

    SendMessageW(main.hwnd(), WM_COMMAND, 61002, 0);
    // The language file, the locale name and the help file have to change together; a switch that
    // stored only the first would leave the help in the old language.
    EXPECT_EQ(ReadIni(Config(), "APP_SECTION", "APP_STRING_FILE"), "\\Resource\\Language\\German.ini");
    EXPECT_EQ(ReadIni(Config(), "APP_SECTION", "APP_LOCALE_NAME"), "de");
    EXPECT_EQ(ReadIni(Config(), "APP_SECTION", "APP_HELP_FILE"), "\\Resource\\help\\German.html");
    EXPECT_EQ(main.dlg().CurrentLanguageCommand(), 61002);
    EXPECT_EQ(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()), German("STR_Tips_0"));
    // The switch shows tip 0 without using up its turn: the first tick gives tip 0 again, and the
    // second gives tip 1.
    SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
    SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
    EXPECT_EQ(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()), German("STR_Tips_1"));
    WCHAR text[64] = {};
    GetDlgItemTextW(main.hwnd(), shell::IDC_BT_BASIC, text, 64);
    EXPECT_EQ(velmar::Utf16ToUtf8(text), German("MAIN_LAB_BTN_BASIC"));
    // Every plug-in window that shows texts, and the outside program found
    // by its role though its title is still the old language's.
    for (const char* name : {"MessagesPane", "ContactsPane", "AgendaPane", "PackagesPane"})
      EXPECT_TRUE(vt::WaitUntil([&] { return Count(folder_.PluginJournal(), std::string(name) + " LanguageChanged") == 1; }))
          << name;
    // Polled, because the notice to another window may arrive after the command itself has
    // returned.
    EXPECT_TRUE(vt::WaitUntil([] { return RoleWindow::notices == 1; }));
    // The menus were built again in the new language.
    HMENU languages = Submenu(GetSubMenu(main.dlg().SetMenuHandle(), 0), German("MAIN_MENU_ITEM_LAN_STR"));
    ASSERT_NE(languages, nullptr);
    EXPECT_TRUE(GetMenuState(languages, 61002, MF_BYCOMMAND) & MF_CHECKED);

    // With a phone connected the switch starts past the tip to connect one.
    shell::State().linkState = MEC_ME_STATE_CONNECTED;
    // No tick is sent here: the switch itself must put up tip 1, since tip 0 is the one left out
    // while a phone is connected.
    SendMessageW(main.hwnd(), WM_COMMAND, 61001, 0);
    EXPECT_EQ(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()), shelltest::English("STR_Tips_1"));
    SendMessageW(main.hwnd(), WM_COMMAND, 61002, 0);
    EXPECT_EQ(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()), German("STR_Tips_1"));
    // The link state is reached through shell::State() and not through the window, so it is put
    // back before the next window starts.
    shell::State().linkState = MEC_ME_STATE_DISCONNECTED;
  }
  RunningMain again;
  ASSERT_TRUE(again.up());
  EXPECT_EQ(again.dlg().CurrentLanguageCommand(), 61002);
  WCHAR text[64] = {};
  GetDlgItemTextW(again.hwnd(), shell::IDC_BT_BASIC, text, 64);
  EXPECT_EQ(velmar::Utf16ToUtf8(text), German("MAIN_LAB_BTN_BASIC"));
}

// Three entries fail in different ways, and each must leave the stored file, the current language
// and the plug-ins as they were.
TEST_F(MenusTest, ALanguageWithoutItsFileIsRefusedWithANotice) {
  folder_.SetConfig("UI_LANG_SECTION", "LAN_COUNT", "4");
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_LAN2", "Missing.ini");
  // Taken from Resource/Language, this path leads to the folder's own App.Config.ini, which
  // exists. The entry is therefore refused for where it points, not because the file is absent.
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_LAN3", "..\\..\\App.Config.ini");
  // Entry 4 names no file at all.
  RunningMain main;
  ASSERT_TRUE(main.up());
  const auto before = folder_.PluginJournal();
  for (int command : {61002, 61003, 61004}) {
    SCOPED_TRACE(command);
    std::string shown;
    // The answer has to be in place before the command is sent, because the notice is modal and
    // SendMessageW returns only once it has closed. The callback collects the texts first and then
    // posts OK, so the box is still whole while it is read.
    vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), {}, IDOK, {}, [&](HWND box) {
                      for (const auto& c : vt::ReadControls(box)) shown += velmar::Utf16ToUtf8(c.text) + "|";
                      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    }});
    SendMessageW(main.hwnd(), WM_COMMAND, command, 0);
    // An answer still pending would mean that no box came up.
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_NE(shown.find(shelltest::English("MAIN_LAB_LANGUAGE_MISSING")), std::string::npos) << shown;
    EXPECT_EQ(ReadIni(Config(), "APP_SECTION", "APP_STRING_FILE"), "\\Resource\\Language\\English.ini");
    EXPECT_EQ(main.dlg().CurrentLanguageCommand(), 61001);
  }
  EXPECT_EQ(folder_.PluginJournal(), before) << "no window was told of a change";
}

TEST_F(MenusTest, TipsRotateThroughTheDefinedKeysUntilAModuleIsHovered) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  std::vector<std::string> shown;
  // Five ticks for three tips, so that the wrap from the last back to the first is seen as well.
  for (int i = 0; i < 5; ++i) {
    SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
    shown.push_back(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()));
  }
  const std::string t0 = shelltest::English("STR_Tips_0"), t1 = shelltest::English("STR_Tips_1"),
                    t2 = shelltest::English("STR_Tips_2");
  // The expected order below rests on there being exactly three tips; a fourth in the language
  // file stops the test here.
  ASSERT_TRUE(shelltest::English("STR_Tips_3").empty());
  EXPECT_EQ(shown, (std::vector<std::string>{t0, t1, t2, t0, t1}));
  // While a phone is connected the tip to connect one is left out.
  shell::State().linkState = MEC_ME_STATE_CONNECTED;
  shown.clear();
  for (int i = 0; i < 4; ++i) {
    SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
    shown.push_back(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()));
  }
  // The rotation goes on from where it was: the last tip shown was 1, so 2 comes next, then 0 is
  // passed over for 1, then 2 and 1 again.
  EXPECT_EQ(shown, (std::vector<std::string>{t2, t1, t2, t1}));
  shell::State().linkState = MEC_ME_STATE_DISCONNECTED;
  SendMessageW(main.hwnd(), shell::WM_MODULE_INFO, 0, 0);
  // The tick is sent by hand, so the handler itself must leave a module's description alone,
  // whether or not the timer is running.
  SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
  EXPECT_EQ(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()), shelltest::English("MAIN_SMS_MODULE_INFO"));
}

// The tips' timer runs only while the tips change what the window shows:
// not while a module's description is up, not while the window is hidden
// or minimised, and not at all with a single tip.
TEST_F(MenusTest, TheTipsTimerRunsOnlyWhileTheTipsChangeTheLine) {
  {
    RunningMain main;
    ASSERT_TRUE(main.up());
    // Reads the interval of the window's timer, with 0 for a timer that isn't set, so nothing here
    // has to wait for a real tick.
    auto period = [&] { return vt::TimerPeriod(main.hwnd(), shell::TIMER_TIPS); };
    EXPECT_EQ(period(), 5000u);
    // Module 0 is the messages module, whose description takes over the line. The 12 sent below
    // names no module and brings the tips back.
    SendMessageW(main.hwnd(), shell::WM_MODULE_INFO, 0, 0);
    EXPECT_EQ(period(), 0u);
    SendMessageW(main.hwnd(), shell::WM_MODULE_INFO, 12, 0);
    EXPECT_EQ(period(), 5000u);
    ShowWindow(main.hwnd(), SW_HIDE);
    EXPECT_EQ(period(), 0u);
    ShowWindow(main.hwnd(), SW_SHOW);
    EXPECT_EQ(period(), 5000u);
    // Minimised, the window still counts as visible.
    SendMessageW(main.hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // Checked first, since a window that did not minimise would make the timer check below
    // meaningless.
    ASSERT_TRUE(IsIconic(main.hwnd()));
    EXPECT_EQ(period(), 0u);
    SendMessageW(main.hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(period(), 5000u);
  }
  const std::u16string texts = velmar::Utf8ToUtf16((folder_.path() / "Resource" / "Language" / "English.ini").string());
  // A null value deletes the key. STR_Tips_2 stays in the file, yet a single tip is expected: the
  // tips are counted from 0 up to the first gap. The key goes before the second window starts.
  WritePrivateProfileStringW(u"StringTable", u"STR_Tips_1", nullptr, texts.c_str());
  RunningMain main;
  ASSERT_TRUE(main.up());
  EXPECT_EQ(vt::TimerPeriod(main.hwnd(), shell::TIMER_TIPS), 0u);
  SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
  SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
  EXPECT_EQ(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()), shelltest::English("STR_Tips_0"));
}

// Even a cancelled user dialog must end in a check of the current user: one who is no longer in
// the database becomes the guest, with the name cleared and the label following.
TEST_F(MenusTest, ACancelledUserSwitchLeavesADeletedCurrentUserAsTheGuest) {
  folder_.UseBuildDeviceLayer();
  RunningMain main;
  ASSERT_TRUE(main.up());
  // Logged in as a user the administration has deleted meanwhile (the user
  // database holds nobody).
  _MEC_USER_INFO* user = shell::State().currentUser;
  user->type = shell::SHELL_USER_LOGGED_IN;
  strcpy(user->userName, "ghost");
  // Set up before the command, because the user dialog is modal and holds SendMessageW until it
  // closes. For the same reason the checks below need no waiting.
  vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), {}, IDCANCEL});
  SendMessageW(main.hwnd(), WM_COMMAND, 32774, 0);
  EXPECT_EQ(user->type, shell::SHELL_USER_GUEST);
  EXPECT_EQ(user->userName[0], '\0');
  EXPECT_EQ(velmar::Utf16ToUtf8(main.dlg().UserLabelText().str()),
            shelltest::English("MAIN_MUSER_MAINCURUSER") + shelltest::English("MAIN_MUSER_MAINCURTOUR"));
}

// A window that counts what it is given.
struct CountingWindow {
  static inline int handled = 0;
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 1) ++handled;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  CountingWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = u"PumpCounter";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, u"PumpCounter", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Zeroed for each instance, so unlike with RoleWindow a test need not reset the count itself.
    handled = 0;
  }
  ~CountingWindow() { DestroyWindow(hwnd); }
  HWND hwnd;
};

// Passes in a sleep function that only records its argument, so no real time goes by and the steps
// can be compared exactly.
TEST(PumpMessagesTest, SleepsInStepsOf100DispatchesOneMessageAStepAndKeepsAQuit) {
  CountingWindow w;
  std::vector<int> sleeps;
  auto record = [&](int ms) { sleeps.push_back(ms); };
  for (int i = 0; i < 3; ++i) PostMessageW(w.hwnd, WM_USER + 1, 0, 0);
  shell::PumpMessages(250, record);
  EXPECT_EQ(sleeps, (std::vector<int>{100, 100, 50}));
  // 250 ms make steps of 100, 100 and 50, and only the two full steps dispatch a message. The
  // third posted message stays in the queue, and the wait of 99 ms below, having no full step,
  // leaves it there too.
  EXPECT_EQ(CountingWindow::handled, 2);

  sleeps.clear();
  shell::PumpMessages(99, record);
  EXPECT_EQ(sleeps, (std::vector<int>{99}));
  EXPECT_EQ(CountingWindow::handled, 2);

  // A quit taken during the wait ends it and is there for the thread's loop.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  sleeps.clear();
  PostMessageW(w.hwnd, WM_USER + 1, 0, 0);
  // A quit is handed out only when no posted message is left. The first step therefore takes the
  // counted message and the second the quit, which is why two sleeps are recorded instead of ten.
  PostQuitMessage(7);
  shell::PumpMessages(1000, record);
  EXPECT_EQ(sleeps, (std::vector<int>{100, 100}));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  // The exit code must survive as well, because the thread's own loop ends the program with it.
  EXPECT_EQ(msg.wParam, 7u);
}

class AboutBoxTest : public ::testing::Test {
 protected:
  // Runs the box on a thread of its own; `drive` acts on it from here.
  void Run(const std::function<void(HWND)>& drive) {
    // Written on the box's thread and read on this one, hence atomic. It starts at -1 so that it
    // can't pass for IDOK before DoModal has returned.
    std::atomic<INT_PTR> result{-1};
    vt::LeaveOpen(vt::ModalKind::Dialog, U(shelltest::English("TRAY_MENU_ABOUT")));
    std::thread box([&] {
      CAboutDlg about;
      result = about.DoModal();
    });
    HWND window = vt::WaitForWindow(U(shelltest::English("TRAY_MENU_ABOUT")), 10000, vt::Shown::Visible);
    ASSERT_NE(window, nullptr);
    // `drive` has to end by closing the box, as the join below waits for DoModal to return.
    // Whichever way it closes the box, the result must be IDOK.
    drive(window);
    box.join();
    EXPECT_EQ(result.load(), IDOK);
  }
  static std::string Label(HWND window, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(window, id, text, 128);
    return velmar::Utf16ToUtf8(text);
  }
  // Posts only one half of a key press, so a modifier counts as held while another key is pressed.
  // Each key put down needs its own call to let it up.
  static void Hold(HWND window, UINT key, bool down) {
    PostMessageW(window, down ? WM_KEYDOWN : WM_KEYUP, key, 0);
  }
  ShellFolder folder_;
};

TEST_F(AboutBoxTest, CtrlShiftSShowsTheInternalVersionAndAClickCloses) {
  folder_.SetConfig("APP_SECTION", "APP_PCSOFT_VERSION", "Velmar 1.2");
  folder_.SetConfig("APP_SECTION", "APP_PCSOFT_INTERVERSION", "1.2.3-internal");
  Run([&](HWND box) {
    EXPECT_EQ(Label(box, 1050), "Velmar 1.2");
    // The language file writes the line break as a backslash and an n, and the label must show a
    // real one. The text has to contain that pair, otherwise replace throws for a position that
    // doesn't exist.
    EXPECT_EQ(Label(box, 1062), shelltest::English("ABOUT_COPY_RIGHT_STR").replace(
                                    shelltest::English("ABOUT_COPY_RIGHT_STR").find("\\n"), 2, "\n"));
    // S alone, with Shift only, with Ctrl only: nothing.
    const std::vector<std::vector<UINT>> held = {{}, {VK_SHIFT}, {VK_CONTROL}};
    // Each round lets its keys up again; a Ctrl or Shift left down would add to the next round's
    // combination.
    for (const auto& keys : held) {
      for (UINT k : keys) Hold(box, k, true);
      vt::PressKey(box, 'S');
      for (UINT k : keys) Hold(box, k, false);
      EXPECT_EQ(Label(box, 1063), "") << keys.size();
    }
    Hold(box, VK_CONTROL, true);
    Hold(box, VK_SHIFT, true);
    vt::PressKey(box, 'S');
    Hold(box, VK_SHIFT, false);
    Hold(box, VK_CONTROL, false);
    EXPECT_EQ(Label(box, 1063), "1.2.3-internal");
    // A press on a label closes it.
    PostMessageW(GetDlgItem(box, 1062), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  });
}

// The box names itself on its title band, and Escape and its close button
// close it as the user expects of a box.
TEST_F(AboutBoxTest, ItsTitleShowsAndEscapeOrItsCloseButtonCloseIt) {
  Run([&](HWND box) {
    EXPECT_EQ(Label(box, 1064), shelltest::English("TRAY_MENU_ABOUT"));
    EXPECT_EQ(shelltest::ControlsOutside(box), std::vector<int>{});
    vt::PressKey(box, VK_ESCAPE, vt::Wait::No);
  });
  Run([&](HWND box) {
    HWND close = GetDlgItem(box, 1065);
    ASSERT_TRUE(close);
    EXPECT_TRUE(IsWindowVisible(close));
    vt::ClickButton(close, vt::Wait::No);
  });
}

// The keys are present but empty. The shortcut still runs, and the label must stay blank instead
// of showing some substitute text.
TEST_F(AboutBoxTest, MissingVersionsLeaveTheLabelsEmpty) {
  folder_.SetConfig("APP_SECTION", "APP_PCSOFT_VERSION", "");
  folder_.SetConfig("APP_SECTION", "APP_PCSOFT_INTERVERSION", "");
  Run([&](HWND box) {
    EXPECT_EQ(Label(box, 1050), "");
    Hold(box, VK_CONTROL, true);
    Hold(box, VK_SHIFT, true);
    vt::PressKey(box, 'S');
    Hold(box, VK_SHIFT, false);
    Hold(box, VK_CONTROL, false);
    EXPECT_EQ(Label(box, 1063), "");
    vt::PressKey(box, VK_RETURN);
  });
}

// The desktop opener replaced by a program that writes down its argument.
class OpenerTest : public MenusTest {
 protected:
  // The base class has already made the folder, so the script and its record can live there. Each
  // call of the script appends its first argument as one line, which keeps both the order and the
  // number of openings.
  OpenerTest() {
    record_ = folder_.path() / "opened.txt";
    const fs::path opener = folder_.path() / "opener.sh";
    // The unnamed stream closes the file at the end of this statement, before the script is made
    // executable and run.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    setenv("VELMAR_DESKTOP_OPENER", opener.c_str(), 1);
  }
  // The environment belongs to the whole process, so the variable is removed before later tests
  // could find a script whose folder is gone.
  ~OpenerTest() override { unsetenv("VELMAR_DESKTOP_OPENER"); }
  // Reads the record afresh on each call. Before the first opening there is no file, and the
  // result is simply empty.
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path record_;
};

TEST_F(OpenerTest, TheHomePageOpensOnlyAWebAddress) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  const fs::path language = folder_.path() / "Resource" / "Language" / "English.ini";
  for (const char* refused : {"file:///etc/passwd", "/bin/sh", "javascript:alert(1)", "http://", "https:///x",
                              "https://example.org/a b", "--help", ""}) {
    // The text is rewritten between presses while the window runs, so the command must read the
    // address at each press.
    WritePrivateProfileStringW(u"StringTable", u"APP_HOME_PAGE", U(refused).c_str(), U(language.string()).c_str());
    SendMessageW(main.hwnd(), WM_COMMAND, 32780, 0);
  }
  WritePrivateProfileStringW(u"StringTable", u"APP_HOME_PAGE", u"HTTPS://www.example.org/velmar/",
                             U(language.string()).c_str());
  SendMessageW(main.hwnd(), WM_COMMAND, 32780, 0);
  // The opener is a separate program and writes its line some time after the command has returned,
  // hence the wait.
  ASSERT_TRUE(vt::WaitUntil([&] { return !Opened().empty(); }));
  // Comparing the whole list covers the refused addresses too, as one that was opened would stand
  // here as well. The accepted one is passed on unchanged, capitals included.
  EXPECT_EQ(Opened(), std::vector<std::string>{"HTTPS://www.example.org/velmar/"});
}

TEST_F(OpenerTest, HelpOpensOnlyADocumentOfTheHelpFolder) {
  const fs::path help = folder_.path() / "Resource" / "help";
  // Both files really exist in the help folder, so their refusal depends on what kind of file they
  // are. Gone.html is the reverse case: the right kind, but absent.
  std::ofstream(help / "run.sh") << "#!/bin/sh\n";
  fs::permissions(help / "run.sh", fs::perms::owner_all);
  std::ofstream(help / "notes.desktop") << "[Desktop Entry]\n";
  RunningMain main;
  ASSERT_TRUE(main.up());
  for (const char* refused : {"\\Resource\\help\\..\\..\\App.Config.ini", "/etc/passwd", "\\Resource\\help\\run.sh",
                              "\\Resource\\help\\notes.desktop", "\\Resource\\help\\Gone.html",
                              "\\Resource\\Language\\English.ini", ""}) {
    folder_.SetConfig("APP_SECTION", "APP_HELP_FILE", refused);
    SendMessageW(main.hwnd(), WM_COMMAND, 32781, 0);
  }
  // Differs from the file on disk only in case. The opener must be given the full path with the
  // name as the disk has it, English.html.
  folder_.SetConfig("APP_SECTION", "APP_HELP_FILE", "\\Resource\\help\\english.HTML");
  // The tray menu's help command.
  SendMessageW(main.hwnd(), WM_COMMAND, 57670, 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return !Opened().empty(); }));
  EXPECT_EQ(Opened(), std::vector<std::string>{(help / "English.html").string()});
}

// An opener that finds no program for the document ends with an error at
// once: the user is told; one that shows it says nothing.
TEST_F(OpenerTest, HelpThatNoProgramCouldOpenIsTold) {
  const fs::path failing = folder_.path() / "no-viewer.sh";
  // Records its argument just like the working script and then ends with status 3, so both passes
  // can wait for a new line in the same way.
  std::ofstream(failing) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_.string() << "'\nexit 3\n";
  fs::permissions(failing, fs::perms::owner_all);
  folder_.SetConfig("APP_SECTION", "APP_HELP_FILE", "\\Resource\\help\\English.html");
  RunningMain main;
  ASSERT_TRUE(main.up());
  // The main window has taken the opener's end once its tick for it stops
  // (however late a busy machine lets it tick); until then a press opens
  // nothing.
  auto answered = [&] { return vt::TimerPeriod(main.hwnd(), shell::TIMER_HELP_OPENER) == 0; };
  for (bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "a viewer" : "no viewer");
    // Changed while the main window runs, so the opener must be looked up at each press.
    if (!opens) setenv("VELMAR_DESKTOP_OPENER", failing.c_str(), 1);
    const size_t before = Opened().size();
    std::string told;
    // Set up in both passes: with a viewer it must remain unused, without one the notice must take
    // it.
    vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), u"", IDOK, {}, [&](HWND box) {
                      for (const auto& c : vt::ReadControls(box)) told += velmar::Utf16ToUtf8(c.text) + "|";
                      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    }});
    SendMessageW(main.hwnd(), WM_COMMAND, 32781, 0);
    ASSERT_TRUE(vt::WaitUntil([&] { return Opened().size() == before + 1; }, 60000));
    ASSERT_TRUE(vt::WaitUntil(answered, 60000));
    // A round trip to the window's thread, so that work it had in hand when its timer stopped is
    // over before the checks.
    SendMessageW(main.hwnd(), WM_NULL, 0, 0);
    if (opens) {
      // The opener has ended well; no box comes.
      vt::PumpFor(600);
      EXPECT_EQ(vt::PendingAnswers(), 1u);
      // The unused answer holds a reference to this pass's `told`, and it would otherwise be given
      // to the box of the next pass.
      vt::ClearAnswers();
    } else {
      EXPECT_TRUE(vt::WaitUntil([] { return vt::PendingAnswers() == 0; }, 60000));
      // The answer may count as taken while its callback is still collecting texts on the window's
      // thread; this round trip lets it finish before `told` is read.
      SendMessageW(main.hwnd(), WM_NULL, 0, 0);
      EXPECT_NE(told.find(shelltest::English("MAIN_INFO_HELP_NO_PROGRAM")), std::string::npos) << told;
    }
  }
}

}  // namespace
