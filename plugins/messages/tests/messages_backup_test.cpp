// The SMS XML backup file (written, read back, probed) and the window's
// backup and restore commands against the fake device.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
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

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// xmllint's verdict on a file: true when it is a well-formed document.
bool WellFormed(const fs::path& path) {
  return std::system(("xmllint --noout '" + path.string() + "' 2>/dev/null").c_str()) == 0;
}

std::string Item(const std::string& inner) { return "<Root><Item>" + inner + "</Item></Root>"; }

// Everything the file carries, for comparing records.
std::string Fingerprint(const StoredMessage& m) {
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

class BackupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("backup-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "MMSData");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  BackupContents Read(const std::string& path) const { return ReadBackupXml(path, (dir_ / "MMSData").string()); }
  fs::path dir_;
};

}  // namespace

TEST_F(BackupFileTest, WritesAWellFormedFileInOrderWithItsTextsEscapedAndReadsItBackTheSame) {
  StoredMessage sms = Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"+4955<&>", u"a<b>&c\r\nd\x01\x1f\u00e9\U0001F600", 3);
  sms.to = u"1;2";
  sms.sca = u"+49000";
  sms.fields.time.nMinutesFromUTC = -120;
  sms.fields.uIsConcat = 1;
  sms.fields.uConcatSum = 3;
  StoredMessage push = Message(0, MEC_MSG_PUSH, u"x", u"never written", 1);
  StoredMessage sim2 = Message(MEC_MSG_SENT, MEC_MSG_SMS, u"", u"from the second SIM", 4);
  sim2.fields.eLocation = MEC_LOCATION_SIM2;
  const std::string path = Path("backup.xml");
  ASSERT_EQ(WriteBackupXml(path, Refs({sms, push, sim2})), BackupWrite::Written);

  EXPECT_TRUE(WellFormed(path)) << Slurp(path);
  const std::string text = Slurp(path);
  EXPECT_EQ(text.rfind("<Root>", 0), 0u) << "no declaration, no byte-order mark";
  EXPECT_NE(text.find("+4955&lt;&amp;&gt;"), std::string::npos);
  // The order of an item's children and of its head's.
  size_t at = 0;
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
  EXPECT_EQ(WriteBackupXml(path, Refs({Message(0, MEC_MSG_VCARD, u"1", u"card", 1)})), BackupWrite::NoMessages);
  EXPECT_EQ(WriteBackupXml(path, {}), BackupWrite::NoMessages);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(BackupFileTest, AFailedWriteLeavesTheOlderBackupWhole) {
  const std::string path = Path("old.xml");
  ASSERT_EQ(WriteBackupXml(path, Refs({Message(0, MEC_MSG_SMS, u"1", u"old", 1)})), BackupWrite::Written);
  const std::string before = Slurp(path);
  std::vector<StoredMessage> many(200, Message(0, MEC_MSG_SMS, u"2", u"a longer text that will not fit", 2));
  // A disk that takes 512 bytes more at most.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 512;
  setrlimit(RLIMIT_FSIZE, &small);
  const BackupWrite result = WriteBackupXml(path, Refs(many));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, BackupWrite::Failed);
  EXPECT_EQ(Slurp(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporary file left";
}

TEST_F(BackupFileTest, ReadsNumbersKindsAndLocationsAsTheFileCodesThem) {
  struct Case {
    std::string inner;
    int location, type;
    uint32_t size;
    uint16_t year;
  } cases[] = {
      {"<eLocation>2abc</eLocation><uSize>-1</uSize><eMsgHead><eType>3</eType><uYear></uYear></eMsgHead>", 2, 4,
       0xFFFFFFFFu, 0},
      {"<uSize> 7</uSize><eMsgHead><eType>4</eType><uYear>70000</uYear></eMsgHead>", 0, 5, 7, 70000 & 0xFFFF},
      {"<eLocation>9</eLocation><eMsgHead><eType>5</eType></eMsgHead>", 0, 6, 0, 0},
      {"<eLocation>4</eLocation><eMsgHead><eType>6</eType></eMsgHead>", 4, 0, 0, 0},
      // Children out of order are not found.
      {"<uSize>5</uSize><eLocation>2</eLocation><eMsgHead><uYear>2020</uYear><eType>1</eType></eMsgHead>", 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string path = Path("case.xml");
    Spit(path, Item(c.inner));
    const BackupContents back = Read(path);
    ASSERT_TRUE(back.ok) << c.inner;
    ASSERT_EQ(back.records.size(), 1u);
    const auto& f = back.records[0].fields;
    EXPECT_EQ(f.eLocation, c.location) << c.inner;
    EXPECT_EQ(f.eType, c.type) << c.inner;
    EXPECT_EQ(f.uSize, c.size) << c.inner;
    EXPECT_EQ(f.time.uYear, c.year) << c.inner;
  }
}

TEST_F(BackupFileTest, LongNumbersAreCutToTheirFields) {
  const std::string path = Path("long.xml");
  Spit(path, Item("<eMsgHead><szFromNumber>" + std::string(700, '1') + "</szFromNumber><szToNumber>" +
                  std::string(1200, '2') + "</szToNumber></eMsgHead>"));
  const BackupContents back = Read(path);
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(back.records[0].from.size(), 649u);
  EXPECT_EQ(back.records[0].to.size(), 999u);
}

TEST_F(BackupFileTest, ADamagedFileIsRefusedWhole) {
  const std::string path = Path("damaged.xml");
  std::vector<StoredMessage> list(20, Message(0, MEC_MSG_SMS, u"1", u"text", 1));
  ASSERT_EQ(WriteBackupXml(path, Refs(list)), BackupWrite::Written);
  const std::string whole = Slurp(path);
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
    EXPECT_EQ(BackupLocationOf(Path("probe.xml")), location) << text;
  }
  EXPECT_EQ(BackupLocationOf(Path("missing.xml")), 3);
}

TEST_F(BackupFileTest, MmsContentOutsideTheMmsFolderIsLeftOutAndItsBodyOffsetIsComputed) {
  // Message-Type, Transaction-Id "T1", MMS-Version, then Content-Type in
  // its general form (value length 3) and the body.
  const std::string header("\x8C\x80\x98T1\0\x8D\x90\x84\x03\xB3\x89\x61", 13);
  const fs::path inside = dir_ / "MMSData" / "a.mms";
  Spit(inside, header + "body");
  Spit(dir_ / "b.mms", header + "body");
  const fs::path textType = dir_ / "MMSData" / "t.mms";
  Spit(textType, std::string("\x8C\x80\x84text/x\0body", 14));

  StoredMessage ok = Message(0, MEC_MSG_MMS, u"1", velmar::Utf8ToUtf16(inside.string()).c_str(), 1);
  ok.fields.uSizeofMsgData = 17;
  StoredMessage outside = Message(0, MEC_MSG_MMS, u"1", velmar::Utf8ToUtf16((dir_ / "b.mms").string()).c_str(), 1);
  outside.fields.uSizeofMsgData = 17;
  StoredMessage climbing =
      Message(0, MEC_MSG_MMS, u"1", velmar::Utf8ToUtf16((dir_ / "MMSData" / ".." / "b.mms").string()).c_str(), 1);
  climbing.fields.uSizeofMsgData = 17;
  const std::string path = Path("mms.xml");
  ASSERT_EQ(WriteBackupXml(path, Refs({ok, outside, climbing})), BackupWrite::Written);
  const BackupContents back = Read(path);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.skippedMms, 2);
  ASSERT_EQ(back.records.size(), 1u);
  EXPECT_EQ(back.records[0].fields.uMmsOffset, 13u);

  EXPECT_EQ(MmsBodyOffset(textType.string(), 14), 10u);
  EXPECT_EQ(MmsBodyOffset(inside.string(), 0), 0u);
  EXPECT_EQ(MmsBodyOffset((dir_ / "none.mms").string(), 17), 1u);
}

