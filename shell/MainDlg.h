#pragma once
// CUIMainDlg: the suite's main window. Its constructor settles who works
// (local users, when switched on) and starts the logo window; its
// initialisation loads the eleven UI plug-ins from "UIPlugIn", creates their
// windows hidden and hands them to the module views; it relays keys to the
// active plug-in, shows the module descriptions, and releases the plug-ins
// when it goes.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/controls/menu.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/mfc.h"
#include "shell/ConnectModeSet.h"
#include "shell/NoticeWindows.h"
#include "shell/ShellDefs.h"
#include "shell/SmsNotice.h"
#include "shell/StartupDialogs.h"
#include "shell/TrayNotifyIcon.h"
#include "shell/users/ShellDialog.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/PluginModule.h"
#include "ui/toolkit/SkinStatics.h"

class CUILogoDlg;
class CConnectWizard;
class CUIBasicView;
class CUIAdvanceView;
class UIRelate;
class PwdChange;

class CUIMainDlg : public CShellDialog {
 public:
  // Runs the user-management start when it is switched on (the dialogs come
  // from `dialogs`, the build's own when null) and starts the logo window.
  // When the user gives up the first super user or the login, the device
  // layer is shut down and no window is ever made: DoModal returns IDCANCEL
  // at once, so the program ends (exit code 0) through its normal end.
  explicit CUIMainDlg(std::unique_ptr<shell::StartupDialogs> dialogs = nullptr);
  ~CUIMainDlg() override;

  INT_PTR DoModal() override;
  // True when the start-up ended the program before the window (above).
  bool EndedAtStart() const { return m_bEndedAtStart; }

  // The user-management steps of the start-up: the first super user unless
  // FIRST_LOGIN is set, the phone search and choice, then the login. False
  // when the process must end (a notice box has told the user why).
  bool RunUserManagementStart();
  // 0 when a user logged in (the current-user record holds it).
  int RunLogin();

  // Posts to the window of a plug-in slot when it holds an object with a
  // window.
  void PostToPlugin(shell::PluginSlot slot, UINT message, WPARAM wParam, LPARAM lParam);
  void ShowModuleView(int mode);
  void SetViewButtons(int mode);
  // Starts the device layer with the current device record; the result of
  // the facade's start.
  int StartDevice(_MEC_DEVICE_INFO* device, bool connectNow);
  // Closes the link; the link state changes when the device layer reports
  // the loss.
  int Disconnect();
  // The device layer's link-state callback (its notification thread).
  static void OnMeStateChanged(_MEC_ME_STATE state, _MEC_STATE_REASON reason);
  // The link is gone: runs on the notification thread, so it changes no
  // control itself. A loss the user did not ask for is told once the
  // window's thread shows the state.
  void OnLinkLost(int flag);
  // The main window while it exists (the device layer's callbacks report to
  // it), else null.
  static CUIMainDlg* MainWindow();
  // Its window handle, read under the lock the destructor takes: null once
  // the window is going.
  static HWND MainWindowHandle();
  // The device layer's new-message callback (its notification thread): the
  // record is copied and posted to the main window (WM_SHELL_SMS_ARRIVED),
  // which passes it on from its own thread; none is there, it is dropped.
  static void OnSmsArrive(const _MEC_MSG_MESSAGE* message);
  // The device layer's incoming-call callback (its notification thread):
  // the notice is posted to the main window, which shows it; the
  // notification thread goes on at once, so a lost link or a new message
  // is not held up while the user reads it.
  static void OnPhoneArrive();

  // Plays the sound of an event (shell::SoundEvent) as "GeneralCfg.xml"
  // sets it: nothing when it is muted, missing or names no file.
  void PlayEventSound(int event);
  // Starts the blinking tray icon of the link state (once per state).
  int BlinkTrayIcon();
  // The main tray icon: 0 add, 1 modify, 2 delete; the icon resource number
  // is the icon's id. Non-zero when the tray took it.
  BOOL SetTrayIcon(int operation, UINT id, UINT iconResource);
  CString ConnectButtonText() const;

  // The language command (61000 + n) of the language file the settings name;
  // the current one when none of the languages has that file.
  int CurrentLanguageCommand();
  // Switches every window of the suite to language command `command`
  // (numbers up to 61000 do nothing).
  void SwitchLanguage(int command);
  // Tells the windows that show texts to apply them again.
  void BroadcastLanguageChange();

