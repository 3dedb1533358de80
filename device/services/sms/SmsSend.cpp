// CBI_Sms_Diag_Base: sending, saving to the phone or a SIM, read status and
// deletes on the phone, each followed by the same change in the mirror.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "device/services/sms/CBI_Sms.h"
#include "device/services/sms/SmsLog.h"
#include "device/services/sms/SmsWire.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/textmapper/TextMapper.h"

using namespace smsservice;
using namespace msgwire;

namespace {

constexpr int kChunkTimeoutMs = 25000;
constexpr int kLastChunkTimeoutMs = 120000;
constexpr int kSaveTimeoutMs = 60000;
// The PC store's sent box, outbox and drafts.
constexpr UINT kPcSentBox = 57284;
constexpr UINT kPcOutbox = 57282;
constexpr UINT kPcDrafts = 57283;

uint32_t WireKindOfType(int32_t type) {
  switch (type) {
    case MEC_MSG_SMS: return kKindSms;
    case MEC_MSG_MMS: return kKindMms;
    case MEC_MSG_VCARD: return kKindVcard;
    case MEC_MSG_VCALENDAR: return kKindVcalendar;
    default: return kKindSms;
  }
}

// Memory code of a location as the save, the status change and the box
// delete give it: the phone's for a location that is no store of the phone.
uint32_t SaveMemory(int location) { return MemoryOf(location, kMemoryPhone); }

size_t WideLength(const WCHAR* text, size_t max) {
  size_t n = 0;
  while (text && n < max && text[n]) ++n;
  return n;
}

// What one write (send or save) carries: the request's fields but the
// pieces, and the data.
struct Outgoing {
  WriteRequest request;
  std::string data;
};

// The address as UTF-8 into the request. A text whose UTF-8 form does not fit
// the 60-byte field is refused (MEC_ERROR_FAILURE) rather than sent cut,
// which could end inside a number and reach someone else.
_MEC_ERROR PutAddress(Outgoing& out, const WCHAR* address, size_t chars) {
  if (chars == 0) return MEC_ERROR_SUCCESS;
  std::string utf8 = velmar::Utf16ToUtf8(std::u16string_view(address, chars));
  if (utf8.size() > kAddressBytes) {
    SMS_LOG(SMS_LOG_ERROR, "the receivers take %zu bytes, the field %zu", utf8.size(), kAddressBytes);
    return MEC_ERROR_FAILURE;
  }
  out.request.addressLength = static_cast<uint16_t>(utf8.size());
  out.request.address = std::move(utf8);
  return MEC_ERROR_SUCCESS;
}

// The message's data and, for an MMS, its subject. MEC_ERROR_ATTACHMENT_OPEN
// when the MMS file cannot be read from its offset.
_MEC_ERROR PutData(Outgoing& out, const _MEC_MSG_MESSAGE& m) {
  if (m.eType == MEC_MSG_MMS) {
    if (m.pTitle) {
      char subject[WriteRequest::kSubjectBytes] = {};
      TextMapperWideToUtf8(m.pTitle, static_cast<uint16_t>(WideLength(m.pTitle, 0xFFFF)), subject, sizeof subject);
      out.request.subject.assign(subject, strnlen(subject, sizeof subject));
    }
    out.request.dataKind = WriteRequest::kDataMmsFile;
    if (m.uSizeofMsgData == 0) return MEC_ERROR_SUCCESS;
    std::string path = m.pMsgData ? velmar::Utf16ToUtf8(std::u16string_view(m.pMsgData, WideLength(m.pMsgData, 4096)))
                                  : std::string();
    std::FILE* f = path.empty() ? nullptr : velmar::OpenRegularFileForRead(path);
    if (!f) {
      SMS_LOG(SMS_LOG_ERROR, "the MMS file cannot be opened");
      return static_cast<_MEC_ERROR>(MEC_ERROR_ATTACHMENT_OPEN);
    }
    std::string bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // An offset beyond the file's end leaves nothing that is this message.
    if (failed || m.uMmsOffset > bytes.size()) {
      SMS_LOG(SMS_LOG_ERROR, "the MMS file holds %zu bytes, its message starts at %u", bytes.size(), m.uMmsOffset);
      return static_cast<_MEC_ERROR>(MEC_ERROR_ATTACHMENT_OPEN);
    }
    out.data = bytes.substr(m.uMmsOffset);
    return MEC_ERROR_SUCCESS;
  }
  out.request.dataKind = WriteRequest::kDataUtf8Text;
  if (m.pMsgData) out.data = velmar::Utf16ToUtf8(std::u16string_view(m.pMsgData, WideLength(m.pMsgData, SIZE_MAX)));
  return MEC_ERROR_SUCCESS;
}

// The pieces of one write, in order; `onReply` sees each acknowledged
// piece's reply and decides whether the next one goes. The transport's code
// of a piece that did not go or got no answer, else MEC_ERROR_SUCCESS with
// `x` holding the last reply. `lastWritten` (may be null) tells whether the
// last piece went out on the link.
template <class OnReply>
_MEC_ERROR SendPieces(Exchange& x, Outgoing& out, int (*timeoutFor)(bool last), OnReply onReply,
                      bool* lastWritten = nullptr) {
  if (lastWritten) *lastWritten = false;
  const uint32_t total = static_cast<uint32_t>(out.data.size());
  out.request.total = total;
  uint32_t offset = 0;
  while (true) {
    uint32_t remaining = total - offset;
    uint32_t length = remaining < kChunkBytes ? remaining : static_cast<uint32_t>(kChunkBytes);
    bool last = remaining <= kChunkBytes;
    out.request.more = last ? 0 : 1;
    out.request.offset = offset;
    out.request.chunkLength = length;
    out.request.piece.assign(out.data, offset, length);
    bool written = false;
    _MEC_ERROR rc = SendMessageRequest(x, BK_CMD_MSG_WRITE, out.request, timeoutFor(last), &written);
    if (last && lastWritten) *lastWritten = written;
    if (rc != MEC_ERROR_SUCCESS) return rc;
    if (!onReply(last)) return MEC_ERROR_SUCCESS;
    if (last) return MEC_ERROR_SUCCESS;
    offset += length;
    std::this_thread::yield();
  }
}

// A time whose fields a clock shows: a date of the calendar (no 31
// February), hours, minutes and seconds within their ranges.
bool IsCalendarTime(const _MEC_DATE_TIME& t) {
  return phonewire::IsCalendarTime(Time{{t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond}});
}

void TimeFromReply(const Exchange& x, _MEC_DATE_TIME& t) {
  const Time time = x.Decoded<WriteReply>().time;
  const uint16_t* f = time.f;
  t.uYear = f[0];
  t.uMonth = f[1];
  t.uDay = f[2];
  t.uHour = f[3];
  t.uMinute = f[4];
  t.uSecond = f[5];
}

}  // namespace

