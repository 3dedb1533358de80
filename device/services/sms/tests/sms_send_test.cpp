// Sending, saving, status changes and deletes on the simulated phone, each
// followed in the mirror.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ctime>
#include <fstream>
#include <functional>
#include <thread>

#include "device/services/sms/tests/sms_test_support.h"
#include "tools/testsupport/TestSupport.h"

using namespace sms_test;
using namespace msgwire;

namespace {

// The fields of one write request as the phone received it.
struct Write {
  uint8_t save, replace, more, dataKind;
  uint32_t memory, box, index, statusCode, kind, total, offset, length;
  uint16_t addressLength;
  std::string address, subject, data;
  uint16_t time[6];
};

Write Parse(const phoneproto::Frame& f) {
  const uint8_t* p = f.payload.data();
  size_t n = f.payload.size();
  Write w{};
  EXPECT_EQ(n, 3970u);
  w.save = Get8(p, n, 4);
  w.replace = Get8(p, n, 5);
  w.memory = Get32(p, n, 6);
  w.box = Get32(p, n, 10);
  w.index = Get32(p, n, 14);
  w.more = Get8(p, n, 18);
  w.dataKind = Get8(p, n, 19);
  w.statusCode = Get32(p, n, 20);
  w.kind = Get32(p, n, 24);
  GetTime(p, n, 28, w.time);
  w.total = Get32(p, n, 40);
  w.offset = Get32(p, n, 44);
  w.length = Get32(p, n, 48);
  w.addressLength = Get16(p, n, 52);
  w.address.assign(reinterpret_cast<const char*>(p + 54), FieldTextLength(p, n, 54, 60));
  w.data.assign(reinterpret_cast<const char*>(p + 114), std::min<size_t>(w.length, 3600));
  w.subject.assign(reinterpret_cast<const char*>(p + 3714), FieldTextLength(p, n, 3714, 121));
  return w;
}

class SmsSend : public LinkedPhone {
 protected:
  std::vector<Write> Writes() {
    std::vector<Write> out;
    for (const auto& f : Sim().Commands(BK_CMD_MSG_WRITE)) out.push_back(Parse(f));
    return out;
  }
  // An SMS to `to` with `text`, as the messages window hands it over.
  void Sms(Record& r, int location, const std::u16string& to, const std::u16string& text) {
    r->eLocation = location;
    r->eType = MEC_MSG_SMS;
    r->eStatus = MEC_MSG_DRAFT;
    r.SetTo(to);
    r.SetText(text);
  }
  // Answers 0x0E24 from the store, handing each reply to `edit` first.
  void EditWrites(std::function<void(std::vector<uint8_t>&)> edit) {
    Sim().SetHandler(BK_CMD_MSG_WRITE, [this, edit](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
      auto reply = Store().Handle(BK_CMD_MSG_WRITE, f.payload);
      if (!reply) return phonesim::Reply{0, {}};
      edit(*reply);
      return phonesim::Reply{1, std::move(*reply)};
    });
  }
  CBI_Sms_Base& Base() { return *sms_; }
};

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

}  // namespace

