#include "tools/phonesim/MessageStore.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/core/utf.h"
#include "platform/jobrunner/BkRecords.h"
#include "platform/jobrunner/MessageWire.h"
#include "tools/phonesim/FixtureValues.h"
#include "tools/phonesim/PhoneModel.h"
#include "tools/phonesim/PhoneSim.h"

namespace phonesim {

using namespace msgwire;

namespace {

constexpr uint16_t kStatusBadRequest = 1;
constexpr uint16_t kStatusNoMessage = 2;
constexpr uint32_t kPhoneSentBox = 3;  // where the phone files what it sent

// The phone names its inbox and outbox the other way round when it answers an
// SMS read (a read asking for any kind but MMS); its box list, list entries
// and MMS reads give them as they stand. The device layer swaps them back.
uint32_t BoxAsAnSmsReadGivesIt(uint32_t box) { return box == 15 ? 16 : box == 16 ? 15 : box; }

bool ParseData(const std::string& v, const std::string& baseDir, std::string& out) {
  if (v.rfind("hex:", 0) == 0) {
    std::istringstream in(v.substr(4));
    std::string byte;
    out.clear();
    unsigned long long b = 0;
    while (in >> byte) {
      if (!ParseNumber("0x" + byte, 255, b)) return false;
      out.push_back(static_cast<char>(b));
    }
    return true;
  }
  if (v.rfind("file:", 0) == 0) {
    std::ifstream f(baseDir + "/" + v.substr(5), std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
  }
  return false;
}

void Now(uint16_t t[6]) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  t[0] = static_cast<uint16_t>(tm.tm_year + 1900);
  t[1] = static_cast<uint16_t>(tm.tm_mon + 1);
  t[2] = static_cast<uint16_t>(tm.tm_mday);
  t[3] = static_cast<uint16_t>(tm.tm_hour);
  t[4] = static_cast<uint16_t>(tm.tm_min);
  t[5] = static_cast<uint16_t>(tm.tm_sec);
}

bool IsMemory(uint32_t m) { return m == kMemorySim || m == kMemoryPhone || m == kMemorySim2; }

void PutText(std::vector<uint8_t>& out, size_t off, size_t width, const std::string& text) {
  std::copy_n(text.begin(), std::min(text.size(), width), out.begin() + static_cast<std::ptrdiff_t>(off));
}

std::string FieldText(const uint8_t* p, size_t n, size_t off, size_t width) {
  return std::string(reinterpret_cast<const char*>(p + off), FieldTextLength(p, n, off, width));
}

}  // namespace

bool ParseMessageSections(const std::vector<Section>& sections, const std::string& baseDir, MessageFixture& out,
                          std::string& error) {
  out = MessageFixture{};
  for (const Section& s : sections) {
    if (s.name != "messages" && s.name != "box" && s.name != "message") continue;
    SimMessage m;
    SimBox b;
    for (size_t e = 0; e < s.entries.size(); ++e) {
      const auto& [k, v] = s.entries[e];
      auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(s.entryLines[e]) + ": " + why;
        return false;
      };
      unsigned long long n = 0;
      if (s.name == "messages") {
        if (k != "chunk" || !ParseNumber(v, kChunkBytes, n) || n == 0)
          return fail("[messages] takes chunk = 1 to 3600");
        out.chunkBytes = static_cast<size_t>(n);
      } else if (k == "memory") {
        if (!ParseMemory(v, s.name == "box" ? b.memory : m.memory)) return fail("memory is phone, sim or sim2");
      } else if (s.name == "box") {
        if (k == "id" && ParseNumber(v, 0xFFFFFFFF, n)) b.id = static_cast<uint32_t>(n);
        else if (k == "name") b.name = velmar::Utf8ToUtf16(v);
        else if (k == "types" && ParseNumber(v, 0xFF, n)) b.types = static_cast<uint8_t>(n);
        else if (k == "statuses" && ParseNumber(v, 0xFF, n)) b.statuses = static_cast<uint8_t>(n);
        else if (k == "type" && ParseNumber(v, 0xFFFFFFFF, n)) b.boxType = static_cast<uint32_t>(n);
        else return fail("bad entry '" + k + "' in [box]");
      } else {
        if (k == "box" && ParseNumber(v, 0xFFFFFFFF, n)) m.box = static_cast<uint32_t>(n);
        else if (k == "index" && ParseNumber(v, 0xFFFFFFFE, n)) m.index = static_cast<uint32_t>(n);
        else if (k == "status" && ParseNumber(v, 0xFFFFFFFF, n)) m.status = static_cast<uint32_t>(n);
        else if (k == "kind" && ParseNumber(v, 0xFFFFFFFF, n)) m.kind = static_cast<uint32_t>(n);
        else if (k == "time" && ParseTime(v, m.time)) {}
        else if (k == "address") m.address = v;
        else if (k == "subject") m.subject = v;
        else if (k == "text") m.data = v;
        else if (k == "data" && ParseData(v, baseDir, m.data)) {}
        else return fail("bad entry '" + k + "' in [message]");
      }
    }
    if (s.name == "box") out.boxes.push_back(std::move(b));
    if (s.name == "message") out.messages.push_back(std::move(m));
  }
  return true;
}

