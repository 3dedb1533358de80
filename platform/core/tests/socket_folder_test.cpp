// The folder of the window sockets when the runtime folder's path leaves no
// room for a socket's name: a short private folder, which the first of the
// user's processes makes and records in the runtime folder, and which every
// other finds there, whatever other processes left in the record's place or
// hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using velmar::test::ScopedEnv;
using Clock = std::chrono::steady_clock;

// Short folders are made in a base of the test's own ($XDG_RUNTIME_DIR), so
// what the test counts there is its own; runtime folders too long for
// sockets are made beside it.
class SocketFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = "/tmp/velmar-sockbase-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    base_ = tmpl;
    xdg_.emplace("XDG_RUNTIME_DIR", base_);
  }
  void TearDown() override {
    xdg_.reset();
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  std::string LongRun(const std::string& name) {
    std::string run = top_.File(name + "-" + std::string(110, 'r'));
    EXPECT_TRUE(fs::create_directory(run));
    return run;
  }

  // The short folders in the base that serve `run`.
  std::set<std::string> FoldersOf(const std::string& run) const {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base_, ec)) {
      std::error_code none;
      if (fs::read_symlink(e.path() / ".serves", none).string() == run) out.insert(e.path().string());
    }
    return out;
  }

  // A folder sockets can live in, that the record of `run` leads to.
  static void ExpectRecorded(const std::string& dir, const std::string& run) {
    EXPECT_TRUE(velmar::IsPrivateFolder(dir)) << dir;
    EXPECT_LT(dir.size() + 1 + velmar::kSocketNameMax, sizeof(sockaddr_un{}.sun_path)) << dir;
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(run + "/windows", ec).string(), dir);
  }

  std::string base_;
  velmar::test::TempDir top_{"sockets"};
  std::optional<ScopedEnv> xdg_;
};

