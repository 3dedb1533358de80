#pragma once
// CAboutDlg: the dial-up program's about box, modal from the main window's
// system menu: the version text and the legal notice of [UI_NETSET_SECTION]
// of "App.Config.ini", and on Ctrl+Shift+S the internal version. Escape
// does not close it; OK, its close button or a press anywhere in it does.
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CAboutDlg : public CDialog, public CCommonManager {
 public:
  explicit CAboutDlg(CWnd* parent = nullptr);

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override {}
  BOOL OnEraseBkgnd(CDC* dc);
  void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  CColorStatic m_stVersion, m_stCopyright, m_stInternal;
  CButtonST m_btOk, m_btClose;
};
