/*
 * Turns the driver service's Enum list in the registry into instance ids and tests them against
 * configured vendor and product ids. ListedInstances supplies the strings, and MatchUsbIds cuts
 * both ids out of one with ExtractUsbId and looks them up in the lists. No state is kept between
 * calls, so a new call reads the registry again.
 */
#include "updater/link/UsbIds.h"

#include "platform/core/registry.h"
#include "platform/core/utf.h"

namespace updater {

namespace {

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

}  // namespace

std::u16string ExtractUsbId(const std::u16string& instance, const std::u16string& kind) {
  const std::u16string lower = Lower(instance);
  const size_t at = lower.find(Lower(kind));
  // An empty `kind` would be found at position 0, so it needs its own test. In
  // "usb\vid_1209&pid_0002" "vid" is at 4, the id starts at 8 and is "1209".
  if (kind.empty() || at == std::u16string::npos) return {};
  // The id begins after the three letters and one separator; an instance
  // that ends sooner has none.
  const size_t start = at + kind.size() + 1;
  if (start + 4 > lower.size()) return {};
  return lower.substr(start, 4);
}

bool MatchUsbIds(const std::u16string& instance, const std::u16string& vidText, const std::u16string& pidText) {
  const std::u16string vid = ExtractUsbId(instance, u"vid");
  const std::u16string pid = ExtractUsbId(instance, u"pid");
  // An empty id would be found in whatever list it is looked up in, so it has to end the match
  // here.
  if (vid.empty() || pid.empty()) return false;
  return Lower(vidText).find(vid) != std::u16string::npos && Lower(pidText).find(pid) != std::u16string::npos;
}

std::vector<std::u16string> ListedInstances(const std::u16string& serviceKey) {
  std::vector<std::u16string> instances;
  HKEY list = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (serviceKey + u"\\Enum").c_str(), 0, KEY_READ, &list) != ERROR_SUCCESS)
    return instances;
  DWORD count = 0, size = sizeof count, type = 0;
  if (RegQueryValueExW(list, u"Count", nullptr, &type, reinterpret_cast<LPBYTE>(&count), &size) == ERROR_SUCCESS &&
      type == REG_DWORD) {
    for (DWORD i = 0; i < count && i < 1024; ++i) {
      WCHAR text[260] = {};
      // One character is held back so that the zeroed buffer still ends the text. `bytes` is set
      // anew for each value because the query overwrites it.
      DWORD bytes = sizeof text - sizeof(WCHAR);
      if (RegQueryValueExW(list, velmar::Utf8ToUtf16(std::to_string(i)).c_str(), nullptr, &type,
                           reinterpret_cast<LPBYTE>(text), &bytes) == ERROR_SUCCESS &&
          type == REG_SZ)
        instances.push_back(text);
    }
  }
  RegCloseKey(list);
  return instances;
}

}  // namespace updater
