#pragma once
// CWanLinkerDlg: the dial-up program's main window. It drives the device
// layer's dial-up service in this process (one CBIRas for the connection
// and the record store, one CBI_NetWork_AT_Base for the profile and the
// modem's AT set-up) and shows the connection's state and statistics; the
// service tells every change by window message (WM_DIAL_*, the dial
// events). It hosts the dial-up profile plug-in for the profile pages.
//
// The window's class is kDialerWindowClass: the main program and the
// service's network objects find it by that class, whatever language its
// title is in. Everything runs on the window's thread; the service's
// hang-up and monitor threads reach it only by messages.
#include <cstdint>

#include "device/services/dialup/CBIRas.h"
#include "device/services/dialup/CBI_NetWork.h"
#include "dialer/DialStates.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/AboutDlg.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"

namespace dialer {

// The last statistics sample of the connection.
struct LinkSample {
  float kbSent = 0;
  float kbReceived = 0;
  float sendRate = 0;     // kilobytes per second
  float receiveRate = 0;
  uint32_t seconds = 0;   // since the statistics base
};

// The about box: the toolkit's, with this program's title and the versions
// of [UI_NETSET_SECTION] of "App.Config.ini".
inline constexpr AboutTexts kAboutTexts{u"DATAREC_ABOUT_TITLE_STR", u"UI_NETSET_SECTION", u"ABOUT_DIALSOFT_VERSION",
                                        u"ABOUT_DIALSOFT_INTERVERSION"};

// The one CBIRas of the process: the main window makes it, the record views
// use it; null before and after the window.
CBIRas* ProcessRas();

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

  // For the tests: the state the window keeps.
  int Phase() const { return m_nPhase; }
  const dialer::LinkSample& Sample() const { return m_sample; }
  bool StatisticsTimerRunning() const { return m_bStatisticsTimer; }
  // The skin key of the connect button's picture now.
  const CString& ConnectButtonKey() const { return m_strConnectKey; }
  PluginModule* ProfilePlugIn() const { return m_pProfilePlugIn; }
  CBI_NetWork_AT_Base* Network() const { return m_pNetwork; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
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
  LRESULT OnDialError(WPARAM wParam, LPARAM lParam);
  LRESULT OnNoService(WPARAM wParam, LPARAM lParam);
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
  // One statistics sample into m_sample; false (nothing changed) when the
  // service has none.
  bool TakeSample();
  void OnStatisticsTick();
  // On the end of a connection: one record in the PC store's dial-up
  // records (none for a connection that never reached the connected state).
  void WriteConnectionRecord();
  void AppendAboutItem();
  void RetextAboutItem();
  void OnEntryCleanupTick();
  void StartStatisticsTimer();
  void StopStatisticsTimer();
  // The connect procedure: the profile check, the AT set-up, the dial.
  void StartConnection();
  HWND ProfileWindow() const;
  void Notice(const CString& text, const CString& caption = CString());
  void SetLabel(CColorStatic& label, const CString& text);
  bool NeverKb() const;

  HICON m_hIcon = nullptr;
  PluginModule* m_pProfilePlugIn = nullptr;
  CBI_NetWork_AT_Base* m_pNetwork = nullptr;
  CBIRas* m_pRas = nullptr;
  UINT m_uiRasDialMsg = 0;
  HANDLE m_hDisconnectEvent = nullptr;
  HRASCONN m_hRasConn = nullptr;
  int m_nPhase = dialer::PHASE_NONE;
  dialer::LinkSample m_sample;
  bool m_bStatisticsTimer = false;
  unsigned m_uCleanupTries = 0;
  bool m_bConnectPressed = false;
  CString m_strConnectKey = u"UI_NET_BT_DATA_CONNECT";
  UINT m_uCurrentLanguage = 0;
  HMENU m_hSettingsMenu = nullptr;
};
