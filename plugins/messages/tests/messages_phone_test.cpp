// The messages window over the device facade, as the main program runs it:
// the simulated Android phone linked through the real adb client, started
// through the facade in this process, and the window binding the same
// facade by name and ordinal. The fixture's messages reach its tree and list.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/testsupport/TestSupport.h"
#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "plugins/messages/tests/PhoneWindow.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace messages;
using namespace messages::test;

TEST(MessagesWithThePhone, TheFixturesMessagesReachTheWindowThroughTheFacade) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);

  {
    CMessagesPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    // The main program's order: link state, load state, activation.
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(dlg.GetLoadState(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(w) != FALSE; }, 30));
    EXPECT_EQ(dlg.m_bPhoneLoaded.load(), 1);
    EXPECT_EQ(dlg.StoreCopy(MEC_LOCATION_PHONE).size(), 5u);
    EXPECT_EQ(dlg.StoreCopy(MEC_LOCATION_SIM).size(), 1u);

    // The phone's boxes, as the load mirrored them, under its node.
    CMyTreeCtrl& tree = dlg.Tree();
    std::vector<std::string> boxes;
    for (HTREEITEM i = tree.GetChildItem(dlg.RootItem(kStorePhone)); i; i = tree.GetNextSiblingItem(i))
      boxes.push_back(Utf8(tree.GetItemText(i)).substr(0, 7));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Inbox (", "Outbox "}));

    // The phone's store in the list, as a click on its node shows it.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStorePhone)));
    std::vector<std::string> contents = ListColumn(dlg.List(), 1);
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"Are you back in town?", "Dinner at eight? Bring the photos from the trip.",
                                                  "Holiday pictures", "Yes, see you there.", "Your parcel is on its way."}));
    ASSERT_TRUE(velmar::testing::ClickListItem(dlg.List().GetSafeHwnd(), 0));
    const std::string png = (velmar::test::BuildTestDir() / "messages-phone.png").string();
    EXPECT_TRUE(velmar::RenderWindowToPng(w, png));

    // Each SMS in its own box: the received one in the inbox, the sent one in
    // the outbox, where the MMS header keeps the box its list entry gave.
    HTREEITEM inbox = tree.GetChildItem(dlg.RootItem(kStorePhone));
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), inbox));
    contents = ListColumn(dlg.List(), 1);
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"Are you back in town?", "Dinner at eight? Bring the photos from the trip.",
                                                  "Holiday pictures", "Your parcel is on its way."}));
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), tree.GetNextSiblingItem(inbox)));
    EXPECT_EQ(ListColumn(dlg.List(), 1), (std::vector<std::string>{"Yes, see you there."}));

    // The SIM card's one message.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStoreSim)));
    EXPECT_EQ(ListColumn(dlg.List(), 1), (std::vector<std::string>{"Your balance is 12.50."}));

    // The link goes: the phone node is left without boxes and a load is due.
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    EXPECT_EQ(dlg.NeedsLoad(), 1);
    dlg.Cleanup();
  }
  MEC_Shutdown();
}
