#pragma once
// VcardBackup: the contacts' vCard backup as a class of its own beside the
// model: every contact of the four stores as one vCard file in a folder,
// and the restore of a folder's vCard files into the PC store, with the
// progress box and the counts told. It asks the window only through
// ExchangeHost.
#include <string>

#include "platform/core/cstring.h"
#include "plugins/contacts/ContactsDevice.h"
#include "plugins/contacts/exchange/ExchangeHost.h"
#include "ui/toolkit/ResManager.h"

namespace contacts {

class VcardBackup {
 public:
  explicit VcardBackup(ExchangeHost& host) : m_host(host) {}

  // Writes one vCard file per contact of the four caches (reserved ones
  // left out) into `folder`, then tells how it went.
  void BackupToVcardFolder(const CString& folder);
  // True when the contact's file (`folder` + its name) was written.
  bool BackupContactToVcard(const StoredContact& contact, const CString& folder);
  // 0 when the file was written whole, 1 when it could not be (nothing of
  // it is left then).
  int WriteVcardFile(const StoredContact& contact, const std::string& path);
  // Reads every vCard file of `folder` into new contacts of the PC store.
  void RestoreFromVcardFolder(const CString& folder);
  // One file into one new contact of the PC store of `stores`; false when
  // the file is no vCard, holds nothing to restore or the store refused it.
  static bool RestoreVcardFile(ContactStores& stores, const CString& path);

 private:
  CString GetString(const char16_t* key) const { return m_texts.GetString(key); }

  ExchangeHost& m_host;
  CResManager m_texts;
};

}  // namespace contacts
