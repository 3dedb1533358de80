#pragma once
// ExchangeHost: what a format of the contacts exchange asks of the window it
// serves (its boxes, the stores as its model keeps them, storing an
// imported contact, the stores shown again, the folder the user chooses);
// the window implements it, so a format's class never includes the window.
#include "device/types/ContactEntry.h"
#include "platform/core/cstring.h"
#include "plugins/contacts/ContactStores.h"
#include "plugins/contacts/exchange/ContactImport.h"

namespace contacts {

class ExchangeHost {
 public:
  // The boxes: `style` 1 OK, 2 OK and Cancel, 8 the progress box of `total`
  // steps.
  virtual int Notice(const CString& text, int style, int operation, int total) = 0;
  virtual void ProgressStep(int step) = 0;
  virtual void ProgressClose() = 0;
  virtual int ProgressCancelled() = 0;
  // The stores' caches as the model keeps them.
  virtual const ContactStores& Stores() const = 0;
  // Hands `entry` to the store at `location`; a stored contact's copy joins
  // the cache (with `pcAndPhoneOnly` only the PC's and the phone's).
  virtual StoreOutcome StoreImportedContact(TC_PBK_ENTRY& entry, int location, bool pcAndPhoneOnly) = 0;
  // The store and counts shown drawn anew after contacts came in.
  virtual void ShowChangedStores() = 0;

 protected:
  ~ExchangeHost() = default;
};

}  // namespace contacts
