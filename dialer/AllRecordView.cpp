// The all-records view: every connection of the current user, or those that
// started within a range of days (both days included, as the store's totals
// count them), the totals of the same choice, delete, clear, select and save.
#include <algorithm>
#include <ctime>
#include <iterator>
#include <mutex>

#include "dialer/DialerIds.h"
#include "dialer/RecordViews.h"
#include "dialer/TrafficFormat.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/paint.h"
#include "platform/controls/menu.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"

using namespace dialer;

namespace {

constexpr int IDC_ALL_LIST = 1056;
constexpr int IDC_FIRST_DAY = 1051;
constexpr int IDC_LAST_DAY = 1052;
constexpr int IDC_ALL_BOX = 1053;
// The records dialog uses 1010 for its close button too. The two don't clash, because a button
// notifies its own parent: this one the view, that one the dialog.
constexpr int IDC_DELETE = 1010;
constexpr int IDC_CLEAR = 1012;
constexpr int IDC_TIME_VALUE = 1069, IDC_COUNT_VALUE = 1070, IDC_DATA_VALUE = 1071, IDC_SENT_VALUE = 1075,
              IDC_RECEIVED_VALUE = 1076;

constexpr UINT IDR_CONTEXT_MENU = 137;
constexpr UINT ID_MENU_DELETE = 32775, ID_MENU_CLEAR = 32776, ID_MENU_SELECT_ALL = 32777, ID_MENU_SELECT_NONE = 32778,
               ID_MENU_SAVE_AS = 32780;

// The labels: id, skin key, text key.
struct Label {
  int id;
  LPCWSTR skinKey;
  LPCWSTR textKey;
};
// An entry's position is also its index in m_labels: DoDataExchange binds and OnInitialUpdate
// skins and fills the same entry. A label added here needs room in that array.
constexpr Label kLabels[8] = {
    {1058, u"UI_NET_STC_START", u"DATAREC_LAB_FROM_STR"},
    {1059, u"UI_NET_STC_END", u"DATAREC_LAB_TO_STR"},
    {1067, u"UI_NET_STC_TIME", u"DATAREC_STC_TOTALTIME_STR"},
    {1066, u"UI_NET_STC_COUNT", u"DATAREC_STC_TOTALCOUNT_STR"},
    {1068, u"UI_NET_STC_DATA", u"DATAREC_STC_TOTALDATA_STR"},
    {1072, u"UI_NET_STC_TOTAL", u"DATAREC_STC_TOTAL_STR"},
    {1073, u"UI_NET_STC_TRANSFER", u"DATAREC_STC_TRANSFER_STR "},
    {1074, u"UI_NET_STC_DOWNLOAD", u"DATAREC_STC_DOWMLOAD_STR"},
};

// Must run before BuildContextMenu loads the menu by its id, so the constructor calls it. The flag
// keeps later views from registering it again. The English captions are only a start:
// BuildContextMenu replaces each by command id.
void RegisterContextMenu() {
  static std::once_flag once;
  std::call_once(once, [] {
    velmar::RegisterMenuTemplate(IDR_CONTEXT_MENU, {{u"Records",
                                                     0,
                                                     MF_STRING,
                                                     {{u"Delete", ID_MENU_DELETE, MF_STRING, {}},
                                                      {u"Clear", ID_MENU_CLEAR, MF_STRING, {}},
                                                      {u"Select all", ID_MENU_SELECT_ALL, MF_STRING, {}},
                                                      {u"Select none", ID_MENU_SELECT_NONE, MF_STRING, {}},
                                                      {u"Save as", ID_MENU_SAVE_AS, MF_STRING, {}}}}});
  });
}

// The end of a connection: its start plus its seconds, in calendar arithmetic.
_MEC_DATE_TIME EndOf(const dialer::RecordRow& row) {
  // std::tm counts years from 1900 and months from 0, so May 2024 goes in as 124 and 4, and comes
  // back with the same offsets added.
  std::tm t{};
  t.tm_year = row.time.uYear - 1900;
  t.tm_mon = row.time.uMonth - 1;
  t.tm_mday = row.time.uDay;
  t.tm_hour = row.time.uHour;
  t.tm_min = row.time.uMinute;
  t.tm_sec = row.time.uSecond;
  // timegm and gmtime_r both work in UTC, so the sum meets no time zone or clock change, and the
  // day, month and year carry over by themselves: 31 January 23:59:30 plus 45 seconds gives 1
  // February.
  const time_t start = timegm(&t);
  const time_t end = start + static_cast<time_t>(row.seconds);
  std::tm u{};
  gmtime_r(&end, &u);
  // Only the date is filled, which is all RowText prints; the other fields stay zero.
  _MEC_DATE_TIME d{};
  d.uYear = static_cast<uint16_t>(u.tm_year + 1900);
  d.uMonth = static_cast<uint16_t>(u.tm_mon + 1);
  d.uDay = static_cast<uint16_t>(u.tm_mday);
  return d;
}

}  // namespace

