// The private folders every test process gets, as the platform sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/paths.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using namespace velmar::test;

namespace {

bool Inside(const fs::path& path, const fs::path& folder) {
  auto rel = fs::relative(fs::weakly_canonical(path), fs::weakly_canonical(folder));
  return !rel.empty() && *rel.begin() != "..";
}

// Runs this program again with one test of its own; its output.
std::string RunChild(const char* test) {
  std::string out;
  EXPECT_EQ(RunProgram({"/proc/self/exe", std::string("--gtest_filter=") + test}, out), 0) << out;
  return out;
}

std::string Between(const std::string& text, const std::string& tag) {
  size_t a = text.find(tag + "<");
  size_t b = text.find('>', a);
  return a == std::string::npos || b == std::string::npos ? "" : text.substr(a + tag.size() + 1, b - a - tag.size() - 1);
}

}  // namespace

TEST(TestFolders, ThePlatformSeesOnlyTheProcessFolders) {
  const fs::path root = ProcessRoot();
  ASSERT_TRUE(fs::is_directory(root));
  EXPECT_TRUE(Inside(velmar::RuntimeFolder(), root));
  EXPECT_TRUE(Inside(velmar::TempFolder(), root));
  EXPECT_TRUE(Inside(velmar::ProgramFolder(), root));
  EXPECT_TRUE(Inside(std::getenv("XDG_RUNTIME_DIR"), root));
  EXPECT_TRUE(Inside(fs::temp_directory_path(), root));
  {
    // Even without the runtime setting the fallback stays inside.
    ScopedEnv gone("VELMAR_RUNTIME_DIR", ScopedEnv::Unset{});
    EXPECT_TRUE(Inside(velmar::RuntimeFolder(), root));
  }
  EXPECT_EQ(fs::path(velmar::RuntimeFolder()), RuntimeDir());
}

TEST(TestFolders, ProgramFoldersAndSettingsComeBackAfterTheirScope) {
  const std::string before = velmar::ProgramFolder();
  fs::path inner;
  {
    ProgramFolder program({"App.Config.ini"});
    inner = program.path();
    EXPECT_EQ(fs::path(velmar::ProgramFolder()), inner);
    EXPECT_TRUE(program.Exists("App.Config.ini"));
    program.Write("sub/x.txt", "abc");
    EXPECT_EQ(ReadFile(inner / "sub/x.txt"), "abc");
    {
      BuildProgramFolder build;
      EXPECT_EQ(fs::path(velmar::ProgramFolder()), BuildBinDir());
    }
    EXPECT_EQ(fs::path(velmar::ProgramFolder()), inner);
  }
  EXPECT_EQ(velmar::ProgramFolder(), before);
  EXPECT_FALSE(fs::exists(inner));
  {
    ScopedTimeZone zone("Asia/Tokyo");
    EXPECT_STREQ(std::getenv("TZ"), "Asia/Tokyo");
  }
}

// Prints the root as the child sees it (run by the tests below).
TEST(TestFoldersChild, PrintsItsRoot) { std::printf("root<%s>\n", ProcessRoot().c_str()); }

TEST(TestFolders, AProcessStartedByATestSharesTheFoldersAndLeavesThem) {
  std::string child = Between(RunChild("TestFoldersChild.*"), "root");
  EXPECT_EQ(child, ProcessRoot().string());
  EXPECT_TRUE(fs::is_directory(ProcessRoot()));
}

TEST(TestFolders, AProcessOfItsOwnRemovesItsFoldersAtTheEnd) {
  std::string child;
  {
    ScopedEnv fresh("VELMAR_TEST_ROOT", ScopedEnv::Unset{});
    child = Between(RunChild("TestFoldersChild.*"), "root");
  }
  ASSERT_FALSE(child.empty());
  EXPECT_NE(child, ProcessRoot().string());
  EXPECT_FALSE(fs::exists(child));
}

// A root whose process is gone (a crash, a kill) is removed by the next test
// process; a root of a live process stays.
TEST(TestFolders, RootsOfEndedProcessesAreRemovedAtTheNextStart) {
  TempDir base("roots");
  std::string out;
  pid_t ended = 0;
  {
    // A process that has certainly ended: one this test started and waited for.
    std::string pid;
    ASSERT_EQ(RunProgram({"sh", "-c", "echo $$"}, pid), 0);
    ended = static_cast<pid_t>(std::stol(pid));
  }
  const fs::path stale = base.path() / ("velmar-test-crashed_tests-" + std::to_string(ended) + "-abc123");
  const fs::path live = base.path() / ("velmar-test-running_tests-" + std::to_string(getpid()) + "-abc123");
  const fs::path other = base.path() / "velmar-test-older_tests-abc123";
  for (const fs::path& p : {stale, live, other}) fs::create_directories(p / "run");
  {
    ScopedEnv fresh("VELMAR_TEST_ROOT", ScopedEnv::Unset{});
    ScopedEnv tmp("TMPDIR", base.path().string());
    EXPECT_EQ(RunProgram({"/proc/self/exe", "--gtest_filter=TestFoldersChild.*"}, out), 0) << out;
  }
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));  // no process id in its name: left alone
}

TEST(TestSupport, RunsProgramsWithInputAndFindsFreePorts) {
  std::string out;
  std::string input = "one\ntwo\n";
  EXPECT_EQ(RunProgram({"cat"}, out, &input), 0);
  EXPECT_EQ(out, input);
  EXPECT_EQ(RunProgram({"sh", "-c", "echo err >&2; exit 3"}, out), 3);
  EXPECT_EQ(out, "err\n");
  EXPECT_EQ(RunProgram({"/no/such/program"}, out), -1);
  int port = FreeTcpPort();
  EXPECT_GT(port, 0);
  EXPECT_LT(port, 65536);
}
