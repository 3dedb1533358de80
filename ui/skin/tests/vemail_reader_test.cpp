// The vEmail reader as the e-mail window meets it: NoticeBoxes loaded by name
// from the program folder, the reader bound by its ordinal, files written by
// the phone's side (fixtures), by hand (the table) and by Python's
// quoted-printable codec over the outside vCard and vCalendar files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "tools/testsupport/Corpus.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/skin/VEmailFile.h"
#include "ui/toolkit/SkinLibraries.h"

namespace {

namespace fs = std::filesystem;

// Taken from the source tree, so the fixtures need no copying beside the test program.
const fs::path kFixtures = velmar::test::SourceDir() / "ui/skin/tests/vemail";

// Pairs a property name with its member of VEmailRecord. The index also picks the placeholder in
// Record::callers_, so the constructor, the destructor and Read must walk this table alike.
constexpr std::array<std::pair<const char*, char* VEmailRecord::*>, 8> kFields = {{
    {"FROMLIST", &VEmailRecord::pFromList},
    {"TOLIST", &VEmailRecord::pToList},
    {"CCLIST", &VEmailRecord::pCcList},
    {"BCCLIST", &VEmailRecord::pBccList},
    {"SUBJECT", &VEmailRecord::pSubject},
    {"DATETIME", &VEmailRecord::pDateTime},
    {"BODY", &VEmailRecord::pBody},
    {"ATTACHMENT", &VEmailRecord::pAttachment},
}};

using Fields = std::map<std::string, std::string>;

// A record as the caller holds it: each field starts as a text of the
// caller's own, so a field the reader leaves alone still points there.
class Record {
 public:
  // Points the fields at zero-filled buffers inside this object. The addresses serve as markers: a
  // pointer that differs later was written by the reader.
  Record() {
    for (size_t i = 0; i < kFields.size(); ++i) record_.*kFields[i].second = callers_[i].data();
  }
  // A text the reader set is the caller's to release, with delete[]. A placeholder is part of this
  // object and must not be deleted, hence the address check.
  ~Record() {
    for (size_t i = 0; i < kFields.size(); ++i)
      if (record_.*kFields[i].second != callers_[i].data()) delete[] (record_.*kFields[i].second);
  }
  // A copy would release the reader's texts a second time, and its untouched fields would still
  // point into the first record's placeholders.
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  VEmailRecord* get() { return &record_; }
  // The fields the reader set, by property name.
  Fields Read() const {
    // Compares addresses, not contents: an untouched field is missing from the map, while one set
    // to an empty text would appear as "". The two cases therefore stay distinct in the
    // expectations.
    Fields out;
    for (size_t i = 0; i < kFields.size(); ++i)
      if (record_.*kFields[i].second != callers_[i].data()) out[kFields[i].first] = record_.*kFields[i].second;
    return out;
  }

 private:
  VEmailRecord record_{};
  std::array<std::array<char, 8>, kFields.size()> callers_{};
};

// Loads the library once for the suite and shares the handle and the function pointer through
// statics; the temporary folder is a member, so a test gets a fresh one.
class VEmailReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    velmar::test::BuildProgramFolder folder;
    library_ = LoadLibraryW(toolkit::kNoticeBoxesFile);
    // MAKEINTRESOURCEA carries the ordinal in the pointer argument, so the lookup goes by number.
    // After a failed load read_ stays null and SetUp reports it.
    if (library_)
      read_ = reinterpret_cast<PFN_ReadVEmailFile>(GetProcAddress(library_, MAKEINTRESOURCEA(kReadVEmailFileOrdinal)));
  }
  void SetUp() override {
    // Fatal assertions here keep a test body from running, and so from calling through a null
    // read_, when the load or the lookup failed.
    ASSERT_NE(library_, nullptr) << LastLoadError();
    ASSERT_NE(read_, nullptr);
  }

  static int Read(const fs::path& path, Record& record) {
    // The converted path needs a name of its own, since the reader gets a bare pointer that must
    // stay valid during the call.
    std::u16string wide = velmar::Utf8ToUtf16(path.string());
    return read_(reinterpret_cast<LPCWSTR>(wide.c_str()), record.get());
  }
  int ReadText(std::string_view bytes, Record& record) {
    // The same file name serves all texts of a test, so a later call replaces the earlier file.
    dir_.Write("mail.vemail", bytes);
    return Read(dir_.File("mail.vemail"), record);
  }

  static inline HMODULE library_ = nullptr;
  static inline PFN_ReadVEmailFile read_ = nullptr;
  velmar::test::TempDir dir_{"vemail"};
};

