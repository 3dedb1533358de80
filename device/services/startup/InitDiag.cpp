// A diagnostic-port phone must answer before its link counts.
#include <algorithm>
#include <memory>

#include "device/protocol/DiagWire.h"
#include "device/services/startup/CBI_Init.h"
#include "device/services/startup/InitLog.h"
#include "device/services/transport/PhoneTransport.h"

namespace {

constexpr int kModelQueryTimeoutMs = 3000;

}  // namespace

CBI_Init_Diag_Base::CBI_Init_Diag_Base() = default;
CBI_Init_Diag_Base::~CBI_Init_Diag_Base() = default;

_MEC_ERROR CBI_Init_Diag_Base::CreatConnect() {
  auto cmd = std::make_unique<_BK_CMD_T>();
  auto reply = std::make_unique<_BK_RES_T>();
  cmd->uKind = BK_KIND_DIAG;
  cmd->byDest = BK_DEST_PHONE;
  cmd->byClass = BK_CLASS_COMMAND;
  cmd->uCmdId = BK_CMD_MODEL_QUERY;
  cmd->uDataLen = diagwire::EmptyRequest::kSize;
  _MEC_ERROR rc = SendCmdToBack(cmd.get(), reply.get(), kModelQueryTimeoutMs, true);
  if (rc != MEC_ERROR_SUCCESS) {
    INIT_LOG(INIT_LOG_ERROR, "model query: %d", rc);
    return rc;
  }
  const size_t len = std::min<size_t>(reply->uDataLen, BK_RES_DATA_MAX);
  const bool answered = len >= diagwire::TextReply::kSize &&
                        diagwire::DecodePayload<diagwire::TextReply>(reply->byData, len).status == 0;
  if (reply->byResult != 1 || !answered) {
    INIT_LOG(INIT_LOG_ERROR, "the phone refused the model query (flag %d)", reply->byResult);
    return MEC_ERROR_COMM_FAILURE;
  }
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Init_Diag_Base::CloseConnect() {
  if (m_linked && IsAdbLink()) StopPcSuiteServer();
  return CBI_Init_Base::CloseConnect();
}
