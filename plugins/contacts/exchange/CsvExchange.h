#pragma once
// CsvExchange: the contacts CSV file (ContactsCsv.h) as the exchange writes
// and reads it, beside the model: the export of the selected contacts,
// written whole or told that it could not be, and the import into the
// store of the selected node through the row import, with the same-name
// question asked once. It asks the window only through ExchangeHost.
#include <vector>

#include "platform/core/cstring.h"
#include "plugins/contacts/exchange/ExchangeHost.h"
#include "plugins/contacts/exchange/RowImport.h"
#include "ui/toolkit/ResManager.h"

namespace contacts {

class CsvExchange {
 public:
  CsvExchange(ExchangeHost& host, RowImport& rows) : m_host(host), m_rows(rows) {}

  // `contacts` into the file `path`; false, after telling, when the file
  // cannot be written.
  bool Export(const CString& path, const std::vector<ContactRef>& contacts);
  // The file `path` into the store of the selected node (the PC or the
  // phone); false when the file cannot be read.
  bool Import(const CString& path);

 private:
  CString GetString(const char16_t* key) const { return m_texts.GetString(key); }

  ExchangeHost& m_host;
  RowImport& m_rows;
  CResManager m_texts;
};

}  // namespace contacts
