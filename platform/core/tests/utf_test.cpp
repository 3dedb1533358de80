/*
 * Pins down the conversions between UTF-8, UTF-16 and other code pages, mostly at their edges:
 * malformed input, buffers too small for the text, and an unknown code page name.
 */
#include <gtest/gtest.h>

#include "platform/core/utf.h"

using namespace velmar;

TEST(Utf, RoundTripsIncludingSurrogatePairs) {
  std::u16string text = u"a\u00e9\u4e2d\U0001F600z";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(Utf16ToUtf8(text), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z");
}

// Each byte that cannot be part of a valid sequence gives its own U+FFFD, so the three bytes of an
// encoded surrogate give three.
TEST(Utf, BrokenInputBecomesReplacementCharacter) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"\xC3", u"\uFFFD"},             // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},   // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"a\xFFz", u"a\uFFFDz"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
  std::u16string lone = u"x";
  lone.push_back(0xD800);
  EXPECT_EQ(Utf16ToUtf8(lone), "x\xEF\xBF\xBD");
}

TEST(Utf, BoundedConversionsCutAtCharacterBoundaries) {
  WCHAR w[4];
  // "ab" + U+1F600 needs 4 units + terminator: the pair must not be split.
  EXPECT_EQ(Utf8ToUtf16Bounded("ab\xF0\x9F\x98\x80", w, 4), 2u);
  // The returned count leaves out the terminator, which stands right after the two units kept.
  EXPECT_EQ(w[2], 0);
  char a[5];
  // "a" + two 2-byte characters = 5 bytes; capacity 5 keeps "a" and one of them.
  EXPECT_EQ(Utf16ToUtf8Bounded(u"a\u00e9\u00e9", a, 5), 3u);
  EXPECT_STREQ(a, "a\xC3\xA9");
  // Byte 4 lies inside the second three-byte character (bytes 3 to 5), so the cut moves back to 3.
  EXPECT_EQ(Utf8CutPoint("\xE4\xB8\xAD\xE4\xB8\xAD", 4), 3u);
  EXPECT_EQ(Utf16CutPoint(u"a\U0001F600", 2), 1u);
}

TEST(Utf, OtherCodePagesGoThroughIconv) {
  std::u16string out;
  ASSERT_TRUE(CodePageToUtf16("\xD6\xD0\xCE\xC4", "GBK", out));
  EXPECT_EQ(out, u"\u4e2d\u6587");
  std::string back;
  ASSERT_TRUE(Utf16ToCodePage(u"\u00e9", "ISO-8859-1", back));
  EXPECT_EQ(back, "\xE9");
  EXPECT_FALSE(CodePageToUtf16("x", "NO-SUCH-CODEPAGE", out));
}

TEST(Utf, CaseFolding) {
  EXPECT_EQ(WCompareNoCase(u"Hello", u"hELLO"), 0);
  EXPECT_EQ(WToUpper(u'\u00e9'), u'\u00c9');
  EXPECT_LT(WCompareNoCase(u"abc", u"ABD"), 0);
}
