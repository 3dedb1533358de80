#pragma once
// Helpers the SMS service's tests share: the message store of a linked
// simulated phone, records, and the rows of the PC store's mirror.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/protocol/MessageWire.h"
#include "device/services/sms/CBI_Sms.h"
#include "platform/core/utf.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/phonesim/PhoneSim.h"

namespace sms_test {

constexpr int kWaitMs = 10000;

inline phonesim::SimMessage Message(uint32_t memory, uint32_t box, uint32_t index, uint32_t status, uint32_t kind,
                                    const std::string& address, const std::string& data,
                                    const std::string& subject = {}) {
  phonesim::SimMessage m;
  m.memory = memory;
  m.box = box;
  m.index = index;
  m.status = status;
  m.kind = kind;
  const uint16_t t[6] = {2012, 3, 5, 14, 7, static_cast<uint16_t>(index % 60)};
  std::copy(t, t + 6, m.time);
  m.address = address;
  m.data = data;
  m.subject = subject;
  return m;
}

// One row of the mirror as the store gives it back.
struct Row {
  uint32_t index = 0, box = 0;
  int type = 0, status = 0, location = 0;
  std::string from, to, text, title;
  uint32_t isConcat = 0, concatSum = 0;
  _MEC_DATE_TIME time{};
};

inline std::string Text(const WCHAR* w) { return w ? velmar::Utf16ToUtf8(std::u16string(w)) : std::string(); }

// Every row of a location, walked through the service as a window walks it.
inline std::vector<Row> Rows(CBI_Sms_Base& sms, _MEC_LOCATION location) {
  std::vector<Row> rows;
  auto m = std::make_unique<_MEC_MSG_MESSAGE>();
  std::memset(m.get(), 0, sizeof *m);
  m->eLocation = location;
  for (_MEC_ERROR rc = sms.GetFirstMessage(m.get()); rc == MEC_ERROR_SUCCESS; rc = sms.GetNextMessage(m.get())) {
    Row r;
    r.index = m->uIndex;
    r.box = m->uBoxID;
    r.type = m->eType;
    r.status = m->eStatus;
    r.location = m->eLocation;
    r.from = Text(m->szFromNumber);
    r.to = Text(m->szToNumber);
    r.text = Text(m->pMsgData);
    r.title = Text(m->pTitle);
    r.isConcat = m->uIsConcat;
    r.concatSum = m->uConcatSum;
    r.time = m->time;
    rows.push_back(r);
    m->eLocation = location;
  }
  std::free(m->pMsgData);
  std::free(m->pTitle);
  return rows;
}

// A record on the heap (4676 bytes), zeroed, its buffers freed with it.
struct Record {
  Record() : m(std::make_unique<_MEC_MSG_MESSAGE>()) {
    std::memset(m.get(), 0, sizeof *m);
    m->uSize = sizeof *m;
  }
  ~Record() {
    std::free(m->pMsgData);
    std::free(m->pTitle);
  }
  _MEC_MSG_MESSAGE* operator->() { return m.get(); }
  _MEC_MSG_MESSAGE* get() { return m.get(); }
  // The text buffers on the C heap, as the messages window hands them over.
  void SetText(const std::u16string& text) {
    std::free(m->pMsgData);
    m->pMsgData = static_cast<WCHAR*>(std::calloc(text.size() + 1, sizeof(WCHAR)));
    std::memcpy(m->pMsgData, text.data(), text.size() * sizeof(WCHAR));
    m->uSizeofMsgData = static_cast<uint32_t>(text.size());
  }
  void SetTitle(const std::u16string& title) {
    std::free(m->pTitle);
    m->pTitle = static_cast<WCHAR*>(std::calloc(title.size() + 1, sizeof(WCHAR)));
    std::memcpy(m->pTitle, title.data(), title.size() * sizeof(WCHAR));
    m->uSizeofMsgTitle = static_cast<uint32_t>(title.size());
  }
  void SetTo(const std::u16string& to) {
    std::memset(m->szToNumber, 0, sizeof m->szToNumber);
    std::memcpy(m->szToNumber, to.data(), std::min(to.size(), size_t{999}) * sizeof(WCHAR));
  }
  std::unique_ptr<_MEC_MSG_MESSAGE> m;
};

// A test with a linked simulated Android phone whose message store starts
// empty, and the SMS service made after the link (its store lives in the
// link's program folder).
class LinkedPhone : public ::testing::Test {
 protected:
  explicit LinkedPhone(const std::string& moreSettings = {}) : link_(phonesim::Fixture("android.phone"), moreSettings) {}
  void SetUp() override {
    ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
    Store().Clear();
    sms_ = std::make_unique<CBI_Sms_Diag_Base>();
  }
  void TearDown() override { EXPECT_EQ(Sim().Complaints(), std::vector<std::string>{}); }

  phonesim::PhoneSim& Sim() { return link_.Phone(); }
  phonesim::MessageStore& Store() { return link_.Phone().Messages(); }
  // Holds the transport's send lock (a command the phone does not answer
  // yet) until the returned function is called.
  // Held until let go; its bound only ends a hold nobody lets go.
  phonelink::HeldLine HoldTheLine() { return link_.HoldTheLine(); }
  // The payload of the last command of that id the phone received.
  std::vector<uint8_t> LastPayload(uint16_t id) {
    auto f = Sim().LastCommand(id);
    return f ? f->payload : std::vector<uint8_t>{};
  }

  phonelink::AndroidPhoneLink link_;
  std::unique_ptr<CBI_Sms_Diag_Base> sms_;
};

}  // namespace sms_test
