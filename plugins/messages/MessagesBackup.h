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
// comes back as it was.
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

struct BackupContents {
  // False when the file cannot be read, is not a whole XML document, has no
  // root or holds an item without its message head; nothing is usable then.
  bool ok = false;
  std::vector<StoredMessage> records;
  // MMS items whose content path lies outside the MMS folder: left out.
  int skippedMms = 0;
};

// Reads the whole file. An MMS item's content must be a path inside
// `mmsFolder`; its body offset is computed from that file.
BackupContents ReadBackupXml(const std::string& path, const std::string& mmsFolder);

// The location of the file's first item: 0, 1, 2, 4, or 3 when the file
// cannot be read, has no item, the item no location or another number.
int BackupLocationOf(const std::string& path);

// The byte offset of the multipart body in a .mms file: the header fields
// before Content-Type, the Content-Type field itself, 1 for a file that
// cannot be read; 0 for a size of 0.
uint32_t MmsBodyOffset(const std::string& path, uint32_t size);

// A number as the file holds it: leading blanks, a sign, digits (C rules);
// no digits give 0. Wider than any field, so -1 narrows to all ones.
int64_t BackupNumber(const std::u16string& text);

// Whether the text after the path's last "." is "xml" in any case.
bool HasXmlExtension(const std::u16string& path);

// The MMS content folder of the PC store.
std::string MmsDataFolder();

}  // namespace messages
