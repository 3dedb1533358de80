/*
 * Draws a calendar as a month of six weeks or as a single week, and tells the owner window what
 * the mouse chose. SetDate gives the cells their days, and AddEntry then files an entry under the
 * cell of its start day, so the date has to be set first. A paint lays out the cell rectangles and
 * stores a row rectangle in the items; the mouse handlers test against these, so hits follow the
 * last paint. Press records the chosen cell, and Notify sends it to the owner as WM_NOTIFY. The
 * helpers at the top convert dates and build the texts.
 */
#include "plugins/calendar/DateGrid.h"

#include <ctime>
#include <stdexcept>

#include "platform/controls/paint.h"
#include "platform/core/utf.h"

#include "ui/toolkit/ResManager.h"

using namespace std::chrono;

namespace calendar {

namespace {

// In the order of DayNames.
constexpr const char16_t* kWeekdays[4][7] = {
    {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
    {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"},
    {u"domingo", u"segunda", u"terça", u"quarta", u"quinta", u"sexta", u"sábado"},
    {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"},
};
constexpr const char16_t* kMonths[4][12] = {
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
     u"November", u"December"},
    {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月", u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"},
    {u"janeiro", u"fevereiro", u"março", u"abril", u"maio", u"junho", u"julho", u"agosto", u"setembro", u"outubro",
     u"novembro", u"dezembro"},
    {u"Januar", u"Februar", u"März", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September", u"Oktober",
     u"November", u"Dezember"},
};

size_t Table(DayNames language) { return static_cast<size_t>(language); }

// The day by local time, not UTC. tm_year counts from 1900 and tm_mon from 0, hence the two
// additions.
Day SystemToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
         day{static_cast<unsigned>(local.tm_mday)};
}

// Where the constructor and the painting get today from. SetToday replaces it, and a null passed
// there brings the system clock back.
Day (*g_today)() = &SystemToday;

// Five past nine gives "09:05" with the colon and "0905" without.
CString Clock(const GridTime& t, bool colon) {
  CString s;
  s.Format(colon ? u"%02d:%02d" : u"%02d%02d", t.hour, t.minute);
  return s;
}

CString DateText(Day d, bool dayFirst) {
  const year_month_day ymd{d};
  CString s;
  if (dayFirst)
    s.Format(u"%02u-%02u-%04d", static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
             static_cast<int>(ymd.year()));
  else
    s.Format(u"%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
             static_cast<unsigned>(ymd.day()));
  return s;
}

void GradientDay(CDC* dc, const CRect& r, bool week) {
  const COLORREF top = week ? RGB(236, 233, 216) : kThisMonthColour;
  const COLORREF bottom = RGB(249, 204, 95);
  // GradientFill takes 16-bit channels, so each 8-bit value moves into the high byte: 249 becomes
  // 63744. The first vertex colours the top edge and the second the bottom edge.
  TRIVERTEX v[2] = {
      {r.left, r.top, static_cast<COLOR16>(GetRValue(top) << 8), static_cast<COLOR16>(GetGValue(top) << 8),
       static_cast<COLOR16>(GetBValue(top) << 8), 0},
      {r.right, r.bottom, static_cast<COLOR16>(GetRValue(bottom) << 8), static_cast<COLOR16>(GetGValue(bottom) << 8),
       static_cast<COLOR16>(GetBValue(bottom) << 8), 0},
  };
  GRADIENT_RECT g{0, 1};
  dc->GradientFill(v, 2, &g, 1, GRADIENT_FILL_RECT_V);
  CPen pen(PS_SOLID, 1, kUnderlineColour);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(r.left, r.bottom - 1);
  dc->LineTo(r.right, r.bottom - 1);
  // The old pen goes back before `pen` is destroyed, since a GDI object must not be deleted while
  // a DC has it selected.
  dc->SelectObject(old);
}

void Line(CDC* dc, int x1, int y1, int x2, int y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

}  // namespace

// Through the text reader every window uses, whose keys ignore trailing
// blanks.
bool DayFirstDates() {
  // Static, so the text reader is built at the first call and kept for the later ones; the month
  // and week painting both ask here on every paint.
  static const CResManager texts;
  return texts.GetString(u"UI_DATE_STYLE").CompareNoCase(u"DDMMYYYY") == 0;
}

// Splits by decimal places: 20240305 gives 2024, 3 and 5. Nothing is checked, and a day past the
// end of its month runs on into the next, so 20230230 becomes 2 March 2023. The month must be 1 to
// 12.
Day DayOf(int yyyymmdd) {
  return year{yyyymmdd / 10000} / month{static_cast<unsigned>(yyyymmdd / 100 % 100)} /
         day{static_cast<unsigned>(yyyymmdd % 100)};
}

// The reverse of DayOf: 2024, 3 and 5 add up as 20240000 + 300 + 5 = 20240305.
int YyyymmddOf(Day d) {
  const year_month_day ymd{d};
  return static_cast<int>(ymd.year()) * 10000 + static_cast<int>(static_cast<unsigned>(ymd.month())) * 100 +
         static_cast<int>(static_cast<unsigned>(ymd.day()));
}

DayNames DayNamesOf(int place, std::u16string_view locale) {
  // Keeps what stands before the first separator, so "de-AT" and "de_AT" both give "de". Without a
  // separator the search returns npos and the whole text stays.
  const std::u16string_view language = locale.substr(0, locale.find_first_of(u"-_."));
  auto is = [&](std::u16string_view code) { return velmar::WCompareNoCase(language, code) == 0; };
  if (is(u"en")) return DayNames::English;
  if (is(u"de")) return DayNames::German;
  if (is(u"zh")) return DayNames::Chinese;
  if (is(u"pt")) return DayNames::Portuguese;
  // Reached only when the locale is none of the four codes above. The language's place in the list
  // decides then, so a recognised locale wins over the place.
  return place == 2 ? DayNames::Chinese : place == 8 ? DayNames::Portuguese : DayNames::English;
}

// 1430 gives hour 14 and minute 30; 5 gives hour 0 and minute 5.
GridTime GridTimeOf(int yyyymmdd, int hhmm) { return GridTime{DayOf(yyyymmdd), hhmm / 100, hhmm % 100}; }

// c_encoding runs from 0 for Sunday to 6 for Saturday, which is the column order of kWeekdays. The
// enum value of DayNames picks the row, so the tables and the enum must keep the same order.
const char16_t* WeekdayName(DayNames language, weekday wd) { return kWeekdays[Table(language)][wd.c_encoding()]; }

// Months count from 1 and the table from 0. An invalid month would index outside the row, so
// callers pass one taken from a real date.
const char16_t* MonthName(DayNames language, month m) {
  return kMonths[Table(language)][static_cast<unsigned>(m) - 1];
}

// 1 March gives "March 1" with the month and "1" without.
CString DayLabel(DayNames language, Day d, bool withMonth) {
  const year_month_day ymd{d};
  CString s;
  if (withMonth)
    s.Format(u"%s %u", MonthName(language, ymd.month()), static_cast<unsigned>(ymd.day()));
  else
    s.Format(u"%u", static_cast<unsigned>(ymd.day()));
  return s;
}

// 5 March 2024 gives "Tuesday, March 05" in English.
CString WeekHeaderText(DayNames language, Day d) {
  const year_month_day ymd{d};
  CString s;
  s.Format(u"%s, %s %02u", WeekdayName(language, weekday{d}), MonthName(language, ymd.month()),
           static_cast<unsigned>(ymd.day()));
  return s;
}

// Four layouts for an entry from 9:30 to 10:00: with showTime "0930  text" in the month and "0930
// - 1000  text" in the week; without it "09:30  text" in the month and the date, "09:30" and the
// text in the week. The end time appears in only one of them.
CString ItemText(bool showTime, bool monthGrid, bool dayFirst, const GridTime& start, const GridTime& end,
                 const CString& text) {
  CString s;
  if (showTime && monthGrid)
    s.Format(u"%s  %s", Clock(start, false).GetString(), text.GetString());
  else if (showTime)
    s.Format(u"%s - %s  %s", Clock(start, false).GetString(), Clock(end, false).GetString(), text.GetString());
  else if (monthGrid)
    s.Format(u"%s  %s", Clock(start, true).GetString(), text.GetString());
  else
    s.Format(u"%s  %s  %s", DateText(start.day, dayFirst).GetString(), Clock(start, true).GetString(),
             text.GetString());
  return s;
}

}  // namespace calendar

using namespace calendar;

// ---------------------------------------------------------------- items

void CWVCellDataItem::Draw(CDC* dc, const RECT& rect, int monthFlag) {
  const CString line = ItemText(m_bShowTime != 0, monthFlag != 0, m_bDayFirst, m_start, m_end, m_strText);
  CRect r(rect);
  if (m_bHighlighted) {
    dc->FillSolidRect(&r, GetSysColor(COLOR_HIGHLIGHT));
    dc->SetTextColor(RGB(255, 255, 255));
  } else {
    // No text colour is set for a plain item: it is drawn in whatever colour the DC carries, which
    // is why the grid sets black before it calls DrawItems.
    dc->FillSolidRect(&r, m_crBack);
  }
  // The icon comes after the background fill, which would cover it, and the text then starts 20
  // pixels further right. A negative image number or a missing list draws the text at the left
  // edge.
  if (m_nImage >= 0 && m_pImageList) {
    m_pImageList->Draw(dc, m_nImage, CPoint(r.left, r.top), ILD_TRANSPARENT);
    r.left += 20;
  }
  dc->DrawText(line, &r, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc->SetTextColor(m_crText);
}

// ---------------------------------------------------------------- cells

CWVCellDataItem* CWVCellData::AddItem(const GridTime& start, const GridTime& end, const CString& text, int image) {
  auto item = std::make_unique<CWVCellDataItem>();
  item->m_start = start;
  item->m_end = end;
  item->m_strText = text;
  item->m_nImage = image;
  item->m_bShowTime = m_bShowTime;
  item->m_crBack = m_crColour;
  item->m_pImageList = m_pImageList;
  item->m_bHighlighted = 0;
  m_pCurrent = item.get();
  m_items.push_back(std::move(item));
  return m_pCurrent;
}

// Uses the width of a scroll bar as the row height, below a day header of the same height. With 17
// pixels the rows span 20 to 36, 37 to 53 and 54 to 70 from the cell's top; in a cell 60 high the
// first two fit, and the third brings up the more-mark instead.
void CWVCellData::DrawItems(CDC* dc, int monthFlag, bool dayFirst) {
  const int sm = GetSystemMetrics(SM_CXVSCROLL);
  CRect row(m_rect.left + 1, m_rect.top + sm + 3, m_rect.right - 1, m_rect.top + 2 * sm + 2);
  bool overflow = false;
  for (auto& item : m_items) {
    // This moves m_pCurrent along, so after a paint it names the last item of the cell and no
    // longer the one that was hit.
    m_pCurrent = item.get();
    item->m_rect = row;
    const CRect drawn = row;
    row.OffsetRect(0, sm);
    // An entry of another day (left from before a re-date) keeps its row.
    if (item->m_start.day != m_date) continue;
    // PtInRect leaves out the bottom edge, so a row is drawn only if it ends above the cell's last
    // line; no row is cut in half.
    if (m_rect.PtInRect(CPoint(drawn.left, drawn.bottom))) {
      item->m_bDayFirst = dayFirst;
      item->Draw(dc, drawn, monthFlag);
    } else {
      overflow = true;
    }
  }
  if (overflow) DrawMoreMark(dc, m_rect);
}

// Clears the highlights of this cell but sets none: Press marks the item it finds in m_pCurrent.
// The result is false, and m_pCurrent null, when the point is on no row.
BOOL CWVCellData::HitTest(int x, int y) {
  m_pCurrent = nullptr;
  for (auto& item : m_items) {
    item->m_bHighlighted = 0;
    if (item->m_rect.PtInRect(CPoint(x, y))) m_pCurrent = item.get();
  }
  return m_pCurrent != nullptr;
}

void CWVCellData::DrawMoreMark(CDC* dc, const RECT& cell) {
  // Kept in the cell because Press compares the mouse point with it.
  m_moreRect.SetRect(cell.right - 20, cell.bottom - 9, cell.right, cell.bottom);
  dc->FillSolidRect(&m_moreRect, RGB(0, 0, 0));
  const CRect inside(m_moreRect.left + 1, m_moreRect.top + 1, m_moreRect.right - 1, m_moreRect.bottom - 1);
  dc->FillSolidRect(&inside, m_crColour);
  const int x = m_moreRect.left, y = m_moreRect.top;
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* old = dc->SelectObject(&pen);
  // LineTo leaves out its end point, so the four lines are 8, 6, 4 and 2 pixels wide and form a
  // triangle pointing down.
  for (int k = 0; k < 4; ++k) Line(dc, x + 2 + k, y + 2 + k, x + 10 - k, y + 2 + k);
  dc->SelectObject(old);
  for (int sx : {10, 13, 16}) dc->FillSolidRect(x + sx, y + 2, 2, 2, RGB(0, 0, 0));
}

void CWVCellData::RemoveAllItems() {
  m_items.clear();
  // The item it pointed to has just been destroyed, and Notify would otherwise hand that pointer
  // to the owner.
  m_pCurrent = nullptr;
}

void CWVCellData::SetColor(COLORREF colour) {
  m_crColour = colour;
  // Items fill their own row with their own copy of the colour, so they have to change along with
  // the cell.
  for (auto& item : m_items) item->m_crBack = colour;
}

// ---------------------------------------------------------------- control

BEGIN_MESSAGE_MAP(CWMDateCtrl, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

void CWMDateCtrl::SetToday(Day (*today)()) { g_today = today ? today : &SystemToday; }

// Makes the cells once, numbered from 1; later calls only give them new dates, so pointers to
// cells stay valid for the life of the control. Until SetDate is called the current date is the
// first of this month, not today.
CWMDateCtrl::CWMDateCtrl() {
  for (int n = 1; n <= kGridCells; ++n) {
    m_cells.push_back(std::make_unique<CWVCellData>(n));
    m_cells.back()->m_bShowTime = m_bShowTime;
  }
  const year_month_day today{g_today()};
  m_firstDayOfMonth = today.year() / today.month() / day{1};
  m_currentDate = m_firstDayOfMonth;
  // The class exists before any dialog that names it is made.
  WNDCLASSW wc{};
  if (!GetClassInfoW(nullptr, u"DBSWMDateCtrl", &wc)) {
    // CS_DBLCLKS is what makes Windows send double-click messages at all. The two redraw styles
    // repaint the whole grid on a change of size, which also lays out the cells anew.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"DBSWMDateCtrl";
    if (!RegisterClassW(&wc)) throw std::runtime_error("the date grid's window class cannot be registered");
  }
}

// Destroyed here rather than in the base class, so that OnDestroy still reaches this class while
// its cells exist.
CWMDateCtrl::~CWMDateCtrl() { DestroyWindow(); }

// Gives the cells consecutive days and selects the one of `date`, but leaves their items alone. A
// changed showTime therefore reaches only items added afterwards, and the owner clears and refills
// the entries itself.
void CWMDateCtrl::SetDate(Day date, int showTime, int mode, DayNames language) {
  m_language = language;
  m_bShowTime = showTime;
  m_bMonth = mode == kWeekLayoutMode ? 0 : 1;
  m_currentDate = date;
  const year_month_day ymd{date};
  m_firstDayOfMonth = ymd.year() / ymd.month() / day{1};
  // Subtracting weekdays gives 0 to 6 days, so the grid starts on the Monday on or before the
  // first of the month. 1 March 2024 is a Friday, 4 days after Monday, so the first cell is 26
  // February.
  Day d = m_firstDayOfMonth - (weekday{m_firstDayOfMonth} - Monday);
  for (auto& cell : m_cells) {
    cell->m_bShowTime = showTime;
    cell->m_date = d;
    cell->m_bSelected = d == m_currentDate ? 1 : 0;
    cell->SetColor(year_month_day{d}.month() == ymd.month() ? kThisMonthColour : kOtherMonthColour);
    d += days{1};
  }
  m_pSelectedCell = nullptr;
  if (GetSafeHwnd()) Invalidate(TRUE);
}

// An entry is filed under its start day alone, even if it ends on a later one, and is dropped
// silently when no cell has that day.
void CWMDateCtrl::AddEntry(const GridTime& start, const GridTime& end, const CString& text, int image, int id) {
  for (auto& cell : m_cells) {
    if (cell->m_date != start.day) continue;
    // Has to come before AddItem, which copies the list into the new item.
    cell->m_pImageList = m_pImageList;
    cell->AddItem(start, end, text, image)->m_nId = id;
    return;
  }
}

void CWMDateCtrl::RemoveAllEntries() {
  for (auto& cell : m_cells) cell->RemoveAllItems();
  if (GetSafeHwnd()) Invalidate(TRUE);
}

void CWMDateCtrl::OnDestroy() {
  for (auto& cell : m_cells) cell->RemoveAllItems();
  m_pSelectedCell = nullptr;
  Default();
}

BOOL CWMDateCtrl::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, kThisMonthColour);
  return TRUE;
}

void CWMDateCtrl::OnPaint() {
  CPaintDC dc(this);
  Draw(&dc);
}

void CWMDateCtrl::Layout(int width, int height) {
  // All rectangles are emptied first. In the week layout just seven cells get one again, and an
  // empty rectangle contains no point, so CellAt cannot find the hidden days.
  for (auto& cell : m_cells) {
    cell->m_rect.SetRectEmpty();
    cell->m_dayRect.SetRectEmpty();
  }
  const int sm = GetSystemMetrics(SM_CXVSCROLL);
  if (m_bMonth) {
    // With a width of 700 a column is 100: the first cell spans 0 to 101, the next 102 to 202. The
    // pixel left out between them, at 101, is where DrawMonth puts its vertical line.
    const int colW = width / 7, rowH = height / 6 - 2;
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 7; ++c) {
        CWVCellData& cell = *m_cells[static_cast<size_t>(7 * r + c)];
        const int top = sm + r * rowH;
        if (c == 0)
          cell.m_rect.SetRect(0, top, colW + 1, top + rowH);
        else
          cell.m_rect.SetRect(c * (colW + 1) + 1, top, (c + 1) * (colW + 1), top + rowH);
        cell.m_dayRect.SetRect(cell.m_rect.left + 2, cell.m_rect.top + 1, cell.m_rect.right - 1,
                               cell.m_rect.top + 1 + sm);
      }
    }
    return;
  }
  // The left half holds Monday to Wednesday, a third of the height each; the right half holds
  // Thursday, Friday and, sharing the last third, Saturday and Sunday. With a height of 600, t is
  // 200 and y3 is 500.
  const int W = width, H = height, t = H / 3, y3 = 2 * t + t / 2;
  const CRect days[7] = {
      {0, 0, W / 2, t},          {0, t + 1, W / 2, 2 * t},          {0, 2 * t + 1, W / 2, H},
      {W / 2 + 1, 0, W, t},      {W / 2 + 1, t + 1, W, 2 * t},      {W / 2 + 1, 2 * t + 1, W, y3},
      {W / 2 + 1, y3 + 1, W, H},
  };
  const Day monday = m_currentDate - (weekday{m_currentDate} - Monday);
  for (int k = 0; k < 7; ++k)
    for (auto& cell : m_cells)
      if (cell->m_date == monday + std::chrono::days{k}) cell->m_rect = days[k];
}

