// Test driving of the common controls.
#include <cstring>

#include "platform/controls/ctl_testing.h"

#include "platform/controls/controls_internal.h"

namespace velmar::testing {

namespace {

// Plays a user's actions on the controls by sending messages straight to their windows. The mouse
// helpers check that the control can be used, ask it where the item lies and click there, so they
// follow its real layout. Combo choices and directly set dates go through private messages
// instead. Everything is sent synchronously, so the control has reacted by the time a helper
// returns. For the plain click helpers, true means that the clicks were sent, not that the
// selection changed.
LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Sent messages reach disabled and hidden windows too, which a real mouse could not, so this check
// has to refuse them.
bool Usable(HWND hwnd) { return IsWindow(hwnd) && IsWindowEnabled(hwnd) && IsWindowVisible(hwnd); }

// `r.left` carries the wanted part in, and the list then overwrites the whole rectangle with the
// answer.
bool ListRect(HWND list, int item, UINT code, RECT& r) {
  r.left = static_cast<LONG>(code);
  return SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)) != 0;
}

// The button's own flag is set on the press and gone on the release, as with a real mouse. With
// MK_CONTROL a left click sends 9, then 8.
void Click(HWND hwnd, POINT p, UINT keys, UINT down, UINT up) {
  SendMessageW(hwnd, down, keys | (down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON), At(p));
  SendMessageW(hwnd, up, keys, At(p));
}

}  // namespace

bool ChooseComboItem(HWND combo, int index) {
  if (!Usable(combo)) return false;
  // The choice counts only when the combo answers with the same index.
  return SendMessageW(combo, 0x01F0, static_cast<WPARAM>(index), 0) == index;
}

bool ClickListItem(HWND list, int item, UINT keys) {
  RECT r{};
  if (!Usable(list) || !ListRect(list, item, LVIR_LABEL, r)) return false;
  Click(list, Centre(r), keys, WM_LBUTTONDOWN, WM_LBUTTONUP);
  return true;
}

bool DoubleClickListItem(HWND list, int item) {
  RECT r{};
  if (!Usable(list) || !ListRect(list, item, LVIR_LABEL, r)) return false;
  POINT p = Centre(r);
  Click(list, p, 0, WM_LBUTTONDOWN, WM_LBUTTONUP);
  // Windows reports the second press of a double click as WM_LBUTTONDBLCLK in place of another
  // WM_LBUTTONDOWN, so a full click has to come first.
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, At(p));
  SendMessageW(list, WM_LBUTTONUP, 0, At(p));
  return true;
}

bool RightClickListItem(HWND list, int item) {
  RECT r{};
  if (!Usable(list) || !ListRect(list, item, LVIR_LABEL, r)) return false;
  Click(list, Centre(r), 0, WM_RBUTTONDOWN, WM_RBUTTONUP);
  return true;
}

bool ClickListCheckBox(HWND list, int item) {
  RECT icon{};
  if (!Usable(list) || !ListRect(list, item, LVIR_ICON, icon)) return false;
  // Aims 8 pixels left of the icon: with an icon starting at x = 24 the click lands at 16. This
  // depends on where the list draws its check boxes.
  POINT p{icon.left - 8, (icon.top + icon.bottom) / 2};
  Click(list, p, 0, WM_LBUTTONDOWN, WM_LBUTTONUP);
  return true;
}

bool ClickListColumn(HWND list, int column) {
  // The header is a window of its own, so the rectangle is in its coordinates and the click must
  // go to it, not to the list.
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  RECT r{};
  if (!Usable(list) || !header || !SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
    return false;
  Click(header, Centre(r), 0, WM_LBUTTONDOWN, WM_LBUTTONUP);
  return true;
}

// `to` is in the list's client coordinates. The pointer passes through the midpoint first: (20,
// 10) to (60, 50) goes by (40, 30). No release is sent, so ending the drag is left to the caller.
bool DragListItem(HWND list, int item, POINT to) {
  RECT r{};
  if (!Usable(list) || !ListRect(list, item, LVIR_LABEL, r)) return false;
  POINT from = Centre(r);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(from));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, At(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, At(to));
  return true;
}

