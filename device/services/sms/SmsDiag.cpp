// CBI_Sms_Diag_Base: the PC store's side, the phone's boxes, and loading the
// phone's and SIM cards' messages into the mirror.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <iterator>
#include <list>
#include <new>
#include <string>
#include <vector>

#include "device/services/sms/CBI_Sms.h"
#include "device/services/sms/SmsLog.h"
#include "device/services/sms/SmsMirror.h"
#include "device/services/sms/SmsWire.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/core/sync.h"
#include "platform/textmapper/TextMapper.h"
#include "platform/tracesink/TraceSink.h"

using namespace smsservice;
using namespace msgwire;

namespace {

// Commands a load keeps in flight.
constexpr size_t kLoadWindow = 32;
// While a load waits (for another load of its store, for a phone that keeps
// its answer), its window is asked this often whether it stops it.
constexpr int kStopAskedEveryMs = 100;

// Whether a record carries a date and time at all (a phone's draft and a
// message just written on the PC carry none).
bool HasTime(const _MEC_DATE_TIME& t) {
  return t.uYear || t.uMonth || t.uDay || t.uHour || t.uMinute || t.uSecond;
}

using MessageList = std::list<wms_diag_umb_get_message_list_rsp_type>;

// Lists a memory's messages (0x0E21) by position into `list`, asking the
// positions ahead through the window. The list ends with its end entry;
// the answers to positions asked past it are dropped. A list is followed
// for at most kMaxListedMessages entries and its end entry. `stopAsked` is
// asked after each entry: a stop ends the listing there (`stopped`, the
// replies still due dropped), so a long list never holds up a quit.
template <class StopAsked>
_MEC_ERROR ListMessages(CommandWindow& window, _BK_CMD_T& cmd, _MEC_LOCATION location, MessageList& list,
                        StopAsked stopAsked, bool& stopped) {
  stopped = false;
  ListRequest request;
  request.memory = msgwire::MemoryOf(location);
  uint32_t next = 0;
  _MEC_ERROR unsent = MEC_ERROR_SUCCESS;  // why position `next` could not be asked
  while (true) {
    while (unsent == MEC_ERROR_SUCCESS && !window.Full() && next <= kMaxListedMessages) {
      request.position = next;
      unsent = FillMessageRequest(cmd, BK_CMD_MSG_LIST, request) ? window.Send(&cmd, kCommandTimeoutMs)
                                                                 : MEC_ERROR_FAILURE;
      if (unsent == MEC_ERROR_SUCCESS) ++next;
    }
    // A phone that keeps its answer holds the listing no longer than a stop
    // takes to come.
    while (!window.WaitForOldest(kStopAskedEveryMs)) {
      if (stopAsked()) {
        window.Abandon();
        stopped = true;
        return MEC_ERROR_SUCCESS;
      }
    }
    const _BK_RES_T* reply = nullptr;
    _MEC_ERROR rc = window.Collect(&reply);
    // Every position asked has been answered: the next one could not be asked.
    if (rc == MEC_ERROR_NO_MORE_RECORDS) return unsent;
    if (rc != MEC_ERROR_SUCCESS) return rc;
    // A reply too short to be an entry is no answer either.
    if (reply->byResult != 1 || PayloadSizeOf(*reply) < ListEntry::kSize) return MEC_ERROR_COMM_FAILURE;
    const ListEntry listed = DecodePayload<ListEntry>(reply->byData, ListEntry::kSize);
    if (listed.status) return static_cast<_MEC_ERROR>(MecPhoneStatus(listed.status));
    if (listed.index == kNone) {
      window.Abandon();
      return MEC_ERROR_SUCCESS;
    }
    if (list.size() >= kMaxListedMessages) {
      SMS_LOG(SMS_LOG_ERROR, "the list of location %d does not end", location);
      return MEC_ERROR_COMM_FAILURE;
    }
    wms_diag_umb_get_message_list_rsp_type entry;
    std::memcpy(entry.bytes, reply->byData, sizeof entry.bytes);
    try {
      list.push_back(entry);
    } catch (const std::bad_alloc&) {
      return MEC_ERROR_NOTHING_OBTAINED;
    }
    if (stopAsked()) {
      window.Abandon();
      stopped = true;
      return MEC_ERROR_SUCCESS;
    }
  }
}

// The limits of an SMS part from "App.Config.ini" [UI_SMS_SECTION]. A
// limit that is missing or not positive takes its usual value, so a broken
// settings file never divides by zero.
struct PartLimits {
  int single7, part7, single16, part16;
};
PartLimits ReadPartLimits() {
  auto limit = [](const char16_t* key, int def) {
    int v = TraceSinkReadConfigIntFrom(u"\\App.Config.ini", u"UI_SMS_SECTION", key, def);
    return v > 0 ? v : def;
  };
  return PartLimits{limit(u"UI_SMS_PUREASCII_MAX_NUM", 160), limit(u"UI_SMS_JILIAN_PUREASCII_MAX_NUM", 153),
                    limit(u"UI_SMS_NO_PUREASCII_MAX_NUM", 70), limit(u"UI_SMS_JILIAN_NO_PUREASCII_MAX_NUM", 67)};
}

// The number of parts the text needs by those limits (0 when it cannot be
// counted). `units` is room for the 7-bit units, kept by a load from one
// message to the next.
unsigned int CountParts(const WCHAR* text, const PartLimits& limits, std::vector<uint16_t>& units) {
  if (!text) return 0;
  size_t chars = 0;
  while (text[chars]) ++chars;
  if (chars == 0) return 1;
  try {
    if (units.size() < 2 * chars) units.resize(2 * chars);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // One walk: the 7-bit count stops at the first character outside the
  // alphabet, which makes the text a UCS-2 one.
  int count = 0;
  const int counted =
      TextMapperCountGsm7Units(units.data(), static_cast<int>(2 * chars), text, static_cast<int>(chars), &count);
  if (counted == 0) {
    const long gsmUnits = count;
    if (gsmUnits > limits.single7) return static_cast<unsigned int>((gsmUnits + limits.part7 - 1) / limits.part7);
    return 1;
  }
  if (counted != 2) return 0;
  // A text outside the 7-bit alphabet goes as UCS-2: one unit per 16-bit
  // character, as the messages window counts it.
  const long ucs2Units = static_cast<long>(chars);
  if (ucs2Units > limits.single16) return static_cast<unsigned int>((ucs2Units + limits.part16 - 1) / limits.part16);
  return 1;
}

// The request for the first piece of an SMS.
ReadRequest SmsReadRequest(UINT wireKind, UINT boxId, UINT index, _MEC_LOCATION location) {
  ReadRequest request;
  request.memory = msgwire::MemoryOf(location);
  request.boxId = boxId;
  request.index = index;
  request.offset = 0;
  request.chunkSize = kChunkBytes;
  request.kind = wireKind;
  return request;
}

// An SMS from the reply to its first piece; the pieces that follow are
// asked for through `more` (which may hold `first`).
_MEC_ERROR SmsFromReply(const _BK_RES_T& first, Exchange& more, ReadRequest& request, _MEC_MSG_MESSAGE* m,
                        _MEC_LOCATION location, const PartLimits& limits, std::vector<uint16_t>& units) {
  if (first.byResult != 1) {
    SMS_LOG(SMS_LOG_ERROR, "ResResult= %d", first.byResult);
    return MEC_ERROR_COMM_FAILURE;
  }
  const ReadReply reply = DecodedReply<ReadReply>(first);
  if (reply.status) return static_cast<_MEC_ERROR>(MecPhoneStatus(reply.status));
  if (!msgwire::IsMemory(reply.memory)) {
    SMS_LOG(SMS_LOG_ERROR, "mem_store = %u", reply.memory);
    return MEC_ERROR_COMM_FAILURE;
  }

  m->uIndex = reply.index;
  uint32_t box = reply.boxId;
  m->uBoxID = box == 15 ? 16 : box == 16 ? 15 : box;
  m->eType = TypeOfWireKind(reply.kind);
  m->eStatus = static_cast<int32_t>(reply.statusCode + 1);
  m->eLocation = location;
  ReadTimeAndAddress(reply, PayloadSizeOf(first), 999, m);

  uint32_t total = reply.total;
  if (total == 0) {
    SMS_LOG(SMS_LOG_ERROR, "total_size= %d", 0);
    return MEC_ERROR_COMM_FAILURE;
  }
  if (total > kMaxMessageDataBytes) {
    SMS_LOG(SMS_LOG_ERROR, "total_size= %u", total);
    return MEC_ERROR_COMM_FAILURE;
  }
  std::vector<uint8_t> data;
  _MEC_ERROR rc = ReadPieces(more, reply, request, total, msgwire::IsMemory, data);
  if (rc != MEC_ERROR_SUCCESS) return rc;

  // The data is 8-bit (UTF-8) text up to its first zero byte.
  const char* bytes = reinterpret_cast<const char*>(data.data());
  size_t length = std::find(data.begin(), data.end(), 0) - data.begin();
  size_t chars = 0;
  WCHAR* text = NewWideBuffer(bytes, length, length, &chars);
  if (!text) return MEC_ERROR_NOTHING_OBTAINED;
  std::free(m->pMsgData);
  m->pMsgData = text;
  m->uSizeofMsgData = static_cast<uint32_t>(chars);
  unsigned int parts = CountParts(text, limits, units);
  if (parts > 0) {
    m->uIsConcat = parts >= 2 ? 1 : 0;
    m->uConcatSum = parts;
  }
  return MEC_ERROR_SUCCESS;
}

}  // namespace

CBI_Sms_Diag_Base::CBI_Sms_Diag_Base() = default;

CBI_Sms_Diag_Base::~CBI_Sms_Diag_Base() = default;

// ---- the PC store

_MEC_ERROR CBI_Sms_Diag_Base::LoadMessagesFromPc() { return MEC_ERROR_SUCCESS; }

int CBI_Sms_Diag_Base::GetPcMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type,
                                         _MEC_MSG_STATUS status, _MEC_MSG_NUM countKind) {
  return OnStore([&](CBI_DBOP& db) { return db.GetMessageCount(boxType, boxId, type, status, MEC_LOCATION_PC, countKind); }, 0);
}
int CBI_Sms_Diag_Base::GetSimMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type,
                                          _MEC_MSG_STATUS status, _MEC_MSG_NUM countKind) {
  return OnStore([&](CBI_DBOP& db) { return db.GetMessageCount(boxType, boxId, type, status, MEC_LOCATION_SIM, countKind); }, 0);
}
int CBI_Sms_Diag_Base::GetSim2MessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type,
                                           _MEC_MSG_STATUS status, _MEC_MSG_NUM countKind) {
  return OnStore([&](CBI_DBOP& db) { return db.GetMessageCount(boxType, boxId, type, status, MEC_LOCATION_SIM2, countKind); }, 0);
}
int CBI_Sms_Diag_Base::GetMeMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type,
                                         _MEC_MSG_STATUS status, _MEC_MSG_NUM countKind) {
  return OnStore([&](CBI_DBOP& db) { return db.GetMessageCount(boxType, boxId, type, status, MEC_LOCATION_PHONE, countKind); }, 0);
}

