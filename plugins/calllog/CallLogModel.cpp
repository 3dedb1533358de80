/*
 * Turns device records into rows with ready-made texts, keeps them in one vector under a mutex,
 * and works out the filtered lists, totals, button states and menu states the window shows.
 * ReadRows fills the store and ResolveNames then replaces the names, so they run in that order.
 * Calls to the device are made outside the lock, which is held while the vector is read or
 * changed. Counts, durations and deletes go to the device rather than the store, and rows leave
 * the store only after the device reports success.
 */
#include "plugins/calllog/CallLogModel.h"

#include <algorithm>
#include <unordered_map>

#include "plugins/calllog/CallLogDevice.h"
#include "ui/toolkit/CommonConfig.h"

namespace calllog {

namespace {

std::u16string Cut(std::u16string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

// Each char becomes one UTF-16 unit, which is right only for ASCII; the callers pass digits and
// date punctuation.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Text(const CString& s) { return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())); }

}  // namespace

const char16_t* KindKey(int kind) {
  switch (kind) {
    case MEC_CALLLOG_ALL: return u"CALLLOG_RAD_ALL";
    case MEC_CALLLOG_INCOMING: return u"CALLLOG_RAD_INCOMING";
    case MEC_CALLLOG_OUTGOING: return u"CALLLOG_RAD_OUTGOING";
    case MEC_CALLLOG_MISSED_INCOMING: return u"CALLLOG_RAD_INMISSED";
    case MEC_CALLLOG_MISSED_OUTGOING: return u"CALLLOG_RAD_OUTMISSED";
    default: return nullptr;
  }
}

RowTexts RowTexts::Read(const CResManager& texts) {
  RowTexts t;
  t.dayFirst = DayFirst(texts.GetString(u"UI_DATE_STYLE"));
  for (int kind = 1; kind <= 4; ++kind) t.kinds[kind] = Cut(Text(texts.GetString(KindKey(kind))), kTypeWidth);
  t.second = Text(texts.GetString(u"UI_PUBLIC_TIME_SECOND"));
  t.minute = Text(texts.GetString(u"CALLLOG_TIME_MIN"));
  t.hour = Text(texts.GetString(u"CALLLOG_TIME_HOU"));
  return t;
}

const std::u16string& RowTexts::KindText(int type) const {
  // The result is a reference, so an unknown type needs an empty string that outlives the call.
  static const std::u16string none;
  return type >= 1 && type <= 4 ? kinds[type] : none;
}

bool DayFirst(const CString& style) { return style.CompareNoCase(u"DDMMYYYY") == 0; }

std::u16string DateText(const _MEC_DATE_TIME& t, bool dayFirst) {
  char buffer[80];
  if (dayFirst) {
    snprintf(buffer, sizeof buffer, "%02d-%02d-%04d %02d:%02d:%02d", t.uDay, t.uMonth, t.uYear, t.uHour, t.uMinute,
             t.uSecond);
  } else {
    snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute,
             t.uSecond);
  }
  return Cut(Ascii(buffer), kDateWidth);
}

// The text grows from the right: 3725 is 5 seconds, then 2 minutes in front, then 1 hour. Once a
// unit is reached the smaller ones stay even at zero, so 3600 shows 1, 0 and 0, and hours are not
// folded into days.
std::u16string FormatDuration(uint32_t value, const RowTexts& texts) {
  const uint32_t s = value % 60, m = (value / 60) % 60, h = value / 3600;
  std::u16string text = Ascii(std::to_string(s)) + texts.second;
  if (value >= 60) text = Ascii(std::to_string(m)) + texts.minute + text;
  if (value >= 3600) text = Ascii(std::to_string(h)) + texts.hour + text;
  return text;
}

std::u16string MakeMatchKey(const std::u16string& number, int n) {
  // Without the test for n < 1, a length of 0 would give an empty key. With n = 8, "5550123456"
  // becomes "50123456".
  if (n < 1 || number.size() <= static_cast<size_t>(n)) return number;
  return number.substr(number.size() - static_cast<size_t>(n));
}

std::u16string LookupKey(const std::u16string& number, int n) {
  auto digit = [&](size_t at) { return at < number.size() && number[at] >= u'0' && number[at] <= u'9'; };
  if (number.size() > 1 && number[0] == u'+' && digit(1)) return number;
  // "0049301234" becomes "+49301234", the same key as the number written with "+", so both
  // spellings find the same contact.
  if (number.size() > 2 && number[0] == u'0' && number[1] == u'0' && digit(2)) return u"+" + number.substr(2);
  return MakeMatchKey(number, n);
}

// A contact with one name only is shown without a blank beside it.
std::u16string JoinName(const std::u16string& given, const std::u16string& family, bool familyFirst) {
  const std::u16string& first = familyFirst ? family : given;
  const std::u16string& second = familyFirst ? given : family;
  return Cut(first.empty() || second.empty() ? first + second : first + u" " + second, kNameWidth);
}

CallLogRow RowFromRecord(const _MEC_CALLLOG_RECORD& record, const RowTexts& texts) {
  CallLogRow row;
  row.location = MEC_LOCATION_PHONE;
  row.clIndex = record.clIndex;
  row.Type = record.Type;
  // The row keeps the value signed; ShownRows::Set casts it back to unsigned before formatting, so
  // a 32-bit value with the top bit set still prints in full.
  row.Duration = static_cast<int32_t>(record.Duration);
  // Stops at the zero or at the width, so a field filled to its last character needs no
  // terminator.
  size_t n = 0;
  while (n < kNumberWidth && record.Number[n]) ++n;
  row.Number.assign(record.Number, n);
  row.DateText = DateText(record.DataTime, texts.dayFirst);
  row.TypeText = texts.KindText(record.Type);
  n = 0;
  while (n < kNameWidth && record.Name[n]) ++n;
  row.Name.assign(record.Name, n);
  return row;
}

Totals TotalsFor(bool root, int kind, const std::function<int(int kind)>& duration) {
  Totals t;
  t.all = Shown(duration(MEC_CALLLOG_ALL));
  if (root) {
    // Each part is raised to 0 before the sum: -1 and 40 give 40, not 39. A kind node, below,
    // fills its own direction only and leaves the other at 0.
    t.incoming = Shown(Shown(duration(MEC_CALLLOG_INCOMING)) + Shown(duration(MEC_CALLLOG_MISSED_INCOMING)));
    t.outgoing = Shown(Shown(duration(MEC_CALLLOG_OUTGOING)) + Shown(duration(MEC_CALLLOG_MISSED_OUTGOING)));
  } else if (kind == MEC_CALLLOG_INCOMING || kind == MEC_CALLLOG_MISSED_INCOMING) {
    t.incoming = Shown(duration(kind));
  } else if (kind == MEC_CALLLOG_OUTGOING || kind == MEC_CALLLOG_MISSED_OUTGOING) {
    t.outgoing = Shown(duration(kind));
  }
  return t;
}

ButtonStates AfterListClick(bool itemHit, const ListState& list, ButtonStates current) {
  // A click on a row leaves Export as it was; a click on the blank area derives all three buttons
  // from the selection and the row count.
  ButtonStates b = current;
  if (!itemHit) {
    b.del = list.selected > 0;
    b.add = list.selected > 0 && list.selected < 2;
    b.exp = list.rows > 0;
  } else {
    b.del = true;
    b.add = list.selected < 2;
  }
  // Narrows both branches: Add ends enabled only for a single selected row without a name.
  if (!list.oneUnnamed) b.add = false;
  return b;
}

MenuStates ContextMenuStates(bool itemHit, const ListState& list) {
  MenuStates m;
  if (!itemHit) {
    m.del = false;
    if (list.rows == 0) m.selectAll = m.clear = m.exports = false;
  }
  m.add = m.addButton = list.oneUnnamed;
  // Offered only when the whole list is selected: 3 of 5 rows leave it grayed.
  m.deselectAll = list.rows > 0 && list.selected == list.rows;
  return m;
}

void CallLogModel::ReadRows(int kind) {
  {
    // The store is emptied before the device is asked and filled by one move at the end, so
    // another thread sees no rows or the full set, not a part of it.
    std::lock_guard lock(m_lock);
    m_rows.clear();
  }
  const RowTexts texts = RowTexts::Read(m_texts);
  std::vector<_MEC_CALLLOG_RECORD> records =
      Device().ReadCallLogs(static_cast<_MEC_CALLLOG_TYPE>(kind), MEC_LOCATION_PHONE);
  std::vector<CallLogRow> rows;
  rows.reserve(records.size());
  for (const _MEC_CALLLOG_RECORD& r : records) rows.push_back(RowFromRecord(r, texts));
  std::lock_guard lock(m_lock);
  m_rows = std::move(rows);
}

void CallLogModel::ResolveNames() {
  const int n = GetIniInt(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN", 8);
  const bool familyFirst = m_texts.GetString(u"UI_NAME_STYLE").CompareNoCase(u"Family+Given") == 0;
  std::vector<std::u16string> numbers;
  {
    std::lock_guard lock(m_lock);
    for (const CallLogRow& r : m_rows) numbers.push_back(r.Number);
  }
  // The look-ups go without the lock: the window's thread may read the
  // store meanwhile.
  std::unordered_map<std::u16string, std::u16string> names;
  for (const std::u16string& number : numbers) {
    const std::u16string key = LookupKey(number, n);
    // A number without a contact is cached too, as an empty name, so repeated unknown callers cost
    // one look-up.
    if (names.count(key)) continue;
    const ContactName found = Device().FindContactByNumber(key);
    names[key] = found.found ? JoinName(found.given, found.family, familyFirst) : std::u16string();
  }
  std::lock_guard lock(m_lock);
  // This replaces the name the record brought, even when no contact matches. A row that entered
  // the store while the lock was free and whose key was not looked up gets an empty name.
  for (CallLogRow& r : m_rows) r.Name = names[LookupKey(r.Number, n)];
}

std::vector<CallLogRow> CallLogModel::RowsOf(int kind) const {
  const RowTexts texts = RowTexts::Read(m_texts);
  std::lock_guard lock(m_lock);
  std::vector<CallLogRow> rows;
  for (const CallLogRow& r : m_rows) {
    if (kind != MEC_CALLLOG_ALL && r.Type != kind) continue;
    rows.push_back(r);
    // Only the kind text follows a language change; the date text stays as ReadRows formatted it.
    rows.back().TypeText = texts.KindText(r.Type);
  }
  return rows;
}

std::vector<CallLogRow> CallLogModel::Rows() const {
  std::lock_guard lock(m_lock);
  return m_rows;
}

size_t CallLogModel::Size() const {
  std::lock_guard lock(m_lock);
  return m_rows.size();
}

void CallLogModel::Clear() {
  std::lock_guard lock(m_lock);
  m_rows.clear();
}

bool CallLogModel::RemoveIndex(uint32_t clIndex) {
  std::lock_guard lock(m_lock);
  auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const CallLogRow& r) { return r.clIndex == clIndex; });
  if (it == m_rows.end()) return false;
  m_rows.erase(it);
  return true;
}

