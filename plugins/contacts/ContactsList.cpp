// The caches of the four stores, the contact list, the detail box, the
// search and the context menu; the phone side's load and its progress window.
#include <algorithm>

#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "plugins/contacts/ContactsDevice.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/exchange/PbProcessDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace contacts;

// ------------------------------------------------------------------ columns

void CContactsPaneDlg::SetupColumns() {
  ClearList();
  while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  CString headings;
  for (int col = 0; col < kColumnCount; ++col) {
    if (col) headings += u";";
    headings += GetString(kColumnTitleKeys[col]) + CString(u",80");
  }
  m_list.SetHeadings(headings);
  m_list.Sort(0, TRUE);
  m_list.SetSortColumn(0, TRUE);
}

void CContactsPaneDlg::RetitleColumns() {
  CString titles;
  for (int col = 0; col < kColumnCount; ++col) titles += GetString(kColumnTitleKeys[col]) + CString(u",");
  m_list.SetHeadingTexts(titles);
}

// ------------------------------------------------------------------- caches

void CContactsPaneDlg::ReloadStoreCache(int location) { m_stores.Reload(location); }

int CContactsPaneDlg::ReloadAndShowStore(int location) {
  ReloadStoreCache(location);
  const int store = StoreOfLocation(location);
  if (store < 0) return m_nDisplayedCount;
  FillList(m_stores.Cache(store));
  m_displayed = m_stores.Cache(store);
  m_nDisplayedCount = static_cast<int>(m_displayed.size());
  return m_nDisplayedCount;
}

int CContactsPaneDlg::IsStoreFull(int location) {
  return m_stores.Full(location) ? 1 : 0;
}

// --------------------------------------------------------------------- list

void CContactsPaneDlg::ShowStore(int location, uint32_t groupId) {
  RefreshStoreCounts();
  ClearList();
  const int store = StoreOfLocation(location);
  std::vector<ContactRef> shown;
  // A group node shows none: the PC store keeps no membership of groups.
  const bool storeNode = groupId == kNodePc || groupId == kNodePhone || groupId == kNodeSim || groupId == kNodeSim2;
  if (store >= 0 && storeNode) shown = m_stores.Cache(store);
  FillList(shown);
  m_displayed = std::move(shown);
  m_nDisplayedCount = static_cast<int>(m_displayed.size());
  ShowStoreSummary(m_pSelectedRecord);
}

RowTexts CContactsPaneDlg::RowOf(const StoredContact& contact) const {
  RowContext context;
  context.givenNameFirst = m_bGivenNameFirst != 0;
  context.simTakesEmail = m_bSimTakesEmail;
  context.sim2TakesEmail = m_bSim2TakesEmail;
  context.currentLocation = m_nCurrentLocation;
  return BuildRow(contact, context);
}

void CContactsPaneDlg::FillList(const std::vector<ContactRef>& records) {
  const int sortColumn = m_list.GetSortColumn();
  const BOOL ascending = m_list.IsSortAscending();
  m_list.SetRedraw(FALSE);
  ClearList();
  for (const ContactRef& contact : records) {
    const RowTexts row = RowOf(*contact);
    LPCTSTR texts[kColumnCount];
    for (int col = 0; col < kColumnCount; ++col) texts[col] = row[col].c_str();
    const int item = m_list.AddItemTexts(texts, kColumnCount);
    if (item < 0) continue;
    m_rowRecords.push_back(contact);
    m_list.SetItemData(item, reinterpret_cast<DWORD_PTR>(contact.get()));
  }
  if (sortColumn >= 0) {
    m_list.Sort(sortColumn, ascending);
    m_list.SetSortColumn(sortColumn, ascending);
  }
  m_list.SetRedraw(TRUE);
}

void CContactsPaneDlg::ClearList() {
  if (m_list.GetSafeHwnd()) m_list.DeleteAllItems();
  m_rowRecords.clear();
}

void CContactsPaneDlg::OnListClick() {
  ShowSelectionDetail();
  UpdateButtons();
}

