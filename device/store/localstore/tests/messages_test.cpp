// Messages and message folders, and the message database shared by processes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/store/localstore/tests/store_fixture.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"

extern char** environ;
namespace fs = std::filesystem;
using localstore::Row;

namespace {

std::u16string W(const char* utf8) { return velmar::Utf8ToUtf16(utf8); }

std::u16string Repeat(const std::u16string& s, int n) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A message record whose text buffers live on the C heap, as a read leaves them.
struct Message : _MEC_MSG_MESSAGE {
  Message() : _MEC_MSG_MESSAGE{} { uSize = sizeof(_MEC_MSG_MESSAGE); }
  Message(const Message&) = delete;
  ~Message() {
    std::free(pTitle);
    std::free(pMsgData);
  }
  static WCHAR* Copy(const std::u16string& s) {
    auto* p = static_cast<WCHAR*>(std::calloc(s.size() + 1, sizeof(WCHAR)));
    std::memcpy(p, s.data(), s.size() * sizeof(WCHAR));
    return p;
  }
  void SetTitle(const std::u16string& s) {
    std::free(pTitle);
    pTitle = Copy(s);
    uSizeofMsgTitle = static_cast<uint32_t>(s.size());
  }
  void SetData(const std::u16string& s) {
    std::free(pMsgData);
    pMsgData = Copy(s);
    uSizeofMsgData = static_cast<uint32_t>(s.size());
  }
  std::u16string Title() const { return pTitle ? std::u16string(pTitle) : std::u16string(); }
  std::u16string Data() const { return pMsgData ? std::u16string(pMsgData) : std::u16string(); }
};

void Fill(Message& m, int location, int box, int type, int status, int segments = 1) {
  m.eLocation = location;
  m.uBoxID = static_cast<uint32_t>(box);
  m.eType = type;
  m.eStatus = status;
  m.uIsConcat = segments > 1 ? 1 : 0;
  m.uConcatSum = static_cast<uint32_t>(segments);
  m.time = {2024, 3, 9, 8, 7, 6, 0, 0, 0};
}

// ---- a second process: this test program started again with a role

// A child's answer when its work went as expected; 0 would also be the answer
// of a child that ran the whole test program instead of its role.
constexpr int kChildDone = 37;

// Saves `count` PC messages once a byte comes through the go pipe: 0 when
// every save worked.
int SaveInChild(int count, const char* goFile) {
  int go = open(goFile, O_RDONLY | O_CLOEXEC);
  char byte = 0;
  if (go < 0 || read(go, &byte, 1) != 1) return 3;
  close(go);
  auto* store = new TestStore;
  if (store->OpenDB(MEC_MODULE_MESSAGES) != MEC_ERROR_SUCCESS) return 2;
  CBI_DBOP::SetName("child");
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    Message m;
    Fill(m, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);
    m.SetData(u"from a child");
    if (store->SaveMessage(&m) != MEC_ERROR_SUCCESS) ++failures;
  }
  store->CloseDB(MEC_MODULE_MESSAGES);
  delete store;
  return failures == 0 ? kChildDone : 1;
}

// Runs the operations while "CONNDB_UNIQUE" cannot be had (the runtime
// folder is a plain file): the locked ones must not report success.
int WithoutMutexInChild() {
  auto* store = new TestStore;
  if (store->OpenDB(MEC_MODULE_MESSAGES) != MEC_ERROR_SUCCESS) return 100;
  int bad = 0;
  auto expect = [&](int got, int want, int bit) {
    if (got != want) bad |= bit;
  };
  Message m;
  Fill(m, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);
  _MEC_MSG_BOX box{};
  box.eLocation = MEC_LOCATION_PC;
  expect(store->SaveMessage(&m), MEC_ERROR_DATABASE, 1);
  expect(store->GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, MEC_LOCATION_PC,
                                MEC_MSG_NUM_MESSAGES),
         -1, 2);
  expect(store->GetFirstMessage(&m), MEC_ERROR_DATABASE, 4);
  expect(store->GetNextMessage(&m), MEC_ERROR_DATABASE, 8);
  expect(store->DeleteAllMessages(MEC_LOCATION_PC, MEC_MSG_TYPE_ALL), MEC_ERROR_DATABASE, 16);
  expect(store->SetMessage(&m), MEC_ERROR_DATABASE, 32);
  expect(store->SaveMessageBox(&box), MEC_ERROR_DATABASE, 64);
  expect(store->GetFirstMessageBox(&box), MEC_ERROR_DATABASE, 128);
  expect(store->SetMessageBox(&box), MEC_ERROR_DATABASE, 256);
  expect(store->DeleteAllMessageBox(MEC_LOCATION_PC), MEC_ERROR_DATABASE, 512);
  // The unlocked ones run.
  expect(store->DeleteMessage(MEC_MSG_SMS, 1, MEC_LOCATION_PC), MEC_ERROR_SUCCESS, 1024);
  expect(store->SetMessageStatus(MEC_MSG_SMS, 1, 1, 1, MEC_LOCATION_PC), MEC_ERROR_SUCCESS, 2048);
  store->CloseDB(MEC_MODULE_MESSAGES);
  delete store;
  if (bad != 0) std::fprintf(stderr, "operations that answered wrongly (bits): %d\n", bad);
  return bad == 0 ? kChildDone : 1;
}

