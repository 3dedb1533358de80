// The call-log list's actions: the click rules, the context menu, delete,
// delete all, a caller handed to the contacts window, select and deselect
// all, and the text and spreadsheet exports.
#include "platform/controls/commctrl.h"
#include "platform/controls/commdlg.h"
#include "platform/controls/menu.h"
#include "platform/core/utf.h"
#include "plugins/calllog/CallLogExport.h"
#include "plugins/calllog/CallLogIds.h"
#include "plugins/calllog/HistoryPaneDlg.h"
#include "ui/toolkit/OffThread.h"

using namespace calllog;

namespace {

std::string Path(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

}  // namespace

// ------------------------------------------------------------- seams

int CHistoryPaneDlg::Notice(const CString& text, int style) {
  return Notices().Notice(text, CString(), style);
}

// An empty result means the user cancelled, and both exports then end without a notice.
CString CHistoryPaneDlg::AskSavePath(bool sheet) {
  CFileDialog dialog(FALSE, sheet ? u"xlsx" : u"txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     sheet ? u"Spreadsheet (*.xlsx)|*.xlsx||" : u"Text (*.txt)|*.txt||", nullptr);
  if (dialog.DoModal() != IDOK) return CString();
  return dialog.GetPathName();
}

void CHistoryPaneDlg::TrackMenu(HMENU popup, POINT screen) {
  // The choice arrives as a WM_COMMAND message for this window and goes through the message map,
  // so the caller can destroy the popup once this returns.
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
}

// ------------------------------------------------------- the selection

std::vector<CallLogRow> CHistoryPaneDlg::SelectedRows() {
  std::vector<CallLogRow> rows;
  for (int item = m_list.GetNextItem(-1, LVNI_SELECTED); item >= 0; item = m_list.GetNextItem(item, LVNI_SELECTED)) {
    // The list numbers its items in the sorted order, so SourceRow has to map each one back to its
    // place in m_shown; without it a sorted list would yield other rows than those marked. The
    // rows are copied, so they outlive a later FreeListRows.
    if (const CallLogRow* row = m_shown.At(m_list.SourceRow(item))) rows.push_back(*row);
  }
  return rows;
}

ListState CHistoryPaneDlg::ListStateNow() {
  ListState state;
  state.rows = m_list.GetItemCount();
  const std::vector<CallLogRow> selected = SelectedRows();
  state.selected = static_cast<int>(selected.size());
  state.oneUnnamed = selected.size() == 1 && selected[0].Name.empty();
  return state;
}

void CHistoryPaneDlg::OnListClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
  // The current states go in because a click on a row keeps the Export button as it is.
  ButtonStates b{m_btDelete.IsWindowEnabled() != FALSE, m_btAdd.IsWindowEnabled() != FALSE,
                 m_btExport.IsWindowEnabled() != FALSE};
  b = AfterListClick(click && click->iItem >= 0, ListStateNow(), b);
  m_btDelete.EnableWindow(b.del);
  m_btAdd.EnableWindow(b.add);
  m_btExport.EnableWindow(b.exp);
}

HMENU CHistoryPaneDlg::BuildContextMenu(bool itemHit) {
  const MenuStates m = ContextMenuStates(itemHit, ListStateNow());
  HMENU popup = CreatePopupMenu();
  HMENU exports = CreatePopupMenu();
  auto add = [&](HMENU menu, UINT id, const char16_t* key, bool enabled) {
    AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, GetString(key));
  };
  add(popup, kCmdDelete, u"UI_PUBLIC_DELETE", m.del);
  add(popup, kCmdDeleteAll, u"UI_PUBLIC_CLEAR", m.clear);
  add(popup, kCmdAddContact, u"CALLLOG_RMENU_ADD", m.add);
  add(exports, kCmdMenuExportText, u"CALLLOG_MENU_EXPORT_TXT", m.exports);
  add(exports, kCmdMenuExportSheet, u"CALLLOG_MENU_EXPORT_EXCEL", m.exports);
  // Once attached, the submenu belongs to popup, and destroying popup frees both.
  AppendMenuW(popup, MF_POPUP | (m.exports ? 0 : MF_GRAYED), reinterpret_cast<UINT_PTR>(exports),
              GetString(u"UI_PUBLIC_EXPORT"));
  add(popup, kCmdSelectAll, u"UI_PUBLIC_SELECTALL", m.selectAll);
  add(popup, kCmdDeselectAll, u"UI_PUBLIC_UNDOSELALL", m.deselectAll);
  // Building the menu also updates the Add button, so the button and the menu item agree for the
  // same selection.
  m_btAdd.EnableWindow(m.addButton);
  return popup;
}

