#pragma once
// UIVcalendarDlg: the folder choice of the calendar's vCalendar backup and
// restore. The folder comes from the folder picker behind Browse only (the
// box shows it; what is typed there is not taken); OK without a folder says
// so and stays open; Cancel or the close button leave no folder.
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class UIVcalendarDlg : public CDialog, public CCommonManager {
 public:
  // The calendar's own template range (see CalendarIds.h).
  static constexpr UINT IDD = 10008;
  static constexpr int kIdClose = 1016;
  static constexpr int kIdBrowse = 1109;
  static constexpr int kIdTip = 1113;
  static constexpr int kIdFolder = 1114;

  explicit UIVcalendarDlg(CWnd* parent);

  // The chosen folder; empty when none was picked or the dialog was
  // cancelled.
  CString GetFolder() const { return m_strFolder; }

  // The box that tells a missing folder; tests replace it.
  virtual void Tell(const CString& text);

  CColorStatic m_lbTip;
  CEdit m_edFolder;
  CButtonST m_btBrowse, m_btOk, m_btCancel, m_btClose;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  void OnBrowse();
  void OnCloseButton() { OnCancel(); }
  void OnShowWindow(BOOL show, UINT status);
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplySkin();
  void SetTexts();

  CString m_strFolder;
};
