// The file manager's rules without a window: row texts, which phone names
// may become PC names, the PC folder listing and the PC tree's paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/utf.h"
#include "plugins/files/FilesModel.h"
#include "tools/testsupport/TestSupport.h"

using namespace files;

namespace {
std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }
}  // namespace

TEST(FilesModel, SizeAndTypeTexts) {
  const struct {
    uint32_t bytes;
    const char* text;
  } phone[] = {{0, "0 KB"}, {1, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"}, {0xFFFFFFFFu, "4194304 KB"}};
  for (const auto& c : phone) EXPECT_EQ(U8(FormatPhoneSize(c.bytes, u"KB")), c.text) << c.bytes;

  const struct {
    uint64_t bytes;
    const char* text;
  } pc[] = {{0, ""}, {511, ""}, {512, "1 KB"}, {1535, "1 KB"}, {1536, "2 KB"}, {5ull << 30, "5242880 KB"}};
  for (const auto& c : pc) EXPECT_EQ(U8(FormatPcSize(c.bytes)), c.text) << c.bytes;

  const struct {
    const char16_t* name;
    const char* type;
  } types[] = {{u"Song.Mp3", "MP3 File"}, {u"README", " File"}, {u".bashrc", " File"},
               {u"a.tar.gz", "GZ File"},  {u"trailing.", " File"}};
  for (const auto& c : types) EXPECT_EQ(U8(FormatPhoneType(c.name, u"File")), c.type) << U8(c.name);

  EXPECT_EQ(U8(FormatStamp(_MEC_DATE_TIME{2026, 3, 7, 8, 5, 59, 0, 0, 0})), "2026-03-07 08:05");
  EXPECT_EQ(U8(FormatStamp(std::nullopt)), "");
}

TEST(FilesModel, PhoneNamesThatCouldLeaveTheirFolderAreRefused) {
  const struct {
    std::string name;
    bool safe;
  } cases[] = {
      {"photo.jpg", true},      {"Été à Paris.jpg", true}, {"..hidden", true},   {"a..b", true},
      {"", false},              {".", false},              {"..", false},        {"../x", false},
      {"a/b", false},           {"a\\b", false},           {"/etc", false},      {"bad\x01name", false},
      {"tab\tname", false},     {"del\x7f", false},        {"line\nbreak", false}, {"\xff\xfe.jpg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafePhoneName(c.name), c.safe) << c.name;
}

TEST(FilesModel, PcFolderListsFoldersFirstWithoutHiddenNames) {
  velmar::test::TempDir dir("pc");
  dir.Write("b.txt", std::string(600, 'x'));
  dir.Write("a.txt", "");
  dir.Write(".hidden", "x");
  dir.Write("Zeta/inner.txt", "x");
  dir.Write("alpha/inner.txt", "x");
  dir.Write(".git/config", "x");
  std::filesystem::create_symlink(dir.File("gone"), dir.File("dangling"));
  auto entries = ReadPcFolder(dir.path().string() + "/");
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const PcEntry& e : *entries) names.push_back(velmar::Utf16ToUtf8(e.name) + (e.folder ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta/", "alpha/", "a.txt", "b.txt"}));
  EXPECT_EQ((*entries)[3].bytes, 600u);
  EXPECT_EQ((*entries)[3].time.size(), 16u);

  EXPECT_FALSE(ReadPcFolder(dir.File("missing") + "/"));
}

TEST(FilesModel, PcTreePaths) {
  EXPECT_EQ(ParentFolder("/home/u/Music/Live/"), "/home/u/Music/");
  EXPECT_EQ(ParentFolder("/home/"), "/");
  EXPECT_EQ(ParentFolder("/"), "/");

  EXPECT_EQ(PcPathFromChain({u"Live", u"Music", u"/home/u"}), "/home/u/Music/Live/");
  EXPECT_EQ(PcPathFromChain({u"/home/u"}), "/home/u/");
  EXPECT_EQ(PcPathFromChain({u"etc", u"/"}), "/etc/");
  EXPECT_EQ(PcPathFromChain({u"/"}), "/");
  // The root alone, or a chain without a top folder, names no folder.
  EXPECT_EQ(PcPathFromChain({}), "");
  EXPECT_EQ(PcPathFromChain({u"Music", u"Computer"}), "");
  EXPECT_EQ(PcPathFromChain({u"", u"/"}), "");
}
