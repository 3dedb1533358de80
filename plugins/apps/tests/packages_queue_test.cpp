// Install, uninstall and backup: against the simulated phone through the
// real adb client where the phone's answer matters, against the tests'
// phone where the window's own rules do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/controls/ctl_testing.h"
#include "platform/core/paths.h"
#include "plugins/apps/AppsModel.h"
#include "plugins/apps/PackagesIds.h"
#include "plugins/apps/tests/FakeDevice.h"
#include "plugins/apps/tests/PackagesFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace apps;
using namespace apps::test;
using velmar::testing::Answer;
using velmar::testing::ModalKind;
using velmar::testing::WaitUntil;
namespace fs = std::filesystem;

namespace {

// Every file below `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Keys are relative to `dir`, so two snapshots compare equal when the same files hold the same
  // bytes, wherever the folders lie. Folders leave no entry, so an empty one goes unnoticed.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = velmar::test::ReadFile(e.path());
  return files;
}

// Texts in the order the boxes came up, counted from the last ClearModalJournal; file pickers and
// other kinds are skipped. An empty result therefore proves that no question was asked.
std::vector<std::u16string> MessageBoxTexts() {
  std::vector<std::u16string> texts;
  for (const auto& m : velmar::testing::ModalJournal())
    if (m.kind == ModalKind::MessageBox) texts.push_back(m.text);
  return texts;
}

// 09:03:07 on 6 May 2012, local time.
std::tm May6At090307() {
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 2012 is stored as 112 and May as 4.
  when.tm_year = 2012 - 1900;
  when.tm_mon = 4;
  when.tm_mday = 6;
  when.tm_hour = 9;
  when.tm_min = 3;
  when.tm_sec = 7;
  // Negative lets mktime work out whether summer time holds on that day, so the hour stays 9 in
  // the local zone.
  when.tm_isdst = -1;
  return when;
}

// The window shown after a connect, its load done and a panel chosen.
void ShowConnected(CPackagesPaneDlg& dlg, int panel, int seconds = 10) {
  // The link must be reported up before the window is shown, and the panel is chosen only when the
  // load no longer pends. A failed ASSERT leaves this helper alone: the calling test still goes on
  // with its next line.
  HWND w = dlg.GetSafeHwnd();
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(SendMessageW(w, kMsgPluginShow, 1, 0), 0);
  ASSERT_TRUE(WaitUntil([&] { return !dlg.ShowPending(); }, seconds * 1000));
  ASSERT_TRUE(dlg.SelectPanel(panel));
}

// The queue's run has ended and its end been handled.
bool RunOver(CPackagesPaneDlg& dlg, const std::string& installedItem, int seconds = 10) {
  // Item 2 of the tree is the installed list with its count. A stopped worker is not enough, since
  // the label changes only when the window has dealt with the run's end; waiting for both keeps
  // later checks from reading the old state.
  return WaitUntil([&] { return !dlg.IsPanelWorkerRunning() && TreeTexts(dlg.Tree())[2] == installedItem; }, seconds * 1000);
}

// Fixture for the tests that need the phone's own answer: it links the simulated phone and uses
// the link's folder as the program folder, with the transport library linked in by name. The
// application list is shared by the whole process, so TearDown empties it for the next test.
class QueueWithThePhone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link_.Attach()) << link_.Why();
    AddSkin(link_.Folder().path());
    fs::create_symlink(velmar::test::BuildBinDir() / "PhoneTransport.so", link_.Folder().path() / "PhoneTransport.so");
    velmar::testing::ClearModalJournal();
  }
  void TearDown() override { GetAppList().Clear(); }
  // Asks the simulated phone and not the window's list, so a true answer shows that the command
  // really got there.
  bool Installed(const std::string& name) {
    for (const auto& p : link_.Phone().Adb().State().Packages())
      if (p.name == name) return true;
    return false;
  }
  phonelink::AndroidPhoneLink link_;
};

}  // namespace