// The two lines that open a readable e-mail, ended by CR LF. Cases that add lines ended by LF
// alone thus also mix both endings in one file.
constexpr std::string_view kHead = "BEGIN:VEMAIL\r\nVERSION:0.1\r\n";

TEST_F(VEmailReaderTest, ReadsPropertiesLineByLine) {
  struct Case {
    const char* what;
    std::string text;
    int result;
    // The exact set expected: a field not listed here must have been left alone by the reader.
    Fields fields;
  };
  const std::string head(kHead);
  // The results are 0 for a file that was read, 1 for one that is no e-mail and -1 for another
  // version. Soft breaks are joined before escapes are decoded: in "=C3=A=", CR LF, "9" the second
  // escape becomes "=A9", giving the bytes C3 A9. A continuation belongs to its property even when
  // it looks like another one, so "SUBJECT:continued" after X-NOTE sets nothing. A line without a
  // colon starts no property, and its final "=" does not swallow the next line.
  const Case cases[] = {
      {"empty file", "", 0, {}},
      {"header alone", "BEGIN:VEMAIL\r\n", 0, {}},
      {"another version", "BEGIN:VEMAIL\nVERSION:1.0\nSUBJECT:x\n", -1, {}},
      {"not an e-mail", "BEGIN:VCARD\nVERSION:0.1\nSUBJECT:x\n", 1, {}},
      {"header lines compared by their beginning", "BEGIN:VEMAIL more\nVERSION:0.1.2\nSUBJECT:x\n", 0,
       {{"SUBJECT", "x"}}},
      {"name in any case", head + "subject:Hi\n", 0, {{"SUBJECT", "Hi"}}},
      {"quoted-printable bytes", head + "BODY;ENCODING=QUOTED-PRINTABLE:caf=C3=A9\n", 0, {{"BODY", "caf\xC3\xA9"}}},
      {"lower-case hex digits", head + "BODY;ENCODING=QUOTED-PRINTABLE:caf=c3=a9\n", 0, {{"BODY", "caf\xC3\xA9"}}},
      {"soft line break", head + "BODY;ENCODING=QUOTED-PRINTABLE:line one=\nline two\n", 0,
       {{"BODY", "line oneline two"}}},
      {"soft line break in a CR LF file", head + "BODY;ENCODING=QUOTED-PRINTABLE:line one=\r\nline two\r\n", 0,
       {{"BODY", "line oneline two"}}},
      {"soft line break at the end of the file", head + "BODY;ENCODING=QUOTED-PRINTABLE:last=", 0,
       {{"BODY", "last"}}},
      {"an escape split by a soft break", head + "BODY;ENCODING=QUOTED-PRINTABLE:=C3=\r\n=A9=C3=A=\r\n9\r\n", 0,
       {{"BODY", "\xC3\xA9\xC3\xA9"}}},
      {"\"=\" without two hex digits stays", head + "BODY;ENCODING=QUOTED-PRINTABLE:a=G1 b=4\n", 0,
       {{"BODY", "a=G1 b=4"}}},
      {"value that decodes to nothing", head + "BODY;ENCODING=QUOTED-PRINTABLE:=\n\nSUBJECT:s\n", 0,
       {{"SUBJECT", "s"}}},
      {"parameters in any case and order", head + "subject;charset=utf-8;Encoding=Quoted-Printable:=48i\n", 0,
       {{"SUBJECT", "Hi"}}},
      {"other parameters keep the value as it stands",
       head + "ATTACHMENT;ENCODING=BASE64:bm90ZXM=\nSUBJECT;CHARSET=UTF-8;X-ANY:Gr=C3=BC\n", 0,
       {{"ATTACHMENT", "bm90ZXM="}, {"SUBJECT", "Gr=C3=BC"}}},
      {"unknown names ignored", head + "TO:someone\nX-MAILER:phone\nSUBJECT:kept\n", 0, {{"SUBJECT", "kept"}}},
      {"an unknown quoted-printable property takes its continuation",
       head + "X-NOTE;ENCODING=QUOTED-PRINTABLE:a=\nSUBJECT:continued\nBODY:b\n", 0, {{"BODY", "b"}}},
      {"empty values leave the field", head + "DATETIME:\nDATETIME:\r\nBODY;CHARSET=UTF-8:\n", 0, {}},
      {"one carriage return goes", head + "SUBJECT:Hi\r\nBODY:two\r\r\n", 0, {{"SUBJECT", "Hi"}, {"BODY", "two\r"}}},
      {"colons and semicolons inside values", head + "DATETIME:2026-12-13 09:41:07\nTOLIST:a@x.org;b@x.org\n", 0,
       {{"DATETIME", "2026-12-13 09:41:07"}, {"TOLIST", "a@x.org;b@x.org"}}},
      {"lines without a colon ignored", head + "BODY;ENCODING=QUOTED-PRINTABLE=\nno colon=\nSUBJECT:ok\n", 0,
       {{"SUBJECT", "ok"}}},
      {"the end line ends the reading", head + "SUBJECT:a\nEND:VEMAIL\nBODY:after\n", 0, {{"SUBJECT", "a"}}},
      {"a property again: the last one wins", head + "SUBJECT:first\nSUBJECT:second\nsubject:third\n", 0,
       {{"SUBJECT", "third"}}},
      {"all eight",
       head + "FROMLIST:f\nTOLIST:t\nCCLIST:c\nBCCLIST:b\nSUBJECT:s\nDATETIME:d\nBODY:y\nATTACHMENT:a\nEND:VEMAIL\n", 0,
       {{"FROMLIST", "f"},
        {"TOLIST", "t"},
        {"CCLIST", "c"},
        {"BCCLIST", "b"},
        {"SUBJECT", "s"},
        {"DATETIME", "d"},
        {"BODY", "y"},
        {"ATTACHMENT", "a"}}},
  };
  for (const Case& c : cases) {
    // A new record for each case, so fields set by one cannot satisfy or spoil the next.
    Record record;
    EXPECT_EQ(ReadText(c.text, record), c.result) << c.what;
    EXPECT_EQ(record.Read(), c.fields) << c.what;
  }
}

