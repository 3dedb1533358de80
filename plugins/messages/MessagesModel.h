#pragma once
// MessagesModel: what the messages window holds and decides, without a
// window: the four store lists, the shown list and the lists of copy, cut
// and paste; which messages a folder shows, what a folder accepts and what a
// selection allows; the texts of a row and the names of its numbers. It
// reads the device layer only through the device adapter (MessagesDevice.h)
// and the texts through the language file.
//
// The load job (MessagesLoad.h) replaces the phone-side store lists from its
// own thread, so the store lists are guarded by a lock; the other lists
// belong to the window's thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "device/types/MecRecords.h"
#include "platform/core/cstring.h"
#include "plugins/messages/ClipboardRules.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/StoredMessage.h"
#include "ui/toolkit/ResManager.h"

namespace messages {

// Store indexes of the four store lists and root records.
enum StoreIndex { kStorePc = 0, kStorePhone = 1, kStoreSim = 2, kStoreSim2 = 3, kStoreCount = 4 };
// The store index of a location, -1 for any other.
int StoreIndexOf(int location);

// Whether the "HAVE_DOUBLE_CARD" setting says the phone has two SIM cards.
bool TwoSims();
// Whether the phone of the last link has a card in its second slot, not
// only the slot ("USIM2_STATUS" 1 as well).
bool SecondSimCard();

// The box id that stands for a whole store (a root node's record).
inline constexpr uint32_t kWholeStore = 0xFFFFFFFFu;

// The five texts of a message's row: contact, content, date, status, type.
struct RowTexts {
  CString contact, content, date, status, type;
};

// The texts of a list's rows: the language texts and settings they use,
// looked up once when it is made, and the contacts' names of their numbers,
// looked up once per number. One is made per fill of the list, so a fill of
// 10,000 rows looks its fifteen language texts up once and asks the PC store
// once per correspondent, not once per row.
class RowFormatter {
 public:
  explicit RowFormatter(const CResManager& texts);
  // Looks up the contacts of every number `messages` show at once.
  void AddNames(const std::vector<MessageRef>& messages);
  RowTexts TextsOf(const StoredMessage& m);
  // One of the five texts (0 contact, 1 content, 2 date, 3 status, 4 type).
  CString Column(const StoredMessage& m, int column);
  // "<first second>number" for each ";"-separated number a contact has;
  // numbers not met before are looked up now.
  CString NumbersToNames(const CString& numbers);
  // The end of a number that matches contacts (SMS_NUMBER_MATCH_LEN).
  CString GetMatchTail(const CString& number) const;

 private:
  // The numbers the contact column names: the receivers of a message
  // without a sender, the sender of one without receivers.
  static const std::u16string* ContactNumbers(const StoredMessage& m);
  const sms::ContactName& NameOf(const std::u16string& tail);

  CString m_statuses[7], m_types[7];
  bool m_dayFirst = false, m_familyFirst = false;
  int m_matchLength = 8;
  std::unordered_map<std::u16string, sms::ContactName> m_names;  // by match tail
};

// The command a key relayed by the main program stands for.
enum class KeyCommand { None, ListClick, Delete, SelectAll, Copy, Edit, NewSms, SaveAsText, Paste, Cut };

// What a relayed key's command depends on.
struct KeyContext {
  bool ctrl = false, shift = false;
  int currentStore = MEC_LOCATION_PC;
  // The location of the folder shown; -1 without one.
  int folderLocation = -1;
  int selectionCount = 0;
  const StoredMessage* selected = nullptr;
  bool pasteListEmpty = true;
  // APP_WRITE_TO_SIM_OK, USIM1_STATUS and USIM2_STATUS.
  bool writeToSim = false, sim1Ready = false, sim2Ready = false;
};

// What the selected rows of the list allow (the list-click rules).
struct SelectionRules {
  // Which of the rows becomes the selected message: the first SMS or MMS,
  // else the last row; -1 without rows.
  int selected = -1;
  bool copy = false, cut = false, remove = false;
  bool edit = false, reply = false, forward = false;
  // Every row is a draft or unsent and the phone is there; then what the
  // Send button sends.
  bool send = false;
  int sendSms = 0, sendMms = 0;
};

class MessagesModel {
 public:
  // ---- the store lists
  // A store's list as read from the device layer, with the count of changes
  // to that location (StoreGeneration) before the read.
  struct ReadList {
    int location = -1;
    std::vector<MessageRef> messages;
    uint64_t generation = 0;
    // The phone's store could not be read (its load failed or was refused):
    // no list, only the mark.
    bool notRead = false;
  };
  // Reads the device layer's list of `location` (any thread).
  static ReadList Read(int location);
  // Reads the device layer's list of `location` into its store list; a
  // store marked not read keeps its list, since what the device layer holds
  // of it now was not read from the phone (a failed load may have emptied
  // it).
  void ReadStore(int location);
  // Whether the store list is what the device layer holds: read, and no
  // change to its location counted since.
  bool StoreCurrent(int location) const;
  // ReadStore, unless the store list is current.
  void ReadStoreIfChanged(int location);
  // Takes a list read elsewhere (the load's) as the store list, which is
  // read from then on; a list marked not read only marks the store.
  void TakeStore(ReadList read);
  // Whether the last load could not read the store: it shows no count, and
  // its list is what was read of it before (if anything).
  bool StoreNotRead(int location) const;
  // A store list (empty for an unknown location): the messages themselves,
  // shared, not copies.
  std::vector<MessageRef> StoreCopy(int location) const;
  size_t StoreSize(int location) const;
  void ClearStore(int location);
  void AddToStore(int location, StoredMessage message);
  void AddToStore(int location, MessageRef message);
  // Replaces a store list.
  void SetStore(int location, std::vector<MessageRef> messages);
  // Takes out every message of the store with `index` and `type`.
  void RemoveFromStore(int location, uint32_t index, int32_t type);
  // Whether the PC, phone or first SIM store holds an unread SMS or MMS.
  bool HasUnread() const;
  // The messages a folder shows: the store of `location` (a phone-side one
  // only while `connected`), only those of box `boxId` unless it is
  // kWholeStore.
  std::vector<MessageRef> FolderMessages(int location, uint32_t boxId, bool connected) const;

