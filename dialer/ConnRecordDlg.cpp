/*
 * Runs a window that shows one of four record views over the same area. A tab button leads to
 * ShowRecordView, which hides the view on show and then either shows and reloads the one already
 * made or has MakeView create it. m_views keeps the made views by kind, and m_shown points to the
 * one on screen, null until the first is shown. The constructor registers the template, which has
 * to exist before the dialog is created from it.
 */
#include "dialer/ConnRecordDlg.h"

#include <mutex>

#include "dialer/DialerIds.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/Captionless.h"
#include "ui/toolkit/SkinnedControls.h"

using namespace dialer;

namespace {

constexpr UINT IDD_RECORDS = 136;
constexpr int IDC_RECORD_ALL = 1040, IDC_RECORD_DAY = 1041, IDC_RECORD_WEEK = 1077, IDC_RECORD_MONTH = 1042;
constexpr int IDC_RECORD_AREA = 1047, IDC_RECORD_MIN = 1048, IDC_RECORD_CLOSE = 1010, IDC_RECORD_HINT = 1055,
              IDC_RECORD_LOGO = 1064;

// Registers the template once per process, however often the window is opened. The controls start
// without text; OnInitDialog gives the hint and the tabs theirs.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::DialogTemplate t;
    t.id = IDD_RECORDS;
    t.rect = {0, 0, 640, 400};
    t.style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    const DWORD label = WS_CHILD | WS_VISIBLE;
    t.items = {
        {u"Button", u"", IDC_RECORD_LOGO, {6, 0, 38, 32}, button},
        {u"Button", u"", IDC_RECORD_MIN, {586, 5, 606, 25}, button},
        {u"Button", u"", IDC_RECORD_CLOSE, {612, 5, 632, 25}, button},
        {u"Static", u"", IDC_RECORD_HINT, {48, 8, 560, 26}, label},
        {u"Button", u"", IDC_RECORD_ALL, {10, 40, 130, 68}, button},
        {u"Button", u"", IDC_RECORD_DAY, {136, 40, 256, 68}, button},
        {u"Button", u"", IDC_RECORD_WEEK, {262, 40, 382, 68}, button},
        {u"Button", u"", IDC_RECORD_MONTH, {388, 40, 508, 68}, button},
        {u"Static", u"", IDC_RECORD_AREA, {10, 100, 630, 390}, label},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

// The views' run-time classes by kind, and their templates as control ids.
const CRuntimeClass* RuntimeClassOf(int kind) {
  switch (kind) {
    case RECORDS_DAY: return RUNTIME_CLASS(CUIConnDayRecordView);
    case RECORDS_WEEK: return RUNTIME_CLASS(CUIConnWeekRecordView);
    case RECORDS_MONTH: return RUNTIME_CLASS(CUIConnMonthRecordView);
    default: return RUNTIME_CLASS(CUIConnAllRecordView);
  }
}
// Must pair up with RuntimeClassOf, since MakeView takes the class from one and the template from
// the other. A new kind needs a case in both, or it falls back to the all-records view.
UINT TemplateOf(int kind) {
  switch (kind) {
    case RECORDS_DAY: return IDD_DAY_RECORDS;
    case RECORDS_WEEK: return IDD_WEEK_RECORDS;
    case RECORDS_MONTH: return IDD_MONTH_RECORDS;
    default: return IDD_ALL_RECORDS;
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CUIConnRecordDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_BN_CLICKED(IDC_RECORD_CLOSE, &CUIConnRecordDlg::OnCloseButton)
ON_BN_CLICKED(IDC_RECORD_MIN, &CUIConnRecordDlg::OnMinimise)
ON_BN_CLICKED(IDC_RECORD_ALL, &CUIConnRecordDlg::OnAllRecords)
ON_BN_CLICKED(IDC_RECORD_DAY, &CUIConnRecordDlg::OnDayRecords)
ON_BN_CLICKED(IDC_RECORD_WEEK, &CUIConnRecordDlg::OnWeekRecords)
ON_BN_CLICKED(IDC_RECORD_MONTH, &CUIConnRecordDlg::OnMonthRecords)
END_MESSAGE_MAP()

CUIConnRecordDlg::CUIConnRecordDlg(CWnd* parent) : CDialog(IDD_RECORDS, parent) { RegisterTemplate(); }

void CUIConnRecordDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RECORD_HINT, m_stHint);
  DDX_Control(pDX, IDC_RECORD_AREA, m_stViewArea);
  DDX_Control(pDX, IDC_RECORD_ALL, m_btAll);
  DDX_Control(pDX, IDC_RECORD_DAY, m_btDay);
  DDX_Control(pDX, IDC_RECORD_WEEK, m_btWeek);
  DDX_Control(pDX, IDC_RECORD_MONTH, m_btMonth);
  DDX_Control(pDX, IDC_RECORD_MIN, m_btMin);
  DDX_Control(pDX, IDC_RECORD_CLOSE, m_btClose);
  DDX_Control(pDX, IDC_RECORD_LOGO, m_btLogo);
}

BOOL CUIConnRecordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetString(u"DATAREC_MENU_ITEM_CONNRECORD_STR"));
  LoadDialogImage(this, kNetworkSection, u"UI_RECORD_BG");
  // The base call above has to come first, as the members must be bound to their controls before
  // they are skinned. Entries with three values have no text key.
  const toolkit::SkinnedMember controls[] = {
      {m_stHint, u"CColorStatic", u"UI_NET_STL_HINT", u"DATA_STR_RECORDHINT"},
      {m_btAll, u"CButtonST", u"UI_NET_BT_ALLRECORD", u"DATA_STR_ALLRECORD"},
      {m_btDay, u"CButtonST", u"UI_NET_BT_DAYRECORD", u"DATA_STR_DAYRECORD"},
      {m_btWeek, u"CButtonST", u"UI_NET_BT_WEEKRECORD", u"DATA_STR_WEEKRECORD"},
      {m_btMonth, u"CButtonST", u"UI_NET_BT_MONTHRECORD", u"DATA_STR_MONTHRECORD"},
      {m_stViewArea, u"CColorStatic", u"UI_NET_RECORD_VIEW"},
      {m_btMin, u"CButtonST", u"UI_RECORD_BT_MIN"},
      {m_btClose, u"CButtonST", u"UI_RECORD_BT_CLOSE"},
      {m_btLogo, u"CButtonST", u"UI_NET_BT_LOGO"},
  };
  toolkit::ApplyControlSkins(*this, kNetworkSection, controls);
  toolkit::ApplyControlTexts(*this, controls);
  // The lists of totals are made hidden and read when first shown, as every
  // show reads them: opening reads the records for the view it shows only.
  for (int kind : {RECORDS_DAY, RECORDS_MONTH, RECORDS_WEEK}) MakeView(kind, false);
  // No view of this kind exists yet, so this call goes on to MakeView, which creates it visible.
  ShowRecordView(RECORDS_ALL);
  return TRUE;
}

