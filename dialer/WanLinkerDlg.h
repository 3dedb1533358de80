#pragma once
// CWanLinkerDlg: the dial-up program's main window, a view over its model
// (DialModel.h: the connection's phase, the statistics, the rules), which
// drives the device layer's dial-up service in this process through its
// adapter (DialLink.h). The service tells every change by window message
// (WM_DIAL_*, the dial events); the window hands each to the model and
// shows the result. It hosts the dial-up profile plug-in for the profile
// pages; the modem's set-up before a dial runs on a job, which the connect
// button stops.
//
// The window's class is kDialerWindowClass: the main program and the
// service's network objects find it by that class, whatever language its
// title is in. Everything runs on the window's thread; the service's
// hang-up and monitor threads reach it only by messages.
#include <cstdint>
#include <memory>

#include "dialer/DialLink.h"
#include "dialer/DialModel.h"
#include "dialer/DialStates.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/AboutDlg.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

namespace dialer {

// The about box: the toolkit's, with this program's title and the versions
// of [UI_NETSET_SECTION] of "App.Config.ini".
inline constexpr AboutTexts kAboutTexts{u"DATAREC_ABOUT_TITLE_STR", u"UI_NETSET_SECTION", u"ABOUT_DIALSOFT_VERSION",
                                        u"ABOUT_DIALSOFT_INTERVERSION"};

}  // namespace dialer

class CWanLinkerDlg : public CDialog, public CCommonManager {
 public:
  // Writes the language file's name into the profile file (NETWORKLAN).
  CWanLinkerDlg();
  ~CWanLinkerDlg() override;

  // The quit rules of the close button, Escape, SC_CLOSE and the main
  // program's quit request: ends the program when no connection exists or
  // changes, else shows the busy notice.
  void QuitOrRefuse();
  // The texts of the state `state` (the hint, the status line and the
  // statistics or their bare labels) in the current language.
  void RefreshStatus(long state);
  void ShowLabels();
  void ShowStatistics();
  // The notice of a dial error (kind 1: a dial-up error code).
  void ShowDialError(DWORD code, LPARAM kind);
  // The text a dial error shows (DialErrorText in the window's language).
  CString DialErrorTextOf(DWORD code, LPARAM kind);

  // ---- the drop-down menu of button 1002 and the language switch
  // 61000 + n for the language whose file is the current one; 0 for none.
  UINT GetCurrentLanguageId() const;
  // Builds the menu (languages, profile pages, records) and gives it to the
  // button; the menu before goes.
  void BuildSettingsMenu();
  // Every command of notification code 0, before its own handler.
  void OnMenuCommand(UINT command);
  // Makes language `command` - 61000 the suite's language; a language whose
  // file is missing is refused with a notice and nothing is written.
  void SwitchLanguage(UINT command);
  // The profile pages: the plug-in's window shown with the current profile.
  void OnSettings();
  void OnRecords();
  HMENU SettingsMenu() const { return m_hSettingsMenu; }
  UINT CurrentLanguageCommand() const { return m_uCurrentLanguage; }

  // For the tests: the state the window shows.
  int Phase() const { return m_model ? m_model->Phase() : dialer::PHASE_NONE; }
  const dialer::LinkSample& Sample() const;
  bool StatisticsTimerRunning() const { return m_bStatisticsTimer; }
  // The skin key of the connect button's picture now.
  const CString& ConnectButtonKey() const { return m_strConnectKey; }
  PluginModule* ProfilePlugIn() const { return m_pProfilePlugIn; }
  // The boxes of the window's commands (tests hand it theirs).
  toolkit::Notices& Notices() { return *m_pNotices; }
  void SetNotices(toolkit::Notices& notices) { m_pNotices = &notices; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override { QuitOrRefuse(); }

  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnSysCommand(UINT command, LPARAM lParam);
  void OnContextMenu(CWnd* window, CPoint point);
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  void OnConnectButton();
  void OnMinimise();
  LRESULT OnDialState(WPARAM wParam, LPARAM lParam);
  LRESULT OnDialHangUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnDialDisconnected(WPARAM wParam, LPARAM lParam);
  LRESULT OnLinkEnded(WPARAM wParam, LPARAM lParam);
  LRESULT OnDialError(WPARAM wParam, LPARAM lParam);
  LRESULT OnNoService(WPARAM wParam, LPARAM lParam);
  LRESULT OnApnMatchEnded(WPARAM how, LPARAM number);
  LRESULT OnQuitRequest(WPARAM wParam, LPARAM lParam);
  LRESULT OnLanguageChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 public:
  CButtonST m_btConnect, m_btLogo, m_btSet, m_btClose, m_btMin, m_btProfile, m_btProfile2;
  CColorStatic m_stSent, m_stReceived, m_stRxRate, m_stTxRate, m_stConnTime, m_stStatus, m_stHint;

 private:
  void ApplySkin();
  void LoadProfilePlugIn();
  void OnDialEvent(WPARAM state, LPARAM error);
  void EnterState(long state);
  void OnStatisticsTick();
  void BuildSystemMenu();
  void RetextSystemMenu();
  // Every text of the window in the language now chosen: its title, the Set
  // button, the status texts and the system menu.
  void ApplyLanguage();
  void OnEntryCleanupTick();
  void StartStatisticsTimer();
  void StopStatisticsTimer();
  // The connect procedure: the profile check (the profile plug-in's APN
  // lookup, its first stage), the AT set-up (a job), the dial once both
  // ended well. Neither stage holds the window: its button stops either.
  void StartConnection();
  // The profile has an APN: the modem's set-up; else the notice and the
  // profile pages.
  void SetUpWithApn();
  void StopStage();
  void SetUpEnded(const toolkit::JobResult& result);
  // A stage that ended without leading on: "Not connected", and why.
  void StageEndedThere(dialer::DialModel::StageEnd end);
  // The service's no-service notice posted during the stage that is
  // ending, still in the queue: taken as the stage's.
  void TakeQueuedNoService();
  // The texts, the button and the statistics timer of `state`, without
  // entering it (the modem's set-up shows the dial as under way).
  void ShowState(long state);
  HWND ProfileWindow() const;
  void Notice(const CString& text, const CString& caption = CString());
  void SetLabel(CColorStatic& label, const CString& text);
  bool NeverKb() const;

  HICON m_hIcon = nullptr;
  PluginModule* m_pProfilePlugIn = nullptr;
  std::unique_ptr<dialer::DialLink> m_link;
  std::unique_ptr<dialer::DialModel> m_model;
  // The modem's set-up before a dial: seconds of AT exchanges, off the
  // window's thread; the connect button stops it. (The APN lookup runs on
  // the profile plug-in's job.)
  toolkit::Job m_modemJob;
  toolkit::WindowNotices m_windowNotices{*this};
  toolkit::Notices* m_pNotices = &m_windowNotices;
  UINT m_uiRasDialMsg = 0;
  bool m_bStatisticsTimer = false;
  CString m_strConnectKey = u"UI_NET_BT_DATA_CONNECT";
  UINT m_uCurrentLanguage = 0;
  HMENU m_hSettingsMenu = nullptr;
};
