// The message list: the fill, the stores shown in it, and the clicks on the
// tree and the list.
#include <algorithm>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

// ------------------------------------------------------------- the rows

void MessageRows::Set(std::vector<MessageRef> rows, std::unique_ptr<RowFormatter> texts) {
  // Rows and formatter are replaced together, because GetRowText needs both.
  m_rows = std::move(rows);
  m_texts = std::move(texts);
}

void MessageRows::Clear() {
  m_rows.clear();
  m_texts.reset();
}

// Gives null for a row outside the list, -1 included, so callers must be ready for it.
MessageRef MessageRows::At(int row) const {
  return row >= 0 && row < Size() ? m_rows[static_cast<size_t>(row)] : nullptr;
}

// Texts are made when a cell is asked for, not stored per row. Without a formatter, as after
// Clear, the text is empty.
CString MessageRows::GetRowText(int row, int column) {
  if (row < 0 || row >= Size() || !m_texts) return CString();
  return m_texts->Column(*m_rows[static_cast<size_t>(row)], column);
}

// A status without a picture of its own shows the first, as a row added
// without one always did.
int MessageRows::GetRowImage(int row) {
  if (row < 0 || row >= Size()) return 0;
  return std::max(0, MessagesModel::IconOf(m_rows[static_cast<size_t>(row)]->fields.eStatus));
}

// Fills the list control only. What the model holds as shown stays as it is, so callers that bring
// new rows pass them to m_model.ShowRows afterwards, while a language change or an emptied search
// passes the shown list itself.
void CMessagesPaneDlg::FillList(const std::vector<MessageRef>& records) {
  EnableCommandButtons(FALSE);
  UpdateUnreadFlag();
  auto texts = std::make_unique<RowFormatter>(m_model.Formatter());
  // The names must be in the formatter before it is handed over, since the rows draw their texts
  // from it.
  texts->AddNames(records);
  ShowRows(records, std::move(texts));
}

// The sort column and direction are read before the list is cleared and applied again to the new
// rows, so a refill keeps the user's order. A negative column means that no sort was chosen.
void CMessagesPaneDlg::ShowRows(std::vector<MessageRef> rows, std::unique_ptr<RowFormatter> texts) {
  const int column = m_list.GetSortColumn();
  const BOOL ascending = m_list.IsSortAscending();
  m_list.SetRedraw(FALSE);
  ClearList();
  m_rows.Set(std::move(rows), std::move(texts));
  // The list gets a pointer to m_rows and a fixed count, so m_rows must be filled first and the
  // source set again whenever its size changes.
  m_list.SetRowSource(&m_rows, m_rows.Size());
  if (column >= 0) m_list.Sort(column, ascending);
  m_list.SetRedraw(TRUE);
  // Turning redraw on again does not repaint what changed while it was off.
  m_list.Invalidate();
}


// ------------------------------------------------------------ the stores

void CMessagesPaneDlg::LoadStore(int location) {
  m_model.ReadStore(location);
  std::vector<MessageRef> all = m_model.StoreCopy(location);
  FillList(all);
  // Moved only now, because FillList above still reads the vector.
  m_model.ShowRows(std::move(all));
}

// Callers set the model's current store and the list header first; this refreshes the counts, then
// fills the list with the one box.
void CMessagesPaneDlg::ShowFolder(int location, uint32_t boxId) {
  UpdateAllTreeCounts();
  std::vector<MessageRef> folder = m_model.FolderMessages(location, boxId, m_nConnectionState == kLinkUp);
  FillList(folder);
  m_model.ShowRows(std::move(folder));
}

void CMessagesPaneDlg::UpdateUnreadFlag() {
  // Written before the notice goes out, as the message itself carries no value.
  WriteIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_UNREAD_FLAG ", m_model.HasUnread() ? 1 : 0);
  NotifyUnreadFlag();
}

// The main program is found by its title among this process's windows only:
// another program of the same title is none of its business.
void CMessagesPaneDlg::NotifyUnreadFlag() {
  // SendMessageW returns only once the main window has handled the message.
  if (HWND main = FindOwnWindow(GetString(u"MAIN_LAB_TITLE_STR"))) ::SendMessageW(main, kMsgUnreadFlag, 0, 0);
}


// ------------------------------------------------------------- the clicks

