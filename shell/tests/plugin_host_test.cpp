// The main window as its plug-ins meet it: the eleven libraries loaded in
// order and created hidden, empty slots for what is missing, the key relay,
// the module descriptions and the release at exit. The main window runs
// modally on a thread of its own; the test drives it as the user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tools/testsupport/TestSupport.h"
#include "platform/controls/paint.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/ModuleViews.h"
#include "shell/ShellState.h"
#include "shell/tests/shell_fixture.h"

namespace {

using shelltest::kPluginNames;
using shelltest::RunningMain;
using shelltest::ShellFolder;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& word) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.find(" " + word) != std::string::npos) out.push_back(l);
  return out;
}

std::string English(const char* key) {
  WCHAR out[1024] = {};
  fs::path file = velmar::test::BuildBinDir() / "Resource" / "Language" / "English.ini";
  GetPrivateProfileStringW(u"StringTable", velmar::Utf8ToUtf16(key).c_str(), u"", out, 1024,
                           velmar::Utf8ToUtf16(file.string()).c_str());
  return velmar::Utf16ToUtf8(out);
}

class PluginHostTest : public ::testing::Test {
 protected:
  explicit PluginHostTest(bool withFacade = true) : folder_(withFacade) { shell::FacadeLink::Get().Reload(); }
  ShellFolder folder_;
};

TEST_F(PluginHostTest, LoadsTheElevenInOrderCreatedHiddenAndReleasesThemInOrder) {
  {
    RunningMain main;
    ASSERT_TRUE(main.up());
    for (int slot = 0; slot < shell::SLOT_COUNT; ++slot) {
      PluginModule* plugin = main.dlg().Plugin(static_cast<shell::PluginSlot>(slot));
      ASSERT_NE(plugin, nullptr) << slot;
      HWND window = nullptr;
      plugin->GetWindowHandle(&window, nullptr);
      ASSERT_NE(window, nullptr);
      EXPECT_FALSE(IsWindowVisible(window)) << plugin->m_pszName;
    }
    // The view got the plug-ins by slot.
    ASSERT_NE(main.dlg().BasicView(), nullptr);
    EXPECT_EQ(main.dlg().CurrentView(), main.dlg().BasicView());
    EXPECT_EQ(main.dlg().BasicView()->m_plugins[shell::SLOT_CALLLOG], main.dlg().Plugin(shell::SLOT_CALLLOG));
    // The start-up device call: no phone, no link.
    EXPECT_EQ(folder_.FacadeJournal().back(), "Startup 0  1");
  }
  std::vector<std::string> journal = folder_.PluginJournal();
  std::vector<std::string> load;
  for (const auto& line : journal)
    if (line.find(" PluginGetModule") != std::string::npos || line.find(" Create") != std::string::npos ||
        line.find(" Hide") != std::string::npos)
      load.push_back(line);
  std::vector<std::string> expected;
  for (const char* name : kPluginNames)
    for (const char* op : {" PluginGetModule", " Create 1125", " Hide"}) expected.push_back(name + std::string(op));
  // Hides after the start belong to nothing here: the window was only opened and closed.
  load.resize(std::min(load.size(), expected.size()));
  EXPECT_EQ(load, expected);

  EXPECT_EQ(Only(journal, "SetMessagePlugin"),
            (std::vector<std::string>{"ContactsPane SetMessagePlugin MessagesPane",
                                      "DialoguePane SetMessagePlugin MessagesPane"}));
  EXPECT_EQ(Only(journal, "Close"),
            (std::vector<std::string>{"MessagesPane Close", "ContactsPane Close", "AgendaPane Close",
                                      "DialoguePane Close", "PackagesPane Close", "OptionsPane Close",
                                      "ProfilePane Close", "HistoryPane Close", "LinksPane Close", "PostPane Close",
                                      "RenewalPane Close"}));
  EXPECT_EQ(Only(journal, "Delete"),
            (std::vector<std::string>{"DialoguePane Delete", "MessagesPane Delete", "ContactsPane Delete",
                                      "AgendaPane Delete", "PackagesPane Delete", "OptionsPane Delete",
                                      "ProfilePane Delete", "LinksPane Delete", "HistoryPane Delete",
                                      "PostPane Delete", "RenewalPane Delete"}));
}

