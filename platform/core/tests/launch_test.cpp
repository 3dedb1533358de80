// Programs started by argument vector: an argument with blanks and a
// semicolon arrives whole, a helper's output goes to /dev/null when asked,
// a name is found on PATH, and an ended child is never signalled.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "platform/core/launch.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace launch = velmar::launch;

TEST(Launch, ArgumentsArriveWholeAndAHelpersOutputIsDiscarded) {
  velmar::test::TempDir dir("launch");
  // Writes its arguments, then where its output and its input go.
  const std::string script =
      "o=$(readlink /proc/$$/fd/1); i=$(readlink /proc/$$/fd/0); "
      "{ printf '%s|' \"$@\"; printf '\\n%s\\n%s\\n' \"$o\" \"$i\"; } > \"$0\"";
  const std::string ours = fs::read_symlink("/proc/self/fd/1").string();
  for (launch::Output output : {launch::Output::Inherited, launch::Output::Discarded}) {
    const bool discarded = output == launch::Output::Discarded;
    SCOPED_TRACE(discarded);
    const pid_t pid = launch::Start({"/bin/sh", "-c", script, dir.File("seen"), "a b; c", "$(touch x)"}, {}, output);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(launch::WaitForChild(pid, 10000), 0);
    EXPECT_EQ(dir.Read("seen"), "a b; c|$(touch x)|\n" + (discarded ? std::string("/dev/null") : ours) + "\n/dev/null\n");
    // Ended and reaped: nothing is signalled.
    EXPECT_FALSE(launch::StopChild(pid));
  }
  EXPECT_EQ(launch::Start({"/no/such/program"}), -1);
}

TEST(Launch, StopChildEndsARunningChild) {
  const pid_t pid = launch::Start({"sleep", "60"});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(launch::StopChild(pid));
  const int status = launch::WaitForChild(pid, 10000);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(Launch, ProgramsAreResolvedOnPathAsExecFindsThem) {
  velmar::test::TempDir bin("bin");
  bin.Write("tool", "#!/bin/sh\n");
  bin.Write("plain", "not a program\n");
  fs::permissions(bin.File("tool"), fs::perms::owner_all);
  velmar::test::ScopedEnv path("PATH", "/no/such/folder::" + bin.path().string());
  EXPECT_EQ(launch::ResolveProgram("tool"), bin.File("tool"));
  EXPECT_EQ(launch::ResolveProgram("plain"), "") << "not executable";
  EXPECT_EQ(launch::ResolveProgram("missing"), "");
  EXPECT_EQ(launch::ResolveProgram(bin.File("tool")), bin.File("tool")) << "a path stands as it is";
  EXPECT_EQ(launch::ResolveProgram(bin.File("plain")), "");
  EXPECT_EQ(launch::ResolveProgram(""), "");
}

}  // namespace
