#pragma once
// ContactsDevice: the device layer as the contacts window asks it, in value
// types. The suite's adapter (ContactsDevice.cpp) binds the facade the main
// program loaded (by name and ordinal, so the same device object), walks its
// first/next lists and copies each record out; tests put a device of their
// own in its place with SetDevice.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/types/ContactEntry.h"
#include "device/types/FieldSizes.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

namespace contacts {

// One field of a contact: its field id (0 for a name without one), its
// property name and its display text as the card formats decode it.
struct ContactField {
  uint32_t id = 0;
  std::string name;
  std::u16string text;
  // A copy of the field node as the device layer gave it (null for a field
  // made without one), so that a contact written back keeps what no window
  // shows of it.
  std::shared_ptr<const TC_PBK_FIELD> node;
};

// A contact as the window keeps it: a copy that owns its fields, so a later
// load of the same store, which frees the device layer's lists, leaves it whole.
struct StoredContact {
  int location = 0;
  uint32_t contactId = 0;
  int mode = 0;  // 5: a contact the window never deletes, copies or cuts
  std::vector<ContactField> fields;
};

// What a store keeps of a contact's fields, as the device layer reports it
// for the store: per field kind the most characters a field holds there (0:
// no limit), and the kinds it keeps no field of at all (a SIM card keeps no
// address, for one). The device layer cuts and drops by these when it
// writes a contact there.
struct FieldLimits {
  std::array<uint16_t, MEC_FIELD_KIND_COUNT> lengths{};
  std::array<bool, MEC_FIELD_KIND_COUNT> keepsNone{};
};

class ContactsDevice {
 public:
  // Called on the loading thread once per record read: location, index from
  // 0, total. False stops the load.
  using Progress = std::function<bool(int location, int index, int total)>;

  virtual ~ContactsDevice() = default;
  // Loads the groups of `location` into the device layer.
  virtual _MEC_ERROR LoadGroup(_MEC_LOCATION location) = 0;
  // Loads the contacts of `location` into the device layer's list and fills
  // the SIM description; `progress` hears of each record.
  virtual _MEC_ERROR LoadContacts(_MEC_LOCATION location, _MEC_SIM_TYPE& sim, const Progress& progress) = 0;
  // The device layer's list of `location`, in its order, read up to the
  // first answer that is not a record.
  virtual std::vector<StoredContact> ReadContacts(_MEC_LOCATION location) = 0;
  // The groups the device layer holds for `location`, in its order (read
  // up to the first answer that is not a record).
  virtual std::vector<_MEC_GROUP> ReadGroups(_MEC_LOCATION location) = 0;
  // What MEC_GetContactCount answers; 0 without the device layer.
  virtual int GetContactCount(_MEC_LOCATION location) = 0;
  // The contact capacity the phone's field sizes give `location` (0: none
  // reported, or they cannot be read).
  virtual uint32_t ContactCapacity(_MEC_LOCATION location) = 0;
  // What the store at `location` keeps of a contact's fields; when the
  // device layer cannot tell, every kind but the name counts as kept by none.
  virtual FieldLimits ContactFieldLimits(_MEC_LOCATION location) = 0;
  // Stores `entry` at its location (MEC_NewContact); the entry may carry
  // the new contact id afterwards.
  virtual _MEC_ERROR NewContact(TC_PBK_ENTRY& entry) = 0;
  // Writes `entry` over the contact `contactId` of the entry's location
  // (MEC_SetContact).
  virtual _MEC_ERROR SetContact(uint32_t contactId, TC_PBK_ENTRY& entry) = 0;
  // Deletes one contact of `location` (MEC_DeleteContact).
  virtual _MEC_ERROR DeleteContact(uint32_t contactId, int location) = 0;
};

// The window's copy of an entry: every field with a value, decoded, each
// keeping a copy of its node.
StoredContact StoredFromEntry(const TC_PBK_ENTRY& entry);
// A new field list holding copies of the nodes of `contact`'s fields that
// have one (for which `keep` answers true), in field order; to be freed with
// the card formats' free. Null when none is kept.
TC_PBK_FIELD* CopyNodes(const StoredContact& contact, const std::function<bool(const ContactField&)>& keep);

// The device the window uses: the one set for tests, else the facade.
ContactsDevice& Device();
// Puts `device` in the facade's place (null: the facade again); the caller
// keeps it alive while set.
void SetDevice(ContactsDevice* device);

}  // namespace contacts
