// The conversations over the device facade, as the main program runs them:
// the simulated Android phone linked through the real adb client, the
// device layer started in this process, and the conversations' adapter
// binding the same facade by name. The fixture's messages are loaded,
// grouped and named after the PC store's contacts.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/paint.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/conversations/ConversationRows.h"
#include "plugins/conversations/ConversationsLoad.h"
#include "plugins/conversations/ConversationsModel.h"
#include "plugins/conversations/tests/ConversationsFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/ResManager.h"

using namespace conversations;
using namespace conversations::test;

TEST(ConversationsWithThePhone, TheFixturesMessagesGroupByNumberAndNameTheirContact) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  AddSkin(link.Folder().path());
  // The adapter loads the facade by name: the library this process runs.
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  link.Folder().path() / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  SetIniFileName(u"\\App.Config.ini");
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  // The phone's contacts in the PC store, where the lookup by number looks.
  ASSERT_EQ(MEC_LoadContacts(MEC_LOCATION_PHONE, nullptr), MEC_ERROR_SUCCESS);

  {
    LoadJob job;
    LoadJob::Result loaded = job.ReloadMessageCache(true);
    EXPECT_TRUE(loaded.phoneLoaded);
    ConversationsModel model;
    model.Build(std::move(loaded.cache));
    const CResManager texts;
    const std::vector<RowTexts> rows = model.Rows(RowStyle::FromTexts(texts), Today());
    std::vector<std::string> heads;
    for (const RowTexts& r : rows) heads.push_back(Utf8(r.column0));
    // The two messages of +8613800138000 and the one of 13800138000 are one
    // conversation, newest first; "ab'c--" has no contact and no error.
    EXPECT_EQ(heads, (std::vector<std::string>{"Wei Lin<+8613800138000>(3)\r\nYes, see you there.",
                                               " <ab'c-->(1)\r\nYour parcel is on its way.",
                                               " <10086>(1)\r\nYour balance is 12.50."}));

    // The list as the conversation window shows it, kept for the eye.
    ListHost<CMultiLineListCtrl> host;
    ASSERT_TRUE(host.Create(kListHostTemplate, nullptr));
    host.m_list.SetRowHeight(30);
    FillConversationRows(host.m_list, rows);
    EXPECT_EQ(host.m_list.GetItemCount(), 6);
    host.m_list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const std::string png = (velmar::test::BuildTestDir() / "conversation-rows.png").string();
    EXPECT_TRUE(velmar::RenderWindowToPng(host.GetSafeHwnd(), png));
  }
  MEC_Shutdown();
}
