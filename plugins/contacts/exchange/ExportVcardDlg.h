#pragma once
// CUIExportVcardDlg: the folder choice of the vCard backup and restore. The
// folder comes from the folder picker behind Browse only (the edit box
// shows it); Cancel, or no folder picked, leaves it empty.
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CUIExportVcardDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = 1003;
  explicit CUIExportVcardDlg(CWnd* parent);

  // The chosen folder; empty when none was picked or the dialog was
  // cancelled.
  CString GetFolder() const { return m_strFolder; }

  void OnBrowse();
  void SetTexts();
  void ApplySkin();

  CColorStatic m_lbTip;
  CEdit m_edFolder;
  CButtonST m_btBrowse, m_btOk, m_btCancel;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOkClicked();
  void OnCancelClicked();
  // Esc is the Cancel button.
  void OnCancel() override { OnCancelClicked(); }
  void OnOK() override {}
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strFolder;
};
