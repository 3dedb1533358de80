// The options window and its general page, driven as the main program and a
// user drive them: what the page shows from the settings file, what OK,
// Apply and Cancel store, the SIM group, the unread reminder and the main
// window's notice, a settings file that cannot be written, the pages, and
// the plug-in interface (also loaded by name).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/core/module.h"
#include "plugins/settings/OptionsPaneIds.h"
#include "plugins/settings/OptionsPanePlugIn.h"
#include "plugins/settings/UIDisplayView.h"
#include "plugins/settings/UISoundView.h"
#include "plugins/settings/tests/OptionsFixture.h"

using namespace options;
using namespace options::test;
namespace vt = velmar::testing;

namespace {

class OptionsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::ClearModalJournal();
    // Any box the window shows is answered, so a fault shows as a failed
    // expectation rather than a test that never ends.
    for (int i = 0; i < 4; ++i) vt::AnswerNext({vt::ModalKind::MessageBox, 0, u"", IDOK});
  }
  void TearDown() override {
    plugin_.reset();
    vt::ClearAnswers();
  }
  void Make(UINT request = 1125) {
    plugin_ = std::make_unique<COptionsPanePlugIn>();
    plugin_->Create(host_.hwnd(), request);
    ASSERT_NE(Dlg(), nullptr);
    ASSERT_NE(Page(), nullptr);
  }
  COptionsPaneDlg* Dlg() { return plugin_->Window(); }
  CUIDisplayView* Page() { return Dlg()->m_pGeneralPage; }
  HWND W() { return Dlg()->GetSafeHwnd(); }
  void Show() { ShowAsTheHostDoes(W(), kMsgPluginShow, host_); }
  HWND Control(int id) { return vt::FindControl(Page()->m_hWnd, id); }
  int Checked(int id) { return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0; }
  bool Visible(int id) { return IsWindowVisible(Control(id)); }
  bool Enabled(int id) { return IsWindowEnabled(Control(id)); }
  void Click(int id) { ASSERT_TRUE(vt::ClickButton(Control(id))) << id; }
  // A button of the window itself (the general page uses some of its ids).
  void Press(int windowControl) { ASSERT_TRUE(vt::ClickButton(GetDlgItem(W(), windowControl))) << windowControl; }
  std::vector<std::string> HostHeard(size_t count) { return Heard(host_, count); }

  OptionsFolder folder_;
  RecordingWindow host_{u"Host"};
  std::unique_ptr<COptionsPanePlugIn> plugin_;
};

}  // namespace