MessageStore::MessageStore(const MessageFixture& fixture)
    : messages_(fixture.messages), boxes_(fixture.boxes), chunkBytes_(fixture.chunkBytes) {}

void MessageStore::Add(SimMessage message) {
  std::lock_guard<std::mutex> g(lock_);
  messages_.push_back(std::move(message));
  indexed_ = false;
}

void MessageStore::AddBox(SimBox box) {
  std::lock_guard<std::mutex> g(lock_);
  boxes_.push_back(std::move(box));
}

void MessageStore::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  messages_.clear();
  indexed_ = false;
  boxes_.clear();
  sent_.clear();
  pending_ = PendingWrite{};
}

void MessageStore::SetChunkBytes(size_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  chunkBytes_ = std::clamp<size_t>(bytes, 1, kChunkBytes);
}

void MessageStore::SetEndlessList(size_t extra) {
  std::lock_guard<std::mutex> g(lock_);
  endlessExtra_ = extra;
}

std::vector<SimMessage> MessageStore::Messages(uint32_t memory) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<SimMessage> out;
  for (const auto& m : messages_)
    if (m.memory == memory) out.push_back(m);
  return out;
}

std::optional<SimMessage> MessageStore::Find(uint32_t memory, uint32_t index) const {
  std::lock_guard<std::mutex> g(lock_);
  for (const auto& m : messages_)
    if (m.memory == memory && m.index == index) return m;
  return std::nullopt;
}

std::vector<SentMessage> MessageStore::Sent() const {
  std::lock_guard<std::mutex> g(lock_);
  return sent_;
}

void MessageStore::IndexLocked() {
  if (indexed_) return;
  byMemory_.clear();
  byKey_.clear();
  for (size_t i = 0; i < messages_.size(); ++i) {
    byMemory_[messages_[i].memory].push_back(i);
    byKey_.emplace(std::make_pair(messages_[i].memory, messages_[i].index), i);
  }
  indexed_ = true;
}

std::vector<SimMessage>::iterator MessageStore::FindLocked(uint32_t memory, uint32_t index) {
  IndexLocked();
  auto it = byKey_.find({memory, index});
  return it == byKey_.end() ? messages_.end() : messages_.begin() + static_cast<std::ptrdiff_t>(it->second);
}

uint32_t MessageStore::NextIndexLocked(uint32_t memory) const {
  uint32_t next = 1;
  for (const auto& m : messages_)
    if (m.memory == memory && m.index >= next) next = m.index + 1;
  return next;
}

std::optional<std::vector<uint8_t>> MessageStore::Handle(uint16_t id, const std::vector<uint8_t>& payload) {
  const uint8_t* p = payload.data();
  size_t n = payload.size();
  std::lock_guard<std::mutex> g(lock_);
  switch (id) {
    case BK_CMD_MSG_BOX_LIST:
      if (n != boxreq::kSize) return std::nullopt;
      return BoxList(p, n);
    case BK_CMD_MSG_LIST:
      if (n != listreq::kSize) return std::nullopt;
      return List(p, n);
    case BK_CMD_MSG_READ:
      if (n != readreq::kSize) return std::nullopt;
      return Read(p, n);
    case BK_CMD_MSG_WRITE:
      if (n != writereq::kSize) return std::nullopt;
      return Write(p, n);
    case BK_CMD_MSG_STATUS:
      if (n != statusreq::kSize) return std::nullopt;
      return Status(p, n);
    case BK_CMD_MSG_DELETE:
      if (n != deletereq::kSize) return std::nullopt;
      return Delete(p, n);
    case BK_CMD_MSG_DELETE_BOX:
      if (n != deleteboxreq::kSize) return std::nullopt;
      return DeleteBox(p, n);
    default:
      return std::nullopt;
  }
}

