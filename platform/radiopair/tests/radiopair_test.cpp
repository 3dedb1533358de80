// RadioPair against a mock Bluetooth daemon on a private system bus: radios,
// the search and its records, pairing with the right and a wrong code, and
// a cancelled search.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/core/utf.h"
#include "platform/radiopair/RadioPair.h"
#include "tools/bluezmock/BluezMock.h"
#include "tools/testsupport/TestSupport.h"


namespace {

using velmar::test::BluezMock;
using velmar::test::ScopedEnv;

// Runs a complete search the way a client does: reset, search, count, then fetch through an array
// of pointers. A failed search gives an empty vector, so tests check the size before they index
// it.
std::vector<BTH_REMOTE_DEVICE_INFO> Search() {
  std::vector<BTH_REMOTE_DEVICE_INFO> records;
  if (InitBTConnection() != 0 || SearchRemoteBthDevice() != 0) return records;
  records.resize(static_cast<size_t>(GetRemoteBthDeviceCount()));
  std::vector<BTH_REMOTE_DEVICE_INFO*> pointers;
  for (auto& r : records) pointers.push_back(&r);
  EXPECT_EQ(GetRemoteBthDeviceInfo(pointers.data(), static_cast<int>(pointers.size())), 0);
  return records;
}

int Pair(const BTH_REMOTE_DEVICE_INFO& record, const std::u16string& code) {
  return AuthenticateRemoteBtDevice(record.szAddress, code.c_str(), static_cast<int>(code.size()));
}

// Covers three states that all count as no radio: no bus to connect to, a daemon without adapters,
// and an adapter that has been removed again.
TEST(RadioPair, NoDaemonOrNoAdapterIsNoRadio) {
  {
    // No bus listens at this path, so opening the connection fails. InitBTConnection still
    // succeeds because it touches only the library's own state.
    ScopedEnv nowhere("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (velmar::test::TempRoot() / "no-bus").string());
    EXPECT_EQ(InitBTConnection(), 0);
    EXPECT_EQ(GetLocalRadioCount(), 0);
    EXPECT_NE(SearchRemoteBthDevice(), 0);
  }
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  EXPECT_EQ(GetLocalRadioCount(), 0);
  ASSERT_TRUE(mock.AddAdapter("hci0"));
  ASSERT_TRUE(mock.AddAdapter("hci1"));
  EXPECT_EQ(GetLocalRadioCount(), 2);
  ASSERT_TRUE(mock.RemoveAdapter("hci1"));
  EXPECT_EQ(GetLocalRadioCount(), 1);
}

// Records are compared with the table by index, and the search returns them in the order of their
// object paths, so the rows must stand in that order too.
TEST(RadioPair, TheSearchGivesEachDeviceOfTheFirstAdapterAsARecord) {
  ScopedEnv quick("VELMAR_BLUETOOTH_SEARCH_MS", "0");
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  ASSERT_TRUE(mock.AddAdapter("hci0"));
  ASSERT_TRUE(mock.AddAdapter("hci1"));
  struct Case {
    const char* address;
    const char* name;
    uint32_t cod;
    int recordClass;
  } cases[] = {
      {"00:11:22:33:44:01", "Cell phone", 0x5a0204, BTH_CLASS_MOBILE},
      {"00:11:22:33:44:02", "Smart phone", 0x5a020c, BTH_CLASS_SMARTPHONE},
      {"00:11:22:33:44:03", "Gateway", 0x200210, BTH_CLASS_WIRELESS_MODEM},
      {"00:11:22:33:44:04", "Palm", 0x000114, BTH_CLASS_PDA},
      {"00:11:22:33:44:05", "Laptop", 0x00010c, BTH_CLASS_UNCLASSIFIED},
      {"00:11:22:33:44:06", "Cordless", 0x000208, BTH_CLASS_UNCLASSIFIED},
      {"AA:BB:CC:DD:EE:FF", "", 0, BTH_CLASS_UNCLASSIFIED},
  };
  for (const Case& c : cases) ASSERT_TRUE(mock.AddDevice(c.address, c.name, c.cod));
  // Belongs to the second adapter, so the search must leave it out; the size check below would
  // catch an eighth record.
  ASSERT_TRUE(mock.AddDevice("00:11:22:33:44:99", "Other radio's", 0x5a020c, "0000", "hci1"));

  std::vector<BTH_REMOTE_DEVICE_INFO> records = Search();
  // Has to stop the test on a mismatch, because the loop uses the record index to read `cases`.
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(cases[i].address);
    EXPECT_EQ(velmar::Utf16ToUtf8(records[i].szName), cases[i].name);
    EXPECT_EQ(velmar::Utf16ToUtf8(records[i].szAddress), cases[i].address);
    EXPECT_EQ(records[i].nDeviceClass, cases[i].recordClass);
    EXPECT_EQ(records[i].nPaired, 0);
    EXPECT_EQ(records[i].nConnected, 0);
  }
  // The record's bytes as the program reads them: the address at 560,
  // low byte first.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&records.back());
  // 0xAABBCCDDEEFF in little-endian order; the two bytes above the 48-bit address are zero.
  const unsigned char address[8] = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0};
  EXPECT_EQ(memcmp(bytes + 560, address, 8), 0);
  // Ten bytes are the five UTF-16 characters of "AA:BB", so this fixes both the offset and the
  // character width.
  EXPECT_EQ(memcmp(bytes + 496, u"AA:BB", 10), 0);