void CUIConnRecordDlg::ShowRecordView(int kind) {
  // Guards the index into m_views as well: the kinds run from RECORDS_ALL to RECORDS_MONTH.
  if (kind < RECORDS_ALL || kind > RECORDS_MONTH) return;
  // Pressing the tab of the view already on show does nothing, so it does not read the records
  // again.
  if (m_shown && m_shown->IsKindOf(RuntimeClassOf(kind))) return;
  if (m_shown) m_shown->ShowWindow(SW_HIDE);
  if (CUIConnRecordView* view = m_views[kind]) {
    view->ShowWindow(SW_SHOW);
    view->Reload();
    m_shown = view;
    return;
  }
  MakeView(kind, true);
}

// Returns null if the object or its window cannot be made. m_views then keeps its null entry, so
// the next ShowRecordView of this kind tries again.
CUIConnRecordView* CUIConnRecordDlg::MakeView(int kind, bool shown) {
  auto* view = static_cast<CUIConnRecordView*>(RuntimeClassOf(kind)->CreateObject());
  if (!view) return nullptr;
  CRect area;
  m_stViewArea.GetWindowRect(&area);
  // A child window is placed in its parent's client coordinates. With the client area starting at
  // screen point (100, 100), an area at (110, 200) becomes (10, 100).
  ScreenToClient(&area);
  if (!view->Create(nullptr, nullptr, WS_CHILD | (shown ? WS_VISIBLE : 0), area, this, TemplateOf(kind), nullptr)) {
    delete view;
    return nullptr;
  }
  m_views[kind] = view;
  if (shown) m_shown = view;
  else view->ReadWhenShown();
  view->OnInitialUpdate();
  return view;
}

void CUIConnRecordDlg::OnCloseButton() { EndDialog(IDCANCEL); }

// Posted, so the window is minimised only after this click has been dealt with.
void CUIConnRecordDlg::OnMinimise() { PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); }

LRESULT CUIConnRecordDlg::OnNcHitTest(CPoint point) {
  return toolkit::CaptionHitTest(*this, point, CDialog::OnNcHitTest(point));
}

BOOL CUIConnRecordDlg::OnEraseBkgnd(CDC* dc) {
  // Falls back to the plain background when no image was drawn.
  if (BOOL drawn = DrawBackground(this, dc)) return drawn;
  return CDialog::OnEraseBkgnd(dc);
}
