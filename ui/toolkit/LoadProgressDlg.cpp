#include "ui/toolkit/LoadProgressDlg.h"

#include <mutex>
#include <set>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/LoadJob.h"

namespace {

void RegisterTemplate(const LoadProgressIds& ids) {
  static std::mutex lock;
  static std::set<UINT> registered;
  std::lock_guard guard(lock);
  if (!registered.insert(ids.templateId).second) return;
  velmar::DialogTemplate t;
  t.id = ids.templateId;
  t.rect = {0, 0, 330, 115};
  t.style = WS_POPUP | DS_CENTER;
  t.items = {
      {u"Static", u"", ids.animation, {20, 44, 68, 92}, WS_CHILD | WS_VISIBLE},
      {u"Static", u"", ids.label, {80, 50, 310, 68}, WS_CHILD | WS_VISIBLE},
      {u"Static", u"", ids.count, {80, 72, 310, 90}, WS_CHILD | WS_VISIBLE},
  };
  velmar::RegisterDialogTemplate(t);
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoadProgressDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CLOSE()
ON_MESSAGE(toolkit::kMsgProcessText, &CLoadProgressDlg::OnProcessText)
END_MESSAGE_MAP()

CLoadProgressDlg::CLoadProgressDlg(CWnd* parent, const LoadProgressIds& ids)
    : CDialog(ids.templateId, parent), m_ids(ids) {
  RegisterTemplate(ids);
}

void CLoadProgressDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, m_ids.animation, m_animation);
  DDX_Control(pDX, m_ids.label, m_label);
  DDX_Control(pDX, m_ids.count, m_count);
}

BOOL CLoadProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"START_LOGO_WIN_STR"));
  SetIniFileName(u"\\App.Config.ini");
  const CString skin = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, u"UI_MAIN_SECTION", u"UI_PROCESS_BG");
  LoadCtrlProperty(&m_animation, u"CStatic", u"UI_MAIN_SECTION", u"UI_MAIN_GIF_PROCESS");
  const CString folder = toolkit::JoinProgramFolder(skin);
  std::string file =
      velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\progress.gif").GetString())));
  if (m_animation.Load(CString(velmar::Utf8ToUtf16(file).c_str()))) m_animation.Draw();
  LoadCtrlProperty(&m_label, u"CColorStatic", m_ids.skinSection, m_ids.labelKey);
  LoadCtrlProperty(&m_count, u"CColorStatic", m_ids.skinSection, m_ids.countKey);
  if (m_ids.firstLabel) m_label.SetText(GetString(m_ids.firstLabel));
  if (m_onShown) m_onShown();
  return TRUE;
}

void CLoadProgressDlg::OnClose() { EndDialog(IDCANCEL); }

BOOL CLoadProgressDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CLoadProgressDlg::OnNcHitTest(CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  CRect area;
  GetClientRect(&area);
  return area.PtInRect(client) ? HTCAPTION : CDialog::OnNcHitTest(point);
}

LRESULT CLoadProgressDlg::OnProcessText(WPARAM wParam, LPARAM lParam) {
  if (m_ids.labelFromText) m_label.SetText(CString(wParam ? reinterpret_cast<LPCWSTR>(wParam) : u""));
  m_count.SetText(CString(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u""));
  return 1;
}
