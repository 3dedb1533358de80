// The main window's start-up, its outside libraries and its end.
#include "updater/UpdaterMainDlg.h"

#include <cstdlib>

#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/pump.h"
#include "ui/toolkit/AboutDlg.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/HostMessages.h"
#include "updater/ChoiceDlg.h"
#include "updater/DeviceDetection.h"
#include "updater/TraceLog.h"
#include "updater/UpdateConfirmDlg.h"
#include "updater/UpdateProcessDlg.h"
#include "updater/UpdaterEvent.h"
#include "updater/XmlWorker.h"
#include "updater/UpdateServices.h"

using namespace updater;

namespace updater {

namespace {
// The vector is made on first use and never deleted, so it stays valid while global objects are
// destroyed at exit.
std::vector<std::string>& Arguments() {
  static auto* arguments = new std::vector<std::string>();
  return *arguments;
}
}  // namespace

// Must run before the main window is constructed, since the constructor reads the arguments once;
// main calls it ahead of AfxWinMain.
void SetCommandLineArguments(std::vector<std::string> arguments) { Arguments() = std::move(arguments); }
const std::vector<std::string>& CommandLineArguments() { return Arguments(); }

// Takes exactly one argument, a window handle in hexadecimal with or without 0x: "0x1A2B" becomes
// "1A2B" and then 6699. Null means that the updater runs alone.
HWND MainProgramFromArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return nullptr;
  std::string text = arguments[0];
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = text.substr(2);
  // Sixteen hexadecimal digits are the most that fit 64 bits, so strtoull cannot overflow before
  // the 32-bit check below.
  if (text.empty() || text.size() > 16) return nullptr;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
  // Handles are 32-bit values; anything else names no window.
  if (*end != '\0' || value == 0 || value > 0xFFFFFFFFull) return nullptr;
  HWND window = velmar::HwndFromValue(static_cast<DWORD>(value));
  return IsWindow(window) ? window : nullptr;
}

// One shared instance, handed out by reference: a value changed through it holds for each later
// reader.
UpdaterTiming& Timing() {
  static UpdaterTiming timing;
  return timing;
}

}  // namespace updater

// WM_CLOSE and the close button have separate handlers: OnClose ends the window, while
// OnCloseButton may just hide it.
BEGIN_MESSAGE_MAP(CUpdaterMainDlg, CDialog)
ON_WM_COPYDATA()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SYSCOMMAND()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_NCHITTEST()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_MAIN_CLOSE, &CUpdaterMainDlg::OnCloseButton)
ON_MESSAGE(WM_UPDATER_RESULT, &CUpdaterMainDlg::OnResultMessage)
ON_MESSAGE(WM_UPDATER_CHECK_REQUEST, &CUpdaterMainDlg::OnCheckRequest)
ON_MESSAGE(WM_UPDATER_FLASH_HANDOFF, &CUpdaterMainDlg::OnFlashHandOff)
ON_MESSAGE(WM_UPDATER_WINDOW_GONE, &CUpdaterMainDlg::OnUpdateWindowGone)
ON_MESSAGE(hostmsg::kMsgLanguageChanged, &CUpdaterMainDlg::OnLanguageChanged)
END_MESSAGE_MAP()

