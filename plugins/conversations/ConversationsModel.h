#pragma once
// ConversationsModel: what the conversation list holds and decides, without
// a window. The message cache (the SMS of the PC store, the phone and the
// SIM cards, copies that own their texts), its order newest first, its
// grouping into conversations by the other party's number (a number with
// and without "+86" is one number), each conversation's count, the texts of
// its two rows, and the search. It reads the device only through Device().
//
// Sorting and grouping are kept near linear (a stable sort, the heads found
// through a map of their numbers), so a phone of 10,000 messages groups in a
// blink; the result is the one a pairwise scan gives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/types/MecTypes.h"
#include "platform/core/cstring.h"
#include "plugins/conversations/ChatMessage.h"
#include "plugins/conversations/ConversationsDevice.h"
#include "ui/toolkit/ResManager.h"

namespace conversations {

// [USIM_SECTION] "HAVE_DOUBLE_CARD " (with its trailing blank) of the
// settings file is 1.
bool TwoSims();

// a and b are one number: equal, or equal once one of them has "+86" in
// front. Exact, unit by unit.
bool SameNumber(const std::u16string& a, const std::u16string& b);

// a is strictly later than b, by date and then time to the second.
bool IsNewerMessage(const ChatMessage& a, const ChatMessage& b);

// A time as seconds from 1970-01-01 (as the fields say, no time zone), so
// that two times a day apart differ by 86,400.
int64_t SecondsOf(const _MEC_DATE_TIME& time);

// A PC copy of a sent message stored without the phone's stamp of the send
// (before that was kept, or from a phone that gave none) is told from its
// phone copy by time alone. How long before it its phone copy may be
// stamped: the PC stamps its copy when the phone has answered the send,
// which the device layer waits up to two minutes for, the phone its own
// when it sent it; the rest is room for the two clocks.
inline constexpr int64_t kSendStampWindow = 180;
// How long after the PC's copy its phone copy may be stamped: only the two
// clocks' difference puts it there, what is left of it once the distance
// the link measured is taken off (or all of it, where none was measured).
inline constexpr int64_t kClockSkew = 10;

// What the link knows of the phone's clock: how many seconds it stood ahead
// of the PC's when the link was made (negative: behind); nothing when the
// phone did not tell its time (yet: `asking`) or no phone is linked.
PhoneClock ReadPhoneClock();

// Whether the list takes a message: an SMS received (read or unread), sent
// or unsent.
bool IsListed(const ChatMessage& m);

// The last `matchLength` characters of a longer number (the whole number
// otherwise, and for a length below 1).
std::u16string TrimNumberForMatch(const std::u16string& number, int matchLength);
// [UI_SMS_SECTION] SMS_NUMBER_MATCH_LEN of the settings file, 8 by default.
int NumberMatchLength();

// Appends the listed SMS of `location` to `cache`, in the device's order; a
// device error ends that location's list.
void CollectMessages(_MEC_LOCATION location, std::vector<ChatMessage>& cache);
// The cache as a rebuild reads it: PC store, phone, SIM, second SIM.
std::vector<ChatMessage> ReadCache();
// The contact the PC store keeps for a number (its match tail).
ContactName FindContact(const std::u16string& number);
// The contacts of a store, for the contact picker.
std::vector<ContactFields> ReadContacts(_MEC_LOCATION location);
// Where the device layer keeps a message of the cache.
struct StoredAt {
  uint32_t index = 0;
  _MEC_LOCATION location = MEC_LOCATION_PC;
};
// Deletes each message on the device; one the device layer refuses stays,
// and the rest still go.
void DeleteMessages(const std::vector<StoredAt>& messages);
// Clears the phone's boxes and the SIM cards (the second only with
// `twoSims`); only when all of them cleared does the PC store follow.
// Whether they all cleared.
bool ClearAllStores(bool twoSims);

// How the row texts are written; read once per fill.
struct RowStyle {
  bool familyFirst = false;  // UI_NAME_STYLE is "Family+Given"
  bool dayFirst = false;     // UI_DATE_STYLE is "DDMMYYYY"
  int matchLength = 8;       // NumberMatchLength()
  static RowStyle FromTexts(const CResManager& texts);
};

// The two cells of a conversation's head row before it is expanded: column 0
// line 1 (name, number and count), CR LF and the preview; column 1 CR LF and
// the time.
struct RowTexts {
  CString column0, column1;
};

// The preview of a message text: its first 2,000 characters with each CR LF,
// then each LF, made a blank.
std::u16string PreviewOf(const ChatMessage& m);
// "    hh:mm:ss" for a time of `today`, else the date in the style's order.
CString TimeText(const _MEC_DATE_TIME& time, const _MEC_DATE_TIME& today, bool dayFirst);
// Today's local date.
_MEC_DATE_TIME Today();

class ConversationsModel {
 public:
  // A conversation: its newest message (a copy of its own), how many
  // messages it counts, and the group it stands for in the cache.
  struct Conversation {
    ChatMessage head;
    int count = 0;
    size_t group = 0;
  };