// A text goes in pieces of 3600 bytes, each with its offset and length and
// "more follows" on all but the last; an empty text still goes as one piece.
TEST_F(SmsSend, TextGoesInPiecesOf3600Bytes) {
  for (size_t size : {size_t{3600}, size_t{3601}, size_t{0}, size_t{7201}}) {
    SCOPED_TRACE(size);
    size_t before = Writes().size();
    Record r;
    Sms(r, MEC_LOCATION_PHONE, u"10086", Repeat(u'x', size));
    ASSERT_EQ(Base().SendMessageS(r.get()), MEC_ERROR_SUCCESS);
    auto writes = Writes();
    writes.erase(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(writes.size(), size == 0 ? 1 : (size + 3599) / 3600);
    std::string joined;
    for (size_t i = 0; i < writes.size(); ++i) {
      const Write& w = writes[i];
      bool last = i + 1 == writes.size();
      EXPECT_EQ(w.offset, 3600 * i);
      EXPECT_EQ(w.length, last ? size - 3600 * i : 3600u);
      EXPECT_EQ(w.more, last ? 0 : 1);
      EXPECT_EQ(w.total, size);
      EXPECT_EQ(w.save, 0);
      EXPECT_EQ(w.memory, kMemoryPhone);
      EXPECT_EQ(w.statusCode, 2u);
      EXPECT_EQ(w.kind, kKindSms);
      EXPECT_EQ(w.dataKind, 4);
      EXPECT_EQ(w.addressLength, 5);
      EXPECT_EQ(w.address, "10086");
      joined += w.data;
    }
    EXPECT_EQ(joined, std::string(size, 'x'));
    EXPECT_EQ(Store().Sent().back().data, std::string(size, 'x'));
  }
}

// A message sent from a SIM lands in the phone's mirror as a sent message
// of the phone's sent box; the SIM that sends is the one the record names.
TEST_F(SmsSend, SimSendIsStoredInThePhoneMirror) {
  Record r;
  Sms(r, MEC_LOCATION_SIM, u"+8613800138000", u"from the first card");
  r->eSendKind = 1;
  ASSERT_EQ(Base().SendMessageS(r.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(r->eLocation, MEC_LOCATION_PHONE);
  EXPECT_EQ(Writes().back().memory, kMemorySim);
  auto copy = Store().Messages(kMemoryPhone);
  ASSERT_EQ(copy.size(), 1u);
  auto rows = Rows(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].index, copy[0].index);
  EXPECT_EQ(rows[0].status, MEC_MSG_SENT);
  EXPECT_EQ(rows[0].box, 3u);
  EXPECT_EQ(rows[0].to, "+8613800138000");
  EXPECT_EQ(rows[0].text, "from the first card");
  EXPECT_TRUE(Rows(*sms_, MEC_LOCATION_SIM).empty());

  Record second;
  Sms(second, MEC_LOCATION_SIM2, u"1", u"from the second card");
  second->eSendKind = 2;
  ASSERT_EQ(Base().SendMessageS(second.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Writes().back().memory, kMemorySim2);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 2u);
}

// Sent from the PC store: memory code 4, the PC's sent box, the PC's time
// rather than the phone's.
TEST_F(SmsSend, PcSendIsStoredSentWithThePcsTime) {
  EditWrites([](std::vector<uint8_t>& reply) {
    const uint16_t t[6] = {2001, 1, 2, 3, 4, 5};
    PutTime(reply.data(), 22, t);
  });
  Record r;
  Sms(r, MEC_LOCATION_PC, u"10086", u"kept on the PC");
  _MEC_DATE_TIME now{};
  sms_->GetCurTime(&now);
  ASSERT_EQ(Base().SendMessageS(r.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Writes().back().memory, 4u);
  auto rows = Rows(*sms_, MEC_LOCATION_PC);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, MEC_MSG_SENT);
  EXPECT_EQ(rows[0].box, 57284u);
  EXPECT_EQ(rows[0].time.uYear, now.uYear);
  EXPECT_EQ(rows[0].time.uDay, now.uDay);

  // Sent from the phone, the phone's time stays.
  Record p;
  Sms(p, MEC_LOCATION_PHONE, u"10086", u"from the phone");
  ASSERT_EQ(Base().SendMessageS(p.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE)[0].time.uYear, 2001);
}

// The PC's copy of a message it sent through the phone's SIM shows the PC's
// time, and keeps the phone's own stamp of the send: the very time the
// phone's copy carries, here a year ahead of the PC's. A send the phone did
// not make, or a reply without a time any clock shows, keeps none.
TEST_F(SmsSend, APcSendKeepsThePhonesStampOfTheSend) {
  auto fields = [](const _MEC_DATE_TIME& t) {
    return std::vector<int>{t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond};
  };
  auto stampOf = [&](uint32_t index) {
    _MEC_DATE_TIME t{};
    const _MEC_ERROR rc = Base().GetMessagePhoneTime(MEC_LOCATION_PC, MEC_MSG_SMS, index, &t);
    return rc == MEC_ERROR_SUCCESS ? fields(t) : std::vector<int>{rc};
  };
  Sim().SetClockAhead(365LL * 86400);
  Record r;
  Sms(r, MEC_LOCATION_PC, u"+4930123456", u"a year apart");
  r->eSendKind = 1;
  _MEC_DATE_TIME before{};
  sms_->GetCurTime(&before);
  ASSERT_EQ(Base().SendMessageS(r.get()), MEC_ERROR_SUCCESS);
  const std::vector<phonesim::SimMessage> copy = Store().Messages(kMemoryPhone);
  ASSERT_EQ(copy.size(), 1u);
  auto rows = Rows(*sms_, MEC_LOCATION_PC);
  ASSERT_EQ(rows.size(), 1u);
  auto seconds = [](const _MEC_DATE_TIME& t) {
    std::tm f{};
    f.tm_year = t.uYear - 1900;
    f.tm_mon = t.uMonth - 1;
    f.tm_mday = t.uDay;
    f.tm_hour = t.uHour;
    f.tm_min = t.uMinute;
    f.tm_sec = t.uSecond;
    return static_cast<int64_t>(timegm(&f));
  };
  // The PC's time of the send: after it began, well within the send's bound.
  EXPECT_GE(seconds(rows[0].time), seconds(before));
  EXPECT_LT(seconds(rows[0].time) - seconds(before), 120);
  EXPECT_EQ(stampOf(rows[0].index), std::vector<int>(copy[0].time, copy[0].time + 6));
  EXPECT_NE(fields(rows[0].time), std::vector<int>(copy[0].time, copy[0].time + 6));

  // Refused by the phone: kept unsent in the PC's outbox, with no stamp.
  EditWrites([](std::vector<uint8_t>& reply) { Put16(reply.data(), 4, 3); });
  Record refused;
  Sms(refused, MEC_LOCATION_PC, u"+4930123456", u"refused");
  refused->eSendKind = 1;
  EXPECT_NE(Base().SendMessageS(refused.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(refused->eStatus, MEC_MSG_UNSENT);
  EXPECT_EQ(stampOf(refused->uIndex), std::vector<int>{MEC_ERROR_NO_MORE_RECORDS});
  // Sent, the reply's time a 31 February.
  EditWrites([](std::vector<uint8_t>& reply) {
    const uint16_t t[6] = {2026, 2, 31, 9, 0, 0};
    PutTime(reply.data(), 22, t);
  });
  Record odd;
  Sms(odd, MEC_LOCATION_PC, u"+4930123456", u"no calendar's day");
  ASSERT_EQ(Base().SendMessageS(odd.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(stampOf(odd->uIndex), std::vector<int>{MEC_ERROR_NO_MORE_RECORDS});
}

// What a failed send leaves: nothing at all when it never went, else the
// record stored as unsent in the outbox.
TEST_F(SmsSend, FailuresAndWhatTheyLeave) {
  velmar::test::TempDir dir;
  dir.Write("short.mms", "0123456789");
  struct Case {
    const char* what;
    std::function<void(Record&)> prepare;
    int expected;
    bool sent;    // a write reached the phone
    bool stored;  // an unsent row is in the PC store
  };
  std::function<void()> release;
  const Case cases[] = {
      {"no receiver", [&](Record& r) { r.SetTo(u""); }, 256, false, false},
      {"receivers longer than the field",
       [&](Record& r) { r.SetTo(u"13800138000;13800138001;13800138002;13800138003;13800138004;1380"); }, 6, false,
       false},
      {"an MMS file that is not there",
       [&](Record& r) {
         r->eType = MEC_MSG_MMS;
         r.SetText(velmar::Utf8ToUtf16(dir.File("missing.mms")));
       },
       4109, false, false},
      {"an MMS that starts after its file's end",
       [&](Record& r) {
         r->eType = MEC_MSG_MMS;
         r.SetText(velmar::Utf8ToUtf16(dir.File("short.mms")));
         r->uMmsOffset = 11;
       },
       4109, false, false},
      {"the phone refuses", [&](Record&) { Sim().RefuseNext(BK_CMD_MSG_WRITE, 1); }, 4110, true, true},
      {"the phone answers a status",
       [&](Record&) { EditWrites([](std::vector<uint8_t>& reply) { Put16(reply.data(), 4, 5); }); }, 4110, true,
       true},
      {"the line is busy", [&](Record&) { release = HoldTheLine(); }, MEC_ERROR_BUSY, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = Sim().CommandsReceived(BK_CMD_MSG_WRITE);
    Record r;
    Sms(r, MEC_LOCATION_PC, u"10086", u"hello");
    c.prepare(r);
    EXPECT_EQ(Base().SendMessageS(r.get()), c.expected);
    if (release) {
      release();
      release = nullptr;
    }
    Sim().SetHandler(BK_CMD_MSG_WRITE, [this](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
      auto reply = Store().Handle(BK_CMD_MSG_WRITE, f.payload);
      return reply ? phonesim::Reply{1, std::move(*reply)} : phonesim::Reply{0, {}};
    });
    EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_WRITE) > before, c.sent);
    auto rows = Rows(*sms_, MEC_LOCATION_PC);
    ASSERT_EQ(rows.size(), c.stored ? 1u : 0u);
    if (c.stored) {
      EXPECT_EQ(rows[0].status, MEC_MSG_UNSENT);
      EXPECT_EQ(rows[0].box, 57282u);
      Base().DeleteAllMessages(0xFFFFFFFF, MEC_LOCATION_PC, MEC_MSG_TYPE_ALL);
    }
  }
  // A receiver list that fills the field exactly goes whole.
  Record r;
  Sms(r, MEC_LOCATION_PHONE, u"13800138000;13800138001;13800138002;13800138003;13800138004;", u"hi");
  ASSERT_EQ(Base().SendMessageS(r.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Writes().back().address, "13800138000;13800138001;13800138002;13800138003;13800138004;");
  EXPECT_EQ(Writes().back().addressLength, 60);
}

// The link ends while a send waits for the phone's answer, through the real
// command channel: once the whole message went out, whether the phone sent
// it is not known (it is kept as a draft of the PC, neither sent nor
// unsent); while a piece before the last waited, the phone cannot have
// sent it (unsent, in the PC's outbox). Before, a message whose last piece
// had gone was stored unsent, and sending it again sent it twice.
TEST_F(SmsSend, ALinkEndingBeforeTheAnswerLeavesTheOutcomeNotKnownOnceTheWholeMessageWent) {
  struct Case {
    const char* what;
    int location;
    size_t textBytes;
    int dropOnWrite;  // the write whose answer the link's end takes
    int expected;
    int status;
    uint32_t box;
  } cases[] = {
      {"one piece from the PC", MEC_LOCATION_PC, 5, 1, MEC_ERROR_SEND_NOT_KNOWN, MEC_MSG_DRAFT, 57283},
      {"one piece from the phone", MEC_LOCATION_PHONE, 5, 1, MEC_ERROR_SEND_NOT_KNOWN, MEC_MSG_DRAFT, 57283},
      {"the last of two pieces", MEC_LOCATION_PC, 3601, 2, MEC_ERROR_SEND_NOT_KNOWN, MEC_MSG_DRAFT, 57283},
      {"the first of two pieces", MEC_LOCATION_PC, 3601, 1, MEC_ERROR_COMM_FAILURE, MEC_MSG_UNSENT, 57282},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
    Base().DeleteAllMessages(0xFFFFFFFF, MEC_LOCATION_PC, MEC_MSG_TYPE_ALL);
    const size_t before = Sim().CommandsReceived(BK_CMD_MSG_WRITE);
    Sim().DropLinksOnCommand(BK_CMD_MSG_WRITE, c.dropOnWrite);
    Record r;
    Sms(r, c.location, u"10086", Repeat(u'a', c.textBytes));
    EXPECT_EQ(Base().SendMessageS(r.get()), c.expected);
    EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_WRITE), before + c.dropOnWrite);
    EXPECT_EQ(r->eStatus, c.status);
    EXPECT_EQ(r->eLocation, MEC_LOCATION_PC);
    auto rows = Rows(*sms_, MEC_LOCATION_PC);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, c.status);
    EXPECT_EQ(rows[0].box, c.box);
    EXPECT_EQ(rows[0].to, "10086");
    EXPECT_EQ(rows[0].text, std::string(c.textBytes, 'a'));
    EXPECT_TRUE(Rows(*sms_, MEC_LOCATION_PHONE).empty()) << "nothing of it said to be on the phone";
  }
  // A link that ended before the send: nothing went, so it was not sent.
  ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
  std::mutex lock;
  std::condition_variable heard;
  bool lost = false;
  const uint64_t watcher = AddLinkWatcher([&](_MEC_STATE_REASON) {
    std::lock_guard<std::mutex> g(lock);
    lost = true;
    heard.notify_all();
  });
  Sim().DropLinks();
  {
    std::unique_lock<std::mutex> g(lock);
    ASSERT_TRUE(heard.wait_for(g, std::chrono::milliseconds(kWaitMs), [&] { return lost; }));
  }
  RemoveLinkWatcher(watcher);
  const size_t writes = Sim().CommandsReceived(BK_CMD_MSG_WRITE);
  Base().DeleteAllMessages(0xFFFFFFFF, MEC_LOCATION_PC, MEC_MSG_TYPE_ALL);
  Record r;
  Sms(r, MEC_LOCATION_PC, u"10086", u"hello");
  EXPECT_NE(Base().SendMessageS(r.get()), MEC_ERROR_SEND_NOT_KNOWN);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_WRITE), writes);
  auto rows = Rows(*sms_, MEC_LOCATION_PC);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, MEC_MSG_UNSENT);
}

