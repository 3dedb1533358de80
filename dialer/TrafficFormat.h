#pragma once
// How the dial-up program writes amounts, rates and times: the main window's
// statistics (kilobytes as "12.34 MB", a rate with "/S" after it, the
// connection time as "hh:mm:ss" with hours beyond 24).
#include <cstdint>
#include <string>

namespace dialer {

// Kilobytes with two decimals and the unit: GB from 1048576 KB on; below it
// MB from 1024 KB on, or always MB when `neverKb` ([UI_NETSET_SECTION]
// FEATURE_SPEED_UINT_NOKB is 1); KB below. No blanks around it.
std::u16string FormatTraffic(double kilobytes, bool neverKb);

// "hh:mm:ss": hours not limited to 24 (360000 s is "100:00:00").
std::u16string FormatDuration(uint64_t seconds);

}  // namespace dialer
