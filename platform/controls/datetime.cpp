// The date and time picker: a SYSTEMTIME shown in a format (the short date
// by default), with range checks and DTN_DATETIMECHANGE. Each number or name
// of the format is a field: Left and Right choose one, Up and Down step it,
// digits type it. A date picker drops a month calendar ("SysMonthCal32")
// from its button, F4 or Alt+Down; an up-down picker steps the chosen field
// with the two halves of its button instead.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/controls/controls_internal.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"

namespace velmar::ctl {

namespace {

constexpr const char16_t* kCalendarClass = u"SysMonthCal32";
constexpr int kButtonWidth = 17;

struct DateState {
  SYSTEMTIME value{};
  bool none = false;
  bool hasMin = false, hasMax = false;
  SYSTEMTIME min{}, max{};
  std::u16string format;
  int field = -1;        // the chosen field among the editable ones; -1: not chosen yet
  std::u16string typed;  // digits typed into the chosen field so far
  HWND calendar = nullptr;  // the dropped month calendar
  int shownYear = 0, shownMonth = 0;  // the month it shows
  SYSTEMTIME hot{};      // the day it marks (keys move it)
};

struct CalendarState {
  HWND picker = nullptr;
};

int64_t Key(const SYSTEMTIME& t) {
  return ((((int64_t(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
}

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[m - 1] + (m == 2 && Leap(y) ? 1 : 0);
}

bool ValidDate(const SYSTEMTIME& t) {
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) return false;
  return t.wDay <= DaysIn(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
}

int DayOfWeek(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

bool InRange(const DateState& s, const SYSTEMTIME& v) {
  return !(s.hasMin && Key(v) < Key(s.min)) && !(s.hasMax && Key(v) > Key(s.max));
}

// Moves a date by whole days across months and years.
SYSTEMTIME AddDays(SYSTEMTIME v, int days) {
  int d = v.wDay + days;
  int m = v.wMonth, y = v.wYear;
  while (d < 1) {
    if (--m < 1) {
      m = 12;
      --y;
    }
    d += DaysIn(y, m);
  }
  while (d > DaysIn(y, m)) {
    d -= DaysIn(y, m);
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  v.wYear = static_cast<WORD>(y);
  v.wMonth = static_cast<WORD>(m);
  v.wDay = static_cast<WORD>(d);
  return v;
}

// Moves a date by whole months; a day past the new month's end becomes its last.
SYSTEMTIME AddMonths(SYSTEMTIME v, int months) {
  int index = v.wYear * 12 + (v.wMonth - 1) + months;
  v.wYear = static_cast<WORD>(index / 12);
  v.wMonth = static_cast<WORD>(index % 12 + 1);
  v.wDay = static_cast<WORD>(std::min<int>(v.wDay, DaysIn(v.wYear, v.wMonth)));
  return v;
}

const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// One run of the format: a field letter repeated `count` times, or a literal.
struct Part {
  char kind = 0;  // 'y', 'M', 'd', 'H', 'h', 'm', 's', 't'; 0 for literal text
  int count = 0;
  std::string literal;
};

std::vector<Part> Parse(const std::u16string& format) {
  std::vector<Part> parts;
  std::string f = Utf16ToUtf8(format);
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c == '\'') {
      size_t end = f.find('\'', i + 1);
      parts.push_back({0, 0, f.substr(i + 1, (end == std::string::npos ? f.size() : end) - i - 1)});
      i = end == std::string::npos ? f.size() : end + 1;
      continue;
    }
    size_t n = 1;
    while (i + n < f.size() && f[i + n] == c) ++n;
    if (std::string("yMdHhmst").find(c) != std::string::npos) parts.push_back({c, static_cast<int>(n), {}});
    else parts.push_back({0, 0, std::string(n, c)});
    i += n;
  }
  return parts;
}

// A field the user can change (the weekday name only follows the date).
bool Editable(const Part& p) { return p.kind != 0 && !(p.kind == 'd' && p.count >= 3); }

std::string PartText(const Part& p, const SYSTEMTIME& t) {
  if (p.kind == 0) return p.literal;
  char buf[32] = {0};
  const char* form = p.count == 1 ? "%d" : "%02d";
  switch (p.kind) {
    case 'y':
      std::snprintf(buf, sizeof buf, p.count <= 2 ? form : "%04d", p.count <= 2 ? t.wYear % 100 : t.wYear);
      return buf;
    case 'M': {
      if (p.count <= 2) break;
      std::string m = kMonths[(t.wMonth + 11) % 12];
      return p.count == 3 ? m.substr(0, 3) : m;
    }
    case 'd': {
      if (p.count <= 2) break;
      std::string d = kDays[DayOfWeek(t.wYear, t.wMonth, t.wDay)];
      return p.count == 3 ? d.substr(0, 3) : d;
    }
    case 'h': std::snprintf(buf, sizeof buf, form, t.wHour % 12 == 0 ? 12 : t.wHour % 12); return buf;
    case 't': return t.wHour < 12 ? (p.count == 1 ? "A" : "AM") : (p.count == 1 ? "P" : "PM");
    default: break;
  }
  int v = p.kind == 'M' ? t.wMonth : p.kind == 'd' ? t.wDay : p.kind == 'H' ? t.wHour : p.kind == 'm' ? t.wMinute : t.wSecond;
  std::snprintf(buf, sizeof buf, form, v);
  return buf;
}

std::u16string FormatDate(const SYSTEMTIME& t, const std::vector<Part>& parts) {
  std::string out;
  for (const Part& p : parts) out += PartText(p, t);
  return Utf8ToUtf16(out);
}

std::u16string DefaultFormat(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return u"HH:mm:ss";
  if (style & DTS_LONGDATEFORMAT) return u"dddd, MMMM dd, yyyy";
  return u"yyyy-MM-dd";
}

std::vector<Part> PartsOf(HWND hwnd, const DateState& s) { return Parse(s.format.empty() ? DefaultFormat(hwnd) : s.format); }

// Indexes into `parts` of the editable fields, in order.
std::vector<size_t> Fields(const std::vector<Part>& parts) {
  std::vector<size_t> out;
  for (size_t i = 0; i < parts.size(); ++i)
    if (Editable(parts[i])) out.push_back(i);
  return out;
}

// The chosen field; until the user chooses one, the day (the field a date
// picker is most often stepped by), else the first.
int ChosenField(const DateState& s, const std::vector<Part>& parts) {
  std::vector<size_t> fields = Fields(parts);
  if (fields.empty()) return -1;
  if (s.field >= 0 && s.field < static_cast<int>(fields.size())) return s.field;
  for (size_t k = 0; k < fields.size(); ++k)
    if (parts[fields[k]].kind == 'd') return static_cast<int>(k);
  return 0;
}

void DateChanged(HWND hwnd, const DateState& s) {
  NMDATETIMECHANGE nm{};
  nm.dwFlags = s.none ? GDT_NONE : GDT_VALID;
  nm.st = s.value;
  SendNotify(hwnd, DTN_DATETIMECHANGE, &nm.nmhdr);
}

// Takes a value the user made, when it is a date within the range.
bool Apply(HWND hwnd, DateState& s, const SYSTEMTIME& v) {
  if (!ValidDate(v) || !InRange(s, v)) return false;
  bool same = !s.none && Key(v) == Key(s.value);
  s.value = v;
  s.none = false;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (!same) DateChanged(hwnd, s);
  return true;
}

// Up and Down on a field: the day and month carry into the month and year,
// as paging through a calendar does; the parts of the time go round.
SYSTEMTIME Step(SYSTEMTIME v, char kind, int delta) {
  auto wrap = [](int x, int n) { return static_cast<WORD>(((x % n) + n) % n); };
  switch (kind) {
    case 'y': v.wYear = static_cast<WORD>(v.wYear + delta); v.wDay = static_cast<WORD>(std::min<int>(v.wDay, DaysIn(v.wYear, v.wMonth))); break;
    case 'M': v = AddMonths(v, delta); break;
    case 'd': v = AddDays(v, delta); break;
    case 'H':
    case 'h': v.wHour = wrap(v.wHour + delta, 24); break;
    case 't': v.wHour = wrap(v.wHour + 12, 24); break;
    case 'm': v.wMinute = wrap(v.wMinute + delta, 60); break;
    case 's': v.wSecond = wrap(v.wSecond + delta, 60); break;
    default: break;
  }
  return v;
}

// A number typed into a field, or nothing when it cannot stand there.
std::optional<SYSTEMTIME> Typed(SYSTEMTIME v, const Part& p, int n, size_t digits) {
  switch (p.kind) {
    case 'y':
      if (p.count > 2) {
        if (digits < 4) return std::nullopt;
        v.wYear = static_cast<WORD>(n);
      } else {
        if (digits < 2) return std::nullopt;
        v.wYear = static_cast<WORD>(v.wYear / 100 * 100 + n);
      }
      v.wDay = static_cast<WORD>(std::min<int>(v.wDay, DaysIn(v.wYear, v.wMonth)));
      return v;
    case 'M':
      if (n < 1 || n > 12) return std::nullopt;
      v.wMonth = static_cast<WORD>(n);
      v.wDay = static_cast<WORD>(std::min<int>(v.wDay, DaysIn(v.wYear, v.wMonth)));
      return v;
    case 'd':
      if (n < 1 || n > DaysIn(v.wYear, v.wMonth)) return std::nullopt;
      v.wDay = static_cast<WORD>(n);
      return v;
    case 'H':
      if (n > 23) return std::nullopt;
      v.wHour = static_cast<WORD>(n);
      return v;
    case 'h':
      if (n < 1 || n > 12) return std::nullopt;
      v.wHour = static_cast<WORD>(n % 12 + (v.wHour >= 12 ? 12 : 0));
      return v;
    case 'm':
    case 's':
      if (n > 59) return std::nullopt;
      (p.kind == 'm' ? v.wMinute : v.wSecond) = static_cast<WORD>(n);
      return v;
    default: return std::nullopt;
  }
}

// The most a field takes, to know when its typing is complete.
int FieldMax(const Part& p) {
  switch (p.kind) {
    case 'y': return p.count > 2 ? 9999 : 99;
    case 'M': case 'h': return 12;
    case 'd': return 31;
    case 'H': return 23;
    default: return 59;
  }
}

void ChooseField(HWND hwnd, DateState& s, int field) {
  s.field = field;
  s.typed.clear();
  InvalidateRect(hwnd, nullptr, TRUE);
}

void TypeDigit(HWND hwnd, DateState& s, char16_t c) {
  std::vector<Part> parts = PartsOf(hwnd, s);
  int field = ChosenField(s, parts);
  if (field < 0 || s.none) return;
  const Part& p = parts[Fields(parts)[static_cast<size_t>(field)]];
  if (p.kind == 't') {
    bool pm = c == u'p' || c == u'P';
    if ((pm || c == u'a' || c == u'A') && pm != (s.value.wHour >= 12)) Apply(hwnd, s, Step(s.value, 't', 1));
    return;
  }
  if (c < u'0' || c > u'9') return;
  s.field = field;
  s.typed.push_back(c);
  auto number = [&] { return std::stoi(Utf16ToUtf8(s.typed)); };
  std::optional<SYSTEMTIME> v = Typed(s.value, p, number(), s.typed.size());
  size_t width = p.kind == 'y' && p.count > 2 ? 4 : 2;
  // A digit that cannot follow the ones before starts the field anew.
  if (!v && s.typed.size() >= (p.kind == 'y' ? width : 2)) {
    s.typed.assign(1, c);
    v = Typed(s.value, p, number(), 1);
  }
  if (v && !Apply(hwnd, s, *v)) s.typed.clear();
  // A field is complete when it has its digits or no further digit fits;
  // typing goes on in the next field.
  if (!s.typed.empty() && (s.typed.size() >= width || number() * 10 > FieldMax(p))) {
    s.typed.clear();
    if (field + 1 < static_cast<int>(Fields(parts).size())) s.field = field + 1;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Where each part of the shown text is drawn, from the text's left edge.
std::vector<RECT> PartPlaces(HDC dc, const std::vector<Part>& parts, const SYSTEMTIME& t, RECT box) {
  std::vector<RECT> places;
  int x = box.left;
  for (const Part& p : parts) {
    std::u16string text = Utf8ToUtf16(PartText(p, t));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    places.push_back(RECT{x, box.top, x + size.cx, box.bottom});
    x += size.cx;
  }
  return places;
}

RECT TextBox(HWND hwnd) {
  RECT r = ClientRect(hwnd);
  InflateRect(&r, -2, -2);
  return RECT{r.left + 3, r.top, r.right - kButtonWidth - 1, r.bottom};
}

RECT ButtonBox(HWND hwnd) {
  RECT r = ClientRect(hwnd);
  InflateRect(&r, -2, -2);
  return RECT{r.right - kButtonWidth, r.top, r.right, r.bottom};
}

void PaintDate(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<DateState>(hwnd);
  PaintEditFrame(hwnd, dc);
  RECT button = ButtonBox(hwnd);
  COLORREF arrows = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  if (StyleOf(hwnd) & DTS_UPDOWN) {
    RECT up = button, down = button;
    up.bottom = down.top = (button.top + button.bottom) / 2;
    DrawFrameControl(dc, &up, DFC_BUTTON, DFCS_BUTTONPUSH);
    DrawFrameControl(dc, &down, DFC_BUTTON, DFCS_BUTTONPUSH);
    DrawArrow(dc, up, false, arrows);
    DrawArrow(dc, down, true, arrows);
  } else {
    DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH | (s->calendar ? DFCS_PUSHED : 0u));
    DrawArrow(dc, button, true, arrows);
  }
  if (s->none) return;
  std::vector<Part> parts = PartsOf(hwnd, *s);
  RECT box = TextBox(hwnd);
  std::vector<RECT> places = PartPlaces(dc, parts, s->value, box);
  // The chosen field shows highlighted while the box has the focus.
  int chosen = GetFocus() == hwnd && IsWindowEnabled(hwnd) ? ChosenField(*s, parts) : -1;
  size_t highlighted = chosen >= 0 ? Fields(parts)[static_cast<size_t>(chosen)] : parts.size();
  COLORREF text = GetTextColor(dc);
  for (size_t i = 0; i < parts.size(); ++i) {
    RECT r = places[i];
    r.right = std::min(r.right, box.right);
    if (r.left >= r.right) break;
    if (i == highlighted) {
      FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    PaintText(dc, Utf8ToUtf16(PartText(parts[i], s->value)), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextColor(dc, text);
  }
}

// The field under a point of the text, or -1.
int FieldAt(HWND hwnd, const DateState& s, POINT p) {
  std::vector<Part> parts = PartsOf(hwnd, s);
  HDC dc = GetDC(hwnd);
  if (!dc) return -1;
  std::vector<RECT> places = PartPlaces(dc, parts, s.value, TextBox(hwnd));
  ReleaseDC(hwnd, dc);
  std::vector<size_t> fields = Fields(parts);
  // The nearest field to the left of the point, so a press on a separator
  // chooses the field before it.
  int found = -1;
  for (size_t k = 0; k < fields.size(); ++k)
    if (p.x >= places[fields[k]].left) found = static_cast<int>(k);
  return found < 0 && !fields.empty() ? 0 : found;
}

// ---------------------------------------------------------------- the dropped month calendar

// Its layout: a title row with the two month arrows, the weekday names and
// six weeks from the Monday on or before the 1st.
struct CalendarLayout {
  int cell = 24, row = 18;
  RECT title, previous, next;
  RECT Day(int index) const {  // 0..41
    int x = 1 + index % 7 * cell, y = 1 + row * 2 + index / 7 * row;
    return RECT{x, y, x + cell, y + row};
  }
};

CalendarLayout LayoutOf(HDC dc) {
  CalendarLayout l;
  SIZE size{};
  GetTextExtentPoint32W(dc, u"00", 2, &size);
  l.cell = std::max<int>(22, size.cx + 10);
  l.row = std::max(16, LineHeight(dc) + 4);
  l.title = RECT{1, 1, 1 + 7 * l.cell, 1 + l.row};
  l.previous = RECT{l.title.left, l.title.top, l.title.left + l.cell, l.title.bottom};
  l.next = RECT{l.title.right - l.cell, l.title.top, l.title.right, l.title.bottom};
  return l;
}

SYSTEMTIME FirstCell(const DateState& s) {
  SYSTEMTIME first{};
  first.wYear = static_cast<WORD>(s.shownYear);
  first.wMonth = static_cast<WORD>(s.shownMonth);
  first.wDay = 1;
  int back = (DayOfWeek(s.shownYear, s.shownMonth, 1) + 6) % 7;  // days since Monday
  return AddDays(first, -back);
}

SYSTEMTIME CellDate(const DateState& s, int index) {
  SYSTEMTIME d = AddDays(FirstCell(s), index);
  d.wHour = s.value.wHour;
  d.wMinute = s.value.wMinute;
  d.wSecond = s.value.wSecond;
  return d;
}

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

void PaintCalendar(HWND calendar, const DateState& s) {
  PaintScope paint(calendar);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT all = ClientRect(calendar);
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  CalendarLayout l = LayoutOf(dc);
  SetBkMode(dc, TRANSPARENT);
  FillRect(dc, &l.title, GetSysColorBrush(COLOR_BTNFACE));
  DrawSideArrow(dc, l.previous, false, GetSysColor(COLOR_BTNTEXT));
  DrawSideArrow(dc, l.next, true, GetSysColor(COLOR_BTNTEXT));
  char title[48];
  std::snprintf(title, sizeof title, "%s %d", kMonths[s.shownMonth - 1], s.shownYear);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  PaintText(dc, Utf8ToUtf16(title), l.title, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  static const char16_t* const names[] = {u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su"};
  for (int k = 0; k < 7; ++k) {
    RECT r = l.Day(k);
    OffsetRect(&r, 0, -l.row);
    PaintText(dc, names[k], r, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  for (int i = 0; i < 42; ++i) {
    SYSTEMTIME d = CellDate(s, i);
    RECT r = l.Day(i);
    bool hot = SameDay(d, s.hot);
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    else if (SameDay(d, s.value)) FrameRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // Days of the neighbouring months and days out of the range are grey.
    bool grey = d.wMonth != s.shownMonth || !InRange(s, d);
    SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : grey ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    char num[4];
    std::snprintf(num, sizeof num, "%d", d.wDay);
    PaintText(dc, Utf8ToUtf16(num), r, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

// Shows the month of `day` and marks `day`.
void ShowMonth(DateState& s, const SYSTEMTIME& day) {
  s.hot = day;
  s.shownYear = day.wYear;
  s.shownMonth = day.wMonth;
  if (s.calendar) InvalidateRect(s.calendar, nullptr, TRUE);
}

void OpenCalendar(HWND hwnd, DateState& s) {
  if (s.calendar || s.none || (StyleOf(hwnd) & DTS_UPDOWN)) return;
  s.typed.clear();
  ShowMonth(s, s.value);
  HDC dc = GetDC(hwnd);
  CalendarLayout l = dc ? LayoutOf(dc) : CalendarLayout{};
  if (dc) ReleaseDC(hwnd, dc);
  int width = 7 * l.cell + 2, height = 8 * l.row + 2;
  RECT c{}, work{};
  GetWindowRect(hwnd, &c);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  bool down = c.bottom + height <= work.bottom || work.bottom - c.bottom >= c.top - work.top;
  int x = std::max<int>(work.left, std::min<int>(c.left, work.right - width));
  int y = down ? c.bottom : c.top - height;
  s.calendar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCalendarClass, u"", WS_POPUP | WS_BORDER, x, y, width,
                               height, GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, nullptr);
  if (!s.calendar) return;
  State<CalendarState>(s.calendar)->picker = hwnd;
  ShowWindow(s.calendar, SW_SHOWNA);
  // A click anywhere else closes it.
  SetCapture(s.calendar);
  InvalidateRect(hwnd, nullptr, TRUE);
  NMHDR dropped{};
  SendNotify(hwnd, DTN_DROPDOWN, &dropped);
}

void CloseCalendar(HWND hwnd, DateState& s) {
  HWND calendar = std::exchange(s.calendar, nullptr);
  if (!calendar) return;
  if (GetCapture() == calendar) ReleaseCapture();
  DestroyWindow(calendar);
  InvalidateRect(hwnd, nullptr, TRUE);
  NMHDR closed{};
  SendNotify(hwnd, DTN_CLOSEUP, &closed);
}

// A day chosen in the calendar (a click, Enter) becomes the date; a day out
// of the range is not taken and the calendar stays. The owner hears of the
// new date before the calendar closes, as the system's picker tells it.
void PickDay(HWND hwnd, DateState& s, const SYSTEMTIME& day) {
  if (!InRange(s, day)) return;
  Apply(hwnd, s, day);
  CloseCalendar(hwnd, s);
}

// Keys while the calendar is down: the arrows move the marked day, Page Up
// and Page Down a month, Enter takes it, Escape and F4 close.
bool CalendarKey(HWND hwnd, DateState& s, WPARAM key) {
  switch (key) {
    case VK_LEFT: ShowMonth(s, AddDays(s.hot, -1)); return true;
    case VK_RIGHT: ShowMonth(s, AddDays(s.hot, 1)); return true;
    case VK_UP: ShowMonth(s, AddDays(s.hot, -7)); return true;
    case VK_DOWN: ShowMonth(s, AddDays(s.hot, 7)); return true;
    case VK_PRIOR: ShowMonth(s, AddMonths(s.hot, -1)); return true;
    case VK_NEXT: ShowMonth(s, AddMonths(s.hot, 1)); return true;
    case VK_RETURN: PickDay(hwnd, s, s.hot); return true;
    case VK_ESCAPE:
    case VK_F4: CloseCalendar(hwnd, s); return true;
    default: return false;
  }
}

LRESULT CalendarProc(HWND calendar, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND picker = State<CalendarState>(calendar)->picker;
  if (!picker || !IsWindow(picker)) return DefWindowProcW(calendar, msg, wParam, lParam);
  auto s = State<DateState>(picker);
  POINT p = PointFromLParam(lParam);
  switch (msg) {
    case WM_PAINT: PaintCalendar(calendar, *s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETFONT: return SendMessageW(picker, WM_GETFONT, 0, 0);
    case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE: the picker keeps the keys
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      RECT c = ClientRect(calendar);
      if (!PtInRect(&c, p)) {
        CloseCalendar(picker, *s);
        return 0;
      }
      if (msg != WM_LBUTTONDOWN) return 0;
      HDC dc = GetDC(calendar);
      CalendarLayout l = LayoutOf(dc);
      ReleaseDC(calendar, dc);
      SYSTEMTIME first{};
      first.wYear = static_cast<WORD>(s->shownYear);
      first.wMonth = static_cast<WORD>(s->shownMonth);
      first.wDay = 1;
      if (PtInRect(&l.previous, p)) ShowMonth(*s, AddMonths(first, -1));
      else if (PtInRect(&l.next, p)) ShowMonth(*s, AddMonths(first, 1));
      return 0;
    }
    case WM_LBUTTONUP: {
      // On the release, as a list picks its item.
      HDC dc = GetDC(calendar);
      CalendarLayout l = LayoutOf(dc);
      ReleaseDC(calendar, dc);
      for (int i = 0; i < 42; ++i) {
        RECT r = l.Day(i);
        if (PtInRect(&r, p)) {
          PickDay(picker, *s, CellDate(*s, i));
          break;
        }
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int notches = static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA;
      if (notches) ShowMonth(*s, AddMonths(s->hot, -notches));
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the calendar goes as after a click elsewhere.
      if (s->calendar == calendar && GetCapture() != calendar) CloseCalendar(picker, *s);
      return 0;
    case kPrivateDayRect: {
      // For tests: where a day of the shown month, or an arrow (0 previous, 32 next), is drawn.
      auto* out = reinterpret_cast<RECT*>(lParam);
      HDC dc = GetDC(calendar);
      CalendarLayout l = LayoutOf(dc);
      ReleaseDC(calendar, dc);
      int day = static_cast<int>(wParam);
      if (!out) return FALSE;
      if (day == 0 || day == 32) {
        *out = day == 0 ? l.previous : l.next;
        return TRUE;
      }
      for (int i = 0; i < 42; ++i) {
        SYSTEMTIME d = CellDate(*s, i);
        if (d.wMonth == s->shownMonth && d.wDay == day) {
          *out = l.Day(i);
          return TRUE;
        }
      }
      return FALSE;
    }
    default: return DefWindowProcW(calendar, msg, wParam, lParam);
  }
}

LRESULT DateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<DateState>(hwnd);
  switch (msg) {
    case WM_CREATE: {
      GetLocalTime(&s->value);
      s->value.wMilliseconds = 0;
      return 0;
    }
    case WM_PAINT: PaintDate(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: {
      // Down, Enter and Escape belong to the calendar, not the dialog.
      auto* m = reinterpret_cast<const MSG*>(lParam);
      bool calendarKey = s->calendar && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (calendarKey ? DLGC_WANTALLKEYS : 0);
    }
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      if (s->none) return GDT_NONE;
      *out = s->value;
      out->wDayOfWeek = static_cast<WORD>(DayOfWeek(s->value.wYear, s->value.wMonth, s->value.wDay));
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME:
    case kUserDate: {
      auto* in = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (wParam == GDT_NONE) {
        if (!(StyleOf(hwnd) & DTS_SHOWNONE)) return FALSE;
        s->none = true;
        s->typed.clear();
        CloseCalendar(hwnd, *s);
      } else {
        if (!in || !ValidDate(*in)) return FALSE;
        SYSTEMTIME v = *in;
        v.wMilliseconds = 0;
        if (s->hasMin && Key(v) < Key(s->min)) v = s->min;
        if (s->hasMax && Key(v) > Key(s->max)) v = s->max;
        // An owner that writes back the value the user is typing (on each
        // DTN_DATETIMECHANGE) changes nothing: the digits typed so far stay,
        // or "2026" would end the year field and "12" start it again.
        const bool same = !s->none && Key(v) == Key(s->value);
        s->value = v;
        s->none = false;
        if (!same) s->typed.clear();
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      if (msg == kUserDate) DateChanged(hwnd, *s);
      return TRUE;
    }
    case DTM_SETRANGE: {
      auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      s->hasMin = (wParam & GDTR_MIN) && range && ValidDate(range[0]);
      s->hasMax = (wParam & GDTR_MAX) && range && ValidDate(range[1]);
      if (s->hasMin) s->min = range[0];
      if (s->hasMax) s->max = range[1];
      return TRUE;
    }
    case DTM_GETRANGE: {
      auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!range) return 0;
      if (s->hasMin) range[0] = s->min;
      if (s->hasMax) range[1] = s->max;
      return (s->hasMin ? GDTR_MIN : 0) | (s->hasMax ? GDTR_MAX : 0);
    }
    case DTM_SETFORMATW: {
      auto* f = reinterpret_cast<LPCWSTR>(lParam);
      s->format = f ? std::u16string(f) : std::u16string();
      s->field = -1;
      s->typed.clear();
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case kPrivateCalendar: return reinterpret_cast<LRESULT>(s->calendar);
    case WM_KEYDOWN: {
      if (s->calendar && CalendarKey(hwnd, *s, wParam)) return 0;
      if (s->none) return 0;
      std::vector<Part> parts = PartsOf(hwnd, *s);
      int field = ChosenField(*s, parts);
      int count = static_cast<int>(Fields(parts).size());
      if (field < 0) return 0;
      switch (wParam) {
        case VK_LEFT: ChooseField(hwnd, *s, std::max(0, field - 1)); return 0;
        case VK_RIGHT: ChooseField(hwnd, *s, std::min(count - 1, field + 1)); return 0;
        case VK_HOME: ChooseField(hwnd, *s, 0); return 0;
        case VK_END: ChooseField(hwnd, *s, count - 1); return 0;
        case VK_UP:
        case VK_DOWN: {
          s->typed.clear();
          char kind = parts[Fields(parts)[static_cast<size_t>(field)]].kind;
          Apply(hwnd, *s, Step(s->value, kind, wParam == VK_UP ? 1 : -1));
          return 0;
        }
        case VK_F4: OpenCalendar(hwnd, *s); return 0;
        default: return 0;
      }
    }
    case WM_SYSKEYDOWN:
      // Alt+Down opens the calendar, Alt+Up closes it.
      if (wParam == VK_DOWN) OpenCalendar(hwnd, *s);
      else if (wParam == VK_UP) CloseCalendar(hwnd, *s);
      else return DefWindowProcW(hwnd, msg, wParam, lParam);
      return 0;
    case WM_CHAR:
      if (!s->calendar) TypeDigit(hwnd, *s, static_cast<char16_t>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      POINT p = PointFromLParam(lParam);
      RECT button = ButtonBox(hwnd);
      if (PtInRect(&button, p)) {
        if (StyleOf(hwnd) & DTS_UPDOWN) {
          UINT key = p.y < (button.top + button.bottom) / 2 ? VK_UP : VK_DOWN;
          DateProc(hwnd, WM_KEYDOWN, key, 0);
        } else if (s->calendar) {
          CloseCalendar(hwnd, *s);
        } else {
          OpenCalendar(hwnd, *s);
        }
        return 0;
      }
      int field = FieldAt(hwnd, *s, p);
      if (field >= 0) ChooseField(hwnd, *s, field);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->typed.clear();
      if (msg == WM_KILLFOCUS) CloseCalendar(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_DESTROY:
      CloseCalendar(hwnd, *s);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterDateTimePicker() {
  RegisterControlClass(DATETIMEPICK_CLASSW, &DateProc);
  RegisterControlClass(kCalendarClass, &CalendarProc);
}

}  // namespace velmar::ctl
