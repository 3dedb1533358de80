// New messages and calls the simulated phone reports, and MMS content
// fetched into files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>

#include "device/services/sms/tests/sms_test_support.h"
#include "platform/core/paths.h"
#include "tools/testsupport/TestSupport.h"

using namespace sms_test;
using namespace msgwire;
namespace fs = std::filesystem;

namespace {

// What the service's callbacks and the transport's notice callbacks saw.
struct Seen {
  std::mutex lock;
  std::condition_variable cv;
  std::vector<Row> arrived;
  std::vector<uint32_t> arrivedBoxes;
  int calls = 0;
  std::vector<int> results;  // of ProcessNewMessage, through the transport
  CBI_Sms_Base* sms = nullptr;
} g_seen;

void OnArrive(const _MEC_MSG_MESSAGE* m) {
  std::lock_guard<std::mutex> g(g_seen.lock);
  Row r;
  r.index = m->uIndex;
  r.box = m->uBoxID;
  r.type = m->eType;
  r.location = m->eLocation;
  r.from = Text(m->szFromNumber);
  r.text = Text(m->pMsgData);
  r.title = Text(m->pTitle);
  g_seen.arrived.push_back(r);
  g_seen.cv.notify_all();
}
void OnCall() {
  std::lock_guard<std::mutex> g(g_seen.lock);
  ++g_seen.calls;
  g_seen.cv.notify_all();
}
// What the facade does with the transport's notices: hand them to the SMS
// object (the new-message one on a worker thread of the transport's own).
void OnNewMessageNotice(const void* notice) {
  int rc = g_seen.sms->ProcessNewMessage(notice);
  std::lock_guard<std::mutex> g(g_seen.lock);
  g_seen.results.push_back(rc);
  g_seen.cv.notify_all();
}
void OnNewPhoneNotice(const void* notice) { g_seen.sms->ProcessNewPhone(notice); }

// "YYYY-MM-DD-hh-mm-ss-N.mms"
bool IsMmsName(const std::string& name) {
  const std::string shape = "dddd-dd-dd-dd-dd-dd-";
  if (name.size() < shape.size() + 5 || name.compare(name.size() - 4, 4, ".mms") != 0) return false;
  for (size_t i = 0; i < name.size() - 4; ++i) {
    char want = i < shape.size() ? shape[i] : 'd';
    if (want == 'd' ? !std::isdigit(static_cast<unsigned char>(name[i])) : name[i] != want) return false;
  }
  return true;
}

template <class Pred>
bool WaitFor(Pred pred) {
  std::unique_lock<std::mutex> g(g_seen.lock);
  return g_seen.cv.wait_for(g, std::chrono::milliseconds(kWaitMs), pred);
}

// A notice record as the transport hands it over.
std::unique_ptr<_BK_RES_T> Notice(uint32_t memory, uint32_t kind, uint32_t box, uint32_t index, uint16_t error = 0,
                                  uint8_t flag = 1) {
  auto r = std::make_unique<_BK_RES_T>();
  std::memset(r.get(), 0, sizeof *r);
  r->uCmdId = 0x0E28;
  r->byResult = flag;
  r->uDataLen = 310;
  Put16(r->byData, 4, error);
  Put32(r->byData, 6, memory);
  Put32(r->byData, 10, kind);
  Put32(r->byData, 14, box);
  Put32(r->byData, 18, index);
  return r;
}

class SmsNotices : public LinkedPhone {
 protected:
  void SetUp() override {
    LinkedPhone::SetUp();
    {
      std::lock_guard<std::mutex> g(g_seen.lock);
      g_seen.arrived.clear();
      g_seen.arrivedBoxes.clear();
      g_seen.results.clear();
      g_seen.calls = 0;
      g_seen.sms = sms_.get();
    }
    // The MMS folder is the process's: earlier tests' files stay in it.
    filesBefore_ = MmsFolderNames();
    sms_->m_pfnSmsArriveNew = OnArrive;
    sms_->m_pfnPhoneArriveNew = OnCall;
    SetCallBackNewMessage(OnNewMessageNotice, 0);
    SetCallBackNewPhone(OnNewPhoneNotice, 0);
  }
  void TearDown() override {
    SetCallBackNewMessage(nullptr, 1);
    SetCallBackNewPhone(nullptr, 1);
    LinkedPhone::TearDown();
  }
  // The files this test fetched into the MMS folder.
  std::vector<std::string> MmsFiles() {
    std::vector<std::string> made;
    std::ranges::set_difference(MmsFolderNames(), filesBefore_, std::back_inserter(made));
    return made;
  }