  // The drop-down menus of the Set and help buttons, built from the switches
  // of the settings into `menu` (MainMenus.cpp).
  void BuildSetMenu(CMenu& menu);
  void BuildHelpMenu(CMenu& menu);
  // Every WM_COMMAND before its normal handling: a language command switches
  // the language and the two menus are built again.
  void OnMenuCommand(WPARAM wParam, LPARAM lParam);
  void OnSwitchUser();
  void OnRelatePhone();
  void OnChangePassword();
  void OnRevokeUser();
  // The help file of the current language, opened by the desktop; only a
  // document in the help folder.
  void OnHelp();
  void OnAbout();
  // The language file's home page, opened by the desktop; only a web address.
  void OnVisitHomePage();
  // An http or https address without blanks or control characters.
  static bool IsWebAddress(const CString& text);
  // The help document [APP_SECTION] APP_HELP_FILE names, as a path, when it
  // is a document in the help folder of the program folder; else empty.
  static std::string HelpDocumentPath();
  // The tray menu of the main tray icon: help, home page (only with
  // [FEATURE_SWITCH] APP_VISIT_QEV_WEBSITE_OR_NOT), about, quit.
  void BuildTrayMenu(CMenu& menu);
  // The main tray icon's callback: a left press brings back the plug-in
  // shown last (else the main window), a right press opens the tray menu.
  LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
  // The close button (also WM_CLOSE): quits or minimises to the tray by the
  // remembered choice, else asks (CQuitOKDlg).
  void OnCloseButton();
  // A press of the close button: nothing while the window is hidden.
  void OnCloseButtonPressed();
  // The tray menu's and the system menu's quit: asks (CQuitHint) and quits.
  void OnTrayQuit();
  void OnShowHide();
  // The quit: the outside programs are told to close, the plug-ins stop
  // their work, the phone is disconnected, VELMAR_CONNECTED is 0, the tray
  // icon goes, the dialog ends and the device layer is shut down.
  void QuitSequence();
  // The online updater (MainUpdater.cpp): ends a copy of ours left running,
  // starts "UpgradeRunner" of the program folder with this window's handle
  // and, with [UPDATE] ENABLE_UPDATE of UpdateCfg.ini, the start delay.
  void StartUpdater();
  // Kind 1: check now; 2: check after the start delay; 5: initialise. The
  // registered updater's answer, 0 without one. A command to an updater
  // that has ended (its run finished, or it went otherwise) starts it again
  // and goes once it has registered.
  LRESULT SendUpdaterCommand(int kind);
  HWND UpdaterWindow() const { return m_hUpdaterWnd; }
  int UpdaterProcess() const { return m_nUpdaterPid; }
  bool UpdateDelayRunning() const { return m_nUpdateTimer != 0; }
  HMENU SetMenuHandle() const { return m_hSetMenu; }
  HMENU HelpMenuHandle() const { return m_hHelpMenu; }

