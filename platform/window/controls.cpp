// The built-in window classes: "Button", "Edit", "Static" and the dialog
// class "#32770". The controls layer may register fuller models under the
// same names; these keep what dialogs, data exchange and tests need.
#include <algorithm>
#include <mutex>

#include "platform/window/internal.h"

namespace velmar::wm {

namespace {

// pushed holds between a mouse press and its release, or as BM_SETSTATE sets it. check also takes
// the third value of three-state boxes.
struct ButtonState {
  int check = BST_UNCHECKED;
  bool pushed = false;
};

// Offsets count UTF-16 units, and equal offsets are a plain caret. The limit applies to text
// inserted through ReplaceSelection, not to text set with WM_SETTEXT.
struct EditState {
  int selStart = 0;
  int selEnd = 0;
  bool caretAtStart = false;  // the end of the selection the keys move
  int limit = 30000;
  bool modified = false;
};

// A character beyond U+FFFF is a high unit followed by a low one: U+1F600 is D83D DE00.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Creates the state on first use and returns null for an unknown window. The cast is unchecked, so
// a window must be used with one T for its whole life. The shared pointer keeps the state alive
// for a caller even if the window goes away meanwhile. The lock covers the lookup, not later
// access to the fields.
template <class T>
std::shared_ptr<T> StateOf(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::mutex> g(S().m);
  if (!w->controlState) w->controlState = std::make_shared<T>();
  return std::static_pointer_cast<T>(w->controlState);
}

// Sends rather than posts, so the parent's handler has run before this returns and may already
// have changed the control.
void NotifyParent(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// Auto radio buttons of one group: from the group's first (WS_GROUP) to the next group.
void UncheckGroupSiblings(HWND button) {
  HWND parent = GetParent(button);
  if (!parent) return;
  std::vector<std::vector<HWND>> groups;
  // For children A and C with WS_GROUP and B and D without, in the order A B C D, the groups are A
  // B and C D; a click on B then touches only A. The first child opens a group even without the
  // style.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (groups.empty() || (StyleOf(c) & WS_GROUP)) groups.emplace_back();
    groups.back().push_back(c);
  }
  std::vector<HWND> group;
  for (auto& g : groups)
    if (std::find(g.begin(), g.end(), button) != g.end()) group = g;
  // Messages go out only after the walk over the children has ended, so a handler cannot disturb
  // it.
  for (HWND c : group) {
    if (c == button) continue;
    WCHAR cls[16] = {0};
    GetClassNameW(c, cls, 16);
    // The class is compared too, because the low style bits mean something else in other classes.
    // BM_SETCHECK changes the sibling without a BN_CLICKED from it.
    if (WCompareNoCase(cls, u"Button") == 0 && (StyleOf(c) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Mouse, space bar and BM_CLICK all end here. The check changes before the parent is told, so a
// handler that asks for it sees the new value. Types without the automatic styles only notify and
// leave their check to the parent.
void Click(HWND hwnd) {
  if (!IsWindowEnabled(hwnd)) return;
  auto st = StateOf<ButtonState>(hwnd);
  switch (StyleOf(hwnd) & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX: st->check = st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // Steps through 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
    case BS_AUTO3STATE: st->check = (st->check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
      st->check = BST_CHECKED;
      UncheckGroupSiblings(hwnd);
      break;
    default: break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK: return StateOf<ButtonState>(hwnd)->check;
    case BM_SETCHECK: StateOf<ButtonState>(hwnd)->check = static_cast<int>(wParam); return 0;
    case BM_GETSTATE: {
      auto st = StateOf<ButtonState>(hwnd);
      // The check value is joined by 4 while pushed and 8 while focused, so a checked button with
      // the focus gives 9.
      return st->check | (st->pushed ? 4 : 0) | (GetFocus() == hwnd ? 8 : 0);
    }
    case BM_SETSTATE: StateOf<ButtonState>(hwnd)->pushed = wParam != 0; return 0;
    case BM_SETSTYLE:
      // Replaces the low 16 bits, which belong to the button type, and keeps window styles such as
      // WS_GROUP in the upper half.
      SetWindowLongPtrW(hwnd, GWL_STYLE, (StyleOf(hwnd) & ~0xFFFFu) | (wParam & 0xFFFF));
      return 0;
    case BM_CLICK: Click(hwnd); return 0;
    // With CS_DBLCLKS the second press of a fast pair arrives as a double click. Handling it as a
    // press makes both clicks count.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A pressed button takes the focus and the mouse until released.
      StateOf<ButtonState>(hwnd)->pushed = true;
      if ((StyleOf(hwnd) & BS_TYPEMASK) != BS_GROUPBOX) SetFocus(hwnd);
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      auto st = StateOf<ButtonState>(hwnd);
      // The capture is released before Click, so the parent's handler does not run with the mouse
      // still bound to this button.
      if (GetCapture() == hwnd) ReleaseCapture();
      if (st->pushed) {
        st->pushed = false;
        // Released outside the button: no click.
        RECT r{};
        GetClientRect(hwnd, &r);
        // The coordinates are signed: with the mouse captured, a release left of or above the
        // button gives negative values.
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) Click(hwnd);
      }
      return 0;
    }
    case WM_KEYUP:
      // Acts on the release, so a held key that repeats its key-down still clicks once.
      if (wParam == VK_SPACE) Click(hwnd);
      return 0;
    case WM_GETDLGCODE:
      switch (StyleOf(hwnd) & BS_TYPEMASK) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// --- Edit

std::u16string TextOf(HWND hwnd) { return velmar::WindowTextOf(hwnd); }

// Sets the text directly, as WM_SETTEXT would reset the selection and the modified flag. Observers
// are called after the lock is released, so they may use functions that take it.
void StoreText(HWND hwnd, const std::u16string& text) {
  if (auto w = Find(hwnd)) {
    std::lock_guard<std::mutex> g(S().m);
    w->text = text;
  }
  NotifyObservers([&](WindowObserver* o) { o->OnTextChanged(hwnd); });
}

void Changed(HWND hwnd) {
  StateOf<EditState>(hwnd)->modified = true;
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection; false when nothing could be inserted for the limit.
bool ReplaceSelection(HWND hwnd, std::u16string insert) {
  auto st = StateOf<EditState>(hwnd);
  std::u16string text = TextOf(hwnd);
  int len = static_cast<int>(text.size());
  // The stored offsets are fitted to the present text before they are used to cut it.
  int a = std::clamp(std::min(st->selStart, st->selEnd), 0, len);
  int b = std::clamp(std::max(st->selStart, st->selEnd), 0, len);
  // Room is counted as if the selection were already gone: with limit 10, nine units of text and
  // three selected, 10 - 6 leaves 4, so an insert of six units is cut to four.
  long room = static_cast<long>(st->limit) - (len - (b - a));
  bool cut = false;
  if (room < static_cast<long>(insert.size())) {
    insert.resize(static_cast<size_t>(std::max<long>(room, 0)));
    cut = true;
  }
  if (cut) NotifyParent(hwnd, EN_MAXTEXT);
  // Nothing to insert and nothing to delete leaves the text alone and sends no change. An empty
  // insert over a selection goes on, which is how deleting works.
  if (insert.empty() && a == b) return !cut;
  text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
  // The caret is placed behind the insert before the notifications, so the parent sees the final
  // selection.
  st->selStart = st->selEnd = a + static_cast<int>(insert.size());
  StoreText(hwnd, text);
  Changed(hwnd);
  return true;
}

// Typing, Backspace, Delete and EM_REPLACESEL all change the text through ReplaceSelection, which
// applies the limit and reports the change. The style is read anew for every message, so a changed
// style counts from the next one.
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD style = StyleOf(hwnd);
  bool multiline = (style & ES_MULTILINE) != 0;
  switch (msg) {
    case WM_CREATE:
      if (multiline) StateOf<EditState>(hwnd)->limit = 0x7FFFFFFE;
      return 0;
    case WM_SETTEXT: {
      // The default handler stores the text first. The old offsets mean nothing in the new text,
      // so they are reset before the parent hears of it.
      DefWindowProcW(hwnd, msg, wParam, lParam);
      auto st = StateOf<EditState>(hwnd);
      st->selStart = st->selEnd = 0;
      st->modified = false;
      // A multi-line edit does not report text set by the program.
      if (!multiline) {
        NotifyParent(hwnd, EN_UPDATE);
        NotifyParent(hwnd, EN_CHANGE);
      }
      return TRUE;
    }
    case WM_CHAR: {
      char16_t c = static_cast<char16_t>(wParam);
      // Control with A, C, V, X: select all and the clipboard commands.
      switch (c) {
        case 0x01: SendMessageW(hwnd, EM_SETSEL, 0, -1); return 0;
        case 0x03: SendMessageW(hwnd, WM_COPY, 0, 0); return 0;
        case 0x16: SendMessageW(hwnd, WM_PASTE, 0, 0); return 0;
        case 0x18: SendMessageW(hwnd, WM_CUT, 0, 0); return 0;
        default: break;
      }
      // Tested after the control codes, so select all and copy still work in a read-only edit.
      if (style & ES_READONLY) return 0;
      if (c == VK_BACK) {
        auto st = StateOf<EditState>(hwnd);
        // With a plain caret, the character before it is selected first and the empty replacement
        // then removes it.
        if (st->selStart == st->selEnd && st->selStart > 0) {
          // A character beyond U+FFFF goes as a whole, never half a pair.
          std::u16string text = TextOf(hwnd);
          int at = std::min<int>(st->selStart, static_cast<int>(text.size()));
          st->selStart = at - ((at >= 2 && IsLowSurrogate(text[at - 1]) && IsHighSurrogate(text[at - 2])) ? 2 : 1);
        }
        ReplaceSelection(hwnd, u"");
        return 0;
      }
      if (c == '\r' || c == '\n') {
        // A line break is stored as two units, whichever of the two codes arrived; a single-line
        // edit swallows it.
        if (multiline) ReplaceSelection(hwnd, u"\r\n");
        return 0;
      }
      if (c < 0x20 && !(c == '\t' && multiline)) return 0;
      // Filters typed characters only; EM_REPLACESEL does not pass through here.
      if ((style & ES_NUMBER) && (c < '0' || c > '9')) return 0;
      if (style & ES_UPPERCASE) c = WToUpper(c);
      if (style & ES_LOWERCASE) c = WToLower(c);
      ReplaceSelection(hwnd, std::u16string(1, c));
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME || wParam == VK_END) {
        auto st = StateOf<EditState>(hwnd);
        std::u16string text = TextOf(hwnd);
        int len = static_cast<int>(text.size());
        // The offsets are stored in order, so the flag tells which end moves. From a caret at 5,
        // Shift+Left twice gives 3 to 5 with the caret at the start, and Shift+Right then moves
        // that end to 4.
        int caret = st->caretAtStart ? st->selStart : st->selEnd;
        int anchor = st->caretAtStart ? st->selEnd : st->selStart;
        bool extend = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        int to = caret;
        if (!extend && st->selStart != st->selEnd && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
          // An arrow collapses the selection to its side.
          to = wParam == VK_LEFT ? st->selStart : st->selEnd;
        } else if (wParam == VK_LEFT && to > 0) {
          to -= (to >= 2 && IsLowSurrogate(text[to - 1]) && IsHighSurrogate(text[to - 2])) ? 2 : 1;
        } else if (wParam == VK_RIGHT && to < len) {
          to += (to + 1 < len && IsHighSurrogate(text[to]) && IsLowSurrogate(text[to + 1])) ? 2 : 1;
        } else if (wParam == VK_HOME) {
          to = 0;
        } else if (wParam == VK_END) {
          to = len;
        }
        // Without Shift the anchor follows the caret, which leaves an empty selection.
        if (!extend) anchor = to;
        st->selStart = std::min(anchor, to);
        st->selEnd = std::max(anchor, to);
        st->caretAtStart = to < anchor;
        return 0;
      }
      if (wParam == VK_DELETE && !(style & ES_READONLY)) {
        auto st = StateOf<EditState>(hwnd);
        // With a plain caret, the character after it is selected first, both units of a pair, and
        // then removed below.
        if (st->selStart == st->selEnd) {
          std::u16string text = TextOf(hwnd);
          size_t at = static_cast<size_t>(std::max(st->selEnd, 0));
          st->selEnd += (at + 1 < text.size() && IsHighSurrogate(text[at]) && IsLowSurrogate(text[at + 1])) ? 2 : 1;
        }
        ReplaceSelection(hwnd, u"");
      }
      return 0;
    // Null text counts as empty and deletes the selection. ES_READONLY is not consulted here, so a
    // program can still edit a read-only control.
    case EM_REPLACESEL: {
      auto* text = reinterpret_cast<LPCWSTR>(lParam);
      ReplaceSelection(hwnd, text ? std::u16string(text) : std::u16string());
      return 0;
    }
    case EM_SETSEL: {
      auto st = StateOf<EditState>(hwnd);
      int len = static_cast<int>(TextOf(hwnd).size());
      int a = static_cast<int>(static_cast<LONG_PTR>(wParam));
      int b = static_cast<int>(lParam);
      // A start of -1 drops the selection and leaves the caret at its end.
      if (a == -1) {
        st->selStart = st->selEnd;
        return 0;
      }
      // An end of -1 means the end of the text, so 0 and -1 select everything. Reversed ends are
      // accepted: 7 and 3 select 3 to 7 with the caret at 3.
      if (b == -1 || b > len) b = len;
      a = std::clamp(a, 0, len);
      b = std::clamp(b, 0, len);
      st->selStart = std::min(a, b);
      st->selEnd = std::max(a, b);
      st->caretAtStart = b < a;
      return 0;
    }
    case EM_GETSEL: {
      auto st = StateOf<EditState>(hwnd);
      // Both pointers are optional. The return value has only 16 bits for each offset, so larger
      // ones are exact only through the pointers.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(st->selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(st->selEnd);
      return MAKELONG(st->selStart, st->selEnd);
    }
    case EM_LIMITTEXT:
      // Zero asks for the largest limit, and the minimum keeps bigger values within int.
      StateOf<EditState>(hwnd)->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
      return 0;
    case EM_GETLIMITTEXT: return StateOf<EditState>(hwnd)->limit;
    case EM_SETREADONLY:
      SetWindowLongPtrW(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY)));
      return TRUE;
    case EM_GETMODIFY: return StateOf<EditState>(hwnd)->modified ? TRUE : FALSE;
    case EM_SETMODIFY: StateOf<EditState>(hwnd)->modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: {
      auto text = TextOf(hwnd);
      // Counts line feeds, so empty text is one line and "a\r\nb" is two.
      return 1 + std::count(text.begin(), text.end(), u'\n');
    }
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS: NotifyParent(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParent(hwnd, EN_KILLFOCUS); return 0;
    case WM_GETDLGCODE:
      // Claims characters and arrows from the dialog's own navigation. Enter is claimed only by a
      // multi-line edit with ES_WANTRETURN; otherwise it stays with the dialog.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
             ((multiline && (style & ES_WANTRETURN)) ? DLGC_WANTALLKEYS : 0);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONUP:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the label is transparent to the mouse, and the hit goes on to the window
      // beneath.
      return (StyleOf(hwnd) & SS_NOTIFY) ? DefWindowProcW(hwnd, msg, wParam, lParam) : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LRESULT DefDlgProcImpl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Posted, not sent, so the command runs after the current message is done. IDCANCEL goes out
    // even when the dialog has no such button.
    case WM_CLOSE:
      // Closing a dialog is its Cancel.
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    case WM_INITDIALOG: return TRUE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterBuiltinClasses() {
  static std::once_flag once;
  // Later callers return at once, and callers that arrive during the first run wait until it is
  // finished.
  std::call_once(once, [] {
    struct Builtin {
      const char16_t* name;
      WNDPROC proc;
    } builtins[] = {{u"Button", ButtonProc},
                    {u"Edit", EditProc},
                    {u"Static", StaticProc},
                    {u"#32770", DefDlgProcImpl},
                    {u"VelmarWnd", DefWindowProcW}};
    // Held over the whole loop, so other threads that take the lock see all the classes or none.
    std::lock_guard<std::mutex> g(S().m);
    for (auto& b : builtins) {
      auto c = std::make_shared<WindowClass>();
      c->name = b.name;
      c->wc.lpfnWndProc = b.proc;
      // Needed for the double-click messages that the button and static procedures handle.
      c->wc.style = CS_DBLCLKS;
      c->atom = S().nextAtom++;
      c->builtin = true;
      // The key is lower-cased, so lookups must fold the name the same way. An entry already
      // stored under it is replaced.
      S().classes[Lower(b.name)] = c;
    }
  });
}

}  // namespace velmar::wm
