/*
 * Keeps one contact list per store in step with the device and translates between store indexes
 * and device locations. Reload fills a list from the adapter; counts, capacities and limits are
 * asked of the device on each call. Add, Write and Delete touch no list, so a batch can run them
 * on its own thread and call Forget for what went once it is over, while Remove does both steps at
 * once.
 */
#include "plugins/contacts/ContactStores.h"

#include <memory>
#include <utility>

#include "plugins/contacts/ContactsDevice.h"

namespace contacts {

namespace {

_MEC_LOCATION Where(int location) { return static_cast<_MEC_LOCATION>(location); }

}  // namespace

// The table follows the order of the Store enum, and `store` must lie in 0 to kStoreCount - 1, as
// nothing checks it here.
int LocationOfStore(int store) {
  static const int kLocations[kStoreCount] = {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2};
  return kLocations[store];
}

int StoreOfLocation(int location) {
  switch (location) {
    case MEC_LOCATION_PC: return kStorePc;
    case MEC_LOCATION_PHONE: return kStorePhone;
    case MEC_LOCATION_SIM: return kStoreSim;
    case MEC_LOCATION_SIM2: return kStoreSim2;
    default: return -1;
  }
}

std::vector<ContactRef>* ContactStores::CacheOf(int location) {
  const int store = StoreOfLocation(location);
  return store < 0 ? nullptr : &m_caches[store];
}

void ContactStores::Reload(int location) {
  std::vector<StoredContact> read = Device().ReadContacts(Where(location));
  std::vector<ContactRef>* cache = CacheOf(location);
  if (!cache) return;
  // Contacts already handed out as ContactRef outlive this, since each holder shares ownership.
  cache->clear();
  cache->reserve(read.size());
  for (StoredContact& c : read) cache->push_back(std::make_shared<const StoredContact>(std::move(c)));
}

std::vector<_MEC_GROUP> ContactStores::Groups(int location) const { return Device().ReadGroups(Where(location)); }

int ContactStores::Count(int location) const { return Device().GetContactCount(Where(location)); }

uint32_t ContactStores::Capacity(int location) const { return Device().ContactCapacity(Where(location)); }

FieldLimits ContactStores::Limits(int location) const { return Device().ContactFieldLimits(Where(location)); }

bool ContactStores::Full(int location) const { return IsFull(Count(location), Capacity(location)); }

_MEC_ERROR ContactStores::Add(TC_PBK_ENTRY& entry) { return Device().NewContact(entry); }

_MEC_ERROR ContactStores::Write(uint32_t contactId, TC_PBK_ENTRY& entry) { return Device().SetContact(contactId, entry); }

_MEC_ERROR ContactStores::Delete(uint32_t contactId, int location) { return Device().DeleteContact(contactId, location); }

_MEC_ERROR ContactStores::Remove(uint32_t contactId, int location) {
  const _MEC_ERROR result = Delete(contactId, location);
  if (result == MEC_ERROR_SUCCESS) Forget(contactId, location);
  return result;
}

void ContactStores::Forget(uint32_t contactId, int location) {
  if (std::vector<ContactRef>* cache = CacheOf(location))
    std::erase_if(*cache, [&](const ContactRef& c) { return c && c->contactId == contactId; });
}

// A side other than 0, 1 or 2 gives no walks and answers true with nothing deleted.
bool ContactStores::EmptySide(int side, std::vector<ContactRef>* deleted) {
  struct Walk {
    int location;
    bool keepReserved;
  };
  std::vector<Walk> walks;
  if (side == 0 || side == 1) walks = {{MEC_LOCATION_PHONE, true}, {MEC_LOCATION_SIM, false}, {MEC_LOCATION_SIM2, false}};
  else if (side == 2) walks = {{MEC_LOCATION_PC, false}};
  for (const Walk& walk : walks) {
    std::vector<ContactRef>& cache = *CacheOf(walk.location);
    // Each contact leaves the cache only once it is off its store, so a
    // failure leaves the cache telling what the store still holds.
    while (!cache.empty()) {
      // A copy of the reference, since Remove erases the cache's own one and the contact is still
      // needed for `deleted`.
      const ContactRef contact = cache.front();
      if (walk.keepReserved && contact->mode == 5) {
        // The loop always takes the front, so a reserved contact left here would come up again
        // without end.
        cache.erase(cache.begin());
        continue;
      }
      if (Remove(contact->contactId, walk.location) != MEC_ERROR_SUCCESS) return false;
      if (deleted) deleted->push_back(contact);
    }
  }
  return true;
}

}  // namespace contacts
