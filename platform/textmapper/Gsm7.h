#pragma once
// The GSM 03.38 default alphabet: the basic table and the extension table
// reached through the escape code 27.
#include <cstdint>

namespace textmapper {

constexpr uint16_t kGsmEscape = 27;

// The code of `c` in the basic table, or -1.
int GsmBasicCode(char32_t c);
// The code of `c` in the extension table (sent after the escape), or -1.
int GsmExtensionCode(char32_t c);

}  // namespace textmapper
