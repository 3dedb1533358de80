// Module switching in the basic view: the module table, what a press does
// to the plug-ins, the wait window a first load holds the user in, and the
// module under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/controls/paint.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/ModuleButton.h"
#include "shell/ModuleViews.h"
#include "shell/ProcessDlg.h"
#include "shell/ShellState.h"
#include "shell/tests/shell_fixture.h"

namespace {

using shelltest::RunningMain;
using shelltest::ShellFolder;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

std::string NameOf(shell::PluginSlot slot) {
  for (const auto& row : shell::kPluginTable)
    if (row.slot == slot) {
      std::string path = velmar::Utf16ToUtf8(row.library);
      return path.substr(10, path.size() - 14);  // "\UIPlugIn\" ... ".dll"
    }
  return "";
}

std::vector<std::string> Since(const std::vector<std::string>& lines, size_t from) {
  return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end());
}

// How many wait windows have run modally in this process so far.
size_t WaitWindowsOpened() {
  size_t n = 0;
  for (const auto& r : vt::ModalJournal())
    if (r.title == u"Velmar - please wait") ++n;
  return n;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ModuleViewTest : public ::testing::Test {
 protected:
  ModuleViewTest() { shell::FacadeLink::Get().Reload(); }
  // Presses a module's button or chooses its menu command (also while a
  // plug-in has sent the main window back, as the tray icon lets the user).
  void Press(RunningMain& main, const shell::ModuleRow& row, vt::Wait wait = vt::Wait::Handled) {
    HWND target = main.hwnd();
    WPARAM command = row.slot == shell::SLOT_OPTIONS ? 32807 : row.slot == shell::SLOT_NETSETTINGS ? 32808 : 32809;
    LPARAM from = 0;
    if (row.button != 0 && row.button != 1026) {
      target = main.OnWindowThread([&] { return main.dlg().BasicView()->m_hWnd; });
      command = MAKEWPARAM(row.button, BN_CLICKED);
      from = reinterpret_cast<LPARAM>(vt::FindControl(target, row.button));
    }
    if (wait == vt::Wait::Handled)
      SendMessageW(target, WM_COMMAND, command, from);
    else
      PostMessageW(target, WM_COMMAND, command, from);
  }
  void Back(RunningMain& main) { SendMessageW(main.hwnd(), WM_SYSCOMMAND, SC_PREVWINDOW, 0); }
  ShellFolder folder_;
};

TEST_F(ModuleViewTest, EachModuleIsActivatedWithItsNumberAndComesToTheFront) {
  // Stand-ins as they come: none asks for a wait it does not end.
  RunningMain main;
  ASSERT_TRUE(main.up());
  CUIBasicView* view = main.OnWindowThread([&] { return main.dlg().BasicView(); });
  for (const shell::ModuleRow& row : shell::kModuleTable) {
    const std::string name = NameOf(row.slot);
    SCOPED_TRACE(name);
    EXPECT_EQ(row.request, shell::WM_PLUGIN_REQUEST);
    size_t before = folder_.PluginJournal().size();
    Press(main, row);
    std::vector<std::string> done = Since(folder_.PluginJournal(), before);
    EXPECT_TRUE(Has(done, name + " Refresh"));
    EXPECT_TRUE(Has(done, name + " Activate 1"));
    EXPECT_TRUE(main.OnWindowThread([&] { return view->m_pCurrentPlugin == main.dlg().Plugin(row.slot); }));
    // Only the modules with a first load ask for the load state first.
    EXPECT_EQ(Has(done, name + " GetLoadState 0") || Has(done, name + " GetLoadState 1"),
              row.wait != shell::WaitRule::None);
    // The plug-in came to the front and sent its host back; the dial-up
    // profile window, which the dial-up program hosts too, leaves its host
    // in view.
    HWND window = main.OnWindowThread([&] {
      HWND made = nullptr;
      main.dlg().Plugin(row.slot)->GetWindowHandle(&made, nullptr);
      return made;
    });
    EXPECT_TRUE(IsWindowVisible(window));
    if (row.slot == shell::SLOT_NETSETTINGS) {
      vt::PumpFor(0);
      EXPECT_TRUE(IsWindowVisible(main.hwnd()));
    } else {
      EXPECT_TRUE(vt::WaitUntil([&] { return !IsWindowVisible(main.hwnd()); }));
    }
    Back(main);
    ASSERT_TRUE(IsWindowVisible(main.hwnd()));
  }
}

TEST_F(ModuleViewTest, APressHidesTheOthersButNeverTheApplicationsAndASecondPressActivatesAgain) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  const shell::ModuleRow& messages = shell::kModuleTable[0];
  Press(main, messages);
  Back(main);
  size_t before = folder_.PluginJournal().size();
  Press(main, messages);
  std::vector<std::string> done = Since(folder_.PluginJournal(), before);
  EXPECT_EQ(done.front(), "MessagesPane Refresh");
  for (shell::PluginSlot slot : shell::kHideOrder) EXPECT_TRUE(Has(done, NameOf(slot) + " Hide")) << NameOf(slot);
  EXPECT_FALSE(Has(done, "PackagesPane Hide"));
  EXPECT_TRUE(Has(done, "MessagesPane Activate 1"));
  EXPECT_TRUE(main.OnWindowThread(
      [&] { return main.dlg().BasicView()->m_pCurrentPlugin == main.dlg().Plugin(shell::SLOT_MESSAGES); }));
}

