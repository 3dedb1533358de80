/*
 * Shows a popup window with one skin image stretched over its client area and an animated GIF on
 * top. OnInitDialog loads both pictures and then hands the window's handle to the onUp callback;
 * from there on the background needs only m_imgLogo, which LoadLogoImages fills and OnEraseBkgnd
 * draws. A background that is not configured leaves the window up without it.
 */
#include "shell/LogoDlg.h"

#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/afxgdi.h"
#include "platform/window/dialog_template.h"
#include "shell/ShellDefs.h"
#include "ui/toolkit/CommonConfig.h"

namespace {

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = shell::IDD_LOGO;
    t.rect = {0, 0, 360, 220};
    t.style = WS_POPUP | DS_CENTER;
    t.items = {{u"Static", u"", shell::IDC_LOGO_PICTURE, {148, 120, 212, 184}, WS_CHILD | WS_VISIBLE}};
    velmar::RegisterDialogTemplate(t);
  });
}

// A skin path from the program folder, matched on disk without regard to case.
CString SkinFile(const CString& folder, const CString& name) {
  // Adds a separator only where the folder lacks one, so \SKIN\DEFAULT leads to the same file with
  // or without a trailing backslash.
  CString path = toolkit::JoinProgramFolder(folder);
  if (!path.IsEmpty() && path[path.GetLength() - 1] != u'\\' && path[path.GetLength() - 1] != u'/') path += u'\\';
  path += name;
  return CString(velmar::Utf8ToUtf16(velmar::MatchPathCase(velmar::NormalizePath(velmar::Utf16ToUtf8(path.str())))));
}

}  // namespace

BEGIN_MESSAGE_MAP(CUILogoDlg, CShellDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CUILogoDlg::CUILogoDlg(void (*onUp)(void*, HWND), void* context)
    : CShellDialog(shell::IDD_LOGO, nullptr), m_onUp(onUp), m_context(context) {
  RegisterTemplate();
}

CUILogoDlg::~CUILogoDlg() {
  m_picture.UnLoad();
  m_imgLogo.Destroy();
}

void CUILogoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, shell::IDC_LOGO_PICTURE, m_picture);
}

BOOL CUILogoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"MAIN_LAB_TITLE_STR"));
  LoadLogoImages();
  // Comes last: the receiver may post WM_CLOSE as soon as it has the handle.
  if (m_onUp) m_onUp(m_context, m_hWnd);
  return TRUE;
}

void CUILogoDlg::LoadLogoImages() {
  SetIniFileName(u"\\App.Config.ini");
  CString folder = GetIniString(u"APP_SECTION", u"APP_SKIN_FOLDER", u"\\SKIN\\DEFAULT\\");
  CString image = GetSkinString(u"UI_LOGO_SECTION", u"UI_LOGO_BG.IMAGE", u"");
  m_strBackgroundPath = image.IsEmpty() ? CString() : SkinFile(folder, image);
  // Releases the previous image first, so a repeated call with no image configured leaves it null,
  // the case OnEraseBkgnd tests.
  m_imgLogo.Destroy();
  if (!m_strBackgroundPath.IsEmpty()) m_imgLogo.Load(m_strBackgroundPath);
  LoadCtrlProperty(&m_picture, u"CStatic", u"UI_LOGO_SECTION", u"UI_LOGO_GIF_CONNECTIONG");
  if (m_picture.Load(SkinFile(folder, u"Loading.gif"))) m_picture.Draw();
}

BOOL CUILogoDlg::OnEraseBkgnd(CDC* dc) {
  // TRUE without painting keeps the default erase from running.
  if (m_imgLogo.IsNull()) return TRUE;
  CRect client;
  GetClientRect(&client);
  m_imgLogo.Draw(dc->GetSafeHdc(), client);
  return TRUE;
}