// The child's work runs before the tests are set up and ends the process, so
// the child starts with no mutex or connection inherited from a parent.
int RunChildRoleIfAsked() {
  const char* role = std::getenv("LOCALSTORE_MESSAGE_CHILD");
  if (!role) return 0;
  int rc = 99;
  if (std::strcmp(role, "save") == 0) rc = SaveInChild(std::atoi(std::getenv("LOCALSTORE_SAVE_COUNT")),
                                                       std::getenv("LOCALSTORE_GO_FILE"));
  else if (std::strcmp(role, "nomutex") == 0) rc = WithoutMutexInChild();
  std::fflush(nullptr);
  _exit(rc);
}
const int kChildRole = RunChildRoleIfAsked();

// Starts this program again in `role`, with `env` entries ("NAME=value")
// replacing the inherited ones.
pid_t StartChild(const char* role, std::vector<std::string> env) {
  env.push_back(std::string("LOCALSTORE_MESSAGE_CHILD=") + role);
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const std::string& mine : env)
      if (entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0) replaced = true;
    if (!replaced) all.push_back(entry);
  }
  all.insert(all.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& s : all) envp.push_back(s.data());
  envp.push_back(nullptr);
  char self[] = "localstore_tests";
  char* argv[] = {self, nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  return pid;
}

int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MessagesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    store_ = std::make_unique<TestStore>();
    ASSERT_EQ(store_->OpenDB(MEC_MODULE_MESSAGES), MEC_ERROR_SUCCESS);
    db_ = store_->Handle(MEC_MODULE_MESSAGES);
  }
  void TearDown() override {
    store_.reset();
    StoreTest::TearDown();
  }

  // Saves as `user`, leaving the current user as it was.
  void SaveAs(const char* user, Message& m) {
    CStringA was = CBI_DBOP::GetName();
    CBI_DBOP::SetName(user);
    ASSERT_EQ(store_->SaveMessage(&m), MEC_ERROR_SUCCESS);
    CBI_DBOP::SetName(was);
  }
  void Save(const char* user, int location, int box, int type, int status, int segments = 1) {
    Message m;
    Fill(m, location, box, type, status, segments);
    SaveAs(user, m);
  }
  int Count(int boxType, int box, int type, int status, int location, int kind) {
    return store_->GetMessageCount(static_cast<_MEC_MSG_BOX_TYPE>(boxType), static_cast<UINT>(box),
                                   static_cast<_MEC_MSG_TYPE>(type), static_cast<_MEC_MSG_STATUS>(status),
                                   static_cast<_MEC_LOCATION>(location), static_cast<_MEC_MSG_NUM>(kind));
  }
  // One text per stored row, from raw statements.
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> out;
    if (store_->QueryFirst(db_, sql.c_str()) == MEC_ERROR_SUCCESS) do
        out.push_back(Row().Text(0));
      while (store_->QueryNext() == MEC_ERROR_SUCCESS);
    return out;
  }
  // "index:type:user" of each row of a location, in row order.
  std::vector<std::string> Rows(int location) {
    return Column("select Smsindex || ':' || Type || ':' || UserName from SMS where Location = " +
                  std::to_string(location) + " order by ID;");
  }

  std::unique_ptr<TestStore> store_;
  RecordEngineHandle db_ = nullptr;
};

}  // namespace

TEST_F(MessagesTest, SaveNumbersPcMessagesAndKeepsPhoneIndexes) {
  CBI_DBOP::SetName("me");
  Message a, b, phone, c;
  Fill(a, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);
  a.uIndex = 55;  // a PC save numbers the message itself
  ASSERT_EQ(store_->SaveMessage(&a), MEC_ERROR_SUCCESS);
  EXPECT_EQ(a.uIndex, 1u);
  Fill(b, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);
  ASSERT_EQ(store_->SaveMessage(&b), MEC_ERROR_SUCCESS);
  EXPECT_EQ(b.uIndex, 2u);
  Fill(phone, MEC_LOCATION_PHONE, 1, MEC_MSG_SMS, MEC_MSG_RECEIVED_UNREAD);
  phone.uIndex = 7;
  ASSERT_EQ(store_->SaveMessage(&phone), MEC_ERROR_SUCCESS);
  EXPECT_EQ(phone.uIndex, 7u);
  Fill(c, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);
  ASSERT_EQ(store_->SaveMessage(&c), MEC_ERROR_SUCCESS);
  EXPECT_EQ(c.uIndex, 3u);  // the phone's numbers do not count
  EXPECT_EQ(Rows(MEC_LOCATION_PC), (std::vector<std::string>{"1:1:me", "2:1:me", "3:1:me"}));
  EXPECT_EQ(Rows(MEC_LOCATION_PHONE), (std::vector<std::string>{"7:1:me"}));
}

