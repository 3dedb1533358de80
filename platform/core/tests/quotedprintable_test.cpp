#include <gtest/gtest.h>

#include <string>

#include "platform/core/quotedprintable.h"

namespace {

TEST(QuotedPrintable, Decode) {
  struct {
    std::string in, out;
  } cases[] = {
      {"=3D", "="},
      {"=41", "A"},
      {"=3d", "="},
      {"=c3=a4", "\xC3\xA4"},
      {"=C3=A4b", "\xC3\xA4" "b"},
      {"abc=", "abc"},           // soft line break at the end of the text
      {"ab=4", "ab=4"},          // "=" and one digit: not an escape
      {"a=\r\nb", "a\r\nb"},     // soft line break before CR LF
      {"a=\nb", "a\nb"},
      {"a=G1b", "a=G1b"},
      {"a=4Gb", "a=4Gb"},
      {"==41", "=A"},
      {"=", ""},
      {"", ""},
      {"=00x", std::string("\0x", 2)},
      {"no escapes", "no escapes"},
  };
  for (const auto& c : cases) EXPECT_EQ(velmar::QuotedPrintableDecode(c.in), c.out) << c.in;
  // Every result is terminated.
  std::string r = velmar::QuotedPrintableDecode("=41");
  EXPECT_EQ(r.c_str()[r.size()], '\0');
}

}  // namespace
