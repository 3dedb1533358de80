#pragma once
// COptionsPaneDlg: the options window, a modeless skinned popup that takes
// the main window's place while it is shown. Two pages (sound and general)
// share the place of a hidden placeholder; buttons switch between them, and
// OK, Apply and Cancel store or discard what both show. Shown by the main
// program's message 1202; OK, Cancel and close hand the screen back to the
// host (SC_PREVWINDOW).
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

class COptionsPage;
class CUIDisplayView;
class CUISoundView;

class COptionsPaneDlg : public CDialog, public CCommonManager {
 public:
  enum Page { PAGE_GENERAL = 0, PAGE_SOUND = 1 };

  COptionsPaneDlg();
  ~COptionsPaneDlg() override;

  // Registers the template (once per process) and creates the window
  // hidden, without parent; FALSE when it could not be made.
  BOOL CreateHidden();

  // Shows page `n` (PAGE_GENERAL or PAGE_SOUND), making it the first time.
  void ShowPage(int n);

  // Null until made; they go with the window.
  COptionsPage* m_pCurrentPage = nullptr;
  CUIDisplayView* m_pGeneralPage = nullptr;
  CUISoundView* m_pSoundPage = nullptr;

  CButtonST m_btMinimize, m_btClose, m_btSound, m_btGeneral, m_btOk, m_btCancel, m_btApply, m_btLogo, m_btIcon;
  CStatic m_stPagePlace;
  CColorStatic m_lbTitle;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter: what OK does. Escape: what Cancel does.
  void OnOK() override;
  void OnCancel() override { OnClose(); }
  void ApplySkin();
  void ApplyTexts();
  // Both pages store, the sound page first; false when one did not.
  bool ApplyPages();

  LRESULT OnPluginShow(WPARAM, LPARAM);
  void OnSoundPage() { ShowPage(PAGE_SOUND); }
  void OnGeneralPage() { ShowPage(PAGE_GENERAL); }
  void OnApplyAll() { ApplyPages(); }
  void OnClose();
  void OnMinimize();
  void OnDestroy();
  LRESULT OnNcHitTest(CPoint point);
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};
