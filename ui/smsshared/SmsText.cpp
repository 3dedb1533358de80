/*
 * Measures a message in units and parts, and takes a receivers text apart. CountSmsSegments asks
 * the text mapper whether the text fits the 7-bit alphabet, then splits by the limits that
 * SmsLimits::Read took from the settings. The receivers functions build on each other: CountChar
 * bounds the loop, EntryAt cuts out an entry and NumberOf strips its name.
 */
#include "ui/smsshared/SmsText.h"

#include "platform/textmapper/TextMapper.h"
#include "ui/toolkit/CommonConfig.h"

namespace sms {

namespace {

// The parts of `count` 7-bit units of `part` units each. An extension
// character (the escape unit and its code) is never split between two
// parts, so a part may end one unit short.
int Gsm7Parts(const std::vector<uint16_t>& units, int count, int part) {
  constexpr uint16_t kEscape = 27;
  int parts = 1, used = 0;
  for (int i = 0; i < count; ++i) {
    // With 152 of 153 units used, an escape pair needs two, so it opens the next part. An escape
    // as the very last unit counts as one.
    const int width = units[static_cast<size_t>(i)] == kEscape && i + 1 < count ? 2 : 1;
    if (used + width > part) {
      ++parts;
      used = 0;
    }
    used += width;
    i += width - 1;
  }
  return parts;
}

}  // namespace

SmsLimits SmsLimits::Read() {
  SetIniFileName(u"\\App.Config.ini");
  SmsLimits limits;
  auto read = [](const char16_t* key, int& value) {
    const int v = GetIniInt(u"UI_SMS_SECTION", key, 0);
    // A missing, zero or negative setting keeps the value the limits started with, so no part
    // length of zero from the settings reaches the division below.
    if (v > 0) value = v;
  };
  read(u"UI_SMS_PUREASCII_MAX_NUM", limits.single7);
  read(u"UI_SMS_JILIAN_PUREASCII_MAX_NUM", limits.part7);
  read(u"UI_SMS_NO_PUREASCII_MAX_NUM", limits.single16);
  read(u"UI_SMS_JILIAN_NO_PUREASCII_MAX_NUM", limits.part16);
  return limits;
}

// `count` is written only on success. `units` is filled for 7-bit text alone; otherwise it keeps
// what it held.
int CountSmsSegments(const std::u16string& text, const SmsLimits& limits, SmsCount& count,
                     std::vector<uint16_t>* units) {
  if (text.empty()) {
    count = SmsCount{};
    return 0;
  }
  const int gsm = TextMapperIsGsm7Bit(text.c_str());
  if (gsm < 0) return kCountFailed;
  SmsCount c;
  c.gsm = gsm == 1;
  if (c.gsm) {
    std::vector<uint16_t> buffer(4 * text.size() + 1, 0);
    int n = 0;
    if (TextMapperCountGsm7Units(buffer.data(), static_cast<int>(2 * text.size()), text.c_str(),
                                 static_cast<int>(text.size()), &n) != 0) {
      return kCountFailed;
    }
    c.units = n;
    if (units) units->assign(buffer.begin(), buffer.begin() + n);
    c.parts = c.units > limits.single7 ? Gsm7Parts(buffer, n, limits.part7) : 1;
  } else {
    c.units = static_cast<int>(text.size());
    // Rounds up: with limits of 70 and 67, 71 units give (71 + 66) / 67 = 2 parts, and 135 give 3.
    c.parts = c.units > limits.single16 ? (c.units + limits.part16 - 1) / limits.part16 : 1;
  }
  const int single = c.gsm ? limits.single7 : limits.single16;
  const int part = c.gsm ? limits.part7 : limits.part16;
  c.limit = c.parts > 1 ? part : single;
  count = c;
  return 0;
}

CString CounterText(const SmsCount& count) {
  CString text;
  if (count.limit > 0) text.Format(u"%d/%d", count.units, count.parts);
  return text;
}

int CountChar(const std::u16string& text, char16_t c) {
  int n = 0;
  for (char16_t x : text) n += x == c;
  return n;
}

// An index past the last entry gives an empty text, just as an empty entry does.
std::u16string EntryAt(const std::u16string& text, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t next = text.find(u';', start);
    if (next == std::u16string::npos) return {};
    start = next + 1;
  }
  const size_t end = text.find(u';', start);
  return text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

std::u16string NumberOf(const std::u16string& entry) {
  const size_t close = entry.rfind(u'>');
  return close == std::u16string::npos ? entry : entry.substr(close + 1);
}

// "<Ann>123;;456" gives "123;456". Only lengths are checked, not characters, and the separators
// count towards the total. After a refusal `clean` may hold text, so the result must be checked
// first.
ReceiversCheck CleanReceivers(const std::u16string& receivers, std::u16string& clean) {
  clean.clear();
  const int n = CountChar(receivers, u';');
  for (int i = 0; i <= n; ++i) {
    const std::u16string number = NumberOf(EntryAt(receivers, i));
    if (number.empty()) continue;
    if (number.size() > kMaxNumberLength) return ReceiversCheck::InvalidNumber;
    if (!clean.empty()) clean += u';';
    clean += number;
  }
  return clean.size() > kMaxReceiversLength ? ReceiversCheck::TooLong : ReceiversCheck::Ok;
}

}  // namespace sms
