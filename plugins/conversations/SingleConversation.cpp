/*
 * Turns cached messages into the display entries of one conversation and prepares compose text for
 * sending. The number taken from a window title selects messages from the model's cache; each then
 * gets a header with the contact's name, a wrapped body and a status line. The compose functions
 * count, trim and enable sending, and an outgoing message ends up as a device record pointing into
 * text stored beside it.
 */
#include "plugins/conversations/SingleConversation.h"

#include <algorithm>

#include "platform/textmapper/TextMapper.h"

namespace conversations {

namespace {

constexpr char16_t kPrefix[] = u"+86";
constexpr int kLineUnits = 66;
constexpr size_t kMaxBodyChars = 2000;

// The length test makes the match exact: "+8613800" pairs with "13800", but a longer number that
// merely ends in the same digits does not.
bool PrefixedBy(const std::u16string& longer, const std::u16string& shorter) {
  return longer.size() == shorter.size() + 3 && longer.compare(0, 3, kPrefix) == 0 &&
         longer.compare(3, std::u16string::npos, shorter) == 0;
}

bool SameOrPrefixed(const std::u16string& number, const std::u16string& field) {
  return number == field || PrefixedBy(field, number) || PrefixedBy(number, field);
}

void EraseAll(std::u16string& s, const std::u16string& what) {
  for (size_t at = s.find(what); at != std::u16string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

}  // namespace

std::u16string ConversationNumber(const std::u16string& title) {
  // For "Ann<12>" the brackets are at 3 and 6, so two characters from position 4 are returned:
  // "12".
  const size_t open = title.rfind(u'<'), close = title.rfind(u'>');
  if (open == std::u16string::npos || close == std::u16string::npos) return title;
  // A '>' before the last '<' leaves nothing between them.
  if (close < open) return {};
  return title.substr(open + 1, close - open - 1);
}

bool CanSendTo(const std::u16string& number) {
  return std::any_of(number.begin(), number.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool InConversation(const std::u16string& number, const ChatMessage& m) {
  return SameOrPrefixed(number, m.from) || SameOrPrefixed(number, m.to);
}

std::vector<ChatMessage> ConversationMessages(const ConversationsModel& model, const std::u16string& number) {
  std::vector<ChatMessage> messages;
  const std::vector<ChatMessage>& cache = model.Cache();
  for (size_t i = 0; i < cache.size(); ++i) {
    // Entries the model marks as copies are skipped, and the rest keep the cache's order.
    if (!model.IsCopy(i) && InConversation(number, cache[i])) messages.push_back(cache[i]);
  }
  return messages;
}

// Room counts the units left in the current line. Reaching 0 takes a wide character, and that
// break waits for the next character; a narrow one taking the last unit breaks at once.
WrappedText WrapMessageText(const std::u16string& text, const LineFits& fits) {
  WrappedText out;
  int room = kLineUnits;
  size_t lineStart = 0;  // where the current line begins in out.text
  for (char16_t c : text) {
    const char16_t one[2] = {c, 0};
    // Whatever the test answers but "in the alphabet" counts as two units.
    const bool narrow = TextMapperIsGsm7Bit(one) == 1;
    // A line's first character is placed without asking, so a column narrower than one character
    // cannot cause endless empty lines. After a break here room is full again, and the character
    // goes through the first branch below.
    if (fits && out.text.size() > lineStart) {
      std::u16string line = out.text.substr(lineStart);
      line += c;
      if (!fits(line)) {
        out.text += u"\r\n";
        lineStart = out.text.size();
        room = kLineUnits;
        ++out.lines;
      }
    }
    if (room >= 2) {
      out.text += c;
      room -= narrow ? 1 : 2;
    } else if (room == 1) {
      if (narrow) {
        out.text += c;
        out.text += u"\r\n";
        lineStart = out.text.size();
        room = kLineUnits;
      } else {
        // One unit is left but two are needed, so the character opens the next line, which then
        // has 64 units left.
        out.text += u"\r\n";
        lineStart = out.text.size();
        out.text += c;
        room = kLineUnits - 2;
      }
      ++out.lines;
    } else {
      out.text += u"\r\n";
      lineStart = out.text.size();
      out.text += c;
      room = kLineUnits - (narrow ? 1 : 2);
      ++out.lines;
    }
  }
  return out;
}

EntryStyle EntryStyle::FromTexts(const CResManager& texts) {
  EntryStyle style;
  style.row = RowStyle::FromTexts(texts);
  style.received = texts.GetString(u"SMS_CHAT_SINGLE_RCEV");
  style.local = texts.GetString(u"SMS_CHAT_SINGLE_LOCAL");
  style.sent = texts.GetString(u"SMS_CHAT_SINGLE_SENT");
  return style;
}

// A filled from-number makes the message a received one, even if the to-number is filled too; with
// both empty, number and status stay empty.
Entry EntryOf(const ChatMessage& m, const EntryStyle& style, const _MEC_DATE_TIME& today) {
  const CString time = TimeText(m.time, today, style.row.dayFirst);
  CString number, status;
  if (!m.from.empty()) {
    number = CString(m.from.c_str());
    status = style.received + time;
  } else if (!m.to.empty()) {
    number = style.local;
    status = style.sent + time;
  }
  const ContactName name = FindContact(TrimNumberForMatch(number.str(), style.row.matchLength));
  const std::u16string& first = style.row.familyFirst ? name.family : name.given;
  const std::u16string& second = style.row.familyFirst ? name.given : name.family;
  const std::u16string header = first + u" " + second + u"<" + number.str() + u">";

  // The cut comes before line breaks are removed, so those count towards the 2000 characters.
  std::u16string body = m.text.substr(0, kMaxBodyChars);
  // The pairs must go first: removing single line feeds earlier would leave their carriage returns
  // in the body.
  EraseAll(body, u"\r\n");
  EraseAll(body, u"\n");
  const WrappedText wrapped = WrapMessageText(body, style.fits);

  Entry entry;
  entry.text = CString((header + u"\r\n" + wrapped.text + u"\r\n").c_str()) + status;
  // Header and status line add two, so a body of one line gives 3.
  entry.lines = wrapped.lines + 2;
  return entry;
}

// ------------------------------------------------------------ the compose box

CountTexts CountTexts::FromTexts(const CResManager& texts) {
  return {texts.GetString(u"SMS_CHAT_CONTENT_CHARNUM_INPUT"), texts.GetString(u"SMS_CHAT_CONTENT_CHAR_CHAR"),
          texts.GetString(u"SMS_CHAT_CONTENT_RECORD_NUM")};
}

CString CountLine(const CountTexts& texts, const sms::SmsCount& count) {
  // A zero limit stands for no text and selects the fixed zero form.
  if (count.limit == 0) return EmptyCountLine(texts);
  CString line;
  line.Format(u"%s%d%s %d%s", texts.input.GetString(), count.units, texts.units.GetString(), count.parts,
              texts.records.GetString());
  return line;
}

CString EmptyCountLine(const CountTexts& texts) { return texts.input + u" 0 " + texts.units + u" " + u" 0" + texts.records; }

SendButtons SendButtonsFor(bool hasText, int connection, int sim1Status, int sim2Status) {
  // Only the value 1 counts as connected or usable; any other status keeps the button off.
  const bool ready = hasText && connection == 1;
  return {ready && sim1Status == 1, ready && sim2Status == 1};
}

// Units are recounted after each removal, so no fixed cost per character is assumed. With 1003
// one-unit characters and the caret at 2, two go before the caret and one from the end, and 0 is
// returned. A refusal at the first count gives -1; a later one ends the loop and keeps the cuts
// made so far.
int TrimToUnitLimit(std::u16string& text, int caret, const sms::SmsLimits& limits) {
  sms::SmsCount count;
  if (sms::CountSmsSegments(text, limits, count) != 0) return -1;
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  while (count.units > kMaxComposeUnits && !text.empty()) {
    // Before the caret first; with nothing left before it, the tail goes.
    if (caret > 0) {
      text.erase(static_cast<size_t>(caret - 1), 1);
      --caret;
    } else {
      text.pop_back();
    }
    if (sms::CountSmsSegments(text, limits, count) != 0) break;
  }
  return caret;
}

OutgoingSms::OutgoingSms(const std::u16string& number, const std::u16string& body, int simChoice) : text(body) {
  record.eType = MEC_MSG_SMS;
  record.eStatus = MEC_MSG_DRAFT;
  record.eLocation = MEC_LOCATION_PHONE;
  // One place is held back, so a number too long for the field is cut and the zeroed record still
  // ends it with a null.
  const size_t n = std::min(number.size(), std::size(record.szToNumber) - 1);
  std::copy_n(number.data(), n, record.szToNumber);
  // This must point into the member, not the constructor's argument, so the text lives as long as
  // the record. Changing the member afterwards could leave pointer and size stale.
  record.pMsgData = text.data();
  // The size is in bytes and leaves out the terminating null.
  record.uSizeofMsgData = static_cast<uint32_t>(text.size() * sizeof(WCHAR));
  record.eSendKind = simChoice == 1 || simChoice == 2 ? simChoice : 0;
}

}  // namespace conversations
