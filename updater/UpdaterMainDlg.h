#pragma once
// CUpdaterMainDlg: the online updater's main window. Its constructor runs the
// start-up (folders, settings, the three update windows, the event object,
// FetchEngine and PlugWatch); its initialisation waits for the device
// monitor, applies skin and texts, registers with the main program and starts
// the heartbeat and the device watch. It shows the phone's status, name and
// versions and, in its action hint, what the updater does.
//
// The window, its handlers and the update windows run on one thread (the
// window thread). The heartbeat and the device watch are jobs of the
// toolkit's job base: none of them touches a control, the device watch hands
// what it found to the window thread through its job's channel
// (JobContext::Report). The agent calls the event object on its threads,
// which keeps a check's answers and posts the window one message for them.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/controls/afxctl.h"
#include "platform/core/sysinfo.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "updater/CheckAnswers.h"
#include "updater/ClientInfo.h"
#include "updater/UpdaterContext.h"
#include "updater/UpdateServices.h"
#include "updater/UpdaterTemplates.h"
#include "updater/Watches.h"
#include "updater/link/UpdaterRecords.h"

class CXmlWorker;
class CUpdateConfirmDlg;
class CChoiceDlg;
class CUpdateProcessDlg;
class CUpdaterEvent;

namespace updater {

class DeviceSteps;

// The arguments after the program path, as the program was started (main()
// sets them; tests set their own).
void SetCommandLineArguments(std::vector<std::string> arguments);
const std::vector<std::string>& CommandLineArguments();
// The main program's window named by exactly one argument, the handle
// printed with "%p" (hexadecimal, with or without "0x"); null when there is
// not exactly one argument, it is no number, or no window has that handle.
HWND MainProgramFromArguments(const std::vector<std::string>& arguments);

// The waits of the start-up and of the two threads; tests shorten them.
struct UpdaterTiming {
  int monitorWaitMs = 1000;  // one wait for the device monitor's interface
  int monitorWaits = 11;
  int heartbeatPeriodMs = 3000;
  int heartbeatTimeoutMs = 10000;  // a main program that answers no later is gone
  int devicePollMs = 3000;
  int flashHandOffMs = 1000;  // the process window comes up before the flashing starts
};
UpdaterTiming& Timing();

// Texts the program shows before any language file is read.
inline constexpr const char16_t* kAgentLoadFailed = u"Update Agent load failed! Now to exit";
inline constexpr const char16_t* kMonitorLoadFailed = u"Device monitor load failed! Now to exit";

}  // namespace updater

class CUpdaterMainDlg : public CDialog, public CCommonManager {
 public:
  static constexpr UINT IDD = updater::IDD_UPDATER_MAIN;
  explicit CUpdaterMainDlg(CWnd* parent = nullptr);
  ~CUpdaterMainDlg() override;

  // False when the start-up ended the program before the window (a load
  // failed and the user was told, or an update window could not be made);
  // the program then ends with exit code 0 without running the window.
  bool StartedUp() const { return m_bStartedUp; }
  // True when the window ended itself at its start (no device monitor).
  bool EndedAtStart() const { return m_bEndedAtStart; }

  // --- start-up and end
  bool InitXMLComponent();
  bool LoadFetchEngine();
  bool LoadPlugWatch();
  void UnloadFetchEngine();
  void UnloadPlugWatch();
  void ReleaseAll();
  void SetAppConfLanguageName();
  CString GetAppFolder() const;
  CString GetIconPath() const;
  void DeleteLocalXml();
  std::u16string GetSelectedPackagesXml();

  // --- display (on the window thread)
  void ApplySkin();
  void ApplyTexts();
  // The texts that name things (captions, the menu, the phone's status),
  // none of the values or the hint.
  void ApplyCaptions();
  void ApplyLanguage();
  void ClearDeviceValues();
  void BuildSystemMenu();
  void UpdateSystemMenuTexts();
  void SetActionHint(const CString& text);
  void ShowMainDlg();
  LRESULT OnResultMessage(WPARAM wParam, LPARAM lParam);
  // A system message box owned by `owner` whose buttons carry the language
  // file's OK and Cancel texts (through the window's notices).
  int ShowLocalizedMessageBox(CWnd* owner, const CString& text, const CString& caption, UINT type);
  // The window's notice boxes.
  toolkit::Notices& Notices() { return m_notices; }

  // --- the main program
  void SendHandleToCM();
  void ProcessCheckNewVersionMsg(const updater::_UPDATER_COMMAND* record);
  // On the window thread: what a check came to (the check job hands it
  // over): the hint, or the offer in the confirmation.
  void ShowCheckOutcome(const updater::CheckOutcome& outcome);
  // On the window thread: a check for the phone that became ready, sent to
  // the window by itself (a posted WM_UPDATER_CHECK_REQUEST).
  void RequestCheck(const updater::_UPDATER_DEVICE_INFO* device);
  // Stops the heartbeat thread and waits for it.
  void StopHeartbeat();

