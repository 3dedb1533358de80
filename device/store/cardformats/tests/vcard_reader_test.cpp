/*
 * Runs vCard text and files through DecodeContactFromVcardFile and compares the field list it
 * builds, flattened to strings by Describe, with the expected one. The largest part is a table of
 * small cards that go through ReadText, which puts each into a temporary file because the decoder
 * takes a path. Other tests call the decoder directly where they need the entry itself: its text
 * kinds, the members a read leaves alone, or a list it already held. The comparisons are ordered,
 * and the expected fields stand in the order of their lines in the file, so a change of list order
 * counts as a failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tools/testsupport/TestSupport.h"
#include "device/types/CardFormats.h"
#include "device/store/cardformats/tests/card_test_util.h"

namespace {

using cardtest::Contact;
using cardtest::Describe;
using cardtest::TempDir;
using cardtest::WriteFile;
using Fields = std::vector<std::string>;

// A result of 0 means the file was read, even if it gave no fields, as an empty file does; 1 means
// it was refused.
struct ReadResult {
  int32_t result;
  Fields fields;
};

// Reads `text` into a fresh entry. The returned strings are copies, so they stay valid after the
// entry and its list are gone.
ReadResult ReadText(const std::string& text) {
  TempDir dir;
  std::string path = dir.File("in.vcf");
  WriteFile(path, text);
  PbkEntryHolder entryHolder;
  TC_PBK_ENTRY& entry = entryHolder.entry;
  // The braces matter: a braced list is evaluated from left to right, so the decoder has filled
  // the entry before Describe walks its list. As arguments of an ordinary function call the two
  // could run in either order.
  ReadResult r{DecodeContactFromVcardFile(path.c_str(), &entry), Describe(entry.pFieldList)};
  return r;
}

// Writer and reader against each other: what comes back is the written list in the same order,
// apart from the forms the file gives it. The birthday 19900102 returns as 1990/01/02, and
// TEL;VIDEO returns as plain TEL, because the reader has no name for VIDEO.
TEST(VcardReader, WrittenContactReadsBackInItsOrder) {
  // Each triple is a field id, its kind bits and its text; 0x2 makes the number a CELL one and 0x1
  // makes the address and the e-mail HOME. The note holds a line that looks like a property. It
  // must come back inside the note, not as a second TEL;CELL field.
  Contact c(MEC_LOCATION_PC, {{1, 0x20, "Doe;John;;;"},
                              {2, 0x2, "13800138000"},
                              {5, 0, "19900102"},
                              {7, 0, "Acme\\\\; Inc;Research"},
                              {6, 0x1, "China;Guangdong;Shenzhen;1 Keji Rd;PO 12;518057;Home"},
                              {3, 0x1, "john@example.com"},
                              {8, 0, "first line\r\nTEL;CELL:999\r\nlast = line"}});
  // A video number: the node builder makes none, but other callers may.
  char video[] = "555";
  // The 3 is the length of "555". Value and node both live on the stack, so nothing may free them.
  TC_PBK_VALUE videoValue{video, 3, 8, 0};
  TC_PBK_FIELD videoNode{"TEL;VIDEO", &videoValue, 0, c.entry.pFieldList->pNext};
  c.entry.pFieldList->pNext = &videoNode;
  // The node is the test's own: out of the list again before the list is freed.
  struct Unlink {
    // Declared after `c`, so it is destroyed before `c`, also when an ASSERT below returns early.
    // It links the first node straight to the one that followed it before the video node was put
    // in.
    TC_PBK_FIELD* head;
    TC_PBK_FIELD* rest;
    ~Unlink() { head->pNext = rest; }
  } unlink{c.entry.pFieldList, videoNode.pNext};

  TempDir dir;
  std::string path = dir.File("round.vcf");
  ASSERT_EQ(EncodeContactToVcardFile(&c.entry, path.c_str()), 0);
  // The entry starts with a location other than the written contact's, and with an id and a mode
  // of its own, so a decoder that reset or copied any of the three would be caught by the checks
  // at the end.
  PbkEntryHolder backHolder(MEC_LOCATION_SIM);
  TC_PBK_ENTRY& back = backHolder.entry;
  back.uContactId = 77;
  back.nModeId = 5;
  ASSERT_EQ(DecodeContactFromVcardFile(path.c_str(), &back), 0);
  EXPECT_EQ(Describe(back.pFieldList),
            (Fields{"N{GIVENNAME=John|FAMILYNAME=Doe}", "TEL:555", "TEL;CELL:13800138000", "BDAY:1990/01/02",
                    "ORG{ORG;UNIT=Research|ORG;NAME=Acme; Inc}",
                    "ADR;HOME{LABEL=Home|POSTCODE=518057|POSTBOX=PO 12|STREET=1 Keji Rd|CITY=Shenzhen|"
                    "PROVINCE=Guangdong|COUNTRY=China}",
                    "EMAIL;HOME:john@example.com", "NOTE:first line\r\nTEL;CELL:999\r\nlast = line"}));
  // Every written value is marked UTF-8; the rest of the entry is not touched.
  for (const TC_PBK_FIELD* n = back.pFieldList; n; n = n->pNext) EXPECT_EQ(n->pValue->nTextKind, 5);
  EXPECT_EQ(back.eLocation, MEC_LOCATION_SIM);
  EXPECT_EQ(back.uContactId, 77u);
  EXPECT_EQ(back.nModeId, 5);
}

// Each row is a whole file. The length limit counts the characters of one line without its line
// end: "NOTE:" is 5, so 994 more make 999 and are read, while 995 make 1000 and the line is
// dropped. A dropped line costs only its own field; the reader goes on with the next line.
TEST(VcardReader, FilesAndWhatTheyGive) {
  // 22 characters of property name and parameters plus 1200 of data, well past the limit for one
  // line.
  const std::string longLine = "PHOTO;ENCODING=BASE64:" + std::string(1200, 'A');
  struct {
    const char* what;
    // Some literals below are split after a hex escape, since such an escape takes in every hex
    // digit that follows it: without the split, the B of BEGIN would become part of \xBF.
    std::string text;
    // 1 where the first line is not exactly BEGIN:VCARD, be it for a byte-order mark, a blank line
    // or lower case. A missing END:VCARD is no reason to refuse.
    int32_t result;
    // Parts of a compound field stand in the order of its child list, not of the file: "N:A;B;"
    // gives GIVENNAME=B before FAMILYNAME=A.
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
      {"no END:VCARD, LF line ends", "BEGIN:VCARD\nTEL;CELL:1\nTEL;HOME:2", 0, {"TEL;CELL:1", "TEL;HOME:2"}},
      {"lower-case names and TYPE=", "BEGIN:VCARD\r\ntel;type=cell:123\r\ntel;cell:456\r\n", 0,
       {"TEL;CELL:123", "TEL;CELL:456"}},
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
       {"N{GIVENNAME=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD|FAMILYNAME="
                 "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2}", "TEL:1"}},
      {"quoted-printable ending at the end of the file",
       "BEGIN:VCARD\r\nTEL:1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:abc=\r\ndef=", 0, {"TEL:1", "NOTE:abcdef"}},
      {"quoted-printable that decodes to nothing is still a field",
       "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:=\r\n\r\nEND:VCARD\r\n", 0, {"NOTE:"}},
      {"lower-case hex digits", "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=3db=3D\r\n", 0,
       {"NOTE:a=b="}},
      {"an over-long line is skipped, the fields after it are read",
       "BEGIN:VCARD\r\nTEL;CELL:1\r\n" + longLine + "\r\nTEL;HOME:2\r\nEND:VCARD\r\n", 0,
       {"TEL;CELL:1", "TEL;HOME:2"}},
      {"a line of 999 characters is read", "BEGIN:VCARD\r\nNOTE:" + std::string(994, 'n') + "\r\n", 0,
       {"NOTE:" + std::string(994, 'n')}},
      {"a line of 1000 characters is not", "BEGIN:VCARD\r\nNOTE:" + std::string(995, 'n') + "\r\nTEL:1\r\n", 0,
       {"TEL:1"}},
      {"an organisation with the standard single-backslash escape",
       "BEGIN:VCARD\r\nORG:Smith\\; Jones;Sales\r\nORG:Ours\\\\; Too;Unit\r\n", 0,
       {"ORG{ORG;UNIT=Sales|ORG;NAME=Smith; Jones}", "ORG{ORG;UNIT=Unit|ORG;NAME=Ours; Too}"}},
      // Forms other programs write.
      {"a name without the closing ;", "BEGIN:VCARD\r\nN:Laurent;Yves\r\n", 0,
       {"N{GIVENNAME=Yves|FAMILYNAME=Laurent}"}},
      {"a one-part name is the given name", "BEGIN:VCARD\r\nN:Cher\r\n", 0, {"N{GIVENNAME=Cher}"}},
      {"an escaped ; inside name parts", "BEGIN:VCARD\r\nN:Smith\\; Jones;Ann\\;Marie;;;\r\n", 0,
       {"N{GIVENNAME=Ann;Marie|FAMILYNAME=Smith; Jones}"}},
      {"CR CR LF line ends", "BEGIN:VCARD\r\r\nN:Doe;John;;;\r\r\nTEL;CELL:123\r\r\nEND:VCARD\r\r\n", 0,
       {"N{GIVENNAME=John|FAMILYNAME=Doe}", "TEL;CELL:123"}},
      {"folded lines", "BEGIN:VCARD\r\nTEL;CELL:5555\r\n 4444\r\nNOTE:a long\r\n  note\r\n\tgoes on\r\nTEL:1\r\n", 0,
       {"TEL;CELL:55554444", "NOTE:a long notegoes on", "TEL:1"}},
      {"folded parameters", "BEGIN:VCARD\r\nTEL;WORK\r\n ;FAX:77\r\n", 0, {"TEL;FAX;WORK:77"}},
      {"vCard 3.0 escapes a line break and a comma",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:one\\ntwo\\Nthree\\, and a \\\\n\r\nTEL;TYPE=CELL:1\r\nEND:VCARD\r\n", 0,
       {"NOTE:one\r\ntwo\r\nthree, and a \\\\n", "TEL;CELL:1"}},
      {"vCard 2.1 has no such escapes", "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:C:\\new\\, x\r\n", 0,
       {"NOTE:C:\\new\\, x"}},
      {"a value that starts on the next line", "BEGIN:VCARD\r\nNOTE:\r\n text\r\n", 0, {"NOTE:text"}},
      {"a soft line break keeps the blank that starts the next line",
       "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Now's the time =\r\nfor all=\r\n to the aid\r\nTEL:1\r\n", 0,
       {"NOTE:Now's the time for all to the aid", "TEL:1"}},
      {"number types in any order, case and spelling",
       "BEGIN:VCARD\r\nTEL;PREF;CELL:1\r\nTEL;CELL;VOICE:2\r\nTEL;WORK;VOICE:3\r\nTEL;TYPE=cell:4\r\n"
       "TEL;TYPE=WORK,VOICE:5\r\ntel;voice;Home:6\r\nTEL;type=HOME;type=PREF:7\r\nTEL;TYPE=\"FAX,work\":8\r\n"
       "TEL;PREF:9\r\nTEL;VOICE;PREF:10\r\nTEL;CELL;WORK;PREF:11\r\n",
       0,
       {"TEL;CELL:1", "TEL;CELL:2", "TEL;WORK:3", "TEL;CELL:4", "TEL;WORK:5", "TEL;HOME:6", "TEL;HOME:7",
        "TEL;FAX;WORK:8", "TEL;PREF:9", "TEL;VOICE:10", "TEL;CELL;WORK:11"}},
      {"address and e-mail types beside PREF",
       "BEGIN:VCARD\r\nADR;WORK;PREF:;;Main St;;;;\r\nADR;TYPE=home:x\r\nEMAIL;PREF;INTERNET:a@b\r\n"
       "EMAIL;TYPE=HOME,PREF:c@d\r\n",
       0, {"ADR;WORK{LABEL=|STREET=Main St}", "ADR;HOME{STREET=x}", "EMAIL;INTERNET:a@b", "EMAIL;HOME:c@d"}},
      {"a colon inside a quoted parameter", "BEGIN:VCARD\r\nTEL;X-LABEL=\"a:b;c\";CELL:123\r\n", 0,
       {"TEL;CELL:123"}},
      {"character sets other than UTF-8",
       "BEGIN:VCARD\r\nN;CHARSET=SHIFT_JIS:\x8ER\x93" "c;\x91\xBE\x98Y;;;\r\nNOTE;CHARSET=ISO-8859-1:M\xFCller\r\n"
       "NOTE;CHARSET=GB2312:\xD5\xC5\xCE\xB0\r\nNOTE;CHARSET=big5:\xB3\xAF\xA4j\xA4\xE5\r\n"
       "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:=E9t=E9\r\n",
       0,
       {"N{GIVENNAME=\xE5\xA4\xAA\xE9\x83\x8E|FAMILYNAME=\xE5\xB1\xB1\xE7\x94\xB0}", "NOTE:M\xC3\xBCller",
        "NOTE:\xE5\xBC\xA0\xE4\xBC\x9F", "NOTE:\xE9\x99\xB3\xE5\xA4\xA7\xE6\x96\x87", "NOTE:\xC3\xA9t\xC3\xA9"}},
      {"an unknown character set keeps UTF-8 and reads anything else as Latin-1",
       "BEGIN:VCARD\r\nNOTE;CHARSET=X-NONE:M\xC3\xBCller\r\nNOTE;CHARSET=X-NONE:M\xFCller\r\n", 0,
       {"NOTE:M\xC3\xBCller", "NOTE:M\xC3\xBCller"}},
      // Post box; extended address; street; locality; region; postal code;
      // country, as every vCard writer orders them.
      {"an address in the vCard order",
       "BEGIN:VCARD\r\nADR;WORK:PO 5;Suite 2;100 Waters Edge;Baytown;LA;30314;USA\r\n", 0,
       {"ADR;WORK{LABEL=Suite 2|POSTCODE=30314|POSTBOX=PO 5|STREET=100 Waters Edge|CITY=Baytown|PROVINCE=LA|COUNTRY=USA}"}},
      {"an escaped \";\" stays in its part, a short address fills from the post box",
       "BEGIN:VCARD\r\nADR;HOME:;;Flat 2\\; 1 Main St;Leeds\r\nADR;WORK:;;a;b;c;d;e;f\r\n", 0,
       {"ADR;HOME{LABEL=|STREET=Flat 2; 1 Main St|CITY=Leeds}",
        "ADR;WORK{LABEL=|POSTCODE=d|STREET=a|CITY=b|PROVINCE=c|COUNTRY=e;f}"}},
      // A card inside the card is another contact: neither its name nor its
      // end is this card's.
      {"a nested card",
       "BEGIN:VCARD\r\nN:Outer;O\r\nAGENT:\r\nBEGIN:VCARD\r\nN:Inner;I\r\nBEGIN:VCARD\r\nEND:VCARD\r\n"
       "TEL:9\r\nEND:VCARD\r\nTEL:1\r\nEND:VCARD\r\nTEL:2\r\n",
       0, {"N{GIVENNAME=O|FAMILYNAME=Outer}", "TEL:1"}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message. The checks are EXPECTs, so one bad row does not hide
    // those after it.
    SCOPED_TRACE(c.what);
    ReadResult r = ReadText(c.text);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.fields, c.fields);
  }
}

// Values are kept up to kMaxVcardValue bytes however they are spread over
// lines; the rest is read past, so the fields after them still count.
TEST(VcardReader, LongValuesAreCutAndReadPast) {
  // A copy of the reader's limit, 65536 bytes; the two must be changed together.
  const size_t cap = 64 * 1024;
  std::string folded = "BEGIN:VCARD\r\nNOTE:";
  // 1200 pieces of 70 make 84000 bytes, more than the cap, while each single line stays far below
  // the line limit. Every piece ends with a line break and a blank, which makes the next one,
  // "end" included, a continuation of the same value.
  for (int i = 0; i < 1200; ++i) folded += std::string(70, 'n') + "\r\n ";
  folded += "end\r\nTEL:1\r\n";
  ReadResult r = ReadText(folded);
  ASSERT_EQ(r.fields.size(), 2u);
  EXPECT_EQ(r.fields[0], "NOTE:" + std::string(cap, 'n'));
  // Shows that the part beyond the cap was consumed as part of the note and not taken for lines of
  // its own.
  EXPECT_EQ(r.fields[1], "TEL:1");

  std::string quoted = "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
  // The same through soft line breaks: each line decodes to 24 A's and "AB", 26 bytes, so 4000
  // lines give 104000. The cap counts decoded bytes, not the longer encoded text.
  for (int i = 0; i < 4000; ++i) quoted += std::string(24, 'A') + "=41=42=\r\n";
  quoted += "Z\r\nTEL:2\r\n";
  r = ReadText(quoted);
  ASSERT_EQ(r.fields.size(), 2u);
  // 5 for "NOTE:" and then exactly the cap.
  EXPECT_EQ(r.fields[0].size(), 5 + cap);
  EXPECT_EQ(r.fields[1], "TEL:2");
}

// A crafted organisation of a million escaped semicolons: one pass over the
// value, which is cut to kMaxVcardValue, so the reader does bounded work.
TEST(VcardReader, ManyOrganisationEscapesAreReadInOnePass) {
  // Quoted-printable soft breaks allow the huge value without an over-long line: 36 escapes and
  // the "=" make 73 characters.
  std::string card = "BEGIN:VCARD\r\nORG;ENCODING=QUOTED-PRINTABLE:";
  std::string line;
  for (int i = 0; i < 36; ++i) line += "\\;";
  for (int i = 0; i < 30000; ++i) card += line + "=\r\n";  // 2.2 MB of "\;"
  // This separator and "Unit" lie far beyond the cut.
  card += "\\;;Unit\r\nTEL:3\r\n";
  ReadResult r = ReadText(card);
  ASSERT_EQ(r.fields.size(), 2u);
  // The kept 64 KB are whole escapes: one name of semicolons.
  std::string expected(64 * 1024 / 2, ';');
  // 65536 bytes hold 32768 pairs of backslash and semicolon, and since the cap is even no pair is
  // split. There is no ORG;UNIT because the only unescaped semicolon was cut off.
  EXPECT_EQ(r.fields[0], "ORG{ORG;NAME=" + expected + "}");
  EXPECT_EQ(r.fields[1], "TEL:3");
}

// Files as other programs write them: an Outlook-style export in ISO-8859-1
// with quoted-printable values, and a file with quoted parameters and a
// folded note.
TEST(VcardReader, FilesOfOtherPrograms) {
  struct {
    const char* file;
    Fields fields;
  } cases[] = {
      {"latin1_outlook.vcf",
       {"N{GIVENNAME=J\xC3\xBCrgen|FAMILYNAME=M\xC3\xBCller}",
        "ORG{ORG;UNIT=Einkauf|ORG;NAME=Gro\xC3\x9Fhandel K\xC3\xB6ln}",
        "TEL;WORK:+49 221 555 0100", "TEL;CELL:+49 170 555 0101",
        "ADR;WORK{LABEL=|POSTCODE=50667|STREET=Hauptstra\xC3\x9F" "e 1|CITY=K\xC3\xB6ln|COUNTRY=Deutschland}",
        "NOTE:Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\nzweite Zeile"}},
      {"quoted_params_folded.vcf",
       {"N{GIVENNAME=Anna|FAMILYNAME=Schmidt}", "TEL;WORK:+49 30 555 0000", "TEL;CELL:+49 151 555 0000",
        "EMAIL;HOME:anna@example.org", "NOTE:Ein langer Hinweis, der vom Programm auf zwei Zeilen gefaltet wurde"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = velmar::test::SourceDir().string() + "/device/store/cardformats/tests/data/" + c.file;
    // Must start zeroed: the decoder releases a list the entry already holds when it puts a new
    // one in. This entry has no holder, so the loop frees the list itself at its end.
    TC_PBK_ENTRY entry{};
    ASSERT_EQ(DecodeContactFromVcardFile(path.c_str(), &entry), 0);
    EXPECT_EQ(Describe(entry.pFieldList), c.fields);
    // Converted texts are marked UTF-8.
    for (const TC_PBK_FIELD* n = entry.pFieldList; n; n = n->pNext) {
      if (std::string(n->pszName) != "NOTE") continue;
      // The first letter tells the two files apart: the note of latin1_outlook.vcf was converted
      // and carries 5, the other one keeps 8.
      EXPECT_EQ(n->pValue->nTextKind, c.file[0] == 'l' ? 5 : 8);
    }
    free_field_list(entry.pFieldList);
  }
}

// The text kind is set for each property: 5 for the name, whose line has CHARSET=UTF-8, and 8 for
// the number after it, which names no character set. The given name is split by a soft break, "J="
// and "ohn", so the mark has to survive the joining of lines as well.
TEST(VcardReader, CharsetBitReachesTheNodeBuilder) {
  TempDir dir;
  std::string path = dir.File("qp.vcf");
  WriteFile(path, "BEGIN:VCARD\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Doe;J=\r\nohn;\r\nTEL:1\r\n");
  PbkEntryHolder entryHolder;
  TC_PBK_ENTRY& entry = entryHolder.entry;
  ASSERT_EQ(DecodeContactFromVcardFile(path.c_str(), &entry), 0);
  const TC_PBK_FIELD* name = entry.pFieldList;
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->pValue->nTextKind, 5);
  EXPECT_EQ(Describe(name).front(), "N{GIVENNAME=John|FAMILYNAME=Doe}");
  ASSERT_NE(name->pNext, nullptr);
  EXPECT_EQ(name->pNext->pValue->nTextKind, 8);  // TEL
}

TEST(VcardReader, RefusesWhatItCannotRead) {
  TempDir dir;
  PbkEntryHolder entryHolder;
  TC_PBK_ENTRY& entry = entryHolder.entry;
  std::string path = dir.File("a.vcf");
  // A readable card, so that the call with a null entry can fail for no other reason than the
  // entry.
  WriteFile(path, "BEGIN:VCARD\r\nTEL:1\r\n");
  EXPECT_EQ(DecodeContactFromVcardFile(nullptr, &entry), 1);
  EXPECT_EQ(DecodeContactFromVcardFile(path.c_str(), nullptr), 1);
  EXPECT_EQ(DecodeContactFromVcardFile(dir.File("missing.vcf").c_str(), &entry), 1);
  EXPECT_EQ(DecodeContactFromVcardFile(dir.path().string().c_str(), &entry), 1);
  // None of the refused calls may leave a list behind.
  EXPECT_EQ(entry.pFieldList, nullptr);
}

// A path that is no regular file would never end (a FIFO waits for a writer,
// /dev/zero never ends): refused. A regular file is read up to 64 MB.
TEST(VcardReader, ReadsRegularFilesOnlyAndUpToTheirLimit) {
  TempDir dir;
  PbkEntryHolder entryHolder;
  TC_PBK_ENTRY& entry = entryHolder.entry;
  std::string fifo = dir.File("pipe.vcf");
  // Readable by its owner, so the refusal comes from the kind of file and not from its
  // permissions.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(DecodeContactFromVcardFile(fifo.c_str(), &entry), 1);
  EXPECT_EQ(DecodeContactFromVcardFile("/dev/zero", &entry), 1);
  EXPECT_EQ(entry.pFieldList, nullptr);

  // Zeros (a hole) up to past the limit, then a field the reader never reaches.
  std::string big = dir.File("big.vcf");
  {
    // Closed at the end of this block, so everything is on file before the decoder opens it.
    std::ofstream out(big, std::ios::binary);
    out << "BEGIN:VCARD\r\nTEL:1\r\n";
    // Seeking past the end and writing there leaves a gap that reads as zeros, so the test need
    // not write 64 MB itself.
    out.seekp(64 * 1024 * 1024 + 100);
    out << "\r\nTEL:2\r\nEND:VCARD\r\n";
  }
  // Reaching the limit is not an error: the fields read up to there are kept and the result is 0.
  ASSERT_EQ(DecodeContactFromVcardFile(big.c_str(), &entry), 0);
  EXPECT_EQ(Describe(entry.pFieldList), (Fields{"TEL:1"}));
}

// A caller that reuses an entry has to know both halves: new fields replace the old list, but a
// card without fields also returns 0 and leaves the old list in place. The result alone does not
// tell whether the list came from this file.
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