void CHistoryPaneDlg::OnListRightClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
  HMENU popup = BuildContextMenu(click && click->iItem >= 0);
  // ptAction is relative to the list while the menu wants screen coordinates, hence the
  // conversion. Without click data the menu opens at the list's corner.
  POINT at = click ? click->ptAction : POINT{0, 0};
  ::ClientToScreen(m_list.GetSafeHwnd(), &at);
  TrackMenu(popup, at);
  DestroyMenu(popup);
}

void CHistoryPaneDlg::OnSelectAll() {
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // Add is enabled even when several rows are selected; OnAddContact then answers with a notice
  // instead of handing over a number.
  m_btAdd.EnableWindow(TRUE);
  m_btDelete.EnableWindow(TRUE);
  m_btExport.EnableWindow(TRUE);
}

void CHistoryPaneDlg::OnDeselectAll() {
  for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // Export is left as it was, since an export takes the store's rows and not the selection.
  m_btAdd.EnableWindow(FALSE);
  m_btDelete.EnableWindow(FALSE);
}

// ------------------------------------------------------------- deleting

void CHistoryPaneDlg::OnDelete() {
  HTREEITEM node = m_tree.GetSelectedItem();
  if (!node || m_list.GetItemCount() == 0) return;
  // An answer of 2 ends the delete before anything has changed.
  if (Notice(GetString(u"CALLLOG_ALERT_DEL"), 2) == 2) return;
  const int kind = KindOf(node);
  std::vector<uint32_t> indexes;
  // The indexes are collected before FreeListRows, because SelectedRows reads the rows from
  // m_shown.
  for (const CallLogRow& row : SelectedRows()) indexes.push_back(row.clIndex);
  // One phone call per row: the window paints while they run.
  int failed = 0;
  CallLogModel& model = m_model;
  toolkit::RunJobToEnd(m_phoneJob, [&model, &indexes, &failed](toolkit::JobContext&) {
    // The job itself answers success even when some rows were refused; those are counted in failed
    // and reported after it.
    failed = model.DeleteRows(indexes);
    return MEC_ERROR_SUCCESS;
  });
  // One notice for the whole delete: the rows the phone kept stay listed.
  if (failed) Notice(GetString(u"CALLLOG_ALERT_DELFAIL"), 1);
  FreeListRows();
  // With the link down, a refill would list entries of a phone that is gone, so the tree goes back
  // to its bare root and the store is emptied.
  if (m_nConnectionState == kLinkDown) {
    ClearAll();
    m_model.Clear();
    return;
  }
  // KindOf gives -1 for a node without a record; the list then stays empty.
  if (kind >= 0) FillList(kind);
  RefreshCounts();
  ShowTotals(m_tree.GetSelectedItem());
}

void CHistoryPaneDlg::OnDeleteAll() {
  if (Notice(GetString(u"CALLLOG_ALERT_DEL"), 2) == 2) return;
  HTREEITEM node = m_tree.GetSelectedItem();
  const int kind = KindOf(node);
  // Before the first successful load the root has no record, so its kind is -1 and nothing is
  // deleted. With a record, the root's kind covers the whole log.
  if (!node || kind < 0) return;
  CallLogModel& model = m_model;
  const bool deleted = toolkit::RunJobToEnd(m_phoneJob, [&model, kind](toolkit::JobContext&) {
                         return model.DeleteKind(kind);
                       }) == MEC_ERROR_SUCCESS;
  // After a success the list can stay empty, as none of the listed kind's rows are left; only a
  // failure fills it again from the untouched store.
  FreeListRows();
  if (!deleted) {
    // The phone kept its calls: they stay listed, and the user is told.
    Notice(GetString(u"CALLLOG_ALERT_DELFAIL"), 1);
    FillList(kind);
  }
  RefreshCounts();
  ShowTotals(node);
}

// ------------------------------------------------------ the contacts

