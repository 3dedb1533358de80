/*
 * Shows calendar entries as report rows and turns selection, menu and mouse actions on them into
 * work for the calendar window. FillList rebuilds the rows, stores each entry's CalendarIndex as
 * its row's item data and ends in UpdateSelection, which reports the selected count and the detail
 * text to the window. Deleting goes the other way: from the item data through LookUp in m_entries
 * to the entry's store, and then back to FillList. The day view reuses all of this and replaces
 * only the columns, the headings, the filling and the test that tells entry rows from hour rows.
 * OnInitialUpdate has to run on a created control before the context menu can appear.
 */
#include "plugins/calendar/AgendaViews.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/commctrl.h"
#include "platform/controls/paint.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarModel.h"

using namespace calendar;

namespace {

// These names are placeholders that ApplyHeadingTexts replaces with the translated titles.
constexpr const char16_t* kColumns = u"BLANK1,150;BLANK2,150;BLANK3,150;BLANK4,150;BLANK5,150;BLANK6,150";
// The order must match the arguments of AddItem in FillList: start, end, subject, place, remarks,
// store. The day view puts its date heading in front of the same six.
constexpr const char16_t* kHeadingKeys[6] = {u"CAL_LIST_HEAD_STARTTIME", u"CAL_LIST_HEAD_ENDTIME",
                                             u"CAL_LIST_HEAD_SUBJECT",   u"CAL_LIST_HEAD_LOCATION",
                                             u"CAL_LIST_HEAD_REMARKS",   u"UI_PUBLIC_STROELOCALE"};

// Each view's constructor calls this, and the flag lets only the first call register the template.
// It must have run before LoadContextMenu asks for kMenuListContext.
void RegisterContextMenu() {
  static std::once_flag once;
  std::call_once(once, [] {
    using Item = velmar::MenuTemplateItem;
    // Items are registered without text; LoadContextMenu fills in the translated ones by id.
    auto item = [](UINT id) { return Item{u"", id}; };
    const Item separator{u"", 0, MF_SEPARATOR};
    // Order matters, because the submenus are later addressed by position and separators count
    // too. New is 0, Clear is 11, the separator after it 12, so Backup lands on 13 and Restore on
    // 14; another separator takes 15, which puts Export on 16 and Import on 17. Adding or moving
    // an item above them means changing the kBackupPlace group as well.
    velmar::RegisterMenuTemplate(
        kMenuListContext,
        {Item{u"", 0, MF_POPUP,
              {item(kCmdNew), item(kCmdEdit), separator, item(kCmdCut), item(kCmdCopy), item(kCmdPaste), separator,
               item(kCmdSelectAll), item(kCmdDeselectAll), separator, item(kCmdDelete), item(kCmdClear), separator,
               Item{u"", 0, MF_POPUP, {item(kCmdBackupPc), item(kCmdBackupPhone), item(kCmdBackupVcs)}},
               Item{u"", 0, MF_POPUP, {item(kCmdRestorePc), item(kCmdRestorePhone), item(kCmdRestoreVcs)}}, separator,
               Item{u"", 0, MF_POPUP, {item(kCmdExportCsv), item(kCmdExportText), item(kCmdExportOutlook)}},
               Item{u"", 0, MF_POPUP, {item(kCmdImportCsv), item(kCmdImportText), item(kCmdImportOutlook)}}}}});
  });
}

struct CommandText {
  UINT id;
  const char16_t* key;
};
// Each command of the template needs a row here, or its menu item stays without text.
constexpr CommandText kCommandTexts[21] = {
    {kCmdNew, u"UI_PUBLIC_MENU_NEW"},
    {kCmdEdit, u"UI_PUBLIC_EDIT"},
    {kCmdCut, u"UI_PUBLIC_MENU_CUT"},
    {kCmdCopy, u"UI_PUBLIC_MENU_COPY"},
    {kCmdPaste, u"UI_PUBLIC_MENU_PASTE"},
    {kCmdSelectAll, u"UI_PUBLIC_MENU_SELALL"},
    {kCmdDeselectAll, u"UI_PUBLIC_UNDOSELALL"},
    {kCmdDelete, u"UI_PUBLIC_MENU_DEL"},
    {kCmdClear, u"UI_PUBLIC_CLEAR"},
    {kCmdBackupPc, u"CAL_MENU_BackupLocalData_STR"},
    {kCmdBackupPhone, u"CAL_MENU_BackupPhoneData_STR"},
    {kCmdBackupVcs, u"CAL_MENU_BackupVCS_STR"},
    {kCmdRestorePc, u"CAL_MENU_RecoverLocalData_STR"},
    {kCmdRestorePhone, u"CAL_MENU_RecoverPhoneData_STR"},
    {kCmdRestoreVcs, u"CAL_MENU_RecoverVCS_STR"},
    {kCmdExportCsv, u"CAL_MENU_ExportToCSV_STR"},
    {kCmdExportText, u"CAL_MENU_ExportToTXT_STR"},
    {kCmdExportOutlook, u"CAL_MENU_ExportToOutlook_STR"},
    {kCmdImportCsv, u"CAL_MENU_ImportFromCSV_STR"},
    {kCmdImportText, u"CAL_MENU_ImportFromTXT_STR"},
    {kCmdImportOutlook, u"CAL_MENU_ImportFromOutlook_STR"},
};
// The submenus by their place in the popup.
constexpr int kBackupPlace = 13, kRestorePlace = 14, kExportPlace = 16, kImportPlace = 17;

// The argument says whether the command is enabled, so true yields MF_ENABLED and false MF_GRAYED.
UINT Grayed(bool enabled) { return MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED); }

}  // namespace

