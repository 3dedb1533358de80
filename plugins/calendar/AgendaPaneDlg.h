#pragma once
// CAgendaPaneDlg: the calendar window, a modeless skinned dialog with the
// tree of the two stores (PC, phone) on the left, the date picker, four
// views (month, week, day, every entry) on the view area and a row of
// command buttons. The plug-in object creates it hidden; the main program
// shows it through its activation message.
//
// Its copies of the stores, the clipboard and the rules over them are its
// model's (CalendarModel.h), which reaches the device adapter; the window
// asks it and renders. Its controls are touched on its own thread only.
#include <memory>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/calendar/AgendaPaneNewDlg.h"
#include "plugins/calendar/AgendaViews.h"
#include "plugins/calendar/AppointmentExchange.h"
#include "plugins/calendar/CalendarBackup.h"
#include "plugins/calendar/CalendarFiles.h"
#include "plugins/calendar/CalendarLoad.h"
#include "plugins/calendar/GridViews.h"
#include "plugins/calendar/AgendaPaneProcess.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/DropTreeCtrl.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

namespace calendar {

struct SkinEntry {
  int id;
  const char16_t* className;
  const char16_t* key;
};
extern const SkinEntry kSkinEntries[27];

// The record each tree node carries.
struct CalTreeNode {
  int kind = 3;  // a store node, the only kind the tree holds
  int location = 0;
  CString text;
};

enum View { kViewMonth, kViewWeek, kViewDay, kViewAll, kViewCount };

// What started a phone load, which decides what its end does.
enum class LoadStart { None, Activation, Click, Refresh };

}  // namespace calendar

// The store tree: entries dragged out of the day and list views drop on it.
class CCalTreeCtrl : public CDropTreeCtrl {};