// Every location's messages are read from the store; the record's location
// selects the rows.
#define STORE_CALL(call) return OnStore([&](CBI_DBOP& db) { return db.call; })

_MEC_ERROR CBI_Sms_Diag_Base::GetPcFirstMessage(_MEC_MSG_MESSAGE* m) { STORE_CALL(GetFirstMessage(m)); }
_MEC_ERROR CBI_Sms_Diag_Base::GetSimFirstMessage(_MEC_MSG_MESSAGE* m) { STORE_CALL(GetFirstMessage(m)); }
_MEC_ERROR CBI_Sms_Diag_Base::GetMeFirstMessage(_MEC_MSG_MESSAGE* m) { STORE_CALL(GetFirstMessage(m)); }
_MEC_ERROR CBI_Sms_Diag_Base::GetPcNextMessage(_MEC_MSG_MESSAGE* m) { STORE_CALL(GetNextMessage(m)); }
_MEC_ERROR CBI_Sms_Diag_Base::GetSimNextMessage(_MEC_MSG_MESSAGE* m) { STORE_CALL(GetNextMessage(m)); }
_MEC_ERROR CBI_Sms_Diag_Base::GetMeNextMessage(_MEC_MSG_MESSAGE* m) { STORE_CALL(GetNextMessage(m)); }

