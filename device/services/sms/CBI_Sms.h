#pragma once
// MessageService: the device layer's SMS and MMS object.
//
//   CBI_Sms_Base       the PC store only: every phone or SIM operation
//                      answers MEC_ERROR_NOT_SUPPORTED
//   CBI_Sms_Diag_Base  over the phone's diagnostic command channel: loads the
//                      phone's and SIM cards' messages into the PC store's
//                      mirror (locations 1, 0 and 4) and routes every
//                      operation on them to the phone
//
// What the user sees is always read from the PC store; counting, listing and
// reading never talk to the phone. The public operations route through
// domain::Route (Route.h): both SIM cards to the Sim slots (which get the
// location where they take one), the phone to the Me slots, the PC store to
// the Pc slots; anything else answers MEC_ERROR_NOT_SUPPORTED, a null
// record MEC_ERROR_MISSING_ARGUMENT.
//
// Message commands (kind 4, class 1; device/protocol/MessageWire.h) go
// through PhoneTransport's SendCmdToBack with its send lock, one at a time,
// and wait up to 60 s for their reply. Store statements are serialised by
// the object, so a notice's worker thread and a loading thread never share
// the store object's connection and its prepared statements at once.
#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "device/protocol/MessageWire.h"
#include "device/store/localstore/CBI_DBOP.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

// One entry of the phone's message list (0x0E21 reply), as the phone sent it.
struct wms_diag_umb_get_message_list_rsp_type {
  uint8_t bytes[msgwire::ListEntry::kSize];
};
static_assert(sizeof(wms_diag_umb_get_message_list_rsp_type) == 364);

namespace smsservice {
class MirrorWriter;
}

// A read of the message data larger than this is refused
// (MEC_ERROR_COMM_FAILURE): the size comes from the phone and is never
// trusted with an allocation of its own choosing.
constexpr uint32_t kMaxMessageDataBytes = 1024 * 1024;
// The same for an MMS body fetched into a file.
constexpr uint32_t kMaxMmsDataBytes = 16 * 1024 * 1024;
// No phone holds more messages, nor more text, than one load reads: a list
// that goes on past either (a phone that never ends its list) is no answer
// (MEC_ERROR_COMM_FAILURE), never followed to the end of the PC's memory and
// disk.
constexpr size_t kMaxListedMessages = 100000;
constexpr uint64_t kMaxLoadedTextUnits = 256u * 1024 * 1024;

// Where fetched MMS bodies go: "MMSData" in the per-user data folder (the
// program folder may be shared between the machine's users, or read-only),
// made owner-only; a folder there that others may enter is not used.
std::string MmsDataFolder();

class CBI_Sms_Base {
 public:
  // Opens the message database. The mirror of locations 1, 0 and 4 stays as
  // the last load left it until a load of its location replaces it.
  CBI_Sms_Base();
  // The object owns its store object: it is never copied.
  CBI_Sms_Base(const CBI_Sms_Base&) = delete;
  CBI_Sms_Base& operator=(const CBI_Sms_Base&) = delete;

  // ---- public operations, routed by location

