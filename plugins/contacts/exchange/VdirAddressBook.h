#pragma once
// The desktop's address book as a vdir: a folder of vCard 3.0 files, one
// contact per ".vcf" file, as the desktop's address-book programs and their
// synchronisers keep it. Items are the folder's ".vcf" files in name order;
// a new item is written as "<UID>.vcf" through a temporary file, so a
// reader never sees half a card.
//
// Properties and vCard lines:
//   names            N (family;given;additional;;), FN the full name
//   numbers          TEL with TYPE cell, home, work, car, pager, isdn,
//                    pref (primary), voice (other), fax with home/work, and
//                    x-assistant, x-callback, x-company, x-radio, x-telex,
//                    x-ttytdd; a second home or work number is the "2" one
//   e-mail 1-3       the EMAIL lines in their order
//   home address     ADR;TYPE=home (;;street;city;state;postal code;country)
//   birthday         BDAY yyyy-mm-dd
//   company, notes   ORG, NOTE
//   nickname         NICKNAME (read only)
//   e-mail 1's type  "SMTP", or "X400" for an EMAIL;TYPE=x400 (read only)
#include <filesystem>
#include <memory>
#include <string>

#include "plugins/contacts/exchange/AddressBookSession.h"

namespace contacts {

// A session over the vdir `folder`; its contacts folder is missing when
// `folder` is not a directory.
std::unique_ptr<AddressBookSession> OpenVdirAddressBook(const std::filesystem::path& folder);

// The user's address-book folder as the desktop's programs are set up: the
// first address book of the card tool's settings, else the first vCard
// collection of the synchroniser's; empty when neither names an existing
// folder. Settings are looked for under $XDG_CONFIG_HOME (or ~/.config).
std::filesystem::path FindDesktopAddressBook();

// A card larger than this is not read (the item is told as unreadable).
inline constexpr std::uintmax_t kMaxCardBytes = 1u << 20;

}  // namespace contacts
