// What the record views share, and the three lists of totals per day, week
// and month.
#include "dialer/RecordViews.h"

#include <mutex>

#include "dialer/DialerIds.h"
#include "dialer/RecordExport.h"
#include "dialer/TrafficFormat.h"
#include "dialer/WanLinkerDlg.h"
#include "platform/controls/commctrl.h"
#include "platform/window/dialog_template.h"
#include "ui/toolkit/CommonConfig.h"

using namespace dialer;

namespace dialer {

namespace {

// Each id ties a template to its view: the same number goes into the template below and into the
// view's constructor, whose m_listId then serves DDX_Control and OnNotify. Changing it in one
// place alone leaves the view without its list.
constexpr int IDC_DAY_LIST = 1057;
constexpr int IDC_MONTH_LIST = 1043;
constexpr int IDC_WEEK_LIST = 1078;

// The all-records view's controls.
constexpr int IDC_ALL_LIST = 1056;

}  // namespace

// Each view's constructor calls this; call_once lets the first call register and turns later ones
// into no-ops, also when two threads arrive together.
void RegisterRecordViewTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // LVS_OWNERDATA makes the list hold no texts and ask for them instead, so rows reach it
    // through SetRowSource and not as inserted items. LVS_SHOWSELALWAYS keeps the selection
    // visible while another control, such as the save button, has the focus.
    const DWORD list = child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA;
    const DWORD button = child | WS_TABSTOP | BS_OWNERDRAW;
    for (auto [id, listId] : {std::pair{IDD_DAY_RECORDS, IDC_DAY_LIST}, std::pair{IDD_MONTH_RECORDS, IDC_MONTH_LIST},
                              std::pair{IDD_WEEK_RECORDS, IDC_WEEK_LIST}}) {
      // The three totals views share one layout and differ just in template id and list id, so a
      // further period would need another pair in the loop.
      velmar::DialogTemplate t;
      t.id = id;
      t.rect = {0, 0, 620, 290};
      t.style = WS_CHILD;
      t.items = {{WC_LISTVIEWW, u"", listId, {0, 0, 620, 250}, list},
                 {u"Button", u"", IDC_RECORD_SAVE, {540, 258, 620, 282}, button}};
      velmar::RegisterDialogTemplate(t);
    }
    velmar::DialogTemplate t;
    t.id = IDD_ALL_RECORDS;
    t.rect = {0, 0, 620, 290};
    t.style = WS_CHILD;
    // Rectangles are left, top, right, bottom. The three buttons of the last row meet edge to
    // edge: the first ends at 460, where the second begins, and that one ends at 540.
    t.items = {
        {WC_LISTVIEWW, u"", IDC_ALL_LIST, {0, 0, 620, 170}, list},
        {u"Static", u"", 1058, {0, 180, 50, 200}, child},
        {DATETIMEPICK_CLASSW, u"", 1051, {50, 178, 170, 200}, child | WS_TABSTOP},
        {u"Static", u"", 1059, {180, 180, 210, 200}, child},
        {DATETIMEPICK_CLASSW, u"", 1052, {210, 178, 330, 200}, child | WS_TABSTOP},
        {u"Button", u"", 1053, {344, 180, 560, 200}, child | WS_TABSTOP | BS_AUTOCHECKBOX},
        {u"Static", u"", 1067, {0, 206, 110, 224}, child},
        {u"Static", u"", 1069, {110, 206, 200, 224}, child},
        {u"Static", u"", 1066, {210, 206, 270, 224}, child},
        {u"Static", u"", 1070, {270, 206, 320, 224}, child},
        {u"Static", u"", 1068, {330, 206, 440, 224}, child},
        {u"Static", u"", 1071, {440, 206, 620, 224}, child},
        {u"Static", u"", 1072, {0, 230, 110, 248}, child},
        {u"Static", u"", 1073, {110, 230, 170, 248}, child},
        {u"Static", u"", 1075, {170, 230, 300, 248}, child},
        {u"Static", u"", 1074, {310, 230, 380, 248}, child},
        {u"Static", u"", 1076, {380, 230, 520, 248}, child},
        {u"Button", u"", IDC_RECORD_SAVE, {380, 258, 460, 282}, button},
        {u"Button", u"", 1010, {460, 258, 540, 282}, button},
        {u"Button", u"", 1012, {540, 258, 620, 282}, button},
    };
    velmar::RegisterDialogTemplate(t);
  });
}

