// Field text conversion: the encoding chosen from the phone's field
// capacities, and the way back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/services/transport/PhoneTransport.h"

namespace {

// The capacities the provider hands out: one mask for every field kind.
struct Capacities {
  // One bit for each encoding: 0x01 one byte per character, 0x02 plain copy, 0x04 wide, 0x08
  // multibyte. The same values come back as the type of the converted text.
  uint8_t mask = 0;
  int kindOnly = -1;  // >= 0: only that kind gets the mask
  int calls = 0;
  uint32_t sizeSeen = 0;
  int32_t locationSeen = -1;
} g_caps;

// Stands in for the phone's capacities. Kinds that kindOnly rules out are skipped, not zeroed, so
// their bytes stay as the caller passed them.
void Provide(_MEC_FIELD_SIZES* sizes) {
  ++g_caps.calls;
  g_caps.sizeSeen = sizes->uSize;
  g_caps.locationSeen = sizes->eLocation;
  for (int k = 0; k < MEC_FIELD_KIND_COUNT; ++k) {
    if (g_caps.kindOnly >= 0 && k != g_caps.kindOnly) continue;
    // Each kind's mask byte, at the offset the phone-settings object fills.
    static const size_t offsets[MEC_FIELD_KIND_COUNT] = {7,    43,   47,   69,   53,   57,   61,
                                                         65,   5213, 5221, 5229, 5237, 5245, 5253};
    // The offsets count bytes from the start of the record, hence the cast. They do not rise with
    // the kind: kind 3 is at 69, kind 4 at 53.
    reinterpret_cast<uint8_t*>(sizes)[offsets[k]] = g_caps.mask;
  }
}

class FieldText : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_caps is global, so a mask or kindOnly left by one test would otherwise carry over into the
    // next.
    g_caps = Capacities{};
    SetCallBackFieldSizes(Provide, 0);
  }
  void TearDown() override { SetCallBackFieldSizes(nullptr, 1); }

  struct Converted {
    _MEC_ERROR rc;
    int32_t type;
    std::string bytes;
  };
  // Runs one conversion into a buffer with eight guard bytes behind the stated capacity, and
  // checks on each call that these are untouched. The text may have at most 65535 bytes, as its
  // length is passed in 16 bits.
  Converted Convert(const std::string& text, int kind = MEC_FIELD_KIND_DIRECTORY, uint32_t capacity = 256,
                    int32_t location = MEC_LOCATION_PHONE) {
    _MEC_FIELD_TEXT in{text.c_str(), static_cast<uint16_t>(text.size()), kind, location};
    std::string buf(capacity + 8, '\x5A');
    // Length and type start with values no good conversion gives. If a failing call left the
    // length at 0xFFFF, substr would return the whole buffer and a comparison with an empty text
    // would fail.
    _MEC_PHONE_TEXT out{buf.data(), 0xFFFF, -1, capacity};
    _MEC_ERROR rc = ConvertFieldText(&in, &out);
    EXPECT_EQ(buf.substr(capacity), std::string(8, '\x5A')) << "nothing written past the capacity";
    return {rc, out.nType, buf.substr(0, out.uLength)};
  }
};

}  // namespace