void CMessagesPaneDlg::OnTreeClick(NMHDR*, LRESULT* result) {
  // Names the file before any setting is read; the SIM states further down are read by the same
  // calls.
  SetIniFileName(u"\\App.Config.ini");
  const int writeToSim = GetIniInt(u"FEATURE_SWITCH", u"APP_WRITE_TO_SIM_OK", 0);
  *result = 0;
  const bool connected = m_nConnectionState == kLinkUp;

  TVHITTESTINFO hit{};
  // The place of the mouse press is tested, not where the pointer is by now.
  hit.pt = m_tree.m_ptLastPress;
  HTREEITEM item = m_tree.HitTest(&hit);
  m_hClickedItem = item;
  // A click on the expand button or beside an item changes no folder, but still runs the button
  // and paste steps below.
  if (item && (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMSTATEICON))) {
    if (auto* folder = reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(item))) {
      m_pCurrentFolder = folder;
      const int location = folder->eLocation;
      const bool sim = location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2;
      m_btNew.EnableWindow(location == MEC_LOCATION_PC || (location == MEC_LOCATION_PHONE && connected));
      if (sim) m_btNew.EnableWindow(FALSE);
      // The store is read again here when it may have changed since it was
      // read (a load's lists are current), and shown once, by ShowFolder
      // below.
      if (location == MEC_LOCATION_PC) {
        m_bPcShown = 1;
        m_model.ReadStoreIfChanged(MEC_LOCATION_PC);
        m_model.SetCurrentStore(MEC_LOCATION_PC);
      } else if (location == MEC_LOCATION_PHONE || sim) {
        if (connected) {
          // The first click on a phone or SIM folder while linked loads the phone's stores, unless
          // m_nAutoLoad is set.
          if (!m_bPhoneLoaded && !m_nAutoLoad) LoadPhoneStoresWithProgress();
          m_model.ReadStoreIfChanged(location);
        }
        if (location == MEC_LOCATION_PHONE || connected) m_model.SetCurrentStore(location);
      }
      m_nSelectedFolderKind = folder->eBoxType;
      m_pSelectedFolder = folder;
      m_nCurrentBoxId = static_cast<int>(folder->uBoxID);
      SetListHeader(folder->eBoxType);
      ShowFolder(location, folder->uBoxID);
      ShowFolderSummary(folder);
      // Comes last, so the folder is already on show when a failure is told.
      TellLoadFailure();
    }
  }

  // The click leaves no message chosen, so the commands that work on one go off. Paste is off too
  // until the checks below allow it.
  for (CButtonST* b : {&m_btEdit, &m_btDelete, &m_btCopy, &m_btCut, &m_btReply, &m_btForward, &m_btPaste}) {
    b->EnableWindow(FALSE);
  }
  if (m_hContextMenu) {
    for (UINT id : {kCmdReplySms, kCmdReplyMms, kCmdForward, kCmdPaste}) EnableMenuItem(m_hContextMenu, id, MF_GRAYED);
  }

  // The folder may be that of an earlier click, as a click beside the items leaves it set. If it
  // accepts nothing in the paste list, Paste stays off.
  if (!m_pCurrentFolder || !MessagesModel::AcceptsAny(*m_pCurrentFolder, m_model.PasteList())) return;
  const int store = m_model.CurrentStore();
  // Only a SIM store can be unready; for the PC and the phone this stays true.
  bool simReady = true;
  if (store == MEC_LOCATION_SIM) simReady = GetIniInt(u"USIM_SECTION", u"USIM1_STATUS", 0) != 0;
  if (store == MEC_LOCATION_SIM2) simReady = GetIniInt(u"USIM_SECTION", u"USIM2_STATUS", 0) != 0;
  const bool paste = MessagesModel::PasteAllowed(*m_pCurrentFolder, writeToSim != 0, connected, store, simReady);
  m_btPaste.EnableWindow(paste);
  if (m_hContextMenu) EnableMenuItem(m_hContextMenu, kCmdPaste, paste ? MF_ENABLED : MF_GRAYED);
}

// Climbs from the item to its root. The PC root itself counts as inside, and a null item gives
// false.
bool CMessagesPaneDlg::InPcTree(HTREEITEM item) const {
  for (; item; item = m_tree.GetParentItem(item)) {
    if (item == m_hRootItems[kStorePc]) return true;
  }
  return false;
}

void CMessagesPaneDlg::ShowPcRoot() {
  HTREEITEM pc = m_hRootItems[kStorePc];
  auto* folder = pc ? reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(pc)) : nullptr;
  if (!folder) return;
  // Selecting by code sends no click, so the state OnTreeClick would set is set by hand here.
  m_tree.SelectItem(pc);
  m_hClickedItem = pc;
  m_pCurrentFolder = folder;
  m_pSelectedFolder = folder;
  m_nSelectedFolderKind = folder->eBoxType;
  // A click would store the root's own box id; here it is -1, while the fill below still uses
  // uBoxID.
  m_nCurrentBoxId = -1;
  m_bPcShown = 1;
  m_model.SetCurrentStore(MEC_LOCATION_PC);
  m_btNew.EnableWindow(TRUE);
  SetListHeader(folder->eBoxType);
  ShowFolder(MEC_LOCATION_PC, folder->uBoxID);
  ShowFolderSummary(folder);
}

