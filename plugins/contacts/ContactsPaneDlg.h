#pragma once
// CContactsPaneDlg: the contacts window of the contacts plug-in, a modeless
// skinned dialog with the tree of stores (PC with its groups, phone, SIM and
// second SIM) on the left, the contact list, the detail box and the search
// box, and a row of command buttons. The plug-in object creates it hidden;
// the main program shows it and sends it its activation message.
//
// The window shows and drives; the rules it follows are its model's
// (ContactsModel.h) and the device layer is reached through the device
// adapter (ContactsDevice.h). Its controls are touched on its own thread
// only.
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/contacts/ContactStores.h"
#include "plugins/contacts/ContactsLoad.h"
#include "plugins/contacts/ContactsModel.h"
#include "plugins/contacts/EditorHost.h"
#include "plugins/contacts/exchange/AddressBookExchange.h"
#include "plugins/contacts/exchange/ContactImport.h"
#include "plugins/contacts/exchange/CsvExchange.h"
#include "plugins/contacts/exchange/ExchangeHost.h"
#include "plugins/contacts/exchange/NotesBridge.h"
#include "plugins/contacts/exchange/RowImport.h"
#include "plugins/contacts/exchange/VcardBackup.h"
#include "plugins/contacts/exchange/XmlBackup.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/DropTreeCtrl.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/ProgressPace.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/SortListCtrl.h"

namespace contacts {

// The skin section and the key of each control, in the order they are
// applied, with the class name the skin loader is told.
struct SkinEntry {
  int id;
  const char16_t* className;
  const char16_t* key;
};
extern const SkinEntry kSkinEntries[29];
inline constexpr const char16_t* kSkinSection = u"UI_PB_SECTION";

// The pictures of the tree's image list, in the order they are added.
enum TreeImage {
  kImagePc, kImagePhone, kImageSim, kImageFriends, kImageFriendsSel, kImageFamily, kImageFamilySel,
  kImageMates, kImageMatesSel, kImageVip, kImageVipSel, kImageUnclassified, kImageUnclassifiedSel, kImageCount
};

}  // namespace contacts

// The store tree: the drop target of contacts dragged out of the list.
class CPbTreeCtrl : public CDropTreeCtrl {};

