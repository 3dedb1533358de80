#include "plugins/messages/MessagesProgress.h"

#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

namespace {

constexpr int kIdAnimation = 9096;
constexpr int kIdCaption = 9100;
constexpr int kIdCount = 9101;

// Template 9001, 220 x 71 dialog units (6 x 13 pixels per 4 x 8 units).
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto px = [](int x, int y, int w, int h) {
      return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8};
    };
    velmar::DialogTemplate t;
    t.id = kTemplateProgress;
    t.rect = px(0, 0, 220, 71);
    t.style = WS_POPUP | DS_CENTER;
    t.items = {
        {u"Static", u"", kIdAnimation, px(95, 28, 86, 8), WS_CHILD | WS_VISIBLE},
        {u"Static", u"", kIdCaption, px(41, 6, 17, 8), WS_CHILD | WS_VISIBLE},
        {u"Static", u"", kIdCount, px(133, 10, 17, 8), WS_CHILD | WS_VISIBLE},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CMessagesPaneProcess, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_MESSAGE(kMsgProcessText, &CMessagesPaneProcess::OnProcessText)
END_MESSAGE_MAP()

CMessagesPaneProcess::CMessagesPaneProcess(CWnd* parent) : CDialog(kTemplateProgress, parent) { RegisterTemplate(); }

void CMessagesPaneProcess::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdAnimation, m_animation);
  DDX_Control(pDX, kIdCaption, m_caption);
  DDX_Control(pDX, kIdCount, m_count);
}

BOOL CMessagesPaneProcess::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"START_LOGO_WIN_STR"));
  SetIniFileName(u"\\App.Config.ini");
  m_strSkinFolder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, u"UI_MAIN_SECTION", u"UI_PROCESS_BG");
  LoadCtrlProperty(&m_animation, u"CStatic", u"UI_MAIN_SECTION", u"UI_MAIN_GIF_PROCESS");
  CString folder = toolkit::JoinProgramFolder(m_strSkinFolder);
  std::string file = velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\progress.gif").GetString())));
  if (m_animation.Load(CString(velmar::Utf8ToUtf16(file).c_str()))) m_animation.Draw();
  LoadCtrlProperty(&m_caption, u"CColorStatic", u"UI_MAIN_SECTION", u"UI_MAIN_CAPTION_PROCESS");
  LoadCtrlProperty(&m_count, u"CColorStatic", u"UI_MAIN_SECTION", u"UI_MAIN_NUM_PROCESS");
  if (m_onShown) m_onShown();
  return TRUE;
}

void CMessagesPaneProcess::OnCancel() {
  if (!m_onCancel || m_onCancel()) CDialog::OnCancel();
}

BOOL CMessagesPaneProcess::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CMessagesPaneProcess::OnNcHitTest(CPoint point) {
  return InClientArea(*this, point) ? HTCAPTION : CDialog::OnNcHitTest(point);
}

LRESULT CMessagesPaneProcess::OnProcessText(WPARAM wParam, LPARAM lParam) {
  m_caption.SetText(CString(wParam ? reinterpret_cast<LPCWSTR>(wParam) : u""));
  m_count.SetText(CString(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u""));
  return 1;
}
