// A stand-in for a UI plug-in that is not built yet. The same source is
// built once under each plug-in name the main program loads that has no
// library of its own, so the main window and its module switching work
// before every plug-in exists.
//
// "UIPlugIn\StandIn.ini" in the program folder tunes it, one section per
// plug-in name:
//   GET_MODULE=0      PluginGetModule gives no object
//   CREATE_WINDOW=0   Create makes no window
//   LOAD_STATE=n      what GetLoadState answers until its first load has
//                     ended (by default the answer that means no load)
//   QUICK_LOAD=1      that load ends at once, before the host's wait window
//                     is up, so it closes no window
//   HOLD_LOAD=1       that load never ends by itself: it is still due when
//                     the plug-in is closed, as a real load that Close stops
//                     closes no window and leaves its stores unread
// and [STANDIN] JOURNAL=<path> appends one line per call the host makes
// ("<name> <operation> [value]"), for the hosts' tests.
//
// Unless told to hold its load, a stand-in never asks for a wait it will
// not end: when its load state makes the host wait, its activation starts a
// load (a job of the toolkit's base, which the window owns) that sends one
// progress text to the host's wait window and closes it, as a plug-in's
// first load does; from then on it answers that no load runs.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/dialog_template.h"
#include "platform/window/mfc.h"
#include "device/types/MecRecords.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/HostMessages.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/PluginModule.h"

#include "plugins/standin/StandInConfig.h"

