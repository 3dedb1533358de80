/*
 * Shows a small captionless progress dialog with an animation, a fixed label and a count line. The
 * constructor registers the template, OnInitDialog applies skin and texts and then calls
 * m_onShown, and later count texts arrive as kMsgProcessText messages.
 */
#include "plugins/bookmarks/LinksPaneProcess.h"

#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "ui/toolkit/CommonConfig.h"

using namespace bookmarks;

namespace {

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = kTemplateProgress;
    t.rect = {0, 0, 330, 115};
    t.style = WS_POPUP | DS_CENTER;
    t.items = {
        {u"Static", u"", kIdProgressAnimation, {20, 44, 68, 92}, WS_CHILD | WS_VISIBLE},
        {u"Static", u"", kIdProgressLabel, {80, 50, 310, 68}, WS_CHILD | WS_VISIBLE},
        {u"Static", u"", kIdProgressCount, {80, 72, 310, 90}, WS_CHILD | WS_VISIBLE},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CLinksPaneProcess, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CLOSE()
ON_MESSAGE(kMsgProcessText, &CLinksPaneProcess::OnProcessText)
END_MESSAGE_MAP()

CLinksPaneProcess::CLinksPaneProcess(CWnd* parent) : CDialog(kTemplateProgress, parent) { RegisterTemplate(); }

void CLinksPaneProcess::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdProgressAnimation, m_animation);
  DDX_Control(pDX, kIdProgressLabel, m_label);
  DDX_Control(pDX, kIdProgressCount, m_count);
}

BOOL CLinksPaneProcess::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"START_LOGO_WIN_STR"));
  SetIniFileName(u"\\App.Config.ini");
  const CString skin = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, u"UI_MAIN_SECTION", u"UI_PROCESS_BG");
  LoadCtrlProperty(&m_animation, u"CStatic", u"UI_MAIN_SECTION", u"UI_MAIN_GIF_PROCESS");
  const CString folder = toolkit::JoinProgramFolder(skin);
  // The skin folder may be written with backslashes and in another letter case, so the path is
  // adapted before the file is opened. If the animation does not load, the dialog goes on without
  // it.
  std::string file =
      velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\progress.gif").GetString())));
  if (m_animation.Load(CString(velmar::Utf8ToUtf16(file).c_str()))) m_animation.Draw();
  LoadCtrlProperty(&m_label, u"CColorStatic", u"UI_CALLLOG_SECTION", u"UI_CALLLOG_PROC_TXT");
  LoadCtrlProperty(&m_count, u"CColorStatic", u"UI_CALLLOG_SECTION", u"UI_CALLLOG_PROC_NUM");
  m_label.SetText(GetString(u"UI_PUBLIC_SYN_MEDATA"));
  // Called last, when the label and count controls are attached and can take text, but before
  // OnInitDialog returns.
  if (m_onShown) m_onShown();
  return TRUE;
}

void CLinksPaneProcess::OnClose() { EndDialog(IDCANCEL); }

BOOL CLinksPaneProcess::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

// The point comes in screen coordinates and is converted before the test. Answering HTCAPTION for
// the whole client area lets the user drag the window by any part of it, as it has no title bar.
LRESULT CLinksPaneProcess::OnNcHitTest(CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  CRect area;
  GetClientRect(&area);
  return area.PtInRect(client) ? HTCAPTION : CDialog::OnNcHitTest(point);
}

// lParam points at null-terminated UTF-16 text that must stay valid until it is copied into the
// CString here; null empties the count line.
LRESULT CLinksPaneProcess::OnProcessText(WPARAM, LPARAM lParam) {
  m_count.SetText(CString(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u""));
  return 1;
}
