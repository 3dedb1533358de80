// The private folders every test process gets, as the platform sees them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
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

// Starts a test program of its own (no root to share) with `base` as its
// temporary folder, so it clears the stale roots there; `inNamespace` runs it
// in a process-id namespace of its own, where no process outside is seen.
// False when such a namespace cannot be made here.
bool StartProgramIn(const fs::path& base, bool inNamespace = false) {
  ScopedEnv fresh("VELMAR_TEST_ROOT", ScopedEnv::Unset{});
  ScopedEnv tmp("TMPDIR", base.string());
  std::vector<std::string> argv{fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=TestFoldersChild.*"};
  if (inNamespace) {
    std::vector<std::string> unshare{"unshare", "--pid", "--fork", "--mount-proc"};
    if (geteuid() != 0) unshare.insert(unshare.begin() + 1, {"--user", "--map-root-user"});
    std::vector<std::string> probe = unshare;
    probe.push_back("true");
    std::string said;
    if (RunProgram(probe, said) != 0) return false;
    argv.insert(argv.begin(), unshare.begin(), unshare.end());
  }
  std::string out;
  EXPECT_EQ(RunProgram(argv, out), 0) << out;
  return true;
}

// A root goes when nothing holds its lock (its process crashed or was
// killed), whatever process id its name carries; a held one stays, even
// when the process in its name is gone or out of sight.
TEST(TestFolders, RootsNobodyHoldsAreRemovedAtTheNextStart) {
  TempDir base("roots");
  pid_t ended = 0;
  {
    // A process that has certainly ended: one this test started and waited for.
    std::string pid;
    ASSERT_EQ(RunProgram({"sh", "-c", "echo $$"}, pid), 0);
    ended = static_cast<pid_t>(std::stol(pid));
  }
  const std::string gone = std::to_string(ended), here = std::to_string(getpid());
  struct Root {
    const char* what;
    std::string name;
    enum { kHeld, kUnheld, kNoLock, kOldNoLock } lock;
    bool stays;
  } roots[] = {
      {"a crashed process's", "velmar-test-crashed_tests-" + gone + "-a1", Root::kUnheld, false},
      {"nobody's, of a process id alive", "velmar-test-reused_tests-" + here + "-a2", Root::kUnheld, false},
      {"held, of a process out of sight", "velmar-test-hidden_tests-" + gone + "-a3", Root::kHeld, true},
      {"without a lock yet", "velmar-test-new_tests-" + gone + "-a4", Root::kNoLock, true},
      {"without a lock for days", "velmar-test-older_tests-" + gone + "-a5", Root::kOldNoLock, false},
      {"with no process id in its name", "velmar-test-other_tests-a6", Root::kUnheld, true},
  };
  std::vector<std::unique_ptr<LockHeldElsewhere>> locks;
  for (const Root& r : roots) {
    const fs::path root = base.path() / r.name;
    fs::create_directories(root / "run");
    if (r.lock == Root::kUnheld || r.lock == Root::kHeld) WriteFile(root / "lock", "");
    if (r.lock == Root::kHeld) {
      locks.push_back(std::make_unique<LockHeldElsewhere>((root / "lock").string()));
      ASSERT_TRUE(locks.back()->held());
    }
    if (r.lock == Root::kOldNoLock)
      fs::last_write_time(root, fs::file_time_type::clock::now() - std::chrono::hours(72));
  }
  StartProgramIn(base.path());
  for (const Root& r : roots) EXPECT_EQ(fs::exists(base.path() / r.name), r.stays) << r.what;
  // Let go of, the held one goes at the next start.
  locks.clear();
  StartProgramIn(base.path());
  EXPECT_FALSE(fs::exists(base.path() / roots[2].name));
}

// A test program started in a process-id namespace of its own (as one that
// runs itself there does) sees no process outside: the roots of the test
// programs running beside it stay.
TEST(TestFolders, AProgramInItsOwnProcessNamespaceLeavesTheRootsBesideIt) {
  TempDir base("roots");
  // A live root of this very process's id, held as its maker holds it.
  const fs::path live = base.path() / ("velmar-test-beside_tests-" + std::to_string(getpid()) + "-b1");
  fs::create_directories(live / "run");
  WriteFile(live / "lock", "");
  LockHeldElsewhere holder((live / "lock").string());
  ASSERT_TRUE(holder.held());
  if (!StartProgramIn(base.path(), true)) GTEST_SKIP() << "no process-id namespace can be made here (unshare)";
  EXPECT_TRUE(fs::exists(live / "run"));
}

// The roots a program makes are held for its life and removable after it.
TEST(TestFolders, TheRootOfARunningProgramIsHeld) {
  const int fd = open((ProcessRoot() / "lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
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
