#pragma once
// CHistoryPaneDlg: the call-log window, a modeless skinned dialog with the
// tree of call kinds and their counts on the left, the calls of the chosen
// kind in a sortable list, the three total durations under it and a row of
// command buttons. The plug-in object creates it hidden; the main program
// shows it and sends it its activation message.
//
// What the window holds and decides is its model (CallLogModel.h), the
// phone's call log is read by its load job (CallLogLoad.h: a thread of its
// own), and the device layer is reached through the model and the job only
// (the model asks the device adapter, CallLogDevice.h); a delete that may
// take long runs as a job while the window paints. Controls are touched on
// the window's thread only.
#include <atomic>
#include <memory>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/calllog/CallLogLoad.h"
#include "plugins/calllog/CallLogModel.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/SortListCtrl.h"

namespace calllog {

// The rows the list shows (an owner-data list): copies of the store's rows
// of the last fill and their duration texts.
class ShownRows final : public IListRowSource {
 public:
  void Set(std::vector<CallLogRow> rows, const RowTexts& texts);
  void Clear() { m_rows.clear(); m_durations.clear(); }
  int Size() const { return static_cast<int>(m_rows.size()); }
  const CallLogRow* At(int row) const;
  CString GetRowText(int row, int column) override;
  int GetRowImage(int) override { return -1; }

 private:
  std::vector<CallLogRow> m_rows;
  std::vector<std::u16string> m_durations;
};

}  // namespace calllog

// The kind tree: it keeps where the last press landed, which the window's
// click handling hit-tests.
class CKindTreeCtrl : public CTreeCtrl {
 public:
  CPoint m_ptLastPress{-1, -1};

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CHistoryPaneDlg : public CDialog, public CCommonManager {
 public:
  CHistoryPaneDlg();
  ~CHistoryPaneDlg() override;

  // Registers the template (once per process) and creates the window
  // hidden, without parent; FALSE when it could not be made.
  BOOL CreateHidden();
  // The host's question before it activates the window, asked again while
  // its wait window is up: 1 while a first load is due or runs.
  int NeedsLoad();

  void ApplySkin();
  void ApplyTexts();
  void InitListHeader();
  void InitTreeImages();
  void InsertRoot();
  // Frees the list rows and the tree back to the root with the count 0.
  void ClearAll();
  void ShowTotals(HTREEITEM node);
  // The list of `kind` from the row store.
  void FillList(int kind);
  void FreeListRows();
  // Counts of the root and every kind node from the device.
  void RefreshCounts();
  void StartLoadThread(bool waitComing, HWND waitWindow = nullptr);
  // Stops a running load and waits for it; what it read is dropped.
  void StopLoadThread();
  // Starts a load and waits in the progress window until it ends.
  virtual void LoadWithProgress();
  // The kind of a node (0 for the root), -1 for none.
  int KindOf(HTREEITEM node) const;

  // --- list actions and exports
  calllog::ListState ListStateNow();
  // The row copies of the selected list items, in list order.
  std::vector<calllog::CallLogRow> SelectedRows();
  // The export button's drop-down menu, greyed while the list is empty.
  void BuildExportMenu();
  // The context menu for a right click that hit an item or not.
  HMENU BuildContextMenu(bool itemHit);
  // The list's column titles as the header shows them.
  std::vector<std::u16string> ColumnTitles();
  // 1 when the file was written.
  int ExportText();
  int ExportExcel();
  // The window's boxes: its NoticeBoxes unless a test handed it notices of
  // its own.
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }
  // A notice or question without a title (style 1: OK; 2: OK and Cancel;
  // answers 1 or 2). Seams to the user: the save dialog (empty: cancelled)
  // and the tracking of a context menu.
  int Notice(const CString& text, int style);
  virtual CString AskSavePath(bool sheet);
  virtual void TrackMenu(HMENU popup, POINT screen);

  // State the host, the load and the tests read.
  int ConnectionState() const { return m_nConnectionState.load(); }
  bool Loaded() const { return m_bLoaded.load(); }
  bool FirstLoadPending() const { return m_bFirstLoadPending.load(); }
  bool LoadRunning() const { return m_load.Running(); }
  bool LoadCancelAsked() const { return m_load.CancelAsked(); }
  CKindTreeCtrl& Tree() { return m_tree; }
  CSortListCtrl& List() { return m_list; }
  calllog::CallLogModel& Model() { return m_model; }
  HTREEITEM Root() const { return m_hRoot; }
  CString TotalText(int which) const;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}

  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual LRESULT OnNcHitTest(CPoint point);
  virtual void OnMinimise();
  virtual void OnCloseButton();
  virtual void OnRefresh();
  virtual void OnTreeClick(NMHDR* header, LRESULT* result);
  virtual LRESULT OnPluginShow(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnContactsUpdated(WPARAM wParam, LPARAM lParam);
  LRESULT OnLoadFinished(WPARAM wParam, LPARAM lParam);
  virtual void OnListClick(NMHDR* header, LRESULT* result);
  virtual void OnListRightClick(NMHDR* header, LRESULT* result);

 public:
  virtual void OnDelete();
  virtual void OnDeleteAll();
  virtual void OnAddContact();
  virtual void OnSelectAll();
  virtual void OnDeselectAll();
  virtual void OnExportTextCommand();
  virtual void OnExportExcelCommand();

 protected:
  DECLARE_MESSAGE_MAP()

 public:
  CButtonST m_btLogo, m_btMinimise, m_btClose, m_btLoad, m_btAdd, m_btDelete, m_btExport, m_btOrnament;
  CColorStatic m_labels[12];
  CSortListCtrl m_list;
  CKindTreeCtrl m_tree;
  CImageList m_treeImages;
  int m_nImages[5] = {};
  HTREEITEM m_hRoot = nullptr;
  // The kind of each node with its last count; the root has none until a
  // load succeeds.
  struct KindRecord {
    int Type = 0;
    int Count = 0;
  };
  std::vector<std::pair<HTREEITEM, KindRecord>> m_kinds;
  std::atomic<int> m_nConnectionState{0};
  std::atomic<bool> m_bShown{false};
  std::atomic<bool> m_bLoadFinished{true};
  std::atomic<bool> m_bFirstLoadPending{true};
  std::atomic<bool> m_bLoaded{false};
  std::atomic<int> m_nAutoLoad{1};
  CDialog* m_pProgress = nullptr;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
  HMENU m_hExportMenu = nullptr;

 private:
  KindRecord* RecordOf(HTREEITEM node);
  CString NodeText(int kind, int count);
  void TakeLoadResult(bool fromFinish);
  void SetTotals(const calllog::Totals& totals);
  // The node labels' images and texts of the language at the last fill.
  calllog::RowTexts m_rowTexts;
  calllog::CallLogModel m_model;
  calllog::ShownRows m_shown;
  calllog::CallLogLoad m_load{m_model};
  // A command's phone calls that may take long (a delete of many, a delete-all).
  toolkit::Job m_phoneJob;
};
