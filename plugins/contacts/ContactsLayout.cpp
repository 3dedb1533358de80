// The contacts window's skin, texts, menus, language change, and what the
// host's activation and link messages do to it.
#include "platform/controls/menu.h"
#include "platform/core/sync.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace contacts;

// Dresses the window in its skin and texts, and answers language change, activation, link up and
// link down. Activation and link up both show the PC store from its cache, while StartLoad reads
// the phone side apart from them. Activation records m_bShown, which link up checks before it
// loads or shows anything. Link down empties the phone side and makes a first load due again, for
// a later activation to start.
void CContactsPaneDlg::ApplySkin() {
  LoadDialogImage(this, kSkinSection, u"UI_PB_BG");
  for (const SkinEntry& entry : kSkinEntries) {
    LoadCtrlProperty(GetDlgItem(entry.id), entry.className, kSkinSection, entry.key);
    if (entry.id == kIdSearch) m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  }
  RebuildExchangeMenus();
}

void CContactsPaneDlg::ApplyTexts() {
  SetWindowText(GetString(u"PB_LAB_TITLE_STR"));
  m_lbTitle.SetText(GetString(u"PB_LAB_TITLE_STR"));
  // The order is that of m_captions: the first key labels m_captions[0], the last m_captions[8].
  static const char16_t* const kCaptionKeys[9] = {
      u"UI_PUBLIC_NEW",   u"UI_PUBLIC_EDIT",   u"UI_PUBLIC_DELETE", u"UI_PUBLIC_COPY",    u"UI_PUBLIC_CUT",
      u"UI_PUBLIC_PASTE", u"UI_PUBLIC_EXPORT", u"UI_PUBLIC_IMPORT", u"UI_PUBLIC_REFRESH"};
  for (int i = 0; i < 9; ++i) m_captions[i].SetText(GetString(kCaptionKeys[i]));
  for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2}) RelabelStore(location);
  RefreshStoreCounts();
  // A menu item keeps the text it was appended with, so a new language needs the menu built again.
  BuildContextMenu();
  // The name order is judged from a translated label. RowOf passes it to each row, so it must be
  // set before the list is refilled.
  m_bGivenNameFirst = GivenNameFirst(GetString(u"UI_PUBLIC_REFRESH")) ? 1 : 0;
  toolkit::SetLoadTexts({GetString(u"START_LOGO_WIN_STR"), GetString(u"UI_PUBLIC_SYN_MEDATA"),
                         GetString(TwoSims() ? u"UI_PUBLIC_SYN_SIM1DATA" : u"UI_PUBLIC_SYN_SIMDATA"),
                         GetString(u"UI_PUBLIC_SYN_SIM2DATA")});
}

LRESULT CContactsPaneDlg::OnLanguageChanged(WPARAM, LPARAM) {
  ApplyTexts();
  FillList(m_displayed);
  RetitleColumns();
  // The contact editor is found by its title.
  const DWORD self = GetCurrentProcessId();
  // Each search resumes after the last window found. Other processes may own a window of the same
  // title, hence the process check.
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, u"New Contact"); w;
       w = FindWindowExW(nullptr, w, nullptr, u"New Contact")) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == self) ::PostMessageW(w, kMsgEditorLanguage, 0, 0);
  }
  return 1;
}

LRESULT CContactsPaneDlg::OnPluginShow(WPARAM wParam, LPARAM) {
  SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"PB_AUTO_LOAD", 0);
  LoadGroupNodes(MEC_LOCATION_PC);
  m_bSearchHint = 1;
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));
  ReloadAndShowStore(MEC_LOCATION_PC);
  m_bPcLoaded = 1;
  m_nCurrentLocation = MEC_LOCATION_PC;
  m_tree.SelectItem(m_hStoreNodes[kStorePc]);
  m_pSelectedRecord = m_storeRecords[kStorePc];
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  ShowStoreSummary(m_pSelectedRecord);
  m_bShown = static_cast<int>(wParam);
  const bool connected = m_nLinkState == kLinkUp;
  m_btRefresh.EnableWindow(connected);
  // The pending flag keeps a repeated activation from loading again; link down or a failed load
  // sets it anew. OnLoadFinished shows the window later, when it finds it hidden with m_bShown
  // set.
  if (connected && m_bIdle && m_bFirstLoadPending && m_nAutoLoad) {
    // The window stays hidden while the host's wait window shows the load.
    m_bFirstLoadPending = 0;
    StartLoad(true);
    return 1;
  }
  // A running load keeps m_bIdle at 0, so this activation does not mark the window idle too early.
  if (!m_load.Running()) m_bIdle = 1;
  ForwardSysCommand(this, SC_CLOSE, 0);
  RefreshStoreCounts();
  ShowWindow(SW_SHOWNORMAL);
  BringWindowToTop();
  return 1;
}

LRESULT CContactsPaneDlg::OnDeviceState(WPARAM wParam, LPARAM) {
  m_nLinkState = static_cast<int>(wParam);
  if (wParam == static_cast<WPARAM>(kLinkUp)) {
    MatchSecondSimNode();
    // Before the first activation only the link state and the second SIM's node are brought up to
    // date.
    if (!m_bShown) return 1;
    // The phone side is read on a thread of its own, never on this one.
    m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"PB_AUTO_LOAD", 0);
    StartLoad(false);
    ReloadAndShowStore(MEC_LOCATION_PC);
    m_bPcLoaded = 1;
    m_nCurrentLocation = MEC_LOCATION_PC;
    m_tree.SelectItem(m_hStoreNodes[kStorePc]);
    m_pSelectedRecord = m_storeRecords[kStorePc];
    ShowStoreSummary(m_pSelectedRecord);
    ShowWindow(SW_SHOWNORMAL);
  } else if (wParam == static_cast<WPARAM>(kLinkDown)) {
    m_load.Stop();
    // The result is dropped here, not passed to TakeLoadResult, so this path raises no failure
    // notice.
    m_load.TakeResult();
    m_bIdle = 1;
    m_bFirstLoadPending = 1;
    m_bPhoneLoaded = 0;
    if (HTREEITEM phone = m_hStoreNodes[kStorePhone]) {
      // Compared before the node's records are freed, while the pointer still names a live record.
      const bool wasSelected = m_pSelectedRecord == RecordOf(phone);
      FreeNodeRecords(phone);
      m_tree.DeleteItem(phone);
      m_hStoreNodes[kStorePhone] = nullptr;
      RecreatePhoneNode();
      // The phone node's record is gone: the PC node stands selected and
      // the list shows the PC store.
      if (wasSelected || !m_pSelectedRecord) {
        m_tree.SelectItem(m_hStoreNodes[kStorePc]);
        m_pSelectedRecord = m_storeRecords[kStorePc];
        m_nCurrentLocation = MEC_LOCATION_PC;
        FillList(m_stores.Cache(kStorePc));
        m_displayed = m_stores.Cache(kStorePc);
        m_nDisplayedCount = static_cast<int>(m_displayed.size());
      }
    }
    for (int store : {kStorePhone, kStoreSim, kStoreSim2}) m_stores.CacheOf(LocationOfStore(store))->clear();
    // With a SIM node selected the branch above leaves the location alone, so rows from a cache
    // just emptied are cleared here. PC rows stay.
    if (m_nCurrentLocation != MEC_LOCATION_PC) ClearList();
    m_btRefresh.EnableWindow(FALSE);
    RefreshStoreCounts();
  }
  return 1;
}
