/*
 * Keeps the simulated phone's messages and boxes in memory and answers the message-service
 * commands from them. Fixture sections are parsed into a MessageFixture that fills the store;
 * afterwards a frame's payload goes from the PhoneSim handler to Handle, which decodes it, runs
 * the matching command and encodes the reply. Handle holds lock_ for the whole command, so the
 * command methods and the Locked helpers must not take it again. Lookups go through an index of
 * positions in messages_, rebuilt on demand once indexed_ is false. A long write arrives in
 * chunks, collected in pending_ until the last one.
 */
#include "tools/phonesim/MessageStore.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

#include "device/protocol/MessageWire.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/BkRecords.h"
#include "tools/phonesim/FixtureValues.h"
#include "tools/phonesim/PhoneModel.h"
#include "tools/phonesim/PhoneSim.h"

namespace phonesim {

using namespace msgwire;

namespace {

// These go into the status field inside a reply payload: 1 for a request with an impossible
// memory, offset, length or selector, 2 for a message that is not there. They are separate from
// the 0 or 1 the frame handler returns.
constexpr uint16_t kStatusBadRequest = 1;
constexpr uint16_t kStatusNoMessage = 2;
constexpr uint32_t kPhoneSentBox = 3;  // where the phone files what it sent

// The phone names its inbox and outbox the other way round when it answers an
// SMS read (a read asking for any kind but MMS); its box list, list entries
// and MMS reads give them as they stand. The device layer swaps them back.
uint32_t BoxAsAnSmsReadGivesIt(uint32_t box) { return box == 15 ? 16 : box == 16 ? 15 : box; }

// Message bytes given inline or by file. "hex:41 0A" gives two bytes, because the digits are split
// at spaces and each group must fit one byte, so "hex:4142" is refused. "hex:" alone gives empty
// data. A file name is taken relative to baseDir, and a value with neither prefix is refused.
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

Time WireTime(const uint16_t t[6]) {
  Time w;
  std::copy_n(t, 6, w.f);
  return w;
}

// The phone keeps a terminator in every text field it fills.
uint16_t AddressLength(const std::string& address) { return static_cast<uint16_t>(std::min<size_t>(address.size(), 0xFFFF)); }
std::string AddressField(const std::string& address) { return phonewire::Terminated(address, kAddressBytes); }

}  // namespace

// Other sections are skipped, since the fixture holds more than messages. The first bad entry
// stops the parse with its line number in error; out then keeps the sections finished before it,
// so a caller should use out only after true.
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
        // A number that does not parse fails its own condition and falls through the whole chain
        // to the last else, so a bad value and an unknown key end in the same error.
        if (k == "id" && ParseNumber(v, 0xFFFFFFFF, n)) b.id = static_cast<uint32_t>(n);
        else if (k == "name") b.name = velmar::Utf8ToUtf16(v);
        else if (k == "types" && ParseNumber(v, 0xFF, n)) b.types = static_cast<uint8_t>(n);
        else if (k == "statuses" && ParseNumber(v, 0xFF, n)) b.statuses = static_cast<uint8_t>(n);
        else if (k == "type" && ParseNumber(v, 0xFFFFFFFF, n)) b.boxType = static_cast<uint32_t>(n);
        else return fail("bad entry '" + k + "' in [box]");
      } else {
        // An index may be at most 0xFFFFFFFE, so the one after it still fits in 32 bits instead of
        // wrapping to 0. The time and data branches are empty because their parsers have already
        // written into m.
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

// Files an incoming SMS as the phone would and returns a copy of it. The box is the first one of
// type 1 in that memory, else the first box of that memory, else 0. The index is one past the
// highest in use there, so the host sees a number no stored message has.
SimMessage MessageStore::Receive(uint32_t memory, const std::string& address, const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  SimMessage m;
  m.memory = memory;
  m.status = 1;  // unread
  m.kind = 1;    // SMS
  m.address = address;
  m.data = text;
  const SimBox* inbox = nullptr;
  for (const SimBox& b : boxes_)
    if (b.memory == memory && (!inbox || (b.boxType == 1 && inbox->boxType != 1))) inbox = &b;
  m.box = inbox ? inbox->id : 0;
  for (const SimMessage& other : messages_)
    if (other.memory == memory) m.index = std::max(m.index, other.index);
  ++m.index;
  ClockNow(m.time);
  messages_.push_back(m);
  indexed_ = false;
  return m;
}

void MessageStore::SetClockAhead(int64_t seconds) { clockAhead_ = seconds; }

// Takes no lock, so Receive and Write can call it while they hold lock_. The result is local time,
// moved by the offset from SetClockAhead.
void MessageStore::ClockNow(uint16_t t[6]) const {
  const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(clockAhead_.load());
  std::tm local{};
  localtime_r(&now, &local);
  const int fields[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  for (int i = 0; i < 6; ++i) t[i] = static_cast<uint16_t>(fields[i]);
}

void MessageStore::AddBox(SimBox box) {
  std::lock_guard<std::mutex> g(lock_);
  boxes_.push_back(std::move(box));
}

// Dropping the pending write means a host in the middle of one has its next chunk refused and must
// start again at offset 0. The chunk size, the endless-list setting and the clock offset stay as
// they are.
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
  // At least 1, because a chunk of 0 bytes would have Read report more data forever without moving
  // on.
  chunkBytes_ = std::clamp<size_t>(bytes, 1, kChunkBytes);
}

// Lets the list run on past its real end by extra positions. With 3 messages and extra 5,
// positions 3 to 7 still get an entry and position 8 ends the list.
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

// Searches straight through messages_, as a const method cannot rebuild the index. The copy stays
// valid after the lock is released.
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

// Maps each memory to the positions of its messages, in stored order, and each memory and index
// pair to one position. Positions shift when messages_ loses an element, so code that adds,
// removes or reorders messages must set indexed_ to false. Changing a message in place needs no
// rebuild while its memory and index stay the same.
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

// The iterator holds only until messages_ next grows or shrinks. A missing message gives
// messages_.end().
std::vector<SimMessage>::iterator MessageStore::FindLocked(uint32_t memory, uint32_t index) {
  IndexLocked();
  auto it = byKey_.find({memory, index});
  return it == byKey_.end() ? messages_.end() : messages_.begin() + static_cast<std::ptrdiff_t>(it->second);
}

// Starts at 1 in an empty memory and does not fill gaps: indexes 1, 2 and 5 give 6. If 5 is
// deleted first, the answer is 3.
uint32_t MessageStore::NextIndexLocked(uint32_t memory) const {
  uint32_t next = 1;
  for (const auto& m : messages_)
    if (m.memory == memory && m.index >= next) next = m.index + 1;
  return next;
}

namespace {

// The request of exactly its command's size, decoded, and the reply the
// store gives it encoded; nullopt for a request of another size.
template <class Request, class Answer>
std::optional<std::vector<uint8_t>> Answered(const std::vector<uint8_t>& payload, Answer answer) {
  // Checked before decoding, so DecodePayload only sees a payload of the full size.
  if (payload.size() != Request::kSize) return std::nullopt;
  return EncodePayload(answer(DecodePayload<Request>(payload)));
}

}  // namespace

// nullopt means an unknown command or a payload of the wrong size. A request that decodes but
// cannot be met still gets a full reply, with the reason in its status.
std::optional<std::vector<uint8_t>> MessageStore::Handle(uint16_t id, const std::vector<uint8_t>& payload) {
  std::lock_guard<std::mutex> g(lock_);
  switch (id) {
    case BK_CMD_MSG_BOX_LIST:
      return Answered<BoxRequest>(payload, [this](const BoxRequest& r) { return BoxList(r); });
    case BK_CMD_MSG_LIST:
      return Answered<ListRequest>(payload, [this](const ListRequest& r) { return List(r); });
    case BK_CMD_MSG_READ:
      return Answered<ReadRequest>(payload, [this](const ReadRequest& r) { return Read(r); });
    case BK_CMD_MSG_WRITE:
      return Answered<WriteRequest>(payload, [this](const WriteRequest& r) { return Write(r); });
    case BK_CMD_MSG_STATUS:
      return Answered<StatusRequest>(payload, [this](const StatusRequest& r) { return Status(r); });
    case BK_CMD_MSG_DELETE:
      return Answered<DeleteRequest>(payload, [this](const DeleteRequest& r) { return Delete(r); });
    case BK_CMD_MSG_DELETE_BOX:
      return Answered<DeleteBoxRequest>(payload, [this](const DeleteBoxRequest& r) { return DeleteBox(r); });
    default:
      return std::nullopt;
  }
}

BoxReply MessageStore::BoxList(const BoxRequest& request) {
  BoxReply out;
  if (!IsMemory(request.memory)) {
    out.status = kStatusBadRequest;
    return out;
  }
  // Counts only the boxes of the requested memory, because k++ is not reached for the others. With
  // boxes phone, sim, phone, sequence 1 in the phone memory is the third box.
  uint32_t k = 0;
  for (const SimBox& b : boxes_) {
    if (b.memory != request.memory || k++ != request.sequence) continue;
    out.boxId = b.id;
    // The field holds UTF-16, two bytes a unit, and one unit is left for the terminator.
    out.name = b.name.substr(0, BoxReply::kNameBytes / 2 - 1);
    out.types = b.types;
    out.statuses = b.statuses;
    out.boxType = b.boxType;
    return out;
  }
  // Past the last box the reply is no error: kNone as the box id tells the host to stop asking.
  out.boxId = kNone;
  return out;
}

ListEntry MessageStore::List(const ListRequest& request) {
  ListEntry out;
  const uint32_t memory = request.memory, position = request.position;
  if (!IsMemory(memory)) {
    out.status = kStatusBadRequest;
    return out;
  }
  IndexLocked();
  const auto& positions = byMemory_[memory];
  // The first comparison guards the subtraction, which is unsigned and would wrap for a position
  // inside the list.
  const bool endless = position >= positions.size() && position - positions.size() < endlessExtra_;
  // There is no last message to repeat here, so a bare SMS entry is made up, with a new index for
  // each position.
  if (endless && positions.empty()) {
    out.boxId = 1;
    out.index = position + 1;
    out.kind = kKindSms;
    return out;
  }
  if (position < positions.size() || endless) {
    const SimMessage& m = messages_[positions[endless ? positions.size() - 1 : position]];
    out.boxId = m.box;
    out.index = m.index;
    out.statusCode = m.status;
    out.kind = m.kind;
    out.time = WireTime(m.time);
    // The length is that of the stored address, not of the text in the fixed-size field.
    out.addressLength = AddressLength(m.address);
    out.address = AddressField(m.address);
    out.subject = phonewire::Terminated(m.subject, kListSubjectBytes);
    return out;
  }
  out.index = kNone;
  return out;
}

ReadReply MessageStore::Read(const ReadRequest& request) {
  ReadReply out;
  const uint32_t memory = request.memory, offset = request.offset;
  out.memory = memory;
  out.index = request.index;
  auto it = IsMemory(memory) ? FindLocked(memory, request.index) : messages_.end();
  if (it == messages_.end()) {
    out.status = IsMemory(memory) ? kStatusNoMessage : kStatusBadRequest;
    return out;
  }
  const SimMessage& m = *it;
  // An offset equal to the size is allowed and gives an empty last piece; without that an empty
  // message could not be read at offset 0.
  if (offset > m.data.size()) {
    out.status = kStatusBadRequest;
    return out;
  }
  // The smallest of what the host asks for, the store's setting, the protocol's limit and what is
  // left. For 5000 bytes in chunks of 3600, offset 0 gives 3600 with more set, and offset 3600
  // gives 1400 with more clear.
  size_t len = std::min({static_cast<size_t>(request.chunkSize), chunkBytes_, kChunkBytes, m.data.size() - offset});
  // Goes by the kind asked for, not by the kind of the message found.
  const bool smsRead = request.kind != kKindMms;
  out.boxId = smsRead ? BoxAsAnSmsReadGivesIt(m.box) : m.box;
  out.total = static_cast<uint32_t>(m.data.size());
  out.statusCode = m.status;
  out.kind = m.kind;
  out.time = WireTime(m.time);
  out.more = offset + len < m.data.size() ? 1 : 0;
  out.chunkLength = static_cast<uint32_t>(len);
  out.addressLength = AddressLength(m.address);
  out.address = AddressField(m.address);
  out.piece.assign(m.data, offset, len);
  return out;
}

// Collects one message from chunks and, on the last, either sends it or saves it. Offset 0 starts
// afresh and drops an unfinished write; a later chunk must begin exactly where the data so far
// ends, so after 3600 bytes only offset 3600 is taken. The more flag decides which chunk is last.
WriteReply MessageStore::Write(const WriteRequest& request) {
  WriteReply out;
  const bool save = request.save != 0;
  const bool replace = request.replace != 0;
  const uint32_t memory = request.memory, offset = request.offset, length = request.chunkLength;
  out.boxId = request.boxId;
  out.index = request.index;
  // A refusal also forgets the chunks so far, so the host has to begin again at offset 0.
  auto refuse = [&](uint16_t status) {
    pending_ = PendingWrite{};
    out.status = status;
    return out;
  };
  bool memoryOk = save ? IsMemory(memory) : (IsMemory(memory) || memory == kMemoryPcSend);
  // The sum is made in 64 bits: in 32, offset 0xFFFFFFFF plus length 1 would wrap to 0 and pass.
  if (!memoryOk || length > kChunkBytes || uint64_t{offset} + length > request.total) return refuse(kStatusBadRequest);
  if (offset == 0) {
    pending_ = PendingWrite{};
    pending_.active = true;
    pending_.first = request;
  } else if (!pending_.active || pending_.data.size() != offset) {
    return refuse(kStatusBadRequest);
  }
  pending_.data.append(request.piece, 0, length);
  if (request.more) return out;

  // The last chunk: the request's other fields come from the first one.
  const WriteRequest first = std::move(pending_.first);
  const uint16_t addressLength = first.addressLength;
  // Cut to the length the request states: "+4912" with length 3 becomes "+49". A stated length
  // beyond the text changes nothing.
  std::string address = first.address;
  if (address.size() > addressLength) address.resize(addressLength);
  const std::string& subject = first.subject;
  const uint32_t kind = first.kind;
  std::string data = std::move(pending_.data);
  // Safe for subject, which refers into the local first and not into pending_.
  pending_ = PendingWrite{};
  uint16_t now[6];
  ClockNow(now);

  if (!save) {
    sent_.push_back(SentMessage{memory, kind, first.dataKind, address, addressLength, subject, data});
    out.time = WireTime(now);
    if (memory == kMemoryPcSend) {
      out.boxId = 0;
      out.index = 0;
      return out;
    }
    // A message sent from the phone's own store keeps a copy in its sent box.
    SimMessage copy;
    // The copy goes to the phone memory whichever memory the request named, so its index is
    // counted there too.
    copy.memory = kMemoryPhone;
    copy.box = kPhoneSentBox;
    copy.index = NextIndexLocked(kMemoryPhone);
    copy.status = 2;
    copy.kind = kind;
    std::copy_n(now, 6, copy.time);
    copy.address = address;
    copy.subject = subject;
    copy.data = data;
    out.boxId = copy.box;
    out.index = copy.index;
    messages_.push_back(std::move(copy));
    indexed_ = false;
    return out;
  }

  SimMessage m;
  m.memory = memory;
  m.box = first.boxId;
  m.status = first.statusCode;
  m.kind = kind;
  std::copy_n(first.time.f, 6, m.time);
  // A request with all six time fields zero gets the phone's own clock.
  if (std::all_of(m.time, m.time + 6, [](uint16_t v) { return v == 0; })) std::copy_n(now, 6, m.time);
  m.address = address;
  m.subject = subject;
  m.data = std::move(data);
  if (replace) {
    auto it = FindLocked(memory, first.index);
    if (it == messages_.end()) return refuse(kStatusNoMessage);
    // The message is replaced in place under its old index, so its position and key stay the same
    // and the lookup index remains valid.
    m.index = it->index;
    *it = m;
  } else {
    // For a new message the index in the request is ignored, and the reply tells the host which
    // one it got.
    m.index = NextIndexLocked(memory);
    messages_.push_back(m);
    indexed_ = false;
  }
  out.boxId = m.box;
  out.index = m.index;
  out.time = WireTime(m.time);
  return out;
}

StatusReply MessageStore::Status(const StatusRequest& request) {
  StatusReply out;
  const uint32_t memory = request.memory;
  auto it = IsMemory(memory) ? FindLocked(memory, request.index) : messages_.end();
  if (it == messages_.end()) {
    out.status = IsMemory(memory) ? kStatusNoMessage : kStatusBadRequest;
    return out;
  }
  // Overwrites whatever status was there, including the 2 of a sent copy.
  it->status = request.unread ? 1 : 0;
  return out;
}

DeleteReply MessageStore::Delete(const DeleteRequest& request) {
  DeleteReply out;
  const uint32_t memory = request.memory;
  auto it = IsMemory(memory) ? FindLocked(memory, request.index) : messages_.end();
  if (it == messages_.end()) {
    out.status = IsMemory(memory) ? kStatusNoMessage : kStatusBadRequest;
    return out;
  }
  messages_.erase(it);
  // Later messages have moved down one position, while their own index numbers are unchanged.
  indexed_ = false;
  return out;
}

// Empties boxes of messages but keeps the boxes. Selector 0 removes MMS, 1 SMS and 2 every kind;
// kNone as the box means all boxes of the memory. Finding nothing to remove is still a success.
DeleteReply MessageStore::DeleteBox(const DeleteBoxRequest& request) {
  DeleteReply out;
  const uint32_t memory = request.memory, box = request.boxId, selector = request.selector;
  if (!IsMemory(memory) || selector > 2) {
    out.status = kStatusBadRequest;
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
    // id is captured by value because the loop variable changes with each turn.
    handlers_[id] = [this, id](const phoneproto::Frame& f) -> std::optional<Reply> {
      auto payload = messages_.Handle(id, f.payload);
      if (!payload) {
        modem_.Complain("message command " + std::to_string(id) + ": payload of " + std::to_string(f.payload.size()) +
                        " bytes");
        return Reply{0, {}};
      }
      // 1 says the command was answered, even when the status in the payload reports a missing
      // message.
      return Reply{1, std::move(*payload)};
    };
  }
}

}  // namespace phonesim
