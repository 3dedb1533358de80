// Loading the phone's and SIM cards' messages into the PC store's mirror,
// against the simulated phone linked through the real adb client.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>

#include "device/services/sms/tests/sms_test_support.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/store/localstore/LocalStoreInternal.h"
#include "platform/core/launch.h"
#include "platform/core/module.h"
#include "tools/testsupport/TestSupport.h"

using namespace sms_test;
using namespace msgwire;

namespace {

// What the progress callbacks saw; they are plain functions.
struct Progress {
  struct Call {
    int location, index, total;
  };
  std::vector<Call> sms, chat;  // the records' calls
  int cancelAt = -1;
  // The calls while the phone still lists (index -1 of 0), and the one of
  // them that stops the load.
  int listing = 0;
  int stopListingAt = -1;
  std::vector<int> loadEnds;
  // Runs at each record's call, on the loading thread.
  std::function<void(int index)> onRecord;
  // Runs at each call while no record is read yet (waiting, listing).
  std::function<void()> onListing;
} g_progress;

// A call while the phone lists; true when it stops the load.
bool Listing(int index, unsigned short total) {
  if (index >= 0) return false;
  EXPECT_EQ(index, -1);
  EXPECT_EQ(total, 0);
  return ++g_progress.listing == g_progress.stopListingAt;
}
// Set: the window stops the load at its next question.
std::atomic<bool> g_stopNow{false};

void OnSmsProgress(_MEC_LOCATION location, int index, unsigned short total, bool& cancel) {
  if (g_stopNow) {
    cancel = true;
    return;
  }
  if (index < 0) {
    if (g_progress.onListing) g_progress.onListing();
    cancel = Listing(index, total);
    return;
  }
  g_progress.sms.push_back({location, index, total});
  if (g_progress.onRecord) g_progress.onRecord(index);
  if (index == g_progress.cancelAt) cancel = true;
}
void OnChatProgress(_MEC_LOCATION location, int index, unsigned short total, bool& cancel) {
  if (index < 0) {
    cancel = Listing(index, total);
    return;
  }
  g_progress.chat.push_back({location, index, total});
}
void OnLoadEnd(_MEC_LOCATION location) { g_progress.loadEnds.push_back(location); }

// Rows written straight into the store, as an earlier load or the user's
// archive left them.
void PutRow(_MEC_LOCATION location, uint32_t index, const std::u16string& text) {
  CBI_DBOP db;
  ASSERT_EQ(db.OpenDB(MEC_MODULE_MESSAGES), MEC_ERROR_SUCCESS);
  Record r;
  r->eLocation = location;
  r->uIndex = index;
  r->eType = MEC_MSG_SMS;
  r->eStatus = MEC_MSG_RECEIVED_READ;
  r.SetText(text);
  ASSERT_EQ(db.SaveMessage(r.get()), MEC_ERROR_SUCCESS);
  db.CloseDB(MEC_MODULE_MESSAGES);
}

// Whether `done` holds within `ms` (asked every few milliseconds).
bool Eventually(const std::function<bool()>& done, int ms) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); !done();) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The texts of a location's rows, in the store's order.
std::vector<std::string> Texts(CBI_Sms_Base& sms, _MEC_LOCATION location) {
  std::vector<std::string> texts;
  for (const Row& r : Rows(sms, location)) texts.push_back(r.text);
  return texts;
}

class SmsLoad : public LinkedPhone {
 protected:
  void SetUp() override {
    LinkedPhone::SetUp();
    g_progress = Progress{};
  }
  // The read requests (0x0E23) the phone received so far: their offsets.
  size_t Reads() { return Sim().CommandsReceived(BK_CMD_MSG_READ); }
  // Answers 0x0E23 from the store, handing each reply to `edit` first.
  void EditReads(std::function<bool(const phoneproto::Frame&, std::vector<uint8_t>&)> edit) {
    Sim().SetHandler(BK_CMD_MSG_READ, [this, edit](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
      auto reply = Store().Handle(BK_CMD_MSG_READ, f.payload);
      if (!reply) return phonesim::Reply{0, {}};
      if (!edit(f, *reply)) return std::nullopt;
      return phonesim::Reply{1, std::move(*reply)};
    });
  }
};

}  // namespace

// Received and sent SMS, an MMS and a push message of the phone memory, as
// the mirror holds them afterwards; the SIM cards' and the PC's rows stay.
TEST_F(SmsLoad, PhoneLoadFillsItsMirrorOnly) {
  PutRow(MEC_LOCATION_SIM, 7, u"on the SIM");
  PutRow(MEC_LOCATION_SIM2, 8, u"on the second SIM");
  PutRow(MEC_LOCATION_PC, 0, u"kept on the PC");
  PutRow(MEC_LOCATION_PHONE, 99, u"from an earlier load");
  Store().Add(Message(kMemoryPhone, 15, 1, 1, kKindSms, "+8613800138000", "Dinner at eight?"));
  Store().Add(Message(kMemoryPhone, 16, 2, 2, kKindSms, "10086;10010", "\xE4\xBD\xA0\xE5\xA5\xBD"));  // 你好
  Store().Add(Message(kMemoryPhone, 20, 3, 0, kKindMms, "+441632960000", "body stays on the phone", "Holiday"));
  Store().Add(Message(kMemoryPhone, 21, 4, 0, kKindPushOther, "PUSH", "", "Service notice"));
  Store().Add(Message(kMemoryPhone, 22, 5, 4, kKindVcard, "", "BEGIN:VCARD"));
  Store().Add(Message(kMemorySim, 1, 1, 0, kKindSms, "123", "not loaded now"));
  sms_->m_pfnSmsDownLoading = OnSmsProgress;

  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);

  auto rows = Rows(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(rows.size(), 5u);
  // A received SMS: the sender, in its true box (the phone's read said 16).
  EXPECT_EQ(rows[0].index, 1u);
  EXPECT_EQ(rows[0].box, 15u);
  EXPECT_EQ(rows[0].type, MEC_MSG_SMS);
  EXPECT_EQ(rows[0].status, MEC_MSG_RECEIVED_UNREAD);
  EXPECT_EQ(rows[0].from, "+8613800138000");
  EXPECT_EQ(rows[0].to, "");
  EXPECT_EQ(rows[0].text, "Dinner at eight?");
  EXPECT_EQ(rows[0].concatSum, 1u);
  EXPECT_EQ(rows[0].isConcat, 0u);
  EXPECT_EQ(rows[0].time.uYear, 2012);
  EXPECT_EQ(rows[0].time.uSecond, 1);
  // A sent one: the receivers.
  EXPECT_EQ(rows[1].box, 16u);
  EXPECT_EQ(rows[1].status, MEC_MSG_SENT);
  EXPECT_EQ(rows[1].from, "");
  EXPECT_EQ(rows[1].to, "10086;10010");
  EXPECT_EQ(rows[1].text, "\xE4\xBD\xA0\xE5\xA5\xBD");
  // MMS and push headers come from the list: subject, no body, boxes as given.
  EXPECT_EQ(rows[2].type, MEC_MSG_MMS);
  EXPECT_EQ(rows[2].box, 20u);
  EXPECT_EQ(rows[2].from, "+441632960000");
  EXPECT_EQ(rows[2].title, "Holiday");
  EXPECT_EQ(rows[2].text, "");
  EXPECT_EQ(rows[2].concatSum, 1u);
  EXPECT_EQ(rows[3].type, MEC_MSG_PUSH);
  EXPECT_EQ(rows[3].title, "Service notice");
  EXPECT_EQ(rows[4].type, MEC_MSG_VCARD);
  EXPECT_EQ(rows[4].status, MEC_MSG_DRAFT);
  EXPECT_EQ(rows[4].text, "BEGIN:VCARD");
  // Only the SMS-like messages were read; the MMS and the push one not.
  EXPECT_EQ(Reads(), 3u);
  auto read = LastPayload(BK_CMD_MSG_READ);
  ASSERT_EQ(read.size(), 29u);
  EXPECT_EQ(Get32(read.data(), 29, 5), kMemoryPhone);
  EXPECT_EQ(Get32(read.data(), 29, 21), 3600u);
  EXPECT_EQ(Get32(read.data(), 29, 25), kKindVcard);
  ASSERT_EQ(g_progress.sms.size(), 5u);
  EXPECT_EQ(g_progress.sms[4].location, MEC_LOCATION_PHONE);
  EXPECT_EQ(g_progress.sms[4].index, 4);
  EXPECT_EQ(g_progress.sms[4].total, 5);

  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_SIM).size(), 1u);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_SIM2).size(), 1u);
  auto pc = Rows(*sms_, MEC_LOCATION_PC);
  ASSERT_EQ(pc.size(), 1u);
  EXPECT_EQ(pc[0].text, "kept on the PC");
  EXPECT_EQ(sms_->GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, MEC_LOCATION_PHONE,
                                  MEC_MSG_NUM_MESSAGES),
            5);
}

