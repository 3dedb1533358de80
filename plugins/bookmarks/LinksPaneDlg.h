#pragma once
// CLinksPaneDlg: the bookmarks window, a modeless skinned dialog with the
// phone's bookmarks in a check-box tree under one root, the details of the
// clicked bookmark beside it and a row of command buttons. The plug-in
// object creates it hidden; the main program shows it and sends it its
// activation message.
//
// What it holds is its model (BookmarkModel.h), the bookmarks are read by
// its load job (BookmarkLoad.h: a thread of its own) through the device
// adapter (BookmarkDevice.h). Controls are touched on the window's thread
// only: the tree is rebuilt from the load's result there.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/bookmarks/BookmarkLoad.h"
#include "plugins/bookmarks/BookmarkModel.h"
#include "ui/toolkit/BatchJob.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/MutiTreeCtrl.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

// The bookmark tree: it keeps where the last press landed, which the
// window's click handling hit-tests.
class CBookmarkTree : public CMutiTreeCtrl {
 public:
  CPoint m_ptLastPress{-1, -1};

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// The tree pictures of the bookmarks window and its import: the four check
// boxes drawn, the item pictures from the skin.
void LoadBookmarkTreeImages(CImageList& states, CImageList& images);

class CLinksPaneImportDlg;

class CLinksPaneDlg : public CDialog, public CCommonManager {
 public:
  CLinksPaneDlg();
  ~CLinksPaneDlg() override;

  BOOL CreateHidden();
  // The host's question before it activates the window, asked again while
  // its wait window is up: 1 while a first load is due.
  int NeedsLoad();

  void ApplySkin();
  void ApplyTexts();
  void InitTree();
  // Frees every bookmark item and its record copy; the root stays.
  void DeleteTreeItems();
  // One item per listed bookmark, each with check state 1, root expanded.
  void FillTree();
  void UpdateRootText();
  void EnableDetailFields(BOOL enable);
  void EnableListCommands(BOOL enable);
  void ShowDetails(const _MEC_BOOKMARK_RECORD& record);
  void StartLoadThread(bool waitComing, HWND waitWindow = nullptr);
  void StopLoadThread();
  virtual void LoadWithProgress();

  int ConnectionState() const { return m_nConnectionState.load(); }
  bool Loaded() const { return m_bLoaded.load(); }
  bool FirstLoadPending() const { return m_bFirstLoadPending.load(); }
  bool LoadRunning() const { return m_load.Running(); }
  bool LoadCancelAsked() const { return m_load.CancelAsked(); }
  CBookmarkTree& Tree() { return m_tree; }
  HTREEITEM Root() const { return m_hRoot; }
  bookmarks::BookmarkModel& Model() { return m_model; }
  // The record copy of a bookmark item; null for the root and for none.
  const _MEC_BOOKMARK_RECORD* RecordOf(HTREEITEM item) const;
  const _MEC_BOOKMARK_RECORD* Current() const { return m_pCurrent; }
  // The favourites import while it is open, else null.
  CLinksPaneImportDlg* Import() const { return m_pImport; }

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
  virtual void OnFieldChange();
  virtual LRESULT OnPluginShow(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  LRESULT OnLoadFinished(WPARAM wParam, LPARAM lParam);
  // The editing commands (LinksPaneEdit.cpp) and the favourites
  // (LinksPaneFavourites.cpp).
  virtual void OnNew();
  virtual void OnSave();
  virtual void OnCancelEdit();
  virtual void OnDelete();
  virtual void OnOpenLink();
  virtual void OnImport();
  virtual void OnExport();
  BOOL ValidateFields();
  DECLARE_MESSAGE_MAP()

 public:
  // The window's boxes: its NoticeBoxes unless a test handed it notices of
  // its own. The progress box of a delete (operation 1) or an import (2)
  // closes at its total or on Cancel.
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }
  // A notice box under the program's title (style 1: OK, 2: OK and Cancel).
  int Notice(const CString& text, int style);
  // The pause after the progress box opened before the first phone call,
  // so the box is seen; tests note it instead.
  virtual void PauseAfterProgressOpened();
  // The favourites folder the import reads and the export writes.
  virtual std::string FavouritesFolder();

  CButtonST m_btLogo, m_btBookmarkLogo, m_btMinimise, m_btClose, m_btLoad, m_btNew, m_btDelete, m_btImport,
      m_btExport, m_btOpen, m_btSave, m_btCancel;
  CColorStatic m_labels[12];
  CEdit m_edTitle, m_edUrl, m_edTimes, m_edLastTime, m_edCreateTime, m_edNote;
  CButton m_btBookmarkBox;
  CBookmarkTree m_tree;
  CImageList m_stateImages, m_images;
  HTREEITEM m_hRoot = nullptr;
  HTREEITEM m_hClicked = nullptr;
  std::atomic<int> m_nConnectionState{0};
  std::atomic<bool> m_bLoaded{false};
  std::atomic<bool> m_bFirstLoadPending{true};
  std::atomic<int> m_nAutoLoad{1};
  // 1 while the fields belong to an existing bookmark, 0 while a new one
  // is entered.
  int m_nEditMode = 1;
  // The fields are being written by the window itself, not typed.
  bool m_bFilling = false;

 private:
  void TakeLoadResult(bool fromFinish);
  // After a save or delete: the tree again from the list, the fields
  // cleared and off, the list commands on, nothing current.
  void Rebuild();
  // `step` for each of `count` items in order, until one fails (its notice
  // `failKey` after the box closed) or the box is cancelled; the progress
  // box (operation 1 delete, 2 import) and its pause from three items on.
  // The steps run on the window's batch job: they call the phone and the
  // model, never the window.
  void WalkWithProgress(int operation, int count, const char16_t* failKey, const std::function<bool(int)>& step);
  // The record copies of the bookmark items, which the items' data point at.
  std::vector<std::unique_ptr<_MEC_BOOKMARK_RECORD>> m_records;
  const _MEC_BOOKMARK_RECORD* m_pCurrent = nullptr;
  CLinksPaneImportDlg* m_pImport = nullptr;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
  bookmarks::BookmarkModel m_model;
  bookmarks::BookmarkLoad m_load{m_model};
  // A command's phone call that may take long (the delete of them all).
  toolkit::Job m_phoneJob;
  // The deletes and imports of many bookmarks, one at a time.
  toolkit::BatchJob m_batches;
};
