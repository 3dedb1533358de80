#pragma once
// ContactStores: the four stores of the contacts window as its model keeps
// them (the PC, the phone, the SIM and the second SIM): a cache per store
// of StoredContact values read from the device adapter, and the writes the
// window asks for (a new contact, one written over a stored one, a delete),
// handed to the adapter with the cache kept in step. The window asks it and
// renders what it answers; only the model and the load job reach the
// adapter.
#include <cstdint>
#include <vector>

#include "device/types/ContactEntry.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "plugins/contacts/ContactsModel.h"

namespace contacts {

// The store nodes, in the order the tree shows them.
enum Store { kStorePc, kStorePhone, kStoreSim, kStoreSim2, kStoreCount };
int LocationOfStore(int store);
// The store of a location; -1 for none of the four.
int StoreOfLocation(int location);

class ContactStores {
 public:
  // The cache of a store, as last read or written.
  const std::vector<ContactRef>& Cache(int store) const { return m_caches[store]; }
  // The cache of the store at `location`; null for an unknown location.
  std::vector<ContactRef>* CacheOf(int location);
  // Empties the cache of `location` and reads the device layer's list of it.
  void Reload(int location);

  // The groups the device layer holds for `location`.
  std::vector<_MEC_GROUP> Groups(int location) const;
  // What the device layer counts at `location`.
  int Count(int location) const;
  // The contact capacity of `location` (0: none reported).
  uint32_t Capacity(int location) const;
  // What the store at `location` keeps of a contact's fields.
  FieldLimits Limits(int location) const;
  // Whether the store at `location` can take no more.
  bool Full(int location) const;

  // The writes, which need no cache (the contact editor's, which also
  // serves without the window). Add stores `entry` at its location (the
  // entry may carry the new id then); Write writes it over the contact
  // `contactId` of the entry's location; Delete deletes one contact.
  static _MEC_ERROR Add(TC_PBK_ENTRY& entry);
  static _MEC_ERROR Write(uint32_t contactId, TC_PBK_ENTRY& entry);
  static _MEC_ERROR Delete(uint32_t contactId, int location);
  // Delete, and once the contact is off its store it leaves the cache too.
  _MEC_ERROR Remove(uint32_t contactId, int location);
  // The contact a Delete took off its store leaves the cache (a batch's
  // deletes, made off the window's thread, reach the caches on it).
  void Forget(uint32_t contactId, int location);
  // Empties one side as its caches list it: 0 or 1 the phone and the SIM
  // cards (the phone's reserved contacts stay on the phone and leave only
  // the cache), 2 the PC. False when a delete failed: the rest stays, and
  // no further store of the side is touched. `deleted` (may be null) gets
  // each contact deleted.
  bool EmptySide(int side, std::vector<ContactRef>* deleted);

 private:
  std::vector<ContactRef> m_caches[kStoreCount];
};

}  // namespace contacts
