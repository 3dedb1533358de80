// The SMS XML backup file (written, read back, probed) and the window's
// backup and restore commands against the fake device.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <functional>
#include <sys/resource.h>

#include <csignal>
#include <set>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;

namespace {

// Reads the bytes unchanged, binary mode included, so CR LF and NUL survive for exact comparison.
// A file that cannot be opened gives an empty string rather than an error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is on disk before the next line reads it.
void Spit(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// xmllint's verdict on a file: true when it is a well-formed document.
bool WellFormed(const fs::path& path) {
  // The single quotes keep blanks in the path from splitting it in the shell. Only exit status 0
  // counts, so a machine without xmllint also gives false and the test fails there.
  return std::system(("xmllint --noout '" + path.string() + "' 2>/dev/null").c_str()) == 0;
}

// Builds a document of one item from the inner XML alone; nothing is added, so a caller can leave
// out the message head.
std::string Item(const std::string& inner) { return "<Root><Item>" + inner + "</Item></Root>"; }

// Everything the file carries, for comparing records.
std::string Fingerprint(const StoredMessage& m) {
  // The values are joined with separators into one string, so a mismatch prints both records in
  // full. The record's uIndex, uSize and uMmsOffset are not in the print; tests that care about
  // those compare them separately.
  const auto& f = m.fields;
  std::ostringstream s;
  s << f.eLocation << '|' << f.uBoxID << '|' << f.eType << '|' << f.eStatus << '|' << velmar::Utf16ToUtf8(m.from) << '|'
    << velmar::Utf16ToUtf8(m.to) << '|' << velmar::Utf16ToUtf8(m.sca) << '|' << f.uSizeofMsgTitle << '|'
    << velmar::Utf16ToUtf8(m.title) << '|' << f.time.uYear << '-' << f.time.uMonth << '-' << f.time.uDay << ' '
    << f.time.uHour << ':' << f.time.uMinute << ':' << f.time.uSecond << '.' << f.time.uMillisecond << '@'
    << f.time.nMinutesFromUTC << '|' << f.uIsConcat << '|' << f.uConcatSum << '|' << velmar::Utf16ToUtf8(m.data)
    << '|' << f.uSizeofMsgData;
  return s.str();
}

// Gives every test an empty folder of its own, with an MMSData folder inside for MMS contents. The
// process id and test name in the folder's name keep tests running side by side apart. No window
// or device is involved: these tests call the reader and writer directly.
class BackupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("backup-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed before TearDown may have left a folder of the same name, and its files
    // would upset the tests that count or look for files.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "MMSData");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // The second argument is the folder in which the reader accepts MMS contents. A path that leads
  // out of it is refused as MmsOutside, so tests with MMS must put their content files there.
  BackupContents Read(const std::string& path) const { return ReadBackupXml(path, (dir_ / "MMSData").string()); }
  fs::path dir_;
};

}  // namespace

TEST_F(BackupFileTest, WritesAWellFormedFileInOrderWithItsTextsEscapedAndReadsItBackTheSame) {
  // The text gathers what is hard to carry in XML: markup characters, CR LF, two control
  // characters that XML 1.0 does not allow even as references, a non-ASCII letter and a character
  // that takes two UTF-16 units. The file must satisfy xmllint and still give all of it back.
  StoredMessage sms = Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"+4955<&>", u"a<b>&c\r\nd\x01\x1f\u00e9\U0001F600", 3);
  sms.fields.eLocation = MEC_LOCATION_PHONE;
  sms.to = u"1;2";
  sms.sca = u"+49000";
  // A negative offset shows that the sign survives the round trip.
  sms.fields.time.nMinutesFromUTC = -120;
  sms.fields.uIsConcat = 1;
  sms.fields.uConcatSum = 3;
  // The push stands between the two SMS, so the writer has to pass over it and go on. Three
  // messages go in and two items come out, which makes sim2 the item at index 1.
  StoredMessage push = Message(0, MEC_MSG_PUSH, u"x", u"never written", 1);
  StoredMessage sim2 = Message(MEC_MSG_SENT, MEC_MSG_SMS, u"", u"from the second SIM\r\nline two\r\n", 4);
  sim2.fields.eLocation = MEC_LOCATION_SIM2;
  const std::string path = Path("backup.xml");
  ASSERT_EQ(WriteBackupXml(path, Refs({sms, push, sim2})), BackupWrite::Written);
  // Another XML reader keeps a text's CR LF: the CR is a reference.
  FILE* reader = popen(("python3 -c \"import sys, xml.etree.ElementTree as E; "
                        "sys.stdout.write(repr(E.parse(sys.argv[1]).getroot()[1].find('pMsgData').text))\" '" +
                        path + "'").c_str(),
                       "r");
  // popen gives null when the reader could not be started; reading from it would then crash the
  // test.
  ASSERT_NE(reader, nullptr);
  char seen[256] = {};
  const size_t got = fread(seen, 1, sizeof seen - 1, reader);
  pclose(reader);
  // Python's repr adds the quotes and shows CR and LF as \r and \n. An XML parser turns a literal
  // CR LF into a single LF, so the \r appears here only because the CR was written as a reference.
  EXPECT_EQ(std::string(seen, got), "'from the second SIM\\r\\nline two\\r\\n'");

