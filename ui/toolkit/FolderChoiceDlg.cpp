/*
 * Builds a dialog from a look, runs it and keeps the picked folder in m_strFolder. The constructor
 * registers the template, OnInitDialog attaches the controls and then gives them skin and texts,
 * and each showing clears the choice again. Clicks pass through OnCommand to OnBrowse, Accept or
 * OnCancel; OnBrowse alone puts a folder in m_strFolder, and Accept judges by that member, not by
 * the box.
 */
#include "ui/toolkit/FolderChoiceDlg.h"

#include <mutex>
#include <set>

#include "platform/controls/commdlg.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/Captionless.h"

namespace toolkit {

namespace {

void RegisterTemplate(const FolderChoiceLook& look) {
  static std::mutex lock;
  static std::set<UINT> registered;
  std::lock_guard<std::mutex> guard(lock);
  // The first look with a number fixes its layout: a second look with the same templateId returns
  // here and gets the first one's controls, so both must agree on control numbers and on having a
  // close button or title. The lock is held until the template is registered, so another thread's
  // dialog waits for it.
  if (!registered.insert(look.templateId).second) return;
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
  velmar::DialogTemplate t;
  t.id = look.templateId;
  t.rect = {0, 0, 400, 170};
  t.style = WS_POPUP | DS_CENTER;
  t.items = {
      {u"Static", u"", look.idTip, {16, 36, 384, 72}, WS_CHILD | WS_VISIBLE},
      {u"Edit", u"", look.idFolder, {16, 82, 292, 106},
       static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | (look.folderReadOnly ? ES_READONLY : 0))},
      {u"Button", u"", look.idBrowse, {304, 82, 384, 106}, button},
      {u"Button", u"", look.idOk, {112, 130, 192, 154}, button},
      {u"Button", u"", IDCANCEL, {208, 130, 288, 154}, button},
  };
  // DoDataExchange, ApplySkin and OnCommand test the same two fields; a control left out here must
  // not be attached there.
  if (look.idClose) t.items.push_back({u"Button", u"", look.idClose, {372, 8, 392, 28}, button});
  if (look.titleKey) t.items.push_back({u"Static", u"", kFolderChoiceTitleId, {12, 6, 360, 26}, WS_CHILD | WS_VISIBLE});
  velmar::RegisterDialogTemplate(t);
}

}  // namespace

BEGIN_MESSAGE_MAP(CFolderChoiceDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CFolderChoiceDlg::CFolderChoiceDlg(const FolderChoiceLook& look, CWnd* parent)
    : CDialog(look.templateId, parent), m_look(look) {
  // Must be done before the dialog is created, since the base class holds only the template's
  // number. The look is kept by reference and has to outlive the dialog.
  RegisterTemplate(look);
}

void CFolderChoiceDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, m_look.idTip, m_lbTip);
  DDX_Control(pDX, m_look.idFolder, m_edFolder);
  DDX_Control(pDX, m_look.idBrowse, m_btBrowse);
  DDX_Control(pDX, m_look.idOk, m_btOk);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  if (m_look.idClose) DDX_Control(pDX, m_look.idClose, m_btClose);
  if (m_look.titleKey) DDX_Control(pDX, kFolderChoiceTitleId, m_lbTitle);
}

BOOL CFolderChoiceDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the controls that the skin and the texts
  // need.
  CDialog::OnInitDialog();
  ApplySkin();
  SetTexts();
  m_strFolder.Empty();
  return TRUE;
}

void CFolderChoiceDlg::ApplySkin() {
  LoadDialogImage(this, m_look.section, m_look.backgroundKey);
  LoadCtrlProperty(&m_lbTip, m_look.tipClass, m_look.section, m_look.tipKey);
  LoadCtrlProperty(&m_edFolder, u"CEdit", m_look.section, m_look.folderKey);
  LoadCtrlProperty(&m_btBrowse, u"CButtonST", m_look.section, m_look.browseKey);
  LoadCtrlProperty(&m_btOk, u"CButtonST", m_look.section, m_look.okKey);
  LoadCtrlProperty(&m_btCancel, u"CButtonST", m_look.section, m_look.cancelKey);
  if (m_look.idClose) LoadCtrlProperty(&m_btClose, u"CButtonST", m_look.section, m_look.closeKey);
  if (m_look.titleKey) LoadCtrlProperty(&m_lbTitle, u"CColorStatic", m_look.section, m_look.titleKey);
}

void CFolderChoiceDlg::SetTexts() {
  if (m_look.titleText) SetWindowText(GetString(m_look.titleText));
  if (m_look.titleText && m_look.titleKey) m_lbTitle.SetText(GetString(m_look.titleText));
  m_lbTip.SetText(GetString(m_look.tipText));
  m_btBrowse.SetWindowText(GetString(u"UI_PUBLIC_BROWSE"));
  m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
}

void CFolderChoiceDlg::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  if (!show) return;
  SetTexts();
  m_strFolder.Empty();
  if (m_edFolder.GetSafeHwnd()) m_edFolder.SetWindowText(u"");
}

BOOL CFolderChoiceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // IDOK and IDCANCEL go on to the base class, which calls OnOK and OnCancel. A look whose idOk is
  // IDOK thus reaches Accept through OnOK, any other idOk directly from here.
  if (HIWORD(wParam) == BN_CLICKED && id != IDOK && id != IDCANCEL) {
    if (id == m_look.idBrowse) return OnBrowse(), TRUE;
    if (id == m_look.idOk) return Accept(), TRUE;
    if (m_look.idClose && id == m_look.idClose) return OnCancel(), TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CFolderChoiceDlg::OnBrowse() {
  BROWSEINFOW info{};
  info.hwndOwner = GetSafeHwnd();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  const CString title = m_look.titleText ? GetString(m_look.titleText) : CString();
  // Points into the local `title`, which therefore has to live until the picker returns.
  if (m_look.titleText) info.lpszTitle = title;
  // Cleared before asking, so a cancelled picker drops an earlier choice too.
  m_strFolder.Empty();
  if (LPITEMIDLIST item = SHBrowseForFolderW(&info)) {
    WCHAR path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(item, path)) m_strFolder = path;
    // The item list belongs to the caller, whether or not it gave a path.
    CoTaskMemFree(item);
  }
  m_edFolder.SetWindowText(m_strFolder);
  Invalidate();
}

void CFolderChoiceDlg::Tell(const CString& text) {
  ShowModalMessageBox(text, GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, this, 1, 0);
}

// Enter is OK only where OK is the dialog's default button.
void CFolderChoiceDlg::OnOK() {
  // With another idOk, Enter still arrives here as IDOK and is swallowed, leaving the dialog open.
  if (m_look.idOk == IDOK) Accept();
}

void CFolderChoiceDlg::Accept() {
  // A path typed without Browse leaves m_strFolder empty, so it counts as no folder.
  if (m_look.noFolderText && m_strFolder.IsEmpty()) {
    Tell(GetString(m_look.noFolderText));
    return;
  }
  EndDialog(IDOK);
}

void CFolderChoiceDlg::OnCancel() {
  m_strFolder.Empty();
  EndDialog(IDCANCEL);
}

BOOL CFolderChoiceDlg::OnEraseBkgnd(CDC* dc) {
  // Zero means no background was drawn, and the standard erase takes over.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

LRESULT CFolderChoiceDlg::OnNcHitTest(CPoint point) {
  return CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

}  // namespace toolkit