_MEC_ERROR CBI_Sms_Diag_Base::DeletePcMessage(UINT type, UINT boxId, UINT index) {
  return CBI_Sms_Base::DeletePcMessage(type, boxId, index);
}
_MEC_ERROR CBI_Sms_Diag_Base::DeleteAllPcMessages(UINT boxId, _MEC_MSG_TYPE type) {
  return CBI_Sms_Base::DeleteAllPcMessages(boxId, type);
}
_MEC_ERROR CBI_Sms_Diag_Base::SetPcMessageStatus(UINT type, UINT boxId, UINT index, int readFlag) {
  return CBI_Sms_Base::SetPcMessageStatus(type, boxId, index, readFlag);
}
_MEC_ERROR CBI_Sms_Diag_Base::SaveMessageToPc(_MEC_MSG_MESSAGE* m) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  // A message copied, moved or restored keeps its own time, also after its
  // original is gone; only one written on the PC, which has none yet, is
  // stamped now.
  if (!HasTime(m->time)) GetCurTime(&m->time);
  STORE_CALL(SaveMessage(m));
}
_MEC_ERROR CBI_Sms_Diag_Base::SetMessageToPc(_MEC_MSG_MESSAGE* m) { STORE_CALL(SetMessage(m)); }

_MEC_ERROR CBI_Sms_Diag_Base::GetPcFirstMessageBox(_MEC_MSG_BOX* b) {
  KeepPcBoxes();
  STORE_CALL(GetFirstMessageBox(b));
}
_MEC_ERROR CBI_Sms_Diag_Base::GetSimFirstMessageBox(_MEC_MSG_BOX* b) { STORE_CALL(GetFirstMessageBox(b)); }
_MEC_ERROR CBI_Sms_Diag_Base::GetMeFirstMessageBox(_MEC_MSG_BOX* b) { STORE_CALL(GetFirstMessageBox(b)); }
_MEC_ERROR CBI_Sms_Diag_Base::GetPcNextMessageBox(_MEC_MSG_BOX* b) { STORE_CALL(GetNextMessageBox(b)); }
_MEC_ERROR CBI_Sms_Diag_Base::GetSimNextMessageBox(_MEC_MSG_BOX* b) { STORE_CALL(GetNextMessageBox(b)); }
_MEC_ERROR CBI_Sms_Diag_Base::GetMeNextMessageBox(_MEC_MSG_BOX* b) { STORE_CALL(GetNextMessageBox(b)); }