class CAgendaPaneDlg : public CDialog,
                       public CCommonManager,
                       public IDropTreeOwner,
                       public CCalViewOwner,
                       public calendar::ExchangeHost {
 public:
  CAgendaPaneDlg();
  ~CAgendaPaneDlg() override;

  BOOL CreateHidden();
  // The plug-in's Close: the editor goes and the nodes' records are freed.
  void ReleaseTreeData();
  int GetLoadState();

  void ApplySkin();
  void ApplyTexts();
  void RefreshStoreCounts() override;
  int GetPickerDate() const;
  // The copy of the store at `location` shown in `view`.
  void ShowStore(int location, int view);
  calendar::CalendarLoad& Load() { return m_load; }

  // IDropTreeOwner: rows dragged out of the day and list views carry the
  // clipboard; a store node that takes it pastes it there.
  bool IsDragging() const override { return m_bDragging != 0; }
  void EndDragging() override { m_bDragging = 0; }
  bool CanDropOnNode(HTREEITEM node) override;
  void DropOnNode(HTREEITEM node) override;
  // Makes the node's store the selected one.
  void SelectDropNode(HTREEITEM node);

  // Delete, copy, cut and paste between the stores.
  void OnDelete();
  void OnCopy();
  void OnCut();
  void OnPaste();
  // The backup, restore, export and import commands, by the list views'
  // command ids (the Export and Import menus' commands come as these too).
  // The exports collect the selection first.
  void RunExchangeCommand(UINT command) override;

  // The handles of the Export and Import buttons' menus now.
  HMENU ExportMenu() const { return m_hExportMenu; }
  HMENU ImportMenu() const { return m_hImportMenu; }

  // The selection to a CSV or text file, and entries from one into the
  // stores its lines name (CalendarFiles.h).
  calendar::CalendarFiles& Files() { return m_files; }

  // The XML and vCalendar backups and their restores (CalendarBackup.h).
  calendar::CalendarBackup& Backup() { return m_backup; }

  // The boxes (NoticeHost): the window's NoticeBoxes unless a test handed
  // it notices of its own, titled with the program's title.
  toolkit::Notices& Notices() override { return *m_pNotices; }
  CString NoticeTitle() override;
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }

  // The stores' copies, the clipboard, the store chosen, the link and the
  // counts (the list views and the exchange formats ask it too).
  calendar::CalendarModel& Model() override { return m_model; }

  // What the list views ask (CCalViewOwner).
  void PressButton(int button) override;
  void ShowDetail(const CString& text) override;
  void EntryRowsSelected(int selected) override;
  int* DragFlag() override { return &m_bDragging; }
  void ShowShownStoreSummary() override { ShowStoreSummary(m_nCurView); }

  // What the exchange formats ask (calendar::ExchangeHost).
  CWnd* DialogParent() override { return this; }
  toolkit::BatchJob& Batches() override { return m_batches; }
  void ShowShownStore() override { ShowStore(m_model.ShownLocation(), m_nCurView); }
  void ShowEveryEntry() override;
  void CollectForExport() override { m_model.CollectExports(SelectedIndexes()); }

  // State the host and the tests read.
  HTREEITEM PcNode() const { return m_hPcNode; }
  HTREEITEM PhoneNode() const { return m_hPhoneNode; }
  CCalView* CurrentView() const { return m_pCurView; }
  CCalView* View(int view) const;
  // The current view when it is one of rows (day, every entry).
  CUICalView* CurrentList() const { return dynamic_cast<CUICalView*>(m_pCurView); }
  CCalTreeCtrl& Tree() { return m_tree; }
  CDateTimeCtrl& Picker() { return m_picker; }

  // The entry editor. None until the first activation, and until then the
  // commands that use it do nothing.
  CAgendaPaneNewDlg* m_pEntryEditor = nullptr;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}

  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnTreeClick(NMHDR* header, LRESULT* result);
  void OnPickerChange(NMHDR* header, LRESULT* result);
  void OnNewEntry();
  void OnEditEntry();
  // Opens the editor for a new entry on that date.
  void NewEntryOn(int yyyymmdd);
  void OpenEditor();
  void OnMinimise();
  void OnClose();
  void OnViewButton(UINT id);
  void OnNoCommand() {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnExchangeMenuCommand(UINT id);
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  LRESULT OnDeviceState(WPARAM, LPARAM);
  LRESULT OnEntryAdded(WPARAM, LPARAM);
  LRESULT OnEntryChanged(WPARAM, LPARAM);
  LRESULT OnNewOnDate(WPARAM, LPARAM);
  LRESULT OnEditSelected(WPARAM, LPARAM);
  LRESULT OnSelectionChanged(WPARAM, LPARAM);
  LRESULT OnPluginShow(WPARAM, LPARAM);
  LRESULT OnViewDateChanged(WPARAM, LPARAM);
  LRESULT OnPluginKey(WPARAM, LPARAM);
  LRESULT OnLoadFinished(WPARAM, LPARAM);
  void OnRefresh();
  DECLARE_MESSAGE_MAP()

 public:
  // ---- controls
  CButtonST m_btClose, m_btMinimise, m_btLogo, m_btCalendarIcon;
  CButtonST m_btNew, m_btEdit, m_btDelete, m_btExport, m_btImport, m_btCopy, m_btCut, m_btPaste, m_btRefresh;
  CButtonST m_btViews[calendar::kViewCount];
  CColorStatic m_lbTitle, m_lbViewArea;
  // new, edit, delete, export, import, copy, cut, paste, refresh
  CColorStatic m_captions[9];
  CCalTreeCtrl m_tree;
  CEdit m_edDetail;
  CDateTimeCtrl m_picker;

  // ---- state
  int m_nCurView = 0;
  int m_nCurDate = 0;
  int m_bDragging = 0;
  // The progress window while a modal load runs.
  AgendaPaneProcessDlg* m_pProcessDlg = nullptr;

 private:
  void SetViewButtons(int view);
  void ShowView(int view);
  // The shown entries into `view`.
  void ShowEntriesInView(int view);
  void BuildStoreTree();
  void LoadTreeImages();
  void UpdateStoreCount(HTREEITEM node);
  // The detail box's count of the entries shown in the day or list view.
  void ShowStoreSummary(int view);
  void SetPickerDate(int yyyymmdd);
  // Reads the store at `location` from the device side and shows it.
  void LoadStore(int location);
  // Reads the phone on the load's thread: behind the host's wait window for
  // an activation, inside a modal progress window otherwise.
  void StartPhoneLoad(calendar::LoadStart start);
  // The Export and Import buttons' menus (ExchangeMenus.cpp), made anew for
  // every command the window takes (not for notifications).
  void RebuildExchangeMenus(WPARAM wParam);
  void BuildExportMenu(CMenu& menu);
  void BuildImportMenu(CMenu& menu);
  calendar::CalTreeNode* NodeRecord(HTREEITEM node) const;
  // The CalendarIndex of each selected entry row of the day or list view, in
  // row order; none in the month and week views.
  std::vector<uint32_t> SelectedIndexes() const;
  HTREEITEM FindStoreNode(int location) const;

  std::unique_ptr<CCalView> m_views[calendar::kViewCount];
  CCalView* m_pCurView = nullptr;
  HTREEITEM m_hPcNode = nullptr, m_hPhoneNode = nullptr;
  std::vector<std::unique_ptr<calendar::CalTreeNode>> m_nodeRecords;
  CImageList m_images;
  int m_nImages[4] = {};
  HMENU m_hExportMenu = nullptr, m_hImportMenu = nullptr;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
  calendar::CalendarModel m_model;
  CString m_strSkinFolder;
  int m_nShown = 0;
  // The editor's one-minute-alarm flag, kept here until the editor takes it.
  int m_nOneMinuteAlarm = 0;
  // The first automatic load makes the loads report their progress.
  bool m_bProgressRegistered = false;
  calendar::LoadStart m_loadStart = calendar::LoadStart::None;
  calendar::CalendarBackup m_backup{*this};
  calendar::CalendarFiles m_files{*this};
  calendar::AppointmentCommands m_appointments{*this};
  // The imports' and restores' writes; like the load, its thread is waited
  // for before anything else goes.
  toolkit::BatchJob m_batches;
  // Last, so its thread is waited for before anything else goes.
  calendar::CalendarLoad m_load;
};
