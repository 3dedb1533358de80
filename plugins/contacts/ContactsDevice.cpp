/*
 * Turns the device layer's records into values that own their data, and those values back into
 * field nodes for writing. Each facade call names the answer to give when it cannot be made,
 * mostly MEC_ERROR_NOT_STARTED. ReadContacts passes each record to StoredFromEntry, which decodes
 * the fields and copies their nodes; CopyNodes later copies those nodes again into a fresh list
 * for a new entry. Callers reach the adapter through Device().
 */
#include "plugins/contacts/ContactsDevice.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "device/services/facade/DeviceFacade.h"
#include "device/types/CardFormats.h"
#include "device/types/ContactEntry.h"
#include "device/types/FieldSizes.h"
#include "ui/cards/CardLibrary.h"
#include "ui/toolkit/DeviceSlot.h"

namespace contacts {

namespace {

// A field node counts when its value's first word is not zero.
bool HasValue(const TC_PBK_FIELD& node) {
  if (!node.pValue || !node.pValue->pData) return false;
  uint32_t first = 0;
  // A composite value counts whatever its data holds; the word test below is for plain values
  // alone.
  if (node.bComposite) return true;
  // Copies at most four bytes, and fewer for a short value: length 0 copies one byte, length 1
  // two. Bytes not copied stay zero in `first`, so an empty text, whose one byte is its
  // terminator, does not count.
  std::memcpy(&first, node.pValue->pData, std::min<size_t>(sizeof(first), node.pValue->nLength + 1u));
  return first != 0;
}

// The facade as the main program has loaded it. A facade that is missing
// (or lacks an ordinal) answers as a device layer that was never started.
class FacadeDevice final : public ContactsDevice {
  using O = DeviceFacadeOrdinal;

 public:
  std::vector<_MEC_GROUP> ReadGroups(_MEC_LOCATION location) override {
    std::vector<_MEC_GROUP> groups;
    _MEC_GROUP group{};
    group.eLocation = location;
    facade::Walk<O::MEC_GetFirstGroup, O::MEC_GetNextGroup>(facade_, group, [&](auto&) {
      groups.push_back(group);
      // The same record is used for the next read, so it is zeroed to carry nothing over, and its
      // location is set again because zeroing clears it.
      group = _MEC_GROUP{};
      group.eLocation = location;
    });
    return groups;
  }

  _MEC_ERROR LoadGroup(_MEC_LOCATION location) override {
    return facade_.Call<O::MEC_LoadGroup>(MEC_ERROR_NOT_STARTED, location);
  }

  _MEC_ERROR LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE& sim, const Progress& progress) override {
    return facade::LoadWithProgress<O::MEC_SetCallBackPBDownLoading, O::MEC_LoadContacts>(facade_, progress, location,
                                                                                          &sim);
  }

  std::vector<StoredContact> ReadContacts(_MEC_LOCATION location) override {
    std::vector<StoredContact> read;
    TC_PBK_ENTRY entry{};
    entry.eLocation = location;
    facade::Walk<O::MEC_GetFirstContact, O::MEC_GetNextContact>(facade_, entry, [&](auto&) {
      read.push_back(StoredFromEntry(entry));
      // Only the pointer to the field list is dropped here; the nodes are not freed, and
      // StoredFromEntry has already copied what is kept.
      entry = TC_PBK_ENTRY{};
      entry.eLocation = location;
    });
    return read;
  }

  _MEC_ERROR NewContact(TC_PBK_ENTRY& entry) override {
    return facade_.Call<O::MEC_NewContact>(MEC_ERROR_NOT_STARTED, &entry);
  }

  _MEC_ERROR SetContact(uint32_t contactId, TC_PBK_ENTRY& entry) override {
    return facade_.Call<O::MEC_SetContact>(MEC_ERROR_NOT_STARTED, contactId, &entry);
  }

  _MEC_ERROR DeleteContact(uint32_t contactId, int location) override {
    return facade_.Call<O::MEC_DeleteContact>(MEC_ERROR_NOT_STARTED, contactId, static_cast<_MEC_LOCATION>(location));
  }

