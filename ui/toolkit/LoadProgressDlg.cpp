/*
 * Runs the small modal window that shows a load's progress. The constructor registers the dialog
 * template the base class will open by number; OnInitDialog then titles and skins the window and
 * lets the owner start its load. From there the load drives it by messages: progress texts change
 * the label and count, and WM_CLOSE ends the modal loop.
 */
#include "ui/toolkit/LoadProgressDlg.h"

#include <mutex>
#include <set>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/LoadJob.h"

namespace toolkit {

void RegisterStaticsTemplate(UINT templateId, const RECT& window, std::initializer_list<StaticItem> items) {
  static std::mutex lock;
  static std::set<UINT> registered;
  std::lock_guard guard(lock);
  // The first registration of a number wins: a later call with the same number and another layout
  // changes nothing.
  if (!registered.insert(templateId).second) return;
  velmar::DialogTemplate t;
  t.id = templateId;
  t.rect = window;
  t.style = WS_POPUP | DS_CENTER;
  for (const StaticItem& item : items)
    t.items.push_back({u"Static", u"", item.id, item.place, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | item.style)});
  velmar::RegisterDialogTemplate(t);
}

}  // namespace toolkit

namespace {

void RegisterTemplate(const LoadProgressIds& ids, const LoadProgressLook& look) {
  toolkit::RegisterStaticsTemplate(ids.templateId, look.window,
                                   {{ids.animation, look.animation}, {ids.label, look.label}, {ids.count, look.count}});
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoadProgressDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_CLOSE()
ON_MESSAGE(toolkit::kMsgProcessText, &CLoadProgressDlg::OnProcessText)
END_MESSAGE_MAP()

CLoadProgressDlg::CLoadProgressDlg(CWnd* parent, const LoadProgressIds& ids, const LoadProgressLook& look)
    : CDialog(ids.templateId, parent), m_ids(ids), m_look(look) {
  RegisterTemplate(ids, look);
}

void CLoadProgressDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, m_ids.animation, m_animation);
  DDX_Control(pDX, m_ids.label, m_label);
  DDX_Control(pDX, m_ids.count, m_count);
}

BOOL CLoadProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The title must be set before m_onShown runs, because a load given no window handle finds this
  // one by its title.
  SetWindowText(GetString(u"START_LOGO_WIN_STR"));
  SetIniFileName(u"\\App.Config.ini");
  const CString skin = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  LoadDialogImage(this, u"UI_MAIN_SECTION", u"UI_PROCESS_BG");
  LoadCtrlProperty(&m_animation, u"CStatic", u"UI_MAIN_SECTION", u"UI_MAIN_GIF_PROCESS");
  const CString folder = toolkit::JoinProgramFolder(skin);
  std::string file =
      velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8((folder + u"\\progress.gif").GetString())));
  if (m_animation.Load(CString(velmar::Utf8ToUtf16(file).c_str()))) m_animation.Draw();
  LoadCtrlProperty(&m_label, u"CColorStatic", m_look.textSection, m_look.labelKey);
  LoadCtrlProperty(&m_count, u"CColorStatic", m_look.textSection, m_look.countKey);
  if (m_look.labelText) m_label.SetText(GetString(m_look.labelText));
  if (m_onShown) m_onShown();
  // Asked after m_onShown, so a load that is already over is noticed too. The close is posted, not
  // run here, so it is handled after initialisation.
  if (m_loadOver && m_loadOver()) PostMessage(WM_CLOSE);
  return TRUE;
}

void CLoadProgressDlg::OnClose() { EndDialog(IDCANCEL); }

void CLoadProgressDlg::OnCancel() {
  // With CancelsJob, a running job makes m_onCancel return false: the window stays until the
  // load's own WM_CLOSE arrives.
  if (m_onCancel && m_onCancel()) EndDialog(IDCANCEL);
}

BOOL CLoadProgressDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CLoadProgressDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

// Both pointers belong to the sender, so the texts are copied before returning; a null one shows
// as empty. Record index 4 of 20 arrives as "(5/20)" by default.
LRESULT CLoadProgressDlg::OnProcessText(WPARAM wParam, LPARAM lParam) {
  if (m_look.labelFromLoad) m_label.SetText(CString(wParam ? reinterpret_cast<LPCWSTR>(wParam) : u""));
  m_count.SetText(CString(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u""));
  return 1;
}