_MEC_ERROR CBI_Sms_Diag_Base::SavePcMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Diag_Base::SaveSimMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Diag_Base::SaveMeMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Diag_Base::SetPcMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Diag_Base::SetSimMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Diag_Base::SetMeMessageBox(_MEC_MSG_BOX*) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Diag_Base::DeletePcMessageBox(UINT) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Diag_Base::DeleteSimMessageBox(UINT, _MEC_LOCATION) { return MEC_ERROR_NOT_SUPPORTED; }
_MEC_ERROR CBI_Sms_Diag_Base::DeleteMeMessageBox(UINT) { return MEC_ERROR_NOT_SUPPORTED; }

// ---- the phone's boxes

_MEC_ERROR CBI_Sms_Diag_Base::ReadPcFirstMessageBox(_MEC_MSG_BOX* b) { STORE_CALL(GetFirstMessageBox(b)); }
_MEC_ERROR CBI_Sms_Diag_Base::ReadPcNextMessageBox(_MEC_MSG_BOX* b) { STORE_CALL(GetNextMessageBox(b)); }

#undef STORE_CALL

_MEC_ERROR CBI_Sms_Diag_Base::ReadSimFirstMessageBox(_MEC_MSG_BOX* b) {
  m_nSimBoxSeq = 0;
  return ReadMessageBox_Seq(b, m_nSimBoxSeq, MEC_LOCATION_SIM);
}
_MEC_ERROR CBI_Sms_Diag_Base::ReadMeFirstMessageBox(_MEC_MSG_BOX* b) {
  m_nMeBoxSeq = 0;
  return ReadMessageBox_Seq(b, m_nMeBoxSeq, MEC_LOCATION_PHONE);
}
_MEC_ERROR CBI_Sms_Diag_Base::ReadSimNextMessageBox(_MEC_MSG_BOX* b) {
  return ReadMessageBox_Seq(b, ++m_nSimBoxSeq, MEC_LOCATION_SIM);
}
_MEC_ERROR CBI_Sms_Diag_Base::ReadMeNextMessageBox(_MEC_MSG_BOX* b) {
  return ReadMessageBox_Seq(b, ++m_nMeBoxSeq, MEC_LOCATION_PHONE);
}

namespace {

// A box from the phone's box-list reply (0x0E20): MEC_ERROR_COMM_FAILURE a
// refusal; MecPhoneStatus(n) the phone's status n; MEC_ERROR_NO_MORE_RECORDS
// no box at that sequence number.
_MEC_ERROR BoxOfReply(const _BK_RES_T& res, _MEC_LOCATION location, _MEC_MSG_BOX* box) {
  if (res.byResult != 1) return MEC_ERROR_COMM_FAILURE;
  const BoxReply reply = DecodedReply<BoxReply>(res);
  if (reply.status) return static_cast<_MEC_ERROR>(MecPhoneStatus(reply.status));
  if (reply.boxId == kNone) return MEC_ERROR_NO_MORE_RECORDS;
  box->uBoxID = reply.boxId;
  std::memset(box->szName, 0, sizeof box->szName);
  std::copy_n(reply.name.begin(), std::min(reply.name.size(), std::size(box->szName) - 1), box->szName);
  box->uSupportMsgType = reply.types;
  box->uSupportMsgStatus = reply.statuses;
  box->eLocation = location;
  box->eBoxType = static_cast<int32_t>(reply.boxType);
  box->nRootBoxID = -1;
  return MEC_ERROR_SUCCESS;
}

BoxRequest BoxRequestOf(int sequence, _MEC_LOCATION location) {
  BoxRequest request;
  request.memory = msgwire::MemoryOf(location);
  request.sequence = static_cast<uint32_t>(sequence);
  return request;
}

}  // namespace

_MEC_ERROR CBI_Sms_Diag_Base::ReadMessageBox_Seq(_MEC_MSG_BOX* box, int sequence, _MEC_LOCATION location) {
  if (!box) return MEC_ERROR_MISSING_ARGUMENT;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  _MEC_ERROR rc = SendMessageRequest(*x, BK_CMD_MSG_BOX_LIST, BoxRequestOf(sequence, location));
  if (rc != MEC_ERROR_SUCCESS) return rc;
  return BoxOfReply(x->reply, location, box);
}