// MakeView in the records dialog creates the view through this run-time class, and ShowRecordView
// recognises it by IsKindOf.
IMPLEMENT_DYNCREATE(CUIConnAllRecordView, CUIConnRecordView)

BEGIN_MESSAGE_MAP(CUIConnAllRecordView, CUIConnRecordView)
ON_BN_CLICKED(IDC_DELETE, &CUIConnAllRecordView::OnDelete)
ON_BN_CLICKED(IDC_CLEAR, &CUIConnAllRecordView::OnClear)
ON_BN_CLICKED(IDC_ALL_BOX, &CUIConnAllRecordView::OnAllBox)
ON_COMMAND(ID_MENU_DELETE, &CUIConnAllRecordView::OnDelete)
ON_COMMAND(ID_MENU_CLEAR, &CUIConnAllRecordView::OnClear)
ON_COMMAND(ID_MENU_SELECT_ALL, &CUIConnAllRecordView::OnSelectAll)
ON_COMMAND(ID_MENU_SELECT_NONE, &CUIConnAllRecordView::OnSelectNone)
ON_COMMAND(ID_MENU_SAVE_AS, &CUIConnAllRecordView::OnSaveAs)
END_MESSAGE_MAP()

CUIConnAllRecordView::CUIConnAllRecordView() : CUIConnRecordView(IDD_ALL_RECORDS) { RegisterContextMenu(); }
CUIConnAllRecordView::~CUIConnAllRecordView() = default;

void CUIConnAllRecordView::DoDataExchange(CDataExchange* pDX) {
  CFormView::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ALL_LIST, m_list);
  DDX_Control(pDX, IDC_RECORD_SAVE, m_btSave);
  DDX_Control(pDX, IDC_DELETE, m_btDelete);
  DDX_Control(pDX, IDC_CLEAR, m_btClear);
  DDX_Control(pDX, IDC_FIRST_DAY, m_firstPicker);
  DDX_Control(pDX, IDC_LAST_DAY, m_lastPicker);
  DDX_Control(pDX, IDC_ALL_BOX, m_chkAll);
  for (size_t i = 0; i < std::size(kLabels); ++i) DDX_Control(pDX, kLabels[i].id, m_labels[i]);
  DDX_Control(pDX, IDC_TIME_VALUE, m_stTime);
  DDX_Control(pDX, IDC_COUNT_VALUE, m_stCount);
  DDX_Control(pDX, IDC_DATA_VALUE, m_stData);
  DDX_Control(pDX, IDC_SENT_VALUE, m_stSent);
  DDX_Control(pDX, IDC_RECEIVED_VALUE, m_stReceived);
}

namespace {

// Sets the label's own text and its window text together, so that the two cannot differ.
void SetLabel(CColorStatic& label, const CString& text) {
  label.SetText(text);
  label.SetWindowText(text);
}

}  // namespace

