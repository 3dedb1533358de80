// The bookmarks window over the device facade and the simulated phone
// through the real adb client: the fixture's bookmark reaches the tree.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/ctl_testing.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "plugins/bookmarks/tests/BookmarksFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace bookmarks;
using namespace bookmarks::test;

TEST(BookmarksWithThePhone, TheFixturesBookmarkReachesTheTree) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  // Skin and facade library are put into the link's folder before MEC_Startup and before the
  // window is made.
  AddSkin(link.Folder().path());
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  link.Folder().path() / "DeviceFacade.so");
  // The port has to be in the settings before MEC_Startup, so that the connection goes to the
  // simulated phone.
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  {
    // The inner block ends the window's life before MEC_Shutdown, so it never outlives the device
    // library's session.
    CLinksPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(dlg.NeedsLoad(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    // The window appears only at the load's end, so its visibility is the signal to wait for; the
    // limit is long because a real client does the transfer.
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 60000));
    ASSERT_TRUE(dlg.Loaded());
    EXPECT_EQ(TreeItems(dlg.Tree()), (std::vector<std::string>{"Phone bookmarks (1):1", "Example:1"}));
    ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.Tree().GetChildItem(dlg.Root())));
    EXPECT_EQ(TextOf(dlg.m_edUrl), "http://www.example.com/");
    EXPECT_EQ(TextOf(dlg.m_edCreateTime), "2012-05-06 12:34:00");

    // A new bookmark and then a change of it reach the phone: a fresh load
    // reads them back.
    ASSERT_TRUE(velmar::testing::ClickButton(w, kIdNew));
    dlg.m_edTitle.SetWindowText(u"Velmar");
    dlg.m_edUrl.SetWindowText(u"velmar.example");
    ASSERT_TRUE(velmar::testing::ClickButton(w, kIdSave));
    EXPECT_EQ(TreeItems(dlg.Tree()), (std::vector<std::string>{"Phone bookmarks (2):1", "Example:1", "Velmar:1"}));
    HTREEITEM added = dlg.Tree().GetNextSiblingItem(dlg.Tree().GetChildItem(dlg.Root()));
    // Selecting the new row first makes the next Save change that bookmark instead of adding a
    // third.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg.Tree().GetSafeHwnd(), added));
    dlg.m_edTitle.SetWindowText(u"Velmar docs");
    ASSERT_TRUE(velmar::testing::ClickButton(w, kIdSave));
    // Read from the phone again, so the comparison does not rest on what the window remembers.
    ASSERT_EQ(MEC_LoadBookMarks(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
    std::vector<std::string> onPhone;
    _MEC_BOOKMARK_RECORD r{};
    r.eLocation = MEC_LOCATION_PHONE;
    // Stops at the first result other than success, which is also how the end of the list is told.
    // The record is emptied and given its location again before each further call.
    for (_MEC_ERROR e = MEC_GetFirstBookMark(&r); e == MEC_ERROR_SUCCESS; e = MEC_GetNextBookMark(&r)) {
      onPhone.push_back(velmar::Utf16ToUtf8(r.Title) + " " + velmar::Utf16ToUtf8(r.Url));
      r = {};
      r.eLocation = MEC_LOCATION_PHONE;
    }
    EXPECT_EQ(onPhone, (std::vector<std::string>{"Example http://www.example.com/", "Velmar docs http://velmar.example"}));
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    // The window learns of the disconnection by this message alone, sent by hand here as the
    // link-up was.
    SendMessageW(w, kMsgDeviceState, 2, 0);
    EXPECT_EQ(TreeItems(dlg.Tree()), (std::vector<std::string>{"Phone bookmarks (0):1"}));
  }
  MEC_Shutdown();
}
