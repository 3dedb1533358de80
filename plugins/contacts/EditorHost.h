#pragma once
// EditorHost: what a contact editor asks of the contacts window that opened
// it: the link, the store it shows, the name order, what each SIM card
// takes, the stores' room and contacts, the store shown drawn again, and the
// window a saved contact is handed to. The window implements it, so the
// editor never reads the window itself. An editor without a host (its window
// gone) saves into the stores alone, as with the link down and the PC shown.
#include <vector>

#include "platform/window/mfc.h"
#include "plugins/contacts/ContactsModel.h"

class CUIPBMyNew;

namespace contacts {

class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // The window the modal editors open over.
  virtual CWnd* EditorParent() = 0;
  virtual bool EditorLinkUp() const = 0;
  // The store the window shows, which a new contact goes to first.
  virtual int EditorShownLocation() const = 0;
  // The name order of the settings: the given name before the family name.
  virtual bool EditorGivenNameFirst() const = 0;
  // What the last load's SIM descriptions said of a card (MEC_LOCATION_SIM
  // or MEC_LOCATION_SIM2): it takes an e-mail address.
  virtual bool EditorSimTakesEmail(int location) const = 0;
  // Whether the store at `location` has no room for another contact.
  virtual bool EditorStoreFull(int location) = 0;
  // The contacts the window keeps of the store at `location` (empty for an
  // unknown one).
  virtual std::vector<ContactRef> EditorStoreContacts(int location) = 0;
  // Contacts of the store at `location` went: read it again and show it.
  virtual void EditorStoreChanged(int location) = 0;
  // The window a saved entry is posted to (null: none takes it).
  virtual HWND EditorSavedEntryWindow() = 0;
  // An editor opens and goes: the host lets each one still open know when
  // it goes first (DetachHost).
  virtual void EditorOpened(CUIPBMyNew* editor) = 0;
  virtual void EditorClosed(CUIPBMyNew* editor) = 0;
};

}  // namespace contacts