  EXPECT_TRUE(WellFormed(path)) << Slurp(path);
  const std::string text = Slurp(path);
  // rfind with position 0 can match only at the very start, so this is a starts-with test that
  // does not search the whole text.
  EXPECT_EQ(text.rfind("<Root>", 0), 0u) << "no declaration, no byte-order mark";
  EXPECT_NE(text.find("+4955&lt;&amp;&gt;"), std::string::npos);
  // The order of an item's children and of its head's.
  size_t at = 0;
  // Each tag is looked for from where the one before was found, so a tag that comes too early is
  // missed and the assertion fails. The closing bracket in "<uSize>" keeps it from matching
  // "<uSizeofMsgTitle>"; "<pTitle" and "<pMsgData" are left open so that attributes may follow the
  // name.
  for (const char* tag : {"<eLocation>", "<uSize>", "<eMsgHead>", "<uIndex>", "<uBoxID>", "<eType>", "<eStatus>",
                          "<szFromNumber>", "<szToNumber>", "<szScaNumber>", "<uSizeofMsgTitle>", "<pTitle",
                          "<uYear>", "<uMonth>", "<uDay>", "<uHour>", "<uMinute>", "<uSecond>", "<uMillisecond>",
                          "<nMinutesFromUTC>", "<uIsConcat>", "<uConcatSum>", "</eMsgHead>", "<pMsgData",
                          "<uSizeofMsgData>"}) {
    const size_t next = text.find(tag, at);
    ASSERT_NE(next, std::string::npos) << tag << " after " << at;
    at = next;
  }

  const BackupContents back = Read(path);
  ASSERT_TRUE(back.ok);
  ASSERT_EQ(back.records.size(), 2u);
  EXPECT_EQ(Fingerprint(back.records[0]), Fingerprint(sms));
  EXPECT_EQ(Fingerprint(back.records[1]), Fingerprint(sim2));
  EXPECT_EQ(back.records[1].Location(), MEC_LOCATION_SIM2);
}

TEST_F(BackupFileTest, AListWithoutSmsOrMmsWritesNoFile) {
  const std::string path = Path("none.xml");
  // A list with nothing but a card and an empty list have the same result, and neither may leave
  // an empty document behind.
  EXPECT_EQ(WriteBackupXml(path, Refs({Message(0, MEC_MSG_VCARD, u"1", u"card", 1)})), BackupWrite::NoMessages);
  EXPECT_EQ(WriteBackupXml(path, {}), BackupWrite::NoMessages);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(BackupFileTest, AFailedWriteLeavesTheOlderBackupWhole) {
  const std::string path = Path("old.xml");
  ASSERT_EQ(WriteBackupXml(path, Refs({Message(0, MEC_MSG_SMS, u"1", u"old", 1)})), BackupWrite::Written);
  const std::string before = Slurp(path);
  // The text is 31 characters long, so 200 messages hold 6200 characters of text alone, far beyond
  // the 512 bytes allowed below.
  std::vector<StoredMessage> many(200, Message(0, MEC_MSG_SMS, u"2", u"a longer text that will not fit", 2));
  // A disk that takes 512 bytes more at most.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that WriteBackupXml can report.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary process
  // could not raise it again afterwards.
  small.rlim_cur = 512;
  setrlimit(RLIMIT_FSIZE, &small);
  const BackupWrite result = WriteBackupXml(path, Refs(many));
  // Limit and signal handler are put back before the first expectation: the limit holds for every
  // file this process writes, the test's own output included.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, BackupWrite::Failed);
  EXPECT_EQ(Slurp(path), before);
  // The two entries are the MMSData folder and old.xml; a third would be a partly written file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporary file left";
}

// Numbers as the older writer printed them: blanks, a sign, large unsigned
// values negative; an item without its location is the first SIM's.
TEST_F(BackupFileTest, ReadsNumbersAndKindsAsTheWritersWroteThem) {
  StoredMessage m = Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"1", u"text", 1);
  // The first SIM's location is 0, the value the reader takes when eLocation is absent. That lets
  // the element be removed below and the same location still be expected.
  m.fields.eLocation = MEC_LOCATION_SIM;
  const std::string path = Path("older.xml");
  ASSERT_EQ(WriteBackupXml(path, Refs({m})), BackupWrite::Written);
  std::string text = Slurp(path);
  // Changes the first match only. The assertion inside leaves just the lambda, not the test, but
  // it still marks the test as failed when the writer's text no longer has the expected form.
  auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("<eLocation>0</eLocation>", "");
  // A value of -1 wraps to the 32-bit unsigned 4294967295, which is the 0xFFFFFFFF expected below.
  replace("<uSize>0</uSize>", "<uSize>-1</uSize>");
  replace("<uBoxID>0</uBoxID>", "<uBoxID> +7 </uBoxID>");
  // The reader accepts type 3 as a push, although the writer leaves pushes out of the files it
  // makes.
  replace("<eType>1</eType>", "<eType>3</eType>");
  Spit(path, text);
  const BackupContents back = Read(path);
  ASSERT_TRUE(back.ok) << text;
  ASSERT_EQ(back.records.size(), 1u);
  const auto& f = back.records[0].fields;
  EXPECT_EQ(f.eLocation, MEC_LOCATION_SIM);
  EXPECT_EQ(f.uSize, 0xFFFFFFFFu);
  EXPECT_EQ(f.uBoxID, 7u);
  EXPECT_EQ(f.eType, MEC_MSG_PUSH);
}