void CallLogModel::RemoveKind(int kind) {
  std::lock_guard lock(m_lock);
  if (kind == MEC_CALLLOG_ALL) {
    m_rows.clear();
    return;
  }
  std::erase_if(m_rows, [&](const CallLogRow& r) { return r.Type == kind; });
}

void CallLogModel::SetRows(std::vector<CallLogRow> rows) {
  std::lock_guard lock(m_lock);
  m_rows = std::move(rows);
}

int CallLogModel::Count(int kind) {
  return Device().GetCallLogCount(static_cast<_MEC_CALLLOG_TYPE>(kind), MEC_LOCATION_PHONE);
}

int CallLogModel::Duration(int kind) {
  return Device().GetCallDuration(static_cast<_MEC_CALLLOG_TYPE>(kind), MEC_LOCATION_PHONE);
}

int CallLogModel::DeleteRows(const std::vector<uint32_t>& clIndexes) {
  CallLogDevice& device = Device();
  int kept = 0;
  for (uint32_t index : clIndexes) {
    if (device.DeleteCallLog(index, MEC_LOCATION_PHONE) == MEC_ERROR_SUCCESS) {
      // RemoveIndex takes the lock for each row, so the lock is not held across the phone calls.
      RemoveIndex(index);
    } else {
      ++kept;
    }
  }
  return kept;
}

_MEC_ERROR CallLogModel::DeleteKind(int kind) {
  const _MEC_ERROR rc = Device().DeleteAllCallLogs(static_cast<_MEC_CALLLOG_TYPE>(kind), MEC_LOCATION_PHONE);
  // A failure leaves the store whole, which OnDeleteAll relies on to list the rows again.
  if (rc == MEC_ERROR_SUCCESS) RemoveKind(kind);
  return rc;
}

}  // namespace calllog