  PluginModule* Plugin(shell::PluginSlot slot) const { return m_plugins[slot]; }
  // The window of the plug-in in `slot`, null while it has none.
  HWND PluginWindow(shell::PluginSlot slot) const;
  // The windows a new message goes to now (shell/SmsNotice.h).
  shell::SmsReceivers SmsReceiversNow() const;
  CUIBasicView* BasicView() const { return m_pBasicView; }
  CWnd* CurrentView() const { return m_pCurrentView; }
  BOOL TipRotation() const { return m_bTipRotation; }
  HWND LogoWindow() const { return m_hLogoWnd.load(); }
  CTrayNotifyIcon& TrayIcon() { return m_trayIcon; }
  BOOL BlinkingConnected() const { return m_bBlinkConnected; }
  BOOL BlinkingDisconnected() const { return m_bBlinkDisconnected; }
  CMessagesPaneReceiverDlg* NewMessageNotice() const { return m_pReceiverDlg.get(); }
  CMessagesPaneFullDlg* StoreFullNotice() const { return m_pFullDlg.get(); }
  const CString& ModuleInfoText() const { return m_stModuleInfo.m_strText; }
  const CString& UserLabelText() const { return m_stUser.m_strText; }
  // Waits (up to `timeoutMs`) until the logo's job has ended its work.
  bool WaitForLogoThread(DWORD timeoutMs);

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Posts WM_PLUGIN_KEY for a key press to the active calendar, messages or
  // contacts plug-in.
  // `from`: the top-level window a plug-in's key came from; only keys of the
  // current plug-in's own window go on (not those of a dialog it opened).
  // A key typed into an edit field (a search box) stays in the field.
  void RelayKey(const MSG& msg, HWND from = nullptr);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnShowWindow(BOOL bShow, UINT nStatus);
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  void OnTimer(UINT_PTR id);
  void OnClose();
  void OnMinimise();
  void OnConnect();
  int ChooseConnectMode();
  // 0 and the address words when a Bluetooth phone was chosen; 13 when the
  // search was cancelled, 20 when it was closed without a choice.
  int SearchBluetoothDevice(DWORD& addressLow, DWORD& addressHigh);
  // After a connect: offers the phone's own language when it is one of ours.
  void AskPhoneLanguage();
  void SetConnectButton(shell::ConnectButtonState state);
  void RestoreDisconnected();
  // The Connect button and the icons as the link state stands.
  void ShowLinkState();
  void ShowNotice(LPCWSTR textKey);
  void OnBasicView();
  void OnAdvanceView();
  // The program's end (the quit sequence), so the program ends through the
  // framework (exit code 0) with its windows and threads gone.
  void EndProgram() { QuitSequence(); }
  // Closes every plug-in (each stops and joins its work) once.
  void ClosePlugins();
  void OnPersonalSettings();
  void OnNetworkSettings();
  void OnUpdateSettings();
  LRESULT OnModuleInfo(WPARAM wParam, LPARAM lParam);
  LRESULT OnShellDeviceState(WPARAM wParam, LPARAM lParam);
  LRESULT OnPluginRequest(WPARAM wParam, LPARAM lParam);
  // The updater's notices: a register only from the process this window
  // started; the heartbeat is answered 1.
  BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);
  void OnUpdateDelayTimer();
  // On the quit path only: the start delay stops and the updater is closed.
  void StopUpdater();
  // The updater program: started with this window's handle, no start delay.
  void LaunchUpdater();
  LRESULT OnUpdaterReady(WPARAM, LPARAM);
  // WM_NEW_SMS and WM_SMS_FULL: the new-message sound.
  LRESULT OnSmsSound(WPARAM wParam, LPARAM lParam);
  // WM_SHELL_SMS_ARRIVED: the new messages OnSmsArrive queued, passed on.
  LRESULT OnSmsArrived(WPARAM wParam, LPARAM lParam);
  // WM_SMS_UNREAD_FLAG: blink while unread messages exist and the reminder
  // is on, else the steady icon of the link state.
  LRESULT OnUnreadFlag(WPARAM wParam, LPARAM lParam);
  LRESULT OnPhoneArriveNotice(WPARAM wParam, LPARAM lParam);
  LRESULT OnAskLanguage(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowRunning(WPARAM wParam, LPARAM lParam);
  // The window the user worked in last to the front: the plug-in shown last,
  // else the main window, restored when minimised.
  void BringBack();
  void OnHelpOpenerTimer();
  DECLARE_MESSAGE_MAP()

 private:
  friend class CUILogoDlg;
  // The logo's modal loop, on its job's thread.
  void RunLogo();
  static LRESULT PluginKeyHook(int code, WPARAM removed, LPARAM lParam);
  HHOOK m_hKeyHook = nullptr;
  void LoadPlugins();
  void LoadPlugin(const CString& folder, LPCWSTR relativePath, shell::PluginSlot slot);
  void ReleasePlugins();
  void ApplySkin();
  void ApplyTexts();
  // The tips' texts, read with the language's other texts, so the rotation
  // shows them without reading the language file again.
  void ReadTips();
  // Shows the first tip that applies: the one asking to connect a phone
  // only while none is connected.
  void ShowFirstTip();
  // The tips wake the window only while they change what it shows: the
  // rotation on, more than one tip, the window shown.
  void UpdateTipTimer(bool shown);
  void InitSystemMenu();
  void CloseLogoWindow();
  void SetWindowIcons(UINT iconId);
  // The main tray icon to the icon of a link state (128 or 155), the other
  // one taken away.
  void ShowTrayLinkIcon(UINT iconId);
  // Ends the tray object's animated icon before it is made again or the
  // main icon takes its place.
  void EndTrayAnimation();
  void CreateNoticeWindows();
  void DestroyNoticeWindows();
  // Builds both menus and hands them to the Set and help buttons.
  void AttachMenus();
  void DestroyMenus();
  // An outside program's window: by the class name of its role, else by its
  // title text in the current language.
  static HWND FindOutsideWindow(LPCWSTR roleClass, LPCWSTR titleKey);

  std::unique_ptr<shell::StartupDialogs> m_pDialogs;
  bool m_bEndedAtStart = false;
  std::unique_ptr<CConnectWizard> m_pConnectWizard;
  CConnectModeSet m_dlgConnectMode;
  HICON m_hIcon = nullptr;
  HICON m_hIconConnected = nullptr;
  HICON m_hIconNewMessage = nullptr;
  HICON m_hIconDisconnected = nullptr;

  // The blinking unread-message icon and its state per link state.
  CTrayNotifyIcon m_trayIcon;
  BOOL m_bBlinkConnected = FALSE;
  BOOL m_bBlinkDisconnected = FALSE;
  // The window the main tray icon belongs to (it outlives the window's
  // handle member at the end).
  HWND m_hTrayWnd = nullptr;
  std::unique_ptr<CMessagesPaneReceiverDlg> m_pReceiverDlg;
  std::unique_ptr<CMessagesPaneFullDlg> m_pFullDlg;

  // The logo window: its handle while it exists, an event set once its
  // window exists (or its job gave up), one set when its job's work is
  // over, and the job whose thread runs it.
  std::atomic<HWND> m_hLogoWnd{nullptr};
  HANDLE m_hLogoUp = nullptr;
  HANDLE m_hLogoOver = nullptr;
  toolkit::Job m_logo;

  CWnd* m_pCurrentView = nullptr;
  CUIBasicView* m_pBasicView = nullptr;
  CUIAdvanceView* m_pAdvanceView = nullptr;

  CButtonST m_btConnect, m_btBasic, m_btAdvance, m_btClose, m_btMin, m_btSet, m_btLogo, m_btPhone, m_btNetwork,
      m_btHelp;
  CStatic m_st1008;
  CColorStatic m_stUser, m_stModuleInfo;
  // The font of the current-user label, made once.
  CFont m_fontUser;

  PluginModule* m_plugins[shell::SLOT_COUNT] = {};

  BOOL m_bTipRotation = TRUE;
  int m_nTipCount = 0;
  std::vector<CString> m_tips;
  int m_nCurLanguageCmd = 61001;
  // The phone language the user declined: not offered again at each connect
  // while the program runs.
  int m_nDeclinedLanguageCmd = 0;
  // The desktop opener of the help document while it has not answered, and
  // the timer ticks left to wait for its answer.
  int m_helpOpener = -1;
  int m_nHelpOpenerTicks = 0;
  bool m_bPluginsClosed = false;
  HWND m_hUpdaterWnd = nullptr;
  int m_nUpdaterPid = 0;
  // StartUpdater ran: the suite runs the updater. Restarted: a command
  // started it again, and it has not registered yet.
  bool m_bUpdaterStarted = false;
  bool m_bUpdaterRestarted = false;
  // Commands waiting for the updater to register, in order.
  std::vector<int> m_pendingUpdaterCommands;
  UINT_PTR m_nUpdateTimer = 0;
  bool m_bQuitting = false;
  // The user's Disconnect is under way: the loss it brings is no news.
  std::atomic<bool> m_bDisconnectAsked{false};
  // A loss the user did not ask for, to be told on the window's thread.
  std::atomic<bool> m_bLossToTell{false};
  HMENU m_hSetMenu = nullptr;
  HMENU m_hHelpMenu = nullptr;
  std::unique_ptr<UIRelate> m_pRelateDlg;
  std::unique_ptr<PwdChange> m_pPwdChangeDlg;
  UINT_PTR m_nTipTimer = 0;
  _MEC_CONNECT_TYPE m_eConnectType = MEC_CONNECT_USB;
};