// The order matters: the base call comes before the bound controls are used, and the box and
// pickers get their starting state before the first load, because AllRecordsShown and ReloadByMode
// read the mode from them.
void CUIConnAllRecordView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  InitList(u"DATAREC_LIST_HENDER_STR");
  m_chkAll.SetCheck(BST_CHECKED);
  m_firstPicker.EnableWindow(FALSE);
  m_lastPicker.EnableWindow(FALSE);

  LoadCtrlProperty(&m_list, u"CSortListCtrl", kNetworkSection, u"UI_NET_TIMECTRL_LIST");
  LoadCtrlProperty(&m_firstPicker, u"CDateTimeCtrl", kNetworkSection, u"UI_NET_TIMEPICK_FROM");
  LoadCtrlProperty(&m_lastPicker, u"CDateTimeCtrl", kNetworkSection, u"UI_NET_TIMEPICK_TO");
  LoadCtrlProperty(&m_chkAll, u"CTransparentBT", kNetworkSection, u"UI_NET_CHENK_ALL");
  LoadCtrlProperty(&m_btSave, u"CButtonST", kNetworkSection, u"UI_NET_BT_SAVE");
  LoadCtrlProperty(&m_btDelete, u"CButtonST", kNetworkSection, u"UI_NET_BT_DEL");
  LoadCtrlProperty(&m_btClear, u"CButtonST", kNetworkSection, u"UI_NET_BT_CLEAR");
  for (size_t i = 0; i < std::size(kLabels); ++i) {
    LoadCtrlProperty(&m_labels[i], u"CColorStatic", kNetworkSection, kLabels[i].skinKey);
    SetLabel(m_labels[i], GetString(kLabels[i].textKey));
  }
  const struct {
    CColorStatic& label;
    LPCWSTR key;
  } values[] = {{m_stTime, u"UI_NET_STC_TIMEVAULE"},
                {m_stCount, u"UI_NET_STC_COUNTVAULE"},
                {m_stData, u"UI_NET_STC_DATAVAULE"},
                {m_stSent, u"UI_NET_STC_TRANSVALUE"},
                {m_stReceived, u"UI_NET_STC_DOWNVALUE"}};
  for (const auto& v : values) LoadCtrlProperty(&v.label, u"CColorStatic", kNetworkSection, v.key);
  m_list.SetHeadingTexts(GetString(u"DATAREC_LIST_UPHENDER_STR"));
  m_btSave.SetWindowText(GetString(u"UI_PUBLIC_SAVEAS"));
  m_btDelete.SetWindowText(GetString(u"UI_PUBLIC_DELETE"));
  m_btClear.SetWindowText(GetString(u"UI_PUBLIC_CLEAR"));
  m_chkAll.SetWindowText(GetString(u"DATAREC_BTN_SEARCHALL_STR"));

  SYSTEMTIME today{};
  GetLocalTime(&today);
  today.wMilliseconds = 0;
  // Both accepted days start as today. They are what the change handlers put back when a newly
  // picked day gives a range that is not valid.
  const DayRange days = DayRange::OfDays(today, today);
  m_acceptedFirst = days.first;
  m_acceptedLast = days.last;
  m_firstPicker.SetTime(&m_acceptedFirst);
  m_lastPicker.SetTime(&m_acceptedLast);

  // These zeros stay on show until UpdateTotals succeeds. LoadRecords returns before calling it
  // when there is no link, so the labels need a text of their own first.
  SetLabel(m_stTime, u"00:00:00");
  SetLabel(m_stCount, u"0");
  for (CColorStatic* v : {&m_stData, &m_stSent, &m_stReceived}) SetLabel(*v, u"0.000(MB)");
  LoadAllRecords();
  // LoadRecords calls this only when `any` is set, so an empty list or a missing link would
  // otherwise leave Delete and Save as the template made them.
  UpdateButtons();
}

bool CUIConnAllRecordView::AllRecordsShown() const { return m_chkAll.GetCheck() == BST_CHECKED; }

void CUIConnAllRecordView::Reload() { ReloadByMode(); }

// The mode is read from the last-day picker and not from the box. OnAllBox enables the pickers
// exactly when the box is cleared, so both agree as long as nothing else changes one of them
// alone.
void CUIConnAllRecordView::ReloadByMode() {
  if (m_lastPicker.IsWindowEnabled()) LoadRangeRecords();
  else LoadAllRecords();
}

