/*
 * Pins down the behaviour of CString (UTF-16) and CStringA (bytes) that callers lean on:
 * printf-like formatting, conversion between the two, and searching, cutting and splitting.
 * Formatting gets the most cases, because a format text may come from a translation and not fit
 * the arguments passed with it. The tests share no state; each builds its own strings and compares
 * the plain text from str().
 */
#include <gtest/gtest.h>

#include "platform/core/cstring.h"

TEST(CString, FormatDirectives) {
  struct Case {
    std::u16string expected;
    CString got;
  };
  CString s;
  // Formats into a new string on each call, so that no case can see text left by another.
  auto f = [](auto fmt, auto... args) {
    CString r;
    r.Format(fmt, args...);
    return r;
  };
  // The directives follow Windows where it differs from the C library: %S takes the other width of
  // text, %p prints eight upper-case digits without "0x", and %I64d takes a 64-bit integer.
  Case cases[] = {
      {u"42", f(u"%d", 42)},
      {u"-7", f(u"%d", -7)},
      {u"4294967295", f(u"%u", 0xFFFFFFFFu)},
      {u"0042", f(u"%04d", 42)},
      {u"ff FF", f(u"%x %X", 255, 255)},
      {u"wide narrow", f(u"%s %S", u"wide", "narrow")},
      {u"ls", f(u"%ls", u"ls")},
      {u"0012ABCD", f(u"%p", reinterpret_cast<void*>(0x12ABCD))},
      {u"[  ab]", f(u"[%4s]", u"ab")},
      {u"[ab  ]", f(u"[%-4s]", u"ab")},
      {u"abc", f(u"%.3s", u"abcdef")},
      {u"3.50", f(u"%.2f", 3.5)},
      {u"100%", f(u"%d%%", 100)},
      {u"x=\u4e2d", f(u"x=%s", CString(u"\u4e2d"))},
      {u"9999999999", f(u"%I64d", 9999999999LL)},
      {u"A", f(u"%c", 'A')},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.str(), c.expected);
}

TEST(CString, FormatFromLanguageFileWithWrongDirectivesDoesNotCrash) {
  // A translated text may carry more or other directives than the code passes.
  CString s;
  // Once the arguments run out, the remaining directives are copied as they stand.
  s.Format(u"%s of %d files, %s left", 3);
  EXPECT_EQ(s.str(), u"3 of %d files, %s left");
  // The argument's real type decides, not the directive: a text passed for %d still comes out as
  // text.
  s.Format(u"%d items", u"many");
  EXPECT_EQ(s.str(), u"many items");
  // %n is copied like any other directive without an argument; nothing is written through it.
  s.Format(u"%s%s%s%s%n", u"a");
  EXPECT_EQ(s.str(), u"a%s%s%s%n");
  s.Format(u"tail %");
  EXPECT_EQ(s.str(), u"tail %");
  // A width taken from the arguments is not supported: the directive stays as text and the 5 goes
  // unused.
  s.Format(u"%*d", 5);
  EXPECT_EQ(s.str(), u"%*d");
}

TEST(CString, NarrowFormatAndConversion) {
  CStringA a;
  // In a narrow format %ls takes UTF-16 and puts out UTF-8, so U+00E9 becomes the bytes C3 A9.
  a.Format("%s=%ls", "k", u"\u00e9");
  EXPECT_EQ(a.str(), "k=\xC3\xA9");
  CString w(a);
  EXPECT_EQ(w.str(), u"k=\u00e9");
  EXPECT_EQ(CStringA(w).str(), a.str());
}

TEST(CString, Operations) {
  CString s(u"  Hello, World  ");
  s.Trim();
  EXPECT_EQ(s.str(), u"Hello, World");
  EXPECT_EQ(s.Find(u','), 5);
  EXPECT_EQ(s.Find(u"World"), 7);
  EXPECT_EQ(s.Find(u"x"), -1);
  // The search starts at index 5, past the "o" at 4, and the result still counts from the start of
  // the string.
  EXPECT_EQ(s.Find(u"o", 5), 8);
  EXPECT_EQ(s.ReverseFind(u'o'), 8);
  EXPECT_EQ(s.Left(5).str(), u"Hello");
  EXPECT_EQ(s.Right(5).str(), u"World");
  EXPECT_EQ(s.Mid(7).str(), u"World");
  EXPECT_EQ(s.Mid(7, 2).str(), u"Wo");
  // Counts and positions out of range are clamped: too long gives the whole text, past the end or
  // negative gives an empty one.
  EXPECT_EQ(s.Left(99).str(), s.str());
  EXPECT_EQ(s.Mid(99).str(), u"");
  EXPECT_EQ(s.Right(-1).str(), u"");
  CString r(u"a\r\nb\r\n");
  EXPECT_EQ(r.Replace(u"\r\n", u" "), 2);
  EXPECT_EQ(r.str(), u"a b ");
  CString u(u"abc\u00e9");
  u.MakeUpper();
  EXPECT_EQ(u.str(), u"ABC\u00c9");
  EXPECT_EQ(u.CompareNoCase(u"abc\u00e9"), 0);
  EXPECT_NE(u.CompareNoCase(u"abd"), 0);
  CStringA bytes("a\xC3\xA9");
  bytes.MakeUpper();
  EXPECT_EQ(bytes.str(), "A\xC3\xA9");  // bytes >= 0x80 unchanged
  CString buf;
  WCHAR* p = buf.GetBuffer(10);
  p[0] = u'x';
  // ReleaseBuffer is given no length and finds it by this terminator.
  p[1] = 0;
  buf.ReleaseBuffer();
  EXPECT_EQ(buf.GetLength(), 1);
  int pos = 0;
  CString list(u"a;b;;c");
  std::vector<std::u16string> tokens;
  // pos turns -1 only on the call that finds no further token, so "c" is still collected; the
  // empty piece between the two semicolons is skipped.
  for (CString t = list.Tokenize(u";", pos); pos != -1; t = list.Tokenize(u";", pos)) tokens.push_back(t.str());
  EXPECT_EQ(tokens, (std::vector<std::u16string>{u"a", u"b", u"c"}));
}