// The phone's SMS reads name boxes 15 and 16 the other way round; its list
// entries and MMS reads do not. Each message ends up in the box it is filed in.
TEST_F(SmsLoad, InboxAndOutboxOfAnSmsReadAreTurnedBack) {
  Store().Add(Message(kMemoryPhone, 15, 1, 1, kKindSms, "1", "in the inbox"));
  Store().Add(Message(kMemoryPhone, 16, 2, 2, kKindSms, "2", "in the outbox"));
  Store().Add(Message(kMemoryPhone, 20, 3, 0, kKindVcard, "3", "BEGIN:VCARD"));
  Store().Add(Message(kMemoryPhone, 16, 4, 0, kKindMms, "4", "body", "picture"));
  std::vector<uint32_t> wireBoxes;
  EditReads([&](const phoneproto::Frame&, std::vector<uint8_t>& reply) {
    wireBoxes.push_back(Get32(reply.data(), reply.size(), readrsp::kBoxId));
    return true;
  });

  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);

  EXPECT_EQ(wireBoxes, (std::vector<uint32_t>{16, 15, 20}));
  std::vector<uint32_t> boxes;
  for (const auto& r : Rows(*sms_, MEC_LOCATION_PHONE)) boxes.push_back(r.box);
  EXPECT_EQ(boxes, (std::vector<uint32_t>{15, 16, 20, 16}));

  // An MMS read of the same phone gives its box as it stands.
  uint8_t req[readreq::kSize] = {};
  Put32(req, readreq::kMemory, kMemoryPhone);
  Put32(req, readreq::kBoxId, 16);
  Put32(req, readreq::kIndex, 4);
  Put32(req, readreq::kChunkSize, kChunkBytes);
  Put32(req, readreq::kKind, kKindMms);
  auto mms = Store().Handle(BK_CMD_MSG_READ, std::vector<uint8_t>(req, req + sizeof req));
  ASSERT_TRUE(mms);
  EXPECT_EQ(Get16(mms->data(), mms->size(), readrsp::kStatus), 0);
  EXPECT_EQ(Get32(mms->data(), mms->size(), readrsp::kBoxId), 16u);
}

TEST_F(SmsLoad, SimCardsLoadIntoTheirOwnLocations) {
  Store().Add(Message(kMemorySim, 1, 3, 1, kKindSms, "555", "first card"));
  Store().Add(Message(kMemorySim, 1, 4, 0, kKindMms, "556", "", "Picture"));
  Store().Add(Message(kMemorySim2, 2, 3, 3, kKindSms, "777", "second card"));
  sms_->m_pfnSmsChatDownLoading = OnChatProgress;

  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_SIM), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Get32(LastPayload(BK_CMD_MSG_LIST).data(), 16, 4), kMemorySim);
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_SIM2), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Get32(LastPayload(BK_CMD_MSG_LIST).data(), 16, 4), kMemorySim2);

  auto sim = Rows(*sms_, MEC_LOCATION_SIM);
  ASSERT_EQ(sim.size(), 2u);
  EXPECT_EQ(sim[0].text, "first card");
  EXPECT_EQ(sim[0].location, MEC_LOCATION_SIM);
  EXPECT_EQ(sim[1].type, MEC_MSG_MMS);
  EXPECT_EQ(sim[1].title, "Picture");
  auto sim2 = Rows(*sms_, MEC_LOCATION_SIM2);
  ASSERT_EQ(sim2.size(), 1u);
  EXPECT_EQ(sim2[0].location, MEC_LOCATION_SIM2);
  EXPECT_EQ(sim2[0].to, "777");
  EXPECT_EQ(sim2[0].status, MEC_MSG_UNSENT);
  // Without the messages window's callback the conversations window's is called.
  ASSERT_EQ(g_progress.chat.size(), 3u);
  EXPECT_EQ(g_progress.chat[2].location, MEC_LOCATION_SIM2);
  EXPECT_EQ(g_progress.chat[2].total, 1);
}

// The mirror is rebuilt by every load: an empty listing leaves it empty.
TEST_F(SmsLoad, EmptyListingEmptiesTheMirror) {
  Store().Add(Message(kMemoryPhone, 15, 1, 0, kKindSms, "1", "soon gone"));
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 1u);
  Store().Clear();
  sms_->m_pfnSmsDownLoading = OnSmsProgress;
  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 0u);
  EXPECT_TRUE(g_progress.sms.empty());
}

// A long SMS that the phone hands over in pieces, cut inside a character,
// is stored whole, past the 3,600 bytes of one piece; its part count is that
// of the whole text.
TEST_F(SmsLoad, MessageInPiecesStoredWhole) {
  std::string text = "x";
  for (int i = 0; i < 1399; ++i) text += "\xE6\xB1\x89";  // 汉: 4,198 bytes in all
  Store().SetChunkBytes(1000);
  Store().Add(Message(kMemoryPhone, 15, 1, 0, kKindSms, "1", text));
  std::vector<uint32_t> offsets;
  EditReads([&](const phoneproto::Frame& f, std::vector<uint8_t>&) {
    offsets.push_back(Get32(f.payload.data(), f.payload.size(), 17));
    return true;
  });

  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 1000, 2000, 3000, 4000}));
  auto rows = Rows(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, text);
  EXPECT_EQ(rows[0].isConcat, 1u);
  EXPECT_EQ(rows[0].concatSum, 21u);  // 1,400 UCS-2 characters in parts of 67
}

