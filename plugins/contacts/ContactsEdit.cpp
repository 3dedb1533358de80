// The commands that change the stores or leave the window: delete, emptying
// a side before a restore, the contact editor for new and edited contacts
// and its results, the editor for a call-log number, and writing an SMS.
#include <algorithm>
#include <atomic>

#include "platform/core/module.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/exchange/ExchangeHost.h"
#include "ui/toolkit/CountLabel.h"

using namespace contacts;

namespace {

// The operation of the delete's progress box.
constexpr int kOpDelete = 1;
// A call-log number longer than this is cut.
constexpr int kAddContactChars = 119;

std::atomic<CContactsPaneDlg::NewSmsFunction> g_newSms{nullptr};

CContactsPaneDlg::NewSmsFunction MessagesNewSms() {
  if (CContactsPaneDlg::NewSmsFunction f = g_newSms.load()) return f;
  // The host has loaded the messages plug-in already; this finds the same copy.
  static const CContactsPaneDlg::NewSmsFunction exported = [] {
    HMODULE library = LoadLibraryW(u"UIPlugIn\\MessagesPane.dll");
    return library ? reinterpret_cast<CContactsPaneDlg::NewSmsFunction>(GetProcAddress(library, "NewSms")) : nullptr;
  }();
  return exported;
}

void RemoveId(std::vector<ContactRef>& list, uint32_t contactId) {
  std::erase_if(list, [&](const ContactRef& c) { return c && c->contactId == contactId; });
}

}  // namespace

void CContactsPaneDlg::SetNewSmsFunction(NewSmsFunction function) { g_newSms = function; }

// ------------------------------------------------------------ notice boxes

int CContactsPaneDlg::Notice(const CString& text, int style, int operation, int total) {
  if (style == 8) {
    m_progressTotal = total;
    m_stepPace.Reset();
  }
  const CString caption = GetString(u"MAIN_LAB_TITLE_STR");
  if (style != 8) return Notices().Notice(text, caption, style);
  Notices().OpenProgress(text, caption, operation, total);
  return 0;
}
void CContactsPaneDlg::ProgressStep(int step) {
  // Each count redraws the box: one per contact of a large import would
  // keep the window's thread from the box's own messages (the user's
  // Cancel) for seconds. The first, then at most one per interval, and
  // always the total (which closes the box).
  if (step < m_progressTotal && !m_stepPace.Due(step - 1, m_progressTotal)) return;
  Notices().StepProgress(step);
}
void CContactsPaneDlg::ProgressClose() { Notices().CloseProgress(); }
int CContactsPaneDlg::ProgressCancelled() { return Notices().ProgressCancelled() ? 1 : 0; }

bool CContactsPaneDlg::EditorLinkUp() const { return m_nLinkState == kLinkUp; }

std::vector<ContactRef> CContactsPaneDlg::EditorStoreContacts(int location) {
  const std::vector<ContactRef>* cache = CacheOf(location);
  return cache ? *cache : std::vector<ContactRef>();
}

void CContactsPaneDlg::EditorClosed(CUIPBMyNew* editor) { std::erase(m_editors, editor); }

std::vector<ContactRef>* CContactsPaneDlg::CacheOf(int location) {
  switch (location) {
    case MEC_LOCATION_PC:
    case MEC_LOCATION_PHONE:
    case MEC_LOCATION_SIM:
    case MEC_LOCATION_SIM2: return m_stores.CacheOf(location);
    default: return nullptr;
  }
}

// ------------------------------------------------------------------ delete

void CContactsPaneDlg::DeleteSelected() { DeleteRows(true); }
void CContactsPaneDlg::DeleteAll() { DeleteRows(false); }

