// The AT side: the modem is found through the registry, opened as the
// process's command channel, initialised, and then asked for the IMSI or
// given the PDP context and the quality of service.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "device/services/dialup/CBI_NetWork.h"
#include "device/services/dialup/DialLog.h"
#include "device/services/dialup/ModemCommands.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/core/serialport.h"
#include "platform/core/utf.h"
#include "platform/textmapper/TextMapper.h"

namespace {

constexpr int kInitTries = 4;
// How long DTR stays down: a modem takes a shorter drop for line noise.
constexpr int kDtrDropMs = 1000;
constexpr size_t kImsiReplyBytes = 36;
constexpr size_t kOperatorCodeChars = 5;
// The callers' IMSI buffers hold 36 wide characters with the terminator.
constexpr size_t kImsiOutChars = 36;

// The context id of the last PDP context, as the text the dial number gave;
// the quality-of-service request that follows takes it. One per process.
std::mutex g_contextLock;
std::string g_contextId;

// Wakes a set-up's own waits (DTR held down) when its user stops it.
std::mutex g_stopLock;
std::condition_variable g_stopWake;

// The modem port as the process's command channel for one operation. It is
// closed again only when this open made a channel current (opened, or made
// but not started): a refused open must not end a link someone else holds.
// While it is open, it tells whether the phone's link ended under it: the
// transport heard the link end, or the port's node went away (the phone
// unplugged). The node tells it at once, where the transport's notice may
// come after the command it failed.
class ModemPortSession {
 public:
  explicit ModemPortSession(const char* port) : node_(port), rc_(OpenComPort(port)) {
    opened_ = rc_ == MEC_ERROR_SUCCESS || rc_ == MEC_ERROR_COMM_FAILURE;
    if (rc_ != MEC_ERROR_SUCCESS) DIAL_LOG(DIAL_LOG_ERROR, "modem port %s not opened: %d", port, rc_);
    if (rc_ == MEC_ERROR_SUCCESS)
      watch_ = AddLinkWatcher([ended = ended_](_MEC_STATE_REASON) { ended->store(true); });
  }
  ~ModemPortSession() {
    if (watch_) RemoveLinkWatcher(watch_);
    if (opened_) CloseComPort();
  }
  ModemPortSession(const ModemPortSession&) = delete;
  ModemPortSession& operator=(const ModemPortSession&) = delete;
  _MEC_ERROR Result() const { return rc_; }
  bool LinkEnded() const { return ended_->load() || node_.Gone(); }

 private:
  velmar::SerialPortNode node_;
  _MEC_ERROR rc_;
  bool opened_ = false;
  // Shared with the watcher, which the transport may still be calling as
  // the session goes.
  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
  uint64_t watch_ = 0;
};

// A wide field of the profile as 8-bit text; the field need not be terminated.
template <size_t N>
std::string FieldText(const WCHAR (&field)[N]) {
  return TextMapperWideToString(std::u16string_view(field, std::find(field, field + N, u'\0') - field));
}

}  // namespace

_MEC_ERROR CBI_NetWork_AT_Base::SendAt(uint16_t id, uint8_t form, const std::vector<uint8_t>& payload,
                                       _BK_RES_T* reply) {
  return dialup::SendAtCommand(id, form, payload, reply, m_pStop);
}

_MEC_ERROR CBI_NetWork_AT_Base::InitAT() {
  return dialup::SendAtCommand(BK_AT_ATTENTION, BK_AT_FORM_ACTION, {}, nullptr, m_pStop, dialup::kAttentionTimeoutMs);
}

bool CBI_NetWork_AT_Base::DropDtrAMoment() {
  if (Stopped()) return false;
  if (SetComPortDtr(false) != MEC_ERROR_SUCCESS) return true;
  {
    std::unique_lock<std::mutex> g(g_stopLock);
    g_stopWake.wait_for(g, std::chrono::milliseconds(kDtrDropMs), [this] { return Stopped(); });
  }
  SetComPortDtr(true);
  return !Stopped();
}

_MEC_ERROR CBI_NetWork_AT_Base::DetectSimIsReady() {
  return SendAt(BK_AT_SIM_READY, BK_AT_FORM_QUERY, {});
}

_MEC_ERROR CBI_NetWork_AT_Base::DetectSimNetStatus() {
  return SendAt(BK_AT_NETWORK_REG, BK_AT_FORM_QUERY, {});
}

_MEC_ERROR CBI_NetWork_AT_Base::NwInitATCmd() {
  _MEC_ERROR rc = MEC_ERROR_SUCCESS;
  for (int i = 0; i < kInitTries; ++i) {
    rc = InitAT();
    if (rc == MEC_ERROR_SUCCESS || i + 1 == kInitTries) break;
    // Whatever took the "AT" (a data call the last dial left up reads it
    // as the call's bytes), a modem set to hang up on DTR ends its call.
    DIAL_LOG(DIAL_LOG_ERROR, "the modem did not take AT (%d): DTR dropped", rc);
    if (!DropDtrAMoment()) break;
  }
  if (rc != MEC_ERROR_SUCCESS) {
    DIAL_LOG(DIAL_LOG_ERROR, "the modem did not answer AT: %d", rc);
    return rc;
  }
  rc = DetectSimIsReady();
  if (rc != MEC_ERROR_SUCCESS) {
    DIAL_LOG(DIAL_LOG_ERROR, "SIM not ready: %d", rc);
    return rc;
  }
  rc = DetectSimNetStatus();
  if (rc != MEC_ERROR_SUCCESS) DIAL_LOG(DIAL_LOG_ERROR, "not registered on a network: %d", rc);
  return rc;
}