CUICalView::CUICalView() { RegisterContextMenu(); }

BEGIN_MESSAGE_MAP(CUICalView, CSortListCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, &CUICalView::OnClick)
ON_NOTIFY_REFLECT(NM_RCLICK, &CUICalView::OnRClick)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CUICalView::OnDblClk)
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, &CUICalView::OnBeginDrag)
END_MESSAGE_MAP()

BOOL CUICalView::CreateView(CWnd* parent, const RECT& rect, UINT id) {
  // Without LVS_SINGLESEL several rows can be selected, which the counting below relies on.
  // LVS_SHOWSELALWAYS keeps the selection visible when the focus moves to another control.
  return Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, rect, parent, id);
}

void CUICalView::OnInitialUpdate() {
  // The columns come first because ApplyHeadingTexts only gives texts to headings that exist. Both
  // calls are virtual, so the day view runs through the same sequence with its own columns.
  SetupColumns();
  LoadCtrlProperty(this, u"CSortListCtrl", kSkinSection, u"UI_CAL_LIST_ALLVIEW");
  ApplyHeadingTexts();
  LoadContextMenu();
}

void CUICalView::SetupColumns() {
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  SetHeadings(kColumns);
}

void CUICalView::ApplyHeadingTexts() {
  CString titles;
  for (const char16_t* key : kHeadingKeys) titles += GetString(key) + u",";
  SetHeadingTexts(titles);
}