  // ---- the capacity of a store (its message parts against the phone's
  // field sizes)
  // Capacity less the parts stored; 0 or less means full (the parts stored
  // can pass a capacity that shrank or could not be read).
  int FreeSlots(int location) const;
  bool IsFull(int location, int pending) const;

  // ---- rules
  static bool IsMessage(const StoredMessage& m);
  static bool BoxAcceptsType(uint8_t types, int type);
  static bool BoxAcceptsStatus(uint8_t statuses, int status);
  // Whether `folder` takes any of `messages` by its types and statuses.
  static bool AcceptsAny(const _MEC_MSG_BOX& folder, const std::vector<MessageRef>& messages);
  // Whether a paste into `folder` is offered. `writeToSim`: the
  // APP_WRITE_TO_SIM_OK switch; `simReady`: the USIM1_STATUS or USIM2_STATUS
  // of `currentStore` when it is a SIM.
  static bool PasteAllowed(const _MEC_MSG_BOX& folder, bool writeToSim, bool connected, int currentStore,
                           bool simReady);
  // The list icon of a status: read 0, unread 1, draft 2, sent 3, send
  // failed 4; -1 for the others.
  static int IconOf(int status);
  // The rules of a list click for the selected rows (null: a row without a
  // message).
  static SelectionRules RulesFor(const std::vector<const StoredMessage*>& rows, int currentStore, bool connected);
  // The command of a key pressed (its virtual-key code) in `context`;
  // None where the key does nothing there.
  static KeyCommand CommandForKey(UINT key, const KeyContext& context);

  // ---- texts, with the language and settings as they are now
  RowFormatter Formatter() const { return RowFormatter(m_texts); }
  RowTexts TextsOf(const StoredMessage& m) const { return Formatter().TextsOf(m); }
  CString NumbersToNames(const CString& numbers) const { return Formatter().NumbersToNames(numbers); }
  CString GetMatchTail(const CString& number) const { return Formatter().GetMatchTail(number); }
  // The rows of `rows` whose contact and content texts hold `search` (upper
  // case), in their order.
  static std::vector<MessageRef> Matching(const std::vector<MessageRef>& rows, RowFormatter& texts,
                                          const CString& search);

  // ---- the window's lists, which the window reads here and changes only
  // through these steps
  // The messages of the folder shown in the list, and their number.
  const std::vector<MessageRef>& Shown() const { return m_shown; }
  int ListedCount() const { return m_nListedCount; }
  // A new folder in the list: its messages, counted.
  void ShowRows(std::vector<MessageRef> rows) {
    m_nListedCount = static_cast<int>(rows.size());
    m_shown = std::move(rows);
  }
  void ClearShown() { m_shown.clear(); }
  void ResetListedCount() { m_nListedCount = 0; }
  // Collected by copy or cut: what paste offers, and whether it came from
  // a copy or a cut (the lists the paste rules ask).
  const std::vector<MessageRef>& CopyList() const { return m_copyList; }
  const std::vector<MessageRef>& CutList() const { return m_cutList; }
  const std::vector<MessageRef>& PasteList() const { return m_pasteList; }
  // A new copy or cut begins: nothing is offered any more.
  void ForgetCollected() {
    m_copyList.clear();
    m_cutList.clear();
  }
  void ClearPasteList() { m_pasteList.clear(); }
  void AddToPasteList(MessageRef m) { m_pasteList.push_back(std::move(m)); }
  // The collected messages kept as the copy's (`cut` false) or the cut's.
  void KeepCollected(bool cut) { (cut ? m_cutList : m_copyList) = m_pasteList; }
  // A cut that was pasted: nothing is left to paste.
  void ClearClipboard() {
    ForgetCollected();
    m_pasteList.clear();
  }
  // ---- a paste of the collected messages into `folder`: planned whole
  // first (ClipboardRules.h), then each planned record saved
  PastePlan PlanPaste(const _MEC_MSG_BOX& folder, bool connected, bool cut,
                      const uint32_t (&boxIds)[kStandardBoxCount]) const;
  // Saves a planned record into its store and, for a move (`cut`) that kept
  // the receivers whole, deletes its source only once the copy is stored;
  // the store lists follow what the device layer answered.
  _MEC_ERROR SavePasted(PasteItem& item, bool cut);