std::vector<uint8_t> MessageStore::BoxList(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out(boxrsp::kSize, 0);
  uint32_t memory = Get32(p, n, boxreq::kMemory);
  uint32_t seq = Get32(p, n, boxreq::kSequence);
  if (!IsMemory(memory)) {
    Put16(out.data(), boxrsp::kStatus, kStatusBadRequest);
    return out;
  }
  uint32_t k = 0;
  for (const SimBox& b : boxes_) {
    if (b.memory != memory || k++ != seq) continue;
    Put32(out.data(), boxrsp::kBoxId, b.id);
    size_t chars = std::min(b.name.size(), boxrsp::kNameBytes / 2 - 1);
    for (size_t i = 0; i < chars; ++i) Put16(out.data(), boxrsp::kName + 2 * i, b.name[i]);
    out[boxrsp::kTypes] = b.types;
    out[boxrsp::kStatuses] = b.statuses;
    Put32(out.data(), boxrsp::kBoxType, b.boxType);
    return out;
  }
  Put32(out.data(), boxrsp::kBoxId, kNone);
  return out;
}

std::vector<uint8_t> MessageStore::List(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out(listrsp::kSize, 0);
  uint32_t memory = Get32(p, n, listreq::kMemory);
  uint32_t position = Get32(p, n, listreq::kPosition);
  if (!IsMemory(memory)) {
    Put16(out.data(), listrsp::kStatus, kStatusBadRequest);
    return out;
  }
  IndexLocked();
  const auto& positions = byMemory_[memory];
  const bool endless = position >= positions.size() && position - positions.size() < endlessExtra_;
  if (endless && positions.empty()) {
    Put32(out.data(), listrsp::kBoxId, 1);
    Put32(out.data(), listrsp::kIndex, position + 1);
    Put32(out.data(), listrsp::kKind, kKindSms);
    return out;
  }
  if (position < positions.size() || endless) {
    const SimMessage& m = messages_[positions[endless ? positions.size() - 1 : position]];
    Put32(out.data(), listrsp::kBoxId, m.box);
    Put32(out.data(), listrsp::kIndex, m.index);
    Put32(out.data(), listrsp::kStatusCode, m.status);
    Put32(out.data(), listrsp::kKind, m.kind);
    PutTime(out.data(), listrsp::kTime, m.time);
    Put16(out.data(), listrsp::kAddressLength, static_cast<uint16_t>(std::min<size_t>(m.address.size(), 0xFFFF)));
    PutText(out, listrsp::kAddress, kAddressBytes - 1, m.address);
    PutText(out, listrsp::kSubject, kListSubjectBytes - 1, m.subject);
    return out;
  }
  Put32(out.data(), listrsp::kIndex, kNone);
  return out;
}