// Every damage a file can carry refuses it whole, naming the message, the
// element and what it holds; a message without a time (all zero) is fine.
TEST_F(BackupFileTest, DamagedFilesAreRefusedWholeByTheirFault) {
  StoredMessage first = Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"+4955", u"first", 3);
  StoredMessage second = Message(MEC_MSG_SENT, MEC_MSG_SMS, u"+4966", u"second", 4);
  // With its time all zero, the second item reads <uYear>0</uYear>, <uMonth>0</uMonth> and so on.
  // The cases below rely on those exact texts to build their dates piece by piece.
  second.fields.time = {};
  const fs::path mms = dir_ / "MMSData" / "m.mms";
  // Four header bytes and "body" make the 8 bytes given as uSizeofMsgData below. The literal is
  // split because the b of "body" is a hex digit and would be read as part of the \xA3 escape.
  Spit(mms, std::string("\x8C\x84\x84\xA3", 4) + "body");
  StoredMessage third = Message(MEC_MSG_RECEIVED_READ, MEC_MSG_MMS, u"+4977", velmar::Utf8ToUtf16(mms.string()).c_str(), 5);
  third.fields.uSizeofMsgData = 8;
  const std::string good = Path("good.xml");
  ASSERT_EQ(WriteBackupXml(good, Refs({first, second, third})), BackupWrite::Written);
  const std::string whole = Slurp(good);
  // The unchanged file must read well first; otherwise a refusal further down could come from
  // something other than the change made.
  ASSERT_TRUE(Read(good).ok);
  ASSERT_EQ(Read(good).records.size(), 3u);

  // From the second item on, each `from` becomes its `to`.
  auto inSecond = [&](std::vector<std::pair<std::string, std::string>> changes) {
    // Works on a fresh copy, so cases do not add up. The search starts at the second <Item> but
    // runs to the end of the file: a text found only in the third item is changed there, which is
    // how the cases with the MMS path come to expect message 3.
    std::string text = whole;
    const size_t item = text.find("<Item>", text.find("<Item>") + 1);
    for (const auto& [from, to] : changes) {
      const size_t at = text.find(from, item);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::string outside = (dir_ / "x.mms").string();
  // The file exists, so the refusal of its path is about where it lies and not about failing to
  // open it.
  Spit(outside, "whatever");
  // The item counts from 1, and a null value means the reported value is not compared. For the
  // location cases the first item sets the store: it says 2, so a second item with 1 is
  // OtherStore, and so is one without the element, which counts as 0. The value 3 is no store at
  // all and gives OutOfRange. Of the dates, 2023-2-29 fails because 2023 is no leap year.
  struct Case {
    std::string text;
    BackupFault fault;
    int item;
    const char* element;
    const char16_t* value;
  } cases[] = {
      {inSecond({{"<uYear>0</uYear>", "<uYear>20x2</uYear>"}}), BackupFault::NoNumber, 2, "uYear", u"20x2"},
      {inSecond({{"<uYear>0</uYear>", "<uYear></uYear>"}}), BackupFault::NoNumber, 2, "uYear", u""},
      {inSecond({{"<uYear>0</uYear>", "<uJahr>0</uJahr>"}}), BackupFault::Missing, 2, "uYear", u""},
      {inSecond({{"<pMsgData>second</pMsgData>", ""}}), BackupFault::Missing, 2, "pMsgData", u""},
      {inSecond({{"<szToNumber></szToNumber>", ""}}), BackupFault::Missing, 2, "szToNumber", u""},
      {inSecond({{"<eMsgHead>", "<Head>"}, {"</eMsgHead>", "</Head>"}}), BackupFault::Missing, 2, "eMsgHead", u""},
      {inSecond({{"<eLocation>2</eLocation>", "<eLocation>2abc</eLocation>"}}), BackupFault::NoNumber, 2, "eLocation",
       u"2abc"},
      {inSecond({{"<eLocation>2</eLocation>", "<eLocation>1</eLocation>"}}), BackupFault::OtherStore, 2, "eLocation",
       u"1"},
      {inSecond({{"<eLocation>2</eLocation>", ""}}), BackupFault::OtherStore, 2, "eLocation", u"0"},
      {inSecond({{"<eLocation>2</eLocation>", "<eLocation>3</eLocation>"}}), BackupFault::OutOfRange, 2, "eLocation",
       u"3"},
      {inSecond({{"<eType>1</eType>", "<eType>9</eType>"}}), BackupFault::OutOfRange, 2, "eType", u"9"},
      {inSecond({{"<eStatus>3</eStatus>", "<eStatus>-1</eStatus>"}}), BackupFault::OutOfRange, 2, "eStatus", u"-1"},
      {inSecond({{"<uSize>0</uSize>", "<uSize>99999999999</uSize>"}}), BackupFault::OutOfRange, 2, "uSize",
       u"99999999999"},
      {inSecond({{"<uYear>0</uYear>", "<uYear>2024</uYear>"}, {"<uMonth>0</uMonth>", "<uMonth>13</uMonth>"}}),
       BackupFault::NoDate, 2, "uYear", u"2024-13-0 0:0:0"},
      {inSecond({{"<uYear>0</uYear>", "<uYear>2023</uYear>"},
                 {"<uMonth>0</uMonth>", "<uMonth>2</uMonth>"},
                 {"<uDay>0</uDay>", "<uDay>29</uDay>"}}),
       BackupFault::NoDate, 2, "uYear", u"2023-2-29 0:0:0"},
      {inSecond({{"<uHour>0</uHour>", "<uHour>24</uHour>"}}), BackupFault::NoDate, 2, "uYear", u"0-0-0 24:0:0"},
      {inSecond({{"<szFromNumber>+4966</szFromNumber>", "<szFromNumber>" + std::string(650, '1') + "</szFromNumber>"}}),
       BackupFault::OutOfRange, 2, "szFromNumber", nullptr},
      {inSecond({{mms.string(), outside}}), BackupFault::MmsOutside, 3, "pMsgData", nullptr},
      {inSecond({{mms.string(), (dir_ / "MMSData" / "gone.mms").string()}}), BackupFault::MmsUnreadable, 3, "pMsgData",
       nullptr},
      {inSecond({{mms.string(), (dir_ / "MMSData" / ".." / "x.mms").string()}}), BackupFault::MmsOutside, 3,
       "pMsgData", nullptr},
  };
  for (const Case& c : cases) {
    Spit(Path("damaged.xml"), c.text);
    const BackupContents back = Read(Path("damaged.xml"));
    EXPECT_FALSE(back.ok) << c.element;
    // The first item is undamaged in each of these files, yet it must not be handed out: a restore
    // works with the whole file or with nothing.
    EXPECT_TRUE(back.records.empty()) << c.element;
    EXPECT_EQ(back.fault, c.fault) << c.element;
    EXPECT_EQ(back.item, c.item) << c.element;
    EXPECT_EQ(back.element, c.element);
    if (c.value) EXPECT_EQ(velmar::Utf16ToUtf8(back.value), velmar::Utf16ToUtf8(c.value)) << c.element;
  }
}

TEST_F(BackupFileTest, ADamagedFileIsRefusedWhole) {
  const std::string path = Path("damaged.xml");
  std::vector<StoredMessage> list(20, Message(0, MEC_MSG_SMS, u"1", u"text", 1));
  ASSERT_EQ(WriteBackupXml(path, Refs(list)), BackupWrite::Written);
  const std::string whole = Slurp(path);
  // The four texts are a document cut in half, an empty file, a well-formed document whose item
  // has no eMsgHead, and something that is not XML.
  for (const std::string& bad : {whole.substr(0, whole.size() / 2), std::string(),
                                 Item("<uSize>1</uSize>") /* no message head */, std::string("not xml")}) {
    Spit(path, bad);
    const BackupContents back = Read(path);
    EXPECT_FALSE(back.ok) << bad.substr(0, 60);
    EXPECT_TRUE(back.records.empty());
  }
  EXPECT_FALSE(Read(Path("missing.xml")).ok);
}

TEST_F(BackupFileTest, ProbesTheStoreOfTheFirstItem) {
  // Only the first item decides, so 2 followed by 1 gives 2. The result 3 means that no store
  // could be told: an unknown code such as 7, no eLocation in the first item, no item, or broken
  // XML. This differs from ReadBackupXml, where an absent eLocation counts as 0.
  const std::pair<std::string, int> cases[] = {
      {"<Root><Item><eLocation>2</eLocation></Item><Item><eLocation>1</eLocation></Item></Root>", 2},
      {"<Root><Item><eLocation>1</eLocation></Item></Root>", 1},
      {"<Root><Item><eLocation>0</eLocation></Item></Root>", 0},
      {"<Root><Item><eLocation>4</eLocation></Item></Root>", 4},
      {"<Root><Item><eLocation>7</eLocation></Item></Root>", 3},
      {"<Root><Item><uSize>1</uSize></Item><Item><eLocation>2</eLocation></Item></Root>", 3},
      {"<Root></Root>", 3},
      {"<Root><Item>", 3},
  };
  for (const auto& [text, location] : cases) {
    Spit(Path("probe.xml"), text);
    EXPECT_EQ(GetBackupLocation(Path("probe.xml")), location) << text;
  }
  EXPECT_EQ(GetBackupLocation(Path("missing.xml")), 3);
}

// The body offset of a content file: after its Content-Type when the header
// can be walked there, else 0 (the file goes whole), never a guess.
TEST_F(BackupFileTest, TheBodyOffsetOfAnMmsIsFoundOrTheFileGoesWhole) {
  // Message-Type, Transaction-Id "T1", MMS-Version, then Content-Type in
  // its general form (value length 3) and the body.
  const std::string header("\x8C\x80\x98T1\0\x8D\x90\x84\x03\xB3\x89\x61", 13);
  // The header adds up to 13 bytes: 2 for Message-Type, 4 for Transaction-Id with its NUL, 2 for
  // MMS-Version and 5 for Content-Type. The length is passed to the string because the NUL would
  // otherwise end it early.
  const fs::path general = dir_ / "MMSData" / "a.mms";
  Spit(general, header + "body");
  const fs::path textType = dir_ / "MMSData" / "t.mms";
  // Here the Content-Type is a plain text: 2 bytes of Message-Type, the 0x84 byte, the six
  // characters of "text/x" and their NUL make 10, where the body starts.
  Spit(textType, std::string("\x8C\x80\x84text/x\0body", 14));
  // A phone's content: a header that ends before any Content-Type.
  const fs::path bare = dir_ / "MMSData" / "bare.mms";
  Spit(bare, std::string("\x8c\x84\x98\x31\x00\x8d\x92", 7));
  const fs::path unknown = dir_ / "MMSData" / "u.mms";
  Spit(unknown, std::string("\x01\x02\x03", 3));
  const std::pair<fs::path, uint32_t> cases[] = {
      {general, 13}, {textType, 10}, {bare, 0}, {unknown, 0}, {dir_ / "MMSData" / "none.mms", 0}};
  // The 17 is the length of the first file, 13 bytes of header and 4 of body; the others are
  // shorter or do not exist. A file that cannot be opened gives 0 like one whose header cannot be
  // walked.
  for (const auto& [file, offset] : cases) EXPECT_EQ(MmsBodyOffset(file.string(), 17), offset) << file;
  // With a size of 0 the answer is 0 even for the file in which 13 was just found.
  EXPECT_EQ(MmsBodyOffset(general.string(), 0), 0u);

  // Neither message has its uMmsOffset set here, so the 13 seen after reading comes from the
  // content file that the record's text names.
  StoredMessage m = Message(0, MEC_MSG_MMS, u"1", velmar::Utf8ToUtf16(general.string()).c_str(), 1);
  m.fields.uSizeofMsgData = 17;
  StoredMessage phone = Message(0, MEC_MSG_MMS, u"1", velmar::Utf8ToUtf16(bare.string()).c_str(), 1);
  phone.fields.uSizeofMsgData = 7;
  const std::string path = Path("mms.xml");
  ASSERT_EQ(WriteBackupXml(path, Refs({m, phone})), BackupWrite::Written);
  const BackupContents back = Read(path);
  ASSERT_TRUE(back.ok);
  ASSERT_EQ(back.records.size(), 2u);
  EXPECT_EQ(back.records[0].fields.uMmsOffset, 13u);
  EXPECT_EQ(back.records[1].fields.uMmsOffset, 0u);
}

TEST(BackupExtension, IsXmlInAnyCase) {
  // The extension is what follows the last dot of the file's own name, so ".xml" in a folder's
  // name or before ".txt" does not count. A name that is just "xml" is accepted even without a
  // dot.
  const std::pair<const char16_t*, bool> cases[] = {{u"/a/BACKUP.XML", true}, {u"backup.xml", true},
                                                    {u"backup.xml.txt", false}, {u"xml", true}, {u"backupxml", false},
                                                    {u"/a.xml/backup", false}};
  for (const auto& [path, ok] : cases) EXPECT_EQ(HasXmlExtension(path), ok) << velmar::Utf16ToUtf8(path);
}

TEST_F(BackupFileTest, TwoThousandMessagesOfThePhonesStoresComeBackTheSame) {
  std::vector<StoredMessage> list;
  const fs::path mms = dir_ / "MMSData" / "m.mms";
  Spit(mms, std::string("\x8C\x84\x84\xA3", 4) + "body");
  // One file may mix the phone's memory and both SIMs. That is unlike the PC's location 2, which
  // the damaged files above show cannot be followed by an item with 1.
  const int locations[] = {MEC_LOCATION_SIM, MEC_LOCATION_PHONE, MEC_LOCATION_SIM2};
  for (int i = 0; i < 2000; ++i) {
    // Every fifth message is an MMS, 400 of the 2000. They all name the same content file, which
    // the reader must accept each time.
    const bool isMms = i % 5 == 0;
    StoredMessage m = Message(i % 7, isMms ? MEC_MSG_MMS : MEC_MSG_SMS, u"+15550100",
                              isMms ? velmar::Utf8ToUtf16(mms.string()).c_str() : u"text", 1 + i % 28);
    // The number makes each SMS text different, so two records that changed places are noticed.
    // For an MMS nothing is added, since its data is a path that has to stay valid.
    m.data += isMms ? u"" : velmar::Utf8ToUtf16(std::to_string(i));
    m.fields.eLocation = locations[i % 3];
    m.fields.uBoxID = static_cast<uint32_t>(i % 3);
    m.fields.uSizeofMsgData = isMms ? 8 : static_cast<uint32_t>(m.data.size());
    if (isMms) {
      m.title = u"subject " + velmar::Utf8ToUtf16(std::to_string(i));
      m.fields.uSizeofMsgTitle = static_cast<uint32_t>(m.title.size());
    }
    list.push_back(m);
  }
  const std::string path = Path("all.xml");
  ASSERT_EQ(WriteBackupXml(path, Refs(list)), BackupWrite::Written);
  EXPECT_TRUE(WellFormed(path));
  const BackupContents back = Read(path);
  ASSERT_TRUE(back.ok);
  ASSERT_EQ(back.records.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) ASSERT_EQ(Fingerprint(back.records[i]), Fingerprint(list[i])) << i;
  // Message-Type (2 bytes), then Content-Type and its one-byte type.
  EXPECT_EQ(back.records[0].fields.uMmsOffset, 4u);
}

// ------------------------------------------------------------- commands

namespace {

// The fake with a store that can be emptied and MMS contents fetched into
// the MMS folder.
class BackupDevice : public FakeDevice {
 public:
  // The stores that were asked to be emptied, in order. A request that fails is listed too, so an
  // empty vector proves that no delete was tried at all.
  std::vector<int> deleted;
  _MEC_ERROR deleteResult = MEC_ERROR_SUCCESS;
  std::string mmsFile;
  bool fetchFails = false;
  // Saves counted from 1; those in `refusedSaves` are refused as a full
  // store would refuse them.
  int saves = 0;
  std::set<int> refusedSaves;
  // Called with the save's count before it is stored.
  std::function<void(int)> beforeSave;
  // The reads and writes of the stores made on `window`'s thread, when set.
  std::thread::id window;
  std::atomic<int> onWindow{0};
  // Called first by each store operation here. Until a test sets `window`, nothing is counted, so
  // a test may use the device from its own thread while it prepares.
  void Note() {
    if (window != std::thread::id{} && std::this_thread::get_id() == window) ++onWindow;
  }
  std::vector<StoredMessage> ReadMessages(_MEC_LOCATION location) override {
    Note();
    return FakeDevice::ReadMessages(location);
  }
  _MEC_ERROR DeleteMessage(int type, uint32_t boxId, uint32_t index, _MEC_LOCATION location) override {
    Note();
    return FakeDevice::DeleteMessage(type, boxId, index, location);
  }
  _MEC_ERROR DeleteAllMessages(_MEC_LOCATION location) override {
    Note();
    deleted.push_back(location);
    // A failing delete leaves the list as it is and only reports the error.
    if (deleteResult == MEC_ERROR_SUCCESS) lists[location].clear();
    return deleteResult;
  }
  _MEC_ERROR FetchMmsContent(StoredMessage& message) override {
    Note();
    // Returns before the message is changed, so the caller's message still has no content.
    if (fetchFails) return MEC_ERROR_COMM_FAILURE;
    message.data = velmar::Utf8ToUtf16(mmsFile);
    message.hasData = true;
    message.fields.uSizeofMsgData = 8;
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR SaveMessage(StoredMessage& message) override {
    Note();
    // Refused saves are counted as well, so the numbers in refusedSaves are those of the attempts.
    // The hook runs before the refusal is decided, and a refused message never reaches the list.
    ++saves;
    if (beforeSave) beforeSave(saves);
    if (refusedSaves.count(saves)) return static_cast<_MEC_ERROR>(4108);
    return FakeDevice::SaveMessage(message);
  }
};

}  // namespace

// Runs the window's commands from start to end. A test fills the device's stores, calls Make,
// queues the answers for the boxes to come in the order they will show, and then sends the
// command. PendingAnswers at the end proves that each expected box really appeared.
class BackupCommandsTest : public MessagesWindowTest {
 protected:
  void SetUp() override {
    dir_ = fs::path(program_.path()) / "backups";
    fs::create_directories(dir_);
    fs::create_directories(MmsDataFolder());
    device_.mmsFile = MmsDataFolder() + "/fetched.mms";
    // The content lies in the program's MMS folder, because a backup that names a file elsewhere
    // would be refused when read back. Its 8 bytes match the size that FetchMmsContent reports.
    Spit(device_.mmsFile, std::string("\x8C\x84\x84\xA3", 4) + "body");
  }
  // Only queues the answer; the picker opens later, inside the command. The path need not exist,
  // as a backup names a new file.
  void Pick(const std::string& path) {
    vt::Answer a;
    a.kind = vt::ModalKind::FilePicker;
    a.text = velmar::Utf8ToUtf16(path);
    vt::AnswerNext(a);
  }
  // The next notice box is answered with `button`; `shown` gets its texts.
  void Notice(std::string* shown, int button = IDOK) {
    vt::Answer a;
    a.threadId = GetCurrentThreadId();
    a.drive = [shown, button](HWND box) {
      if (shown) *shown = ControlTexts(box);
      // The button is posted, not sent, so the box handles it after this function has returned and
      // its texts have been read.
      PostMessageW(box, WM_COMMAND, button, 0);
    };
    vt::AnswerNext(a);
  }
  // SendMessageW returns when the window has handled the command, boxes included. Answers must
  // therefore be queued before this call, and results can be checked right after it.
  void Command(UINT id) { SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, id, 0); }
  std::vector<std::string> Store(int location) {
    std::vector<std::string> prints;
    // Takes each message by value, so the zeroes are set in a copy and the device keeps its own
    // index and offset. This is the print to compare across a restore; Dump is the one for a store
    // that must not have changed.
    for (StoredMessage m : device_.lists[location]) {
      m.fields.uIndex = 0;
      m.fields.uMmsOffset = 0;
      prints.push_back(Fingerprint(m));
    }
    return prints;
  }
  // The store as it is, every field and index.
  std::vector<std::string> Dump(int location) {
    std::vector<std::string> prints;
    for (const StoredMessage& m : device_.lists[location])
      prints.push_back(std::to_string(m.fields.uIndex) + "#" + std::to_string(m.fields.uMmsOffset) + "#" + Fingerprint(m));
    return prints;
  }
  // The PC backup of `messages`, written by the window's command.
  std::string BackUpPc(const std::vector<StoredMessage>& messages, const char* name) {
    // The PC store is exchanged for the wanted messages just for the command, then put back. The
    // model is read again both times, as it would otherwise keep showing the list from before. The
    // window must exist already, so Make comes first.
    const auto kept = device_.lists[MEC_LOCATION_PC];
    device_.lists[MEC_LOCATION_PC] = messages;
    dlg_->Model().ReadStore(MEC_LOCATION_PC);
    const std::string path = (dir_ / name).string();
    Pick(path);
    Notice(nullptr);
    Command(kCmdBackupPc);
    device_.lists[MEC_LOCATION_PC] = kept;
    dlg_->Model().ReadStore(MEC_LOCATION_PC);
    return path;
  }
  BackupDevice device_;
  fs::path dir_;
};

TEST_F(BackupCommandsTest, APhoneBackupRestoredAfterADeleteGivesTheSameMessages) {
  auto& phone = device_.lists[MEC_LOCATION_PHONE];
  for (int i = 0; i < 3; ++i) {
    StoredMessage m = InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_READ);
    m.data = u"message " + velmar::Utf8ToUtf16(std::to_string(i));
    phone.push_back(m);
  }
  StoredMessage mms = InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_UNREAD, MEC_MSG_MMS);
  mms.data.clear();
  // Without its content the MMS cannot simply be copied into the file: the backup has to fetch it
  // from the phone first.
  mms.hasData = false;
  phone.push_back(mms);
  phone.push_back(InBox(MEC_LOCATION_PHONE, 1, 0, MEC_MSG_VCARD));
  Make();
  const std::string path = (dir_ / "phone").string();  // the picker adds ".xml"
  std::string shown;
  Pick(path);
  Notice(&shown);
  Command(kCmdBackupPhone);
  EXPECT_NE(shown.find("backed up"), std::string::npos) << shown;
  ASSERT_TRUE(fs::exists(path + ".xml"));
  EXPECT_TRUE(WellFormed(path + ".xml"));
  // Five messages are in the store and four in the backup, as the card is left out.
  EXPECT_EQ(dlg_->Model().PhoneBackup().size(), 4u);

  std::vector<std::string> expected = Store(MEC_LOCATION_PHONE);
  expected.pop_back();  // the card is not backed up
  // The expected MMS carries the content the device hands out, not the empty one it was listed
  // with. A copy is fetched here to make that print.
  expected[3] = [&] {
    StoredMessage fetched = mms;
    device_.FetchMmsContent(fetched);
    return Fingerprint(fetched);
  }();
  // The store now differs from the backup, so the final comparison shows both that this message
  // was removed and that the four came back.
  phone = {InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_READ)};

  // A phone backup is refused by the PC restore before anything happens.
  Pick(path + ".xml");
  Notice(&shown);
  Command(kCmdRestorePc);
  EXPECT_NE(shown.find("another store"), std::string::npos) << shown;
  EXPECT_TRUE(device_.deleted.empty());

  // Two boxes follow the picker: the question that names the store about to be replaced, answered
  // OK, and the report with the count.
  Pick(path + ".xml");
  Notice(&shown, IDOK);
  std::string restored;
  Notice(&restored);
  Command(kCmdRestorePhone);
  EXPECT_NE(shown.find("phone memory"), std::string::npos) << shown;
  EXPECT_NE(restored.find("4 messages were restored."), std::string::npos) << restored;
  EXPECT_EQ(device_.deleted, std::vector<int>{MEC_LOCATION_PHONE});
  EXPECT_EQ(Store(MEC_LOCATION_PHONE), expected);
  EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE).size(), 4u);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