TEST_F(FieldText, EncodingChosenByMaskAndText) {
  const std::string plain = "/sdcard/Music";
  const std::string latin = "/sdcard/Caf\xC3\xA9";      // fits one byte per character
  const std::string chinese = "/sdcard/\xE4\xB8\xAD";   // does not
  struct Case {
    const char* note;
    uint8_t mask;
    std::string text;
    _MEC_ERROR rc;
    int32_t type;
    std::string bytes;
  };
  // The order of preference shows in masks with two bits: 0x03 gives one byte, 0x06 and 0x0C give
  // wide. Wide text is little-endian and holds zero bytes, so its length is spelled out: nine
  // characters of two bytes make 18.
  const Case cases[] = {
      {"one byte first, not the plain copy", 0x03, plain, MEC_ERROR_SUCCESS, 1, plain},
      {"one byte: Latin-1", 0x01, latin, MEC_ERROR_SUCCESS, 1, "/sdcard/Caf\xE9"},
      {"plain only: copied as it stands", 0x02, latin, MEC_ERROR_SUCCESS, 2, latin},
      {"wide for text beyond one byte", 0x06, chinese, MEC_ERROR_SUCCESS, 4,
       std::string("/\0s\0d\0c\0a\0r\0d\0/\0\x2D\x4E", 18)},
      {"wide before multibyte", 0x0C, chinese, MEC_ERROR_SUCCESS, 4, std::string("/\0s\0d\0c\0a\0r\0d\0/\0\x2D\x4E", 18)},
      {"multibyte", 0x09, chinese, MEC_ERROR_SUCCESS, 8, chinese},
      {"one byte only, text beyond it", 0x01, chinese, MEC_ERROR_NOT_SUPPORTED, -1, ""},
      {"no encoding at all", 0x00, plain, MEC_ERROR_NOT_SUPPORTED, -1, ""},
      {"empty text", 0x03, "", MEC_ERROR_SUCCESS, 1, ""},
  };
  for (const Case& c : cases) {
    g_caps.mask = c.mask;
    Converted r = Convert(c.text);
    EXPECT_EQ(r.rc, c.rc) << c.note;
    if (c.rc != MEC_ERROR_SUCCESS) continue;
    EXPECT_EQ(r.type, c.type) << c.note;
    EXPECT_EQ(r.bytes, c.bytes) << c.note;
  }
  // Both values come from the provider's latest call, here the one for the last case of the loop.
  EXPECT_EQ(g_caps.sizeSeen, 5268u);
  EXPECT_EQ(g_caps.locationSeen, MEC_LOCATION_PHONE);
  Convert(plain, 12, 256, MEC_LOCATION_SIM2);
  EXPECT_EQ(g_caps.locationSeen, MEC_LOCATION_SIM2) << "the provider is asked for the source's store";
}

// Each field kind's mask is read from its own byte of the capacities.
TEST_F(FieldText, EachKindHasItsOwnMask) {
  g_caps.mask = MEC_TEXT_ONE_BYTE;
  for (int kind = 0; kind < MEC_FIELD_KIND_COUNT; ++kind) {
    // The mask goes to this kind alone, so two kinds reading the same byte, or swapped ones, show
    // up as a wrong result.
    g_caps.kindOnly = kind;
    for (int other = 0; other < MEC_FIELD_KIND_COUNT; ++other)
      EXPECT_EQ(Convert("a", other).rc, other == kind ? MEC_ERROR_SUCCESS : MEC_ERROR_NOT_SUPPORTED)
          << "mask of kind " << kind << ", asked for kind " << other;
  }
}

