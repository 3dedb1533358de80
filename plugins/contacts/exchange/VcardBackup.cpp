#include "plugins/contacts/exchange/VcardBackup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/filewrite.h"
#include "platform/core/utf.h"
#include "ui/cards/CardLibrary.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/exchange/RowImport.h"
#include "plugins/contacts/exchange/VcardFolder.h"
#include "ui/toolkit/CountLabel.h"

namespace fs = std::filesystem;

namespace contacts {

namespace {

// The progress box's operation: copying on the PC.
constexpr int kOpToPc = 3;

std::string Utf8Of(const CString& text) { return velmar::Utf16ToUtf8(text.GetString()); }

}  // namespace

// ---------------------------------------------------------------- backup

void VcardBackup::BackupToVcardFolder(const CString& folder) {
  int written = 0, failed = 0;
  // The caches as they stand, PC first; a later contact of one store and id
  // replaces the file of an earlier one.
  for (int store = kStorePc; store < kStoreCount; ++store) {
    for (const ContactRef& contact : m_host.Stores().Cache(store)) {
      if (contact->mode == 5) continue;
      ++(BackupContactToVcard(*contact, folder) ? written : failed);
    }
  }
  // A file that could not be written is not passed over in silence.
  const CString told = failed == 0 ? GetString(u"PB_LAB_EXPORT_SUCCESS")
                                   : toolkit::FormatCounts(GetString(u"PB_MSG_VCARD_BACKUP_RESULT_STR"),
                                                           {written, failed, written + failed});
  m_host.Notice(told, 1, 0, 1);
}

bool VcardBackup::BackupContactToVcard(const StoredContact& contact, const CString& folder) {
  const std::string name = VcardBackupName(contact.location, contact.contactId);
  if (name.empty()) return false;
  return WriteVcardFile(contact, (fs::path(Utf8Of(folder)) / name).string()) == 0;
}

int VcardBackup::WriteVcardFile(const StoredContact& contact, const std::string& path) {
  // Written under a temporary name and renamed: a file of an earlier backup
  // is replaced whole or stays as it was. A new file is the owner's alone,
  // as every backup of private data.
  return velmar::ReplaceFileContents(path, VcardBackupText(contact), 0600) ? 0 : 1;
}

// ---------------------------------------------------------------- restore

void VcardBackup::RestoreFromVcardFolder(const CString& folder) {
  // The folder's vCard files in name order, so a backup comes back in the
  // order of its stores and ids.
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(fs::path(Utf8Of(folder)), error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && IsVcardFileName(it->path().filename().string())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  const int total = static_cast<int>(files.size());
  HostBatchBox box(m_host, GetString(u"PB_MSG_RecoverPhoneBook"), kOpToPc);
  ContactStores& stores = m_host.Stores();
  // A cancel stops before the next file.
  const int restored = m_host.Batches().Run(total > 1 ? &box : nullptr, total, [&](int i) {
    return RestoreVcardFile(stores, CString(velmar::Utf8ToUtf16(files[i].string()).c_str())) ? toolkit::BatchStep::Done
                                                                                           : toolkit::BatchStep::Refused;
  }).done;
  if (restored) m_host.ShowChangedStores();
  // Files that were no vCard, held nothing or were refused count among the
  // ones not restored, as do those a cancel left unread.
  m_host.Notice(toolkit::FormatCounts(GetString(u"PB_MSG_VCARD_RESTORE_RESULT_STR"), {restored, total - restored, total}), 1,
         0, 1);
}

bool VcardBackup::RestoreVcardFile(ContactStores& stores, const CString& path) {
  TC_PBK_ENTRY entry{};
  cards::CardLibrary& cards = cards::CardLibrary::Get();
  bool stored = false;
  // A card without a field would be an empty row: it is not stored.
  if (cards.DecodeFile(Utf8Of(path).c_str(), entry) == 0 && entry.pFieldList) {
    // A backup of an earlier version keeps its addresses in the suite's order.
    std::ifstream file(fs::path(Utf8Of(path)), std::ios::binary);
    std::string head(64 * 1024, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    if (IsEarlierBackup(head)) TakeEarlierAddressOrder(entry);
    stored = StoreImported(stores, entry, MEC_LOCATION_PC, false) == StoreOutcome::Stored;
  }
  cards.FreeFields(entry.pFieldList);
  return stored;
}

}  // namespace contacts
