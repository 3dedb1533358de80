/*
 * Shows a wait window with a moving picture and two text labels until a background load is over.
 * The window registers its own template before it opens, takes its looks from the skin settings
 * while opening, and from then on only reacts to messages. Text for the labels arrives by
 * WM_PROCESS_TEXT from the loading thread. A close can come from that thread or from the window's
 * own timer, which puts the question in m_loadRuns.
 */
#include "shell/ProcessDlg.h"

#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "shell/ShellDefs.h"
#include "ui/toolkit/CommonConfig.h"

using namespace shell;

namespace {

constexpr int IDC_PROCESS_GIF = 1050;
constexpr int IDC_PROCESS_CAPTION = 1145;
constexpr int IDC_PROCESS_COUNT = 1149;
constexpr UINT_PTR kLoadCheckTimer = 1;

// The title is the template's, so the window carries it from its first
// message on: a loading thread may look for it at any moment.
void RegisterTemplate(const CString& title) {
  // Built anew for each window rather than once, so the title follows the text GetString gives at
  // that moment.
  velmar::DialogTemplate t;
  t.id = IDD_PROCESS;
  t.title = title.str();
  t.rect = {0, 0, 330, 115};
  t.style = WS_POPUP | DS_CENTER;
  t.items = {
      {u"Static", u"", IDC_PROCESS_GIF, {142, 60, 174, 92}, WS_CHILD | WS_VISIBLE},
      {u"Static", u"", IDC_PROCESS_CAPTION, {12, 40, 318, 58}, WS_CHILD | WS_VISIBLE},
      {u"Static", u"", IDC_PROCESS_COUNT, {12, 64, 318, 82}, WS_CHILD | WS_VISIBLE},
  };
  velmar::RegisterDialogTemplate(t);
}

}  // namespace

BEGIN_MESSAGE_MAP(CProcessDlg, CShellDialog)
ON_MESSAGE(WM_PROCESS_TEXT, &CProcessDlg::OnProcessText)
ON_WM_TIMER()
END_MESSAGE_MAP()

CProcessDlg::CProcessDlg(CWnd* parent) : CShellDialog(IDD_PROCESS, parent) {
  RegisterTemplate(GetString(u"START_LOGO_WIN_STR"));
}

void CProcessDlg::DoDataExchange(CDataExchange* pDX) {
  CShellDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROCESS_GIF, m_picture);
  DDX_Control(pDX, IDC_PROCESS_CAPTION, m_stCaption);
  DDX_Control(pDX, IDC_PROCESS_COUNT, m_stCount);
}

BOOL CProcessDlg::OnInitDialog() {
  CShellDialog::OnInitDialog();
  SetWindowText(GetString(u"START_LOGO_WIN_STR"));
  m_stCaption.SetText(m_strFirstText);
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, u"UI_MAIN_SECTION", u"UI_PROCESS_BG");
  LoadCtrlProperty(&m_picture, u"CStatic", u"UI_MAIN_SECTION", u"UI_MAIN_GIF_PROCESS");
  LoadCtrlProperty(&m_stCaption, u"CColorStatic", u"UI_MAIN_SECTION", u"UI_MAIN_CAPTION_PROCESS");
  LoadCtrlProperty(&m_stCount, u"CColorStatic", u"UI_MAIN_SECTION", u"UI_MAIN_NUM_PROCESS");
  CString folder = toolkit::JoinProgramFolder(m_strSkinFolder);
  std::string file =
      velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\progress.gif").str())));
  // A picture that fails to load is just not drawn; the window opens all the same.
  if (m_picture.Load(CString(velmar::Utf8ToUtf16(file)))) m_picture.Draw();
  if (m_loadRuns) {
    // The timer starts before the first check because CheckLoad stops it when the load is over. In
    // the opposite order it would go on ticking after the close was posted.
    SetTimer(kLoadCheckTimer, kLoadCheckMs, nullptr);
    CheckLoad();
  }
  return TRUE;
}

void CProcessDlg::OnTimer(UINT_PTR id) {
  if (id == kLoadCheckTimer) CheckLoad();
}

void CProcessDlg::CheckLoad() {
  // An empty m_loadRuns is ruled out first, as calling an empty std::function throws.
  if (!m_loadRuns || m_loadRuns()) return;
  // Stopped before the close is posted, so later ticks cannot post another.
  KillTimer(kLoadCheckTimer);
  PostMessage(WM_CLOSE);
}

// The texts must be sent, not posted: the sender's buffers are read here and have to live until
// the call returns. A null address empties its label. The result is 1 when the texts were taken, 0
// when refused.
LRESULT CProcessDlg::OnProcessText(WPARAM wParam, LPARAM lParam) {
  // The parameters are addresses: only a thread of this process can mean
  // them, whoever else found the window by its title.
  if (velmar::CurrentMessageSenderProcessId() != GetCurrentProcessId()) return 0;
  m_stCaption.SetText(CString(wParam ? reinterpret_cast<LPCWSTR>(wParam) : u""));
  m_stCount.SetText(CString(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u""));
  return 1;
}
