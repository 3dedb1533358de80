// Quoting, text and date conventions of every table.
#include <gtest/gtest.h>

#include "device/store/localstore/LocalStoreInternal.h"

using namespace localstore;

// A value goes into a statement as it is, never quoted into its text; a text
// ends at its first NUL, as every record's text does, and a number keeps the
// sign of the type it came as.
TEST(StoreText, StatementValuesKeepTheirBytesAndSigns) {
  const struct {
    SqlValue value;
    bool text;
    std::string bytes;
    long long integer;
  } cases[] = {
      {SqlValue(static_cast<const char*>(nullptr)), true, "", 0},
      {SqlValue("'); drop table SMS; --"), true, "'); drop table SMS; --", 0},
      {SqlValue(std::string("O'Brien\0hidden", 14)), true, "O'Brien", 0},
      {SqlValue(0xFFFFFFFFu), false, "", 4294967295LL},
      {SqlValue(static_cast<int>(0xFFFFFFFFu)), false, "", -1},
      {SqlValue(-5LL), false, "", -5},
  };
  for (const auto& c : cases) {
    RecordEngineValue bound = c.value.Bound();
    ASSERT_EQ(bound.type, c.text ? RECORDENGINE_TEXT : RECORDENGINE_INTEGER) << c.bytes;
    if (c.text)
      EXPECT_EQ(std::string(static_cast<const char*>(bound.bytes), static_cast<size_t>(bound.length)), c.bytes);
    else
      EXPECT_EQ(bound.integer, c.integer);
  }
  SqlStatement statement("select ? ", {1});
  statement.Add("and ? ", {"x"}).Add(SqlStatement("or ?", {2u}));
  EXPECT_EQ(statement.Text(), "select ? and ? or ?");
  ASSERT_EQ(statement.Bound().size(), 3u);
  EXPECT_EQ(statement.Bound()[2].integer, 2);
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