// The three containers are emptied together: a row's label is a position in m_labels, and
// m_labelIds maps texts to the same positions. Clearing one alone would leave positions that name
// a wrong text or none.
void RecordRows::Clear() {
  m_rows.clear();
  m_labels.clear();
  m_labelIds.clear();
}

// Sets row.label itself, whatever the caller put there. Labels A, A, B, A get the positions 0, 0,
// 1, 0: the second by comparison with the row before, the fourth from the map.
void RecordRows::Add(RecordRow row, std::u16string_view label) {
  // Rows mostly carry the label of the row before them: no look-up then.
  if (!m_rows.empty() && m_labels[m_rows.back().label] == label) {
    row.label = m_rows.back().label;
  } else {
    // The size of m_labels before the insertion is the position emplace_back then fills, so map
    // and vector must grow together. For a known label try_emplace keeps the old position and
    // nothing is appended.
    auto [at, added] = m_labelIds.try_emplace(std::u16string(label), static_cast<uint32_t>(m_labels.size()));
    if (added) m_labels.emplace_back(label);
    row.label = at->second;
  }
  m_rows.push_back(row);
}

// A row outside the list gives 0, the same number a total's row carries, so 0 has to be read as
// "no single record".
UINT RecordRows::IndexOf(int row) const {
  return row >= 0 && row < Size() ? m_rows[static_cast<size_t>(row)].index : 0;
}

// Row and negative column are checked here, while a column too large is left to RowText. The label
// needs no check, as Add gives each row a position that exists.
std::u16string RecordRows::Text(int row, int column) const {
  if (row < 0 || row >= Size() || column < 0) return {};
  const RecordRow& r = m_rows[static_cast<size_t>(row)];
  return m_format.RowText(r, m_labels[r.label], column);
}

CString RecordRows::GetRowText(int row, int column) { return CString(Text(row, column).c_str()); }

}  // namespace dialer

// ---------------------------------------------------------------- the base

IMPLEMENT_DYNAMIC(CUIConnRecordView, CFormView)

BEGIN_MESSAGE_MAP(CUIConnRecordView, CFormView)
ON_WM_ERASEBKGND()
ON_BN_CLICKED(IDC_RECORD_SAVE, &CUIConnRecordView::OnSaveAs)
END_MESSAGE_MAP()

CUIConnRecordView::CUIConnRecordView(UINT templateId) : CFormView(templateId) { RegisterRecordViewTemplates(); }

dialer::RecordsModel CUIConnRecordView::Records() const { return dialer::RecordsModel(dialer::ProcessLink()); }

BOOL CUIConnRecordView::OnEraseBkgnd(CDC* dc) { return EraseWithParentBackground(this, dc); }

// A missing setting reads as 0, so KB is allowed unless the value is exactly 1.
bool CUIConnRecordView::NeverKb() const {
  return CCommonConfig(u"App.Config.ini").ReadInteger(kNetsetSection, u"FEATURE_SPEED_UINT_NOKB", 0) == 1;
}

bool CUIConnRecordView::DayFirst() const { return dialer::DayFirst(GetString(u"UI_DATE_STYLE").str()); }

void CUIConnRecordView::InitList(LPCWSTR headingsKey) {
  // The two styles are added to those the list already has, which a plain assignment would drop.
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_list.SetHeadings(GetString(headingsKey));
}

// Has to run before rows are added. It also takes the settings anew: the week's Label uses
// m_dayFirst while rows are read, and RowText uses both flags when a cell is drawn, so the rows on
// show follow one state of the settings until the next reload. Giving the list a count of 0 keeps
// it from asking for rows that are gone.
void CUIConnRecordView::ClearRows() {
  m_rows.Clear();
  m_list.SetRowSource(&m_rows, 0);
  m_neverKb = NeverKb();
  m_dayFirst = DayFirst();
}

