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
#include "ui/toolkit/ProgressPace.h"

using namespace messages;

namespace {

// A wait window that does not take a progress text within this time is
// skipped for that text.
constexpr UINT kProgressTextTimeoutMs = 5000;
// The host opens its wait window right after the activation that started
// the load; a load that ends sooner waits this long for it to appear.
constexpr auto kWaitWindowGrace = std::chrono::seconds(10);

// Set to stop the load: the facade ends it at its next record.
std::atomic<bool> g_cancelLoad{false};
// The last wait window found.
std::atomic<HWND> g_waitWindow{nullptr};
// The wait window of the load that runs when its starter knows it (the
// progress window of a click); else the host's, found by its title.
std::atomic<HWND> g_waitTarget{nullptr};
// When the next progress text is due; the load thread's alone.
toolkit::ProgressPace g_pace;
int g_paceLocation = -1;

// The facade's progress callback, on the load thread. No pause: the texts
// are paced instead, so the phone alone sets the speed of the load.
void OnDownloadProgress(_MEC_LOCATION location, int index, unsigned short total, bool& cancel) {
  cancel = g_cancelLoad.load();
  if (cancel) return;
  // Each store's first text names it at once.
  if (location != g_paceLocation) {
    g_pace.Reset();
    g_paceLocation = location;
  }
  if (!g_pace.Due(index, static_cast<int>(total))) return;
  const LoadTexts texts = GetLoadTexts();
  CString label;
  if (location == MEC_LOCATION_PHONE) label = texts.phoneLabel;
  else if (location == MEC_LOCATION_SIM) label = texts.sim1Label;
  else if (location == MEC_LOCATION_SIM2) label = texts.sim2Label;
  CString count;
  count.Format(u"(%d/%d)", index + 1, static_cast<int>(total));
  HWND wait = g_waitTarget.load();
  if (!wait) wait = FindOwnWindow(texts.waitTitle);
  g_waitWindow = wait;
  if (wait) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(wait, kMsgProcessText, reinterpret_cast<WPARAM>(label.GetString()),
                        reinterpret_cast<LPARAM>(count.GetString()), SMTO_NORMAL, kProgressTextTimeoutMs, &answer);
  }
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
      // A cancelled mirror keeps the records it had read: the store list
      // takes the same, so list and counts agree, and the load stays due.
      if (g_cancelLoad) complete = false;
      ReadStore(location);
    }
  }
  if (!complete && g_cancelLoad) return false;
  if (HWND chat = ::FindWindowW(nullptr, GetString(u"SMS_CHAT_TITLE_STR"))) ::PostMessageW(chat, kMsgSmsLoaded, 0, 0);
  return complete;
}

void CMessagesPaneDlg::StartLoadThread(bool waitComing, HWND waitWindow) {
  // A load started before is stopped; nothing waits for it any more.
  StopLoadThread();
  g_cancelLoad = false;
  g_waitTarget = waitWindow;
  g_paceLocation = -1;
  m_bLoading = 1;
  Device().SetCallBackSMSDownLoading(&OnDownloadProgress, 0);
  const HWND self = m_hWnd;
  m_loadThread = std::thread([this, self, waitComing, waitWindow] {
    const bool complete = LoadPhoneStores();
    if (complete) {
      m_bNeedsLoad = 0;
      m_bPhoneLoaded = 1;
    }
    m_bLoading = 0;
    // Stopped by the window itself: it goes on without this load.
    if (m_bAbandonLoad) return;
    // A load faster than the host's wait window would leave that window
    // open for good: wait for it to come.
    HWND wait = waitWindow;
    if (!wait) {
      const CString title = GetLoadTexts().waitTitle;
      wait = FindOwnWindow(title);
      for (auto end = std::chrono::steady_clock::now() + kWaitWindowGrace;
           !wait && waitComing && !m_bAbandonLoad && std::chrono::steady_clock::now() < end;
           wait = FindOwnWindow(title)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    g_waitWindow = wait;
    if (wait) ::PostMessageW(wait, WM_CLOSE, 0, 0);
    // The tree and the window belong to the window's thread.
    ::PostMessageW(self, kMsgLoadFinished, 0, 0);
  });
}

void CMessagesPaneDlg::StopLoadThread() {
  if (!m_loadThread.joinable()) return;
  m_bAbandonLoad = 1;
  g_cancelLoad = true;
  m_loadThread.join();
  m_bAbandonLoad = 0;
  g_cancelLoad = false;
  g_waitTarget = nullptr;
}

bool CMessagesPaneDlg::LoadCancelAsked() { return g_cancelLoad.load(); }

LRESULT CMessagesPaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  BuildBoxNodes(MEC_LOCATION_PHONE);
  ForwardSysCommand(this, SC_CLOSE, 0);
  UpdateAllTreeCounts();
  ShowWindow(SW_SHOWNORMAL);
  BringWindowToTop();
  return 0;
}

void CMessagesPaneDlg::LoadPhoneStoresWithProgress() {
  // The progress window carries the title a load looks for: a load still
  // running must not find this one.
  StopLoadThread();
  CMessagesPaneProcess progress(this);
  progress.m_onShown = [this, &progress] { StartLoadThread(false, progress.m_hWnd); };
  // Escape asks the load to stop; the load closes the window once it has.
  progress.m_onCancel = [this] {
    if (!m_bLoading) return true;
    g_cancelLoad = true;
    return false;
  };
  m_pProgress = &progress;
  progress.DoModal();
  m_pProgress = nullptr;
  // Whatever closed the window, the load is over before the stores are read.
  StopLoadThread();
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
    // The phone's nodes went with the link: the tree goes back to the PC
    // node rather than to whatever node followed the one removed.
    if (!InPcTree(m_tree.GetSelectedItem())) ShowPcRoot();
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