// A load stopped in its progress, at its first message or later, answers 0
// and leaves the mirror as the load before left it: nothing of what it read
// is kept, and the reads after the stop are never sent.
TEST_F(SmsLoad, ACancelledLoadLeavesTheMirrorAsItWas) {
  PutRow(MEC_LOCATION_PHONE, 99, u"from an earlier load");
  const uint32_t messages = 40;
  for (uint32_t i = 1; i <= messages; ++i) Store().Add(Message(kMemoryPhone, 15, i, 0, kKindSms, "1", "x"));
  sms_->m_pfnSmsDownLoading = OnSmsProgress;
  sms_->m_pfnSmsChatDownLoading = OnChatProgress;
  g_progress.cancelAt = 0;

  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{"from an earlier load"});
  EXPECT_EQ(g_progress.sms.size(), 1u);
  EXPECT_TRUE(g_progress.chat.empty()) << "only while the messages window has none";
  // The reads sent ahead of the first message are dropped; no more follow.
  EXPECT_LT(Reads(), messages) << "the load went on reading after the cancel";

  // Cancelled later, nothing of what was read before is kept either.
  g_progress = Progress{};
  g_progress.cancelAt = 2;
  sms_->m_pfnSmsChatDownLoading = nullptr;
  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{"from an earlier load"});
}

// A stop asked while the phone still lists a long memory ends the load
// there, through either window's slot: the rest of the list is never asked,
// nothing is read, the mirror stays as it was, and it is a stopped load, not
// a failed one.
TEST_F(SmsLoad, AStopDuringTheListingEndsTheLoadBeforeTheListIsThrough) {
  constexpr uint32_t kMessages = 2000, kStopAt = 10, kWindow = 32;
  for (uint32_t i = 1; i <= kMessages; ++i) Store().Add(Message(kMemoryPhone, 15, i, 0, kKindSms, "1", "x"));
  PutRow(MEC_LOCATION_PHONE, 99, u"from an earlier load");
  // What a stopped listing may have asked: the positions up to the stop and
  // those it had sent ahead.
  size_t asked = Sim().CommandsReceived(BK_CMD_MSG_LIST);
  for (bool chatSlot : {false, true}) {
    SCOPED_TRACE(chatSlot ? "conversations window" : "messages window");
    asked += kStopAt + kWindow;
    g_progress = Progress{};
    g_progress.stopListingAt = kStopAt;
    sms_->m_pfnSmsDownLoading = chatSlot ? nullptr : OnSmsProgress;
    sms_->m_pfnSmsChatDownLoading = chatSlot ? OnChatProgress : nullptr;

    EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
    EXPECT_EQ(g_progress.listing, static_cast<int>(kStopAt));
    EXPECT_LE(Sim().CommandsReceived(BK_CMD_MSG_LIST), asked) << "the listing went on after the stop";
    EXPECT_EQ(Reads(), 0u);
    EXPECT_TRUE(g_progress.sms.empty() && g_progress.chat.empty());
    EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{"from an earlier load"});
  }
  sms_->m_pfnSmsChatDownLoading = nullptr;
}

// A load that does not end whole leaves the phone's copy as the good load
// before left it, for this run and for the next start (a new service on the
// same store): a list the phone refuses, a read it refuses. Before, the
// mirror was emptied as the load began, and the next start counted the
// phone's messages 0. The SIM card's copy, not loaded again, stays too.
TEST_F(SmsLoad, ALoadThatBreaksOffLeavesTheCopyOfTheLoadBeforeForTheNextStart) {
  for (uint32_t i = 1; i <= 5; ++i)
    Store().Add(Message(kMemoryPhone, 15, i, 1, kKindSms, "1", "kept " + std::to_string(i)));
  Store().Add(Message(kMemorySim, 1, 1, 1, kKindSms, "2", "on the SIM"));
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_SIM), MEC_ERROR_SUCCESS);
  const std::vector<std::string> phone = Texts(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(phone.size(), 5u);
  Store().Add(Message(kMemoryPhone, 15, 6, 1, kKindSms, "1", "never loaded"));
  auto count = [](CBI_Sms_Base& sms, _MEC_LOCATION location) {
    return sms.GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, location,
                               MEC_MSG_NUM_MESSAGES);
  };
  const struct {
    const char* what;
    uint16_t command;
    int nth;
  } cases[] = {{"the list refused", BK_CMD_MSG_LIST, 1}, {"the third read refused", BK_CMD_MSG_READ, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sim().RefuseOnCommand(c.command, c.nth);
    EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_COMM_FAILURE);
    EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), phone);
    EXPECT_EQ(count(*sms_, MEC_LOCATION_PHONE), 5);
  }
  sms_.reset();
  CBI_Sms_Diag_Base started;
  EXPECT_EQ(Texts(started, MEC_LOCATION_PHONE), phone);
  EXPECT_EQ(count(started, MEC_LOCATION_PHONE), 5);
  EXPECT_EQ(count(started, MEC_LOCATION_SIM), 1);
}

// A message stored into the phone's copy while a load of it runs (a new one
// the phone reported) stays once the load's copy takes the old one's place;
// one the load's copy holds too (the same type and index) is there once, as
// the phone listed it.
TEST_F(SmsLoad, AMessageStoredWhileTheLoadRunsStays) {
  PutRow(MEC_LOCATION_PHONE, 9, u"from an earlier load");
  for (uint32_t i = 1; i <= 5; ++i)
    Store().Add(Message(kMemoryPhone, 15, i, 1, kKindSms, "1", "listed " + std::to_string(i)));
  sms_->m_pfnSmsDownLoading = OnSmsProgress;
  g_progress.onRecord = [](int index) {
    if (index != 1) return;
    PutRow(MEC_LOCATION_PHONE, 77, u"arrived meanwhile");
    PutRow(MEC_LOCATION_PHONE, 3, u"listed 3, told meanwhile");
  };
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  g_progress.onRecord = nullptr;
  std::vector<std::string> texts = Texts(*sms_, MEC_LOCATION_PHONE);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"arrived meanwhile", "listed 1", "listed 2", "listed 3", "listed 4",
                                             "listed 5"}));
}

// A stop reaches a load while the phone keeps its answer (to the box list,
// the message list or a read): the load answers 0 at once, and the copy is
// as it was. Before, the load waited for the answer up to the command's
// bound, a minute, and the window that stopped it (at a close, at the
// program's quit) with it.
TEST_F(SmsLoad, AStopReachesALoadWhileThePhoneKeepsItsAnswer) {
  for (uint32_t i = 1; i <= 5; ++i)
    Store().Add(Message(kMemoryPhone, 15, i, 1, kKindSms, "1", "listed " + std::to_string(i)));
  PutRow(MEC_LOCATION_PHONE, 99, u"from an earlier load");
  sms_->m_pfnSmsDownLoading = OnSmsProgress;
  const struct {
    const char* what;
    uint16_t command;
  } cases[] = {{"the box list", BK_CMD_MSG_BOX_LIST}, {"the message list", BK_CMD_MSG_LIST}, {"a read", BK_CMD_MSG_READ}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_progress = Progress{};
    g_stopNow = false;
    const size_t asked = Sim().CommandsReceived(c.command);
    Sim().Hold(c.command);
    _MEC_ERROR rc = MEC_ERROR_FAILURE;
    std::thread load([&] { rc = sms_->LoadMessages(MEC_LOCATION_PHONE); });
    const bool held = Sim().WaitForCommands(c.command, asked + 1, kWaitMs);
    const auto stopped = std::chrono::steady_clock::now();
    g_stopNow = true;
    load.join();
    EXPECT_TRUE(held);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
    EXPECT_EQ(rc, MEC_ERROR_SUCCESS);
    EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{"from an earlier load"});
    Sim().Hold(c.command, false);
    Sim().ReleaseHeld();
  }
  g_stopNow = false;
}

