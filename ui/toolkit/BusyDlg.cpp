/*
 * Keeps a modal box with an animated picture on screen while a job runs. RunUnderBusyBox wires the
 * box to the job through three hooks: OnInitDialog calls m_onShown, which starts the job, then
 * asks m_ended whether it is already over. The job's end posts WM_CLOSE, and OnClose leaves the
 * modal loop.
 */
#include "ui/toolkit/BusyDlg.h"

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/LoadProgressDlg.h"

BEGIN_MESSAGE_MAP(CBusyDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CBusyDlg::CBusyDlg(CWnd* parent, const toolkit::BusyBoxLook& look) : CDialog(look.templateId, parent), m_look(look) {
  // The title is optional: an id of 0 leaves it out here, in DoDataExchange and in OnInitDialog,
  // and the three must agree.
  if (look.title)
    toolkit::RegisterStaticsTemplate(look.templateId, look.window,
                                     {{look.picture, look.pictureRect},
                                      {look.status, look.statusRect, SS_CENTER},
                                      {look.title, look.titleRect}});
  else
    toolkit::RegisterStaticsTemplate(look.templateId, look.window,
                                     {{look.picture, look.pictureRect}, {look.status, look.statusRect, SS_CENTER}});
}

void CBusyDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, m_look.picture, m_picture);
  DDX_Control(pDX, m_look.status, m_status);
  if (m_look.title) DDX_Control(pDX, m_look.title, m_title);
}

BOOL CBusyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"START_LOGO_WIN_STR"));
  LoadDialogImage(this, m_look.section, u"BACKGROUND");
  LoadCtrlProperty(&m_picture, u"", m_look.section, u"GIF_PROGRESS");
  LoadCtrlProperty(&m_status, u"CColorStatic", m_look.section, u"STATUS");
  const CString folder =
      toolkit::JoinProgramFolder(GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\RESOURCE\\SKIN\\DEFAULT\\"));
  const std::string file =
      velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\progress.gif").GetString())));
  if (m_picture.Load(CString(velmar::Utf8ToUtf16(file).c_str()))) m_picture.Draw();
  m_status.SetText(GetString(m_look.statusText));
  if (m_look.title) {
    LoadCtrlProperty(&m_title, u"CColorStatic", m_look.section, u"TITLE");
    const CString title = GetString(m_look.titleText);
    m_title.SetText(title);
    m_title.SetWindowText(title);
  }
  // The hook has to run before m_ended is asked: RunUnderBusyBox starts the job in it, and before
  // that the job is not running, which would read as ended and close the box at once.
  if (m_onShown) m_onShown();
  if (m_ended && m_ended()) PostMessage(WM_CLOSE, 0, 0);
  return TRUE;
}

void CBusyDlg::OnClose() {
  m_picture.Stop();
  EndDialog(IDOK);
}

BOOL CBusyDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CBusyDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

namespace toolkit {

void RunUnderBusyBox(CWnd* parent, const BusyBoxLook& look, Job& job, Job::Work work, bool cancellable) {
  CBusyDlg box(parent, look);
  if (cancellable) box.m_onCancel = [&job] { job.Cancel(); };
  box.m_onShown = [&box, &job, &work] {
    const HWND window = box.GetSafeHwnd();
    // Set before Start, so that a job that ends at once still finds its delegate. It holds the
    // window handle by value and does not touch the box object.
    job.OnEnd([window](const JobResult&) { ::PostMessageW(window, WM_CLOSE, 0, 0); });
    if (!job.Start(std::move(work))) ::PostMessageW(window, WM_CLOSE, 0, 0);
  };
  box.m_ended = [&job] { return !job.Running(); };
  box.DoModal();
  // The modal loop can be left before the job has fully ended; the wait keeps the job from running
  // on after this call returns.
  job.Wait();
}

}  // namespace toolkit