// A file that cannot be restored whole is refused before the store is
// touched, and says why: the store is the same, field by field, after.
TEST_F(BackupCommandsTest, ARestoreThatCannotGoAheadLeavesTheStoreAsItWas) {
  device_.lists[MEC_LOCATION_PC] = {InBox(MEC_LOCATION_PC, 1, MEC_MSG_RECEIVED_READ),
                                    InBox(MEC_LOCATION_PC, 1, MEC_MSG_RECEIVED_UNREAD)};
  // The indexes are part of Dump, so a message that was deleted and stored again under another
  // index would be noticed even if all its other fields were equal.
  device_.lists[MEC_LOCATION_PC][0].fields.uIndex = 11;
  device_.lists[MEC_LOCATION_PC][1].fields.uIndex = 12;
  device_.lists[MEC_LOCATION_PHONE] = {InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_READ)};
  Make();
  StoredMessage a = InBox(MEC_LOCATION_PC, 1, MEC_MSG_RECEIVED_READ);
  a.data = u"first line\r\nsecond line";
  StoredMessage b = InBox(MEC_LOCATION_PC, 3, MEC_MSG_SENT);
  const std::string pc = BackUpPc({a, b}, "pc.xml");
  ASSERT_TRUE(fs::exists(pc));
  const std::string whole = Slurp(pc);
  // Writes a copy of the file with one change at or after its second item, so the notices below
  // speak of message 2. `whole` itself stays unchanged for the next copy.
  auto damaged = [&](const char* name, const std::string& from, const std::string& to) {
    std::string text = whole;
    const size_t at = text.find(from, text.find("<Item>", text.find("<Item>") + 1));
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    Spit(dir_ / name, text);
  };
  Spit(dir_ / "cut.xml", whole.substr(0, whole.size() - 20));
  // The content is good and only the name is wrong: the restore must refuse it for its extension.
  Spit(dir_ / "pc.xml.txt", whole);
  damaged("year.xml", "<uYear>2026</uYear>", "<uYear>20x6</uYear>");
  damaged("text.xml", "<pMsgData>hello</pMsgData>", "");
  damaged("store.xml", "<eLocation>2</eLocation>", "<eLocation>1</eLocation>");
  damaged("day.xml", "<uDay>1</uDay>", "<uDay>32</uDay>");
  const std::vector<std::string> before = Dump(MEC_LOCATION_PC);

  // Each case queues just one box, which is either the refusal or, for the good file, the question
  // answered with Cancel. A refusal that came after the question would find that answer already
  // used.
  struct Case {
    const char* file;
    UINT command;
    const char* notice;
    int answer;
  } cases[] = {
      {"pc.xml.txt", kCmdRestorePc, "not a message backup", IDOK},
      {"cut.xml", kCmdRestorePc, "not a message backup", IDOK},
      {"pc.xml", kCmdRestorePhone, "another store", IDOK},
      {"pc.xml", kCmdRestorePc, "on the PC", IDCANCEL},
      {"year.xml", kCmdRestorePc, "Nothing was restored; the messages are as they were. Message 2 of the file: uYear \"20x6\" is no number.", IDOK},
      {"text.xml", kCmdRestorePc, "Message 2 of the file: pMsgData is missing.", IDOK},
      {"store.xml", kCmdRestorePc, "Message 2 of the file: eLocation \"1\" names another store", IDOK},
      {"day.xml", kCmdRestorePc, "Message 2 of the file: Its date and time \"2026-12-32 9:30:0\" are no day", IDOK},
  };
  for (const Case& c : cases) {
    std::string shown;
    Pick((dir_ / c.file).string());
    Notice(&shown, c.answer);
    Command(c.command);
    EXPECT_NE(shown.find(c.notice), std::string::npos) << c.file << ": " << shown;
    EXPECT_TRUE(device_.deleted.empty()) << c.file;
    EXPECT_TRUE(device_.saved.empty()) << c.file;
    EXPECT_EQ(Dump(MEC_LOCATION_PC), before) << c.file;
  }

  // A delete that fails stops before any record is saved, and what it took
  // comes back.
  std::string shown;
  // The file is good this time, so the question is asked and answered OK first; the second box
  // then reports that the delete failed.
  device_.deleteResult = MEC_ERROR_COMM_FAILURE;
  Pick(pc);
  Notice(nullptr, IDOK);
  Notice(&shown);
  Command(kCmdRestorePc);
  EXPECT_NE(shown.find("could not be deleted"), std::string::npos) << shown;
  EXPECT_NE(shown.find("as they were"), std::string::npos) << shown;
  EXPECT_TRUE(device_.saved.empty());
  EXPECT_EQ(Dump(MEC_LOCATION_PC), before);
  EXPECT_EQ(vt::PendingAnswers(), 0u);

  // The whole file comes in, its CR LF and times as they were.
  device_.deleteResult = MEC_ERROR_SUCCESS;
  Pick(pc);
  Notice(nullptr, IDOK);
  // The restore ends by saying what it brought.
  Notice(&shown);
  Command(kCmdRestorePc);
  // The restored store holds the file's two messages in the file's order and nothing of the two
  // that were there.
  EXPECT_EQ(Store(MEC_LOCATION_PC), (std::vector<std::string>{Fingerprint(a), Fingerprint(b)}));
  EXPECT_NE(shown.find("2 messages were restored."), std::string::npos) << shown;
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