void CContactsPaneDlg::DeleteRows(bool selectedOnly) {
  const int n = selectedOnly ? static_cast<int>(m_list.GetSelectedCount()) : m_list.GetItemCount();
  if (n <= 0) return;
  const char16_t* question = selectedOnly ? u"PB_LAB_DELETE_CONFIRM_STR" : u"PB_LAB_DELETE_ALL_STR";
  if (Notice(GetString(question), 2, 0, 1) == 2) return;
  const bool progress = n > 1;
  const uint32_t groupId = m_pSelectedRecord ? m_pSelectedRecord->uGroupId : kNodePc;
  // The rows' contacts, taken off the list before the batch (null for a row
  // without its contact, which ends the batch where it stands).
  std::vector<ContactRef> chosen;
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (selectedOnly && !(m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    const auto* data = reinterpret_cast<const StoredContact*>(m_list.GetItemData(row));
    auto it = std::find_if(m_rowRecords.begin(), m_rowRecords.end(), [&](const ContactRef& c) { return c.get() == data; });
    chosen.push_back(data && it != m_rowRecords.end() ? *it : nullptr);
  }

  // The deletes run on the batch's thread, which asks the device layer
  // alone; the caches and the clipboard lose what went once it is over.
  StoreBatchBox box(*this, CString(), kOpDelete);
  bool reserved = false, missing = false;
  std::vector<ContactRef> deleted;
  const toolkit::BatchCounts counts =
      m_batches.Run(progress ? &box : nullptr, static_cast<int>(chosen.size()), [&](int i) {
        const ContactRef& contact = chosen[static_cast<size_t>(i)];
        // A row without its contact: nothing more can be said of the rest,
        // but the progress box must not stay behind.
        if (!contact) {
          missing = true;
          return toolkit::BatchStep::Abort;
        }
        if (contact->mode == 5) {
          reserved = true;
          return toolkit::BatchStep::Skipped;
        }
        const _MEC_ERROR result = ContactStores::Delete(contact->contactId, contact->location);
        if (result == MEC_ERROR_SUCCESS) {
          deleted.push_back(contact);
          return toolkit::BatchStep::Done;
        }
        return result == MEC_ERROR_COMM_FAILURE ? toolkit::BatchStep::LinkLost : toolkit::BatchStep::Refused;
      });
  for (const ContactRef& contact : deleted) {
    m_stores.Forget(contact->contactId, contact->location);
    RemoveId(m_copyList, contact->contactId);
  }
  m_nCopyCount = m_copyList.size();
  if (missing) return;
  const int done = static_cast<int>(deleted.size());
  auto summary = [&] {
    Notice(toolkit::FormatCounts(GetString(u"SMS_SEND_SUCCESS_STR"), {done, n - done, n}), 1, 0, 1);
  };
  if (counts.linkLost) {
    summary();
    ShowStore(m_nCurrentLocation, groupId);
    ShowStoreSummary(m_pSelectedRecord);
    return;
  }
  // A cancelled box is run to its total before the summary.
  if (progress && counts.cancelled) ProgressStep(n);
  summary();
  if (reserved) Notice(GetString(u"PB_LAB_DO_RESERVED_NUM"), 1, 0, 1);
  if (std::vector<ContactRef>* cache = CacheOf(m_nCurrentLocation)) m_displayed = *cache;
  if (selectedOnly) m_edDetail.SetWindowText(u"");
  const int location = m_pSelectedRecord ? m_pSelectedRecord->eLocation : m_nCurrentLocation;
  ShowStore(location, groupId);
  ShowStoreSummary(m_pSelectedRecord);
  UpdateButtons();
  if (selectedOnly) RefreshStoreCounts();
}

bool CContactsPaneDlg::DeleteStoreContacts(int side, std::vector<ContactRef>* deleted) {
  if (side < 0 || side > 2) return true;
  if (!m_stores.EmptySide(side, deleted)) {
    Notice(GetString(u"CAL_DELETE_FAILED_TIPS"), 1, 0, 1);
    return false;
  }
  if (side == 2) {
    ShowStore(MEC_LOCATION_PC, kNodePc);
  } else {
    ShowStore(MEC_LOCATION_PHONE, kNodePhone);
    ShowStore(MEC_LOCATION_SIM, kNodeSim);
    ShowStore(MEC_LOCATION_SIM2, kNodeSim2);
  }
  ShowStoreSummary(m_pSelectedRecord);
  UpdateButtons();
  return true;
}

// ---------------------------------------------------------- the editor

void CContactsPaneDlg::OnNewContact() {
  CUIPBMyNew editor(this);
  editor.SetContext(nullptr, false);
  editor.DoModal();
}

void CContactsPaneDlg::OnEditContact() {
  if (m_list.GetSelectedCount() != 1) return;
  POSITION pos = m_list.GetFirstSelectedItemPosition();
  const int item = pos ? m_list.GetNextSelectedItem(pos) : -1;
  if (item < 0) return;
  const auto* data = reinterpret_cast<const StoredContact*>(m_list.GetItemData(item));
  auto it = std::find_if(m_rowRecords.begin(), m_rowRecords.end(), [&](const ContactRef& c) { return c.get() == data; });
  if (it == m_rowRecords.end()) return;
  CUIPBMyNew editor(this);
  editor.SetContext(*it, true);
  editor.DoModal();
}

void CContactsPaneDlg::TakeSavedEntry(TC_PBK_ENTRY* entry, bool replace) {
  if (!entry) return;
  auto contact = std::make_shared<const StoredContact>(StoredFromEntry(*entry));
  // The cache keeps its own copy of the fields: the entry goes here.
  cards::CardLibrary::Get().FreeFields(entry->pFieldList);
  delete entry;
  if (std::vector<ContactRef>* cache = CacheOf(contact->location)) {
    if (replace) {
      auto it = std::find_if(cache->begin(), cache->end(),
                             [&](const ContactRef& c) { return c->contactId == contact->contactId; });
      if (it != cache->end()) cache->erase(it);
    }
    cache->push_back(contact);
  }
  const int location = m_pSelectedRecord ? m_pSelectedRecord->eLocation : m_nCurrentLocation;
  ShowStore(location, m_pSelectedRecord ? m_pSelectedRecord->uGroupId : kNodePc);
}

LRESULT CContactsPaneDlg::OnContactAdded(WPARAM wParam, LPARAM) {
  TakeSavedEntry(reinterpret_cast<TC_PBK_ENTRY*>(wParam), false);
  return 1;
}

LRESULT CContactsPaneDlg::OnContactChanged(WPARAM wParam, LPARAM) {
  TakeSavedEntry(reinterpret_cast<TC_PBK_ENTRY*>(wParam), true);
  return 1;
}

LRESULT CContactsPaneDlg::OnAddContact(WPARAM wParam, LPARAM) {
  const auto* number = reinterpret_cast<const char16_t*>(wParam);
  if (!number) return 0;
  std::u16string text;
  for (int i = 0; i < kAddContactChars && number[i]; ++i) text += number[i];
  // The editor frees itself when its window goes.
  CUIPBMyNew::OpenForNumber(this, CString(text.c_str()));
  return 0;
}

// ------------------------------------------------------------------- SMS

void CContactsPaneDlg::OnNewSms() {
  // Before the host has handed the messages plug-in over there is nothing
  // to write with.
  if (!m_ppMessagePlugin || !*m_ppMessagePlugin) return;
  NewSmsFunction newSms = MessagesNewSms();
  if (!newSms) return;
  CollectSelectedContacts();
  const CString receivers = m_strClickedNumber;
  newSms(m_nLinkState == kLinkUp ? 1 : 0, receivers);
  m_strClickedNumber.Empty();
}
