/*
 * Keeps one list of messages per store (PC, phone and the SIM slots), passes device calls on, and
 * holds the rules and texts the message view works by. A list is read from the device, wrapped in
 * shared constant records and put in place under m_storeLock, together with the store generation
 * it was read at; a later change of generation, or a local edit, makes it count as out of date.
 * Paste, selection and key rules are worked out from these records and the state the caller passes
 * in. RowFormatter turns records into column texts, caching contact names, and Matching searches
 * those texts.
 */
#include "plugins/messages/MessagesModel.h"

#include <algorithm>

#include "platform/window/window.h"
#include "plugins/messages/MessagesDevice.h"
#include "ui/toolkit/CommonConfig.h"

namespace messages {

namespace {

// Limit in UTF-16 units on the content text of a row; longer texts are cut in Column, the stored
// message keeps its full length.
constexpr int kMaxContentChars = 2000;

// The status is used directly as index, so the order of the keys must follow the status values;
// anything outside 0 to 6 gives null.
const char16_t* StatusKey(int status) {
  static const char16_t* const keys[] = {u"MEC_MSG_STATUS_ALL", u"MEC_MSG_RECEIVED_READ", u"MEC_MSG_RECEIVED_UNREAD",
                                         u"MEC_MSG_SENT",       u"MEC_MSG_UNSENT",        u"MEC_MSG_DRAFT",
                                         u"MEC_MSG_PRESET"};
  return status >= 0 && status <= 6 ? keys[status] : nullptr;
}

// Gives null for a type without a text, so a caller has to test the result before looking the key
// up.
const char16_t* TypeKey(int type) {
  switch (type) {
    case MEC_MSG_TYPE_ALL: return u"MEC_MSG_TYPE_ALL";
    case MEC_MSG_SMS: return u"MEC_MSG_SMS";
    case MEC_MSG_MMS: return u"MEC_MSG_MMS";
    case MEC_MSG_PUSH: return u"MEC_MSG_PUSH";
    case MEC_MSG_VCARD: return u"MEC_MSG_VCARD";
    case MEC_MSG_VCALENDAR: return u"MEC_MSG_VCALENDAR";
    default: return nullptr;
  }
}

}  // namespace

// Maps a device location to the index shared by m_stores, m_notRead and m_readAt. The store
// methods test for -1 before they index, so an unknown location leaves the lists untouched.
int StoreIndexOf(int location) {
  switch (location) {
    case MEC_LOCATION_PC: return kStorePc;
    case MEC_LOCATION_PHONE: return kStorePhone;
    case MEC_LOCATION_SIM: return kStoreSim;
    case MEC_LOCATION_SIM2: return kStoreSim2;
    default: return -1;
  }
}

// Slots 0 to 3 belong to the PC and 4 to 7 to the phone, in the order inbox, drafts, sent, outbox:
// the phone's sent box is 4 + 2 = 6. SIM locations and other box types have no slot and give -1.
int MessagesModel::BoxSlot(int location, int boxType) {
  if (location != MEC_LOCATION_PC && location != MEC_LOCATION_PHONE) return -1;
  const int base = location == MEC_LOCATION_PC ? 0 : 4;
  switch (boxType) {
    case MEC_MSG_BOX_INBOX: return base + 0;
    case MEC_MSG_BOX_DRAFTS: return base + 1;
    case MEC_MSG_BOX_SENT: return base + 2;
    case MEC_MSG_BOX_OUTBOX: return base + 3;
    default: return -1;
  }
}

// Writes only the slots it finds a folder for, so the caller must have set the others beforehand.
// If two folders map to the same slot, the later one wins.
void MessagesModel::FillBoxIds(int location, const std::vector<_MEC_MSG_BOX>& folders,
                               uint32_t (&boxIds)[kStandardBoxCount]) {
  for (size_t i = 0; i < folders.size(); ++i) {
    // The first folder is taken whatever its root is; those after it count only when they have no
    // parent box (-1), which keeps subfolders from replacing a standard box.
    if (i > 0 && folders[i].nRootBoxID != -1) continue;
    const int slot = BoxSlot(location, folders[i].eBoxType);
    if (slot >= 0) boxIds[slot] = folders[i].uBoxID;
  }
}

bool TwoSims() { return GetIniInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", 0) == 1; }

bool SecondSimCard() { return TwoSims() && GetIniInt(u"USIM_SECTION", u"USIM2_STATUS", 0) == 1; }

// ------------------------------------------------------------ the stores

MessagesModel::ReadList MessagesModel::Read(int location) {
  ReadList list;
  list.location = location;
  // Taken first: a change made while the list is read makes it out of date.
  list.generation = StoreGeneration(location);
  std::vector<StoredMessage> read = Device().ReadMessages(static_cast<_MEC_LOCATION>(location));
  list.messages.reserve(read.size());
  // Each message gets its own shared constant record, so later copies of the list share the
  // messages instead of duplicating their contents.
  for (StoredMessage& m : read) list.messages.push_back(std::make_shared<const StoredMessage>(std::move(m)));
  return list;
}

// Does nothing for a store marked as not read; that mark is lifted only by a TakeStore whose list
// has notRead unset.
void MessagesModel::ReadStore(int location) {
  if (StoreIndexOf(location) < 0 || StoreNotRead(location)) return;
  TakeStore(Read(location));
}

// Puts a finished read in place. List and generation change under one lock, so StoreCurrent cannot
// pair a new list with an old mark. A read flagged notRead only sets the flag and leaves the
// former list and its mark standing.
void MessagesModel::TakeStore(ReadList read) {
  const int index = StoreIndexOf(read.location);
  if (index < 0) return;
  std::lock_guard lock(m_storeLock);
  m_notRead[index] = read.notRead;
  if (read.notRead) return;
  m_stores[index] = std::move(read.messages);
  // A generation of 0 (nothing counted yet) still marks the list as read.
  m_readAt[index] = read.generation + 1;
}

bool MessagesModel::StoreNotRead(int location) const {
  const int index = StoreIndexOf(location);
  if (index < 0) return false;
  std::lock_guard lock(m_storeLock);
  return m_notRead[index];
}

// m_readAt holds the generation plus one, with 0 reserved for "read it again". A list taken at
// generation 4 is marked 5 and stays current while the store is at 4; once that moves to 5, the
// comparison is 5 against 6 and fails.
bool MessagesModel::StoreCurrent(int location) const {
  const int index = StoreIndexOf(location);
  if (index < 0) return false;
  std::lock_guard lock(m_storeLock);
  return m_readAt[index] != 0 && m_readAt[index] == StoreGeneration(location) + 1;
}

void MessagesModel::ReadStoreIfChanged(int location) {
  if (!StoreCurrent(location)) ReadStore(location);
}

// Copies the references under the lock, so the caller can walk the result unlocked while the store
// is changed; the messages themselves are shared and constant.
std::vector<MessageRef> MessagesModel::StoreCopy(int location) const {
  const int index = StoreIndexOf(location);
  if (index < 0) return {};
  std::lock_guard lock(m_storeLock);
  return m_stores[index];
}

size_t MessagesModel::StoreSize(int location) const {
  const int index = StoreIndexOf(location);
  if (index < 0) return 0;
  std::lock_guard lock(m_storeLock);
  return m_stores[index].size();
}

// Also resets the mark, so the empty list is not taken for an up-to-date one and
// ReadStoreIfChanged reads the store again. The notRead flag is left as it is.
void MessagesModel::ClearStore(int location) {
  const int index = StoreIndexOf(location);
  if (index < 0) return;
  std::lock_guard lock(m_storeLock);
  m_stores[index].clear();
  m_readAt[index] = 0;
}

// The record is moved into its shared form before the lock is taken, which keeps the locked part
// short. The list then counts as out of date, so the next ReadStoreIfChanged replaces it with what
// the device reports.
void MessagesModel::AddToStore(int location, StoredMessage message) {
  const int index = StoreIndexOf(location);
  if (index < 0) return;
  auto shared = std::make_shared<const StoredMessage>(std::move(message));
  std::lock_guard lock(m_storeLock);
  m_stores[index].push_back(std::move(shared));
  m_readAt[index] = 0;
}

// A null reference is refused here because the loops over the lists use their entries without a
// test.
void MessagesModel::AddToStore(int location, MessageRef message) {
  const int index = StoreIndexOf(location);
  if (index < 0 || !message) return;
  std::lock_guard lock(m_storeLock);
  m_stores[index].push_back(std::move(message));
  m_readAt[index] = 0;
}

// Replaces the list with one that did not come from a counted read, so its mark is 0 and it is not
// reported as current.
void MessagesModel::SetStore(int location, std::vector<MessageRef> messages) {
  const int store = StoreIndexOf(location);
  if (store < 0) return;
  std::lock_guard lock(m_storeLock);
  m_stores[store] = std::move(messages);
  m_readAt[store] = 0;
}

void MessagesModel::RemoveFromStore(int location, uint32_t index, int32_t type) {
  const int store = StoreIndexOf(location);
  if (store < 0) return;
  std::lock_guard lock(m_storeLock);
  // The index alone does not identify a message: type and index must both match, so an SMS and an
  // MMS with the same index are kept apart.
  std::erase_if(m_stores[store], [&](const MessageRef& m) { return m->fields.uIndex == index && m->fields.eType == type; });
  m_readAt[store] = 0;
}

// Counts SMS and MMS only; an unread push message does not make this true.
bool MessagesModel::HasUnread() const {
  std::lock_guard lock(m_storeLock);
  for (int store : {kStorePc, kStorePhone, kStoreSim}) {
    for (const MessageRef& m : m_stores[store]) {
      if (IsMessage(*m) && m->fields.eStatus == MEC_MSG_RECEIVED_UNREAD) return true;
    }
  }
  return false;
}

// Without a connection only the PC list is given out; for other locations the result is empty even
// if a list is still held. kWholeStore skips the filter by box.
std::vector<MessageRef> MessagesModel::FolderMessages(int location, uint32_t boxId, bool connected) const {
  std::vector<MessageRef> messages;
  if (location == MEC_LOCATION_PC || connected) messages = StoreCopy(location);
  if (boxId != kWholeStore) std::erase_if(messages, [&](const MessageRef& m) { return m->fields.uBoxID != boxId; });
  return messages;
}

// -------------------------------------------------------------- capacity

namespace {

// The stored message parts of a location and the capacity the phone's field
// sizes give it.
void StoreUse(int location, int& count, uint32_t& capacity) {
  MessagesDevice& device = Device();
  count = device.GetMessageCount(MEC_MSG_BOX_ALL, 0, 0, 0, static_cast<_MEC_LOCATION>(location), 1);
  capacity = device.MessageCapacity(static_cast<_MEC_LOCATION>(location));
}

}  // namespace

// Can be negative when more parts are stored than the capacity allows: capacity 100 with 103 parts
// gives -3.
int MessagesModel::FreeSlots(int location) const {
  int count = 0;
  uint32_t capacity = 0;
  StoreUse(location, count, capacity);
  return static_cast<int>(capacity) - count;
}

// Tells whether the store would overflow with the pending parts added. With capacity 100 and 99
// stored, one pending part gives 100 > 100, so there is still room; two give 101 and it is full.
bool MessagesModel::IsFull(int location, int pending) const {
  int count = 0;
  uint32_t capacity = 0;
  StoreUse(location, count, capacity);
  return static_cast<unsigned>(count + pending) > capacity;
}

// ----------------------------------------------------- the device layer

namespace {

_MEC_LOCATION Where(int location) { return static_cast<_MEC_LOCATION>(location); }

}  // namespace

int MessagesModel::Count(int location, int parts) {
  return Device().GetMessageCount(MEC_MSG_BOX_ALL, 0, 0, 0, Where(location), parts);
}

int MessagesModel::CountInBox(int boxSelector, uint32_t boxId, int type, int status, int location) {
  return Device().GetMessageCount(boxSelector, boxId, type, status, Where(location), 0);
}

std::vector<_MEC_MSG_BOX> MessagesModel::Folders(int location) { return Device().ReadFolders(Where(location)); }

std::vector<StoredMessage> MessagesModel::ReadMessages(int location) {
  return Device().ReadMessages(Where(location));
}

uint32_t MessagesModel::Capacity(int location) { return Device().MessageCapacity(Where(location)); }

// Compares in 64 bits, so neither the unsigned capacity nor the sum can wrap. Capacity 100 with 98
// parts used has room for 2 more, but lacks it for 3.
bool MessagesModel::LacksRoom(int location, int parts) {
  const int used = Count(location, 1);
  return static_cast<int64_t>(Capacity(location)) < static_cast<int64_t>(used) + parts;
}

sms::ContactName MessagesModel::FindContact(const std::u16string& tail) { return Device().FindContactByNumber(tail); }

std::vector<ContactFields> MessagesModel::ReadContacts(_MEC_LOCATION location) { return Device().ReadContacts(location); }

_MEC_ERROR MessagesModel::Save(StoredMessage& m) { return Device().SaveMessage(m); }

_MEC_ERROR MessagesModel::Replace(StoredMessage& m) { return Device().SetMessage(m); }

_MEC_ERROR MessagesModel::Send(StoredMessage& m) { return Device().Send(m); }

bool MessagesModel::FetchMms(StoredMessage& m) { return Device().FetchMmsContent(m) == MEC_ERROR_SUCCESS; }

// Deletes on the device only; the list in memory still holds the message afterwards. Delete is the
// variant that keeps both in step.
_MEC_ERROR MessagesModel::DeleteStored(const StoredMessage& m) {
  const auto& f = m.fields;
  return Device().DeleteMessage(f.eType, f.uBoxID, f.uIndex, Where(m.Location()));
}

_MEC_ERROR MessagesModel::Delete(const StoredMessage& m) {
  const _MEC_ERROR result = DeleteStored(m);
  // The message leaves the list only once the device has confirmed the deletion, so after a
  // failure it stays visible.
  if (result == MEC_ERROR_SUCCESS) RemoveFromStore(m.Location(), m.fields.uIndex, m.fields.eType);
  return result;
}

_MEC_ERROR MessagesModel::DeleteAll(int location) { return Device().DeleteAllMessages(Where(location)); }

_MEC_ERROR MessagesModel::DeleteBox(uint32_t boxId, int location) {
  return Device().DeleteBoxMessages(boxId, Where(location));
}

// Changes the status on the device only: the records in the lists are constant and keep their old
// status until the store is read again.
_MEC_ERROR MessagesModel::MarkRead(const StoredMessage& m) {
  const auto& f = m.fields;
  return Device().SetMessageStatus(f.eType, f.uBoxID, f.uIndex, MEC_MSG_RECEIVED_READ, Where(m.Location()));
}

// ----------------------------------------------------------------- paste

PastePlan MessagesModel::PlanPaste(const _MEC_MSG_BOX& folder, bool connected, bool cut,
                                   const uint32_t (&boxIds)[kStandardBoxCount]) const {
  PasteRequest request;
  request.folder = folder;
  request.connected = connected;
  request.cut = cut;
  request.freeSlots = FreeSlots(folder.eLocation);
  request.full = IsFull(folder.eLocation, 1);
  std::copy(std::begin(boxIds), std::end(boxIds), request.boxIds);
  // The namespace is needed: inside the class the plain name would find this member instead of the
  // free function.
  return messages::PlanPaste(request, m_pasteList);
}

// Saves first and deletes the source of a cut only after that succeeded, so a failed save loses
// nothing. A trimmed item keeps its source even on a cut, since the saved record does not hold all
// of it.
_MEC_ERROR MessagesModel::SavePasted(PasteItem& item, bool cut) {
  StoredMessage& record = item.record;
  const int target = record.Location();
  const _MEC_ERROR result = Device().SaveMessage(record);
  if (result != MEC_ERROR_SUCCESS) return result;
  if (cut && !item.trimmed) {
    StoredMessage source;
    // The fields are enough here, because Delete identifies the message by type, box, index and
    // location and does not look at its content.
    source.fields = item.source;
    Delete(source);
  }
  // Hands over a copy, so item.record stays usable for the caller.
  AddToStore(target, record);
  return result;
}

// ----------------------------------------------------------------- rules

bool MessagesModel::IsMessage(const StoredMessage& m) {
  return m.fields.eType == MEC_MSG_SMS || m.fields.eType == MEC_MSG_MMS;
}

// Bit 0 stands for SMS, bit 1 for MMS and bit 2 for push. Asking for all types succeeds if at
// least one of these bits is set; vCard and vCalendar are refused.
bool MessagesModel::BoxAcceptsType(uint8_t types, int type) {
  switch (type) {
    case MEC_MSG_TYPE_ALL: return (types & 0x07) != 0;
    case MEC_MSG_SMS: return (types & 0x01) != 0;
    case MEC_MSG_MMS: return (types & 0x02) != 0;
    case MEC_MSG_PUSH: return (types & 0x04) != 0;
    default: return false;
  }
}

bool MessagesModel::BoxAcceptsStatus(uint8_t statuses, int status) {
  if (status == MEC_MSG_STATUS_ALL) return (statuses & 0x3F) != 0;
  // Status n is held in bit n - 1, since 0 means all statuses: status 5 tests 1 << 4, which is
  // 0x10. The mask 0x3F above covers the six of them.
  if (status >= 1 && status <= 6) return (statuses & (1u << (status - 1))) != 0;
  return false;
}

// One message that fits by both type and status is enough; an empty list gives false. A true
// result therefore does not mean that the whole selection can go into the folder.
bool MessagesModel::AcceptsAny(const _MEC_MSG_BOX& folder, const std::vector<MessageRef>& messages) {
  return std::any_of(messages.begin(), messages.end(), [&](const MessageRef& m) {
    return BoxAcceptsType(folder.uSupportMsgType, m->fields.eType) &&
           BoxAcceptsStatus(folder.uSupportMsgStatus, m->fields.eStatus);
  });
}

// Without writeToSim a SIM folder is refused, and a phone folder needs the connection. With it, a
// PC folder still needs no connection, but when the current store is a SIM, that SIM must be ready
// whatever the folder is.
bool MessagesModel::PasteAllowed(const _MEC_MSG_BOX& folder, bool writeToSim, bool connected, int currentStore,
                                 bool simReady) {
  if (!writeToSim) {
    return folder.eLocation == MEC_LOCATION_PC || (folder.eLocation == MEC_LOCATION_PHONE && connected);
  }
  const bool sim = currentStore == MEC_LOCATION_SIM || currentStore == MEC_LOCATION_SIM2;
  return (folder.eLocation == MEC_LOCATION_PC || connected) && (!sim || simReady);
}

int MessagesModel::IconOf(int status) {
  switch (status) {
    case MEC_MSG_RECEIVED_READ: return 0;
    case MEC_MSG_RECEIVED_UNREAD: return 1;
    case MEC_MSG_DRAFT: return 2;
    case MEC_MSG_SENT: return 3;
    case MEC_MSG_UNSENT: return 4;
    default: return -1;
  }
}

// Works out which commands the selected rows allow. Rows may contain null entries: they are passed
// over when looking for the leading message, but a single one rules out sending.
SelectionRules MessagesModel::RulesFor(const std::vector<const StoredMessage*>& rows, int currentStore,
                                       bool connected) {
  SelectionRules rules;
  if (!rows.empty()) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i]) continue;
      // Ends on the first SMS or MMS, or, if there is none, on the last row that is not null. It
      // stays at its initial value when all rows are null.
      rules.selected = static_cast<int>(i);
      if (IsMessage(*rows[i])) {
        rules.copy = rules.cut = true;
        break;
      }
    }
    rules.remove = true;
    // SIM messages can be copied but neither cut nor deleted from here, so both flags are
    // withdrawn after the loop has set them.
    if (currentStore == MEC_LOCATION_SIM || currentStore == MEC_LOCATION_SIM2) rules.remove = rules.cut = false;
  }
  const StoredMessage* m = rules.selected >= 0 ? rows[static_cast<size_t>(rules.selected)] : nullptr;
  const bool one = rows.size() == 1 && m && IsMessage(*m);
  const int status = m ? m->fields.eStatus : 0;
  rules.edit = one && (status == MEC_MSG_UNSENT || status == MEC_MSG_DRAFT);
  rules.reply = one && (status == MEC_MSG_RECEIVED_READ || status == MEC_MSG_RECEIVED_UNREAD);
  // Relies on the order of the status values: the range runs from received-read to unsent, and a
  // draft lies beyond it.
  rules.forward = one && status >= MEC_MSG_RECEIVED_READ && status <= MEC_MSG_UNSENT;

  if (connected && !rows.empty()) {
    bool sms = false, mms = false;
    for (const StoredMessage* r : rows) {
      // Sending is all or nothing: one row that is neither unsent nor a draft ends the check with
      // the send flags as they were.
      if (!r || (r->fields.eStatus != MEC_MSG_UNSENT && r->fields.eStatus != MEC_MSG_DRAFT)) return rules;
      sms |= r->fields.eType == MEC_MSG_SMS;
      mms |= r->fields.eType == MEC_MSG_MMS;
    }
    rules.send = true;
    // A selection of SMS only gives sendSms 1 and sendMms 0, MMS only gives the reverse. A
    // mixture, or rows of neither type, sets both to 1.
    rules.sendSms = sms && !mms ? 1 : (!sms && mms ? 0 : 1);
    rules.sendMms = mms && !sms ? 1 : (sms && !mms ? 0 : 1);
  }
  return rules;
}

