#pragma once
// The vCard backup folder: one vCard 2.1 file per contact, named after the
// contact's store and id ("02_17.vcf" is the PC contact 17), which any vCard
// program reads and the folder restore reads back into the PC store.
#include <cstdint>
#include <string>
#include <string_view>

#include "device/types/ContactEntry.h"
#include "plugins/contacts/ContactsDevice.h"

namespace contacts {

// The file name of a contact in the backup folder: the store's two-digit
// code ("02" PC, "01" phone, "00" SIM, "03" second SIM), "_", the contact id
// and ".vcf"; empty for a location without a code.
std::string VcardBackupName(int location, uint32_t contactId);

// The backup's vCard 2.1 text of one contact (CR LF line ends): its UID (the
// file name without ".vcf", as address book programs need one), a line per
// field that has a vCard value (names, birthday, numbers, addresses,
// e-mail, organisation, web and IM addresses, note, nickname), in the
// contact's field order, each marked CHARSET=UTF-8; an address in the vCard
// standard's order, which a line of its own names. A value holding a line
// break or another control character, or one too long for a reader's line,
// is written quoted-printable with soft line breaks; a ";" inside a name,
// organisation or address part is written "\;" so that it does not split
// the value.
std::string VcardBackupText(const StoredContact& contact);

// Backups of earlier versions wrote an address in the suite's own order
// (country first, label last); this backup writes the vCard standard's and
// says so in a line of its own. True for the text of an earlier backup
// (its UID is a backup file's name, and that line is missing).
bool IsEarlierBackup(std::string_view text);
// The addresses of a contact read from an earlier backup, whose parts the
// reader took for the vCard order, put back in their own places.
void TakeEarlierAddressOrder(TC_PBK_ENTRY& entry);

// True for a file name the folder restore reads: ".vcf" in any case.
bool IsVcardFileName(const std::string& name);

}  // namespace contacts
