// The date and time picker: a SYSTEMTIME shown in a format (the short date
// by default), with range checks and DTN_DATETIMECHANGE.
#include <cstdio>

#include "platform/controls/controls_internal.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"

namespace velmar::ctl {

namespace {

struct DateState {
  SYSTEMTIME value{};
  bool none = false;
  bool hasMin = false, hasMax = false;
  SYSTEMTIME min{}, max{};
  std::u16string format;
};

int64_t Key(const SYSTEMTIME& t) {
  return ((((int64_t(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
}

bool ValidDate(const SYSTEMTIME& t) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) return false;
  bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
  int dim = days[t.wMonth - 1] + (t.wMonth == 2 && leap ? 1 : 0);
  return t.wDay <= dim && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
}

int DayOfWeek(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

std::u16string FormatDate(const SYSTEMTIME& t, std::u16string format) {
  static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July",
                                       "August", "September", "October", "November", "December"};
  static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  std::string out;
  std::string f = Utf16ToUtf8(format);
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c == '\'') {
      size_t end = f.find('\'', i + 1);
      out += f.substr(i + 1, (end == std::string::npos ? f.size() : end) - i - 1);
      i = end == std::string::npos ? f.size() : end + 1;
      continue;
    }
    size_t n = 1;
    while (i + n < f.size() && f[i + n] == c) ++n;
    char buf[32] = {0};
    int dow = DayOfWeek(t.wYear, t.wMonth, t.wDay);
    switch (c) {
      case 'y':
        if (n <= 2) std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wYear % 100);
        else std::snprintf(buf, sizeof buf, "%04d", t.wYear);
        out += buf;
        break;
      case 'M':
        if (n <= 2) {
          std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wMonth);
          out += buf;
        } else {
          std::string m = months[(t.wMonth + 11) % 12];
          out += n == 3 ? m.substr(0, 3) : m;
        }
        break;
      case 'd':
        if (n <= 2) {
          std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wDay);
          out += buf;
        } else {
          std::string d = days[dow];
          out += n == 3 ? d.substr(0, 3) : d;
        }
        break;
      case 'H': std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wHour); out += buf; break;
      case 'h': std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wHour % 12 == 0 ? 12 : t.wHour % 12); out += buf; break;
      case 'm': std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wMinute); out += buf; break;
      case 's': std::snprintf(buf, sizeof buf, n == 1 ? "%d" : "%02d", t.wSecond); out += buf; break;
      case 't': out += t.wHour < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM"); break;
      default: out.append(n, c); break;
    }
    i += n;
  }
  return Utf8ToUtf16(out);
}

std::u16string DefaultFormat(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return u"HH:mm:ss";
  if (style & DTS_LONGDATEFORMAT) return u"dddd, MMMM dd, yyyy";
  return u"yyyy-MM-dd";
}

void PaintDate(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<DateState>(hwnd);
  RECT r = PaintEditFrame(hwnd, dc);
  RECT t{r.left + 3, r.top, r.right - 18, r.bottom};
  if (!(StyleOf(hwnd) & DTS_UPDOWN)) {
    RECT button{r.right - 17, r.top, r.right, r.bottom};
    DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH);
    DrawArrow(dc, button, true, GetSysColor(COLOR_BTNTEXT));
  }
  if (!s->none) PaintText(dc, FormatDate(s->value, s->format.empty() ? DefaultFormat(hwnd) : s->format), t,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void DateChanged(HWND hwnd, const DateState& s) {
  NMDATETIMECHANGE nm{};
  nm.dwFlags = s.none ? GDT_NONE : GDT_VALID;
  nm.st = s.value;
  SendNotify(hwnd, DTN_DATETIMECHANGE, &nm.nmhdr);
}

// Private: a date set as the user sets it (velmar::testing::SetDateAsUser).
constexpr UINT kUserDate = DTM_FIRST + 0x7E;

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
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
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
      } else {
        if (!in || !ValidDate(*in)) return FALSE;
        SYSTEMTIME v = *in;
        if (s->hasMin && Key(v) < Key(s->min)) v = s->min;
        if (s->hasMax && Key(v) > Key(s->max)) v = s->max;
        s->value = v;
        s->none = false;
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
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case WM_KEYDOWN: {
      // Up and down move the date a day, as the day field of the picker does.
      if (s->none || (wParam != VK_UP && wParam != VK_DOWN)) return 0;
      SYSTEMTIME v = s->value;
      int delta = wParam == VK_UP ? 1 : -1;
      v.wDay = static_cast<WORD>(v.wDay + delta);
      if (!ValidDate(v)) {
        if (delta > 0) {
          v.wDay = 1;
          if (++v.wMonth > 12) {
            v.wMonth = 1;
            ++v.wYear;
          }
        } else {
          if (--v.wMonth < 1) {
            v.wMonth = 12;
            --v.wYear;
          }
          v.wDay = 31;
          while (!ValidDate(v) && v.wDay > 28) --v.wDay;
        }
      }
      if ((s->hasMin && Key(v) < Key(s->min)) || (s->hasMax && Key(v) > Key(s->max))) return 0;
      s->value = v;
      InvalidateRect(hwnd, nullptr, TRUE);
      DateChanged(hwnd, *s);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterDateTimePicker() { RegisterControlClass(DATETIMEPICK_CLASSW, &DateProc); }

}  // namespace velmar::ctl