TEST_F(ModuleViewTest, AWindowNeverCreatedIsCreatedWithTheRequestNumberAndTheCurrentStays) {
  folder_.SetPlugin("PostPane", "CREATE_WINDOW", "0");
  folder_.SetPlugin("PostPane", "LOAD_STATE", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  Press(main, shell::kModuleTable[0]);
  // Still no window: nothing is delivered, so no wait window holds the user.
  size_t before = folder_.PluginJournal().size();
  Press(main, shell::kModuleTable[6]);
  std::vector<std::string> done = Since(folder_.PluginJournal(), before);
  EXPECT_TRUE(Has(done, "PostPane Create 1125"));
  EXPECT_FALSE(Has(done, "PostPane Activate 1"));
  EXPECT_EQ(main.OnWindowThread([&] { return main.dlg().BasicView()->WaitWindow(); }), nullptr);
  // Now it makes one: created, activated, and the messages plug-in stays the
  // current one.
  folder_.SetPlugin("PostPane", "CREATE_WINDOW", "1");
  folder_.SetPlugin("PostPane", "LOAD_STATE", "0");
  before = folder_.PluginJournal().size();
  Press(main, shell::kModuleTable[6]);
  done = Since(folder_.PluginJournal(), before);
  EXPECT_TRUE(Has(done, "PostPane Create 1125"));
  EXPECT_TRUE(Has(done, "PostPane Activate 1"));
  EXPECT_FALSE(Has(done, "PostPane Refresh"));
  EXPECT_TRUE(main.OnWindowThread(
      [&] { return main.dlg().BasicView()->m_pCurrentPlugin == main.dlg().Plugin(shell::SLOT_MESSAGES); }));
}

// A window the view makes while the phone is linked (its plug-in made none
// at the start, or another program destroyed the one it made) hears of the
// link before its activation, as a window made at the start heard of it
// when the phone was connected, so it loads as that one would: the eight
// windows of the phone's data; the settings windows hear nothing.
TEST_F(ModuleViewTest, AWindowMadeWhileThePhoneIsLinkedHearsOfTheLinkBeforeItsActivation) {
  for (const auto& row : shell::kPluginTable) folder_.SetPlugin(NameOf(row.slot), "CREATE_WINDOW", "0");
  folder_.SetFacade("SEARCH", "DEVICES", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  // Not linked: nothing to hear.
  folder_.SetPlugin("AgendaPane", "CREATE_WINDOW", "1");
  size_t before = folder_.PluginJournal().size();
  Press(main, shell::kModuleTable[2]);
  EXPECT_FALSE(Has(Since(folder_.PluginJournal(), before), "AgendaPane DeviceState 1"));
  Back(main);

  // The phone's choice, its one row taken.
  vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), u"", IDOK, {}, [](HWND choice) {
                    PostMessageW(choice, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  }});
  SendMessageW(main.hwnd(), WM_COMMAND, MAKEWPARAM(shell::IDC_BT_CONNECT, BN_CLICKED), 0);
  ASSERT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);
  for (const shell::ModuleRow& row : shell::kModuleTable) {
    const std::string name = NameOf(row.slot);
    SCOPED_TRACE(name);
    if (row.slot == shell::SLOT_CALENDAR) continue;  // made before the link: told by the connect
    folder_.SetPlugin(name, "CREATE_WINDOW", "1");
    before = folder_.PluginJournal().size();
    Press(main, row);
    const std::vector<std::string> done = Since(folder_.PluginJournal(), before);
    auto at = [&](const std::string& what) { return std::find(done.begin(), done.end(), name + " " + what) - done.begin(); };
    const auto created = at("Create " + std::to_string(row.request)), activated = at("Activate 1");
    ASSERT_LT(created, activated);
    const bool ofThePhone = std::find(std::begin(shell::kLinkStateOrder), std::end(shell::kLinkStateOrder), row.slot) !=
                            std::end(shell::kLinkStateOrder);
    if (ofThePhone) {
      EXPECT_GT(at("DeviceState 1"), created);
      EXPECT_LT(at("DeviceState 1"), activated);
    } else {
      EXPECT_FALSE(Has(done, name + " DeviceState 1"));
    }
    Back(main);
  }
  vt::ClearAnswers();
}

