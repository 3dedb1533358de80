// The combo box: a list of texts with item data and a current selection;
// drop-down combo boxes also keep an edited text.
#include <algorithm>

#include "platform/controls/controls_internal.h"
#include "platform/core/utf.h"

namespace velmar::ctl {

namespace {

struct ComboItem {
  std::u16string text;
  DWORD_PTR data = 0;
};

struct ComboState {
  std::vector<ComboItem> items;
  int current = CB_ERR;
  bool dropped = false;
  int limit = 0;  // 0: no limit
  int droppedWidth = 0;
  int itemHeight = 0;
};

// Private: a choice made as the user makes it (velmar::testing::ChooseComboItem).
constexpr UINT kUserChoice = 0x01F0;

DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & 0x3; }
bool HasEdit(HWND hwnd) { return Kind(hwnd) == CBS_DROPDOWN || Kind(hwnd) == CBS_SIMPLE; }

void ShowCurrent(HWND hwnd, ComboState& s) {
  std::u16string t = s.current >= 0 && s.current < static_cast<int>(s.items.size()) ? s.items[static_cast<size_t>(s.current)].text : u"";
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  InvalidateRect(hwnd, nullptr, TRUE);
}

int Find(const ComboState& s, int start, const char16_t* text, bool exact) {
  if (!text) return CB_ERR;
  int n = static_cast<int>(s.items.size());
  std::u16string want(text);
  for (int k = 0; k < n; ++k) {
    int i = (start + 1 + k) % n;
    if (start < -1) i = k;
    const std::u16string& have = s.items[static_cast<size_t>(i)].text;
    std::u16string part = exact ? have : have.substr(0, want.size());
    if (WCompareNoCase(part, want) == 0) return i;
  }
  return CB_ERR;
}

void Choose(HWND hwnd, ComboState& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.items.size()) || index == s.current) return;
  s.current = index;
  ShowCurrent(hwnd, s);
  NotifyCommand(hwnd, CBN_SELCHANGE);
}