TEST_F(VEmailReaderTest, LinesOfAnyLengthAreReadWhole) {
  std::string body(5000, 'b'), subject;
  // Running numbers make the text differ along its length, so a piece lost, repeated or swapped at
  // a buffer's edge shows in the comparison; the uniform body would reveal only a wrong length.
  for (int i = 0; subject.size() < 200000; ++i) subject += std::to_string(i) + " ";
  std::string quoted;
  for (int i = 0; i < 3000; ++i) quoted += "=C3=A9";
  Record record;
  // The quoted value is 18000 characters long and decodes to 6000 bytes. DATETIME comes last to
  // show that the reader finds the next line again after the long ones.
  ASSERT_EQ(ReadText(std::string(kHead) + "BODY:" + body + "\r\nSUBJECT:" + subject + "\r\nATTACHMENT;ENCODING=QUOTED-PRINTABLE:" +
                         quoted + "\r\nDATETIME:after\r\n",
                     record),
            0);
  std::string decoded;
  for (int i = 0; i < 3000; ++i) decoded += "\xC3\xA9";
  EXPECT_EQ(record.Read(), (Fields{{"BODY", body}, {"SUBJECT", subject}, {"ATTACHMENT", decoded}, {"DATETIME", "after"}}));
}

TEST_F(VEmailReaderTest, ReadsThePhonesFiles) {
  Record inbox;
  ASSERT_EQ(Read(kFixtures / "inbox_crlf.vemail", inbox), 0);
  // The literals are split after \x9F because a hex escape takes as many hex digits as follow, and
  // the "e" of the text would be read as one.
  EXPECT_EQ(inbox.Read(),
            (Fields{{"FROMLIST", "\"Anna K\xC3\xB6hler\" <anna@example.org>"},
                    {"TOLIST", "bob@example.org;carol@example.org"},
                    {"CCLIST", "dave@example.org"},
                    {"BCCLIST", "erin@example.org"},
                    {"SUBJECT", "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen"},
                    {"DATETIME", "2026-12-13 09:41:07"},
                    {"BODY",
                     "Hallo Bob,\r\n\r\ndas Treffen ist am Montag um 10:00 im Caf\xC3\xA9 am Markt. Bitte bring die "
                     "Unterlagen mit (Preis: 5 \xE2\x82\xAC = 5 EUR).\r\nGr\xC3\xBC\xC3\x9F" "e, Anna"},
                    {"ATTACHMENT", "bm90ZXMudHh0"}}));
  Record sent;
  ASSERT_EQ(Read(kFixtures / "sent_lf.vemail", sent), 0);
  EXPECT_EQ(sent.Read(),
            (Fields{{"FROMLIST", "me@example.org"}, {"SUBJECT", "second"}, {"BODY", "line oneline two"}}));
  Record other;
  EXPECT_EQ(Read(kFixtures / "other_version.vemail", other), -1);
  // The version is refused before a property is stored, so the record stays untouched.
  EXPECT_EQ(other.Read(), Fields{});
}

