#pragma once
// What the compose dialog decides without a window: how many coding units
// and SMS parts a text takes, and the receivers text read as entries and
// numbers. The send thread and Save use the same counts.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/cstring.h"

namespace sms {

// The part limits of [UI_SMS_SECTION]: units of one 7-bit message and of
// each 7-bit part, characters of one UCS-2 message and of each UCS-2 part.
// A limit missing or not above 0 is the standard one (160, 153, 70, 67).
struct SmsLimits {
  int single7 = 160, part7 = 153, single16 = 70, part16 = 67;
  static SmsLimits Read();
};

struct SmsCount {
  int units = 0;    // 7-bit units of a 7-bit text, else characters
  int parts = 1;
  bool gsm = true;  // the text fits the GSM 7-bit alphabet
  int limit = 0;    // the per-message limit that applied; 0 for no text
};

// The count could not be made (the text mapper refused the text).
inline constexpr int kCountFailed = 261;

// Counts `text`: 0, or kCountFailed with `count` unchanged. `units`, when
// given, gets the 7-bit units of a 7-bit text.
int CountSmsSegments(const std::u16string& text, const SmsLimits& limits, SmsCount& count,
                     std::vector<uint16_t>* units = nullptr);
// The counter's text: "units/parts", empty without a limit (no text).
CString CounterText(const SmsCount& count);

// ---- the receivers text: entries separated by ";", a resolved entry
// "<name>number".
// The longest number a receiver may have.
inline constexpr size_t kMaxNumberLength = 40;
// What the record's receivers field holds, without its terminator.
inline constexpr size_t kMaxReceiversLength = 999;

int CountChar(const std::u16string& text, char16_t c);
// Entry `index` of `text` split at ";" (empty past the end).
std::u16string EntryAt(const std::u16string& text, int index);
// The number of an entry: what follows its last ">", else the whole entry.
std::u16string NumberOf(const std::u16string& entry);

enum class ReceiversCheck { Ok, InvalidNumber, TooLong };
// The numbers of `receivers` joined by ";" (no ";" at the end), empty
// entries left out. InvalidNumber for a number of more than 40 characters,
// TooLong when the numbers do not fit the record's receivers field.
ReceiversCheck CleanReceivers(const std::u16string& receivers, std::u16string& clean);

}  // namespace sms
