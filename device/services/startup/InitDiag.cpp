// A diagnostic-port phone must answer before its link counts; its clock is
// read as the link is made.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <memory>
#include <optional>

#include "device/protocol/DiagWire.h"
#include "device/services/startup/CBI_Init.h"
#include "device/services/startup/InitLog.h"
#include "device/services/transport/PhoneTransport.h"

namespace {

constexpr int kModelQueryTimeoutMs = 3000;
// The suite's own phone-side server answers at once; a phone that keeps
// silent about a command it does not know holds the link's start this long.
constexpr int kClockQueryTimeoutMs = 2000;

// A date and time as seconds from 1970 as its fields say, with no zone in
// between: the scale on which a phone's local stamps and the PC's compare.
// Nothing for fields no clock shows.
std::optional<int64_t> FieldSeconds(const uint16_t f[6]) {
  if (f[0] < 1970 || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] > 23 || f[4] > 59 || f[5] > 60)
    return std::nullopt;
  std::tm t{};
  t.tm_year = f[0] - 1900;
  t.tm_mon = f[1] - 1;
  t.tm_mday = f[2];
  t.tm_hour = f[3];
  t.tm_min = f[4];
  t.tm_sec = f[5];
  return static_cast<int64_t>(timegm(&t));
}

// The PC's local time now on the same scale, with the fraction of its second.
double PcLocalSeconds() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t whole = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&whole, &local);
  const double fraction = std::chrono::duration<double>(now.time_since_epoch()).count() - static_cast<double>(whole);
  return static_cast<double>(timegm(&local)) + fraction;
}

// A diagnostic command with the empty request, its reply into `reply`.
_MEC_ERROR AskPhone(uint16_t id, _BK_RES_T& reply, int timeoutMs) {
  auto cmd = std::make_unique<_BK_CMD_T>();
  cmd->uKind = BK_KIND_DIAG;
  cmd->byDest = BK_DEST_PHONE;
  cmd->byClass = BK_CLASS_COMMAND;
  cmd->uCmdId = id;
  cmd->uDataLen = diagwire::EmptyRequest::kSize;
  return SendCmdToBack(cmd.get(), &reply, timeoutMs, true);
}

}  // namespace

void CBI_Init_Diag_Base::ReadPhoneClock() {
  auto reply = std::make_unique<_BK_RES_T>();
  const double asked = PcLocalSeconds();
  const _MEC_ERROR rc = AskPhone(BK_CMD_CLOCK_QUERY, *reply, kClockQueryTimeoutMs);
  const double answered = PcLocalSeconds();
  const size_t len = std::min<size_t>(reply->uDataLen, BK_RES_DATA_MAX);
  if (rc != MEC_ERROR_SUCCESS || reply->byResult != 1 || len < diagwire::ClockReply::kSize) {
    INIT_LOG(INIT_LOG_INFO, "the phone told no time (%d, flag %d)", rc, rc == MEC_ERROR_SUCCESS ? reply->byResult : 0);
    return;
  }
  const diagwire::ClockReply clock = diagwire::DecodePayload<diagwire::ClockReply>(reply->byData, len);
  const std::optional<int64_t> phone = clock.status == 0 ? FieldSeconds(clock.time.f) : std::nullopt;
  // The phone read its clock between the PC's two readings, and its stamp
  // drops the fraction of its second.
  const double ahead = phone ? static_cast<double>(*phone) + 0.5 - (asked + answered) / 2 : 0;
  if (!phone || std::fabs(ahead) > INT_MAX) {
    INIT_LOG(INIT_LOG_INFO, "the phone's time is none a clock shows (status %u)", clock.status);
    return;
  }
  SetPhoneClockOffset(static_cast<int>(std::lround(ahead)));
  INIT_LOG(INIT_LOG_INFO, "the phone's clock stands %ld s ahead of the PC's", std::lround(ahead));
}

CBI_Init_Diag_Base::CBI_Init_Diag_Base() = default;
CBI_Init_Diag_Base::~CBI_Init_Diag_Base() = default;

_MEC_ERROR CBI_Init_Diag_Base::CreatConnect() {
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = AskPhone(BK_CMD_MODEL_QUERY, *reply, kModelQueryTimeoutMs);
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
  ReadPhoneClock();
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Init_Diag_Base::CloseConnect() {
  if (m_linked && IsAdbLink()) StopPcSuiteServer();
  return CBI_Init_Base::CloseConnect();
}