namespace {

// Which plug-in this library stands in for: its own copy of the record
// (generated per library, hidden, so eleven stand-ins loaded in one process
// each read their own).
const char* const kName = kStandInConfig.name;
const UINT kTemplate = kStandInConfig.dialogTemplate;
const UINT kActivationMessage = kStandInConfig.activation;
constexpr UINT kPluginKeyMessage = hostmsg::kMsgPluginKey;
constexpr UINT kDeviceStateMessage = hostmsg::kMsgDeviceState;
constexpr UINT kLanguageChangedMessage = hostmsg::kMsgLanguageChanged;
constexpr UINT kProcessTextMessage = hostmsg::kMsgProcessText;
constexpr UINT kNetsetLanguageMessage = hostmsg::kMsgProfileLanguage;
constexpr UINT kNetsetNoApnMessage = hostmsg::kMsgProfileNoApn;
constexpr UINT kNetsetMatchApnMessage = hostmsg::kMsgProfileMatchApn;
// The load state that tells the host no load runs, and whether the host
// ever waits for this module's load.
const int kIdleState = kStandInConfig.idleState;
const bool kHostWaits = kStandInConfig.hostWaits;
// Whether the window takes the host's place when it comes up (the host hides
// itself on SC_CLOSE); every window hands it back on SC_PREVWINDOW.
const bool kHidesHost = kStandInConfig.hidesHost;
constexpr int IDC_BACK = 100;

std::u16string Wide(const std::string& s) { return velmar::Utf8ToUtf16(s); }

std::string ConfigPath() { return velmar::ProgramFolder() + "/UIPlugIn/StandIn.ini"; }

int Setting(const char* key, int def) {
  return static_cast<int>(GetPrivateProfileIntW(Wide(kName).c_str(), Wide(key).c_str(), def,
                                                Wide(ConfigPath()).c_str()));
}

void Journal(const std::string& operation) {
  WCHAR path[1024] = {};
  GetPrivateProfileStringW(u"STANDIN", u"JOURNAL", u"", path, 1024, Wide(ConfigPath()).c_str());
  if (!path[0]) return;
  static std::mutex m;
  std::lock_guard<std::mutex> g(m);
  std::ofstream(velmar::Utf16ToUtf8(path), std::ios::app) << kName << " " << operation << "\n";
}

// The stand-in's one load: 0 not run, 1 running, 2 ended.
using LoadProgress = std::shared_ptr<std::atomic<int>>;

class CStandInDlg : public CDialog, public CCommonManager {
 public:
  explicit CStandInDlg(LoadProgress load) : m_load(std::move(load)) {}
  // The load ends before the window and the library go: a thread left
  // running would run code of a library the host may unload.
  ~CStandInDlg() override { m_job.Stop(); }

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    LoadDialogImage(this, u"UI_STANDIN_SECTION", u"UI_STANDIN_BG");
    ApplyTexts();
    return TRUE;
  }
  void ApplyTexts() {
    SetDlgItemText(IDC_BACK, GetString(u"UI_STANDIN_BACK"));
    SetDlgItemText(IDC_STATIC, GetString(u"UI_STANDIN_TEXT"));
  }
  LRESULT OnLanguageChanged(WPARAM, LPARAM) {
    Journal("LanguageChanged");
    ApplyTexts();
    return 1;
  }
  BOOL OnEraseBkgnd(CDC* dc) {
    if (BOOL drawn = DrawBackground(this, dc)) return drawn;
    return CDialog::OnEraseBkgnd(dc);
  }
  void OnSysCommand(UINT command, LPARAM) { ForwardSysCommand(this, command, 0); }
  void OnBack() { ForwardSysCommand(this, SC_PREVWINDOW, 0); }
  void OnCancel() override { OnBack(); }
  LRESULT OnActivation(WPARAM wParam, LPARAM) {
    Journal("Activate " + std::to_string(wParam));
    ShowWindow(SW_SHOWNORMAL);
    BringWindowToTop();
    // Up in front: the host steps back.
    if (kHidesHost) ForwardSysCommand(this, SC_CLOSE, 0);
    if (kHostWaits && *m_load == 0 && Setting("LOAD_STATE", kIdleState) != kIdleState) StartLoad();
    return 1;
  }
  // The host opens its wait window after this message returns; the load
  // finds it by title, reports and closes it. Ended, the load says so to
  // the host's next question as well, which closes a wait window the load
  // did not find. The load's thread uses nothing of the window.
  void StartLoad() {
    if (Setting("HOLD_LOAD", 0)) {
      Journal("LoadHeld");
      *m_load = 1;
      return;
    }
    if (Setting("QUICK_LOAD", 0)) {
      Journal("LoadEnds");
      *m_load = 2;
      return;
    }
    *m_load = 1;
    std::u16string title = GetString(u"START_LOGO_WIN_STR").str();
    m_job.Start([title, load = m_load](toolkit::JobContext& job) {
      HWND wait = nullptr;
      for (int i = 0; i < 500 && !wait && !job.Stopping(); ++i) {
        wait = ::FindWindowW(nullptr, title.c_str());
        if (!wait) Sleep(10);
      }
      if (wait && !job.Stopping()) {
        Journal("LoadEnds");
        const char16_t caption[] = u"Reading", count[] = u"1/1";
        job.Sending();
        ::SendMessageW(wait, kProcessTextMessage, reinterpret_cast<WPARAM>(caption), reinterpret_cast<LPARAM>(count));
      }
      *load = 2;
      if (wait && !job.Stopping()) ::PostMessageW(wait, WM_CLOSE, 0, 0);
      return MEC_ERROR_SUCCESS;
    });
  }
  LRESULT OnPluginKey(WPARAM wParam, LPARAM lParam) {
    Journal("Key " + std::to_string(wParam) + " " + std::to_string(lParam));
    return 1;
  }
  // A new message, passed on by the main window (wParam the record, valid
  // during the send): its number and text.
  LRESULT OnNewSms(WPARAM wParam, LPARAM) {
    const auto* m = reinterpret_cast<const _MEC_MSG_MESSAGE*>(wParam);
    if (m)
      Journal("NewSms " + velmar::Utf16ToUtf8(std::u16string(m->szFromNumber)) + "|" +
              (m->pMsgData ? velmar::Utf16ToUtf8(std::u16string(m->pMsgData)) : std::string()));
    return 1;
  }
  LRESULT OnDeviceState(WPARAM wParam, LPARAM) {
    Journal("DeviceState " + std::to_string(wParam));
    return 1;
  }
  // The dial-up program's messages to the profile window: language, no APN,
  // match the APN.
  LRESULT OnNetset(UINT message, WPARAM wParam) {
    Journal("Netset " + std::to_string(message) + " " + std::to_string(wParam));
    return 1;
  }
  LRESULT OnNetsetLanguage(WPARAM wParam, LPARAM) { return OnNetset(kNetsetLanguageMessage, wParam); }
  LRESULT OnNetsetNoApn(WPARAM wParam, LPARAM) { return OnNetset(kNetsetNoApnMessage, wParam); }
  // A stand-in asks no phone: no match runs, none is started.
  LRESULT OnNetsetMatchApn(WPARAM wParam, LPARAM) {
    OnNetset(kNetsetMatchApnMessage, wParam);
    return wParam == hostmsg::kMatchApnStop ? 1 : 0;
  }
  // The activation message differs per library, so it is no entry of the
  // (compile-time) message map.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == kActivationMessage) {
      *result = OnActivation(wParam, lParam);
      return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
  }
  DECLARE_MESSAGE_MAP()

 private:
  LoadProgress m_load;
  toolkit::Job m_job;
};

