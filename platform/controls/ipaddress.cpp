// The IP address control: four fields from text, typing and numbers, with
// EN_CHANGE and IPN_FIELDCHANGED; a click takes the focus and the field.
// A field entered by ".", by the automatic advance or by Tab has its text
// selected, so what is typed replaces it; a click puts the caret after it.
#include <algorithm>

#include "platform/controls/controls_internal.h"
#include "platform/core/utf.h"

namespace velmar::ctl {

namespace {

int LOBYTE_(LPARAM v) { return static_cast<int>(v & 0xff); }
int HIBYTE_(LPARAM v) { return static_cast<int>((v >> 8) & 0xff); }

struct IpState {
  int field[4] = {-1, -1, -1, -1};  // -1: blank
  int low[4] = {0, 0, 0, 0};
  int high[4] = {255, 255, 255, 255};
  int current = 0;
  // The current field's text is selected: the next digit replaces it.
  bool selected = false;
  // The current field was entered by the automatic advance and nothing was
  // typed since: a "." now only ends the field typed before, as the user
  // who types a whole address puts it.
  bool advanced = false;
  // The digits the current field holds as typed: "001" is three, though it
  // shows as 1.
  int typed = 0;
};

int DigitsOf(int value) { return value < 0 ? 0 : value < 10 ? 1 : value < 100 ? 2 : 3; }

void EnterField(IpState& s, int i, bool selected) {
  s.current = std::clamp(i, 0, 3);
  s.selected = selected;
  s.advanced = false;
  s.typed = DigitsOf(s.field[s.current]);
}

std::u16string IpText(const IpState& s) {
  std::string t;
  for (int i = 0; i < 4; ++i) {
    if (i) t += '.';
    if (s.field[i] >= 0) t += std::to_string(s.field[i]);
  }
  return Utf8ToUtf16(t);
}

void ShowIp(HWND hwnd, const IpState& s) {
  std::u16string t = IpText(s);
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  InvalidateRect(hwnd, nullptr, TRUE);
}

void FieldChanged(HWND hwnd, IpState& s, int i) {
  NMIPADDRESS nm{};
  nm.iField = i;
  nm.iValue = s.field[i];
  SendNotify(hwnd, IPN_FIELDCHANGED, &nm.hdr);
  // The owner may have changed the value it was told.
  if (nm.iValue != s.field[i] && nm.iValue >= -1 && nm.iValue <= 255) s.field[i] = nm.iValue;
  ShowIp(hwnd, s);
  NotifyCommand(hwnd, EN_CHANGE);
}

LRESULT IpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<IpState>(hwnd);
  switch (msg) {
    case WM_CREATE: ShowIp(hwnd, *s); return 0;
    case WM_PAINT: {
      PaintScope paint(hwnd);
      if (HDC dc = paint.dc()) {
        RECT r = PaintEditFrame(hwnd, dc);
        int w = (r.right - r.left) / 4;
        for (int i = 0; i < 4; ++i) {
          RECT f{r.left + i * w, r.top, r.left + (i + 1) * w, r.bottom};
          std::u16string t = s->field[i] >= 0 ? Utf8ToUtf16(std::to_string(s->field[i])) : u"";
          const bool focused = i == s->current && GetFocus() == hwnd && IsWindowEnabled(hwnd);
          SIZE size{};
          GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
          const int h = LineHeight(dc);
          const int top = (f.top + f.bottom - h) / 2;
          const COLORREF color = GetTextColor(dc);
          if (focused && s->selected && !t.empty()) {
            // The selected text, highlighted as an edit shows a selection.
            const int left = (f.left + f.right - size.cx) / 2;
            RECT mark{left, top, left + size.cx, top + h};
            FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
          }
          PaintText(dc, t, f, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
          SetTextColor(dc, color);
          if (focused && (!s->selected || t.empty())) {
            // The caret after the field's digits, where the next one goes.
            const int x = (f.left + f.right + size.cx) / 2;
            RECT caret{x, top, x + 1, top + h};
            FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
          }
          if (i < 3) {
            RECT dot{f.right - 3, r.top, f.right + 3, r.bottom};
            PaintText(dc, u".", dot, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOCLIP);
          }
        }
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    // DLGC_HASSETSEL: the dialog's Tab selects, through EM_SETSEL.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case EM_SETSEL:
      // All of it, as Tab asks: the first field, selected. (-1: none.)
      if (static_cast<int>(wParam) == 0 && lParam == -1) EnterField(*s, 0, true);
      else if (static_cast<int>(wParam) == -1) s->selected = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      // A click takes the keys, as an edit's does, into the field under the
      // pointer.
      const RECT r = ClientRect(hwnd);
      const int w = std::max(1, static_cast<int>((r.right - r.left) / 4));
      EnterField(*s, static_cast<int>((PointFromLParam(lParam).x - r.left) / w), false);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case IPM_CLEARADDRESS:
      for (int& f : s->field) f = -1;
      s->typed = 0;
      ShowIp(hwnd, *s);
      return 0;
    case IPM_SETADDRESS: {
      DWORD a = static_cast<DWORD>(lParam);
      int v[4] = {static_cast<int>(FIRST_IPADDRESS(a)), static_cast<int>(SECOND_IPADDRESS(a)),
                  static_cast<int>(THIRD_IPADDRESS(a)), static_cast<int>(FOURTH_IPADDRESS(a))};
      for (int i = 0; i < 4; ++i) s->field[i] = std::clamp(v[i], s->low[i], s->high[i]);
      s->typed = DigitsOf(s->field[s->current]);
      ShowIp(hwnd, *s);
      return TRUE;
    }
    case IPM_GETADDRESS: {
      DWORD a = 0;
      int filled = 0;
      for (int i = 0; i < 4; ++i) {
        a = (a << 8) | static_cast<DWORD>(std::max(0, s->field[i]));
        if (s->field[i] >= 0) ++filled;
      }
      if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = a;
      return filled;
    }
    case IPM_SETRANGE: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i > 3) return FALSE;
      s->low[i] = LOBYTE_(lParam);
      s->high[i] = HIBYTE_(lParam);
      return TRUE;
    }
    case IPM_SETFOCUS:
      EnterField(*s, static_cast<int>(wParam), true);
      SetFocus(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case IPM_ISBLANK: return std::all_of(std::begin(s->field), std::end(s->field), [](int f) { return f < 0; });
    case WM_SETTEXT: {
      // "a.b.c.d"; fields that are missing or not numbers are blank.
      std::string t = Utf16ToUtf8(reinterpret_cast<LPCWSTR>(lParam) ? reinterpret_cast<LPCWSTR>(lParam) : u"");
      int i = 0;
      size_t pos = 0;
      for (int& f : s->field) f = -1;
      while (i < 4 && pos <= t.size()) {
        size_t dot = t.find('.', pos);
        std::string part = t.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        if (!part.empty() && part.size() <= 3 && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
          s->field[i] = std::clamp(std::stoi(part), s->low[i], s->high[i]);
        ++i;
        if (dot == std::string::npos) break;
        pos = dot + 1;
      }
      s->typed = DigitsOf(s->field[s->current]);
      ShowIp(hwnd, *s);
      return TRUE;
    }
    case WM_CHAR: {
      char16_t c = static_cast<char16_t>(wParam);
      int& f = s->field[s->current];
      const bool selected = s->selected, advanced = s->advanced;
      s->selected = s->advanced = false;
      if (c >= u'0' && c <= u'9') {
        // A selected field's digits are typed over, not added to.
        const int old = selected ? -1 : f;
        const int typed = old < 0 ? 0 : s->typed;
        // A full field takes no more digits: three of them, or a value a
        // third digit would take past 255.
        if (typed >= 3 || (old >= 0 && old * 10 > 255)) return 0;
        f = std::min((old < 0 ? 0 : old) * 10 + (c - u'0'), s->high[s->current]);
        s->typed = typed + 1;
        FieldChanged(hwnd, *s, s->current);
        // A part ends after its third digit, whatever their value ("001"),
        // or where a third would pass 255.
        if ((s->typed >= 3 || f >= 26) && s->current < 3) {
          EnterField(*s, s->current + 1, true);
          s->advanced = true;
        }
      } else if (c == u'.' || c == u' ') {
        if (!advanced && s->current < 3 && f >= 0) EnterField(*s, s->current + 1, true);
        else s->selected = selected;
      } else if (c == VK_BACK) {
        if (f >= 0) {
          f = selected || f < 10 ? -1 : f / 10;
          s->typed = DigitsOf(f);
          FieldChanged(hwnd, *s, s->current);
        } else if (s->current > 0) {
          EnterField(*s, s->current - 1, false);
        }
      } else {
        s->selected = selected;
        s->advanced = advanced;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_KILLFOCUS:
      s->advanced = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      // Values below a field's range are raised to it when the user leaves.
      for (int i = 0; i < 4; ++i)
        if (s->field[i] >= 0 && s->field[i] < s->low[i]) {
          s->field[i] = s->low[i];
          FieldChanged(hwnd, *s, i);
        }
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterIpAddressControl() { RegisterControlClass(WC_IPADDRESSW, &IpProc); }

}  // namespace velmar::ctl
