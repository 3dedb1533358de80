#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/cstring.h"
#include "platform/core/profile.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmar-ini-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::u16string File(const char* name, const std::string& bytes) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return CString(p.c_str()).str();
  }
  std::u16string Path(const char* name) { return CString((dir_ / name).string().c_str()).str(); }
  static std::string Slurp(const std::u16string& f) {
    std::ifstream in(CStringA(CString(f)).GetString(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static std::u16string Get(const std::u16string& file, const char16_t* sec, const char16_t* key,
                            const char16_t* def = u"<def>", DWORD size = 256) {
    std::vector<WCHAR> buf(size + 1, u'#');
    GetPrivateProfileStringW(sec, key, def, buf.data(), size, file.c_str());
    return buf.data();
  }
  fs::path dir_;
};

TEST_F(ProfileTest, ReadRulesTable) {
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
  EXPECT_EQ(Get(f, u"APP_SECTION", u"MISSING", nullptr), u"");

  struct IntCase {
    const char16_t* key;
    int def;
    int expected;
  } ints[] = {{u"NUM", 5, -42}, {u"PLUS", 5, 7}, {u"TEXT", 5, 0}, {u"EMPTY", 5, 5}, {u"MISSING", 5, 5}};
  for (const auto& c : ints)
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"APP_SECTION", c.key, c.def, f.c_str())), c.expected);
}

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
  ASSERT_TRUE(WritePrivateProfileStringW(u"SEC", u"KEY ", u" value ", f.c_str()));
  EXPECT_EQ(Slurp(f), "[SEC]\r\nKEY=value\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"sec", u"key", u"v2", f.c_str()));  // same entry
  ASSERT_TRUE(WritePrivateProfileStringW(u"SEC", u"OTHER", u"o", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"NEXT", u"A", u"1", f.c_str()));
  EXPECT_EQ(Slurp(f), "[SEC]\r\nkey=v2\r\nOTHER=o\r\n\r\n[NEXT]\r\nA=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"SEC", u"OTHER", nullptr, f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"NEXT", nullptr, nullptr, f.c_str()));
  EXPECT_EQ(Slurp(f), "[SEC]\r\nkey=v2\r\n\r\n");
  EXPECT_EQ(Get(f, u"SEC", u"KEY"), u"v2");
}

TEST_F(ProfileTest, Utf16FilesStayUtf16AndUtf8StaysUtf8) {
  std::u16string text = u"[S]\r\nNAME=\u4e2d\u6587\r\n";
  std::string bytes = "\xFF\xFE";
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

  auto g = File("u.ini", "[S]\nNAME=\xE4\xB8\xAD\n");
  EXPECT_EQ(Get(g, u"S", u"NAME"), u"\u4e2d");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"X", u"\u00e9", g.c_str()));
  EXPECT_NE(Slurp(g).find("X=\xC3\xA9"), std::string::npos);
}

TEST_F(ProfileTest, WriteReplacesTheFileAtomically) {
  auto f = File("atomic.ini", "[S]\r\nA=1\r\n");
  std::string p = CStringA(CString(f)).GetString();
  struct stat before {};
  ASSERT_EQ(stat(p.c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"B", u"2", f.c_str()));
  struct stat after {};
  ASSERT_EQ(stat(p.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file was renamed over the old one
  for (auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
  // A folder that cannot be written fails cleanly and leaves the file as it was.
  if (geteuid() != 0) {
    chmod(dir_.c_str(), 0500);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"C", u"3", f.c_str()));
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(Get(f, u"S", u"C"), u"<def>");
  }
}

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

TEST_F(ProfileTest, SectionListing) {
  auto f = File("list.ini", "[A]\nx=1\ny=2\n[B]\n");
  WCHAR buf[64];
  DWORD n = GetPrivateProfileSectionNamesW(buf, 64, f.c_str());
  EXPECT_EQ(std::u16string(buf, n), std::u16string(u"A\0B\0", 4));
  n = GetPrivateProfileSectionW(u"a", buf, 64, f.c_str());
  EXPECT_EQ(std::u16string(buf, n), std::u16string(u"x=1\0y=2\0", 8));
}

}  // namespace