// An MMS goes as the bytes of its file from its offset, with its subject.
TEST_F(SmsSend, MmsGoesAsItsFileFromItsOffset) {
  velmar::test::TempDir dir;
  std::string body(5000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  dir.Write("slides.mms", "HEADER" + body);
  Record r;
  Sms(r, MEC_LOCATION_PHONE, u"10086", velmar::Utf8ToUtf16(dir.File("slides.mms")));
  r->eType = MEC_MSG_MMS;
  r->uMmsOffset = 6;
  r.SetTitle(u"Holiday \u6c49");
  ASSERT_EQ(Base().SendMessageS(r.get()), MEC_ERROR_SUCCESS);
  auto writes = Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].kind, kKindMms);
  EXPECT_EQ(writes[0].dataKind, 3);
  EXPECT_EQ(writes[0].subject, "Holiday \xE6\xB1\x89");
  EXPECT_EQ(writes[0].total, 5000u);
  EXPECT_EQ(writes[0].data + writes[1].data, body);
}

// Saving a new message into a phone or SIM box, and one in place of another:
// the old mirror row goes before the new one comes.
TEST_F(SmsSend, SavingToThePhoneAndReplacing) {
  Record r;
  Sms(r, MEC_LOCATION_PHONE, u"10086", u"a draft");
  r->uBoxID = 18;
  ASSERT_EQ(Base().SaveMessage(r.get()), MEC_ERROR_SUCCESS);
  Write w = Writes().back();
  EXPECT_EQ(w.save, 1);
  EXPECT_EQ(w.replace, 0);
  EXPECT_EQ(w.memory, kMemoryPhone);
  EXPECT_EQ(w.statusCode, 4u);
  EXPECT_EQ(std::vector<uint16_t>(w.time, w.time + 6), std::vector<uint16_t>(6, 0)) << "a draft has no time";
  auto onPhone = Store().Messages(kMemoryPhone);
  ASSERT_EQ(onPhone.size(), 1u);
  EXPECT_EQ(onPhone[0].data, "a draft");
  EXPECT_EQ(r->uIndex, onPhone[0].index);
  EXPECT_EQ(r->uBoxID, 18u);
  ASSERT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 1u);

  // In place of it: the phone answers with another index.
  EditWrites([](std::vector<uint8_t>& reply) { Put32(reply.data(), 18, 42); });
  Record again;
  Sms(again, MEC_LOCATION_PHONE, u"10086", u"the draft, changed");
  again->uIndex = r->uIndex;
  again->uBoxID = 18;
  ASSERT_EQ(Base().SetMessage(again.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Writes().back().replace, 1);
  EXPECT_EQ(Store().Messages(kMemoryPhone)[0].data, "the draft, changed");
  auto rows = Rows(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].index, 42u);
  EXPECT_EQ(rows[0].text, "the draft, changed");

  // A received message saved to the second SIM keeps its sender and time.
  Record sim;
  sim->eLocation = MEC_LOCATION_SIM2;
  sim->eType = MEC_MSG_SMS;
  sim->eStatus = MEC_MSG_RECEIVED_READ;
  sim->time = _MEC_DATE_TIME{2011, 12, 24, 20, 0, 0};
  std::u16string from = u"+441632960000";
  std::copy(from.begin(), from.end(), sim->szFromNumber);
  sim.SetText(u"season's greetings");
  ASSERT_EQ(Base().SaveMessage(sim.get()), MEC_ERROR_SUCCESS);
  w = Writes().back();
  EXPECT_EQ(w.memory, kMemorySim2);
  EXPECT_EQ(w.address, "+441632960000");
  EXPECT_EQ(w.time[0], 2011);
  auto card = Rows(*sms_, MEC_LOCATION_SIM2);
  ASSERT_EQ(card.size(), 1u);
  EXPECT_EQ(card[0].from, "+441632960000");

  // A draft with a time of its own (restored from a backup) keeps it on the
  // phone and in the mirror.
  Record restored;
  Sms(restored, MEC_LOCATION_PHONE, u"10086", u"Are you back in town?");
  restored->time = _MEC_DATE_TIME{2012, 3, 5, 3, 9, 47};
  ASSERT_EQ(Base().SaveMessage(restored.get()), MEC_ERROR_SUCCESS);
  w = Writes().back();
  EXPECT_EQ(std::vector<uint16_t>(w.time, w.time + 6), (std::vector<uint16_t>{2012, 3, 5, 3, 9, 47}));
  EXPECT_EQ(restored->time.uHour * 10000 + restored->time.uMinute * 100 + restored->time.uSecond, 30947);
}

