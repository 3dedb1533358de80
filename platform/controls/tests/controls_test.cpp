// Combo box, edit, buttons, progress bar, slider, tabs, date picker and
// animation: their models and what reaches the owner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/controls/afxctl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/controls/tests/ctl_fixtures.h"
#include "platform/core/utf.h"
#include "platform/gdi/surface.h"
#include "platform/window/testing.h"

using ctl_test::Parent;

TEST(CtlComboBox, ItemsSelectionAndNotifications) {
  Parent parent;
  CComboBox combo;
  combo.Attach(parent.Child(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_SORT, RECT{0, 0, 150, 24}, 300));
  for (const char16_t* t : {u"SIM2", u"Phone", u"SIM1"}) combo.AddString(t);
  EXPECT_EQ(combo.GetCount(), 3);
  CString text;
  combo.GetLBText(0, text);
  EXPECT_EQ(text, CString(u"Phone"));  // sorted
  EXPECT_EQ(combo.InsertString(-1, u"PC"), 3);
  EXPECT_EQ(combo.InsertString(9, u"x"), CB_ERR);
  combo.SetItemData(1, 77);
  EXPECT_EQ(combo.GetItemData(1), 77u);
  EXPECT_EQ(combo.FindStringExact(-1, u"sim1"), 1);
  EXPECT_EQ(combo.FindString(-1, u"SI"), 1);
  EXPECT_EQ(combo.FindString(1, u"SI"), 2);
  EXPECT_EQ(combo.FindStringExact(-1, u"SIM"), CB_ERR);

  // The program's choice sends nothing; the user's choice sends the selection change.
  EXPECT_EQ(combo.SetCurSel(2), 2);
  EXPECT_TRUE(parent.commands.empty());
  CString shown;
  combo.GetWindowText(shown);
  EXPECT_EQ(shown, CString(u"SIM2"));
  ASSERT_TRUE(velmar::testing::ChooseComboItem(combo, 0));
  EXPECT_EQ(combo.GetCurSel(), 0);
  std::vector<int> codes;
  for (auto [id, code] : parent.commands) {
    EXPECT_EQ(id, 300);
    codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  parent.commands.clear();
  velmar::testing::PressKey(combo, VK_DOWN);
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(parent.commands.back().second, CBN_SELCHANGE);

  // Deleting the chosen item leaves no choice; out-of-range choices are refused.
  EXPECT_EQ(combo.DeleteString(1), 3);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  EXPECT_EQ(combo.SetCurSel(10), CB_ERR);
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
  combo.Detach();
}

namespace {

HWND DroppedList() { return FindWindowW(u"ComboLBox", nullptr); }

// The colour the list shows at the right end of a row (rows of 16 pixels
// inside a 1-pixel frame), as rendered.
COLORREF RowColour(HWND list, int row, int fromRight = 4) {
  HBITMAP picture = velmar::RenderWindow(list);
  SIZE size = velmar::gdi::BitmapSize(picture);
  COLORREF c = velmar::gdi::BitmapPixel(picture, size.cx - fromRight, 1 + row * 16 + 8);
  DeleteObject(picture);
  return c;
}

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

struct ComboFixture {
  ctl_test::Parent parent;
  HWND combo;
  explicit ComboFixture(int items, DWORD kind = CBS_DROPDOWNLIST) {
    combo = parent.Child(WC_COMBOBOXW, kind, RECT{20, 30, 170, 54}, 300);
    parent.Child(u"Button", 0, RECT{200, 260, 280, 284}, IDCANCEL, u"Cancel");
    for (int i = 0; i < items; ++i) {
      std::u16string t = u"Item " + velmar::Utf8ToUtf16(std::to_string(i));
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
  }
  std::vector<int> Codes() const {
    std::vector<int> out;
    for (auto [id, code] : parent.commands)
      if (id == 300 && code != CBN_SETFOCUS && code != CBN_KILLFOCUS) out.push_back(code);
    return out;
  }
  int Current() const { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
};

}  // namespace

TEST(CtlComboBox, TheDroppedListOpensUnderTheComboAndTakesTheClickedItem) {
  ComboFixture f(5);
  SendMessageW(f.combo, CB_SETDROPPEDWIDTH, 200, 0);
  SendMessageW(f.combo, WM_LBUTTONDOWN, MK_LBUTTON, At(140, 10));
  HWND list = DroppedList();
  ASSERT_TRUE(list && IsWindowVisible(list));
  // A window of its own over the dialog, owned by it, holding the mouse.
  EXPECT_EQ(GetAncestor(list, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetWindow(list, GW_OWNER), f.parent.hwnd());
  EXPECT_EQ(GetCapture(), list);
  RECT c{}, r{};
  GetWindowRect(f.combo, &c);
  GetWindowRect(list, &r);
  EXPECT_EQ(r.left, c.left);
  EXPECT_EQ(r.top, c.bottom);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 5 * 16 + 2);
  EXPECT_EQ(f.Codes(), (std::vector<int>{CBN_DROPDOWN}));

  // The chosen item is highlighted, then the one under the pointer.
  EXPECT_EQ(RowColour(list, 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(RowColour(list, 3), GetSysColor(COLOR_WINDOW));
  SendMessageW(list, WM_MOUSEMOVE, 0, At(40, 1 + 3 * 16 + 8));
  EXPECT_EQ(RowColour(list, 3), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(RowColour(list, 1), GetSysColor(COLOR_WINDOW));

  // Letting go of the press that opened it, over the combo, picks nothing.
  SendMessageW(list, WM_LBUTTONUP, 0, At(140, -10));
  ASSERT_TRUE(IsWindow(list));
  EXPECT_EQ(f.Current(), 1);

  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(40, 1 + 3 * 16 + 8));
  SendMessageW(list, WM_LBUTTONUP, 0, At(40, 1 + 3 * 16 + 8));
  EXPECT_EQ(f.Current(), 3);
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(SendMessageW(f.combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(f.Codes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  WCHAR text[32] = {0};
  GetWindowTextW(f.combo, text, 32);
  EXPECT_EQ(std::u16string(text), u"Item 3");
}

TEST(CtlComboBox, AClickElsewhereOrEscapeClosesTheListKeepingTheChoice) {
  enum class Way { ClickOutside, ClickOnCombo, Escape, OtherTakesMouse };
  for (Way way : {Way::ClickOutside, Way::ClickOnCombo, Way::Escape, Way::OtherTakesMouse}) {
    SCOPED_TRACE(static_cast<int>(way));
    ComboFixture f(5);
    SendMessageW(f.combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList();
    ASSERT_TRUE(list);
    SendMessageW(list, WM_MOUSEMOVE, 0, At(40, 1 + 4 * 16 + 8));
    switch (way) {
      case Way::ClickOutside: SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(300, 200)); break;
      case Way::ClickOnCombo: SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(140, -10)); break;
      case Way::Escape: {
        // Through the dialog's keys: Escape closes the list, not the dialog.
        MSG m{f.combo, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
        IsDialogMessageW(f.parent.hwnd(), &m);
        break;
      }
      case Way::OtherTakesMouse: SetCapture(f.parent.hwnd()); ReleaseCapture(); break;
    }
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(f.Current(), 1);
    EXPECT_EQ(f.Codes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    // Not dropped, Escape is the dialog's again.
    f.parent.commands.clear();
    MSG m{f.combo, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
    IsDialogMessageW(f.parent.hwnd(), &m);
    EXPECT_EQ(f.parent.commands, (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
  }
}

TEST(CtlComboBox, ALongListScrollsAndGoesAboveWhenShortOfRoomBelow) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ComboFixture f(40);
  // Thirty rows at most, with a scroll bar; the keys keep the choice in view.
  SendMessageW(f.combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = DroppedList();
  ASSERT_TRUE(list);
  RECT r{};
  GetWindowRect(list, &r);
  EXPECT_EQ(r.bottom - r.top, 30 * 16 + 2);
  EXPECT_EQ(RowColour(list, 1, 30), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_NE(RowColour(list, 1, 8), GetSysColor(COLOR_HIGHLIGHT));  // the bar, not the row
  velmar::testing::PressKey(f.combo, VK_END);
  EXPECT_EQ(f.Current(), 39);
  EXPECT_EQ(RowColour(list, 29, 30), GetSysColor(COLOR_HIGHLIGHT));
  // The wheel scrolls back up a few rows; a click there picks what is shown.
  SendMessageW(f.combo, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  SendMessageW(list, WM_LBUTTONUP, 0, At(40, 1 + 0 * 16 + 8));
  EXPECT_EQ(f.Current(), 7);
  EXPECT_FALSE(IsWindow(list));

  // Near the bottom of the screen the list opens upwards; fewer visible rows
  // are asked for.
  SetWindowPos(f.parent.hwnd(), nullptr, 0, work.bottom - 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageW(f.combo, CB_SETMINVISIBLE, 8, 0);
  SendMessageW(f.combo, CB_SHOWDROPDOWN, TRUE, 0);
  list = DroppedList();
  ASSERT_TRUE(list);
  RECT c{};
  GetWindowRect(f.combo, &c);
  GetWindowRect(list, &r);
  EXPECT_EQ(r.bottom, c.top);
  EXPECT_EQ(r.bottom - r.top, 8 * 16 + 2);
  SendMessageW(f.combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(IsWindow(list));

  // F4 drops it and takes the highlighted item, as Enter does.
  f.parent.commands.clear();
  velmar::testing::PressKey(f.combo, VK_F4);
  ASSERT_TRUE(DroppedList());
  velmar::testing::PressKey(f.combo, VK_UP);
  velmar::testing::PressKey(f.combo, VK_F4);
  EXPECT_FALSE(DroppedList());
  EXPECT_EQ(f.Current(), 6);
  EXPECT_EQ(f.Codes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
}

TEST(CtlComboBox, AnEditedComboShowsTheItemItsTextNames) {
  ComboFixture f(40, CBS_DROPDOWN);
  SendMessageW(f.combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetWindowTextW(f.combo, u"item 35");
  SendMessageW(f.combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = DroppedList();
  ASSERT_TRUE(list);
  EXPECT_EQ(RowColour(list, 29, 30), GetSysColor(COLOR_HIGHLIGHT));  // scrolled down to it
  EXPECT_EQ(f.Current(), CB_ERR);  // shown, not chosen
  SendMessageW(f.combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST(CtlEdit, PasswordLimitAndChangeNotice) {
  Parent parent;
  CEdit edit;
  edit.Attach(parent.Child(u"Edit", ES_PASSWORD | ES_AUTOHSCROLL, RECT{0, 0, 120, 22}, 400));
  edit.SetLimitText(4);
  ASSERT_TRUE(velmar::testing::TypeText(edit, u"secret"));
  CString typed;
  edit.GetWindowText(typed);
  EXPECT_EQ(typed, CString(u"secr"));
  EXPECT_EQ(edit.GetPasswordChar(), u'*');
  bool changed = std::any_of(parent.commands.begin(), parent.commands.end(), [](auto c) { return c.second == EN_CHANGE; });
  EXPECT_TRUE(changed);
  edit.SetSel(1, 3);
  int a = 0, b = 0;
  edit.GetSel(a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  edit.ReplaceSel(u"X");
  edit.GetWindowText(typed);
  EXPECT_EQ(typed, CString(u"sXr"));
  edit.Detach();
}

TEST(CtlButtonsAndBars, StatesAndScrolls) {
  Parent parent;
  CButton check;
  check.Attach(parent.Child(u"Button", BS_AUTOCHECKBOX, RECT{0, 0, 100, 20}, 500, u"Remember"));
  ASSERT_TRUE(velmar::testing::ClickButton(check));
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  EXPECT_EQ(parent.commands.back(), std::make_pair(500, static_cast<int>(BN_CLICKED)));
  check.SetCheck(BST_UNCHECKED);
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  check.Detach();

  // A click on a radio button redraws it and the one of its group that it
  // unchecked, by mouse as by BM_CLICK.
  HWND first = parent.Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, RECT{0, 90, 100, 110}, 510, u"USB");
  HWND second = parent.Child(u"Button", BS_AUTORADIOBUTTON, RECT{0, 110, 100, 130}, 511, u"Bluetooth");
  SendMessageW(first, BM_SETCHECK, BST_CHECKED, 0);
  for (bool mouse : {true, false}) {
    HWND from = mouse ? first : second, to = mouse ? second : first;
    UpdateWindow(first);
    UpdateWindow(second);
    RECT dirty{};
    ASSERT_FALSE(GetUpdateRect(to, &dirty, FALSE));
    if (mouse) {
      SendMessageW(to, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      UpdateWindow(to);
      SendMessageW(to, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    } else {
      SendMessageW(to, BM_CLICK, 0, 0);
    }
    EXPECT_EQ(SendMessageW(to, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(from, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(GetUpdateRect(to, &dirty, FALSE));
    EXPECT_TRUE(GetUpdateRect(from, &dirty, FALSE));
  }

  CProgressCtrl bar;
  bar.Attach(parent.Child(PROGRESS_CLASSW, 0, RECT{0, 30, 200, 40}, 501));
  bar.SetRange32(0, 30);
  bar.SetStep(10);
  struct Step {
    int (*op)(CProgressCtrl&);
    int oldPos, newPos;
  } steps[] = {
      {[](CProgressCtrl& b) { return b.SetPos(25); }, 0, 25},
      {[](CProgressCtrl& b) { return b.StepIt(); }, 25, 5},  // past the end: from the start again
      {[](CProgressCtrl& b) { return b.OffsetPos(100); }, 5, 30},
      {[](CProgressCtrl& b) { return b.SetPos(-4); }, 30, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.op(bar), s.oldPos);
    EXPECT_EQ(bar.GetPos(), s.newPos);
  }
  int low = -1, high = -1;
  bar.GetRange(low, high);
  EXPECT_EQ(high, 30);
  bar.Detach();

  CSliderCtrl slider;
  slider.Attach(parent.Child(TRACKBAR_CLASSW, TBS_HORZ, RECT{0, 50, 216, 80}, 502));
  slider.SetRange(0, 10);
  slider.SetPos(20);
  EXPECT_EQ(slider.GetPos(), 10);
  slider.SetPos(5);
  parent.scrolls.clear();
  velmar::testing::PressKey(slider, VK_RIGHT);
  EXPECT_EQ(slider.GetPos(), 6);
  ASSERT_EQ(parent.scrolls.size(), 2u);
  EXPECT_EQ(parent.scrolls[0], std::make_pair(static_cast<UINT>(TB_LINEDOWN), static_cast<WPARAM>(6)));
  EXPECT_EQ(parent.scrolls[1].first, static_cast<UINT>(TB_ENDTRACK));
  // A press beside the thumb moves it a page towards the press.
  slider.SetPageSize(2);
  SendMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(205, 15));
  EXPECT_EQ(slider.GetPos(), 8);
  slider.Detach();
}

TEST(CtlTabAndDate, UserChoices) {
  Parent parent;
  CTabCtrl tab;
  tab.Attach(parent.Child(WC_TABCONTROLW, 0, RECT{0, 0, 300, 200}, 600));
  tab.InsertItem(0, u"General");
  tab.InsertItem(1, u"Sound");
  tab.InsertItem(2, u"Update");
  EXPECT_EQ(tab.GetCurSel(), 0);
  ASSERT_TRUE(velmar::testing::ClickTab(tab, 2));
  EXPECT_EQ(tab.GetCurSel(), 2);
  // The click comes after the choice, so its owner reads the new tab.
  EXPECT_EQ(parent.Codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, static_cast<UINT>(NM_CLICK)}));
  parent.answers[TCN_SELCHANGING] = TRUE;
  velmar::testing::ClickTab(tab, 1);
  EXPECT_EQ(tab.GetCurSel(), 2);
  // A right click chooses nothing.
  parent.notes.clear();
  ASSERT_TRUE(velmar::testing::RightClickTab(tab, 0));
  EXPECT_EQ(tab.GetCurSel(), 2);
  EXPECT_EQ(parent.Codes(), (std::vector<UINT>{static_cast<UINT>(NM_RCLICK)}));
  RECT page{0, 0, 300, 200};
  tab.AdjustRect(FALSE, &page);
  EXPECT_GT(page.top, 10);
  tab.Detach();

  parent.notes.clear();
  CDateTimeCtrl date;
  date.Attach(parent.Child(DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT, RECT{0, 210, 150, 232}, 601));
  SYSTEMTIME day{2024, 2, 0, 28, 0, 0, 0, 0};
  ASSERT_TRUE(date.SetTime(&day));
  EXPECT_TRUE(parent.notes.empty());
  velmar::testing::PressKey(date, VK_UP);
  SYSTEMTIME got{};
  ASSERT_EQ(date.GetTime(&got), static_cast<DWORD>(GDT_VALID));
  EXPECT_EQ(got.wDay, 29);  // 2024 is a leap year
  velmar::testing::PressKey(date, VK_UP);
  date.GetTime(&got);
  EXPECT_EQ(got.wMonth, 3);
  EXPECT_EQ(got.wDay, 1);
  ASSERT_EQ(parent.Codes(), (std::vector<UINT>{DTN_DATETIMECHANGE, DTN_DATETIMECHANGE}));
  SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_FALSE(date.SetTime(&bad));
  EXPECT_FALSE(date.SetTime(nullptr));  // no "none" without the check box style
  SYSTEMTIME user{2025, 12, 0, 31, 0, 0, 0, 0};
  ASSERT_TRUE(velmar::testing::SetDateAsUser(date, user));
  date.GetTime(&got);
  EXPECT_EQ(got.wYear, 2025);
  EXPECT_EQ(parent.Codes().size(), 3u);
  date.Detach();
}

namespace {

SYSTEMTIME Day(int y, int m, int d, int hh = 0, int mm = 0) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(hh);
  t.wMinute = static_cast<WORD>(mm);
  return t;
}

std::string Shown(CDateTimeCtrl& date) {
  SYSTEMTIME t{};
  if (date.GetTime(&t) != GDT_VALID) return "none";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  return buf;
}

}  // namespace

TEST(CtlDate, ArrowsChooseAndStepFieldsAndDigitsTypeThem) {
  // Each case starts from its date with no field chosen (Up and Down step the
  // day, or the first field of a time); keys: '<' '>' Left/Right, '^' 'v' Up/Down, 'H' Home, digits typed.
  struct Case {
    const char16_t* format;
    SYSTEMTIME start;
    const char* keys;
    const char* want;
  };
  const Case cases[] = {
      {u"yyyy-MM-dd", Day(2026, 12, 14), "H2012" "3" "5", "2012-03-05 00:00"},  // year, month, day in turn
      {u"dd-MM-yyyy", Day(2026, 12, 14), "05" "03" "2012", "2012-03-05 00:00"},
      {u"yyyy-MM-dd", Day(2012, 1, 31), ">^", "2012-02-01 00:00"},          // Right stays on the last field
      {u"yyyy-MM-dd", Day(2012, 1, 31), "<^", "2012-02-29 00:00"},          // month up: the day held to its end
      {u"yyyy-MM-dd", Day(2012, 3, 1), "<<v", "2011-03-01 00:00"},
      {u"yyyy-MM-dd", Day(2012, 3, 1), "v", "2012-02-29 00:00"},            // the day carries into the month
      {u"yyyy-MM-dd", Day(2012, 4, 10), "<13", "2012-03-10 00:00"},         // 13 is no month: the 3 starts anew
      {u"yyyy-MM-dd", Day(2012, 4, 10), "31", "2012-04-01 00:00"},          // April has no 31st
      {u"yyyy-MM-dd", Day(2012, 4, 10), "H19", "2012-04-10 00:00"},         // a year takes four digits
      {u"HH:mm", Day(2000, 1, 1, 9, 59), ">^", "2000-01-01 09:00"},         // minutes go round, the hour stays
      {u"HH:mm", Day(2000, 1, 1, 9, 59), "v", "2000-01-01 08:59"},          // without a day, the first field
      {u"HH:mm", Day(2000, 1, 1, 9, 59), "H" "7" "05", "2000-01-01 07:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(velmar::Utf16ToUtf8(c.format) + " " + c.keys);
    Parent parent;
    CDateTimeCtrl date;
    DWORD style = c.format[0] == u'H' ? DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT;
    date.Attach(parent.Child(DATETIMEPICK_CLASSW, style, RECT{0, 0, 150, 22}, 602));
    date.SetFormat(c.format);
    SYSTEMTIME start = c.start;
    ASSERT_TRUE(date.SetTime(&start));
    for (const char* k = c.keys; *k; ++k) {
      switch (*k) {
        case '<': velmar::testing::PressKey(date, VK_LEFT); break;
        case '>': velmar::testing::PressKey(date, VK_RIGHT); break;
        case '^': velmar::testing::PressKey(date, VK_UP); break;
        case 'v': velmar::testing::PressKey(date, VK_DOWN); break;
        case 'H': velmar::testing::PressKey(date, VK_HOME); break;
        default: SendMessageW(date, WM_CHAR, static_cast<WPARAM>(*k), 0); break;
      }
    }
    EXPECT_EQ(Shown(date), c.want);
    date.Detach();
  }
}

TEST(CtlDate, TheDroppedCalendarReachesAnyMonth) {
  Parent parent;
  CDateTimeCtrl date;
  date.Attach(parent.Child(DATETIMEPICK_CLASSW, DTS_SHORTDATEFORMAT, RECT{0, 0, 150, 22}, 603));
  SYSTEMTIME start = Day(2026, 12, 14);
  ASSERT_TRUE(date.SetTime(&start));

  // A month starting on a Monday is no stop: the arrows page back through it.
  ASSERT_TRUE(velmar::testing::PickDateFromCalendar(date, Day(2012, 3, 5)));
  EXPECT_EQ(Shown(date), "2012-03-05 00:00");
  // Dropped, the day taken, closed: the owner hears each.
  EXPECT_EQ(parent.Codes(), (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}));
  EXPECT_EQ(FindWindowW(u"SysMonthCal32", nullptr), nullptr);

  // Keys: F4 drops it on the date, Page Up a month back, Right a day on,
  // Enter takes the marked day; Escape closes without a change.
  parent.notes.clear();
  velmar::testing::PressKey(date, VK_F4);
  ASSERT_NE(velmar::testing::DroppedCalendar(date), nullptr);
  velmar::testing::PressKey(date, VK_PRIOR);
  velmar::testing::PressKey(date, VK_RIGHT);
  EXPECT_EQ(Shown(date), "2012-03-05 00:00");  // nothing taken before Enter
  velmar::testing::PressKey(date, VK_RETURN);
  EXPECT_EQ(velmar::testing::DroppedCalendar(date), nullptr);
  EXPECT_EQ(Shown(date), "2012-02-06 00:00");
  SendMessageW(date, WM_SYSKEYDOWN, VK_DOWN, 0);
  ASSERT_NE(velmar::testing::DroppedCalendar(date), nullptr);
  velmar::testing::PressKey(date, VK_NEXT);
  velmar::testing::PressKey(date, VK_ESCAPE);
  EXPECT_EQ(velmar::testing::DroppedCalendar(date), nullptr);
  EXPECT_EQ(Shown(date), "2012-02-06 00:00");
  EXPECT_EQ(parent.Codes(), (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP, DTN_DROPDOWN,
                                               DTN_CLOSEUP}));

  // A day out of the range is not taken; a press outside closes the calendar.
  SYSTEMTIME range[2] = {Day(2012, 1, 1), Day(2012, 2, 20)};
  date.SetRange(&range[0], &range[1]);
  EXPECT_FALSE(velmar::testing::PickDateFromCalendar(date, Day(2012, 2, 25)));
  HWND calendar = velmar::testing::DroppedCalendar(date);
  ASSERT_NE(calendar, nullptr);
  SendMessageW(calendar, WM_LBUTTONDOWN, MK_LBUTTON, At(-20, -20));
  EXPECT_EQ(velmar::testing::DroppedCalendar(date), nullptr);
  EXPECT_EQ(Shown(date), "2012-02-06 00:00");
  date.Detach();
}

TEST(CtlDate, AnUpDownPickerStepsTheChosenFieldWithItsButton) {
  Parent parent;
  CDateTimeCtrl time;
  time.Attach(parent.Child(DATETIMEPICK_CLASSW, DTS_TIMEFORMAT, RECT{0, 0, 120, 22}, 604));
  time.SetFormat(u"HH:mm");
  SYSTEMTIME start = Day(2000, 1, 1, 23, 30);
  ASSERT_TRUE(time.SetTime(&start));
  // The first field (the hour) is chosen by a press on it; the button's upper half steps it up.
  SendMessageW(time, WM_LBUTTONDOWN, MK_LBUTTON, At(6, 11));
  SendMessageW(time, WM_LBUTTONUP, 0, At(6, 11));
  SendMessageW(time, WM_LBUTTONDOWN, MK_LBUTTON, At(110, 5));
  SendMessageW(time, WM_LBUTTONUP, 0, At(110, 5));
  EXPECT_EQ(Shown(time), "2000-01-01 00:30");
  SendMessageW(time, WM_LBUTTONDOWN, MK_LBUTTON, At(110, 17));
  SendMessageW(time, WM_LBUTTONUP, 0, At(110, 17));
  EXPECT_EQ(Shown(time), "2000-01-01 23:30");
  EXPECT_EQ(velmar::testing::DroppedCalendar(time), nullptr);  // no calendar for a time
  time.Detach();
}

TEST(CtlAnimate, OpensOnlyClipsThatExist) {
  Parent parent;
  CAnimateCtrl anim;
  anim.Attach(parent.Child(ANIMATE_CLASSW, ACS_CENTER, RECT{0, 0, 100, 40}, 700));
  EXPECT_FALSE(anim.Open(u"/nonexistent/Delete.avi"));
  EXPECT_FALSE(anim.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1)));
  // A file that cannot be decoded is opened and tracked, with no frames.
  std::string path = (std::filesystem::temp_directory_path() / "Delete.avi").string();
  std::ofstream(path) << "RIFF";
  EXPECT_TRUE(anim.Open(velmar::Utf8ToUtf16(path).c_str()));
  EXPECT_TRUE(anim.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1)));
  EXPECT_TRUE(anim.IsPlaying());
  EXPECT_EQ(velmar::testing::ReadAnimation(anim).frames, 0);
  anim.Stop();
  EXPECT_FALSE(anim.IsPlaying());
  EXPECT_EQ(parent.commands, (std::vector<std::pair<int, int>>{{700, ACN_START}, {700, ACN_STOP}}));
  std::remove(path.c_str());
  anim.Detach();
}

TEST(CtlAnimate, PlaysTheFramesOfAClip) {
  Parent parent;
  CAnimateCtrl anim;
  anim.Attach(parent.Child(ANIMATE_CLASSW, ACS_CENTER, RECT{0, 0, 10, 6}, 701));
  std::string path = ctl_test::WriteTwoFrameGif("clip.gif");
  ASSERT_TRUE(anim.Open(velmar::Utf8ToUtf16(path).c_str()));
  auto shown = [&] { return velmar::testing::ReadAnimation(anim); };
  EXPECT_EQ(shown().frames, 2);
  EXPECT_FALSE(shown().playing);
  // The first frame, centred in the control: red at 4..5, 2..3, the rest the face colour.
  auto pixel = [&](int x, int y) {
    HBITMAP all = velmar::RenderWindow(parent.hwnd());
    COLORREF c = velmar::gdi::BitmapPixel(all, x, y);
    DeleteObject(all);
    return c;
  };
  EXPECT_EQ(pixel(4, 2), RGB(255, 0, 0));
  EXPECT_EQ(pixel(0, 0), GetSysColor(COLOR_BTNFACE));

  // Without end: the frames follow each other and start again.
  ASSERT_TRUE(anim.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1)));
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return shown().frame == 1; }));
  EXPECT_EQ(pixel(5, 3), RGB(0, 255, 0));
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return shown().frame == 0; }));
  EXPECT_TRUE(shown().playing);

  // Once: it stops on the last frame and says so.
  parent.commands.clear();
  ASSERT_TRUE(anim.Play(0, static_cast<UINT>(-1), 1));
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return !shown().playing; }));
  EXPECT_EQ(shown().frame, 1);
  EXPECT_EQ(parent.commands, (std::vector<std::pair<int, int>>{{701, ACN_STOP}}));
  // Seeking shows one frame without playing; a range past the clip is refused.
  ASSERT_TRUE(anim.Seek(0));
  EXPECT_EQ(shown().frame, 0);
  EXPECT_FALSE(anim.Play(3, 2, 1));
  ASSERT_TRUE(anim.Close());
  EXPECT_EQ(shown().frames, 0);
  std::remove(path.c_str());
  anim.Detach();
}

TEST(CtlIpAddress, FieldsFromTextTypingAndNumbers) {
  Parent parent;
  CIPAddressCtrl ip;
  ip.Attach(parent.Child(WC_IPADDRESSW, 0, RECT{0, 0, 140, 22}, 1047));
  EXPECT_TRUE(ip.IsBlank());
  ip.SetWindowText(u"10.0.254.7");
  DWORD a = 0;
  EXPECT_EQ(ip.GetAddress(a), 4);
  EXPECT_EQ(a, MAKEIPADDRESS(10, 0, 254, 7));
  // Missing and broken fields are blank.
  ip.SetWindowText(u"1.x");
  EXPECT_EQ(ip.GetAddress(a), 1);
  EXPECT_EQ(a, MAKEIPADDRESS(1, 0, 0, 0));
  ip.ClearAddress();
  ASSERT_TRUE(velmar::testing::TypeText(ip, u"192.168.1.300"));
  BYTE b[4];
  EXPECT_EQ(ip.GetAddress(b[0], b[1], b[2], b[3]), 4);
  EXPECT_EQ(b[0], 192);
  EXPECT_EQ(b[1], 168);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[3], 30);  // a fourth field of 300 cannot be typed
  CString text;
  ip.GetWindowText(text);
  EXPECT_EQ(text, CString(u"192.168.1.30"));
  bool changed = std::any_of(parent.commands.begin(), parent.commands.end(), [](auto c) { return c.second == EN_CHANGE; });
  EXPECT_TRUE(changed);
  ip.SetAddress(MAKEIPADDRESS(8, 8, 4, 4));
  ip.GetWindowText(text);
  EXPECT_EQ(text, CString(u"8.8.4.4"));
  ip.Detach();
}

// A click takes the keys and the clicked field: typing then goes there, not
// into the control that had the focus.
TEST(CtlIpAddress, AClickTakesTheFocusAndTheField) {
  Parent parent;
  CIPAddressCtrl primary, secondary;
  primary.Attach(parent.Child(WC_IPADDRESSW, WS_TABSTOP, RECT{0, 0, 140, 22}, 1048));
  secondary.Attach(parent.Child(WC_IPADDRESSW, WS_TABSTOP, RECT{0, 30, 140, 52}, 1049));
  primary.SetFocus();
  ASSERT_EQ(GetFocus(), primary.m_hWnd);
  auto typeIntoFocus = [](const char16_t* keys) {
    for (const char16_t* k = keys; *k; ++k) SendMessageW(GetFocus(), WM_CHAR, *k, 0);
  };
  const struct {
    int x;
    const char16_t* text;
  } clicks[] = {{80, u"..87."}, {5, u"1..87."}, {139, u"1..87.9"}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.x);
    SendMessageW(secondary, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, 10));
    SendMessageW(secondary, WM_LBUTTONUP, 0, MAKELPARAM(c.x, 10));
    EXPECT_EQ(GetFocus(), secondary.m_hWnd);
    typeIntoFocus(c.x == 80 ? u"87" : c.x == 5 ? u"1" : u"9");
    CString text;
    secondary.GetWindowText(text);
    EXPECT_EQ(text, CString(c.text));
  }
  EXPECT_TRUE(primary.IsBlank());
  primary.Detach();
  secondary.Detach();
}

// Retyping an address: a field entered by ".", by the automatic advance or
// by Tab has its text selected, so the digits typed replace it; a click
// puts the caret after the clicked field's digits (Backspace, then type).
TEST(CtlIpAddress, AFieldEnteredByTheKeysIsTypedOver) {
  Parent parent;
  CIPAddressCtrl before, ip;
  before.Attach(parent.Child(WC_IPADDRESSW, WS_TABSTOP, RECT{0, 0, 140, 22}, 1048));
  ip.Attach(parent.Child(WC_IPADDRESSW, WS_TABSTOP, RECT{0, 30, 140, 52}, 1049));
  auto type = [](const char16_t* keys) {
    for (const char16_t* k = keys; *k; ++k) SendMessageW(GetFocus(), WM_CHAR, *k == u'<' ? VK_BACK : *k, 0);
  };
  auto tab = [&] {
    MSG m{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    return IsDialogMessageW(parent.hwnd(), &m);
  };
  const struct {
    const char* how;
    const char16_t* stored;
    int clickX;  // -1: Tab into the control from the one before
    const char16_t* keys;  // "<" is Backspace
    const char16_t* shown;
  } rows[] = {
      {"click, Backspace, then each field by \".\"", u"9.9.9.9", 5, u"<1.2.3.4", u"1.2.3.4"},
      {"click into a blank field, then \".\"", u".87..", 5, u"8.8.4.4", u"8.8.4.4"},
      {"click, then the automatic advance and its \".\"", u"9.9.9.9", 5, u"<192.168.100.200",
       u"192.168.100.200"},
      {"the automatic advance alone", u"1.2.3.4", 5, u"<255255255255", u"255.255.255.255"},
      {"a \".\" after the advance, then another", u"9.9.9.9", 5, u"<200..7", u"200.9.7.9"},
      {"Tab, then \".\"", u".87..", -1, u"8.8.4.4", u"8.8.4.4"},
      {"Tab, then the automatic advance", u"9.9.9.9", -1, u"10.100.1.1", u"10.100.1.1"},
      // A part ends after three digits whatever their value.
      {"Tab, then digits without dots", u"9.9.9.9", -1, u"192168001005", u"192.168.1.5"},
      {"a last part of three digits takes no fourth", u"9.9.9.9", -1, u"0000000000009", u"0.0.0.0"},
      {"Tab, one field only", u"9.9.9.9", -1, u"1", u"1.9.9.9"},
      {"Tab, Backspace empties the field", u"9.9.9.9", -1, u"<", u".9.9.9"},
      // A click selects nothing: the digit goes after the clicked field's.
      {"click into a field with digits", u"9.9.9.9", 50, u"1", u"9.91.9.9"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.how);
    ip.SetWindowText(r.stored);
    if (r.clickX >= 0) {
      SendMessageW(ip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.clickX, 10));
      SendMessageW(ip, WM_LBUTTONUP, 0, MAKELPARAM(r.clickX, 10));
    } else {
      // The field left last is the fourth: Tab still enters the first.
      SendMessageW(ip, IPM_SETFOCUS, 3, 0);
      before.SetFocus();
      ASSERT_TRUE(tab());
    }
    ASSERT_EQ(GetFocus(), ip.m_hWnd);
    type(r.keys);
    CString text;
    ip.GetWindowText(text);
    EXPECT_EQ(velmar::Utf16ToUtf8(text.str()), velmar::Utf16ToUtf8(r.shown));
  }
  before.Detach();
  ip.Detach();
}

TEST(CtlToolTip, ShowsAToolsTextAfterItsDelayAndGoesAtAPress) {
  Parent parent;
  CButton button;
  button.Attach(parent.Child(u"Button", BS_PUSHBUTTON, RECT{10, 10, 42, 42}, 700));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(CWnd::FromHandle(parent.hwnd())));
  ASSERT_TRUE(tip.AddTool(&button, u"Turn clockwise"));
  EXPECT_EQ(tip.GetToolCount(), 1);
  CString text;
  tip.GetText(text, &button);
  EXPECT_EQ(text, CString(u"Turn clockwise"));
  EXPECT_EQ(GetWindow(tip, GW_OWNER), parent.hwnd());
  tip.SendMessage(TTM_SETDELAYTIME, TTDT_INITIAL, 1);

  auto relay = [&](HWND over, UINT message, int x, int y) {
    MSG m{over, message, 0, MAKELPARAM(x, y), 0, {x, y}};
    tip.RelayEvent(&m);
  };
  // Over the parent beside the button: no tool, no tip.
  relay(parent.hwnd(), WM_MOUSEMOVE, 100, 100);
  EXPECT_EQ(velmar::testing::TimerPeriod(tip, 1), 0u);
  relay(button, WM_MOUSEMOVE, 5, 5);
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return tip.IsWindowVisible() != FALSE; }));
  CString shown;
  tip.GetWindowText(shown);
  EXPECT_EQ(shown, CString(u"Turn clockwise"));
  relay(button, WM_LBUTTONDOWN, 5, 5);
  EXPECT_FALSE(tip.IsWindowVisible());

  // Switched off, the same move starts nothing; Popup shows it at once when on.
  relay(parent.hwnd(), WM_MOUSEMOVE, 100, 100);
  tip.Activate(FALSE);
  relay(button, WM_MOUSEMOVE, 6, 6);
  EXPECT_EQ(velmar::testing::TimerPeriod(tip, 1), 0u);
  tip.Activate(TRUE);
  tip.Popup();
  EXPECT_TRUE(tip.IsWindowVisible());
  tip.DestroyWindow();
}