void CWMDateCtrl::Draw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  const int sm = GetSystemMetrics(SM_CXVSCROLL);
  // Laid out before anything is drawn, because both painters and the later mouse tests read the
  // cell rectangles.
  Layout(client.Width(), client.Height());
  CFont font;
  font.CreatePointFont(m_nFontSize, m_strFontFace, dc);
  CFont* oldFont = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  const Day today = g_today();
  if (m_bMonth)
    DrawMonth(dc, client.Width(), sm, today);
  else
    DrawWeek(dc, sm, today);
  // `font` is destroyed at the end of this method, so it must leave the DC first.
  dc->SelectObject(oldFont);
}

void CWMDateCtrl::DrawMonth(CDC* dc, int width, int sm, Day today) {
  const bool dayFirst = DayFirstDates();
  // Weekday header.
  CRect header(0, 0, width, sm);
  dc->FillSolidRect(&header, RGB(236, 233, 216));
  dc->Draw3dRect(&header, RGB(255, 255, 255), RGB(172, 168, 153));
  const int colW = width / 7;
  CRect name(2, 2, colW - 1, sm - 1);
  CPen grey(PS_SOLID, 1, RGB(172, 168, 153)), white(PS_SOLID, 1, RGB(255, 255, 255)), black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc->SelectObject(&grey);
  for (int k = 0; k < 7; ++k) {
    // The columns start on Monday while weekday numbers start on Sunday: k = 0 gives 1, Monday,
    // and k = 6 gives 7 % 7 = 0, Sunday.
    dc->DrawText(WeekdayName(m_language, weekday{static_cast<unsigned>((k + 1) % 7)}), -1, &name,
                 DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    const int x = (k + 1) * colW + k;
    dc->SelectObject(&grey);
    Line(dc, x, 2, x, sm - 2);
    dc->SelectObject(&white);
    Line(dc, x + 1, 2, x + 1, sm - 2);
    name.left = name.right + 1;
    name.right = name.left + colW;
  }
  // Cells and grid lines.
  for (auto& cell : m_cells) dc->FillSolidRect(&cell->m_rect, cell->m_crColour);
  CRect client;
  GetClientRect(&client);
  const int rowH = client.Height() / 6 - 2;
  dc->SelectObject(&black);
  for (int k = 1; k <= 6; ++k) Line(dc, 0, sm + k * rowH, width, sm + k * rowH);
  for (int k = 1; k <= 7; ++k) Line(dc, k * (colW + 1), sm, k * (colW + 1), client.bottom);
  dc->SelectObject(oldPen);

  for (auto& cell : m_cells) {
    CRect d = cell->m_dayRect;
    const year_month_day ymd{cell->m_date};
    // The month's name appears in the first cell and on the first day of a month, so every change
    // of month within the grid is labelled.
    const bool withMonth = cell->m_nNumber == 1 || ymd.day() == day{1};
    const CString label = DayLabel(m_language, cell->m_date, withMonth);
    bool white = false;
    // The order of the tests decides: the selected current date gets the full highlight even when
    // it is today, and today's gradient shows only when that case does not apply.
    if (cell->m_date == m_currentDate && cell->m_bSelected) {
      d.OffsetRect(-1, 1);
      dc->FillSolidRect(&d, GetSysColor(COLOR_HIGHLIGHT));
      white = true;
    } else if (cell->m_date == today) {
      d.OffsetRect(-1, 0);
      GradientDay(dc, d, false);
      if (cell->m_bSelected) {
        CString measured;
        if (withMonth)
          measured.Format(u"%s, %02u", MonthName(m_language, ymd.month()), static_cast<unsigned>(ymd.day()));
        else
          measured.Format(u"%02u", static_cast<unsigned>(ymd.day()));
        const SIZE size = dc->GetTextExtent(measured);
        CRect box(d.right - size.cx, d.top, d.right, d.bottom);
        dc->FillSolidRect(&box, GetSysColor(COLOR_HIGHLIGHT));
        white = true;
      }
    } else if (cell->m_bSelected) {
      d.OffsetRect(-1, 1);
      dc->FillSolidRect(&d, GetSysColor(COLOR_HIGHLIGHT));
      white = true;
    }
    // Cells 7, 14 and so on end the rows, and seven columns with their gaps reach past the client
    // area: 707 for a width of 700. Cutting the label there keeps its ellipsis visible.
    if (cell->m_nNumber % 7 == 0) d.right = client.right;
    dc->SetTextColor(white ? RGB(255, 255, 255) : RGB(0, 0, 0));
    dc->DrawText(label, &d, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Back to black before the items, as plain ones take their text colour from the DC.
    dc->SetTextColor(RGB(0, 0, 0));
    cell->DrawItems(dc, 1, dayFirst);
  }
}

void CWMDateCtrl::DrawWeek(CDC* dc, int sm, Day today) {
  const bool dayFirst = DayFirstDates();
  CRect client;
  GetClientRect(&client);
  const int W = client.Width(), H = client.Height(), t = H / 3, y3 = 2 * t + t / 2;
  // The same Monday as in Layout. The grid consists of whole weeks around the current month, so
  // after SetDate all seven days are found among the cells.
  const Day monday = m_currentDate - (weekday{m_currentDate} - Monday);
  for (int k = 0; k < 7; ++k) {
    for (auto& cell : m_cells) {
      if (cell->m_date != monday + std::chrono::days{k}) continue;
      dc->FillSolidRect(&cell->m_rect, cell->m_crColour);
      CRect r(cell->m_rect.left + 1, cell->m_rect.top + 1, cell->m_rect.right, cell->m_rect.top + 1 + sm);
      const CString text = WeekHeaderText(m_language, cell->m_date);
      bool white = false;
      if (cell->m_date == m_currentDate && cell->m_bSelected) {
        dc->FillSolidRect(&r, GetSysColor(COLOR_HIGHLIGHT));
        white = true;
      } else if (cell->m_date == today) {
        r.OffsetRect(-1, 0);
        GradientDay(dc, r, true);
        if (cell->m_bSelected) {
          const SIZE size = dc->GetTextExtent(text);
          CRect box(r.right - size.cx, r.top, r.right, r.bottom);
          dc->FillSolidRect(&box, GetSysColor(COLOR_HIGHLIGHT));
          white = true;
        }
      } else if (cell->m_bSelected) {
        dc->FillSolidRect(&r, GetSysColor(COLOR_HIGHLIGHT));
        white = true;
      } else {
        dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
      }
      dc->SetTextColor(white ? RGB(255, 255, 255) : RGB(0, 0, 0));
      dc->DrawText(text, &r, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
      dc->SetTextColor(RGB(0, 0, 0));
      cell->DrawItems(dc, 0, dayFirst);
      break;
    }
  }
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* old = dc->SelectObject(&black);
  // These lines fall into the one-pixel gaps Layout leaves between the day rectangles, so they
  // cover no cell.
  Line(dc, W / 2, 0, W / 2, H);
  Line(dc, 0, t, W, t);
  Line(dc, 0, 2 * t, W, 2 * t);
  Line(dc, W / 2, y3, W, y3);
  dc->SelectObject(old);
}

// ---------------------------------------------------------------- mouse

CWVCellData* CWMDateCtrl::CellAt(CPoint point) const {
  for (auto& cell : m_cells)
    if (cell->m_rect.PtInRect(point)) return cell.get();
  return nullptr;
}

// Drops the selection and highlights in all cells, then selects the cell under the point; a point
// outside the cells leaves nothing selected. The left button passes `notify` as true, while the
// right button selects silently and reports on release.
CWVCellData* CWMDateCtrl::Press(CPoint point, bool notify) {
  for (auto& cell : m_cells) {
    for (auto& item : cell->m_items) item->m_bHighlighted = 0;
    cell->m_bSelected = 0;
    // A press on the more-mark speaks for that press only: a later plain
    // click in the same day must not arrive as a double click.
    cell->m_bMoreHit = 0;
  }
  m_pSelectedCell = nullptr;
  CWVCellData* cell = CellAt(point);
  if (cell) {
    m_pSelectedCell = cell;
    cell->m_bSelected = 1;
    // The owner answers before this returns, and a SetDate call in its answer resets
    // m_pSelectedCell. The local `cell` stays valid all the same. HitTest has not run yet, so the
    // item sent here need not be the one under the mouse.
    if (notify) Notify(WMDN_SELCHANGE, point);
    if (cell->m_moreRect.PtInRect(point)) {
      cell->m_bMoreHit = 1;
    } else {
      cell->m_bMoreHit = 0;
      if (cell->HitTest(point.x, point.y)) {
        cell->m_pCurrent->m_bHighlighted = 1;
        if (notify) Notify(NM_CLICK, point);
      }
    }
  }
  Invalidate(TRUE);
  return cell;
}

void CWMDateCtrl::Notify(int code, CPoint point) {
  if (!GetSafeHwnd()) return;
  CWnd* owner = GetOwner();
  if (!owner || !owner->GetSafeHwnd()) return;
  // Lives on the stack and is sent synchronously, so the owner must copy what it wants to keep.
  // Without a selected cell, the cell, item and id go out as zero.
  WMDATECTRL_NOTIFY n{};
  n.hdr.hwndFrom = GetSafeHwnd();
  n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  n.hdr.code = static_cast<UINT>(code);
  n.x = point.x;
  n.y = point.y;
  if (m_pSelectedCell) {
    n.cell = m_pSelectedCell;
    n.item = m_pSelectedCell->m_pCurrent;
    n.moreHit = m_pSelectedCell->m_bMoreHit;
    n.itemId = n.item ? n.item->m_nId : 0;
    // While the more-mark flag is set, the code goes out as NM_DBLCLK whatever the caller passed.
    // Press clears the flag before its own notices, so those keep their codes.
    if (m_pSelectedCell->m_bMoreHit) n.hdr.code = static_cast<UINT>(NM_DBLCLK);
  }
  owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(n.hdr.idFrom), reinterpret_cast<LPARAM>(&n));
}

void CWMDateCtrl::OnLButtonDown(UINT, CPoint point) {
  Press(point, true);
  Default();
}

void CWMDateCtrl::OnLButtonUp(UINT, CPoint) { Default(); }

void CWMDateCtrl::OnLButtonDblClk(UINT, CPoint point) {
  if (CWVCellData* cell = CellAt(point)) {
    // The press before it chose this cell, but the window answers that
    // press by setting the grid's date again, which forgets the choice.
    m_pSelectedCell = cell;
    // Looked up again because a repaint since the press may have moved m_pCurrent to the cell's
    // last item.
    cell->HitTest(point.x, point.y);
    Notify(NM_DBLCLK, point);
  }
  Invalidate(TRUE);
  Default();
}

void CWMDateCtrl::OnRButtonDown(UINT, CPoint point) {
  Press(point, false);
  Default();
}

void CWMDateCtrl::OnRButtonUp(UINT, CPoint point) {
  // The point is where the button came up, but the cell sent is the one the press selected; a
  // release outside the cells sends nothing.
  if (CellAt(point)) Notify(NM_RCLICK, point);
  Default();
}