// Processes of their own that settle on the socket folder of the runtime
// folder in VELMAR_RUNTIME_DIR, all at once; each says which folder it
// took, and keeps using it until this object goes.
class Settlers {
 public:
  explicit Settlers(int count) {
    int go[2], answers[2];
    if (pipe(go) != 0 || pipe(answers) != 0 || pipe(stay_) != 0) return;
    for (int i = 0; i < count; ++i) {
      pid_t child = fork();
      if (child == 0) {
        close(go[1]);
        close(stay_[1]);
        close(answers[0]);
        char c;
        (void)!read(go[0], &c, 1);
        const std::string dir = velmar::SocketFolder("windows") + "\n";
        if (write(answers[1], dir.data(), dir.size()) != static_cast<ssize_t>(dir.size())) _exit(1);
        (void)!read(stay_[0], &c, 1);
        _exit(0);
      }
      children_.push_back(child);
    }
    close(go[0]);
    close(go[1]);  // all of them go on at once
    close(answers[1]);
    close(stay_[0]);
    std::string said;
    char buf[512];
    while (std::count(said.begin(), said.end(), '\n') < count) {
      const ssize_t n = read(answers[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, static_cast<size_t>(n));
    }
    close(answers[0]);
    for (size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
      folders.push_back(said.substr(at, end - at));
  }
  ~Settlers() { End(); }
  // The processes end; true when each ended well.
  bool End() {
    if (stay_[1] >= 0) close(stay_[1]);
    stay_[1] = -1;
    bool well = true;
    for (pid_t child : children_) {
      int status = 0;
      well = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && well;
    }
    children_.clear();
    return well;
  }

  std::vector<std::string> folders;

 private:
  std::vector<pid_t> children_;
  int stay_[2] = {-1, -1};
};

// However many start at once, they meet in one folder, which each process
// names once on stderr and keeps.
TEST_F(SocketFolderTest, ProcessesStartingAtOnceMeetInOneShortFolder) {
  const std::string run = LongRun("first");
  ScopedEnv runtime("VELMAR_RUNTIME_DIR", run);
  Settlers four(4);
  ASSERT_EQ(four.folders.size(), 4u);
  testing::internal::CaptureStderr();
  const std::string shared = velmar::SocketFolder("windows");
  EXPECT_EQ(velmar::SocketFolder("windows"), shared);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(four.folders, std::vector<std::string>(4, shared));
  ExpectRecorded(shared, run);
  EXPECT_EQ(shared.rfind(base_ + "/velmar-", 0), 0u) << shared;
  EXPECT_EQ(FoldersOf(run), std::set<std::string>{shared});
  EXPECT_EQ(told, "velmar: socket paths in " + run + "/windows would be too long; using " + shared + "\n");
  EXPECT_TRUE(four.End());
}

// A record that does not lead to a sound folder made for its runtime folder
// is replaced: two processes that start then meet in one new folder, and no
// other folder is left behind, whatever took the record's place.
TEST_F(SocketFolderTest, ARecordThatLeadsNowhereSoundIsReplacedAndProcessesStillMeet) {
  const std::string run = LongRun("spoiled");
  ScopedEnv runtime("VELMAR_RUNTIME_DIR", run);
  const std::string link = run + "/windows";
  auto replace = [&](const std::function<void()>& put) {
    fs::remove(link);
    put();
  };
  const struct {
    const char* what;
    std::function<void(const std::string& dir)> spoil;
  } records[] = {
      {"its folder removed", [](const std::string& dir) { fs::remove_all(dir); }},
      {"its folder open to others", [](const std::string& dir) { ASSERT_EQ(chmod(dir.c_str(), 0755), 0); }},
      {"its folder made for another runtime folder", [&](const std::string& dir) {
         fs::remove(dir + "/.serves");
         fs::create_directory_symlink(top_.path(), dir + "/.serves");
       }},
      {"a relative link", [&](const std::string&) {
         replace([&] { fs::create_directory_symlink("windows-elsewhere", link); });
       }},
      {"an empty folder", [&](const std::string&) { replace([&] { ASSERT_EQ(mkdir(link.c_str(), 0700), 0); }); }},
      {"a file", [&](const std::string&) { replace([&] { velmar::test::WriteFile(link, "junk"); }); }},
      {"a FIFO", [&](const std::string&) { replace([&] { ASSERT_EQ(mkfifo(link.c_str(), 0600), 0); }); }},
      {"a folder of processes that ended", [&](const std::string&) {
         replace([&] {
           ASSERT_EQ(mkdir(link.c_str(), 0700), 0);
           for (const char* name : {"4242-00ff.alive", "4242-00ff.win", "4242-00ff.sock", "4243-0a0b.win.tmp",
                                    "handles", "messages"})
             velmar::test::WriteFile(link + "/" + name, "old");
         });
       }},
      // Moved aside whole: nothing of the user's is lost.
      {"a folder of files no program uses", [&](const std::string&) {
         replace([&] {
           ASSERT_EQ(mkdir(link.c_str(), 0700), 0);
           velmar::test::WriteFile(link + "/notes.txt", "mine");
           velmar::test::WriteFile(link + "/4242-00ff.win", "old");
         });
       }},
      // Nothing is made or locked where the link points.
      {"its lock file a link, and its folder removed", [&](const std::string& dir) {
         fs::remove_all(dir);
         fs::remove(link + ".lock");
         fs::create_symlink(top_.File("lock-elsewhere"), link + ".lock");
       }},
  };
  std::string current = Settlers(1).folders.at(0);
  for (const auto& r : records) {
    SCOPED_TRACE(r.what);
    r.spoil(current);
    const std::set<std::string> before = FoldersOf(run);
    Settlers two(2);
    ASSERT_EQ(two.folders.size(), 2u);
    EXPECT_EQ(two.folders[0], two.folders[1]);
    EXPECT_NE(two.folders[0], current);
    ExpectRecorded(two.folders[0], run);
    std::set<std::string> made;
    for (const std::string& f : FoldersOf(run))
      if (!before.count(f)) made.insert(f);
    EXPECT_EQ(made, std::set<std::string>{two.folders[0]});
    EXPECT_TRUE(two.End());
    current = two.folders[0];
  }
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(run))
    if (e.path().filename().string().rfind("windows.kept-", 0) == 0)
      kept.push_back(velmar::test::ReadFile(e.path() / "notes.txt"));
  EXPECT_EQ(kept, std::vector<std::string>{"mine"});
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link + ".lock")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(top_.File("lock-elsewhere"))));
}

// A recorded folder that is another user's is not used: processes that
// start then meet in a new one. Only root can give a folder to another user.
TEST_F(SocketFolderTest, ARecordedFolderOfAnotherUserIsReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  constexpr uid_t kOtherUser = 65534;
  const std::string run = LongRun("others");
  ScopedEnv runtime("VELMAR_RUNTIME_DIR", run);
  const std::string current = Settlers(1).folders.at(0);
  ASSERT_EQ(chown(current.c_str(), kOtherUser, kOtherUser), 0);
  Settlers two(2);
  ASSERT_EQ(two.folders.size(), 2u);
  EXPECT_EQ(two.folders[0], two.folders[1]);
  EXPECT_NE(two.folders[0], current);
  ExpectRecorded(two.folders[0], run);
  EXPECT_TRUE(two.End());
}

