// Loading the stores: the PC store at once, the phone and SIM stores on the
// load thread with progress texts to the wait window; activation, link
// changes and new messages.
#include <chrono>
#include <thread>

#include "platform/core/sync.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesProgress.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

namespace {

// Each record the facade mirrors waits this long after its progress text,
// so that a person can follow the count: 1000 messages take 50 s longer.
constexpr auto kPausePerRecord = std::chrono::milliseconds(50);
// A wait window that does not take a progress text within this time is
// skipped for that record.
constexpr UINT kProgressTextTimeoutMs = 5000;
// The host opens its wait window right after the activation that started
// the load; a load that ends sooner waits this long for it to appear.
constexpr auto kWaitWindowGrace = std::chrono::seconds(10);

// Set by Close: the facade stops the load at its next record.
std::atomic<bool> g_cancelLoad{false};
// The last wait window found.
std::atomic<HWND> g_waitWindow{nullptr};

// The facade's progress callback, on the load thread.
void OnDownloadProgress(_MEC_LOCATION location, int index, unsigned short total, bool& cancel) {
  const LoadTexts texts = GetLoadTexts();
  CString label;
  if (location == MEC_LOCATION_PHONE) label = texts.phoneLabel;
  else if (location == MEC_LOCATION_SIM) label = texts.sim1Label;
  else if (location == MEC_LOCATION_SIM2) label = texts.sim2Label;
  CString count;
  count.Format(u"(%d/%d)", index + 1, static_cast<int>(total));
  HWND wait = FindOwnWindow(texts.waitTitle);
  g_waitWindow = wait;
  if (wait && !g_cancelLoad) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(wait, kMsgProcessText, reinterpret_cast<WPARAM>(label.GetString()),
                        reinterpret_cast<LPARAM>(count.GetString()), SMTO_NORMAL, kProgressTextTimeoutMs, &answer);
  }
  if (!g_cancelLoad) std::this_thread::sleep_for(kPausePerRecord);
  cancel = g_cancelLoad.load();
}

}  // namespace

// --------------------------------------------------------- the load thread

bool CMessagesPaneDlg::LoadPhoneStores() {
  bool complete = true;
  if (m_bNeedsLoad) {
    std::vector<int> locations = {MEC_LOCATION_PHONE, MEC_LOCATION_SIM};
    if (TwoSims()) locations.push_back(MEC_LOCATION_SIM2);
    for (int location : locations) {
      if (g_cancelLoad) return false;
      // A store the facade could not mirror leaves the load due, so that
      // the next activation tries again instead of showing it as read.
      if (Device().LoadMessages(static_cast<_MEC_LOCATION>(location)) != MEC_ERROR_SUCCESS) complete = false;
      ReadStore(location);
    }
  }
  if (HWND chat = ::FindWindowW(nullptr, GetString(u"SMS_CHAT_TITLE_STR"))) ::PostMessageW(chat, kMsgSmsLoaded, 0, 0);
  return complete;
}

void CMessagesPaneDlg::StartLoadThread(bool waitComing) {
  // A thread started before has ended: its window was shown by its end.
  StopLoadThread();
  g_cancelLoad = false;
  Device().SetCallBackSMSDownLoading(&OnDownloadProgress, 0);
  const HWND self = m_hWnd;
  m_loadThread = std::thread([this, self, waitComing] {
    const bool complete = LoadPhoneStores();
    if (complete) {
      m_bNeedsLoad = 0;
      m_bPhoneLoaded = 1;
    }
    // A load faster than the host's wait window would leave that window
    // open for good: wait for it to come.
    const CString title = GetLoadTexts().waitTitle;
    HWND wait = FindOwnWindow(title);
    for (auto end = std::chrono::steady_clock::now() + kWaitWindowGrace;
         !wait && waitComing && !g_cancelLoad && std::chrono::steady_clock::now() < end; wait = FindOwnWindow(title)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    g_waitWindow = wait;
    if (wait) ::PostMessageW(wait, WM_CLOSE, 0, 0);
    // The tree and the window belong to the window's thread.
    ::PostMessageW(self, kMsgLoadFinished, 0, 0);
  });
}

void CMessagesPaneDlg::StopLoadThread() {
  if (!m_loadThread.joinable()) return;
  g_cancelLoad = true;
  m_loadThread.join();
  g_cancelLoad = false;
}

LRESULT CMessagesPaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  BuildBoxNodes(MEC_LOCATION_PHONE);
  ForwardSysCommand(this, SC_CLOSE, 0);
  UpdateAllTreeCounts();
  ShowWindow(SW_SHOWNORMAL);
  BringWindowToTop();
  return 0;
}

