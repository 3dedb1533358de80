// Every vCard file of the outside corpus, one test each: read without a crash
// (under the sanitizers), nodes well formed, and what we write of it reads back
// to the same fields. A few files also have a small golden of names and numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "tools/testsupport/Corpus.h"
#include "tools/testsupport/TestSupport.h"
#include "device/types/CardFormats.h"
#include "device/store/cardformats/tests/card_test_util.h"

namespace {

using cardtest::Describe;
using Fields = std::vector<std::string>;

const std::filesystem::path kCorpus = velmar::test::CorpusDir().string() + "/vcard";

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(kCorpus, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".vcf")
      files.push_back(std::filesystem::relative(it->path(), kCorpus).generic_string());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) files.push_back("missing");  // shows up as a skipped test
  return files;
}

// Files whose first line is not exactly "BEGIN:VCARD" (the match is case-sensitive).
const std::set<std::string> kRefused = {"aosp/v21_invalid_comment_line.vcf"};

// Names and numbers as read (list order: last line first).
const std::map<std::string, Fields> kNamesAndNumbers = {
    {"aosp/v21_simple_1.vcf", {"N{GIVENNAME=Roid|FAMILYNAME=Ando}"}},
    // "Laurent;Yves" without a closing ";" keeps both names.
    {"gammu/se-1.vcf",
     {"N{GIVENNAME=Yves|FAMILYNAME=Laurent}", "TEL;HOME:+33476629472", "TEL;WORK:+33476514460", "TEL;CELL:+33608270080",
      "TEL;FAX:+33476635611", "TEL:+33950326470"}},
    {"gammu/quoted-printable-new-line.vcf",
     {"N{GIVENNAME=\xD0\x9F\xD0\x9E\xD0\xA0\xD0\x9A\xD0\xA1|FAMILYNAME=- PRIMA}", "TEL;CELL:+222222222222"}},
    // WORK;VOICE and HOME;VOICE keep WORK and HOME; VIDEO selects no name of its own.
    {"aosp/v21_complicated.vcf",
     {"N{GIVENNAME=Forrest|FAMILYNAME=Gump}", "TEL;WORK:(111) 555-1212", "TEL;HOME:(404) 555-1212", "TEL;CELL:0311111111",
      "TEL:0322222222", "TEL;VOICE:0333333333"}},
    // A number folded over two lines.
    {"gammu/line-continuation.vcf", {"N{GIVENNAME=Nikdovic|FAMILYNAME=Nikdo}", "TEL;WORK:55554444"}},
    // Types beside PREF, and as TYPE= in either case.
    {"gammu/types.vcf",
     {"N{GIVENNAME=Nikdovic|FAMILYNAME= Nikdo}", "TEL;CELL:444444444", "TEL;CELL:333333333", "TEL;CELL:132456",
      "TEL;WORK:555555555", "TEL;WORK:97897987"}},
    {"gammu/type_lowercase.vcf",
     {"N{GIVENNAME=LUCAS|FAMILYNAME=VIEITES FARINA}", "TEL:+349869999", "TEL;FAX:+349869998", "TEL;CELL:+34669499997"}},
    // CR CR LF line ends (iOS 6.1.3); CELL beside VOICE and PREF.
    {"aosp/v30_ios_613_multiline.vcf", {"N{GIVENNAME=Bob|FAMILYNAME=Smith}", "TEL;CELL:(650) 555-1212"}},
    // Quoted charsets and a TYPE= list.
    {"gammu/evolution.vcf", {"TEL;OTHER:1300135540"}},
    // Backslash-escaped ";" stays inside its name part.
    {"aosp/v21_backslash.vcf", {"N{GIVENNAME=A;B\\;C\\\\;}"}},
    // Cards nested in a card are passed over, their names and ends too.
    {"aosp/v21_nest.vcf", {"N{GIVENNAME=parent}", "TEL:1"}},
    // A name in Shift_JIS.
    {"aosp/v21_japanese_1.vcf",
     {"N{FAMILYNAME=\xE5\xAE\x89\xE8\x97\xA4\xE3\x83\xAD\xE3\x82\xA4\xE3\x83\x89}", "TEL;VOICE:0300000000"}},
};

Fields NamesAndNumbers(const TC_PBK_FIELD* list) {
  Fields out;
  for (const std::string& f : Describe(list))
    if (f.rfind("N{", 0) == 0 || f.rfind("TEL", 0) == 0) out.push_back(f);
  return out;
}

void ExpectWellFormed(const TC_PBK_FIELD* list, bool child) {
  for (const TC_PBK_FIELD* n = list; n; n = n->pNext) {
    ASSERT_NE(n->pszName, nullptr);
    ASSERT_NE(n->pValue, nullptr);
    if (n->bComposite) {
      EXPECT_FALSE(child);
      EXPECT_EQ(n->pValue->nLength, 16);
      ExpectWellFormed(static_cast<const TC_PBK_FIELD*>(n->pValue->pData), true);
    } else {
      ASSERT_NE(n->pValue->pData, nullptr);
      EXPECT_EQ(static_cast<size_t>(n->pValue->nLength),
                std::char_traits<char>::length(static_cast<const char*>(n->pValue->pData)));
    }
  }
}

class VcardCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(VcardCorpus, ReadsAndWritesBack) {
  if (auto why = velmar::test::CorpusMissing("vcard")) GTEST_SKIP() << *why;
  const std::string& name = GetParam();
  std::string path = (kCorpus / name).string();
  PbkEntryHolder entryHolder;
  TC_PBK_ENTRY& entry = entryHolder.entry;
  int32_t result = DecodeContactFromVcardFile(path.c_str(), &entry);
  EXPECT_EQ(result, kRefused.count(name) ? 1 : 0);
  ExpectWellFormed(entry.pFieldList, false);
  if (auto it = kNamesAndNumbers.find(name); it != kNamesAndNumbers.end()) {
    EXPECT_EQ(NamesAndNumbers(entry.pFieldList), it->second);
  }

  // Written as a PC contact and read back twice, the fields settle: the second
  // reading gives the first one's fields, in their order.
  cardtest::TempDir dir;
  std::string first = dir.File("first.vcf"), second = dir.File("second.vcf");
  ASSERT_EQ(EncodeContactToVcardFile(&entry, first.c_str()), 0);
  PbkEntryHolder onceHolder, twiceHolder;
  TC_PBK_ENTRY& once = onceHolder.entry;
  TC_PBK_ENTRY& twice = twiceHolder.entry;
  ASSERT_EQ(DecodeContactFromVcardFile(first.c_str(), &once), 0);
  ASSERT_EQ(EncodeContactToVcardFile(&once, second.c_str()), 0);
  ASSERT_EQ(DecodeContactFromVcardFile(second.c_str(), &twice), 0);
  EXPECT_EQ(Describe(once.pFieldList), Describe(twice.pFieldList));
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(File, VcardCorpus, ::testing::ValuesIn(CorpusFiles()), TestName);

TEST(VcardCorpusFolder, HoldsTheFiles) {
  if (auto why = velmar::test::CorpusMissing("vcard")) GTEST_SKIP() << *why;
  auto files = CorpusFiles();
  EXPECT_GE(files.size(), 50u);
  for (const auto& [name, fields] : kNamesAndNumbers)
    EXPECT_TRUE(std::find(files.begin(), files.end(), name) != files.end()) << name;
}

}  // namespace
