#pragma once
// The XML backup of one side's contacts (the PC store, or the phone with
// its SIM cards): the document the backup writes and how one of its ITEM
// elements becomes a contact again, and XmlBackupExchange, the backup and
// restore of a side beside the model (emptying the side, storing, progress
// and messages), which asks the window only through ExchangeHost.
//
// The file: the declaration line "<?xml version="1.0" encoding="UTF-8"?>"
// with CR LF, no byte-order mark, the root element "root", one "ITEM" per
// contact holding "eLocation" and "uIndex" and then one element per field,
// named after the field with ":" for ";" ("TEL:CELL"). Names are literal,
// no namespaces are declared or read.
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "device/types/ContactEntry.h"
#include "platform/core/cstring.h"
#include "plugins/contacts/ContactsModel.h"
#include "plugins/contacts/exchange/ContactImport.h"
#include "plugins/contacts/exchange/ExchangeHost.h"
#include "ui/toolkit/ResManager.h"

namespace contacts::xmlbackup {

// The whole file for `records`, in their order; reserved contacts (mode 5)
// are left out.
std::string BackupDocument(const std::vector<ContactRef>& records);

// What "eLocation" says: "0", "1", "2" and "3" give the SIM, the phone,
// the PC and the second SIM; anything else, or no element, the SIM.
int LocationOfText(const char* text);
// True when the ITEM's "eLocation" is one of those four: an ITEM that
// tells which side the file backs up.
bool NamesALocation(const pugi::xml_node& item);

// What makes a backup file one the restore refuses, found before anything
// changes: an ITEM without a store or with one that is no store's number, an
// ITEM of the other side than the one restored (`kind`: 2 the PC, 1 the
// phone with its SIM cards), an index that is missing or no number, an
// element the backup never writes (a renamed one would restore a contact
// without its name), or no ITEM at all.
enum class FaultKind { None, NoContacts, Location, OtherSide, Index, Element };
struct Fault {
  FaultKind kind = FaultKind::None;
  int item = 0;          // the ITEM, counted from 1
  std::string element;   // the unknown element's name
};
Fault CheckDocument(const pugi::xml_node& root, int kind);

// Fills the zeroed `entry` from one ITEM: location, contact id and every
// field the backup knows, each new node at the head of the list. Video
// numbers, photos and groups, which the card formats build no node for,
// get nodes of their own. Only the first element of each name counts.
void ReadItem(const pugi::xml_node& item, TC_PBK_ENTRY& entry);

// A plain field node named `name` (a constant that outlives the node) with
// `text` as UTF-8, made of blocks the card formats' free releases; null
// when memory ran out.
TC_PBK_FIELD* NewTextNode(const char* name, std::string_view text);

}  // namespace contacts::xmlbackup

namespace contacts {

// The sides: 2 (MEC_LOCATION_PC) the PC store, 1 (MEC_LOCATION_PHONE) the
// phone with both SIM cards.
class XmlBackupExchange {
 public:
  explicit XmlBackupExchange(ExchangeHost& host) : m_host(host) {}

  // The side (its caches as they stand) into the file `path`, written whole
  // under another name and renamed; tells how the write went.
  bool Write(const CString& path, int kind);
  // 0: the backup is of the expected side, 1: of the other; -1 (after a
  // notice) when it cannot be read or names no side.
  int CheckBackupFileKind(const CString& path, int expected);
  // The restore: checks the whole file (one damaged contact refuses it,
  // nothing changed), asks, empties the side (a failed delete stops it, what
  // went is put back) and stores each ITEM back where it came from; the PC
  // store is replaced whole or, on a refusal or a cancel, left as it was.
  ImportCounts Read(const CString& path, int kind);
  // Stores copies of `contacts` again, each where it was; how many the
  // stores refused.
  int PutBack(const std::vector<ContactRef>& contacts);

 private:
  CString GetString(const char16_t* key) const { return m_texts.GetString(key); }
  CString FaultText(const xmlbackup::Fault& fault) const;

  ExchangeHost& m_host;
  CResManager m_texts;
};

// The stores of a side.
std::vector<int> LocationsOfSide(int kind);

}  // namespace contacts