void CMessagesPaneDlg::LoadPhoneStoresWithProgress() {
  CMessagesPaneProcess progress(this);
  progress.m_onShown = [this] { StartLoadThread(true); };
  m_pProgress = &progress;
  progress.DoModal();
  m_pProgress = nullptr;
}

// ------------------------------------------------------------ activation

LRESULT CMessagesPaneDlg::OnActivate(WPARAM wParam, LPARAM) {
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  LoadStore(MEC_LOCATION_PC);
  BuildBoxNodes(MEC_LOCATION_PC);
  m_bPcShown = 1;
  m_nCurrentStore = MEC_LOCATION_PC;
  m_tree.SelectItem(m_hRootItems[kStorePc]);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_edSummary.SetWindowText(u"");
  m_bSearchHint = 1;
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));

  if (m_nConnectionState != kLinkUp) {
    ForwardSysCommand(this, SC_CLOSE, 0);
    MessagesDevice& device = Device();
    auto total = [&](int location) {
      return device.GetMessageCount(MEC_MSG_BOX_ALL, 0, 0, 0, static_cast<_MEC_LOCATION>(location), 0);
    };
    const bool two = TwoSims();
    m_strStoreLabels[0] = GetString(u"UI_PUBLIC_COMPUTER_DIG");
    m_strStoreLabels[1] = GetString(u"UI_PUBLIC_ME_DIG");
    m_strStoreLabels[2] = GetString(u"UI_PUBLIC_SIM_DIG");
    m_strStoreLabels[3] = GetString(u"UI_PUBLIC_SIM1_DIG");
    m_strStoreLabels[4] = GetString(u"UI_PUBLIC_SIM2_DIG");
    struct Root {
      int store, label, location;
    } roots[] = {{kStorePc, 0, MEC_LOCATION_PC}, {kStorePhone, 1, MEC_LOCATION_PHONE},
                 {kStoreSim, two ? 3 : 2, MEC_LOCATION_SIM}, {kStoreSim2, 4, MEC_LOCATION_SIM2}};
    for (const Root& r : roots) {
      if (r.store == kStoreSim2 && !two) continue;
      if (!m_hRootItems[r.store]) continue;
      CString text;
      text.Format(m_strStoreLabels[r.label], total(r.location));
      m_tree.SetItemText(m_hRootItems[r.store], Cut260(text));
    }
    UpdateAllTreeCounts();
    ShowWindow(SW_SHOWNORMAL);
    BringWindowToTop();
    SetIniFileName(u"\\App.Config.ini");
    if (GetIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_FULL_REMIND", 0) == 1) {
      m_nPending = 1;
      if (IsStoreFull(MEC_LOCATION_PC)) {
        ShowModalMessageBox(GetString(u"SMS_COUNT_FULL_PC"), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 1, 0);
      }
    }
    m_btRefresh.EnableWindow(FALSE);
  } else {
    m_btRefresh.EnableWindow(TRUE);
    if (m_nAutoLoad == 0 || m_bPhoneLoaded) {
      ForwardSysCommand(this, SC_CLOSE, 0);
      UpdateAllTreeCounts();
      ShowWindow(SW_SHOWNORMAL);
      BringWindowToTop();
    } else {
      StartLoadThread(m_bHostWaits != 0);
      m_bHostWaits = 0;
    }
  }
  m_bShown = static_cast<int>(wParam);
  return 1;
}

