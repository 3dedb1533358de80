#pragma once
// CUINewContactAskDlg: the question when a contact being saved has the name
// of a stored one. Each answer sets the three flags and closes the dialog
// with IDCANCEL, so the caller reads the flags, never the result:
//
//   answer        cancel  new  replace
//   not asked        1     1      0
//   Replace          0     0      1
//   New              0     1      0
//   Cancel, Esc      1     1      0
#include <cstdint>

#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CUINewContactAskDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = 1021;
  explicit CUINewContactAskDlg(CWnd* parent);

  uint8_t m_bAskReplace = 0;
  uint8_t m_bAskNew = 1;
  uint8_t m_bAskCancel = 1;
  CString m_strSkinFolder;
  CButtonST m_btReplace, m_btNew, m_btCancel;
  CColorStatic m_lbQuestion;

  void LoadSkinFolder();
  void ApplySkin();
  void ApplyTexts();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnReplace();
  void OnNew();
  void OnCancelAnswer();
  // Esc and the close box give the cancel answer.
  void OnCancel() override { OnCancelAnswer(); }
  void OnOK() override {}
  LRESULT OnApplyTexts(WPARAM, LPARAM);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()
};
