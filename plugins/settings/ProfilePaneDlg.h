#pragma once
// CProfilePaneDlg: the dial-up profile window, a modeless skinned popup that
// the main program (Set -> network settings) and the dial-up program host.
// A row of page buttons switches five pages in the place of a hidden
// placeholder; the SIM radios choose which SIM's profile a two-SIM phone
// edits. OK and Apply store the pages into the profile file, Cancel and
// close store nothing; OK, Cancel and close hand the screen back to the host
// (SC_PREVWINDOW). The window fills the profile in use from the APN table by
// the SIM's operator when it is made, when it is shown while the profile
// has no APN, and when the dial-up program asks (2008).
#include <memory>

#include "device/types/DialProfile.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "plugins/settings/ProfileIds.h"
#include "plugins/settings/ProfileNetwork.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"
#include "ui/toolkit/Notices.h"

class CProfilePage;
class CUISetConnView;
class CUISetModemView;
class CUISetRateView;
class CUISetTCPIPView;
class CUISetProtacalView;

class CProfilePaneDlg : public CDialog, public CCommonManager {
 public:
  // The window's boxes (tests hand it a recording one).
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }
  CProfilePaneDlg();
  ~CProfilePaneDlg() override;

  // Registers the template (once per process) and creates the window
  // hidden, without parent; FALSE when it could not be made.
  BOOL CreateHidden();

  // Shows page `n` (profile::Page), making it the first time; nothing when
  // it is the page showing.
  void ShowPage(int n);

  // The section the pages edit by the SIM radios (empty: none).
  CString CurrentSection() const;
  // Fills the pages from the section; nothing without a file.
  void LoadProfile(CCommonConfig* file, const CString& section);
  // Stores the pages into the section: 1 when everything was written; 0
  // without a file, when the rate pair has no code (the box has said so and
  // nothing is written) or when a write failed.
  int SaveProfile(CCommonConfig* file, const CString& section);
  // The code of the protocol page's choice, or -1 after the box.
  int GetQosCode();
  void SetQosCode(int code);
  // The pages' controls to the suite's defaults; nothing is written.
  void RestoreDefaults();
  // One APN match; 1 when it ran or matching is off, 0 when the phone gave
  // no operator code.
  int MatchApn();

  // The two lists of the last match: values each followed by ";".
  WCHAR m_szApnList[256] = {};
  WCHAR m_szNameList[256] = {};

  CProfilePage* m_pCurrentPage = nullptr;
  // By index (profile::Page); null until made, they go with the window.
  CProfilePage* m_pPages[profile::PAGE_COUNT] = {};
  CUISetConnView* ConnPage() const;
  CUISetModemView* ModemPage() const;
  CUISetRateView* RatePage() const;
  CUISetTCPIPView* TcpIpPage() const;
  CUISetProtacalView* ProtocolPage() const;

  CButtonST m_btMinimize, m_btClose, m_btApply, m_btConn, m_btModem, m_btOk, m_btCancel, m_btLogo, m_btRate,
      m_btIcon, m_btTcpIp, m_btProtocol, m_btRestore;
  CStatic m_stPagePlace;
  CColorStatic m_lbTitle;
  CTransparentBT m_rbSim1, m_rbSim2;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter: what OK does. Escape: what Cancel does.
  void OnOK() override;
  void OnCancel() override { OnClose(); }
  void ApplySkin();
  void ApplyTexts();
  // The texts of the window and of every page that exists.
  void ApplyAllTexts();
  // Saves into the current section; false when it did not: a rate pair or
  // a write that failed was told, and with no SIM chosen on a two-SIM phone
  // nothing was stored.
  bool SaveCurrent();
  // Checks the SIM radio of the profile a showing loads (two-SIM phones).
  void CheckSimShown();
  // The section the dial-up program's "no APN" edits: the profile dialling
  // reads next (the SIM whose profile is in use, its radio checked; the
  // profile in use itself where no SIM is known to be).
  CString ChooseNoApnSection();

  LRESULT OnLanguage(WPARAM, LPARAM);
  LRESULT OnPluginShow(WPARAM, LPARAM);
  LRESULT OnNoApn(WPARAM, LPARAM);
  LRESULT OnAutoMatchApn(WPARAM, LPARAM);
  void OnApply() { SaveCurrent(); }
  void OnClose();
  void OnMinimize();
  void OnPageButton(UINT id);
  void OnRestoreDefaults() { RestoreDefaults(); }
  void OnSim1() { ChooseSim(1); }
  void OnSim2() { ChooseSim(2); }
  void ChooseSim(int sim);
  void OnDestroy();
  LRESULT OnNcHitTest(CPoint point);
  BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<profile::NetworkObject> m_pNetwork;
  // The APN match's question to the phone, off the window's thread.
  toolkit::Job m_phoneJob;
  std::unique_ptr<CCommonConfig> m_pProfileFile;
  // While the window is open on the dial-up program's "no APN": the section
  // its store goes to, which then needs an APN; empty otherwise.
  CString m_noApnSection;

 private:
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};
