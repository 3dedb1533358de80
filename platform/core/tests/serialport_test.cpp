// A serial port's node held while the port is in use: a pseudo-terminal
// whose other side closes (as a phone's link that ends) and a port file
// removed or replaced count as gone; a port still there does not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/serialport.h"
#include "tools/testsupport/TestSupport.h"

TEST(SerialPortNode, APortThatWentAwayIsGone) {
  // A pseudo-terminal held open on its side, as the command channel holds
  // the modem's port: its node goes with the other side.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string pty = ptsname(master);
  const int port = open(pty.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(port, 0);
  {
    velmar::SerialPortNode node(pty);
    EXPECT_FALSE(node.Gone());
    close(master);
    EXPECT_TRUE(node.Gone());
  }
  close(port);

  velmar::test::TempDir dir;
  const std::string file = dir.File("ttyACM0");
  const struct {
    const char* what;
    void (*change)(const std::string&);
    bool gone;
  } rows[] = {
      {"still there", [](const std::string&) {}, false},
      {"removed", [](const std::string& f) { std::filesystem::remove(f); }, true},
      {"another in its place",
       [](const std::string& f) {
         std::filesystem::remove(f);
         velmar::test::WriteFile(f, "");
       },
       true},
  };
  for (const auto& r : rows) {
    velmar::test::WriteFile(file, "");
    velmar::SerialPortNode node(file);
    r.change(file);
    EXPECT_EQ(node.Gone(), r.gone) << r.what;
  }
  EXPECT_FALSE(velmar::SerialPortNode(dir.File("none")).Gone()) << "nothing held";
}
