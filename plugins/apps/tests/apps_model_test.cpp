// The package list's rules without a window: reading the phone's package
// file, the details, the pull, the search, the counts and the row texts.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/paths.h"
#include "plugins/apps/AppsModel.h"
#include "plugins/apps/tests/FakeDevice.h"
#include "tools/testsupport/TestSupport.h"

using namespace apps;
using apps::test::FakeDevice;
using apps::test::PackageFile;

namespace {

// A null system or flags leaves that attribute out altogether. The name goes into the XML
// unescaped, so it must not hold quotes, ampersands or angle brackets.
std::string Element(const std::string& name, const char* system, const char* flags) {
  std::string e = "<package name=\"" + name + "\" codePath=\"/data/app/" + name + ".apk\" version=\"1\"";
  if (system) e += std::string(" system=\"") + system + "\"";
  if (flags) e += std::string(" flags=\"") + flags + "\"";
  return e + " />";
}

class AppsModelTest : public ::testing::Test {
 protected:
  // Every call uses the same file name, so a path returned earlier names the latest content, not
  // its own.
  std::string Write(const std::string& content) {
    const std::string path = folder_.File("packages.xml");
    velmar::test::WriteFile(path, content);
    return path;
  }
  velmar::test::TempDir folder_;
  // The parser and the pull take no phone as an argument and yet are answered by this one, so it
  // has to exist while they run.
  FakeDevice phone_;
};

// Leaves isSystem at its default, which the tests below count as installed. The size of 2048 is
// what RowsAndCounts expects as "2.00 KB".
ApkRecord Installed(const char16_t* name, const char16_t* date = u"2012-05-06") {
  ApkRecord r;
  r.name = name;
  r.codePath = std::u16string(u"/data/app/") + name + u"-1.apk";
  r.version = u"7";
  r.size = 2048;
  r.dateText = date;
  r.detailText = u"12:34";
  return r;
}

// Has no date, detail or size. Its path holds "/system/app", which lets the search test show that
// a system record's path is not searched.
ApkRecord System(const char16_t* name) {
  ApkRecord r;
  r.name = name;
  r.codePath = u"/system/app/X.apk";
  r.version = u"10";
  r.isSystem = 1;
  return r;
}

}  // namespace

// "system" must say "true"; "flags" is a number whose lowest bit marks a
// system package (3 and 0x1 too, which a comparison of texts missed).
TEST_F(AppsModelTest, SystemAndFlagsAttributes) {
  // Four values by four give 16 elements, a null standing for a missing attribute. 13 of them are
  // system packages: four through "true" and nine through a flag alone. "True" does not count, as
  // case matters.
  const char* systems[] = {"true", "false", "True", nullptr};
  const char* flags[] = {"1", "3", "0x1", nullptr};
  std::vector<std::string> elements;
  std::vector<uint8_t> want;
  for (const char* s : systems)
    for (const char* f : flags) {
      elements.push_back(Element("p" + std::to_string(elements.size()), s, f));
      // The whole condition before the question mark decides. A flag counts here by its mere
      // presence, because each number in the table is odd; an even one added there would need its
      // lowest bit tested here.
      want.push_back((s && std::strcmp(s, "true") == 0) || f ? 1 : 0);
    }
  ApkList list;
  ASSERT_TRUE(ParsePackageList(Write(PackageFile(elements)), list));
  ASSERT_EQ(list.size(), want.size());
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].isSystem, want[i]) << elements[i];
  // 8388609 is 8388608 + 1, so the lowest bit is set among others. 262144 is a power of two with
  // that bit clear, and "x1" does not start as a number.
  EXPECT_TRUE(IsSystemAttributes("", "8388609"));
  EXPECT_FALSE(IsSystemAttributes("", "262144"));
  EXPECT_FALSE(IsSystemAttributes("", "x1"));
}

TEST_F(AppsModelTest, PackageElementsAndTheirDetails) {
  // The phone looks details up by the full path, so the blank in it must survive the parsing for
  // the size and date to be found.
  phone_.details[u"/data/app/a b.apk"] = {24576, u"2012-05-06", u"12:34"};
  const std::string xml = PackageFile({
      "<last-platform-version internal=\"10\" />",
      "<package name=\"com.a\" codePath=\"/data/app/a b.apk\" version=\"3\" flags=\"0\"><sigs><package name=\"nested\"/></sigs></package>",
      "<package codePath=\"/data/app/none.apk\" />",
      "<package name=\"com.sys\" codePath=\"/system/app/S.apk\" system=\"true\" />",
      "<shared-user name=\"x\"><package name=\"inside\" /></shared-user>",
  });
  ApkList list;
  ASSERT_TRUE(ParsePackageList(Write(xml), list));
  ASSERT_EQ(list.size(), 3u) << "nested package elements are no packages";
  EXPECT_EQ(list[0].name, u"com.a");
  EXPECT_EQ(list[0].version, u"3");
  EXPECT_EQ(list[0].size, 24576);
  EXPECT_EQ(list[0].dateText, u"2012-05-06");
  EXPECT_EQ(list[0].detailText, u"12:34");
  EXPECT_EQ(list[1].name, u"") << "a missing attribute reads as empty";
  EXPECT_EQ(list[1].version, u"");
  EXPECT_EQ(list[1].size, 0) << "no details: size 0";
  EXPECT_EQ(list[1].dateText, u"");
  EXPECT_EQ(list[2].isSystem, 1);
  // The phone is asked in file order, once for each package that is not a system one, even when
  // its name is missing.
  EXPECT_EQ(phone_.queried, (std::vector<std::u16string>{u"/data/app/a b.apk", u"/data/app/none.apk"}))
      << "system packages are not asked for";
}