  // More records asked for than were found: refused, nothing written.
  BTH_REMOTE_DEVICE_INFO extra[8] = {};
  BTH_REMOTE_DEVICE_INFO* pointers[8];
  for (int i = 0; i < 8; ++i) pointers[i] = &extra[i];
  // Seven devices were found and eight are asked for.
  EXPECT_NE(GetRemoteBthDeviceInfo(pointers, 8), 0);
  EXPECT_EQ(extra[0].szAddress[0], 0);
}

// The wrong codes come before the right one, because a device that is already paired gives 0
// whatever the code is.
TEST(RadioPair, PairingAnswersTheDaemonWithTheCodeAndOnlyTheRightOnePairs) {
  ScopedEnv quick("VELMAR_BLUETOOTH_SEARCH_MS", "0");
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  ASSERT_TRUE(mock.AddAdapter());
  ASSERT_TRUE(mock.AddDevice("00:11:22:33:44:55", "Phone", 0x5a020c, "4711"));
  std::vector<BTH_REMOTE_DEVICE_INFO> records = Search();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(Pair(records[0], u"1234"), 0);
  EXPECT_NE(Pair(records[0], u""), 0);
  // The code is exactly `length` characters of the text.
  EXPECT_NE(AuthenticateRemoteBtDevice(records[0].szAddress, u"47110", 5), 0);
  // The same text as above, now cut to "4711" by the length, which is the code the mock device was
  // given.
  EXPECT_EQ(AuthenticateRemoteBtDevice(records[0].szAddress, u"47110", 4), 0);
  // The records fetched earlier are copies and do not change, so a new search is needed to see the
  // paired state.
  records = Search();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].nPaired, 1);
  // A device the daemon does not know.
  EXPECT_NE(AuthenticateRemoteBtDevice(u"00:00:00:00:00:01", u"0000", 4), 0);
}

// The cancel may arrive before the search thread has started, while it talks to the daemon or
// while it waits. The flag stays set in each case, so the test does not depend on timing.
TEST(RadioPair, ACancelEndsARunningSearchWithoutDevices) {
  // A search far longer than any test: only the cancel ends it.
  ScopedEnv slow("VELMAR_BLUETOOTH_SEARCH_MS", "3600000");
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  ASSERT_TRUE(mock.AddAdapter());
  ASSERT_TRUE(mock.AddDevice("00:11:22:33:44:55", "Phone"));
  // Must run before the thread starts. Called after the cancel, it would clear the request and the
  // search would wait the full hour.
  ASSERT_EQ(InitBTConnection(), 0);
  int result = -1;
  std::thread search([&] { result = SearchRemoteBthDevice(); });
  CancelRemoteBthSearch();
  // `result` is written by the other thread, so it may be read only after the join.
  search.join();
  EXPECT_NE(result, 0);
  EXPECT_EQ(GetRemoteBthDeviceCount(), 0);
}

// The good address mixes upper and lower case digits. The bad ones are an empty text, five pairs,
// seven pairs, a wrong separator and a letter that is no hex digit.
TEST(RadioPair, AddressText) {
  EXPECT_EQ(radiopair::AddressValue("00:1A:7d:DA:71:13"), 0x001A7DDA7113ull);
  for (const char* bad : {"", "00:1A:7D:DA:71", "00:1A:7D:DA:71:13:00", "00-1A-7D-DA-71-13", "0G:1A:7D:DA:71:13"})
    EXPECT_EQ(radiopair::AddressValue(bad), 0u) << bad;
}

}  // namespace
