// The window's own clipboard: collecting the selected contacts, copy, cut,
// the paste into the selected store with its checks, progress and summary,
// and dragging rows onto a store of the tree.
#include <algorithm>

#include "platform/core/utf.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/FieldRows.h"
#include "plugins/contacts/PhonePanel.h"
#include "plugins/contacts/exchange/ExchangeHost.h"
#include "ui/cards/CardLibrary.h"
#include "ui/toolkit/CountLabel.h"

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
  const bool cut = m_copyMode == CopyMode::Cut;
  const bool sim = target == MEC_LOCATION_SIM || target == MEC_LOCATION_SIM2;
  StoreBatchBox box(*this, GetString(u"PB_MSG_PasteData_STR"), PasteOperation(m_copyMode, work.front()->location, target));

  // Each contact is written, and a cut's source deleted, on the batch's
  // thread, which asks the device layer alone; the caches follow here once
  // the batch is over.
  const ContactStores& stores = m_stores;
  const bool givenFirst = m_bGivenNameFirst != 0;
  bool full = false, lostAfterCopy = false;
  std::vector<ContactRef> moved;
  // A SIM holds one name and fields as long as its limits say; a contact
  // it cannot hold whole is named in the summary, and a cut leaves its
  // original where it was, so nothing the SIM dropped is lost.
  FieldLimits simLimits;
  std::vector<std::u16string> cutShort;
  const toolkit::BatchCounts counts = m_batches.Run(count > 1 ? &box : nullptr, count, [&](int i) {
    // The copy before went in, but its source's delete had no answer: it
    // counted, and the paste ends here.
    if (lostAfterCopy) return toolkit::BatchStep::Stop;
    if (i == 0 && sim) {
      if (stores.Capacity(target) == 0) return toolkit::BatchStep::Stop;
      simLimits = stores.Limits(target);
    }
    if (stores.Full(target)) {
      full = true;
      return toolkit::BatchStep::Stop;
    }
    const ContactRef& contact = work[static_cast<size_t>(i)];
    OwnedEntry entry(target);
    SimCopy simCopy;
    if (sim) simCopy = CopyForSim(*contact, simLimits, givenFirst);
    const bool ownName = simCopy.name.empty();
    entry.get()->pFieldList =
        ownName ? nullptr
                : cards::CardLibrary::Get().Emit(PBK_KIND_N, PBK_TYPE_CHARSET_UTF8,
                                                 velmar::Utf16ToUtf8(simCopy.name).c_str());
    rows::AppendFields(entry.get(), CopyNodes(*contact, [&](const ContactField& f) {
                         return ownName || f.id != FIELD_ID_N;
                       }));
    entry.get()->nModeId = contact->mode;
    if (ContactStores::Add(*entry.get()) != MEC_ERROR_SUCCESS) return toolkit::BatchStep::Stop;
    if (!simCopy.whole) cutShort.push_back(simCopy.shown);
    if (cut && simCopy.whole) {
      const _MEC_ERROR result = ContactStores::Delete(contact->contactId, contact->location);
      if (result == MEC_ERROR_SUCCESS) moved.push_back(contact);
      else if (result == MEC_ERROR_COMM_FAILURE) lostAfterCopy = true;
    }
    return toolkit::BatchStep::Done;
  });
  for (const ContactRef& contact : moved) m_stores.Forget(contact->contactId, contact->location);

  // Every way out tells the summary and shows the store; what was written
  // is read back from the device layer, so the cache never keeps what
  // belongs to another store's list.
  const int stored = counts.done;
  auto finish = [&](const char16_t* more) {
    CString summary = toolkit::FormatCounts(GetString(u"SMS_SEND_SUCCESS_STR"), {stored, count - stored, count});
    if (!cutShort.empty()) {
      std::u16string names;
      for (const std::u16string& name : cutShort) names += (names.empty() ? u"" : u", ") + name;
      summary += u"\n";
      summary += toolkit::FormatText(GetString(cut ? u"PB_MSG_CUT_NOT_WHOLE" : u"PB_MSG_PASTE_NOT_WHOLE"),
                                     CString(names));
    }
    Notice(summary, 1, 0, 1);
    if (more) Notice(GetString(more), 1, 0, 1);
    if (stored > 0) ReloadStoreCache(target);
    ShowStore(m_nCurrentLocation, groupId);
  };
  if (counts.stopped || lostAfterCopy) {
    finish(full ? u"PB_LAB_MOMERY_IS_FULL" : nullptr);
    return;
  }
  finish(nullptr);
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
