#pragma once
// CUIConnRecordDlg: the traffic statistics window, modal over the main
// window (template 136), opened by the Set menu's records item.
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"

class CUIConnRecordDlg : public CDialog, public CCommonManager {
 public:
  explicit CUIConnRecordDlg(CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnEraseBkgnd(CDC* dc);
  void OnCloseButton();
  DECLARE_MESSAGE_MAP()

 public:
  CButtonST m_btClose;
};
