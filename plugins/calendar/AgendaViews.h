#pragma once
// The four views of the calendar window: the month and week grids
// (GridViews.h) and the day and every-entry lists. Each keeps a copy of the
// entries it was last given.
#include <cstdint>
#include <optional>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/controls/afxctl.h"
#include "platform/controls/menu.h"
#include "platform/window/mfc.h"
#include "plugins/calendar/CalendarModel.h"
#include "plugins/calendar/NoticeHost.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/SortListCtrl.h"

// What a list view asks of the calendar window it sits in: the views know
// the window through this alone (the window implements it).
// Its boxes are the NoticeHost's.
class CCalViewOwner : public virtual calendar::NoticeHost {
 public:
  // An exchange command of the context menu.
  virtual void RunExchangeCommand(UINT command) = 0;
  // The window's command button `button` pressed (kIdEdit, kIdCopy, ...).
  virtual void PressButton(int button) = 0;
  // The detail box shows `text`.
  virtual void ShowDetail(const CString& text) = 0;
  // `selected` entry rows are selected: Delete, Copy and Cut follow whether
  // any is, Edit whether exactly one is.
  virtual void EntryRowsSelected(int selected) = 0;
  // The window's state over the stores: the context menu reads the
  // clipboard and the store shown of it, and a delete or clear goes through it.
  virtual calendar::CalendarModel& Model() = 0;
  // Deletes one entry on the window's phone job while the window waits
  // (its box painted), then takes it out of the model's copies.
  virtual _MEC_ERROR DeleteEntryOnJob(int location, uint32_t index) = 0;
  // The flag the store tree reads while rows are dragged out of a view.
  virtual int* DragFlag() = 0;
  // The stores' counts read anew, and the detail box back to the shown
  // store's summary.
  virtual void RefreshStoreCounts() = 0;
  virtual void ShowShownStoreSummary() = 0;

 protected:
  ~CCalViewOwner() = default;
};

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
  // The CalendarIndex of the one selected entry; none without exactly one.
  // An index is the store's own number, so no value of it means "none".
  virtual std::optional<uint32_t> SelectedEntry() const = 0;
  // Empties the view (the window does so when the phone goes).
  virtual void ClearRows() = 0;
  // The view's summary text (day and list views).
  virtual void SetDetailText(const CString& text) { m_strDetail = text; }
  const CString& DetailText() const { return m_strDetail; }

 protected:
  int m_nDate = 0;
  std::vector<_MEC_CALENDAR> m_entries;

 private:
  CString m_strDetail;
};

namespace calendar {
// The list views' context menu resource and its commands.
inline constexpr UINT kMenuListContext = 10009;
enum ListCommand : UINT {
  kCmdNew = 32804,
  kCmdEdit = 32805,
  kCmdDelete = 32806,
  kCmdCut = 32807,
  kCmdCopy = 32808,
  kCmdPaste = 32809,
  kCmdExportCsv = 32813,
  kCmdExportText = 32814,
  kCmdImportCsv = 32816,
  kCmdImportText = 32817,
  kCmdBackupPc = 32825,
  kCmdBackupPhone = 32826,
  kCmdBackupVcs = 32827,
  kCmdRestorePc = 32828,
  kCmdRestorePhone = 32829,
  kCmdRestoreVcs = 32830,
  kCmdExportOutlook = 32831,
  kCmdImportOutlook = 32832,
  kCmdSelectAll = 32834,
  kCmdDeselectAll = 32835,
  kCmdClear = 32836,
};
}  // namespace calendar

// A list view: one report row per entry, the detail text of the one
// selected entry, the context menu, and deletion of the selected entries or
// of the whole store. Commands that are the window's go to it.
class CUICalView : public CSortListCtrl, public CCalView, public CCommonManager {
 public:
  CUICalView();
  void SetMainWindow(CCalViewOwner* window) { m_pMain = window; }
  CWnd& Wnd() override { return *this; }
  BOOL CreateView(CWnd* parent, const RECT& rect, UINT id) override;
  void OnInitialUpdate() override;
  void ShowEntries(const std::vector<_MEC_CALENDAR>& entries) override { FillList(entries); }
  // Read from the rows as they are, so a selection made by keys counts too.
  std::optional<uint32_t> SelectedEntry() const override;
  void ClearRows() override;
  void SetDetailText(const CString& text) override;

  virtual void FillList(std::vector<_MEC_CALENDAR> entries);
  virtual void ApplyHeadingTexts();
  void LoadContextMenu();
  // Recounts the selection: the selected entry, the window's entry buttons
  // and the detail text.
  virtual void UpdateSelection();
  // Asks, then deletes the selected entries on their store one by one; true
  // when at least one went.
  bool DeleteSelected();
  // The menu's Delete and Clear; Edit opens the selected entry.
  void DeleteCommand();
  void ClearCommand();
  void EditCommand();
  // The context menu's state for the rows as they are now.
  calendar::MenuState MenuStateNow() const;
  CMenu& ContextMenu() { return m_menu; }
  // Whether `row` holds an entry (not an hour row of the day view).
  virtual bool IsEntryRow(int row) const;
  int EntryRowCount() const;
  int SelectedEntryRowCount() const;
  // The rows' selection, all at once (menu, Ctrl+A).
  void SelectAllRows(bool select);

 protected:
  virtual void SetupColumns();
  // The first column of an entry's texts (the day view's first is its hour).
  virtual int FirstTextColumn() const { return 0; }
  // Looks the entry up in the view's list and keeps its index and store.
  void LookUp(uint32_t index);

  void OnClick(NMHDR* header, LRESULT* result);
  void OnRClick(NMHDR* header, LRESULT* result);
  void OnDblClk(NMHDR* header, LRESULT* result);
  void OnBeginDrag(NMHDR* header, LRESULT* result);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

  CCalViewOwner* m_pMain = nullptr;
  _MEC_CALENDAR m_record{};
  int m_nStoreLocation = 2;
  CMenu m_menu;
};

class CUICalAllView : public CUICalView {};

// The day view: 24 hour rows, each followed by the entries starting in it.
class CUICalDayView : public CUICalView {
 public:
  void FillList(std::vector<_MEC_CALENDAR> entries) override;
  void ApplyHeadingTexts() override;
  bool IsEntryRow(int row) const override;

 protected:
  void SetupColumns() override;
  int FirstTextColumn() const override { return 1; }
};
