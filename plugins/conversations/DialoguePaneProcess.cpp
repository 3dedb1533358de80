/*
 * Shows a small progress box with an animation, a caption and a count. The constructor registers
 * the dialog template, OnInitDialog skins the controls and then calls m_onShown, and
 * kMsgProcessText messages fill in both texts. Closing asks m_onCancel first, which can refuse.
 */
#include "plugins/conversations/DialoguePaneProcess.h"

#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/conversations/ConversationsIds.h"
#include "ui/toolkit/CommonConfig.h"

using namespace conversations;

namespace {

// Template 22004, 220 x 71 dialog units (6 x 13 pixels per 4 x 8 units).
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Converts both edges rather than the size, rounding down: px(133, 10, 17, 8) runs from x 199
    // to 225, so it is 26 pixels wide although 17 units alone would give 25.
    auto px = [](int x, int y, int w, int h) {
      return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8};
    };
    velmar::DialogTemplate t;
    t.id = kTemplateProgress;
    t.rect = px(0, 0, 220, 71);
    t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
    t.items = {
        {u"Static", u"", kIdProgressAnimation, px(95, 28, 86, 8), WS_CHILD | WS_VISIBLE},
        {u"Static", u"", kIdProgressCaption, px(41, 6, 17, 8), WS_CHILD | WS_VISIBLE},
        {u"Static", u"", kIdProgressCount, px(133, 10, 17, 8), WS_CHILD | WS_VISIBLE},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialoguePaneProcess, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_MESSAGE(kMsgProcessText, &CDialoguePaneProcess::OnProcessText)
END_MESSAGE_MAP()

CDialoguePaneProcess::CDialoguePaneProcess(CWnd* parent) : CDialog(kTemplateProgress, parent) { RegisterTemplate(); }

void CDialoguePaneProcess::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdProgressAnimation, m_animation);
  DDX_Control(pDX, kIdProgressCaption, m_caption);
  DDX_Control(pDX, kIdProgressCount, m_count);
}

BOOL CDialoguePaneProcess::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"START_LOGO_WIN_STR"));
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, u"UI_MAIN_SECTION", u"UI_PROCESS_BG");
  LoadCtrlProperty(&m_animation, u"CStatic", u"UI_MAIN_SECTION", u"UI_MAIN_GIF_PROCESS");
  // Without the picture the window works as well, with no animation.
  const CString folder = toolkit::JoinProgramFolder(m_strSkinFolder);
  const std::string file =
      velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\progress.gif").GetString())));
  if (m_animation.Load(CString(velmar::Utf8ToUtf16(file).c_str()))) m_animation.Draw();
  LoadCtrlProperty(&m_caption, u"CColorStatic", u"UI_MAIN_SECTION", u"UI_MAIN_CAPTION_PROCESS");
  LoadCtrlProperty(&m_count, u"CColorStatic", u"UI_MAIN_SECTION", u"UI_MAIN_NUM_PROCESS");
  // Called last, once the controls are bound and skinned, so that texts sent from here on have
  // somewhere to go.
  if (m_onShown) m_onShown();
  // The work may already be over by now. Posting lets initialisation finish before the close is
  // handled, and the close still passes through OnCancel.
  if (m_isOver && m_isOver()) PostMessage(WM_CLOSE);
  return TRUE;
}

void CDialoguePaneProcess::OnCancel() {
  // Without a callback the box closes; with one, it closes only if the callback returns true.
  if (!m_onCancel || m_onCancel()) CDialog::OnCancel();
}

BOOL CDialoguePaneProcess::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CDialoguePaneProcess::OnNcHitTest(CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  CRect area;
  GetClientRect(&area);
  // Reporting the client area as caption lets the user drag a box that has no title bar.
  return area.PtInRect(client) ? HTCAPTION : CDialog::OnNcHitTest(point);
}

// Both parameters are pointers to text, and a zero one empties its label. The sender must keep the
// texts alive until this has run.
LRESULT CDialoguePaneProcess::OnProcessText(WPARAM wParam, LPARAM lParam) {
  m_caption.SetText(CString(wParam ? reinterpret_cast<LPCWSTR>(wParam) : u""));
  m_count.SetText(CString(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u""));
  return 1;
}
