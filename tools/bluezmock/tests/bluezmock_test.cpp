// The mock's own failures reach the test as failed checks, and its bus comes
// up wherever the temporary folder is.
#include <gtest/gtest.h>

#include <string>

#include "tools/bluezmock/BluezMock.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using velmar::test::BluezMock;
using velmar::test::ScopedEnv;
using velmar::test::TempDir;

// A mock that cannot start (no dbus-daemon to be found) or that has ended
// answers every command with false, and its end leaves the program running.
TEST(BluezMock, AMockThatIsGoneFailsItsCommandsNotTheProgram) {
  {
    TempDir empty("no-programs");
    ScopedEnv path("PATH", empty.path().string());
    BluezMock mock;
    EXPECT_FALSE(mock.up());
    EXPECT_FALSE(mock.AddAdapter());
  }
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  // "quit" has no answer: the mock ends.
  EXPECT_FALSE(mock.Command("quit"));
  EXPECT_FALSE(mock.AddAdapter());
  EXPECT_FALSE(mock.AddDevice("00:11:22:33:44:55", "Phone"));
}

// A socket's path holds 107 bytes: a bus in a temporary folder whose path is
// longer still comes up and answers.
TEST(BluezMock, ItsBusComesUpUnderALongTemporaryFolder) {
  TempDir base("long");
  std::string folder = base.path().string();
  while (folder.size() < 120) folder += "/temporary-folder";
  std::filesystem::create_directories(folder);
  ScopedEnv tmp("TMPDIR", folder);
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  EXPECT_TRUE(mock.AddAdapter("hci0"));
  EXPECT_TRUE(mock.AddDevice("00:11:22:33:44:55", "Phone"));
}

}  // namespace
