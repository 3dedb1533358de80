// CBI_Sms_Diag_Base: new messages and calls the phone reports, and the
// content of an MMS fetched into a file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "device/services/sms/CBI_Sms.h"
#include "device/services/sms/SmsLog.h"
#include "device/services/sms/SmsWire.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"

using namespace smsservice;
using namespace msgwire;

// ---- new messages and calls

_MEC_ERROR CBI_Sms_Diag_Base::ProcessNewMessage(const void* notice) {
  if (!notice) return MEC_ERROR_MISSING_ARGUMENT;
  std::unique_ptr<_BK_RES_T> res(new (std::nothrow) _BK_RES_T);
  if (!res) return MEC_ERROR_NOTHING_OBTAINED;
  std::memcpy(res.get(), notice, sizeof(_BK_RES_T));
  // The count is cut as a reply's is: no more than the record holds.
  if (res->uDataLen > BK_RES_DATA_MAX) res->uDataLen = static_cast<uint16_t>(BK_RES_DATA_MAX);
  const uint8_t* p = res->byData;
  const size_t n = res->uDataLen;
  MessageRecord m;
  if (!m) return MEC_ERROR_NOTHING_OBTAINED;
  SMS_LOG(SMS_LOG_INFO, "tAtRes.Result= %d", res->byResult);
  if (res->byResult != 1) {
    SMS_LOG(SMS_LOG_ERROR, "Read SMS ERROR, eResult=%d", MEC_ERROR_NOT_SUPPORTED);
    return MEC_ERROR_NOT_SUPPORTED;
  }
  const NewMessageNotice said = DecodePayload<NewMessageNotice>(p, n);
  if (said.error) {
    SMS_LOG(SMS_LOG_ERROR, "rspPara.err_code= %d", said.error);
    return static_cast<_MEC_ERROR>(MecPhoneStatus(said.error));
  }
  const uint32_t memory = said.memory;
  const uint32_t kind = said.kind;
  const uint32_t box = said.boxId;
  const uint32_t index = said.index;
  if (box == kNone && m_pfnSmsArriveNew) {
    SMS_LOG(SMS_LOG_INFO, "SmsArriveNewSms To UI...");
    m->uBoxID = kNone;
    m_pfnSmsArriveNew(m.get());
    return MEC_ERROR_SUCCESS;
  }
  _MEC_ERROR rc;
  if (kind != kKindMms) {
    switch (memory) {
      case kMemorySim: rc = ReadSmsFromSim(kind, box, index, m.get(), MEC_LOCATION_SIM); break;
      case kMemorySim2: rc = ReadSmsFromSim(kind, box, index, m.get(), MEC_LOCATION_SIM2); break;
      case kMemoryPhone: rc = ReadSmsFromMe(kind, box, index, m.get()); break;
      default:
        SMS_LOG(SMS_LOG_ERROR, "MEC_ERROR_COMM_FAILURE!");
        return MEC_ERROR_COMM_FAILURE;
    }
  } else {
    // The subject within its field, whatever the notice holds after it.
    rc = ReadMmsFromMeOrSim(box, index, memory, said.subject.c_str(), m.get());
  }
  if (rc != MEC_ERROR_SUCCESS) {
    SMS_LOG(SMS_LOG_ERROR, "Read SMS ERROR, eResult=%d", rc);
    return rc;
  }
  // A message the copy holds already (a notice told again, or an index the
  // phone freed and gave to a new message) takes its row's place, as every
  // other save of a phone or SIM message does: the copy holds it once.
  _MEC_ERROR stored = OnStore([&](CBI_DBOP& db) {
    StoreWrites writes(db, MEC_MODULE_MESSAGES);
    if (!writes.Begun()) return MEC_ERROR_DATABASE;
    _MEC_ERROR rc = db.DeleteMessage(static_cast<_MEC_MSG_TYPE>(m->eType), m->uIndex,
                                     static_cast<_MEC_LOCATION>(m->eLocation));
    if (rc == MEC_ERROR_SUCCESS) rc = db.SaveMessage(m.get());
    if (rc == MEC_ERROR_SUCCESS) rc = writes.Commit();
    return rc;
  });
  SMS_LOG(SMS_LOG_INFO, "Save to DataBase, eResult=%d", stored);
  if (m_pfnSmsArriveNew) {
    SMS_LOG(SMS_LOG_INFO, "SmsArriveNewSms To UI...");
    m_pfnSmsArriveNew(m.get());
  }
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Sms_Diag_Base::ProcessNewPhone(const void*) {
  if (m_pfnPhoneArriveNew) m_pfnPhoneArriveNew();
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Sms_Diag_Base::ReadMmsFromMeOrSim(UINT boxId, UINT index, UINT memory, const char* subject,
                                                 _MEC_MSG_MESSAGE* m) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  // Only a memory the phone has gives the message a location.
  if (!msgwire::IsMemory(memory)) return MEC_ERROR_COMM_FAILURE;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  ReadRequest request;
  request.memory = memory;
  request.boxId = boxId;
  request.index = index;
  request.chunkSize = kChunkBytes;
  request.kind = kKindMms;
  _MEC_ERROR rc = SendMessageRequest(*x, BK_CMD_MSG_READ, request);
  if (rc != MEC_ERROR_SUCCESS) return rc;
  if (!x->Succeeded()) return MEC_ERROR_COMM_FAILURE;
  const ReadReply reply = x->Decoded<ReadReply>();
  if (reply.status) return static_cast<_MEC_ERROR>(MecPhoneStatus(reply.status));
  if (!msgwire::IsMemory(reply.memory)) return MEC_ERROR_COMM_FAILURE;
  m->uIndex = reply.index;
  m->uBoxID = reply.boxId;
  m->eType = TypeOfWireKind(reply.kind);
  m->eStatus = static_cast<int32_t>(reply.statusCode + 1);
  m->eLocation = memory == kMemoryPhone ? MEC_LOCATION_PHONE : memory == kMemorySim ? MEC_LOCATION_SIM : MEC_LOCATION_SIM2;
  ReadTimeAndAddress(reply, x->PayloadSize(), 999, m);
  size_t chars = 0;
  WCHAR* title =
      NewWideBuffer(subject, subject ? std::strlen(subject) : 0, NewMessageNotice::kSubjectBytes, &chars);
  if (!title) return MEC_ERROR_NOTHING_OBTAINED;
  std::free(m->pTitle);
  m->pTitle = title;
  m->uSizeofMsgTitle = static_cast<uint32_t>(chars);
  return MEC_ERROR_SUCCESS;
}

// ---- MMS content

std::string MmsDataFolder() { return velmar::PrivateSubfolder(velmar::UserDataFolder(), "MMSData"); }

namespace {

// "%4d-%d%d-%d%d-%d%d-%d%d-%d%d-%d.mms" of the local time, the last number
// counting up while a name is taken.
std::string MmsFileName(const SYSTEMTIME& t, int n) {
  char name[64];
  std::snprintf(name, sizeof name, "%4d-%d%d-%d%d-%d%d-%d%d-%d%d-%d.mms", t.wYear, t.wMonth / 10, t.wMonth % 10,
                t.wDay / 10, t.wDay % 10, t.wHour / 10, t.wHour % 10, t.wMinute / 10, t.wMinute % 10, t.wSecond / 10,
                t.wSecond % 10, n);
  return name;
}

}  // namespace

_MEC_ERROR CBI_Sms_Diag_Base::GetMMSContent(_MEC_MSG_MESSAGE* m) {
  if (!m) return MEC_ERROR_MISSING_ARGUMENT;
  auto x = NewExchange();
  if (!x) return MEC_ERROR_NOTHING_OBTAINED;
  ReadRequest request;
  request.memory = kMemoryPhone;
  request.boxId = m->uBoxID;
  request.index = m->uIndex;
  request.chunkSize = kChunkBytes;
  request.kind = kKindMms;
  if (SendMessageRequest(*x, BK_CMD_MSG_READ, request) != MEC_ERROR_SUCCESS || !x->Succeeded())
    return MEC_ERROR_COMM_FAILURE;
  const ReadReply reply = x->Decoded<ReadReply>();
  // A file fetched before: only its size is brought up to date.
  if (m->pMsgData && m->pMsgData[0]) {
    m->uSizeofMsgData = reply.total;
    return MEC_ERROR_SUCCESS;
  }
  if (reply.status) return static_cast<_MEC_ERROR>(MecPhoneStatus(reply.status));
  uint32_t total = reply.total;
  if (total > kMaxMmsDataBytes) {
    SMS_LOG(SMS_LOG_ERROR, "total_size= %u", total);
    return MEC_ERROR_COMM_FAILURE;
  }
  std::vector<uint8_t> body;
  _MEC_ERROR rc =
      ReadPieces(*x, reply, request, total, [](uint32_t memory) { return memory == kMemoryPhone; }, body);
  if (rc != MEC_ERROR_SUCCESS) return rc;

  // A file of its own, whole or not at all: two fetches in one second get
  // two names, and none replaces a file fetched before.
  const std::string folder = MmsDataFolder();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::string path;
  path = velmar::WriteNewFile(folder, [&now](int n) { return MmsFileName(now, n); }, body.data(), body.size());
  if (path.empty()) {
    SMS_LOG(SMS_LOG_ERROR, "no MMS file could be written in %s", folder.c_str());
    return static_cast<_MEC_ERROR>(MEC_ERROR_ATTACHMENT_OPEN);
  }
  std::u16string wide = velmar::Utf8ToUtf16(path);
  auto* text = static_cast<WCHAR*>(std::calloc(wide.size() + 1, sizeof(WCHAR)));
  if (!text) return MEC_ERROR_NOTHING_OBTAINED;
  std::memcpy(text, wide.data(), wide.size() * sizeof(WCHAR));
  std::free(m->pMsgData);
  m->pMsgData = text;
  m->uSizeofMsgData = static_cast<uint32_t>(body.size());
  return MEC_ERROR_SUCCESS;
}