// Two package files of one folder: the phone takes one and refuses the
// other, each row says so, and the user's folder is as it was.
TEST_F(QueueWithThePhone, InstallTwoPackagesFromOneFolder) {
  // The folder's name has a blank in it, so the paths must survive the way to the phone unsplit.
  velmar::test::TempDir mine("my apks");
  mine.Write("com.example.one.apk", "PK\x03\x04 the first");
  mine.Write("broken.apk", "");  // no package: the phone refuses it
  // Never picked; it stands by so that the comparison of snapshots also covers files the queue has
  // no business with.
  mine.Write("E1F0160956A9.apk", "someone else's file");
  const auto before = Snapshot(mine.path());

  CPackagesPaneDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  ShowConnected(dlg, kPanelInstalled, 120);
  ASSERT_EQ(TreeTexts(dlg.Tree())[2], "Installed(25)");
  // The picker is modal and opens inside the click, so its answer has to be waiting beforehand.
  // Several chosen files are given as one text, a path to a line.
  velmar::testing::AnswerNext(Answer{ModalKind::FilePicker, 0, u"", IDOK,
                                     velmar::Utf8ToUtf16(mine.File("com.example.one.apk") + "\n" + mine.File("broken.apk"))});
  ASSERT_TRUE(velmar::testing::ClickButton(dlg.InstalledPanel().m_install.GetSafeHwnd()));
  EXPECT_EQ(SelectedPanel(dlg.Tree()), kPanelQueue);
  EXPECT_TRUE(dlg.QueuePanel().IsWindowVisible());
  EXPECT_EQ(Column(dlg.QueuePanel().List(), 0), (std::vector<std::string>{mine.File("com.example.one.apk"), mine.File("broken.apk")}));
  // 25 packages before, one accepted and one refused, make 26.
  ASSERT_TRUE(RunOver(dlg, "Installed(26)", 120));
  EXPECT_EQ(Column(dlg.QueuePanel().List(), 1), (std::vector<std::string>{"Done", "Failed"}));
  EXPECT_TRUE(Installed("com.example.one"));
  EXPECT_EQ(Snapshot(mine.path()), before) << "the user's files, and only they, are there unchanged";
  // rfind with position 0 yields 0 only for a name that begins with "apk-", and npos for others.
  for (const auto& e : fs::directory_iterator(velmar::TempFolder()))
    EXPECT_NE(e.path().filename().string().rfind("apk-", 0), 0u) << "the private copies are gone";
}

// The selected rows in their order; without a selection nothing is asked.
TEST_F(QueueWithThePhone, UninstallTheSelectedRows) {
  CPackagesPaneDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  ShowConnected(dlg, kPanelInstalled, 120);
  CListCtrl& list = dlg.InstalledPanel().List();
  // The command is sent straight to the panel with no row selected; SendMessageW returns after the
  // handler has run, so the checks below need no wait.
  SendMessageW(dlg.InstalledPanel().GetSafeHwnd(), WM_COMMAND, kIdUninstall, 0);
  EXPECT_TRUE(MessageBoxTexts().empty()) << "no row, no question";
  EXPECT_EQ(dlg.QueuePanel().List().GetItemCount(), 0);

  // Row 3 is clicked before row 1, with Control held for the second so that both stay selected.
  // Only then can the check of the queue tell row order from click order.
  ASSERT_TRUE(velmar::testing::ClickListItem(list.GetSafeHwnd(), 3));
  ASSERT_TRUE(velmar::testing::ClickListItem(list.GetSafeHwnd(), 1, MK_CONTROL));
  // Read before the run, because the rows are gone once the packages are uninstalled: 25 less 2
  // leaves 23.
  const std::string first = Utf8(list.GetItemText(1, 0)), second = Utf8(list.GetItemText(3, 0));
  velmar::testing::AnswerNext(Answer{ModalKind::MessageBox, 0, u"", IDOK});
  ASSERT_TRUE(velmar::testing::ClickButton(dlg.InstalledPanel().m_uninstall.GetSafeHwnd()));
  EXPECT_EQ(MessageBoxTexts(), (std::vector<std::u16string>{u"Uninstall the selected applications from the phone?"}));
  EXPECT_EQ(Column(dlg.QueuePanel().List(), 0), (std::vector<std::string>{first, second})) << "in row order";
  ASSERT_TRUE(RunOver(dlg, "Installed(23)", 120));
  EXPECT_EQ(Column(dlg.QueuePanel().List(), 1), (std::vector<std::string>{"Done", "Done"}));
  EXPECT_FALSE(Installed(first));
  EXPECT_FALSE(Installed(second));
}