  // ---- the device layer as the window's commands ask it (MessagesDevice.h),
  // in value types; the window reaches the device through these only.
  // The messages of a store, counted as MEC_GetMessageCount counts them
  // (`parts` 1: message parts).
  static int Count(int location, int parts = 0);
  // The messages of one kind in a box (MEC_GetMessageCount's selectors).
  static int CountInBox(int boxSelector, uint32_t boxId, int type, int status, int location);
  static std::vector<_MEC_MSG_BOX> Folders(int location);
  // The device layer's list of a store, read now (not the store list).
  static std::vector<StoredMessage> ReadMessages(int location);
  static uint32_t Capacity(int location);
  // Whether `location` lacks room for `parts` more message parts.
  static bool LacksRoom(int location, int parts);
  static sms::ContactName FindContact(const std::u16string& tail);
  // The contacts of a store, for the contact picker.
  static std::vector<ContactFields> ReadContacts(_MEC_LOCATION location);
  // Saves `m` as a new message of its location; what the device layer wrote
  // back is in `m`.
  static _MEC_ERROR Save(StoredMessage& m);
  // Replaces the stored message of `m`'s index.
  static _MEC_ERROR Replace(StoredMessage& m);
  static _MEC_ERROR Send(StoredMessage& m);
  // Fetches an MMS's content from the phone into a local file; true when
  // it did.
  static bool FetchMms(StoredMessage& m);
  // Deletes a stored message (at its location) from the device layer only.
  static _MEC_ERROR DeleteStored(const StoredMessage& m);
  // Deletes a stored message from the device layer and, when it went, from
  // its store list.
  _MEC_ERROR Delete(const StoredMessage& m);
  static _MEC_ERROR DeleteAll(int location);
  static _MEC_ERROR DeleteBox(uint32_t boxId, int location);
  static _MEC_ERROR MarkRead(const StoredMessage& m);

  // ---- where the window is, which its commands and the compose dialog ask
  // The store whose folder is shown (2 PC, 1 phone memory, 0 SIM, 4 second
  // SIM).
  int CurrentStore() const { return m_currentStore.load(); }
  void SetCurrentStore(int location) { m_currentStore = location; }
  // The box ids found when the tree was built: inbox, draft, sent and outbox
  // of the PC, then of the phone memory (0: not found).
  const uint32_t (&BoxIds() const)[kStandardBoxCount] { return m_boxIds; }
  void SetBoxId(int slot, uint32_t id) {
    if (slot >= 0 && slot < kStandardBoxCount) m_boxIds[slot] = id;
  }
  // The slot of BoxIds a top folder of kind `boxType` of `location` fills
  // (-1: none, a store other than the PC and the phone memory, or a kind
  // other than those four).
  static int BoxSlot(int location, int boxType);
  // `boxIds` with the ids of the top folders of `location` among
  // `folders`, as the device layer lists them (a folder after the first
  // whose root is another is a subfolder).
  static void FillBoxIds(int location, const std::vector<_MEC_MSG_BOX>& folders, uint32_t (&boxIds)[kStandardBoxCount]);
  // The messages a save or paste is about to add, which the store-full test
  // counts.
  int Pending() const { return m_pending; }
  void SetPending(int count) { m_pending = count; }
  // The message selected in the list (a blank record when none is, null
  // once it went from its store), and the rows selected.
  const MessageRef& Selected() const { return m_selected; }
  void Select(MessageRef message) { m_selected = std::move(message); }
  void SelectNone() { m_selected = m_blank; }
  int SelectionCount() const { return m_selectionCount; }
  void SetSelectionCount(int count) { m_selectionCount = count; }

  // Gathered by the phone's backup.
  const std::vector<MessageRef>& PhoneBackup() const { return m_phoneBackup; }
  void ClearPhoneBackup() { m_phoneBackup.clear(); }
  void AddToPhoneBackup(MessageRef m) { m_phoneBackup.push_back(std::move(m)); }

 private:
  std::vector<MessageRef> m_shown;
  int m_nListedCount = 0;
  std::vector<MessageRef> m_copyList, m_pasteList, m_cutList;
  std::vector<MessageRef> m_phoneBackup;
  std::atomic<int> m_currentStore{MEC_LOCATION_PC};
  uint32_t m_boxIds[kStandardBoxCount] = {};
  int m_pending = 0;
  const MessageRef m_blank = std::make_shared<const StoredMessage>();
  MessageRef m_selected = m_blank;
  int m_selectionCount = 0;

  mutable std::mutex m_storeLock;
  std::vector<MessageRef> m_stores[kStoreCount];
  // Per store: the change count its list was read at; 0 for a list that was
  // never read as a whole, or was changed here since.
  uint64_t m_readAt[kStoreCount] = {};
  bool m_notRead[kStoreCount] = {};
  CResManager m_texts;
};

}  // namespace messages