TEST_F(SmsLoad, LocationsWithoutAHandler) {
  sms_->m_pfnSmsLoadEnd = OnLoadEnd;
  EXPECT_EQ(sms_->LoadMessages(static_cast<_MEC_LOCATION>(3)), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(g_progress.loadEnds.empty());
  EXPECT_EQ(sms_->GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL,
                                  static_cast<_MEC_LOCATION>(3), MEC_MSG_NUM_MESSAGES),
            0);
  _MEC_MSG_BOX box{};
  box.eLocation = 3;
  EXPECT_EQ(sms_->GetFirstMessageBox(&box), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(sms_->GetFirstMessage(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(sms_->SaveMessage(nullptr), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(static_cast<CBI_Sms_Base&>(*sms_).DeleteMessage(1, 1, 1, static_cast<_MEC_LOCATION>(5)),
            MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_LIST), 0u);

  // A load that fails reports its end with 0.
  Sim().Refuse(BK_CMD_MSG_LIST);
  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_SIM2), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(g_progress.loadEnds, std::vector<int>{0});
}

// The link goes while the third message's second piece is asked for: the
// load answers 7 at once, and the mirror is the one the load before left,
// nothing of the messages read before the drop.
TEST_F(SmsLoad, LinkDroppedMidLoadLeavesTheMirrorAsItWas) {
  PutRow(MEC_LOCATION_PHONE, 99, u"from an earlier load");
  Store().SetChunkBytes(10);
  Store().Add(Message(kMemoryPhone, 15, 1, 0, kKindSms, "1", "first one, in two"));
  Store().Add(Message(kMemoryPhone, 15, 2, 0, kKindSms, "2", "second"));
  Store().Add(Message(kMemoryPhone, 15, 3, 0, kKindSms, "3", "third one, never whole"));
  EditReads([this](const phoneproto::Frame& f, std::vector<uint8_t>&) {
    const uint8_t* p = f.payload.data();
    if (Get32(p, f.payload.size(), 13) == 3 && Get32(p, f.payload.size(), 17) > 0) {
      Sim().DropLinks();
      return false;
    }
    return true;
  });

  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{"from an earlier load"});
}

// The link breaks while sixteen reads wait for their replies (the phone
// keeps the replies from the sixth read on): the load fails, and the mirror
// is the one the load before left, none of the five messages whose replies
// came.
TEST_F(SmsLoad, LinkDroppedWithSixteenReadsOutstandingKeepsTheMirrorWhole) {
  PutRow(MEC_LOCATION_PHONE, 99, u"from an earlier load");
  for (uint32_t i = 1; i <= 30; ++i)
    Store().Add(Message(kMemoryPhone, 15, i, 0, kKindSms, std::to_string(i), "message " + std::to_string(i)));
  EditReads([this](const phoneproto::Frame& f, std::vector<uint8_t>&) {
    if (Get32(f.payload.data(), f.payload.size(), 13) == 6) Sim().Hold(BK_CMD_MSG_READ);
    return true;
  });
  std::thread dropper([this] {
    EXPECT_TRUE(Sim().WaitForCommands(BK_CMD_MSG_READ, 5 + 16, kWaitMs)) << "sixteen reads in flight";
    Sim().DropLinks();
  });
  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_COMM_FAILURE);
  dropper.join();
  EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{"from an earlier load"});
}

// Replies a phone should never send: each ends the load with its code, and
// the mirror stays as the good load before left it.
TEST_F(SmsLoad, BadReadRepliesStoreNothing) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    int expected;
  };
  const Case cases[] = {
      {"total size 0", [](auto& r) { Put32(r.data(), 18, 0); }, MEC_ERROR_COMM_FAILURE},
      {"a size no phone holds", [](auto& r) { Put32(r.data(), 18, 0xFFFFFFF0); }, MEC_ERROR_COMM_FAILURE},
      {"just above the cap", [](auto& r) { Put32(r.data(), 18, kMaxMessageDataBytes + 1); }, MEC_ERROR_COMM_FAILURE},
      {"another memory code", [](auto& r) { Put32(r.data(), 6, 4); }, MEC_ERROR_COMM_FAILURE},
      {"a status", [](auto& r) { Put16(r.data(), 4, 9); }, MecPhoneStatus(9)},
      {"more, but nothing in this piece",
       [](auto& r) {
         r[44] = 1;
         Put32(r.data(), 50, 0);
       },
       MEC_ERROR_COMM_FAILURE},
      {"more, with a piece longer than the reply",
       [](auto& r) {
         r[44] = 1;
         Put32(r.data(), 50, 3601);
       },
       MEC_ERROR_COMM_FAILURE},
  };
  Store().Add(Message(kMemoryPhone, 15, 1, 0, kKindSms, "1", "good"));
  Store().Add(Message(kMemoryPhone, 15, 2, 0, kKindSms, "2", "bad"));
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  const std::vector<std::string> before = {"good", "bad"};
  ASSERT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), before);
  Store().Add(Message(kMemoryPhone, 15, 3, 0, kKindSms, "3", "new"));
  for (const Case& c : cases) {
    EditReads([&](const phoneproto::Frame& f, std::vector<uint8_t>& r) {
      if (Get32(f.payload.data(), f.payload.size(), 13) == 2) c.edit(r);
      return true;
    });
    EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), c.expected) << c.what;
    EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), before) << c.what;
  }
}

// Address and subject fields that fill their width without a terminator
// are read within it, never into the field after.
TEST_F(SmsLoad, FullFieldsEndAtTheirWidth) {
  Store().Add(Message(kMemoryPhone, 15, 1, 0, kKindSms, "", "data after the address"));
  Store().Add(Message(kMemoryPhone, 20, 2, 0, kKindMms, "", ""));
  EditReads([](const phoneproto::Frame&, std::vector<uint8_t>& r) {
    std::memset(r.data() + 56, '1', 60);
    return true;
  });
  Sim().SetHandler(BK_CMD_MSG_LIST, [this](const phoneproto::Frame& f) -> std::optional<phonesim::Reply> {
    auto r = Store().Handle(BK_CMD_MSG_LIST, f.payload);
    if (Get32(r->data(), r->size(), 14) == 2) {
      std::memset(r->data() + 48, '2', 60);
      std::memset(r->data() + 108, 'S', 256);
      r->insert(r->end(), 64, 'X');  // whatever follows the entry
    }
    return phonesim::Reply{1, std::move(*r)};
  });

  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  auto rows = Rows(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].from, std::string(60, '1'));
  EXPECT_EQ(rows[0].text, "data after the address");
  EXPECT_EQ(rows[1].from, std::string(59, '2'));
  EXPECT_EQ(rows[1].title, std::string(255, 'S'));
}

