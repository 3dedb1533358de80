/*
 * Converts UTF-16 text to and from little-endian bytes, independent of the host's byte order. The
 * file-level functions add or strip the mark around the plain conversions, and writing hands the
 * finished bytes to ReplaceFileContents.
 */
#include "platform/core/textfile.h"

#include "platform/core/filewrite.h"

namespace velmar {

std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::u16string Utf16LeText(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // Comparing i + 1 drops a last odd byte and also holds for empty input, where size() - 1 would
  // wrap. The unsigned casts keep bytes from 0x80 up from sign-extending.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return text;
}

// substr clamps, so input shorter than two bytes just compares unequal.
bool HasUtf16LeMark(std::string_view bytes) { return bytes.substr(0, 2) == kUtf16LeMark; }

std::string Utf16LeFileBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(kUtf16LeMark.size() + text.size() * 2);
  bytes.append(kUtf16LeMark);
  bytes.append(Utf16LeBytes(text));
  return bytes;
}

std::u16string Utf16LeFileText(std::string_view bytes) {
  if (HasUtf16LeMark(bytes)) bytes.remove_prefix(kUtf16LeMark.size());
  return Utf16LeText(bytes);
}

bool WriteUtf16LeFile(const std::string& path, std::u16string_view text) {
  return ReplaceFileContents(path, Utf16LeFileBytes(text));
}

}  // namespace velmar