CUpdaterMainDlg::CUpdaterMainDlg(CWnd* parent) : CDialog(IDD, parent) {
  // The whole start-up runs in this constructor, before the main window exists. m_bStartedUp is
  // set on the last line, so each early return leaves the program to end without its window.
  RegisterUpdaterTemplates();
  UPDATER_TRACE(u"Start UpgradeRunner");
  // Has to precede GetIconPath, which reads the skin folder from this settings file.
  SetIniFileName(u"\\App.Config.ini");
  const std::string iconPath = velmar::Utf16ToUtf8(GetIconPath().str());
  m_hIcon = LoadIconFromFile(iconPath);
  // The about box shows the program's icon too.
  if (m_hIcon) velmar::RegisterIconResource(CAboutDlg::kIconResource, iconPath);

  m_context.appConfig = ReadUpdaterAppConfig(AppConfigPath());
  m_context.folders = GetUpdaterFolders();
  if (!PrepareUpdaterFolders(m_context.folders)) UPDATER_TRACE(u"The download folder or [Service] could not be written");

  UPDATER_TRACE(u"InitXMLComponent");
  InitXMLComponent();

  UPDATER_TRACE(u"GetCommandLineW");
  m_context.mainProgram = MainProgramFromArguments(CommandLineArguments());
  if (m_context.mainProgram) GetWindowThreadProcessId(m_context.mainProgram, &m_mainProgramProcess);
  // The language the update server is told; attached too, so the client
  // information names the user's language rather than none.
  m_languageId = GetSystemDefaultLangID();
  // Run alone, the updater drops the old local.xml and chooses its own language; started by the
  // main program, it leaves both as they are.
  if (!m_context.Attached()) {
    DeleteLocalXml();
    SetAppConfLanguageName();
  }

  UPDATER_TRACE(u"Start Create Windows");
  if (!CreateUpdateWindows()) {
    ReleaseAll();
    return;
  }

  UPDATER_TRACE(u"Create CUpdaterEvent");
  // The event object keeps a reference to the process window's model, so that window must exist
  // first and go later. The agent in turn needs the event object as its sink when it is loaded.
  m_pEvent = std::make_unique<CUpdaterEvent>(m_context, m_checkAnswers, m_pProcessDlg->Process());

  UPDATER_TRACE(u"LoadFetchEngine");
  if (!LoadFetchEngine()) {
    ReleaseAll();
    Notices().Message(kAgentLoadFailed, u"UpgradeRunner", MB_OK);
    return;
  }
  UPDATER_TRACE(u"Init FetchEngine");
  const std::string settingsFile = velmar::Utf16ToUtf8(m_context.folders.settingsFile);
  UPDATER_TRACE(u"FetchEngine SetFilePath");
  // The agent gets the settings file before Init; PrepareUpdaterFolders has already tried to write
  // the [Service] folders into it.
  UpdateAgent(m_context).SetFilePath(settingsFile);
  UPDATER_TRACE(u"Init FetchEngine start");
  UpdateAgent(m_context).Init();

  UPDATER_TRACE(u"Load Device Monitor");
  if (!LoadPlugWatch()) {
    // The agent is already initialised here, so its callbacks are ended before the user is told.
    ReleaseAll();
    Notices().Message(kMonitorLoadFailed, u"UpgradeRunner", MB_OK);
    return;
  }
  UPDATER_TRACE(u"Start UpgradeRunner End");
  m_bStartedUp = true;
}

CUpdaterMainDlg::~CUpdaterMainDlg() {
  // A window that never ran (or ran headless in a test) still lets go of
  // everything in the order its destroy sequence keeps.
  StopHeartbeat();
  // What runs in the background stops before ReleaseAll takes away the libraries and XML objects.
  // OnDestroy may have done all this already; m_pProcessDlg is then null and skipped.
  StopDeviceThread();
  m_checkAnswers.Stop();
  if (m_pProcessDlg) m_pProcessDlg->StopWorkers();
  ReleaseAll();
  m_pProcessDlg.reset();
  if (m_hIcon) DestroyIcon(m_hIcon);
}

// Returns at the first window that cannot be created, leaving the earlier ones in place. The
// constructor then calls ReleaseAll for the confirm and choice windows, and the destructor drops
// the process window.
bool CUpdaterMainDlg::CreateUpdateWindows() {
  m_pConfirmDlg = std::make_unique<CUpdateConfirmDlg>(m_context);
  if (!m_pConfirmDlg->Create(IDD_UPDATE_CONFIRM, nullptr)) return false;
  m_pChoiceDlg = std::make_unique<CChoiceDlg>(
      m_context, [this](CWnd* owner, const CString& text, const CString& caption, UINT type) {
        return ShowLocalizedMessageBox(owner, text, caption, type);
      });
  if (!m_pChoiceDlg->Create(IDD_UPDATE_CHOICE, nullptr)) return false;
  m_pProcessDlg = std::make_unique<CUpdateProcessDlg>(m_context);
  m_pDeviceSteps = std::make_unique<UsbDeviceSteps>(m_context);
  m_pProcessDlg->SetDeviceSteps(m_pDeviceSteps.get());
  if (!m_pProcessDlg->Create(IDD_UPDATE_PROCESS, nullptr)) return false;
  // Peers are plain pointers, so they are linked once all three objects exist.
  m_pConfirmDlg->SetPeers(m_pChoiceDlg.get());
  m_pChoiceDlg->SetPeers(m_pConfirmDlg.get(), m_pProcessDlg.get());
  return true;
}

// Only a window whose handle is null is made again, so a repeated message leaves existing windows
// alone.
LRESULT CUpdaterMainDlg::OnUpdateWindowGone(WPARAM, LPARAM) {
  // The objects stay with what they hold (the process window's run with
  // it); only their windows are made again.
  if (m_pConfirmDlg && !m_pConfirmDlg->m_hWnd) m_pConfirmDlg->Create(IDD_UPDATE_CONFIRM, nullptr);
  if (m_pChoiceDlg && !m_pChoiceDlg->m_hWnd) m_pChoiceDlg->Create(IDD_UPDATE_CHOICE, nullptr);
  if (m_pProcessDlg && !m_pProcessDlg->m_hWnd && m_pProcessDlg->Create(IDD_UPDATE_PROCESS, nullptr)) {
    m_pProcessDlg->SetPackagePaths();
    // A flashing is never stopped halfway: the run its close left going
    // comes back in its window.
    if (m_pProcessDlg->Process().RunOpen()) m_pProcessDlg->Process().BringUp();
  }
  return 0;
}