void CContactsPaneDlg::ShowSelectionDetail() {
  std::array<std::u16string, kColumnCount> titles;
  for (int col = 0; col < kColumnCount; ++col) titles[col] = GetString(kColumnTitleKeys[col]).GetString();
  m_edDetail.SetWindowText(u"");
  if (m_list.GetSelectedCount() >= 2) return;
  POSITION pos = m_list.GetFirstSelectedItemPosition();
  if (!pos) return;
  const int item = m_list.GetNextSelectedItem(pos);
  RowTexts row;
  for (int col = 0; col < kColumnCount; ++col) row[col] = m_list.GetItemText(item, col).GetString();
  m_edDetail.SetWindowText(CString(DetailText(titles, row).c_str()));
  m_strClickedNumber = CString(row[kColMobile].c_str());
}

// ------------------------------------------------------------------- search

void CContactsPaneDlg::OnSearchSetFocus() {
  m_bSearchHint = 0;
  m_edSearch.SetWindowText(u"");
  m_btSearchPicture.ShowWindow(SW_HIDE);
}

void CContactsPaneDlg::OnSearchKillFocus() {
  // Set before the text, so the change it causes filters nothing.
  m_bSearchHint = 1;
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  m_btSearchPicture.ShowWindow(SW_SHOW);
  FillList(m_displayed);
}

void CContactsPaneDlg::OnSearchChange() {
  if (m_bSearchHint) return;
  CString text;
  m_edSearch.GetWindowText(text);
  const std::u16string search = Upper(text.GetString());
  std::vector<ContactRef> kept;
  for (const ContactRef& c : m_displayed) {
    if (RowMatches(RowOf(*c), search)) kept.push_back(c);
  }
  FillList(kept);
}

// ------------------------------------------------------------- context menu

