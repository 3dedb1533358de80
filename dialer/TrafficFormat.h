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

// The record lists' amounts: the same units as FormatTraffic, three
// decimals and the unit in brackets ("1.500(MB)").
std::u16string FormatRecordSize(double kilobytes, bool neverKb);

// Whether a date style text (the language's "UI_DATE_STYLE") puts the day
// first: "DDMMYYYY" in any case.
bool DayFirst(const std::u16string& style);
// "dd-mm-yyyy" or "yyyy-mm-dd"; "mm-yyyy" or "yyyy-mm".
std::u16string FormatDate(int year, int month, int day, bool dayFirst);
std::u16string FormatMonth(int year, int month, bool dayFirst);
// A stored week ("yyyy.mm.dd~yyyy.mm.dd", 8-bit, at most `size` bytes and not
// necessarily terminated) with each date day first ("dd.mm.yyyy") or as
// stored.
std::u16string FormatWeekRange(const char* week, size_t size, bool dayFirst);

}  // namespace dialer
