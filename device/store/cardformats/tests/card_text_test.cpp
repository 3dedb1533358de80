/*
 * Checks that upper-casing card text changes ASCII letters alone, and that UTF-8 widens into a
 * buffer the caller frees.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device/types/CardFormats.h"
#include "device/store/cardformats/CardText.h"

namespace {

using velmar::cards::CardUpperCopy;

TEST(CardText, UpperCopyTouchesOnlyAToZ) {
  EXPECT_EQ(CardUpperCopy("charset=utf-8"), "CHARSET=UTF-8");
  EXPECT_EQ(CardUpperCopy("tel;Type=cell"), "TEL;TYPE=CELL");
  // The length 5 carries the NUL into the string; the copy ends there, dropping "cd".
  EXPECT_EQ(CardUpperCopy(std::string("ab\0cd", 5)), "AB");
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high.push_back(static_cast<char>(b));
  EXPECT_EQ(CardUpperCopy(high), high);
  // The backtick and "{" are the ASCII neighbours of a to z, so a range one too wide fails here.
  EXPECT_EQ(CardUpperCopy("\xC3\xA4z`{"), "\xC3\xA4Z`{");
  EXPECT_EQ(CardUpperCopy(""), "");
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