TEST_F(AppsModelTest, FilesThatAreNoPackageList) {
  const std::string cases[] = {
      "<packages><package name=\"a\" codePath=\"/a\"><sigs",  // breaks off
      "<?xml version=\"1.0\"?>",                              // no root
      "<packages/><packages/>",                               // two roots
      "",
  };
  for (const std::string& c : cases) {
    ApkList list;
    EXPECT_FALSE(ParsePackageList(Write(c), list)) << c;
    // The first case holds a whole package start tag before it breaks off, so a package already
    // read must not stay in the list when the parse fails.
    EXPECT_TRUE(list.empty()) << c;
  }
  ApkList list;
  // A file that was never written fails like a malformed one.
  EXPECT_FALSE(ParsePackageList(folder_.File("none.xml"), list));
}

TEST_F(AppsModelTest, DetailsRecordFields) {
  struct Case {
    const char* size;
    int32_t want;
  };
  // Leading blanks are skipped and the sign is kept. Text without digits gives 0, and a number too
  // large for 32 bits stops at INT32_MAX instead of wrapping round.
  const Case cases[] = {{"12345", 12345}, {"  -5", -5}, {"abc", 0}, {"", 0}, {"99999999999", INT32_MAX}};
  for (const Case& c : cases) {
    // The record is a row of fixed-width fields, and the zero fill ends each text copied in.
    // Fields 3, 4 and 5 hold the size, date and detail.
    char record[kDetailsRecordSize] = {};
    std::strcpy(record + 3 * kDetailsFieldSize, c.size);
    std::strcpy(record + 4 * kDetailsFieldSize, "2012-05-06");
    std::strcpy(record + 5 * kDetailsFieldSize, "12:34");
    // Puts non-zero bytes behind the last field that is read; the detail must still come out as
    // "12:34" with nothing of them attached.
    std::memset(record + 6 * kDetailsFieldSize, 'n', 100);
    const ApkDetails d = DetailsFromRecord(record);
    EXPECT_EQ(d.size, c.want) << c.size;
    EXPECT_EQ(d.date, u"2012-05-06");
    EXPECT_EQ(d.detail, u"12:34");
  }
}

// Every pull starts from an empty list: a failed one after a good one shows
// nothing of the old packages, and says why.
TEST_F(AppsModelTest, PullReplacesTheListWhole) {
  AppList list;
  // With false the phone is not asked, even though the list is still empty.
  EXPECT_EQ(PullPackageList(list, false), PullResult::kKept);
  EXPECT_EQ(phone_.Pulls(), 0);
  phone_.files["/data/system/packages.xml"] = PackageFile({Element("com.a", nullptr, "0"), Element("com.s", "true", nullptr)});
  EXPECT_EQ(PullPackageList(list, true), PullResult::kPulled);
  // The size counts system packages too, unlike the installed count.
  EXPECT_EQ(list.Size(), 2u);
  EXPECT_TRUE(velmar::test::ReadFile(velmar::TempFolder() + "/packages_info.xml").find("com.a") != std::string::npos)
      << "the copy is in the user's own temporary folder";
  EXPECT_FALSE(velmar::FileExists(velmar::ProgramFolder() + "/packages_info.xml"));
  // The phone could still hand out its file here, but without the forced pull the two records
  // stay.
  EXPECT_EQ(PullPackageList(list, false), PullResult::kKept);
  EXPECT_EQ(list.Size(), 2u);

  // This file arrives but breaks off, which is told apart from one that does not arrive at all.
  // Only this failure meets a filled list, so it is the one that shows the old records being
  // dropped.
  phone_.files["/data/system/packages.xml"] = "<packages>";
  EXPECT_EQ(PullPackageList(list, true), PullResult::kNotAList);
  EXPECT_EQ(list.Size(), 0u);
  phone_.files.clear();
  EXPECT_EQ(PullPackageList(list, true), PullResult::kNotPulled);
  EXPECT_EQ(list.Size(), 0u);
}

