#include "plugins/conversations/ConversationsModel.h"

#include <algorithm>
#include <cwctype>
#include <ctime>
#include <map>
#include <tuple>
#include <unordered_map>

#include "plugins/conversations/ConversationsDevice.h"
#include "ui/toolkit/CommonConfig.h"

namespace conversations {

namespace {

constexpr char16_t kPrefix[] = u"+86";
constexpr size_t kPrefixLength = 3;
constexpr size_t kMaxPreviewChars = 2000;

bool HasPrefix(const std::u16string& s) { return s.compare(0, kPrefixLength, kPrefix) == 0; }

// The numbers that are one number with `n`: itself, with "+86" in front, and
// without a "+86" it starts with.
std::vector<std::u16string> FormsOf(const std::u16string& n) {
  std::vector<std::u16string> forms{n, kPrefix + n};
  if (HasPrefix(n)) forms.push_back(n.substr(kPrefixLength));
  return forms;
}

uint32_t DateOf(const ChatMessage& m) { return m.time.uYear * 10000u + m.time.uMonth * 100u + m.time.uDay; }
uint32_t TimeOf(const ChatMessage& m) { return m.time.uHour * 10000u + m.time.uMinute * 100u + m.time.uSecond; }

// The numbers and the text of a message, which its copies share.
std::u16string ContentKey(const ChatMessage& m) { return m.from + u'\n' + m.to + u'\n' + m.text + u'\n'; }

std::u16string Upper(std::u16string s) {
  for (char16_t& c : s) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
  return s;
}

void ReplaceAll(std::u16string& s, const std::u16string& from, const std::u16string& to) {
  for (size_t at = s.find(from); at != std::u16string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

bool TwoSims() { return GetIniInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", 0) == 1; }

bool SameNumber(const std::u16string& a, const std::u16string& b) {
  if (a == b) return true;
  if (a.size() == b.size() + kPrefixLength) return HasPrefix(a) && a.compare(kPrefixLength, b.size(), b) == 0;
  if (b.size() == a.size() + kPrefixLength) return HasPrefix(b) && b.compare(kPrefixLength, a.size(), a) == 0;
  return false;
}

bool IsNewerMessage(const ChatMessage& a, const ChatMessage& b) {
  const uint32_t da = DateOf(a), db = DateOf(b);
  return db < da || (da == db && TimeOf(b) < TimeOf(a));
}

int64_t SecondsOf(const _MEC_DATE_TIME& t) {
  // The fields as a UTC instant: no zone, so no clock change, comes between.
  std::tm fields{};
  fields.tm_year = static_cast<int>(t.uYear) - 1900;
  fields.tm_mon = static_cast<int>(t.uMonth) - 1;
  fields.tm_mday = t.uDay;
  fields.tm_hour = t.uHour;
  fields.tm_min = t.uMinute;
  fields.tm_sec = t.uSecond;
  return static_cast<int64_t>(timegm(&fields));
}

bool IsListed(const ChatMessage& m) {
  return m.type == MEC_MSG_SMS && m.status >= MEC_MSG_RECEIVED_READ && m.status <= MEC_MSG_UNSENT;
}

std::u16string TrimNumberForMatch(const std::u16string& number, int matchLength) {
  if (matchLength > 0 && number.size() > static_cast<size_t>(matchLength)) return number.substr(number.size() - matchLength);
  return number;
}

int NumberMatchLength() { return GetIniInt(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN", 8); }

void CollectMessages(_MEC_LOCATION location, std::vector<ChatMessage>& cache) {
  for (ChatMessage& m : Device().ReadMessages(location)) {
    if (IsListed(m)) cache.push_back(std::move(m));
  }
}

ContactName FindContact(const std::u16string& number) { return Device().FindContactByNumber(number); }

std::vector<ContactFields> ReadContacts(_MEC_LOCATION location) { return Device().ReadContacts(location); }

void DeleteMessages(const std::vector<StoredAt>& messages) {
  for (const StoredAt& m : messages) Device().DeleteMessage(MEC_MSG_SMS, 0, m.index, m.location);
}

bool ClearAllStores(bool twoSims) {
  struct Clear {
    uint32_t box;
    _MEC_LOCATION location;
  };
  std::vector<Clear> phone = {{0, MEC_LOCATION_PHONE}, {1, MEC_LOCATION_PHONE}, {3, MEC_LOCATION_PHONE}, {0, MEC_LOCATION_SIM}};
  if (twoSims) phone.push_back({0, MEC_LOCATION_SIM2});
  bool failed = false;
  for (const Clear& c : phone) failed |= Device().DeleteAllMessages(c.box, c.location, MEC_MSG_SMS) != MEC_ERROR_SUCCESS;
  if (failed) return false;
  for (uint32_t box : {57281u, 57282u, 57284u}) Device().DeleteAllMessages(box, MEC_LOCATION_PC, MEC_MSG_SMS);
  return true;
}

PhoneClock ReadPhoneClock() { return Device().ReadPhoneClock(); }

std::vector<ChatMessage> ReadCache() {
  std::vector<ChatMessage> cache;
  for (_MEC_LOCATION location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2}) {
    CollectMessages(location, cache);
  }
  return cache;
}

RowStyle RowStyle::FromTexts(const CResManager& texts) {
  RowStyle style;
  style.familyFirst = texts.GetString(u"UI_NAME_STYLE").CompareNoCase(u"Family+Given") == 0;
  style.dayFirst = texts.GetString(u"UI_DATE_STYLE").CompareNoCase(u"DDMMYYYY") == 0;
  style.matchLength = NumberMatchLength();
  return style;
}

std::u16string PreviewOf(const ChatMessage& m) {
  std::u16string text = m.text.substr(0, kMaxPreviewChars);
  ReplaceAll(text, u"\r\n", u" ");
  std::replace(text.begin(), text.end(), u'\n', u' ');
  return text;
}

CString TimeText(const _MEC_DATE_TIME& t, const _MEC_DATE_TIME& today, bool dayFirst) {
  CString text;
  if (t.uYear == today.uYear && t.uMonth == today.uMonth && t.uDay == today.uDay) {
    text.Format(u"    %02d:%02d:%02d", t.uHour, t.uMinute, t.uSecond);
  } else if (dayFirst) {
    text.Format(u"%02d-%02d-%04d", t.uDay, t.uMonth, t.uYear);
  } else {
    text.Format(u"%04d-%02d-%02d", t.uYear, t.uMonth, t.uDay);
  }
  return text;
}

_MEC_DATE_TIME Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  _MEC_DATE_TIME today{};
  today.uYear = static_cast<uint16_t>(local.tm_year + 1900);
  today.uMonth = static_cast<uint16_t>(local.tm_mon + 1);
  today.uDay = static_cast<uint16_t>(local.tm_mday);
  return today;
}

// ------------------------------------------------------------ the model

void ConversationsModel::Build(std::vector<ChatMessage> cache, std::optional<int64_t> phoneClockAhead) {
  // Newest first; equal times keep the order they were read in.
  std::stable_sort(cache.begin(), cache.end(), [](const ChatMessage& a, const ChatMessage& b) { return IsNewerMessage(a, b); });
  m_cache = std::move(cache);
  m_phoneClockAhead = phoneClockAhead;
  m_conversations.clear();
  m_groupOf.assign(m_cache.size(), 0);

  // A message joins the first conversation whose number is one with its
  // own: the head with that very number, or with "+86" added or taken off.
  std::unordered_map<std::u16string, size_t> headOf;
  for (size_t i = 0; i < m_cache.size(); ++i) {
    const std::u16string key = m_cache[i].PeerKey();
    size_t group = SIZE_MAX;
    for (const std::u16string& form : FormsOf(key)) {
      if (auto it = headOf.find(form); it != headOf.end()) group = std::min(group, it->second);
    }
    if (group == SIZE_MAX) {
      group = m_conversations.size();
      headOf.emplace(key, group);
      m_conversations.push_back({m_cache[i], 0, group});
    }
    m_groupOf[i] = group;
  }

  FindCopies();

  // Each conversation counts the messages with a from- or to-number that is
  // one with its number, each message once.
  std::unordered_map<std::u16string, std::vector<size_t>> byNumber;
  for (size_t i = 0; i < m_cache.size(); ++i) {
    if (m_sameAs[i] != i) continue;
    byNumber[m_cache[i].from].push_back(i);
    if (m_cache[i].to != m_cache[i].from) byNumber[m_cache[i].to].push_back(i);
  }
  std::vector<size_t> countedFor(m_cache.size(), SIZE_MAX);
  for (size_t c = 0; c < m_conversations.size(); ++c) {
    int count = 0;
    std::vector<std::u16string> forms = FormsOf(m_conversations[c].head.PeerKey());
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    for (const std::u16string& form : forms) {
      auto it = byNumber.find(form);
      if (it == byNumber.end()) continue;
      for (size_t i : it->second) {
        if (countedFor[i] == c) continue;
        countedFor[i] = c;
        ++count;
      }
    }
    m_conversations[c].count = count;
  }
}

namespace {

// The six fields of a stamp, as a key: the phone's copy of a send carries
// the stamp its PC copy keeps, field for field.
std::u16string StampKey(const _MEC_DATE_TIME& t) {
  std::u16string key;
  for (int field : {t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond}) key += static_cast<char16_t>(field);
  return key;
}

// A PC copy and a phone copy the distance pass may pair: the phone's copy
// stamped `apart` seconds before the PC's, or after it.
struct Candidate {
  bool after;
  int64_t apart;
  size_t pc, phone;
  bool operator<(const Candidate& o) const { return std::tie(after, apart, pc, phone) < std::tie(o.after, o.apart, o.pc, o.phone); }
};

// How good a set of pairs is: more pairs first, then fewer phone copies
// after their PC copies, then the nearer.
struct Score {
  int pairs = 0;
  int afters = 0;
  int64_t apart = 0;
  bool operator>(const Score& o) const {
    if (pairs != o.pairs) return pairs > o.pairs;
    if (afters != o.afters) return afters < o.afters;
    return apart < o.apart;
  }
};

// Past this many cells the copies of one run are paired nearest first.
constexpr size_t kMostAlignedCells = size_t{1} << 20;

// The pairs of one run of sends of one text: the PC's copies and the
// phone's, each on the PC's clock and in time order. The phone's copies
// and the PC's keep the order of the sends, so pairs never cross; of such
// sets the best by Score. Before, each PC copy took its nearest partner in
// turn, all before it ahead of any after it, which crossed the pairs of
// texts sent a few seconds apart when the clocks' distance was measured a
// second short: the true partner one second after, a wrong one seconds
// before.
std::vector<std::pair<size_t, size_t>> AlignedPairs(const std::vector<std::pair<int64_t, size_t>>& pc,
                                                    const std::vector<std::pair<int64_t, size_t>>& phone,
                                                    int64_t before, int64_t after) {
  const size_t n = pc.size(), m = phone.size();
  std::vector<std::pair<size_t, size_t>> pairs;
  auto edge = [&](size_t i, size_t j, Score& s) {
    const int64_t d = phone[j].first - pc[i].first;
    if (d < -before || d > after) return false;
    ++s.pairs;
    s.afters += d > 0 ? 1 : 0;
    s.apart += d < 0 ? -d : d;
    return true;
  };
  if ((n + 1) * (m + 1) > kMostAlignedCells) {
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < m; ++j) {
        const int64_t d = phone[j].first - pc[i].first;
        if (d >= -before && d <= after) candidates.push_back({d > 0, d < 0 ? -d : d, i, j});
      }
    std::sort(candidates.begin(), candidates.end());
    std::vector<bool> pcTaken(n), phoneTaken(m);
    for (const Candidate& c : candidates) {
      if (pcTaken[c.pc] || phoneTaken[c.phone]) continue;
      pcTaken[c.pc] = phoneTaken[c.phone] = true;
      pairs.emplace_back(pc[c.pc].second, phone[c.phone].second);
    }
    return pairs;
  }
  // best[i][j]: the best pairs of the first i PC copies and the first j
  // phone copies; how[i][j]: 0 the i-th PC copy alone, 1 the j-th phone
  // copy alone, 2 the two paired.
  std::vector<Score> best((n + 1) * (m + 1));
  std::vector<uint8_t> how((n + 1) * (m + 1), 0);
  auto at = [m](size_t i, size_t j) { return i * (m + 1) + j; };
  for (size_t i = 0; i <= n; ++i) {
    for (size_t j = 0; j <= m; ++j) {
      if (i == 0 && j == 0) continue;
      Score s = i > 0 ? best[at(i - 1, j)] : best[at(i, j - 1)];
      uint8_t h = i > 0 ? 0 : 1;
      if (i > 0 && j > 0 && best[at(i, j - 1)] > s) {
        s = best[at(i, j - 1)];
        h = 1;
      }
      if (i > 0 && j > 0) {
        Score paired = best[at(i - 1, j - 1)];
        if (edge(i - 1, j - 1, paired) && paired > s) {
          s = paired;
          h = 2;
        }
      }
      best[at(i, j)] = s;
      how[at(i, j)] = h;
    }
  }
  for (size_t i = n, j = m; i > 0 || j > 0;) {
    const uint8_t h = how[at(i, j)];
    if (h == 2) pairs.emplace_back(pc[i - 1].second, phone[j - 1].second);
    if (h != 1) --i;
    if (h != 0) --j;
  }
  return pairs;
}

}  // namespace

void ConversationsModel::FindCopies() {
  m_sameAs.assign(m_cache.size(), 0);
  for (size_t i = 0; i < m_cache.size(); ++i) m_sameAs[i] = i;
  std::vector<bool> paired(m_cache.size(), false);
  // The newer of two copies stands for the message.
  auto pair = [&](size_t a, size_t b) {
    paired[a] = paired[b] = true;
    m_sameAs[std::max(a, b)] = std::min(a, b);
  };
  const auto isSent = [](const ChatMessage& m) { return m.type == MEC_MSG_SMS && m.status == MEC_MSG_SENT; };

  // A message the PC sent through the phone: its PC copy keeps the phone's
  // own stamp of the send, which the phone's copy carries. The two are one
  // message when the stamps are the same, however the two clocks stood at
  // the send and whatever they did since; nothing else pairs such a copy.
  std::unordered_map<std::u16string, std::vector<size_t>> sentOnPhone;
  for (size_t i = 0; i < m_cache.size(); ++i) {
    const ChatMessage& m = m_cache[i];
    if (m.location != MEC_LOCATION_PC && isSent(m)) sentOnPhone[ContentKey(m) + StampKey(m.time)].push_back(i);
  }
  for (size_t i = 0; i < m_cache.size(); ++i) {
    const ChatMessage& m = m_cache[i];
    if (m.location != MEC_LOCATION_PC || !m.phoneTime || !isSent(m)) continue;
    auto it = sentOnPhone.find(ContentKey(m) + StampKey(*m.phoneTime));
    if (it == sentOnPhone.end()) continue;
    for (size_t q : it->second) {
      if (paired[q]) continue;
      pair(i, q);
      break;
    }
  }

  // One message held by several stores (copied to the PC, still on the
  // phone) is one message of its conversation: the same numbers, text and
  // time. A store holds one copy of a message: a second one alike in the
  // same store (a text that came twice in one second) is a message of its
  // own, with copies of its own.
  // For the first copy of each message, the stores its copies are in.
  std::vector<uint32_t> storesOf(m_cache.size(), 0);
  auto storeBit = [](int32_t location) { return location >= 0 && location < 31 ? 1u << location : 1u << 31; };
  std::unordered_map<std::u16string, std::vector<size_t>> byContent;
  for (size_t i = 0; i < m_cache.size(); ++i) {
    const ChatMessage& m = m_cache[i];
    if (paired[i] || m.phoneTime) continue;
    std::vector<size_t>& firsts = byContent[ContentKey(m) + StampKey(m.time)];
    const uint32_t store = storeBit(m.location);
    bool joined = false;
    for (size_t j : firsts) {
      if (!(storesOf[j] & store)) {
        m_sameAs[i] = j;
        storesOf[j] |= store;
        paired[i] = paired[j] = true;
        joined = true;
        break;
      }
    }
    if (!joined) {
      storesOf[i] = store;
      firsts.push_back(i);
    }
  }

  // A PC copy stored before the phone's stamps were kept (or of a phone
  // that gave none) is told from its phone copy by time alone: the phone
  // stamped its copy by its own clock when it sent it, the PC its own by
  // the PC's once the phone had answered, which a slow phone or network
  // puts seconds later. So, read on the PC's clock (the phone's stamp less
  // the distance the link measured between the clocks), the phone's copy
  // lies at or shortly before the PC's (within kSendStampWindow), or after
  // it only by what is left of the clocks' difference (kClockSkew). A text
  // sent twice stays two, and the same text sent from the phone itself,
  // before or after, stays a message of its own.
  struct Sides {
    std::vector<size_t> pc, phone;
  };
  std::unordered_map<std::u16string, Sides> lone;
  for (size_t i = 0; i < m_cache.size(); ++i) {
    const ChatMessage& m = m_cache[i];
    if (paired[i] || m.phoneTime || m.status != MEC_MSG_SENT) continue;
    Sides& sides = lone[ContentKey(m)];
    (m.location == MEC_LOCATION_PC ? sides.pc : sides.phone).push_back(i);
  }
  const int64_t ahead = m_phoneClockAhead.value_or(0);
  const int64_t reach = kSendStampWindow + kClockSkew;
  for (auto& [key, sides] : lone) {
    if (sides.pc.empty() || sides.phone.empty()) continue;
    // Both sides by their time on the PC's clock, oldest first. Sorted here:
    // the cache's order is that of the stamps' fields, which a field out of
    // its range (a minute 81) puts elsewhere than its time.
    std::vector<std::pair<int64_t, size_t>> pc, phone;
    for (size_t p : sides.pc) pc.push_back({SecondsOf(m_cache[p].time), p});
    for (size_t q : sides.phone) phone.push_back({SecondsOf(m_cache[q].time) - ahead, q});
    std::sort(pc.begin(), pc.end());
    std::sort(phone.begin(), phone.end());
    // Runs of copies no pair can join across (further apart than any pair
    // may be) are paired each on its own.
    for (size_t p0 = 0, q0 = 0; p0 < pc.size() && q0 < phone.size();) {
      size_t p1 = p0, q1 = q0;
      int64_t last = std::min(pc[p0].first, phone[q0].first);
      while (true) {
        const bool pcNext = p1 < pc.size() && (q1 == phone.size() || pc[p1].first <= phone[q1].first);
        if (!pcNext && q1 == phone.size()) break;
        const int64_t t = pcNext ? pc[p1].first : phone[q1].first;
        if (t - last > reach) break;
        last = t;
        (pcNext ? p1 : q1)++;
      }
      const std::vector<std::pair<int64_t, size_t>> runPc(pc.begin() + p0, pc.begin() + p1),
          runPhone(phone.begin() + q0, phone.begin() + q1);
      for (const auto& [p, q] : AlignedPairs(runPc, runPhone, kSendStampWindow, kClockSkew)) pair(p, q);
      p0 = p1;
      q0 = q1;
    }
  }
}

void ConversationsModel::Filter(const std::u16string& text, int matchLength) {
  if (text.empty()) return;
  const std::u16string wanted = Upper(text);
  std::map<std::u16string, std::u16string> names;
  auto nameOf = [&](const Conversation& c) -> const std::u16string& {
    const std::u16string tail = TrimNumberForMatch(c.head.PeerKey(), matchLength);
    auto it = names.find(tail);
    if (it == names.end()) {
      const ContactName name = FindContact(tail);
      // Either order the rows may show it in.
      it = names.emplace(tail, name.given + u" " + name.family + u"\n" + name.family + u" " + name.given).first;
    }
    return it->second;
  };
  std::erase_if(m_conversations, [&](const Conversation& c) {
    return Upper(c.head.from + c.head.to + c.head.text).find(wanted) == std::u16string::npos &&
           Upper(nameOf(c)).find(wanted) == std::u16string::npos;
  });
  // What is left counts its messages by its exact number only.
  std::unordered_map<std::u16string, int> exact;
  for (const Conversation& c : m_conversations) exact.emplace(c.head.PeerKey(), 0);
  for (size_t i = 0; i < m_cache.size(); ++i) {
    if (i < m_sameAs.size() && m_sameAs[i] != i) continue;
    const ChatMessage& m = m_cache[i];
    if (auto it = exact.find(m.from); it != exact.end()) ++it->second;
    if (m.to != m.from) {
      if (auto it = exact.find(m.to); it != exact.end()) ++it->second;
    }
  }
  for (Conversation& c : m_conversations) c.count = exact[c.head.PeerKey()];
}

void ConversationsModel::Clear() {
  m_phoneClockAhead.reset();
  m_cache.clear();
  m_groupOf.clear();
  m_sameAs.clear();
  m_conversations.clear();
}

std::vector<size_t> ConversationsModel::MessagesOf(size_t position) const {
  std::vector<size_t> positions;
  if (position >= m_conversations.size()) return positions;
  const size_t group = m_conversations[position].group;
  for (size_t i = 0; i < m_groupOf.size(); ++i) {
    if (m_groupOf[i] == group) positions.push_back(i);
  }
  return positions;
}

std::vector<StoredAt> ConversationsModel::StoredOf(size_t position) const {
  std::vector<StoredAt> stored;
  for (size_t i : MessagesOf(position)) {
    stored.push_back({m_cache[i].index, static_cast<_MEC_LOCATION>(m_cache[i].location)});
  }
  return stored;
}

std::vector<RowTexts> ConversationsModel::Rows(const RowStyle& style, const _MEC_DATE_TIME& today) const {
  std::map<std::u16string, ContactName> names;
  std::vector<RowTexts> rows;
  rows.reserve(m_conversations.size());
  for (const Conversation& c : m_conversations) {
    const std::u16string key = c.head.PeerKey();
    const std::u16string tail = TrimNumberForMatch(key, style.matchLength);
    auto it = names.find(tail);
    if (it == names.end()) it = names.emplace(tail, FindContact(tail)).first;
    const ContactName& name = it->second;
    const std::u16string shown =
        style.familyFirst ? name.family + u" " + name.given : name.given + u" " + name.family;
    CString count;
    count.Format(u"(%d)", c.count);
    RowTexts row;
    row.column0 = CString(shown) + u"<" + CString(key) + u">" + count + u"\r\n" + CString(PreviewOf(c.head));
    row.column1 = CString(u"\r\n") + TimeText(c.head.time, today, style.dayFirst);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace conversations
