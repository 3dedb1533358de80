/*
 * Works out, on plain strings, what the receivers box shows, whom a send goes to and which numbers
 * the contact picker offers. Receivers are entries separated by ";", and the text after the last
 * one is still being typed. ReceiversBox::Change feeds the text through Run until a pass rewrites
 * nothing, and that pass supplies the buttons. The box remembers counts between passes and between
 * calls, and they decide which rule fires, so the order of checks in Run matters. PlanSend and
 * HasOverlongNumber append a ";" of their own, so the unfinished entry counts too.
 */
#include "plugins/conversations/NewConversation.h"

#include "device/types/ContactEntry.h"
#include "platform/core/utf.h"
#include "plugins/conversations/ConversationsModel.h"
#include "ui/smsshared/SmsText.h"
#include "ui/smsshared/ReceiversRules.h"

namespace conversations {

using sms::CountChar;
using sms::EntryAt;
using sms::IsDialChar;
using sms::NumberOf;

namespace {

// Position of the `n`th ";" (1-based), npos when there are fewer.
size_t NthSeparator(const std::u16string& text, int n) {
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u';' && ++seen == n) return i;
  }
  return std::u16string::npos;
}

// The length of the first run of characters a number may not hold.
size_t FirstBadRun(const std::u16string& text) {
  // Only the first run counts, wherever it stands: two refused characters after "12" give 2, and a
  // text of dial characters alone gives 0.
  size_t i = 0;
  while (i < text.size() && IsDialChar(text[i])) ++i;
  size_t end = i;
  while (end < text.size() && !IsDialChar(text[end])) ++end;
  return end - i;
}

bool IsNumberField(uint32_t id) {
  // The ids are compared as ranges, so a new id placed between these bounds would count as a
  // number field.
  return (id >= FIELD_ID_TEL && id <= FIELD_ID_TEL_VOICE) || (id >= FIELD_ID_TEL_VIDEO && id <= FIELD_ID_TEL_VIDEO_HOME) ||
         id == FIELD_ID_TEL_VIDEO_CELL;
}

// A structured name "family;given;..." as the contacts window splits it: a
// name without ";" is all family name.
std::u16string DisplayName(const std::u16string& n, bool familyFirst) {
  const size_t first = n.find(u';');
  const std::u16string family = n.substr(0, first);
  std::u16string given;
  if (first != std::u16string::npos) {
    // Parts after the second ";" are ignored: "Li;Ming;x" gives "Li Ming" with the family name
    // first, otherwise "Ming Li". When one part is empty the other stands alone, without a blank.
    const size_t second = n.find(u';', first + 1);
    given = n.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1);
  }
  const std::u16string& a = familyFirst ? family : given;
  const std::u16string& b = familyFirst ? given : family;
  return a.empty() ? b : b.empty() ? a : a + u" " + b;
}

}  // namespace

// ------------------------------------------------------------ receivers box

POINT ReceiverButtonPlace(int index) {
  // Five buttons fit in a row: index 7 is column 2 of row 1, at x = 15 + 180 = 195 and y = 68 + 28
  // = 96.
  return {15 + 90 * (index % 5), 68 + 28 * (index / 5)};
}

std::u16string ReceiverButtonText(const std::u16string& entry) {
  const size_t open = entry.rfind(u'<'), close = entry.rfind(u'>');
  if (open == std::u16string::npos || close == std::u16string::npos) return entry;
  const size_t count = close > open ? close - open - 1 : 0;
  return entry.substr(1, count);
}

std::u16string ReceiverCounterText(const std::u16string& before, int shown, const std::u16string& after) {
  return before + u"(" + velmar::Utf8ToUtf16(std::to_string(shown)) + u"/" +
         velmar::Utf8ToUtf16(std::to_string(kMaxReceiverEntries)) + u")" + after;
}

// Only the first `entries` fields are rebuilt; the text still being typed is not among them, and
// the caller appends it again. The lookup gets a number trimmed to the match length, while the
// entry keeps the full normalised number. Without a lookup the name stays empty.
std::u16string ReceiversBox::Rebuilt(const std::u16string& text, int entries) {
  std::u16string rebuilt;
  for (int i = 0; i < entries; ++i) {
    const std::u16string number = sms::NormaliseNumber(EntryAt(text, i));
    // An entry without a single number character would become an empty
    // field: it goes, as the tidy drops empty fields.
    if (number.empty()) continue;
    const ContactName name = m_lookup ? m_lookup(TrimNumberForMatch(number, m_nMatchLength)) : ContactName{};
    rebuilt += sms::ResolvedEntry(number, {name.given, name.family}, m_bFamilyFirst) + u";";
  }
  return rebuilt;
}

