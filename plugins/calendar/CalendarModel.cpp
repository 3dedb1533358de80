/*
 * Keeps the calendar's entries in memory and supplies the small conversions and rules around them.
 * Each of the two stores, PC and phone, has a list here, and the shown list is a separate copy, so
 * a change to a store's list reaches the view only once the store is shown again or the method
 * edits both. Selections are index lists looked up in the shown list and copied to the clipboard
 * or the export list, and a paste works from that clipboard. The link flags decide when the phone
 * is loaded: losing the link arms the automatic load, and the next due activation uses it up.
 */
#include "plugins/calendar/CalendarModel.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <optional>

#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarStores.h"
#include "ui/toolkit/CommonConfig.h"

namespace calendar {

namespace {
// Position plus one is the alarm type, so the order is part of the mapping: type 1 is 1 minute,
// type 8 is 45, type 15 is 10080.
constexpr int kAlarmMinutes[15] = {1, 5, 10, 15, 20, 25, 30, 45, 60, 120, 180, 720, 1440, 2880, 10080};
}  // namespace

int AlarmMinutesToType(int minutes) {
  for (int i = 0; i < 15; ++i)
    if (kAlarmMinutes[i] == minutes) return i + 1;
  // Minutes outside the table become type 3, so 7 comes back from AlarmTypeToMinutes as 10.
  return 3;
}

// A type outside 1 to 15 gives 0, which is not in the table and so does not convert back to the
// same type.
int AlarmTypeToMinutes(int type) { return type >= 1 && type <= 15 ? kAlarmMinutes[type - 1] : 0; }

// Turns "20240305" into "2024-03-05". `out` needs room for 11 characters and must not be `in`,
// because the dashes put the writing ahead of the reading.
void FormatDateText(const WCHAR* in, WCHAR* out) {
  int o = 0;
  for (int i = 0; i < 8 && in[i]; ++i) {
    // The dash is written only when a further digit follows, so "2024" stays "2024" with nothing
    // trailing.
    if (i == 4 || i == 6) out[o++] = u'-';
    out[o++] = in[i];
  }
  out[o] = 0;
}

// Reads up to four leading digits as one number, so "0905" is 905 and gives "9:05", and empty text
// gives "0:00". `out` needs room for 6 characters; the range of hours and minutes is not checked.
void FormatTimeText(const WCHAR* in, WCHAR* out) {
  int value = 0;
  for (int i = 0; i < 4 && in[i] >= u'0' && in[i] <= u'9'; ++i) value = value * 10 + (in[i] - u'0');
  const int hours = value / 100, minutes = value % 100;
  int o = 0;
  if (hours >= 10) out[o++] = static_cast<WCHAR>(u'0' + hours / 10);
  out[o++] = static_cast<WCHAR>(u'0' + hours % 10);
  out[o++] = u':';
  out[o++] = static_cast<WCHAR>(u'0' + minutes / 10);
  out[o++] = static_cast<WCHAR>(u'0' + minutes % 10);
  out[o] = 0;
}

int ClampDate(int yyyymmdd) { return std::clamp(yyyymmdd, kFirstDate, kLastDate); }

// Only looks at the flags; ActivationLoadDue tests the same conditions and also uses the pending
// load up.
int LoadState(const LoadFlags& f) {
  return f.firstLoadPending && f.autoLoad && !f.phoneLoaded && f.connectState == 1 ? 1 : 0;
}

// The new version goes to the end of the list, and an entry with no match is simply added. `entry`
// must not refer into `list`, since the erase would shift or end what it refers to.
void ReplaceEntry(std::vector<_MEC_CALENDAR>& list, const _MEC_CALENDAR& entry) {
  auto same = std::find_if(list.begin(), list.end(),
                           [&](const _MEC_CALENDAR& e) { return e.CalendarIndex == entry.CalendarIndex; });
  if (same != list.end()) list.erase(same);
  list.push_back(entry);
}

// `current` survives only below level 7, which includes the 1 that AndroidSdkSetting answers when
// nothing is set.
int OneMinuteAlarmFlag(int androidSdk, int current) {
  if (androidSdk > 7) return 1;
  if (androidSdk == 7) return 0;
  return current;
}

KeyAction KeyCommand(UINT message, UINT key, bool ctrl) {
  if (message != WM_KEYDOWN) return KeyAction::None;
  // Tested before Ctrl, so Delete works with or without it, while the letters below need it.
  if (key == VK_DELETE) return KeyAction::Delete;
  if (!ctrl) return KeyAction::None;
  // Key codes of letters are their capitals whatever the Shift state, so no lower-case cases are
  // needed.
  switch (key) {
    case 'A': return KeyAction::SelectAll;
    case 'C': return KeyAction::Copy;
    case 'E': return KeyAction::Edit;
    case 'N': return KeyAction::New;
    case 'V': return KeyAction::Paste;
    case 'X': return KeyAction::Cut;
    default: return KeyAction::None;
  }
}

bool AutoLoadSetting() {
  SetIniFileName(u"\\App.Config.ini");
  // A missing setting counts as on.
  return GetIniInt(u"REMEMBER_SELECTION_SECTION", u"CAL_AUTO_LOAD", 1) != 0;
}

// Finds the place, counted from 1, of the language file in use; LanguageLocale builds its key from
// such a place.
int GetLanguageIndex() {
  SetIniFileName(u"\\App.Config.ini");
  CString file = GetIniString(u"APP_SECTION", u"APP_STRING_FILE", u"");
  // The setting may hold a path, but the menu entries are compared with the bare file name:
  // "Lang\English.ini" is looked up as "English.ini".
  const int slash = file.ReverseFind(u'\\');
  if (slash >= 0) file = file.Mid(slash + 1);
  const int count = GetIniInt(u"UI_LANG_SECTION", u"LAN_COUNT", 0);
  for (int k = 1; k <= count; ++k) {
    CString key;
    key.Format(u"ID_MENU_LAN%d", k);
    if (GetIniString(u"UI_LANG_SECTION", key, u"").CompareNoCase(file) == 0) return k;
  }
  // A file that no entry names falls back to the first language.
  return 1;
}

std::u16string LanguageLocale(int place) {
  SetIniFileName(u"\\App.Config.ini");
  CString key;
  key.Format(u"ID_MENU_LOCALE_NAME%d", place);
  return GetIniString(u"UI_LANG_SECTION", key, u"").str();
}

int AndroidSdkSetting() {
  SetIniFileName(u"\\App.Config.ini");
  return GetIniInt(u"ANDROID_PROP_SECTION", u"ANDROID_SDK", 1);
}

CString CountLabel(const CString& label, int a, int b) {
  // Cutting at the first parenthesis lets a label that already carries a count be passed in again:
  // "Phone(3/10)" with 4 and 10 becomes "Phone(4/10)", not a second pair.
  const int paren = label.Find(u'(');
  CString head = paren >= 0 ? label.Left(paren) : label;
  CString text;
  text.Format(u"%s(%d/%d)", head.GetString(), a, b);
  return text.GetLength() > 260 ? text.Left(260) : text;
}

}  // namespace calendar