  // Takes a fresh cache: sorts it newest first (equal times keep their
  // order), groups it into conversations, newest conversation first, and
  // counts each conversation's messages by number ("+86" forms included).
  // A PC copy of a sent message that keeps the phone's stamp of its send is
  // one message with the phone's copy of that stamp. `phoneClockAhead`: how
  // far the phone's clock stands ahead of the PC's, by which a PC copy
  // without that stamp is told from its phone copy (the stamps compared as
  // they stand without it).
  void Build(std::vector<ChatMessage> cache, std::optional<int64_t> phoneClockAhead = std::nullopt);
  // Build from the device's lists and its measure of the phone's clock;
  // true while the link still asks the phone its clock (Regroup once the
  // distance has come).
  bool Rebuild() {
    const PhoneClock clock = ReadPhoneClock();
    Build(ReadCache(), clock.ahead);
    return clock.asking;
  }
  // The same cache grouped again with another distance between the clocks
  // (one that came after the cache was read).
  void Regroup(std::optional<int64_t> phoneClockAhead) { Build(std::move(m_cache), phoneClockAhead); }
  // The distance the conversations were built with.
  std::optional<int64_t> ClockAheadUsed() const { return m_phoneClockAhead; }
  // The search over the conversations as built last: keeps those whose
  // newest message holds `text` (upper-cased) in its numbers or its text, or
  // whose contact's name (found as the rows find it) holds it, and counts
  // their messages by the exact number alone. An empty text keeps all.
  void Filter(const std::u16string& text, int matchLength = 8);
  // Empties cache and conversations.
  void Clear();

  const std::vector<ChatMessage>& Cache() const { return m_cache; }
  const std::vector<Conversation>& Conversations() const { return m_conversations; }
  // The cache positions of the messages the grouping put into the shown
  // conversation at `position` (none outside the conversations).
  std::vector<size_t> MessagesOf(size_t position) const;
  // Where the device layer keeps those messages, for their delete.
  std::vector<StoredAt> StoredOf(size_t position) const;
  // Whether the cache entry at `position` is the same message as an earlier
  // one held in another store: the counts leave it out, and so does a
  // conversation's list of messages.
  bool IsCopy(size_t position) const { return position < m_sameAs.size() && m_sameAs[position] != position; }

  // The rows of the shown conversations; contacts are looked up once per
  // number for the whole fill.
  std::vector<RowTexts> Rows(const RowStyle& style, const _MEC_DATE_TIME& today) const;

 private:
  std::vector<ChatMessage> m_cache;
  // The group of each cache entry (the index of its conversation as built).
  std::vector<size_t> m_groupOf;
  // For each cache entry the first entry that is the same message held in
  // another store (the PC's copy of a phone message): counted once.
  std::vector<size_t> m_sameAs;
  std::vector<Conversation> m_conversations;
  std::optional<int64_t> m_phoneClockAhead;

  // Fills m_sameAs from the sorted cache.
  void FindCopies();
};

}  // namespace conversations
