/*
 * Checks the text conversions and the GSM alphabet functions, first by direct calls and then
 * through ordinals looked up in the loaded library. The GSM expectations come from a tab-separated
 * cases file, which LoadGsmCases turns into records that two tests walk; one of them also compares
 * unit counts with those of a Python SMS library. The conversion tests use small literal tables
 * and deliberately tight buffers. Buffers are often filled with 0x7f or 'x' beforehand, so that a
 * missing terminator or a write past the stated capacity shows up.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/module.h"
#include "platform/textmapper/TextMapper.h"
#include "tools/testsupport/TestSupport.h"

namespace {

// Reads UTF-16 units as hexadecimal words separated by white space, so "61 20AC" becomes two
// units. Writing units and not characters lets a row hold any 16-bit value, and an empty column
// gives empty text. A word that is not hexadecimal makes std::stoul throw.
std::u16string FromHexUnits(const std::string& hex) {
  std::u16string out;
  std::istringstream in(hex);
  std::string unit;
  while (in >> unit) out.push_back(static_cast<char16_t>(std::stoul(unit, nullptr, 16)));
  return out;
}

// isGsm is compared directly with the return value of TextMapperIsGsm7Bit, so it must be 0 or 1.
// septets is compared only for texts inside the alphabet, and counts an extension character as
// two.
struct GsmCase {
  std::u16string text;
  int isGsm;
  int septets;
  std::string note;
};

std::vector<GsmCase> LoadGsmCases() {
  // A file that cannot be opened raises no error here: the loop does not run and the list stays
  // empty. The tests notice through their minimum counts.
  std::ifstream in(velmar::test::SourceDir() / "platform/textmapper/tests/data/gsm7_cases.tsv");
  std::vector<GsmCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string units, isGsm, septets, note;
    // Splitting on tabs keeps an empty first column, which stands for empty text; reading with >>
    // would skip it and shift the others. The two number columns must be present, since std::stoi
    // throws on an empty string.
    std::getline(row, units, '\t');
    std::getline(row, isGsm, '\t');
    std::getline(row, septets, '\t');
    std::getline(row, note);
    cases.push_back({FromHexUnits(units), std::stoi(isGsm), std::stoi(septets), note});
  }
  return cases;
}

std::string Utf8Of(const std::u16string& text, size_t capacity) {
  // The 0x7f filling makes the terminator check below meaningful, because a zero at buf[n] must
  // then have been written by the call.
  std::string buf(capacity, '\x7f');
  int n = TextMapperWideToUtf8(text.c_str(), static_cast<uint16_t>(text.size()), buf.data(), capacity);
  EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
  return buf.substr(0, static_cast<size_t>(n));
}

std::u16string WideOf(const std::string& text, size_t capacity) {
  std::u16string buf(capacity, u'\x7f');
  size_t n = TextMapperMultiByteToWide(text.c_str(), buf.data(), capacity);
  EXPECT_EQ(buf[n], u'\0');
  return buf.substr(0, n);
}

}  // namespace

// The table was computed by an independent script from the GSM 03.38 tables
// (tests/data/gsm7_table.py); both sides must agree on every row.
TEST(TextMapperGsm, AgreesWithIndependentTable) {
  auto cases = LoadGsmCases();
  // Guards against a missing or shortened cases file, with which the loop would pass after
  // checking little or nothing.
  ASSERT_GE(cases.size(), 15u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(TextMapperIsGsm7Bit(c.text.c_str()), c.isGsm);
    int length = static_cast<int>(c.text.size());
    // The extra element keeps units.data() usable for empty text, where an empty vector could give
    // a null pointer and so return code 1. The capacity passed is 2 * length, the worst case of an
    // escape for every character; for empty text that is 0 and still succeeds.
    std::vector<uint16_t> units(4 * c.text.size() + 1, 0);
    // A start value that is no possible count proves that a successful call writes it, even for
    // empty text, where the answer is 0.
    int count = -1;
    int rc = TextMapperCountGsm7Units(units.data(), 2 * length, c.text.c_str(), length, &count);
    if (c.isGsm) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(count, c.septets);
    } else {
      EXPECT_NE(rc, 0);
    }
  }
}

TEST(TextMapperGsm, UnitsCarryEscapeAndCodes) {
  // Six characters become nine units, as the euro sign, the brace and the form feed each take an
  // escape and a code. '@' has code 0, which checks that zero is taken as a valid code and not as
  // "not found".
  std::u16string text = u"@a\u20AC{\u00E0\f";
  uint16_t units[16] = {0};
  int count = 0;
  ASSERT_EQ(TextMapperCountGsm7Units(units, 16, text.c_str(), static_cast<int>(text.size()), &count), 0);
  std::vector<uint16_t> expected = {0x00, 0x61, 27, 0x65, 27, 0x28, 0x7F, 27, 0x0A};
  EXPECT_EQ(std::vector<uint16_t>(units, units + count), expected);
}

TEST(TextMapperGsm, FailuresAreReported) {
  uint16_t units[4] = {0};
  int count = 0;
  EXPECT_EQ(TextMapperIsGsm7Bit(nullptr), -1);
  EXPECT_NE(TextMapperCountGsm7Units(nullptr, 4, u"a", 1, &count), 0);
  EXPECT_NE(TextMapperCountGsm7Units(units, 4, u"a", -1, &count), 0);
  // Two extension characters need four units.
  EXPECT_NE(TextMapperCountGsm7Units(units, 3, u"\u20AC\u20AC", 2, &count), 0);
  // The same text succeeds when the capacity is exactly the four units it needs, so the limit is
  // inclusive.
  EXPECT_EQ(TextMapperCountGsm7Units(units, 4, u"\u20AC\u20AC", 2, &count), 0);
  EXPECT_EQ(count, 4);
  // A count covers only the given length, not the rest of the text.
  EXPECT_EQ(TextMapperCountGsm7Units(units, 4, u"ab\u4E2D", 2, &count), 0);
  EXPECT_EQ(count, 2);
}

TEST(TextMapperUtf8, WhatIsWrittenReadsBackUnchanged) {
  const std::u16string texts[] = {
      u"",
      u"plain ASCII",
      u"caf\u00E9 \u00FC\u00DF",
      u"\u4E2D\u6587\u540D\u5B57",
      u"emoji \U0001F600 and \U00010348",
      u"\U0001F600\U0001F601",
      u"line\r\nbreak\ttab",
  };
  for (const auto& t : texts) {
    // One UTF-16 unit needs at most three UTF-8 bytes, and a pair needs four for its two units, so
    // 3 * size + 1 holds the whole text with its terminator and nothing is cut.
    std::string utf8 = Utf8Of(t, 3 * t.size() + 1);
    EXPECT_EQ(WideOf(utf8, t.size() + 1), t);
  }
  // Four bytes and the terminator fill the five exactly.
  EXPECT_EQ(Utf8Of(u"\U0001F600", 5), "\xF0\x9F\x98\x80");
}

TEST(TextMapperUtf8, UnpairedSurrogatesBecomeReplacementCharacters) {
  const struct {
    std::u16string in;
    std::u16string back;
  } cases[] = {
      {std::u16string(u"a") + char16_t(0xD83D) + u"b", u"a\uFFFDb"},
      {std::u16string(u"a") + char16_t(0xDE00), u"a\uFFFD"},
      {std::u16string(1, char16_t(0xD83D)), u"\uFFFD"},
      {std::u16string(u"x") + char16_t(0xDE00) + char16_t(0xD83D), u"x\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    // A replaced unit stays one unit and takes three bytes in UTF-8, so the usual sizes still hold
    // the result.
    std::string utf8 = Utf8Of(c.in, 3 * c.in.size() + 1);
    EXPECT_EQ(WideOf(utf8, c.in.size() + 1), c.back);
    // And a second round trip changes nothing more.
    EXPECT_EQ(WideOf(Utf8Of(c.back, 3 * c.back.size() + 1), c.back.size() + 1), c.back);
  }
}

TEST(TextMapperUtf8, CutsAtCapacityOnCharacterBoundaries) {
  // UTF-8 out: never half a sequence.
  EXPECT_EQ(Utf8Of(u"a\u20AC", 3), "a");
  // Capacity 5 is exact: one byte, three for the euro sign and the terminator. With the 3 used
  // above, two bytes are left after the terminator is kept back, enough for "a" but not for the
  // euro sign.
  EXPECT_EQ(Utf8Of(u"a\u20AC", 5), "a\xE2\x82\xAC");
  EXPECT_EQ(Utf8Of(u"\U0001F600", 4), "");
  EXPECT_EQ(Utf8Of(u"abc", 1), "");
  // Wide out: never half a surrogate pair.
  EXPECT_EQ(WideOf("\xF0\x9F\x98\x80", 2), u"");
  // Three units less the terminator leave two. "a" takes one and the pair needs two more, so the
  // pair is dropped whole.
  EXPECT_EQ(WideOf("a\xF0\x9F\x98\x80", 3), u"a");
  EXPECT_EQ(WideOf("abcdef", 4), u"abc");
  // Broken UTF-8 reads as U+FFFD.
  EXPECT_EQ(WideOf("a\xE9z", 8), u"a\uFFFDz");
  // A sequence that ends too early gives one U+FFFD for each of its two bytes here, not one for
  // the sequence.
  EXPECT_EQ(WideOf("\xE2\x82", 8), u"\uFFFD\uFFFD");

  // The 8-bit forms of ordinals 7 and 4 follow the same rules.
  char buf[8];
  std::memset(buf, 0x7f, sizeof buf);
  std::u16string wide = u"\u00E9\u00E9\u00E9\u00E9";
  // Capacity 6 leaves 5 bytes for text. Each character takes two, so two fit and the count is 4.
  // The later look at buf[6] shows that nothing was written beyond the capacity.
  EXPECT_EQ(TextMapperWideToMultiByte(wide.c_str(), 2 * static_cast<int>(wide.size()), buf, 6), 4);
  EXPECT_STREQ(buf, "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(buf[6], '\x7f');
  EXPECT_EQ(TextMapperWideToMultiByte(u"abc", 4, buf, sizeof buf), 2);  // length in bytes
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(TextMapperWideToString(u"\u4E2D\u6587", buf, 4), 3u);
  EXPECT_EQ(std::string(buf), "\xE4\xB8\xAD");
  // The string_view argument selects the overload that returns a std::string, which has no
  // capacity and so cuts nothing.
  EXPECT_EQ(TextMapperWideToString(std::u16string_view(u"\u4E2D")), "\xE4\xB8\xAD");

  // Ordinal 11 stops at its length or the terminator, whichever comes first.
  WCHAR wbuf[8];
  EXPECT_EQ(TextMapperMultiByteToWideN("serial-123", 6, wbuf, 8), 6u);
  EXPECT_EQ(std::u16string(wbuf), u"serial");
  // The literal holds a zero byte in the middle, so the stated length of 5 is overruled and two
  // characters come back.
  EXPECT_EQ(TextMapperMultiByteToWideN("ab\0cd", 5, wbuf, 8), 2u);
}

TEST(TextMapperUtf8, NullArgumentsLeaveEmptyTerminatedText) {
  // The buffers start without any zero, so the empty results below must have been written by the
  // calls.
  char buf[4] = {'x', 'x', 'x', 'x'};
  WCHAR wbuf[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(TextMapperWideToUtf8(nullptr, 3, buf, 4), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(TextMapperMultiByteToWide(nullptr, wbuf, 4), 0u);
  EXPECT_EQ(wbuf[0], u'\0');
  // With no destination, or with capacity 0, there is nowhere to put even a terminator, so only
  // the returned 0 can be checked.
  EXPECT_EQ(TextMapperWideToUtf8(u"abc", 3, nullptr, 4), 0);
  EXPECT_EQ(TextMapperWideToUtf8(u"abc", 3, buf, 0), 0);
}

TEST(TextMapperModes, EachModeConverts) {
  // Inputs and outputs are std::string because wide data contains zero bytes. Rows with such bytes
  // give an explicit length, as the plain constructor would stop at the first zero.
  const struct {
    int mode;
    std::string in;
    std::string out;
  } cases[] = {
      {0, "A\xC3\xA9", "A\xE9"},                  // 8-bit -> one byte a character
      {0, "\xE2\x82\xAC\xE4\xB8\xAD", "??"},      // beyond U+00FF
      {1, "A\xE9\xFF", "A\xC3\xA9\xC3\xBF"},      // one byte -> 8-bit
      {4, "A\xE2\x82\xAC", std::string("A\0\xAC\x20", 4)},
      {4, "\xF0\x9F\x98\x80", std::string("\x3D\xD8\x00\xDE", 4)},  // a pair, low byte first
      {5, std::string("A\0\xAC\x20", 4), "A\xE2\x82\xAC"},
      {8, std::string("\x2D\x4E\x87\x65", 4), "\xE4\xB8\xAD\xE6\x96\x87"},
      {8, std::string("\x3D\xD8", 2), "\xEF\xBF\xBD"},  // unpaired surrogate
      {6, "fm/\xE4\xB8\xAD", "fm/\xE4\xB8\xAD"},
      {9, "ok\xFF", "ok\xEF\xBF\xBD"},               // broken UTF-8 is mended
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    char buf[32];
    std::memset(buf, 0x7f, sizeof buf);
    uint16_t n = TextMapperConvertByMode(c.mode, c.in.data(), static_cast<uint16_t>(c.in.size()), buf, sizeof buf);
    // The comparison goes by the returned length, since a wide result has zero bytes inside it and
    // cannot be read as a C string.
    EXPECT_EQ(std::string(buf, n), c.out);
    EXPECT_EQ(buf[n], '\0');
    if (c.mode == 4) {
      // A wide result needs a second zero byte to end it; the returned length counts neither of
      // them.
      EXPECT_EQ(buf[n + 1], '\0');
    }
  }
}

TEST(TextMapperModes, WideAndBackKeepsThePath) {
  // The store's path: 8-bit name -> wide (mode 4), then wide -> 8-bit (mode 8).
  std::string name = ".\\Database\\\xE4\xB8\xAD.db";
  char wide[64];
  char back[64];
  uint16_t n = TextMapperConvertByMode(4, name.c_str(), static_cast<uint16_t>(name.size()), wide, sizeof wide);
  // The name has 15 characters, all of them single UTF-16 units, though its UTF-8 form takes 17
  // bytes. The result is in bytes, so it can be passed on unchanged as the source length of the
  // next call.
  EXPECT_EQ(n, 2 * 15);
  uint16_t m = TextMapperConvertByMode(8, wide, n, back, sizeof back);
  EXPECT_EQ(std::string(back, m), name);
  // Type 1 and back.
  std::string latin = "Caf\xC3\xA9";
  n = TextMapperConvertByMode(0, latin.c_str(), static_cast<uint16_t>(latin.size()), wide, sizeof wide);
  // The five UTF-8 bytes shrink to four in Latin-1 and grow back to five here. The buffer named
  // wide holds one-byte text at this point.
  m = TextMapperConvertByMode(1, wide, n, back, sizeof back);
  EXPECT_EQ(std::string(back, m), latin);
}

TEST(TextMapperModes, BoundsAndUnknownModes) {
  char buf[8];
  std::memset(buf, 0x7f, sizeof buf);
  // Wide output cut before a pair that does not fit, with a two-byte terminator.
  std::string text = "ab\xF0\x9F\x98\x80";
  // Capacity 7 gives (7 - 2) / 2 = 2 units, just "ab". The terminator takes bytes 4 and 5, and
  // byte 6 stays 0x7f because half a unit is never written.
  EXPECT_EQ(TextMapperConvertByMode(4, text.c_str(), static_cast<uint16_t>(text.size()), buf, 7), 4);
  EXPECT_EQ(std::string(buf, 6), std::string("a\0b\0\0\0", 6));
  EXPECT_EQ(buf[6], '\x7f');
  // 8-bit output cut before a sequence that does not fit.
  std::string wide("\xAC\x20\xAC\x20", 4);
  // Two euro signs need 6 bytes, but one of the 6 is kept for the terminator, so only the first
  // sign is written.
  EXPECT_EQ(TextMapperConvertByMode(8, wide.data(), 4, buf, 6), 3);
  EXPECT_STREQ(buf, "\xE2\x82\xAC");
  // The source stops at its terminator even when the length says more.
  EXPECT_EQ(TextMapperConvertByMode(9, "ab\0cd", 5, buf, sizeof buf), 2);
  // Unknown modes and missing arguments give nothing.
  for (int mode : {2, 3, 7, 10, -1}) {
    // Set afresh for each mode, since the previous pass left a zero here that would hide a missing
    // write.
    buf[0] = 'x';
    EXPECT_EQ(TextMapperConvertByMode(mode, "abc", 3, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], '\0');
  }
  EXPECT_EQ(TextMapperConvertByMode(0, nullptr, 3, buf, sizeof buf), 0);
  EXPECT_EQ(TextMapperConvertByMode(0, "abc", 3, nullptr, 8), 0);
}

TEST(TextMapperOneByte, FitsOneByteTable) {
  const struct {
    const char* text;
    int fits;
  } cases[] = {
      {"", 1}, {"plain", 1}, {"caf\xC3\xA9 \xC3\xBF", 1}, {"\xE2\x82\xAC", 0}, {"\xE4\xB8\xAD", 0},
      {"\xE9", 0},  // a Latin-1 byte is not valid UTF-8
      {"\xF0\x9F\x98\x80", 0},
  };
  // Only zero or non-zero is compared, which is all that the header promises for this function.
  for (const auto& c : cases) EXPECT_EQ(TextMapperFitsOneByte(c.text) != 0, c.fits != 0) << c.text;
  EXPECT_EQ(TextMapperFitsOneByte(nullptr), 0);
}

TEST(TextMapperReplace, ReplacesLeftToRightWithoutOverlap) {
  EXPECT_EQ(TextMapperReplaceAll("Acme;Sales;", ";", "\\\\;"), "Acme\\\\;Sales\\\\;");
  EXPECT_EQ(TextMapperReplaceAll("a\\\\;b", "\\\\;", ";"), "a;b");
  // Each "aa" becomes "a" and the result is not searched again; otherwise "aa" would shrink
  // further to "a".
  EXPECT_EQ(TextMapperReplaceAll("aaaa", "aa", "a"), "aa");
  EXPECT_EQ(TextMapperReplaceAll("aaa", "aa", "X"), "Xa");
  EXPECT_EQ(TextMapperReplaceAll("abc", "", "X"), "abc");
  EXPECT_EQ(TextMapperReplaceAll("abc", "b", ""), "ac");
  char buf[6];
  // The five-argument call goes to the C form. The full result would be 8 bytes and 5 are
  // available: "x" and one euro sign make 4, and the second sign would reach 7, so it is dropped
  // whole.
  EXPECT_EQ(TextMapperReplaceAll("x;y", ";", "\xE2\x82\xAC\xE2\x82\xAC", buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "x\xE2\x82\xAC");
  EXPECT_EQ(TextMapperReplaceAll(nullptr, ";", "-", buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "");
}

TEST(TextMapperLibrary, ExportsByOrdinal) {
  HMODULE h = nullptr;
  {
    // The folder object lives only for the load, so h is declared outside the block and the checks
    // run after the object is gone.
    velmar::test::BuildProgramFolder build;
    h = LoadLibraryW(u"TextMapper.dll");
  }
  ASSERT_NE(h, nullptr) << LastLoadError();
  // GetProcAddress gives an untyped address, so each cast must repeat the exported signature
  // exactly; the compiler cannot notice a mismatch.
  auto isGsm = reinterpret_cast<int (*)(const WCHAR*)>(GetProcAddress(h, MAKEINTRESOURCEA(6)));
  auto toUtf8 = reinterpret_cast<int (*)(const WCHAR*, uint16_t, char*, size_t)>(GetProcAddress(h, MAKEINTRESOURCEA(13)));
  auto toWide = reinterpret_cast<size_t (*)(const char*, WCHAR*, size_t)>(GetProcAddress(h, MAKEINTRESOURCEA(9)));
  auto replace = reinterpret_cast<size_t (*)(const char*, const char*, const char*, char*, size_t)>(
      GetProcAddress(h, MAKEINTRESOURCEA(12)));
  auto toString = reinterpret_cast<size_t (*)(const WCHAR*, char*, size_t)>(GetProcAddress(h, MAKEINTRESOURCEA(4)));
  // Must stop the test on failure, because the calls below go through these pointers.
  ASSERT_TRUE(isGsm && toUtf8 && toWide && replace && toString);
  for (int ordinal : {1, 2, 7, 10, 11}) EXPECT_NE(GetProcAddress(h, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  EXPECT_EQ(isGsm(u"\u20AC"), 1);
  char buf[16];
  WCHAR wbuf[16];
  EXPECT_EQ(toUtf8(u"\u00E9", 1, buf, sizeof buf), 2);
  // Reads back the two bytes that the call above left in buf, so these two lines must stay in this
  // order.
  EXPECT_EQ(toWide(buf, wbuf, 16), 1u);
  EXPECT_EQ(replace("a;b", ";", "-", buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "a-b");
  EXPECT_EQ(toString(u"ok", buf, sizeof buf), 2u);
  FreeLibrary(h);
}

namespace {

// Septet counts of an outside SMS library for the sample texts that fit one
// message, by their line in the cases file: 160 less what it leaves free.
std::vector<int> OutsideSeptetCounts(const std::vector<GsmCase>& cases) {
  velmar::test::TempDir dir("gsm7");
  const auto file = dir.path() / "gsm7_texts.txt";
  {
    // The inner block closes the stream, and so flushes the file, before the Python program opens
    // it.
    std::ofstream out(file);
    // Writes one line per case, even for empty text, for which the script prints 0. The counts
    // therefore stay in step with the cases by position.
    for (const auto& c : cases) {
      for (char16_t u : c.text) out << std::hex << static_cast<int>(u) << ' ';
      out << '\n';
    }
  }
  const std::string script =
      "import sys, gammu\n"
      "for line in open(sys.argv[1]):\n"
      "    text = ''.join(chr(int(u, 16)) for u in line.split())\n"
      "    print(160 - gammu.SMSCounter(text)[1] if text else 0)\n";
  std::string output;
  // An empty list on failure makes the caller's size comparison fail, with its hint about the
  // needed package.
  if (velmar::test::RunProgram({"/usr/bin/python3", "-c", script, file.string()}, output) != 0) return {};
  std::vector<int> counts;
  std::istringstream in(output);
  // Reading stops at the first word that is not a number, so stray output shortens the list and is
  // caught by the same size comparison.
  for (int n; in >> n;) counts.push_back(n);
  return counts;
}

}  // namespace

// The ordinals the main program and the messages window call, looked up as
// they do, against the cases file and an outside library's counts.
TEST(TextMapperLibrary, OrdinalsTheCallersUseAgreeWithAnOutsideSmsLibrary) {
  HMODULE h = nullptr;
  {
    velmar::test::BuildProgramFolder build;
    h = LoadLibraryW(u"TextMapper.dll");
  }
  ASSERT_NE(h, nullptr) << LastLoadError();
  auto isGsm = reinterpret_cast<int (*)(const WCHAR*)>(GetProcAddress(h, MAKEINTRESOURCEA(6)));
  auto toMulti = reinterpret_cast<int (*)(const WCHAR*, int, char*, size_t)>(GetProcAddress(h, MAKEINTRESOURCEA(7)));
  auto toWide = reinterpret_cast<size_t (*)(const char*, WCHAR*, size_t)>(GetProcAddress(h, MAKEINTRESOURCEA(9)));
  auto count = reinterpret_cast<int (*)(uint16_t*, int, const WCHAR*, int, int*)>(GetProcAddress(h, MAKEINTRESOURCEA(10)));
  auto toUtf8 = reinterpret_cast<int (*)(const WCHAR*, uint16_t, char*, size_t)>(GetProcAddress(h, MAKEINTRESOURCEA(13)));
  ASSERT_TRUE(isGsm && toMulti && toWide && count && toUtf8);

  const std::vector<GsmCase> cases = LoadGsmCases();
  const std::vector<int> outside = OutsideSeptetCounts(cases);
  // The loop below uses one index for both lists, so unequal sizes must end the test here.
  ASSERT_EQ(outside.size(), cases.size()) << "python3-gammu is needed";
  // Counts the real comparisons, so that the test cannot pass with hardly any text having reached
  // the outside library.
  int compared = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const GsmCase& c = cases[i];
    SCOPED_TRACE(c.note);
    EXPECT_EQ(isGsm(c.text.c_str()), c.isGsm);
    const int length = static_cast<int>(c.text.size());
    std::vector<uint16_t> units(2 * c.text.size() + 2, 0);
    int n = -1;
    const int rc = count(units.data(), static_cast<int>(units.size()), c.text.c_str(), length, &n);
    // Texts outside the alphabet need only be refused; the count and the round trip below are
    // skipped for them.
    if (c.isGsm != 1) {
      EXPECT_NE(rc, 0);
      continue;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(n, c.septets);
    // The outside library maps some characters outside the alphabet to
    // others, so only texts of the alphabet that fit one message compare.
    if (c.septets <= 160) {
      EXPECT_EQ(n, outside[i]);
      ++compared;
    }
    // Wide to 8-bit and back (sized as the callers size them).
    std::string utf8(3 * c.text.size() + 2, '\x7f');
    // This function takes its length in bytes and the next one in characters, hence 2 * length
    // here and length there. Both must give the same text.
    toMulti(c.text.c_str(), 2 * length, utf8.data(), utf8.size());
    std::string viaUtf8(3 * c.text.size() + 2, '\x7f');
    toUtf8(c.text.c_str(), static_cast<uint16_t>(length), viaUtf8.data(), viaUtf8.size());
    EXPECT_STREQ(utf8.c_str(), viaUtf8.c_str());
    // One unit more than the text leaves room for the terminator; without it the last character
    // would be cut.
    std::u16string back(c.text.size() + 1, u'\x7f');
    toWide(utf8.c_str(), back.data(), back.size());
    // Conversion stops at a zero unit, so a text that contains one could not come back whole and
    // is left out of this comparison.
    if (c.text.find(u'\0') == std::u16string::npos) EXPECT_EQ(std::u16string(back.c_str()), c.text);
  }
  EXPECT_GT(compared, 5);
  FreeLibrary(h);
}