// Arrow, paging and Delete keys are settled before Ctrl is looked at, so they work with or without
// it; the letters below need Ctrl. Letter key codes equal the capital letters, hence the character
// cases.
KeyCommand MessagesModel::CommandForKey(UINT key, const KeyContext& c) {
  const bool sim = c.currentStore == MEC_LOCATION_SIM || c.currentStore == MEC_LOCATION_SIM2;
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: return KeyCommand::ListClick;
    case VK_DELETE: return sim ? KeyCommand::None : KeyCommand::Delete;
    default: break;
  }
  if (!c.ctrl) return KeyCommand::None;
  switch (key) {
    case 'A': return KeyCommand::SelectAll;
    case 'C': return KeyCommand::Copy;
    case 'N': return KeyCommand::NewSms;
    case 'S': return c.shift ? KeyCommand::SaveAsText : KeyCommand::None;
    case 'X': return sim ? KeyCommand::None : KeyCommand::Cut;
    case 'E': {
      const StoredMessage* m = c.selected;
      const bool editable = c.selectionCount == 1 && m && m->fields.eType == MEC_MSG_SMS &&
                            (m->fields.eStatus == MEC_MSG_DRAFT || m->fields.eStatus == MEC_MSG_UNSENT);
      return editable ? KeyCommand::Edit : KeyCommand::None;
    }
    case 'V': {
      if (c.pasteListEmpty) return KeyCommand::None;
      bool allowed;
      if (c.writeToSim) {
        // Only the SIM that is the current store has to be ready; with the PC or phone as current
        // store both conditions hold at once.
        allowed = (c.currentStore != MEC_LOCATION_SIM || c.sim1Ready) && (c.currentStore != MEC_LOCATION_SIM2 || c.sim2Ready);
      } else {
        allowed = c.folderLocation != MEC_LOCATION_SIM && c.folderLocation != MEC_LOCATION_SIM2;
      }
      return allowed ? KeyCommand::Paste : KeyCommand::None;
    }
    default: return KeyCommand::None;
  }
}

