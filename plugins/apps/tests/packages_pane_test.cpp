// The applications window driven as the main program and a user drive it,
// against the tests' phone: the show's load under the progress window, the
// panel tree and its counts, the search, the link messages, the language
// change, and what a running worker holds off.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/gdi/gdi.h"
#include "platform/window/screen.h"
#include "platform/core/paths.h"
#include "plugins/apps/PackagesIds.h"
#include "plugins/apps/PackagesPanePlugIn.h"
#include "plugins/apps/tests/FakeDevice.h"
#include "plugins/apps/tests/PackagesFixture.h"
#include "ui/toolkit/BusyDlg.h"
#include "ui/toolkit/Notices.h"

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

// The link goes while the package list is pulled: once the pull is over,
// nothing of that phone is listed or counted, and no failure is reported.
TEST_F(PackagesPaneTest, ALinkLostDuringAPullLeavesNothingListed) {
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  ShowAndLoad();
  ASSERT_EQ(GetAppList().Size(), 5u);
  phone_.Hold();
  velmar::testing::ClearModalJournal();
  velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, 0, u"", IDOK, u"", [&](HWND) {
                                 EXPECT_TRUE(WaitUntil([&] { return phone_.Pulls() == 2; }));
                                 SendMessageW(w_, kMsgDeviceState, kLinkDown, 0);
                                 phone_.Release();
                               }});
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->SystemPanel().m_refresh.GetSafeHwnd()));
  EXPECT_FALSE(dlg_->IsPanelWorkerRunning());
  EXPECT_EQ(GetAppList().Size(), 0u);
  EXPECT_EQ(dlg_->SystemPanel().List().GetItemCount(), 0);
  EXPECT_EQ(TreeTexts(dlg_->Tree()), (std::vector<std::string>{"Phone", "System(0)", "Installed(0)", "Queue"}));
  for (const auto& m : velmar::testing::ModalJournal())
    EXPECT_NE(m.kind, velmar::testing::ModalKind::MessageBox) << velmar::Utf16ToUtf8(m.text);
  ASSERT_TRUE(dlg_->SelectPanel(kPanelInstalled));
  EXPECT_EQ(dlg_->InstalledPanel().List().GetItemCount(), 0);
}

// A work that has ended before its busy box exists still ends that box.
TEST_F(PackagesPaneTest, ProgressWindowEndsForAWorkAlreadyOver) {
  CBusyDlg progress(dlg_.get(), PackagesBusyBox());
  progress.m_ended = [] { return true; };
  EXPECT_EQ(progress.DoModal(), IDOK);
}

// The window's boxes go through the notices it is handed: the workers
// under the busy box (a refresh may be cancelled, a backup not), the
// questions and ends as the desktop's message boxes with their icons.
TEST_F(PackagesPaneTest, TheBoxesGoThroughTheWindowsNotices) {
  struct Told : toolkit::Notices {
    std::vector<std::string> told;
    int Notice(const CString& text, const CString&, int) override {
      told.push_back("notice " + Utf8(text));
      return 1;
    }
    void OpenProgress(const CString&, const CString&, int, int) override {}
    void StepProgress(int) override {}
    void CloseProgress() override {}
    bool ProgressCancelled() override { return false; }
    int Message(const CString& text, const CString& caption, UINT type) override {
      const char* icon = (type & 0xF0u) == MB_ICONWARNING       ? "warning"
                         : (type & 0xF0u) == MB_ICONQUESTION    ? "question"
                         : (type & 0xF0u) == MB_ICONINFORMATION ? "information"
                                                                      : "none";
      told.push_back(std::string(icon) + (type & MB_OKCANCEL ? " ok-cancel " : " ok ") + Utf8(caption) + ": " +
                     Utf8(text).substr(0, 24));
      return IDCANCEL;
    }
    void RunBusy(toolkit::Job& job, toolkit::Job::Work work, bool cancellable) override {
      told.push_back(cancellable ? "busy, cancellable" : "busy");
      toolkit::Notices::RunBusy(job, std::move(work), cancellable);
    }
  } notices;
  dlg_->SetNotices(notices);
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  ShowAndLoad();
  ASSERT_TRUE(dlg_->SelectPanel(kPanelInstalled));
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->InstalledPanel().List().GetSafeHwnd(), 0));
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->InstalledPanel().m_uninstall.GetSafeHwnd()));
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->InstalledPanel().m_backup.GetSafeHwnd()));
  phone_.files.clear();
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->InstalledPanel().m_refresh.GetSafeHwnd()));
  EXPECT_EQ(notices.told, (std::vector<std::string>{
                              "busy, cancellable",
                              "question ok-cancel Applications: Uninstall the selected a",
                              "question ok-cancel Applications: Copy the phone's applica",
                              "busy, cancellable",
                              "warning ok Applications: The phone did not hand o",
                          }));
  EXPECT_EQ(dlg_->QueuePanel().List().GetItemCount(), 0) << "the question's Cancel queues nothing";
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
  const std::string kept = velmar::test::ReadFile(velmar::TempFolder() + "/packages_info.xml");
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
  EXPECT_EQ(velmar::test::ReadFile(velmar::TempFolder() + "/packages_info.xml"), kept);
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