namespace {

phonesim::SimBox PhoneBox(uint32_t memory, uint32_t id, const std::u16string& name, uint32_t type) {
  phonesim::SimBox b;
  b.memory = memory;
  b.id = id;
  b.name = name;
  b.types = 0x03;
  b.statuses = 0x1F;
  b.boxType = type;
  return b;
}

// The folder rows of a location as a window reads them: "id type name".
std::vector<std::string> Folders(CBI_Sms_Base& sms, _MEC_LOCATION location) {
  std::vector<std::string> out;
  auto b = std::make_unique<_MEC_MSG_BOX>();
  std::memset(b.get(), 0, sizeof *b);
  b->eLocation = location;
  for (_MEC_ERROR rc = sms.GetFirstMessageBox(b.get()); rc == MEC_ERROR_SUCCESS; rc = sms.GetNextMessageBox(b.get())) {
    EXPECT_EQ(b->eLocation, location);
    EXPECT_EQ(b->nRootBoxID, -1);
    out.push_back(std::to_string(b->uBoxID) + " " + std::to_string(b->eBoxType) + " " + Text(b->szName));
    std::memset(b.get(), 0, sizeof *b);
    b->eLocation = location;
  }
  return out;
}

// A folder row written straight into the store, as an earlier load or the
// user's own folders left it.
void PutFolder(_MEC_LOCATION location, uint32_t id, const std::u16string& name) {
  CBI_DBOP db;
  ASSERT_EQ(db.OpenDB(MEC_MODULE_MESSAGES), MEC_ERROR_SUCCESS);
  auto b = std::make_unique<_MEC_MSG_BOX>();
  std::memset(b.get(), 0, sizeof *b);
  b->uBoxID = id;
  std::copy(name.begin(), name.end(), b->szName);
  b->eLocation = location;
  b->eBoxType = 1;
  b->nRootBoxID = -1;
  ASSERT_EQ(db.SaveMessageBox(b.get()), MEC_ERROR_SUCCESS);
  db.CloseDB(MEC_MODULE_MESSAGES);
}

}  // namespace

TEST_F(SmsLoad, PhoneBoxesBySequence) {
  auto box = PhoneBox;
  Store().AddBox(box(kMemoryPhone, 15, u"Inbox", 1));
  Store().AddBox(box(kMemoryPhone, 16, u"Outbox \u53d1\u4ef6", 2));
  Store().AddBox(box(kMemorySim, 1, u"SIM inbox", 1));

  auto b = std::make_unique<_MEC_MSG_BOX>();
  ASSERT_EQ(sms_->ReadMeFirstMessageBox(b.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(b->uBoxID, 15u);
  EXPECT_EQ(Text(b->szName), "Inbox");
  EXPECT_EQ(b->uSupportMsgType, 0x03);
  EXPECT_EQ(b->uSupportMsgStatus, 0x1F);
  EXPECT_EQ(b->eLocation, MEC_LOCATION_PHONE);
  EXPECT_EQ(b->eBoxType, 1);
  EXPECT_EQ(b->nRootBoxID, -1);
  ASSERT_EQ(sms_->ReadMeNextMessageBox(b.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(b->szName, std::u16string(u"Outbox \u53d1\u4ef6"));
  EXPECT_EQ(sms_->ReadMeNextMessageBox(b.get()), MEC_ERROR_NO_MORE_RECORDS);
  ASSERT_EQ(sms_->ReadSimFirstMessageBox(b.get()), MEC_ERROR_SUCCESS);
  EXPECT_EQ(b->eLocation, MEC_LOCATION_SIM);
  EXPECT_EQ(Text(b->szName), "SIM inbox");
  EXPECT_EQ(sms_->ReadSimNextMessageBox(b.get()), MEC_ERROR_NO_MORE_RECORDS);
  EXPECT_EQ(Get32(LastPayload(BK_CMD_MSG_BOX_LIST).data(), 76, 4), kMemorySim);
  EXPECT_EQ(Get32(LastPayload(BK_CMD_MSG_BOX_LIST).data(), 76, 8), 1u);
}

// A load replaces its location's folder rows with the boxes the phone lists
// now (the windows build their folder nodes from them); other locations'
// folders stay. Messages stay filed under their box ids.
TEST_F(SmsLoad, LoadMirrorsTheBoxesOfItsLocation) {
  PutFolder(MEC_LOCATION_PHONE, 40, u"from an earlier phone");
  PutFolder(MEC_LOCATION_SIM, 41, u"on the SIM");
  PutFolder(MEC_LOCATION_PC, 0, u"the user's own");
  const auto pcBefore = Folders(*sms_, MEC_LOCATION_PC);
  ASSERT_EQ(pcBefore.size(), 5u);
  Store().AddBox(PhoneBox(kMemoryPhone, 15, u"Inbox", 1));
  Store().AddBox(PhoneBox(kMemorySim2, 3, u"SIM 2 inbox", 1));
  Store().AddBox(PhoneBox(kMemoryPhone, 16, u"Outbox \u53d1\u4ef6", 2));
  Store().AddBox(PhoneBox(kMemoryPhone, 30, u"Travel 'it''s'", 7));
  Store().Add(Message(kMemoryPhone, 30, 1, 1, kKindSms, "123", "filed in a named box"));

  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Folders(*sms_, MEC_LOCATION_PHONE),
            (std::vector<std::string>{"15 1 Inbox", "16 2 Outbox \xE5\x8F\x91\xE4\xBB\xB6", "30 7 Travel 'it''s'",
                                      "2 3 Drafts", "3 4 Sent"}));
  ASSERT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 1u);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE)[0].box, 30u);
  EXPECT_EQ(Folders(*sms_, MEC_LOCATION_SIM), std::vector<std::string>{"41 1 on the SIM"});
  EXPECT_EQ(Folders(*sms_, MEC_LOCATION_PC), pcBefore);

  // A second load lists the boxes again: no row twice, a box gone is gone.
  Store().Clear();
  Store().AddBox(PhoneBox(kMemoryPhone, 15, u"Inbox", 1));
  Store().AddBox(PhoneBox(kMemorySim2, 3, u"SIM 2 inbox", 1));
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Folders(*sms_, MEC_LOCATION_PHONE),
            (std::vector<std::string>{"15 1 Inbox", "1 2 Outbox", "2 3 Drafts", "3 4 Sent"}));

  // A card lists its boxes under its own memory code; a card without boxes
  // keeps none of the old ones.
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_SIM2), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Folders(*sms_, MEC_LOCATION_SIM2), std::vector<std::string>{"3 1 SIM 2 inbox"});
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_SIM), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Folders(*sms_, MEC_LOCATION_SIM), std::vector<std::string>{});
}

