// The user at the list view: clicks, double clicks and drags, keys, the
// wheel and the scroll bars, focus, and the header's notices (column clicks).
#include <algorithm>
#include <numeric>

#include "platform/controls/listview.h"
#include "platform/core/utf.h"
#include "platform/gdi/imagelist.h"

namespace velmar::ctl::lv {

namespace {

// Only Control and Shift are carried over into uKeyFlags; the mouse button bits in keys are
// dropped.
void ActivateNotify(HWND hwnd, UINT code, int item, int sub, POINT at, UINT keys) {
  NMITEMACTIVATE nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = at;
  nm.uKeyFlags = ((keys & MK_CONTROL) ? LVKF_CONTROL : 0u) | ((keys & MK_SHIFT) ? LVKF_SHIFT : 0u);
  SendNotify(hwnd, code, &nm.hdr);
}

}  // namespace

// Returns an empty optional for messages it doesn't take, which ListProc then handles itself.
// count is read once on entry, so it doesn't follow changes made by notification handlers during
// the call.
std::optional<LRESULT> InputMessage(HWND hwnd, const std::shared_ptr<ListState>& s, UINT msg, WPARAM wParam,
                                   LPARAM lParam) {
  int count = static_cast<int>(s->items.size());
  switch (msg) {
    // --- the user
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<NMHDR*>(lParam);
      // Notices from windows other than the list's own header end here with 0.
      if (!n || n->hwndFrom != s->header) return 0;
      auto* h = reinterpret_cast<NMHEADERW*>(lParam);
      if (n->code == HDN_ITEMCLICKW && !(StyleOf(hwnd) & LVS_NOSORTHEADER)) {
        NMLISTVIEW nm{};
        // The click concerns a column, not a row: iItem is -1 and iSubItem carries the column.
        nm.iItem = -1;
        nm.iSubItem = h->iItem;
        SendNotify(hwnd, LVN_COLUMNCLICK, &nm.hdr);
      } else if (n->code == HDN_DIVIDERDBLCLICKW) {
        // Goes through the list's own message so that a double click and a program's request size
        // the column the same way. The negative constant travels in the low word and is
        // sign-extended there.
        ItemMessage(hwnd, s, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(h->iItem), MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
      } else if (n->code == HDN_ITEMCHANGEDW || n->code == HDN_ENDTRACKW) {
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      SetFocus(hwnd);
      POINT p = velmar::PointFromLParam(lParam);
      // The scroll bars take their own presses; the right button there does nothing.
      const RECT view = PartsOf(hwnd, *s).view;
      // Points above view.top belong to the header and go on to HitTest; points below it but
      // outside the view are on the scroll bars or their corner.
      if (p.y >= view.top && !PtInRect(&view, p)) {
        if (msg == WM_LBUTTONDOWN) PressScrollBar(hwnd, *s, p);
        return 0;
      }
      UINT flags = 0;
      int sub = -1;
      int i = HitTest(hwnd, *s, p, &flags, &sub);
      bool multi = !(StyleOf(hwnd) & LVS_SINGLESEL);
      if (msg == WM_RBUTTONDOWN) {
        s->rDown = true;
        // A right press on a selected row keeps the selection, so a context menu can act on
        // several rows; on an unselected row it selects that one alone.
        if (i >= 0 && !(s->items[static_cast<size_t>(i)].state & LVIS_SELECTED)) SelectOnly(hwnd, *s, i);
        return 0;
      }
      // These fields describe the press until the button comes up: WM_MOUSEMOVE uses them to
      // detect a drag, WM_LBUTTONUP to decide whether it was a click.
      s->lDown = true;
      s->downAt = p;
      s->downItem = i;
      s->dragSent = false;
      s->pressOnSelection = false;
      if (i >= 0 && flags == LVHT_ONITEMSTATEICON && (s->exStyle & LVS_EX_CHECKBOXES)) {
        // The state image index sits from bit 12 up: 1 is unchecked, 2 checked. A state of 0x2000
        // gives 2 and so turns into 1; 0 or 1 turns into 2. The selection isn't touched.
        UINT index = (s->items[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) >> 12;
        SetState(hwnd, *s, i, INDEXTOSTATEIMAGEMASK(index >= 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
        return 0;
      }
      if (i < 0) {
        // A press on empty space clears the selection, unless Control is held to go on building
        // one.
        if (!(wParam & MK_CONTROL)) SelectOnly(hwnd, *s, -1);
        return 0;
      }
      if (multi && (wParam & MK_CONTROL)) {
        bool on = s->items[static_cast<size_t>(i)].state & LVIS_SELECTED;
        // Control toggles this row alone and moves the focus to it. ApplyState moves the selection
        // mark only when the row is switched on.
        ApplyState(hwnd, *s, i, (on ? 0u : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      } else if (multi && (wParam & MK_SHIFT) && s->selectionMark >= 0) {
        // With the mark at 5 and a press on row 2, rows 2 to 5 become selected and all others are
        // cleared. The mark is saved here and put back below, so the next Shift press extends from
        // the same row.
        int a = std::min(s->selectionMark, i), b = std::max(s->selectionMark, i), mark = s->selectionMark;
        for (int k = 0; k < count; ++k) SetState(hwnd, *s, k, (k >= a && k <= b) ? LVIS_SELECTED : 0u, LVIS_SELECTED);
        ApplyState(hwnd, *s, i, LVIS_FOCUSED, LVIS_FOCUSED);
        s->selectionMark = mark;
      } else if (multi && (s->items[static_cast<size_t>(i)].state & LVIS_SELECTED) &&
                 std::count_if(s->items.begin(), s->items.end(), [](const LvItem& it) { return it.state & LVIS_SELECTED; }) > 1) {
        ApplyState(hwnd, *s, i, LVIS_FOCUSED, LVIS_FOCUSED);
        s->pressOnSelection = true;
      } else {
        SelectOnly(hwnd, *s, i);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT p = velmar::PointFromLParam(lParam);
      // A held scroll bar part takes the movement first, so dragging the thumb can't start a drag
      // of rows.
      if (DragScrollBar(hwnd, *s, p)) return 0;
      // The pointer must move more than 4 pixels in either direction: 4 is still a click, 5 begins
      // a drag.
      if (s->lDown && (wParam & MK_LBUTTON) && s->downItem >= 0 && !s->dragSent &&
          (std::abs(p.x - s->downAt.x) > 4 || std::abs(p.y - s->downAt.y) > 4)) {
        // Set before the notification, so mouse moves handled while the parent runs its drag don't
        // report a second one.
        s->dragSent = true;
        NMLISTVIEW nm{};
        nm.iItem = s->downItem;
        // The drag is reported from where the button went down, not from where the threshold was
        // crossed.
        nm.ptAction = s->downAt;
        nm.lParam = s->downItem < count ? s->items[static_cast<size_t>(s->downItem)].param : 0;
        SendNotify(hwnd, LVN_BEGINDRAG, &nm.hdr);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      POINT p = velmar::PointFromLParam(lParam);
      bool left = msg == WM_LBUTTONUP;
      if (left && ReleaseScrollBar(hwnd, *s)) return 0;
      // A release without a matching press in this list, for example after a press elsewhere,
      // isn't a click.
      if (left ? !s->lDown : !s->rDown) return 0;
      (left ? s->lDown : s->rDown) = false;
      // The press became a drag, so no click is reported and the selection stays.
      if (left && s->dragSent) return 0;
      if (left && s->pressOnSelection) {
        s->pressOnSelection = false;
        // The item index dates from the press, so it is checked against the present count before
        // use.
        if (s->downItem >= 0 && s->downItem < count) SelectOnly(hwnd, *s, s->downItem);
      }
      UINT flags = 0;
      int sub = -1;
      int i = HitTest(hwnd, *s, p, &flags, &sub);
      // Sent for empty space too, with item -1; the sub-item is raised to 0 when none was found.
      ActivateNotify(hwnd, left ? NM_CLICK : NM_RCLICK, i, std::max(0, sub), p, static_cast<UINT>(wParam));
      if (!left) {
        POINT screen = p;
        // WM_CONTEXTMENU carries screen coordinates, while the mouse message gave client ones.
        ClientToScreen(hwnd, &screen);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      POINT p = velmar::PointFromLParam(lParam);
      UINT flags = 0;
      int sub = -1;
      int i = HitTest(hwnd, *s, p, &flags, &sub);
      ActivateNotify(hwnd, NM_DBLCLK, i, std::max(0, sub), p, static_cast<UINT>(wParam));
      // The double click is reported anywhere in the list, the activation only when it hit an
      // item.
      if (i >= 0) ActivateNotify(hwnd, LVN_ITEMACTIVATE, i, std::max(0, sub), p, static_cast<UINT>(wParam));
      return 0;
    }
    case WM_CONTEXTMENU:
      // A child passes an unhandled context menu to its parent.
      if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_KEYDOWN: {
      NMLVKEYDOWN kd{};
      kd.wVKey = static_cast<WORD>(wParam);
      // The parent hears of every key first, even in an empty list and for keys the list doesn't
      // use itself.
      SendNotify(hwnd, LVN_KEYDOWN, &kd.hdr);
      if (count == 0) return 0;
      // Starting from -1 searches all items from the first; the result is -1 when none has the
      // focus.
      int focus = static_cast<int>(ItemMessage(hwnd, s, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED).value_or(-1));
      int target = -1;
      switch (wParam) {
        // With no focused item, focus is -1 and Down goes to item 0; on the last item it stays
        // there.
        case VK_DOWN: target = std::min(count - 1, focus + 1); break;
        case VK_UP: target = std::max(0, focus < 0 ? 0 : focus - 1); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_PRIOR:
        case VK_NEXT: {
          // A page is the rows the view shows, less the one kept in sight.
          const int page = std::max<int>(1, static_cast<int>(ItemMessage(hwnd, s, LVM_GETCOUNTPERPAGE, 0, 0).value_or(1)) - 1);
          // With 10 rows in view the step is 9: from item 3 of 20, Page Down goes to 12 and Page
          // Up stops at 0.
          target = wParam == VK_NEXT ? std::min(count - 1, std::max(focus, 0) + page) : std::max(0, focus - page);
          break;
        }
        case VK_SPACE:
          if ((s->exStyle & LVS_EX_CHECKBOXES) && focus >= 0) {
            UINT index = (s->items[static_cast<size_t>(focus)].state & LVIS_STATEIMAGEMASK) >> 12;
            SetState(hwnd, *s, focus, INDEXTOSTATEIMAGEMASK(index >= 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
          }
          return 0;
        case VK_RETURN: SendNotify(hwnd, NM_RETURN, nullptr); return 0;
        default: return 0;
      }
      // This moves the focus as well as the selection, so the next arrow key starts from the new
      // row.
      SelectOnly(hwnd, *s, target);
      EnsureVisible(hwnd, *s, target);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL: return ScrollMessage(hwnd, *s, msg, wParam);
    case WM_TIMER:
      // Timers other than the scroll bar's repeat timer are passed on to the default procedure.
      if (wParam != kScrollRepeatTimer) return std::nullopt;
      RepeatScrollBar(hwnd, *s);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the held scroll bar lets go.
      if (s->barPart && GetCapture() != hwnd) {
        s->barPart = 0;
        KillTimer(hwnd, kScrollRepeatTimer);
      }
      return 0;
    case WM_SETFOCUS: SendNotify(hwnd, NM_SETFOCUS, nullptr); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_KILLFOCUS: SendNotify(hwnd, NM_KILLFOCUS, nullptr); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return std::nullopt;
  }
}

}  // namespace velmar::ctl::lv