TEST_F(VEmailReaderTest, WhatCannotBeReadIsRefused) {
  // One record goes through all the refusals, so the check after them shows that none of them set
  // a field.
  Record record;
  EXPECT_EQ(read_(nullptr, record.get()), 1);
  std::u16string fixture = velmar::Utf8ToUtf16((kFixtures / "inbox_crlf.vemail").string());
  EXPECT_EQ(read_(reinterpret_cast<LPCWSTR>(fixture.c_str()), nullptr), 1);
  EXPECT_EQ(read_(u"", record.get()), 1);
  EXPECT_EQ(Read(dir_.File("missing.vemail"), record), 1);
  EXPECT_EQ(Read(dir_.path(), record), 1);
  // A FIFO would never end: refused without waiting for a writer.
  ASSERT_EQ(mkfifo(dir_.File("pipe.vemail").c_str(), 0600), 0);
  EXPECT_EQ(Read(dir_.File("pipe.vemail"), record), 1);
  EXPECT_EQ(record.Read(), Fields{});
  // The e-mail window's paths carry backslashes.
  dir_.Write("in/mail.vemail", std::string(kHead) + "SUBJECT:Hi\r\n");
  // All slashes are turned, the leading one included. To fs::path on a POSIX system a backslash is
  // an ordinary character, so Read hands the path on unchanged and the reader itself has to turn
  // it back.
  std::string windows = dir_.File("in/mail.vemail");
  for (char& c : windows)
    if (c == '/') c = '\\';
  EXPECT_EQ(Read(windows, record), 0);
  EXPECT_EQ(record.Read(), (Fields{{"SUBJECT", "Hi"}}));
}

TEST_F(VEmailReaderTest, ExportedByOrdinalOnly) {
  EXPECT_EQ(GetProcAddress(library_, "ReadVEmailFile"), nullptr);
  // The literal 1 pins the ordinal: a changed kReadVEmailFileOrdinal would no longer lead to the
  // same function, and this fails.
  EXPECT_EQ(reinterpret_cast<PFN_ReadVEmailFile>(GetProcAddress(library_, MAKEINTRESOURCEA(1))), read_);
}

// Bodies Python's quoted-printable encoder wrote, and every well-formed
// quoted-printable value of the outside vCard and vCalendar files: the reader
// gives the bytes Python's decoder gives. Without the outside files the
// encoder's bodies are checked and the test shows as skipped.
TEST_F(VEmailReaderTest, DecodesCorpusValuesAsPythonsQuopri) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  // Only noted here; skipping at once would also drop the encoder's own bodies, which need no
  // outside files.
  const auto missing = velmar::test::CorpusMissing();
  fs::path out = dir_.path() / "quopri";
  std::string output;
  ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/python3", velmar::test::SourceDir().string() + "/ui/skin/tests/vemail_quopri.py",
                                      velmar::test::CorpusDir().string(), out.string()},
                                     output),
            0)
      << output;
  // Counts the pairs found on disk, to be compared with the number the script printed. A file that
  // was not written, or extra output, fails that comparison.
  int cases = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() != ".vemail") continue;
    ++cases;
    Record record;
    ASSERT_EQ(Read(entry.path(), record), 0) << entry.path();
    fs::path expected = entry.path();
    expected.replace_extension(".expected");
    // A copy that is not const, because operator[] inserts an empty text for a missing BODY. A
    // value that decodes to nothing leaves the field alone and so still matches an empty expected
    // file.
    Fields fields = record.Read();
    EXPECT_EQ(fields["BODY"], velmar::test::ReadFile(expected)) << entry.path();
  }
  // The encoder's bodies and the corpus values (the corpus has hundreds).
  EXPECT_EQ(std::to_string(cases) + "\n", output);
  // Comes after the loop, so a mismatch among the encoder's bodies has already been recorded as a
  // failure.
  if (missing) GTEST_SKIP() << "checked the encoder's " << cases << " bodies only: " << *missing;
  EXPECT_GT(cases, 100);
}

}  // namespace
