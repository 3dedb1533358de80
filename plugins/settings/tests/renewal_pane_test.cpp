// The update options window driven as the main program and a user drive it:
// the switch read from and written to UpdateCfg.ini, Cancel, Check now, the
// language message, the system close, a file that cannot be written, and
// the library loaded by name.
#include <gtest/gtest.h>

#include "platform/core/module.h"
#include "plugins/settings/RenewalPanePlugIn.h"
#include "plugins/settings/tests/OptionsFixture.h"

using namespace renewal;
using namespace options::test;
namespace vt = velmar::testing;

namespace {

// Each test gets a program folder and a host window of its own. The plug-in is made late, by the
// first Show, so a test can fill UpdateCfg.ini before the window reads it.
class RenewalPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::ClearModalJournal();
    for (int i = 0; i < 4; ++i) vt::AnswerNext({vt::ModalKind::MessageBox, 0, u"", IDOK});
  }
  void TearDown() override {
    plugin_.reset();
    vt::ClearAnswers();
  }
  // The plug-in as the main program makes it, shown by its message.
  void Show(UINT request = 1125) {
    // The plug-in is made once; later calls show the same window again and ignore request. A test
    // that wants another number has to reset plugin_ first.
    if (!plugin_) {
      plugin_ = std::make_unique<CRenewalPanePlugin>();
      plugin_->Create(host_.hwnd(), request);
      ASSERT_NE(plugin_->Window(), nullptr);
      // Hidden first, so that only the show message below can bring the window up.
      plugin_->Hide();
    }
    ShowAsTheHostDoes(W(), kMsgPluginShow, host_);
  }
  HWND W() { return plugin_->Window()->GetSafeHwnd(); }
  bool Checked(int id) { return SendDlgItemMessageW(W(), id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void Press(int id) { ASSERT_TRUE(vt::ClickButton(GetDlgItem(W(), id))) << id; }
  std::u16string UpdateConfig() { return velmar::Utf8ToUtf16(folder_.File("UpdateCfg.ini")); }
  void SetEnable(int value) {
    WritePrivateProfileStringW(u"UPDATE", u"ENABLE_UPDATE", velmar::Utf8ToUtf16(std::to_string(value)).c_str(),
                               UpdateConfig().c_str());
  }
  // The default is empty, so a key that is absent gives "" and cannot be taken for a stored "0".
  std::string Enable() {
    return velmar::Utf16ToUtf8(velmar::ini::ReadString(UpdateConfig(), u"UPDATE", u"ENABLE_UPDATE", u""));
  }
  std::vector<std::string> HostHeard(size_t count) { return Heard(host_, count); }

  OptionsFolder folder_;
  RecordingWindow host_{u"Host"};
  std::unique_ptr<CRenewalPanePlugin> plugin_;
};

}  // namespace

