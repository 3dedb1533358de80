// The date grid: which day each of its 42 cells holds, the labels and
// names in the three languages, the layout of both modes, item texts, the
// more-mark, the mouse and its notifications, the process's locale, and a
// picture of a month.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <locale.h>
#include <string>
#include <time.h>
#include <vector>

#include "platform/controls/paint.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "plugins/calendar/DateGrid.h"
#include "tools/testsupport/TestSupport.h"

using namespace calendar;
using namespace std::chrono;

namespace {

// Texts are compared as UTF-8, so an expected value can be an ordinary narrow literal, including
// the Chinese ones.
std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }
std::string U8(const char16_t* s) { return velmar::Utf16ToUtf8(s); }

Day March15() { return DayOf(20120315); }

// One received notification reduced to plain numbers, so a whole expected sequence can be written
// as a table row.
struct Seen {
  int code;
  int cell;  // the cell's number, 0 with none
  int itemId;
  int moreHit;
};
// Global because the window procedure is a free function with no way to reach the fixture. SetUp
// empties it, and the mouse test empties it again before each step.
std::vector<Seen> g_seen;

// Every WM_NOTIFY is read as the grid's own structure. This holds because the grid is the only
// child these tests create; another control would need a check of the sender first.
LRESULT OwnerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto* n = reinterpret_cast<WMDATECTRL_NOTIFY*>(lp);
    g_seen.push_back({static_cast<int>(n->hdr.code), n->cell ? n->cell->m_nNumber : 0, n->itemId, n->moreHit});
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

// The grid as a child of a window that records its notifications; "today"
// is 15 March 2012.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CWMDateCtrl::SetToday(&March15);
    WNDCLASSW wc{};
    // The class outlives the fixture, so only the first test in the process registers it; for
    // later ones GetClassInfoW succeeds and registration is skipped.
    if (!GetClassInfoW(nullptr, u"GridTestOwner", &wc)) {
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = u"GridTestOwner";
      RegisterClassW(&wc);
    }
    owner_ = CreateWindowExW(0, u"GridTestOwner", u"Owner", WS_POPUP, 0, 0, 700, 480, nullptr, nullptr, nullptr,
                             nullptr);
    grid_ = std::make_unique<CWMDateCtrl>();
    CWnd* parent = CWnd::FromHandle(owner_);
    // A failed assertion here makes gtest skip the test body, so the tests use grid_ without
    // checking it. TearDown still runs.
    ASSERT_TRUE(grid_->Create(u"DBSWMDateCtrl", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 700, 480), parent, 1107));
    g_seen.clear();
  }
  // The grid goes before its owner: destroying the owner first would destroy the child window
  // while the C++ object still held it. The last call undoes the static "today", which would
  // otherwise carry over into later tests.
  void TearDown() override {
    grid_.reset();
    DestroyWindow(owner_);
    CWMDateCtrl::SetToday(nullptr);
  }
  // The bitmap is thrown away; the paint itself is what matters. Tests paint before they read an
  // item's rectangle or the more-mark's.
  void Paint() { DeleteObject(velmar::RenderWindow(owner_)); }
  // SendMessageW returns only after the grid has handled the message, so its notifications are
  // already in g_seen. The point is in the grid's client coordinates.
  void Mouse(UINT msg, POINT p) { SendMessageW(grid_->GetSafeHwnd(), msg, 0, MAKELPARAM(p.x, p.y)); }
  // Returns null for a date the grid does not show, and callers use the result unchecked. With
  // March 2012 set, the valid dates run from 27 February to 8 April.
  CWVCellData* CellOf(int yyyymmdd) {
    for (int n = 1; n <= kGridCells; ++n)
      if (grid_->Cell(n)->m_date == DayOf(yyyymmdd)) return grid_->Cell(n);
    return nullptr;
  }
  // Adding 100 moves the hour digits by one, so each entry lasts an hour: 930 ends at 1030. Start
  // times must stay below 2300, or the end would pass the last hour of the day. The id is what
  // notifications later report as itemId.
  void Add(int yyyymmdd, int hhmm, const char16_t* text, int id) {
    grid_->AddEntry(GridTimeOf(yyyymmdd, hhmm), GridTimeOf(yyyymmdd, hhmm + 100), text, 1, id);
  }
  HWND owner_ = nullptr;
  std::unique_ptr<CWMDateCtrl> grid_;
};

}  // namespace