// A store that refuses a message half-way: what the restore stored goes
// again, and what the store held comes back (the phone's MMS with the
// content read before it was emptied); the user is told which message of
// the file was not stored, or how many of the old ones did not come back.
TEST_F(BackupCommandsTest, ARestoreTheStoreRefusesHalfWayPutsTheOldMessagesBack) {
  StoredMessage oldSms = InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_READ);
  oldSms.data = u"kept";
  StoredMessage oldMms = InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_UNREAD, MEC_MSG_MMS);
  oldMms.data.clear();
  oldMms.hasData = false;
  device_.lists[MEC_LOCATION_PHONE] = {oldSms, oldMms};
  device_.lists[MEC_LOCATION_PHONE][0].fields.uIndex = 1;
  device_.lists[MEC_LOCATION_PHONE][1].fields.uIndex = 2;
  Make();
  std::vector<StoredMessage> file;
  for (const char16_t* text : {u"one", u"two", u"three"}) {
    StoredMessage m = InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_READ);
    m.data = text;
    file.push_back(m);
  }
  const std::string path = (dir_ / "phone.xml").string();
  ASSERT_EQ(WriteBackupXml(path, Refs(file)), BackupWrite::Written);
  // Made before `window` is set, so this call is not counted. The MMS that is put back has its
  // content, unlike the one the phone listed, and is therefore compared with the fetched copy.
  StoredMessage fetched = oldMms;
  device_.FetchMmsContent(fetched);
  const std::vector<std::string> putBack = {Fingerprint(oldSms), Fingerprint(fetched)};

  // An MMS of the phone that cannot be read first: nothing is touched.
  device_.fetchFails = true;
  std::string shown;
  Pick(path);
  Notice(&shown);
  Command(kCmdRestorePhone);
  EXPECT_NE(shown.find("An MMS on the phone could not be read"), std::string::npos) << shown;
  EXPECT_TRUE(device_.deleted.empty());
  device_.fetchFails = false;

  // Saves count on from the file into the putting back. With {2}, save 1 stores "one", save 2
  // refuses "two", and saves 3 and 4 bring both old messages back. With {3, 5}, "three" is refused
  // at save 3, save 4 returns the SMS and save 5 refuses the MMS, so 1 of 2 is lost.
  struct Case {
    std::set<int> refused;
    const char* notice;
  } cases[] = {
      {{2}, "The restore could not be finished. Message 2 of the file could not be stored. The messages are as they were."},
      {{3, 5}, "Message 3 of the file could not be stored. Of the 2 messages that were there, 1 could not be put back."},
  };
  // From here on the stores are read and written off the window's thread.
  device_.window = std::this_thread::get_id();
  for (const Case& c : cases) {
    // The refused numbers count from the command's first save, so each case has to start again at
    // 0.
    device_.saves = 0;
    device_.refusedSaves = c.refused;
    Pick(path);
    Notice(nullptr, IDOK);
    Notice(&shown);
    Command(kCmdRestorePhone);
    EXPECT_NE(shown.find(c.notice), std::string::npos) << shown;
    std::vector<std::string> expected = putBack;
    // The old messages are put back in their order, so the one refused at save 5 is the last, the
    // MMS.
    if (c.refused.size() > 1) expected.pop_back();
    EXPECT_EQ(Store(MEC_LOCATION_PHONE), expected) << c.notice;
    EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE).size(), expected.size());
    // The next case needs the store as it was, with the MMS without its content again.
    device_.lists[MEC_LOCATION_PHONE] = {oldSms, oldMms};
  }
  EXPECT_EQ(device_.onWindow.load(), 0) << "a store read or written on the window's thread";
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