// ---- routing to the phone

_MEC_ERROR CBI_Sms_Diag_Base::SendPcMessage(_MEC_MSG_MESSAGE* m) { return SendMessageSMS(m, MEC_LOCATION_PC); }
_MEC_ERROR CBI_Sms_Diag_Base::SendSimMessage(_MEC_MSG_MESSAGE* m) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  m->eLocation = MEC_LOCATION_PHONE;
  return SendMessageSMS(m, MEC_LOCATION_PHONE);
}
_MEC_ERROR CBI_Sms_Diag_Base::SendMeMessage(_MEC_MSG_MESSAGE* m) { return SendMessageSMS(m, MEC_LOCATION_PHONE); }

_MEC_ERROR CBI_Sms_Diag_Base::SaveMessageToSim(_MEC_MSG_MESSAGE* m) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  return SaveMessageToPhone(m, static_cast<_MEC_LOCATION>(m->eLocation), true);
}
_MEC_ERROR CBI_Sms_Diag_Base::SaveMessageToMe(_MEC_MSG_MESSAGE* m) { return SaveMessageToPhone(m, MEC_LOCATION_PHONE, true); }
_MEC_ERROR CBI_Sms_Diag_Base::SetMessageToSim(_MEC_MSG_MESSAGE* m) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  return SaveMessageToPhone(m, static_cast<_MEC_LOCATION>(m->eLocation), false);
}
_MEC_ERROR CBI_Sms_Diag_Base::SetMessageToMe(_MEC_MSG_MESSAGE* m) { return SaveMessageToPhone(m, MEC_LOCATION_PHONE, false); }

