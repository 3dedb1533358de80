// The close button with the remembered choice and the quit-or-minimise
// question, the tray icon's presses and menu, Escape, and what the quit
// leaves behind: the outside programs told, the link down before the device
// layer, and no "connected" flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/menu.h"
#include "platform/controls/shellapi.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/screen.h"
#include "platform/window/testing.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/ModuleViews.h"
#include "shell/QuitDlgs.h"
#include "shell/ShellState.h"
#include "shell/tests/shell_fixture.h"

namespace {

using shelltest::RunningMain;
using shelltest::ShellFolder;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

constexpr const char* kRemember = "REMEMBER_SELECTION_SECTION";

std::string ReadIni(const fs::path& file, const char* section, const char* key) {
  WCHAR out[256] = {};
  GetPrivateProfileStringW(velmar::Utf8ToUtf16(section).c_str(), velmar::Utf8ToUtf16(key).c_str(), u"<none>", out, 256,
                           velmar::Utf8ToUtf16(file.string()).c_str());
  return velmar::Utf16ToUtf8(out);
}

struct QuitWindow {
  static inline std::vector<UINT> got;
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == 2005 || msg == 2010) got.push_back(msg);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  explicit QuitWindow(LPCWSTR className) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, className, u"old title", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~QuitWindow() { DestroyWindow(hwnd); }
  HWND hwnd;
};

class QuitTest : public ::testing::Test {
 protected:
  QuitTest() { shell::FacadeLink::Get().Reload(); }
  std::string Setting(const char* key) const { return ReadIni(folder_.path() / "App.Config.ini", kRemember, key); }
  // Presses the close button; the quit-or-minimise question, if it comes,
  // gets `clicks` in order.
  void Close(RunningMain& main, std::vector<int> clicks, bool* asked = nullptr) {
    if (asked) *asked = false;
    vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), {}, IDCANCEL, {}, [clicks, asked](HWND ask) {
                      if (asked) *asked = true;
                      for (int id : clicks) vt::ClickButton(ask, id, vt::Wait::No);
                    }});
    PostMessageW(main.hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    vt::WaitUntil([&] { return vt::PendingAnswers() == 0 || main.ended(); }, 3000);
    // The window's thread has handled what followed the question.
    if (!main.ended()) SendMessageW(main.hwnd(), WM_NULL, 0, 0);
    vt::ClearAnswers();
  }
  ShellFolder folder_;
};

TEST_F(QuitTest, TheCloseButtonFollowsTheRememberedChoiceOrAsks) {
  struct Case {
    const char* noReminder;
    const char* quitTray;
    bool asks, quits, minimises;
  } cases[] = {{"0", "0", false, false, true}, {"0", "1", false, true, false}, {"0", "2", false, false, false},
               {"1", "1", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.noReminder) + "/" + c.quitTray);
    folder_.SetConfig(kRemember, "REMENER_SELECTION_NOREMINDER", c.noReminder);
    folder_.SetConfig(kRemember, "REMENER_SELECTION_QUIT_TRAY", c.quitTray);
    RunningMain main;
    ASSERT_TRUE(main.up());
    bool asked = false;
    // Asked: its close box, which changes nothing.
    Close(main, {1060}, &asked);
    EXPECT_EQ(asked, c.asks);
    if (c.quits) EXPECT_TRUE(vt::WaitUntil([&] { return main.ended(); }));
    else EXPECT_FALSE(main.ended());
    if (!main.ended()) {
      EXPECT_EQ(vt::WaitUntil([&] { return IsIconic(main.hwnd()) != FALSE; }, c.minimises ? 5000 : 300), c.minimises);
    }
  }
}

