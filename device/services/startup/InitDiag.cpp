// A diagnostic-port phone must answer before its link counts; its clock is
// read once the link is made, on a thread of its own.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <memory>
#include <optional>
#include <system_error>

#include "device/protocol/DiagWire.h"
#include "device/services/startup/CBI_Init.h"
#include "device/services/startup/InitLog.h"
#include "device/services/transport/PhoneTransport.h"

namespace {

constexpr int kModelQueryTimeoutMs = 3000;
// The suite's own phone-side server answers at once; a phone that keeps
// silent about a command it does not know is waited for this long, on the
// clock's thread.
constexpr int kClockQueryTimeoutMs = 2000;

// A date and time as seconds from 1970 as its fields say, with no zone in
// between: the scale on which a phone's local stamps and the PC's compare.
// Nothing for a time no clock shows (a 31 February is no 3 March).
std::optional<int64_t> FieldSeconds(const phonewire::Time& time) {
  if (!phonewire::IsCalendarTime(time)) return std::nullopt;
  const uint16_t* f = time.f;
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

// A diagnostic command with the empty request.
std::unique_ptr<_BK_CMD_T> EmptyCommand(uint16_t id) {
  auto cmd = std::make_unique<_BK_CMD_T>();
  cmd->uKind = BK_KIND_DIAG;
  cmd->byDest = BK_DEST_PHONE;
  cmd->byClass = BK_CLASS_COMMAND;
  cmd->uCmdId = id;
  cmd->uDataLen = diagwire::EmptyRequest::kSize;
  return cmd;
}

// The command sent and its reply waited for, the line held meanwhile.
_MEC_ERROR AskPhone(uint16_t id, _BK_RES_T& reply, int timeoutMs) {
  return SendCmdToBack(EmptyCommand(id).get(), &reply, timeoutMs, true);
}

}  // namespace

void CBI_Init_Diag_Base::ReadPhoneClock(uint64_t link) {
  // Sent as a load sends: the line is held for the write alone, so no
  // sender of the new link finds it busy while the phone thinks or keeps
  // silent, and its answer is matched by its token.
  CommandWindow window(1);
  const std::unique_ptr<_BK_CMD_T> cmd = EmptyCommand(BK_CMD_CLOCK_QUERY);
  const _BK_RES_T* reply = nullptr;
  _MEC_ERROR rc = window.Ready() ? window.Send(cmd.get(), kClockQueryTimeoutMs) : MEC_ERROR_NOTHING_OBTAINED;
  // Written as Send returns (it waits while a command of the link holds the
  // line): the phone reads its clock after that.
  const double asked = PcLocalSeconds();
  if (rc == MEC_ERROR_SUCCESS) rc = window.Collect(&reply);
  const double answered = PcLocalSeconds();
  std::optional<int> ahead;
  const size_t len = reply ? std::min<size_t>(reply->uDataLen, BK_RES_DATA_MAX) : 0;
  if (rc != MEC_ERROR_SUCCESS || !reply || reply->byResult != 1 || len < diagwire::ClockReply::kSize) {
    INIT_LOG(INIT_LOG_INFO, "the phone told no time (%d, flag %d)", rc, reply ? reply->byResult : 0);
  } else {
    const diagwire::ClockReply clock = diagwire::DecodePayload<diagwire::ClockReply>(reply->byData, len);
    const std::optional<int64_t> phone = clock.status == 0 ? FieldSeconds(clock.time) : std::nullopt;
    // The phone read its clock between the PC's two readings, and its stamp
    // drops the fraction of its second.
    const double seconds = phone ? static_cast<double>(*phone) + 0.5 - (asked + answered) / 2 : 0;
    if (!phone || std::fabs(seconds) > INT_MAX) {
      INIT_LOG(INIT_LOG_INFO, "the phone's time is none a clock shows (status %u)", clock.status);
    } else {
      ahead = static_cast<int>(std::lround(seconds));
      INIT_LOG(INIT_LOG_INFO, "the phone's clock stands %d s ahead of the PC's", *ahead);
    }
  }
  std::lock_guard<std::mutex> g(m_clockLock);
  // The link it was asked on is gone: what it told is no other link's.
  if (link != m_clockLink) return;
  if (ahead) SetPhoneClockOffset(*ahead);
  else SetPhoneClockAsked(false);
}

void CBI_Init_Diag_Base::EndClockReading() {
  if (m_clockReader.joinable()) m_clockReader.join();
}

CBI_Init_Diag_Base::CBI_Init_Diag_Base() = default;

CBI_Init_Diag_Base::~CBI_Init_Diag_Base() {
  {
    std::lock_guard<std::mutex> g(m_clockLock);
    ++m_clockLink;
  }
  EndClockReading();
}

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
  // The link is made: the phone's clock is asked beside it. The question of
  // an earlier link has ended, or ends within its own wait.
  EndClockReading();
  uint64_t link;
  {
    std::lock_guard<std::mutex> g(m_clockLock);
    link = ++m_clockLink;
    SetPhoneClockAsked(true);
  }
  try {
    m_clockReader = std::thread([this, link] { ReadPhoneClock(link); });
  } catch (const std::system_error&) {
    INIT_LOG(INIT_LOG_ERROR, "the phone's clock is not asked: no thread");
    SetPhoneClockAsked(false);
  }
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Init_Diag_Base::CloseConnect() {
  {
    std::lock_guard<std::mutex> g(m_clockLock);
    ++m_clockLink;
    ForgetPhoneClockOffset();
  }
  if (m_linked && IsAdbLink()) StopPcSuiteServer();
  return CBI_Init_Base::CloseConnect();
}