TEST_F(FieldText, UnknownKindsAndNoProvider) {
  // Every encoding is allowed, so a refusal below can only come from the kind or the absent
  // provider.
  g_caps.mask = 0x0F;
  // Valid kinds run from 0 to 13, so 14 is the first one past the end.
  Converted r = Convert("a", 14);
  EXPECT_EQ(r.rc, MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(r.bytes, "") << "the output holds an empty text, not what the buffer held";
  EXPECT_EQ(Convert("a", -1).rc, MEC_ERROR_NOT_SUPPORTED);
  SetCallBackFieldSizes(nullptr, 1);
  for (int kind = 0; kind < MEC_FIELD_KIND_COUNT; ++kind) EXPECT_EQ(Convert("a", kind).rc, MEC_ERROR_NOT_SUPPORTED) << kind;
  EXPECT_EQ(ConvertFieldText(nullptr, nullptr), MEC_ERROR_MISSING_ARGUMENT);
}

// The output's capacity holds the text and its terminator, or nothing is
// converted: a path cut short would name another folder.
TEST_F(FieldText, OutputCapacityIsKept) {
  struct Case {
    uint8_t mask;
    std::string text;
    uint32_t fits;  // the smallest capacity that takes it
  };
  // The terminator is as wide as a character unit: six letters and one zero byte take 7, two wide
  // characters take 4 plus 2, and two multibyte characters of three bytes take 6 plus 1.
  for (const Case& c : {Case{0x01, "abcdef", 7}, Case{0x02, "abcdef", 7}, Case{0x04, "\xE4\xB8\xAD\xE6\x96\x87", 6},
                        Case{0x08, "\xE4\xB8\xAD\xE6\x96\x87", 7}}) {
    g_caps.mask = c.mask;
    EXPECT_EQ(Convert(c.text, 12, c.fits).rc, MEC_ERROR_SUCCESS) << int(c.mask);
    // One byte less leaves room for the text but not for its whole terminator.
    Converted r = Convert(c.text, 12, c.fits - 1);
    EXPECT_EQ(r.rc, MEC_ERROR_FAILURE) << int(c.mask);
    EXPECT_EQ(r.bytes, "") << int(c.mask);
  }
  // A text far longer than the phone could ever take.
  g_caps.mask = 0x08;
  std::string huge(60000, '\0');
  // 60000 divides by 3, so this lays down 20000 whole characters and keeps the size. In wide form
  // they take 40000 bytes.
  for (size_t i = 0; i < huge.size(); i += 3) huge.replace(i, 3, "\xE4\xB8\xAD");
  EXPECT_EQ(Convert(huge, 12, 65536).rc, MEC_ERROR_SUCCESS);
  g_caps.mask = 0x04;
  EXPECT_EQ(Convert(huge, 12, 65536).rc, MEC_ERROR_SUCCESS) << "40000 bytes of wide text";
}

TEST_F(FieldText, BackToThePcsText) {
  struct Case {
    int32_t type;
    std::string phone;
    _MEC_ERROR rc;
    std::string pc;
  };
  // The type must be exactly one encoding: 3 would be two bits at once and 0 none, and both are
  // refused.
  const Case cases[] = {
      {1, "Caf\xE9", MEC_ERROR_SUCCESS, "Caf\xC3\xA9"},
      {2, "Caf\xC3\xA9", MEC_ERROR_SUCCESS, "Caf\xC3\xA9"},
      {4, std::string("C\0a\0f\0\xE9\0\x2D\x4E", 10), MEC_ERROR_SUCCESS, "Caf\xC3\xA9\xE4\xB8\xAD"},
      {8, "Caf\xC3\xA9", MEC_ERROR_SUCCESS, "Caf\xC3\xA9"},
      {3, "abc", MEC_ERROR_NOT_SUPPORTED, ""},
      {0, "abc", MEC_ERROR_NOT_SUPPORTED, ""},
  };
  for (const Case& c : cases) {
    std::string phone = c.phone;
    _MEC_PHONE_TEXT in{phone.data(), static_cast<uint16_t>(phone.size()), c.type, 0};
    char buf[64];
    std::memset(buf, 0x5A, sizeof buf);
    _MEC_PC_TEXT out{buf, 0, sizeof buf};
    EXPECT_EQ(ConvertTextByType(&in, &out), c.rc) << c.type;
    if (c.rc == MEC_ERROR_SUCCESS) {
      EXPECT_EQ(std::string(buf, out.uLength), c.pc) << c.type;
    }
  }

  // What ConvertFieldText gave comes back as it went.
  g_caps.mask = 0x04;
  Converted wide = Convert("/sdcard/\xE4\xB8\xAD\xE6\x96\x87 x");
  ASSERT_EQ(wide.rc, MEC_ERROR_SUCCESS);
  _MEC_PHONE_TEXT in{wide.bytes.data(), static_cast<uint16_t>(wide.bytes.size()), wide.type, 0};
  char buf[64];
  _MEC_PC_TEXT out{buf, 0, sizeof buf};
  ASSERT_EQ(ConvertTextByType(&in, &out), MEC_ERROR_SUCCESS);
  // Built without a length, so this also checks that the output was terminated.
  EXPECT_EQ(std::string(buf), "/sdcard/\xE4\xB8\xAD\xE6\x96\x87 x");
  // The text needs 16 bytes and a terminator, so 5 must fail rather than cut it.
  out.uCapacity = 5;
  EXPECT_EQ(ConvertTextByType(&in, &out), MEC_ERROR_FAILURE);
}