void CUICalView::LoadContextMenu() {
  // Loading into a local menu first means a failed load leaves the present menu as it was. Detach
  // then hands the handle to m_menu, so the local destructor does not destroy it.
  CMenu fresh;
  if (!fresh.LoadMenu(kMenuListContext)) return;
  m_menu.DestroyMenu();
  m_menu.Attach(fresh.Detach());
  CMenu* popup = m_menu.GetSubMenu(0);
  if (!popup) return;
  // MF_BYCOMMAND also searches submenus, so one flat table reaches the backup, restore, export and
  // import commands inside theirs.
  for (const CommandText& c : kCommandTexts)
    popup->ModifyMenu(c.id, MF_BYCOMMAND | MF_STRING, c.id, GetString(c.key));
  const std::pair<int, const char16_t*> submenus[4] = {{kBackupPlace, u"UI_PUBLIC_BACKUP"},
                                                       {kRestorePlace, u"UI_PUBLIC_RECOVER"},
                                                       {kExportPlace, u"UI_PUBLIC_EXPORT"},
                                                       {kImportPlace, u"UI_PUBLIC_IMPORT"}};
  for (auto [place, key] : submenus) {
    // Submenu items carry no command id of their own, so they are found by position. ModifyMenu
    // rewrites the whole item, so the submenu handle is passed in again along with the new text.
    HMENU sub = ::GetSubMenu(popup->GetSafeHmenu(), place);
    popup->ModifyMenu(static_cast<UINT>(place), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                      GetString(key));
  }
}

void CUICalView::ClearRows() {
  // Only the rows go; m_entries keeps its contents. The view may not have a window yet, in which
  // case there is nothing to empty.
  if (GetSafeHwnd()) DeleteAllItems();
}

std::optional<uint32_t> CUICalView::SelectedEntry() const {
  std::optional<uint32_t> selected;
  int count = 0;
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
    // Hour rows are passed over, so one entry selected together with an hour row still counts as
    // exactly one entry.
    if (!IsEntryRow(row)) continue;
    ++count;
    selected = static_cast<uint32_t>(GetItemData(row));
  }
  if (count != 1) return std::nullopt;
  return selected;
}

void CUICalView::SetDetailText(const CString& text) {
  CCalView::SetDetailText(text);
  if (m_pMain) m_pMain->ShowDetail(text);
}

// Fills the rows only and leaves m_entries alone. LookUp and DeleteSelected search m_entries, so
// it has to hold the same entries as the rows.
void CUICalView::FillList(std::vector<_MEC_CALENDAR> entries) {
  if (!GetSafeHwnd()) return;
  DeleteAllItems();
  const bool dayFirst = GetString(u"UI_DATE_STYLE ").CompareNoCase(u"DDMMYYYY") == 0;
  for (const _MEC_CALENDAR& e : entries) {
    const CString start = EntryTimeText(e.StartDate, e.StartTime, dayFirst);
    const CString end = EntryTimeText(e.EndDate, e.EndTime, dayFirst);
    const CString store = e.Location == kLocationPc      ? GetString(u"UI_PUBLIC_COMPUTER_STR")
                          : e.Location == kLocationPhone ? GetString(u"UI_PUBLIC_ME_STR")
                                                         : CString();
    const int row = AddItem(start.GetString(), end.GetString(), e.Subject, e.Local, e.Description, store.GetString());
    // The index goes on the row AddItem returned, and it is the only link from a row back to its
    // entry.
    SetItemData(row, e.CalendarIndex);
    // The last entry decides the store, and an empty list leaves the former value standing.
    // ClearCommand empties this store.
    m_nStoreLocation = e.Location;
  }
  UpdateSelection();
}

bool CUICalView::IsEntryRow(int) const { return true; }

// Counts through IsEntryRow, so a day view with 24 hour rows and 3 entries gives 3, not 27.
int CUICalView::EntryRowCount() const {
  int count = 0;
  for (int row = 0; row < GetItemCount(); ++row) count += IsEntryRow(row) ? 1 : 0;
  return count;
}

int CUICalView::SelectedEntryRowCount() const {
  int count = 0;
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
    count += IsEntryRow(row) ? 1 : 0;
  return count;
}

// Takes over just the index and the store, and m_record changes only on a match.
void CUICalView::LookUp(uint32_t index) {
  for (const _MEC_CALENDAR& e : m_entries)
    if (e.CalendarIndex == index) {
      m_record.CalendarIndex = e.CalendarIndex;
      m_record.Location = e.Location;
      return;
    }
}

