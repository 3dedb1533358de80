// Popup menus shown to the user: each level is a top-level window of the
// model ("#32768", an override-redirect X window) painted through the
// drawing layer; the mouse is captured while the menu is up, so a click
// anywhere else dismisses it, and the keys move through it.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/controls/menu.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "platform/x11/x11_screen.h"

namespace velmar::x11 {

namespace {

// Runs a popup menu as a modal loop and returns the id of the picked item, or 0 when nothing was
// picked. TrackMenu keeps a Tracker on its stack, publishes it in g_active so that MenuProc can
// paint, opens the root level, captures the mouse and then pulls messages itself. Mouse messages
// become screen points that are matched to a level, while keys act on the deepest level. The
// Tracker holds the open levels as a stack, root first, and reports back through chosen and done.
// Rows are read and measured when a level opens, and painting and hit testing both rely on those
// stored rectangles.
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kMargin = 3;
// Inside an item: the room for a check mark left of the text, and for a
// submenu's arrow right of it; between a text and its accelerator.
constexpr int kTextLeft = 28;
constexpr int kTextRight = 20;
constexpr int kAccelGap = 24;
constexpr const char16_t* kMenuClass = u"#32768";

struct Item {
  std::u16string text;  // without the accelerator part
  std::u16string accel;
  UINT id = 0;
  UINT state = 0;
  HMENU sub = nullptr;
  bool separator = false;
  RECT rect{};  // client coordinates
};

struct Level {
  HMENU menu = nullptr;
  HWND hwnd = nullptr;
  std::vector<Item> items;
  // Index into items, or -1 when no row is highlighted; a greyed row can be hot too.
  int hot = -1;
};

// Decides what may be chosen or opened, not what may be highlighted: Step skips separators alone,
// so the keys can rest on a greyed item that Choose then refuses.
bool Selectable(const Item& it) { return !it.separator && !(it.state & (MF_GRAYED | MF_DISABLED)); }

// Takes a snapshot, so a change to the menu after its level has opened does not show in that
// level. An item with a submenu gets id 0, since it opens a level instead of being returned.
std::vector<Item> ReadItems(HMENU menu) {
  std::vector<Item> out;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    Item it;
    it.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    it.separator = (it.state & MF_SEPARATOR) != 0;
    it.sub = GetSubMenu(menu, i);
    it.id = it.sub ? 0 : GetMenuItemID(menu, i);
    WCHAR buf[512] = {0};
    GetMenuStringW(menu, static_cast<UINT>(i), buf, 512, MF_BYPOSITION);
    std::u16string text = buf;
    // The first tab splits the string: "&Third\tCtrl+T" gives the text "&Third" and the
    // accelerator "Ctrl+T".
    size_t tab = text.find(u'\t');
    if (tab != std::u16string::npos) {
      it.accel = text.substr(tab + 1);
      text.resize(tab);
    }
    it.text = text;
    out.push_back(std::move(it));
  }
  return out;
}

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Lays the items out; returns the window's size.
SIZE Layout(std::vector<Item>& items) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int textWidth = 60, accelWidth = 0, y = kMargin;
  for (auto& it : items) {
    SIZE s{};
    std::u16string shown;
    // Measures what is drawn: a single & marks the mnemonic and takes no room, while a doubled one
    // shows as one, so "A&&B" is measured as "A&B".
    for (size_t i = 0; i < it.text.size(); ++i)
      if (it.text[i] != u'&' || (i + 1 < it.text.size() && it.text[i + 1] == u'&')) shown.push_back(it.text[i]);
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &s);
    textWidth = std::max<int>(textWidth, s.cx);
    if (!it.accel.empty()) {
      GetTextExtentPoint32W(dc, it.accel.c_str(), static_cast<int>(it.accel.size()), &s);
      accelWidth = std::max<int>(accelWidth, s.cx);
    }
    int h = it.separator ? kSeparatorHeight : kItemHeight;
    // The right edge stays 0 until the widest text and accelerator are known; the last loop fills
    // it in. An ordinary row, a separator and another row start at y = 3, 25 and 34.
    it.rect = RECT{kMargin, y, 0, y + h};
    y += h;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  // The text's whole width between the margins the painter leaves.
  int width = kMargin + kTextLeft + textWidth + (accelWidth ? kAccelGap + accelWidth : 0) + kTextRight + kMargin;
  for (auto& it : items) it.rect.right = width - kMargin;
  return SIZE{width, y + kMargin};
}