// The page shows what the program does now (the close button minimises to
// the tray without asking while the keys are absent). The loads of the
// messages and contacts windows and the SMS-full warning are shown on, as
// the page's own defaults have them, while their windows take the absent
// keys as off: the first OK writes those three as shown, so the windows
// load when opened, as the page showed. Otherwise OK writes only what the
// user changed: without a change the settings file stays as it was, byte
// for byte.
TEST_F(OptionsWindowTest, WithoutStoredKeysThePageShowsWhatTheProgramDoesAndOkWritesOnlyChanges) {
  folder_.Set(u"REMEMBER_SELECTION_SECTION", u"SMS_UNREAD_FLAG", 1);
  const std::string before = folder_.Read("App.Config.ini");
  Make();
  Show();
  EXPECT_EQ(Dlg()->m_pCurrentPage, Page());
  EXPECT_TRUE(IsWindowVisible(Page()->m_hWnd));
  const struct {
    int id;
    int checked;
    bool visible;
  } shown[] = {
      {kIdCloseMinimize, 1, false}, {kIdCloseQuit, 0, false},  {kIdNoAsk, 1, true},   {kIdSmsFullOff, 0, true},
      {kIdSmsLoad, 1, true},        {kIdContactsLoad, 1, true}, {kIdCalendarLoad, 1, true},
      {kIdUnreadOff, 1, true},      {kIdAutorun, 0, true},     {kIdSimAsk, 1, false}, {kIdSim1, 0, false},
      {kIdSim2, 0, false},          {kIdPageApply, 0, false},
  };
  for (const auto& s : shown) {
    EXPECT_EQ(Checked(s.id), s.checked) << s.id;
    EXPECT_EQ(Visible(s.id), s.visible) << s.id;
  }
  for (int hidden : {kIdCloseQuestion, kIdUnreadGroup, kIdUnreadTitle, kIdSimGroup, kIdSimTitle})
    EXPECT_FALSE(Visible(hidden)) << hidden;

  Press(kIdOk);
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_EQ(HostHeard(2), (std::vector<std::string>{"1129 0", SysCommand(SC_PREVWINDOW)}));
  for (const char16_t* key : {u"SMS_FULL_REMIND", u"SMS_AUTO_LOAD", u"PB_AUTO_LOAD"})
    EXPECT_EQ(folder_.Remember(key), "1") << velmar::Utf16ToUtf8(key);
  for (const char16_t* key : {u"REMENER_SELECTION_QUIT_TRAY", u"REMENER_SELECTION_NOREMINDER", u"CAL_AUTO_LOAD",
                              u"SMS_UNREAD_HINT"})
    EXPECT_EQ(folder_.Remember(key), "") << velmar::Utf16ToUtf8(key);
  EXPECT_EQ(folder_.Remember(u"SMS_UNREAD_FLAG"), "1");
  EXPECT_TRUE(Told().empty());
  // The page shows the same again, and the next OK leaves the file alone.
  Show();
  for (int id : {kIdSmsFullOff, kIdSmsLoad, kIdContactsLoad, kIdCalendarLoad})
    EXPECT_EQ(Checked(id), id == kIdSmsFullOff ? 0 : 1) << id;
  const std::string stored = folder_.Read("App.Config.ini");
  EXPECT_NE(stored, before);
  Press(kIdOk);
  EXPECT_EQ(folder_.Read("App.Config.ini"), stored);

  // A change writes that key alone; changed back, it is written back.
  Show();
  Click(kIdNoAsk);
  Press(kIdOk);
  EXPECT_EQ(folder_.Remember(u"REMENER_SELECTION_NOREMINDER"), "1");
  for (const char16_t* key : {u"REMENER_SELECTION_QUIT_TRAY", u"CAL_AUTO_LOAD", u"SMS_UNREAD_HINT"})
    EXPECT_EQ(folder_.Remember(key), "") << velmar::Utf16ToUtf8(key);
  EXPECT_EQ(folder_.Remember(u"SMS_UNREAD_FLAG"), "1");
  EXPECT_EQ(folder_.Usim(u"USIM_MESSAGE_SELECT"), "");
  Show();
  EXPECT_EQ(Checked(kIdNoAsk), 0);
  Click(kIdNoAsk);
  Press(kIdOk);
  EXPECT_EQ(folder_.Remember(u"REMENER_SELECTION_NOREMINDER"), "0");
}

// The settings file the suite ships states the three loads and the SMS-full
// warning: the page shows each as its window reads it there (the messages
// and contacts windows take an absent key as 0, the calendar as 1), so what
// a new user sees is what the windows do, and OK changes none of them.
TEST_F(OptionsWindowTest, TheShippedSettingsShowTheLoadsTheWindowsMake) {
  // No adb server of the machine's: the test's, which no launcher reaches.
  const std::u16string adbPort = velmar::Utf8ToUtf16(folder_.Get(u"ADB_SECTION", u"ADB_SERVER_PORT"));
  folder_.Write("App.Config.ini", velmar::test::ReadFile(velmar::test::BuildBinDir() / "App.Config.ini"));
  WritePrivateProfileStringW(u"ADB_SECTION", u"ADB_PATH", u"/bin/false", folder_.ConfigFile().c_str());
  WritePrivateProfileStringW(u"ADB_SECTION", u"ADB_SERVER_PORT", adbPort.c_str(), folder_.ConfigFile().c_str());
  Make();
  Show();
  const struct {
    int box;
    const char16_t* key;
    int windowDefault;  // what the window that reads the key takes without it
    bool boxMeansOn;    // a checked box means the key's 1
  } shown[] = {
      {kIdSmsLoad, u"SMS_AUTO_LOAD", 0, true},
      {kIdContactsLoad, u"PB_AUTO_LOAD", 0, true},
      {kIdCalendarLoad, u"CAL_AUTO_LOAD", 1, true},
      {kIdSmsFullOff, u"SMS_FULL_REMIND", 0, false},
  };
  std::map<std::string, std::string> before;
  for (const auto& s : shown) {
    const std::string key = velmar::Utf16ToUtf8(s.key);
    before[key] = folder_.Remember(s.key);
    EXPECT_FALSE(before[key].empty()) << key << " is not stated";
    const bool on = (before[key].empty() ? s.windowDefault : std::stoi(before[key])) == 1;
    EXPECT_EQ(Checked(s.box) == 1, s.boxMeansOn ? on : !on) << key;
  }
  Press(kIdOk);
  for (const auto& s : shown) {
    const std::string key = velmar::Utf16ToUtf8(s.key);
    EXPECT_EQ(folder_.Remember(s.key), before[key]) << key;
  }
}

