// The e-mail window over the device facade and the simulated phone through
// the real adb client: the fixture's accounts reach the tree, and the export
// of both writes their mails into the Maildir the settings name, as python's
// mailbox reads it.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/services/facade/DeviceFacade.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/email/EMailIds.h"
#include "plugins/email/tests/EMailFixture.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace email;
using namespace email::test;

namespace {

using RecordingDlg = NotedPostPaneDlg;

}  // namespace

TEST(EMailWithThePhone, TheAccountsMailsReachTheDesktopMaildir) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  AddSkin(link.Folder().path());
  // The library of this build is linked, not copied, into the folder that also holds the skin and
  // App.Config.ini.
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  link.Folder().path() / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  const fs::path root = link.Folder().path() / "desktop mail";
  // No session factory is set here, unlike in the window tests, so the export has to find its
  // Maildir through this setting. The blank in the folder's name has to survive the settings file
  // too.
  WritePrivateProfileStringW(u"EMAIL_EXPORT_SECTION", u"MAILDIR_FOLDER", CString(velmar::Utf8ToUtf16(root.string()).c_str()),
                             CString(velmar::Utf8ToUtf16((link.Folder().path() / "App.Config.ini").string()).c_str()));
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  {
    // The block ends the window's life before MEC_Shutdown, so no window outlives the device layer
    // it reads from.
    RecordingDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(dlg.NeedsLoad(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    // The show message only starts the load. The page becomes visible when the load has ended, so
    // the tree may be compared only after this wait.
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return IsWindowVisible(w) != FALSE; }, 60000));
    EXPECT_EQ(dlg.NeedsLoad(), 0);
    // The number after each label is its check state: 1 unchecked, 3 checked, and 2 for a root
    // with only some accounts checked.
    EXPECT_EQ(TreeItems(dlg.Tree()), (std::vector<std::string>{"E-mail accounts of the phone:1", "Work<me@example.com>:1",
                                                               "Anna Berg<anna.berg@example.org>:1"}));
    ClickBox(dlg.Tree(), dlg.Root());
    // The message returns once the export is over, so the notice and the Maildir can be compared
    // at once.
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(kIdOK, BN_CLICKED), 0);
    // The old mail without a vEmail text and the one of box type 7 are
    // skipped.
    EXPECT_EQ(dlg.notices,
              (std::vector<std::string>{"Mails exported: 4. Mails skipped: 2. Accounts that could not be read: 0."}));
    EXPECT_FALSE(IsWindowVisible(w));
    // Each line gives folder, cur or new, flags, date, sender, To, Cc, Bcc, subject, priority,
    // importance and body. A read mail lies in cur with the flag S, an unread one in new.
    EXPECT_EQ(ReadMaildir(root),
              "Deleted|new||no date|news@example.net||||Weekly news|3 (Normal)|normal|'Nothing new this week.\\n'\n"
              "Drafts|new||no date||shop@example.net|||Order 1234|3 (Normal)|normal|'Please send the invoice again.\\n'\n"
              "Inbox|cur|S|2012-05-06 12:34:00|Anna Berg <anna@example.org>|me@example.com|"
              "Ken Ito <ken@example.jp>, wei.lin@example.com||Grüße aus Berlin|1 (Highest)|high|"
              "'Hallo,\\nwir sehen uns am Montag. Schöne Grüße\\nAnna\\n'\n"
              "Sent|cur|S|2012-05-07 08:15:00|me@example.com|Anna Berg <anna@example.org>|||Re: Meeting on Monday|"
              "5 (Lowest)|low|'See you then.\\n'\n");
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    // No host passes the lost link on here, so the test tells the window itself.
    SendMessageW(w, kMsgDeviceState, 2, 0);
    EXPECT_EQ(TreeItems(dlg.Tree()), (std::vector<std::string>{"E-mail accounts of the phone:1"}));
  }
  MEC_Shutdown();
}