namespace {

// The folders every store the suite files into shows, by box type. The PC's
// ids are fixed; in the phone memory a phone that lists no box of a type gets
// one under the id the suite files that type under (a phone keeps the copy of
// a message it sent in box 3 whether it lists that box or not).
struct StandardBox {
  int32_t type;
  uint8_t statuses;  // bit n: status n + 1
  const char16_t* name;
  UINT pcId;
  UINT phoneId;
};
constexpr StandardBox kStandardBoxes[] = {
    {MEC_MSG_BOX_INBOX, 0x03, u"Inbox", 57281, 0},
    {MEC_MSG_BOX_OUTBOX, 0x08, u"Outbox", 57282, 1},
    {MEC_MSG_BOX_DRAFTS, 0x10, u"Drafts", 57283, 2},
    {MEC_MSG_BOX_SENT, 0x04, u"Sent", 57284, 3},
};

_MEC_MSG_BOX BoxOf(const StandardBox& standard, UINT id, _MEC_LOCATION location) {
  _MEC_MSG_BOX box{};
  box.uBoxID = id;
  std::u16string_view name(standard.name);
  std::copy(name.begin(), name.end(), box.szName);
  box.uSupportMsgType = 0x03;
  box.uSupportMsgStatus = standard.statuses;
  box.eLocation = location;
  box.eBoxType = standard.type;
  box.nRootBoxID = -1;
  return box;
}

// The phone always lists its inbox; the outbox, drafts and sent box it does
// not list are added, each under its usual id or, when the phone uses that id
// for another box, the next id it does not use.
void AddUnlistedStandardBoxes(std::vector<_MEC_MSG_BOX>& boxes, UINT& sentBox, UINT& outbox) {
  auto used = [&](UINT id) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const _MEC_MSG_BOX& b) { return b.uBoxID == id; });
  };
  for (const StandardBox& standard : kStandardBoxes) {
    if (standard.type == MEC_MSG_BOX_INBOX) continue;
    auto listed = std::find_if(boxes.begin(), boxes.end(),
                               [&](const _MEC_MSG_BOX& b) { return b.eBoxType == standard.type; });
    UINT id = 0;
    if (listed != boxes.end()) {
      id = listed->uBoxID;
    } else {
      id = standard.phoneId;
      while (used(id) || id == kNone) ++id;
      boxes.push_back(BoxOf(standard, id, MEC_LOCATION_PHONE));
    }
    if (standard.type == MEC_MSG_BOX_SENT) sentBox = id;
    if (standard.type == MEC_MSG_BOX_OUTBOX) outbox = id;
  }
}

}  // namespace

void CBI_Sms_Diag_Base::KeepPcBoxes() {
  std::lock_guard<std::recursive_mutex> g(m_storeLock);
  if (!m_pDBOP) return;
  for (const StandardBox& standard : kStandardBoxes) {
    if (m_pDBOP->KeepMessageBox(BoxOf(standard, standard.pcId, MEC_LOCATION_PC)) != MEC_ERROR_SUCCESS)
      SMS_LOG(SMS_LOG_ERROR, "the PC folder %u could not be kept", standard.pcId);
  }
}

// The windows build a location's folders from the store's folder rows, so a
// load replaces them with the boxes the phone lists now, read whole here
// and written with the load's messages (PutLoadInPlace): a listing that
// breaks off leaves no half set. A phone or card that cannot list its boxes
// gets none, and its messages show on the location itself. The phone ends
// the list itself; one that never does is taken as a list that broke off,
// not followed for ever.
std::vector<_MEC_MSG_BOX> CBI_Sms_Diag_Base::ListBoxes(_MEC_LOCATION location, bool& stopped) {
  constexpr int kMaxBoxes = 256;
  stopped = false;
  std::vector<_MEC_MSG_BOX> boxes;
  // One box at a time through a window of one, so a phone that keeps its
  // answer holds the load no longer than a stop takes to come.
  auto cmd = std::make_unique<_BK_CMD_T>();
  CommandWindow window(1);
  _MEC_ERROR rc = window.Ready() ? MEC_ERROR_SUCCESS : MEC_ERROR_NOTHING_OBTAINED;
  for (int sequence = 0; rc == MEC_ERROR_SUCCESS && sequence <= kMaxBoxes; ++sequence) {
    rc = FillMessageRequest(*cmd, BK_CMD_MSG_BOX_LIST, BoxRequestOf(sequence, location))
             ? window.Send(cmd.get(), kCommandTimeoutMs)
             : MEC_ERROR_FAILURE;
    if (rc != MEC_ERROR_SUCCESS) break;
    while (!window.WaitForOldest(kStopAskedEveryMs)) {
      if (StopAsked(location)) {
        stopped = true;
        return {};
      }
    }
    const _BK_RES_T* reply = nullptr;
    rc = window.Collect(&reply);
    _MEC_MSG_BOX box{};
    if (rc == MEC_ERROR_SUCCESS) rc = BoxOfReply(*reply, location, &box);
    if (rc == MEC_ERROR_SUCCESS) boxes.push_back(box);
  }
  if (rc != MEC_ERROR_NO_MORE_RECORDS) {
    SMS_LOG(SMS_LOG_WARNING, "the boxes of location %d could not be listed: %d", location, rc);
    return {};
  }
  if (location == MEC_LOCATION_PHONE) {
    UINT sentBox = m_nPhoneSentBox, outbox = m_nPhoneOutbox;
    AddUnlistedStandardBoxes(boxes, sentBox, outbox);
    m_nPhoneSentBox = sentBox;
    m_nPhoneOutbox = outbox;
  }
  return boxes;
}

