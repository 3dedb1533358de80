// The applications window over PhoneTransport as the main program runs it:
// the simulated Android phone linked through the real adb client, and the
// window's adapter binding the same transport library by name and ordinal.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/controls/paint.h"
#include "platform/window/testing.h"
#include "plugins/apps/AppsDevice.h"
#include "plugins/apps/AppsModel.h"
#include "plugins/apps/PackagesIds.h"
#include "plugins/apps/tests/PackagesFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace apps;
using namespace apps::test;

namespace {

class PackagesWithThePhone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link_.Attach()) << link_.Why();
    AddSkin(link_.Folder().path());
    // The adapter loads the transport by name: the library this process
    // runs, with the link just made.
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "PhoneTransport.so",
                                    link_.Folder().path() / "PhoneTransport.so");
  }
  void TearDown() override { GetAppList().Clear(); }
  phonesim::PhoneState& Phone() { return link_.Phone().Adb().State(); }
  phonelink::AndroidPhoneLink link_;
};

}  // namespace

TEST_F(PackagesWithThePhone, TheFixturesPackagesReachTheWindow) {
  CPackagesPaneDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  HWND w = dlg.GetSafeHwnd();
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(SendMessageW(w, kMsgPluginShow, 1, 0), 0);
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return !dlg.ShowPending(); }, 120000));
  const ApkList list = GetAppList().Copy();
  ASSERT_EQ(list.size(), 60u);
  EXPECT_EQ(CountSystemApps(list), 34);
  EXPECT_EQ(TreeTexts(dlg.Tree()), (std::vector<std::string>{"Phone", "System(34)", "Installed(25)", "Queue"}));
  EXPECT_EQ(dlg.SystemPanel().List().GetItemCount(), 34);
  ASSERT_TRUE(dlg.SelectPanel(kPanelInstalled));
  CListCtrl& installed = dlg.InstalledPanel().List();
  ASSERT_EQ(installed.GetItemCount(), 25);
  EXPECT_EQ(Utf8(installed.GetItemText(0, 0)), "com.example.notes");
  EXPECT_EQ(Utf8(installed.GetItemText(0, 1)), "12");
  EXPECT_EQ(Utf8(installed.GetItemText(0, 2)), "2012-05-06");
  EXPECT_EQ(Utf8(installed.GetItemText(0, 3)), "24.00 KB");
  EXPECT_EQ(Utf8(installed.GetItemText(0, 4)), "/data/app/com.example.notes-1.apk");
  EXPECT_EQ(Utf8(installed.GetItemText(1, 0)), "com.example.mailbox") << "the phone application's own is not listed";
  EXPECT_EQ(Utf8(installed.GetItemText(1, 4)), "/mnt/asec/com.example.mailbox-1/pkg.apk");
  for (int row = 0; row < installed.GetItemCount(); ++row)
    EXPECT_NE(Utf8(installed.GetItemText(row, 2)), "") << "every installed package has its details: row " << row;
  const std::string png = (velmar::test::BuildTestDir() / "packages-installed.png").string();
  EXPECT_TRUE(velmar::RenderWindowToPng(w, png));
}

// Outside input: a code path of blanks, quotes and shell words reaches the
// phone whole, and a path that names several files answers into room for one.
TEST_F(PackagesWithThePhone, CodePathsAreAskedForAsTheyStand) {
  const std::string odd = "/data/app/it's \"odd\" $(reboot) `x`.apk";
  std::string why;
  ASSERT_TRUE(Phone().WriteFile(odd, std::string(5000, 'a'), 0644, 0, true, why));
  ASSERT_TRUE(Phone().WriteFile("/data/app/third.apk", std::string(77, 'x'), 0644, 0, true, why));
  ApkDetails details;
  EXPECT_EQ(Device().QueryDetails(velmar::Utf8ToUtf16(odd), details), MEC_ERROR_SUCCESS);
  EXPECT_EQ(details.size, 5000);
  // Four files in the folder, one record of room: ASan watches the rest.
  EXPECT_EQ(Device().QueryDetails(u"/data/app", details), MEC_ERROR_SUCCESS);
  EXPECT_EQ(details.size, 24576) << "the first file's details";
  EXPECT_EQ(Device().QueryDetails(u"/data/none.apk", details), MEC_ERROR_ADB_REFUSED);

  std::string xml = velmar::test::ReadFile(velmar::test::SourceDir() / "tools/phonesim/fixtures/packages.xml");
  xml.insert(xml.find("<package "), "<package name=\"com.odd\" flags=\"0\" codePath=\"/data/app/it&apos;s &quot;odd&quot; $(reboot) `x`.apk\" version=\"1\" />\n");
  ASSERT_TRUE(Phone().WriteFile("/data/system/packages.xml", xml, 0644, 0, true, why));
  ASSERT_EQ(PullPackageList(GetAppList(), true), PullResult::kPulled);
  const ApkList list = GetAppList().Copy();
  ASSERT_EQ(list.size(), 61u);
  EXPECT_EQ(list[0].name, u"com.odd");
  EXPECT_EQ(list[0].size, 5000);

  // Most phones refuse to hand out the file.
  Phone().RemoveFile("/data/system/packages.xml");
  EXPECT_EQ(PullPackageList(GetAppList(), true), PullResult::kNotPulled);
  EXPECT_EQ(GetAppList().Size(), 0u);
}