// ----------------------------------------------------------------- texts

RowFormatter::RowFormatter(const CResManager& texts) {
  for (int status = 0; status < 7; ++status) m_statuses[status] = texts.GetString(StatusKey(status));
  for (int type = 0; type < 7; ++type) {
    // TypeKey knows fewer types than the seven values tried here; one without a key keeps an empty
    // text.
    if (const char16_t* key = TypeKey(type)) m_types[type] = texts.GetString(key);
  }
  m_dayFirst = texts.GetString(u"UI_DATE_STYLE").CompareNoCase(u"DDMMYYYY") == 0;
  m_familyFirst = texts.GetString(u"UI_NAME_STYLE").CompareNoCase(u"Family+Given") == 0;
  m_matchLength = GetIniInt(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN", 8);
}

// Contacts are matched by the end of the number, so that differing prefixes do not matter: with
// length 8, a number of 11 characters is cut to its last 8. Shorter numbers stay whole, and a
// length of 0 or less turns the cutting off.
CString RowFormatter::GetMatchTail(const CString& number) const {
  if (m_matchLength > 0 && number.GetLength() > m_matchLength) return number.Right(m_matchLength);
  return number;
}

const sms::ContactName& RowFormatter::NameOf(const std::u16string& tail) {
  auto it = m_names.find(tail);
  // Empty results are stored too, so a number without a contact costs one device lookup and not
  // one per row.
  if (it == m_names.end()) it = m_names.emplace(tail, Device().FindContactByNumber(tail)).first;
  return it->second;
}

// The result points into the message and must not outlive it. It is null when both sender and
// recipient are set; when both are empty it points to an empty string.
const std::u16string* RowFormatter::ContactNumbers(const StoredMessage& m) {
  if (m.from.empty()) return &m.to;
  if (m.to.empty()) return &m.from;
  return nullptr;
}

// Fills the name cache ahead of display. It splits and shortens the numbers just as NumbersToNames
// does, so the later lookups hit the same keys and need no device call.
void RowFormatter::AddNames(const std::vector<MessageRef>& messages) {
  for (const MessageRef& m : messages) {
    const std::u16string* numbers = ContactNumbers(*m);
    if (!numbers) continue;
    for (size_t start = 0;;) {
      const size_t end = numbers->find(u';', start);
      NameOf(GetMatchTail(CString(numbers->substr(start, end == std::u16string::npos ? end : end - start))).str());
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
  }
}

// Puts a known name in angle brackets before its number. With "111;222" and only 222 known, as
// Ann, the loop builds "111;<Ann>222;" and the last semicolon is then cut off. The full number is
// shown; the shortened one serves only for the lookup.
CString RowFormatter::NumbersToNames(const CString& numbers) {
  CString result;
  int start = 0;
  while (true) {
    const int end = numbers.Find(u';', start);
    const CString item = end < 0 ? numbers.Mid(start) : numbers.Mid(start, end - start);
    const sms::ContactName& name = NameOf(GetMatchTail(item).str());
    if (name.Empty()) {
      result += item + u";";
    } else {
      const std::u16string& a = m_familyFirst ? name.second : name.first;
      const std::u16string& b = m_familyFirst ? name.first : name.second;
      result += u"<" + CString(sms::JoinedName(a, b)) + u">" + item + u";";
    }
    if (end < 0) break;
    start = end + 1;
  }
  if (!result.IsEmpty() && result[result.GetLength() - 1] == u';') result = result.Left(result.GetLength() - 1);
  return result;
}

CString RowFormatter::Column(const StoredMessage& m, int column) {
  switch (column) {
    case 0: {
      const std::u16string* numbers = ContactNumbers(m);
      return numbers ? NumbersToNames(CString(*numbers)) : CString();
    }
    case 1: {
      // MMS and push messages are listed by their title, the other types by their text.
      const bool titled = m.fields.eType == MEC_MSG_MMS || m.fields.eType == MEC_MSG_PUSH;
      const std::u16string& content = titled ? m.title : m.data;
      return CString(content.substr(0, kMaxContentChars));
    }
    case 2: {
      const _MEC_DATE_TIME& t = m.fields.time;
      CString date;
      if (m_dayFirst) {
        date.Format(u"%02d-%02d-%04d %02d:%02d:%02d", t.uDay, t.uMonth, t.uYear, t.uHour, t.uMinute, t.uSecond);
      } else {
        date.Format(u"%04d-%02d-%02d %02d:%02d:%02d", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond);
      }
      return date;
    }
    // The status comes from the stored record, so it is checked before it serves as index; a value
    // outside the table gives an empty cell, as does an unknown type below.
    case 3: return m.fields.eStatus >= 0 && m.fields.eStatus < 7 ? m_statuses[m.fields.eStatus] : CString();
    case 4: return m.fields.eType >= 0 && m.fields.eType < 7 ? m_types[m.fields.eType] : CString();
    default: return CString();
  }
}

RowTexts RowFormatter::TextsOf(const StoredMessage& m) {
  return {Column(m, 0), Column(m, 1), Column(m, 2), Column(m, 3), Column(m, 4)};
}

// Searches the numbers with names and the content as they are displayed, ignoring case, and keeps
// the order of the rows. Content beyond the limit in Column is not found. Names not cached yet are
// fetched from the device on the way.
std::vector<MessageRef> MessagesModel::Matching(const std::vector<MessageRef>& rows, RowFormatter& texts,
                                                const CString& search) {
  CString wanted = search;
  wanted.MakeUpper();
  std::vector<MessageRef> kept;
  for (const MessageRef& m : rows) {
    // The space between the columns keeps the end of a number and the start of the content from
    // forming a match together.
    CString text = texts.Column(*m, 0) + u" " + texts.Column(*m, 1) + u" ";
    text.MakeUpper();
    if (text.Find(wanted) >= 0) kept.push_back(m);
  }
  return kept;
}

}  // namespace messages
