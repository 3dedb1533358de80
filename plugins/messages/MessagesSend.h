#pragma once
// What sending decides without a window, shared by the compose dialog's send
// thread and the window's commands that send stored messages again: the
// report text of one receiver, the SIM that sends, the boxes of a send's
// outcomes, and where a record that was handed to the phone ends up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "plugins/messages/StoredMessage.h"

namespace messages {

// Outcome digits of a send report: not sent, sent, not tried, and not known
// (the whole message went out, the phone's answer was lost).
inline constexpr int kSendFailed = 0;
inline constexpr int kSendDone = 1;
inline constexpr int kSendNotTried = 2;
inline constexpr int kSendNotKnown = 3;

// The outcome digit of a record whose send was `tried` with `result`.
int SendOutcome(bool tried, _MEC_ERROR result);

// The three fields of a send report, "total:current:result".
struct SendReport {
  std::u16string total, current, result;
};

// "total:current:result", the text a send report carries.
std::u16string SendReportText(int total, int current, int result);

// The receivers of a stored MMS ("a,b") as the device layer takes them
// ("a;b"): the fields between "," joined with ";", nothing added at the end.
std::u16string CommasToSemicolons(const std::u16string& text);

// The number of a stored receivers entry: the text after its first ">", the
// whole entry when it has none.
std::u16string NumberAfterFirstMark(const std::u16string& entry);

// Which SIM sends, from [USIM_SECTION] of the settings: `sim` 0 on a phone
// with one SIM (the record's SIM field stays 0), else 1 or 2; `ask` when the
// settings leave the choice to the user.
struct SimChoice {
  int sim = 0;
  bool ask = false;
};
SimChoice ReadSimChoice();

// The boxes a sent record goes to: draft (not tried), sent, outbox (not sent).
struct SendBoxes {
  uint32_t draft = 0, sent = 0, outbox = 0;
};

// The boxes of a send from `store` (2 the PC's, else the phone's), from the
// window's box ids (inbox, draft, sent, outbox of the PC, then of the
// phone). A PC box the store did not name is the PC store's fixed one.
SendBoxes BoxesOfStore(const uint32_t (&boxIds)[8], int store);
inline constexpr SendBoxes kFixedPcBoxes{57283, 57284, 57282};

// Puts a record that went to the device layer from `store` with `result`
// into the box and status of its outcome (`boxes`: those of `store`). The
// device layer files what reached the phone (status 3 or 4 written back;
// one the phone did not send it keeps in the PC's outbox, also from the
// phone's store, as the phone keeps nothing of it; one whose outcome is
// not known, MEC_ERROR_SEND_NOT_KNOWN, it keeps as a draft of the PC); a
// record it did not file (it never left the PC) is filed here as unsent.
// True when the record is stored.
bool FileSendOutcome(StoredMessage& record, _MEC_ERROR result, const SendBoxes& boxes, int store);

// Keeps a record that was not tried (a Cancel, or a batch the phone ended)
// as a draft of the store its send came from, the phone memory for a SIM,
// when that store has room for it: true when it is stored. `full` tells the
// caller that the store it goes to had no room (its notice, not another's).
bool FileNotTried(StoredMessage& record, const SendBoxes& boxes, int store, bool& full);

// The notice of a store that has no room: the PC's, else the phone's.
const char16_t* StoreFullKey(int store);

// What the compose dialog's Send sends, decided before the send starts:
// one SMS of `text` to each number, filed in the boxes of `store`.
struct SendPlan {
  std::vector<std::u16string> numbers;
  std::u16string text;
  int parts = 1;
  int store = MEC_LOCATION_PC;
  int sim = 0;  // 0: the record's SIM field stays unset
  SendBoxes boxes;
  // The draft or unsent message the text came from: deleted once every
  // receiver's record is in a store.
  std::unique_ptr<StoredMessage> source;
};

// Where a compose dialog sends from: the messages window's store shown, its
// box ids and the message the dialog was opened on (may be null). A dialog
// without the window files in the PC store's fixed boxes.
struct SendOrigin {
  int store = MEC_LOCATION_PC;
  uint32_t boxIds[8] = {};
  const StoredMessage* message = nullptr;
};

// The non-empty entries of a receivers text ("a;b;;c;"), their numbers.
std::vector<std::u16string> ReceiverNumbers(const std::u16string& text);

// Plans the send of `text` (`parts` message parts) to the receivers of
// `receiversText` from `origin` (null: no messages window). Null, or the
// language key of the notice that refuses the send (no receiver, more than
// the compose box takes). The SIM is the caller's to choose.
const char16_t* PlanSend(const std::u16string& receiversText, const std::u16string& text, int parts,
                         const SendOrigin* origin, SendPlan& plan);

// The notice that refuses a send to `receivers` records in all (none, or
// more than the compose box takes); null when it may go.
const char16_t* ReceiversRefusal(int receivers);

// What the Send command sends of the selected stored SMS: one record per
// receiver of each message, in the list's order, each message with the
// numbers of its receivers.
struct ResendPlan {
  struct Entry {
    MessageRef source;
    std::vector<std::u16string> numbers;
  };
  std::vector<Entry> entries;
  int total = 0;  // records, the receivers of every entry
  const char16_t* refusal = nullptr;
};
ResendPlan PlanResendSms(const std::vector<MessageRef>& messages);

// The record of `source`'s text to `number`, as a draft of `store` that
// `sim` sends (its receivers at most 1,000 characters).
StoredMessage ResendRecord(const StoredMessage& source, const std::u16string& number, int store, int sim);

// The PC's local time, which a message composed or sent now carries.
_MEC_DATE_TIME LocalNow();

}  // namespace messages
