/*
 * Checks the text EncodeContactToVcardFile writes for contacts of each location, and the two file
 * helpers BuildVcardFileName and WriteVcardToAnother. Write returns the whole file, and Body
 * strips the fixed first and last lines so that a test can compare just the property lines. Where
 * long values are encoded and hard to compare as text, the file is read back with the decoder
 * instead. The failure tests look at the file system as well as the result, since a refused call
 * must not create or change its target.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tools/testsupport/TestSupport.h"
#include "device/types/CardFormats.h"
#include "device/store/cardformats/tests/card_test_util.h"

namespace {

using cardtest::Contact;
using cardtest::ReadFile;
using cardtest::TempDir;
using cardtest::WriteFile;

// Body cuts these off by length, so they have to match the written text byte for byte, line ends
// included.
const char* const kHead = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
const char* const kTail = "END:VCARD\r\n";

// Uses EXPECT because a gtest ASSERT cannot return from a function that yields a value; a failed
// write is reported and the test goes on.
std::string Write(const TC_PBK_ENTRY& entry) {
  TempDir dir;
  std::string path = dir.File("out.vcf");
  EXPECT_EQ(EncodeContactToVcardFile(&entry, path.c_str()), 0);
  return ReadFile(path);
}

// The lines between VERSION and END.
std::string Body(const TC_PBK_ENTRY& entry) {
  // The lines returned keep their CR LF, and a card without fields gives an empty string.
  std::string text = Write(entry);
  std::string head = kHead, tail = kTail;
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_GE(text.size(), head.size() + tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  return text.substr(head.size(), text.size() - head.size() - tail.size());
}

// Field id, kind bits and text of each field. The address runs from the country down to the label,
// nearly the reverse of the file, where the post box comes first and the country last. The title,
// id 9, is there to show that it is left out.
std::vector<cardtest::FieldSpec> PcContactFields() {
  return {{1, 0x20, "Doe;John;;;"},
          {2, 0x2, "13800138000"},
          {6, 0x1, "China;Guangdong;Shenzhen;1 Keji Rd;PO 12;518057;Home"},
          {9, 0, "Engineer"},
          {7, 0, "Acme\\\\; Inc;Research"}};
}

// The comparison covers the whole file, so any change in the writer's output needs a new
// pc_contact.vcf.
TEST(VcardWriter, PcContactMatchesGoldenFile) {
  Contact c(MEC_LOCATION_PC, PcContactFields());
  EXPECT_EQ(Write(c.entry), ReadFile(velmar::test::SourceDir().string() + "/device/store/cardformats/tests/data/pc_contact.vcf"));
}

TEST(VcardWriter, SimContactKeepsOnlyNameAndBasicNumbers) {
  for (_MEC_LOCATION sim : {MEC_LOCATION_SIM, MEC_LOCATION_SIM2}) {
    Contact c(sim, PcContactFields());
    EXPECT_EQ(Body(c.entry), "N;CHARSET=UTF-8:Doe;John;;;\r\nTEL;CELL;CHARSET=UTF-8:13800138000\r\n");
  }
}

// Each field alone: the line a phone or PC contact gets, and whether a SIM contact keeps it.
TEST(VcardWriter, EachFieldByLocation) {
  // Kind bits add up: 0x8 is FAX and 0x4 WORK, so 0xC gives TEL;FAX;WORK. A sum without a name of
  // its own, such as 0x5 for HOME and WORK together, gives no line at all.
  struct {
    cardtest::FieldSpec field;
    // Values may change on the way: eight digits of a birthday get slashes, while one with hyphens
    // stays as it is. A lone name becomes the given name and a lone address the street. An empty
    // birthday still gets its line; an empty number does not.
    const char* pcLine;  // "" when never written
    // Depends on the full name and not on the property: TEL;FAX;WORK is kept but TEL;FAX;HOME is
    // not, EMAIL;CELL but not EMAIL;HOME.
    bool onSim;
  } cases[] = {
      {{2, 0x0, "1"}, "TEL;CHARSET=UTF-8:1", true},
      {{2, 0x4, "1"}, "TEL;WORK;CHARSET=UTF-8:1", true},
      {{2, 0x1, "1"}, "TEL;HOME;CHARSET=UTF-8:1", true},
      {{2, 0xC, "5"}, "TEL;FAX;WORK;CHARSET=UTF-8:5", true},
      {{2, 0x9, "5"}, "TEL;FAX;HOME;CHARSET=UTF-8:5", false},
      {{2, 0x2000, "9"}, "TEL;VOICE;CHARSET=UTF-8:9", false},
      {{2, 0x200004, "9"}, "TEL;MAIN;WORK;CHARSET=UTF-8:9", false},
      {{3, 0x2, "a@b"}, "EMAIL;CELL;CHARSET=UTF-8:a@b", true},
      {{3, 0x1, "a@b"}, "EMAIL;HOME;CHARSET=UTF-8:a@b", false},
      {{3, 0x8000000, "a@b"}, "EMAIL;INTERNET;CHARSET=UTF-8:a@b", false},
      {{4, 0x4, "u"}, "URL;WORK;CHARSET=UTF-8:u", false},
      {{11, 0x4000, "q"}, "IM;QQ;CHARSET=UTF-8:q", false},
      {{8, 0, "note"}, "NOTE;CHARSET=UTF-8:note", false},
      {{15, 0, "nick"}, "NICKNAME;CHARSET=UTF-8:nick", false},
      {{5, 0, "19900102"}, "BDAY;CHARSET=UTF-8:1990/01/02", false},
      {{5, 0, "1990-01-02"}, "BDAY;CHARSET=UTF-8:1990-01-02", false},
      {{5, 0, ""}, "BDAY;CHARSET=UTF-8:", false},
      {{1, 0, "John"}, "N;CHARSET=UTF-8:;John;;;", true},
      {{7, 0, ";Unit"}, "ORG;CHARSET=UTF-8:;Unit", false},
      {{6, 0x4, "Main St"}, "ADR;WORK;CHARSET=UTF-8:;;Main St;;;;", false},
      // Never written: empty numbers, the title, and names without a field id.
      {{2, 0x2, ""}, "", false},
      {{9, 0, "Boss"}, "", false},
      {{3, 0x3, "a@b"}, "", false},
      {{11, 0xC000, "x"}, "", false},
      {{2, 0x5, "1"}, "", false},
  };
  for (const auto& c : cases) {
    // The kind is printed in decimal, so the row with 0xC shows up as 12.
    SCOPED_TRACE(c.field.text + " kind " + std::to_string(c.field.kind));
    std::string line = *c.pcLine ? std::string(c.pcLine) + "\r\n" : "";
    for (_MEC_LOCATION loc : {MEC_LOCATION_PC, MEC_LOCATION_PHONE}) {
      Contact contact(loc, {c.field});
      EXPECT_EQ(Body(contact.entry), line);
    }
    for (_MEC_LOCATION loc : {MEC_LOCATION_SIM, MEC_LOCATION_SIM2}) {
      Contact contact(loc, {c.field});
      EXPECT_EQ(Body(contact.entry), c.onSim ? line : "");
    }
  }
}

// The nodes are declared last one first, since each needs the address of its follower. The list
// starts with a node without a value, which shows that the writer steps over it and goes on to the
// video number. All of them are on the stack, so the entry is a plain one that frees nothing.
TEST(VcardWriter, NodesWithoutUsableValueAreSkipped) {
  char number[] = "123";
  TC_PBK_VALUE plainNameValue{number, 3, 8, 0};
  TC_PBK_FIELD plainName{"N", &plainNameValue, 0, nullptr};  // an N that is not composite
  TC_PBK_VALUE emptyValue{nullptr, 0, 8, 0};
  TC_PBK_FIELD noText{"TEL;CELL", &emptyValue, 0, &plainName};
  TC_PBK_VALUE videoValue{number, 3, 8, 0};
  TC_PBK_FIELD video{"TEL;VIDEO;CELL", &videoValue, 0, &noText};
  TC_PBK_FIELD noValue{"TEL", nullptr, 0, &video};
  TC_PBK_ENTRY entry{MEC_LOCATION_PC, &noValue, 0, 0};
  EXPECT_EQ(Body(entry), "TEL;VIDEO;CELL;CHARSET=UTF-8:123\r\n");
  TC_PBK_ENTRY empty{MEC_LOCATION_PC, nullptr, 0, 0};
  EXPECT_EQ(Write(empty), std::string(kHead) + kTail);
}

TEST(VcardWriter, CompoundPartsAreCutOnCharacterBoundaries) {
  // Names and units are kept up to 1024 bytes and a city up to 512. "B" and 1023 u's fill the
  // unit's 1024 exactly, so neither byte of the character after them may appear in the result.
  std::string family(1500, 'f'), city(600, 'c'), unit(1023, 'u');
  unit += "\xC3\xA4";  // a two-byte character across the 1024-byte limit
  Contact c(MEC_LOCATION_PC, {{1, 0, family + ";G;"}, {6, 0, ";;" + city + ";;;;"}, {7, 0, "A;B" + unit}});
  std::string body = Body(c.entry);
  // The long lines go out quoted-printable; read them back to see the parts.
  TempDir dir;
  std::string path = dir.File("cut.vcf");
  ASSERT_EQ(EncodeContactToVcardFile(&c.entry, path.c_str()), 0);
  PbkEntryHolder backHolder;
  TC_PBK_ENTRY& back = backHolder.entry;
  ASSERT_EQ(DecodeContactFromVcardFile(path.c_str(), &back), 0);
  EXPECT_EQ(cardtest::Describe(back.pFieldList),
            (std::vector<std::string>{"N{GIVENNAME=G|FAMILYNAME=" + family.substr(0, 1024) + "}",
                                      "ADR{LABEL=|CITY=" + city.substr(0, 512) + "}",
                                      "ORG{ORG;UNIT=B" + unit.substr(0, 1023) + "|ORG;NAME=A}"}));
}

TEST(VcardWriter, ValuesWithLineBreaksOrOverLongLinesAreQuotedPrintable) {
  std::string longNote(3000, 'n');
  longNote[1500] = ' ';
  Contact c(MEC_LOCATION_PC, {{8, 0, "x\r\nTEL;CELL:123"}, {8, 0, "tab\there = ok "}, {8, 0, longNote}});
  std::string body = Body(c.entry);
  // The break inside the note is encoded as =0D=0A, which keeps the text after it from becoming a
  // property line of its own.
  EXPECT_EQ(body.substr(0, body.find("\r\n")),
            "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:x=0D=0ATEL;CELL:123");
  // Blanks inside the text stay as they are; only the one at the end of the line is encoded, as
  // =20.
  EXPECT_NE(body.find("NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:tab=09here =3D ok=20\r\n"), std::string::npos);
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find("\r\n", start);
    // Has to stop the test: npos + 2 wraps round to 1 and the loop would start over.
    ASSERT_NE(end, std::string::npos);
    // 76 characters is the limit quoted-printable sets for a line, the "=" of a soft break
    // included.
    EXPECT_LE(end - start, 76u) << body.substr(start, 40);
    // A line that starts with a blank could be taken for the continuation of a folded one.
    EXPECT_NE(body[start], ' ');
    start = end + 2;
  }
}

TEST(VcardWriter, RefusesWhatItCannotWrite) {
  Contact c(MEC_LOCATION_PC, PcContactFields());
  TempDir dir;
  EXPECT_EQ(EncodeContactToVcardFile(nullptr, dir.File("a.vcf").c_str()), 1);
  EXPECT_EQ(EncodeContactToVcardFile(&c.entry, nullptr), 1);
  // Arguments are checked before the file is opened, so the call with a null entry leaves no empty
  // file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.vcf")));
  EXPECT_EQ(EncodeContactToVcardFile(&c.entry, dir.File("missing/a.vcf").c_str()), 1);
  EXPECT_EQ(EncodeContactToVcardFile(&c.entry, dir.path().string().c_str()), 1);
  // A full disk is a failure, not a written card.
  EXPECT_EQ(EncodeContactToVcardFile(&c.entry, "/dev/full"), 1);
  // Cleaning up after a failed write must not remove a target that is a device.
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST(VcardWriter, PathsWithBackslashesAndNonAsciiNames) {
  Contact c(MEC_LOCATION_PC, PcContactFields());
  TempDir dir;
  // On Linux a backslash is an ordinary character in file names, so finding the file inside the
  // folder proves that the writer turned it into a separator. The reader has to treat the same
  // path alike to open it.
  std::string windowsStyle = dir.path().string() + "\\Kontakt-\xC3\xA4.vcf";
  ASSERT_EQ(EncodeContactToVcardFile(&c.entry, windowsStyle.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Kontakt-\xC3\xA4.vcf"));
  PbkEntryHolder backHolder;
  TC_PBK_ENTRY& back = backHolder.entry;
  EXPECT_EQ(DecodeContactFromVcardFile(windowsStyle.c_str(), &back), 0);
  EXPECT_NE(back.pFieldList, nullptr);
}

TEST(VcardScratchFile, EachCallCreatesItsOwnEmptyFileInTheTempFolder) {
  TempDir dir;
  std::optional<velmar::test::ScopedEnv> temp;
  temp.emplace("VELMAR_TEMP_DIR", dir.path().string());
  // The file exists when the call returns, so the second call cannot be given the same name.
  CStringA a = BuildVcardFileName();
  CStringA b = BuildVcardFileName();
  ASSERT_FALSE(a.IsEmpty());
  EXPECT_NE(a, b);
  for (const CStringA& p : {a, b}) {
    std::filesystem::path path(p.GetString());
    EXPECT_EQ(path.parent_path(), dir.path());
    EXPECT_EQ(path.extension(), ".vcf");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
  }
  // A temporary "folder" that is a file: nothing can be created, an empty path.
  WriteFile(dir.File("plain"), "x");
  // Ends the first override before the next one begins, so that the two do not overlap.
  temp.reset();
  temp.emplace("VELMAR_TEMP_DIR", dir.File("plain"));
  EXPECT_TRUE(BuildVcardFileName().IsEmpty());
}

// Only truly empty lines go: the line with a single blank stays. Bare LF ends become CR LF, the
// last line gets an end, and a line of 2005 characters passes uncut.
TEST(VcardCopy, DropsBlankLinesAndEndsEveryLineWithCrLf) {
  TempDir dir;
  std::string src = dir.File("src.vcf"), dst = dir.File("dst.vcf");
  std::string longLine = "NOTE:" + std::string(2000, 'x');
  WriteFile(src, "BEGIN:VCARD\r\n\r\nN:A;B\n\nTEL:1\r\n" + longLine + "\r\n \r\nEND:VCARD");
  EXPECT_TRUE(WriteVcardToAnother(src.c_str(), dst.c_str()));
  EXPECT_EQ(ReadFile(dst), "BEGIN:VCARD\r\nN:A;B\r\nTEL:1\r\n" + longLine + "\r\n \r\nEND:VCARD\r\n");
  // Onto itself.
  EXPECT_TRUE(WriteVcardToAnother(dst.c_str(), dst.c_str()));
  EXPECT_EQ(ReadFile(dst), "BEGIN:VCARD\r\nN:A;B\r\nTEL:1\r\n" + longLine + "\r\n \r\nEND:VCARD\r\n");
}

TEST(VcardCopy, FailuresLeaveTheTargetAlone) {
  TempDir dir;
  std::string src = dir.File("src.vcf"), dst = dir.File("dst.vcf");
  EXPECT_FALSE(WriteVcardToAnother("", dst.c_str()));
  EXPECT_FALSE(std::filesystem::exists(dst));
  WriteFile(dst, "KEEP\r\n");
  EXPECT_FALSE(WriteVcardToAnother(dir.File("missing.vcf").c_str(), dst.c_str()));
  EXPECT_FALSE(WriteVcardToAnother(dir.path().string().c_str(), dst.c_str()));
  // The source is read first, so a source that fails leaves the target's old content.
  EXPECT_EQ(ReadFile(dst), "KEEP\r\n");
  // From here on the source is good and the failures come from the target.
  WriteFile(src, "BEGIN:VCARD\r\n");
  EXPECT_FALSE(WriteVcardToAnother(src.c_str(), ""));
  EXPECT_FALSE(WriteVcardToAnother(src.c_str(), dir.File("missing/dst.vcf").c_str()));
  EXPECT_FALSE(WriteVcardToAnother(src.c_str(), "/dev/full"));
}

}  // namespace