_MEC_ERROR CBI_Sms_Diag_Base::SetSimMessageStatus(UINT type, UINT boxId, UINT index, int readFlag,
                                                  _MEC_LOCATION location) {
  return SetMessageStatusRead(type, boxId, index, readFlag, location);
}
_MEC_ERROR CBI_Sms_Diag_Base::SetMeMessageStatus(UINT type, UINT boxId, UINT index, int readFlag) {
  return SetMessageStatusRead(type, boxId, index, readFlag, MEC_LOCATION_PHONE);
}
_MEC_ERROR CBI_Sms_Diag_Base::DeleteSimMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location) {
  return DeleteMessage(type, boxId, index, location);
}
_MEC_ERROR CBI_Sms_Diag_Base::DeleteMeMessage(UINT type, UINT boxId, UINT index) {
  return DeleteMessage(type, boxId, index, MEC_LOCATION_PHONE);
}
_MEC_ERROR CBI_Sms_Diag_Base::DeleteAllSimMessages(UINT boxId, _MEC_MSG_TYPE type, _MEC_LOCATION location) {
  return DeleteAllMessages(boxId, location, type);
}
_MEC_ERROR CBI_Sms_Diag_Base::DeleteAllMeMessages(UINT boxId, _MEC_MSG_TYPE type) {
  return DeleteAllMessages(boxId, MEC_LOCATION_PHONE, type);
}

// ---- sending

