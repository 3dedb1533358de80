// The phone memory of the simulator: its fixture sections, and that no path
// the PC names reaches outside its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/protocol/Commands.h"
#include "platform/jobrunner/BkRecords.h"
#include "tools/phonesim/PhoneFileSystem.h"
#include "tools/testsupport/TestSupport.h"

using namespace phonesim;

namespace {

std::vector<uint8_t> PathRequest(size_t size, size_t offset, const std::string& path) {
  std::vector<uint8_t> p(size, 0);
  std::copy(path.begin(), path.end(), p.begin() + static_cast<long>(offset));
  return p;
}
uint32_t Get32(const std::vector<uint8_t>& p, size_t off) {
  return p[off] | (p[off + 1] << 8) | (p[off + 2] << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}
PhoneModel Parsed(const std::string& text) {
  PhoneModel m;
  std::string err;
  EXPECT_TRUE(ParsePhoneModel(text, m, err)) << err;
  return m;
}

}  // namespace

TEST(PhoneFileSystem, FixtureFillsThePhoneMemory) {
  PhoneFileSystem fs(Parsed("[file_system]\nnames = utf8\n[phone_memory]\n/photo/album/a.jpg = hex:ff d8 ff d9\n"
                            "audio/ring/ = folder\n/notes/n.txt = line:hello\n"));
  std::filesystem::path root = fs.Root();
  EXPECT_EQ(velmar::test::ReadFile(root / "photo/album/a.jpg"), "\xff\xd8\xff\xd9");
  EXPECT_EQ(velmar::test::ReadFile(root / "notes/n.txt"), "hello\n");
  EXPECT_TRUE(std::filesystem::is_directory(root / "audio/ring"));

  for (const std::string& bad : std::vector<std::string>{"[file_system]\nnames = latin1\n", "[file_system]\ncolour = red\n",
                          "[file_system]\nmodify_time = gps\n", "[phone_memory]\n/../x = text:a\n",
                          "[phone_memory]\n/a = base64:YQ==\n", "[logic_dir]\nicon = x\n",
                          "[logic_dir]\nfolders = " + std::string(300, 'f') + "\n"}) {
    PhoneModel m;
    std::string err;
    EXPECT_FALSE(ParsePhoneModel(bad, m, err)) << bad;
    EXPECT_EQ(err.rfind("line 2: ", 0), 0u) << err;
  }
}

TEST(PhoneFileSystem, TemporaryMemoryGoesWithTheSimulator) {
  std::string root;
  {
    PhoneFileSystem fs(Parsed("[phone]\nmodel = X\n"));
    root = fs.Root();
    EXPECT_TRUE(std::filesystem::is_directory(root));
  }
  EXPECT_FALSE(std::filesystem::exists(root));
  // A folder named in the fixture is served as it is and kept.
  velmar::test::TempDir kept;
  {
    PhoneFileSystem fs(Parsed("[file_system]\nroot = " + kept.path().string() + "\n"));
    EXPECT_EQ(fs.Root(), kept.path().string());
  }
  EXPECT_TRUE(std::filesystem::is_directory(kept.path()));
}

TEST(PhoneFileSystem, NoPathLeavesTheMemory) {
  velmar::test::TempDir outside;
  outside.Write("secret.txt", "secret");
  PhoneFileSystem fs(Parsed("[phone_memory]\n/inside/a.txt = text:a\n"));
  std::filesystem::path root = fs.Root();
  std::filesystem::create_symlink(outside.path(), root / "inside/link");
  std::filesystem::create_symlink(outside.path() / "secret.txt", root / "inside/secret-link.txt");
  // "..", also after a folder; a link on the way or at the end.
  struct Case {
    std::string path;
    uint32_t error;
  };
  for (const Case& c : {Case{"/../secret.txt", EACCES}, Case{"/inside/../../secret.txt", EACCES},
                        Case{"../" + outside.path().filename().string() + "/secret.txt", EACCES},
                        Case{"/inside/link/secret.txt", ELOOP}, Case{"/inside/secret-link.txt", ELOOP}}) {
    std::vector<uint8_t> open = PathRequest(268, 12, c.path);
    auto r = fs.Answer(BK_CMD_FILE_OPEN, open);
    ASSERT_TRUE(r);
    EXPECT_EQ(Get32(*r, 8), c.error) << c.path;
    r = fs.Answer(BK_CMD_FILE_INFO, PathRequest(260, 4, c.path));
    EXPECT_EQ(Get32(*r, 4), c.error) << c.path;
    r = fs.Answer(BK_CMD_FILE_DELETE, PathRequest(260, 4, c.path));
    EXPECT_NE(Get32(*r, 4), 0u) << c.path;
    // Writing through it is refused too.
    open[8] = 1;
    open[4] = 65;
    r = fs.Answer(BK_CMD_FILE_OPEN, open);
    EXPECT_NE(Get32(*r, 8), 0u) << c.path;
  }
  auto r = fs.Answer(BK_CMD_DIR_OPEN, PathRequest(260, 4, "/inside/link"));
  EXPECT_EQ(Get32(*r, 8), static_cast<uint32_t>(ELOOP));
  EXPECT_EQ(velmar::test::ReadFile(outside.path() / "secret.txt"), "secret");
  EXPECT_TRUE(std::filesystem::is_symlink(root / "inside/secret-link.txt"));

  // An absolute path names the memory's own root, and links are not listed.
  r = fs.Answer(BK_CMD_DIR_OPEN, PathRequest(260, 4, "/inside"));
  ASSERT_EQ(Get32(*r, 8), 0u);
  uint32_t handle = Get32(*r, 4);
  std::vector<uint8_t> read(12, 0);
  read[4] = static_cast<uint8_t>(handle);
  read[8] = 2;
  r = fs.Answer(BK_CMD_DIR_READ, read);
  EXPECT_EQ(r->size(), 42u) << "one entry (a.txt), then an empty name";
  EXPECT_EQ(fs.OpenDirectories(), 1u);

  // A request too short for its command is refused.
  EXPECT_FALSE(fs.Answer(BK_CMD_FILE_OPEN, std::vector<uint8_t>(267, 0)));
}

TEST(PhoneFileSystem, WritingReplacesTheOldContent) {
  PhoneFileSystem fs(Parsed("[phone_memory]\n/f.bin = text:a long old content\n"));
  std::vector<uint8_t> open = PathRequest(268, 12, "/f.bin");
  open[4] = 65;
  open[8] = 1;
  auto r = fs.Answer(BK_CMD_FILE_OPEN, open);
  ASSERT_EQ(Get32(*r, 8), 0u);
  std::vector<uint8_t> write(4112, 0);
  write[4] = static_cast<uint8_t>(Get32(*r, 4));
  write[12] = 'n';
  write[13] = 'e';
  write[14] = 'w';
  write[4108] = 3;
  r = fs.Answer(BK_CMD_FILE_WRITE, write);
  EXPECT_EQ(Get32(*r, 12), 3u);
  EXPECT_EQ(velmar::test::ReadFile(std::filesystem::path(fs.Root()) / "f.bin"), "new");
  // Reading a file that is not there: the phone's "cannot open".
  r = fs.Answer(BK_CMD_FILE_OPEN, PathRequest(268, 12, "/none.bin"));
  EXPECT_EQ(Get32(*r, 8), 0x40000005u);
}

// Without a `names` key, entry names go as the phone of the fixture's device
// type sends them: the 8-bit name from an Android phone and a first-line
// model, UCS-2 from the others; a `names` key still decides. Without a
// `modify_time` key, only a first-line model gives file information's
// second time as a Unix time.
TEST(PhoneFileSystem, EntryNamesAndTimesAsThePhoneTypeSendsThem) {
  struct Case {
    const char* fixture;
    bool wide;
    bool unixTime;
  } cases[] = {{"[adb]\nbroadcast_result = 0\n", false, false},
               {"[properties]\nro.product.model = QA8_CN1\n", false, false},
               {"[phone]\nmodel = WCDMA_T62_V100\n", false, true},
               {"[phone]\nmodel = WCDMA_T63_\n", true, false},
               {"[phone]\nmodel = OTHER\n", true, false},
               {"[phone]\nmodel = WCDMA_T62_V100\n[file_system]\nnames = wide\n", true, true},
               {"[phone]\nmodel = WCDMA_T62_V100\n[file_system]\nmodify_time = phone\n", false, false},
               {"[phone]\nmodel = OTHER\n[file_system]\nnames = utf8\n", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    PhoneFileSystem fs(Parsed(std::string(c.fixture) + "[phone_memory]\n/video/clip.3gp = text:v\n"));
    auto opened = fs.Answer(BK_CMD_DIR_OPEN, PathRequest(260, 4, "/video"));
    ASSERT_TRUE(opened);
    ASSERT_EQ(Get32(*opened, 8), 0u);
    std::vector<uint8_t> read(12, 0);
    read[4] = static_cast<uint8_t>(Get32(*opened, 4));
    read[8] = 1;
    auto entry = fs.Answer(BK_CMD_DIR_READ, read);
    ASSERT_TRUE(entry);
    std::string name(entry->begin() + 40, entry->end());
    EXPECT_EQ(name, c.wide ? std::string("c\0l\0i\0p\0.\0003\0g\0p\0\0\0", 18) : std::string("clip.3gp\0", 9));
    auto info = fs.Answer(BK_CMD_FILE_INFO, PathRequest(260, 4, "/video/clip.3gp"));
    ASSERT_TRUE(info);
    struct stat st {};
    ASSERT_EQ(stat((std::filesystem::path(fs.Root()) / "video/clip.3gp").c_str(), &st), 0);
    EXPECT_EQ(Get32(*info, 24) == static_cast<uint32_t>(st.st_mtime), c.unixTime);
  }
}