void CUIConnRecordView::AddRecordRow(const dialer::RecordRow& row, std::u16string_view label) {
  m_rows.Add(row, label);
}

// The list learns the new count here, once the rows are complete; since ClearRows it has worked
// with a count of 0.
void CUIConnRecordView::ShowRows() { m_list.SetRowSource(&m_rows, m_rows.Size()); }

// The item is a place in the list as shown, which a sort changes. SourceRow turns it into the
// place in m_rows; using the item directly would pick another record after a sort.
UINT CUIConnRecordView::RecordIndex(int item) const { return m_rows.IndexOf(m_list.SourceRow(item)); }

void CUIConnRecordView::UpdateSaveButton() { m_btSave.EnableWindow(m_list.GetSelectedCount() > 0); }

// The view is passed twice, once as the window and once as the CCommonManager that supplies the
// texts.
void CUIConnRecordView::OnSaveAs() { SaveSelectedRows(this, m_list, *this, Notices()); }

// LVIS_SELECTED is also the mask, so the focused row stays as it is. OnAllSelected follows once
// after the loop, for deselecting and for an empty list too, so the buttons are not updated row by
// row.
void CUIConnRecordView::SelectAllRows(bool select) {
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    m_list.SetItemState(row, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
  OnAllSelected();
}

// The keys are caught before the message is dispatched, so they work whichever control of the view
// has the focus, and TRUE ends their handling. Ctrl+A ignores Shift; Ctrl+S without Shift goes on
// to the base class.
BOOL CUIConnRecordView::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000)) {
    if (msg->wParam == 'A') {
      SelectAllRows(true);
      return TRUE;
    }
    if (msg->wParam == 'S' && (GetKeyState(VK_SHIFT) & 0x8000)) {
      OnSaveAs();
      return TRUE;
    }
  }
  return CFormView::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------- totals by period

IMPLEMENT_DYNAMIC(CUIConnSummaryView, CUIConnRecordView)

CUIConnSummaryView::CUIConnSummaryView(UINT templateId, int listId, LPCWSTR listKey, LPCWSTR headingsKey)
    : CUIConnRecordView(templateId), m_listId(listId), m_listKey(listKey), m_headingsKey(headingsKey) {}

void CUIConnSummaryView::DoDataExchange(CDataExchange* pDX) {
  CFormView::DoDataExchange(pDX);
  DDX_Control(pDX, m_listId, m_list);
  DDX_Control(pDX, IDC_RECORD_SAVE, m_btSave);
}

// The base call comes first because it runs DoDataExchange, which attaches m_list and m_btSave to
// their windows; the steps after it need those windows.
void CUIConnSummaryView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  InitList(m_headingsKey);
  LoadCtrlProperty(&m_list, u"CSortListCtrl", kNetworkSection, m_listKey);
  LoadCtrlProperty(&m_btSave, u"CButtonST", kNetworkSection, u"UI_NET_BT_SAVEAS");
  m_btSave.SetWindowText(GetString(u"UI_PUBLIC_SAVEAS"));
  // After ReadWhenShown the rows wait for a later Reload, and just the save button is brought in
  // line.
  if (m_readAtFirstUpdate) {
    Reload();
  } else if (Records().HasRecords()) {
    // Save as a read of its rows leaves it: nothing selected.
    UpdateSaveButton();
  }
}

// The steps are ClearRows, the read, then ShowRows. Returning early, without a link or a record,
// leaves the list empty as ClearRows made it.
void CUIConnSummaryView::Reload() {
  ClearRows();
  dialer::RecordsModel records = Records();
  if (!records.HasLink()) return;
  bool any = false;
  const bool read = records.ReadSummary(
      Kind(),
      [&](const _MEC_CALL_ENTRY& entry) {
        // The braces follow the field order of RecordRow: sent takes TXBytes, received takes
        // RXBytes. The closing 0 is replaced in RecordRows::Add by the position of the label given
        // beside it.
        AddRecordRow({entry.indexID, entry.DurationActive, entry.TXBytes, entry.RXBytes, entry.RecordTime, 0},
                     Label(entry, m_dayFirst));
      },
      any);
  if (!read) ClearRows();  // a list the store failed to read shows nothing, as none
  if (!read || !any) return;
  ShowRows();
  UpdateSaveButton();
}