  // A SIM card, the phone or the PC store (which has nothing to load); any
  // other location MEC_ERROR_NOT_SUPPORTED. A failed load of a store calls
  // the load-end callback (when set) with location 0.
  _MEC_ERROR LoadMessages(_MEC_LOCATION location);
  // The store's count; 0 for a location without a handler.
  int GetMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                      _MEC_LOCATION location, _MEC_MSG_NUM countKind);
  _MEC_ERROR GetFirstMessage(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR GetNextMessage(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR GetFirstMessageBox(_MEC_MSG_BOX* box);
  _MEC_ERROR GetNextMessageBox(_MEC_MSG_BOX* box);
  _MEC_ERROR SaveMessageBox(_MEC_MSG_BOX* box);
  _MEC_ERROR SetMessageBox(_MEC_MSG_BOX* box);
  _MEC_ERROR DeleteMessageBox(UINT boxId, _MEC_LOCATION location);
  _MEC_ERROR DeleteMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location);
  _MEC_ERROR DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type);
  // The device object's SendMessageW: by the record's location to
  // SendPcMessage, SendSimMessage or SendMeMessage.
  _MEC_ERROR SendMessageS(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR SetMessageStatus(UINT type, UINT boxId, UINT index, int readFlag, _MEC_LOCATION location);
  _MEC_ERROR SaveMessage(_MEC_MSG_MESSAGE* message);
  _MEC_ERROR SetMessage(_MEC_MSG_MESSAGE* message);
  // Always the PC store's SetMessage (an MMS's fetched content path).
  _MEC_ERROR SetMMSContent(_MEC_MSG_MESSAGE* message);
  // The phone's own stamp of a send, kept with the PC's copy of it (the PC
  // store's message of `type` and `index` at `location`):
  // MEC_ERROR_NO_MORE_RECORDS when it keeps none; MEC_ERROR_NOT_SUPPORTED
  // without a store object.
  _MEC_ERROR GetMessagePhoneTime(_MEC_LOCATION location, _MEC_MSG_TYPE type, UINT index, _MEC_DATE_TIME* phoneTime);

  // ---- virtual operations, in slot order

  virtual _MEC_ERROR LoadMessagesFromPc();
  virtual _MEC_ERROR LoadMessagesFromSim(_MEC_LOCATION location);
  virtual _MEC_ERROR LoadMessagesFromMe();
  virtual int GetPcMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                                _MEC_MSG_NUM countKind);
  virtual int GetSimMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                                 _MEC_MSG_NUM countKind);
  virtual int GetSim2MessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type,
                                  _MEC_MSG_STATUS status, _MEC_MSG_NUM countKind);
  virtual int GetMeMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                                _MEC_MSG_NUM countKind);
  virtual _MEC_ERROR GetPcFirstMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR GetSimFirstMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR GetMeFirstMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR GetPcNextMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR GetSimNextMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR GetMeNextMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR DeletePcMessage(UINT type, UINT boxId, UINT index);
  virtual _MEC_ERROR DeleteSimMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteMeMessage(UINT type, UINT boxId, UINT index);
  virtual _MEC_ERROR DeleteAllPcMessages(UINT boxId, _MEC_MSG_TYPE type);
  virtual _MEC_ERROR DeleteAllSimMessages(UINT boxId, _MEC_MSG_TYPE type, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteAllMeMessages(UINT boxId, _MEC_MSG_TYPE type);
  virtual _MEC_ERROR SendPcMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR SendSimMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR SendMeMessage(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR SetPcMessageStatus(UINT type, UINT boxId, UINT index, int readFlag);
  virtual _MEC_ERROR SetSimMessageStatus(UINT type, UINT boxId, UINT index, int readFlag, _MEC_LOCATION location);
  virtual _MEC_ERROR SetMeMessageStatus(UINT type, UINT boxId, UINT index, int readFlag);
  virtual _MEC_ERROR SaveMessageToPc(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR SaveMessageToSim(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR SaveMessageToMe(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR SetMessageToPc(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR SetMessageToSim(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR SetMessageToMe(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR GetPcFirstMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR GetSimFirstMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR GetMeFirstMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR GetPcNextMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR GetSimNextMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR GetMeNextMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR SavePcMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR SaveSimMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR SaveMeMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR SetPcMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR SetSimMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR SetMeMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR DeletePcMessageBox(UINT boxId);
  virtual _MEC_ERROR DeleteSimMessageBox(UINT boxId, _MEC_LOCATION location);
  virtual _MEC_ERROR DeleteMeMessageBox(UINT boxId);
  // The current local time (month 1 to 12, millisecond 0).
  virtual void GetCurTime(_MEC_DATE_TIME* time);
  virtual _MEC_ERROR GetMMSContent(_MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR ProcessNewMessage(const void* notice);
  virtual _MEC_ERROR ProcessNewPhone(const void* notice);

  // Closes the message database and deletes the store object.
  virtual ~CBI_Sms_Base();

  // ---- members (the device object writes the callback slots directly)

  int m_bDBOpen = 0;
  CBI_DBOP* m_pDBOP = nullptr;
  MEC_LOAD_PROGRESS_CALLBACK m_pfnSmsLoadBegin = nullptr;    // never called by the service
  MEC_LOAD_PROGRESS_CALLBACK m_pfnSmsLoading = nullptr;      // never called by the service
  MEC_LOAD_PROGRESS_CALLBACK m_pfnSmsLoadingID = nullptr;    // never called by the service
  MEC_LOAD_EVENT_CALLBACK m_pfnSmsLoadEnd = nullptr;         // called with location 0 when a load fails
  MEC_SMS_ARRIVE_CALLBACK m_pfnSmsArriveNew = nullptr;
  MEC_PHONE_ARRIVE_CALLBACK m_pfnPhoneArriveNew = nullptr;
  MEC_DOWNLOADING_CALLBACK m_pfnSmsDownLoading = nullptr;      // messages window
  MEC_DOWNLOADING_CALLBACK m_pfnSmsChatDownLoading = nullptr;  // conversations window, while the other is empty

 protected:
  // Serialises every statement on m_pDBOP between the caller's thread and
  // the notice workers (the store object has one connection per database,
  // with its prepared statements).
  std::recursive_mutex m_storeLock;
  // The store object, created when missing; the message database opened
  // when this object has not opened it yet. MEC_ERROR_SUCCESS;
  // MEC_ERROR_NOTHING_OBTAINED no store object; MEC_ERROR_DATABASE the
  // database does not open.
  _MEC_ERROR EnsureDatabase();
  // `f` on the store object under the statement lock; `none` without one.
  template <class F, class R = std::invoke_result_t<F, CBI_DBOP&>>
  R OnStore(F f, R none = static_cast<R>(MEC_ERROR_NOT_SUPPORTED)) {
    std::lock_guard<std::recursive_mutex> g(m_storeLock);
    return m_pDBOP ? f(*m_pDBOP) : none;
  }
};

class CBI_Sms_Diag_Base : public CBI_Sms_Base {
 public:
  CBI_Sms_Diag_Base();
  ~CBI_Sms_Diag_Base() override;

  _MEC_ERROR LoadMessagesFromPc() override;
  _MEC_ERROR LoadMessagesFromSim(_MEC_LOCATION location) override;
  _MEC_ERROR LoadMessagesFromMe() override;
  int GetPcMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                        _MEC_MSG_NUM countKind) override;
  int GetSimMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                         _MEC_MSG_NUM countKind) override;
  int GetSim2MessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                          _MEC_MSG_NUM countKind) override;
  int GetMeMessageCount(_MEC_MSG_BOX_TYPE boxType, UINT boxId, _MEC_MSG_TYPE type, _MEC_MSG_STATUS status,
                        _MEC_MSG_NUM countKind) override;
  _MEC_ERROR GetPcFirstMessage(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR GetSimFirstMessage(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR GetMeFirstMessage(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR GetPcNextMessage(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR GetSimNextMessage(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR GetMeNextMessage(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR DeletePcMessage(UINT type, UINT boxId, UINT index) override;
  _MEC_ERROR DeleteSimMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location) override;
  _MEC_ERROR DeleteMeMessage(UINT type, UINT boxId, UINT index) override;
  _MEC_ERROR DeleteAllPcMessages(UINT boxId, _MEC_MSG_TYPE type) override;
  _MEC_ERROR DeleteAllSimMessages(UINT boxId, _MEC_MSG_TYPE type, _MEC_LOCATION location) override;
  _MEC_ERROR DeleteAllMeMessages(UINT boxId, _MEC_MSG_TYPE type) override;
  _MEC_ERROR SendPcMessage(_MEC_MSG_MESSAGE* message) override;
  // The record's location becomes 1: what a SIM sends is kept with the phone's.
  _MEC_ERROR SendSimMessage(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR SendMeMessage(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR SetPcMessageStatus(UINT type, UINT boxId, UINT index, int readFlag) override;
  _MEC_ERROR SetSimMessageStatus(UINT type, UINT boxId, UINT index, int readFlag, _MEC_LOCATION location) override;
  _MEC_ERROR SetMeMessageStatus(UINT type, UINT boxId, UINT index, int readFlag) override;
  _MEC_ERROR SaveMessageToPc(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR SaveMessageToSim(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR SaveMessageToMe(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR SetMessageToPc(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR SetMessageToSim(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR SetMessageToMe(_MEC_MSG_MESSAGE* message) override;
  _MEC_ERROR GetPcFirstMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR GetSimFirstMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR GetMeFirstMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR GetPcNextMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR GetSimNextMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR GetMeNextMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR SavePcMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR SaveSimMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR SaveMeMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR SetPcMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR SetSimMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR SetMeMessageBox(_MEC_MSG_BOX* box) override;
  _MEC_ERROR DeletePcMessageBox(UINT boxId) override;
  _MEC_ERROR DeleteSimMessageBox(UINT boxId, _MEC_LOCATION location) override;
  _MEC_ERROR DeleteMeMessageBox(UINT boxId) override;
  // Fetches an MMS body of the phone into a new file of MmsDataFolder() and
  // puts the file's path into pMsgData (a record that names a file already
  // only has its size brought up to date). MEC_ERROR_SUCCESS;
  // MEC_ERROR_COMM_FAILURE no answer or a reply that does not fit;
  // MecPhoneStatus(n) the phone's status n; MEC_ERROR_ATTACHMENT_OPEN no file
  // could be written.
  _MEC_ERROR GetMMSContent(_MEC_MSG_MESSAGE* message) override;
  // A new-message notice (a copy of its _BK_RES_T): the message is read,
  // stored and handed to the new-message callback. MEC_ERROR_BUSY while the
  // line is busy (the caller tries again); MEC_ERROR_NOT_SUPPORTED a refused
  // notice; MecPhoneStatus(n) the phone's error n.
  _MEC_ERROR ProcessNewMessage(const void* notice) override;
  _MEC_ERROR ProcessNewPhone(const void* notice) override;

  // ---- virtual operations it adds, in slot order

  // The phone's boxes by sequence number (0x0E20); the Pc forms read the
  // store. MEC_ERROR_NO_MORE_RECORDS after the last box.
  virtual _MEC_ERROR ReadPcFirstMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR ReadSimFirstMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR ReadMeFirstMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR ReadPcNextMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR ReadSimNextMessageBox(_MEC_MSG_BOX* box);
  virtual _MEC_ERROR ReadMeNextMessageBox(_MEC_MSG_BOX* box);
  // One SMS read whole from the phone (Pc: MEC_ERROR_SUCCESS, nothing read).
  virtual _MEC_ERROR ReadSmsFromPc(UINT wireKind, UINT boxId, UINT index, _MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR ReadSmsFromSim(UINT wireKind, UINT boxId, UINT index, _MEC_MSG_MESSAGE* message,
                                    _MEC_LOCATION location);
  virtual _MEC_ERROR ReadSmsFromMe(UINT wireKind, UINT boxId, UINT index, _MEC_MSG_MESSAGE* message);
  // An MMS header from its list entry; nothing is sent (Pc:
  // MEC_ERROR_SUCCESS).
  virtual _MEC_ERROR ReadMmsFromPc(const wms_diag_umb_get_message_list_rsp_type* entry, _MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR ReadMmsFromSim(const wms_diag_umb_get_message_list_rsp_type* entry, _MEC_MSG_MESSAGE* message,
                                    _MEC_LOCATION location);
  virtual _MEC_ERROR ReadMmsFromMe(const wms_diag_umb_get_message_list_rsp_type* entry, _MEC_MSG_MESSAGE* message);
  virtual _MEC_ERROR ReadMessageBox_Seq(_MEC_MSG_BOX* box, int sequence, _MEC_LOCATION location);
  // Writes the record into a box of the phone (location 1) or a SIM (0, 4),
  // as a new message or in place of the one at its index, then mirrors it.
  // MEC_ERROR_SUCCESS; MEC_ERROR_FAILURE receivers that do not fit the
  // request; MEC_ERROR_ATTACHMENT_OPEN the MMS file cannot be read; the
  // transport's code; MEC_ERROR_COMM_FAILURE refused; MecPhoneStatus(n) the
  // phone's status n. Nothing is stored on failure.
  virtual _MEC_ERROR SaveMessageToPhone(_MEC_MSG_MESSAGE* message, _MEC_LOCATION location, bool isNew);

  // ---- the reads behind them

  _MEC_ERROR ReadSmsFromPhone(UINT wireKind, UINT boxId, UINT index, _MEC_MSG_MESSAGE* message,
                              _MEC_LOCATION location);
  _MEC_ERROR ReadMmsFromPhone(const wms_diag_umb_get_message_list_rsp_type* entry, _MEC_MSG_MESSAGE* message,
                              _MEC_LOCATION location);
  // A new MMS's header from its first piece (memory code 5, 6 or 7), the
  // subject from the notice.
  _MEC_ERROR ReadMmsFromMeOrSim(UINT boxId, UINT index, UINT memory, const char* subject,
                                _MEC_MSG_MESSAGE* message);
  // Sends the record from location 1 or 2 and stores it, sent or unsent, in
  // that location's store. MEC_ERROR_SUCCESS; MEC_ERROR_NO_RECIPIENT no
  // receiver and MEC_ERROR_FAILURE receivers that do not fit the request
  // (nothing sent or stored); MEC_ERROR_ATTACHMENT_OPEN the MMS file cannot
  // be read (nothing sent or stored); MEC_ERROR_SEND_NOT_KNOWN the whole
  // message went out and no answer came (stored as a draft of the PC); the
  // transport's code or MEC_ERROR_SEND_FAILED (stored unsent).
  _MEC_ERROR SendMessageSMS(_MEC_MSG_MESSAGE* message, _MEC_LOCATION location);
  // The number of SMS parts the text needs (0 when it cannot be counted),
  // by the limits of "App.Config.ini" [UI_SMS_SECTION].
  static unsigned int GetConcatSmsCount(const WCHAR* text);

  int m_nMeBoxSeq = 0;
  int m_nSimBoxSeq = 0;
  // Where a send files its copy in the phone memory: the phone's sent box and
  // outbox as the last folder listing gave them (a load sets them while a
  // send of another thread may read them).
  std::atomic<UINT> m_nPhoneSentBox{3};
  std::atomic<UINT> m_nPhoneOutbox{1};

 protected:
  // On the phone, then in the mirror. The same names as the base's routing
  // operations, so only the class's own code reaches them.
  _MEC_ERROR SetMessageStatusRead(UINT type, UINT boxId, UINT index, int readFlag, _MEC_LOCATION location);
  _MEC_ERROR DeleteMessage(UINT type, UINT boxId, UINT index, _MEC_LOCATION location);
  // MEC_ERROR_NOT_SUPPORTED for a type the phone cannot pick out (it knows
  // all, SMS and MMS).
  _MEC_ERROR DeleteAllMessages(UINT boxId, _MEC_LOCATION location, _MEC_MSG_TYPE type);

 private:
  // Loads location 0, 4 or 1 into the mirror: the location's copy is
  // replaced only by a whole new one, by one load at a time (across objects
  // and processes: a load asked for meanwhile waits for the one that runs,
  // and answers 0 when its window stops it there).
  _MEC_ERROR LoadFromPhone(_MEC_LOCATION location);
  // Whether the window whose load runs on this thread asks it to stop, while
  // no record has been read (its progress asked with index -1 of 0).
  bool StopAsked(_MEC_LOCATION location);
  // Lists the location's messages and reads each into `writer`, which holds
  // them apart from the location's copy; `whole`: the list was read to its
  // end and every message stored (no stop, no failure).
  _MEC_ERROR ReadIntoMirror(_MEC_LOCATION location, smsservice::MirrorWriter& writer, bool& whole);
  // The boxes the phone lists for the location (none when it cannot list
  // them), and for the phone memory the standard boxes the suite files into
  // that the phone does not list; none and `stopped` when the window whose
  // load runs stops it while the phone keeps an answer.
  std::vector<_MEC_MSG_BOX> ListBoxes(_MEC_LOCATION location, bool& stopped);
  // In one transaction: the location's folder rows become `boxes`, and the
  // staged messages replace the location's rows the load began with (below
  // `mark`, CBI_DBOP::MarkLoadBegin).
  _MEC_ERROR PutLoadInPlace(_MEC_LOCATION location, std::vector<_MEC_MSG_BOX>& boxes, long long mark);
  // Gives the PC store the four standard folders it files into.
  void KeepPcBoxes();
};
