// The contacts window over the device facade, as the main program runs it:
// the simulated Android phone linked through the real adb client, started
// through the facade in this process, and the window binding the same
// facade by name and ordinal.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/services/facade/DeviceFacade.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/controls/ctl_testing.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

using namespace contacts;
using namespace contacts::test;

TEST(ContactsWithThePhone, AfterConnectTheTreeShowsThePcThePhoneAndTheSim) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForThePhone(link);
  {
    // The main program makes the window at its start, before a phone is
    // connected; the tree's store nodes are made then.
    CContactsPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    _MEC_DEVICE_INFO phone = link.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    // The main program's order: link state, load state, activation.
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    EXPECT_EQ(dlg.GetLoadState(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    const std::vector<std::string> roots = RootLabels(dlg.Tree());
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0].substr(0, 3), "PC(");
    EXPECT_EQ(roots[1].substr(0, 6), "Phone(");
    EXPECT_EQ(roots[2].substr(0, 8), "SIM card");
    EXPECT_EQ(dlg.StoreNode(kStoreSim2), nullptr);
    EXPECT_TRUE(dlg.m_btRefresh.IsWindowEnabled());

    // The phone node loads the phone side (its progress window closes when
    // the load ends) and lists the fixture's phone contacts.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.StoreNode(kStorePhone)));
    std::vector<std::string> names;
    for (int i = 0; i < dlg.List().GetItemCount(); ++i) names.push_back(Utf8(dlg.List().GetItemText(i, 0)));
    ASSERT_EQ(names, (std::vector<std::string>{"Anna Schmidt", "Ken Ito", "Wei Lin"}));
    auto row = [&](int i) {
      std::vector<std::string> texts;
      for (int col = 1; col < 9; ++col) texts.push_back(Utf8(dlg.List().GetItemText(i, col)));
      return texts;
    };
    // Mobile, work, home, e-mail, MSN, QQ, address (the phone's vCard order
    // read into the suite's: country first), birthday.
    EXPECT_EQ(row(0), (std::vector<std::string>{"+4930123456", "", "", "", "", "", "", ""}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"+819012345678", "+81355501234", "+81355505678", "k.ito@example.co.jp",
                                                "", "", "Japan//Tokyo/1-2-3 Dogenzaka//150-0043/", "1980/02/14"}));
    EXPECT_EQ(row(2), (std::vector<std::string>{"+8613800138000", "", "", "wei.lin@example.com", "", "", "", ""}));
    EXPECT_EQ(dlg.m_bPhoneLoaded.load(), 1);
    ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.StoreNode(kStoreSim)));
    ASSERT_EQ(dlg.List().GetItemCount(), 2);
    EXPECT_EQ(Utf8(dlg.List().GetItemText(0, 0)), "Mobile Service");
    EXPECT_EQ(Utf8(dlg.List().GetItemText(1, 0)), "Ole Hansen");
    EXPECT_EQ(Utf8(dlg.List().GetItemText(1, 1)), "+4791234567");
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
