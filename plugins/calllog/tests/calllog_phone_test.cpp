// The call-log window over the device facade, as the main program runs it:
// the simulated Android phone linked through the real adb client, started
// through the facade in this process, and the window binding the same
// facade by name and ordinal. The fixture's calls reach the tree and list,
// and a link the phone drops in the middle of a load leaves the window
// empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "device/services/facade/DeviceFacade.h"
#include "device/types/ContactEntry.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/calllog/CallLogIds.h"
#include "plugins/calllog/tests/CallLogFixture.h"
#include "plugins/calllog/tests/FakeDevice.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

using namespace calllog;
using namespace calllog::test;

namespace {

// A contact of the PC store, "family;given" with one mobile number.
void SavePcContact(const char* name, const char* number) {
  PbkEntryHolder contact(MEC_LOCATION_PC);
  ASSERT_TRUE(contact.Append(PBK_KIND_N, 0, name));
  ASSERT_TRUE(contact.Append(PBK_KIND_TEL, PBK_TYPE_CELL, number));
  ASSERT_EQ(MEC_NewContact(&contact.entry), MEC_ERROR_SUCCESS);
}

// The window with every question answered OK and the notices kept.
class AnsweringWindow : public CHistoryPaneDlg {
 public:
  AnsweringWindow() { SetNotices(boxes); }
  NotedNotices boxes;
  std::vector<std::string>& notices = boxes.notices;
};

}  // namespace

TEST(CallLogWithThePhone, TheFixturesCallsReachTheWindowThroughTheFacade) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  AddSkin(link.Folder().path());
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  link.Folder().path() / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  // The phone's and the SIM's contacts in the PC store, as the contacts
  // window leaves them after a load; and the PC's own contacts, one of them
  // named otherwise than the phone names the number, one of a number of
  // another country that ends in the same digits as a call's.
  _MEC_SIM_TYPE sim{};
  ASSERT_EQ(MEC_LoadContacts(MEC_LOCATION_PHONE, &sim), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_LoadContacts(MEC_LOCATION_SIM, &sim), MEC_ERROR_SUCCESS);
  SavePcContact("Schmidt-Größ ☕;Änne", "+4930123456");
  SavePcContact("Hansen;Ole", "+4791234567");
  {
    AnsweringWindow dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(dlg.NeedsLoad(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 60000));
    ASSERT_TRUE(dlg.Loaded());
    // Two hundred calls of every kind, and the fixture's first two.
    EXPECT_EQ(TreeTexts(dlg.Tree()), (std::vector<std::string>{"All calls(802)", "Received(201)", "Missed(201)",
                                                               "Dialled(200)", "Not answered(200)"}));
    EXPECT_EQ(dlg.List().GetItemCount(), 802);
    std::vector<std::string> kinds = ListColumn(dlg.List(), 3);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Not answered"), 200);
    const std::string png = (velmar::test::BuildTestDir() / "calllog-phone.png").string();
    EXPECT_TRUE(velmar::RenderWindowToPng(w, png));

    // Names by number: this user's PC contact where the phone names the
    // number otherwise, the phone's copy where only the phone holds it, the
    // SIM's where only the SIM does; never a contact of another country
    // whose number ends in the same digits (+61 2 9123 4567 is not the SIM's
    // and the PC's +47 9123 4567).
    auto nameOf = [&](const std::string& number) {
      const std::vector<std::string> numbers = ListColumn(dlg.List(), 1), names = ListColumn(dlg.List(), 2);
      for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == number) return names[i];
      return std::string("(not listed)");
    };
    EXPECT_EQ(nameOf("+4930123456"), "Änne Schmidt-Größ ☕");
    EXPECT_EQ(nameOf("+8613800138000"), "Wei Lin");
    EXPECT_EQ(nameOf("10086"), "Mobile Service");
    EXPECT_EQ(nameOf("+61291234567"), "");

    // The rows come in the phone's order: no heading shows a sort. One the
    // user chose holds when the names are looked up again.
    EXPECT_EQ(dlg.List().GetSortColumn(), -1);
    HWND header = reinterpret_cast<HWND>(SendMessageW(dlg.List().GetSafeHwnd(), LVM_GETHEADER, 0, 0));
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.fmt & (HDF_SORTUP | HDF_SORTDOWN), 0);
    const std::vector<std::string> phoneOrder = ListColumn(dlg.List(), 1);
    ASSERT_TRUE(velmar::testing::ClickListColumn(dlg.List().GetSafeHwnd(), 1));
    const std::vector<std::string> byNumber = ListColumn(dlg.List(), 1);
    ASSERT_NE(byNumber, phoneOrder);
    SendMessageW(w, kMsgContactsUpdated, 0, 0);
    EXPECT_EQ(dlg.List().GetSortColumn(), 1);
    EXPECT_EQ(ListColumn(dlg.List(), 1), byNumber);

    // Three calls deleted on the phone, the second refused: it stays.
    const std::vector<std::string> before = ListColumn(dlg.List(), 0);
    for (int item : {0, 1, 2}) dlg.List().SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
    link.Phone().RefuseOnCommand(0x2A05, 2);
    dlg.OnDelete();
    EXPECT_EQ(dlg.notices.size(), 2u);
    EXPECT_EQ(dlg.List().GetItemCount(), 800);
    EXPECT_EQ(ListColumn(dlg.List(), 0)[0], before[1]);
    EXPECT_EQ(TreeTexts(dlg.Tree())[0], "All calls(800)");

    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    EXPECT_EQ(TreeTexts(dlg.Tree()), (std::vector<std::string>{"All calls(0)"}));
    EXPECT_EQ(dlg.List().GetItemCount(), 0);
  }
  MEC_Shutdown();
}

TEST(CallLogWithThePhone, ALinkThePhoneDropsInTheMiddleOfALoadLeavesTheWindowEmpty) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  AddSkin(link.Folder().path());
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  link.Folder().path() / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  // The link goes at the phone's 100th record read (the record stores' read
  // command), as when the cable is pulled.
  link.Phone().DropLinksOnCommand(0x2A03, 100);
  {
    CHistoryPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 60000));
    // The main program hears of the lost link and tells the window.
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    EXPECT_FALSE(dlg.Loaded());
    EXPECT_TRUE(dlg.FirstLoadPending());
    EXPECT_EQ(TreeTexts(dlg.Tree()), (std::vector<std::string>{"All calls(0)"}));
    EXPECT_EQ(dlg.List().GetItemCount(), 0);
    EXPECT_FALSE(dlg.m_btLoad.IsWindowEnabled());
  }
  MEC_Shutdown();
}
