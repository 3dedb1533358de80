#pragma once
// AddressBookExchange: the exchange with the desktop address book, beside
// the model: the export of the selected contacts by the field mapping, the
// import of every card of the book into the store shown through the row
// import (a name already shown replaced, added or left out as the user
// chose), and the reading of the book's entries. It asks the window only
// through ExchangeHost.
#include <memory>
#include <vector>

#include "plugins/contacts/exchange/AddressBookSession.h"
#include "plugins/contacts/exchange/ContactImport.h"
#include "plugins/contacts/exchange/ExchangeHost.h"
#include "plugins/contacts/exchange/RowImport.h"
#include "ui/toolkit/ResManager.h"

namespace contacts {

class AddressBookExchange {
 public:
  AddressBookExchange(ExchangeHost& host, RowImport& rows) : m_host(host), m_rows(rows) {}

  // A session with the desktop's address book (the folder of the settings,
  // else the desktop's own, else, with `mayAsk`, the one the user picks);
  // null when there is none.
  std::unique_ptr<AddressBookSession> Open(bool mayAsk = true);
  // The selected contacts into the book, by the mapping the settings hold;
  // the hint tells how many reached it.
  void Export();
  // Every card of the book into the store shown; a name the list shows is
  // handled by `choice`. The store is shown anew at the end.
  void Import(SameNameChoice choice);
  // The display name, e-mail address, nickname and address type of every
  // entry, in the book's order; empty when there is no address book.
  std::vector<AddressBookEntry> ReadEntries();

 private:
  CString GetString(const char16_t* key) const { return m_texts.GetString(key); }

  ExchangeHost& m_host;
  RowImport& m_rows;
  CResManager m_texts;
};

}  // namespace contacts