void CUICalView::UpdateSelection() {
  const int count = SelectedEntryRowCount();
  if (m_pMain) m_pMain->EntryRowsSelected(count);
  // The day view shows the first selected row of any kind, even an hour's.
  const int shown = count > 1 ? -1 : GetNextItem(-1, LVNI_SELECTED);
  // More than one selected entry has already set shown to -1. A plain list needs exactly one
  // entry; the day view, whose texts start at column 1, also lets a lone hour row through with a
  // count of 0.
  if (shown < 0 || (count != 1 && FirstTextColumn() == 0)) {
    SetDetailText(CString());
    return;
  }
  CString detail;
  const int columns = GetColumnCount();
  for (int column = FirstTextColumn(); column < columns; ++column) {
    LVCOLUMNW info{};
    WCHAR title[256] = {};
    info.mask = LVCF_TEXT;
    info.pszText = title;
    info.cchTextMax = 256;
    GetColumn(column, &info);
    // The break goes before each line except the first, so the text does not end in an empty line.
    if (column > FirstTextColumn()) detail += u"\r\n";
    detail += title;
    // Some headings ("Save to:") carry their colon already.
    const size_t length = std::char_traits<char16_t>::length(title);
    // The length is tested first because an empty title has no last character to read. A title
    // "Subject" gives "Subject:  " before the value, while "Save to:" gets only the two spaces.
    detail += length && title[length - 1] == u':' ? u"  " : u":  ";
    detail += GetItemText(shown, column);
  }
  SetDetailText(detail);
  if (const std::optional<uint32_t> selected = SelectedEntry()) LookUp(*selected);
}

calendar::MenuState CUICalView::MenuStateNow() const {
  MenuFacts facts;
  facts.rows = EntryRowCount();
  facts.selected = SelectedEntryRowCount();
  facts.clipboard = m_pMain && m_pMain->Model().ClipboardHolds();
  // The window's shown store takes precedence; the store of the last filled entry serves only a
  // view without a window.
  facts.location = m_pMain ? m_pMain->Model().ShownLocation() : m_nStoreLocation;
  return ContextMenuState(facts);
}

void CUICalView::OnClick(NMHDR*, LRESULT* result) {
  *result = 0;
  UpdateSelection();
}

void CUICalView::OnRClick(NMHDR*, LRESULT* result) {
  *result = 0;
  // Brings the window's buttons and the detail text in line with the selection before the menu
  // state is worked out from the same rows.
  UpdateSelection();
  CMenu* popup = m_menu.GetSubMenu(0);
  if (!popup) return;
  const MenuState state = MenuStateNow();
  for (const auto& [id, enabled] : state.commands) popup->EnableMenuItem(id, Grayed(enabled));
  for (auto [place, enabled] : {std::pair{kBackupPlace, state.backup}, std::pair{kRestorePlace, state.restore},
                                std::pair{kExportPlace, state.exportMenu}, std::pair{kImportPlace, state.importMenu}})
    popup->EnableMenuItem(static_cast<UINT>(place), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
  POINT at{};
  GetCursorPos(&at);
  // TrackPopupMenu wants screen coordinates, which GetCursorPos supplies. The chosen command comes
  // back to this view through OnCommand.
  popup->TrackPopupMenu(TPM_LEFTBUTTON, at.x, at.y, this);
}

void CUICalView::OnDblClk(NMHDR*, LRESULT* result) {
  *result = 0;
  if (m_pMain) m_pMain->PressButton(kIdEdit);
}

void CUICalView::OnBeginDrag(NMHDR*, LRESULT* result) {
  *result = 0;
  if (!m_pMain) return;
  // With the capture, mouse messages keep coming to this view while the pointer is over other
  // windows.
  SetCapture();
  m_pMain->PressButton(kIdCopy);
  SetDragSource(m_pMain->DragFlag(), kIdTree);
  *m_pMain->DragFlag() = 1;
}

BOOL CUICalView::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // Without a window the command is dropped, yet OnCommand still returns TRUE for it.
  auto toWindow = [&](int button) {
    if (m_pMain) m_pMain->PressButton(button);
  };
  switch (id) {
    case kCmdNew: toWindow(kIdNew); return TRUE;
    case kCmdEdit: EditCommand(); return TRUE;
    case kCmdCut: toWindow(kIdCut); return TRUE;
    case kCmdCopy: toWindow(kIdCopy); return TRUE;
    case kCmdPaste: toWindow(kIdPaste); return TRUE;
    case kCmdSelectAll: SelectAllRows(true); return TRUE;
    case kCmdDeselectAll: SelectAllRows(false); return TRUE;
    case kCmdDelete: DeleteCommand(); return TRUE;
    case kCmdClear: ClearCommand(); return TRUE;
    case kCmdBackupPc: case kCmdBackupPhone: case kCmdBackupVcs: case kCmdRestorePc: case kCmdRestorePhone:
    case kCmdRestoreVcs: case kCmdExportCsv: case kCmdExportText: case kCmdExportOutlook: case kCmdImportCsv:
    case kCmdImportText: case kCmdImportOutlook:
      if (m_pMain) m_pMain->RunExchangeCommand(id);
      return TRUE;
    default: return CSortListCtrl::OnCommand(wParam, lParam);
  }
}

