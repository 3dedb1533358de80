// Quoting, text and date conventions of every table.
#include <gtest/gtest.h>

#include "device/store/localstore/LocalStoreInternal.h"

using namespace localstore;

TEST(StoreText, EscapesEveryQuote) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{nullptr, ""}, {"", ""}, {"plain", "plain"}, {"O'Brien", "O''Brien"}, {"''", "''''"},
               {"'); drop table SMS; --", "''); drop table SMS; --"}};
  for (const auto& c : cases) EXPECT_EQ(_escape_sql_quotes(c.in), c.out) << (c.in ? c.in : "(null)");
}

TEST(StoreText, WideAndUtf8CutAtCharacterBoundaries) {
  EXPECT_EQ(WideToUtf8(u"abc", 16), "abc");
  EXPECT_EQ(WideToUtf8(nullptr, 16), "");
  // Three CJK characters take 9 bytes; a buffer of 8 holds two and the terminator.
  EXPECT_EQ(WideToUtf8(u"\u4e2d\u6587\u5b57", 8), "\u4e2d\u6587");
  EXPECT_EQ(WideToUtf8(u"\u4e2d\u6587\u5b57", 10), "\u4e2d\u6587\u5b57");
  // A surrogate pair is never split.
  EXPECT_EQ(WideToUtf8(u"a\U0001F600", 5), "a");

  WCHAR field[4];
  Utf8ToWide("abcdef", field, 4);
  EXPECT_EQ(std::u16string(field), u"abc");
  Utf8ToWide("", field, 4);
  EXPECT_EQ(std::u16string(field), u"");
  Utf8ToWide("a\xF0\x9F\x98\x80", field, 3);  // the pair does not fit next to "a"
  EXPECT_EQ(std::u16string(field), u"a");

  char name[6];
  CopyText(name, sizeof name, "ab\u4e2d\u6587");  // 8 bytes into 5 + terminator
  EXPECT_STREQ(name, "ab\u4e2d");
  CopyText(name, sizeof name, nullptr);
  EXPECT_STREQ(name, "");
}

TEST(StoreText, DatesAsFourteenDigitsAndBack) {
  _MEC_DATE_TIME t{2010, 6, 16, 10, 5, 7, 0, 0, 0};
  EXPECT_EQ(DateTimeText(t), "20100616100507");

  _MEC_DATE_TIME read{1999, 1, 1, 1, 1, 1, 0, 0, 0};
  ParseDateTimeText("", read);  // an empty column leaves the date as it was
  EXPECT_EQ(read.uYear, 1999);
  ParseDateTimeText("20100616100507", read);
  EXPECT_EQ(DateTimeText(read), "20100616100507");
  ParseDateTimeText("201006", read);  // parts missing from a short text read as 0
  EXPECT_EQ(read.uYear, 2010);
  EXPECT_EQ(read.uMonth, 6);
  EXPECT_EQ(read.uDay, 0);
  EXPECT_EQ(read.uSecond, 0);

  EXPECT_EQ(TextToInt64(nullptr), 0);
  EXPECT_EQ(TextToInt64(" 42x"), 42);
  EXPECT_EQ(TextToInt64("4294967295"), 4294967295LL);
}