// A phone that cannot list its boxes still has its messages loaded; the
// folders of the last load are not left behind as if they were its own.
TEST_F(SmsLoad, BoxListRefusedStillLoadsTheMessages) {
  PutFolder(MEC_LOCATION_PHONE, 40, u"from an earlier phone");
  Store().AddBox(PhoneBox(kMemoryPhone, 15, u"Inbox", 1));
  Store().Add(Message(kMemoryPhone, 15, 1, 1, kKindSms, "123", "still loaded"));
  for (uint16_t status : {uint16_t{0}, uint16_t{5}}) {
    SCOPED_TRACE(status);
    Sim().SetHandler(BK_CMD_MSG_BOX_LIST, [status](const phoneproto::Frame&) -> std::optional<phonesim::Reply> {
      if (!status) return phonesim::Reply{0, std::vector<uint8_t>(boxrsp::kSize, 0)};  // success flag 0
      std::vector<uint8_t> reply(boxrsp::kSize, 0);
      Put16(reply.data(), boxrsp::kStatus, status);
      return phonesim::Reply{1, reply};
    });
    ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
    EXPECT_EQ(Folders(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{});
    ASSERT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 1u);
    EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE)[0].text, "still loaded");
  }
}

// A phone whose box list never ends is not followed for ever: the list
// counts as broken off, and the messages are still loaded.
TEST_F(SmsLoad, ABoxListThatNeverEndsIsCutAndTheMessagesStillLoad) {
  Store().AddBox(PhoneBox(kMemoryPhone, 15, u"Inbox", 1));
  Store().Add(Message(kMemoryPhone, 15, 1, 1, kKindSms, "123", "still loaded"));
  Sim().SetHandler(BK_CMD_MSG_BOX_LIST, [](const phoneproto::Frame&) -> std::optional<phonesim::Reply> {
    std::vector<uint8_t> reply(boxrsp::kSize, 0);
    Put32(reply.data(), boxrsp::kBoxId, 15);
    return phonesim::Reply{1, reply};
  });
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_LE(Sim().CommandsReceived(BK_CMD_MSG_BOX_LIST), 257u);
  EXPECT_EQ(Folders(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{});
  ASSERT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 1u);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE)[0].text, "still loaded");
}

// A phone whose message list never ends is followed no further than any
// phone's store reaches: the load answers 7 after 100,000 entries, no
// message of that list is read, and the mirror stays as it was.
TEST_F(SmsLoad, AMessageListThatNeverEndsIsNoAnswer) {
  PutRow(MEC_LOCATION_PHONE, 99, u"from an earlier load");
  Store().Add(Message(kMemoryPhone, 15, 1, 1, kKindSms, "123", "again and again"));
  ASSERT_TRUE(Sim().PlayEndlessList(BK_CMD_MSG_LIST, 150000));
  // The phone-side server's socket reached straight, not through the adb
  // relay: the same frames, 100,000 round trips in a fraction of the time.
  _SOCKET_PARA direct{};
  int port = Sim().ListenTcp();
  ASSERT_GT(port, 0);
  direct.uPort = static_cast<uint16_t>(port);
  ASSERT_EQ(StartSocketLink(&direct, 3), MEC_ERROR_SUCCESS);
  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_LIST), kMaxListedMessages + 1);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_READ), 0u);
  EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{"from an earlier load"});
}

namespace {

// The message database as another of its users sees it: statements of its
// own, the mutex its writers share, and the phone mirror's message numbers
// in the order they were stored.
class MessageDatabase final : public CBI_DBOP {
 public:
  MessageDatabase() { EXPECT_EQ(OpenDB(MEC_MODULE_MESSAGES), MEC_ERROR_SUCCESS); }
  ~MessageDatabase() override { CloseDB(MEC_MODULE_MESSAGES); }
  void Exec(const char* sql) { EXPECT_EQ(ExecSql(Handle(MEC_MODULE_MESSAGES), sql), 0) << sql; }
  bool Hold() { return CreateConnMutex() == 1; }
  void Release() { ReleaseConnMutex(); }
  std::vector<uint32_t> StoredOrder(int location = MEC_LOCATION_PHONE) {
    std::vector<uint32_t> order;
    const std::string sql = "select Smsindex from SMS where Location = " + std::to_string(location) + " order by ID;";
    localstore::QueryTable t(Handle(MEC_MODULE_MESSAGES), sql.c_str());
    EXPECT_TRUE(t.Ok());
    for (int r = 1; r <= t.Rows(); ++r) order.push_back(static_cast<uint32_t>(t.Int(r, 0)));
    return order;
  }
};

// Holds the message database's mutex from the load's first message until
// it has read `until` more, so the load's writer waits with its first batch
// while the reads go on and queue up, then lets it go.
struct HeldStore {
  std::mutex lock;
  std::condition_variable changed;
  bool started = false, held = false, reached = false;
  int until = 0;
} g_held;

void OnHeldProgress(_MEC_LOCATION, int index, unsigned short, bool&) {
  std::unique_lock<std::mutex> g(g_held.lock);
  if (index == 0) {
    g_held.started = true;
    g_held.changed.notify_all();
    g_held.changed.wait_for(g, std::chrono::milliseconds(kWaitMs), [] { return g_held.held; });
  }
  if (index == g_held.until) {
    g_held.reached = true;
    g_held.changed.notify_all();
  }
}

}  // namespace

class SmsLoadBatches : public SmsLoad {
 protected:
  // Loads the phone's messages on a thread of its own while the database's
  // mutex is held from the first message to the `until`-th.
  _MEC_ERROR LoadWhileTheStoreIsHeld(int until) {
    g_held.started = g_held.held = g_held.reached = false;
    g_held.until = until;
    sms_->m_pfnSmsDownLoading = OnHeldProgress;
    _MEC_ERROR rc = MEC_ERROR_FAILURE;
    std::thread load([&] { rc = sms_->LoadMessages(MEC_LOCATION_PHONE); });
    MessageDatabase other;
    {
      std::unique_lock<std::mutex> g(g_held.lock);
      EXPECT_TRUE(g_held.changed.wait_for(g, std::chrono::milliseconds(kWaitMs), [] { return g_held.started; }));
      EXPECT_TRUE(other.Hold());
      g_held.held = true;
      g_held.changed.notify_all();
      EXPECT_TRUE(g_held.changed.wait_for(g, std::chrono::milliseconds(kWaitMs), [] { return g_held.reached; }));
    }
    other.Release();
    load.join();
    return rc;
  }
  void PutMessages(uint32_t count) {
    for (uint32_t i = 1; i <= count; ++i)
      Store().Add(Message(kMemoryPhone, 15, i, 1, kKindSms, "+8613800138000", "message " + std::to_string(i)));
  }
};

// What queued up while the store was held goes in as one batch: every
// message once, in the phone's order, and each with its own text.
TEST_F(SmsLoadBatches, ABatchHoldsEveryMessageOnceAndInOrder) {
  PutMessages(600);
  ASSERT_EQ(LoadWhileTheStoreIsHeld(200), MEC_ERROR_SUCCESS);
  std::vector<uint32_t> expected(600);
  std::iota(expected.begin(), expected.end(), 1u);
  EXPECT_EQ(MessageDatabase().StoredOrder(), expected);
  auto rows = Rows(*sms_, MEC_LOCATION_PHONE);
  ASSERT_EQ(rows.size(), 600u);
  for (const Row& r : rows) EXPECT_EQ(r.text, "message " + std::to_string(r.index));
}

