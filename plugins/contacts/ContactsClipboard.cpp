// The window's own clipboard: collecting the selected contacts, copy, cut,
// the paste into the selected store with its checks, progress and summary,
// and dragging rows onto a store of the tree.
#include <algorithm>

#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/PhonePanel.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/OffThread.h"

using namespace contacts;

void CContactsPaneDlg::CollectSelectedContacts(Collect into) {
  // An export or a new SMS collects into its own list: the clipboard (and a
  // cut waiting in it) stays as it is.
  const bool clipboard = into == Collect::Clipboard;
  std::vector<ContactRef>& target = clipboard ? m_copyList : m_exportList;
  target.clear();
  if (clipboard) {
    m_nSourceLocation = m_nCurrentLocation == MEC_LOCATION_PC || m_nCurrentLocation == MEC_LOCATION_PHONE
                            ? m_nCurrentLocation
                            : MEC_LOCATION_SIM;
  }
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (!(m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    const auto* data = reinterpret_cast<const StoredContact*>(m_list.GetItemData(row));
    if (!data) continue;
    auto it = std::find_if(m_displayed.begin(), m_displayed.end(),
                           [&](const ContactRef& c) { return c->contactId == data->contactId; });
    if (it == m_displayed.end() || (*it)->mode == 5) continue;
    target.push_back(*it);
  }
  if (clipboard) m_nCopyCount = m_copyList.size();
}

void CContactsPaneDlg::OnCopy() {
  CollectSelectedContacts(Collect::Clipboard);
  m_copyMode = CopyMode::Copy;
  UpdateButtons();
}

void CContactsPaneDlg::OnCut() {
  CollectSelectedContacts(Collect::Clipboard);
  m_copyMode = CopyMode::Cut;
  UpdateButtons();
}

void CContactsPaneDlg::OnBeginDrag(NMHDR*, LRESULT* result) {
  *result = 0;
  OnCopy();
  m_list.SetDragSource(&m_bDragging, kIdTree);
  m_list.SetCapture();
  m_bDragging = 1;
}

void CContactsPaneDlg::Paste() {
  // Only what a copy or a cut put into the clipboard is pasted.
  if (m_copyMode == CopyMode::None || m_copyList.empty()) return;
  const int target = m_pSelectedRecord ? static_cast<int>(m_pSelectedRecord->eLocation) : m_nCurrentLocation;
  const uint32_t groupId = m_pSelectedRecord ? m_pSelectedRecord->uGroupId : kNodePc;
  if (target != MEC_LOCATION_PC && m_nLinkState != kLinkUp) {
    Notice(GetString(u"CAL_PASTE_PHONE_DISCONNECT"), 1, 0, 1);
    return;
  }
  const std::vector<ContactRef> work = m_copyList;
  const int count = static_cast<int>(work.size());
  const bool progress = count > 1 && m_copyMode != CopyMode::None;
  if (progress) {
    const int source = work.front()->location;
    Notice(GetString(u"PB_MSG_PasteData_STR"), 8, PasteOperation(m_copyMode, source, target), count);
  }
  int j = 1;
  // Every way out: the progress box closed (a run to its end has closed
  // it, a cancel too), the summary told, the store
  // shown; what was written is read back from the device layer, so the
  // cache never keeps what belongs to another store's list.
  auto finish = [&](const char16_t* more, bool close = true) {
    if (progress && close) ProgressStep(count);
    Notice(toolkit::FormatCounts(GetString(u"SMS_SEND_SUCCESS_STR"), {j - 1, count - j + 1, count}), 1, 0, 1);
    if (more) Notice(GetString(more), 1, 0, 1);
    if (j > 1) ReloadStoreCache(target);
    ShowStore(m_nCurrentLocation, groupId);
  };
  if ((target == MEC_LOCATION_SIM || target == MEC_LOCATION_SIM2) && m_stores.Capacity(target) == 0) {
    finish(nullptr);
    return;
  }
  for (const ContactRef& contact : work) {
    if (ProgressCancelled()) break;
    if (IsStoreFull(target)) {
      finish(u"PB_LAB_MOMERY_IS_FULL");
      return;
    }
    OwnedEntry entry(target);
    entry.get()->pFieldList = CopyNodes(*contact, nullptr);
    entry.get()->nModeId = contact->mode;
    // The write waits on the phone on the window's phone job.
    TC_PBK_ENTRY* written = entry.get();
    if (toolkit::RunJobToEnd(m_phoneJob, [written](toolkit::JobContext&) { return ContactStores::Add(*written); }) !=
        MEC_ERROR_SUCCESS) {
      finish(nullptr);
      return;
    }
    if (m_copyMode == CopyMode::Cut) {
      const _MEC_ERROR result = RemoveOnJob(contact->contactId, contact->location);
      if (result == MEC_ERROR_COMM_FAILURE) {
        // The copy is written: it counts, although its source stays.
        if (progress) ProgressStep(j);
        ++j;
        finish(nullptr);
        return;
      }
    }
    if (progress) ProgressStep(j);
    ++j;
  }
  finish(nullptr, false);
  const int shown = m_pSelectedRecord ? static_cast<int>(m_pSelectedRecord->eLocation) : m_nCurrentLocation;
  ShowStore(shown, groupId);
  UpdateButtons();
  if (m_copyMode == CopyMode::Cut) {
    m_copyList.clear();
    m_nCopyCount = 0;
    m_btPaste.EnableWindow(FALSE);
  } else if (m_copyMode == CopyMode::Copy) {
    m_btPaste.EnableWindow(TRUE);
  }
}
