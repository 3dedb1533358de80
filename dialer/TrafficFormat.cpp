#include "dialer/TrafficFormat.h"

#include <cstdio>

#include "platform/core/utf.h"

namespace dialer {

namespace {

constexpr double kKbPerMb = 1024.0;
constexpr double kKbPerGb = 1024.0 * 1024.0;

// The value with a ten-wide pattern, the blanks it pads with taken off.
std::u16string Trimmed(const char* pattern, double value) {
  char text[64] = {};
  std::snprintf(text, sizeof text, pattern, value);
  std::string s = text;
  const size_t first = s.find_first_not_of(' ');
  const size_t last = s.find_last_not_of(' ');
  return first == std::string::npos ? std::u16string() : velmar::Utf8ToUtf16(s.substr(first, last - first + 1));
}

}  // namespace

std::u16string FormatTraffic(double kilobytes, bool neverKb) {
  if (kilobytes >= kKbPerGb) return Trimmed("%10.2f GB", kilobytes / kKbPerGb);
  if (neverKb || kilobytes >= kKbPerMb) return Trimmed("%10.2f MB", kilobytes / kKbPerMb);
  return Trimmed("%10.2f KB", kilobytes);
}

std::u16string FormatDuration(uint64_t seconds) {
  const uint64_t hours = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
  char text[64] = {};
  std::snprintf(text, sizeof text, "%llu%llu:%llu%llu:%llu%llu", static_cast<unsigned long long>(hours / 10),
                static_cast<unsigned long long>(hours % 10), static_cast<unsigned long long>(minutes / 10),
                static_cast<unsigned long long>(minutes % 10), static_cast<unsigned long long>(rest / 10),
                static_cast<unsigned long long>(rest % 10));
  return velmar::Utf8ToUtf16(text);
}

}  // namespace dialer