TEST_F(GridTest, CellsRunFromTheMondayOnOrBeforeTheFirst) {
  struct Case {
    int date, firstCell, cellOfFirst;
  } cases[] = {
      {20121015, 20121001, 1},  // October 2012 starts on a Monday
      {20120305, 20120227, 4},  // March 2012 on a Thursday
      {20120701, 20120625, 7},  // July 2012 on a Sunday
      {20120229, 20120130, 3},  // a leap day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    grid_->SetDate(DayOf(c.date), 0, kMonthGridMode, DayNames::English);
    EXPECT_EQ(grid_->Cell(1)->m_date, DayOf(c.firstCell));
    EXPECT_EQ(grid_->Cell(42)->m_date, DayOf(c.firstCell) + days{41});
    // The remainder by 100 is the day of the month. For March 2012, cells 1 to 3 hold 27 to 29
    // February, so cell 4 must hold the 1st.
    EXPECT_EQ(YyyymmddOf(grid_->Cell(c.cellOfFirst)->m_date) % 100, 1);
    EXPECT_EQ(grid_->FirstDayOfMonth(), DayOf(c.date / 100 * 100 + 1));
    // 20120305 / 100 is 201203, whose remainder by 100 is month 3. Comparing months without the
    // year is enough, as 42 days cannot reach the same month of another year.
    const unsigned shown = static_cast<unsigned>(c.date / 100 % 100);
    for (int n = 1; n <= kGridCells; ++n) {
      const CWVCellData* cell = grid_->Cell(n);
      const bool inMonth = static_cast<unsigned>(year_month_day{cell->m_date}.month()) == shown;
      EXPECT_EQ(cell->m_crColour, inMonth ? kThisMonthColour : kOtherMonthColour) << n;
      EXPECT_EQ(cell->m_bSelected, cell->m_date == DayOf(c.date) ? 1 : 0) << n;
    }
    // Setting a date marks its cell through m_bSelected but selects no cell in the sense of
    // SelectedCell.
    EXPECT_EQ(grid_->SelectedCell(), nullptr);
  }
  // Items stay when the grid is re-dated, and take the new colour.
  grid_->SetDate(DayOf(20120305), 0, kMonthGridMode, DayNames::English);
  Add(20120305, 930, u"Dentist", 7);
  // Items belong to the cell and not to the date. April's grid starts on 26 March, so cell 8,
  // which held 5 March, now holds 2 April and still has the Dentist item.
  grid_->SetDate(DayOf(20120405), 0, kMonthGridMode, DayNames::English);
  const CWVCellData* cell = grid_->Cell(8);
  ASSERT_EQ(cell->m_items.size(), 1u);
  EXPECT_EQ(cell->m_items[0]->m_crBack, cell->m_crColour);
}

