/*
 * Turns the text of a receivers field into its next state, one correction per pass. Run tries its
 * steps in a fixed order: forbidden input and surplus entries, empty entries, contact names, then
 * the cap and the count. A step that rewrites mostly returns at once, so later steps see the
 * corrected text only in the next pass. The three members carry separator counts and the resolved
 * state between passes; they let a repeated pass get beyond a step it has already taken.
 */
#include "ui/smsshared/ReceiversRules.h"

#include "ui/smsshared/ContactName.h"
#include "ui/smsshared/SmsText.h"

namespace sms {

namespace {

// A hyphen may be typed but is no dial character, so NormaliseNumber drops it once the entry is
// finished: "12-34;" becomes "1234;".
bool IsTypingChar(char16_t c) { return IsDialChar(c) || c == u'-'; }

// Position of the `n`th ";" (1-based), npos when there are fewer.
size_t NthSeparator(const std::u16string& text, int n) {
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u';' && ++seen == n) return i;
  }
  return std::u16string::npos;
}

std::u16string CleanName(const std::u16string& name) {
  std::u16string clean;
  for (char16_t c : name) {
    if (c != u';' && c != u'<' && c != u'>') clean += c;
  }
  return clean;
}

}  // namespace

bool IsDialChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'p' || c == u'P' || c == u'w' || c == u'W' || c == u'+' || c == u'*' ||
         c == u'#';
}

std::u16string NormaliseNumber(const std::u16string& entry) {
  std::u16string number;
  for (char16_t c : NumberOf(entry)) {
    if (IsDialChar(c) && number.size() < kMaxNumberLength) number += c;
  }
  return number;
}

int CountEntries(const std::u16string& text) {
  const int n = CountChar(text, u';');
  int entries = 0;
  // The bound is inclusive because n separators delimit n + 1 entries: "1;;2;" has indexes 0 to 3,
  // two of them filled, and counts 2.
  for (int i = 0; i <= n; ++i) entries += !EntryAt(text, i).empty();
  return entries;
}

std::u16string ResolvedEntry(const std::u16string& number, const ContactName& name, bool familyFirst) {
  if (name.Empty()) return number;
  const std::u16string given = CleanName(name.first), family = CleanName(name.second);
  return u"<" + (familyFirst ? JoinedName(family, given) : JoinedName(given, family)) + u">" + number;
}

ReceiversRules::Pass ReceiversRules::Run(const std::u16string& snapshot, const Lookup& lookup, bool familyFirst) {
  Pass pass;
  const int n = CountChar(snapshot, u';');
  const std::u16string unfinished = EntryAt(snapshot, n);

  // What may not be typed goes at once, and nothing past the 50th entry.
  size_t badLength = 0;
  for (size_t i = 0; i < unfinished.size(); ++i) {
    if (IsTypingChar(unfinished[i])) continue;
    size_t end = i;
    while (end < unfinished.size() && !IsTypingChar(unfinished[end])) ++end;
    badLength = end - i;
    break;
  }
  if (badLength > 0 || (n >= kMaxReceivers && n != m_nLastEntries)) {
    // Remembering n lets the next pass over the same number of separators go on; otherwise a full
    // list would be rewritten here without end.
    m_nLastEntries = n;
    size_t cut = badLength;
    if (const size_t p = NthSeparator(snapshot, kMaxReceivers); p != std::u16string::npos) cut = snapshot.size() - p - 1;
    pass.rewrite = snapshot.substr(0, snapshot.size() - std::min(cut, snapshot.size()));
    return pass;
  }

  // Empty entries go when the separators change.
  if (n != m_nPrevSeparators) {
    // "1;;2" becomes "1;2" and stores 2. The next pass finds one separator, stores 1 and rewrites
    // the same text; only the third goes on.
    m_nPrevSeparators = n;
    std::u16string tidy;
    for (int i = 0; i < n; ++i) {
      const std::u16string entry = EntryAt(snapshot, i);
      if (!entry.empty()) tidy += entry + u";";
    }
    tidy += unfinished;
    pass.rewrite = tidy;
    return pass;
  }

  // Finished entries show their contacts' names.
  for (int i = 0; i < n && m_bResolved; ++i) {
    const std::u16string number = NumberOf(EntryAt(snapshot, i));
    bool odd = number.size() > kMaxNumberLength;
    for (char16_t c : number) odd |= !IsTypingChar(c);
    if (odd) m_bResolved = 0;
  }
  if (!snapshot.empty() && snapshot.back() == u';') m_bResolved = 0;
  if (!m_bResolved) {
    // Without a finished entry the list equals the snapshot, so nothing is looked up or rewritten.
    std::u16string list = n > 0 ? std::u16string() : snapshot;
    for (int i = 0; i < n; ++i) {
      const std::u16string number = NormaliseNumber(EntryAt(snapshot, i));
      if (!number.empty()) list += ResolvedEntry(number, lookup(number), familyFirst) + u";";
    }
    if (list != snapshot) {
      // The first rewrite at a new separator count leaves the list unresolved, so the next pass
      // checks it again. "<Ann Lee>123;" yields the number 123 and the same entry, so the passes
      // settle.
      if (m_nLastEntries == n) {
        m_bResolved = 1;
      } else {
        m_nLastEntries = n;
        m_bResolved = 0;
      }
      pass.rewrite = list + unfinished;
      if (*pass.rewrite != snapshot) return pass;
      pass.rewrite.reset();
    }
  }

  // At most 50 entries.
  std::u16string text = snapshot;
  if (n >= kMaxReceivers) {
    const size_t p = NthSeparator(text, kMaxReceivers);
    if (p != std::u16string::npos && !EntryAt(text, kMaxReceivers).empty()) {
      // Cut before counting, so the counter shows the entries that stay. Here a pass can return
      // both a rewrite and a count.
      text = text.substr(0, p + 1);
      pass.rewrite = text;
    }
  }
  pass.counted = CountEntries(text);
  return pass;
}

}  // namespace sms