TEST(CtlSlider, CustomDrawOffersEachPartOrTheWholeControl) {
  Parent parent;
  CSliderCtrl slider;
  slider.Attach(parent.Child(TRACKBAR_CLASSW, TBS_HORZ | TBS_AUTOTICKS, RECT{0, 0, 200, 30}, 503));
  std::vector<std::pair<DWORD, DWORD_PTR>> stages;
  LRESULT atPrepaint = CDRF_NOTIFYITEMDRAW;
  parent.onNotify = [&](NMHDR* note) -> LRESULT {
    if (note->code != static_cast<UINT>(NM_CUSTOMDRAW)) return 0;
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(note);
    stages.emplace_back(draw->dwDrawStage, draw->dwItemSpec);
    if (draw->dwDrawStage == CDDS_PREPAINT) return atPrepaint;
    // The thumb is the owner's: where the trackbar says it is.
    if (draw->dwItemSpec == TBCD_THUMB) {
      RECT thumb{};
      slider.GetThumbRect(&thumb);
      EXPECT_TRUE(EqualRect(&thumb, &draw->rc));
      return CDRF_SKIPDEFAULT;
    }
    return CDRF_DODEFAULT;
  };
  DeleteObject(velmar::RenderWindow(parent.hwnd()));
  EXPECT_EQ(stages, (std::vector<std::pair<DWORD, DWORD_PTR>>{{CDDS_PREPAINT, 0},
                                                              {CDDS_ITEMPREPAINT, TBCD_TICS},
                                                              {CDDS_ITEMPREPAINT, TBCD_CHANNEL},
                                                              {CDDS_ITEMPREPAINT, TBCD_THUMB}}));
  RECT channel{};
  slider.GetChannelRect(&channel);
  EXPECT_LT(channel.left, channel.right);
  // Skipped at the start: nothing of the trackbar is drawn.
  stages.clear();
  atPrepaint = CDRF_SKIPDEFAULT;
  DeleteObject(velmar::RenderWindow(parent.hwnd()));
  EXPECT_EQ(stages.size(), 1u);
}
