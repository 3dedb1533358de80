#pragma once
// CLinksPaneImportDlg: the favourites import of the bookmarks window, a
// modal skinned dialog with the favourites folder as a check-box tree of
// its subfolders and shortcuts. It ends with IDOK only when at least one
// shortcut was checked; the bookmarks window then reads Chosen(). A lost
// link (WM_SHELL_DEVICE_STATE forwarded by the bookmarks window) ends it
// with IDCANCEL, so nothing is imported.
#include <memory>
#include <string>
#include <vector>

#include "platform/window/mfc.h"
#include "plugins/bookmarks/Favourites.h"
#include "plugins/bookmarks/LinksPaneDlg.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CLinksPaneImportDlg : public CDialog, public CCommonManager {
 public:
  // Notices go through `owner`'s.
  CLinksPaneImportDlg(CLinksPaneDlg* owner, std::string folder);
  ~CLinksPaneImportDlg() override;

  // Copies of the checked shortcuts' records, depth first.
  const std::vector<_MEC_BOOKMARK_RECORD>& Chosen() const { return m_chosen; }
  CBookmarkTree& Tree() { return m_tree; }
  HTREEITEM Root() const { return m_hRoot; }
  // The record of an item; null for the root.
  const _MEC_BOOKMARK_RECORD* RecordOf(HTREEITEM item) const;

  CButtonST m_btClose, m_btOK, m_btCancel;
  CColorStatic m_stTitle, m_stLabel, m_stUrl;
  CEdit m_edUrl;


 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override { OnImportOK(); }
  void OnCancel() override { OnCloseImport(); }

  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual LRESULT OnNcHitTest(CPoint point);
  void OnCloseImport();
  void OnImportOK();
  void OnTreeClick(NMHDR* header, LRESULT* result);
  LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void ApplyTexts();
  void InitTree();
  void AddFolderItems(const std::vector<bookmarks::Favourite>& entries, HTREEITEM parent);
  void CollectCheckedItems(HTREEITEM item);
  void DeleteTreeItems();

  CLinksPaneDlg* m_owner;
  std::string m_folder;
  int m_nConnectionState = 1;
  CBookmarkTree m_tree;
  CImageList m_stateImages, m_images;
  HTREEITEM m_hRoot = nullptr;
  std::vector<std::unique_ptr<_MEC_BOOKMARK_RECORD>> m_records;
  std::vector<_MEC_BOOKMARK_RECORD> m_chosen;
};
