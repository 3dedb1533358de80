// Opening and closing the link to the phone.
#include <cstring>

#include "device/services/startup/CBI_Init.h"
#include "device/services/startup/InitLog.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/tracesink/TraceSink.h"

namespace {

// Opens the link to the phone over adb or a serial port and closes it again. Startup stores the
// port name, picks the opening call by it, then hands over to the virtual CreatConnect, where a
// derived class can still reject the link. Disconnect and Shutdown both go through the virtual
// CloseConnect. The port name and the linked flag carry the state between these calls.
constexpr char kAdbPort[] = "ADB";

_SOCKET_PARA SocketParameters(int& attempts) {
  _SOCKET_PARA para{};
  std::strcpy(para.szHost, "127.0.0.1");
  // 0: a free port the system picks for the forward.
  int port = TraceSinkReadConfigIntFrom(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", 0);
  // A value outside 1 to 65535 becomes 0, so 70000 gives a system-picked port rather than the
  // truncated 4464.
  para.uPort = static_cast<uint16_t>(port > 0 && port < 65536 ? port : 0);
  int timeout = TraceSinkReadConfigIntFrom(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_CONNECT_TIMEOUT", 3000);
  para.uConnectTimeoutMs = static_cast<uint32_t>(timeout > 0 ? timeout : 3000);
  attempts = TraceSinkReadConfigIntFrom(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_CONNECT_ATTEMPTS", 10);
  if (attempts < 1) attempts = 1;
  return para;
}

}  // namespace

CBI_Init_Base::CBI_Init_Base() = default;
CBI_Init_Base::~CBI_Init_Base() = default;

bool CBI_Init_Base::IsAdbLink() const {
  if (m_port.size() != sizeof kAdbPort - 1) return false;
  // Clearing bit 0x20 folds lower case to upper, so "adb" matches too: 'a' 0x61 becomes 0x41.
  for (size_t i = 0; i < m_port.size(); ++i)
    if ((m_port[i] & ~0x20) != kAdbPort[i]) return false;
  return true;
}

_MEC_ERROR CBI_Init_Base::CreatConnect() { return MEC_ERROR_SUCCESS; }

_MEC_ERROR CBI_Init_Base::GetPhoneClockOffset(int* secondsAhead) {
  if (!secondsAhead) return MEC_ERROR_MISSING_ARGUMENT;
  if (!m_clockKnown) return m_clockAsked ? MEC_ERROR_BUSY : MEC_ERROR_NOT_SUPPORTED;
  *secondsAhead = m_clockAhead;
  return MEC_ERROR_SUCCESS;
}

void CBI_Init_Base::SetPhoneClockOffset(int secondsAhead) {
  // The distance is stored before the known flag, so a reader that sees the flag set finds the
  // value in place.
  m_clockAhead = secondsAhead;
  m_clockKnown = true;
  m_clockAsked = false;
}

_MEC_ERROR CBI_Init_Base::CloseConnect() {
  if (m_linked) INIT_LOG(INIT_LOG_INFO, "closing the link on %s", m_port.c_str());
  CloseComPort();
  m_linked = false;
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_Init_Base::Startup(uint64_t, _MEC_CONNECT_TYPE connectType) {
  INIT_LOG(INIT_LOG_ERROR, "no Bluetooth link (type %d)", static_cast<int>(connectType));
  return MEC_ERROR_NOT_SUPPORTED;
}

_MEC_ERROR CBI_Init_Base::Startup(const char* port, _MEC_CONNECT_TYPE connectType, int commandVersion) {
  if (!port || !*port) return MEC_ERROR_NO_PORT_NAME;
  if (connectType != MEC_CONNECT_USB) return MEC_ERROR_NOT_SUPPORTED;
  // Keeps at most 39 characters; a longer name is cut.
  m_port.assign(port, strnlen(port, 39));
  m_commandVersion = commandVersion;
  // A distance measured on an earlier link may be another phone's.
  ForgetPhoneClockOffset();
  _MEC_ERROR result;
  if (IsAdbLink()) {
    int attempts = 1;
    _SOCKET_PARA para = SocketParameters(attempts);
    result = StartPcSuiteServer(&para, attempts);
    INIT_LOG(INIT_LOG_INFO, "phone-side server on PC port %d: %d", para.uPort, result);
  } else {
    result = OpenComPort(m_port.c_str());
    INIT_LOG(INIT_LOG_INFO, "port %s: %d", m_port.c_str(), result);
  }
  if (result == MEC_ERROR_SUCCESS) {
    m_linked = true;
    // Set before CreatConnect, whose override already sends the phone a command.
    SetDiagCmdVersion(commandVersion);
    result = CreatConnect();
  }
  // A start that failed half-way leaves no channel behind.
  if (result != MEC_ERROR_SUCCESS) {
    CloseComPort();
    m_linked = false;
  }
  return result;
}

_MEC_ERROR CBI_Init_Base::Disconnect() { return CloseConnect(); }

_MEC_ERROR CBI_Init_Base::Shutdown() {
  // Closed before the port is cleared: the derived CloseConnect needs the name to tell an adb
  // link, whose server it must stop.
  _MEC_ERROR result = CloseConnect();
  m_port.clear();
  return result;
}
