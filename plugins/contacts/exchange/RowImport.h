#pragma once
// RowImport: the row-by-row import of the contacts exchange (the CSV file,
// the notes bridge, the desktop address book) beside the model: the
// progress box, one contact at a time from a NextImported source into the
// stores (a refused one counted apart, a lost link ending the whole import,
// a cancel asked between contacts), the same-name rule, and the result
// message. The loop is the toolkit's BatchRun, its records on the host's
// batch job (read from the source and stored off the window's thread); the
// boxes and the store shown are the host's, on the window's thread.
//
// Beside it, how an imported contact reaches the model's stores: stored
// (its copy joins the cache of its location) or written over the stored
// contacts of its name.
#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "device/types/ContactEntry.h"
#include "plugins/contacts/ContactStores.h"
#include "plugins/contacts/exchange/ContactImport.h"
#include "plugins/contacts/exchange/ExchangeHost.h"
#include "ui/toolkit/BatchRun.h"
#include "ui/toolkit/ResManager.h"

namespace contacts {

// Hands `entry` to the stores at `location`; a stored contact's copy, which
// owns its fields, joins the cache of its location (with `pcAndPhoneOnly`
// only the PC's and the phone's cache take one).
StoreOutcome StoreImported(ContactStores& stores, TC_PBK_ENTRY& entry, int location, bool pcAndPhoneOnly);
// Writes `entry` over each stored contact of `ids` at `location`, each
// keeping what the entry does not carry of it (KeepWhatTheImportLacks); the
// cache follows. The outcome of the last write (a lost link ends it).
StoreOutcome ReplaceImported(ContactStores& stores, const TC_PBK_ENTRY& entry, int location,
                             const std::vector<uint32_t>& ids);
// The name texts of `contacts`, each with its contacts' ids in their order.
std::map<std::u16string, std::vector<uint32_t>> NamesOf(const std::vector<ContactRef>& contacts);
// The names of the store at `location` as its cache holds them.
std::map<std::u16string, std::vector<uint32_t>> NamesOfStore(ContactStores& stores, int location);

// The batch's box on the host's boxes. It remembers whether it is open, so
// an import a source ends by throwing closes it.
class HostBatchBox final : public toolkit::IBatchBox {
 public:
  HostBatchBox(ExchangeHost& host, CString text, int operation) : m_host(host), m_text(std::move(text)), m_operation(operation) {}
  void Open(int total) override {
    m_total = total;
    m_open = true;
    m_host.Notice(m_text, 8, m_operation, total);
  }
  void Step(int done) override {
    m_host.ProgressStep(done);
    if (done >= m_total) m_open = false;
  }
  bool Cancelled() override { return m_host.ProgressCancelled() != 0; }
  void Close() override {
    m_open = false;
    m_host.ProgressClose();
  }
  bool IsOpen() const { return m_open; }

 private:
  ExchangeHost& m_host;
  CString m_text;
  int m_operation;
  int m_total = 0;
  bool m_open = false;
};

class RowImport {
 public:
  explicit RowImport(ExchangeHost& host) : m_host(host) {}

  // The progress box (text of `textKey`), one contact at a time from `next`
  // until it answers false, `total` are handled, the box is cancelled or the
  // link is lost, then the result message; a lost link shows the current
  // store again. Without `progressBox` no box is shown (and none can be
  // cancelled). With `sameName` a contact whose name the store held is
  // replaced, added or left out as the user chose, and the message counts
  // those left out. A source that throws ends the import with the box
  // closed and no message; the exception goes on to the caller.
  ImportCounts Run(const char16_t* textKey, int location, int total, const NextImported& next, bool pcAndPhoneOnly,
                   bool progressBox = true, const SameNameRule* sameName = nullptr);

 private:
  ExchangeHost& m_host;
  CResManager m_texts;
};

}  // namespace contacts