class CContactsPaneDlg : public CDialog,
                         public CCommonManager,
                         public IDropTreeOwner,
                         public contacts::ExchangeHost,
                         public contacts::EditorHost {
 public:
  CContactsPaneDlg();
  ~CContactsPaneDlg() override;

  // Registers the window's template (once per process) and creates the
  // window hidden, without parent; FALSE when it could not be made.
  BOOL CreateHidden();
  // The plug-in's Close: frees the tree's records and the list's rows.
  void ReleaseTreeData();
  // The idle flag: 1 while no load runs.
  int GetLoadState() const { return m_bIdle.load(); }

  // --- skin and texts
  void ApplySkin();
  void ApplyTexts();
  // The drop-down menus of the export and import buttons, made anew before
  // every command (RebuildExchangeMenus) so their greying follows the
  // selection, the store shown and the link.
  void InitExportMenu();
  virtual void BuildExportMenu();
  void InitImportMenu();
  virtual void BuildImportMenu();
  void RebuildExchangeMenus();

  // --- the tree
  void LoadTreeImages();
  void BuildStoreNodes();
  void LoadGroupNodes(int location);
  void ShowStoreSummary(const _MEC_GROUP* record);
  void RelabelStore(int location);
  void RecreatePhoneNode();
  // Adds or removes the second SIM's node as the settings now say whether a
  // card is in the second slot.
  void MatchSecondSimNode();
  void FreeNodeRecords(HTREEITEM node);
  void UpdateStoreCount(HTREEITEM node);
  void RefreshStoreCounts();
  // --- caches and the list
  void SetupColumns();
  void RetitleColumns();
  // Empties the cache of `location` and reads the device layer's list of it.
  void ReloadStoreCache(int location);
  // ReloadStoreCache, then the cache in the list; the displayed count.
  int ReloadAndShowStore(int location);
  void ShowStore(int location, uint32_t groupId) override;
  void FillList(const std::vector<contacts::ContactRef>& records);
  void ClearList();
  void ShowSelectionDetail();
  void BuildContextMenu();
  void UpdateContextMenu(unsigned flags);
  // 1 when the store of `location` has no room for another contact.
  int IsStoreFull(int location);
  // The texts of a row for the current settings.
  contacts::RowTexts RowOf(const contacts::StoredContact& contact) const;
  std::vector<contacts::ContactRef> Cache(int store) const { return m_stores.Cache(store); }

  // --- loading the phone side
  // Starts the load job; the window waits in a progress window until it
  // ends when `modal` (a click on a phone-side node).
  void StartLoad(bool waitComing, HWND waitWindow = nullptr);
  virtual void LoadPhoneStoresWithProgress();
  bool LoadRunning() const { return m_load.Running(); }
  // Whether the user asked the running or the last load to stop.
  bool LoadCancelled() const { return m_load.CancelAsked() || m_load.WasCancelled(); }
  void StopLoad() { m_load.Stop(); }

  // --- commands
  unsigned GetCommandState();
  void UpdateButtons();
  // --- clipboard and the exchange's support
  // Fills the export list (exports, a new SMS) or, for a copy, a cut or a
  // drag, the copy list and its source store from the selected rows
  // (reserved contacts left out); the other list stays as it is.
  enum class Collect { Export, Clipboard };
  void CollectSelectedContacts(Collect into = Collect::Export);
  const std::vector<contacts::ContactRef>& CopyList() const { return m_copyList; }
  const std::vector<contacts::ContactRef>& ExportList() const { return m_exportList; }
  // The CSV export of the export list to the chosen `path`
  // (exchange/CsvExchange.h); false, after telling, when the file cannot be
  // written.
  virtual bool ExportToCsvFile(const CString& path) { return m_csv.Export(path, m_exportList); }
  contacts::CsvExchange& Csv() { return m_csv; }
  // The CSV export command's file choice; a test answers the dialog.
  virtual void OnExportCsv();
  HMENU ExportMenu() const { return m_hExportMenu; }
  HMENU ImportMenu() const { return m_hImportMenu; }

  // --- the exchange's commands, one handler each
  // (exchange/ExchangeCommands.cpp): the dialogs, then the format's class
  virtual void OnExportOutlook();
  virtual void OnBackupPcData();
  virtual void OnBackupPhoneData();
  virtual void OnBackupVcards();
  virtual void OnExportNotes();
  virtual void OnImportCsv();
  virtual void OnImportOutlook();
  virtual void OnRestorePcData();
  virtual void OnRestorePhoneData();
  virtual void OnRestoreVcards();
  virtual void OnImportNotes();
  virtual void OnImportAddressBook();
  // The XML backup's save dialog, then the side read anew and written; the
  // restore's open dialog, the file's side checked, then the restore.
  void BackupToXml(int kind);
  void RestoreFromXml(int kind);
  // The XML backup and restore of a side (exchange/XmlBackup.h); the
  // commands choose the file.
  contacts::XmlBackupExchange& Xml() { return m_xml; }

  // --- the vCard backup folder (exchange/VcardBackup.h)
  // The folder dialog, shown modally; the chosen folder or empty.
  virtual CString ChooseVcardFolder();
  contacts::VcardBackup& Vcards() { return m_vcards; }

  // --- what the exchange's formats ask (contacts::ExchangeHost)
  contacts::ContactStores& Stores() override { return m_stores; }
  toolkit::BatchJob& Batches() override { return m_batches; }
  std::vector<contacts::ContactRef> ExportSelection() override;
  const std::vector<contacts::ContactRef>& Shown() const override { return m_displayed; }
  Target ImportTarget() const override;
  int CurrentLocation() const override { return m_nCurrentLocation; }
  void ShowChangedStores() override;
  void ShowCurrentStore() override;
  void RedrawStores() override;
  CWnd* DialogOwner() override { return this; }
  void ErrorBox(const CString& text, const CString& caption) override;

  // The row-by-row import of the exchange (exchange/RowImport.h).
  contacts::RowImport& Rows() { return m_rows; }

  // --- the notes bridge (exchange/NotesBridge.h)
  contacts::NotesBridge& Notes() { return m_notes; }

  // --- the desktop address book (exchange/AddressBookExchange.h)
  contacts::AddressBookExchange& AddressBook() { return m_book; }

  // Empties one side before a restore: 0 or 1 the phone and the SIM cards
  // (the phone's reserved contacts stay on the phone), 2 the PC; false
  // when a delete failed (told; the rest stays, and no further store of the
  // side is touched). `deleted` gets each contact it deleted.
  bool DeleteStoreContacts(int side, std::vector<contacts::ContactRef>* deleted = nullptr) override;
  // The cache of the store at `location` (empty for an unknown location).
  std::vector<contacts::ContactRef>* CacheOf(int location);

  // --- what the contact editors ask (EditorHost)
  CWnd* EditorParent() override { return this; }
  bool EditorLinkUp() const override;
  int EditorShownLocation() const override { return m_nCurrentLocation; }
  bool EditorGivenNameFirst() const override { return m_bGivenNameFirst != 0; }
  bool EditorSimTakesEmail(int location) const override {
    return location == MEC_LOCATION_SIM2 ? m_bSim2TakesEmail : m_bSimTakesEmail;
  }
  bool EditorStoreFull(int location) override { return IsStoreFull(location) != 0; }
  std::vector<contacts::ContactRef> EditorStoreContacts(int location) override;
  void EditorStoreChanged(int location) override { ReloadAndShowStore(location); }
  HWND EditorSavedEntryWindow() override { return GetSafeHwnd(); }
  void EditorOpened(CUIPBMyNew* editor) override { m_editors.push_back(editor); }
  void EditorClosed(CUIPBMyNew* editor) override;

  // --- the notice boxes: every box of the window goes through its Notices
  // (tests hand it another with SetNotices); the exchange formats ask and
  // tell through the four below, captioned with the suite's title (a test
  // window may answer them itself).
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }
  int Notice(const CString& text, int style, int operation, int total) override;
  void ProgressStep(int step) override;
  void ProgressClose() override;
  int ProgressCancelled() override;

  // The messages plug-in's "write an SMS", as the window calls it; tests
  // put their own in its place (null: the plug-in's export again).
  using NewSmsFunction = void (*)(int connected, CString receivers);
  static void SetNewSmsFunction(NewSmsFunction function);

  // The drop target's questions (IDropTreeOwner).
  bool IsDragging() const override { return m_bDragging != 0; }
  void EndDragging() override { m_bDragging = 0; }
  bool CanDropOnNode(HTREEITEM node) override;
  void DropOnNode(HTREEITEM node) override;

  // State the host and the tests read.
  HTREEITEM StoreNode(int store) const { return m_hStoreNodes[store]; }
  const _MEC_GROUP* RecordOf(HTREEITEM node) const;
  const _MEC_GROUP* SelectedRecord() const { return m_pSelectedRecord; }
  size_t NodeRecordCount() const { return m_nodeRecords.size(); }
  int TreeImageIndex(int image) const { return m_nImages[image]; }
  CPbTreeCtrl& Tree() { return m_tree; }
  CSortListCtrl& List() { return m_list; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

  // The message map's handlers; virtual so that a derived window (the
  // tests' recorder) sees which one a message reached.
  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual LRESULT OnNcHitTest(CPoint point);
  virtual HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  virtual void OnTreeSelChanged(NMHDR* header, LRESULT* result);
  virtual void OnTreeClick(NMHDR* header, LRESULT* result);
  virtual void OnListClickNotify(NMHDR* header, LRESULT* result);
  virtual void OnListDoubleClick(NMHDR* header, LRESULT* result);
  virtual void OnListRightClick(NMHDR* header, LRESULT* result);
  virtual void OnBeginDrag(NMHDR* header, LRESULT* result);
  virtual void OnSearchChange();
  virtual void OnSearchSetFocus();
  virtual void OnSearchKillFocus();
  virtual void OnNewContact();
  virtual void OnEditContact();
  virtual void DeleteSelected();
  virtual void DeleteAll();
  virtual void OnCopy();
  virtual void OnCut();
  virtual void Paste();
  virtual void OnSelectAll();
  virtual void OnSelectNone();
  virtual void OnNewSms();
  virtual void OnRefresh();
  virtual void OnMinimise();
  virtual void OnClose();
  virtual void OnExportCommand(UINT id);
  virtual void OnImportCommand(UINT id);
  virtual LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnPluginShow(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnContactAdded(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnContactChanged(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnLanguageChanged(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnAddContact(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnPluginKey(WPARAM wParam, LPARAM lParam);
  LRESULT OnLoadFinished(WPARAM wParam, LPARAM lParam);
  // The detail box and the buttons follow the list's selection.
  virtual void OnListClick();
  DECLARE_MESSAGE_MAP()

 public:
  // ---- controls
  CButtonST m_btClose, m_btMinimise, m_btLogo, m_btContactsLogo;
  CButtonST m_btNew, m_btEdit, m_btDelete, m_btCopy, m_btCut, m_btPaste, m_btExport, m_btImport;
  CButtonST m_btSearch, m_btRefresh, m_btSearchPicture;
  CColorStatic m_lbTitle;
  CColorStatic m_captions[9];  // new, edit, delete, copy, cut, paste, export, import, refresh
  CPbTreeCtrl m_tree;
  CSortListCtrl m_list;
  CEdit m_edDetail, m_edSearch;

  // ---- state
  CString m_strSkinFolder;
  std::atomic<int> m_nLinkState{0};
  std::atomic<int> m_bShown{0};
  std::atomic<int> m_bIdle{1};
  std::atomic<int> m_bFirstLoadPending{1};
  std::atomic<int> m_bPcLoaded{0};
  std::atomic<int> m_bPhoneLoaded{0};
  // Set from the start of a drag out of the list until the button's
  // release (the list and the tree read it; both on the window's thread).
  BOOL m_bDragging = 0;
  int m_nCurrentLocation = MEC_LOCATION_PC;
  int m_nDisplayedCount = 0;
  int m_bGivenNameFirst = 1;
  int m_bSearchHint = 1;
  contacts::CopyMode m_copyMode = contacts::CopyMode::None;
  size_t m_nCopyCount = 0;  // the copy list's size
  CString m_strStoreLabels[contacts::kStoreCount];
  // The host's pointer to the messages plug-in, through which SMS are written.
  PluginModule** m_ppMessagePlugin = nullptr;
  // What the copy list holds (the delete takes deleted contacts out of it)
  // and the export list, each filled by CollectSelectedContacts on its own.
  std::vector<contacts::ContactRef> m_copyList, m_exportList;
  int m_nSourceLocation = MEC_LOCATION_PC;
  std::atomic<int> m_nAutoLoad{0};
  bool m_bSimTakesEmail = false, m_bSim2TakesEmail = false;
  // The last phone-side load could not read the phone: it stays due.
  bool m_bPhoneLoadFailed = false;
  CString m_strClickedNumber;

 private:
  // The contact editors open over this window (modal or for a number).
  std::vector<CUIPBMyNew*> m_editors;
  HTREEITEM InsertStoreNode(int store, uint32_t id, const CString& label, int image, HTREEITEM after);
  _MEC_GROUP* NewRecord(int location);
  HTREEITEM FindStoreRoot(int location) const;
  void SetSelectedRecord(_MEC_GROUP* record) { m_pSelectedRecord = record; }
  // The delete of the listed rows (selected ones only when `selectedOnly`).
  void DeleteRows(bool selectedOnly);
  // Takes over an entry the editor posted: a copy goes into the cache of
  // its location (after the first contact of its id when `replace`).
  void TakeSavedEntry(TC_PBK_ENTRY* entry, bool replace);
  // The label of a group node: the standard group's text, else its own name.
  CString GroupLabel(const _MEC_GROUP& group);
  int GroupImage(uint32_t groupId, bool selected) const;

  HTREEITEM m_hStoreNodes[contacts::kStoreCount] = {};
  _MEC_GROUP* m_storeRecords[contacts::kStoreCount] = {};
  _MEC_GROUP* m_pSelectedRecord = nullptr;
  // Every node's record; a node's item data points into it.
  std::vector<std::unique_ptr<_MEC_GROUP>> m_nodeRecords;
  CImageList m_images;
  int m_nImages[contacts::kImageCount] = {};
  HMENU m_hExportMenu = nullptr;
  HMENU m_hImportMenu = nullptr;
  HMENU m_hContextMenu = nullptr;
  // What the load job left: the SIM descriptions, the notice of a failure.
  void TakeLoadResult();
  // The stores' caches and every write to the stores.
  contacts::ContactStores m_stores;
  // Gone before the stores its steps write to.
  toolkit::BatchJob m_batches;
  // The phone writes of a delete or paste, one contact at a time, each run
  // to its end while the window waits (its box painted, its Cancel kept).
  toolkit::Job m_phoneJob;
  // Deletes one contact on the phone job; once it is off its store it
  // leaves the cache too.
  _MEC_ERROR RemoveOnJob(uint32_t contactId, int location);
  // The progress box's total and the pace of its counts.
  int m_progressTotal = 0;
  toolkit::ProgressPace m_stepPace;
  toolkit::WindowNotices m_windowNotices{*this, this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
  std::vector<contacts::ContactRef> m_displayed;
  // The contacts of the list's rows; a row's item data points to one.
  std::vector<contacts::ContactRef> m_rowRecords;
  contacts::ContactsLoad m_load{m_bIdle};
  contacts::RowImport m_rows{*this};
  contacts::CsvExchange m_csv{*this, m_rows};
  contacts::NotesBridge m_notes{*this, m_rows};
  contacts::AddressBookExchange m_book{*this, m_rows};
  contacts::VcardBackup m_vcards{*this};
  contacts::XmlBackupExchange m_xml{*this};
  // The vCard folder dialog, made at its first use and kept.
  std::shared_ptr<class CUIExportVcardDlg> m_pVcardDlg;
};