struct Tracker;
// Points at a local of TrackMenu, so it must be cleared before that call returns.
Tracker* g_active = nullptr;  // the menu being tracked on this process (one at a time)

LRESULT MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

struct Tracker {
  HWND owner = nullptr;
  // Held by pointer so that a Level& stays valid when opening a submenu makes the vector grow.
  std::vector<std::unique_ptr<Level>> levels;
  // Stays 0 unless Choose accepts an item, so every way of dismissing the menu returns 0.
  UINT chosen = 0;
  bool done = false;

  Level* LevelOf(HWND hwnd) {
    for (auto& l : levels)
      if (l->hwnd == hwnd) return l.get();
    return nullptr;
  }

  void Open(HMENU menu, POINT at, HWND besides) {
    auto level = std::make_unique<Level>();
    level->menu = menu;
    level->items = ReadItems(menu);
    SIZE size = Layout(level->items);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (besides) {
      // A submenu opens beside its item, or on the other side near the edge.
      RECT item{};
      GetWindowRect(besides, &item);
      if (at.x + size.cx > work.right) at.x = item.left - size.cx;
    } else if (at.x + size.cx > work.right) {
      at.x = std::max<LONG>(work.left, work.right - size.cx);
    }
    // Moves the menu up to fit; when it is taller than the work area, the max keeps its top
    // visible and lets the bottom run over.
    if (at.y + size.cy > work.bottom) at.y = std::max<LONG>(work.top, work.bottom - size.cy);
    level->hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, u"", WS_POPUP | WS_BORDER, at.x, at.y,
                                  size.cx, size.cy, owner, nullptr, nullptr, nullptr);
    // Stored before the window is shown, so that a paint can find the level through LevelOf.
    // SW_SHOWNA then shows it without activating it.
    levels.push_back(std::move(level));
    ShowWindow(levels.back()->hwnd, SW_SHOWNA);
  }

  void CloseAbove(size_t keep) {
    while (levels.size() > keep) {
      DestroyWindow(levels.back()->hwnd);
      levels.pop_back();
    }
  }

  void SetHot(Level& l, int index) {
    if (l.hot == index) return;
    l.hot = index;
    InvalidateRect(l.hwnd, nullptr, TRUE);
  }

  // Opens the submenu of the hot item of level `at` (closing deeper ones).
  void OpenSub(size_t at, bool selectFirst) {
    Level& l = *levels[at];
    // Deeper levels go first, even if the hot item turns out to have no submenu to open, so a
    // level never has two submenus open at once.
    CloseAbove(at + 1);
    if (l.hot < 0 || !l.items[static_cast<size_t>(l.hot)].sub || !Selectable(l.items[static_cast<size_t>(l.hot)]))
      return;
    const Item& it = l.items[static_cast<size_t>(l.hot)];
    // Raised by kMargin because the submenu's first row starts that far down: for an item at y =
    // 56 the corner is at 53, and both rows line up.
    POINT corner{it.rect.right, it.rect.top - kMargin};
    ClientToScreen(l.hwnd, &corner);
    // Must come before Open, which reads the items: the owner can still fill or grey the submenu
    // while handling this message.
    if (owner) SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(it.sub), l.hot);
    Open(it.sub, corner, l.hwnd);
    if (selectFirst) Step(*levels.back(), 1);
  }

  void Step(Level& l, int direction) {
    int n = static_cast<int>(l.items.size());
    if (n == 0) return;
    // With nothing hot, the start is set so that the first step lands on the first row going down
    // and on the last going up: with n = 4, (-1 + 1 + 4) % 4 = 0 and (0 - 1 + 4) % 4 = 3.
    int i = l.hot < 0 ? (direction > 0 ? -1 : 0) : l.hot;
    // At most n tries, so a menu made up of separators ends the loop with nothing highlighted.
    for (int tries = 0; tries < n; ++tries) {
      i = (i + direction + n) % n;
      if (!l.items[static_cast<size_t>(i)].separator) {
        SetHot(l, i);
        return;
      }
    }
  }

  void Choose(Level& l, int index) {
    // Return or Space with no hot row passes -1 here.
    if (index < 0) return;
    const Item& it = l.items[static_cast<size_t>(index)];
    if (!Selectable(it)) return;
    if (it.sub) {
      SetHot(l, index);
      // OpenSub needs the level's position in the stack, so it is looked up from the reference.
      for (size_t k = 0; k < levels.size(); ++k)
        if (levels[k].get() == &l) OpenSub(k, true);
      return;
    }
    chosen = it.id;
    done = true;
  }

  // The level and item under a screen point; false outside every level.
  bool At(POINT screen, Level** level, int* index) {
    // Searches from the deepest level back, so a submenu lying over its parent gets the point.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
      RECT r{};
      GetWindowRect((*it)->hwnd, &r);
      if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) continue;
      *level = it->get();
      *index = -1;
      POINT c{screen.x - r.left, screen.y - r.top};
      for (size_t i = 0; i < (*it)->items.size(); ++i) {
        const RECT& ir = (*it)->items[i].rect;
        // Tests the height alone, so the side margins count as part of the row; above the first
        // row or below the last, index stays -1.
        if (c.y >= ir.top && c.y < ir.bottom) *index = static_cast<int>(i);
      }
      return true;
    }
    return false;
  }

  void Mouse(UINT msg, POINT screen) {
    Level* l = nullptr;
    int index = -1;
    bool inside = At(screen, &l, &index);
    switch (msg) {
      case WM_MOUSEMOVE:
        if (!inside) return;
        // An index of -1, from the margin above or below the rows, clears the highlight.
        SetHot(*l, index);
        for (size_t k = 0; k < levels.size(); ++k) {
          if (levels[k].get() != l) continue;
          if (index >= 0 && l->items[static_cast<size_t>(index)].sub) OpenSub(k, false);
          else if (k + 1 < levels.size()) CloseAbove(k + 1);
        }
        return;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        // A press outside the menu dismisses it.
        if (!inside) done = true;
        return;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        // The choice falls on the release, so pressing, dragging and letting go over an item
        // works. A release outside is ignored, and submenu items are left out because hovering has
        // already opened them.
        if (inside && index >= 0 && !l->items[static_cast<size_t>(index)].sub) Choose(*l, index);
        return;
      default: return;
    }
  }

  void Key(UINT vk) {
    // There is always a last level here: Left and Escape close a level only while more than one is
    // open, and the root stays until TrackMenu ends.
    Level& l = *levels.back();
    switch (vk) {
      case VK_DOWN: Step(l, 1); return;
      case VK_UP: Step(l, -1); return;
      case VK_RIGHT: OpenSub(levels.size() - 1, true); return;
      case VK_LEFT:
        if (levels.size() > 1) CloseAbove(levels.size() - 1);
        return;
      case VK_ESCAPE:
        if (levels.size() > 1) CloseAbove(levels.size() - 1);
        else done = true;
        return;
      case VK_RETURN:
      case VK_SPACE: Choose(l, l.hot); return;
      default: return;
    }
  }

  void Mnemonic(char16_t c) {
    Level& l = *levels.back();
    char16_t want = WToUpper(c);
    for (size_t i = 0; i < l.items.size(); ++i) {
      const auto& t = l.items[i].text;
      size_t amp = t.find(u'&');
      // The first match wins, even when it is greyed: it becomes hot, Choose refuses it, and later
      // items with the same letter are not tried.
      if (amp != std::u16string::npos && amp + 1 < t.size() && WToUpper(t[amp + 1]) == want) {
        SetHot(l, static_cast<int>(i));
        Choose(l, static_cast<int>(i));
        return;
      }
    }
  }

  void Paint(HWND hwnd) {
    Level* l = LevelOf(hwnd);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc && l) {
      RECT all{};
      GetClientRect(hwnd, &all);
      FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
      FrameRect(dc, &all, GetSysColorBrush(COLOR_BTNSHADOW));
      HGDIOBJ old = SelectObject(dc, MenuFont());
      SetBkMode(dc, TRANSPARENT);
      for (size_t i = 0; i < l->items.size(); ++i) {
        const Item& it = l->items[i];
        RECT r = it.rect;
        if (it.separator) {
          RECT line{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
          FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
          continue;
        }
        bool hot = static_cast<int>(i) == l->hot;
        if (hot && Selectable(it)) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(!Selectable(it) ? COLOR_GRAYTEXT
                                     : hot             ? COLOR_HIGHLIGHTTEXT
                                                       : COLOR_MENUTEXT));
        if (it.state & MF_CHECKED) {
          RECT check{r.left, r.top, r.left + kTextLeft - 4, r.bottom};
          DrawTextW(dc, u"\u2713", 1, &check, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        // As wide as Layout's sum without margins and side room: text 100 and accelerator 40 give
        // a window of 218 and a rectangle from 31 to 195, which is 100 + 24 + 40. The two are
        // drawn into it from opposite ends and keep their gap.
        RECT text{r.left + kTextLeft, r.top, r.right - kTextRight, r.bottom};
        DrawTextW(dc, it.text.c_str(), static_cast<int>(it.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!it.accel.empty())
          DrawTextW(dc, it.accel.c_str(), static_cast<int>(it.accel.size()), &text,
                    DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (it.sub) {
          RECT arrow{r.right - 18, r.top, r.right - 4, r.bottom};
          DrawTextW(dc, u"\u25B8", 1, &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
      }
      SelectObject(dc, old);
    }
    EndPaint(hwnd, &ps);
  }
};

LRESULT MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      if (g_active) {
        g_active->Paint(hwnd);
        return 0;
      }
      break;
    // Paint fills the whole client area, so erasing first would just add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE: the owner keeps the keys
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The range stops before the wheel messages, whose lParam already holds screen coordinates and
// must not go through ClientToScreen.
bool IsMouse(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

}  // namespace

UINT TrackMenu(HMENU menu, POINT at, HWND owner) {
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = MenuProc;
    wc.lpszClassName = kMenuClass;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  // Refuses a second menu while one is up, for instance when the owner asks for one from a message
  // handled inside this loop.
  if (g_active || GetMenuItemCount(menu) <= 0) return 0;
  Tracker t;
  t.owner = owner;
  g_active = &t;
  if (owner) SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
  t.Open(menu, at, nullptr);
  HWND root = t.levels.front()->hwnd;
  // With the capture on the root, mouse messages arrive there even when the pointer is over a
  // submenu or outside the menu, which is why Mouse works from screen points.
  SetCapture(root);
  while (!t.done) {
    MSG m;
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      // WM_QUIT has been taken from the queue here, so it is posted again for the program's outer
      // loop to end on.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (GetCapture() != root) break;  // someone took the mouse: the menu goes
    if (IsMouse(m.message) && (m.hwnd == root || t.LevelOf(m.hwnd))) {
      POINT p = velmar::PointFromLParam(m.lParam);
      ClientToScreen(m.hwnd, &p);
      t.Mouse(m.message, p);
      continue;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      if (m.wParam == VK_MENU || m.wParam == VK_F10) {
        t.done = true;
        continue;
      }
      // Queues the WM_CHAR that later reaches Mnemonic; without it, letters would pick nothing.
      TranslateMessage(&m);
      t.Key(static_cast<UINT>(m.wParam));
      continue;
    }
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      // Escape, Return and Space also arrive as characters, but Key has already handled them.
      if (m.wParam > 0x20) t.Mnemonic(static_cast<char16_t>(m.wParam));
      continue;
    }
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) continue;
    // Everything else, such as paints and timers, still runs, so the program's windows stay alive
    // under the menu.
    DispatchMessageW(&m);
  }
  if (GetCapture() == root) ReleaseCapture();
  t.CloseAbove(0);
  // Cleared after the levels are destroyed and before the owner hears of the exit, so its handler
  // may open another menu.
  g_active = nullptr;
  if (owner) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  return t.chosen;
}

}  // namespace velmar::x11
