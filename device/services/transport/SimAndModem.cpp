// What the phone's SIM states and USB modem bridge say, as the settings
// file and the facade want them.
#include <memory>

#include "device/services/transport/AdbCommands.h"
#include "device/services/transport/PhoneTransport.h"
#include "device/services/transport/TransportLog.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRequests.h"

namespace phonetransport {

namespace {

constexpr const char16_t* kSimSection = u"USIM_SECTION";
constexpr const char16_t* kModemBridge = u"/sys/devices/platform/android_usb/modem_bridge";
constexpr size_t kModemBridgeChars = 9;
// A second SIM is reported with a state text of at least this length.
constexpr size_t kSecondSimMinChars = 4;

std::u16string_view StateText(const WCHAR* state) {
  return state ? std::u16string_view(state, velmar::WLen(state)) : std::u16string_view();
}

bool AbsentOrUnknown(std::u16string_view state) {
  return state.substr(0, 6) == u"ABSENT" || state.substr(0, 7) == u"UNKNOWN";
}

}  // namespace

}  // namespace phonetransport

using namespace phonetransport;

void SetUsim1Status(const WCHAR* state) {
  WriteSetting(kSimSection, u"USIM1_STATUS", AbsentOrUnknown(StateText(state)) ? 0 : 1);
}

void SetUsim2Status(const WCHAR* state) {
  std::u16string_view s = StateText(state);
  bool reported = s.size() >= kSecondSimMinChars;
  bool present = reported && !AbsentOrUnknown(s);
  WriteSetting(kSimSection, u"HAVE_DOUBLE_CARD", reported ? 1 : 0);
  WriteSetting(kSimSection, u"USIM_USE_SELECT", present ? 0 : 1);
  WriteSetting(kSimSection, u"USIM2_STATUS", present ? 1 : 0);
}

_MEC_ERROR RefreshUsimStatus() {
  // A failed read hands over an empty state: the first SIM then counts as
  // present, the second as absent.
  std::u16string state;
  ReadAdbProperty(kAdbPropSimState, state);
  SetUsim1Status(state.c_str());
  _MEC_ERROR rc = ReadAdbProperty(kAdbPropSimState2, state);
  SetUsim2Status(state.c_str());
  return rc;
}

int GetPhoneCurModem() {
  PT_LOG(PT_LOG_ERROR, "BI Public enter Getmodem!");
  std::u16string text;
  if (ReadAdbFileText(kModemBridge, kModemBridgeChars, text) != MEC_ERROR_SUCCESS) return 1;
  std::string shown;
  for (char c : velmar::Utf16ToUtf8(text)) shown.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
  PT_LOG(PT_LOG_ERROR, "BI Public enter Getmodem!eResult = %s", shown.c_str());
  return LeadingNumber(text);
}

_MEC_ERROR SetPhoneCurMmodem(int on) {
  PT_LOG(PT_LOG_ERROR, "BI Public enter setmodem! Modemnum = %d", on);
  // Sent as "<value> > <file>": the command channel writes the value into
  // the file and runs nothing else.
  std::u16string text = std::u16string(on ? u"1" : u"0") + u" > " + kModemBridge;
  auto reply = std::make_unique<_BK_RES_T>();
  _MEC_ERROR rc = SendAdbRequest(jobrunner::ADB_WRITE_FILE, text, 0, *reply);
  if (rc == MEC_ERROR_SUCCESS && reply->byResult != 1) rc = MEC_ERROR_ADB_REFUSED;
  PT_LOG(PT_LOG_ERROR, "BI Public enter setmodem over!eResult = %d", rc);
  return rc;
}
