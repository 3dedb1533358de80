// The applications window driven as the main program and a user drive it,
// against the tests' phone: the show's load under the progress window, the
// panel tree and its counts, the search, the link messages, the language
// change, and what a running worker holds off.
#include <gtest/gtest.h>

#include "platform/controls/ctl_testing.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "plugins/apps/PackagesIds.h"
#include "plugins/apps/PackagesPanePlugIn.h"
#include "plugins/apps/tests/FakeDevice.h"
#include "plugins/apps/tests/PackagesFixture.h"

using namespace apps;
using namespace apps::test;
using velmar::testing::WaitUntil;

namespace {

std::string Package(const std::string& name, bool system, const std::string& version = "1") {
  return "<package name=\"" + name + "\" codePath=\"/data/app/" + name + "-1.apk\" version=\"" + version + "\"" +
         (system ? " system=\"true\"" : " flags=\"0\"") + " />";
}

class PackagesPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    phone_.files["/data/system/packages.xml"] =
        PackageFile({Package("com.example.notes", false, "12"), Package("qev.com.duduzu", false),
                     Package("com.android.phone", true, "10"), Package("com.example.mail", false, "3"),
                     Package("com.android.browser", true, "10")});
    phone_.details[u"/data/app/com.example.notes-1.apk"] = {24576, u"2012-05-06", u"12:34"};
    phone_.details[u"/data/app/com.example.mail-1.apk"] = {2097152, u"2012-06-01", u"08:00"};
    dlg_ = std::make_unique<CPackagesPaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
    w_ = dlg_->GetSafeHwnd();
  }
  void TearDown() override {
    dlg_.reset();
    GetAppList().Clear();
  }
  // Shows the window as the main program does and waits for its load.
  void ShowAndLoad() {
    ASSERT_EQ(SendMessageW(w_, kMsgPluginShow, 1, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return !dlg_->ShowPending(); }));
  }
  ProgramWithSkin program_;
  FakeDevice phone_;
  std::unique_ptr<CPackagesPaneDlg> dlg_;
  HWND w_ = nullptr;
};

}  // namespace

TEST_F(PackagesPaneTest, FirstShowAfterAConnectLoadsThePhonesPackages) {
  EXPECT_EQ(TreeTexts(dlg_->Tree()), (std::vector<std::string>{"Phone", "System(0)", "Installed(0)", "Queue"}));
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  EXPECT_TRUE(dlg_->SystemPanel().m_refresh.IsWindowEnabled());
  EXPECT_FALSE(dlg_->InstalledPanel().m_uninstall.IsWindowEnabled());
  ShowAndLoad();
  EXPECT_TRUE(IsWindowVisible(w_));
  EXPECT_EQ(phone_.Pulls(), 1);
  EXPECT_EQ(TreeTexts(dlg_->Tree()), (std::vector<std::string>{"Phone", "System(2)", "Installed(2)", "Queue"}))
      << "the phone application's own package is not counted";
  EXPECT_EQ(SelectedPanel(dlg_->Tree()), kPanelSystem);
  EXPECT_TRUE(dlg_->SystemPanel().IsWindowVisible());
  EXPECT_EQ(Column(dlg_->SystemPanel().List(), 0), (std::vector<std::string>{"com.android.phone", "com.android.browser"}));

  ASSERT_TRUE(dlg_->SelectPanel(kPanelInstalled));
  EXPECT_TRUE(dlg_->InstalledPanel().IsWindowVisible());
  EXPECT_FALSE(dlg_->SystemPanel().IsWindowVisible());
  CListCtrl& list = dlg_->InstalledPanel().List();
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"com.example.notes", "com.example.mail"}));
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"2012-05-06", "2012-06-01"}));
  EXPECT_EQ(Column(list, 3), (std::vector<std::string>{"24.00 KB", "2.00 MB"}));
  EXPECT_EQ(Column(list, 4), (std::vector<std::string>{"/data/app/com.example.notes-1.apk", "/data/app/com.example.mail-1.apk"}));
  EXPECT_EQ(Heading(list, 3), "Size");
  ASSERT_TRUE(velmar::testing::ClickListItem(list.GetSafeHwnd(), 1));
  EXPECT_TRUE(dlg_->InstalledPanel().m_uninstall.IsWindowEnabled()) << "a row is selected";

  // The search filters the kept list, with no phone call.
  ASSERT_TRUE(velmar::testing::TypeText(dlg_->InstalledPanel().SearchBox().GetSafeHwnd(), u"06-01"));
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"com.example.mail"}));
  ASSERT_TRUE(velmar::testing::TypeText(dlg_->InstalledPanel().SearchBox().GetSafeHwnd(), u"Notes"));
  EXPECT_EQ(list.GetItemCount(), 0) << "case counts";
  EXPECT_EQ(phone_.Pulls(), 1);

  // A later show only brings the window up; the root shows the system panel.
  ShowAndLoad();
  EXPECT_EQ(phone_.Pulls(), 1);
  ASSERT_TRUE(dlg_->SelectPanel(kPanelRoot));
  EXPECT_TRUE(dlg_->SystemPanel().IsWindowVisible());

  // The link goes: lists, counts and buttons go with it.
  SendMessageW(w_, kMsgDeviceState, kLinkDown, 0);
  EXPECT_EQ(dlg_->SystemPanel().List().GetItemCount(), 0);
  EXPECT_EQ(GetAppList().Size(), 0u);
  EXPECT_EQ(TreeTexts(dlg_->Tree()), (std::vector<std::string>{"Phone", "System(0)", "Installed(0)", "Queue"}));
  EXPECT_FALSE(dlg_->SystemPanel().m_refresh.IsWindowEnabled());
  EXPECT_FALSE(dlg_->InstalledPanel().m_install.IsWindowEnabled());
}