void CContactsPaneDlg::BuildContextMenu() {
  if (m_hContextMenu) DestroyMenu(m_hContextMenu);
  m_hContextMenu = CreateMenu();
  HMENU popup = CreatePopupMenu();
  struct Item {
    UINT id;
    const char16_t* key;
  };
  static const Item kItems[] = {
      {kCmdEdit, u"PB_MENU_EDIT_STR"},          {0, nullptr},
      {kCmdNew, u"UI_PUBLIC_MENU_NEW"},         {0, nullptr},
      {kCmdCopy, u"UI_PUBLIC_MENU_COPY"},       {kCmdCut, u"UI_PUBLIC_MENU_CUT"},
      {kCmdPaste, u"UI_PUBLIC_MENU_PASTE"},     {0, nullptr},
      {kCmdSelectAll, u"UI_PUBLIC_MENU_SELALL"}, {kCmdSelectNone, u"PB_MENU_UNDOSELETEALL_STR"},
      {0, nullptr},
      {kCmdDelete, u"UI_PUBLIC_MENU_DEL"},      {kCmdDeleteAll, u"PB_MENU_DELETEALL_STR"},
      {0, nullptr},
      {kCmdNewSms, u"PB_MENU_SENDSMS_STR"},
  };
  for (const Item& item : kItems) {
    if (item.id) AppendMenuW(popup, MF_STRING, item.id, GetString(item.key));
    else AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenuW(m_hContextMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"");
}

void CContactsPaneDlg::UpdateContextMenu(unsigned flags) {
  if (!m_hContextMenu) return;
  HMENU popup = GetSubMenu(m_hContextMenu, 0);
  auto set = [&](UINT id, bool on) { EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  set(kCmdNew, m_nLinkState == kLinkUp || m_nCurrentLocation == MEC_LOCATION_PC);
  set(kCmdEdit, flags & kCanEdit);
  set(kCmdCopy, flags & kCanCopy);
  set(kCmdCut, flags & kCanCut);
  set(kCmdPaste, flags & kCanPaste);
  set(kCmdSelectAll, flags & kCanSelectAll);
  set(kCmdSelectNone, flags & kCanSelectNone);
  set(kCmdDelete, flags & kCanDelete);
  set(kCmdDeleteAll, flags & kCanDeleteAll);
  set(kCmdNewSms, true);
}

void CContactsPaneDlg::OnListRightClick(NMHDR*, LRESULT* result) {
  *result = 0;
  ShowSelectionDetail();
  UpdateContextMenu(GetCommandState());
  if (!m_hContextMenu) return;
  POINT p{};
  GetCursorPos(&p);
  TrackPopupMenu(GetSubMenu(m_hContextMenu, 0), TPM_LEFTBUTTON, p.x, p.y, 0, m_hWnd, nullptr);
}

// ------------------------------------------------------------ the phone side

void CContactsPaneDlg::StartLoad(bool waitComing, HWND waitWindow) {
  m_bIdle = 0;
  // One load at a time: Refresh comes back when this one has ended.
  m_btRefresh.EnableWindow(FALSE);
  m_load.Start(TwoSims(), waitComing, waitWindow);
}

void CContactsPaneDlg::LoadPhoneStoresWithProgress() {
  m_load.Stop();
  CUIPbProcessDlg progress(this);
  // The load closes this very window: a search by its title could meet
  // another wait window of the process first.
  progress.m_onShown = [this, &progress] { StartLoad(false, progress.m_hWnd); };
  // Escape ends the load at its next record; its end closes the window.
  progress.m_onCancel = [this] {
    m_load.Cancel();
    return !m_load.Running();
  };
  progress.DoModal();
  // Whatever closed the window, the load is over before the stores are
  // read; one that ended by itself keeps its end, which comes through the
  // job's channel.
  if (m_load.Running()) m_load.Stop();
  TakeLoadResult();
  m_btRefresh.EnableWindow(m_nLinkState == kLinkUp);
}

void CContactsPaneDlg::TakeLoadResult() {
  std::optional<LoadResult> result = m_load.TakeLoad();
  if (!result) return;
  if (result->sim.eLocation == MEC_LOCATION_SIM) m_bSimTakesEmail = result->sim.bHasEmail != 0;
  if (result->sim2.eLocation == MEC_LOCATION_SIM2) m_bSim2TakesEmail = result->sim2.bHasEmail != 0;
  m_bPhoneLoadFailed = !result->complete;
  if (m_bPhoneLoadFailed) {
    // The phone's contacts stay due: the next click on its node tries again.
    m_bPhoneLoaded = 0;
    m_bFirstLoadPending = 1;
    // A load the user stopped himself is no failure to tell.
    if (!m_load.WasCancelled())
      Notices().Notice(GetString(u"PB_MSG_LOAD_FAILED"), GetString(u"MAIN_LAB_TITLE_STR"), 1);
  }
}

LRESULT CContactsPaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  // A load the progress window waited for is taken there.
  if (m_load.Running()) return 0;
  m_load.Stop();
  const bool hidden = !IsWindowVisible();
  m_bIdle = 1;
  m_btRefresh.EnableWindow(m_nLinkState == kLinkUp);
  if (hidden && m_bShown) {
    ForwardSysCommand(this, SC_CLOSE, 0);
    RefreshStoreCounts();
    ShowWindow(SW_SHOWNORMAL);
  } else {
    RefreshStoreCounts();
  }
  TakeLoadResult();
  return 0;
}

void CContactsPaneDlg::OnRefresh() {
  // While a load runs the button is grey and a Refresh that reaches the
  // window anyway does nothing: waiting here for a phone that does not
  // answer would hold the whole suite.
  if (m_nLinkState != kLinkUp || m_load.Running()) return;
  LoadPhoneStoresWithProgress();
  int location = m_nCurrentLocation;
  if (location != MEC_LOCATION_PC && location != MEC_LOCATION_PHONE && location != MEC_LOCATION_SIM &&
      m_pSelectedRecord && m_pSelectedRecord->eLocation == MEC_LOCATION_SIM2) {
    location = MEC_LOCATION_SIM2;
  }
  ReloadAndShowStore(location);
  m_tree.SelectItem(m_hStoreNodes[kStorePc]);
  m_pSelectedRecord = m_storeRecords[kStorePc];
  ShowStore(MEC_LOCATION_PC, kNodePc);
}
