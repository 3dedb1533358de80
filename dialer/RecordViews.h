#pragma once
// The four record views of the traffic statistics window, form views made by
// their run-time class: all connections (or those of a range of days) with
// their totals, and the totals per day, per week and per month. Each shows
// one sortable list and saves its selected rows as text. What they read,
// total and delete is the records model's (RecordsModel.h) over the
// process's dial-up link.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "device/types/MecRecords.h"
#include "dialer/DialLink.h"
#include "dialer/RecordsModel.h"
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

// One row of a record list, kept as the record's numbers: its texts are
// made when the list asks for them (it draws a page of rows, a sort or an
// export reads a column), so years of records cost a view no text per row.
struct RecordRow {
  UINT index = 0;  // the record's (0 for a total)
  uint32_t seconds = 0, sent = 0, received = 0;
  _MEC_DATE_TIME time{};  // the start, or the total's day or month
  uint32_t label = 0;     // the name or the week text, by its place in the rows' labels
};

// How a view writes its rows' texts.
class RecordRowFormat {
 public:
  // The text of `column`; "" past the view's columns.
  virtual std::u16string RowText(const RecordRow& row, const std::u16string& label, int column) const = 0;

 protected:
  ~RecordRowFormat() = default;
};

// The rows a record list shows (an owner-data list: thousands of records
// cost the list no copy per row).
class RecordRows final : public IListRowSource {
 public:
  explicit RecordRows(const RecordRowFormat& format) : m_format(format) {}
  void Clear();
  // One row; its label (a connection's name, a week) is kept once for every
  // row that carries it.
  void Add(RecordRow row, std::u16string_view label = {});
  int Size() const { return static_cast<int>(m_rows.size()); }
  UINT IndexOf(int row) const;
  std::u16string Text(int row, int column) const;
  CString GetRowText(int row, int column) override;
  int GetRowImage(int) override { return -1; }

 private:
  const RecordRowFormat& m_format;
  std::vector<RecordRow> m_rows;
  std::vector<std::u16string> m_labels;
  std::unordered_map<std::u16string, uint32_t> m_labelIds;
};

}  // namespace dialer

// What the four views share: the list, the save button, the text formats
// of the current settings, and the keys Ctrl+A and Ctrl+Shift+S.
class CUIConnRecordView : public CFormView, public CCommonManager, protected dialer::RecordRowFormat {
  DECLARE_DYNAMIC(CUIConnRecordView)
 public:
  explicit CUIConnRecordView(UINT templateId);

  // Reads the view's records again.
  virtual void Reload() = 0;
  // The view's first update leaves its list empty: it is made hidden and
  // read when shown (every show reads anew).
  void ReadWhenShown() { m_readAtFirstUpdate = false; }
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
  // Empties the list and takes the settings the rows' texts follow; rows
  // added after it show with ShowRows.
  void ClearRows();
  void AddRecordRow(const dialer::RecordRow& row, std::u16string_view label = {});
  int RowCount() const { return m_rows.Size(); }
  void ShowRows();
  // The sizes and dates as the settings were at the last ClearRows.
  bool m_neverKb = false, m_dayFirst = false;
  bool m_readAtFirstUpdate = true;
  void InitList(LPCWSTR headingsKey);
  bool NeverKb() const;
  bool DayFirst() const;
  // The records of the process's dial-up link (none without one).
  dialer::RecordsModel Records() const;
  DECLARE_MESSAGE_MAP()

 private:
  dialer::RecordRows m_rows{*this};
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
  // The label a total's row keeps (the week's text), "" for none.
  virtual std::u16string Label(const _MEC_CALL_ENTRY&, bool) const { return {}; }
  // The first column: the day, the week or the month.
  virtual std::u16string Period(const dialer::RecordRow& row, const std::u16string& label, bool dayFirst) const = 0;
  std::u16string RowText(const dialer::RecordRow& row, const std::u16string& label, int column) const override;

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
  std::u16string Period(const dialer::RecordRow& row, const std::u16string& label, bool dayFirst) const override;
};

class CUIConnWeekRecordView : public CUIConnSummaryView {
  DECLARE_DYNCREATE(CUIConnWeekRecordView)
 public:
  CUIConnWeekRecordView();

 protected:
  dialer::RecordPeriod Kind() const override;
  std::u16string Label(const _MEC_CALL_ENTRY& entry, bool dayFirst) const override;
  std::u16string Period(const dialer::RecordRow& row, const std::u16string& label, bool dayFirst) const override;
};

class CUIConnMonthRecordView : public CUIConnSummaryView {
  DECLARE_DYNCREATE(CUIConnMonthRecordView)
 public:
  CUIConnMonthRecordView();

 protected:
  dialer::RecordPeriod Kind() const override;
  std::u16string Period(const dialer::RecordRow& row, const std::u16string& label, bool dayFirst) const override;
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
  std::u16string RowText(const dialer::RecordRow& row, const std::u16string& label, int column) const override;
  // Every record, or those that started within the chosen days.
  void LoadRecords(bool chosenDays);
  // The days the two pickers choose.
  dialer::DayRange ChosenDays() const;
  void ReloadByMode();
  SYSTEMTIME m_acceptedFirst{}, m_acceptedLast{};
};