// Gives the text of one cell: name, start day, end day, duration, sent, received and their sum for
// columns 0 to 6, and an empty text for other columns. The order has to match the headings set in
// OnInitialUpdate.
std::u16string CUIConnAllRecordView::RowText(const dialer::RecordRow& row, const std::u16string& name,
                                             int column) const {
  switch (column) {
    case 0: return name;
    case 1: return FormatDate(row.time.uYear, row.time.uMonth, row.time.uDay, m_dayFirst);
    case 2: {
      // The end day is worked out and not stored in the row, so a connection that runs past
      // midnight shows two different days.
      const _MEC_DATE_TIME end = EndOf(row);
      return FormatDate(end.uYear, end.uMonth, end.uDay, m_dayFirst);
    }
    case 3: return FormatDuration(row.seconds);
    case 4: return FormatRecordSize(row.sent, m_neverKb);
    case 5: return FormatRecordSize(row.received, m_neverKb);
    // The sum is made in double, so it cannot wrap as a 32-bit one would: 3,000,000,000 plus
    // 2,000,000,000 stays 5,000,000,000. UpdateTotals adds its two totals the same way.
    case 6: return FormatRecordSize(static_cast<double>(row.sent) + row.received, m_neverKb);
    default: return {};
  }
}

void CUIConnAllRecordView::LoadAllRecords() { LoadRecords(false); }

void CUIConnAllRecordView::LoadRangeRecords() { LoadRecords(true); }

// Reads the pickers themselves and not the accepted days. The change handlers put a refused day
// back before they return, so the two normally agree by the time a load comes here.
DayRange CUIConnAllRecordView::ChosenDays() const {
  SYSTEMTIME first{}, last{};
  m_firstPicker.GetTime(&first);
  m_lastPicker.GetTime(&last);
  return DayRange::OfDays(first, last);
}

// The one path by which the list is filled, for both modes. Clear is switched off and the rows are
// emptied first, so a missing link leaves an empty list that offers nothing to clear.
void CUIConnAllRecordView::LoadRecords(bool chosenDays) {
  m_btClear.EnableWindow(FALSE);
  ClearRows();
  // Without a link the totals are not touched and keep their last texts.
  RecordsModel records = Records();
  if (!records.HasLink()) return;
  bool any = false;
  // An empty optional asks for records of any day. The callback runs once for each record handed
  // over and collects it as a row; the rows are put on show by ShowRows afterwards.
  const bool read = records.ReadRecords(
      chosenDays ? std::optional<DayRange>(ChosenDays()) : std::nullopt,
      [&](const _MEC_CALL_ENTRY& e) {
        // The name field has a fixed size and may be filled to its end without a terminator, so
        // the search stops at the end of the array: "abc" and a zero give length 3, a full field
        // gives its whole size.
        const std::u16string_view name(e.RecordName,
                                       std::find(e.RecordName, std::end(e.RecordName), u'\0') - e.RecordName);
        AddRecordRow({e.indexID, e.DurationActive, e.TXBytes, e.RXBytes, e.RecordTime, 0}, name);
      },
      any);
  if (!read) {
    // A list the store failed to read shows nothing, as none.
    ClearRows();
    any = false;
  }
  // Clear depends on there being rows, not on a selection, so it is handled here and not in
  // UpdateButtons.
  if (RowCount() > 0) m_btClear.EnableWindow(TRUE);
  ShowRows();
  if (any) UpdateButtons();
  UpdateTotals();
}

// Delete and Save work on the selected rows, so both follow the selection. It must be called after
// anything that may change it.
void CUIConnAllRecordView::UpdateButtons() {
  const bool selected = m_list.GetSelectedCount() > 0;
  m_btDelete.EnableWindow(selected);
  m_btSave.EnableWindow(selected);
}