// The first rule that applies rewrites the text and returns, and the next pass starts again from
// the top. Buttons are built only when no rule fires.
ReceiversBox::Pass ReceiversBox::Run(const std::u16string& x) {
  Pass pass;
  const int c = CountChar(x, u';');
  // Entries count from 0, so entry c is what follows the last ";": in "1;2;3", c is 2 and `typing`
  // is "3".
  const std::u16string typing = EntryAt(x, c);

  // What a number may not hold goes at once, and nothing past the 50th entry.
  const size_t bad = FirstBadRun(typing);
  // m_nCutCount keeps the limit from firing forever on the same count. With 52 separators and a
  // limit of 50, the first pass cuts to 50 and stores 52, the second sees 50, stores it and
  // returns the same text, and the third goes on.
  if (bad > 0 || (c >= kMaxReceiverEntries && c != m_nCutCount)) {
    m_nCutCount = c;
    pass.rewritten = true;
    if (const size_t p = NthSeparator(x, kMaxReceiverEntries); p != std::u16string::npos) {
      pass.text = x.substr(0, p + 1);
    } else {
      // As many characters as the bad run is long come off the end, which removes the run when it
      // was typed last.
      pass.text = x.substr(0, x.size() - std::min(bad, x.size()));
    }
    return pass;
  }

  // Empty entries go when the separators change.
  if (c != m_nEntryCount) {
    // The count is stored before the tidy, so a changed count costs another pass. "1;;2" has 2
    // separators and becomes "1;2"; the next pass stores 1 and changes nothing, and the one after
    // moves on.
    m_nEntryCount = c;
    std::u16string tidy;
    for (int i = 0; i < c; ++i) {
      const std::u16string entry = EntryAt(x, i);
      if (!entry.empty()) tidy += entry + u";";
    }
    pass.rewritten = true;
    pass.text = tidy + typing;
    return pass;
  }

  // Completed entries show their contacts' names, or their clean numbers.
  for (int i = 0; i < c; ++i) {
    const std::u16string number = NumberOf(EntryAt(x, i));
    bool odd = number.size() > kMaxEntryNumber;
    for (char16_t ch : number) odd = odd || !IsDialChar(ch);
    if (odd) m_bRebuilt = 0;
  }
  // A closing ";" means an entry may just have been completed, so its name has to be looked up
  // even if the earlier entries were done.
  if (!x.empty() && x.back() == u';') m_bRebuilt = 0;
  if (!m_bRebuilt && c >= 1) {
    const std::u16string rebuilt = Rebuilt(x, c);
    // `rebuilt` holds completed entries only, so unfinished text alone makes it differ from x. For
    // a clean "1;2" with no known contact, one pass stores the count 1, the next sets m_bRebuilt,
    // and the third skips this block; without that flag the passes would go on rewriting the same
    // text.
    if (rebuilt != x) {
      if (c != m_nCutCount) {
        m_nCutCount = c;
        m_bRebuilt = 0;
      } else {
        m_bRebuilt = 1;
      }
      pass.rewritten = true;
      pass.text = rebuilt + typing;
      return pass;
    }
  }

  // At most 50 entries.
  if (c >= kMaxReceiverEntries) {
    const size_t p = NthSeparator(x, kMaxReceiverEntries);
    // Counted from 0, this entry is the first one past the limit, so text begun after the last
    // allowed ";" is dropped.
    if (p != std::u16string::npos && !EntryAt(x, kMaxReceiverEntries).empty()) {
      pass.rewritten = true;
      pass.text = x.substr(0, p + 1);
      return pass;
    }
  }

  pass.view.text = x;
  // The loop includes entry c, so a number still being typed gets a button too.
  for (int i = 0; i <= c && pass.view.buttons.size() < kMaxReceiverEntries; ++i) {
    const std::u16string field = EntryAt(x, i);
    if (!field.empty()) pass.view.buttons.push_back(ReceiverButtonText(field));
  }
  return pass;
}