_MEC_ERROR CBI_Sms_Diag_Base::SendMessageSMS(_MEC_MSG_MESSAGE* m, _MEC_LOCATION location) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  Outgoing out;
  WriteRequest& r = out.request;
  r.memory = m->eSendKind == 1                ? kMemorySim
             : m->eSendKind == 2              ? kMemorySim2
             : location == MEC_LOCATION_PC    ? kMemoryPcSend
                                              : kMemoryPhone;
  r.boxId = m->uBoxID;
  r.index = m->uIndex;
  r.statusCode = 2;
  r.kind = WireKindOfType(m->eType);

  size_t chars = WideLength(m->szToNumber, std::size(m->szToNumber));
  if (chars == 0) return static_cast<_MEC_ERROR>(MEC_ERROR_NO_RECIPIENT);
  _MEC_ERROR rc = PutAddress(out, m->szToNumber, chars);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  rc = PutData(out, *m);
  if (rc != MEC_ERROR_SUCCESS) return rc;

  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  bool replied = false, refused = false, lastWritten = false;
  rc = SendPieces(*x, out, [](bool last) { return last ? kLastChunkTimeoutMs : kChunkTimeoutMs; }, [&](bool) {
    replied = true;
    if (!x->Succeeded()) {
      refused = true;
      return false;
    }
    const WriteReply reply = x->Decoded<WriteReply>();
    if (location != MEC_LOCATION_PC) m->uIndex = reply.index;
    if (reply.status != 0) {
      refused = true;
      return false;
    }
    return true;
  }, &lastWritten);
  if (rc == MEC_ERROR_SUCCESS && refused) rc = static_cast<_MEC_ERROR>(MEC_ERROR_SEND_FAILED);
  // The whole message went out and the phone's answer was lost with the
  // link (or did not come in time): the phone may well have sent it. That
  // is no refusal, so it is not filed as unsent, which a user would send
  // again; nor as sent, which it may not be. It is kept as a draft of the
  // PC (nothing sends a draft by itself, and a load of the phone never
  // takes it away), and the caller tells the user to look in the phone's
  // sent box before sending it again.
  if (rc == MEC_ERROR_COMM_FAILURE && lastWritten) rc = MEC_ERROR_SEND_NOT_KNOWN;
  if (rc != MEC_ERROR_SUCCESS) SMS_LOG(SMS_LOG_ERROR, "the send ended with %d", rc);
  if (rc == MEC_ERROR_SEND_NOT_KNOWN) {
    m->eStatus = MEC_MSG_DRAFT;
    m->eLocation = MEC_LOCATION_PC;
    m->uBoxID = kPcDrafts;
    GetCurTime(&m->time);
    OnStore([&](CBI_DBOP& db) { return db.SaveMessage(m); });
    return rc;
  }

  bool sent = rc == MEC_ERROR_SUCCESS;
  m->eStatus = sent ? MEC_MSG_SENT : MEC_MSG_UNSENT;
  // A phone keeps a copy of what it sends from its store, and nothing of
  // what it does not send: a message it did not send is kept in the PC's
  // outbox, where a load of the phone never takes it away.
  if (!sent) m->eLocation = MEC_LOCATION_PC;
  m->uBoxID = !sent ? kPcOutbox : location == MEC_LOCATION_PC ? kPcSentBox : m_nPhoneSentBox.load();
  if (replied && x->Succeeded()) TimeFromReply(*x, m->time);
  else m->time = _MEC_DATE_TIME{};
  if (m->eLocation != MEC_LOCATION_PC) {
    OnStore([&](CBI_DBOP& db) { return db.SaveMessage(m); });
    return rc;
  }
  // The PC's copy shows the PC's time of the send. It also keeps the
  // phone's own stamp of it, the one the phone's copy carries, by which the
  // two are told one message however the two clocks stand or move: no
  // distance between the clocks measured at another time says it as well.
  const _MEC_DATE_TIME phoneTime = m->time;
  const bool stamped = sent && IsCalendarTime(phoneTime);
  GetCurTime(&m->time);
  OnStore([&](CBI_DBOP& db) { return db.SaveSentMessage(m, stamped ? &phoneTime : nullptr); });
  return rc;
}

// ---- saving to the phone or a SIM

_MEC_ERROR CBI_Sms_Diag_Base::SaveMessageToPhone(_MEC_MSG_MESSAGE* m, _MEC_LOCATION location, bool isNew) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  const int32_t oldType = m->eType;
  const UINT oldIndex = m->uIndex;
  Outgoing out;
  WriteRequest& r = out.request;
  r.save = 1;
  r.replace = isNew ? 0 : 1;
  r.memory = SaveMemory(location);
  r.boxId = m->uBoxID;
  r.index = m->uIndex;
  r.statusCode = static_cast<uint32_t>(m->eStatus - 1);
  r.kind = WireKindOfType(m->eType);
  // A draft keeps its own time too (a restored or copied one the time it
  // was saved at); only a record without one gets the phone's.
  r.time = Time{{m->time.uYear, m->time.uMonth, m->time.uDay, m->time.uHour, m->time.uMinute, m->time.uSecond}};
  size_t to = WideLength(m->szToNumber, std::size(m->szToNumber));
  size_t from = WideLength(m->szFromNumber, std::size(m->szFromNumber));
  _MEC_ERROR rc = to ? PutAddress(out, m->szToNumber, to) : PutAddress(out, m->szFromNumber, from);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  rc = PutData(out, *m);
  if (rc != MEC_ERROR_SUCCESS) return rc;

  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  _MEC_ERROR refusal = MEC_ERROR_SUCCESS;
  UINT index = m->uIndex;
  rc = SendPieces(*x, out, [](bool) { return kSaveTimeoutMs; }, [&](bool) {
    if (!x->Succeeded()) {
      refusal = MEC_ERROR_COMM_FAILURE;
      return false;
    }
    const WriteReply reply = x->Decoded<WriteReply>();
    if (reply.status) {
      refusal = static_cast<_MEC_ERROR>(MecPhoneStatus(reply.status));
      return false;
    }
    index = reply.index;
    return true;
  });
  if (rc == MEC_ERROR_SUCCESS) rc = refusal;
  if (rc != MEC_ERROR_SUCCESS) {
    SMS_LOG(SMS_LOG_ERROR, "the save ended with %d", rc);
    return rc;
  }
  if (!isNew) OnStore([&](CBI_DBOP& db) { return db.DeleteMessage(static_cast<_MEC_MSG_TYPE>(oldType), oldIndex, location); });
  m->uIndex = index;
  m->uBoxID = x->Decoded<WriteReply>().boxId;
  TimeFromReply(*x, m->time);
  if (m->eLocation == MEC_LOCATION_PC) GetCurTime(&m->time);
  OnStore([&](CBI_DBOP& db) { return db.SaveMessage(m); });
  return MEC_ERROR_SUCCESS;
}