TEST_F(QuitTest, TheQuestionStoresTheChoiceAsItsButtonsSay) {
  folder_.SetConfig(kRemember, "REMENER_SELECTION_NOREMINDER", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  // OK without touching the radios: the stored choice (absent: minimise).
  Close(main, {IDOK});
  EXPECT_TRUE(vt::WaitUntil([&] { return IsIconic(main.hwnd()) != FALSE; }));
  EXPECT_EQ(Setting("REMENER_SELECTION_QUIT_TRAY"), "<none>") << "kept as it was: absent";
  EXPECT_EQ(Setting("REMENER_SELECTION_IDOK"), "0");
  ShowWindow(main.hwnd(), SW_RESTORE);

  // Quit chosen, then Cancel: the choice stays stored, the next close asks.
  Close(main, {1054, 1057});
  EXPECT_FALSE(main.ended());
  EXPECT_EQ(Setting("REMENER_SELECTION_QUIT_TRAY"), "1");
  EXPECT_EQ(Setting("REMENER_SELECTION_NOREMINDER"), "1");
  EXPECT_EQ(Setting("REMENER_SELECTION_IDOK"), "1");

  // "Remember" checked, then the close box: written like Cancel.
  Close(main, {1056, 1060});
  EXPECT_FALSE(main.ended());
  EXPECT_EQ(Setting("REMENER_SELECTION_NOREMINDER"), "1");
  EXPECT_EQ(Setting("REMENER_SELECTION_IDOK"), "1");

  // Remembered quit, confirmed: the next close quits without asking.
  Close(main, {1054, 1056, IDOK});
  EXPECT_EQ(Setting("REMENER_SELECTION_NOREMINDER"), "0");
  EXPECT_TRUE(vt::WaitUntil([&] { return main.ended(); }));
}

// Both questions show all they hold: every control on the dialog, the logo
// a whole picture (not one cut to a quarter of its height), a title on the
// quit question's band.
TEST_F(QuitTest, BothQuestionsShowTheirControlsWholeAndATitle) {
  {
    CQuitOKDlg ask;
    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, [](HWND dlg) {
                      EXPECT_EQ(shelltest::ControlsOutside(dlg), std::vector<int>{});
                      RECT logo{};
                      GetWindowRect(GetDlgItem(dlg, 1148), &logo);
                      EXPECT_EQ(logo.right - logo.left, logo.bottom - logo.top);
                      EXPECT_GE(logo.bottom - logo.top, 24);
                      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(1057, BN_CLICKED), 0);
                    }});
    ask.DoModal();
  }
  CQuitHint hint;
  std::string title;
  vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                    EXPECT_EQ(shelltest::ControlsOutside(dlg), std::vector<int>{});
                    WCHAR text[128] = {};
                    GetDlgItemTextW(dlg, 1059, text, 128);
                    title = velmar::Utf16ToUtf8(text);
                    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                  }});
  hint.DoModal();
  EXPECT_EQ(title, shelltest::English("QUIT_TITLE"));
}

TEST_F(QuitTest, EscapeNeverQuitsAndWmCloseMinimisesByTheChoice) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  vt::PressKey(main.hwnd(), VK_ESCAPE);
  vt::PressKey(main.hwnd(), VK_ESCAPE);
  EXPECT_FALSE(main.ended());
  EXPECT_FALSE(IsIconic(main.hwnd()));
  PostMessageW(main.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(vt::WaitUntil([&] { return IsIconic(main.hwnd()) != FALSE; }));
  // Still running: the tips go on.
  SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
  SendMessageW(main.hwnd(), WM_TIMER, shell::TIMER_TIPS, 0);
  EXPECT_EQ(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()), shelltest::English("STR_Tips_1"));
}

