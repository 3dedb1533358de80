#pragma once
// The four views of the calendar window. Each is a list of the shown
// store's entries for its span: the month, the week or the day of its date,
// or every entry. They keep a copy of the entries they were last given.
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"

class CUICalView : public CListCtrl {
 public:
  // Made as a visible child of `parent` on `rect` with `id`.
  BOOL CreateView(CWnd* parent, const RECT& rect, UINT id);
  virtual void OnInitialUpdate();
  // The date the view's span is around, yyyymmdd.
  void SetDate(int yyyymmdd) { m_nDate = yyyymmdd; }
  int Date() const { return m_nDate; }
  // The rows: the entries of `entries` within the view's span.
  void ShowEntries(const std::vector<_MEC_CALENDAR>& entries);
  void StoreEntries(const std::vector<_MEC_CALENDAR>& entries) { m_entries = entries; }
  const std::vector<_MEC_CALENDAR>& Entries() const { return m_entries; }
  // The CalendarIndex of the selected row; -1 with none.
  int SelectedEntryId() const;
  // The view's summary text (day and list views).
  void SetDetailText(const CString& text) { m_strDetail = text; }
  const CString& DetailText() const { return m_strDetail; }
  void ClearRows() { if (GetSafeHwnd()) DeleteAllItems(); m_rowIds.clear(); }

 protected:
  // Whether an entry starting on `date` lies in the view's span.
  virtual bool InSpan(int date) const = 0;
  int m_nDate = 0;

 private:
  std::vector<_MEC_CALENDAR> m_entries;
  std::vector<int> m_rowIds;
  CString m_strDetail;
};

class CUICalMonthView : public CUICalView {
 protected:
  bool InSpan(int date) const override { return date / 100 == m_nDate / 100; }
};
class CUICalWeekView : public CUICalView {
 protected:
  bool InSpan(int date) const override;
};
class CUICalDayView : public CUICalView {
 protected:
  bool InSpan(int date) const override { return date == m_nDate; }
};
class CUICalAllView : public CUICalView {
 protected:
  bool InSpan(int) const override { return true; }
};