TEST(BackupExtension, IsXmlInAnyCase) {
  const std::pair<const char16_t*, bool> cases[] = {{u"/a/BACKUP.XML", true}, {u"backup.xml", true},
                                                    {u"backup.xml.txt", false}, {u"xml", true}, {u"backupxml", false},
                                                    {u"/a.xml/backup", false}};
  for (const auto& [path, ok] : cases) EXPECT_EQ(HasXmlExtension(path), ok) << velmar::Utf16ToUtf8(path);
}

TEST_F(BackupFileTest, TwoThousandMessagesOfEveryStoreComeBackTheSame) {
  std::vector<StoredMessage> list;
  const fs::path mms = dir_ / "MMSData" / "m.mms";
  Spit(mms, std::string("\x8C\x84\x84\xA3", 4) + "body");
  const int locations[] = {MEC_LOCATION_SIM, MEC_LOCATION_PHONE, MEC_LOCATION_PC, MEC_LOCATION_SIM2};
  for (int i = 0; i < 2000; ++i) {
    const bool isMms = i % 5 == 0;
    StoredMessage m = Message(i % 7, isMms ? MEC_MSG_MMS : MEC_MSG_SMS, u"+15550100",
                              isMms ? velmar::Utf8ToUtf16(mms.string()).c_str() : u"text", 1 + i % 28);
    m.data += isMms ? u"" : velmar::Utf8ToUtf16(std::to_string(i));
    m.fields.eLocation = locations[i % 4];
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
  std::vector<int> deleted;
  _MEC_ERROR deleteResult = MEC_ERROR_SUCCESS;
  std::string mmsFile;
  _MEC_ERROR DeleteAllMessages(_MEC_LOCATION location) override {
    deleted.push_back(location);
    if (deleteResult == MEC_ERROR_SUCCESS) lists[location].clear();
    return deleteResult;
  }
  _MEC_ERROR FetchMmsContent(StoredMessage& message) override {
    message.data = velmar::Utf8ToUtf16(mmsFile);
    message.hasData = true;
    message.fields.uSizeofMsgData = 8;
    return MEC_ERROR_SUCCESS;
  }
};

}  // namespace

