#pragma once
// Text operations on the 8-bit lines of vCard and vCalendar files.
#include <string>
#include <string_view>

namespace velmar::cards {

// Upper-case copy for the letters a to z only (no locale, so bytes above 0x7F
// stay as they are); stops at the first zero byte.
std::string CardUpperCopy(std::string_view text);

}  // namespace velmar::cards
