/*
 * Turns quoted-printable text into bytes and bytes into quoted-printable text, one byte at a time
 * and with no state kept between calls. The decoder returns a new string, while the encoder
 * appends to the caller's and counts the line length on from where the caller's line stands.
 */
#include "platform/core/quotedprintable.h"

namespace velmar {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string QuotedPrintableDecode(std::string_view text) {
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
    // An escape cut short by the end of the text has no second digit, so a final "=4" stays as it
    // is.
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

void AppendQuotedPrintable(std::string& out, std::string_view value, size_t firstLineLength, size_t lineWidth) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t lineLength = firstLineLength;
  for (size_t i = 0; i < value.size(); ++i) {
    auto c = static_cast<unsigned char>(value[i]);
    bool literal = c >= 0x20 && c < 0x7F && c != '=' && !(c == ' ' && i + 1 == value.size());
    if (i > 0 && lineLength + (literal ? 1 : 3) > lineWidth) {
      out.append("=\r\n");
      lineLength = 0;
    }
    // This test must follow the break, which alone sets the length to 0 after the first byte.
    if (c == ' ' && lineLength == 0 && i > 0) literal = false;
    if (literal) {
      out.push_back(static_cast<char>(c));
      lineLength += 1;
    } else {
      out.push_back('=');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
      lineLength += 3;
    }
  }
}

}  // namespace velmar
