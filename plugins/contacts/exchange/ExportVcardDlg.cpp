#include "plugins/contacts/exchange/ExportVcardDlg.h"

#include <mutex>

#include "platform/controls/commdlg.h"
#include "platform/window/dialog_template.h"
#include "plugins/contacts/exchange/DialogHandlers.h"
#include "ui/toolkit/Captionless.h"

using namespace contacts;

namespace {

constexpr int kIdFolder = 1050;
constexpr int kIdBrowse = 1051;
constexpr int kIdOk = 1054;
constexpr int kIdTip = 1076;
constexpr const char16_t* kSection = u"UI_PB_VCARD_SECTION";

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    velmar::DialogTemplate t;
    t.id = CUIExportVcardDlg::IDD;
    t.rect = {0, 0, 400, 170};
    t.style = WS_POPUP | DS_CENTER;
    t.items = {
        {u"Static", u"", kIdTip, {16, 36, 384, 72}, WS_CHILD | WS_VISIBLE},
        {u"Edit", u"", kIdFolder, {16, 82, 292, 106}, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY},
        {u"Button", u"", kIdBrowse, {304, 82, 384, 106}, button},
        {u"Button", u"", kIdOk, {112, 130, 192, 154}, button},
        {u"Button", u"", IDCANCEL, {208, 130, 288, 154}, button},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CUIExportVcardDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(kIdBrowse, &CUIExportVcardDlg::OnBrowse)
ON_BN_CLICKED(kIdOk, &CUIExportVcardDlg::OnOkClicked)
ON_BN_CLICKED(IDCANCEL, &CUIExportVcardDlg::OnCancelClicked)
END_MESSAGE_MAP()

CUIExportVcardDlg::CUIExportVcardDlg(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(); }

void CUIExportVcardDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdTip, m_lbTip);
  DDX_Control(pDX, kIdFolder, m_edFolder);
  DDX_Control(pDX, kIdBrowse, m_btBrowse);
  DDX_Control(pDX, kIdOk, m_btOk);
  DDX_Control(pDX, IDCANCEL, m_btCancel);
}

BOOL CUIExportVcardDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ApplySkin();
  SetTexts();
  // Each opening starts without a folder.
  m_strFolder.Empty();
  return TRUE;
}

void CUIExportVcardDlg::ApplySkin() {
  LoadDialogImage(this, kSection, u"UI_PB_VCARD_BG");
  LoadCtrlProperty(&m_lbTip, u"CStatic", kSection, u"UI_PB_VCARD_TIP");
  LoadCtrlProperty(&m_edFolder, u"CEdit", kSection, u"UI_PB_VCARD_FILE_DIR");
  LoadCtrlProperty(&m_btBrowse, u"CButtonST", kSection, u"UI_PB_VCARD_BROSE");
  LoadCtrlProperty(&m_btOk, u"CButtonST", kSection, u"UI_PB_VCARD_OK");
  LoadCtrlProperty(&m_btCancel, u"CButtonST", kSection, u"UI_PB_VCARD_CANCEL");
}

void CUIExportVcardDlg::SetTexts() {
  m_lbTip.SetText(GetString(u"PB_LAB_EXPORT_OR_IMPORT_TIPS"));
  m_btOk.SetWindowText(GetString(u"UI_PUBLIC_OK"));
  m_btCancel.SetWindowText(GetString(u"UI_PUBLIC_CANCEL"));
  m_btBrowse.SetWindowText(GetString(u"UI_PUBLIC_BROWSE"));
}

void CUIExportVcardDlg::OnBrowse() {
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

void CUIExportVcardDlg::OnOkClicked() { EndDialog(IDOK); }

void CUIExportVcardDlg::OnCancelClicked() {
  m_strFolder.Empty();
  EndDialog(IDCANCEL);
}

BOOL CUIExportVcardDlg::OnEraseBkgnd(CDC* dc) {
  return EraseWithSkin(*this, this, dc, [&] { return CDialog::OnEraseBkgnd(dc); });
}

LRESULT CUIExportVcardDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}