 private:
  static std::vector<std::string> MmsFolderNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(velmar::UserDataFolder() + "/MMSData", ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> filesBefore_;
};

}  // namespace

// The phone's notices through the link: a new SMS on the second SIM is read,
// stored with location 4 and handed up; an incoming call is passed on.
TEST_F(SmsNotices, NewMessageOnTheSecondSimIsStoredAndReported) {
  Store().Add(Message(kMemorySim2, 2, 5, 1, kKindSms, "+8613800138000", "Are you coming?"));
  Sim().SendNewMessageNotice(kMemorySim2, kKindSms, 2, 5);
  ASSERT_TRUE(WaitFor([] { return !g_seen.results.empty(); }));
  EXPECT_EQ(g_seen.results, std::vector<int>{0});
  ASSERT_EQ(g_seen.arrived.size(), 1u);
  EXPECT_EQ(g_seen.arrived[0].location, MEC_LOCATION_SIM2);
  EXPECT_EQ(g_seen.arrived[0].text, "Are you coming?");
  EXPECT_EQ(Get32(LastPayload(BK_CMD_MSG_READ).data(), 29, 5), kMemorySim2);
  auto rows = Rows(*sms_, MEC_LOCATION_SIM2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].from, "+8613800138000");
  EXPECT_EQ(rows[0].status, MEC_MSG_RECEIVED_UNREAD);

  Sim().SendNotice(BK_NOTICE_INCOMING_CALL);
  ASSERT_TRUE(WaitFor([] { return g_seen.calls == 1; }));
}

// A notice for a message the PC's copy holds already: told again for the
// SIM's index 1, and the phone's index 15 given to a new message after the
// old one went. The message read takes the old row's place, so the copy
// holds each index once and counts what the phone holds. Before, each
// notice added a row ("Phone(7)" for a phone holding 6).
TEST_F(SmsNotices, ANoticeForAHeldIndexTakesItsRowsPlace) {
  auto fill = [this](const std::string& fifteen) {
    Store().Clear();
    for (uint32_t i = 10; i < 15; ++i) Store().Add(Message(kMemoryPhone, 1, i, 1, kKindSms, "5550100", "old"));
    Store().Add(Message(kMemoryPhone, 1, 15, 0, kKindSms, "5550115", fifteen));
    Store().Add(Message(kMemorySim, 1, 1, 1, kKindSms, "10086", "Your balance is 12.50."));
  };
  fill("the first at 15");
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_SIM), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 6u);
  ASSERT_EQ(Rows(*sms_, MEC_LOCATION_SIM).size(), 1u);
  auto count = [this](_MEC_LOCATION location) {
    return sms_->GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, location,
                                 MEC_MSG_NUM_MESSAGES);
  };

  Sim().SendNewMessageNotice(kMemorySim, kKindSms, 1, 1);
  ASSERT_TRUE(WaitFor([] { return g_seen.results.size() == 1; }));
  auto sim = Rows(*sms_, MEC_LOCATION_SIM);
  ASSERT_EQ(sim.size(), 1u);
  EXPECT_EQ(sim[0].text, "Your balance is 12.50.");
  EXPECT_EQ(count(MEC_LOCATION_SIM), 1);

  fill("the second at 15");
  Sim().SendNewMessageNotice(kMemoryPhone, kKindSms, 1, 15);
  ASSERT_TRUE(WaitFor([] { return g_seen.results.size() == 2; }));
  EXPECT_EQ(g_seen.results, (std::vector<int>{0, 0}));
  EXPECT_EQ(g_seen.arrived.size(), 2u);
  auto phone = Rows(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(phone.size(), 6u);
  std::vector<std::string> atFifteen;
  for (const Row& r : phone)
    if (r.index == 15) atFifteen.push_back(r.text);
  EXPECT_EQ(atFifteen, std::vector<std::string>{"the second at 15"});
  EXPECT_EQ(count(MEC_LOCATION_PHONE), 6);
  // The other stores keep their rows.
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_SIM).size(), 1u);
}