TEST_F(SmsSend, SaveFailuresStoreNothing) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int expected;
  };
  std::function<void()> release;
  const Case cases[] = {
      {"refused", [&] { Sim().RefuseNext(BK_CMD_MSG_WRITE, 1); }, MEC_ERROR_COMM_FAILURE},
      {"a status", [&] { EditWrites([](std::vector<uint8_t>& reply) { Put16(reply.data(), 4, 3); }); }, 4099},
      {"busy", [&] { release = HoldTheLine(); }, MEC_ERROR_BUSY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    Record r;
    Sms(r, MEC_LOCATION_PHONE, u"10086", u"not kept");
    EXPECT_EQ(Base().SaveMessage(r.get()), c.expected);
    if (release) {
      release();
      release = nullptr;
    }
    EXPECT_TRUE(Rows(*sms_, MEC_LOCATION_PHONE).empty());
  }
}

// Status changes and deletes reach the phone first and the mirror after;
// what the phone refuses leaves the mirror as it was.
TEST_F(SmsSend, StatusAndDeletesFollowThePhone) {
  Store().Add(Message(kMemoryPhone, 15, 1, 0, kKindSms, "1", "one"));
  Store().Add(Message(kMemoryPhone, 15, 2, 0, kKindSms, "2", "two"));
  Store().Add(Message(kMemoryPhone, 20, 3, 0, kKindMms, "3", "", "pictures"));
  Store().Add(Message(kMemorySim2, 1, 1, 0, kKindSms, "4", "on the card"));
  ASSERT_EQ(Base().LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Base().LoadMessages(MEC_LOCATION_SIM2), MEC_ERROR_SUCCESS);

  ASSERT_EQ(Base().SetMessageStatus(MEC_MSG_SMS, 15, 1, 0, MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Store().Find(kMemoryPhone, 1)->status, 1u);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE)[0].status, MEC_MSG_RECEIVED_UNREAD);
  auto status = LastPayload(BK_CMD_MSG_STATUS);
  EXPECT_EQ(Get32(status.data(), 24, 16), 1u) << "unread";
  EXPECT_EQ(Get32(status.data(), 24, 20), 1u) << "an SMS";

  ASSERT_EQ(Base().DeleteMessage(MEC_MSG_SMS, 15, 2, MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_FALSE(Store().Find(kMemoryPhone, 2));
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 2u);

  // The phone has no message 9: 4096 + 2, the mirror stays.
  EXPECT_EQ(Base().DeleteMessage(MEC_MSG_SMS, 15, 9, MEC_LOCATION_PHONE), MecPhoneStatus(2));
  EXPECT_EQ(Base().SetMessageStatus(MEC_MSG_SMS, 15, 9, 1, MEC_LOCATION_PHONE), MecPhoneStatus(2));
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 2u);
  // A reply too short to hold its status is no answer, not a "done".
  for (uint16_t id : {BK_CMD_MSG_STATUS, BK_CMD_MSG_DELETE}) Sim().SetCannedReply(id, {1, {0, 0, 0, 0}});
  EXPECT_EQ(Base().SetMessageStatus(MEC_MSG_SMS, 15, 1, 1, MEC_LOCATION_PHONE), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(Base().DeleteMessage(MEC_MSG_SMS, 15, 1, MEC_LOCATION_PHONE), MEC_ERROR_COMM_FAILURE);
  Sim().ClearBehaviour();
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 2u);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE)[0].status, MEC_MSG_RECEIVED_UNREAD);

  // A box's MMS only.
  ASSERT_EQ(Base().DeleteAllMessages(20, MEC_LOCATION_PHONE, MEC_MSG_MMS), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Get32(LastPayload(BK_CMD_MSG_DELETE_BOX).data(), 16, 12), 0u);
  EXPECT_EQ(Store().Messages(kMemoryPhone).size(), 1u);
  auto rows = Rows(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, "one");
  // A type the phone cannot pick out is not asked for.
  size_t boxDeletes = Sim().CommandsReceived(BK_CMD_MSG_DELETE_BOX);
  EXPECT_EQ(Base().DeleteAllMessages(0xFFFFFFFF, MEC_LOCATION_PHONE, MEC_MSG_VCARD), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_DELETE_BOX), boxDeletes);

  // Every box of the second SIM.
  Sim().RefuseNext(BK_CMD_MSG_DELETE_BOX, 1);
  EXPECT_EQ(Base().DeleteAllMessages(0xFFFFFFFF, MEC_LOCATION_SIM2, MEC_MSG_TYPE_ALL), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_SIM2).size(), 1u);
  ASSERT_EQ(Base().DeleteAllMessages(0xFFFFFFFF, MEC_LOCATION_SIM2, MEC_MSG_TYPE_ALL), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Get32(LastPayload(BK_CMD_MSG_DELETE_BOX).data(), 16, 4), kMemorySim2);
  EXPECT_EQ(Get32(LastPayload(BK_CMD_MSG_DELETE_BOX).data(), 16, 12), 2u);
  EXPECT_TRUE(Store().Messages(kMemorySim2).empty());
  EXPECT_TRUE(Rows(*sms_, MEC_LOCATION_SIM2).empty());
}
