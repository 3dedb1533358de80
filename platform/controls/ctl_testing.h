#pragma once
// Driving the common controls from tests as the user would: mouse presses
// at the places the controls draw their items, and choices that send the
// notifications a user's choice sends.
#include <string>

#include "platform/controls/commctrl.h"

namespace velmar::testing {

// Opens the list, picks the item and closes it: CBN_DROPDOWN, CBN_SELCHANGE
// (when it changes), CBN_SELENDOK, CBN_CLOSEUP.
bool ChooseComboItem(HWND combo, int index);
// A press and release on a row's label (`keys`: MK_CONTROL, MK_SHIFT).
bool ClickListItem(HWND list, int item, UINT keys = 0);
bool DoubleClickListItem(HWND list, int item);
bool RightClickListItem(HWND list, int item);
// A click on the row's check box.
bool ClickListCheckBox(HWND list, int item);
// A click on a column of the list's header.
bool ClickListColumn(HWND list, int column);
// Presses on a row and moves the pointer with the button held down.
bool DragListItem(HWND list, int item, POINT to);
bool ClickTreeItem(HWND tree, HTREEITEM item);
bool DoubleClickTreeItem(HWND tree, HTREEITEM item);
bool ClickTab(HWND tab, int index);
bool RightClickTab(HWND tab, int index);
// Sets the date as the user does, with DTN_DATETIMECHANGE.
bool SetDateAsUser(HWND picker, const SYSTEMTIME& date);
// The picker's dropped month calendar; null when it is not down.
HWND DroppedCalendar(HWND picker);
// Drops the picker's calendar with its button, clicks the month arrows until
// the month of `date` shows and clicks its day; false when a step fails or
// the calendar stays (a day out of the range).
bool PickDateFromCalendar(HWND picker, const SYSTEMTIME& date);

// What an animation control holds: the clip file, its decoded frames (0 for a
// file that is only tracked), the frame shown and whether it plays. Asked on
// the control's thread, so any thread may ask.
struct AnimationInfo {
  std::u16string file;
  int frames = 0;
  int frame = 0;
  bool playing = false;
};
AnimationInfo ReadAnimation(HWND animation);

}  // namespace velmar::testing