// The folders and the messages of the new copy take the old one's place in
// one transaction: a window never sees them half, nor the new messages in
// the old folders.
_MEC_ERROR CBI_Sms_Diag_Base::PutLoadInPlace(_MEC_LOCATION location, std::vector<_MEC_MSG_BOX>& boxes,
                                             long long mark) {
  std::lock_guard<std::recursive_mutex> g(m_storeLock);
  StoreWrites writes(*m_pDBOP, MEC_MODULE_MESSAGES);
  _MEC_ERROR rc = writes.Begun() ? m_pDBOP->DeleteAllMessageBox(location) : MEC_ERROR_DATABASE;
  for (_MEC_MSG_BOX& box : boxes) {
    if (rc == MEC_ERROR_SUCCESS) rc = m_pDBOP->SaveMessageBox(&box);
  }
  if (rc == MEC_ERROR_SUCCESS) rc = m_pDBOP->PutStagedMessages(location, mark);
  if (rc == MEC_ERROR_SUCCESS) rc = writes.Commit();
  if (rc != MEC_ERROR_SUCCESS) {
    SMS_LOG(SMS_LOG_ERROR, "the new copy of location %d could not take the old one's place: %d", location, rc);
    return MEC_ERROR_DATABASE;
  }
  return MEC_ERROR_SUCCESS;
}

// ---- reading one message

_MEC_ERROR CBI_Sms_Diag_Base::ReadSmsFromPc(UINT, UINT, UINT, _MEC_MSG_MESSAGE*) { return MEC_ERROR_SUCCESS; }
_MEC_ERROR CBI_Sms_Diag_Base::ReadSmsFromSim(UINT wireKind, UINT boxId, UINT index, _MEC_MSG_MESSAGE* m,
                                             _MEC_LOCATION location) {
  return ReadSmsFromPhone(wireKind, boxId, index, m, location);
}
_MEC_ERROR CBI_Sms_Diag_Base::ReadSmsFromMe(UINT wireKind, UINT boxId, UINT index, _MEC_MSG_MESSAGE* m) {
  return ReadSmsFromPhone(wireKind, boxId, index, m, MEC_LOCATION_PHONE);
}
_MEC_ERROR CBI_Sms_Diag_Base::ReadMmsFromPc(const wms_diag_umb_get_message_list_rsp_type*, _MEC_MSG_MESSAGE*) {
  return MEC_ERROR_SUCCESS;
}
_MEC_ERROR CBI_Sms_Diag_Base::ReadMmsFromSim(const wms_diag_umb_get_message_list_rsp_type* entry,
                                             _MEC_MSG_MESSAGE* m, _MEC_LOCATION location) {
  return ReadMmsFromPhone(entry, m, location);
}
_MEC_ERROR CBI_Sms_Diag_Base::ReadMmsFromMe(const wms_diag_umb_get_message_list_rsp_type* entry,
                                            _MEC_MSG_MESSAGE* m) {
  return ReadMmsFromPhone(entry, m, MEC_LOCATION_PHONE);
}

_MEC_ERROR CBI_Sms_Diag_Base::ReadSmsFromPhone(UINT wireKind, UINT boxId, UINT index, _MEC_MSG_MESSAGE* m,
                                               _MEC_LOCATION location) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  ReadRequest request = SmsReadRequest(wireKind, boxId, index, location);
  _MEC_ERROR rc = SendMessageRequest(*x, BK_CMD_MSG_READ, request);
  SMS_LOG(SMS_LOG_INFO, "SendCmdToBack = %d", rc);
  if (rc != MEC_ERROR_SUCCESS) {
    SMS_LOG(SMS_LOG_ERROR, "SendCmdToBack = %d", rc);
    return rc;
  }
  std::vector<uint16_t> units;
  return SmsFromReply(x->reply, *x, request, m, location, ReadPartLimits(), units);
}

_MEC_ERROR CBI_Sms_Diag_Base::ReadMmsFromPhone(const wms_diag_umb_get_message_list_rsp_type* entry,
                                               _MEC_MSG_MESSAGE* m, _MEC_LOCATION location) {
  if (!entry || !m) return MEC_ERROR_MISSING_ARGUMENT;
  const ListEntry listed = DecodePayload<ListEntry>(entry->bytes, sizeof entry->bytes);
  m->uBoxID = listed.boxId;
  m->uIndex = listed.index;
  m->eType = listed.kind == kKindMms ? MEC_MSG_MMS : MEC_MSG_PUSH;
  m->eStatus = static_cast<int32_t>(listed.statusCode + 1);
  m->eLocation = location;
  ReadTimeAndAddress(listed, sizeof entry->bytes, 59, m);
  std::free(m->pTitle);
  m->pTitle = nullptr;
  m->uSizeofMsgTitle = 0;
  size_t chars = 0;
  WCHAR* title = NewWideBuffer(listed.subject.data(), listed.subject.size(), kListSubjectBytes - 1, &chars);
  if (!title) return MEC_ERROR_NOTHING_OBTAINED;
  m->pTitle = title;
  m->uSizeofMsgTitle = static_cast<uint32_t>(chars);
  m->uIsConcat = 0;
  m->uConcatSum = 1;
  return MEC_ERROR_SUCCESS;
}

