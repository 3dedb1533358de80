/*
 * Carries imported contacts into the model's stores and keeps the in-memory caches in step with
 * what was written. The run pulls one entry at a time from a source and lets the same-name rule
 * decide between adding, replacing and leaving out. It turns each store outcome into a batch step,
 * whose totals become the result message. One entry is reused for the whole run, so its field list
 * must be freed before the next contact is read and once more at the end. A cache changes only
 * after the store reported success.
 */
#include "plugins/contacts/exchange/RowImport.h"

#include <algorithm>
#include <memory>

#include "ui/cards/CardLibrary.h"
#include "ui/toolkit/CountLabel.h"

namespace contacts {

namespace {

// The progress box's operations: copying on the PC, or onto the phone.
constexpr int kOpToPc = 3;
constexpr int kOpToPhone = 4;

// A copy of a whole field list, made of blocks the card formats' free
// releases.
TC_PBK_FIELD* CopyFieldList(const TC_PBK_FIELD* list) {
  // `tail` points at the link to fill next, so the order is kept and the first node needs no
  // special case. A node that yields no copy is left out, and its neighbours are joined.
  TC_PBK_FIELD* head = nullptr;
  TC_PBK_FIELD** tail = &head;
  for (const TC_PBK_FIELD* node = list; node; node = node->pNext) {
    if (TC_PBK_FIELD* copy = cards::CardLibrary::Get().CopyNode(node)) {
      *tail = copy;
      tail = &copy->pNext;
    }
  }
  return head;
}

}  // namespace

StoreOutcome StoreImported(ContactStores& stores, TC_PBK_ENTRY& entry, int location, bool pcAndPhoneOnly) {
  entry.eLocation = static_cast<_MEC_LOCATION>(location);
  const _MEC_ERROR result = ContactStores::Add(entry);
  if (result == MEC_ERROR_COMM_FAILURE) return StoreOutcome::LinkLost;
  if (result != MEC_ERROR_SUCCESS) return StoreOutcome::Refused;
  // A contact kept out of the cache by this test is still in the store and counts as stored.
  const bool cached = !pcAndPhoneOnly || location == MEC_LOCATION_PC || location == MEC_LOCATION_PHONE;
  if (std::vector<ContactRef>* cache = cached ? stores.CacheOf(location) : nullptr) {
    // The cache keeps a copy that owns its fields: the import frees its
    // entry's list after each contact.
    cache->push_back(std::make_shared<const StoredContact>(StoredFromEntry(entry)));
  }
  return StoreOutcome::Stored;
}

// Since the last write decides, ids {4, 9} with 4 refused and 9 written give Stored. With no ids
// nothing is written and the outcome is Refused.
StoreOutcome ReplaceImported(ContactStores& stores, const TC_PBK_ENTRY& entry, int location,
                             const std::vector<uint32_t>& ids) {
  StoreOutcome outcome = StoreOutcome::Refused;
  for (uint32_t id : ids) {
    TC_PBK_ENTRY merged{};
    merged.eLocation = static_cast<_MEC_LOCATION>(location);
    merged.uContactId = id;
    // Each id gets a list of its own, because the merge below changes it and it is freed at the
    // end of the round, while `entry` is needed again for the next id.
    merged.pFieldList = CopyFieldList(entry.pFieldList);
    std::vector<ContactRef>* cache = stores.CacheOf(location);
    if (cache) {
      auto stored = std::find_if(cache->begin(), cache->end(), [&](const ContactRef& c) { return c->contactId == id; });
      // The kept fields come from the cached contact; if the id is not cached, only the imported
      // fields are written.
      if (stored != cache->end()) KeepWhatTheImportLacks(merged, **stored);
    }
    const _MEC_ERROR result = ContactStores::Write(id, merged);
    outcome = result == MEC_ERROR_SUCCESS         ? StoreOutcome::Stored
              : result == MEC_ERROR_COMM_FAILURE ? StoreOutcome::LinkLost
                                                 : StoreOutcome::Refused;
    if (outcome == StoreOutcome::Stored && cache) {
      for (ContactRef& cached : *cache)
        if (cached->contactId == id) cached = std::make_shared<const StoredContact>(StoredFromEntry(merged));
    }
    // Freed only after the cache has taken its copy, and before the break, so a lost link leaks
    // nothing.
    cards::CardLibrary::Get().FreeFields(merged.pFieldList);
    if (outcome == StoreOutcome::LinkLost) break;
  }
  return outcome;
}

// Only a contact's first name field counts, and a contact without one is absent. Contacts 3 and 8
// sharing one name text give one key with {3, 8}.
std::map<std::u16string, std::vector<uint32_t>> NamesOf(const std::vector<ContactRef>& contacts) {
  std::map<std::u16string, std::vector<uint32_t>> names;
  for (const ContactRef& contact : contacts)
    for (const ContactField& field : contact->fields)
      if (field.id == FIELD_ID_N) {
        names[field.text].push_back(contact->contactId);
        break;
      }
  return names;
}

std::map<std::u16string, std::vector<uint32_t>> NamesOfStore(ContactStores& stores, int location) {
  const std::vector<ContactRef>* cache = stores.CacheOf(location);
  return cache ? NamesOf(*cache) : std::map<std::u16string, std::vector<uint32_t>>{};
}

ImportCounts RowImport::Run(const char16_t* textKey, int location, int total, const NextImported& next,
                            bool pcAndPhoneOnly, bool progressBox, const SameNameRule* sameName) {
  ImportCounts counts;
  counts.total = total;
  HostBatchBox box(m_host, m_texts.GetString(textKey), location == MEC_LOCATION_PC ? kOpToPc : kOpToPhone);
  TC_PBK_ENTRY entry{};
  // Resetting the entry also nulls its list pointer, so a repeated call cannot free the same list
  // twice.
  auto clear = [&] {
    cards::CardLibrary::Get().FreeFields(entry.pFieldList);
    entry = TC_PBK_ENTRY{};
  };
  ContactStores& stores = m_host.Stores();
  toolkit::BatchCounts batch;
  try {
    batch = m_host.Batches().Run(progressBox ? &box : nullptr, total, [&](int) {
      // Clearing at the start of a step covers every way the previous step returned; the last
      // entry is freed after the run.
      clear();
      if (!next(entry)) return toolkit::BatchStep::End;
      // Stays null without a rule or when the user chose to add; a null here leads to storing a
      // new contact.
      const std::vector<uint32_t>* same = nullptr;
      if (sameName && sameName->choice != SameNameChoice::Add)
        same = sameName->FindContactsByName(sameName->nameOf ? sameName->nameOf(entry) : NameOf(entry));
      if (same && sameName->choice == SameNameChoice::LeaveOut) return toolkit::BatchStep::Skipped;
      const StoreOutcome outcome =
          same ? ReplaceImported(stores, entry, location, *same) : StoreImported(stores, entry, location, pcAndPhoneOnly);
      return outcome == StoreOutcome::LinkLost ? toolkit::BatchStep::LinkLost
             : outcome == StoreOutcome::Stored ? toolkit::BatchStep::Done
                                               : toolkit::BatchStep::Refused;
    });
  } catch (...) {
    // The box would stay open over the caller's message otherwise.
    clear();
    // The box counts as closed once its last step was reached, so it is not closed a second time.
    if (box.IsOpen()) box.Close();
    throw;
  }
  clear();
  counts.stored = batch.done;
  counts.refused = batch.refused;
  counts.leftOut = batch.skipped;
  counts.cancelled = batch.cancelled;
  counts.linkLost = batch.linkLost;
  // Contacts the store refused are not among the imported ones: the message
  // counts them apart, and those left out by the same-name question too.
  if (sameName) {
    // The total is the figure the caller passed, not the number handled. After a cancel the other
    // counts can add up to less: 4 stored, 1 refused and 1 left out of 10.
    m_host.Notice(toolkit::FormatCounts(m_texts.GetString(u"PB_MSG_ADDRESS_BOOK_IMPORT_RESULT_STR"),
                                        {counts.stored, counts.refused, counts.leftOut, counts.total}),
                  1, 0, 1);
  } else {
    m_host.Notice(toolkit::FormatCounts(m_texts.GetString(u"PB_MSG_IMPORT_RESULT_STR"),
                                        {counts.stored, counts.refused, counts.total}),
                  1, 0, 1);
  }
  if (counts.linkLost) m_host.ShowCurrentStore();
  return counts;
}

}  // namespace contacts
