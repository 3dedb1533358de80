/*
 * Exercises the calls that read, write and list entries of INI files, against real files in a
 * temporary folder. The fixture gives each test its own folder and helpers that put raw bytes
 * there, read them back, or fetch one value through the public call. Most tests follow one path:
 * prepare a file, call the function, then check the returned text or the exact bytes on disk.
 * Others fork processes, watch file opens or block system calls to check caching and locking. The
 * list tests compare buffers with a small model of the expected result.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/profile.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so test programs running at the same
  // time and tests of one run don't meet in the same folder.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmar-ini-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes the bytes in binary mode, so line ends and byte order marks reach the disk as given.
  // The temporary stream closes at the end of its statement, so the file is complete before its
  // path is returned.
  std::u16string File(const char* name, const std::string& bytes) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return CString(p.c_str()).str();
  }
  // Gives a path inside the test's folder without creating anything, for tests where the write
  // itself has to make the file.
  std::u16string Path(const char* name) { return CString((dir_ / name).string().c_str()).str(); }
  // Returns the raw bytes, so checks see line ends and encoding as stored. A file that can't be
  // opened gives an empty string.
  static std::string Slurp(const std::u16string& f) {
    std::ifstream in(CStringA(CString(f)).GetString(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Reads one value through the buffer call. The result ends at the first zero, so this helper
  // suits single values and not lists. The default "<def>" makes a missing entry distinct from an
  // empty one.
  static std::u16string Get(const std::u16string& file, const char16_t* sec, const char16_t* key,
                            const char16_t* def = u"<def>", DWORD size = 256) {
    // The buffer has one unit more than the call is told about, and starts filled with "#", so
    // stale zeros can't pass for a terminator the call wrote.
    std::vector<WCHAR> buf(size + 1, u'#');
    GetPrivateProfileStringW(sec, key, def, buf.data(), size, file.c_str());
    return buf.data();
  }
  fs::path dir_;
};

TEST_F(ProfileTest, ReadRulesTable) {
  // The sample holds the doubtful cases side by side: blanks around names and values, paired and
  // unpaired quotes, a line without "=", a key given twice, and a section that appears again in
  // another case.
  auto f = File("a.ini",
                "; comment\r\n"
                "[APP_SECTION]\r\n"
                "APP_SKIN_FOLDER = .\\Skin\\Default \r\n"
                "TRAILING_KEY =with key blank\r\n"
                "QUOTED=\"  spaced  \"\r\n"
                "SINGLE='x'\r\n"
                "HALFQUOTE=\"abc\r\n"
                "EMPTY=\r\n"
                "NUM= -42abc\r\n"
                "PLUS=+7\r\n"
                "TEXT=abc\r\n"
                "NOVALUE\r\n"
                "dup=first\r\n"
                "DUP=second\r\n"
                "[ other ]\r\n"
                "key=in other\r\n"
                "[app_section]\r\n"
                "LATE=ignored second section\r\n");
  // Each row is one lookup. The first match wins for repeated keys and for repeated sections: DUP
  // gives "first", and LATE, which stands in the second [app_section], gives the default.
  struct Case {
    const char16_t* section;
    const char16_t* key;
    std::u16string expected;
  } cases[] = {
      {u"APP_SECTION", u"APP_SKIN_FOLDER", u".\\Skin\\Default"},
      {u"app_section", u"app_skin_folder", u".\\Skin\\Default"},  // case
      {u" APP_SECTION ", u"APP_SKIN_FOLDER ", u".\\Skin\\Default"},  // blanks around names
      {u"APP_SECTION", u"TRAILING_KEY", u"with key blank"},
      {u"APP_SECTION", u"TRAILING_KEY ", u"with key blank"},
      {u"APP_SECTION", u"QUOTED", u"  spaced  "},
      {u"APP_SECTION", u"SINGLE", u"x"},
      {u"APP_SECTION", u"HALFQUOTE", u"\"abc"},
      {u"APP_SECTION", u"EMPTY", u""},
      {u"APP_SECTION", u"NOVALUE", u"<def>"},
      {u"APP_SECTION", u"DUP", u"first"},
      {u"APP_SECTION", u"MISSING", u"<def>"},
      {u"MISSING", u"KEY", u"<def>"},
      {u"other", u"KEY", u"in other"},
      {u"APP_SECTION", u"LATE", u"<def>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Get(f, c.section, c.key), c.expected) << CStringA(CString(c.section)).GetString() << "/"
                                                    << CStringA(CString(c.key)).GetString();
  EXPECT_EQ(Get(Path("missing.ini"), u"A", u"B"), u"<def>");
  // A null default acts as an empty text when the key is missing.
  EXPECT_EQ(Get(f, u"APP_SECTION", u"MISSING", nullptr), u"");

  // Digits are read up to the first other character, so "-42abc" gives -42. Text without a leading
  // number gives 0, while an empty or missing value gives the default 5.
  struct IntCase {
    const char16_t* key;
    int def;
    int expected;
  } ints[] = {{u"NUM", 5, -42}, {u"PLUS", 5, 7}, {u"TEXT", 5, 0}, {u"EMPTY", 5, 5}, {u"MISSING", 5, 5}};
  for (const auto& c : ints)
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"APP_SECTION", c.key, c.def, f.c_str())), c.expected);
}

// A settings file is read once: threads that ask for it at the same moment
// share one read, and after a write of ours the next read takes what was
// written without reading the file again. A change by someone else is read.
TEST_F(ProfileTest, AFileIsReadOnceByThreadsAtOnceAndNotAgainAfterOurOwnWrite) {
  std::string text = "[S]\n";
  // The key the threads ask for, KEY2999, is the last of 3000 lines, so the lookup depends on the
  // whole file having been loaded.
  for (int i = 0; i < 3000; ++i) text += "KEY" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
  const std::u16string f = File("shared.ini", text);
  // Non-blocking mode makes the read in opened() return an error once the queue is empty, which
  // ends its loop; a blocking descriptor would hang there.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The folder is watched, not the file, so events carry a file name and the watch still holds
  // after a write renames a new file into place. It starts after File() has run, so creating
  // shared.ini isn't counted.
  ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_OPEN), 0);
  int opens = 0;
  // Drains the queued events and returns the running total since the watch began, not the number
  // since the last call.
  auto opened = [&] {
    alignas(inotify_event) char events[8192];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        if (e->len && std::string(e->name) == "shared.ini") ++opens;
        // Events vary in length: each is a fixed header followed by e->len bytes of name, so the
        // step to the next one must add both.
        at += static_cast<ssize_t>(sizeof(inotify_event)) + e->len;
      }
    return opens;
  };
  std::vector<std::thread> readers;
  // Each thread writes its own element of a vector that doesn't change size, so no lock is needed;
  // the values are read after the joins.
  std::vector<std::u16string> seen(8);
  for (size_t t = 0; t < seen.size(); ++t)
    readers.emplace_back([&, t] { seen[t] = velmar::ini::ReadString(f, u"s", u"key2999"); });
  for (auto& r : readers) r.join();
  for (const auto& v : seen) EXPECT_EQ(v, u"value 2999");
  EXPECT_EQ(opened(), 1);

  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"NEW", u"written", f.c_str()));
  // The write may open the file itself, so the count is taken again here and the following reads
  // are measured against it.
  const int afterWrite = opened();
  EXPECT_EQ(velmar::ini::ReadString(f, u"S", u"NEW"), u"written");
  EXPECT_EQ(velmar::ini::ReadString(f, u"S", u"KEY7"), u"value 7");
  EXPECT_EQ(opened(), afterWrite) << "our own write was read back from the file";

  // Written by another program: read again.
  std::string changed = Slurp(f) + "OTHER=theirs\n";
  // Changes the file through a plain stream, past the profile calls, so the loaded copy no longer
  // matches the disk. The new line lands in [S], the last section of the file.
  std::ofstream(CStringA(CString(f)).GetString(), std::ios::binary | std::ios::trunc) << changed;
  EXPECT_EQ(velmar::ini::ReadString(f, u"S", u"OTHER"), u"theirs");
  EXPECT_EQ(velmar::ini::ReadString(f, u"S", u"NEW"), u"written");
  close(watch);
}

// Makes every stat-like call of the calling thread fail (only this thread:
// the filter is not shared); false where no filter can be set.
bool ForbidStatOnThisThread() {
  // The list covers the calls a C library may use for stat. SYS_stat and SYS_lstat don't exist on
  // every architecture, hence the #ifdef.
  const std::vector<unsigned> calls = {
    SYS_newfstatat, SYS_statx,
#ifdef SYS_stat
    SYS_stat, SYS_lstat,
#endif
  };
  // The first instruction loads the system call number, which the comparisons after it test.
  std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  // A match jumps over the remaining comparisons and the "allow" line to the error line. With four
  // calls, the first comparison is instruction 1 and skips 4, landing on instruction 6; the last
  // is instruction 4 and skips 1, landing there too.
  for (size_t i = 0; i < calls.size(); ++i)
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i], static_cast<unsigned char>(calls.size() - i), 0));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  // A matched call fails with EACCES instead of killing the thread, so the reader under test can
  // go on and its result can be checked.
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES));
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // The no-new-privileges flag has to come first, because the kernel refuses a filter from an
  // unprivileged thread without it. A filter can't be taken off again, so the caller should be a
  // thread that ends soon.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A file kept loaded (the settings, read at every text a window shows) is
// read without a look at the disk; a write through the engine by another
// process is read at once, a change by another program once the system
// reports it, and so is its removal.
TEST_F(ProfileTest, AKeptFileIsReadWithoutALookAtTheDiskUntilAChangeIsWrittenOrReported) {
  const std::u16string f = File("kept.ini", "[S]\nKEY=one\n");
  const std::string path = CStringA(CString(f)).GetString();
  // Changed long ago: a file changed in the last seconds is looked at on
  // every read.
  const auto age = [&] {
    // UTIME_OMIT leaves the access time alone; the modification time becomes one hour ago.
    const timespec old[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  };
  age();
  velmar::ini::KeepLoaded(f);
  ASSERT_EQ(velmar::ini::ReadString(f, u"S", u"KEY"), u"one");

  // Both variables are set inside the thread and read after its join, so they need no lock.
  bool filtered = false;
  int wrong = 0;
  // The filter lasts as long as its thread, so the blocked reads run in a thread of their own and
  // the main thread can still use stat afterwards.
  std::thread([&] {
    // Looked at just now (a look is trusted for a second at most).
    velmar::ini::ReadString(f, u"S", u"KEY");
    if (!(filtered = ForbidStatOnThisThread())) return;
    // The default differs from the stored value, so a read that fails for want of a stat counts as
    // wrong, as does any other text.
    for (int i = 0; i < 500; ++i) wrong += velmar::ini::ReadString(f, u"S", u"KEY", u"<no file>") != u"one";
  }).join();
  // Skipping ends the whole test, so the checks on writes by others below run just where the
  // filter could be set.
  if (!filtered) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(wrong, 0) << "reads looked at the disk";

  const pid_t writer = fork();
  // The child leaves through _exit, so it doesn't return into the test framework or run TearDown,
  // which would delete the folder the parent still uses. Its exit code carries the result of the
  // write.
  if (writer == 0) _exit(WritePrivateProfileStringW(u"S", u"KEY", u"two", f.c_str()) ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_EQ(status, 0);
  // This is a single read with no waiting, unlike the changes below, which go through seen().
  EXPECT_EQ(velmar::ini::ReadString(f, u"S", u"KEY"), u"two") << "another process's write is read at once";

  // Repeats the read until the wanted value appears, for at most ten seconds, because a change by
  // another program becomes visible after the system has reported it.
  auto seen = [&](const char16_t* want) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (velmar::ini::ReadString(f, u"S", u"KEY", u"<no file>") != want) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  };
  // Another program writes in place and sets an old time.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "[S]\nKEY=three\n";
  // Making the file look an hour old takes it out of the rule for recently changed files, so the
  // new value has to arrive through the system's report.
  age();
  EXPECT_TRUE(seen(u"three"));
  fs::remove(path);
  EXPECT_TRUE(seen(u"<no file>"));
}

// The returned count leaves out the terminator: a 2000-character value in a 1024-unit buffer gives
// 1023 characters and a zero. The 8-bit call follows the same rule, with 3 of 4 bytes.
TEST_F(ProfileTest, ReadsCutAtBufferSizeMinusOne) {
  std::string big(2000, 'v');
  auto f = File("big.ini", "[S]\nK=" + big + "\n");
  WCHAR buf[1024];
  DWORD n = GetPrivateProfileStringW(u"S", u"K", u"", buf, 1024, f.c_str());
  EXPECT_EQ(n, 1023u);
  EXPECT_EQ(std::u16string(buf).size(), 1023u);
  char a[4];
  EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", a, 4, CStringA(CString(f)).GetString()), 3u);
  EXPECT_STREQ(a, "vvv");
}

TEST_F(ProfileTest, WritesCreateReplaceAndDelete) {
  auto f = Path("sub-new.ini");
  // Blanks around the key and the value are dropped on writing, and the missing file and section
  // are created, with CR LF line ends.
  ASSERT_TRUE(WritePrivateProfileStringW(u"SEC", u"KEY ", u" value ", f.c_str()));
  EXPECT_EQ(Slurp(f), "[SEC]\r\nKEY=value\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"sec", u"key", u"v2", f.c_str()));  // same entry
  ASSERT_TRUE(WritePrivateProfileStringW(u"SEC", u"OTHER", u"o", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"NEXT", u"A", u"1", f.c_str()));
  // Replacing an entry takes the spelling of the new key, "key", while the section header keeps
  // "[SEC]". A new section is set off by a blank line.
  EXPECT_EQ(Slurp(f), "[SEC]\r\nkey=v2\r\nOTHER=o\r\n\r\n[NEXT]\r\nA=1\r\n");
  // A null value deletes one key; a null key, in the next call, deletes the whole section. The
  // blank line that stood before [NEXT] stays in the file.
  ASSERT_TRUE(WritePrivateProfileStringW(u"SEC", u"OTHER", nullptr, f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"NEXT", nullptr, nullptr, f.c_str()));
  EXPECT_EQ(Slurp(f), "[SEC]\r\nkey=v2\r\n\r\n");
  EXPECT_EQ(Get(f, u"SEC", u"KEY"), u"v2");
}

TEST_F(ProfileTest, Utf16FilesStayUtf16AndUtf8StaysUtf8) {
  std::u16string text = u"[S]\r\nNAME=\u4e2d\u6587\r\n";
  std::string bytes = "\xFF\xFE";
  // Builds the file by hand as UTF-16 with the low byte first, to match the FF FE mark: U+4E2D
  // becomes 2D 4E.
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  auto f = File("w.ini", bytes);
  EXPECT_EQ(Get(f, u"S", u"NAME"), u"\u4e2d\u6587");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"MORE", u"\u00e9", f.c_str()));
  std::string after = Slurp(f);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Get(f, u"S", u"MORE"), u"\u00e9");

  // Without a byte order mark the bytes are taken as UTF-8, and the later write keeps that: U+00E9
  // is stored as C3 A9.
  auto g = File("u.ini", "[S]\nNAME=\xE4\xB8\xAD\n");
  EXPECT_EQ(Get(g, u"S", u"NAME"), u"\u4e2d");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"X", u"\u00e9", g.c_str()));
  EXPECT_NE(Slurp(g).find("X=\xC3\xA9"), std::string::npos);
}

TEST_F(ProfileTest, WriteReplacesTheFileAtomically) {
  auto f = File("atomic.ini", "[S]\r\nA=1\r\n");
  std::string p = CStringA(CString(f)).GetString();
  struct stat before {};
  // The inode number identifies the file itself rather than its name, so comparing it before and
  // after tells a replacement from a rewrite in place.
  ASSERT_EQ(stat(p.c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"B", u"2", f.c_str()));
  struct stat after {};
  ASSERT_EQ(stat(p.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file was renamed over the old one
  for (auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
}

TEST_F(ProfileTest, WriteIntoAnUnwritableFolderFailsAndKeepsTheFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a folder of mode 0500, so the refusal cannot be shown";
  auto f = File("atomic.ini", "[S]\r\nA=1\r\n");
  // Mode 0500 allows listing and entering the folder but not creating or renaming files in it,
  // which a write by replacement needs.
  chmod(dir_.c_str(), 0500);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"C", u"3", f.c_str()));
  // Write permission must come back before the test ends, or TearDown couldn't remove the folder's
  // contents.
  chmod(dir_.c_str(), 0700);
  EXPECT_EQ(Get(f, u"S", u"C"), u"<def>");
  EXPECT_EQ(Slurp(f), "[S]\r\nA=1\r\n");
}

TEST_F(ProfileTest, WritesThatWouldAddLinesAreRefused) {
  const std::string before = "[S]\r\nA=1\r\n";
  auto f = File("inject.ini", before);
  // Each row would change the structure of the file if written as it stands. The value
  // "x\n[EVIL]\nB=2", for example, would add a section and a key. Null key and value ask for a
  // section's deletion, and its name is checked as well.
  struct {
    const char* what;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {"LF in a value", u"S", u"A", u"x\n[EVIL]\nB=2"},
      {"CR in a value", u"S", u"A", u"x\rB=2"},
      {"line break in a key", u"S", u"K\nB", u"1"},
      {"line break in a section", u"S\r\n[T", u"K", u"1"},
      {"] in a section", u"S]\nX", u"K", u"1"},
      {"] alone in a section", u"a]b", u"K", u"1"},
      {"= in a key", u"S", u"B=2", u"1"},
      {"a key that opens a section", u"S", u" [T", u"1"},
      {"a key that is a comment", u"S", u";K", u"1"},
      {"line break in a deleted section's name", u"S\n", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, f.c_str()));
    // A refusal must leave the file's bytes unchanged, so each row starts from the same content.
    EXPECT_EQ(Slurp(f), before);
  }
  // The 8-bit form goes through the same check.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "A", "x\r\nB=2", CStringA(CString(f)).GetString()));
  EXPECT_EQ(Slurp(f), before);
  // Quotes, "=" and "]" in a value are plain text.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"A", u"a=b]c", f.c_str()));
  // The line "A=a=b]c" splits at its first "=", so the rest of the line comes back whole as the
  // value.
  EXPECT_EQ(Get(f, u"S", u"A"), u"a=b]c");
}

// The first write through a link to a file that does not exist yet makes that
// file; the link stays a link.
TEST_F(ProfileTest, AWriteThroughALinkToANewFileKeepsTheLink) {
  // The target is relative, so it is resolved from the link's own folder. It doesn't exist yet,
  // which leaves the link dangling until the write.
  fs::create_symlink("new.ini", dir_ / "ahead.ini");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"v", Path("ahead.ini").c_str()));
  EXPECT_TRUE(fs::is_symlink(dir_ / "ahead.ini"));
  EXPECT_EQ(Slurp(Path("new.ini")), "[S]\r\nK=v\r\n");
  EXPECT_EQ(Get(Path("ahead.ini"), u"S", u"K"), u"v");
}

// Writers that name one file in different ways ("./", a symbolic link) share
// one lock, and a link stays a link.
TEST_F(ProfileTest, WritersOfOneFileUnderTwoSpellingsLoseNothing) {
  auto f = Path("shared.ini");
  // The folder "sub" has to exist, or the system couldn't resolve the ".." that follows it in the
  // dotted path.
  fs::create_directories(dir_ / "sub");
  std::u16string dotted = CString(((dir_ / "sub") / ".." / "." / "shared.ini").string().c_str()).str();
  fs::create_symlink(dir_ / "shared.ini", dir_ / "link.ini");
  std::u16string link = Path("link.ini");
  constexpr int kWrites = 60;
  pid_t children[2];
  // One child writes through the dotted path and the other through the link, while the parent uses
  // the plain path. That makes three processes with three spellings of one file.
  const std::u16string* paths[2] = {&dotted, &link};
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    if (children[c] == 0) {
      for (int i = 0; i < kWrites; ++i) {
        CString k;
        // Key names carry the writer's number, so no writer replaces another's entry. A missing
        // key therefore means that one writer's update was overwritten by another's older copy of
        // the file.
        k.Format(u"C%d_%d", c, i);
        WritePrivateProfileStringW(u"S", k, u"c", paths[c]->c_str());
      }
      _exit(0);
    }
  }
  for (int i = 0; i < kWrites; ++i) {
    CString k;
    k.Format(u"P%d", i);
    WritePrivateProfileStringW(u"S", k, u"p", f.c_str());
  }
  // Both children must have ended before the keys are checked, otherwise a write still to come
  // would look like a lost one.
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
  }
  for (int i = 0; i < kWrites; ++i) {
    CString a, b, p;
    a.Format(u"C0_%d", i);
    b.Format(u"C1_%d", i);
    p.Format(u"P%d", i);
    EXPECT_EQ(Get(f, u"S", a), u"c");
    EXPECT_EQ(Get(f, u"S", b), u"c");
    EXPECT_EQ(Get(f, u"S", p), u"p");
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
}

// The same check with a single spelling: parent and child each add 40 keys of their own to a file
// that doesn't exist at first, and all 80 must be there at the end.
TEST_F(ProfileTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
  auto f = Path("shared.ini");
  pid_t child = fork();
  if (child == 0) {
    for (int i = 0; i < 40; ++i) {
      CString k;
      k.Format(u"C%d", i);
      WritePrivateProfileStringW(u"S", k, u"c", f.c_str());
    }
    _exit(0);
  }
  for (int i = 0; i < 40; ++i) {
    CString k;
    k.Format(u"P%d", i);
    WritePrivateProfileStringW(u"S", k, u"p", f.c_str());
  }
  int status = 0;
  waitpid(child, &status, 0);
  for (int i = 0; i < 40; ++i) {
    CString c, p;
    c.Format(u"C%d", i);
    p.Format(u"P%d", i);
    EXPECT_EQ(Get(f, u"S", c), u"c");
    EXPECT_EQ(Get(f, u"S", p), u"p");
  }
}

// What the list calls must leave in a buffer of `size` units: the texts, each
// with its zero, and one zero more; cut to size - 2 units and two zeros when
// they do not fit.
std::u16string ExpectedList(const std::vector<std::u16string>& items, DWORD size, DWORD& count) {
  std::u16string all;
  for (const auto& it : items) all += it + u'\0';
  // This case must come first, since size - 2 is unsigned and would wrap around for 0 or 1. A
  // buffer of one unit gets a single zero and the count 0.
  if (size < 2) {
    count = 0;
    return std::u16string(size, u'\0');
  }
  // The count leaves out the closing zero. The names "abcdefgh", "x" and "" take 9 + 2 + 1 = 12
  // units, so they fit in 13 and the count is 12.
  if (all.size() + 1 <= size) {
    count = static_cast<DWORD>(all.size());
    return all + u'\0';
  }
  // With the same names and size 10, the count is 8 and the buffer holds "abcdefgh" and two zeros.
  // At size 11 the count is 9, because the first name's own zero is kept as well.
  count = size - 2;
  return all.substr(0, size - 2) + u'\0' + u'\0';
}

// Every buffer is exactly `size` units on the heap, so a write past it stops
// the test under AddressSanitizer.
TEST_F(ProfileTest, ListsAreCutInsideTheBuffer) {
  auto f = File("cut.ini", "[abcdefgh]\nk1=v\nkey2=value2\n[x]\n[]\n");
  auto g = File("empty-first.ini", "[]\n[x]\n");
  using Call = std::function<DWORD(LPWSTR, DWORD)>;
  // The sizes are picked around the limits of the rule. For keys "k1" and "key2" at size 3, one
  // character and two zeros remain. An empty section name still takes one unit, its zero.
  struct {
    const char* what;
    Call call;
    std::vector<std::u16string> items;
    DWORD size;
  } cases[] = {
      {"names filling size - 1, then another", [&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionNamesW(b, n, f.c_str()); },
       {u"abcdefgh", u"x", u""}, 10},
      {"names cut inside the second", [&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionNamesW(b, n, f.c_str()); },
       {u"abcdefgh", u"x", u""}, 11},
      {"names by a null section", [&](LPWSTR b, DWORD n) { return GetPrivateProfileStringW(nullptr, u"k", u"", b, n, f.c_str()); },
       {u"abcdefgh", u"x", u""}, 10},
      {"keys by a null key", [&](LPWSTR b, DWORD n) { return GetPrivateProfileStringW(u"abcdefgh", nullptr, u"", b, n, f.c_str()); },
       {u"k1", u"key2"}, 3},
      {"section entries", [&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionW(u"abcdefgh", b, n, f.c_str()); },
       {u"k1=v", u"key2=value2"}, 5},
      {"an empty name at size 2", [&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionNamesW(b, n, g.c_str()); },
       {u"", u"x"}, 2},
      {"everything fits", [&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionNamesW(b, n, f.c_str()); },
       {u"abcdefgh", u"x", u""}, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto buf = std::make_unique<WCHAR[]>(c.size);
    // The filler makes a unit the call failed to write show up in the comparison.
    std::fill_n(buf.get(), c.size, u'#');
    DWORD expectedCount = 0;
    std::u16string expected = ExpectedList(c.items, c.size, expectedCount);
    DWORD n = c.call(buf.get(), c.size);
    EXPECT_EQ(n, expectedCount);
    // The string is built with an explicit length, because the zeros between and after the texts
    // are part of what is compared.
    EXPECT_EQ(std::u16string(buf.get(), expected.size()), expected);
  }
}

// Random section names and buffer sizes against the rule above.
TEST_F(ProfileTest, ListCallsHoldTheRuleForRandomNamesAndSizes) {
  // The fixed seed gives the same numbers on each run, so a failing round can be repeated.
  std::mt19937 rng(20240331);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::u16string> names;
    std::string text;
    int count = static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) {
      std::u16string name;
      // Distinct names: a number of its own, then letters.
      std::string a = "s" + std::to_string(i) + std::string(rng() % 7, static_cast<char>('a' + rng() % 26));
      // An empty name can occur more than once in a round, and the expected list then holds each
      // occurrence.
      if (rng() % 6 == 0) a.clear();  // an empty name
      for (char ch : a) name.push_back(static_cast<char16_t>(ch));
      names.push_back(name);
      text += "[" + a + "]\nk" + std::to_string(i) + "=" + std::string(rng() % 5, 'v') + "\n";
    }
    // Each round rewrites the same path from outside the profile calls, so the list must come from
    // the new content and not from the round before.
    auto f = File("rand.ini", text);
    // Sizes run from 1 to 24, so the one-unit buffer, the cut and the complete list can all occur.
    DWORD size = 1 + rng() % 24;
    auto buf = std::make_unique<WCHAR[]>(size);
    DWORD expectedCount = 0;
    std::u16string expected = ExpectedList(names, size, expectedCount);
    DWORD n = GetPrivateProfileSectionNamesW(buf.get(), size, f.c_str());
    ASSERT_EQ(n, expectedCount) << text << " size " << size;
    ASSERT_EQ(std::u16string(buf.get(), expected.size()), expected) << text << " size " << size;
    // The other list calls on the same buffer stay inside it too.
    if (!names.empty()) {
      // The results are ignored here; these calls matter for their writes, which must stay within
      // the `size` units of the heap buffer.
      GetPrivateProfileSectionW(names[0].c_str(), buf.get(), size, f.c_str());
      GetPrivateProfileStringW(names[0].c_str(), nullptr, u"", buf.get(), size, f.c_str());
    }
  }
}

TEST_F(ProfileTest, SectionListing) {
  auto f = File("list.ini", "[A]\nx=1\ny=2\n[B]\n");
  WCHAR buf[64];
  DWORD n = GetPrivateProfileSectionNamesW(buf, 64, f.c_str());
  // The expected text needs its length, 4, spelled out, since a string built from the literal
  // alone would stop at the first zero.
  EXPECT_EQ(std::u16string(buf, n), std::u16string(u"A\0B\0", 4));
  n = GetPrivateProfileSectionW(u"a", buf, 64, f.c_str());
  EXPECT_EQ(std::u16string(buf, n), std::u16string(u"x=1\0y=2\0", 8));
}

}  // namespace
