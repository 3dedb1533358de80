#pragma once
// A PC store of 2,000 messages with every kind of row the list shows: all
// statuses and types (and ones it has no text for), sender, receivers, both
// or neither, numbers that are contacts' on their last eight digits and
// numbers that are nobody's, MMS with and without a subject, texts longer
// than a row shows, and many messages of the same minute, so that sorting
// must keep their order. Its folders are the PC store's four boxes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace messages::test {

struct PlainMessage {
  int status = 0, type = 0;
  uint32_t box = 0;
  std::u16string from, to;
  _MEC_DATE_TIME time{};
  std::optional<std::u16string> title, data;
};

inline std::u16string Digits(int value, int width) {
  std::u16string out(static_cast<size_t>(width), u'0');
  for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) out[static_cast<size_t>(i)] = static_cast<char16_t>(u'0' + value % 10);
  return out;
}

inline std::u16string Number(int k) { return k % 3 == 0 ? u"+4477009" + Digits(k, 5) : u"555" + Digits(k, 4); }

// The contacts: every fourth number of the pool, by its last eight digits
// (the numbers of "555" and four digits are their own tails); some with one
// part of the name only.
inline std::map<std::u16string, std::pair<std::u16string, std::u16string>> ManyContacts() {
  std::map<std::u16string, std::pair<std::u16string, std::u16string>> contacts;
  for (int k = 0; k < 97; k += 4) {
    std::u16string n = Number(k);
    std::u16string tail = n.size() > 8 ? n.substr(n.size() - 8) : n;
    std::u16string given = k % 3 == 1 ? u"" : u"Given" + Digits(k, 2);
    contacts[tail] = {given, u"Family" + Digits(k, 2)};
  }
  return contacts;
}

inline PlainMessage ManyMessage(int i) {
  static const int kTypes[] = {MEC_MSG_SMS, MEC_MSG_SMS,   MEC_MSG_MMS, MEC_MSG_PUSH,
                               MEC_MSG_VCARD, MEC_MSG_VCALENDAR, 3};
  static const uint32_t kBoxes[] = {11, 12, 13, 14, 99};
  static const char16_t* const kWords[] = {u"hello", u"HELLO there", u"Hello again", u"bye", u"see you"};
  PlainMessage m;
  m.status = i % 8;
  m.type = kTypes[(i / 8) % 7];
  m.box = kBoxes[i % 5];
  const std::u16string a = Number((i * 7) % 97), b = Number((i * 11 + 5) % 97);
  switch (i % 4) {
    case 0: m.from = a; break;
    case 1: m.to = a + u";" + b; break;
    case 2: m.from = a; m.to = b; break;
    default: m.to = b; break;
  }
  m.time = {static_cast<uint16_t>(2025 + i % 2), static_cast<uint16_t>(1 + i % 12), static_cast<uint16_t>(1 + i % 28),
            static_cast<uint16_t>(i % 3), static_cast<uint16_t>((i * 13) % 60 / 20 * 20), 0, 0, 0, 0};
  if ((m.type == MEC_MSG_MMS || m.type == MEC_MSG_PUSH) && i % 3 != 0) m.title = u"Subject " + Digits(i % 50, 2);
  if (i % 41 != 0) {
    std::u16string text = u"Text " + Digits(i, 4) + u" " + kWords[i % 5];
    if (i % 500 == 7) text.append(2300, static_cast<char16_t>(u'a' + i % 26));
    m.data = text;
  }
  return m;
}

inline std::vector<_MEC_MSG_BOX> ManyBoxes() {
  std::vector<_MEC_MSG_BOX> boxes;
  const int types[] = {MEC_MSG_BOX_INBOX, MEC_MSG_BOX_OUTBOX, MEC_MSG_BOX_DRAFTS, MEC_MSG_BOX_SENT};
  for (int i = 0; i < 4; ++i) {
    _MEC_MSG_BOX b{};
    b.eLocation = MEC_LOCATION_PC;
    b.uBoxID = static_cast<uint32_t>(11 + i);
    b.eBoxType = types[i];
    b.nRootBoxID = -1;
    b.szName[0] = u'b';
    boxes.push_back(b);
  }
  return boxes;
}

inline constexpr int kManyMessages = 2000;

}  // namespace messages::test
