// Activation, the start and end of the phone's load, link changes and new
// messages: what the window does when the main program or the load job
// tells it something.
#include <algorithm>
#include <optional>
#include <utility>

#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesProgress.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/LoadJob.h"

using namespace messages;

// ------------------------------------------------------------- the load

void CMessagesPaneDlg::StartLoadThread(bool waitComing, HWND waitWindow) {
  // A unit of the hand-over queue that waits for the phone's load waits
  // for this one, which takes the place of the one stopped.
  StopLoadThread();
  m_bQuietLoad = false;
  m_load.Start(m_bNeedsLoad != 0, waitComing, waitWindow);
}

void CMessagesPaneDlg::StartQuietLoad() {
  StopLoadThread();
  m_bQuietLoad = true;
  m_bNeedsLoad = 1;
  m_load.StartQuiet();
}

void CMessagesPaneDlg::StopLoadThread() {
  m_load.Stop();
  m_bQuietLoad = false;
  TakeLoadResult();
}

void CMessagesPaneDlg::TakeLoadResult() {
  // What the load read is the store lists: not read again. A store it could
  // not read keeps its list, marked.
  for (MessagesModel::ReadList& read : m_load.TakeStores()) m_model.TakeStore(std::move(read));
  const std::optional<bool> result = m_load.TakeResult();
  if (result.value_or(false)) {
    m_bNeedsLoad = 0;
    m_bPhoneLoaded = 1;
  }
  // The user learns why, unless he stopped the load himself.
  if (result && !*result && m_load.FailureReason() && !m_load.WasCancelled()) m_pLoadFailure = m_load.FailureReason();
}

void CMessagesPaneDlg::TellLoadFailure() {
  const char16_t* reason = std::exchange(m_pLoadFailure, nullptr);
  if (!reason) return;
  Notices().Notice(toolkit::LoadFailureMessage(*this, u"SMS_LOAD_FAILED", reason), GetString(u"MAIN_LAB_TITLE_STR"), 1);
}

LRESULT CMessagesPaneDlg::OnLoadFinished(WPARAM, LPARAM) {
  TakeLoadResult();
  // A phone whose store was not read has no folders read either.
  if (!m_model.StoreNotRead(MEC_LOCATION_PHONE)) BuildBoxNodes(MEC_LOCATION_PHONE);
  const bool quiet = std::exchange(m_bQuietLoad, false);
  if (!quiet) ForwardSysCommand(this, SC_CLOSE, 0);
  UpdateAllTreeCounts();
  if (quiet) {
    // No window waited for it, and the window stays as it was, hidden or
    // shown: a folder of the stores it read shows what it read. Why it
    // failed is the hand-over's to tell, by its outcome.
    m_pLoadFailure = nullptr;
    if (m_pCurrentFolder && m_pCurrentFolder->eLocation != MEC_LOCATION_PC)
      ShowFolderAgain(m_pCurrentFolder->eLocation, m_pCurrentFolder->uBoxID);
  } else {
    ShowWindow(SW_SHOWNORMAL);
    BringWindowToTop();
    // A load the progress window waits for is told once that window is gone.
    if (!m_pProgress) TellLoadFailure();
  }
  // The phone's folders are known now.
  PostMessage(kMsgFileKeptHandOvers, 0, 0);
  PhoneLoadAnswered();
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
    if (!m_load.Running()) return true;
    m_load.Cancel();
    return false;
  };
  m_pProgress = &progress;
  progress.DoModal();
  m_pProgress = nullptr;
  // Whatever closed the window, the load is over before the stores are
  // read. One that ended by itself keeps its end, which builds the phone's
  // folders when it comes through the job's channel; one stopped here has
  // answered all the same.
  const bool stopped = m_load.Running();
  if (stopped) m_load.Stop();
  TakeLoadResult();
  if (stopped) PhoneLoadAnswered();
}

// The refresh button: the phone is read again and the lists after it. The
// lists are taken once the load has ended, never beside it; those the load
// read are its own, and of the others only one that changed since it was
// read is read again.
void CMessagesPaneDlg::OnRefresh() {
  if (m_nConnectionState != kLinkUp) {
    Notices().Notice(GetString(u"BOOKMARK_LAB_CONNECT_STR"), GetString(u"MAIN_LAB_TITLE_STR"), 1);
    return;
  }
  // The folder shown stays shown, read again; the PC's when it is gone.
  const int location = m_pCurrentFolder ? m_pCurrentFolder->eLocation : MEC_LOCATION_PC;
  const uint32_t box = m_pCurrentFolder ? m_pCurrentFolder->uBoxID : kWholeStore;
  m_bNeedsLoad = 1;
  LoadPhoneStoresWithProgress();
  for (int store : {MEC_LOCATION_SIM, MEC_LOCATION_SIM2, MEC_LOCATION_PHONE, MEC_LOCATION_PC})
    m_model.ReadStoreIfChanged(store);
  if (!m_model.StoreNotRead(MEC_LOCATION_PHONE)) BuildBoxNodes(MEC_LOCATION_PHONE);
  if (!ShowFolderAgain(location, box)) ShowPcRoot();
  TellLoadFailure();
}

// ------------------------------------------------------------ activation