TEST_F(PackagesPaneTest, FirstShowWithoutAPhoneAndOtherLinkStates) {
  ShowAndLoad();
  EXPECT_EQ(phone_.Pulls(), 0);
  EXPECT_EQ(SelectedPanel(dlg_->Tree()), kPanelSystem);
  EXPECT_EQ(TreeTexts(dlg_->Tree())[1], "System(0)");
  // A state that is neither: stored, buttons as they were, nothing loads.
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  SendMessageW(w_, kMsgDeviceState, 3, 0);
  EXPECT_EQ(dlg_->State(), 3);
  EXPECT_TRUE(dlg_->SystemPanel().m_refresh.IsWindowEnabled());
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->SystemPanel().m_refresh.GetSafeHwnd()));
  EXPECT_EQ(phone_.Pulls(), 0);
}

TEST_F(PackagesPaneTest, ASecondShowWhileTheFirstIsPendingStartsNothing) {
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(SendMessageW(w_, kMsgPluginShow, 1, 0), 0);
  EXPECT_EQ(SendMessageW(w_, kMsgPluginShow, 1, 0), 1);
  ASSERT_TRUE(WaitUntil([&] { return !dlg_->ShowPending(); }));
  EXPECT_EQ(phone_.Pulls(), 1);
}

// While a list load runs, the tree keeps its panel and the close button is
// ignored; afterwards both work again.
TEST_F(PackagesPaneTest, ARunningWorkerHoldsOffPanelChangesAndClose) {
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  ShowAndLoad();
  phone_.Hold();
  bool driven = false;
  velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, 0, u"", IDOK, u"", [&](HWND progress) {
                                 EXPECT_TRUE(WaitUntil([&] { return phone_.Pulls() == 2; }));
                                 EXPECT_TRUE(dlg_->IsPanelWorkerRunning());
                                 EXPECT_FALSE(dlg_->SelectPanel(kPanelInstalled) &&
                                              SelectedPanel(dlg_->Tree()) == kPanelInstalled);
                                 EXPECT_EQ(SelectedPanel(dlg_->Tree()), kPanelSystem);
                                 SendMessageW(w_, WM_COMMAND, kIdClose, 0);
                                 EXPECT_TRUE(IsWindowVisible(w_)) << "close ignored";
                                 EXPECT_TRUE(IsWindowVisible(progress));
                                 driven = true;
                                 phone_.Release();
                               }});
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->SystemPanel().m_refresh.GetSafeHwnd()));
  EXPECT_TRUE(driven);
  EXPECT_FALSE(dlg_->IsPanelWorkerRunning());
  EXPECT_EQ(TreeTexts(dlg_->Tree())[1], "System(2)");
  ASSERT_TRUE(dlg_->SelectPanel(kPanelInstalled));
  EXPECT_EQ(SelectedPanel(dlg_->Tree()), kPanelInstalled);
  SendMessageW(w_, WM_COMMAND, kIdClose, 0);
  EXPECT_FALSE(IsWindowVisible(w_));
}

// A work that has ended before its progress window exists still ends that
// window.
TEST_F(PackagesPaneTest, ProgressWindowEndsForAWorkAlreadyOver) {
  CDlgAPProgress progress(dlg_.get());
  progress.m_ended = [] { return true; };
  EXPECT_EQ(progress.DoModal(), IDOK);
}

