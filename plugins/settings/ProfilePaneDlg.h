#pragma once
// CProfilePaneDlg: the dial-up profile window, a modeless skinned popup that
// the main program (Set -> network settings) and the dial-up program host.
// A row of page buttons switches five pages in the place of a hidden
// placeholder; the SIM radios choose which SIM's profile a two-SIM phone
// edits. OK and Apply store the pages into the profile file, Cancel and
// close store nothing; OK, Cancel and close hand the screen back to the host
// (SC_PREVWINDOW). The window fills the profile in use from the APN table by
// the SIM's operator when it is made, when it is shown while the profile
// has no APN, and when the dial-up program asks (2008); the phone is asked
// on a job, so neither the window nor its host waits for the modem, and the
// host hears when a match has ended (2012).
#include <memory>
#include <string>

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
  // Starts an APN match: the phone's modem is asked for the SIM's operator
  // on a job, and what the table has for it is written when the answer
  // comes. The number of the match that runs now (this one, or one already
  // under way), 0 when none does: matching off, or no dial-up service to
  // ask.
  unsigned MatchApn();
  // The match under way sends nothing more to the modem and gives up the
  // answer awaited; its end still comes, with nothing written.
  void StopMatch();
  // The number of the match under way; 0 when none runs.
  unsigned MatchUnderWay() const { return m_matchNumber; }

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
  // wParam: hostmsg::kMatchApnRun, kMatchApnStop or kMatchApnUnderWay.
  LRESULT OnAutoMatchApn(WPARAM what, LPARAM);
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
  // The match's end on the window's thread: the table's entry for the
  // operator written and listed, the pages shown anew, the host told.
  void MatchEnded(const toolkit::JobResult& result);
  void FillFromTable(const std::u16string& operatorCode);

  std::unique_ptr<profile::NetworkObject> m_pNetwork;
  // The APN match's question to the phone, off the window's thread, on an
  // object of its own.
  toolkit::Job m_phoneJob;
  std::shared_ptr<profile::NetworkObject> m_pMatchNetwork;
  struct MatchAnswer {
    std::u16string operatorCode;
    bool linkEnded = false;
  };
  std::shared_ptr<MatchAnswer> m_matchAnswer;
  unsigned m_matchNumber = 0;
  unsigned m_lastMatch = 0;
  std::unique_ptr<CCommonConfig> m_pProfileFile;
  // While the window is open on the dial-up program's "no APN": the section
  // its store goes to, which then needs an APN; empty otherwise.
  CString m_noApnSection;

 private:
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
};