TEST_F(PluginHostTest, MissingOrFailingPluginsLeaveEmptySlotsAndTheRestWorks) {
  folder_.ReplacePlugin("ContactsPane", velmar::test::BuildTestDir() / "shell-peers" / "NoEntryPane.so");
  folder_.ReplacePlugin("AgendaPane", {});
  folder_.SetPlugin("MessagesPane", "GET_MODULE", "0");
  folder_.SetPlugin("PostPane", "CREATE_WINDOW", "0");
  {
    RunningMain main;
    ASSERT_TRUE(main.up());
    EXPECT_EQ(main.dlg().Plugin(shell::SLOT_CONTACTS), nullptr);
    EXPECT_EQ(main.dlg().Plugin(shell::SLOT_CALENDAR), nullptr);
    EXPECT_EQ(main.dlg().Plugin(shell::SLOT_MESSAGES), nullptr);
    ASSERT_NE(main.dlg().Plugin(shell::SLOT_EMAIL), nullptr);
    ASSERT_NE(main.dlg().Plugin(shell::SLOT_CONVERSATIONS), nullptr);
    // A plug-in without a window gets nothing posted.
    main.dlg().PostToPlugin(shell::SLOT_EMAIL, WM_USER + 1, 0, 0);
  }
  std::vector<std::string> journal = folder_.PluginJournal();
  // The conversations plug-in heard of the empty messages slot.
  EXPECT_EQ(Only(journal, "SetMessagePlugin"), (std::vector<std::string>{"DialoguePane SetMessagePlugin -"}));
  EXPECT_EQ(Only(journal, "Close").size(), 8u);
  EXPECT_EQ(Only(journal, "Delete").size(), 8u);
}

class NoFacadeHostTest : public PluginHostTest {
 protected:
  NoFacadeHostTest() : PluginHostTest(false) {}
};

TEST_F(NoFacadeHostTest, WithoutAnyPluginOrFacadeTheWindowStillOpens) {
  folder_.RemoveAllPlugins();
  RunningMain main;
  ASSERT_TRUE(main.up());
  for (int slot = 0; slot < shell::SLOT_COUNT; ++slot)
    EXPECT_EQ(main.dlg().Plugin(static_cast<shell::PluginSlot>(slot)), nullptr);
  ASSERT_NE(main.dlg().BasicView(), nullptr);
  EXPECT_EQ(main.dlg().BasicView()->m_plugins[shell::SLOT_MESSAGES], nullptr);
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
}

TEST_F(PluginHostTest, KeysGoToTheActiveCalendarMessagesOrContactsWindowAndToTheMainWindow) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  struct Case {
    shell::PluginSlot active;
    const char* name;  // null: nobody hears it
  } cases[] = {{shell::SLOT_CONTACTS, "ContactsPane"},
               {shell::SLOT_CALENDAR, "AgendaPane"},
               {shell::SLOT_MESSAGES, "MessagesPane"},
               {shell::SLOT_OPTIONS, nullptr},
               {shell::SLOT_COUNT, nullptr}};
  UINT key = 0x70;  // F1, then F2, ...
  for (const Case& c : cases) {
    main.dlg().BasicView()->m_pCurrentPlugin = c.active == shell::SLOT_COUNT ? nullptr : main.dlg().Plugin(c.active);
    ASSERT_TRUE(vt::PressKey(main.hwnd(), key));
    vt::PumpFor(50);
    std::vector<std::string> keys = Only(folder_.PluginJournal(), "Key");
    std::string line = c.name ? std::string(c.name) + " Key 256 " + std::to_string(key) : "";
    if (c.name) {
      ASSERT_TRUE(vt::WaitUntil([&] {
        keys = Only(folder_.PluginJournal(), "Key");
        return !keys.empty() && keys.back() == line;
      }, 3000)) << line;
    } else {
      EXPECT_TRUE(keys.empty() || keys.back().find(std::to_string(key)) == std::string::npos);
    }
    ++key;
  }
  // The plug-in's window is in front and has the keys: they reach the
  // plug-in as well, although that window is not the main window's.
  PluginModule* contacts = main.dlg().Plugin(shell::SLOT_CONTACTS);
  main.dlg().BasicView()->m_pCurrentPlugin = contacts;
  HWND window = nullptr;
  contacts->GetWindowHandle(&window, nullptr);
  ASSERT_TRUE(vt::PressKey(window, VK_DOWN));
  const std::string line = "ContactsPane Key 256 " + std::to_string(VK_DOWN);
  EXPECT_TRUE(vt::WaitUntil([&] {
    std::vector<std::string> keys = Only(folder_.PluginJournal(), "Key");
    return !keys.empty() && keys.back() == line;
  }, 3000)) << line;
  // A dialog the plug-in opened keeps its keys (Ctrl+A in a file name must
  // not select the rows behind it).
  // It is made on the main window's thread, whose messages the relay sees:
  // the contacts window makes it when told to.
  // So is the search box below.
  static WNDPROC base = nullptr;
  static std::atomic<HWND> dialog{nullptr}, search{nullptr};
  base = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_APP + 77) {
          dialog = CreateWindowExW(0, u"Static", u"picker", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, h, nullptr, nullptr,
                                   nullptr);
          return 0;
        }
        if (m == WM_APP + 78) {
          search = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, h, nullptr, nullptr, nullptr);
          return 0;
        }
        return CallWindowProcW(base, h, m, w, l);
      })));
  SendMessageW(window, WM_APP + 77, 0, 0);
  SendMessageW(window, WM_APP + 78, 0, 0);
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
  ASSERT_NE(dialog.load(), nullptr);
  ASSERT_TRUE(vt::PressKey(dialog, VK_UP));
  // Keys typed into an edit field of the plug-in's own window (its search
  // box) stay in the field: Delete, Ctrl+A, Ctrl+V never reach the list.
  ASSERT_NE(search.load(), nullptr);
  for (UINT k : {UINT{VK_DELETE}, UINT{'A'}, UINT{'V'}}) ASSERT_TRUE(vt::PressKey(search, k));
  // A key of the window itself still goes, after them.
  ASSERT_TRUE(vt::PressKey(window, VK_UP));
  const std::string up = "ContactsPane Key 256 " + std::to_string(VK_UP);
  EXPECT_TRUE(vt::WaitUntil([&] {
    std::vector<std::string> keys = Only(folder_.PluginJournal(), "Key");
    return !keys.empty() && keys.back() == up;
  }, 3000));
  // Exactly one relay per key that had a listener.
  vt::PumpFor(50);
  EXPECT_EQ(Only(folder_.PluginJournal(), "Key").size(), 5u);
  PostMessageW(search.load(), WM_CLOSE, 0, 0);
  PostMessageW(dialog.load(), WM_CLOSE, 0, 0);
}

