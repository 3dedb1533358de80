#pragma once
// The SMS XML backup file of the messages window, without a window: writing
// a list of messages into it, reading it back whole, the store a file came
// from and the body offset of a local .mms file.
//
// The file: UTF-8 without declaration, root "Root", one "Item" per SMS or
// MMS with "eLocation" (absent for locations it cannot name), "uSize",
// "eMsgHead" (19 children), "pMsgData" and "uSizeofMsgData". The second
// SIM's messages carry location 4, which older files never hold. A text
// holding a character XML cannot carry (a control character other than tab,
// line feed and carriage return) is written with hex="1" as its UTF-16 units
// in four hex digits each, so that the file stays well-formed and the text
// comes back as it was; a carriage return is written as "&#13;", so that
// other XML readers keep a text's CR LF too.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/messages/StoredMessage.h"

namespace messages {

enum class BackupWrite { NoMessages, Written, Failed };

// Writes the SMS and MMS messages of `list`, in its order, to `path`: the
// document is made in memory and written once to a temporary file of the
// same folder that then replaces `path`, so a failed write leaves an older
// file whole. `progress`, when set, is told the count of items made.
BackupWrite WriteBackupXml(const std::string& path, const std::vector<MessageRef>& list,
                           const std::function<void(int)>& progress = {});

// What makes a backup file unusable, found before any store changes.
enum class BackupFault {
  None,
  NotBackup,      // unreadable, not a whole XML document, or no root
  Missing,        // a required element is not there (or not in its place)
  NoNumber,       // a number element holds no decimal number
  OutOfRange,     // a number or text its field cannot hold
  NoDate,         // the date and time are no day and time of the calendar
  OtherStore,     // the item names another store than the file's first item
  MmsOutside,     // an MMS's content lies outside the MMS folder
  MmsUnreadable,  // an MMS's content file cannot be read
};

struct BackupContents {
  // False when anything in the file is unusable; nothing is usable then,
  // and `fault` says what and where.
  bool ok = false;
  std::vector<StoredMessage> records;
  BackupFault fault = BackupFault::None;
  int item = 0;              // the item at fault, from 1; 0 for the file
  std::string element;       // the element at fault
  std::u16string value;      // what it holds (a date: "Y-M-D h:m:s")
};

// Reads the whole file and checks every item: every element the writer
// writes is there (only eLocation may be left out), numbers are decimal
// numbers their fields hold, the date and time are a calendar day and time
// (or all zero: a message without one), every item's store is on the same
// side (the PC, or the phone and its SIM cards) as the first item's, texts
// fit their fields. An MMS item's content must be a readable file inside
// `mmsFolder`; its body offset is computed from that file.
BackupContents ReadBackupXml(const std::string& path, const std::string& mmsFolder);

// The location of the file's first item: 0, 1, 2, 4, or 3 when the file
// cannot be read, has no item, the item no location or another number.
int GetBackupLocation(const std::string& path);

// The byte offset of the multipart body in a .mms file: the header fields
// before Content-Type and the Content-Type field itself. 0 (the file is
// sent whole, byte for byte) for a size of 0, a file that cannot be read
// and a file whose header cannot be walked to its Content-Type, such as the
// bare content a phone hands over: no byte is ever skipped on a guess.
uint32_t MmsBodyOffset(const std::string& path, uint32_t size);

// A number as the file holds it: leading blanks, a sign, digits (C rules);
// no digits give 0. Wider than any field, so -1 narrows to all ones.
int64_t BackupNumber(const std::u16string& text);

// Whether the text after the path's last "." is "xml" in any case.
bool HasXmlExtension(const std::u16string& path);

// The folder of every MMS file the suite keeps: "MMSData" of the user's
// private data folder, made with mode 0700 (the device layer fetches into
// it, the composer's copies go there, a restore takes contents from it).
std::string MmsDataFolder();

}  // namespace messages
