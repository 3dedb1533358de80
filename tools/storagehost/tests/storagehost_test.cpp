// The phone-files host as the user runs it beside the suite: a program of
// its own, linked to the phone the suite is linked to. Closing it ends its
// own link only; the suite's stays up and keeps talking to the phone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "device/protocol/Commands.h"
#include "device/services/facade/DeviceFacade.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/HostMessages.h"

namespace {

namespace vt = velmar::testing;

// The visible top-level window of any process with this title.
HWND VisibleWindow(const std::u16string& title) {
  struct Search {
    std::u16string title;
    HWND found = nullptr;
  } search{title};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        WCHAR text[128] = {};
        GetWindowTextW(hwnd, text, 128);
        if (s->title == text && IsWindowVisible(hwnd)) s->found = hwnd;
        return s->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

TEST(StorageHost, ClosingItLeavesTheSuitesLinkToThePhone) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  velmar::test::AddSkinAndPlugIn(link.Folder().path(), "StoragePane");
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  link.Folder().path() / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", 0);

  // The suite's link, made in this process as the main program makes it.
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  const std::string before = link.AdbServer().Run({"forward", "--list"}).out;
  ASSERT_NE(before.find(" tcp:14913"), std::string::npos) << before;

  // The host: its own process, its own link to the same phone; its window's
  // close button (IDCANCEL) ends it.
  int exitCode = -2;
  std::string output;
  std::thread host([&] {
    exitCode = velmar::test::RunProgram({(velmar::test::BuildBinDir() / "StorageHost").string()}, output);
  });
  HWND window = nullptr;
  const bool shown = vt::WaitUntil([&] { return (window = VisibleWindow(u"Phone files")) != nullptr; }, 60000);
  EXPECT_TRUE(shown);
  if (shown) {
    EXPECT_TRUE(vt::WaitUntil([&] { return link.Phone().Adb().State().Server().StreamsServed() == 2; }, 30000))
        << "the host linked itself";
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  host.join();
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_NE(output.find("StorageHost: the phone is connected."), std::string::npos) << output;

  // The suite's link is as it was: its forward, the server, an answer.
  EXPECT_EQ(link.AdbServer().Run({"forward", "--list"}).out, before);
  EXPECT_TRUE(link.Phone().Adb().State().Server().Running());
  EXPECT_EQ(MEC_LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  MEC_Shutdown();
}

// A PC port set in the settings: the main program (this process) makes the
// forward, the host shares it. The main program stops first; the host keeps
// its link (its next load reaches the phone) and, the last to go, removes
// the forward and ends the phone-side server.
TEST(StorageHost, WithASetPortTheProgramThatMadeTheForwardStopsFirstAndTheHostKeepsItsLink) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  velmar::test::AddSkinAndPlugIn(link.Folder().path(), "StoragePane");
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                  link.Folder().path() / "DeviceFacade.so");
  const int port = velmar::test::FreeTcpPort();
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", port);
  const std::string forward = " tcp:" + std::to_string(port) + " tcp:14913";
  auto forwarded = [&] { return link.AdbServer().Run({"forward", "--list"}).out.find(forward) != std::string::npos; };

  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  ASSERT_TRUE(forwarded());

  int exitCode = -2;
  std::string output;
  std::thread host([&] {
    exitCode = velmar::test::RunProgram({(velmar::test::BuildBinDir() / "StorageHost").string()}, output);
  });
  HWND window = nullptr;
  const bool shown = vt::WaitUntil([&] { return (window = VisibleWindow(u"Phone files")) != nullptr; }, 60000);
  EXPECT_TRUE(shown);
  if (shown) {
    EXPECT_TRUE(vt::WaitUntil([&] { return link.Phone().Adb().State().Server().StreamsServed() == 2; }, 30000))
        << "the host linked itself";

    // The main program stops first: the forward and the server stay.
    MEC_Shutdown();
    EXPECT_TRUE(forwarded());
    EXPECT_TRUE(link.Phone().Adb().State().Server().Running());
    // The host's link still reaches the phone: told the link is up, it
    // loads the phone's folders anew (once its first load has ended: told
    // again now and then until it does).
    const size_t before = link.Phone().CommandsReceived(BK_CMD_LOGIC_DIR);
    auto told = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(vt::WaitUntil(
        [&] {
          if (std::chrono::steady_clock::now() - told >= std::chrono::milliseconds(500)) {
            PostMessageW(window, hostmsg::kMsgDeviceState, 1, 0);
            told = std::chrono::steady_clock::now();
          }
          return link.Phone().CommandsReceived(BK_CMD_LOGIC_DIR) > before;
        },
        30000));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  host.join();
  EXPECT_EQ(exitCode, 0) << output;
  EXPECT_NE(output.find("StorageHost: the phone is connected."), std::string::npos) << output;
  // The last program gone: no forward, no server.
  EXPECT_FALSE(forwarded());
  EXPECT_FALSE(link.Phone().Adb().State().Server().Running());
}
