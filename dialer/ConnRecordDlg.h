#pragma once
// CUIConnRecordDlg: the traffic statistics window, modal over the main
// window (template 136), opened by the Set menu's records item. It shows one
// of four record views in one place: all connections, or the totals per
// day, week or month; every switch reads the view's records again.
#include "dialer/RecordViews.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class CUIConnRecordDlg : public CDialog, public CCommonManager {
 public:
  explicit CUIConnRecordDlg(CWnd* parent = nullptr);

  // Shows the view of `kind` (dialer::RecordKind), made on first use.
  void ShowRecordView(int kind);
  CUIConnRecordView* View(int kind) const { return m_views[kind]; }
  CUIConnRecordView* ShownView() const { return m_shown; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnCloseButton();
  void OnMinimise();
  void OnAllRecords() { ShowRecordView(dialer::RECORDS_ALL); }
  void OnDayRecords() { ShowRecordView(dialer::RECORDS_DAY); }
  void OnWeekRecords() { ShowRecordView(dialer::RECORDS_WEEK); }
  void OnMonthRecords() { ShowRecordView(dialer::RECORDS_MONTH); }
  DECLARE_MESSAGE_MAP()

 private:
  // Makes the view of `kind`, shown and read, or hidden and read when shown.
  CUIConnRecordView* MakeView(int kind, bool shown);

 public:
  CColorStatic m_stHint, m_stViewArea;
  CButtonST m_btAll, m_btDay, m_btWeek, m_btMonth, m_btMin, m_btClose, m_btLogo;

 private:
  CUIConnRecordView* m_views[4] = {};
  CUIConnRecordView* m_shown = nullptr;
};