TEST_F(ModuleViewTest, AFirstLoadHoldsTheUserInTheWaitWindowUntilTheLoadClosesIt) {
  struct Case {
    const char* plugin;
    int module;  // row of the table
    const char* loadState;
    bool waits;
  } cases[] = {{"ContactsPane", 1, "0", true},  // contacts: 0 means a load runs
               {"ContactsPane", 1, "1", false},
               {"AgendaPane", 2, "1", true},
               {"AgendaPane", 2, "0", false},
               {"PackagesPane", 7, "1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plugin) + " " + c.loadState);
    folder_.SetPlugin(c.plugin, "LOAD_STATE", c.loadState);
  }
  RunningMain main;
  ASSERT_TRUE(main.up());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plugin) + " " + c.loadState);
    folder_.SetPlugin(c.plugin, "LOAD_STATE", c.loadState);
    size_t before = folder_.PluginJournal().size();
    const size_t waitsBefore = WaitWindowsOpened();
    Press(main, shell::kModuleTable[c.module], vt::Wait::No);
    if (c.waits) {
      ASSERT_TRUE(vt::WaitUntil([&] { return Has(Since(folder_.PluginJournal(), before), std::string(c.plugin) + " LoadEnds"); }));
    }
    // The switch is over once the wait window (if any) has closed.
    ASSERT_TRUE(vt::WaitUntil([&] {
      return Has(Since(folder_.PluginJournal(), before), std::string(c.plugin) + " Activate 1") &&
             main.OnWindowThread([&] { return main.dlg().BasicView()->WaitWindow(); }) == nullptr &&
             !FindWindowW(nullptr, u"Velmar - please wait");
    }));
    EXPECT_EQ(WaitWindowsOpened() - waitsBefore, c.waits ? 1u : 0u);
    vt::PumpFor(100);
    Back(main);
  }
}