// The backup copies each non-system package's apk file into a folder named
// by the time, and its end says how many.
TEST_F(QueueWithThePhone, BackupIntoADatedFolder) {
  CPackagesPaneDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  ShowConnected(dlg, kPanelInstalled, 120);
  ASSERT_EQ(TreeTexts(dlg.Tree())[2], "Installed(25)");
  std::tm when = May6At090307();
  const std::time_t fixed = std::mktime(&when);
  // A fixed clock makes the folder's name predictable. The value is captured by copy, so the
  // function does not lean on a local of this test.
  dlg.InstalledPanel().m_clock = [fixed] { return fixed; };
  // Both boxes, the question and the closing report, come up while the click is handled, so both
  // answers are queued first and the results can be checked as soon as it returns.
  velmar::testing::AnswerNext(Answer{ModalKind::MessageBox, 0, u"Copy the phone", IDOK});
  velmar::testing::AnswerNext(Answer{ModalKind::MessageBox, 0, u"backup has ended", IDOK});
  ASSERT_TRUE(velmar::testing::ClickButton(dlg.InstalledPanel().m_backup.GetSafeHwnd()));
  // In the user's data folder, never in the shared program folder; the end
  // names the folder.
  const fs::path folder = fs::path(velmar::UserDataFolder()) / "ApkBackup" / "2012-5-6-9-3-7";
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(link_.Folder().path() / "ApkBackup"));
  // The suite's own package is copied too though the installed list (25)
  // hides it: the end says so.
  EXPECT_EQ(MessageBoxTexts().back(), u"The backup has ended: 26 copied, 0 failed.\nOf these, 1 is the suite's own app on "
                                      u"the phone, which the list of installed apps does not show.\n"
                                      u"The copies are in this folder:\n" +
                                          velmar::Utf8ToUtf16(folder.string()));
  EXPECT_EQ(fs::file_size(folder / "com.example.notes.apk"), 24576u);
  EXPECT_TRUE(fs::exists(folder / "qev.com.duduzu.apk")) << "the phone application's own package too";
  EXPECT_FALSE(fs::exists(folder / "com.android.phone.apk")) << "no system package";
}

// ------------------------------------------------ the window's own rules

namespace {

// Fixture for the window's own rules, with a phone whose files and pace the test decides. It
// offers one installed package, com.a, and one system package, com.s; only com.a has apk bytes to
// copy.
class QueueRules : public ::testing::Test {
 protected:
  void SetUp() override {
    phone_.files["/data/system/packages.xml"] =
        PackageFile({"<package name=\"com.a\" codePath=\"/data/app/a.apk\" flags=\"0\" />",
                     "<package name=\"com.s\" codePath=\"/system/app/S.apk\" system=\"true\" />"});
    phone_.files["/data/app/a.apk"] = "apk of a";
    dlg_ = std::make_unique<CPackagesPaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
    velmar::testing::ClearModalJournal();
  }
  void TearDown() override {
    // A test that ends early may leave the phone held. Releasing it first lets a waiting run go on
    // before the dialog is destroyed, and the shared list is emptied last, when no window uses it.
    phone_.Release();
    dlg_.reset();
    GetAppList().Clear();
  }
  ProgramWithSkin program_;
  FakeDevice phone_;
  std::unique_ptr<CPackagesPaneDlg> dlg_;
};

}  // namespace

// Enqueue answers false without a link and again during a run, then true once the run is over.
// Hold keeps the uninstall from finishing, so the middle state lasts long enough to be checked.
TEST_F(QueueRules, EnqueueIsRefusedWhileARunGoesOnOrWithoutThePhone) {
  ApkList one(1);
  one[0].name = u"com.a";
  EXPECT_FALSE(dlg_->QueuePanel().Enqueue(one)) << "not connected";
  ShowConnected(*dlg_, kPanelQueue);
  phone_.Hold();
  dlg_->StartUninstallQueue(one);
  ASSERT_TRUE(dlg_->QueuePanel().QueueWorker().Running());
  ApkList other(1);
  other[0].name = u"com.b";
  EXPECT_FALSE(dlg_->QueuePanel().Enqueue(other));
  // A refused call still clears the visible rows, but the entries the run is working through must
  // stay: here com.a, not com.b.
  EXPECT_EQ(dlg_->QueuePanel().List().GetItemCount(), 0) << "the list emptied";
  EXPECT_EQ(dlg_->QueuePanel().Queue()[0].name, u"com.a") << "the queue kept";
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kIdClose, 0);
  EXPECT_TRUE(IsWindowVisible(dlg_->GetSafeHwnd())) << "no close during a run";
  phone_.Release();
  ASSERT_TRUE(WaitUntil([&] { return !dlg_->IsPanelWorkerRunning(); }));
  // Only com.a reached the phone; the refused com.b left nothing behind to be run later.
  EXPECT_EQ(phone_.uninstalled, (std::vector<std::u16string>{u"com.a"}));
  EXPECT_TRUE(dlg_->QueuePanel().Enqueue(other));
}