class BackupCommandsTest : public MessagesWindowTest {
 protected:
  void SetUp() override {
    dir_ = fs::path(program_.path()) / "backups";
    fs::create_directories(dir_);
    fs::create_directories(MmsDataFolder());
    device_.mmsFile = MmsDataFolder() + "/fetched.mms";
    Spit(device_.mmsFile, std::string("\x8C\x84\x84\xA3", 4) + "body");
  }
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
      PostMessageW(box, WM_COMMAND, button, 0);
    };
    vt::AnswerNext(a);
  }
  void Command(UINT id) { SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, id, 0); }
  std::vector<std::string> Store(int location) {
    std::vector<std::string> prints;
    for (StoredMessage m : device_.lists[location]) {
      m.fields.uIndex = 0;
      m.fields.uMmsOffset = 0;
      prints.push_back(Fingerprint(m));
    }
    return prints;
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
  EXPECT_EQ(dlg_->Model().m_phoneBackup.size(), 4u);

  std::vector<std::string> expected = Store(MEC_LOCATION_PHONE);
  expected.pop_back();  // the card is not backed up
  expected[3] = [&] {
    StoredMessage fetched = mms;
    device_.FetchMmsContent(fetched);
    return Fingerprint(fetched);
  }();
  phone = {InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_READ)};

  // A phone backup is refused by the PC restore before anything happens.
  Pick(path + ".xml");
  Notice(&shown);
  Command(kCmdRestorePc);
  EXPECT_NE(shown.find("another store"), std::string::npos) << shown;
  EXPECT_TRUE(device_.deleted.empty());

  Pick(path + ".xml");
  Notice(&shown, IDOK);
  Command(kCmdRestorePhone);
  EXPECT_NE(shown.find("phone memory"), std::string::npos) << shown;
  EXPECT_EQ(device_.deleted, std::vector<int>{MEC_LOCATION_PHONE});
  EXPECT_EQ(Store(MEC_LOCATION_PHONE), expected);
  EXPECT_EQ(dlg_->StoreCopy(MEC_LOCATION_PHONE).size(), 4u);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST_F(BackupCommandsTest, ARestoreThatCannotGoAheadLeavesTheStoreAsItWas) {
  device_.lists[MEC_LOCATION_PC] = {InBox(MEC_LOCATION_PC, 1, MEC_MSG_RECEIVED_READ)};
  device_.lists[MEC_LOCATION_PHONE] = {InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_READ)};
  Make();
  dlg_->ReadStore(MEC_LOCATION_PC);
  const std::string pc = (dir_ / "pc.xml").string();
  Pick(pc);
  Notice(nullptr);
  Command(kCmdBackupPc);
  ASSERT_TRUE(fs::exists(pc));
  const std::string whole = Slurp(pc);
  Spit(dir_ / "cut.xml", whole.substr(0, whole.size() - 20));
  Spit(dir_ / "pc.xml.txt", whole);
  device_.lists[MEC_LOCATION_PC].push_back(InBox(MEC_LOCATION_PC, 1, MEC_MSG_RECEIVED_UNREAD));
  const std::vector<std::string> before = Store(MEC_LOCATION_PC);

  struct Case {
    const char* file;
    UINT command;
    const char* notice;
    int answer;
    _MEC_ERROR deleteResult;
  } cases[] = {
      {"pc.xml.txt", kCmdRestorePc, "not a message backup", IDOK, MEC_ERROR_SUCCESS},
      {"cut.xml", kCmdRestorePc, "not a message backup", IDOK, MEC_ERROR_SUCCESS},
      {"pc.xml", kCmdRestorePhone, "another store", IDOK, MEC_ERROR_SUCCESS},
      {"pc.xml", kCmdRestorePc, "on the PC", IDCANCEL, MEC_ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    std::string shown;
    device_.deleteResult = c.deleteResult;
    Pick((dir_ / c.file).string());
    Notice(&shown, c.answer);
    Command(c.command);
    EXPECT_NE(shown.find(c.notice), std::string::npos) << c.file << ": " << shown;
    EXPECT_TRUE(device_.deleted.empty()) << c.file;
    EXPECT_EQ(Store(MEC_LOCATION_PC), before) << c.file;
  }

  // A delete that fails stops before any record is saved.
  std::string shown;
  device_.deleteResult = MEC_ERROR_COMM_FAILURE;
  Pick(pc);
  Notice(nullptr, IDOK);
  Notice(&shown);
  Command(kCmdRestorePc);
  EXPECT_NE(shown.find("could not be deleted"), std::string::npos) << shown;
  EXPECT_TRUE(device_.saved.empty());
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST_F(BackupCommandsTest, ABackupOfAStoreWithoutMessagesSaysSoAndWritesNoFile) {
  Make();
  std::string shown;
  Pick((dir_ / "empty.xml").string());
  Notice(&shown);
  Command(kCmdBackupPc);
  EXPECT_NE(shown.find("nothing to back up"), std::string::npos) << shown;
  EXPECT_FALSE(fs::exists(dir_ / "empty.xml"));
}