TEST_F(OptionsWindowTest, WhatWasStoredComesBackAndApplyKeepsIt) {
  folder_.Set(u"REMEMBER_SELECTION_SECTION", u"REMENER_SELECTION_QUIT_TRAY", 0);
  folder_.Set(u"REMEMBER_SELECTION_SECTION", u"REMENER_SELECTION_NOREMINDER", 0);
  folder_.Set(u"REMEMBER_SELECTION_SECTION", u"SMS_FULL_REMIND", 0);
  folder_.Set(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  folder_.Set(u"REMEMBER_SELECTION_SECTION", u"PB_AUTO_LOAD", 1);
  folder_.Set(u"REMEMBER_SELECTION_SECTION", u"CAL_AUTO_LOAD", 0);
  folder_.Set(u"USIM_SECTION", u"USIM_MESSAGE_SELECT", 1);
  Make();
  Show();
  EXPECT_EQ(Checked(kIdCloseMinimize), 1);
  EXPECT_EQ(Checked(kIdCloseQuit), 0);
  EXPECT_EQ(Checked(kIdNoAsk), 1);
  EXPECT_EQ(Checked(kIdSmsFullOff), 1);
  EXPECT_EQ(Checked(kIdSmsLoad), 0);
  EXPECT_EQ(Checked(kIdContactsLoad), 1);
  EXPECT_EQ(Checked(kIdCalendarLoad), 0);
  EXPECT_EQ(Checked(kIdSim1), 1);
  // Apply keeps the window and, with nothing changed, the file as it was.
  const std::string before = folder_.Read("App.Config.ini");
  Press(kIdApply);
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_EQ(folder_.Read("App.Config.ini"), before);
}

TEST_F(OptionsWindowTest, TheSimGroupFollowsTheSimsOfTheConnectedPhone) {
  struct Row {
    int twoSims, sim1, sim2;
    bool shown;
    bool ask, one, two;
  };
  // A refused pair leaves the radios as the row before left them.
  const Row rows[] = {
      {1, 0, 0, true, false, false, false}, {1, 0, 1, true, true, false, true}, {1, 1, 0, true, true, true, false},
      {1, 1, 1, true, true, true, true},     {1, 3, 1, true, true, true, true},  {0, 1, 1, false, true, true, true},
      {1, 1, 0, true, true, true, false},
  };
  Make();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.twoSims << " " << row.sim1 << " " << row.sim2);
    folder_.Set(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", row.twoSims);
    folder_.Set(u"USIM_SECTION", u"USIM1_STATUS", row.sim1);
    folder_.Set(u"USIM_SECTION", u"USIM2_STATUS", row.sim2);
    Show();
    for (int id : {kIdSimTitle, kIdSimGroup, kIdSimAsk, kIdSim1, kIdSim2}) EXPECT_EQ(Visible(id), row.shown) << id;
    EXPECT_EQ(Enabled(kIdSimAsk), row.ask);
    EXPECT_EQ(Enabled(kIdSim1), row.one);
    EXPECT_EQ(Enabled(kIdSim2), row.two);
  }
}

