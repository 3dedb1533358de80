#pragma once
// The small modal dialogs of the messages window and its compose dialog:
// the notice that the phone's message store is full (template 9019) and
// the question which SIM sends (template 9020).
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"


// Tells the user that the phone refused a message because its store is
// full. OK, Escape and the close box end it alike; callers go on the same
// way whatever it returns.
class CMessagesPaneCapacityFullDlg : public CDialog, public CCommonManager {
 public:
  explicit CMessagesPaneCapacityFullDlg(CWnd* parent);

  CButtonST m_btIcon;    // 9095
  CColorStatic m_text;   // 9093
  CButtonST m_btOk;      // 1

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override { EndDialog(IDOK); }
  void OnCancel() override { EndDialog(IDOK); }
  DECLARE_MESSAGE_MAP()
};

// Asks which SIM sends, offering the SIMs the settings say are present
// (USIM1_STATUS, USIM2_STATUS). The caller reads m_nSim and m_bConfirmed
// after DoModal; Escape and the close box count as Cancel, so a user who
// backs out sends nothing.
class CMessagesPaneSelSimDlg : public CDialog, public CCommonManager {
 public:
  explicit CMessagesPaneSelSimDlg(CWnd* parent);

  CColorStatic m_title;    // 9102
  CButtonST m_btOk;        // 9097
  CTransparentBT m_sim1;   // 9100
  CTransparentBT m_sim2;   // 9101
  CButtonST m_btCancel;    // 9070
  // 1 or 2.
  int32_t m_nSim = 1;
  // 1 after OK, 0 after Cancel, Escape or the close box.
  int32_t m_bConfirmed = 1;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override;
  virtual void OnConfirm();
  virtual void OnCancelButton();
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()
};
