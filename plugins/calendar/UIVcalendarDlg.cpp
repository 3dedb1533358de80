#include "plugins/calendar/UIVcalendarDlg.h"

#include <mutex>

#include "platform/controls/commdlg.h"
#include "platform/window/dialog_template.h"

namespace {

constexpr const char16_t* kSection = u"UI_CALENDAR_VCS_SECTION";

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    velmar::DialogTemplate t;
    t.id = UIVcalendarDlg::IDD;
    t.rect = {0, 0, 400, 170};
    t.style = WS_POPUP | DS_CENTER;
    t.items = {
        {u"Button", u"", IDOK, {112, 130, 192, 154}, button},
        {u"Button", u"", IDCANCEL, {208, 130, 288, 154}, button},
        {u"Static", u"", UIVcalendarDlg::kIdTip, {16, 36, 384, 72}, WS_CHILD | WS_VISIBLE},
        {u"Edit", u"", UIVcalendarDlg::kIdFolder, {16, 82, 292, 106},
         WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL},
        {u"Button", u"", UIVcalendarDlg::kIdBrowse, {304, 82, 384, 106}, button},
        {u"Button", u"", UIVcalendarDlg::kIdClose, {372, 8, 392, 28}, button},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(UIVcalendarDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_SHOWWINDOW()
ON_BN_CLICKED(UIVcalendarDlg::kIdBrowse, &UIVcalendarDlg::OnBrowse)
ON_BN_CLICKED(UIVcalendarDlg::kIdClose, &UIVcalendarDlg::OnCloseButton)
END_MESSAGE_MAP()

UIVcalendarDlg::UIVcalendarDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(); }

void UIVcalendarDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btOk);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
  DDX_Control(pDX, kIdTip, m_lbTip);
  DDX_Control(pDX, kIdFolder, m_edFolder);
  DDX_Control(pDX, kIdBrowse, m_btBrowse);
  DDX_Control(pDX, kIdClose, m_btClose);
}

BOOL UIVcalendarDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ApplySkin();
  SetTexts();
  m_strFolder.Empty();
  return TRUE;
}

void UIVcalendarDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_CAL_VCS_BG");
  LoadCtrlProperty(&m_lbTip, u"CColorStatic", kSection, u"UI_CAL_VCS_TIP");
  LoadCtrlProperty(&m_btBrowse, u"CButtonST", kSection, u"UI_CAL_VCS_BROSE");
  LoadCtrlProperty(&m_edFolder, u"CEdit", kSection, u"UI_CAL_VCS_FILE_DIR");
  LoadCtrlProperty(&m_btOk, u"CButtonST", kSection, u"UI_CAL_VCS_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_CAL_VCS_CANCEL");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kSection, u"UI_CAL_VCS_CLOSE");
}

void UIVcalendarDlg::SetTexts() {
  m_btBrowse.SetWindowText(GetString(u"UI_PUBLIC_BROWSE"));
  m_lbTip.SetText(GetString(u"CAL_VCS_TIPS_BACKUP"));
  m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
}

void UIVcalendarDlg::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  if (!show) return;
  // Every opening starts over, in the language of the moment.
  SetTexts();
  m_strFolder.Empty();
  if (m_edFolder.GetSafeHwnd()) m_edFolder.SetWindowText(u"");
}

void UIVcalendarDlg::OnBrowse() {
  BROWSEINFOW info{};
  info.hwndOwner = GetSafeHwnd();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  m_strFolder.Empty();
  if (LPITEMIDLIST item = SHBrowseForFolderW(&info)) {
    WCHAR path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(item, path)) m_strFolder = path;
    CoTaskMemFree(item);
  }
  m_edFolder.SetWindowText(m_strFolder);
  Invalidate();
}

void UIVcalendarDlg::Tell(const CString& text) {
  ShowModalMessageBox(text, GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, this, 1, 0);
}

void UIVcalendarDlg::OnOK() {
  if (m_strFolder.IsEmpty()) {
    Tell(GetString(u"CAL_VCS_NODIR_MESSAGE"));
    return;
  }
  EndDialog(IDOK);
}

void UIVcalendarDlg::OnCancel() {
  m_strFolder.Empty();
  EndDialog(IDCANCEL);
}

BOOL UIVcalendarDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}

// The dialog has no title bar: its body moves it.
LRESULT UIVcalendarDlg::OnNcHitTest(CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  CRect area;
  GetClientRect(&area);
  if (area.PtInRect(client)) return HTCAPTION;
  return CDialog::OnNcHitTest(point);
}