// Searches the whole tree with a stack instead of recursion and shows the first folder whose store
// and box id both match. The list comes from the model as it stands, with no store read. If
// nothing matches it returns false and changes nothing.
bool CMessagesPaneDlg::ShowFolderAgain(int location, uint32_t boxId) {
  std::vector<HTREEITEM> pending;
  for (HTREEITEM i = m_tree.GetRootItem(); i; i = m_tree.GetNextSiblingItem(i)) pending.push_back(i);
  while (!pending.empty()) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    auto* folder = reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(item));
    if (folder && folder->eLocation == location && folder->uBoxID == boxId) {
      m_tree.SelectItem(item);
      m_hClickedItem = item;
      m_pCurrentFolder = folder;
      m_pSelectedFolder = folder;
      m_nSelectedFolderKind = folder->eBoxType;
      m_nCurrentBoxId = static_cast<int>(folder->uBoxID);
      m_model.SetCurrentStore(location);
      SetListHeader(folder->eBoxType);
      ShowFolder(location, folder->uBoxID);
      ShowFolderSummary(folder);
      return true;
    }
    for (HTREEITEM c = m_tree.GetChildItem(item); c; c = m_tree.GetNextSiblingItem(c)) pending.push_back(c);
  }
  return false;
}

void CMessagesPaneDlg::OnListClick(NMHDR*, LRESULT* result) {
  *result = 0;
  HandleListClick();
}

void CMessagesPaneDlg::HandleListClick() {
  CString titles[5];
  m_nListColumns = 0;
  for (int column = 0; column < 5; ++column) {
    WCHAR buffer[256] = {};
    LVCOLUMN info{};
    info.mask = LVCF_TEXT;
    info.pszText = buffer;
    info.cchTextMax = 256;
    // Stops at the first missing column: with four columns, index 4 fails and m_nListColumns stays
    // 4.
    if (!m_list.GetColumn(column, &info)) break;
    titles[column] = buffer;
    ++m_nListColumns;
  }
  std::vector<int> selected;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    selected.push_back(row);
  }
  m_model.SetSelectionCount(static_cast<int>(selected.size()));

  CString summary;
  // With none or several rows selected the summary is emptied.
  if (selected.size() == 1) {
    for (int column = 0; column < 4; ++column) {
      if (column) summary += u"\r\n";
      summary += titles[column] + u":  " + m_list.GetItemText(selected[0], column);
    }
  }
  m_edSummary.SetWindowText(summary);

  std::vector<MessageRef> messages;
  std::vector<const StoredMessage*> rows;
  for (int row : selected) {
    // The list may be sorted, so the displayed row is first turned into its row in m_rows. The
    // references in messages keep alive what the plain pointers in rows point to, and both vectors
    // share one index.
    messages.push_back(m_rows.At(m_list.SourceRow(row)));
    rows.push_back(messages.back().get());
  }
  const SelectionRules rules = MessagesModel::RulesFor(rows, m_model.CurrentStore(), m_nConnectionState == kLinkUp);
  // A negative index leaves the model's selected message as it was.
  if (rules.selected >= 0) m_model.Select(messages[static_cast<size_t>(rules.selected)]);
  m_btCopy.EnableWindow(rules.copy);
  m_btCut.EnableWindow(rules.cut);
  m_btDelete.EnableWindow(rules.remove);
  m_btEdit.EnableWindow(rules.edit);
  m_btReply.EnableWindow(rules.reply);
  m_btForward.EnableWindow(rules.forward);
  m_btSend.EnableWindow(rules.send);
  // The kind of send is updated only when sending is allowed; otherwise the flags keep their last
  // values while the button is off.
  if (rules.send) {
    m_bSendSms = rules.sendSms;
    m_bSendMms = rules.sendMms;
  }
}

void CMessagesPaneDlg::OnSearchChange() {
  // While the hint stands in the box, its text is no search.
  if (m_bSearchHint) return;
  CString search;
  m_edSearch.GetWindowText(search);
  if (search.IsEmpty()) {
    FillList(m_model.Shown());
    return;
  }
  // The shown list again, less the rows whose contact and content do not
  // hold the text: one fill, with the texts the filter made.
  EnableCommandButtons(FALSE);
  UpdateUnreadFlag();
  auto texts = std::make_unique<RowFormatter>(m_model.Formatter());
  texts->AddNames(m_model.Shown());
  // Filters the model's whole shown list, which a search never narrows, so going from "an" back to
  // "a" brings rows back. The formatter is used here before it is moved into ShowRows.
  std::vector<MessageRef> rows = MessagesModel::Matching(m_model.Shown(), *texts, search);
  ShowRows(std::move(rows), std::move(texts));
}