TEST_F(ModuleViewTest, AWaitWindowClosesWhenThePluginSaysItsLoadHasEndedBeforeTheWindowWasUp) {
  // A load that ends before the host's wait window exists closes nothing:
  // the window asks again once it is up.
  folder_.SetPlugin("AgendaPane", "LOAD_STATE", "1");
  folder_.SetPlugin("AgendaPane", "QUICK_LOAD", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  const shell::ModuleRow& row = shell::kModuleTable[2];
  const size_t waitsBefore = WaitWindowsOpened();
  size_t before = folder_.PluginJournal().size();
  Press(main, row, vt::Wait::No);
  const bool closed = vt::WaitUntil([&] {
    return Has(Since(folder_.PluginJournal(), before), "AgendaPane LoadEnds") && WaitWindowsOpened() > waitsBefore &&
           main.OnWindowThread([&] { return main.dlg().BasicView()->WaitWindow(); }) == nullptr;
  });
  if (!closed) {
    // Let the main window go, so the test ends.
    if (HWND wait = FindWindowW(nullptr, u"Velmar - please wait")) PostMessageW(wait, WM_CLOSE, 0, 0);
    FAIL() << "the wait window stayed";
  }
  // Its load has ended: the next press holds nobody.
  Back(main);
  Press(main, row);
  EXPECT_EQ(WaitWindowsOpened(), waitsBefore + 1);
}

TEST_F(ModuleViewTest, TheWaitWindowShowsTheLoadsTextsWithoutItsAnimationAndClosesOnRequest) {
  fs::remove(folder_.path() / "SKIN" / "DEFAULT" / "progress.gif");
  CProcessDlg* dlg = nullptr;
  std::atomic<bool> ended{false};
  vt::LeaveOpen(vt::ModalKind::Dialog, u"Velmar - please wait");
  std::thread owner([&] {
    CProcessDlg wait(nullptr);
    wait.m_strFirstText = u"Opening";
    dlg = &wait;
    wait.DoModal();
    ended = true;
  });
  HWND window = vt::WaitForWindow(u"Velmar - please wait", 10000, vt::Shown::Visible);
  ASSERT_NE(window, nullptr);
  auto texts = [&] {
    return shelltest::OnThreadOf(window, [&] {
      return velmar::Utf16ToUtf8(dlg->CaptionText().str()) + "|" + velmar::Utf16ToUtf8(dlg->CountText().str());
    });
  };
  EXPECT_EQ(texts().substr(0, 8), "Opening|");
  const char16_t caption[] = u"Reading the phone", count[] = u"3/10";
  EXPECT_EQ(SendMessageW(window, shell::WM_PROCESS_TEXT, reinterpret_cast<WPARAM>(caption),
                         reinterpret_cast<LPARAM>(count)),
            1);
  EXPECT_EQ(texts(), "Reading the phone|3/10");
  PostMessageW(window, WM_CLOSE, 0, 0);
  owner.join();
  EXPECT_TRUE(ended);
}

TEST_F(ModuleViewTest, TheConversationsSwitchTellsOnlyThisProgramsWindowTitledSms) {
  folder_.SetPlugin("DialoguePane", "LOAD_STATE", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  std::atomic<int> told{0};
  HWND sms = CreateWindowExW(0, u"Static", u"SMS", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sms, nullptr);
  static std::atomic<int>* g_told = nullptr;
  g_told = &told;
  SetWindowLongPtrW(sms, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                      if (m == 1124 && w == 1) ++*g_told;
                      return DefWindowProcW(h, m, w, l);
                    }));
  const size_t waitsBefore = WaitWindowsOpened();
  Press(main, shell::kModuleTable[5], vt::Wait::No);
  ASSERT_TRUE(vt::WaitUntil([&] { return told.load() == 1; }));
  // Told before the wait: the switch is over once its wait window has been
  // up and gone.
  ASSERT_TRUE(vt::WaitUntil(
      [&] {
        return WaitWindowsOpened() > waitsBefore &&
               main.OnWindowThread([&] { return main.dlg().BasicView()->WaitWindow(); }) == nullptr;
      }));
  DestroyWindow(sms);
}