// One window goes through four rounds of show, look and OK, so the value has to be read from the
// file at every show and not just when the window is made.
TEST_F(RenewalPaneTest, TheSwitchShowsWhatIsStoredAndOkWritesItBack) {
  // Only a stored 1 counts as automatic. An absent key or a 2 shows as manual, and OK then writes
  // it back as a plain "0".
  struct Row {
    int stored;  // -1: absent
    bool automatic;
    const char* written;
  } rows[] = {{-1, false, "0"}, {0, false, "0"}, {2, false, "0"}, {1, true, "1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    // Writing the whole file anew drops the ENABLE_UPDATE that OK stored in the round before.
    folder_.Write("UpdateCfg.ini", "[UPDATE]\nSTART_DELAY_TIME=30\n");
    if (row.stored >= 0) SetEnable(row.stored);
    Show();
    // A press on a radio reaches the radio, not the group box around it.
    for (int id : {kIdAutomatic, kIdManual}) {
      RECT r{};
      GetWindowRect(GetDlgItem(W(), id), &r);
      // The rectangle is in screen coordinates, while ChildWindowFromPoint wants client ones, so
      // the centre is converted before the lookup.
      POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ScreenToClient(W(), &centre);
      EXPECT_EQ(ChildWindowFromPoint(W(), centre), GetDlgItem(W(), id)) << id;
    }
    EXPECT_EQ(Checked(kIdAutomatic), row.automatic);
    EXPECT_EQ(Checked(kIdManual), !row.automatic);
    Press(kIdOk);
    EXPECT_FALSE(IsWindowVisible(W()));
    EXPECT_EQ(HostHeard(1), std::vector<std::string>{SysCommand(SC_PREVWINDOW)});
    EXPECT_EQ(Enable(), row.written);
  }
  EXPECT_TRUE(Told().empty());
}

TEST_F(RenewalPaneTest, CancelAndCheckNowStoreNothingAndCheckNowAsksTheHost) {
  SetEnable(0);
  const std::string before = folder_.Read("UpdateCfg.ini");
  // Two numbers show that the request comes from Create and is not fixed at 1125.
  for (UINT request : {1125u, 4711u}) {
    SCOPED_TRACE(request);
    plugin_.reset();
    Show(request);
    Press(kIdAutomatic);
    EXPECT_TRUE(Checked(kIdAutomatic));
    EXPECT_FALSE(Checked(kIdManual));
    // The request number the plug-in was made with, sent (answered before
    // the click returns); the window stays as it is.
    Press(kIdCheckNow);
    EXPECT_EQ(host_.Messages(), std::vector<std::string>{std::to_string(request) + " 2604"});
    EXPECT_TRUE(IsWindowVisible(W()));
    EXPECT_TRUE(Checked(kIdAutomatic));
    EXPECT_EQ(folder_.Read("UpdateCfg.ini"), before);
    Press(kIdCancel);
    EXPECT_EQ(HostHeard(2).back(), SysCommand(SC_PREVWINDOW));
    EXPECT_EQ(folder_.Read("UpdateCfg.ini"), before);
    // The same window comes back with automatic still chosen from before Cancel; the 0 in the file
    // has to win.
    Show(request);
    EXPECT_TRUE(Checked(kIdManual)) << "the stored value again";
  }
  // Apply stores and keeps the window; the close button stores nothing.
  Press(kIdAutomatic);
  Press(kIdApply);
  EXPECT_EQ(Enable(), "1");
  EXPECT_TRUE(IsWindowVisible(W()));
  Press(kIdManual);
  Press(kIdClose);
  EXPECT_EQ(Enable(), "1");
  EXPECT_FALSE(IsWindowVisible(W()));
}

TEST_F(RenewalPaneTest, TheLanguageMessageAppliesTheTextsAndLeavesTheRadios) {
  SetEnable(0);
  Show();
  // The choice now differs from the stored 0, so a language change that loaded the setting again
  // would be seen as a jump back to manual.
  Press(kIdAutomatic);
  WCHAR text[64] = {};
  GetDlgItemTextW(W(), kIdCheckNow, text, 64);
  EXPECT_EQ(velmar::Utf16ToUtf8(text), "Check now");
  GetDlgItemTextW(W(), kIdLastUpdate, text, 64);
  EXPECT_EQ(velmar::Utf16ToUtf8(text), "");
  WritePrivateProfileStringW(u"StringTable", u"ONLINEUPDAT_SETTING_BTN_UPDATENOW", u"Look now",
                             velmar::Utf8ToUtf16(folder_.File("Resource/Language/English.ini")).c_str());
  EXPECT_EQ(SendMessageW(W(), kMsgLanguageChanged, 0, 0), 1);
  GetDlgItemTextW(W(), kIdCheckNow, text, 64);
  EXPECT_EQ(velmar::Utf16ToUtf8(text), "Look now");
  EXPECT_TRUE(Checked(kIdAutomatic));
  EXPECT_EQ(static_cast<CColorStatic*>(plugin_->Window()->GetDlgItem(kIdLastUpdate))->m_strText, CString());
}

TEST_F(RenewalPaneTest, OnlyAnExactSystemCloseClosesAtOnce) {
  Show();
  // With flag bits the window's default handling takes it: the dialog's own
  // close arrives later (posted), as Cancel.
  SendMessageW(W(), WM_SYSCOMMAND, SC_CLOSE | 0x2, 0);
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_TRUE(host_.Messages().empty());
  EXPECT_TRUE(vt::WaitUntil([&] { return !IsWindowVisible(W()); }));
  EXPECT_EQ(HostHeard(1), std::vector<std::string>{SysCommand(SC_PREVWINDOW)});
  // The first close only hid the window, so it can be shown again for the exact code, which has to
  // hide it before SendMessageW returns.
  Show();
  SendMessageW(W(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindowVisible(W()));
}

TEST_F(RenewalPaneTest, ASettingsFileThatCannotBeWrittenIsToldAndTheWindowStays) {
  SetEnable(0);
  Show();
  Press(kIdAutomatic);
  // Frozen only after the value is stored and the window shown. The guard lives to the end of the
  // test body, so the reads below happen while the file is still unwritable.
  velmar::test::FrozenFile frozen(folder_.File("UpdateCfg.ini"));
  if (!frozen.frozen()) GTEST_SKIP() << "no way to make the settings file unwritable here";
  Press(kIdOk);
  EXPECT_EQ(Told(), std::vector<std::string>{"The update setting could not be stored: UpdateCfg.ini in the program "
                                             "folder cannot be written."});
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_EQ(Enable(), "0");
}

TEST(RenewalPlugIn, TheLibraryHandsOutThePlugInThatMakesTheWindow) {
  OptionsFolder folder;
  std::filesystem::copy_file(velmar::test::BuildBinDir() / "UIPlugIn" / "RenewalPane.so",
                             folder.path() / "UIPlugIn" / "RenewalPane.so");
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\RenewalPane.dll");
  ASSERT_NE(library, nullptr);
  auto get = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(get, nullptr);
  PluginModule* plugin = get();
  ASSERT_NE(plugin, nullptr);
  // A marker that is no real window: before Create the call has to leave the caller's variable as
  // it was.
  HWND window = reinterpret_cast<HWND>(0x1234);
  plugin->GetWindowHandle(&window, nullptr);
  EXPECT_EQ(window, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(plugin->GetLoadState(), 0);
  plugin->Create(nullptr, 1125);
  plugin->GetWindowHandle(&window, nullptr);
  ASSERT_TRUE(IsWindow(window));
  WCHAR title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_EQ(velmar::Utf16ToUtf8(title), "Update settings");
  plugin->Close();
  EXPECT_FALSE(IsWindow(window));
  // The destructor's code lies in the library, so the object has to go before the library is
  // unloaded.
  delete plugin;
  FreeLibrary(library);
}
