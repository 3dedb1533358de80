#pragma once
// Helpers of the vCalendar tests: a time zone for the scope, wide fields, and
// files written and read through the codec.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "device/store/cardformats/VcalendarCodec.h"
#include "device/store/cardformats/tests/card_test_util.h"
#include "platform/core/utf.h"

namespace caltest {

// Temporary folders and whole-file reads and writes are the card tests' own.
using cardtest::ReadFile;
using cardtest::TempDir;
using cardtest::WriteFile;

using velmar::test::ScopedTimeZone;

inline void SetField(WCHAR* field, std::u16string_view text) {
  std::fill(field, field + 1001, u'\0');
  std::copy(text.begin(), text.end(), field);
}

inline std::u16string Field(const WCHAR* field) { return std::u16string(field, velmar::WLen(field)); }

inline std::u16string Wide(const std::string& path) { return velmar::Utf8ToUtf16(path); }

// The file the writer makes of `entry`.
inline std::string Encode(const _MEC_CALENDAR& entry, const TempDir& dir) {
  std::string path = dir.File("entry.vcs");
  EXPECT_EQ(EncodeCalendarTovCalendarFile(&entry, Wide(path).c_str()), 0);
  return ReadFile(path);
}

// The entry the reader makes of `text`, and its result.
inline int32_t Decode(const std::string& text, _MEC_CALENDAR& entry, const TempDir& dir) {
  std::string path = dir.File("read.vcs");
  WriteFile(path, text);
  return DecodeCalendarFromvCalendarFile(Wide(path).c_str(), &entry);
}

}  // namespace caltest
