#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device/store/cardformats/CardFormats.h"
#include "device/store/cardformats/CardText.h"

namespace {

using velmar::cards::CardQuotedPrintableDecode;
using velmar::cards::CardUpperCopy;

TEST(CardText, UpperCopyTouchesOnlyAToZ) {
  EXPECT_EQ(CardUpperCopy("charset=utf-8"), "CHARSET=UTF-8");
  EXPECT_EQ(CardUpperCopy("tel;Type=cell"), "TEL;TYPE=CELL");
  EXPECT_EQ(CardUpperCopy(std::string("ab\0cd", 5)), "AB");
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high.push_back(static_cast<char>(b));
  EXPECT_EQ(CardUpperCopy(high), high);
  EXPECT_EQ(CardUpperCopy("\xC3\xA4z`{"), "\xC3\xA4Z`{");
  EXPECT_EQ(CardUpperCopy(""), "");
}

TEST(CardText, QuotedPrintableDecode) {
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
  for (const auto& c : cases) EXPECT_EQ(CardQuotedPrintableDecode(c.in), c.out) << c.in;
  // Every result is terminated.
  std::string r = CardQuotedPrintableDecode("=41");
  EXPECT_EQ(r.c_str()[r.size()], '\0');
}

TEST(CardText, StringToWideIsAMallocCopy) {
  LPWSTR empty = stringToLPCWSTR("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], u'\0');
  std::free(empty);
  LPWSTR w = stringToLPCWSTR("M\xC3\xBCller \xF0\x9F\x98\x80");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::u16string(w), u"M\u00fcller \U0001F600");
  std::free(w);
  EXPECT_EQ(stringToLPCWSTR(nullptr), nullptr);
}

}  // namespace