TEST(AppsRules, DatesAndSizes) {
  struct Date {
    const char16_t* in;
    const char16_t* out;
  };
  // Dashes, slashes and dots all separate, single digits are padded to two, and outer blanks go:
  // 2012.5.6 becomes 06-05-2012. Text that is no such date comes back unchanged.
  const Date dates[] = {
      {u"2012-05-06", u"06-05-2012"}, {u"2012/05/06", u"06-05-2012"}, {u"2012.5.6", u"06-05-2012"},
      {u" 2019-11-30 ", u"30-11-2019"}, {u"", u""}, {u"Jan 5", u"Jan 5"},
  };
  for (const Date& d : dates) EXPECT_EQ(FormatApkDate(d.in), d.out) << velmar::Utf16ToUtf8(d.in);
  struct Size {
    int32_t in;
    const char16_t* out;
  };
  // The unit changes at exactly 1024 and 1048576. 1047552 is 1023 * 1024 and so still shows in KB,
  // while 1025 / 1024 is about 1.001 and shows as 1.00.
  const Size sizes[] = {{0, u"0.00 B"},       {1023, u"1023.00 B"},      {1024, u"1.00 KB"},     {1025, u"1.00 KB"},
                        {1047552, u"1023.00 KB"}, {1048576, u"1.00 MB"}, {1048577, u"1.00 MB"}, {3145728, u"3.00 MB"}};
  for (const Size& s : sizes) EXPECT_EQ(FormatApkSize(s.in), s.out) << s.in;
  EXPECT_TRUE(IsDayFirst(u"ddmmyyyy"));
  EXPECT_TRUE(IsDayFirst(u"DDMMYYYY"));
  EXPECT_FALSE(IsDayFirst(u"YYYYMMDD"));
  EXPECT_FALSE(IsDayFirst(u""));
}

TEST(AppsRules, SearchIsCaseSensitiveAndSystemRecordsMatchOnNameAndVersion) {
  const ApkRecord app = Installed(u"com.example.notes");
  const ApkRecord sys = System(u"com.android.phone");
  struct Case {
    const char16_t* search;
    bool app, sys;
  };
  // The search text may stand anywhere in a field. For an installed record the date, detail and
  // path are searched as well as the name. "10" finds the system record by its version, and
  // "/system/app" finds nothing although that record's path contains it.
  const Case cases[] = {
      {u"", true, true},          {u"notes", true, false},     {u"Notes", false, false},
      {u"2012-05", true, false},  {u"12:34", true, false},     {u"/data/app", true, false},
      {u"/system/app", false, false}, {u"10", false, true},    {u"com.", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesSearch(app, c.search), c.app) << velmar::Utf16ToUtf8(c.search);
    EXPECT_EQ(MatchesSearch(sys, c.search), c.sys) << velmar::Utf16ToUtf8(c.search);
  }
}

// The phone application's own package is never listed, whatever the search,
// and the installed count is what the list shows.
TEST(AppsRules, RowsAndCounts) {
  ApkList list = {Installed(u"com.example.notes"), Installed(u"qev.com.duduzu"), System(u"com.android.phone"),
                  Installed(u"com.example.mail", u"")};
  for (const char16_t* search : {u"", u"qev", u"duduzu"}) {
    // "qev" and "duduzu" both occur in the hidden name, so the search alone would let it through;
    // the exclusion has to work apart from the search.
    for (const Row& row : InstalledRows(list, search, false)) EXPECT_NE(row[0], u"qev.com.duduzu");
  }
  // The last argument turns the date day first; with false it stays as stored, as checked below.
  // Four records leave two rows once the system one and the hidden one are gone.
  const std::vector<Row> rows = InstalledRows(list, u"", true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Row{u"com.example.notes", u"7", u"06-05-2012", u"2.00 KB", u"/data/app/com.example.notes-1.apk"}));
  EXPECT_EQ(rows[1][2], u"") << "no date: nothing shown";
  EXPECT_EQ(InstalledRows(list, u"", false)[0][2], u"2012-05-06");
  EXPECT_EQ(SystemRows(list, u""), (std::vector<Row>{{u"com.android.phone", u"10"}}));

  struct Counts {
    ApkList list;
    int system, installed;
  };
  // The first list has four records: less one system and one hidden package, two are installed.
  // The hidden package is taken off only where it is present, as the second list shows: 2 - 1 = 1,
  // not 0.
  const Counts counts[] = {
      {list, 1, 2},
      {{Installed(u"com.example.notes"), System(u"a")}, 1, 1},  // without the hidden package
      {{System(u"a"), System(u"b")}, 2, 0},                     // only system packages: 0, not -1
      {{}, 0, 0},
  };
  for (const Counts& c : counts) {
    EXPECT_EQ(CountSystemApps(c.list), c.system);
    EXPECT_EQ(CountInstalledApps(c.list), c.installed);
  }
}
