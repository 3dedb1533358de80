// Paths as settings and skin files spell them: any case, found as on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"

namespace fs = std::filesystem;
using velmar::test::ScopedEnv;

TEST(Paths, NamesAreMatchedWithoutRegardToCase) {
  velmar::test::TempDir dir;
  dir.Write("SKIN/Default/Button.png", "x");
  dir.Write("SKIN/Default/Config.ini", "y");
  const std::string root = dir.path().string();

  struct Case {
    std::string asked, found;
  } cases[] = {
      {"/SKIN/Default/Button.png", "/SKIN/Default/Button.png"},  // as on disk
      {"/skin/DEFAULT/button.PNG", "/SKIN/Default/Button.png"},
      {"/Skin/Default/config.ini", "/SKIN/Default/Config.ini"},
      {"/Skin/Default/", "/SKIN/Default"},
      {"/skin/default/missing.png", "/skin/default/missing.png"},  // nothing matches: as asked
      {"/skin/Other/Button.png", "/skin/Other/Button.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(velmar::MatchPathCase(root + c.asked), root + c.found) << c.asked;
}

TEST(Paths, AnExactSpellingWinsOverAnotherCase) {
  velmar::test::TempDir dir;
  dir.Write("a/Logo.png", "upper");
  dir.Write("a/logo.png", "lower");
  const std::string root = dir.path().string();
  EXPECT_EQ(velmar::MatchPathCase(root + "/a/logo.png"), root + "/a/logo.png");
  EXPECT_EQ(velmar::MatchPathCase(root + "/A/Logo.png"), root + "/a/Logo.png");
}

TEST(Paths, EveryFolderThatMatchesIsTried) {
  velmar::test::TempDir dir;
  dir.Write("Skin/Blue/Config.ini", "blue");
  dir.Write("SKIN/DEFAULT/Config.ini", "default");
  const std::string root = dir.path().string();
  EXPECT_EQ(velmar::MatchPathCase(root + "/skin/Default/config.ini"), root + "/SKIN/DEFAULT/Config.ini");
  EXPECT_EQ(velmar::MatchPathCase(root + "/skin/blue/config.ini"), root + "/Skin/Blue/Config.ini");
}

// New files never take the place of one that exists: the next name is
// taken, and what is written arrives whole; nothing is left behind when no
// file can be made.
TEST(Paths, NewFilesNeverReplaceOneAnother) {
  velmar::test::TempDir dir;
  const std::string folder = dir.path().string();
  auto name = [](int n) { return "note-" + std::to_string(n) + ".bin"; };
  dir.Write("note-0.bin", "there first");
  EXPECT_EQ(velmar::WriteNewFile(folder, name, "second", 6), folder + "/note-1.bin");
  EXPECT_EQ(velmar::WriteNewFile(folder, name, "", 0), folder + "/note-2.bin");
  EXPECT_EQ(dir.Read("note-0.bin"), "there first");
  EXPECT_EQ(dir.Read("note-1.bin"), "second");
  EXPECT_EQ(dir.Read("note-2.bin"), "");
  EXPECT_EQ(velmar::WriteNewFile(folder + "/missing", name, "x", 1), "");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);
}

// A new file's permission bits follow the umask, as any new file's do, or
// stay private where the caller asks; a replaced file keeps its own bits.
TEST(Paths, StagedFilesHonourTheUmask) {
  velmar::test::TempDir dir;
  auto bits = [&](const char* name) {
    struct stat st {};
    return stat(dir.File(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
  };
  struct Case {
    mode_t umask;
    const char* name;
    unsigned asked;  // 0: the default
    unsigned expected;
  } cases[] = {
      {027, "group", 0, 0640}, {022, "everybody", 0, 0644}, {077, "owner", 0, 0600}, {0, "private", 0600, 0600},
  };
  const mode_t before = umask(022);
  for (const Case& c : cases) {
    umask(c.umask);
    ASSERT_TRUE(c.asked ? velmar::ReplaceFileContents(dir.File(c.name), "x", c.asked)
                        : velmar::ReplaceFileContents(dir.File(c.name), "x"));
    EXPECT_EQ(bits(c.name), c.expected) << c.name;
  }
  ASSERT_EQ(chmod(dir.File("group").c_str(), 0604), 0);
  umask(077);
  ASSERT_TRUE(velmar::ReplaceFileContents(dir.File("group"), "y"));
  EXPECT_EQ(bits("group"), 0604u);
  // A link is replaced by a file of the mode asked for; the file it led to
  // stays as it was and lends it nothing.
  umask(022);
  ASSERT_EQ(symlink(dir.File("everybody").c_str(), dir.File("link").c_str()), 0);
  ASSERT_TRUE(velmar::ReplaceFileContents(dir.File("link"), "z", 0600));
  struct stat st {};
  ASSERT_EQ(lstat(dir.File("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(bits("link"), 0600u);
  EXPECT_EQ(velmar::test::ReadFile(dir.File("everybody")), "x");
  umask(before);
}

// The user's folder in the system temporary folder, which anybody may make
// first, is used only when it is this user's own and closed to others;
// otherwise the process makes a fresh private folder and keeps to it.
TEST(PrivateFolders, AFolderAnotherUserCouldReachIsRefused) {
  velmar::test::TempDir system("system-tmp");  // stands for /tmp
  const std::string sys = system.path().string();
  const std::string top = sys + "/velmar-" + std::to_string(getuid()), run = top + "/run";
  ScopedEnv tmp("TMPDIR", sys);
  ScopedEnv runtime("VELMAR_RUNTIME_DIR", ScopedEnv::Unset{});
  ScopedEnv xdg("XDG_RUNTIME_DIR", ScopedEnv::Unset{});
  constexpr uid_t kOtherUser = 65534;

  EXPECT_EQ(velmar::RuntimeFolder(), run);  // sound: made and taken
  EXPECT_TRUE(velmar::IsPrivateFolder(top));
  EXPECT_TRUE(velmar::IsPrivateFolder(run));

  velmar::test::TempDir theirs("theirs");
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"parent of another user", [&] { ASSERT_EQ(chown(top.c_str(), kOtherUser, kOtherUser), 0); }},
      {"parent open to all", [&] { ASSERT_EQ(chmod(top.c_str(), 0777), 0); }},
      {"parent readable by others", [&] { ASSERT_EQ(chmod(top.c_str(), 0755), 0); }},
      {"parent a link", [&] {
         fs::remove_all(top);
         fs::create_directory(theirs.path() / "t");
         ASSERT_EQ(chmod((theirs.path() / "t").c_str(), 0700), 0);
         fs::create_directory_symlink(theirs.path() / "t", top);
       }},
      {"folder of another user", [&] { ASSERT_EQ(chown(run.c_str(), kOtherUser, kOtherUser), 0); }},
      {"folder open to the group", [&] { ASSERT_EQ(chmod(run.c_str(), 0770), 0); }},
      {"folder a link", [&] {
         fs::remove_all(run);
         fs::create_directory_symlink(theirs.path(), run);
       }},
  };
  for (const Case& c : cases) {
    fs::remove_all(top);
    ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    c.plant();
    const std::string taken = velmar::RuntimeFolder();
    EXPECT_NE(taken.rfind(sys + "/velmar-", 0), std::string::npos) << c.what << ": " << taken;
    EXPECT_NE(taken, run) << c.what;
    EXPECT_TRUE(velmar::IsPrivateFolder(taken)) << c.what;
    EXPECT_EQ(velmar::RuntimeFolder(), taken) << c.what;  // the process keeps to it
  }

  // The same rule for the folder under XDG_RUNTIME_DIR.
  velmar::test::TempDir session("session");
  ScopedEnv session_env("XDG_RUNTIME_DIR", session.path().string());
  const std::string inSession = session.path().string() + "/velmar";
  EXPECT_EQ(velmar::RuntimeFolder(), inSession);
  ASSERT_EQ(chown(inSession.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_NE(velmar::RuntimeFolder(), inSession);
  EXPECT_TRUE(velmar::IsPrivateFolder(velmar::RuntimeFolder()));
}

// Lock files live in folders other processes reach: a symbolic link planted
// under a lock file's name never makes or touches a file elsewhere.
TEST(PrivateFolders, LockFilesAreNeverOpenedThroughALink) {
  velmar::test::TempDir run("run"), elsewhere("elsewhere");
  velmar::test::ProgramFolder program;
  ScopedEnv runtime("VELMAR_RUNTIME_DIR", run.path().string());
  // Replaces every file of `folder` whose name starts with `prefix` by a link
  // to a new name in `elsewhere`.
  int planted = 0;
  auto plant = [&](const fs::path& folder, const std::string& prefix) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().filename().string().rfind(prefix, 0) != 0) continue;
      fs::remove(e.path());
      fs::create_symlink(elsewhere.File("made-" + std::to_string(planted++)), e.path());
      ++n;
    }
    return n;
  };

  // A named mutex.
  const std::u16string name = u"velmar-planted-" + velmar::WFromAscii(std::to_string(getpid()));
  HANDLE first = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(first, nullptr);
  CloseHandle(first);
  ASSERT_EQ(plant(run.path(), "mutex-velmar-planted-"), 2);
  SetLastError(0);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // The lock of a settings file's writers.
  const std::u16string ini = velmar::WFromAscii(program.File("Settings.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"1", ini.c_str()));
  ASSERT_EQ(plant(run.path(), "ini-"), 1);
  WritePrivateProfileStringW(u"S", u"K", u"2", ini.c_str());

  // The lock of the registry file's writers.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmar", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(plant(fs::path(velmar::registry::FilePath()).parent_path(), "Registry.reg.lock"), 1);
  EXPECT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);

  for (int i = 0; i < planted; ++i) EXPECT_FALSE(elsewhere.Exists("made-" + std::to_string(i))) << i;
}

// A lock file's locks: shared ones together, an exclusive one alone; a
// holder gone lets go of its lock; a file not made is never locked.
TEST(PrivateFolders, FileLocksAreLetGoWithTheirHolder) {
  velmar::test::TempDir dir;
  const std::string file = dir.File("port");
  using velmar::FileLock;
  EXPECT_FALSE(FileLock(file, FileLock::kExclusive, false, false).held()) << "not made";
  {
    FileLock a(file, FileLock::kShared, true, true), b(file, FileLock::kShared, false, false);
    EXPECT_TRUE(a.held());
    EXPECT_TRUE(b.held());
    EXPECT_FALSE(FileLock(file, FileLock::kExclusive, false, false).held());
    FileLock moved = std::move(a);
    b = FileLock();
    EXPECT_FALSE(FileLock(file, FileLock::kExclusive, false, false).held()) << "the moved lock still holds";
  }
  EXPECT_TRUE(FileLock(file, FileLock::kExclusive, false, false).held());
  // A process that ends without letting go lets go all the same.
  if (pid_t child = fork(); child == 0) {
    FileLock kept(file, FileLock::kShared, true, false);
    _exit(kept.held() ? 0 : 1);
  } else {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_TRUE(FileLock(file, FileLock::kExclusive, false, false).held());
  fs::remove(file);
  fs::create_symlink(dir.File("elsewhere"), file);
  EXPECT_FALSE(FileLock(file, FileLock::kShared, true, true).held()) << "never through a link";
  EXPECT_FALSE(fs::exists(dir.File("elsewhere")));
}

// A lock waited for within a bound: another process's lock that excludes it
// makes it give up, busy, once the bound has passed; a lock let go while it
// waits is taken.
TEST(PrivateFolders, AFileLockIsWaitedForWithinItsBound) {
  velmar::test::TempDir dir;
  const std::string file = dir.File("changing");
  using velmar::FileLock;
  velmar::test::LockHeldElsewhere holder(file);
  ASSERT_TRUE(holder.held());

  for (FileLock::Kind kind : {FileLock::kExclusive, FileLock::kShared}) {
    FileLock refused = FileLock::Within(file, kind, 300, true);
    EXPECT_FALSE(refused.held());
    EXPECT_TRUE(refused.busy());
  }
  EXPECT_FALSE(FileLock::Within(dir.File("never-made"), FileLock::kExclusive, 300, false).busy()) << "no file";

  holder.Release();
  FileLock after = FileLock::Within(file, FileLock::kExclusive, 60000, true);
  EXPECT_TRUE(after.held());
  EXPECT_FALSE(after.busy());
}

namespace {

// A bounded read never waits on a FIFO nor reads a byte of a file over the
// bound, and says which it was.
TEST(Paths, ABoundedReadChecksKindAndSizeBeforeReading) {
  velmar::test::TempDir dir("bounded");
  dir.Write("small.bin", "12345");
  dir.Write("large.bin", std::string(70000, 'x'));
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  const struct {
    std::string path;
    uint64_t max;
    velmar::BoundedRead::Outcome status;
    std::string bytes;
    uint64_t size;
  } cases[] = {
      {dir.File("small.bin"), 5, velmar::BoundedRead::kRead, "12345", 5},
      {dir.File("small.bin"), 4, velmar::BoundedRead::kTooLarge, "", 5},
      {dir.File("large.bin"), 69999, velmar::BoundedRead::kTooLarge, "", 70000},
      {dir.File("pipe"), 100, velmar::BoundedRead::kNotReadable, "", 0},
      {dir.path().string(), 100, velmar::BoundedRead::kNotReadable, "", 0},
      {dir.File("missing"), 100, velmar::BoundedRead::kNotReadable, "", 0},
      {"/dev/zero", 100, velmar::BoundedRead::kNotReadable, "", 0},
  };
  for (const auto& c : cases) {
    const velmar::BoundedRead read = velmar::ReadRegularFile(c.path, c.max);
    EXPECT_EQ(read.status, c.status) << c.path << " " << c.max;
    EXPECT_EQ(read.bytes, c.bytes) << c.path;
    EXPECT_EQ(read.size, c.size) << c.path;
  }
  EXPECT_EQ(velmar::ReadRegularFile(dir.File("large.bin"), 70000).bytes.size(), 70000u);
}

}  // namespace