_MEC_ERROR CBI_NetWork_AT_Base::GetSIMCardOperator(WCHAR* operatorCode, WCHAR* imsi) {
  if (!operatorCode || !imsi) return MEC_ERROR_MISSING_ARGUMENT;
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = SendAt(BK_AT_IMSI, BK_AT_FORM_ACTION, {}, reply.get());
  if (rc != MEC_ERROR_SUCCESS) return rc;
  size_t n = std::min<size_t>(reply->uDataLen, kImsiReplyBytes);
  const char* text = reinterpret_cast<const char*>(reply->byData);
  std::string_view answer(text, strnlen(text, n));
  velmar::Utf8ToUtf16Bounded(answer, imsi, kImsiOutChars);
  velmar::Utf8ToUtf16Bounded(answer.substr(0, kOperatorCodeChars), operatorCode, kOperatorCodeChars + 1);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_NetWork_AT_Base::SetAPN(_TYPE_CFG_NETWORK profile) {
  std::string contextText = dialup::ContextIdTextOf(FieldText(profile.Number));
  {
    std::lock_guard<std::mutex> g(g_contextLock);
    g_contextId = contextText;
  }
  int32_t contextId = dialup::ContextIdOf(contextText);

  struct Field {
    const char* name;
    std::string text;
  };
  const Field fields[] = {{"PDP type", FieldText(profile.PDPType)},
                          {"APN", FieldText(profile.APN)},
                          {"PDP address", FieldText(profile.AssignedIP)}};
  for (const Field& f : fields) {
    // These texts become quoted parameters of the AT command line.
    if (!dialup::FitsAtString(f.text)) {
      DIAL_LOG(DIAL_LOG_ERROR, "the profile's %s holds a quote, ';' or a control character", f.name);
      return MEC_ERROR_FAILURE;
    }
  }
  return SendAt(BK_AT_PDP_CONTEXT, BK_AT_FORM_SET,
                               dialup::PdpContextPayload(contextId, fields[0].text, fields[1].text, fields[2].text));
}

_MEC_ERROR CBI_NetWork_AT_Base::SendCGEQREQCommand(int rateChoice) {
  std::string contextText;
  {
    std::lock_guard<std::mutex> g(g_contextLock);
    contextText = g_contextId;
  }
  return SendAt(BK_AT_QOS_3G, BK_AT_FORM_SET,
                               dialup::QosPayload(dialup::ContextIdOf(contextText), rateChoice));
}

_MEC_ERROR CBI_NetWork_AT_Base::InitAndGetIMSI(WCHAR* operatorCode, WCHAR* imsi) {
  if (!operatorCode || !imsi) return MEC_ERROR_MISSING_ARGUMENT;
  m_bLinkEnded = false;
  _MEC_ERROR rc = NwGetmdmPort(TRANSFER_MODE_MODEM);
  std::optional<ModemPortSession> port;
  if (rc == MEC_ERROR_SUCCESS) {
    port.emplace(m_szModemPort);
    rc = port->Result();
  }
  if (rc == MEC_ERROR_SUCCESS) rc = NwInitATCmd();
  if (rc == MEC_ERROR_SUCCESS) rc = GetSIMCardOperator(operatorCode, imsi);
  if (port) m_bLinkEnded = port->LinkEnded();
  if (rc != MEC_ERROR_SUCCESS && !Stopped()) SendMsgNoService();
  return rc;
}

_MEC_ERROR CBI_NetWork_AT_Base::InitAndGetIMSI(WCHAR* operatorCode, WCHAR* imsi, const std::atomic<bool>& stop) {
  m_pStop = &stop;
  const _MEC_ERROR rc = InitAndGetIMSI(operatorCode, imsi);
  m_pStop = nullptr;
  return rc;
}

_MEC_ERROR CBI_NetWork_AT_Base::SetAPNCGEQREQ(_TYPE_CFG_NETWORK profile, const std::atomic<bool>& stop) {
  m_pStop = &stop;
  const _MEC_ERROR rc = SetAPNCGEQREQ(profile);
  m_pStop = nullptr;
  return rc;
}

void CBI_NetWork_AT_Base::StopWaiting() {
  WakeSenders();
  // Taken, so that a set-up that has just looked at its flag is waiting.
  std::lock_guard<std::mutex> g(g_stopLock);
  g_stopWake.notify_all();
}

_MEC_ERROR CBI_NetWork_AT_Base::SetAPNCGEQREQ(_TYPE_CFG_NETWORK) {
  m_bLinkEnded = false;
  _MEC_ERROR rc = NwGetmdmPort(TRANSFER_MODE_MODEM);
  if (rc != MEC_ERROR_SUCCESS) {
    SendMsgNoService();
    return rc;
  }
  ModemPortSession port(m_szModemPort);
  if (port.Result() != MEC_ERROR_SUCCESS) {
    SendMsgNoService();
    return port.Result();
  }
  rc = SetUpOpenModem();
  m_bLinkEnded = port.LinkEnded();
  return rc;
}

_MEC_ERROR CBI_NetWork_AT_Base::SetUpOpenModem() {
  _MEC_ERROR rc = NwInitATCmd();
  if (rc != MEC_ERROR_SUCCESS) return rc;
  rc = SetAPN(m_stNetWorkCfg);
  // A set-up stopped while the APN was written goes no further.
  if (Stopped()) return rc == MEC_ERROR_SUCCESS ? MEC_ERROR_COMM_FAILURE : rc;
  if (m_stNetWorkCfg.NetSetValue >= 0) {
    // A failed PDP context stays the result: the dial-up program must not
    // dial with an APN the phone did not take.
    _MEC_ERROR qos = SendCGEQREQCommand(m_stNetWorkCfg.NetSetValue);
    if (rc == MEC_ERROR_SUCCESS) rc = qos;
  }
  return rc;
}