  // --- what the device watch (Watches.h) finds, on the window thread
  // The phone's mode changed; a run that waits for the phone goes on with it.
  void OnPhoneChanged(int32_t state);
  // `shown`: 1 ready, 2 not ready, DeviceWatch::kShownFlashMode ready in its
  // flashing mode.
  void SetDeviceStatusText(int shown);
  CString GetDeviceStatusText(int shown);
  void ShowDeviceInfo(const updater::_UPDATER_DEVICE_INFO* device);
  void ClearDeviceInfo();
  void StopDeviceThread();

  // --- what the other windows and the tests reach
  updater::UpdaterContext& Context() { return m_context; }
  CUpdateConfirmDlg* ConfirmWindow() const { return m_pConfirmDlg.get(); }
  CChoiceDlg* ChoiceWindow() const { return m_pChoiceDlg.get(); }
  CUpdateProcessDlg* ProcessWindow() const { return m_pProcessDlg.get(); }
  // The driver and phone steps the process window's runs go on with.
  updater::DeviceSteps* PhoneSteps() const { return m_pDeviceSteps.get(); }
  // The sink the agent was given.
  updater::CMUpdaterInterface* EventSink() const;
  // True when the confirm, the choice or the process window is visible.
  bool AnUpdateWindowIsVisible() const;
  CString ActionHint() const;
  CString LabelText(int id) const;
  bool HeartbeatRunning() const { return m_heartbeat.Running(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);
  void OnClose();
  void OnDestroy();
  void OnSysCommand(UINT command, LPARAM lParam);
  BOOL OnEraseBkgnd(CDC* dc);
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  LRESULT OnNcHitTest(CPoint point);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnCloseButton();
  LRESULT OnCheckRequest(WPARAM, LPARAM);
  LRESULT OnFlashHandOff(WPARAM, LPARAM);
  // An update window was destroyed while the updater goes on: it is made
  // again, so the next offer and run have their window.
  LRESULT OnUpdateWindowGone(WPARAM, LPARAM);
  // The main program switched the language.
  LRESULT OnLanguageChanged(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool CreateUpdateWindows();
  // Label `label` shows `text` (hidden and shown again so it repaints over
  // the background); on the window thread.
  void SetLabel(CColorStatic& label, const CString& text);
  // The Close button reads the text of `key` (kept for a language switch).
  void SetCloseText(const char16_t* key);
  // The check request of a record, on the window thread (own requests too).
  void HandleCommand(const updater::_UPDATER_COMMAND& record);
  updater::ClientContext MakeClientContext() const;
  void StartHeartbeat();
  void StartDeviceThread();

  bool m_bStartedUp = false;
  bool m_bEndedAtStart = false;
  const char16_t* m_closeKey = u"UPDATER_STR_CANCEL";
  HICON m_hIcon = nullptr;

  CColorStatic m_stTitle;
  CTransparentImage m_stLogo;
  CColorStatic m_stStatusCap, m_stStatus, m_stNameCap, m_stName, m_stFirmwareCap, m_stFirmware, m_stSoftwareCap,
      m_stSoftware;
  CColorStatic m_stGroup;
  CColorStatic m_stHint;
  CButtonST m_btClose;

  updater::ServiceLibraries m_libraries;

  std::unique_ptr<CUpdateConfirmDlg> m_pConfirmDlg;
  std::unique_ptr<CChoiceDlg> m_pChoiceDlg;
  // The process window's driver and device steps: they outlive the window.
  std::unique_ptr<updater::DeviceSteps> m_pDeviceSteps;
  std::unique_ptr<CUpdateProcessDlg> m_pProcessDlg;
  std::unique_ptr<CUpdaterEvent> m_pEvent;
  std::unique_ptr<CXmlWorker> m_pAnswerXml;
  std::unique_ptr<CXmlWorker> m_pSelectionXml;
  std::unique_ptr<CClientInfoXML> m_pClientInfo;

  updater::UpdaterContext m_context;
  // The check's answers: a job of the window's (declared after the context
  // it writes, so it stops first).
  updater::CheckAnswers m_checkAnswers;
  toolkit::WindowNotices m_notices{*this};
  // The checks the device watch asked for, each sent to the window by
  // itself (one WM_UPDATER_CHECK_REQUEST each).
  std::deque<updater::_UPDATER_COMMAND> m_checkRequests;
  LANGID m_languageId = 0;
  // The update windows' flags live in the context; these are the window's own.
  // The process of the main program's window: the one commands come from.
  DWORD m_mainProgramProcess = 0;
  // The heartbeat and the device watch: jobs without the window.
  updater::Heartbeat m_heartbeat;
  updater::DeviceWatch m_deviceWatch{m_context};
};
