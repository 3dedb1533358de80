#pragma once
// CChoiceDlg: the packages of an offered update, to choose from (template
// 130). Every row starts checked; Update builds the selection of the
// checked rows and starts the download in the update process window.
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "updater/UpdateOffer.h"
#include "updater/UpdaterContext.h"
#include "updater/UpdaterTemplates.h"

class CUpdateConfirmDlg;
class CUpdateProcessDlg;

class CChoiceDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = updater::IDD_UPDATE_CHOICE;
  // A message box owned by the window whose buttons read the language
  // file's texts (the main window's notices).
  using LocalizedBox = std::function<int(CWnd* owner, const CString& text, const CString& caption, UINT type)>;
  CChoiceDlg(updater::UpdaterContext& context, LocalizedBox box);
  ~CChoiceDlg() override;
  void SetPeers(CUpdateConfirmDlg* confirm, CUpdateProcessDlg* process) {
    m_pConfirm = confirm;
    m_pProcess = process;
  }

  // The rows of the main window's answer document, every one checked;
  // false when the answer has no package list or an entry cannot be read.
  bool FillPackageList();
  bool SetupColumns(const CString& titles, const CString& widths, const CString& alignments);
  // The checked rows and every server of the answer become the main
  // window's selection document.
  bool BuildSelection();
  void OnUpdate();
  void OnBack();

  // For the tests: the list, a row's check and the Update button.
  CListCtrl& List() { return m_lstPackages; }
  CColorStatic& Title() { return m_stTitle; }
  bool UpdateEnabled() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnListClick(NMHDR* header, LRESULT* result);
  void OnListChanged(NMHDR* header, LRESULT* result);
  // Destroyed while the updater goes on (another program destroyed it): a
  // shown choice is turned down as by Cancel, and the main window makes the
  // window again.
  void OnDestroy();
  // The main program switched the language: the texts, the column titles
  // and the rows' kinds and priorities again, the checks kept.
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyTexts();
  void SetupColumns();
  // Row `i` of the package list: its kind and priority in the language the
  // settings name now, its version and size.
  void ShowRow(int i);

  // Shows `window` over this one's place, topmost until it is up.
  void HideFor(CWnd& window);

  updater::UpdaterContext& m_context;
  LocalizedBox m_box;
  CUpdateConfirmDlg* m_pConfirm = nullptr;
  CUpdateProcessDlg* m_pProcess = nullptr;
  HICON m_hIcon = nullptr;
  CColorStatic m_stTitle;
  CListCtrl m_lstPackages;
  CEdit m_edDescription;
  CButtonST m_btBack, m_btUpdate, m_btCancel;
  // The rows as the answer gives them, in row order.
  std::vector<updater::PackageRow> m_rows;
};

namespace updater {
// Shows `window` where it is, topmost while it comes up, then as a normal
// window in the foreground.
void BringUp(CWnd& window);
// The same, centred over `over` first.
void BringUpOver(CWnd& window, CWnd* over);
}  // namespace updater