TEST(GridNames, LabelsAndNamesInEachLanguage) {
  // The language is the locale of the settings' list where it names one
  // (German second in the shipped list is German, not Chinese), else its
  // place in the list.
  struct Case {
    // The place decides only when the locale is empty or unknown: 2 gives Chinese, 8 Portuguese,
    // and 0 and 5 English. A known locale wins over it, whatever its case and whether it uses a
    // hyphen or an underscore.
    int place;
    const char16_t* locale;
    const char* august1;
    const char* monday;
  } cases[] = {
      {1, u"en", "August 1", "Monday"},     {2, u"de", "August 1", "Montag"},
      {1, u"DE_de", "August 1", "Montag"},  {2, u"zh_CN", "八月 1", "星期一"},
      {8, u"pt-BR", "agosto 1", "segunda"}, {2, u"", "八月 1", "星期一"},
      {8, u"", "agosto 1", "segunda"},      {0, u"", "August 1", "Monday"},
      {5, u"", "August 1", "Monday"},       {2, u"xx", "八月 1", "星期一"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    SCOPED_TRACE(velmar::Utf16ToUtf8(c.locale));
    const DayNames language = DayNamesOf(c.place, c.locale);
    EXPECT_EQ(U8(DayLabel(language, DayOf(20120801), true)), c.august1);
    // Without the month the label is the bare day, not padded, unlike the week header below, which
    // writes "05".
    EXPECT_EQ(U8(DayLabel(language, DayOf(20120809), false)), "9");
    EXPECT_EQ(U8(WeekdayName(language, Monday)), c.monday);
  }
  EXPECT_EQ(U8(WeekHeaderText(DayNames::English, DayOf(20120305))), "Monday, March 05");
  EXPECT_EQ(U8(WeekHeaderText(DayNames::Portuguese, DayOf(20120305))), "segunda, março 05");
  EXPECT_EQ(U8(WeekHeaderText(DayNames::German, DayOf(20120305))), "Montag, März 05");

  // The tables agree with the system's locale data where it is installed,
  // read through a locale object of its own (the process's stays as it is).
  for (auto [language, name] : {std::pair{DayNames::Chinese, "zh_CN.UTF-8"}, std::pair{DayNames::Portuguese, "pt_BR.UTF-8"},
                                std::pair{DayNames::German, "de_DE.UTF-8"}, std::pair{DayNames::English, "C"}}) {
    // Null means the locale is not installed, and its comparison is skipped. The "C" locale always
    // exists, so the English names are always compared.
    locale_t loc = newlocale(LC_TIME_MASK, name, nullptr);
    if (!loc) continue;
    for (int m = 1; m <= 12; ++m) {
      std::tm t{};
      t.tm_year = 112;
      t.tm_mon = m - 1;
      t.tm_mday = 1;
      // This is not the true weekday of the date, and need not be: %A reads only tm_wday and %B
      // only tm_mon. Over twelve months m % 7 takes every value from 0 to 6, and both tm_wday and
      // weekday count from Sunday as 0.
      t.tm_wday = m % 7;
      char buf[64];
      strftime_l(buf, sizeof buf, "%B", &t, loc);
      EXPECT_EQ(U8(MonthName(language, month{static_cast<unsigned>(m)})), buf) << name;
      strftime_l(buf, sizeof buf, "%A", &t, loc);
      EXPECT_EQ(U8(WeekdayName(language, weekday{static_cast<unsigned>(m % 7)})), buf) << name;
    }
    freelocale(loc);
  }
}

TEST_F(GridTest, GeometryOfBothLayouts) {
  const int sm = GetSystemMetrics(SM_CXVSCROLL);
  grid_->SetDate(DayOf(20120305), 0, kMonthGridMode, DayNames::English);
  grid_->Layout(700, 480);
  // Seven columns share 700 pixels, 100 each; a row is 480 / 6 - 2 = 78 high. The first row starts
  // at sm, below the weekday header.
  const int colW = 100, rowH = 480 / 6 - 2;
  EXPECT_EQ(CRect(grid_->Cell(1)->m_rect), CRect(0, sm, colW + 1, sm + rowH));
  // Columns are 101 apart with a one-pixel gap: cell 1 ends at 101 and cell 2 starts at 102. Rows
  // have no gap, so cell 42 starts at sm + 390.
  EXPECT_EQ(CRect(grid_->Cell(2)->m_rect), CRect(colW + 2, sm, 2 * (colW + 1), sm + rowH));
  EXPECT_EQ(CRect(grid_->Cell(42)->m_rect), CRect(6 * (colW + 1) + 1, sm + 5 * rowH, 7 * (colW + 1), sm + 6 * rowH));
  // Cell 9 is the second column of the second row. Its day label is inset by 2 on the left and by
  // 1 at the top and right, and is sm high.
  EXPECT_EQ(CRect(grid_->Cell(9)->m_dayRect),
            CRect(colW + 4, sm + rowH + 1, 2 * (colW + 1) - 1, sm + rowH + 1 + sm));

  // The week of Wednesday 7 March: Monday 5 to Sunday 11, cells 8 to 14.
  grid_->SetDate(DayOf(20120307), 0, kWeekLayoutMode, DayNames::English);
  EXPECT_EQ(grid_->MonthFlag(), 0);
  grid_->Layout(700, 480);
  // Thirds of the height are 160. Monday to Wednesday fill the left half; Thursday and Friday take
  // two thirds of the right, and the weekend shares the last one, split at y3 = 320 + 80 = 400.
  const int t = 160, y3 = 2 * t + t / 2;
  const CRect expected[7] = {{0, 0, 350, t},         {0, t + 1, 350, 2 * t},   {0, 2 * t + 1, 350, 480},
                             {351, 0, 700, t},       {351, t + 1, 700, 2 * t}, {351, 2 * t + 1, 700, y3},
                             {351, y3 + 1, 700, 480}};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(CRect(grid_->Cell(8 + k)->m_rect), expected[k]) << k;
  // The month layout above had given these cells rectangles, so the week layout has to clear those
  // outside its seven days.
  for (int n : {1, 7, 15, 42}) EXPECT_TRUE(CRect(grid_->Cell(n)->m_rect).IsRectEmpty()) << n;
}

TEST(GridItems, ItemTextByShowTimeMonthAndDateStyle) {
  const GridTime start = GridTimeOf(20120305, 930), end = GridTimeOf(20120305, 1045);
  struct Case {
    // showTime picks the compact digits, with the end time added outside the month view. Without
    // it the time has a colon, and the date precedes it outside the month view. dayFirst therefore
    // matters only when both others are false.
    bool showTime, month, dayFirst;
    const char* text;
  } cases[] = {
      {true, true, false, "0930  Dentist"},
      {true, false, false, "0930 - 1045  Dentist"},
      {false, true, false, "09:30  Dentist"},
      {false, false, false, "2012-03-05  09:30  Dentist"},
      {false, false, true, "05-03-2012  09:30  Dentist"},
      {false, true, true, "09:30  Dentist"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(ItemText(c.showTime, c.month, c.dayFirst, start, end, u"Dentist")), c.text);
}

// The date style comes through the language-text reader, in any case.
TEST(GridItems, TheDateStyleComesFromTheLanguageFile) {
  velmar::test::ProgramFolder program({"App.Config.ini", "Resource/Language/English.ini"});
  const std::string file = program.File("Resource/Language/English.ini");
  // The expected answers alternate, so a reader that kept its first answer would fail on the
  // second pass.
  for (auto [style, dayFirst] : {std::pair{u"ddmmyyyy", true}, std::pair{u"YYYYMMDD", false}, std::pair{u"DDMMYYYY", true}}) {
    WritePrivateProfileStringW(u"StringTable", u"UI_DATE_STYLE", style, CString(velmar::Utf8ToUtf16(file).c_str()));
    EXPECT_EQ(DayFirstDates(), dayFirst) << U8(style);
  }
}

TEST_F(GridTest, ADayTooFullDrawsTheMoreMarkAndStaleItemsKeepTheirRows) {
  const int sm = GetSystemMetrics(SM_CXVSCROLL);
  grid_->SetDate(DayOf(20120305), 0, kMonthGridMode, DayNames::English);
  // Six one-hour meetings do not fit into a cell 78 pixels high, while the single lunch on the
  // next day does.
  for (int k = 0; k < 6; ++k) Add(20120305, 900 + k * 100, u"Meeting", k);
  Add(20120306, 900, u"Lunch", 10);
  Paint();
  CWVCellData* full = CellOf(20120305);
  // The mark fills the bottom right corner of the cell, 20 wide and 9 high.
  EXPECT_EQ(CRect(full->m_moreRect), CRect(full->m_rect.right - 20, full->m_rect.bottom - 9, full->m_rect.right,
                                           full->m_rect.bottom));
  EXPECT_TRUE(CRect(CellOf(20120306)->m_moreRect).IsRectEmpty());
  EXPECT_EQ(full->m_pCurrent, full->m_items.back().get());  // a paint leaves the last item current

  // Re-dated to April without re-adding: the cell that held 6 March now
  // holds 3 April; the old item is not drawn but keeps its row, so a new
  // one goes below it.
  CWVCellData* cell = CellOf(20120306);
  grid_->SetDate(DayOf(20120405), 0, kMonthGridMode, DayNames::English);
  ASSERT_EQ(cell->m_date, DayOf(20120403));
  ASSERT_EQ(cell->m_items.size(), 1u);
  Add(20120403, 800, u"New", 11);
  Paint();
  // The day label takes sm and a gap takes 3; the stale lunch then keeps one row of sm, which puts
  // the new item one row further down.
  EXPECT_EQ(cell->m_items[1]->m_rect.top, cell->m_rect.top + sm + 3 + sm);
}

TEST_F(GridTest, MousePressesAndTheirNotifications) {
  grid_->SetDate(DayOf(20120305), 0, kMonthGridMode, DayNames::English);
  Add(20120305, 930, u"Dentist", 21);
  Add(20120305, 1100, u"Lunch", 22);
  for (int k = 0; k < 5; ++k) Add(20120307, 900 + k * 100, u"Busy", 30 + k);
  // The item rectangles and the more-mark read below come from this paint.
  Paint();
  const CWVCellData* day5 = CellOf(20120305);
  const CWVCellData* day7 = CellOf(20120307);
  const CWVCellData* empty = CellOf(20120309);
  const CWVCellData* grey = CellOf(20120402);
  const CRect lunch = day5->m_items[1]->m_rect;
  const CRect more = day7->m_moreRect;
  ASSERT_FALSE(more.IsRectEmpty());
  const POINT onLunch{lunch.left + 5, lunch.top + 3};
  const POINT onEmpty{empty->m_rect.left + 10, empty->m_rect.bottom - 5};
  const POINT onGrey{grey->m_rect.left + 10, grey->m_rect.bottom - 5};
  const POINT onMore{more.left + 3, more.top + 3};
  const POINT inDay7{day7->m_rect.left + 5, day7->m_rect.top + 5};
  const POINT outside{5, 5};  // the weekday header
  // The numbers are taken from the cells; in this grid they are 8, 10, 12 and 36.
  const int n5 = day5->m_nNumber, n7 = day7->m_nNumber, n9 = empty->m_nNumber, nGrey = grey->m_nNumber;

  struct Step {
    UINT msg;
    POINT at;
  };
  // A press on an item sends a selection change and then a click, while one on the more-mark sends
  // only the selection change. It names item 34, the day's last, since a paint leaves the last
  // item current. A right release there arrives as a double click with moreHit set, and on an item
  // as a right click. An empty day reports item 0.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Seen> seen;  // of the last step
  } cases[] = {
      {"press on an item", {{WM_LBUTTONDOWN, onLunch}}, {{WMDN_SELCHANGE, n5, 22, 0}, {int(NM_CLICK), n5, 22, 0}}},
      {"press outside every cell", {{WM_LBUTTONDOWN, outside}}, {}},
      {"double click on an empty day",
       {{WM_LBUTTONDOWN, onEmpty}, {WM_LBUTTONDBLCLK, onEmpty}},
       {{int(NM_DBLCLK), n9, 0, 0}}},
      {"double click on a grey day", {{WM_LBUTTONDOWN, onGrey}, {WM_LBUTTONDBLCLK, onGrey}}, {{int(NM_DBLCLK), nGrey, 0, 0}}},
      {"double click on an item", {{WM_LBUTTONDOWN, onLunch}, {WM_LBUTTONDBLCLK, onLunch}}, {{int(NM_DBLCLK), n5, 22, 0}}},
      {"press on the more-mark", {{WM_LBUTTONDOWN, onMore}}, {{WMDN_SELCHANGE, n7, 34, 0}}},
      {"a later single click in that day stays single",
       {{WM_LBUTTONDOWN, onMore}, {WM_LBUTTONUP, onMore}, {WM_LBUTTONDOWN, inDay7}},
       {{WMDN_SELCHANGE, n7, 34, 0}}},
      {"right press and release on the more-mark",
       {{WM_RBUTTONDOWN, onMore}, {WM_RBUTTONUP, onMore}},
       {{int(NM_DBLCLK), n7, 34, 1}}},
      {"right release on an item", {{WM_RBUTTONDOWN, onLunch}, {WM_RBUTTONUP, onLunch}}, {{int(NM_RCLICK), n5, 22, 0}}},
  };
  // All cases share one grid, so each starts from the state the previous one left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Step& s : c.steps) {
      // Clearing before every step leaves only the last step's notifications to compare.
      g_seen.clear();
      Mouse(s.msg, s.at);
      Paint();
    }
    // The sizes must match before the loop indexes both lists; a mismatch ends the whole test.
    ASSERT_EQ(g_seen.size(), c.seen.size());
    for (size_t i = 0; i < c.seen.size(); ++i) {
      EXPECT_EQ(g_seen[i].code, c.seen[i].code) << i;
      EXPECT_EQ(g_seen[i].cell, c.seen[i].cell) << i;
      EXPECT_EQ(g_seen[i].itemId, c.seen[i].itemId) << i;
      EXPECT_EQ(g_seen[i].moreHit, c.seen[i].moreHit) << i;
    }
  }
  // A press on an item highlights it alone; one elsewhere clears it.
  Mouse(WM_LBUTTONDOWN, onLunch);
  EXPECT_EQ(day5->m_items[1]->m_bHighlighted, 1);
  EXPECT_EQ(day5->m_items[0]->m_bHighlighted, 0);
  Mouse(WM_LBUTTONDOWN, outside);
  EXPECT_EQ(day5->m_items[1]->m_bHighlighted, 0);
  EXPECT_EQ(grid_->SelectedCell(), nullptr);
}

