#pragma once
// CAgendaPaneDlg: the calendar window, a modeless skinned dialog with the
// tree of the two stores (PC, phone) on the left, the date picker, four
// views (month, week, day, every entry) on the view area and a row of
// command buttons. The plug-in object creates it hidden; the main program
// shows it through its activation message.
//
// The rules it follows are its model's (CalendarModel.h); the device layer
// is reached through the device adapter (CalendarDevice.h). Its controls are
// touched on its own thread only.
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
  void SetViewButtons(int view);
  void ShowView(int view);
  void ShowEntriesInView(std::vector<_MEC_CALENDAR> entries, int view);

  void BuildStoreTree();
  void LoadTreeImages();
  void UpdateStoreCount(HTREEITEM node);
  void RefreshStoreCounts() override;
  void ShowStoreSummary(HTREEITEM node, int view);
  int GetPickerDate() const;
  void SetPickerDate(int yyyymmdd);

  void LoadStore(int location);
  void ShowStore(int location, int view);
  // Reads the phone on the load's thread: behind the host's wait window for
  // an activation, inside a modal progress window otherwise.
  void StartPhoneLoad(calendar::LoadStart start);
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
  // The selected entries of the day or list view: into the export list while
  // an export collects, else into the clipboard. Neither touches the other.
  void CollectSelection() override;
  // The backup, restore, export and import commands, by the list views'
  // command ids (the Export and Import menus' commands come as these too).
  // The exports collect the selection first.
  void RunExchangeCommand(UINT command) override;

  // The Export and Import buttons' menus (ExchangeMenus.cpp), made anew for
  // every command the window takes (not for notifications); the handles the
  // buttons hold now.
  void RebuildExchangeMenus(WPARAM wParam);
  void BuildExportMenu(CMenu& menu);
  void BuildImportMenu(CMenu& menu);
  HMENU ExportMenu() const { return m_hExportMenu; }
  HMENU ImportMenu() const { return m_hImportMenu; }

  // The selection to a CSV or text file, and entries from one into the
  // store shown (CalendarFiles.h).
  calendar::CalendarFiles& Files() { return m_files; }

  // Reads the stores' counts (m_nPcCount, and with a phone linked
  // m_nMeTotal and m_nMeUsed); true when the phone's room is known.
  bool ReadStoreCounts() override;
  // The XML and vCalendar backups and their restores (CalendarBackup.h).
  calendar::CalendarBackup& Backup() { return m_backup; }

  // The boxes (NoticeHost): the window's NoticeBoxes unless a test handed
  // it notices of its own, titled with the program's title.
  toolkit::Notices& Notices() override { return *m_pNotices; }
  CString NoticeTitle() override;
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }

  // What the list views ask (CCalViewOwner).
  void PressButton(int button) override;
  void ShowDetail(const CString& text) override;
  void EntryRowsSelected(int selected) override;
  bool ClipboardHolds() const override { return !m_vecClipboard.empty(); }
  int ShownLocation() const override { return m_nCurLocation; }
  int* DragFlag() override { return &m_bDragging; }
  void StoreEntriesChanged(int location, const std::vector<_MEC_CALENDAR>& entries) override;
  void ShowShownStoreSummary() override { ShowStoreSummary(nullptr, m_nCurView); }

  // What the backups ask (calendar::ExchangeHost).
  CWnd* DialogParent() override { return this; }
  toolkit::BatchJob& Batches() override { return m_batches; }
  bool PhoneLinked() const override;
  int PcCountRead() const override { return m_nPcCount; }
  int PhoneTotal() const override { return m_nMeTotal; }
  int PhoneUsed() const override { return m_nMeUsed; }
  const std::vector<_MEC_CALENDAR>& ExportEntries() const override { return m_vecExportCalendar; }
  int ReadPcCount() override;
  std::vector<_MEC_CALENDAR>& StoreCopy(int location) override;
  const std::vector<_MEC_CALENDAR>& ShownEntries() const override { return m_vecShowCalendar; }
  void ShowShownStore() override { ShowStore(m_nCurLocation, m_nCurView); }
  void ShowEveryEntry() override;
  void CollectForExport() override {
    m_bExportSelection = true;
    CollectSelection();
  }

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

  // ---- data
  std::vector<_MEC_CALENDAR> m_vecPcCalendar, m_vecMeCalendar, m_vecShowCalendar;
  std::vector<_MEC_CALENDAR> m_vecClipboard, m_vecExportCalendar;

  // ---- state
  CString m_strSkinFolder;
  int m_nCurLocation = 2;
  int m_nClipLocation = 0;
  int m_nCurView = 0;
  int m_nCurDate = 0;
  int m_nShowCount = 0;
  int m_nConnectState = 0;
  int m_bPcLoaded = 0, m_bMeLoaded = 0;
  int m_bFirstLoadPending = 1;
  bool m_bAutoLoad = true;
  int m_nShown = 0;
  bool m_bCutMode = false, m_bCopyMode = false, m_bExportSelection = false;
  int m_bDragging = 0;
  int m_nPcCount = 0;
  unsigned short m_nMeTotal = 0, m_nMeUsed = 0;
  // The editor's one-minute-alarm flag, kept here until the editor takes it.
  int m_nOneMinuteAlarm = 0;
  calendar::CalTreeNode* m_pSelectedNode = nullptr;
  // The progress window while a modal load runs.
  AgendaPaneProcessDlg* m_pProcessDlg = nullptr;
  // The first automatic load makes the loads report their progress.
  bool m_bProgressRegistered = false;
  calendar::LoadStart m_loadStart = calendar::LoadStart::None;

 private:
  calendar::CalTreeNode* NodeRecord(HTREEITEM node) const;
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
  calendar::CalendarBackup m_backup{*this};
  calendar::CalendarFiles m_files{*this};
  calendar::AppointmentCommands m_appointments{*this};
  // The imports' and restores' writes; like the load, its thread is waited
  // for before anything else goes.
  toolkit::BatchJob m_batches;
  // Last, so its thread is waited for before anything else goes.
  calendar::CalendarLoad m_load;
};
