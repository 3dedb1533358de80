#include "platform/textmapper/Gsm7.h"

namespace textmapper {
namespace {

// Basic table, code -> character. Code 27 is the escape to the extension
// table, not a character of its own, so it maps to nothing.
constexpr char16_t kBasic[128] = {
    u'@',    u'\u00A3', u'$',    u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC',  // 0x00
    u'\u00F2', u'\u00C7', u'\n',   u'\u00D8', u'\u00F8', u'\r',   u'\u00C5', u'\u00E5',  // 0x08
    u'\u0394', u'_',    u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8',  // 0x10
    u'\u03A3', u'\u0398', u'\u039E', 0,       u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9',  // 0x18
    u' ',    u'!',    u'"',    u'#',    u'\u00A4', u'%',    u'&',    u'\'',                // 0x20
    u'(',    u')',    u'*',    u'+',    u',',    u'-',    u'.',    u'/',                   // 0x28
    u'0',    u'1',    u'2',    u'3',    u'4',    u'5',    u'6',    u'7',                   // 0x30
    u'8',    u'9',    u':',    u';',    u'<',    u'=',    u'>',    u'?',                   // 0x38
    u'\u00A1', u'A',  u'B',    u'C',    u'D',    u'E',    u'F',    u'G',                   // 0x40
    u'H',    u'I',    u'J',    u'K',    u'L',    u'M',    u'N',    u'O',                   // 0x48
    u'P',    u'Q',    u'R',    u'S',    u'T',    u'U',    u'V',    u'W',                   // 0x50
    u'X',    u'Y',    u'Z',    u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7',      // 0x58
    u'\u00BF', u'a',  u'b',    u'c',    u'd',    u'e',    u'f',    u'g',                   // 0x60
    u'h',    u'i',    u'j',    u'k',    u'l',    u'm',    u'n',    u'o',                   // 0x68
    u'p',    u'q',    u'r',    u's',    u't',    u'u',    u'v',    u'w',                   // 0x70
    u'x',    u'y',    u'z',    u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0',      // 0x78
};

struct Extension {
  char16_t character;
  uint8_t code;
};
constexpr Extension kExtension[] = {
    {u'\f', 0x0A}, {u'^', 0x14}, {u'{', 0x28}, {u'}', 0x29}, {u'\\', 0x2F},
    {u'[', 0x3C},  {u'~', 0x3D}, {u']', 0x3E}, {u'|', 0x40}, {u'\u20AC', 0x65},
};

// Character -> code: every character of the basic table lies below U+0400,
// so one look-up replaces a walk of the table per character of a text.
struct BasicIndex {
  int16_t code[0x400];
  constexpr BasicIndex() : code{} {
    for (auto& c : code) c = -1;
    for (int i = 0; i < 128; ++i)
      if (i != kGsmEscape) code[kBasic[i]] = static_cast<int16_t>(i);
  }
};
constexpr BasicIndex kBasicIndex;
static_assert(kBasicIndex.code[u'\u03A9'] == 0x15 && kBasicIndex.code[u'@'] == 0 && kBasicIndex.code[0] == -1);

}  // namespace

int GsmBasicCode(char32_t c) { return c < 0x400 ? kBasicIndex.code[c] : -1; }

int GsmExtensionCode(char32_t c) {
  for (const auto& e : kExtension)
    if (e.character == c) return e.code;
  return -1;
}

}  // namespace textmapper