TEST_F(MessagesTest, ZeroTimeStampIsFilledWithLocalTimeAndWrittenBack) {
  Message m;
  Fill(m, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_DRAFT);
  m.time = {};
  SYSTEMTIME before{}, after{};
  GetLocalTime(&before);
  ASSERT_EQ(store_->SaveMessage(&m), MEC_ERROR_SUCCESS);
  GetLocalTime(&after);
  auto text = [](int y, int mo, int d, int h, int mi, int s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s);
    return std::string(buf);
  };
  const std::string stamp = localstore::DateTimeText(m.time);
  EXPECT_GE(stamp, text(before.wYear, before.wMonth, before.wDay, before.wHour, before.wMinute, before.wSecond));
  EXPECT_LE(stamp, text(after.wYear, after.wMonth, after.wDay, after.wHour, after.wMinute, after.wSecond));
  EXPECT_EQ(Column("select SendTime from SMS;"), std::vector<std::string>{stamp});

  // A time that is only partly zero is kept as it is.
  Message midnight;
  Fill(midnight, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_DRAFT);
  midnight.time = {2023, 1, 1, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(store_->SaveMessage(&midnight), MEC_ERROR_SUCCESS);
  EXPECT_EQ(localstore::DateTimeText(midnight.time), "20230101000000");

  Message read;
  read.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstMessage(&read), MEC_ERROR_SUCCESS);
  EXPECT_EQ(localstore::DateTimeText(read.time), stamp);
}