LRESULT CMessagesPaneDlg::OnActivate(WPARAM wParam, LPARAM) {
  m_nAutoLoad = GetIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  LoadStore(MEC_LOCATION_PC);
  BuildBoxNodes(MEC_LOCATION_PC);
  m_bPcShown = 1;
  m_model.SetCurrentStore(MEC_LOCATION_PC);
  m_tree.SelectItem(m_hRootItems[kStorePc]);
  // The list shows the PC store whole, under the headings of the node
  // selected, whatever box was shown when the window was left.
  SetListHeader(MEC_MSG_BOX_ALL);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_edSummary.SetWindowText(u"");
  m_bSearchHint = 1;
  m_edSearch.SetWindowText(GetString(u"SMS_SEARCH_EDIT"));

  if (m_nConnectionState != kLinkUp) {
    ForwardSysCommand(this, SC_CLOSE, 0);
    const bool two = TwoSims();
    struct Root {
      int store, label, location;
      int count = 0;
    } roots[] = {{kStorePc, 0, MEC_LOCATION_PC}, {kStorePhone, 1, MEC_LOCATION_PHONE},
                 {kStoreSim, two ? 3 : 2, MEC_LOCATION_SIM}, {kStoreSim2, 4, MEC_LOCATION_SIM2}};
    auto shown = [&](const Root& r) { return (r.store != kStoreSim2 || two) && m_hRootItems[r.store]; };
    // The stores' counts are read on the store job, the labels set here.
    std::vector<Root*> counted;
    for (Root& r : roots)
      if (shown(r)) counted.push_back(&r);
    ReadStores([&counted] {
      for (Root* r : counted) r->count = MessagesModel::Count(r->location);
    });
    for (const Root* r : counted)
      m_tree.SetItemText(m_hRootItems[r->store], Cut260(toolkit::FormatCountLabel(StoreLabel(r->label), r->count)));
    UpdateAllTreeCounts();
    ShowWindow(SW_SHOWNORMAL);
    BringWindowToTop();
    SetIniFileName(u"\\App.Config.ini");
    if (GetIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_FULL_REMIND", 0) == 1) {
      m_model.SetPending(1);
      if (IsStoreFull(MEC_LOCATION_PC)) {
        Notices().Notice(GetString(u"SMS_COUNT_FULL_PC"), GetString(u"MAIN_LAB_TITLE_STR"), 1);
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
  // Shown to the user (after the phone's load, when one runs): what a run
  // before left of the composer's hand-overs is filed, and said.
  PostMessage(kMsgFileKeptHandOvers, 0, 0);
  return 1;
}

// -------------------------------------------------------- link and news

LRESULT CMessagesPaneDlg::OnDeviceState(WPARAM wParam, LPARAM) {
  m_nConnectionState = static_cast<int>(wParam);
  StoresMayHaveChanged();
  if (wParam == kLinkUp) MatchSecondSimNode();
  if (wParam == kLinkUp && m_bShown) {
    m_model.ClearStore(MEC_LOCATION_PC);
    LoadStore(MEC_LOCATION_PC);
    m_bPcShown = 1;
    m_model.SetCurrentStore(MEC_LOCATION_PC);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CString label = StoreLabel(0);
    if (int paren = label.Find(u'('); paren >= 0) label = label.Left(paren);
    CString summary;
    summary.Format(u"%s\r\n%s%d", label.GetString(), GetString(u"SMS_TATAL_NUMBER").GetString(),
                   static_cast<int>(m_model.StoreSize(MEC_LOCATION_PC)));
    m_edSummary.SetWindowText(summary);
    ShowWindow(SW_SHOWNORMAL);
  } else if (wParam == kLinkDown) {
    PostToOwnWindowsOfRole(kComposeRole, kMsgDeviceState);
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
    if (m_model.CurrentStore() != MEC_LOCATION_PC) {
      m_edSummary.SetWindowText(u"");
      ClearList();
      m_model.ClearStore(MEC_LOCATION_PHONE);
      m_model.ClearStore(MEC_LOCATION_SIM);
      m_model.ClearShown();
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
    const uint32_t box = copy.fields.uBoxID;
    const bool root = m_pCurrentFolder->uBoxID == kWholeStore;
    bool shown = false;
    if (location == MEC_LOCATION_PHONE || location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2) {
      // A message the list holds already (told again, or an index the phone
      // gave to a new message) takes its entry's place, as in the store; a
      // list that showed the entry it replaces is shown again.
      const uint32_t index = copy.fields.uIndex;
      const int32_t type = copy.fields.eType;
      const bool replacesShown = std::ranges::any_of(m_model.Shown(), [&](const MessageRef& m) {
        return m->Location() == location && m->fields.uIndex == index && m->fields.eType == type;
      });
      m_model.RemoveFromStore(location, index, type);
      m_model.AddToStore(location, std::move(copy));
      // The list follows the message only while it shows the box that took
      // it, or that box's whole store: under any other node (the PC's, or
      // another box of the same store) it would list messages the tree,
      // the headings and the summary do not say it shows. There the
      // message is counted on its node and the list stays as it is.
      if (m_pCurrentFolder->eLocation == location &&
          (root || m_pCurrentFolder->uBoxID == box || replacesShown)) {
        ShowFolder(location, m_pCurrentFolder->uBoxID);
        shown = true;
      } else {
        UpdateAllTreeCounts();
      }
    }
    ShowFolderSummary(m_pCurrentFolder);
    if (shown) m_list.Sort(2, FALSE);
  }
  return 1;
}