// The context borrows these pointers while the dialog owns the objects; ReleaseAll clears the
// borrowed ones before deleting.
bool CUpdaterMainDlg::InitXMLComponent() {
  m_pAnswerXml = std::make_unique<CXmlWorker>();
  m_pSelectionXml = std::make_unique<CXmlWorker>();
  m_pClientInfo = std::make_unique<CClientInfoXML>();
  m_context.answer = m_pAnswerXml.get();
  m_context.selection = m_pSelectionXml.get();
  return true;
}

// m_pEvent must be set by now and must live until UnloadFetchEngine has returned.
bool CUpdaterMainDlg::LoadFetchEngine() { return m_libraries.LoadAgent(m_pEvent.get(), m_context); }

bool CUpdaterMainDlg::LoadPlugWatch() { return m_libraries.LoadMonitor(m_context); }

void CUpdaterMainDlg::UnloadFetchEngine() { m_libraries.UnloadAgent(m_context); }

void CUpdaterMainDlg::UnloadPlugWatch() { m_libraries.UnloadMonitor(m_context); }

// Runs after a failed start, from OnDestroy and from the destructor, so it has to bear a second
// call. It does not reset m_pProcessDlg: m_pEvent refers to that window's model, so the callers
// drop the window afterwards.
void CUpdaterMainDlg::ReleaseAll() {
  m_context.answer = m_context.selection = nullptr;
  m_pAnswerXml.reset();
  m_pSelectionXml.reset();
  m_pClientInfo.reset();
  // The agent's UnInit ends its callbacks before the event object goes.
  UnloadFetchEngine();
  m_pEvent.reset();
  UnloadPlugWatch();
  m_pConfirmDlg.reset();
  m_pChoiceDlg.reset();
}

void CUpdaterMainDlg::SetAppConfLanguageName() {
  // Relies on m_languageId, which the constructor sets just before calling this.
  const auto choice = ChooseSuiteLanguage(AppConfigPath(), m_languageId);
  // No language file of the suite exists: the settings stay as they are.
  if (!choice) return;
  SetLanguage(choice->file.c_str(), choice->locale.c_str());
  UPDATER_TRACE(u"Run myself, Now reset Language");
}

CString CUpdaterMainDlg::GetAppFolder() const { return velmar::ProgramFolderW(); }

// Two lookups: App.Config.ini names the skin folder, then that folder's Config.ini names the icon.
// The joined path has backslashes, doubled after the default folder, so it goes through
// NormalizePath and MatchPathCase before it is used.
CString CUpdaterMainDlg::GetIconPath() const {
  CString folder = GetAppFolder() + GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  CCommonConfig skin(folder + u"\\Config.ini");
  CString icon = skin.ReadString(u"UPDATER_SECTION", u"UI_UPDATE_APP_ICON", u"UpgradeRunner.ico");
  // A longer name is cut to 520 characters rather than refused.
  if (icon.GetLength() > 520) icon = icon.Left(520);
  const std::string path = velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\" + icon).str()));
  return CString(velmar::Utf8ToUtf16(velmar::MatchPathCase(path)));
}

void CUpdaterMainDlg::DeleteLocalXml() {
  const std::string path = velmar::ProgramFolder() + "/local.xml";
  if (velmar::FileExists(path)) std::remove(path.c_str());
}

// Gives an empty text when there is no selection object, as after ReleaseAll.
std::u16string CUpdaterMainDlg::GetSelectedPackagesXml() {
  std::u16string text;
  if (m_context.selection) m_context.selection->GetDoc(&text);
  return text;
}

updater::CMUpdaterInterface* CUpdaterMainDlg::EventSink() const { return m_pEvent.get(); }

bool CUpdaterMainDlg::AnUpdateWindowIsVisible() const {
  // Both tests are needed: the object may be gone, or may still exist after its window was
  // destroyed, as OnUpdateWindowGone expects.
  auto visible = [](const CWnd* w) { return w && w->m_hWnd && ::IsWindowVisible(w->m_hWnd); };
  return visible(m_pConfirmDlg.get()) || visible(m_pChoiceDlg.get()) || visible(m_pProcessDlg.get());
}

// ---------------------------------------------------------------------------
// The window

void CUpdaterMainDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MAIN_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_MAIN_LOGO, m_stLogo);
  DDX_Control(pDX, IDC_MAIN_STATUS_CAP, m_stStatusCap);
  DDX_Control(pDX, IDC_MAIN_STATUS, m_stStatus);
  DDX_Control(pDX, IDC_MAIN_NAME_CAP, m_stNameCap);
  DDX_Control(pDX, IDC_MAIN_NAME, m_stName);
  DDX_Control(pDX, IDC_MAIN_FIRMWARE_CAP, m_stFirmwareCap);
  DDX_Control(pDX, IDC_MAIN_FIRMWARE, m_stFirmware);
  DDX_Control(pDX, IDC_MAIN_SOFTWARE_CAP, m_stSoftwareCap);
  DDX_Control(pDX, IDC_MAIN_SOFTWARE, m_stSoftware);
  DDX_Control(pDX, IDC_MAIN_GROUP, m_stGroup);
  DDX_Control(pDX, IDC_MAIN_HINT, m_stHint);
  DDX_Control(pDX, IDC_MAIN_CLOSE, m_btClose);
}

BOOL CUpdaterMainDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Set before the device watch and the check job start, because the watch's messages are
  // addressed to this window.
  m_context.mainWindow = m_hWnd;
  UPDATER_TRACE(u"Init Begin");
  BuildSystemMenu();
  if (m_hIcon) {
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
  }
  if (m_context.appConfig.toolWindow != 0) ModifyStyleEx(0, WS_EX_TOOLWINDOW);

  // LoadMonitor can succeed while the interface is still null. The loop allows up to monitorWaits
  // rounds of monitorWaitMs each, handles messages meanwhile and stops once the interface is
  // there.
  for (int wait = 0; !m_context.monitor && wait < Timing().monitorWaits; ++wait)
    velmar::PumpMessagesFor(Timing().monitorWaitMs);
  if (!m_context.monitor) {
    // Told, rather than vanishing without a word.
    UPDATER_TRACE(u"No device monitor interface");
    Notices().Message(kMonitorLoadFailed, u"UpgradeRunner", MB_OK);
    m_bEndedAtStart = true;
    // The base version is called by name because this class's OnCancel does nothing. Returning
    // here also keeps the heartbeat, check job and device watch from starting.
    CDialog::OnCancel();
    return TRUE;
  }

  ApplySkin();
  ApplyLanguage();
  if (m_context.appConfig.firmwareOnly) {
    m_stSoftwareCap.ShowWindow(SW_HIDE);
    m_stSoftware.ShowWindow(SW_HIDE);
  }
  if (m_context.Attached()) {
    UPDATER_TRACE(u"SendHandleToCM");
    SendHandleToCM();
    UPDATER_TRACE(u"DetectCMThread");
    StartHeartbeat();
  }
  // The check's answers, each through the check model on the job's
  // thread, what they come to on this one.
  m_checkAnswers.Start([this](const CheckOutcome& outcome) { ShowCheckOutcome(outcome); },
                       [&context = m_context] { context.checkIdle = true; });
  UPDATER_TRACE(u"DetectDeviceThread");
  // Started after the check job, since a change the watch sees can ask for a check whose answers
  // that job must take.
  StartDeviceThread();
  UPDATER_TRACE(u"Init End");
  if (m_pProcessDlg) m_pProcessDlg->SetPackagePaths();
  return TRUE;
}

// Enter and Escape do not end the window: only its close sequence does.
void CUpdaterMainDlg::OnOK() {}
// Code that does want to end the window has to call the CDialog versions by name, as OnClose does.
void CUpdaterMainDlg::OnCancel() {}

void CUpdaterMainDlg::OnClose() {
  ShowWindow(SW_HIDE);
  // Lets the hiding and other waiting messages be handled before the shutdown goes on.
  velmar::PumpMessagesFor(100);
  StopDeviceThread();
  if (m_pProcessDlg && m_pProcessDlg->IsWindowVisible() && m_pProcessDlg->StepState() == 1) m_pProcessDlg->OnOK();
  CDialog::OnOK();
}

void CUpdaterMainDlg::OnDestroy() {
  CDialog::OnDestroy();
  // The order matters from here: the watch and the check job stop first, then the run's workers,
  // then the libraries they use are unloaded.
  StopHeartbeat();
  StopDeviceThread();
  m_checkAnswers.Stop();
  // The run ends and its workers are joined while the agent they call is
  // loaded.
  if (m_pProcessDlg) m_pProcessDlg->EndWithProgram();
  ReleaseAll();
  // Only now is the event object, which refers to this window's model, gone.
  m_pProcessDlg.reset();
  m_context.mainWindow = nullptr;
}


void CUpdaterMainDlg::OnCloseButton() {
  // Started by the main program, the updater keeps running hidden, with its heartbeat and device
  // watch; alone, the button closes it.
  if (m_context.Attached()) ShowWindow(SW_HIDE);
  else OnClose();
}

