// The messages window over the real SMS service of the device layer, with
// the simulated Android phone linked through the real adb client: the
// phone's messages from the fixture reach the window's tree and list.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "device/services/sms/CBI_Sms.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace messages;
using namespace messages::test;

namespace {

// The device layer's SMS object in the facade's place, for the calls the
// window makes of messages; contacts and field sizes are not there.
class ServiceDevice : public MessagesDevice {
 public:
  ServiceDevice() { SetDevice(this); }
  ~ServiceDevice() override { SetDevice(nullptr); }

  _MEC_ERROR LoadMessages(_MEC_LOCATION location) override { return sms.LoadMessages(location); }
  _MEC_ERROR SetCallBackSMSDownLoading(MEC_DOWNLOADING_CALLBACK callback, int unregister) override {
    sms.m_pfnSmsDownLoading = unregister ? nullptr : callback;
    return MEC_ERROR_SUCCESS;
  }
  int GetMessageCount(int selector, uint32_t boxId, int type, int status, _MEC_LOCATION location, int kind) override {
    return sms.GetMessageCount(static_cast<_MEC_MSG_BOX_TYPE>(selector), boxId, static_cast<_MEC_MSG_TYPE>(type),
                               static_cast<_MEC_MSG_STATUS>(status), location, static_cast<_MEC_MSG_NUM>(kind));
  }
  _MEC_ERROR GetFirstMessage(_MEC_MSG_MESSAGE* record) override { return sms.GetFirstMessage(record); }
  _MEC_ERROR GetNextMessage(_MEC_MSG_MESSAGE* record) override { return sms.GetNextMessage(record); }
  _MEC_ERROR GetFirstMessageBox(_MEC_MSG_BOX* box) override { return sms.GetFirstMessageBox(box); }
  _MEC_ERROR GetNextMessageBox(_MEC_MSG_BOX* box) override { return sms.GetNextMessageBox(box); }
  _MEC_ERROR FindContactByNumber(const WCHAR*, WCHAR*, WCHAR*) override { return MEC_ERROR_NOT_STARTED; }
  _MEC_ERROR GetFieldSizes(_MEC_FIELD_SIZES*) override { return MEC_ERROR_NOT_STARTED; }

  CBI_Sms_Diag_Base sms;
};


}  // namespace

TEST(MessagesWithThePhone, TheFixturesMessagesReachTheTreeAndTheList) {
  phonelink::AndroidPhoneLink link;
  ASSERT_EQ(link.Start(), MEC_ERROR_SUCCESS) << link.Why();
  AddSkin(link.Folder().path());
  WritePrivateProfileStringW(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", u"1",
                             CString(velmar::Utf8ToUtf16(link.Folder().File("App.Config.ini")).c_str()));
  ServiceDevice device;
  CMessagesPaneDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  HWND w = dlg.GetSafeHwnd();

  // The main program's order: link state, load state, activation.
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(dlg.GetLoadState(), 1);
  SendMessageW(w, kMsgActivate, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(w) != FALSE; }, 30));
  EXPECT_EQ(dlg.m_bPhoneLoaded.load(), 1);
  EXPECT_EQ(dlg.StoreCopy(MEC_LOCATION_PHONE).size(), 3u);
  EXPECT_EQ(dlg.StoreCopy(MEC_LOCATION_SIM).size(), 1u);

  CMyTreeCtrl& tree = dlg.Tree();
  HTREEITEM phone = dlg.RootItem(kStorePhone);

  // The phone's store in the list, as a click on its node shows it.
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), phone));
  std::vector<std::string> contents = ListColumn(dlg.List(), 1);
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"Dinner at eight? Bring the photos from the trip.", "Holiday pictures",
                                                "Yes, see you there."}));
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg.List().GetSafeHwnd(), 0));
  const std::string png = (velmar::test::BuildTestDir() / "messages-phone.png").string();
  EXPECT_TRUE(velmar::RenderWindowToPng(w, png));

  // The SIM card's one message.
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStoreSim)));
  EXPECT_EQ(ListColumn(dlg.List(), 1), (std::vector<std::string>{"Your balance is 12.50."}));
  dlg.Cleanup();
}
