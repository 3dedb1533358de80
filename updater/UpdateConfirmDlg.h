#pragma once
// CUpdateConfirmDlg: the confirmation of an offered update (template 129):
// the device, the versions the update brings and its description; Next
// goes to the choice of packages, Cancel turns the update down.
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "updater/UpdaterContext.h"
#include "updater/UpdaterTemplates.h"

class CChoiceDlg;

class CUpdateConfirmDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = updater::IDD_UPDATE_CONFIRM;
  explicit CUpdateConfirmDlg(updater::UpdaterContext& context);
  ~CUpdateConfirmDlg() override;
  void SetPeers(CChoiceDlg* choice) { m_pChoice = choice; }

  // Reads the offer from the main window's answer document into the main
  // window's package and version texts and shows it; false when the answer
  // lacks what the confirmation shows.
  bool ShowPackageDescription();
  CString DescriptionText() const;
  void OnNext();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override {}
  void OnCancel() override;
  BOOL OnEraseBkgnd(CDC* dc);
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  LRESULT OnNcHitTest(CPoint point);
  // Destroyed while the updater goes on (another program destroyed it): a
  // shown offer is turned down as by Cancel, and the main window makes the
  // window again.
  void OnDestroy();
  // The main program switched the language: every text again, the offer
  // too.
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyTexts();

  updater::UpdaterContext& m_context;
  CChoiceDlg* m_pChoice = nullptr;
  HICON m_hIcon = nullptr;
  CColorStatic m_stTitle, m_stWord;
  CTransparentImage m_stLogo;
  CEdit m_edDescription;
  CButtonST m_btNext, m_btCancel;
  bool m_offerShown = false;
};