void Paint(HWND hwnd) {
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  if (!dc) return;
  auto s = State<ComboState>(hwnd);
  RECT r = ClientRect(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  FillBackground(hwnd, dc, r, HasEdit(hwnd) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  int bw = std::min<int>(17, r.right - r.left);
  RECT button{r.right - bw, r.top, r.right, r.bottom};
  DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH | (s->dropped ? DFCS_PUSHED : 0u));
  DrawArrow(dc, button, true, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT t{r.left + 2, r.top, button.left - 1, r.bottom};
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  PaintText(dc, TextOf(hwnd), t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void SetDropped(HWND hwnd, ComboState& s, bool on) {
  if (on == s.dropped) return;
  if (on) NotifyCommand(hwnd, CBN_DROPDOWN);
  s.dropped = on;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (!on) NotifyCommand(hwnd, CBN_CLOSEUP);
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = State<ComboState>(hwnd);
  int count = static_cast<int>(s->items.size());
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      ComboItem it{text ? std::u16string(text) : std::u16string(), 0};
      int at = count;
      if (msg == CB_INSERTSTRING) {
        int want = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (want > count) return CB_ERR;
        if (want >= 0) at = want;
      } else if (StyleOf(hwnd) & CBS_SORT) {
        at = static_cast<int>(std::find_if(s->items.begin(), s->items.end(),
                                           [&](const ComboItem& o) { return WCompareNoCase(it.text, o.text) < 0; }) -
                              s->items.begin());
      }
      s->items.insert(s->items.begin() + at, it);
      if (s->current >= at) ++s->current;
      return at;
    }
    case CB_DELETESTRING: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return CB_ERR;
      s->items.erase(s->items.begin() + i);
      if (s->current == i) {
        s->current = CB_ERR;
        ShowCurrent(hwnd, *s);
      } else if (s->current > i) {
        --s->current;
      }
      return count - 1;
    }
    case CB_RESETCONTENT:
      s->items.clear();
      s->current = CB_ERR;
      if (!HasEdit(hwnd)) ShowCurrent(hwnd, *s);
      return 0;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return s->current;
    case CB_SETCURSEL: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      // No notification: the program chose it.
      if (i < 0 || i >= count) {
        s->current = CB_ERR;
        ShowCurrent(hwnd, *s);
        return CB_ERR;
      }
      s->current = i;
      ShowCurrent(hwnd, *s);
      return i;
    }
    case CB_GETLBTEXT: {
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return CB_ERR;
      const std::u16string& t = s->items[static_cast<size_t>(i)].text;
      if (auto* out = reinterpret_cast<LPWSTR>(lParam)) {
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = 0;
      }
      return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN: {
      int i = static_cast<int>(wParam);
      return (i < 0 || i >= count) ? CB_ERR : static_cast<LRESULT>(s->items[static_cast<size_t>(i)].text.size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return Find(*s, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<LPCWSTR>(lParam), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      int i = Find(*s, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<LPCWSTR>(lParam), false);
      if (i == CB_ERR) return CB_ERR;
      s->current = i;
      ShowCurrent(hwnd, *s);
      return i;
    }
    case CB_GETITEMDATA: {
      int i = static_cast<int>(wParam);
      return (i < 0 || i >= count) ? CB_ERR : static_cast<LRESULT>(s->items[static_cast<size_t>(i)].data);
    }
    case CB_SETITEMDATA: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (i == -1) {
        for (auto& it : s->items) it.data = static_cast<DWORD_PTR>(lParam);
        return TRUE;
      }
      if (i < 0 || i >= count) return CB_ERR;
      s->items[static_cast<size_t>(i)].data = static_cast<DWORD_PTR>(lParam);
      return TRUE;
    }
    case CB_SHOWDROPDOWN: SetDropped(hwnd, *s, wParam != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_LIMITTEXT: s->limit = static_cast<int>(wParam); return TRUE;
    case CB_SETDROPPEDWIDTH: s->droppedWidth = static_cast<int>(wParam); return s->droppedWidth;
    case CB_GETDROPPEDWIDTH: return s->droppedWidth > 0 ? s->droppedWidth : ClientRect(hwnd).right;
    case CB_SETITEMHEIGHT: s->itemHeight = static_cast<int>(lParam); return 0;
    case CB_GETITEMHEIGHT: return s->itemHeight > 0 ? s->itemHeight : 16;
    case CB_GETEDITSEL: {
      DWORD len = static_cast<DWORD>(TextOf(hwnd).size());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = len;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = len;
      return MAKELONG(len, len);
    }
    case CB_SETEDITSEL: return HasEdit(hwnd) ? TRUE : CB_ERR;
    case WM_SETTEXT: {
      if (!HasEdit(hwnd)) {
        // A drop-down list shows only its items: the text selects the matching one.
        int i = Find(*s, -1, reinterpret_cast<LPCWSTR>(lParam), true);
        if (i == CB_ERR) return CB_ERR;
        s->current = i;
        ShowCurrent(hwnd, *s);
        return TRUE;
      }
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_CHAR: {
      if (!HasEdit(hwnd)) {
        // Typing in a drop-down list jumps to the item that starts with the letter.
        char16_t c[2] = {static_cast<char16_t>(wParam), 0};
        int i = Find(*s, s->current, c, false);
        if (i != CB_ERR) Choose(hwnd, *s, i);
        return 0;
      }
      std::u16string t = TextOf(hwnd);
      char16_t c = static_cast<char16_t>(wParam);
      if (c == VK_BACK) {
        if (!t.empty()) t.pop_back();
      } else if (c >= 0x20) {
        if (s->limit > 0 && static_cast<int>(t.size()) >= s->limit) return 0;
        t.push_back(c);
      } else {
        return 0;
      }
      DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyCommand(hwnd, CBN_EDITUPDATE);
      NotifyCommand(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case WM_KEYDOWN: {
      int target = s->current;
      switch (wParam) {
        case VK_DOWN: target = std::min(count - 1, s->current + 1); break;
        case VK_UP: target = s->current <= 0 ? (count > 0 ? 0 : CB_ERR) : s->current - 1; break;
        case VK_HOME: target = count > 0 ? 0 : CB_ERR; break;
        case VK_END: target = count - 1; break;
        case VK_RETURN:
          if (s->dropped) {
            NotifyCommand(hwnd, CBN_SELENDOK);
            SetDropped(hwnd, *s, false);
          }
          return 0;
        case VK_ESCAPE:
          if (s->dropped) {
            NotifyCommand(hwnd, CBN_SELENDCANCEL);
            SetDropped(hwnd, *s, false);
          }
          return 0;
        default: return 0;
      }
      if (target >= 0) Choose(hwnd, *s, target);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      SetDropped(hwnd, *s, !s->dropped);
      return 0;
    case WM_SETFOCUS: NotifyCommand(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      SetDropped(hwnd, *s, false);
      NotifyCommand(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case kUserChoice: {
      // As the user does it: open the list, pick an item, close it.
      int i = static_cast<int>(wParam);
      if (i < 0 || i >= count || !IsWindowEnabled(hwnd)) return CB_ERR;
      SetDropped(hwnd, *s, true);
      Choose(hwnd, *s, i);
      NotifyCommand(hwnd, CBN_SELENDOK);
      SetDropped(hwnd, *s, false);
      return i;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterComboBox() { RegisterControlClass(WC_COMBOBOXW, &ComboProc); }

}  // namespace velmar::ctl