TEST_F(MessagesTest, TextsWithQuotesRoundTrip) {
  CBI_DBOP::SetName("O'Brien");
  Message m;
  Fill(m, MEC_LOCATION_PC, 3, MEC_MSG_MMS, MEC_MSG_UNSENT, 2);
  std::u16string from = W("O'Hara"), to = W("+1'555;'x'); drop table SMS; --"), sca = W("+49'1");
  std::copy(from.begin(), from.end(), m.szFromNumber);
  std::copy(to.begin(), to.end(), m.szToNumber);
  std::copy(sca.begin(), sca.end(), m.szScaNumber);
  m.SetTitle(W("it's 100% \"done\""));
  m.SetData(W("don't %s %d\nnew line ü"));
  ASSERT_EQ(store_->SaveMessage(&m), MEC_ERROR_SUCCESS);

  Message r;
  r.eLocation = MEC_LOCATION_PC;
  r.uMmsOffset = 77;
  r.eSendKind = 2;
  ASSERT_EQ(store_->GetFirstMessage(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(r.szFromNumber), from);
  EXPECT_EQ(std::u16string(r.szToNumber), to);
  EXPECT_EQ(std::u16string(r.szScaNumber), sca);
  EXPECT_EQ(r.Title(), W("it's 100% \"done\""));
  EXPECT_EQ(r.Data(), W("don't %s %d\nnew line ü"));
  EXPECT_EQ(r.uSizeofMsgData, std::strlen("don't %s %d\nnew line ü"));  // UTF-8 bytes
  EXPECT_EQ(r.uIndex, 1u);
  EXPECT_EQ(r.uBoxID, 3u);
  EXPECT_EQ(r.eType, MEC_MSG_MMS);
  EXPECT_EQ(r.eStatus, MEC_MSG_UNSENT);
  EXPECT_EQ(r.uIsConcat, 1u);
  EXPECT_EQ(r.uConcatSum, 2u);
  EXPECT_EQ(localstore::DateTimeText(r.time), "20240309080706");
  EXPECT_EQ(r.uMmsOffset, 77u);  // not stored, left alone
  EXPECT_EQ(r.eSendKind, 2);
  EXPECT_EQ(r.uSize, sizeof(_MEC_MSG_MESSAGE));
  EXPECT_EQ(store_->GetNextMessage(&r), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(Column("select UserName from SMS;"), std::vector<std::string>{"O'Brien"});
}

// The content is the record's heap text: stored and read back whole, however
// long (a bound value: no statement buffer limits it). The fixed buffers
// of the title and the numbers cut at a character boundary.
TEST_F(MessagesTest, ContentIsKeptWholeAndFixedFieldsAreCutAtCharacterBoundaries) {
  Message m;
  Fill(m, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);
  // One ASCII letter first, so that a cut by bytes would fall inside a character.
  const std::u16string han = u"\u4E2D", emoji = u"\U0001F600";
  const std::u16string content = u"a" + Repeat(han, 20000) + u"'z";  // 60,003 bytes
  m.SetData(content);
  m.SetTitle(u"a" + Repeat(emoji, 100));   // 401 bytes for a 256-byte buffer
  std::u16string longFrom = Repeat(u"\u00E9", 650);  // a full field, 1300 bytes, no terminator
  std::copy(longFrom.begin(), longFrom.end(), m.szFromNumber);
  ASSERT_EQ(store_->SaveMessage(&m), MEC_ERROR_SUCCESS);

  EXPECT_EQ(Column("select length(CAST(Content AS BLOB)) || ',' || length(CAST(Title AS BLOB)) || ',' || "
                   "length(CAST(Sender AS BLOB)) from SMS;"),
            std::vector<std::string>{"60003,253,648"});
  Message r;
  r.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstMessage(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.Data(), content);
  EXPECT_EQ(r.uSizeofMsgData, 60003u);
  EXPECT_EQ(r.Title(), u"a" + Repeat(emoji, 63));
  EXPECT_EQ(r.uSizeofMsgTitle, 253u);
  EXPECT_EQ(std::u16string(r.szFromNumber), Repeat(u"\u00E9", 324));

  // A replacement keeps the whole text as well.
  m.SetData(content + u"!");
  ASSERT_EQ(store_->SetMessage(&m), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->GetFirstMessage(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.Data(), content + u"!");
}

TEST_F(MessagesTest, ReadingReplacesTheRecordsTextBuffers) {
  Message plain, titled;
  Fill(plain, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);
  Fill(titled, MEC_LOCATION_PC, 1, MEC_MSG_MMS, MEC_MSG_SENT);
  titled.SetTitle(u"second");
  titled.SetData(u"body");
  ASSERT_EQ(store_->SaveMessage(&plain), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->SaveMessage(&titled), MEC_ERROR_SUCCESS);

  // A record that still holds buffers of an earlier read: they are freed
  // (the leak checker of the test build would see them otherwise).
  Message r;
  r.eLocation = MEC_LOCATION_PC;
  r.SetTitle(u"old title");
  r.SetData(u"old text");
  ASSERT_EQ(store_->GetFirstMessage(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.pTitle, nullptr);
  EXPECT_EQ(r.uSizeofMsgTitle, 0u);
  EXPECT_EQ(r.pMsgData, nullptr);
  EXPECT_EQ(r.uSizeofMsgData, 0u);
  ASSERT_EQ(store_->GetNextMessage(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.Title(), u"second");
  EXPECT_EQ(r.uSizeofMsgTitle, 6u);
  EXPECT_EQ(r.Data(), u"body");
  // After the last row the record keeps what it holds.
  EXPECT_EQ(store_->GetNextMessage(&r), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(r.Title(), u"second");
}

TEST_F(MessagesTest, CountsByFolderTypeStatusLocationAndUser) {
  EXPECT_EQ(Count(MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PC, MEC_MSG_NUM_SEGMENTS), 0);  // sum of no rows
  Save("me", MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_RECEIVED_READ, 1);
  Save("me", MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_RECEIVED_UNREAD, 3);
  Save("", MEC_LOCATION_PC, 2, MEC_MSG_MMS, MEC_MSG_SENT, 1);
  Save("other", MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_RECEIVED_UNREAD, 2);
  Save("other", MEC_LOCATION_PHONE, 1, MEC_MSG_SMS, MEC_MSG_RECEIVED_UNREAD, 4);
  Save("me", MEC_LOCATION_PHONE, 4, MEC_MSG_VCARD, MEC_MSG_RECEIVED_READ, 1);
  CBI_DBOP::SetName("me");

  struct Case {
    int boxType, box, type, status, location, kind, expected;
  };
  const Case cases[] = {
      {MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PC, MEC_MSG_NUM_MESSAGES, 3},  // mine and nobody's
      {MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PC, MEC_MSG_NUM_SEGMENTS, 5},
      {MEC_MSG_BOX_ALL, 9, 0, 0, MEC_LOCATION_PC, MEC_MSG_NUM_MESSAGES, 3},  // box type 6 ignores the box id
      {MEC_MSG_BOX_INBOX, 1, 0, 0, MEC_LOCATION_PC, MEC_MSG_NUM_MESSAGES, 2},
      {MEC_MSG_BOX_INBOX, 1, MEC_MSG_SMS, MEC_MSG_RECEIVED_UNREAD, MEC_LOCATION_PC, MEC_MSG_NUM_MESSAGES, 1},
      {MEC_MSG_BOX_INBOX, 1, MEC_MSG_SMS, MEC_MSG_RECEIVED_UNREAD, MEC_LOCATION_PC, MEC_MSG_NUM_SEGMENTS, 3},
      {MEC_MSG_BOX_SENT, 9, 0, 0, MEC_LOCATION_PC, MEC_MSG_NUM_MESSAGES, 0},
      {MEC_MSG_BOX_ALL, 0, MEC_MSG_MMS, 0, MEC_LOCATION_PC, MEC_MSG_NUM_MESSAGES, 1},
      {MEC_MSG_BOX_ALL, 0, 0, MEC_MSG_RECEIVED_READ, MEC_LOCATION_PC, MEC_MSG_NUM_MESSAGES, 1},
      {MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PHONE, MEC_MSG_NUM_MESSAGES, 2},  // no user filter there
      {MEC_MSG_BOX_ALL, 0, 0, MEC_MSG_RECEIVED_UNREAD, MEC_LOCATION_PHONE, MEC_MSG_NUM_SEGMENTS, 4},
      {MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_SIM, MEC_MSG_NUM_SEGMENTS, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Count(c.boxType, c.box, c.type, c.status, c.location, c.kind), c.expected)
        << c.boxType << " " << c.box << " " << c.type << " " << c.status << " " << c.location << " " << c.kind;

  CBI_DBOP::SetName("");
  EXPECT_EQ(Count(MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PC, MEC_MSG_NUM_MESSAGES), 1);
  CBI_DBOP::SetName("100%s'");  // a user name is never read as format or quote
  EXPECT_EQ(Count(MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PC, MEC_MSG_NUM_MESSAGES), 1);

  // The walk sees the same rows.
  CBI_DBOP::SetName("me");
  Message r;
  r.eLocation = MEC_LOCATION_PC;
  int walked = 0;
  for (_MEC_ERROR rc = store_->GetFirstMessage(&r); rc == MEC_ERROR_SUCCESS; rc = store_->GetNextMessage(&r)) ++walked;
  EXPECT_EQ(walked, 3);
}

TEST_F(MessagesTest, DeletingAllOfATypeTouchesOnlyTheCurrentUsersPcRows) {
  Save("me", MEC_LOCATION_PC, 1, MEC_MSG_VCARD, MEC_MSG_RECEIVED_READ);
  Save("", MEC_LOCATION_PC, 1, MEC_MSG_VCARD, MEC_MSG_RECEIVED_READ);
  Save("other", MEC_LOCATION_PC, 1, MEC_MSG_VCARD, MEC_MSG_RECEIVED_READ);
  Save("me", MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_RECEIVED_READ);
  Save("me", MEC_LOCATION_PHONE, 1, MEC_MSG_VCARD, MEC_MSG_RECEIVED_READ);
  CBI_DBOP::SetName("me");

  ASSERT_EQ(store_->DeleteAllMessages(MEC_LOCATION_PC, MEC_MSG_VCARD), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(MEC_LOCATION_PC), (std::vector<std::string>{"3:5:other", "4:1:me"}));
  EXPECT_EQ(Rows(MEC_LOCATION_PHONE).size(), 1u);

  // Type 0 takes every type, still only of this user.
  ASSERT_EQ(store_->DeleteAllMessages(MEC_LOCATION_PC, MEC_MSG_TYPE_ALL), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(MEC_LOCATION_PC), (std::vector<std::string>{"3:5:other"}));
  // A phone location has no user filter.
  ASSERT_EQ(store_->DeleteAllMessages(MEC_LOCATION_PHONE, MEC_MSG_TYPE_ALL), MEC_ERROR_SUCCESS);
  EXPECT_TRUE(Rows(MEC_LOCATION_PHONE).empty());
}

TEST_F(MessagesTest, DeletingByFolderAndByIndex) {
  Save("me", MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);    // 1
  Save("me", MEC_LOCATION_PC, 1, MEC_MSG_MMS, MEC_MSG_SENT);    // 2
  Save("other", MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT); // 3
  Save("me", MEC_LOCATION_PC, 2, MEC_MSG_SMS, MEC_MSG_SENT);    // 4
  Save("", MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);      // 5
  CBI_DBOP::SetName("me");

  ASSERT_EQ(store_->DeleteAllMessages(1u, MEC_LOCATION_PC, MEC_MSG_SMS), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(MEC_LOCATION_PC), (std::vector<std::string>{"2:2:me", "3:1:other", "4:1:me"}));
  ASSERT_EQ(store_->DeleteAllMessages(1u, MEC_LOCATION_PC, MEC_MSG_TYPE_ALL), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(MEC_LOCATION_PC), (std::vector<std::string>{"3:1:other", "4:1:me"}));

  // By index: type, index and location must all match; no user filter.
  EXPECT_EQ(store_->DeleteMessage(MEC_MSG_MMS, 3, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(MEC_LOCATION_PC).size(), 2u);
  EXPECT_EQ(store_->DeleteMessage(MEC_MSG_SMS, 3, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(MEC_LOCATION_PC), (std::vector<std::string>{"4:1:me"}));
}

TEST_F(MessagesTest, ReadFlagMapsToReadOrUnread) {
  CBI_DBOP::SetName("me");
  Save("me", MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_RECEIVED_UNREAD);
  Save("me", MEC_LOCATION_PC, 2, MEC_MSG_SMS, MEC_MSG_RECEIVED_UNREAD);
  struct Case {
    int flag;
    const char* status;
  };
  const Case cases[] = {{1, "1"}, {0, "2"}, {5, "1"}, {-1, "1"}};
  for (const Case& c : cases) {
    ASSERT_EQ(store_->SetMessageStatus(MEC_MSG_SMS, 1, 1, c.flag, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
    EXPECT_EQ(Column("select Status from SMS order by Smsindex;"), (std::vector<std::string>{c.status, "2"}))
        << c.flag;
  }
  // The folder must match too.
  ASSERT_EQ(store_->SetMessageStatus(MEC_MSG_SMS, 1, 2, 1, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Column("select Status from SMS where Smsindex = 2;"), std::vector<std::string>{"2"});
}

TEST_F(MessagesTest, SetMessageUpdatesTheRowOfIndexLocationAndType) {
  CBI_DBOP::SetName("me");
  Message m;
  Fill(m, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_DRAFT);
  m.SetData(u"first");
  ASSERT_EQ(store_->SaveMessage(&m), MEC_ERROR_SUCCESS);

  CBI_DBOP::SetName("O'Neil");
  m.eStatus = MEC_MSG_SENT;
  m.uBoxID = 4;
  m.time = {};  // written as it is
  m.SetData(u"it's edited");
  m.SetTitle(u"");
  std::u16string to = W("+1'2");
  std::copy(to.begin(), to.end(), m.szToNumber);
  ASSERT_EQ(store_->SetMessage(&m), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Column("select Content || '|' || Status || '|' || BoxId || '|' || Receiver || '|' || SendTime || '|' || "
                   "UserName || '|' || Title from SMS;"),
            std::vector<std::string>{"it's edited|3|4|+1'2|00000000000000|O'Neil|"});

  // No row of that index, location and type: nothing changes, still 0.
  m.eType = MEC_MSG_MMS;
  m.SetData(u"other");
  EXPECT_EQ(store_->SetMessage(&m), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Column("select Content from SMS;"), std::vector<std::string>{"it's edited"});
}

// A message the PC sent through the phone keeps the phone's own stamp of
// the send beside its own time, which it shows and sorts by; an edit keeps
// it, and it is read beside a walk of the messages without ending it.
// Messages saved otherwise, or stored before stamps were kept, have none.
TEST_F(MessagesTest, APcSendKeepsThePhonesStampBesideItsOwnTime) {
  CBI_DBOP::SetName("me");
  const _MEC_DATE_TIME phoneTime{2025, 2, 28, 23, 59, 58, 0, 0, 0};
  Message sent, plain;
  Fill(sent, MEC_LOCATION_PC, 4, MEC_MSG_SMS, MEC_MSG_SENT);
  ASSERT_EQ(store_->SaveSentMessage(&sent, &phoneTime), MEC_ERROR_SUCCESS);
  Fill(plain, MEC_LOCATION_PC, 4, MEC_MSG_SMS, MEC_MSG_SENT);
  ASSERT_EQ(store_->SaveMessage(&plain), MEC_ERROR_SUCCESS);
  auto stampOf = [&](UINT index, _MEC_LOCATION location = MEC_LOCATION_PC) {
    _MEC_DATE_TIME t{};
    const _MEC_ERROR rc = store_->GetMessagePhoneTime(location, MEC_MSG_SMS, index, &t);
    return rc == MEC_ERROR_SUCCESS ? localstore::DateTimeText(t) : "error " + std::to_string(rc);
  };
  Message read;
  read.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstMessage(&read), MEC_ERROR_SUCCESS);
  EXPECT_EQ(localstore::DateTimeText(read.time), "20240309080706");
  EXPECT_EQ(stampOf(sent.uIndex), "20250228235958");
  EXPECT_EQ(stampOf(plain.uIndex), "error 13");
  ASSERT_EQ(store_->GetNextMessage(&read), MEC_ERROR_SUCCESS) << "the walk goes on";
  EXPECT_EQ(read.uIndex, plain.uIndex);

  sent.SetData(u"edited");
  ASSERT_EQ(store_->SetMessage(&sent), MEC_ERROR_SUCCESS);
  EXPECT_EQ(stampOf(sent.uIndex), "20250228235958");
  // Only the PC's copy of a send keeps one; the phone's mirror is the
  // phone's own copy.
  Message mirror;
  Fill(mirror, MEC_LOCATION_PHONE, 3, MEC_MSG_SMS, MEC_MSG_SENT);
  mirror.uIndex = 9;
  ASSERT_EQ(store_->SaveSentMessage(&mirror, &phoneTime), MEC_ERROR_SUCCESS);
  EXPECT_EQ(stampOf(9, MEC_LOCATION_PHONE), "error 13");
  EXPECT_EQ(stampOf(77), "error 13");
  EXPECT_EQ(store_->GetMessagePhoneTime(MEC_LOCATION_PC, MEC_MSG_SMS, sent.uIndex, nullptr), MEC_ERROR_MISSING_ARGUMENT);

  // A file of an earlier suite, made by its create statement: its rows read
  // as before and keep no stamp; it gains the column at its open, and a send
  // saved into it keeps its stamp.
  store_.reset();
  for (const char* side : {"sms.db", "sms.db-wal", "sms.db-shm"}) fs::remove(DbFile(side));
  int exit = -1;
  RunTool("sqlcipher", DbFile("sms.db"),
          "PRAGMA key = \"" + KeyText() + "\";\n" + localstore::BuiltInCreateStatement("CREATE_SMS_DATABASE") +
              "\nINSERT INTO SMS(Smsindex, Receiver, SendTime, Content, Status, Location, BoxId, Type, UserName) "
              "VALUES(5, '5550001', '20230102030405', 'old', 3, 2, 4, 1, 'me');\n",
          &exit);
  ASSERT_EQ(exit, 0);
  store_ = std::make_unique<TestStore>();
  ASSERT_EQ(store_->OpenDB(MEC_MODULE_MESSAGES), MEC_ERROR_SUCCESS);
  db_ = store_->Handle(MEC_MODULE_MESSAGES);
  Message old;
  old.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstMessage(&old), MEC_ERROR_SUCCESS);
  EXPECT_EQ(old.uIndex, 5u);
  EXPECT_EQ(old.Data(), u"old");
  EXPECT_EQ(localstore::DateTimeText(old.time), "20230102030405");
  EXPECT_EQ(stampOf(5), "error 13");
  Message again;
  Fill(again, MEC_LOCATION_PC, 4, MEC_MSG_SMS, MEC_MSG_SENT);
  ASSERT_EQ(store_->SaveSentMessage(&again, &phoneTime), MEC_ERROR_SUCCESS);
  EXPECT_EQ(again.uIndex, 6u);
  EXPECT_EQ(stampOf(6), "20250228235958");
  EXPECT_EQ(Column("select coalesce(PhoneTime, '-') from SMS order by ID;"),
            (std::vector<std::string>{"-", "20250228235958"}));
}

// A kept stamp is one only as a time a clock shows, and only for its own
// message's type. A damaged value is no stamp, so the copy is told from its
// phone copy by its time as one stored without a stamp; before, fourteen
// characters of anything were read as a time (letters as 0-0-0, 31 February
// as it stands), which no phone copy carries. An MMS of the SMS's index
// keeps its own stamp, and the SMS none of it.
TEST_F(MessagesTest, AKeptStampThatIsNoClockTimeIsNoStamp) {
  CBI_DBOP::SetName("me");
  const _MEC_DATE_TIME leapDay{2024, 2, 29, 23, 59, 59, 0, 0, 0};
  Message sent;
  Fill(sent, MEC_LOCATION_PC, 4, MEC_MSG_SMS, MEC_MSG_SENT);
  ASSERT_EQ(store_->SaveSentMessage(&sent, &leapDay), MEC_ERROR_SUCCESS);
  auto stampOf = [&](_MEC_MSG_TYPE type, UINT index) {
    _MEC_DATE_TIME t{};
    const _MEC_ERROR rc = store_->GetMessagePhoneTime(MEC_LOCATION_PC, type, index, &t);
    return rc == MEC_ERROR_SUCCESS ? localstore::DateTimeText(t) : "error " + std::to_string(rc);
  };
  ASSERT_EQ(stampOf(MEC_MSG_SMS, sent.uIndex), "20240229235959");

  const struct {
    const char* what;
    const char* kept;
  } damaged[] = {
      {"letters", "abcdefghijklmn"},          {"zeros", "00000000000000"},
      {"nines", "99999999999999"},            {"31 February", "20250231120000"},
      {"29 February of 2025", "20250229120000"}, {"hour 24", "20250301240000"},
      {"before 1970", "19691231235959"},      {"a blank inside", "2025030 120000"},
      {"a sign", "+0250301120000"},           {"fifteen digits", "202503011200000"},
  };
  for (const auto& d : damaged) {
    ASSERT_EQ(store_->ExecSql(db_, {"update SMS set PhoneTime = ? where Smsindex = ?;",
                                    {std::string(d.kept), static_cast<int>(sent.uIndex)}}),
              0);
    EXPECT_EQ(stampOf(MEC_MSG_SMS, sent.uIndex), "error 13") << d.what;
  }

  // An SMS without a stamp and an MMS of the same index with one.
  Message plain, mms;
  Fill(plain, MEC_LOCATION_PC, 4, MEC_MSG_SMS, MEC_MSG_SENT);
  ASSERT_EQ(store_->SaveMessage(&plain), MEC_ERROR_SUCCESS);
  Fill(mms, MEC_LOCATION_PC, 4, MEC_MSG_MMS, MEC_MSG_SENT);
  ASSERT_EQ(store_->SaveSentMessage(&mms, &leapDay), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->ExecSql(db_, {"update SMS set Smsindex = ? where Type = ?;",
                                  {static_cast<int>(plain.uIndex), static_cast<int>(MEC_MSG_MMS)}}),
            0);
  EXPECT_EQ(stampOf(MEC_MSG_SMS, plain.uIndex), "error 13");
  EXPECT_EQ(stampOf(MEC_MSG_MMS, plain.uIndex), "20240229235959");
}

TEST_F(MessagesTest, FoldersAreNumberedReadUpdatedAndDeleted) {
  auto box = [](int location, const char* name, int type, int root) {
    _MEC_MSG_BOX b{};
    b.eLocation = location;
    std::u16string n = W(name);
    std::copy(n.begin(), n.end(), b.szName);
    b.uSupportMsgType = 0x23;
    b.uSupportMsgStatus = 0xF0;
    b.eBoxType = type;
    b.nRootBoxID = root;
    return b;
  };
  _MEC_MSG_BOX a = box(MEC_LOCATION_PC, "Ann's", 7, -1), b = box(MEC_LOCATION_PC, "Sub", 8, 1);
  _MEC_MSG_BOX phone = box(MEC_LOCATION_PHONE, "Inbox", 1, -1);
  a.uBoxID = 40;
  phone.uBoxID = 12;
  ASSERT_EQ(store_->SaveMessageBox(&a), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->SaveMessageBox(&b), MEC_ERROR_SUCCESS);
  ASSERT_EQ(store_->SaveMessageBox(&phone), MEC_ERROR_SUCCESS);
  EXPECT_EQ(a.uBoxID, 1u);
  EXPECT_EQ(b.uBoxID, 2u);
  EXPECT_EQ(phone.uBoxID, 12u);

  _MEC_MSG_BOX r{};
  r.uReserved = 99;
  r.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(store_->GetFirstMessageBox(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r.uReserved, 0u);
  EXPECT_EQ(r.uBoxID, 1u);
  EXPECT_EQ(std::u16string(r.szName), W("Ann's"));
  EXPECT_EQ(r.uSupportMsgType, 0x23);
  EXPECT_EQ(r.uSupportMsgStatus, 0xF0);
  EXPECT_EQ(r.eLocation, MEC_LOCATION_PC);
  EXPECT_EQ(r.eBoxType, 7);
  EXPECT_EQ(r.nRootBoxID, -1);
  ASSERT_EQ(store_->GetNextMessageBox(&r), MEC_ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(r.szName), u"Sub");  // the longer name before was cleared
  EXPECT_EQ(r.nRootBoxID, 1);
  EXPECT_EQ(store_->GetNextMessageBox(&r), MEC_ERROR_NO_MORE_RECORDS);

  b = box(MEC_LOCATION_PC, "Bob's new", 9, -1);
  b.uBoxID = 2;
  ASSERT_EQ(store_->SetMessageBox(&b), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Column("select Name || '|' || BoxType || '|' || RootBoxId from SMSBox where BoxId = 2;"),
            std::vector<std::string>{"Bob's new|9|-1"});

  // Deleting a folder leaves its messages.
  Save("", MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);
  ASSERT_EQ(store_->DeleteMessageBox(1, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Column("select BoxId from SMSBox order by Location, BoxId;"), (std::vector<std::string>{"12", "2"}));
  EXPECT_EQ(Rows(MEC_LOCATION_PC).size(), 1u);
  ASSERT_EQ(store_->DeleteAllMessageBox(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Column("select BoxId from SMSBox;"), std::vector<std::string>{"12"});
  r.eLocation = MEC_LOCATION_PC;
  EXPECT_EQ(store_->GetFirstMessageBox(&r), MEC_ERROR_NO_MORE_RECORDS);
}

TEST_F(MessagesTest, ClosedDatabaseMissingRecordsAndEngineErrors) {
  Message m;
  _MEC_MSG_BOX box{};
  EXPECT_EQ(store_->GetFirstMessage(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetNextMessage(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SaveMessage(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SetMessage(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetFirstMessageBox(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SaveMessageBox(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SetMessageBox(nullptr), MEC_ERROR_MISSING_ARGUMENT);

  // A broken database: reads and saves 12, deletes and the status update 5.
  ASSERT_EQ(store_->ExecSql(db_, "drop table SMS; drop table SMSBox;"), 0);
  Fill(m, MEC_LOCATION_PC, 1, MEC_MSG_SMS, MEC_MSG_SENT);
  box.eLocation = MEC_LOCATION_PC;
  EXPECT_EQ(Count(MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PC, 0), -1);
  EXPECT_EQ(store_->SaveMessage(&m), MEC_ERROR_DATABASE);
  m.eLocation = MEC_LOCATION_PHONE;
  EXPECT_EQ(store_->SaveMessage(&m), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SetMessage(&m), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->GetFirstMessage(&m), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->GetNextMessage(&m), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(store_->DeleteMessage(MEC_MSG_SMS, 1, MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->DeleteAllMessages(MEC_LOCATION_PC, MEC_MSG_SMS), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->DeleteAllMessages(1u, MEC_LOCATION_PC, MEC_MSG_SMS), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->SetMessageStatus(MEC_MSG_SMS, 1, 1, 1, MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->SaveMessageBox(&box), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->GetFirstMessageBox(&box), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->SetMessageBox(&box), MEC_ERROR_DATABASE);
  EXPECT_EQ(store_->DeleteMessageBox(1, MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(store_->DeleteAllMessageBox(MEC_LOCATION_PC), MEC_ERROR_NOT_SUPPORTED);
  // A failed save left the mutex free for the next locked operation.
  EXPECT_EQ(store_->CreateConnMutex(), 1);
  store_->ReleaseConnMutex();

  store_->CloseDB(MEC_MODULE_MESSAGES);
  EXPECT_EQ(Count(MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PC, 0), -1);
  EXPECT_EQ(store_->SaveMessage(&m), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetFirstMessage(&m), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteMessage(MEC_MSG_SMS, 1, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteAllMessages(MEC_LOCATION_PC, MEC_MSG_SMS), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->SetMessageStatus(MEC_MSG_SMS, 1, 1, 1, MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->GetFirstMessageBox(&box), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(store_->DeleteAllMessageBox(MEC_LOCATION_PC), MEC_ERROR_MISSING_ARGUMENT);
}

TEST_F(MessagesTest, TwoProcessesSavingAtOnceGetDistinctIndexes) {
  constexpr int kEach = 200;
  // Both start saving at once: each waits for its byte of the go pipe, which
  // this end holds open until both are done, so neither misses it.
  const fs::path go = root_ / "go";
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  const int goEnd = open(go.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(goEnd, 0);
  std::vector<std::string> env = {"LOCALSTORE_SAVE_COUNT=" + std::to_string(kEach),
                                  "LOCALSTORE_GO_FILE=" + go.string()};
  pid_t a = StartChild("save", env);
  pid_t b = StartChild("save", env);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(write(goEnd, "gg", 2), 2);
  EXPECT_EQ(WaitChild(a), kChildDone);
  EXPECT_EQ(WaitChild(b), kChildDone);
  close(goEnd);

  const std::string total = std::to_string(2 * kEach);
  EXPECT_EQ(Column("select count(*) || ',' || count(distinct Smsindex) || ',' || min(Smsindex) || ',' || "
                   "max(Smsindex) from SMS where Location = 2;"),
            std::vector<std::string>{total + "," + total + ",1," + total});
}

TEST_F(MessagesTest, LockedOperationsFailWhenTheMutexCannotBeHad) {
  // A runtime folder that is a plain file: no mutex can be made in it.
  const fs::path notAFolder = root_ / "run-file";
  std::ofstream(notAFolder) << "x";
  EXPECT_EQ(WaitChild(StartChild("nomutex", {"VELMAR_RUNTIME_DIR=" + notAFolder.string()})), kChildDone);
  // Nothing was saved.
  EXPECT_EQ(Column("select count(*) from SMS;"), std::vector<std::string>{"0"});
}