void CUICalView::SelectAllRows(bool select) {
  // Index -1 applies the state to all rows at once, hour rows included; the counts leave those
  // out. UpdateSelection must be called here because no click follows that would do it.
  SetItemState(-1, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
  UpdateSelection();
}

void CUICalView::EditCommand() {
  if (m_pMain) m_pMain->PressButton(kIdEdit);
}

bool CUICalView::DeleteSelected() {
  if (!m_pMain) return false;
  std::vector<int> rows;
  // Row numbers are gathered up front and stay valid through the run, as the list itself is not
  // changed until FillList at the end.
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
    if (IsEntryRow(row)) rows.push_back(row);
  const int n = static_cast<int>(rows.size());
  if (n == 0) return false;
  if (m_pMain->Notice(GetString(u"PB_LAB_DELETE_CONFIRM_STR"), 2, 0, 1) == 2) return false;
  calendar::NoticeBatchBox box(*m_pMain, GetString(u"CAL_CAL_DELETE_MESSAGE_TIPS"), 1, true);
  bool failed = false;
  // A single entry is deleted without the progress box.
  const toolkit::BatchCounts counts = toolkit::BatchRun(n > 1 ? &box : nullptr, n, [&](int i) {
    const auto index = static_cast<uint32_t>(GetItemData(rows[i]));
    LookUp(index);
    // The first failure ends the run. With three rows selected and the second failing, the first
    // stays deleted and the third is not tried.
    if (m_pMain->DeleteEntryOnJob(m_record.Location, m_record.CalendarIndex) != MEC_ERROR_SUCCESS) {
      failed = true;
      return toolkit::BatchStep::End;
    }
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const _MEC_CALENDAR& e) { return e.CalendarIndex == index; });
    // Keeps m_entries in step with the store, so that the refill below shows only what is left.
    if (it != m_entries.end()) m_entries.erase(it);
    SetDetailText(CString());
    return toolkit::BatchStep::Done;
  });
  // The box has closed before the failure is told.
  if (failed) m_pMain->Notice(GetString(u"CAL_DELETE_FAILED_TIPS"), 1, 0, 1);
  // Runs after a failure too, since entries deleted before it still have their rows.
  FillList(m_entries);
  return counts.done > 0;
}

void CUICalView::DeleteCommand() {
  if (!m_pMain || SelectedEntryRowCount() == 0) return;
  // The result is not needed. A declined question leaves the rows selected, so the check below
  // keeps the detail text; the refill after a run drops the selection.
  DeleteSelected();
  m_pMain->RefreshStoreCounts();
  // Nothing is selected after a delete: the detail box tells the store's
  // count again, as after a click on the store.
  if (SelectedEntryRowCount() == 0) m_pMain->ShowShownStoreSummary();
}

