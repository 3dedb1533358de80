#pragma once
// CStoragePaneDlg: the file manager window (template 20000): the phone's
// logic directory tree and the chosen directory's files on one side, the
// PC's folder tree and the chosen folder's entries on the other, and the
// Delete, Copy, Cut and Paste buttons above the lists.
//
// The phone's tree is read by the load job (FilesLoad.h) on a thread of its
// own; the window builds the tree items from the model on its own thread
// when the job's end reports the load (TreeLoaded). The device layer is reached through the
// adapter (FilesDevice.h) only. The PC side is the Linux file system: the
// PC tree's root holds the user's home folder first, then "/", and fills a
// folder's children when it is first expanded.
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/files/FilesDevice.h"
#include "plugins/files/FilesLoad.h"
#include "plugins/files/FilesModel.h"
#include "plugins/files/FilesPreview.h"
#include "plugins/files/FilesTransfer.h"
#include "ui/toolkit/BatchJob.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/SortListCtrl.h"

// The PC folder tree: it keeps where the last press landed, which the
// window's click handling hit-tests.
class CPcTreeCtrl : public CTreeCtrl {
 public:
  CPoint m_ptLastPress{-1, -1};

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CStoragePaneDlg : public CDialog, public CCommonManager {
 public:
  CStoragePaneDlg();
  ~CStoragePaneDlg() override;

  // Registers template 20000 and makes the window hidden, without parent.
  BOOL CreateHidden();
  // The plug-in's Close: joins the load, then lets go of the phone side.
  void ReleaseData();

  // ---- what the tests and the commands read
  CTreeCtrl& PhoneTree() { return m_phoneTree; }
  CPcTreeCtrl& PcTree() { return m_pcTree; }
  CSortListCtrl& PhoneList() { return m_phoneList; }
  CSortListCtrl& PcList() { return m_pcList; }
  HTREEITEM PhoneRoot() const { return m_hPhoneRoot; }
  HTREEITEM PcItem() const { return m_hPcItem; }
  const std::string& PcPath() const { return m_strPcPath; }
  bool LoadRunning() const { return m_load.Running(); }
  int ConnectionState() const { return m_nConnection; }
  // The window's boxes: its NoticeBoxes unless a test handed it notices of
  // its own.
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }

  // Starts the phone tree's load; false while one runs.
  bool StartPhoneLoad();
  // The end of the phone load `number`, on the window's thread: the tree
  // built from the model, or the failure told.
  void TreeLoaded(unsigned number, _MEC_ERROR result);
  // Shows the PC folder `path` (UTF-8, ending with "/") as a click on its
  // tree item would, expanding the items on the way. False when no item
  // leads there.
  bool GoToPcFolder(const std::string& path);
  // Reads the PC folder `path` into the PC list; the list stays as it was
  // when the folder cannot be read.
  void ReadPcFolder(const std::string& path);
  void RefreshPhoneList();
  void ClearPhoneList();
  void ResetPhoneSide();
  const files::FileClipboard& Clipboard() const { return m_clip; }
  const std::string& PreviewRoot() const { return m_preview.Root(); }
  // What the context menus would offer now (a right click on a row or on
  // the empty space).
  files::PhoneMenu PhoneMenuNow(bool onRow);
  files::PcMenu PcMenuNow(bool onRow);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override {}
  void OnOK() override {}

  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  void OnMinimize();
  void OnCloseButton();
  void OnPhoneUp();
  void OnPcUp();
  void OnPhoneOpen();
  void OnPcOpen();
  void OnPhoneTreeSelChanged(NMHDR* header, LRESULT* result);
  void OnPhoneTreeClick(NMHDR* header, LRESULT* result);
  void OnPcTreeClick(NMHDR* header, LRESULT* result);
  void OnPcTreeExpanding(NMHDR* header, LRESULT* result);
  void OnPhoneListDblClk(NMHDR* header, LRESULT* result);
  void OnPcListDblClk(NMHDR* header, LRESULT* result);
  LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  LRESULT OnPluginShow(WPARAM wParam, LPARAM lParam);
  LRESULT OnLanguageChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnFileProgressQuery(WPARAM wParam, LPARAM lParam);
  // File commands.
  void OnPcCopy();
  void OnPcCut();
  void OnPcPaste();
  void OnPhoneCopy();
  void OnPhoneCut();
  void OnPhonePaste();
  void OnPhoneDelete();
  void OnPcDelete();
  void OnPcRename();
  void OnPcSelectAll();
  void OnPcUnselect();
  void OnPhoneSelectAll();
  void OnPhoneUnselect();
  void OnDeleteButton();
  void OnCopyButton();
  void OnCutButton();
  void OnPasteButton();
  // The side (1 PC, 2 phone) whose folder the Paste button pastes into.
  void ChoosePasteSide(int side);
  void OnPcListClick(NMHDR* header, LRESULT* result);
  void OnPhoneListClick(NMHDR* header, LRESULT* result);
  void OnPcListRClick(NMHDR* header, LRESULT* result);
  void OnPhoneListRClick(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 public:
  // One row of the phone list: a directory of the tree or a file.
  struct PhoneRow {
    bool folder = false;
    size_t dir = 0;  // folders: position in m_dirs
    files::PhoneFile file;
  };

 protected:
  class WindowUi;
  void RunRowButton(bool files::PcMenu::*pcRule, int pcCommand, bool files::PhoneMenu::*phoneRule, int phoneCommand);
  // The text key that says why the phone menu does not offer a command on
  // the chosen rows (`del`: the delete).
  const char16_t* PhoneRowsRefusal(bool del);
  void PcCopyOrCut(bool cut);
  void PhoneCopyOrCut(bool cut);
  void PreviewPhoneFile(const PhoneRow& row);
  // A file whose name the device layer had to cut is refused with a
  // notice: true then.
  bool RefuseCutName(const PhoneRow& row);
  void SelectAll(CListCtrl& list, bool select);
  // A notice of a PC command whose text (`key`) names `name` in its "%s".
  void PcNotice(const char16_t* key, const std::u16string& name);
  std::vector<int> SelectedRows(CListCtrl& list) const;
  // Shows the menu at the click and runs the command chosen.
  void TrackMenu(HMENU menu, CListCtrl& list, const NMHDR* header);
  void ApplySkin();
  void ApplyTexts();
  void InitPhoneImages();
  void InsertPhoneRoot();
  void DeletePhoneTree();
  void BuildPhoneTree();
  void InitPcTree();
  void FillPcChildren(HTREEITEM item);
  void FillPcList();
  void ShowPcItem(HTREEITEM item);
  // The directory of a phone tree item (none for the root).
  const files::PhoneDir* DirOf(HTREEITEM item) const;
  const PhoneRow* PhoneRowAt(int row) const;
  const files::PcEntry* PcEntryAt(int row) const;
  int FirstSelected(CListCtrl& list) const;
  HTREEITEM ChildNamed(CTreeCtrl& tree, HTREEITEM parent, const CString& name) const;

  files::FilesModel m_model;
  files::PhoneLoad m_load{m_model};

  CButtonST m_btClose, m_btMinimise, m_btLogo, m_btFilesIcon;
  CButtonST m_btDelete, m_btCopy, m_btCut, m_btPaste;
  CColorStatic m_captions[4];
  CSortListCtrl m_pcList, m_phoneList;
  CPcTreeCtrl m_pcTree;
  CTreeCtrl m_phoneTree;
  CImageList m_phoneImages;
  CFont m_titleFont;

  int m_nConnection = 0;
  int m_bShown = 0;
  int m_bReloadNeeded = 1;
  HTREEITEM m_hPhoneRoot = nullptr;
  HTREEITEM m_hLastPhoneItem = nullptr;
  CString m_strPhoneFolderName;
  HTREEITEM m_hPcRoot = nullptr;
  HTREEITEM m_hPcItem = nullptr;
  std::string m_strPcPath;
  std::vector<files::PcEntry> m_pcEntries;
  std::vector<files::PhoneDir> m_dirs;
  std::vector<PhoneRow> m_phoneRows;
  CString m_strSkinFolder;

  files::FileClipboard m_clip;
  files::TransferEnd m_lastEnd = files::TransferEnd::Nothing;
  files::PreviewCopies m_preview;
  // A command's phone call that may take long (a preview's download).
  toolkit::Job m_phoneJob;
  // The phone deletions of many files, one at a time.
  toolkit::BatchJob m_batches;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
  // The last answer of the progress box to kMsgFileProgressQuery.
  int m_nCancel = 0;
  // Clicks since the last toolbar button: a list or a folder of a tree, its
  // side (1 PC, 2 phone), a row, its list.
  int m_bListClicked = 0, m_nListClicked = 0, m_bRowClicked = 0, m_nRowList = 0;
};

// CFileNameChange: the rename dialog (template 20005): the old name, and
// the new name the user types.
class CFileNameChange : public CDialog {
 public:
  CFileNameChange();
  CString m_strOldName;
  CString m_strNewName;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};
