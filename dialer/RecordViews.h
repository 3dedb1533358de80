#pragma once
// The four record views of the traffic statistics window, form views made by
// their run-time class: all connections (or those of a range of days) with
// their totals, and the totals per day, per week and per month. Each shows
// one sortable list and saves its selected rows as text. They read and
// delete through the process's dial-up link (dialer::ProcessLink()).
#include <cstdint>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "dialer/DialLink.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/SortListCtrl.h"
#include "ui/toolkit/TransparentButtons.h"

namespace dialer {

class DialLink;

// The kinds of ShowRecordView, and the views' templates.
enum RecordKind : int { RECORDS_ALL = 0, RECORDS_DAY = 1, RECORDS_WEEK = 2, RECORDS_MONTH = 3 };
constexpr UINT IDD_ALL_RECORDS = 101;
constexpr UINT IDD_DAY_RECORDS = 137;
constexpr UINT IDD_MONTH_RECORDS = 138;
constexpr UINT IDD_WEEK_RECORDS = 139;
constexpr int IDC_RECORD_SAVE = 1061;

// Registers the four views' templates (once).
void RegisterRecordViewTemplates();

// The rows a record list shows (an owner-data list: thousands of records
// cost the list no copy per row): each row's texts and the index of the
// record it shows (0 for the totals rows).
class RecordRows final : public IListRowSource {
 public:
  void Clear();
  void Add(std::vector<std::u16string> texts, UINT index);
  int Size() const { return static_cast<int>(m_texts.size()); }
  UINT IndexOf(int row) const;
  CString GetRowText(int row, int column) override;
  int GetRowImage(int) override { return -1; }

 private:
  std::vector<std::vector<std::u16string>> m_texts;
  std::vector<UINT> m_indexes;
};

}  // namespace dialer

// What the four views share: the list, the save button, the text formats
// of the current settings, and the keys Ctrl+A and Ctrl+Shift+S.
class CUIConnRecordView : public CFormView, public CCommonManager {
  DECLARE_DYNAMIC(CUIConnRecordView)
 public:
  explicit CUIConnRecordView(UINT templateId);

  // Reads the view's records again.
  virtual void Reload() = 0;
  // Button 1061 follows the selection.
  void UpdateSaveButton();
  void OnSaveAs();
  void SelectAllRows(bool select);
  CSortListCtrl& List() { return m_list; }
  // The boxes of the view's commands (tests hand it theirs).
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }

  // The record index of the list's row `item`.
  UINT RecordIndex(int item) const;

  CSortListCtrl m_list;
  CButtonST m_btSave;

 protected:
  BOOL PreTranslateMessage(MSG* msg) override;
  // The statistics window's background under the view: a value label that
  // changes leaves nothing of its earlier text.
  BOOL OnEraseBkgnd(CDC* dc);
  // After Ctrl+A.
  virtual void OnAllSelected() { UpdateSaveButton(); }
  // Empties the list; rows added after it show with ShowRows.
  void ClearRows();
  // One row of texts with the index of its record.
  void AddRecordRow(std::vector<std::u16string> texts, UINT index);
  void ShowRows();
  void InitList(LPCWSTR headingsKey);
  bool NeverKb() const;
  bool DayFirst() const;
  // The process's dial-up link (its record store); null without one.
  dialer::DialLink* Link() const;
  DECLARE_MESSAGE_MAP()

 private:
  dialer::RecordRows m_rows;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};

// A list of totals per day, week or month.
class CUIConnSummaryView : public CUIConnRecordView {
  DECLARE_DYNAMIC(CUIConnSummaryView)
 public:
  CUIConnSummaryView(UINT templateId, int listId, LPCWSTR listKey, LPCWSTR headingsKey);
  void OnInitialUpdate() override;
  void Reload() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  virtual dialer::RecordPeriod Kind() const = 0;
  // The first column: the day, the week or the month.
  virtual std::u16string Period(const _MEC_CALL_ENTRY& entry, bool dayFirst) = 0;

 private:
  int m_listId;
  LPCWSTR m_listKey;
  LPCWSTR m_headingsKey;
};

class CUIConnDayRecordView : public CUIConnSummaryView {
  DECLARE_DYNCREATE(CUIConnDayRecordView)
 public:
  CUIConnDayRecordView();

 protected:
  dialer::RecordPeriod Kind() const override;
  std::u16string Period(const _MEC_CALL_ENTRY& entry, bool dayFirst) override;
};

class CUIConnWeekRecordView : public CUIConnSummaryView {
  DECLARE_DYNCREATE(CUIConnWeekRecordView)
 public:
  CUIConnWeekRecordView();

 protected:
  dialer::RecordPeriod Kind() const override;
  std::u16string Period(const _MEC_CALL_ENTRY& entry, bool dayFirst) override;
};

class CUIConnMonthRecordView : public CUIConnSummaryView {
  DECLARE_DYNCREATE(CUIConnMonthRecordView)
 public:
  CUIConnMonthRecordView();

 protected:
  dialer::RecordPeriod Kind() const override;
  std::u16string Period(const _MEC_CALL_ENTRY& entry, bool dayFirst) override;
};

// Every connection of the current user, or those that started within a
// range of days, with the totals of the same choice; delete, clear, select
// and save.
class CUIConnAllRecordView : public CUIConnRecordView {
  DECLARE_DYNCREATE(CUIConnAllRecordView)
 public:
  CUIConnAllRecordView();
  ~CUIConnAllRecordView() override;

  void OnInitialUpdate() override;
  // All records, or the range when the box is not ticked.
  void Reload() override;
  void LoadAllRecords();
  void LoadRangeRecords();
  void UpdateButtons();
  void UpdateTotals();
  void OnDelete();
  void OnClear();
  void OnSelectAll() { SelectAllRows(true); }
  void OnSelectNone() { SelectAllRows(false); }
  void OnAllBox();
  // The context menu of the list, enabled by the rows and the selection; the
  // caller destroys it.
  HMENU BuildContextMenu();
  bool AllRecordsShown() const;

  CDateTimeCtrl m_firstPicker, m_lastPicker;
  CTransparentBT m_chkAll;
  CButtonST m_btDelete, m_btClear;
  CColorStatic m_labels[8];
  CColorStatic m_stTime, m_stCount, m_stData, m_stSent, m_stReceived;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnAllSelected() override { UpdateButtons(); }
  DECLARE_MESSAGE_MAP()

 private:
  void OnFirstDayChanged();
  void OnLastDayChanged();
  void OnListRightClick();
  void AddRecord(const _MEC_CALL_ENTRY& entry, bool neverKb, bool dayFirst);
  // Every record, or those that started within the chosen days.
  void LoadRecords(bool chosenDays);
  // The two bounds of the range: the first day at 00:00:00, the last at 23:59:59.
  void RangeBounds(SYSTEMTIME& first, SYSTEMTIME& last) const;
  void ReloadByMode();
  SYSTEMTIME m_acceptedFirst{}, m_acceptedLast{};
};