void CUICalView::ClearCommand() {
  // Counts all rows, so in the day view the 24 hour rows are enough to reach the question even
  // when the day has no entry.
  if (!m_pMain || GetItemCount() == 0) return;
  // Clear empties the whole store, not only the rows shown: the question
  // says so.
  if (m_pMain->Notice(GetString(u"CAL_CLEAR_CONFIRM_STR"), 2, 0, 1) == 2) return;
  // On failure the rows and m_entries stay as they were.
  if (m_pMain->Model().Clear(m_nStoreLocation) != MEC_ERROR_SUCCESS) {
    m_pMain->Notice(GetString(u"CAL_DELETE_FAILED_TIPS"), 1, 0, 1);
    return;
  }
  m_entries.clear();
  FillList(m_entries);
  m_pMain->RefreshStoreCounts();
  // This also empties the window's detail box, so the summary has to come after it.
  SetDetailText(CString());
  m_pMain->ShowShownStoreSummary();
}

// ------------------------------------------------------------- day view

void CUICalDayView::SetupColumns() {
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // The date is the heading of the extra first column, which holds the hours.
  CString columns = EntryTimeText(m_nDate, 0, false) + u",100;";
  // The sixth heading repeats BLANK5; the texts replace both.
  columns += u"BLANK1,150;BLANK2,150;BLANK3,150;BLANK4,150;BLANK5,150;BLANK5,150";
  SetHeadings(columns);
}

void CUICalDayView::ApplyHeadingTexts() {
  const bool dayFirst = GetString(u"UI_DATE_STYLE ").CompareNoCase(u"DDMMYYYY") == 0;
  CString titles = EntryTimeText(m_nDate, 0, dayFirst) + u",";
  for (const char16_t* key : kHeadingKeys) titles += GetString(key) + u",";
  SetHeadingTexts(titles);
}

void CUICalDayView::FillList(std::vector<_MEC_CALENDAR> entries) {
  if (!GetSafeHwnd()) return;
  DeleteAllItems();
  // The date may have changed since the last filling, and it stands in the first heading.
  ApplyHeadingTexts();
  const bool dayFirst = GetString(u"UI_DATE_STYLE ").CompareNoCase(u"DDMMYYYY") == 0;
  for (int hour = 0; hour < 24; ++hour) {
    CString label;
    label.Format(u"%d:00", hour);
    // An hour row has text in column 0 only, which is how IsEntryRow recognises it.
    AddItem(label.GetString());
    for (const _MEC_CALENDAR& e : entries) {
      // Times are hhmm numbers, so hour 9 takes 900 to 999: 930 belongs to it and 1000 goes to the
      // next. Only the start counts, so an entry appears once, under its first hour, and one that
      // began on an earlier day does not appear.
      if (e.StartDate != m_nDate || e.StartTime < hour * 100 || e.StartTime > hour * 100 + 99) continue;
      const CString start = EntryTimeText(e.StartDate, e.StartTime, dayFirst);
      const CString end = EntryTimeText(e.EndDate, e.EndTime, dayFirst);
      const CString store = e.Location == kLocationPc      ? GetString(u"UI_PUBLIC_COMPUTER_STR")
                            : e.Location == kLocationPhone ? GetString(u"UI_PUBLIC_ME_STR")
                                                           : CString();
      const int row =
          AddItem(u"", start.GetString(), end.GetString(), e.Subject, e.Local, e.Description, store.GetString());
      SetItemData(row, e.CalendarIndex);
      m_nStoreLocation = e.Location;
    }
  }
  UpdateSelection();
}

// Relies on the layout made by FillList: "9:00" in column 0 marks an hour, while an entry leaves
// column 0 empty and has its start in column 1. A change to either AddItem call there must keep
// this true.
bool CUICalDayView::IsEntryRow(int row) const { return GetItemText(row, 0).IsEmpty() && !GetItemText(row, 1).IsEmpty(); }
