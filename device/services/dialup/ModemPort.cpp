#include "device/services/dialup/ModemPort.h"

#include <cstring>

#include "device/services/dialup/DialLog.h"
#include "device/services/transport/PhoneTransport.h"
#include "platform/core/utf.h"

namespace dialup {

namespace {

constexpr DWORD kKeyChars = 260;
constexpr size_t kInstanceBytes = 260;  // what QueryRegIndexValue reads
constexpr size_t kPortNameBytes = 255;  // what GetPortNameFromRegistry writes

}  // namespace

std::u16string DriverServiceKey(TransferMode mode) {
  const WCHAR* key = nullptr;
  const WCHAR* def = nullptr;
  switch (mode) {
    case TRANSFER_MODE_MODEM:
      key = u"BI_DEV_MODEM_SERVICE_TD";
      def = u"SYSTEM\\CurrentControlSet\\Services\\usbser";
      break;
    case TRANSFER_MODE_DIAG:
      key = u"BI_DEV_DIAG_SERVICE";
      def = u"SYSTEM\\CurrentControlSet\\Services\\kqhsdiag";
      break;
    default:
      return {};
  }
  // The settings file is named with the read, so the process-wide selection
  // of TraceSink stays as other callers left it.
  WCHAR value[kKeyChars] = {};
  TraceSinkReadConfigStringFrom(u"\\App.Config.ini", u"BI_DEV_SECTION", key, def, value, kKeyChars);
  return value;
}

_MEC_ERROR FindDriverPort(const std::u16string& serviceKey, char* port, size_t capacity) {
  if (!port || capacity == 0) return MEC_ERROR_MISSING_ARGUMENT;
  std::u16string enumKey = serviceKey + u"\\Enum\\";
  HKEY key = nullptr;
  int count = 0;
  _MEC_ERROR rc = OpenRegKeyCount(enumKey.c_str(), &key, &count);
  if (rc != MEC_ERROR_SUCCESS) {
    DIAL_LOG(DIAL_LOG_ERROR, "driver list %s: %d", velmar::Utf16ToUtf8(enumKey).c_str(), rc);
    return rc;
  }
  // A walk that finds no port name has found nothing, whatever the last
  // look-up answered.
  rc = MEC_ERROR_REGISTRY_MISSING;
  for (int i = 0; i < count; ++i) {
    WCHAR instance[kInstanceBytes / sizeof(WCHAR) + 1] = {};  // the read need not end in a terminator
    if (!QueryRegIndexValue(key, i, instance)) continue;
    char name[kPortNameBytes] = {};
    if (GetPortNameFromRegistry(instance, name) != MEC_ERROR_SUCCESS || !name[0]) continue;
    size_t n = velmar::Utf8CutPoint(name, capacity - 1);
    std::memcpy(port, name, n);
    port[n] = '\0';
    rc = MEC_ERROR_SUCCESS;
    break;
  }
  RegCloseKey(key);
  if (rc != MEC_ERROR_SUCCESS) DIAL_LOG(DIAL_LOG_ERROR, "no port name under %s", velmar::Utf16ToUtf8(enumKey).c_str());
  return rc;
}

}  // namespace dialup
