// The file manager over the device facade and the simulated Android phone
// (linked through the real adb client), as a host runs it: the facade
// started in this process and the window binding it by name and ordinal.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/services/facade/DeviceFacade.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/files/FilesIds.h"
#include "plugins/files/tests/FilesFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace files;
using namespace files::test;

namespace {

class FilesWithThePhone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link_.Attach()) << link_.Why();
    AddSkin(link_.Folder().path());
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                    link_.Folder().path() / "DeviceFacade.so");
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link_.SocketParams().uPort);
    _MEC_DEVICE_INFO phone = link_.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    dlg_ = std::make_unique<CStoragePaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
    SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(dlg_->GetSafeHwnd(), kMsgPluginShow, 1, 0);
    ASSERT_TRUE(velmar::testing::WaitUntil(
        [&] { return !dlg_->LoadRunning() && dlg_->PhoneTree().GetChildItem(dlg_->PhoneRoot()); }, 30000));
  }
  void TearDown() override {
    if (dlg_) dlg_->ReleaseData();
    dlg_.reset();
    MEC_Shutdown();
  }

  phonelink::AndroidPhoneLink link_;
  std::unique_ptr<CStoragePaneDlg> dlg_;
};

}  // namespace

TEST_F(FilesWithThePhone, TheTreeIsReadDepthFirstAndEachLevelEndsWithNoMoreRecords) {
  std::vector<std::string> walk;
  for (const PhoneDir& d : Device().ReadDirs({})) {
    walk.push_back(std::to_string(d.id) + "<" + std::to_string(d.parentId) + " " + velmar::Utf16ToUtf8(d.name) + " " +
                   d.folder);
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"1<0 Photos /Photos/", "2<1 Camera /Photos/Camera/",
                                            "3<2 Älter /Photos/Camera/Älter/", "4<0 Music /Music/",
                                            "5<0 Ringtones /Ringtones/", "6<0 Wallpapers /Wallpapers/",
                                            "7<0 Documents /Documents/"}));
  auto r = std::make_unique<_MEC_FILE_SIZE_SIZE>();
  r->uSize = sizeof *r;
  r->eLocation = MEC_LOCATION_PHONE;
  ASSERT_EQ(MEC_GetFirstLogicDir(2, r.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(MEC_GetNextLogicDir(r.get()), MEC_ERROR_NO_MORE_RECORDS);

  CTreeCtrl& tree = dlg_->PhoneTree();
  EXPECT_EQ(Children(tree, dlg_->PhoneRoot()),
            (std::vector<std::string>{"Photos", "Music", "Ringtones", "Wallpapers", "Documents"}));
  HTREEITEM photos = ChildNamed(tree, dlg_->PhoneRoot(), "Photos");
  HTREEITEM camera = ChildNamed(tree, photos, "Camera");
  ASSERT_TRUE(camera);
  EXPECT_EQ(Children(tree, camera), std::vector<std::string>{"Älter"});
  // The root lists its folders only.
  EXPECT_EQ(Column(dlg_->PhoneList(), 0),
            (std::vector<std::string>{"Photos", "Music", "Ringtones", "Wallpapers", "Documents"}));

  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), photos));
  std::vector<std::string> names = Column(dlg_->PhoneList(), 0);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "Camera");
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Camera", "beach.jpg", "Été à Paris.jpg"}));
  EXPECT_EQ(Column(dlg_->PhoneList(), 1)[1], "1 KB");
  EXPECT_EQ(Column(dlg_->PhoneList(), 2)[1], "JPG File");
  EXPECT_EQ(Column(dlg_->PhoneList(), 3)[1].size(), 16u);
}

// A phone name longer than the record's 127 bytes is never turned into
// another name: with "A" x 127 and the same name with ".jpg" in a folder,
// the longer one shows as cut and too long, and no command acts on it by
// the name it would have cut, which is the other file's.
TEST_F(FilesWithThePhone, ANameLongerThanTheRecordIsShownAndNeverActedOn) {
  const std::string folder = link_.Phone().Files().Root() + "/Documents/";
  const std::string a127(127, 'A');
  velmar::test::WriteFile(folder + a127, "the short one");
  velmar::test::WriteFile(folder + a127 + ".jpg", "the long one");
  CTreeCtrl& tree = dlg_->PhoneTree();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), ChildNamed(tree, dlg_->PhoneRoot(), "Documents")));
  const std::vector<std::string> names = Column(dlg_->PhoneList(), 0);
  const auto at = [&](const std::string& name) {
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const int whole = at(a127), cut = at(a127 + "\u2026");
  ASSERT_LT(whole, static_cast<int>(names.size())) << ::testing::PrintToString(names);
  ASSERT_LT(cut, static_cast<int>(names.size())) << ::testing::PrintToString(names);
  EXPECT_EQ(Column(dlg_->PhoneList(), 2)[cut], "Name too long");

  // Delete, Copy and Open on the cut row: refused with the reason.
  for (UINT command : {kCmdPhoneDelete, kCmdPhoneCopy, kCmdPhoneOpen}) {
    Boxes boxes;
    boxes.Answer();
    ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PhoneList().GetSafeHwnd(), cut));
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, command, 0);
    EXPECT_TRUE(boxes.Saw("longer than the file manager can carry")) << command;
  }
  EXPECT_FALSE(dlg_->Clipboard().filled);
  EXPECT_EQ(velmar::test::ReadFile(folder + a127), "the short one");
  EXPECT_EQ(velmar::test::ReadFile(folder + a127 + ".jpg"), "the long one");

  // The whole name is deleted as itself, and only it.
  Boxes yes;
  yes.Answer();
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->PhoneList().GetSafeHwnd(), whole));
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdPhoneDelete, 0);
  EXPECT_FALSE(std::filesystem::exists(folder + a127));
  EXPECT_EQ(velmar::test::ReadFile(folder + a127 + ".jpg"), "the long one");
}
