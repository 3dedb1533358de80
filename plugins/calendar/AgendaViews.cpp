#include "plugins/calendar/AgendaViews.h"

#include "platform/controls/commctrl.h"
#include "plugins/calendar/CalendarModel.h"

namespace {

CString TimeText(int hhmm) {
  CString digits;
  digits.Format(u"%d", hhmm);
  WCHAR out[8] = {};
  calendar::FormatTimeText(digits.GetString(), out);
  return CString(out);
}

}  // namespace

BOOL CUICalView::CreateView(CWnd* parent, const RECT& rect, UINT id) {
  return Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, rect, parent, id);
}

void CUICalView::OnInitialUpdate() {
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  InsertColumn(0, u"Date", LVCFMT_LEFT, 100);
  InsertColumn(1, u"Time", LVCFMT_LEFT, 70);
  InsertColumn(2, u"Subject", LVCFMT_LEFT, 300);
  InsertColumn(3, u"Place", LVCFMT_LEFT, 180);
}

void CUICalView::ShowEntries(const std::vector<_MEC_CALENDAR>& entries) {
  ClearRows();
  if (!GetSafeHwnd()) return;
  int row = 0;
  for (const _MEC_CALENDAR& e : entries) {
    if (!InSpan(e.StartDate)) continue;
    CString date;
    date.Format(u"%d", e.StartDate);
    WCHAR dateText[16] = {};
    calendar::FormatDateText(date.GetString(), dateText);
    InsertItem(row, dateText);
    SetItemText(row, 1, e.AllDay ? CString(u"") : TimeText(e.StartTime));
    SetItemText(row, 2, CString(e.Subject));
    SetItemText(row, 3, CString(e.Local));
    m_rowIds.push_back(static_cast<int>(e.CalendarIndex));
    ++row;
  }
}

int CUICalView::SelectedEntryId() const {
  if (!GetSafeHwnd()) return -1;
  const int row = GetNextItem(-1, LVNI_SELECTED);
  return row >= 0 && static_cast<size_t>(row) < m_rowIds.size() ? m_rowIds[static_cast<size_t>(row)] : -1;
}