// A recorded folder whose users file is of the wrong kind (a link, a FIFO)
// could be used by no process, and every start made a folder of its own
// and left it behind: the file is made again, and processes meet in the
// recorded folder.
TEST_F(SocketFolderTest, AUsersFileOfTheWrongKindIsMadeAgainAndTheFolderKept) {
  const std::string run = LongRun("users");
  ScopedEnv runtime("VELMAR_RUNTIME_DIR", run);
  const std::string current = Settlers(1).folders.at(0);
  const struct {
    const char* what;
    std::function<void(const std::string& users)> put;
  } cases[] = {
      {"a link", [&](const std::string& users) { fs::create_symlink(top_.File("users-elsewhere"), users); }},
      {"a FIFO", [](const std::string& users) { ASSERT_EQ(mkfifo(users.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(current + "/.users");
    c.put(current + "/.users");
    Settlers two(2);
    EXPECT_EQ(two.folders, std::vector<std::string>(2, current));
    EXPECT_EQ(FoldersOf(run), std::set<std::string>{current});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(current + "/.users")));
    EXPECT_TRUE(two.End());
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(top_.File("users-elsewhere"))));
}

// What is not stale (a process that still lives there, a file of the
// user's) stays as it was: the process keeps a short folder of its own,
// which it names, and keeps to it.
TEST_F(SocketFolderTest, AFolderInTheRecordsPlaceThatIsStillUsedStaysAsItWas) {
  const struct {
    const char* what;
    const char* file;
  } cases[] = {{"a live process's files", "77-abc.alive"}, {"a file of the user's", "kept"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string run = LongRun(std::string("used-") + c.file);
    ScopedEnv runtime("VELMAR_RUNTIME_DIR", run);
    const std::string kept = run + "/windows/" + c.file;
    velmar::test::WriteFile(kept, "x");
    const int holder = open(kept.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);  // a lock only a live process holds
    testing::internal::CaptureStderr();
    const std::string own = velmar::SocketFolder("windows");
    EXPECT_EQ(velmar::SocketFolder("windows"), own);
    const std::string note = testing::internal::GetCapturedStderr();
    close(holder);
    EXPECT_TRUE(velmar::IsPrivateFolder(own));
    EXPECT_LT(own.size() + 1 + velmar::kSocketNameMax, sizeof(sockaddr_un{}.sun_path));
    EXPECT_EQ(velmar::test::ReadFile(kept), "x");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(run + "/windows")));
    EXPECT_NE(note.find("no short folder can be shared; using " + own), std::string::npos) << note;
  }
}

// Another process holds the record's lock (stopped, or hung) while the
// record cannot be used: the first call waits for it a little, and every
// later call keeps the folder it settled on without waiting again (each
// waited 10 s for the lock).
TEST_F(SocketFolderTest, AHeldLockWithAnUnusableRecordCostsOnlyTheFirstCallAWait) {
  const std::string run = LongRun("held");
  ScopedEnv runtime("VELMAR_RUNTIME_DIR", run);
  fs::create_directory_symlink(top_.File("gone"), run + "/windows");
  velmar::FileLock held(run + "/windows.lock", velmar::FileLock::kExclusive, /*wait=*/false, /*create=*/true);
  ASSERT_TRUE(held.held());
  testing::internal::CaptureStderr();
  auto start = Clock::now();
  const std::string own = velmar::SocketFolder("windows");
  const auto first = Clock::now() - start;
  start = Clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(velmar::SocketFolder("windows"), own);
  const auto later = Clock::now() - start;
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(velmar::IsPrivateFolder(own));
  EXPECT_LT(first, std::chrono::seconds(5));
  EXPECT_LT(later, std::chrono::seconds(1)) << "five calls after the first";
}

// A short folder whose runtime folder this process cannot see (another
// mount namespace, a private temporary folder, a runtime folder moved away)
// is removed with the next one made only once no process uses it: the
// sockets of a suite that still runs stay.
TEST_F(SocketFolderTest, AFolderWhoseRuntimeFolderIsOutOfSightIsKeptWhileItsUsersLive) {
  const std::string run = LongRun("hidden");
  std::optional<Settlers> user;
  {
    ScopedEnv runtime("VELMAR_RUNTIME_DIR", run);
    user.emplace(1);
  }
  ASSERT_EQ(user->folders.size(), 1u);
  const std::string used = user->folders[0];
  fs::rename(run, run + "-moved");
  {
    ScopedEnv runtime("VELMAR_RUNTIME_DIR", LongRun("second"));
    EXPECT_TRUE(Settlers(1).End());
  }
  EXPECT_TRUE(fs::exists(used + "/.users")) << "the folder of a process that lives was removed";
  EXPECT_TRUE(user->End());
  {
    ScopedEnv runtime("VELMAR_RUNTIME_DIR", LongRun("third"));
    EXPECT_TRUE(Settlers(1).End());
  }
  EXPECT_FALSE(fs::exists(used)) << "the folder nobody uses any more was left";
}

}  // namespace