// At the window's size every column heading of the three panels shows whole,
// in the shipped English and German texts, and the columns fit their list.
TEST_F(PackagesPaneTest, ColumnHeadingsShowWholeInEveryLanguage) {
  const CString german(velmar::Utf8ToUtf16((velmar::test::SourceDir() / "resources/Resource/Language/German.ini").string()).c_str());
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  ShowAndLoad();
  ASSERT_TRUE(dlg_->SelectPanel(kPanelInstalled));
  for (bool inGerman : {false, true}) {
    SCOPED_TRACE(inGerman ? "German" : "English");
    if (inGerman) {
      for (const char16_t* key : {u"APK_MGRDLG_HEADING_NAME", u"APK_MGRDLG_HEADING_VERSION", u"APK_MGRDLG_HEADING_DATE",
                                  u"APK_MGRDLG_HEADING_SIZE", u"APK_MGRDLG_HEADING_CODE_PATH", u"APK_MGRDLG_HEADING_PACKAGE",
                                  u"APK_MGRDLG_HEADING_STATUS"}) {
        WCHAR text[128] = {};
        GetPrivateProfileStringW(u"StringTable", key, u"", text, 128, german);
        ASSERT_NE(text[0], 0) << velmar::Utf16ToUtf8(key);
        program_.SetText(key, text);
      }
      SendMessageW(w_, kMsgLanguageChanged, 0, 0);
    }
    for (CListCtrl* list : {&dlg_->SystemPanel().List(), &dlg_->InstalledPanel().List(), &dlg_->QueuePanel().List()}) {
      HWND header = reinterpret_cast<HWND>(SendMessageW(list->GetSafeHwnd(), LVM_GETHEADER, 0, 0));
      ASSERT_NE(header, nullptr);
      HDC dc = GetDC(header);
      HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(header, WM_GETFONT, 0, 0));
      HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
      RECT client{};
      GetClientRect(list->GetSafeHwnd(), &client);
      int total = 0;
      for (int column = 0; column < list->GetHeaderCtrl()->GetItemCount(); ++column) {
        const std::u16string heading = velmar::Utf8ToUtf16(Heading(*list, column));
        SIZE size{};
        GetTextExtentPoint32W(dc, heading.c_str(), static_cast<int>(heading.size()), &size);
        const int width = list->GetColumnWidth(column);
        EXPECT_LE(size.cx + 12, width) << velmar::Utf16ToUtf8(heading);
        total += width;
      }
      // Room is left for the vertical scroll bar of a long list.
      EXPECT_LE(total + GetSystemMetrics(SM_CXVSCROLL), client.right) << "the columns fit the list";
      if (old) SelectObject(dc, old);
      ReleaseDC(header, dc);
    }
    // For a look at the window as it shows (build/tests).
    velmar::RenderWindowToPng(w_, (velmar::test::BuildTestDir() / (inGerman ? "apps-headings-de.png" : "apps-headings-en.png")).string());
  }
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

namespace {

// The window on a private X server, driven by real pointer and key events
// (xdotool, through the server's test extension).
class PackagesPointerTest : public PackagesPaneTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
    std::filesystem::copy_file(velmar::test::BuildBinDir() / "VelmarScreen.so", program_.path() / "VelmarScreen.so");
    ASSERT_TRUE(velmar::screen::Start(server_.display().c_str()));
    PackagesPaneTest::SetUp();
  }
  void TearDown() override {
    PackagesPaneTest::TearDown();
    velmar::screen::Stop();
  }
  void Xdotool(const std::string& what) {
    const std::string command = "DISPLAY=" + server_.display() + " xdotool " + what;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void Click(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    Xdotool("mousemove " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
            " click 1");
  }
  velmar::test::Xvfb server_;
};

}  // namespace

// The minimise button minimises the window, as the other windows' do; it
// neither closes nor hides it, and a restore brings it back as it was.
TEST_F(PackagesPointerTest, MinimiseMinimisesAndARestoreBringsTheWindowBack) {
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  ShowAndLoad();
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w_) && dlg_->SystemPanel().IsWindowVisible(); }));
  Click(GetDlgItem(w_, kIdMinimise));
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(w_) != FALSE; })) << "minimised";
  velmar::testing::PumpFor(200);
  EXPECT_TRUE(IsIconic(w_));
  SendMessageW(w_, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsIconic(w_) && IsWindowVisible(w_); }));
  EXPECT_TRUE(dlg_->SystemPanel().IsWindowVisible());
  EXPECT_EQ(GetAppList().Size(), 5u);
}

// Enter in a panel's search box keeps the panel (and its filtered rows);
// Escape there closes the window as its close button does.
TEST_F(PackagesPointerTest, EnterInTheSearchBoxKeepsThePanelAndEscapeClosesTheWindow) {
  SendMessageW(w_, kMsgDeviceState, kLinkUp, 0);
  ShowAndLoad();
  for (int panel : {kPanelSystem, kPanelInstalled}) {
    SCOPED_TRACE(panel);
    ASSERT_TRUE(dlg_->SelectPanel(panel));
    CAppsPanel& shown = panel == kPanelSystem ? static_cast<CAppsPanel&>(dlg_->SystemPanel())
                                              : static_cast<CAppsPanel&>(dlg_->InstalledPanel());
    ASSERT_TRUE(WaitUntil([&] { return shown.IsWindowVisible() != FALSE; }));
    HWND search = shown.SearchBox().GetSafeHwnd();
    Click(search);
    ASSERT_TRUE(WaitUntil([&] { return GetFocus() == search; }));
    Xdotool("type --delay 20 mail");
    ASSERT_TRUE(WaitUntil([&] { return shown.List().GetItemCount() <= 1; }));
    const int rows = shown.List().GetItemCount();
    Xdotool("key Return");
    // What the dialog keys make of Enter in a panel: its OK command.
    SendMessageW(shown.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    velmar::testing::PumpFor(300);
    EXPECT_TRUE(shown.IsWindowVisible()) << "the panel stays after Enter";
    EXPECT_EQ(shown.List().GetItemCount(), rows);
    EXPECT_TRUE(IsWindowVisible(w_));
  }
  // Escape in a panel (its Cancel command) closes the window as its close
  // button does.
  SendMessageW(dlg_->InstalledPanel().GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(w_); })) << "Escape closes the window";
}