// Asks for the totals of the same choice as the list, but takes the mode from the box. If the
// store gives none, the labels keep their earlier texts.
void CUIConnAllRecordView::UpdateTotals() {
  _MEC_CONNECT_TOTAL total{};
  if (!Records().Totals(AllRecordsShown() ? std::nullopt : std::optional<DayRange>(ChosenDays()), total)) return;
  const bool neverKb = NeverKb();
  SetLabel(m_stTime, FormatDuration(total.DurationActive).c_str());
  SetLabel(m_stData, FormatRecordSize(static_cast<double>(total.TXBytes) + total.RXBytes, neverKb).c_str());
  SetLabel(m_stReceived, FormatRecordSize(total.RXBytes, neverKb).c_str());
  SetLabel(m_stSent, FormatRecordSize(total.TXBytes, neverKb).c_str());
  CString count;
  count.Format(u"%u", total.uRecordCount);
  SetLabel(m_stCount, count);
  // Repaints the parent with all its children at once instead of waiting for the next paint
  // message.
  if (CWnd* window = GetParent()) window->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The pickers are switched before the load, so that a later ReloadByMode, such as the one after a
// delete, takes the same branch as this one.
void CUIConnAllRecordView::OnAllBox() {
  const bool all = AllRecordsShown();
  m_firstPicker.EnableWindow(!all);
  m_lastPicker.EnableWindow(!all);
  if (all) LoadAllRecords();
  else LoadRangeRecords();
}

// A day that makes the range invalid is replaced by the last accepted one, and the list stays as
// it is. The accepted day moves only after the check, so there is always a good day to return to.
void CUIConnAllRecordView::OnFirstDayChanged() {
  SYSTEMTIME first{}, last{};
  m_firstPicker.GetTime(&first);
  m_lastPicker.GetTime(&last);
  if (!DayRange::OfDays(first, last).Valid()) {
    m_firstPicker.SetTime(&m_acceptedFirst);
    return;
  }
  m_acceptedFirst = first;
  LoadRangeRecords();
}

// Mirrors OnFirstDayChanged for the other end of the range, and gives the focus back to this
// picker whether the day was taken or refused.
void CUIConnAllRecordView::OnLastDayChanged() {
  SYSTEMTIME first{}, last{};
  m_firstPicker.GetTime(&first);
  m_lastPicker.GetTime(&last);
  if (DayRange::OfDays(first, last).Valid()) {
    m_acceptedLast = last;
    LoadRangeRecords();
  } else {
    m_lastPicker.SetTime(&m_acceptedLast);
  }
  m_lastPicker.SetFocus();
}

// Does nothing without a link or a selection. Otherwise the list is read again whatever the answer
// to the question; since that rebuilds the rows, refusing costs the user the selection.
void CUIConnAllRecordView::OnDelete() {
  RecordsModel records = Records();
  if (!records.HasLink() || m_list.GetSelectedCount() == 0) return;
  if (Notices().Notice(GetString(u"DATAREC_MSG_DELETE_INFO_STR"), GetString(u"DATAREC_LAB_TITLE_STR"), 2) == 1) {
    // Off while the store works. The reload below turns Clear on again if rows are left; Delete
    // and Save wait for UpdateButtons to find a selection.
    m_btDelete.EnableWindow(FALSE);
    m_btSave.EnableWindow(FALSE);
    m_btClear.EnableWindow(FALSE);
    // One transaction for them all, whatever their number.
    std::vector<UINT> indexes;
    // The indexes are gathered before the delete and the reload, because RecordIndex translates a
    // row of the list as it now stands. With rows 0 and 2 selected, two indexes are collected, in
    // list order.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
      if (m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) indexes.push_back(RecordIndex(row));
    records.Delete(indexes);
  }
  ReloadByMode();
}

void CUIConnAllRecordView::OnClear() {
  RecordsModel records = Records();
  if (!records.HasLink()) return;
  // An answer of 1 confirms; any other one only reads the list again.
  if (Notices().Notice(GetString(u"DATAREC_MSG_CLEAR_INFO_STR"), GetString(u"DATAREC_LAB_TITLE_STR"), 2) != 1) {
    ReloadByMode();
    return;
  }
  // Only what the list shows: all records, or the chosen days'.
  std::vector<UINT> indexes;
  indexes.reserve(static_cast<size_t>(m_list.GetItemCount()));
  for (int row = 0; row < m_list.GetItemCount(); ++row) indexes.push_back(RecordIndex(row));
  records.Delete(indexes);
  ReloadByMode();
  // Needed after the last records have gone, since LoadRecords skips this call when `any` is
  // false.
  UpdateButtons();
}

// Returns the whole menu, not the popup inside it, and the caller must destroy it; null if it
// could not be loaded. It is built anew for each right click, so its state fits the selection of
// that moment.
HMENU CUIConnAllRecordView::BuildContextMenu() {
  UpdateButtons();
  HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
  if (!menu) return nullptr;
  HMENU popup = GetSubMenu(menu, 0);
  const struct {
    UINT id;
    LPCWSTR key;
  } texts[] = {{ID_MENU_DELETE, u"UI_PUBLIC_MENU_DEL"},
               {ID_MENU_CLEAR, u"UI_PUBLIC_CLEAR"},
               {ID_MENU_SELECT_ALL, u"UI_PUBLIC_MENU_SELALL"},
               {ID_MENU_SELECT_NONE, u"UI_PUBLIC_UNDOSELALL"},
               {ID_MENU_SAVE_AS, u"DATAREC_MENU_SAVEAS_STR"}};
  // Each item keeps its id, on which the message map relies. This has to come before the enabling
  // below, because changing an item with these flags leaves it enabled.
  for (const auto& t : texts) ModifyMenuW(popup, t.id, MF_BYCOMMAND | MF_STRING, t.id, GetString(t.key));
  const int rows = m_list.GetItemCount();
  const int selected = static_cast<int>(m_list.GetSelectedCount());
  auto enable = [popup](UINT id, bool on) { EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  // With 2 of 5 rows selected, all but "select none" are on; with 5 of 5, "select all" is grayed
  // and "select none" is on; with an empty list all five are grayed.
  enable(ID_MENU_CLEAR, rows > 0);
  enable(ID_MENU_SELECT_ALL, selected < rows);
  enable(ID_MENU_SELECT_NONE, selected == rows && selected > 0);
  enable(ID_MENU_DELETE, selected > 0);
  enable(ID_MENU_SAVE_AS, selected > 0);
  return menu;
}

void CUIConnAllRecordView::OnListRightClick() {
  HMENU menu = BuildContextMenu();
  if (!menu) return;
  POINT at{};
  GetCursorPos(&at);
  // The chosen item arrives at this view as a command and goes through the message map to the same
  // handlers as the buttons.
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
  // Destroying the menu frees its popup as well, so the popup must not be destroyed separately.
  DestroyMenu(menu);
}

// The notifications acted on here are still passed to the base class, whose answer is returned.
BOOL CUIConnAllRecordView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header) {
    const int id = static_cast<int>(header->idFrom);
    if (id == IDC_ALL_LIST && header->code == NM_CLICK) UpdateButtons();
    if (id == IDC_ALL_LIST && header->code == NM_RCLICK) OnListRightClick();
    if (id == IDC_FIRST_DAY && header->code == DTN_DATETIMECHANGE) OnFirstDayChanged();
    if (id == IDC_LAST_DAY && header->code == DTN_DATETIMECHANGE) OnLastDayChanged();
    // Closing a picker's calendar reads the range again, even if the day did not change or was
    // just put back.
    if ((id == IDC_FIRST_DAY || id == IDC_LAST_DAY) && header->code == DTN_CLOSEUP) LoadRangeRecords();
  }
  return CFormView::OnNotify(wParam, lParam, result);
}

// Takes the Delete key before the focused control sees it. The key is used up even when OnDelete
// finds nothing selected.
BOOL CUIConnAllRecordView::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE) {
    OnDelete();
    return TRUE;
  }
  return CUIConnRecordView::PreTranslateMessage(msg);
}