namespace {

// The stored message parts of a location and the capacity the phone's field
// sizes give it (0 when they cannot be read).
void StoreUse(int location, int& count, uint32_t& capacity) {
  MessagesDevice& device = Device();
  count = device.GetMessageCount(MEC_MSG_BOX_ALL, 0, 0, 0, static_cast<_MEC_LOCATION>(location), 1);
  _MEC_FIELD_SIZES sizes{};
  sizes.uSize = sizeof(_MEC_FIELD_SIZES);
  sizes.eLocation = location;
  device.GetFieldSizes(&sizes);
  capacity = sizes.uMessageCapacity;
}

}  // namespace

int CMessagesPaneDlg::GetFreeSlots(int location) {
  int count = 0;
  uint32_t capacity = 0;
  StoreUse(location, count, capacity);
  return static_cast<int>(capacity) - count;
}

int CMessagesPaneDlg::IsStoreFull(int location) {
  int count = 0;
  uint32_t capacity = 0;
  StoreUse(location, count, capacity);
  return static_cast<unsigned>(count + m_nPending) > capacity ? 1 : 0;
}

// -------------------------------------------------------- link and news

LRESULT CMessagesPaneDlg::OnDeviceState(WPARAM wParam, LPARAM) {
  m_nConnectionState = static_cast<int>(wParam);
  if (wParam == kLinkUp && m_bShown) {
    {
      std::lock_guard lock(m_storeLock);
      m_stores[kStorePc].clear();
    }
    LoadStore(MEC_LOCATION_PC);
    m_bPcShown = 1;
    m_nCurrentStore = MEC_LOCATION_PC;
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CString label = m_strStoreLabels[0];
    if (int paren = label.Find(u'('); paren >= 0) label = label.Left(paren);
    CString summary;
    summary.Format(u"%s\r\n%s%d", label.GetString(), GetString(u"SMS_TATAL_NUMBER").GetString(),
                   static_cast<int>(StoreCopy(MEC_LOCATION_PC).size()));
    m_edSummary.SetWindowText(summary);
    ShowWindow(SW_SHOWNORMAL);
  } else if (wParam == kLinkDown) {
    PostToOwnWindows(u"New message", kMsgDeviceState);
    PostToOwnWindows(u"SMS View", kMsgDeviceState);
    m_bNeedsLoad = 1;
    m_bPhoneLoaded = 0;
    if (HTREEITEM phone = m_hRootItems[kStorePhone]) {
      FreeNodeData(phone);
      m_tree.DeleteItem(phone);
      m_hRootItems[kStorePhone] = nullptr;
      m_hPhoneDraftItem = m_hPhoneSentItem = nullptr;
      if (m_hClickedItem == phone) m_hClickedItem = nullptr;
      RebuildPhoneRoot();
    }
    if (m_nCurrentStore != MEC_LOCATION_PC) {
      m_edSummary.SetWindowText(u"");
      ClearList();
      {
        std::lock_guard lock(m_storeLock);
        m_stores[kStorePhone].clear();
        m_stores[kStoreSim].clear();
      }
      m_shown.clear();
    }
    UpdateAllTreeCounts();
    m_btRefresh.EnableWindow(FALSE);
  }
  return 1;
}

LRESULT CMessagesPaneDlg::OnNewMessage(WPARAM wParam, LPARAM) {
  const auto* arrived = reinterpret_cast<const _MEC_MSG_MESSAGE*>(wParam);
  if (arrived && m_pCurrentFolder) {
    StoredMessage copy = StoredMessage::FromFacade(*arrived);
    const int location = copy.fields.eLocation;
    const bool root = m_pCurrentFolder->uBoxID == 0xFFFFFFFFu;
    if (location == MEC_LOCATION_PHONE || location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2) {
      {
        std::lock_guard lock(m_storeLock);
        m_stores[StoreIndexOf(location)].push_back(std::move(copy));
      }
      // The phone shows its inbox; a SIM has no boxes, so its whole store.
      uint32_t box = 0xFFFFFFFFu;
      if (!root && location == MEC_LOCATION_PHONE) box = m_boxIds[4];
      ShowFolder(location, box);
    }
    ShowFolderSummary(m_pCurrentFolder);
  }
  m_list.Sort(2, FALSE);
  return 1;
}
