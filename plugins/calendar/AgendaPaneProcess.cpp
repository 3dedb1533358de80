/*
 * Runs the progress window of a calendar load: an animation, a caption and a count on a skinned
 * background. The constructor registers the dialog template, OnInitDialog binds and skins the
 * controls, and later texts arrive by message. Window and load meet only through callbacks and
 * messages: cancelling calls m_onCancel, while WM_CLOSE is what ends the dialog.
 */
#include "plugins/calendar/AgendaPaneProcess.h"

#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/calendar/CalendarIds.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"

using namespace calendar;

namespace {

void RegisterTemplate() {
  static std::once_flag once;
  // The constructor comes through here for each window, but the template is registered a single
  // time, even if several threads get here together.
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = kTemplateProgress;
    t.rect = {0, 0, 330, 115};
    t.style = WS_POPUP | DS_CENTER;
    t.items = {
        {u"Static", u"", kIdProgressAnimation, {20, 44, 68, 92}, WS_CHILD | WS_VISIBLE},
        {u"Static", u"", kIdProgressCaption, {80, 50, 310, 68}, WS_CHILD | WS_VISIBLE},
        {u"Static", u"", kIdProgressCount, {80, 72, 310, 90}, WS_CHILD | WS_VISIBLE},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(AgendaPaneProcessDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CLOSE()
ON_MESSAGE(kMsgProcessText, &AgendaPaneProcessDlg::OnProcessText)
END_MESSAGE_MAP()

AgendaPaneProcessDlg::AgendaPaneProcessDlg(CWnd* parent) : CDialog(kTemplateProgress, parent) { RegisterTemplate(); }

void AgendaPaneProcessDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdProgressAnimation, m_animation);
  DDX_Control(pDX, kIdProgressCaption, m_caption);
  DDX_Control(pDX, kIdProgressCount, m_count);
}

BOOL AgendaPaneProcessDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"START_LOGO_WIN_STR"));
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, u"UI_MAIN_SECTION", u"UI_PROCESS_BG");
  LoadCtrlProperty(&m_animation, u"CStatic", u"UI_MAIN_SECTION", u"UI_MAIN_GIF_PROCESS");
  LoadCtrlProperty(&m_count, u"CColorStatic", u"UI_MAIN_SECTION", u"UI_MAIN_NUM_PROCESS");
  LoadCtrlProperty(&m_caption, u"CColorStatic", u"UI_MAIN_SECTION", u"UI_MAIN_CAPTION_PROCESS");
  const CString folder = toolkit::JoinProgramFolder(m_strSkinFolder);
  const std::string file =
      velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\progress.gif").GetString())));
  if (m_animation.Load(CString(velmar::Utf8ToUtf16(file).c_str()))) m_animation.Draw();
  // Runs before m_loadOver is asked, so a load that ends during this call is still noticed below.
  if (m_onShown) m_onShown();
  // The load's WM_CLOSE went out before this window existed: it ends at once.
  if (m_loadOver && m_loadOver()) PostMessage(WM_CLOSE);
  return TRUE;
}

void AgendaPaneProcessDlg::OnClose() { EndDialog(IDCANCEL); }

// Does not call the base class, so Escape by itself leaves the window open: it asks the load to
// stop, and the window stays until WM_CLOSE arrives.
void AgendaPaneProcessDlg::OnCancel() {
  if (m_onCancel) m_onCancel();
  // A load that ended already closes nothing any more.
  if (m_loadOver && m_loadOver()) PostMessage(WM_CLOSE);
}

BOOL AgendaPaneProcessDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT AgendaPaneProcessDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

// wParam points to the caption and lParam to the count, both zero-terminated UTF-16; a null
// pointer empties its label. Both are read during this call, so the sender must keep the texts
// alive until it returns.
LRESULT AgendaPaneProcessDlg::OnProcessText(WPARAM wParam, LPARAM lParam) {
  m_caption.SetText(CString(wParam ? reinterpret_cast<LPCWSTR>(wParam) : u""));
  m_count.SetText(CString(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u""));
  return 1;
}
