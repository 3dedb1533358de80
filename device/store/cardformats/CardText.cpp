// Upper-case copy, quoted-printable decoding and the narrow-to-wide export.
#include "device/store/cardformats/CardText.h"

#include <cstdlib>
#include <cstring>

#include "device/store/cardformats/CardFormats.h"
#include "platform/core/module.h"
#include "platform/core/utf.h"

namespace velmar::cards {

std::string CardUpperCopy(std::string_view text) {
  size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return out;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::string CardQuotedPrintableDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '=') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 == text.size() || text[i + 1] == '\r' || text[i + 1] == '\n') {
      ++i;  // soft line break: the line-end bytes that follow are kept
      continue;
    }
    int hi = HexValue(text[i + 1]);
    int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      // Not an escape: keep the "=" and read on from the byte after it.
      out.push_back('=');
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 3;
  }
  return out;
}

}  // namespace velmar::cards

VELMAR_EXPORT LPWSTR stringToLPCWSTR(const char* text) {
  if (!text) return nullptr;
  size_t length = std::strlen(text);
  // UTF-8 never takes fewer bytes than UTF-16 units, so length + 1 units hold
  // the whole text and its terminator.
  auto* out = static_cast<WCHAR*>(std::malloc((length + 1) * sizeof(WCHAR)));
  if (!out) return nullptr;
  velmar::Utf8ToUtf16Bounded(std::string_view(text, length), out, length + 1);
  return out;
}
