// Upper-case copy and the narrow-to-wide export.
#include "device/store/cardformats/CardText.h"

#include <cstdlib>
#include <cstring>

#include "device/types/CardFormats.h"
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