TEST_F(PluginHostTest, ModuleInfoShowsTheModulesTextAndOtherValuesRestartTheTips) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  const struct {
    WPARAM module;
    const char* key;
    BOOL tips;
  } cases[] = {{0, "MAIN_SMS_MODULE_INFO", FALSE},         {1, "MAIN_PB_MODULE_INFO", FALSE},
               {2, "MAIN_FILEMANAGER_MODULE_INFO", FALSE}, {3, "MAIN_CALENDAR_MODULE_INFO", FALSE},
               {4, "MAIN_NETSETTING_MODULE_INFO", FALSE},  {5, "MAIN_SMS_CHAT_MODULE_INFO", FALSE},
               {6, "MAIN_DATABACKUP_MODULE_INFO", FALSE},  {7, "MAIN_AP_MANAGER_MODULE_INFO", FALSE},
               {8, "MAIN_BOOKMARK_MODULE_INFO", FALSE},    {9, "MAIN_CALLLOG_MODULE_INFO", FALSE},
               {10, "MAIN_UMS_MODULE_INFO", FALSE},        {11, "MAIN_EMAIL_MODULE_INFO", FALSE},
               {12, "MAIN_SOFT_INFO", TRUE},               {static_cast<WPARAM>(-1), "MAIN_SOFT_INFO", TRUE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(SendMessageW(main.hwnd(), shell::WM_MODULE_INFO, c.module, 0), 1);
    EXPECT_EQ(velmar::Utf16ToUtf8(main.dlg().ModuleInfoText().str()), English(c.key));
    EXPECT_FALSE(English(c.key).empty());
    EXPECT_EQ(main.dlg().TipRotation(), c.tips);
  }
}

TEST_F(PluginHostTest, TheLogoGoesWhenTheMainWindowIsUpAndTheWindowIsDrawnFromTheSkin) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  EXPECT_TRUE(main.dlg().WaitForLogoThread(5000));
  EXPECT_EQ(main.dlg().LogoWindow(), nullptr);
  WCHAR title[64] = {};
  GetWindowTextW(main.hwnd(), title, 64);
  EXPECT_EQ(velmar::Utf16ToUtf8(title), English("MAIN_LAB_TITLE_STR"));
  // For looking at: the main window with the default skin.
  const fs::path png = velmar::test::BuildTestDir() / "shell-main-window.png";
  ASSERT_TRUE(velmar::RenderWindowToPng(main.hwnd(), png.string()));
  HBITMAP bitmap = velmar::RenderWindow(main.hwnd());
  ASSERT_NE(bitmap, nullptr);
  DeleteObject(bitmap);
}

TEST_F(PluginHostTest, SystemCommandsFromThePluginsHideAndShowTheMainWindow) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  main.dlg().BasicView()->m_pCurrentPlugin = main.dlg().Plugin(shell::SLOT_CALENDAR);
  SendMessageW(main.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindowVisible(main.hwnd()));
  SendMessageW(main.hwnd(), WM_SYSCOMMAND, SC_PREVWINDOW, 0);
  EXPECT_TRUE(IsWindowVisible(main.hwnd()));
  EXPECT_EQ(main.dlg().BasicView()->m_pCurrentPlugin, nullptr);
}

TEST_F(PluginHostTest, TheViewButtonsSwitchViewsAndMakeEachOnce) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  CWnd* basic = main.dlg().BasicView();
  ASSERT_TRUE(vt::ClickButton(main.hwnd(), shell::IDC_BT_ADVANCE));
  CWnd* advance = main.dlg().CurrentView();
  ASSERT_NE(advance, basic);
  ASSERT_TRUE(vt::ClickButton(main.hwnd(), shell::IDC_BT_ADVANCE));
  EXPECT_EQ(main.dlg().CurrentView(), advance);
  ASSERT_TRUE(vt::ClickButton(main.hwnd(), shell::IDC_BT_BASIC));
  EXPECT_EQ(main.dlg().CurrentView(), basic);
  EXPECT_TRUE(IsWindowVisible(basic->m_hWnd));
  EXPECT_FALSE(IsWindowVisible(advance->m_hWnd));
}

}  // namespace