TEST_F(GridTest, SetDateLeavesTheProcessLocaleAlone) {
  // Copied into a string because a later setlocale call may overwrite the buffer it returned.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  char number[32];
  for (DayNames language : {DayNames::English, DayNames::Chinese, DayNames::Portuguese, DayNames::German}) {
    grid_->SetDate(DayOf(20120305), 0, kMonthGridMode, language);
    Paint();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    // The decimal sign follows the process's locale: a German or Portuguese one would print "2,5".
    std::snprintf(number, sizeof number, "%.1f", 2.5);
    EXPECT_STREQ(number, "2.5");
  }
}

// March 2012 with entries, today the 15th, in each language; the pictures
// are for looking at.
TEST_F(GridTest, PicturesOfMarch2012) {
  for (auto [language, suffix] : {std::pair{DayNames::English, "en"}, std::pair{DayNames::Chinese, "zh"},
                                  std::pair{DayNames::Portuguese, "pt"}, std::pair{DayNames::German, "de"}}) {
    // SetDate keeps the items, so without this each further language would draw every entry once
    // more.
    grid_->RemoveAllEntries();
    grid_->SetDate(DayOf(20120305), 0, kMonthGridMode, language);
    Add(20120305, 1400, u"Dentist", 1);
    Add(20120305, 1530, u"School run", 2);
    Add(20120305, 1700, u"Call the bank", 3);
    Add(20120305, 1800, u"Choir", 4);
    Add(20120305, 1900, u"Dinner", 5);
    Add(20120315, 1000, u"Review", 6);
    Add(20120322, 830, u"Flight to Lisbon", 7);
    // 2 April lies in the last row of March's grid, which puts an entry on a grey day.
    Add(20120402, 900, u"Easter trip", 8);
    const std::string png = (velmar::test::BuildTestDir() / ("date-grid-march-2012-" + std::string(suffix) + ".png"))
                                .string();
    ASSERT_TRUE(velmar::RenderWindowToPng(owner_, png));
    // Only a rough check that an image was written; its content is not compared.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
  }
  // The entries of the last pass are still in their cells, and the week of 5 March uses the same
  // cells 8 to 14, so the five entries of that Monday appear here too.
  grid_->SetDate(DayOf(20120305), 0, kWeekLayoutMode, DayNames::English);
  const std::string png = (velmar::test::BuildTestDir() / "date-grid-week-2012-03-05.png").string();
  ASSERT_TRUE(velmar::RenderWindowToPng(owner_, png));
}