namespace calendar {

// 20240305 with 930 gives "2024-03-05 9:30", or "05-03-2024 9:30" with the day first.
CString EntryTimeText(int yyyymmdd, int hhmm, bool dayFirst) {
  const int year = yyyymmdd / 10000, month = yyyymmdd % 10000 / 100, day = yyyymmdd % 100;
  // Dates in the one form the date picker and the rest of the suite show:
  // every day and month with two digits, so rows of one column line up.
  CString text;
  if (dayFirst) text.Format(u"%02d-%02d-%04d", day, month, year);
  else text.Format(u"%04d-%02d-%02d", year, month, day);
  // Zero stands for no time, so an entry at midnight shows its date alone.
  if (hhmm != 0) {
    CString time;
    time.Format(u" %d:%02d", hhmm / 100, hhmm % 100);
    text += time;
  }
  return text;
}

// Starts with every listed command enabled, disables those that depend on the selection, the rows
// or the clipboard, then enables them again as the facts allow.
MenuState ContextMenuState(const MenuFacts& facts) {
  MenuState state;
  for (UINT id : {32804u, 32805u, 32807u, 32808u, 32809u, 32834u, 32835u, 32806u, 32836u, 32825u, 32826u, 32827u,
                  32828u, 32829u, 32830u, 32813u, 32814u, 32831u, 32816u, 32817u, 32832u})
    state.commands[id] = true;
  for (UINT id : {32805u, 32807u, 32808u, 32806u, 32809u, 32834u, 32835u, 32836u}) state.commands[id] = false;
  if (facts.selected > 0) {
    for (UINT id : {32805u, 32807u, 32808u, 32806u}) state.commands[id] = true;
    state.exportMenu = true;
  }
  if (facts.rows > 0) {
    state.backup = true;
    state.commands[32836] = true;
  }
  state.commands[32809] = facts.clipboard;
  // The row test keeps an empty list, where 0 equals 0, from counting as fully selected. With rows
  // present, exactly one of 32834 and 32835 is enabled.
  const bool all = facts.rows > 0 && facts.selected == facts.rows;
  state.commands[32835] = all;
  state.commands[32834] = facts.rows > 0 && !all;
  // The XML backup and restore of the store that is not shown are grayed.
  if (facts.location == 2 || facts.location == 1) {
    // Location 2 is the PC and 1 the phone; for another location all four commands stay enabled.
    const bool pc = facts.location == 2;
    state.commands[32825] = state.commands[32828] = pc;
    state.commands[32826] = state.commands[32829] = !pc;
  }
  return state;
}

// A cut depends on the target alone; a copy also depends on the source. Copying from PC to phone
// gives 4, phone to phone 8, PC to PC 3 and phone to PC 6.
int PasteOperation(int target, int source, bool cut) {
  if (target == 1) return cut ? 5 : source == 2 ? 4 : 8;
  return cut ? 7 : source == 2 ? 3 : 6;
}

// ---------------------------------------------------------------- repeats

namespace {

std::optional<std::chrono::year_month_day> DateOf(int yyyymmdd) {
  using namespace std::chrono;
  const year_month_day d{year{yyyymmdd / 10000}, month{static_cast<unsigned>(yyyymmdd / 100 % 100)},
                         day{static_cast<unsigned>(yyyymmdd % 100)}};
  // Rejects days the calendar does not have, such as 20230229.
  if (!d.ok()) return std::nullopt;
  return d;
}

int NumberOf(std::chrono::year_month_day d) {
  return static_cast<int>(d.year()) * 10000 + static_cast<int>(static_cast<unsigned>(d.month())) * 100 +
         static_cast<int>(static_cast<unsigned>(d.day()));
}

}  // namespace

// Walks the days from `first` to `last`, both included, and returns those on which the entry
// starts, in ascending order. A date that does not exist, or a range that ends before the entry
// starts, gives an empty list.
std::vector<int> StartDaysBetween(const _MEC_CALENDAR& entry, int first, int last) {
  using namespace std::chrono;
  std::vector<int> found;
  const auto start = DateOf(entry.StartDate);
  const auto from = DateOf(first), to = DateOf(last);
  if (!start || !from || !to) return found;
  const sys_days origin{*start};
  // Nothing repeats before the entry's own start.
  const sys_days begin = std::max(sys_days{*from}, origin), end{*to};
  const weekday startWeekday{origin};
  // Days 1 to 7 are week 1, 8 to 14 week 2: the 15th gives 14 / 7 + 1 = 3, the third such weekday
  // of its month.
  const unsigned weekOfMonth = (static_cast<unsigned>(start->day()) - 1) / 7 + 1;
  for (sys_days d = begin; d <= end; d += days{1}) {
    const year_month_day ymd{d};
    // The start day counts under each rule. The weekday rule has to keep it explicitly, as it may
    // fall on a weekend; the later rules match it by construction.
    bool on = d == origin;
    switch (entry.RepeatType) {
      case 1: on = true; break;
      case 2: on = on || (weekday{d} != Saturday && weekday{d} != Sunday); break;
      case 3: on = weekday{d} == startWeekday; break;
      case 4:
        on = weekday{d} == startWeekday && (static_cast<unsigned>(ymd.day()) - 1) / 7 + 1 == weekOfMonth;
        break;
      // Months without that day are skipped: an entry of the 31st has no start in April, and under
      // the yearly rule one of 29 February starts only in leap years.
      case 5: on = ymd.day() == start->day(); break;
      case 6: on = ymd.day() == start->day() && ymd.month() == start->month(); break;
      default: break;
    }
    if (on) found.push_back(NumberOf(ymd));
  }
  return found;
}

// ------------------------------------------------------------ the model

namespace {

// The first entry of `list` with `index`.
std::vector<_MEC_CALENDAR>::iterator FindIndex(std::vector<_MEC_CALENDAR>& list, uint32_t index) {
  return std::find_if(list.begin(), list.end(), [&](const _MEC_CALENDAR& e) { return e.CalendarIndex == index; });
}

}  // namespace

// The clipboard, the export list and the autoLoad flag are left as they are.
void CalendarModel::Reset() {
  m_pc.clear();
  m_phone.clear();
  m_shown.clear();
  m_location = kLocationPc;
  m_pcLoaded = false;
  m_flags.connectState = 0;
  m_flags.phoneLoaded = false;
  m_flags.firstLoadPending = true;
}

// Every location but the PC's gives the phone list, so callers that may hold another value check
// it first. The reference is to the live list.
std::vector<_MEC_CALENDAR>& CalendarModel::Store(int location) { return location == kLocationPc ? m_pc : m_phone; }

int CalendarModel::ShownOn(int yyyymmdd) const {
  return static_cast<int>(
      std::count_if(m_shown.begin(), m_shown.end(), [&](const _MEC_CALENDAR& e) { return e.StartDate == yyyymmdd; }));
}

// The pointer is into the shown list and holds only until that list changes.
const _MEC_CALENDAR* CalendarModel::FindShown(uint32_t index) const {
  for (const _MEC_CALENDAR& e : m_shown)
    if (e.CalendarIndex == index) return &e;
  return nullptr;
}

// Reads the store afresh, unlike ShowStore, which shows the list already in memory.
void CalendarModel::Reload(int location) {
  std::vector<_MEC_CALENDAR>& copy = Store(location);
  copy = ReadStore(location);
  m_shown = copy;
}

void CalendarModel::ShowStore(int location) {
  m_shown = location == kLocationPc || location == kLocationPhone ? Store(location) : std::vector<_MEC_CALENDAR>{};
}

// Leaves the shown list alone; the caller has to show the store again, as the import does after a
// save it could not undo.
void CalendarModel::Reread(const std::vector<int>& locations) {
  for (int location : locations) Store(location) = ReadStore(location);
}

void CalendarModel::Added(const _MEC_CALENDAR& entry) {
  if (entry.Location == kLocationPc || entry.Location == kLocationPhone) Store(entry.Location).push_back(entry);
}

void CalendarModel::Changed(const _MEC_CALENDAR& entry) {
  if (entry.Location == kLocationPc || entry.Location == kLocationPhone) ReplaceEntry(Store(entry.Location), entry);
}

void CalendarModel::PhoneRead(std::vector<_MEC_CALENDAR> entries, bool byClick) {
  m_phone = std::move(entries);
  // A load the user asked for settles the flags, so that ActivationLoadDue does not start another
  // on the same link.
  if (byClick) {
    m_flags.phoneLoaded = true;
    m_flags.firstLoadPending = false;
  }
}

_MEC_ERROR CalendarModel::Delete(int location, uint32_t index) {
  const _MEC_ERROR result = DeleteEntry(location, index);
  // The lists follow only a successful delete, so after a failure they still hold the entry.
  if (result == MEC_ERROR_SUCCESS) Deleted(location, index);
  return result;
}

void CalendarModel::Deleted(int location, uint32_t index) {
  std::vector<_MEC_CALENDAR>& copy = Store(location);
  if (const auto it = FindIndex(copy, index); it != copy.end()) copy.erase(it);
  const auto shown = std::find_if(m_shown.begin(), m_shown.end(), [&](const _MEC_CALENDAR& e) {
    // The location is compared too, so an entry of the other store with the same index is not
    // removed.
    return e.CalendarIndex == index && e.Location == location;
  });
  if (shown != m_shown.end()) m_shown.erase(shown);
}

_MEC_ERROR CalendarModel::Clear(int location) {
  const _MEC_ERROR result = ClearStore(location);
  if (result != MEC_ERROR_SUCCESS) return result;
  Store(location).clear();
  m_shown.clear();
  return result;
}

// Keeps the order of `indexes` and skips those no longer shown. The entries are copied, so later
// changes to the stores do not reach the clipboard or the export list.
void CalendarModel::Collect(std::vector<_MEC_CALENDAR>& into, const std::vector<uint32_t>& indexes) const {
  into.clear();
  for (uint32_t index : indexes)
    if (const _MEC_CALENDAR* e = FindShown(index)) into.push_back(*e);
}

void CalendarModel::Copy(const std::vector<uint32_t>& indexes) {
  m_copy = true;
  m_cut = false;
  m_clipLocation = m_location;
  Collect(m_clipboard, indexes);
}

void CalendarModel::Cut(const std::vector<uint32_t>& indexes) {
  m_cut = true;
  m_copy = false;
  m_clipLocation = m_location;
  Collect(m_clipboard, indexes);
}

void CalendarModel::CollectExports(const std::vector<uint32_t>& indexes) { Collect(m_exports, indexes); }

// Answers the key of the message to show, or null when the paste may go ahead. A copy may be
// pasted into its own store.
const char16_t* CalendarModel::PasteRefusal() const {
  if (m_location == kLocationPhone && !PhoneLinked()) return u"CAL_PASTE_PHONE_DISCONNECT";
  // A cut put back where it came from would delete what it pasted.
  if (m_location == m_clipLocation && m_cut) return u"CAL_COPY_CUT_TYPE_FAILED_TIPS";
  return nullptr;
}

// The namespace is needed: inside the class the plain name finds this method, not the free
// function.
int CalendarModel::PasteOperation() const { return calendar::PasteOperation(m_location, m_clipLocation, m_cut); }

const char16_t* CalendarModel::Paste(toolkit::BatchJob& batch, toolkit::IBatchBox& box) {
  const int target = m_location;
  const bool cut = m_cut;
  const std::vector<_MEC_CALENDAR> work = m_clipboard;
  // Must come before the room is worked out, which uses the counts it refreshes.
  const bool phoneCounted = ReadCounts();
  // A phone whose counts could not be read holds nothing back.
  int room = -1;
  // With 990 entries the room is 10. The floor at 0 matters: 1001 entries would otherwise give -1,
  // the value for no limit.
  if (target == kLocationPc) room = std::max(kPcCapacity - m_pcCount, 0);
  else if (target == kLocationPhone && phoneCounted) room = std::max(PhoneTotal() - PhoneUsed(), 0);
  const PasteOutcome outcome = PasteEntries(work, target, cut, room, batch, work.size() > 1 ? &box : nullptr);
  // Entries that were moved leave the list of the store they came from, found by their own
  // location.
  for (const _MEC_CALENDAR& e : outcome.moved) {
    std::vector<_MEC_CALENDAR>& source = Store(e.Location);
    std::erase_if(source, [&](const _MEC_CALENDAR& s) { return s.CalendarIndex == e.CalendarIndex; });
  }
  std::vector<_MEC_CALENDAR>& into = Store(target);
  into.insert(into.end(), outcome.pasted.begin(), outcome.pasted.end());
  // A cut can be pasted once; a copy stays on the clipboard for further pastes.
  if (cut) {
    m_clipboard.clear();
    m_cut = m_copy = false;
  }
  return outcome.full;
}

bool CalendarModel::ReadCounts() {
  m_pcCount = calendar::PcCount();
  // Cleared first, so that without a link no totals of an earlier phone remain.
  m_phoneCounts = {};
  // A phone whose counts could not be read is not held to them.
  if (!PhoneLinked()) return false;
  m_phoneCounts = PhoneCount();
  return m_phoneCounts.total > 0;
}

int CalendarModel::ReadPcCount() { return m_pcCount = calendar::PcCount(); }

PhoneCounts CalendarModel::ReadPhoneCounts() { return m_phoneCounts = PhoneCount(); }

bool CalendarModel::PhoneLinked() const { return m_flags.connectState == kLinkUp; }

// Returns true only when the shown list was emptied here, which happens when the link goes down
// while the phone is on show. Other states are just recorded.
bool CalendarModel::LinkChanged(int state) {
  m_flags.connectState = state;
  if (state != kLinkDown) return false;
  m_flags.firstLoadPending = true;
  m_flags.phoneLoaded = false;
  m_phone.clear();
  if (m_location != kLocationPhone) return false;
  m_shown.clear();
  return true;
}

// Answers true once per link: without a link it arms the load again, and with one it uses it up.
bool CalendarModel::ActivationLoadDue() {
  if (!PhoneLinked()) {
    m_flags.phoneLoaded = false;
    m_flags.firstLoadPending = true;
    return false;
  }
  if (!m_flags.firstLoadPending || !m_flags.autoLoad || m_flags.phoneLoaded) return false;
  // Both flags are set before the load has run, so a second activation in the meantime does not
  // ask for another.
  m_flags.firstLoadPending = false;
  m_flags.phoneLoaded = true;
  return true;
}

}  // namespace calendar