std::u16string CUIConnSummaryView::RowText(const dialer::RecordRow& row, const std::u16string& label,
                                           int column) const {
  switch (column) {
    case 0: return Period(row, label, m_dayFirst);
    case 1: return FormatDuration(row.seconds);
    case 2: return FormatRecordSize(row.sent, m_neverKb);
    case 3: return FormatRecordSize(row.received, m_neverKb);
    // The sum is made in double because two 32-bit amounts can exceed 32 bits: 4000000000 and
    // 1000000000 KB give "4768.372(GB)" instead of a wrapped value.
    case 4: return FormatRecordSize(static_cast<double>(row.sent) + row.received, m_neverKb);
    default: return {};
  }
}

// The base class gets the notification as well, so updating the button does not use up the click.
BOOL CUIConnSummaryView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && static_cast<int>(header->idFrom) == m_listId && header->code == NM_CLICK) UpdateSaveButton();
  return CFormView::OnNotify(wParam, lParam, result);
}

IMPLEMENT_DYNCREATE(CUIConnDayRecordView, CUIConnSummaryView)
CUIConnDayRecordView::CUIConnDayRecordView()
    : CUIConnSummaryView(IDD_DAY_RECORDS, IDC_DAY_LIST, u"UI_NET_DAYLIST_LIST", u"DATAREC_LIST_HENDER_DAYRECORD") {}
dialer::RecordPeriod CUIConnDayRecordView::Kind() const { return dialer::RecordPeriod::Day; }
std::u16string CUIConnDayRecordView::Period(const dialer::RecordRow& row, const std::u16string&, bool dayFirst) const {
  // Made from the row's numbers, without a label: 5 March 2024 is "05-03-2024" with the day first,
  // otherwise "2024-03-05".
  return FormatDate(row.time.uYear, row.time.uMonth, row.time.uDay, dayFirst);
}

// The week list takes its place and look from the day list's key.
IMPLEMENT_DYNCREATE(CUIConnWeekRecordView, CUIConnSummaryView)
CUIConnWeekRecordView::CUIConnWeekRecordView()
    : CUIConnSummaryView(IDD_WEEK_RECORDS, IDC_WEEK_LIST, u"UI_NET_DAYLIST_LIST", u"DATAREC_LIST_HENDER_WEEKRECORD") {}
dialer::RecordPeriod CUIConnWeekRecordView::Kind() const { return dialer::RecordPeriod::Week; }
// A week's text is the store's, kept with the row.
std::u16string CUIConnWeekRecordView::Label(const _MEC_CALL_ENTRY& e, bool dayFirst) const {
  // The field's size goes along because its text may fill it without a terminating zero.
  return FormatWeekRange(e.WeekRange, sizeof e.WeekRange, dayFirst);
}
// The day order is ignored here, as Label already applied it when the row was read.
std::u16string CUIConnWeekRecordView::Period(const dialer::RecordRow&, const std::u16string& label, bool) const {
  return label;
}

IMPLEMENT_DYNCREATE(CUIConnMonthRecordView, CUIConnSummaryView)
CUIConnMonthRecordView::CUIConnMonthRecordView()
    : CUIConnSummaryView(IDD_MONTH_RECORDS, IDC_MONTH_LIST, u"UI_NET_MONTHLIST_LIST", u"DATAREC_LIST_HENDER_MONTHRECORD") {}
dialer::RecordPeriod CUIConnMonthRecordView::Kind() const { return dialer::RecordPeriod::Month; }
std::u16string CUIConnMonthRecordView::Period(const dialer::RecordRow& row, const std::u16string&, bool dayFirst) const {
  // The day of the total's date is left out: March 2024 is "03-2024" or "2024-03".
  return FormatMonth(row.time.uYear, row.time.uMonth, dayFirst);
}
