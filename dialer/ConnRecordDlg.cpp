#include "dialer/ConnRecordDlg.h"

#include <mutex>

#include "dialer/DialerIds.h"
#include "platform/window/dialog_template.h"

using namespace dialer;

namespace {

constexpr UINT IDD_RECORDS = 136;
constexpr int IDC_RECORD_CLOSE = 1010;

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = IDD_RECORDS;
    t.rect = {0, 0, 640, 400};
    t.style = WS_POPUP | WS_SYSMENU | DS_CENTER;
    t.items = {{u"Button", u"", IDC_RECORD_CLOSE, {612, 5, 632, 25}, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW}};
    velmar::RegisterDialogTemplate(t);
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CUIConnRecordDlg, CDialog)
ON_WM_ERASEBKGND()
ON_BN_CLICKED(IDC_RECORD_CLOSE, &CUIConnRecordDlg::OnCloseButton)
END_MESSAGE_MAP()

CUIConnRecordDlg::CUIConnRecordDlg(CWnd* parent) : CDialog(IDD_RECORDS, parent) { RegisterTemplate(); }

void CUIConnRecordDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RECORD_CLOSE, m_btClose);
}

BOOL CUIConnRecordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"DATAREC_MENU_ITEM_CONNRECORD_STR"));
  LoadDialogImage(this, kNetworkSection, u"UI_RECORD_BG");
  LoadCtrlProperty(&m_btClose, u"CButtonST", kNetworkSection, u"UI_RECORD_BT_CLOSE");
  return TRUE;
}

void CUIConnRecordDlg::OnCloseButton() { EndDialog(IDCANCEL); }

BOOL CUIConnRecordDlg::OnEraseBkgnd(CDC* dc) {
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}