ReceiversView ReceiversBox::Change(const std::u16string& text) {
  std::u16string current = text;
  // Each pass either reaches the buttons or moves the remembered counts on
  // (or shortens the text), so a few passes always settle; the bound only
  // guards against a lookup that answers differently each time.
  for (int guard = 0; guard < 64; ++guard) {
    Pass pass = Run(current);
    if (!pass.rewritten) return std::move(pass.view);
    current = std::move(pass.text);
  }
  // Reached only when all 64 passes rewrote the text; the last text is kept and no buttons are
  // added.
  ReceiversView view;
  view.text = current;
  return view;
}

// ------------------------------------------------------------ the send

SendPlan PlanSend(const std::u16string& boxText) {
  // "1;;2" becomes "1;;2;": three fields, two entries, and targets 0 and 2. A target keeps its
  // field position, empty fields included, so it can be matched to its place in the box. A named
  // entry without a number counts as an entry but gives no target.
  SendPlan plan;
  const std::u16string e = boxText + u";";
  plan.fields = CountChar(e, u';');
  for (int i = 0; i < plan.fields; ++i) {
    const std::u16string entry = EntryAt(e, i);
    if (entry.empty()) continue;
    ++plan.entries;
    const bool named = entry.find(u'<') != std::u16string::npos && entry.find(u'>') != std::u16string::npos;
    std::u16string number = named ? NumberOf(entry) : entry;
    if (!number.empty()) plan.targets.push_back({i, std::move(number)});
  }
  return plan;
}

bool HasOverlongNumber(const std::u16string& boxText) {
  const std::u16string e = boxText + u";";
  const int n = CountChar(e, u';');
  for (int i = 0; i < n; ++i) {
    // A number of exactly kMaxEntryNumber characters still passes.
    if (NumberOf(EntryAt(e, i)).size() > kMaxEntryNumber) return true;
  }
  return false;
}

// ------------------------------------------------------------ the picker

std::string CutUtf8(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // The cut moves back while it would fall on a UTF-8 continuation byte. "aé" takes 3 bytes; cut
  // at 2 it would split the "é", so only "a" remains. text[end] exists because the text is longer
  // than `bytes`.
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string NarrowText(const std::u16string& text) { return velmar::Utf16ToUtf8(text); }

std::vector<PickerRow> PickerRows(const std::vector<ContactFields>& contacts, bool familyFirst) {
  std::vector<PickerRow> rows;
  for (const ContactFields& contact : contacts) {
    std::string name;
    std::vector<std::u16string> numbers;
    for (const ContactField& field : contact) {
      if (field.text.empty()) continue;
      if (field.id == FIELD_ID_N) {
        name = CutUtf8(velmar::Utf16ToUtf8(DisplayName(field.text, familyFirst)), 255);
      } else if (IsNumberField(field.id)) {
        numbers.push_back(field.text);
      }
    }
    // Rows are made after all fields are read, since the name may come after the numbers. Each
    // number gets its own row, and a contact without numbers gets none.
    for (const std::u16string& number : numbers) rows.push_back({name, NarrowText(number)});
  }
  return rows;
}

std::vector<PickerLocation> PickerLocations(bool twoSims) {
  if (twoSims) {
    return {{u"UI_PUBLIC_COMPUTER_STR", {MEC_LOCATION_PC}},
            {u"UI_PUBLIC_ME_STR", {MEC_LOCATION_PHONE}},
            {u"UI_PUBLIC_SIM1_STR", {MEC_LOCATION_SIM}},
            {u"UI_PUBLIC_SIM2_STR", {MEC_LOCATION_SIM2}},
            {u"SMS_CHAT_LOCATION_ALL", {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2}}};
  }
  return {{u"UI_PUBLIC_COMPUTER_STR", {MEC_LOCATION_PC}},
          {u"UI_PUBLIC_ME_STR", {MEC_LOCATION_PHONE}},
          {u"UI_PUBLIC_SIM_STR", {MEC_LOCATION_SIM}},
          {u"SMS_CHAT_LOCATION_ALL", {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM}}};
}

std::u16string AddPickedNumbers(std::u16string receivers, const std::vector<std::u16string>& numbers) {
  for (const std::u16string& number : numbers) {
    // Unfinished text is closed first, so adding 5 to "1;2" gives "1;2;5;". An empty box gives
    // ";5;", and PlanSend passes over its empty first field.
    if (receivers.empty() || receivers.back() != u';') receivers += u';';
    receivers += number + u";";
  }
  return receivers;
}

}  // namespace conversations