// The store refuses message 150, in the middle of a batch: the load
// answers 12, the mirror is the one the load before left, and nothing the
// load read is left in the store.
TEST_F(SmsLoadBatches, AFailureInsideABatchLeavesNothingOfIt) {
  PutMessages(600);
  PutRow(MEC_LOCATION_PHONE, 999, u"from an earlier load");
  const int staged = CBI_DBOP::StagedMessages(MEC_LOCATION_PHONE);
  MessageDatabase().Exec(("CREATE TRIGGER refuse BEFORE INSERT ON SMS WHEN NEW.Location = " + std::to_string(staged) +
                          " AND NEW.Smsindex = 150 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                             .c_str());
  ASSERT_EQ(LoadWhileTheStoreIsHeld(200), MEC_ERROR_DATABASE);
  EXPECT_EQ(MessageDatabase().StoredOrder(), std::vector<uint32_t>{999});
  EXPECT_EQ(MessageDatabase().StoredOrder(staged), std::vector<uint32_t>{});
}

// Where the load's messages wait cannot be emptied of what a broken load
// left there (it would hold messages twice): the load answers 12 and reads
// no message. Where the old rows cannot be deleted, the new copy cannot take
// their place: 12, and the new copy is not kept beside them. Either way the
// mirror stays as it was.
TEST_F(SmsLoadBatches, AMirrorThatCannotBeReplacedStaysAsItWas) {
  PutMessages(40);
  PutRow(MEC_LOCATION_PHONE, 99, u"from an earlier load");
  const _MEC_LOCATION staged = CBI_DBOP::StagedMessages(MEC_LOCATION_PHONE);
  PutRow(staged, 7, u"left by a broken load");
  const struct {
    const char* what;
    int location;
    size_t reads;
  } cases[] = {{"the staging place", staged, 0}, {"the old copy", MEC_LOCATION_PHONE, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = Reads();
    MessageDatabase().Exec(("CREATE TRIGGER keep BEFORE DELETE ON SMS WHEN OLD.Location = " +
                            std::to_string(c.location) + " BEGIN SELECT RAISE(ABORT, 'kept'); END;")
                               .c_str());
    EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_DATABASE);
    EXPECT_EQ(Reads() - before, c.reads);
    EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{"from an earlier load"});
    MessageDatabase().Exec("DROP TRIGGER keep;");
  }
  EXPECT_EQ(MessageDatabase().StoredOrder(staged), std::vector<uint32_t>{});
}

// A message stored while a load runs stays, whatever number the table gave
// its row: it numbers a new row one above its highest, so one stored after
// the newest row was deleted (a draft replaced, a message deleted, here
// while the phone lists) takes that row's number. Before, the load's copy
// took the place of every row of its location up to the newest number the
// load began with, and the message stored meanwhile went with them.
TEST_F(SmsLoad, AMessageStoredDuringALoadStaysWhateverNumberItTook) {
  for (uint32_t i = 1; i <= 3; ++i)
    Store().Add(Message(kMemoryPhone, 15, i, 1, kKindSms, "1", "listed " + std::to_string(i)));
  const struct {
    const char* what;
    _MEC_LOCATION newest;  // where the newest row was
  } cases[] = {{"the phone's newest message deleted", MEC_LOCATION_PHONE}, {"a PC draft replaced", MEC_LOCATION_PC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MessageDatabase().Exec("delete from SMS;");
    PutRow(MEC_LOCATION_PHONE, 9, u"from an earlier load");
    PutRow(c.newest, 50, u"deleted meanwhile");
    g_progress = Progress{};
    sms_->m_pfnSmsDownLoading = OnSmsProgress;
    g_progress.onListing = [] {
      if (g_progress.listing > 0) return;
      MessageDatabase().Exec("delete from SMS where Content = 'deleted meanwhile';");
      PutRow(MEC_LOCATION_PHONE, 77, u"arrived meanwhile");
    };
    ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
    g_progress.onListing = nullptr;
    std::vector<std::string> texts = Texts(*sms_, MEC_LOCATION_PHONE);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"arrived meanwhile", "listed 1", "listed 2", "listed 3"}));
    EXPECT_TRUE(Texts(*sms_, MEC_LOCATION_PC).empty());
  }
}

// Two loads of one store at once, on the one service the process's windows
// share and on two (another object, or another process, on the same
// store): one waits for the other, so every message is there once and
// nothing is left where a load's messages wait, whichever load went first;
// each answers as a whole load does. Before, both stored their messages
// into the one staging place and each took the other's in with its own
// (most messages twice), and on one service the second's listing emptied
// the list the first was reading from.
TEST_F(SmsLoadBatches, TwoLoadsOfOneStoreAtOnceHoldEachMessageOnce) {
  constexpr uint32_t kMessages = 300;
  PutMessages(kMessages);
  CBI_Sms_Diag_Base other;
  for (bool twoObjects : {false, true}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(twoObjects ? "two services" : "one service") + ", round " + std::to_string(round));
      std::atomic<int> ready{0};
      _MEC_ERROR first = MEC_ERROR_FAILURE, second = MEC_ERROR_FAILURE;
      auto load = [&ready](CBI_Sms_Base& sms, _MEC_ERROR& rc) {
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        rc = sms.LoadMessages(MEC_LOCATION_PHONE);
      };
      std::thread a(load, std::ref(static_cast<CBI_Sms_Base&>(*sms_)), std::ref(first));
      std::thread b(load, std::ref(twoObjects ? static_cast<CBI_Sms_Base&>(other) : *sms_), std::ref(second));
      a.join();
      b.join();
      EXPECT_EQ(first, MEC_ERROR_SUCCESS);
      EXPECT_EQ(second, MEC_ERROR_SUCCESS);
      std::vector<uint32_t> order = MessageDatabase().StoredOrder();
      std::sort(order.begin(), order.end());
      std::vector<uint32_t> expected(kMessages);
      std::iota(expected.begin(), expected.end(), 1u);
      EXPECT_EQ(order, expected);
      EXPECT_EQ(MessageDatabase().StoredOrder(CBI_DBOP::StagedMessages(MEC_LOCATION_PHONE)), std::vector<uint32_t>{});
      for (const Row& r : Rows(*sms_, MEC_LOCATION_PHONE)) EXPECT_EQ(r.text, "message " + std::to_string(r.index));
    }
  }
}