std::vector<uint8_t> MessageStore::Read(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out(readrsp::kSize, 0);
  uint32_t memory = Get32(p, n, readreq::kMemory);
  uint32_t index = Get32(p, n, readreq::kIndex);
  uint32_t offset = Get32(p, n, readreq::kOffset);
  uint32_t wanted = Get32(p, n, readreq::kChunkSize);
  Put32(out.data(), readrsp::kMemory, memory);
  Put32(out.data(), readrsp::kIndex, index);
  auto it = IsMemory(memory) ? FindLocked(memory, index) : messages_.end();
  if (it == messages_.end()) {
    Put16(out.data(), readrsp::kStatus, IsMemory(memory) ? kStatusNoMessage : kStatusBadRequest);
    return out;
  }
  const SimMessage& m = *it;
  if (offset > m.data.size()) {
    Put16(out.data(), readrsp::kStatus, kStatusBadRequest);
    return out;
  }
  size_t len = std::min({static_cast<size_t>(wanted), chunkBytes_, kChunkBytes, m.data.size() - offset});
  const bool smsRead = Get32(p, n, readreq::kKind) != kKindMms;
  Put32(out.data(), readrsp::kBoxId, smsRead ? BoxAsAnSmsReadGivesIt(m.box) : m.box);
  Put32(out.data(), readrsp::kTotal, static_cast<uint32_t>(m.data.size()));
  Put32(out.data(), readrsp::kStatusCode, m.status);
  Put32(out.data(), readrsp::kKind, m.kind);
  PutTime(out.data(), readrsp::kTime, m.time);
  out[readrsp::kMore] = offset + len < m.data.size() ? 1 : 0;
  Put32(out.data(), readrsp::kChunkLength, static_cast<uint32_t>(len));
  Put16(out.data(), readrsp::kAddressLength, static_cast<uint16_t>(std::min<size_t>(m.address.size(), 0xFFFF)));
  PutText(out, readrsp::kAddress, kAddressBytes - 1, m.address);
  std::copy_n(m.data.begin() + offset, len, out.begin() + readrsp::kData);
  return out;
}

std::vector<uint8_t> MessageStore::Write(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out(writersp::kSize, 0);
  bool save = p[writereq::kSave] != 0;
  bool replace = p[writereq::kReplace] != 0;
  uint32_t memory = Get32(p, n, writereq::kMemory);
  uint32_t total = Get32(p, n, writereq::kTotal);
  uint32_t offset = Get32(p, n, writereq::kOffset);
  uint32_t length = Get32(p, n, writereq::kChunkLength);
  Put32(out.data(), writersp::kBoxId, Get32(p, n, writereq::kBoxId));
  Put32(out.data(), writersp::kIndex, Get32(p, n, writereq::kIndex));
  auto refuse = [&](uint16_t status) {
    pending_ = PendingWrite{};
    Put16(out.data(), writersp::kStatus, status);
    return out;
  };
  bool memoryOk = save ? IsMemory(memory) : (IsMemory(memory) || memory == kMemoryPcSend);
  if (!memoryOk || length > kChunkBytes || uint64_t{offset} + length > total) return refuse(kStatusBadRequest);
  if (offset == 0) {
    pending_ = PendingWrite{};
    pending_.active = true;
    pending_.first.assign(p, p + n);
  } else if (!pending_.active || pending_.data.size() != offset) {
    return refuse(kStatusBadRequest);
  }
  pending_.data.append(reinterpret_cast<const char*>(p + writereq::kData), length);
  if (p[writereq::kMore]) return out;

  // The last chunk: the request's other fields come from the first one.
  const std::vector<uint8_t> first = std::move(pending_.first);
  const uint8_t* f = first.data();
  size_t fn = first.size();
  uint16_t addressLength = Get16(f, fn, writereq::kAddressLength);
  std::string address = FieldText(f, fn, writereq::kAddress, kAddressBytes);
  if (address.size() > addressLength) address.resize(addressLength);
  std::string subject = FieldText(f, fn, writereq::kSubject, writereq::kSubjectBytes);
  uint32_t kind = Get32(f, fn, writereq::kKind);
  std::string data = std::move(pending_.data);
  pending_ = PendingWrite{};
  uint16_t now[6];
  Now(now);

  if (!save) {
    sent_.push_back(SentMessage{memory, kind, f[writereq::kDataKind], address, addressLength, subject, data});
    PutTime(out.data(), writersp::kTime, now);
    if (memory == kMemoryPcSend) {
      Put32(out.data(), writersp::kBoxId, 0);
      Put32(out.data(), writersp::kIndex, 0);
      return out;
    }
    // A message sent from the phone's own store keeps a copy in its sent box.
    SimMessage copy;
    copy.memory = kMemoryPhone;
    copy.box = kPhoneSentBox;
    copy.index = NextIndexLocked(kMemoryPhone);
    copy.status = 2;
    copy.kind = kind;
    std::copy_n(now, 6, copy.time);
    copy.address = address;
    copy.subject = subject;
    copy.data = data;
    Put32(out.data(), writersp::kBoxId, copy.box);
    Put32(out.data(), writersp::kIndex, copy.index);
    messages_.push_back(std::move(copy));
    indexed_ = false;
    return out;
  }

  SimMessage m;
  m.memory = memory;
  m.box = Get32(f, fn, writereq::kBoxId);
  m.status = Get32(f, fn, writereq::kStatusCode);
  m.kind = kind;
  GetTime(f, fn, writereq::kTime, m.time);
  if (std::all_of(m.time, m.time + 6, [](uint16_t v) { return v == 0; })) std::copy_n(now, 6, m.time);
  m.address = address;
  m.subject = subject;
  m.data = std::move(data);
  if (replace) {
    auto it = FindLocked(memory, Get32(f, fn, writereq::kIndex));
    if (it == messages_.end()) return refuse(kStatusNoMessage);
    m.index = it->index;
    *it = m;
  } else {
    m.index = NextIndexLocked(memory);
    messages_.push_back(m);
    indexed_ = false;
  }
  Put32(out.data(), writersp::kBoxId, m.box);
  Put32(out.data(), writersp::kIndex, m.index);
  PutTime(out.data(), writersp::kTime, m.time);
  return out;
}

