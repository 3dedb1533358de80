#pragma once
// The four views of the calendar window: the month and week grids
// (GridViews.h) and the day and every-entry lists, each showing the shown
// store's entries for its span. They keep a copy of the entries they were
// last given.
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"

// What the calendar window asks of every view.
class CCalView {
 public:
  virtual ~CCalView() = default;
  virtual CWnd& Wnd() = 0;
  // Made as a visible child of `parent` on `rect` with `id`.
  virtual BOOL CreateView(CWnd* parent, const RECT& rect, UINT id) = 0;
  virtual void OnInitialUpdate() = 0;
  // The date the view's span is around, yyyymmdd.
  virtual void SetDate(int yyyymmdd) { m_nDate = yyyymmdd; }
  int Date() const { return m_nDate; }
  virtual void ShowEntries(const std::vector<_MEC_CALENDAR>& entries) = 0;
  void StoreEntries(const std::vector<_MEC_CALENDAR>& entries) { m_entries = entries; }
  const std::vector<_MEC_CALENDAR>& Entries() const { return m_entries; }
  // The CalendarIndex of the selected entry; -1 with none.
  virtual int SelectedEntryId() const = 0;
  // Empties the view (the window does so when the phone goes).
  virtual void ClearRows() = 0;
  // The view's summary text (day and list views).
  void SetDetailText(const CString& text) { m_strDetail = text; }
  const CString& DetailText() const { return m_strDetail; }

 protected:
  int m_nDate = 0;

 private:
  std::vector<_MEC_CALENDAR> m_entries;
  CString m_strDetail;
};

// A view of report-list rows.
class CUICalView : public CListCtrl, public CCalView {
 public:
  CWnd& Wnd() override { return *this; }
  BOOL CreateView(CWnd* parent, const RECT& rect, UINT id) override;
  void OnInitialUpdate() override;
  // The rows: the entries of `entries` within the view's span.
  void ShowEntries(const std::vector<_MEC_CALENDAR>& entries) override;
  int SelectedEntryId() const override;
  void ClearRows() override {
    if (GetSafeHwnd()) DeleteAllItems();
    m_rowIds.clear();
  }

 protected:
  // Whether an entry starting on `date` lies in the view's span.
  virtual bool InSpan(int date) const = 0;

 private:
  std::vector<int> m_rowIds;
};

class CUICalDayView : public CUICalView {
 protected:
  bool InSpan(int date) const override { return date == m_nDate; }
};
class CUICalAllView : public CUICalView {
 protected:
  bool InSpan(int) const override { return true; }
};