// A load of a store that another process is loading waits for that load to
// let the store go before it asks the phone anything, and its window can
// stop it meanwhile (0, nothing asked, the copy as it was). Before, it
// loaded at once beside the other.
TEST_F(SmsLoad, ALoadWaitsForAnotherProcesssLoadOfItsStore) {
  for (uint32_t i = 1; i <= 5; ++i)
    Store().Add(Message(kMemoryPhone, 15, i, 1, kKindSms, "1", "listed " + std::to_string(i)));
  PutRow(MEC_LOCATION_PHONE, 9, u"from an earlier load");
  const std::string log = link_.Folder().File("load-holder.log");
  const std::string name = velmar::Utf16ToUtf8(CBI_DBOP().LoadLockName(MEC_LOCATION_PHONE));
  const std::string holder = (velmar::test::BuildTestDir() / "localstore_lock_holder").string();
  const pid_t pid = velmar::launch::Start({holder, log, "-1", "1", name});
  ASSERT_GT(pid, 0);
  struct Reap {
    pid_t pid;
    std::string go;
    ~Reap() {
      velmar::test::WriteFile(go, "go");
      velmar::launch::WaitForChild(pid, 30000);
    }
  } reap{pid, log + ".go"};
  auto lines = [&log] {
    std::ifstream in(log);
    std::vector<std::string> read;
    for (std::string line; std::getline(in, line);) read.push_back(line);
    return read;
  };
  ASSERT_TRUE(Eventually([&] { return lines().size() == 1; }, kWaitMs)) << "the other process's hold";
  sms_->m_pfnSmsDownLoading = OnSmsProgress;

  // Stopped while it waits.
  g_progress.stopListingAt = 3;
  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(g_progress.listing, 3);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_LIST), 0u);
  EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE), std::vector<std::string>{"from an earlier load"});

  // Waiting until the other lets the store go, then loading whole.
  g_progress = Progress{};
  std::atomic<int> asked{0};
  g_progress.onListing = [&asked] { ++asked; };
  _MEC_ERROR rc = MEC_ERROR_FAILURE;
  std::thread load([&] { rc = sms_->LoadMessages(MEC_LOCATION_PHONE); });
  const bool waited = Eventually([&asked] { return asked.load() >= 3; }, kWaitMs);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_LIST), 0u) << "asked the phone while the other loads";
  velmar::test::WriteFile(log + ".go", "go");
  load.join();
  g_progress.onListing = nullptr;
  EXPECT_TRUE(waited);
  EXPECT_EQ(rc, MEC_ERROR_SUCCESS);
  EXPECT_EQ(Texts(*sms_, MEC_LOCATION_PHONE).size(), 5u);
  EXPECT_EQ(lines().size(), 2u);
}

// A message database that does not open is no load: 12, and nothing is
// asked of the phone. The next load tries the open again.
class SmsLoadWithoutDatabase : public LinkedPhone {
 protected:
  void SetUp() override {
    auto& folder = link_.Folder();
    std::string config = folder.Read("App.Config.ini");
    std::string good = "APP_SMS_DATABASE_FILE=.\\Database\\sms.db";
    size_t at = config.find(good);
    ASSERT_NE(at, std::string::npos);
    folder.Write("App.Config.ini", config.replace(at, good.size(), "APP_SMS_DATABASE_FILE=.\\Blocked\\sms.db"));
    folder.Write("Blocked", "a file where the folder should be");
    LinkedPhone::SetUp();
  }
};

TEST_F(SmsLoadWithoutDatabase, LoadGivesTwelveUntilTheDatabaseOpens) {
  Store().Add(Message(kMemoryPhone, 15, 1, 0, kKindSms, "1", "waiting"));
  EXPECT_EQ(sms_->m_bDBOpen, 0);
  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_DATABASE);
  EXPECT_EQ(sms_->m_bDBOpen, 0);
  EXPECT_EQ(Sim().CommandsReceived(BK_CMD_MSG_LIST), 0u);

  std::filesystem::remove(link_.Folder().File("Blocked"));
  EXPECT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  EXPECT_EQ(sms_->m_bDBOpen, 1);
  EXPECT_EQ(Rows(*sms_, MEC_LOCATION_PHONE).size(), 1u);
}

// The device object links the classes by their exported names.
TEST(MessageService, ExportsBothClasses) {
  velmar::test::BuildProgramFolder bin;
  HMODULE h = LoadLibraryA("MessageService.dll");
  ASSERT_NE(h, nullptr) << LastLoadError();
  for (const char* name : {"_ZN12CBI_Sms_BaseC1Ev", "_ZN17CBI_Sms_Diag_BaseC1Ev", "_ZTV12CBI_Sms_Base",
                           "_ZTV17CBI_Sms_Diag_Base", "_ZN12CBI_Sms_Base12LoadMessagesE13_MEC_LOCATION",
                           "_ZN17CBI_Sms_Diag_Base17GetConcatSmsCountEPKDs"})
    EXPECT_NE(GetProcAddress(h, name), nullptr) << name;
}

// Every message the suite files lands in a folder the window shows: the PC
// store has its four standard folders from the start, and the phone memory
// gets the standard boxes it does not list under the ids its sent copies
// and drafts are filed under. A message the phone did not send, which it
// keeps no copy of, is kept in the PC's outbox, from the phone's store too,
// and a load of the phone leaves it there.
TEST_F(SmsLoad, SentAndUnsentMessagesAreFiledInListedFolders) {
  EXPECT_EQ(Folders(*sms_, MEC_LOCATION_PC),
            (std::vector<std::string>{"57281 1 Inbox", "57282 2 Outbox", "57283 3 Drafts", "57284 4 Sent"}));
  EXPECT_EQ(Folders(*sms_, MEC_LOCATION_PC).size(), 4u);  // read again, nothing added twice

  Store().AddBox(PhoneBox(kMemoryPhone, 15, u"Inbox", 1));
  Store().AddBox(PhoneBox(kMemoryPhone, 1, u"Own folder", 7));
  Store().AddBox(PhoneBox(kMemoryPhone, 16, u"Outbox", 2));
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  const auto folders = Folders(*sms_, MEC_LOCATION_PHONE);
  EXPECT_EQ(folders, (std::vector<std::string>{"15 1 Inbox", "1 7 Own folder", "16 2 Outbox", "2 3 Drafts", "3 4 Sent"}));
  auto listed = [&](_MEC_LOCATION location, uint32_t box) {
    for (const std::string& f : Folders(*sms_, location))
      if (f.substr(0, f.find(' ')) == std::to_string(box)) return true;
    return false;
  };

  for (_MEC_LOCATION location : {MEC_LOCATION_PHONE, MEC_LOCATION_PC}) {
    SCOPED_TRACE(location);
    Record sent;
    sent->eLocation = location;
    sent->eType = MEC_MSG_SMS;
    sent->eStatus = MEC_MSG_DRAFT;
    sent.SetTo(u"+8613800138000");
    sent.SetText(u"sent");
    ASSERT_EQ(sms_->SendMessageS(sent.get()), MEC_ERROR_SUCCESS);
    EXPECT_TRUE(listed(location, sent->uBoxID)) << sent->uBoxID;

    Sim().RefuseNext(BK_CMD_MSG_WRITE, 1);
    Record unsent;
    unsent->eLocation = location;
    unsent->eType = MEC_MSG_SMS;
    unsent->eStatus = MEC_MSG_DRAFT;
    unsent.SetTo(u"+8613800138000");
    unsent.SetText(u"not sent");
    EXPECT_NE(sms_->SendMessageS(unsent.get()), MEC_ERROR_SUCCESS);
    EXPECT_EQ(unsent->eStatus, MEC_MSG_UNSENT);
    EXPECT_EQ(unsent->eLocation, MEC_LOCATION_PC);
    EXPECT_EQ(unsent->uBoxID, 57282u);
  }
  // The phone files its own copy of what it sent where the mirror does.
  ASSERT_EQ(sms_->LoadMessages(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  for (const auto& row : Rows(*sms_, MEC_LOCATION_PHONE)) EXPECT_TRUE(listed(MEC_LOCATION_PHONE, row.box)) << row.box;
  std::vector<std::string> unsent;
  for (const auto& row : Rows(*sms_, MEC_LOCATION_PC))
    if (row.status == MEC_MSG_UNSENT) unsent.push_back(std::to_string(row.box));
  EXPECT_EQ(unsent, (std::vector<std::string>{"57282", "57282"}));
}