TEST_F(ModuleViewTest, AQuitThroughTheTrayWhileTheWaitWindowIsUpEndsTheSwitchAndTheProgram) {
  // A load the plug-in's Close stops: it never closes the wait window.
  folder_.SetPlugin("AgendaPane", "LOAD_STATE", "1");
  folder_.SetPlugin("AgendaPane", "HOLD_LOAD", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  const size_t waitsBefore = WaitWindowsOpened();
  Press(main, shell::kModuleTable[2], vt::Wait::No);
  ASSERT_TRUE(vt::WaitUntil([&] { return WaitWindowsOpened() > waitsBefore; }));
  ASSERT_NE(main.OnWindowThread([&] { return main.dlg().BasicView()->WaitWindow(); }), nullptr);
  const size_t before = folder_.PluginJournal().size();
  // The tray menu's quit, its question answered with OK; both reach the
  // main window under the wait window.
  vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), {}, IDOK, {}, [](HWND ask) {
                    PostMessageW(ask, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  }});
  PostMessageW(main.hwnd(), WM_COMMAND, 32785, 0);
  if (!vt::WaitUntil([&] { return main.ended(); }, 10000)) {
    // Let the main window go, so the test ends.
    if (HWND wait = FindWindowW(nullptr, u"Velmar - please wait")) PostMessageW(wait, WM_CLOSE, 0, 0);
    FAIL() << "the quit waited on the wait window";
  }
  EXPECT_TRUE(Has(Since(folder_.PluginJournal(), before), "AgendaPane Close"));
  EXPECT_EQ(FindWindowW(nullptr, u"Velmar - please wait"), nullptr);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST_F(ModuleViewTest, ThePointerOverAModuleNamesItAndLeavingSaysNone) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  HWND button = main.OnWindowThread([&] { return vt::FindControl(main.dlg().BasicView()->m_hWnd, 1005); });
  ASSERT_NE(button, nullptr);
  RECT r{};
  GetWindowRect(button, &r);
  velmar::MovePointer({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  // Whether the module line says the text of `key`, and whether the tips rotate.
  auto says = [&](const char16_t* key, bool rotating) {
    return main.OnWindowThread([&] {
      return main.dlg().ModuleInfoText() == CString(main.dlg().GetString(key)) && main.dlg().TipRotation() == rotating;
    });
  };
  ASSERT_TRUE(vt::WaitUntil([&] { return says(u"MAIN_SMS_MODULE_INFO", false); }));
  velmar::MovePointer({r.left - 300, r.top - 300});
  EXPECT_TRUE(vt::WaitUntil([&] { return says(u"MAIN_SOFT_INFO", true); }));
}

TEST_F(ModuleViewTest, OverlappingRectanglesGiveTheLaterModuleAndNoKeysGiveNone) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  CWnd* view = main.OnWindowThread([&] { return static_cast<CWnd*>(main.dlg().BasicView()); });
  CRect origin = main.OnWindowThread([&] {
    CRect rect;
    view->GetWindowRect(&rect);
    return rect;
  });
  auto moduleAt = [&](POINT at) { return main.OnWindowThread([&] { return CMouseMoveButtonST::ModuleAt(view, at); }); };
  const fs::path skin = folder_.path() / "SKIN" / "DEFAULT" / "Config.ini";
  auto set = [&](const char* key, int value) {
    WritePrivateProfileStringW(u"UI_MAIN_SECTION", velmar::Utf8ToUtf16(key).c_str(),
                               velmar::Utf8ToUtf16(std::to_string(value)).c_str(),
                               velmar::Utf8ToUtf16(skin.string()).c_str());
  };
  // Messages at 0,0 100 x 100; e-mail over its lower right quarter.
  set("UI_MAIN_BT_SMS.X", 0), set("UI_MAIN_BT_SMS.Y", 0), set("UI_MAIN_BT_SMS.W", 100), set("UI_MAIN_BT_SMS.H", 100);
  set("UI_MAIN_BT_EMAIL.X", 50), set("UI_MAIN_BT_EMAIL.Y", 50), set("UI_MAIN_BT_EMAIL.W", 100),
      set("UI_MAIN_BT_EMAIL.H", 100);
  EXPECT_EQ(moduleAt({origin.left + 10, origin.top + 10}), 0);
  EXPECT_EQ(moduleAt({origin.left + 60, origin.top + 60}), 11);
  EXPECT_EQ(moduleAt({origin.left + 600, origin.top + 300}), -1);
  // A skin without the module keys: every rectangle is made of -1s. The file
  // is replaced as another program would, so the kept copy of the skin learns
  // of it from the system's change notice, which a busy machine may deliver
  // a moment later.
  std::filesystem::remove(skin);
  velmar::test::WriteFile(skin, "[UI_MAIN_SECTION]\n");
  EXPECT_TRUE(vt::WaitUntil([&] { return moduleAt({origin.left + 10, origin.top + 10}) == -1; }));
  EXPECT_EQ(moduleAt({origin.left - 1, origin.top - 1}), -1);
}

}  // namespace