// A new MMS: its header only, the subject from the notice, no body.
TEST_F(SmsNotices, NewMmsIsStoredWithItsSubjectAndNoBody) {
  Store().Add(Message(kMemoryPhone, 20, 7, 1, kKindMms, "+441632960000", std::string(5000, 'b'), "ignored here"));
  Sim().SendNewMessageNotice(kMemoryPhone, kKindMms, 20, 7, "Holiday \xE6\xB1\x89");
  ASSERT_TRUE(WaitFor([] { return !g_seen.results.empty(); }));
  EXPECT_EQ(g_seen.results, std::vector<int>{0});
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_READ), 1u) << "one piece: the header";
  auto rows = Rows(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].type, MEC_MSG_MMS);
  EXPECT_EQ(rows[0].title, "Holiday \xE6\xB1\x89");
  EXPECT_EQ(rows[0].text, "");
  EXPECT_EQ(rows[0].box, 20u);
  EXPECT_EQ(rows[0].from, "+441632960000");
}

// A full message store is one callback with box id 0xffffffff and no row;
// refusals and errors store nothing and call nobody.
TEST_F(SmsNotices, StoreFullAndNoticesThatCarryNoMessage) {
  ASSERT_EQ(sms_->ProcessNewMessage(Notice(kMemoryPhone, kKindSms, 0xFFFFFFFF, 0).get()), MEC_ERROR_SUCCESS);
  ASSERT_EQ(g_seen.arrived.size(), 1u);
  EXPECT_EQ(g_seen.arrived[0].box, 0xFFFFFFFFu);
  EXPECT_EQ(g_seen.arrived[0].index, 0u);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_READ), 0u);

  Store().Add(Message(kMemoryPhone, 15, 1, 1, kKindSms, "1", "x"));
  EXPECT_EQ(sms_->ProcessNewMessage(Notice(kMemoryPhone, kKindSms, 15, 1, 0, 0).get()), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(sms_->ProcessNewMessage(Notice(kMemoryPhone, kKindSms, 15, 1, 3).get()), MecPhoneStatus(3));
  EXPECT_EQ(sms_->ProcessNewMessage(Notice(9, kKindSms, 15, 1).get()), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(sms_->ProcessNewMessage(Notice(9, kKindMms, 15, 1).get()), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(sms_->ProcessNewMessage(Notice(kMemoryPhone, kKindSms, 15, 8).get()), MecPhoneStatus(2));
  EXPECT_EQ(sms_->ProcessNewMessage(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(g_seen.arrived.size(), 1u);
  EXPECT_TRUE(Rows(*sms_, MEC_LOCATION_PHONE).empty());

  // A count beyond what the record holds is read as the record's.
  auto big = Notice(kMemoryPhone, kKindSms, 15, 1);
  big->uDataLen = 0xFFFF;
  EXPECT_EQ(sms_->ProcessNewMessage(big.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 1u);
}

// While another command holds the line the read cannot go: 3, so the
// facade tries the notice again.
TEST_F(SmsNotices, BusyLineGivesThree) {
  Store().Add(Message(kMemoryPhone, 15, 1, 1, kKindSms, "1", "later"));
  auto release = HoldTheLine();
  EXPECT_EQ(sms_->ProcessNewMessage(Notice(kMemoryPhone, kKindSms, 15, 1).get()), MEC_ERROR_BUSY);
  release();
  EXPECT_EQ(sms_->ProcessNewMessage(Notice(kMemoryPhone, kKindSms, 15, 1).get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 1u);
}

// An MMS body fetched into a file of its own in "MMSData", named after the
// time; a second fetch makes a second file, an empty body an empty file.
TEST_F(SmsNotices, MmsContentGoesIntoFilesOfTheirOwn) {
  std::string body(8000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
  Store().Add(Message(kMemoryPhone, 20, 3, 0, kKindMms, "1", body, "pictures"));
  Store().Add(Message(kMemoryPhone, 20, 4, 0, kKindMms, "1", "", "nothing in it"));
  Record first, second;
  first->uIndex = second->uIndex = 3;
  first->uBoxID = second->uBoxID = 20;
  first->eType = second->eType = MEC_MSG_MMS;
  ASSERT_EQ(sms_->GetMMSContent(first.get()), MEC_ERROR_SUCCESS);
  ASSERT_EQ(sms_->GetMMSContent(second.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_READ), 6u);
  std::string a = Text(first->pMsgData), b = Text(second->pMsgData);
  EXPECT_NE(a, b);
  EXPECT_EQ(velmar::test::ReadFile(a), body);
  EXPECT_EQ(velmar::test::ReadFile(b), body);
  EXPECT_EQ(first->uSizeofMsgData, 8000u);
  EXPECT_EQ(fs::path(a).parent_path(), fs::path(velmar::UserDataFolder()) / "MMSData");
  EXPECT_TRUE(IsMmsName(fs::path(a).filename().string())) << a;
  EXPECT_EQ(MmsFiles().size(), 2u);

  // Fetched before: one command, the size brought up to date, no file.
  first->uSizeofMsgData = 0;
  ASSERT_EQ(sms_->GetMMSContent(first.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(first->uSizeofMsgData, 8000u);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_READ), 7u);
  EXPECT_EQ(MmsFiles().size(), 2u);

  Record empty;
  empty->uIndex = 4;
  empty->uBoxID = 20;
  ASSERT_EQ(sms_->GetMMSContent(empty.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(velmar::test::ReadFile(Text(empty->pMsgData)), "");
  EXPECT_EQ(empty->uSizeofMsgData, 0u);
  EXPECT_EQ(MmsFiles().size(), 3u);
}

// What reaches the file is what arrived, whatever size the replies named;
// replies a phone should not send fetch nothing.
TEST_F(SmsNotices, MmsContentKeepsToWhatArrived) {
  Store().Add(Message(kMemoryPhone, 20, 3, 0, kKindMms, "1", std::string(5000, 'm'), "pictures"));
  auto reads = [this](std::function<void(const phoneproto::Frame&, std::vector<uint8_t>&)> edit) {
    Sim().SetHandler(BK_CMD_MSG_READ, [this, edit](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
      auto reply = Store().Handle(BK_CMD_MSG_READ, f.payload);
      edit(f, *reply);
      return phonesim::Reply{1, std::move(*reply)};
    });
  };
  // The first reply names 9000 bytes, the last 20000; 5000 came.
  reads([](const phoneproto::Frame& f, std::vector<uint8_t>& r) {
    Put32(r.data(), 18, Get32(f.payload.data(), 29, 17) == 0 ? 9000 : 20000);
  });
  Record r;
  r->uIndex = 3;
  r->uBoxID = 20;
  ASSERT_EQ(sms_->GetMMSContent(r.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(velmar::test::ReadFile(Text(r->pMsgData)), std::string(5000, 'm'));
  EXPECT_EQ(r->uSizeofMsgData, 5000u);

  struct Case {
    const char* what;
    std::function<void(const phoneproto::Frame&, std::vector<uint8_t>&)> edit;
    int expected;
  };
  const Case cases[] = {
      {"a status", [](auto&, auto& r) { Put16(r.data(), 4, 4); }, MecPhoneStatus(4)},
      {"another memory in a later piece",
       [](const phoneproto::Frame& f, std::vector<uint8_t>& r) {
         if (Get32(f.payload.data(), 29, 17) > 0) Put32(r.data(), 6, kMemorySim);
       },
       MEC_ERROR_COMM_FAILURE},
      {"a size beyond any MMS", [](auto&, auto& r) { Put32(r.data(), 18, 0xFFFFFFF0); }, MEC_ERROR_COMM_FAILURE},
      {"more, but nothing in the piece",
       [](auto&, auto& r) {
         r[44] = 1;
         Put32(r.data(), 50, 0);
       },
       MEC_ERROR_COMM_FAILURE},
  };
  for (const Case& c : cases) {
    reads(c.edit);
    Record again;
    again->uIndex = 3;
    again->uBoxID = 20;
    EXPECT_EQ(sms_->GetMMSContent(again.get()), c.expected) << c.what;
    EXPECT_EQ(again->pMsgData, nullptr) << c.what;
  }
  EXPECT_EQ(MmsFiles().size(), 1u);
}
