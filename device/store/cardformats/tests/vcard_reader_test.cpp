#include <gtest/gtest.h>

#include "device/store/cardformats/CardFormats.h"
#include "device/store/cardformats/tests/card_test_util.h"

namespace {

using cardtest::Contact;
using cardtest::Describe;
using cardtest::TempDir;
using cardtest::WriteFile;
using Fields = std::vector<std::string>;

struct ReadResult {
  int32_t result;
  Fields fields;
};

ReadResult ReadText(const std::string& text) {
  TempDir dir;
  std::string path = dir.File("in.vcf");
  WriteFile(path, text);
  TC_PBK_ENTRY entry{};
  ReadResult r{DecodeContactFromVcardFile(path.c_str(), &entry), Describe(entry.pFieldList)};
  free_field_list(entry.pFieldList);
  return r;
}

TEST(VcardReader, WrittenContactReadsBackInReverseOrder) {
  Contact c(MEC_LOCATION_PC, {{1, 0x20, "Doe;John;;;"},
                              {2, 0x2, "13800138000"},
                              {5, 0, "19900102"},
                              {7, 0, "Acme\\\\; Inc;Research"},
                              {6, 0x1, "China;Guangdong;Shenzhen;1 Keji Rd;PO 12;518057;Home"},
                              {3, 0x1, "john@example.com"},
                              {8, 0, "first line\r\nTEL;CELL:999\r\nlast = line"}});
  // A video number: the node builder makes none, but other callers may.
  char video[] = "555";
  TC_PBK_VALUE videoValue{video, 3, 8, 0};
  TC_PBK_FIELD videoNode{"TEL;VIDEO", &videoValue, 0, c.entry.pFieldList->pNext};
  c.entry.pFieldList->pNext = &videoNode;

  TempDir dir;
  std::string path = dir.File("round.vcf");
  ASSERT_EQ(EncodeContactToVcardFile(&c.entry, path.c_str()), 0);
  TC_PBK_ENTRY back{MEC_LOCATION_SIM, nullptr, 77, 5};
  ASSERT_EQ(DecodeContactFromVcardFile(path.c_str(), &back), 0);
  EXPECT_EQ(Describe(back.pFieldList),
            (Fields{"NOTE:first line\r\nTEL;CELL:999\r\nlast = line", "EMAIL;HOME:john@example.com",
                    "ADR;HOME{LABEL=Home|POSTCODE=518057|POSTBOX=PO 12|STREET=1 Keji Rd|CITY=Shenzhen|"
                    "PROVINCE=Guangdong|COUNTRY=China}",
                    "ORG{ORG;UNIT=Research|ORG;NAME=Acme; Inc}", "BDAY:1990/01/02", "TEL;CELL:13800138000", "TEL:555", "N{GIVENNAME=John|FAMILYNAME=Doe}"}));
  // Every written value is marked UTF-8; the rest of the entry is not touched.
  for (const TC_PBK_FIELD* n = back.pFieldList; n; n = n->pNext) EXPECT_EQ(n->pValue->nTextKind, 5);
  EXPECT_EQ(back.eLocation, MEC_LOCATION_SIM);
  EXPECT_EQ(back.uContactId, 77u);
  EXPECT_EQ(back.nModeId, 5);
  c.entry.pFieldList->pNext = videoNode.pNext;
  free_field_list(back.pFieldList);
}

TEST(VcardReader, FilesAndWhatTheyGive) {
  const std::string longLine = "PHOTO;ENCODING=BASE64:" + std::string(1200, 'A');
  struct {
    const char* what;
    std::string text;
    int32_t result;
    Fields fields;
  } cases[] = {
      {"empty file", "", 0, {}},
      {"byte-order mark", "\xEF\xBB\xBF" "BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\n", 1, {}},
      {"blank first line", "\r\nBEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\n", 1, {}},
      {"other first line", "BEGIN:VCALENDAR\r\nTEL:1\r\n", 1, {}},
      {"lower-case begin", "begin:vcard\r\nTEL:1\r\n", 1, {}},
      {"only the first of two contacts",
       "BEGIN:VCARD\r\nN:A;B;\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:C;D;\r\nEND:VCARD\r\n", 0,
       {"N{GIVENNAME=B|FAMILYNAME=A}"}},
      {"no END:VCARD, LF line ends", "BEGIN:VCARD\nTEL;CELL:1\nTEL;HOME:2", 0, {"TEL;HOME:2", "TEL;CELL:1"}},
      {"lower-case names, TYPE= is no parameter", "BEGIN:VCARD\r\ntel;type=cell:123\r\ntel;cell:456\r\n", 0,
       {"TEL;CELL:456", "TEL:123"}},
      {"unknown and unsupported properties leave no trace",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:John Doe\r\nPHOTO;ENCODING=BASE64:AAAA\r\nX-GROUP:friends\r\n"
       "X-QEV-MOBILE-INDEX:3\r\nTEL;X-CUSTOM;CELL:1\r\nEND:VCARD\r\n",
       0, {"TEL;CELL:1"}},
      {"lines without a colon or a value are dropped",
       "BEGIN:VCARD\r\nTEL;CELL\r\n AAAABBBB\r\nTEL;CELL:\r\nNOTE:\r\nTEL:7\r\n", 0, {"TEL:7"}},
      {"quoted-printable name over two lines",
       "BEGIN:VCARD\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=9F=D0=B5=D1=82=D1=80=D0=BE=D0=B2;=D0=98=\r\n"
       "=D0=B2=D0=B0=D0=BD;;;\r\nTEL:1\r\nEND:VCARD\r\n",
       0,
       {"TEL:1", "N{GIVENNAME=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD|FAMILYNAME="
                 "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2}"}},
      {"quoted-printable ending at the end of the file",
       "BEGIN:VCARD\r\nTEL:1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:abc=\r\ndef=", 0, {"NOTE:abcdef", "TEL:1"}},
      {"quoted-printable that decodes to nothing is still a field",
       "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:=\r\n\r\nEND:VCARD\r\n", 0, {"NOTE:"}},
      {"lower-case hex digits", "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=3db=3D\r\n", 0,
       {"NOTE:a=b="}},
      {"an over-long line is skipped, the fields after it are read",
       "BEGIN:VCARD\r\nTEL;CELL:1\r\n" + longLine + "\r\nTEL;HOME:2\r\nEND:VCARD\r\n", 0,
       {"TEL;HOME:2", "TEL;CELL:1"}},
      {"a line of 999 characters is read", "BEGIN:VCARD\r\nNOTE:" + std::string(994, 'n') + "\r\n", 0,
       {"NOTE:" + std::string(994, 'n')}},
      {"a line of 1000 characters is not", "BEGIN:VCARD\r\nNOTE:" + std::string(995, 'n') + "\r\nTEL:1\r\n", 0,
       {"TEL:1"}},
      {"an organisation with the standard single-backslash escape",
       "BEGIN:VCARD\r\nORG:Smith\\; Jones;Sales\r\nORG:Ours\\\\; Too;Unit\r\n", 0,
       {"ORG{ORG;UNIT=Unit|ORG;NAME=Ours; Too}", "ORG{ORG;UNIT=Sales|ORG;NAME=Smith; Jones}"}},
      {"an address by position, country first",
       "BEGIN:VCARD\r\nADR;WORK:;;100 Waters Edge;Baytown;LA;30314;USA\r\n", 0,
       {"ADR;WORK{LABEL=USA|POSTCODE=30314|POSTBOX=LA|STREET=Baytown|CITY=100 Waters Edge}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadResult r = ReadText(c.text);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.fields, c.fields);
  }
}

TEST(VcardReader, CharsetBitReachesTheNodeBuilder) {
  TempDir dir;
  std::string path = dir.File("qp.vcf");
  WriteFile(path, "BEGIN:VCARD\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Doe;J=\r\nohn;\r\nTEL:1\r\n");
  TC_PBK_ENTRY entry{};
  ASSERT_EQ(DecodeContactFromVcardFile(path.c_str(), &entry), 0);
  ASSERT_NE(entry.pFieldList, nullptr);
  EXPECT_EQ(entry.pFieldList->pValue->nTextKind, 8);  // TEL
  const TC_PBK_FIELD* name = entry.pFieldList->pNext;
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->pValue->nTextKind, 5);
  EXPECT_EQ(Describe(name).front(), "N{GIVENNAME=John|FAMILYNAME=Doe}");
  free_field_list(entry.pFieldList);
}

TEST(VcardReader, RefusesWhatItCannotRead) {
  TempDir dir;
  TC_PBK_ENTRY entry{};
  std::string path = dir.File("a.vcf");
  WriteFile(path, "BEGIN:VCARD\r\nTEL:1\r\n");
  EXPECT_EQ(DecodeContactFromVcardFile(nullptr, &entry), 1);
  EXPECT_EQ(DecodeContactFromVcardFile(path.c_str(), nullptr), 1);
  EXPECT_EQ(DecodeContactFromVcardFile(dir.File("missing.vcf").c_str(), &entry), 1);
  EXPECT_EQ(DecodeContactFromVcardFile(dir.path().string().c_str(), &entry), 1);
  EXPECT_EQ(entry.pFieldList, nullptr);
}

TEST(VcardReader, ListTheEntryHeldIsReleasedWhenReplaced) {
  TempDir dir;
  std::string path = dir.File("a.vcf");
  WriteFile(path, "BEGIN:VCARD\r\nTEL:1\r\n");
  Contact c(MEC_LOCATION_PC, {{1, 0, "Old;Name;"}, {2, 0, "0"}});
  ASSERT_EQ(DecodeContactFromVcardFile(path.c_str(), &c.entry), 0);
  EXPECT_EQ(Describe(c.entry.pFieldList), (Fields{"TEL:1"}));  // LeakSanitizer checks the old list
  // A file without fields leaves the list as it was.
  WriteFile(path, "BEGIN:VCARD\r\nEND:VCARD\r\n");
  ASSERT_EQ(DecodeContactFromVcardFile(path.c_str(), &c.entry), 0);
  EXPECT_EQ(Describe(c.entry.pFieldList), (Fields{"TEL:1"}));
}

}  // namespace