std::vector<uint8_t> MessageStore::Status(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out(8, 0);
  uint32_t memory = Get32(p, n, statusreq::kMemory);
  auto it = IsMemory(memory) ? FindLocked(memory, Get32(p, n, statusreq::kIndex)) : messages_.end();
  if (it == messages_.end()) {
    Put16(out.data(), kStatusReplyStatus, IsMemory(memory) ? kStatusNoMessage : kStatusBadRequest);
    return out;
  }
  it->status = Get32(p, n, statusreq::kUnread) ? 1 : 0;
  return out;
}

std::vector<uint8_t> MessageStore::Delete(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out(kDeleteReplySize, 0);
  uint32_t memory = Get32(p, n, deletereq::kMemory);
  auto it = IsMemory(memory) ? FindLocked(memory, Get32(p, n, deletereq::kIndex)) : messages_.end();
  if (it == messages_.end()) {
    Put16(out.data(), kDeleteReplyStatus, IsMemory(memory) ? kStatusNoMessage : kStatusBadRequest);
    return out;
  }
  messages_.erase(it);
  indexed_ = false;
  return out;
}

std::vector<uint8_t> MessageStore::DeleteBox(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out(kDeleteReplySize, 0);
  uint32_t memory = Get32(p, n, deleteboxreq::kMemory);
  uint32_t box = Get32(p, n, deleteboxreq::kBoxId);
  uint32_t selector = Get32(p, n, deleteboxreq::kSelector);
  if (!IsMemory(memory) || selector > 2) {
    Put16(out.data(), kDeleteReplyStatus, kStatusBadRequest);
    return out;
  }
  std::erase_if(messages_, [&](const SimMessage& m) {
    bool kindMatches = selector == 2 || (selector == 1 ? m.kind == kKindSms : m.kind == kKindMms);
    return m.memory == memory && (box == kNone || m.box == box) && kindMatches;
  });
  indexed_ = false;
  return out;
}

// The message-service commands: kind 4, class 1. A payload of the wrong size
// is refused and kept as a complaint.
void PhoneSim::InstallMessageHandlers() {
  for (uint16_t id : {BK_CMD_MSG_BOX_LIST, BK_CMD_MSG_LIST, BK_CMD_MSG_READ, BK_CMD_MSG_WRITE, BK_CMD_MSG_STATUS,
                      BK_CMD_MSG_DELETE, BK_CMD_MSG_DELETE_BOX}) {
    shapes_[id] = {BK_KIND_MESSAGE, BK_CLASS_MESSAGE};
    handlers_[id] = [this, id](const phoneproto::Frame& f) -> std::optional<Reply> {
      auto payload = messages_.Handle(id, f.payload);
      if (!payload) {
        modem_.Complain("message command " + std::to_string(id) + ": payload of " + std::to_string(f.payload.size()) +
                        " bytes");
        return Reply{0, {}};
      }
      return Reply{1, std::move(*payload)};
    };
  }
}

}  // namespace phonesim
