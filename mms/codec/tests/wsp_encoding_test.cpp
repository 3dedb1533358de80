/*
 * Pins the byte forms of the WSP primitives: uintvars, integers, value lengths and texts. The
 * first tests write values, compare the bytes in hex and mostly read them back through Reader. The
 * later ones hand Reader cut or malformed input, then a run of mixed values to skip. Reader moves
 * forward through one buffer, so reads must follow the order of the writes.
 */
#include "mms/codec/WspEncoding.h"

#include <gtest/gtest.h>

#include "mms/codec/tests/test_util.h"

using mmstest::Bytes;
using velmar::wsp::Reader;

TEST(WspUintvar, WritesAndReadsGroupBoundaries) {
  // Each byte carries seven bits, highest group first, with the top bit set on all but the last:
  // 128 is 1 * 128 + 0, hence 81 00.
  struct Case {
    uint32_t value;
    const char* bytes;
  } cases[] = {
      {0, "00"},           {127, "7F"},          {128, "81 00"},
      {16383, "FF 7F"},    {16384, "81 80 00"},  {1u << 28, "81 80 80 80 00"},
      {0xFFFFFFFFu, "8F FF FF FF 7F"},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> out;
    const int n = velmar::wsp::WriteUintvar(out, c.value);
    EXPECT_EQ(mmstest::Hex(out), mmstest::Hex(Bytes(c.bytes))) << c.value;
    EXPECT_EQ(n, static_cast<int>(out.size()));
    EXPECT_EQ(velmar::wsp::UintvarSize(c.value), out.size());
    Reader r(out.data(), out.size());
    // Starts at 1 so that a read which leaves it untouched fails the case of 0.
    uint32_t back = 1;
    ASSERT_TRUE(r.ReadUintvar(back));
    EXPECT_EQ(back, c.value);
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(WspIntegers, ShortAndLongForms) {
  std::vector<BYTE> out;
  // Small values take one byte with the top bit set, 0x6A becoming EA; 1000 is written as a byte
  // count, 02, and then 03 E8.
  velmar::wsp::WriteIntegerValue(out, 106);
  velmar::wsp::WriteIntegerValue(out, 1000);
  velmar::wsp::WriteIntegerValue(out, 0);
  EXPECT_EQ(mmstest::Hex(out), "EA 02 03 E8 80");
  Reader r(out.data(), out.size());
  uint64_t a, b, c;
  ASSERT_TRUE(r.ReadIntegerValue(a) && r.ReadIntegerValue(b) && r.ReadIntegerValue(c));
  EXPECT_EQ(a, 106u);
  EXPECT_EQ(b, 1000u);
  EXPECT_EQ(c, 0u);

  std::vector<BYTE> vl;
  // Up to 30 the length is a single byte; from 31 on, 1F announces a uintvar, so 200 gives 1F 81
  // 48.
  velmar::wsp::WriteValueLength(vl, 30);
  velmar::wsp::WriteValueLength(vl, 31);
  velmar::wsp::WriteValueLength(vl, 200);
  EXPECT_EQ(mmstest::Hex(vl), "1E 1F 1F 1F 81 48");
}

TEST(WspText, QuoteAndTerminator) {
  std::vector<BYTE> out;
  velmar::wsp::WriteTextString(out, "ab");
  // A text starting with a byte above 7F gets 7F in front, which reading removes; the later
  // accented letter needs none.
  velmar::wsp::WriteTextString(out, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(mmstest::Hex(out), "61 62 00 7F C3 A9 74 C3 A9 00");
  Reader r(out.data(), out.size());
  std::string a, b;
  ASSERT_TRUE(r.ReadTextString(a) && r.ReadTextString(b));
  EXPECT_EQ(a, "ab");
  EXPECT_EQ(b, "\xC3\xA9t\xC3\xA9");
}

// Every read that would pass the end of the input fails and stays failed.
TEST(WspReader, RefusesLengthsBeyondTheInput) {
  // Five groups hold 35 bits, so a first byte above 8F, such as 9F, overflows 32 bits.
  struct Case {
    const char* name;
    const char* bytes;
    bool (*read)(Reader&);
  } cases[] = {
      {"uintvar cut", "81 80", [](Reader& r) { uint32_t v; return r.ReadUintvar(v); }},
      {"uintvar six groups", "81 80 80 80 80 00", [](Reader& r) { uint32_t v; return r.ReadUintvar(v); }},
      {"uintvar above 32 bits", "9F FF FF FF 7F", [](Reader& r) { uint32_t v; return r.ReadUintvar(v); }},
      {"value length byte", "05 01 02", [](Reader& r) { uint32_t v; return r.ReadValueLength(v); }},
      {"value length uintvar", "1F 8F FF FF FF 7F 00", [](Reader& r) { uint32_t v; return r.ReadValueLength(v); }},
      {"value length not a length", "20", [](Reader& r) { uint32_t v; return r.ReadValueLength(v); }},
      {"long integer cut", "04 01 02", [](Reader& r) { uint64_t v; return r.ReadLongInteger(v); }},
      {"long integer zero length", "00", [](Reader& r) { uint64_t v; return r.ReadLongInteger(v); }},
      {"text without zero", "\"abc\"", [](Reader& r) { std::string s; return r.ReadTextString(s); }},
      {"skip value cut", "1F 10 00", [](Reader& r) { return r.SkipValue(); }},
      {"skip empty", "", [](Reader& r) { return r.SkipValue(); }},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> in = Bytes(c.bytes);
    Reader r(in.data(), in.size());
    EXPECT_FALSE(c.read(r)) << c.name;
    EXPECT_FALSE(r.ok()) << c.name;
    BYTE b;
    EXPECT_FALSE(r.ReadByte(b)) << c.name;
  }
}

TEST(WspReader, SkipsValuesByTheirForm) {
  const std::vector<BYTE> in = Bytes("81 03 01 02 03 1F 02 AA BB \"txt\" 00 7F");
  Reader r(in.data(), in.size());
  ASSERT_TRUE(r.SkipValue());  // short integer
  ASSERT_TRUE(r.SkipValue());  // value length 3
  ASSERT_TRUE(r.SkipValue());  // 1F + uintvar
  ASSERT_TRUE(r.SkipValue());  // text
  // The one byte left is the closing 7F, so no skip ran short or too far.
  EXPECT_EQ(r.left(), 1u);
}