// ---- loading a SIM or the phone

_MEC_ERROR CBI_Sms_Diag_Base::LoadMessagesFromSim(_MEC_LOCATION location) {
  if (location != MEC_LOCATION_SIM && location != MEC_LOCATION_SIM2) return MEC_ERROR_NOT_SUPPORTED;
  return LoadFromPhone(location);
}

_MEC_ERROR CBI_Sms_Diag_Base::LoadMessagesFromMe() { return LoadFromPhone(MEC_LOCATION_PHONE); }

bool CBI_Sms_Diag_Base::StopAsked(_MEC_LOCATION location) {
  // While no record has been read the total is not known: index -1 of 0.
  bool cancel = false;
  if (m_pfnSmsDownLoading) m_pfnSmsDownLoading(location, -1, 0, cancel);
  else if (m_pfnSmsChatDownLoading) m_pfnSmsChatDownLoading(location, -1, 0, cancel);
  return cancel;
}

_MEC_ERROR CBI_Sms_Diag_Base::LoadFromPhone(_MEC_LOCATION location) {
  _MEC_ERROR rc = EnsureDatabase();
  if (rc != MEC_ERROR_SUCCESS) return rc;
  // One load of a location at a time, whatever window, object or process
  // asks: two would share the staging place, each taking the other's
  // messages in with its own. A load asked for meanwhile waits for the one
  // that runs, and its window may stop it while it waits.
  const std::u16string lockName = OnStore([&](CBI_DBOP& db) { return db.LoadLockName(location); }, std::u16string());
  HANDLE place = CreateMutexW(nullptr, FALSE, lockName.c_str());
  if (!place) {
    SMS_LOG(SMS_LOG_ERROR, "the staging place of location %d cannot be held", location);
    return MEC_ERROR_BUSY;
  }
  struct Held {
    HANDLE place;
    bool held = false;
    ~Held() {
      if (held) ReleaseMutex(place);
      CloseHandle(place);
    }
  } hold{place};
  constexpr DWORD kStopAskedEveryMs = 100;
  while (WaitForSingleObject(place, kStopAskedEveryMs) != WAIT_OBJECT_0) {
    if (StopAsked(location)) return MEC_ERROR_SUCCESS;
  }
  hold.held = true;
  // The load's messages wait where no reader looks until the whole list is
  // read: a load that breaks off (a refusal, a lost link, a list that never
  // ends, a stop) leaves the location's copy as it was, which the windows
  // and the next start show.
  const _MEC_LOCATION staged = CBI_DBOP::StagedMessages(location);
  long long mark = 0;
  {
    std::lock_guard<std::recursive_mutex> g(m_storeLock);
    // What a load of an earlier run left there (the program ended during
    // it) would be stored twice: nothing is read before it has gone.
    if (m_pDBOP->DeleteAllMessages(staged, MEC_MSG_TYPE_ALL) != MEC_ERROR_SUCCESS) {
      SMS_LOG(SMS_LOG_ERROR, "the staging place of location %d could not be emptied", location);
      return MEC_ERROR_DATABASE;
    }
    // The new copy replaces the rows there now; a row written while the load
    // runs (a message the phone reports meanwhile) is numbered after the
    // mark, and stays unless the new copy holds it too.
    if (m_pDBOP->MarkLoadBegin(location, mark) != MEC_ERROR_SUCCESS) return MEC_ERROR_DATABASE;
  }
  bool whole = false, stopped = false;
  std::vector<_MEC_MSG_BOX> boxes = ListBoxes(location, stopped);
  if (!stopped) {
    MirrorWriter writer(*m_pDBOP, m_storeLock, staged);
    rc = ReadIntoMirror(location, writer, whole);
  }
  if (rc == MEC_ERROR_SUCCESS && whole) rc = PutLoadInPlace(location, boxes, mark);
  // What a load that broke off had read goes, and its mark (once in place,
  // nothing is left).
  std::lock_guard<std::recursive_mutex> g(m_storeLock);
  if (m_pDBOP->DeleteAllMessages(staged, MEC_MSG_TYPE_ALL) != MEC_ERROR_SUCCESS)
    SMS_LOG(SMS_LOG_WARNING, "the staging place of location %d was not emptied", location);
  return rc;
}