// The real options window: Set -> personal settings puts it in the main
// window's place; OK stores, tells the main window of the unread keys (its
// tray icon now blinks for the unread messages) and brings it back.
TEST_F(ModuleViewTest, TheOptionsWindowTakesTheMainWindowsPlaceAndOkBringsItBack) {
  folder_.ReplacePlugin("OptionsPane", velmar::test::BuildBinDir() / "UIPlugIn" / "OptionsPane.so");
  fs::copy_file(velmar::test::BuildBinDir() / "GeneralCfg.xml", folder_.path() / "GeneralCfg.xml");
  fs::copy(velmar::test::BuildBinDir() / "Sound", folder_.path() / "Sound");
  folder_.SetConfig("REMEMBER_SELECTION_SECTION", "SMS_UNREAD_FLAG", "1");
  folder_.SetConfig("REMEMBER_SELECTION_SECTION", "SMS_UNREAD_HINT", "0");
  RunningMain main;
  ASSERT_TRUE(main.up());
  auto blinking = [&] {
    return main.OnWindowThread([&] { return main.dlg().BlinkingConnected() || main.dlg().BlinkingDisconnected(); });
  };
  ASSERT_FALSE(blinking());
  Press(main, shell::kModuleTable[8]);
  HWND options = main.OnWindowThread([&] {
    HWND made = nullptr;
    main.dlg().Plugin(shell::SLOT_OPTIONS)->GetWindowHandle(&made, nullptr);
    return made;
  });
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(IsWindowVisible(options));
  EXPECT_TRUE(vt::WaitUntil([&] { return !IsWindowVisible(main.hwnd()); }));
  // The unread reminder on.
  ASSERT_TRUE(vt::ClickButton(vt::FindControl(options, 3046)));
  ASSERT_TRUE(vt::ClickButton(options, 3035));
  EXPECT_FALSE(IsWindowVisible(options));
  EXPECT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(main.hwnd()); }));
  EXPECT_TRUE(vt::WaitUntil(blinking));
  EXPECT_EQ(velmar::Utf16ToUtf8(velmar::ini::ReadString(velmar::Utf8ToUtf16((folder_.path() / "App.Config.ini").string()),
                                                        u"REMEMBER_SELECTION_SECTION", u"SMS_UNREAD_HINT", u"")),
            "1");
}

// The real dial-up profile window: Set -> network settings shows it on the
// connection page with the profile in use; OK stores what was typed,
// owner-only, and hands the screen back to the main window.
TEST_F(ModuleViewTest, TheProfileWindowShowsTheProfileInUseAndOkStoresIt) {
  folder_.ReplacePlugin("ProfilePane", velmar::test::BuildBinDir() / "UIPlugIn" / "ProfilePane.so");
  const std::string profileFile = (folder_.path() / "NetWorkConfig.ini").string();
  velmar::test::WriteFile(profileFile, "[STR_NETWORK_CFG_DEFAULT]\nAPN=internet\nNumber=*99#\nAutoGetQos=1\n");
  auto text = [](HWND window) {
    WCHAR buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return std::u16string(buffer);
  };
  RunningMain main;
  ASSERT_TRUE(main.up());
  Press(main, shell::kModuleTable[9]);
  HWND profile = main.OnWindowThread([&] {
    HWND made = nullptr;
    main.dlg().Plugin(shell::SLOT_NETSETTINGS)->GetWindowHandle(&made, nullptr);
    return made;
  });
  ASSERT_NE(profile, nullptr);
  EXPECT_TRUE(IsWindowVisible(profile));
  EXPECT_EQ(text(profile), velmar::Utf8ToUtf16(shelltest::English("DATAREC_BTN_NETWORK_STR")));
  HWND apn = GetDlgItem(GetDlgItem(profile, 101), 1015);  // the connection page's APN
  ASSERT_NE(apn, nullptr);
  EXPECT_TRUE(IsWindowVisible(apn));
  EXPECT_EQ(text(apn), u"internet");
  ASSERT_TRUE(vt::TypeText(apn, u"web.example"));
  ASSERT_TRUE(vt::ClickButton(profile, 1006));
  EXPECT_FALSE(IsWindowVisible(profile));
  EXPECT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(main.hwnd()); }));
  auto key = [&](const char16_t* name) {
    return velmar::Utf16ToUtf8(
        velmar::ini::ReadString(velmar::Utf8ToUtf16(profileFile), u"STR_NETWORK_CFG_DEFAULT", name, u"<absent>"));
  };
  EXPECT_EQ(key(u"APN"), "web.example");
  EXPECT_EQ(key(u"Number"), "*99#");
  EXPECT_EQ(key(u"NetSetValue"), "9");
  EXPECT_EQ(fs::status(profileFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}