TEST_F(QuitTest, TheTrayIconBringsBackThePluginShownLastAndItsMenuFollowsTheSwitch) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  const UINT icon = shell::IDI_DISCONNECTED;
  // Nothing shown yet: the main window comes back.
  ShowWindow(main.hwnd(), SW_HIDE);
  SendMessageW(main.hwnd(), shell::WM_TRAY_NOTIFY, icon, WM_LBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(main.hwnd()));
  // The messages module shown last.
  SendMessageW(main.dlg().BasicView()->m_hWnd, WM_COMMAND,
               MAKEWPARAM(shell::kModuleTable[0].button, BN_CLICKED),
               reinterpret_cast<LPARAM>(vt::FindControl(main.dlg().BasicView()->m_hWnd, shell::kModuleTable[0].button)));
  const size_t before = folder_.PluginJournal().size();
  SendMessageW(main.hwnd(), shell::WM_TRAY_NOTIFY, icon, WM_LBUTTONDOWN);
  auto after = folder_.PluginJournal();
  EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(before), after.end()),
            std::vector<std::string>{"MessagesPane Show"});
  // Its window gone while hidden (another program destroyed it): the main
  // window comes back instead.
  HWND messages = nullptr;
  main.dlg().Plugin(shell::SLOT_MESSAGES)->GetWindowHandle(&messages, nullptr);
  ASSERT_NE(messages, nullptr);
  ShowWindow(main.hwnd(), SW_HIDE);
  velmar::screen::RunOnWindowThread(messages, [messages] {
    ShowWindow(messages, SW_HIDE);
    DestroyWindow(messages);
  });
  ASSERT_TRUE(vt::WaitUntil([&] { return !IsWindow(messages); }));
  SendMessageW(main.hwnd(), shell::WM_TRAY_NOTIFY, icon, WM_LBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(main.hwnd()));

  for (const char* on : {"0", "1"}) {
    folder_.SetConfig("FEATURE_SWITCH", "APP_VISIT_QEV_WEBSITE_OR_NOT", on);
    CMenu menu;
    main.dlg().BuildTrayMenu(menu);
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(GetSubMenu(menu, 0)); ++i) ids.push_back(GetMenuItemID(GetSubMenu(menu, 0), i));
    const std::vector<UINT> expected =
        on[0] == '0' ? std::vector<UINT>{57670, 32779, 32785} : std::vector<UINT>{57670, 32780, 32779, 32785};
    EXPECT_EQ(ids, expected);
  }
  // A right press opens it; the chosen quit asks, and Cancel keeps the suite.
  vt::AnswerNext({vt::ModalKind::Menu, main.threadId(), {}, 32785});
  vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), {}, IDOK, {}, [](HWND ask) {
                    PostMessageW(ask, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                  }});
  SendMessageW(main.hwnd(), shell::WM_TRAY_NOTIFY, icon, WM_RBUTTONDOWN);
  EXPECT_TRUE(vt::WaitUntil([] { return vt::PendingAnswers() == 0; }));
  SendMessageW(main.hwnd(), WM_NULL, 0, 0);
  EXPECT_FALSE(main.ended());
}

TEST_F(QuitTest, TheQuitTellsTheOutsideProgramsDisconnectsFirstAndLeavesNoConnectedFlag) {
  QuitWindow dialer(shell::kDialerWindowClass), composer(shell::kComposerWindowClass);
  // Connected, and a phone pulled out before the quit (the flag left at 1).
  for (bool connected : {true, false}) {
    SCOPED_TRACE(connected);
    QuitWindow::got.clear();
    RunningMain main;
    ASSERT_TRUE(main.up());
    EXPECT_EQ(ReadIni(folder_.path() / "App.Config.ini", "UI_NETSET_SECTION", "VELMAR_CONNECTED"), "0")
        << "reset at start";
    shell::State().linkState = connected ? MEC_ME_STATE_CONNECTED : MEC_ME_STATE_DISCONNECTED;
    folder_.SetConfig("UI_NETSET_SECTION", "VELMAR_CONNECTED", "1");
    const size_t before = folder_.FacadeJournal().size();
    main.Quit();
    auto journal = folder_.FacadeJournal();
    std::vector<std::string> calls;
    for (size_t i = before; i < journal.size(); ++i)
      if (journal[i] == "Disconnect" || journal[i] == "Shutdown") calls.push_back(journal[i]);
    const std::vector<std::string> expected =
        connected ? std::vector<std::string>{"Disconnect", "Shutdown"} : std::vector<std::string>{"Shutdown"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(ReadIni(folder_.path() / "App.Config.ini", "UI_NETSET_SECTION", "VELMAR_CONNECTED"), "0");
    EXPECT_TRUE(velmar::notifyarea::Icons().empty());
    EXPECT_TRUE(vt::WaitUntil([] { return QuitWindow::got.size() == 2; }));
    EXPECT_EQ(QuitWindow::got, (std::vector<UINT>{2005, 2010}));
  }
}

}  // namespace