// Names from the phone become file names only when they are package names;
// an empty list makes no folder.
TEST_F(QueueRules, BackupKeepsToItsFolder) {
  velmar::test::TempDir root;
  const std::string folder = root.File("backups/2012-5-6-9-3-7");
  EXPECT_EQ(BackupApks({}, folder).copied, 0);
  EXPECT_FALSE(fs::exists(root.File("backups"))) << "no folder for an empty list";

  ApkList list(4);
  // One plain package name and three that would be unfit as file names. All four share a readable
  // code path, so the three failures can come from the name alone.
  const char16_t* names[] = {u"com.a", u"../../evil", u"a/b", u".hidden"};
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].name = names[i];
    list[i].codePath = u"/data/app/a.apk";
  }
  const BackupResult result = BackupApks(list, folder);
  EXPECT_EQ(result.copied, 1);
  EXPECT_EQ(result.failed, 3);
  // The snapshot starts at the root, two levels above the backup's files: "../../evil" would land
  // there as evil.apk and show up as a second entry.
  EXPECT_EQ(Snapshot(root.path()), (std::map<std::string, std::string>{{"backups/2012-5-6-9-3-7/com.a.apk", "apk of a"}}));

  const std::tm when = May6At090307();
  // The parts carry no leading zeros, so 09:03:07 becomes 9-3-7; the flag puts the day before the
  // month and year.
  EXPECT_EQ(BackupStamp(when, false), "2012-5-6-9-3-7");
  EXPECT_EQ(BackupStamp(when, true), "6-5-2012-9-3-7");
  // Numbers fill each %d from left to right. With two values the third %d stays as text, and %s is
  // left alone.
  EXPECT_EQ(FillCounts(u"%d copied, %d failed, %s %d", {2, 1}), u"2 copied, 1 failed, %s %d");
}

// With no packages the report is the count line alone, without the lines on the suite's own app
// and the folder.
TEST_F(QueueRules, BackupOfAnEmptyListSaysNothingWasCopied) {
  // Replaces the fixture's list and must come before ShowConnected, whose load reads it.
  phone_.files["/data/system/packages.xml"] = PackageFile({});
  ShowConnected(*dlg_, kPanelInstalled);
  velmar::testing::AnswerNext(Answer{ModalKind::MessageBox, 0, u"", IDOK});
  velmar::testing::AnswerNext(Answer{ModalKind::MessageBox, 0, u"", IDOK});
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->InstalledPanel().m_backup.GetSafeHwnd()));
  EXPECT_EQ(MessageBoxTexts().back(), u"The backup has ended: 0 copied, 0 failed.");
  EXPECT_FALSE(fs::exists(program_.File("ApkBackup")));
}

// The desktop's opener is replaced by a script that writes its first argument to a marker file,
// which shows the path handed over. No link is made first, since viewing old backups needs no
// phone.
TEST_F(QueueRules, ViewBackupMakesTheFolderAndHandsItToTheDesktop) {
  const std::string marker = program_.File("opened.txt");
  program_.Write("opener.sh", "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + "'\n");
  // The script needs the execute bit to be started as a program.
  fs::permissions(program_.File("opener.sh"), fs::perms::owner_all);
  velmar::test::ScopedEnv opener("VELMAR_DESKTOP_OPENER", program_.File("opener.sh"));
  dlg_->ShowWindow(SW_SHOW);
  ASSERT_TRUE(dlg_->SelectPanel(kPanelInstalled));
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->InstalledPanel().m_viewBackup.GetSafeHwnd())) << "works without a phone";
  const fs::path backups = fs::path(velmar::UserDataFolder()) / "ApkBackup";
  EXPECT_TRUE(fs::is_directory(backups));
  EXPECT_FALSE(fs::exists(program_.File("ApkBackup")));
  // The opener runs on its own, and the shell creates the marker before printf fills it; waiting
  // for content as well avoids reading an empty file.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(marker) && !velmar::test::ReadFile(marker).empty(); }));
  EXPECT_EQ(fs::path(velmar::test::ReadFile(marker)).lexically_normal(), backups.lexically_normal());
}