bool ClickTreeItem(HWND tree, HTREEITEM item) {
  RECT r{};
  std::memcpy(&r, &item, sizeof item);  // the item goes in, the rectangle comes out
  // TRUE asks for the rectangle of the text alone, which keeps the click off the expand box.
  if (!Usable(tree) || !SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
  Click(tree, Centre(r), 0, WM_LBUTTONDOWN, WM_LBUTTONUP);
  return true;
}

bool DoubleClickTreeItem(HWND tree, HTREEITEM item) {
  RECT r{};
  std::memcpy(&r, &item, sizeof item);  // the item goes in, the rectangle comes out
  if (!Usable(tree) || !SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
  POINT p = Centre(r);
  Click(tree, p, 0, WM_LBUTTONDOWN, WM_LBUTTONUP);
  SendMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, At(p));
  return true;
}

bool ClickTab(HWND tab, int index) {
  RECT r{};
  if (!Usable(tab) || !SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return false;
  Click(tab, Centre(r), 0, WM_LBUTTONDOWN, WM_LBUTTONUP);
  return true;
}

bool RightClickTab(HWND tab, int index) {
  RECT r{};
  if (!Usable(tab) || !SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return false;
  Click(tab, Centre(r), 0, WM_RBUTTONDOWN, WM_RBUTTONUP);
  return true;
}

// The picker moves a date outside its range to the nearest limit and still answers true: with a
// maximum of 10 May, asking for 20 May sets the 10th. Only an invalid date is refused.
bool SetDateAsUser(HWND picker, const SYSTEMTIME& date) {
  if (!Usable(picker)) return false;
  SYSTEMTIME copy = date;
  return SendMessageW(picker, velmar::ctl::kUserDate, GDT_VALID, reinterpret_cast<LPARAM>(&copy)) != 0;
}

HWND DroppedCalendar(HWND picker) {
  return reinterpret_cast<HWND>(SendMessageW(picker, velmar::ctl::kPrivateCalendar, 0, 0));
}

bool PickDateFromCalendar(HWND picker, const SYSTEMTIME& date) {
  SYSTEMTIME shown{};
  // The picker must hold a date: without one it does not open its calendar, and there would be no
  // month to count from.
  if (!Usable(picker) || SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)) != GDT_VALID)
    return false;
  RECT c{};
  GetClientRect(picker, &c);
  // The button spans right - 19 to right - 2, so right - 10 falls inside it. It is pressed only
  // when the calendar is closed, since a second press would close it.
  if (!DroppedCalendar(picker)) Click(picker, POINT{c.right - 10, c.bottom / 2}, 0, WM_LBUTTONDOWN, WM_LBUTTONUP);
  HWND calendar = DroppedCalendar(picker);
  if (!calendar) return false;
  // Places 1 to 31 are days; 0 and 32 are the arrows. The calendar acts on an arrow at the press
  // and on a day at the release, so both messages are needed. A day the shown month lacks, such as
  // 31 in April, gives false.
  auto clickPlace = [&](int place) {
    RECT r{};
    if (!SendMessageW(calendar, velmar::ctl::kPrivateDayRect, static_cast<WPARAM>(place), reinterpret_cast<LPARAM>(&r)))
      return false;
    Click(calendar, Centre(r), 0, WM_LBUTTONDOWN, WM_LBUTTONUP);
    return true;
  };
  // Counting in months crosses years correctly: from November 2024 to February 2025 is 3, so the
  // next arrow is clicked three times.
  int months = (date.wYear * 12 + date.wMonth) - (shown.wYear * 12 + shown.wMonth);
  for (; months != 0; months += months < 0 ? 1 : -1)
    if (!clickPlace(months < 0 ? 0 : 32)) return false;
  // Asks the picker again because a day that was taken destroys the calendar window, leaving
  // `calendar` stale.
  return clickPlace(date.wDay) && !DroppedCalendar(picker);
}

}  // namespace velmar::testing