  int GetContactCount(_MEC_LOCATION location) override {
    return facade_.Call<O::MEC_GetContactCount>(0, location);
  }

  uint32_t ContactCapacity(_MEC_LOCATION location) override {
    auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
    sizes->uSize = sizeof(_MEC_FIELD_SIZES);
    sizes->eLocation = location;
    // The result is not looked at: the record starts zeroed, so a call that fills nothing in
    // leaves a capacity of 0.
    facade_.Call<O::MEC_GetFieldSizes>(MEC_ERROR_NOT_STARTED, sizes.get());
    return sizes->uContactCapacity;
  }

  FieldLimits ContactFieldLimits(_MEC_LOCATION location) override {
    auto sizes = std::make_unique<_MEC_FIELD_SIZES>();
    sizes->uSize = sizeof(_MEC_FIELD_SIZES);
    sizes->eLocation = location;
    const bool read =
        facade_.Call<O::MEC_GetFieldSizes>(MEC_ERROR_NOT_STARTED, sizes.get()) == MEC_ERROR_SUCCESS;
    FieldLimits limits;
    for (int kind = 0; kind < MEC_FIELD_KIND_COUNT; ++kind) {
      // When the sizes cannot be read, every length is 0, which means no limit, and every kind but
      // the name is marked as not kept. The name then passes uncut.
      limits.lengths[kind] = read ? sizes->uFieldLength[kind] : 0;
      // The name is never dropped, only cut.
      limits.keepsNone[kind] = kind != MEC_FIELD_KIND_NAME && (!read || FieldKindMask(*sizes, kind) == 0);
    }
    return limits;
  }

 private:
  facade::Binder facade_;
};

toolkit::DeviceSlot<ContactsDevice, FacadeDevice> g_device;

}  // namespace

StoredContact StoredFromEntry(const TC_PBK_ENTRY& entry) {
  StoredContact contact;
  contact.location = entry.eLocation;
  contact.contactId = entry.uContactId;
  contact.mode = entry.nModeId;
  cards::CardLibrary& cards = cards::CardLibrary::Get();
  for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext) {
    if (!HasValue(*node)) continue;
    ContactField field;
    // A std::string cannot be built from a null pointer, so a node without a name gets an empty
    // one.
    field.name = node->pszName ? node->pszName : "";
    field.id = cards.FieldId(node->pszName);
    field.text = cards.Text(field.id, node);
    // If the copy fails, the field still keeps its text for display, but CopyNodes will leave it
    // out of a written entry.
    if (TC_PBK_FIELD* copy = cards.CopyNode(node)) {
      // The node came from the card library and must go back through its FreeFields, not delete.
      // Copies of a StoredContact share the node, and the last one to go frees it.
      field.node = std::shared_ptr<const TC_PBK_FIELD>(copy, [](const TC_PBK_FIELD* n) {
        cards::CardLibrary::Get().FreeFields(const_cast<TC_PBK_FIELD*>(n));
      });
    }
    contact.fields.push_back(std::move(field));
  }
  return contact;
}

TC_PBK_FIELD* CopyNodes(const StoredContact& contact, const std::function<bool(const ContactField&)>& keep) {
  TC_PBK_FIELD* head = nullptr;
  // `tail` points at the link to fill next, first `head` and then the last copy's pNext, so order
  // is kept without a special case for the first node. With fields A, B and C where B has no node,
  // the list is A, C.
  TC_PBK_FIELD** tail = &head;
  for (const ContactField& field : contact.fields) {
    // An empty `keep` takes every field that has a node.
    if (!field.node || (keep && !keep(field))) continue;
    TC_PBK_FIELD* copy = cards::CardLibrary::Get().CopyNode(field.node.get());
    if (!copy) continue;
    *tail = copy;
    // Nothing here ends the list, so it relies on CopyNode giving a node whose pNext is null.
    tail = &copy->pNext;
  }
  return head;
}

// ContactStores asks for this anew on each call and holds no reference, so a device set with
// SetDevice serves from the next call on.
ContactsDevice& Device() { return g_device.Get(); }

void SetDevice(ContactsDevice* device) { g_device.Set(device); }

}  // namespace contacts