// The SIM keys are left as they are until the user picks another radio;
// then the SIM for dial-up follows the one for messages.
TEST_F(OptionsWindowTest, TheSimKeysChangeOnlyWithTheRadioTheUserPicks) {
  struct Row {
    int twoSims, stored;
    int click;  // 0: none
    const char *message, *net;
  } rows[] = {{1, 5, 0, "5", "9"}, {1, 2, 0, "2", "9"}, {0, 1, 0, "1", "9"}, {1, 5, kIdSim2, "2", "2"},
              {1, 2, kIdSimAsk, "0", "0"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.twoSims << " " << row.stored << " " << row.click);
    folder_.Set(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", row.twoSims);
    folder_.Set(u"USIM_SECTION", u"USIM1_STATUS", 1);
    folder_.Set(u"USIM_SECTION", u"USIM2_STATUS", 1);
    folder_.Set(u"USIM_SECTION", u"USIM_MESSAGE_SELECT", row.stored);
    folder_.Set(u"USIM_SECTION", u"USIM_NET_SELECT", 9);
    Make();
    Show();
    EXPECT_EQ(Checked(kIdSimAsk), row.stored == 1 || row.stored == 2 ? 0 : 1);
    if (row.click) Click(row.click);
    Press(kIdOk);
    EXPECT_EQ(folder_.Usim(u"USIM_MESSAGE_SELECT"), row.message);
    EXPECT_EQ(folder_.Usim(u"USIM_NET_SELECT"), row.net);
  }
}

TEST_F(OptionsWindowTest, TheUnreadReminderKeepsTheFlagWhenOnAndTheHostAloneHearsOfIt) {
  RecordingWindow other(u" Velmar");
  folder_.Set(u"REMEMBER_SELECTION_SECTION", u"SMS_UNREAD_HINT", 0);
  folder_.Set(u"REMEMBER_SELECTION_SECTION", u"SMS_UNREAD_FLAG", 1);
  Make();
  Show();
  ASSERT_EQ(Checked(kIdUnreadOff), 1);
  Click(kIdUnreadOff);
  Press(kIdOk);
  EXPECT_EQ(folder_.Remember(u"SMS_UNREAD_HINT"), "1");
  EXPECT_EQ(folder_.Remember(u"SMS_UNREAD_FLAG"), "1");
  EXPECT_EQ(HostHeard(2)[0], "1129 0");

  Show();
  ASSERT_EQ(Checked(kIdUnreadOff), 0);
  Click(kIdUnreadOff);
  Press(kIdOk);
  EXPECT_EQ(folder_.Remember(u"SMS_UNREAD_HINT"), "0");
  EXPECT_EQ(folder_.Remember(u"SMS_UNREAD_FLAG"), "0");
  // A window of the main program's caption that is not the host hears nothing.
  vt::PumpFor(50);
  EXPECT_TRUE(other.Messages().empty());
}

TEST_F(OptionsWindowTest, ASettingsFileThatCannotBeWrittenIsToldAndTheWindowStays) {
  Make();
  Show();
  velmar::test::FrozenFile frozen(folder_.File("App.Config.ini"));
  if (!frozen.frozen()) GTEST_SKIP() << "no way to make the settings file unwritable here";
  Click(kIdSmsLoad);
  Press(kIdOk);
  EXPECT_EQ(Told(), std::vector<std::string>{"The general settings could not all be stored: App.Config.ini in the "
                                             "program folder cannot be written."});
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_EQ(folder_.Remember(u"SMS_AUTO_LOAD"), "");
  // The main window still hears of the unread keys.
  EXPECT_EQ(HostHeard(1), std::vector<std::string>{"1129 0"});
}

TEST_F(OptionsWindowTest, CancelStoresNothingAndTheNextShowingShowsWhatIsStored) {
  Make();
  Show();
  const std::string before = folder_.Read("App.Config.ini");
  Click(kIdSmsLoad);
  Click(kIdUnreadOff);
  Click(kIdNoAsk);
  Press(kIdCancel);
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_EQ(HostHeard(1), std::vector<std::string>{SysCommand(SC_PREVWINDOW)});
  EXPECT_EQ(folder_.Read("App.Config.ini"), before);
  Show();
  EXPECT_EQ(Checked(kIdSmsLoad), 1);
  EXPECT_EQ(Checked(kIdUnreadOff), 1);
  EXPECT_EQ(Checked(kIdNoAsk), 1);
  // Showing twice without storing: the stored values again.
  Click(kIdSmsLoad);
  Show();
  EXPECT_EQ(Checked(kIdSmsLoad), 1);
  // The close button does what Cancel does.
  Click(kIdSmsLoad);
  Press(kIdClose);
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_EQ(folder_.Read("App.Config.ini"), before);
}

TEST_F(OptionsWindowTest, TheGeneralPageComesFirstAndThePageShownLastStays) {
  Make();
  COptionsPaneDlg* dlg = Dlg();
  ASSERT_NE(dlg->m_pSoundPage, nullptr);
  EXPECT_EQ(dlg->m_pCurrentPage, dlg->m_pGeneralPage);
  EXPECT_FALSE(IsWindowVisible(dlg->m_pSoundPage->m_hWnd));
  // Both lie where the placeholder lies.
  CRect place, general, sound;
  dlg->m_stPagePlace.GetWindowRect(&place);
  dlg->m_pGeneralPage->GetWindowRect(&general);
  dlg->m_pSoundPage->GetWindowRect(&sound);
  EXPECT_EQ(general, place);
  EXPECT_EQ(sound, place);
  Show();
  Press(kIdSoundButton);
  EXPECT_EQ(dlg->m_pCurrentPage, dlg->m_pSoundPage);
  EXPECT_TRUE(IsWindowVisible(dlg->m_pSoundPage->m_hWnd));
  EXPECT_FALSE(IsWindowVisible(dlg->m_pGeneralPage->m_hWnd));
  dlg->ShowPage(7);
  EXPECT_EQ(dlg->m_pCurrentPage, dlg->m_pSoundPage);
  Press(kIdClose);
  Show();
  EXPECT_EQ(dlg->m_pCurrentPage, dlg->m_pSoundPage);
  Press(kIdGeneralButton);
  EXPECT_EQ(dlg->m_pCurrentPage, dlg->m_pGeneralPage);
  EXPECT_TRUE(IsWindowVisible(dlg->m_pGeneralPage->m_hWnd));
}

TEST_F(OptionsWindowTest, ThePlugInInterface) {
  auto plugin = std::make_unique<COptionsPanePlugIn>();
  HWND window = reinterpret_cast<HWND>(0x1234);
  plugin->GetWindowHandle(&window, nullptr);
  EXPECT_EQ(window, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(plugin->GetLoadState(), 0);

  // The request number is not used: a window made with another one does the
  // same, and the host is never sent either number.
  for (UINT request : {1125u, 4711u}) {
    SCOPED_TRACE(request);
    Make(request);
    Show();
    Press(kIdOk);
    EXPECT_EQ(HostHeard(2), (std::vector<std::string>{"1129 0", SysCommand(SC_PREVWINDOW)}));
  }
  plugin_->Show();
  EXPECT_TRUE(IsWindowVisible(W()));
  plugin_->Hide();
  EXPECT_FALSE(IsWindowVisible(W()));
  plugin_->GetWindowHandle(&window, nullptr);
  EXPECT_EQ(window, W());
  // Close destroys the window and its pages; the object stays until the
  // plug-in goes.
  plugin_->Close();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_NE(plugin_->Window(), nullptr);
  HWND after = nullptr;
  plugin_->GetWindowHandle(&after, nullptr);
  EXPECT_EQ(after, nullptr);
  plugin_.reset();
}

TEST(OptionsPlugIn, TheLibraryHandsOutThePlugInThatMakesTheWindow) {
  OptionsFolder folder;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\OptionsPane.dll");
  ASSERT_NE(library, nullptr);
  auto get = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(get, nullptr);
  PluginModule* plugin = get();
  ASSERT_NE(plugin, nullptr);
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  EXPECT_EQ(window, nullptr);
  plugin->Create(nullptr, 1125);
  plugin->Hide();
  plugin->GetWindowHandle(&window, nullptr);
  ASSERT_NE(window, nullptr);
  WCHAR title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_EQ(velmar::Utf16ToUtf8(title), "Personal settings");
  EXPECT_NE(vt::FindControl(window, kIdGeneralPage), nullptr);
  EXPECT_NE(vt::FindControl(window, kIdSoundPage), nullptr);
  plugin->Close();
  delete plugin;
  FreeLibrary(library);
}
