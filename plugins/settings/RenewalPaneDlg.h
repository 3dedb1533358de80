#pragma once
// CRenewalPaneDlg: the update options window, a modeless skinned popup that
// takes the main window's place while it is shown (message 2602). Two
// radios switch the updater's automatic check ([UPDATE] ENABLE_UPDATE of
// "UpdateCfg.ini" in the program folder); Check now asks the host (the
// main program) to have the updater check at once. OK and Apply store the
// switch; OK, Cancel and close hand the screen back to the host.
#include <memory>

#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"
#include "ui/toolkit/HostMessages.h"
#include "ui/toolkit/Notices.h"

namespace renewal {

inline constexpr UINT kTemplateWindow = 23100;

inline constexpr int kIdLogo = 1001;
inline constexpr int kIdTitle = 1002;
inline constexpr int kIdClose = 1003;
inline constexpr int kIdModeGroup = 1004;
inline constexpr int kIdAutomatic = 1005;
inline constexpr int kIdManual = 1006;
inline constexpr int kIdLastUpdate = 1007;
inline constexpr int kIdCheckNow = 1008;
inline constexpr int kIdApply = 1009;
inline constexpr int kIdOk = 1010;
inline constexpr int kIdCancel = 1011;
inline constexpr int kIdIcon = 1012;

// The main program shows the window with this message (wParam 1).
inline constexpr UINT kMsgPluginShow = hostmsg::kMsgUpdateOptionsShow;
// Texts again after a language switch.
using hostmsg::kMsgLanguageChanged;
// The request (wParam) by which the window asks the host for a check now.
using hostmsg::kRequestUpdateNow;

}  // namespace renewal

class CRenewalPaneDlg : public CDialog, public CCommonManager {
 public:
  // The window's boxes (tests hand it a recording one).
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }
  CRenewalPaneDlg();
  ~CRenewalPaneDlg() override;

  // Registers the template (once per process) and creates the window
  // hidden, without parent; FALSE when it could not be made.
  BOOL CreateHidden();

  // The WM_PLUGIN_REQUEST number the plug-in was created with (0 until
  // then): the host is asked for a check with it.
  UINT m_uRequestMessage = 0;
  // "UpdateCfg.ini" of the program folder; null when it could not be made.
  std::unique_ptr<CCommonConfig> m_pConfig;

  CButtonST m_btLogo, m_btIcon, m_btClose, m_btCheckNow, m_btOk, m_btCancel, m_btApply;
  CColorStatic m_lbTitle, m_lbLastUpdate;
  CButton m_stModeGroup;
  CTransparentBT m_btAutomatic, m_btManual;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override { OnOkButton(); }
  // Escape and a close the window's own way: what Cancel does.
  void OnCancel() override { OnClose(); }
  void ApplySkin();
  void ApplyTexts();
  void LoadUpdateMode();
  // False, with the user told, when the switch could not be stored.
  bool SaveUpdateMode();

  LRESULT OnPluginShow(WPARAM, LPARAM);
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  void OnAutomatic();
  void OnManual();
  void OnCheckNow();
  void OnApplyButton() { SaveUpdateMode(); }
  void OnOkButton();
  void OnClose();
  void OnSysCommand(UINT command, LPARAM lParam);
  LRESULT OnNcHitTest(CPoint point);
  BOOL OnEraseBkgnd(CDC* dc);
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  DECLARE_MESSAGE_MAP()

 private:
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};