// The records are stored while the window goes on: Cancel in the progress
// box holds before the next record, and the store is put back as it was.
TEST_F(BackupCommandsTest, ACancelledRestorePutsTheStoreBack) {
  StoredMessage old = InBox(MEC_LOCATION_PC, 1, MEC_MSG_RECEIVED_READ);
  old.data = u"there before";
  device_.lists[MEC_LOCATION_PC] = {old};
  Make();
  std::vector<StoredMessage> file;
  for (const char16_t* text : {u"one", u"two", u"three"}) {
    StoredMessage m = InBox(MEC_LOCATION_PC, 1, MEC_MSG_RECEIVED_READ);
    m.data = text;
    file.push_back(m);
  }
  const std::string path = (dir_ / "pc.xml").string();
  ASSERT_EQ(WriteBackupXml(path, Refs(file)), BackupWrite::Written);
  const std::vector<std::string> before = Store(MEC_LOCATION_PC);
  std::thread::id saver;
  // Runs inside the second save, on the thread that stores the records. Waiting here holds that
  // save back until the progress box can be seen and its Cancel clicked, so the cancel always
  // falls between the same two records.
  device_.beforeSave = [&](int n) {
    if (n != 2) return;
    saver = std::this_thread::get_id();
    HWND box = vt::WaitForWindow(u"Velmar", 10000, vt::Shown::Visible);
    ASSERT_NE(box, nullptr);
    vt::ClickButton(box, IDCANCEL);
  };
  std::string shown;
  Pick(path);
  Notice(nullptr, IDOK);
  Notice(&shown);
  Command(kCmdRestorePc);
  // The hook refers to `saver`, a local of this test, while the device lives on until the fixture
  // goes.
  device_.beforeSave = nullptr;
  EXPECT_NE(saver, std::this_thread::get_id());
  EXPECT_NE(shown.find("It was cancelled."), std::string::npos) << shown;
  // Two were stored before the cancel was seen, the third never.
  EXPECT_EQ(device_.saves, 2 + 1);
  EXPECT_EQ(Store(MEC_LOCATION_PC), before);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST_F(BackupCommandsTest, ABackupOfAStoreWithoutMessagesSaysSoAndWritesNoFile) {
  Make();
  std::string shown;
  // The name is picked before the store proves empty, so the check below makes sure that picking
  // alone created nothing.
  Pick((dir_ / "empty.xml").string());
  Notice(&shown);
  Command(kCmdBackupPc);
  EXPECT_NE(shown.find("nothing to back up"), std::string::npos) << shown;
  EXPECT_FALSE(fs::exists(dir_ / "empty.xml"));
}
