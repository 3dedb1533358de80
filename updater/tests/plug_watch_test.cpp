// PlugWatch, loaded by name as the updater loads it, against phonesim as an
// adb device through the real adb client and a server of the test's own:
// the state, the phone's record and the changes it tells.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/module.h"
#include "tools/phonesim/AdbTestServer.h"
#include "tools/phonesim/PhoneSim.h"
#include "updater/link/UpdaterInterfaces.h"
#include "updater/link/UpdaterRecords.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
namespace vt = velmar::testing;

TEST(PlugWatch, APhoneListedAsADeviceIsReadyWithItsRecordAndGoneWhenRemoved) {
  phonesim::AdbTestServer server;
  UpdaterFolder folder(UpdaterFolder::Libraries::Build);
  folder.SetConfig("ADB_SECTION", "ADB_PATH", "adb");
  folder.SetConfig("ADB_SECTION", "ADB_SERVER_PORT", std::to_string(server.Port()));
  ASSERT_TRUE(server.Start());
  HMODULE module = LoadLibraryW(updater::kPlugWatchFile);
  ASSERT_NE(module, nullptr);
  auto get = reinterpret_cast<updater::PFN_GetPlugWatchInterface>(
      GetProcAddress(module, updater::kGetPlugWatchInterface));
  ASSERT_NE(get, nullptr);
  updater::IPlugWatch* monitor = get();
  ASSERT_NE(monitor, nullptr);
  auto state = [&] {
    int32_t s = 0;
    monitor->GetDeviceState(&s);
    return s;
  };
  // The monitor tells when to ask again: the server's list, sent when the
  // watch connects and on each change.
  std::atomic<int> changes{0};
  ASSERT_EQ(monitor->WatchChanges([](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &changes), 0);
  EXPECT_EQ(state(), updater::DEVICE_STATE_NO_PHONE);
  ASSERT_TRUE(vt::WaitUntil([&] { return changes > 0; }, 20000));
  int seen = changes;

  phonesim::PhoneSim phone(phonesim::Fixture("android.phone"));
  const int port = phone.ListenAdb();
  ASSERT_GT(port, 0);
  std::string why;
  ASSERT_TRUE(server.Connect(port, &why)) << why;
  EXPECT_TRUE(vt::WaitUntil([&] { return changes > seen; }, 20000));
  EXPECT_EQ(state(), updater::DEVICE_STATE_NORMAL);
  updater::_UPDATER_DEVICE_INFO info;
  std::memset(&info, 'x', sizeof info);
  EXPECT_EQ(monitor->GetDeviceInfo(reinterpret_cast<char*>(&info), updater::DEVICE_STATE_NORMAL), 0);
  EXPECT_EQ(updater::GetField(info.device), "QA8_CN1");
  EXPECT_EQ(updater::GetField(info.software), "QA8_V1.0.3");
  EXPECT_EQ(updater::GetField(info.firmware), "QA8_BB_1.0.2");
  EXPECT_EQ(updater::GetField(info.imei), "864211030455551");
  EXPECT_EQ(updater::GetField(info.group), "");

  seen = changes;
  server.Run({"disconnect", "127.0.0.1:" + std::to_string(port)});
  EXPECT_TRUE(vt::WaitUntil([&] { return changes > seen; }, 20000));
  EXPECT_TRUE(vt::WaitUntil([&] { return state() == updater::DEVICE_STATE_NO_PHONE; }, 20000));
  EXPECT_EQ(monitor->WatchChanges(nullptr, nullptr), 0);
  FreeLibrary(module);
}

}  // namespace
