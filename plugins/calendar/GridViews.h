#pragma once
// The month and week views of the calendar window: each holds one date grid
// (DateGrid.h) over the view area, turns the shown store's entries into
// grid items and the grid's clicks into messages to the calendar window:
// select a day (1709), select an entry (1707), edit an entry (1706), make
// a new entry on a day (1705). The window is found by its title each time;
// without it a click changes only the view.
#include "plugins/calendar/AgendaViews.h"
#include "plugins/calendar/DateGrid.h"
#include "ui/toolkit/CommonManager.h"

class CUICalGridView : public CWnd, public CCalView, public CCommonManager {
 public:
  CWnd& Wnd() override { return *this; }
  BOOL CreateView(CWnd* parent, const RECT& rect, UINT id) override;
  void OnInitialUpdate() override;
  // The grid shows the month or week of `yyyymmdd`.
  void SetDate(int yyyymmdd) override;
  // Every entry becomes an item of its day; the selection goes.
  void ShowEntries(const std::vector<_MEC_CALENDAR>& entries) override;
  // The grid's selected item, -1 with none.
  int SelectedEntryId() const { return m_nSelectedId; }
  std::optional<uint32_t> SelectedEntry() const override {
    return m_nSelectedId < 0 ? std::nullopt : std::optional<uint32_t>(static_cast<uint32_t>(m_nSelectedId));
  }
  void SetSelectedEntryId(int id) { m_nSelectedId = id; }
  // Removes the grid's entries (the window does so when the phone goes).
  void ClearGrid();
  void ClearRows() override { ClearGrid(); }
  CWMDateCtrl& Grid() { return m_grid; }

 protected:
  CUICalGridView(int mode, int gridId, const char16_t* skinKey, bool dateClearsSelection)
      : m_nMode(mode), m_nGridId(gridId), m_skinKey(skinKey), m_bDateClearsSelection(dateClearsSelection) {}
  void OnDaySelected(UINT id, NMHDR* header, LRESULT* result);
  void OnGridClick(UINT id, NMHDR* header, LRESULT* result);
  void OnGridDblClk(UINT id, NMHDR* header, LRESULT* result);
  void PostToWindow(UINT message, WPARAM wParam);
  DECLARE_MESSAGE_MAP()

  CWMDateCtrl m_grid;
  int m_nSelectedId = -1;
  const int m_nMode;
  const int m_nGridId;
  const char16_t* const m_skinKey;
  const bool m_bDateClearsSelection;
};

class CUICalMonthView : public CUICalGridView {
 public:
  CUICalMonthView() : CUICalGridView(calendar::kMonthGridMode, 1107, u"UI_CAL_MONTH_MONTHVIEW", true) {}
};

class CUICalWeekView : public CUICalGridView {
 public:
  CUICalWeekView() : CUICalGridView(calendar::kWeekLayoutMode, 1108, u"UI_CAL_WEEK_WEEKVIEW", false) {}
};
