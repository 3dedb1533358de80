/*
 * Fills a date grid from calendar entries and passes its clicks on as posted messages.
 * OnInitialUpdate or SetDate first puts the grid on a date; ShowEntries then reads the range of
 * days back from the grid's cells, so it depends on that step. The click handlers share
 * m_nSelectedId and m_nDate: they update these before posting, because the window handles a posted
 * message later and may ask the view then.
 */
#include "plugins/calendar/GridViews.h"

#include "platform/core/sync.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarModel.h"
#include "ui/toolkit/OwnWindows.h"

using namespace calendar;

namespace {

// Splits the number by decimal places: 20230229 gives 2023, 2 and 29, which fails because that
// February has 28 days. A date of 0 fails too.
bool ValidDate(int yyyymmdd) {
  using namespace std::chrono;
  return year_month_day{year{yyyymmdd / 10000}, month{static_cast<unsigned>(yyyymmdd / 100 % 100)},
                        day{static_cast<unsigned>(yyyymmdd % 100)}}
      .ok();
}

// Hours and minutes wrap to stay in range without moving the date: 2400 becomes 0:00 of the same
// date, 1875 becomes 18:15.
GridTime TimeOf(int date, int hhmm) {
  GridTime t = GridTimeOf(date, 0);
  t.hour = hhmm / 100 % 24;
  t.minute = hhmm % 100 % 60;
  return t;
}

// The language of the settings names the grid's days and months.
DayNames GridDayNames() {
  const int place = GetLanguageIndex();
  return DayNamesOf(place, LanguageLocale(place));
}

}  // namespace

// The range must cover the grid ids the derived views pass to the constructor; a grid with an id
// outside it would have its clicks ignored.
BEGIN_MESSAGE_MAP(CUICalGridView, CWnd)
ON_NOTIFY_RANGE(static_cast<UINT>(WMDN_SELCHANGE), 1107, 1108, &CUICalGridView::OnDaySelected)
ON_NOTIFY_RANGE(NM_CLICK, 1107, 1108, &CUICalGridView::OnGridClick)
ON_NOTIFY_RANGE(NM_DBLCLK, 1107, 1108, &CUICalGridView::OnGridDblClk)
END_MESSAGE_MAP()

BOOL CUICalGridView::CreateView(CWnd* parent, const RECT& rect, UINT id) {
  if (!Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parent, id)) return FALSE;
  // The grid is a child of this view, so its area starts at 0,0 and keeps only the size of `rect`.
  const CRect area(0, 0, rect.right - rect.left, rect.bottom - rect.top);
  return m_grid.Create(u"DBSWMDateCtrl", u"", WS_CHILD | WS_VISIBLE, area, this, static_cast<UINT>(m_nGridId));
}

void CUICalGridView::OnInitialUpdate() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  m_nDate = now.wYear * 10000 + now.wMonth * 100 + now.wDay;
  m_grid.SetDate(DayOf(m_nDate), 0, m_nMode, GridDayNames());
  LoadCtrlProperty(&m_grid, u"CWMDateCtrl", u"UI_CALENDAR_SECTION", m_skinKey);
}

// An impossible date is still stored in m_nDate, but the grid stays on the days it showed before.
void CUICalGridView::SetDate(int yyyymmdd) {
  m_nDate = yyyymmdd;
  if (m_bDateClearsSelection) m_nSelectedId = -1;
  if (ValidDate(yyyymmdd)) m_grid.SetDate(DayOf(yyyymmdd), 0, m_nMode, GridDayNames());
}

void CUICalGridView::ShowEntries(const std::vector<_MEC_CALENDAR>& entries) {
  m_nSelectedId = -1;
  m_grid.RemoveAllEntries();
  // The grid's 42 days: a repeating entry is drawn on each of them it
  // repeats on, each time as long as the entry itself.
  const int first = YyyymmddOf(m_grid.Cell(1)->m_date);
  const int last = YyyymmddOf(m_grid.Cell(calendar::kGridCells)->m_date);
  for (const _MEC_CALENDAR& e : entries) {
    // A date no calendar has cannot lie among the grid's days.
    if (!ValidDate(e.StartDate)) continue;
    const GridTime start = TimeOf(e.StartDate, e.StartTime);
    const GridTime end = ValidDate(e.EndDate) ? TimeOf(e.EndDate, e.EndTime) : start;
    // Whole days from start to end: an entry from the 10th to the 12th has length 2, so its repeat
    // on the 17th ends on the 19th. An invalid end date gives 0.
    const auto length = end.day - start.day;
    for (int day : StartDaysBetween(e, first, last)) {
      GridTime from = start, to = end;
      from.day = DayOf(day);
      to.day = from.day + length;
      m_grid.AddEntry(from, to, CString(e.Subject), 1, static_cast<int>(e.CalendarIndex));
    }
  }
}

void CUICalGridView::ClearGrid() { m_grid.RemoveAllEntries(); }

void CUICalGridView::PostToWindow(UINT message, WPARAM wParam) {
  if (HWND window = toolkit::FindOwnWindow(GetString(u"CAL_MAIN_CALENDAR"))) ::PostMessageW(window, message, wParam, 0);
}

void CUICalGridView::OnDaySelected(UINT, NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* n = reinterpret_cast<const WMDATECTRL_NOTIFY*>(header);
  // Without a cell the earlier date stays, yet the selection is still dropped and both messages go
  // out.
  if (n->cell) m_nDate = YyyymmddOf(n->cell->m_date);
  m_nSelectedId = -1;
  PostToWindow(kMsgViewDateChanged, 0);
  PostToWindow(kMsgSelectionChanged, 0);
}

void CUICalGridView::OnGridClick(UINT, NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* n = reinterpret_cast<const WMDATECTRL_NOTIFY*>(header);
  m_nSelectedId = n->item ? n->itemId : -1;
  PostToWindow(kMsgSelectionChanged, n->item ? 1 : 0);
}

void CUICalGridView::OnGridDblClk(UINT, NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* n = reinterpret_cast<const WMDATECTRL_NOTIFY*>(header);
  if (!n->cell) return;
  // The old selection goes first, so a double click on an empty day leaves none behind when a new
  // entry is requested.
  m_nSelectedId = -1;
  PostToWindow(kMsgSelectionChanged, 0);
  if (n->item) {
    m_nSelectedId = n->itemId;
    PostToWindow(kMsgEditSelected, 0);
  } else {
    PostToWindow(kMsgNewOnDate, static_cast<WPARAM>(YyyymmddOf(n->cell->m_date)));
  }
}