// ---- read status and deletes

namespace {

// One of the small commands whose reply is a status: MEC_ERROR_SUCCESS, the
// transport's code, MEC_ERROR_COMM_FAILURE when refused or too short to hold
// its status (an empty reply is no "done"), MecPhoneStatus(n) for the
// phone's status n.
template <class Reply, class Request>
_MEC_ERROR SmallCommand(uint16_t id, const Request& request) {
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  _MEC_ERROR rc = SendMessageRequest(*x, id, request);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (!x->Succeeded() || x->PayloadSize() < phonewire::EndOf(&Reply::status)) return MEC_ERROR_COMM_FAILURE;
  if (uint16_t status = x->Decoded<Reply>().status) return static_cast<_MEC_ERROR>(MecPhoneStatus(status));
  return MEC_ERROR_SUCCESS;
}

}  // namespace

_MEC_ERROR CBI_Sms_Diag_Base::SetMessageStatusRead(UINT type, UINT boxId, UINT index, int readFlag,
                                                   _MEC_LOCATION location) {
  StatusRequest request;
  request.memory = SaveMemory(location);
  request.boxId = boxId;
  request.index = index;
  request.unread = readFlag ? 0 : 1;
  request.sms = type == MEC_MSG_SMS ? 1 : 0;
  _MEC_ERROR rc = SmallCommand<StatusReply>(BK_CMD_MSG_STATUS, request);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  OnStore([&](CBI_DBOP& db) {
    return db.SetMessageStatus(static_cast<_MEC_MSG_TYPE>(type), boxId, index, readFlag, location);
  });
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Sms_Diag_Base::DeleteMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location) {
  DeleteRequest request;
  // A location that is no store of the phone deletes from the SIM card.
  request.memory = MemoryOf(location, kMemorySim);
  request.boxId = boxId;
  request.index = index;
  request.sms = type == MEC_MSG_SMS ? 1 : 0;
  _MEC_ERROR rc = SmallCommand<DeleteReply>(BK_CMD_MSG_DELETE, request);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  OnStore([&](CBI_DBOP& db) { return db.DeleteMessage(static_cast<_MEC_MSG_TYPE>(type), index, location); });
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Sms_Diag_Base::DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type) {
  // The phone deletes all, its SMS or its MMS; for any other type it would
  // delete messages the mirror keeps, so nothing is asked.
  uint32_t selector;
  switch (type) {
    case MEC_MSG_TYPE_ALL: selector = 2; break;
    case MEC_MSG_SMS: selector = 1; break;
    case MEC_MSG_MMS: selector = 0; break;
    default: return MEC_ERROR_NOT_SUPPORTED;
  }
  DeleteBoxRequest request;
  request.memory = SaveMemory(location);
  request.boxId = boxId;
  request.selector = selector;
  _MEC_ERROR rc = SmallCommand<DeleteReply>(BK_CMD_MSG_DELETE_BOX, request);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  OnStore([&](CBI_DBOP& db) {
    return boxId == kNone ? db.DeleteAllMessages(location, type) : db.DeleteAllMessages(boxId, location, type);
  });
  return MEC_ERROR_SUCCESS;
}
