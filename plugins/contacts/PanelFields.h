#pragma once
// The rules of the contact editor's e-mail, instant-messaging, postal and
// more-information panels as functions of values: their kinds, row limits,
// the address filter and check, and what their rows become when saved and
// come from when a stored contact is loaded.
#include <optional>
#include <string>
#include <vector>

#include "plugins/contacts/EditorModel.h"
#include "plugins/contacts/FieldRows.h"

namespace contacts::rows {

enum class Panel { kEmail, kIm, kAddress, kMoreInfo };

inline constexpr int kEmailFirstId = 51000, kImFirstId = 52000, kAddressFirstId = 53000, kMoreInfoFirstId = 54000;
inline constexpr int kMoreInfoRowTop = 65;  // below the birthday box and picker

inline constexpr UINT kCmdHomeEmail = 9101, kCmdWorkEmail = 9102, kCmdInternetEmail = 9103, kCmdMobileEmail = 9104;
inline constexpr UINT kCmdSkype = 9201, kCmdAim = 9202, kCmdMsn = 9203, kCmdJabber = 9204, kCmdQq = 9205,
                      kCmdGoogleTalk = 9206, kCmdIcq = 9207, kCmdYahoo = 9208;
inline constexpr UINT kCmdHomeAddress = 9301, kCmdWorkAddress = 9302;
inline constexpr UINT kCmdOrganisation = 9401, kCmdNote = 9403, kCmdNickname = 9404, kCmdWebAddress = 9405;
// The organisation unit of a stored contact has a row of its own, which no
// menu offers; it is saved back beside its organisation.
inline constexpr UINT kKindOrgUnit = 9490;
inline constexpr char16_t kOrgUnitKey[] = u"PB_LAB_NEW_ORGUNIT_STR";

// The kind of a menu command of the panel; null for any other.
const Kind* KindOf(Panel panel, UINT command);
// The kinds menu of a panel; the e-mail panel offers the mobile e-mail
// alone on a SIM.
std::vector<UINT> MenuOf(Panel panel, int location);

// Whether one more row may be added. PC and phone count the rows added
// since the panel was last cleared, removed ones included; the e-mail panel
// on a SIM counts the rows present and takes one, and only on a card that
// keeps an e-mail address.
bool MayAddRowOf(Panel panel, int location, bool simCapable, int nextId, int rowCount);

// The characters an e-mail or messaging address may hold.
inline constexpr char16_t kAddressChars[] = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ@._-+";
// The text without the first run of characters outside the address set
// (every occurrence of it); nothing when the text is clean.
std::optional<std::u16string> FilterAddress(const std::u16string& text);

// The e-mail check: a local part of letters, digits, "-", "_", "+" and
// inner single dots; a domain of one or more labels of letters, digits and
// "-", each followed by a dot, and a last label of two or more letters.
bool IsValidEmailAddress(const std::u16string& address);

// ---------------------------------------------------------------- saving

// The e-mail rows as fields in row order, up to the first invalid address
// (`invalid` set then, the rows after it not looked at), and the last
// mobile e-mail, which a SIM stores.
struct EmailSave {
  std::vector<FieldOut> fields;
  std::string simEmail;
  bool invalid = false;
};
EmailSave SaveEmailRows(const std::vector<RowValue>& rows);
std::vector<FieldOut> SaveImRows(const std::vector<RowValue>& rows);
// Postal parts are typed separated by "/" and stored separated by ";".
std::vector<FieldOut> SaveAddressRows(const std::vector<RowValue>& rows);
// Each organisation unit goes with the organisation at the same place in
// the order of the two (one written without the other keeps an empty part).
std::vector<FieldOut> SaveMoreInfoRows(const std::vector<RowValue>& rows);

// A birthday as the store keeps it: year, month and day run together,
// month and day of two digits.
std::string BirthdayValue(const editor::Date& date);
// The picker's format for the language's date style.
std::u16string BirthdayFormat(const std::u16string& dateStyle);

// ---------------------------------------------------------------- loading

struct LoadedRows {
  std::vector<RowValue> email, im, address, moreInfo;
  std::optional<editor::Date> birthday;
};
// The rows a stored contact gives the four panels, in the order of its
// fields. A SIM contact's home, work and internet e-mails stay off the rows.
LoadedRows FieldRowsOf(const StoredContact& contact);

}  // namespace contacts::rows