_MEC_ERROR CBI_Sms_Diag_Base::ReadIntoMirror(_MEC_LOCATION location, MirrorWriter& writer, bool& whole) {
  whole = false;
  // The load's own: a load of another location may list at the same time.
  MessageList list;

  // The list's positions and the SMS reads go through a window of commands
  // in flight; the replies are taken in the order the commands went.
  auto x = NewExchange();
  auto cmd = std::make_unique<_BK_CMD_T>();
  CommandWindow window(kLoadWindow);
  if (!x || !window.Ready()) return MEC_ERROR_NOTHING_OBTAINED;
  // The window's progress, which may stop the load: the conversations
  // window's only while the messages window has none.
  auto progress = [this, location](int index, unsigned short total) {
    bool cancel = false;
    if (m_pfnSmsDownLoading) m_pfnSmsDownLoading(location, index, total, cancel);
    else if (m_pfnSmsChatDownLoading) m_pfnSmsChatDownLoading(location, index, total, cancel);
    return cancel;
  };
  // While the phone lists, a stop reaches the listing too.
  bool stopped = false;
  _MEC_ERROR rc = ListMessages(window, *cmd, location, list, [&] { return StopAsked(location); }, stopped);
  if (rc != MEC_ERROR_SUCCESS || stopped) return rc;

  const auto total = static_cast<unsigned short>(std::min<size_t>(list.size(), 0xFFFF));
  int counter = 0;
  uint64_t loadedText = 0;
  bool cancelled = false;
  // Read once per load, not per message.
  const PartLimits limits = ReadPartLimits();
  std::vector<uint16_t> units;
  // The SMS reads are sent ahead of the message being stored; an MMS header
  // comes from its list entry and needs no read.
  auto isSms = [location](uint32_t kind) {
    return location == MEC_LOCATION_PHONE ? kind != kKindMms && kind != kKindPushOther : kind != kKindMms;
  };
  // The fields of a list entry a read names.
  auto field = [](const wms_diag_umb_get_message_list_rsp_type& e, uint32_t ListEntry::*member) {
    return Get32(e.bytes, sizeof e.bytes, phonewire::OffsetOf(member));
  };
  auto nextRead = list.begin();
  _MEC_ERROR unsent = MEC_ERROR_SUCCESS;  // why the read at nextRead could not be sent
  auto readAhead = [&] {
    while (unsent == MEC_ERROR_SUCCESS && !window.Full() && nextRead != list.end()) {
      const uint32_t kind = field(*nextRead, &ListEntry::kind);
      if (isSms(kind)) {
        ReadRequest request = SmsReadRequest(kind, field(*nextRead, &ListEntry::boxId),
                                             field(*nextRead, &ListEntry::index), location);
        unsent = FillMessageRequest(*cmd, BK_CMD_MSG_READ, request) ? window.Send(cmd.get(), kCommandTimeoutMs)
                                                                    : MEC_ERROR_FAILURE;
        if (unsent != MEC_ERROR_SUCCESS) break;
      }
      ++nextRead;
    }
  };
  for (const auto& entry : list) {
    readAhead();
    std::unique_ptr<_MEC_MSG_MESSAGE> m = writer.NewRecord();
    if (!m) {
      rc = MEC_ERROR_NOTHING_OBTAINED;
      break;
    }
    const uint32_t kind = field(entry, &ListEntry::kind);
    _MEC_ERROR read;
    if (isSms(kind)) {
      // Its read is the oldest in the window, or the one that could not go.
      // A phone that keeps its answer holds the load no longer than a stop
      // takes to come.
      while (!cancelled && !window.WaitForOldest(kStopAskedEveryMs)) cancelled = StopAsked(location);
      if (cancelled) break;
      const _BK_RES_T* reply = nullptr;
      read = window.Outstanding() ? window.Collect(&reply) : unsent;
      ReadRequest request =
          SmsReadRequest(kind, field(entry, &ListEntry::boxId), field(entry, &ListEntry::index), location);
      if (read == MEC_ERROR_SUCCESS) read = SmsFromReply(*reply, *x, request, m.get(), location, limits, units);
    } else {
      read = location == MEC_LOCATION_PHONE ? ReadMmsFromMe(&entry, m.get()) : ReadMmsFromSim(&entry, m.get(), location);
    }
    cancelled = progress(counter, total);
    ++counter;
    loadedText += m->uSizeofMsgData;
    if (read == MEC_ERROR_SUCCESS && loadedText > kMaxLoadedTextUnits) read = MEC_ERROR_COMM_FAILURE;
    if (cancelled || read != MEC_ERROR_SUCCESS) {
      // The message in hand is not stored.
      ReleaseTexts(m.get());
      rc = cancelled ? MEC_ERROR_SUCCESS : read;
      break;
    }
    if (!writer.Push(std::move(m))) break;
  }
  // The load ends when what it read is in the store; a store that failed
  // ends it with its own code.
  const _MEC_ERROR stored = writer.Finish();
  if (rc == MEC_ERROR_SUCCESS) rc = stored;
  whole = rc == MEC_ERROR_SUCCESS && !cancelled;
  return rc;
}

// ---- parts of an SMS text

unsigned int CBI_Sms_Diag_Base::GetConcatSmsCount(const WCHAR* text) {
  std::vector<uint16_t> units;
  return CountParts(text, ReadPartLimits(), units);
}