TEST_F(PackagesPaneTest, AFailedPullSaysSoAndLeavesTheListsEmpty) {
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  ShowAndLoad();
  ASSERT_EQ(GetAppList().Size(), 5u);
  phone_.files.clear();
  velmar::testing::ClearModalJournal();
  velmar::testing::AnswerNext({velmar::testing::ModalKind::MessageBox, 0, u"", IDOK});
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->SystemPanel().m_refresh.GetSafeHwnd()));
  bool told = false;
  for (const auto& m : velmar::testing::ModalJournal())
    told |= m.kind == velmar::testing::ModalKind::MessageBox && m.text == u"The phone did not hand out its list of applications.";
  EXPECT_TRUE(told);
  EXPECT_EQ(dlg_->SystemPanel().List().GetItemCount(), 0);
  EXPECT_EQ(TreeTexts(dlg_->Tree())[2], "Installed(0)");
}

// Cancel in the progress window ends the refresh: the lists and the kept
// copy stay as the last pull left them, and nobody is told of a failure.
TEST_F(PackagesPaneTest, ACancelledRefreshKeepsTheListsUntold) {
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  ShowAndLoad();
  const std::string kept = velmar::test::ReadFile(velmar::ProgramFolder() + "/packages_info.xml");
  ASSERT_FALSE(kept.empty());
  phone_.files.clear();  // a pull that went on would find nothing
  phone_.Hold();
  velmar::testing::ClearModalJournal();
  velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, 0, u"", IDOK, u"", [&](HWND progress) {
                                 EXPECT_TRUE(WaitUntil([&] { return phone_.Pulls() == 2; }));
                                 SendMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                                 phone_.Release();
                               }});
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->SystemPanel().m_refresh.GetSafeHwnd()));
  EXPECT_FALSE(dlg_->IsPanelWorkerRunning());
  for (const auto& m : velmar::testing::ModalJournal()) EXPECT_NE(m.kind, velmar::testing::ModalKind::MessageBox);
  EXPECT_EQ(TreeTexts(dlg_->Tree())[1], "System(2)");
  EXPECT_EQ(dlg_->SystemPanel().List().GetItemCount(), 2);
  EXPECT_EQ(velmar::test::ReadFile(velmar::ProgramFolder() + "/packages_info.xml"), kept);
}

TEST_F(PackagesPaneTest, ALanguageChangeRenamesEverything) {
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  ShowAndLoad();
  ASSERT_TRUE(dlg_->SelectPanel(kPanelInstalled));
  EXPECT_EQ(TextOf(w_), "Applications");
  program_.SetText(u"UI_PUBLIC_MODULE_APPMANAGER", u"Anwendungen");
  program_.SetText(u"APK_MGRDLG_TREE_INSTALLED", u"Installiert");
  program_.SetText(u"APK_MGRDLG_HEADING_NAME", u"Paket");
  program_.SetText(u"APK_MGRDLG_BUTTON_INSTALL", u"Installieren");
  EXPECT_EQ(SendMessageW(w_, kMsgLanguageChanged, 0, 0), 1);
  EXPECT_EQ(TextOf(w_), "Anwendungen");
  EXPECT_EQ(Utf8(dlg_->TitleLabel().m_strText), "Anwendungen");
  EXPECT_EQ(TreeTexts(dlg_->Tree())[2], "Installiert(2)");
  EXPECT_EQ(Heading(dlg_->InstalledPanel().List(), 0), "Paket");
  EXPECT_EQ(Heading(dlg_->SystemPanel().List(), 0), "Paket");
  EXPECT_EQ(Utf8(dlg_->InstalledPanel().m_installLabel.m_strText), "Installieren");
  EXPECT_EQ(SelectedPanel(dlg_->Tree()), kPanelInstalled) << "the panel shown stays";
}

// The plug-in as the main program loads it: by name, through its interface.
TEST(PackagesPlugIn, LoadedByNameAndDrivenThroughItsInterface) {
  ProgramWithSkin program;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\PackagesPane.dll");
  ASSERT_NE(library, nullptr);
  auto get = reinterpret_cast<PluginModule* (*)()>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(get, nullptr);
  PluginModule* plugin = get();
  ASSERT_NE(plugin, nullptr);
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  EXPECT_EQ(window, nullptr) << "no window before Create";
  plugin->Create(nullptr, 1125);
  plugin->GetWindowHandle(&window, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(plugin->GetLoadState(), 0);
  plugin->Show();
  EXPECT_TRUE(IsWindowVisible(window));
  plugin->Hide();
  EXPECT_FALSE(IsWindowVisible(window));
  delete plugin;
  EXPECT_FALSE(IsWindow(window));
}
