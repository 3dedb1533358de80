// The phone-files host as the user runs it beside the suite: a program of
// its own, linked to the phone the suite is linked to. Closing it ends its
// own link only; the suite's stays up and keeps talking to the phone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "device/services/facade/DeviceFacade.h"
#include "platform/tracesink/TraceSink.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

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
