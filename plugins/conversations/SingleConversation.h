#pragma once
// What the one-conversation window shows and decides without a window: the
// number a conversation title stands for, which cached messages belong to
// it, each message's entry (header, text wrapped to 66 units a line, status
// line), and what its compose box counts and sends.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "device/types/MecRecords.h"
#include "platform/core/cstring.h"
#include "plugins/conversations/ChatMessage.h"
#include "plugins/conversations/ConversationsModel.h"
#include "ui/smsshared/SmsText.h"
#include "ui/toolkit/ResManager.h"

namespace conversations {

// The number of a title "name<number>": what lies between its last '<' and
// its last '>' when it holds both, else the title unchanged.
std::u16string ConversationNumber(const std::u16string& title);

// Whether a conversation's number can be sent to: it holds a digit. An
// empty one or a sender's name ("ab'c--", a service's word) cannot.
bool CanSendTo(const std::u16string& number);

// Whether `m` belongs to the conversation with `number`: its from- or
// to-number is the number, or one of the two is the other with "+86" in
// front. Exact otherwise ("0" in front makes another number).
bool InConversation(const std::u16string& number, const ChatMessage& m);

// The messages of the model's cache in the conversation with `number`,
// newest first, each once: a message held by the PC and the phone is shown
// once, as the conversation list counts it.
std::vector<ChatMessage> ConversationMessages(const ConversationsModel& model, const std::u16string& number);

// A message text broken into lines of 66 units: a character of the GSM 7-bit
// alphabet takes one unit, any other two. Lines are joined by CR LF. With
// `fits`, a line also breaks before a character that would make it wider
// than the list's column (66 wide letters are wider than it), so a long word
// goes on in the next line and no part of it is hidden behind an ellipsis.
struct WrappedText {
  std::u16string text;
  int lines = 1;
};
using LineFits = std::function<bool(std::u16string_view line)>;
WrappedText WrapMessageText(const std::u16string& text, const LineFits& fits = {});

// The texts an entry is written with, read once per display.
struct EntryStyle {
  RowStyle row;
  CString received;  // SMS_CHAT_SINGLE_RCEV
  CString local;     // SMS_CHAT_SINGLE_LOCAL, the number part of a sent message
  CString sent;      // SMS_CHAT_SINGLE_SENT
  LineFits fits;     // whether a text line fits the list's column; none: any does
  static EntryStyle FromTexts(const CResManager& texts);
};

// One message as the list shows it: header ("given family<number>"), the
// wrapped text without its line breaks, the status line (direction and
// time), joined by CR LF; `lines` rows in all (the wrapped lines and two).
struct Entry {
  CString text;
  int lines = 3;
};
// The name comes from the device's contacts by the number's match tail.
Entry EntryOf(const ChatMessage& m, const EntryStyle& style, const _MEC_DATE_TIME& today);

// ---- the compose box

// The most units a text may take; a longer one is cut before the caret.
inline constexpr int kMaxComposeUnits = 1000;
// The most characters the compose box takes.
inline constexpr int kMaxComposeChars = 1000;

// The count line: I, units, C, " ", parts, R; with no text (limit 0) the
// form I, " 0 ", C, " ", " 0", R.
struct CountTexts {
  CString input;    // SMS_CHAT_CONTENT_CHARNUM_INPUT
  CString units;    // SMS_CHAT_CONTENT_CHAR_CHAR
  CString records;  // SMS_CHAT_CONTENT_RECORD_NUM
  static CountTexts FromTexts(const CResManager& texts);
};
CString CountLine(const CountTexts& texts, const sms::SmsCount& count);
CString EmptyCountLine(const CountTexts& texts);

// Which send buttons a compose change enables: the first needs SIM 1
// usable, the second SIM 2; both need text and a connected phone.
struct SendButtons {
  bool send = false, sim2 = false;
};
SendButtons SendButtonsFor(bool hasText, int connection, int sim1Status, int sim2Status);

// Cuts `text` to kMaxComposeUnits: characters go one by one from before
// `caret`, and once the caret is at the start, from the end. The caret
// after the cut; -1 (and `text` as it was) when the counter refuses the text.
int TrimToUnitLimit(std::u16string& text, int caret, const sms::SmsLimits& limits);

// A message the window sends: the record and the text it points to, owned
// together and never moved (the record holds the text's address).
struct OutgoingSms {
  OutgoingSms(const std::u16string& number, const std::u16string& text, int simChoice);
  OutgoingSms(const OutgoingSms&) = delete;
  OutgoingSms& operator=(const OutgoingSms&) = delete;
  _MEC_MSG_MESSAGE record{};
  std::u16string text;
};

}  // namespace conversations