void CHistoryPaneDlg::OnAddContact() {
  const std::vector<CallLogRow> selected = SelectedRows();
  if (selected.empty()) return;
  if (selected.size() > 1) {
    Notice(GetString(u"CALLLOG_LAB_CHOOSE_ONLYONE"), 2);
    return;
  }
  // The number goes by address, so only a window of this process may get it.
  if (HWND contacts = FindOwnWindow(GetString(u"PB_LAB_TITLE_STR"))) {
    // The receiver gets the address of this local string. SendMessageW returns only after the
    // message was handled, so the string lives long enough; a posted message would leave the
    // address dangling.
    std::u16string number = selected[0].Number.substr(0, kNumberWidth);
    ::SendMessageW(contacts, kMsgAddContact, reinterpret_cast<WPARAM>(number.c_str()), 0);
  }
}

// -------------------------------------------------------------- exports

void CHistoryPaneDlg::BuildExportMenu() {
  if (!m_btExport.GetSafeHwnd()) return;
  // The menu is built anew whenever the list is filled or emptied, so its grayed items follow the
  // row count. Destroying the old menu also frees the popup inside it.
  if (m_hExportMenu) DestroyMenu(m_hExportMenu);
  m_hExportMenu = CreateMenu();
  HMENU popup = CreatePopupMenu();
  const UINT state = m_list.GetItemCount() > 0 ? 0 : MF_GRAYED;
  AppendMenuW(popup, MF_STRING | state, kCmdExportText, GetString(u"CALLLOG_MENU_EXPORT_TXT"));
  AppendMenuW(popup, MF_STRING | state, kCmdExportSheet, GetString(u"CALLLOG_MENU_EXPORT_EXCEL"));
  AppendMenuW(m_hExportMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"");
  m_btExport.SetDropDownMenu(m_hExportMenu, this);
}

std::vector<std::u16string> CHistoryPaneDlg::ColumnTitles() {
  std::vector<std::u16string> titles;
  for (int column = 0; column < 5; ++column) {
    WCHAR buffer[256] = {};
    LVCOLUMN info{};
    info.mask = LVCF_TEXT;
    info.pszText = buffer;
    // One less than the buffer, so its last, zeroed element still ends the longest title.
    info.cchTextMax = 255;
    // The first missing column ends the loop, so the result may hold fewer than five titles.
    if (!m_list.GetColumn(column, &info)) break;
    titles.push_back(buffer);
  }
  return titles;
}

// Returns 1 when the file was written and 0 when the user cancelled or the write failed. A failure
// is reported here; the success notice comes from the command handler.
int CHistoryPaneDlg::ExportText() {
  const CString path = AskSavePath(false);
  if (path.IsEmpty()) return 0;
  std::u16string text;
  if (m_list.GetItemCount() > 0 && m_list.GetColumnCount() > 0) {
    // Takes every row in store order, whatever kind is listed and however the list is sorted. With
    // an empty list the text stays empty and the file is still written.
    text = BuildExportText(m_model.RowsOf(MEC_CALLLOG_ALL), ColumnTitles(), RowTexts::Read(*this));
  }
  if (!WriteTextExport(Path(path), text)) {
    Notice(GetString(u"CALLLOG_ALERT_EXPORTFAIL"), 1);
    return 0;
  }
  return 1;
}

int CHistoryPaneDlg::ExportExcel() {
  const CString path = AskSavePath(true);
  if (path.IsEmpty()) return 0;
  // The sheet's headings have language keys of their own, in the order time, number, name, type
  // and duration, and do not come from the list's columns as in ExportText.
  std::array<std::u16string, 5> names;
  const char16_t* keys[5] = {u"CALLLOG_EXCEL_LAB_COMTIME", u"CALLLOG_EXCEL_LAB_PHONENUM", u"CALLLOG_EXCEL_LAB_NAME",
                             u"CALLLOG_EXCEL_LAB_CALLTYPE", u"CALLLOG_EXCEL_LAB_COMDUR"};
  for (int i = 0; i < 5; ++i) names[i] = GetString(keys[i]).GetString();
  if (!WriteSheetExport(Path(path), names, m_model.RowsOf(MEC_CALLLOG_ALL), RowTexts::Read(*this))) {
    Notice(GetString(u"CALLLOG_ALERT_EXPORTFAIL"), 1);
    return 0;
  }
  return 1;
}

void CHistoryPaneDlg::OnExportTextCommand() {
  if (ExportText() == 1) Notice(GetString(u"CALLLOG_ALERT_TXTEXPORTSUC"), 1);
}

void CHistoryPaneDlg::OnExportExcelCommand() {
  if (ExportExcel() == 1) Notice(GetString(u"CALLLOG_ALERT_EXCELEXPORTSUC"), 1);
}