BEGIN_MESSAGE_MAP(CStandInDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_SYSCOMMAND()
ON_BN_CLICKED(IDC_BACK, &CStandInDlg::OnBack)
ON_MESSAGE(kPluginKeyMessage, &CStandInDlg::OnPluginKey)
ON_MESSAGE(kDeviceStateMessage, &CStandInDlg::OnDeviceState)
ON_MESSAGE(hostmsg::kMsgNewSms, &CStandInDlg::OnNewSms)
ON_MESSAGE(kLanguageChangedMessage, &CStandInDlg::OnLanguageChanged)
ON_MESSAGE(kNetsetLanguageMessage, &CStandInDlg::OnNetsetLanguage)
ON_MESSAGE(kNetsetNoApnMessage, &CStandInDlg::OnNetsetNoApn)
ON_MESSAGE(kNetsetMatchApnMessage, &CStandInDlg::OnNetsetMatchApn)
END_MESSAGE_MAP()

class CStandInPlugIn : public PluginModule {
 public:
  CStandInPlugIn() {
    m_pszVersion = "0.0.0.1";
    m_pszName = kName;
  }
  ~CStandInPlugIn() override {
    Journal("Delete");
    if (!m_pDlg) return;
    m_pDlg->DestroyWindow();
    delete m_pDlg;
  }

  void Refresh() override {
    Journal("Refresh");
  }
  void Close() override { Journal("Close"); }
  void Show() override {
    Journal("Show");
    if (!m_pDlg) return;
    m_pDlg->ShowWindow(SW_SHOWNORMAL);
    m_pDlg->BringWindowToTop();
  }
  void Hide() override {
    Journal("Hide");
    if (m_pDlg) m_pDlg->ShowWindow(SW_HIDE);
  }
  void Create(HWND host, UINT requestMessage) override {
    Journal("Create " + std::to_string(requestMessage));
    if (m_pDlg || !Setting("CREATE_WINDOW", 1)) return;
    velmar::DialogTemplate t;
    t.id = kTemplate;
    t.title = Wide(kName);
    t.rect = {0, 0, 640, 400};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
    t.items = {{u"Static", u"", IDC_STATIC, {24, 48, 616, 120}, WS_CHILD | WS_VISIBLE | SS_CENTER},
               {u"Button", u"", IDC_BACK, {280, 340, 360, 364}, WS_CHILD | WS_VISIBLE | WS_TABSTOP}};
    velmar::RegisterDialogTemplate(t);
    auto* dlg = new (std::nothrow) CStandInDlg(m_load);
    if (!dlg) return;
    if (!dlg->Create(kTemplate, nullptr)) {
      delete dlg;
      return;
    }
    dlg->m_hHostWnd = host;
    m_pDlg = dlg;
  }
  void GetWindowHandle(HWND* window, void*) override {
    if (m_pDlg && window) *window = m_pDlg->m_hWnd;
  }
  void Reserved(void*) override {}
  int GetLoadState() override {
    int state = *m_load == 2 ? kIdleState : Setting("LOAD_STATE", kIdleState);
    Journal("GetLoadState " + std::to_string(state));
    return state;
  }
  void SetMessagePlugin(PluginModule** messagesPlugin) override {
    Journal(std::string("SetMessagePlugin ") + (messagesPlugin && *messagesPlugin ? (*messagesPlugin)->m_pszName : "-"));
  }

 private:
  CStandInDlg* m_pDlg = nullptr;
  LoadProgress m_load = std::make_shared<std::atomic<int>>(0);
};

}  // namespace

VELMAR_EXPORT PluginModule* PluginGetModule() {
  Journal("PluginGetModule");
  if (!Setting("GET_MODULE", 1)) return nullptr;
  return new (std::nothrow) CStandInPlugIn;
}
