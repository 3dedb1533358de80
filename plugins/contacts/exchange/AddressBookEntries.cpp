// The command that reads the entries of the desktop address book: four
// properties of every entry, nothing stored and nothing shown. An address
// book that is not set up (no folder in the settings, none of the desktop's
// own) or that cannot be read ends the command without a word, and every
// object of the session is released on every path.
#include <memory>
#include <vector>

#include "platform/core/utf.h"
#include "plugins/contacts/exchange/AddressBookExchange.h"

using namespace contacts;

std::vector<AddressBookEntry> AddressBookExchange::ReadEntries() {
  std::vector<AddressBookEntry> entries;
  try {
    std::unique_ptr<AddressBookSession> session = Open(false);
    std::unique_ptr<BookFolder> folder = session ? session->DefaultContactsFolder() : nullptr;
    if (!folder) return entries;
    std::unique_ptr<BookItems> items = folder->Items();
    for (std::unique_ptr<BookItem> item = items->GetFirst(); item; item = items->GetNext()) {
      const ContactItem* contact = item->AsContact();
      if (!contact) continue;
      auto text = [&](BookProperty p) { return velmar::Utf8ToUtf16(contact->Text(p)); };
      entries.push_back({text(BookProperty::FullName), text(BookProperty::Email1Address),
                         text(BookProperty::Nickname), text(BookProperty::Email1AddressType)});
    }
  } catch (const AddressBookError&) {
    // What was read stays read; the command tells nothing.
  }
  return entries;
}
