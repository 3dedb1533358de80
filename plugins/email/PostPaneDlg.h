#pragma once
// CPostPaneDlg: the e-mail export window, a modeless skinned dialog with the
// phone's e-mail accounts in a check-box tree under one root, OK (export)
// and Cancel. The plug-in object creates it hidden; the main program shows
// it and sends it its show message.
//
// The accounts are read by its load job (EMailLoad.h: a thread of its own)
// through the device adapter (EMailDevice.h); the tree is filled from the
// load's result on the window's thread. The export (EMailExport.h) runs as
// a job of its own under a progress window with Cancel, from the checked
// accounts as the tree held them; while it or a load runs, neither starts
// again, so the account list and the tree are only ever changed by one of
// them at a time.
#include <atomic>
#include <memory>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/email/EMailExport.h"
#include "plugins/email/EMailLoad.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/MutiTreeCtrl.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

// The account tree: it keeps where the last press landed, which the
// window's click handling hit-tests.
class CAccountTree : public CMutiTreeCtrl {
 public:
  CPoint m_ptLastPress{-1, -1};

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CPostPaneDlg : public CDialog, public CCommonManager {
 public:
  CPostPaneDlg();
  ~CPostPaneDlg() override;

  BOOL CreateHidden();
  // The host's question before it shows the window, asked again while its
  // wait window is up: 1 while a load is due (connected, auto-load on, no
  // account load has succeeded since the last connection change).
  int NeedsLoad();

  void ApplySkin();
  void ApplyTexts();
  void InitTree();
  void UpdateRootText();
  // Frees every account item and its copy; the root stays.
  void DeleteTreeItems();
  // One item per listed account, each with check state 1, root expanded.
  void FillTree();

  int ConnectionState() const { return m_nConnectionState.load(); }
  bool LoadRunning() const { return m_load.Running(); }
  CAccountTree& Tree() { return m_tree; }
  HTREEITEM Root() const { return m_hRoot; }
  // The account copy of an item; null for the root and for none.
  const _MEC_EMAIL_ACCOUNT* AccountOf(HTREEITEM item) const;

  // The window's boxes: its NoticeBoxes unless a test handed it notices of
  // its own.
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }
  // A notice box under the program's title (OK).
  int Notice(const CString& text);

  CButtonST m_btClose, m_btLogo, m_btOK, m_btCancel;
  CColorStatic m_stTip;
  CAccountTree m_tree;
  CImageList m_stateImages;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}

  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual LRESULT OnNcHitTest(CPoint point);
  virtual void OnCloseButton();
  virtual void OnExport();
  virtual void OnTreeClick(NMHDR* header, LRESULT* result);
  virtual LRESULT OnPluginShow(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnDeviceState(WPARAM wParam, LPARAM lParam);
  LRESULT OnLoadFinished(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void StartLoad(bool waitComing);
  void StopLoad();
  void ShowPage();
  // The result of an export as the user is told it.
  void Report(const email::ExportResult& result);

  HTREEITEM m_hRoot = nullptr;
  std::atomic<int> m_nConnectionState{0};
  std::atomic<int> m_nAutoLoad{1};
  std::atomic<bool> m_bNeedsLoad{true};
  bool m_bExporting = false;
  // The account list as the last load read it, and the copies the items'
  // data point at.
  std::vector<_MEC_EMAIL_ACCOUNT> m_accounts;
  std::vector<std::unique_ptr<_MEC_EMAIL_ACCOUNT>> m_copies;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
  email::EMailLoad m_load;
  email::EMailExportJob m_export;
};
