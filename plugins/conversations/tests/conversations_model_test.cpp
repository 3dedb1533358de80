// The conversation list's rules without a window: which messages the cache
// takes, their order, their grouping by number, the counts, the row texts
// and the search.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "plugins/conversations/ConversationsModel.h"
#include "plugins/conversations/tests/FakeDevice.h"

using namespace conversations;
using namespace conversations::test;

namespace {

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }
std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

// Each conversation as "key:count:text of its newest".
std::vector<std::string> Summary(const ConversationsModel& model) {
  std::vector<std::string> out;
  for (const auto& c : model.Conversations())
    out.push_back(U8(c.head.PeerKey()) + ":" + std::to_string(c.count) + ":" + U8(c.head.text));
  return out;
}

// The model holds one conversation that counts `count` messages, and as
// many cache entries show (the copies of a message left out).
void ExpectOneConversationOf(const ConversationsModel& model, int count, const char* what) {
  ASSERT_EQ(model.Conversations().size(), 1u) << what;
  EXPECT_EQ(model.Conversations()[0].count, count) << what;
  int shown = 0;
  for (size_t i = 0; i < model.Cache().size(); ++i) shown += model.IsCopy(i) ? 0 : 1;
  EXPECT_EQ(shown, count) << what;
}

}  // namespace

TEST(ConversationsGrouping, ByNumberWithAndWithoutThePrefix) {
  struct Case {
    const char* what;
    std::vector<ChatMessage> cache;
    std::vector<std::string> expected;
  } cases[] = {
      {"+86 and the national number are one; newest first",
       {Sms(u"13800138000", u"", 1, u"old"), Sms(u"", u"+8613800138000", 5, u"new"), Sms(u"+8613800138000", u"", 3, u"mid")},
       {"+8613800138000:3:new"}},
      {"a leading 0 or 0086 is another number",
       {Sms(u"013800138000", u"", 1, u"zero"), Sms(u"13800138000", u"", 2, u"plain"), Sms(u"008613800138000", u"", 3, u"intl")},
       {"008613800138000:1:intl", "13800138000:1:plain", "013800138000:1:zero"}},
      {"both numbers joined form the key and match neither alone; the counts test each number",
       {Sms(u"111", u"222", 5, u"both"), Sms(u"111", u"", 4, u"one"), Sms(u"", u"222", 3, u"two")},
       {"222111:0:both", "111:2:one", "222:2:two"}},
      {"equal times keep the collected order: the first is the head",
       {Sms(u"555", u"", 7, u"first"), Sms(u"555", u"", 7, u"second"), Sms(u"555", u"", 2, u"older")},
       {"555:3:first"}},
      {"an empty cache has no conversations", {}, {}},
  };
  for (const Case& c : cases) {
    ConversationsModel model;
    model.Build(c.cache);
    EXPECT_EQ(Summary(model), c.expected) << c.what;
  }
}

TEST(ConversationsGrouping, SortsNewestFirstAcrossDatesAndKeepsEachMessageOnce) {
  ChatMessage earlyYear = Sms(u"1", u"", 59, u"a");
  earlyYear.time.uYear = 2025;
  ChatMessage nextDay = Sms(u"2", u"", 0, u"b");
  nextDay.time.uDay = 2;
  ChatMessage sameTwice = Sms(u"3", u"", 30, u"c", MEC_MSG_RECEIVED_READ, MEC_LOCATION_PHONE);
  ConversationsModel model;
  model.Build({earlyYear, sameTwice, nextDay, Sms(u"3", u"", 30, u"c")});
  EXPECT_EQ(Summary(model), (std::vector<std::string>{"2:1:b", "3:1:c", "1:1:a"}));
  // The same message in two stores counts once; both copies stay cached.
  EXPECT_EQ(model.Cache().size(), 4u);
  EXPECT_EQ(model.MessagesOf(1), (std::vector<size_t>{1, 2}));
  EXPECT_TRUE(model.MessagesOf(5).empty());
}

TEST(ConversationsCache, CollectsReceivedAndSentSmsOnlyInStoreOrder) {
  FakeDevice device;
  ChatMessage mms = Sms(u"9", u"", 1);
  mms.type = 2;
  device.lists[MEC_LOCATION_PC] = {Sms(u"1", u"", 1, u"read", MEC_MSG_RECEIVED_READ), mms,
                                   Sms(u"2", u"", 1, u"draft", 5), Sms(u"3", u"", 1, u"preset", 6),
                                   Sms(u"4", u"", 1, u"none", 0)};
  device.lists[MEC_LOCATION_PHONE] = {Sms(u"5", u"", 1, u"unread", 2), Sms(u"", u"6", 1, u"sent", 3)};
  device.lists[MEC_LOCATION_SIM] = {Sms(u"", u"7", 1, u"unsent", 4)};
  device.lists[MEC_LOCATION_SIM2] = {Sms(u"8", u"", 1, u"second card", 1)};
  std::vector<std::string> texts;
  for (const ChatMessage& m : ReadCache()) texts.push_back(U8(m.text));
  EXPECT_EQ(texts, (std::vector<std::string>{"read", "unread", "sent", "unsent", "second card"}));
}

TEST(ConversationsCache, NumbersAreCutAndTextsOwned) {
  _MEC_MSG_MESSAGE record{};
  std::fill(std::begin(record.szFromNumber), std::end(record.szFromNumber), u'7');  // no terminator
  std::u16string text = u"owned";
  record.pMsgData = text.data();
  ChatMessage m = ChatMessage::FromFacade(record);
  text = u"XXXXX";
  EXPECT_EQ(m.from.size(), kMaxNumberChars);
  EXPECT_EQ(m.text, u"owned");
  EXPECT_TRUE(m.hasText);
  record.pMsgData = nullptr;
  EXPECT_FALSE(ChatMessage::FromFacade(record).hasText);
}

TEST(ConversationsRows, TextsOfTheTwoRows) {
  FakeDevice device;
  device.contacts[u"00138000"] = {u"Wei", u"Lin"};
  const _MEC_DATE_TIME today{2026, 12, 1, 0, 0, 0, 0, 0, 0};
  ChatMessage longText = Sms(u"5550001", u"", 1, u"");
  longText.text = std::u16string(2100, u'x');
  ChatMessage otherDay = Sms(u"5550002", u"", 1, u"");
  otherDay.time = {2025, 3, 7, 1, 2, 3, 0, 0, 0};
  ChatMessage noText = Sms(u"5550003", u"", 1, u"");
  noText.text.clear();
  noText.hasText = false;
  struct Case {
    const char* what;
    ChatMessage message;
    RowStyle style;
    std::string column0, column1;
  } cases[] = {
      {"contact, given name first, time of today", Sms(u"+8613800138000", u"", 4, u"line\r\none\ntwo"), {false, false, 8},
       "Wei Lin<+8613800138000>(1)\r\nline one two", "\r\n    09:04:00"},
      {"contact, family name first", Sms(u"+8613800138000", u"", 4, u"x"), {true, false, 8},
       "Lin Wei<+8613800138000>(1)\r\nx", "\r\n    09:04:00"},
      {"no contact", Sms(u"", u"5550004", 4, u"x"), {false, false, 8}, " <5550004>(1)\r\nx", "\r\n    09:04:00"},
      {"another day, year first", otherDay, {false, false, 8}, " <5550002>(1)\r\n", "\r\n2025-03-07"},
      {"another day, day first", otherDay, {false, true, 8}, " <5550002>(1)\r\n", "\r\n07-03-2025"},
      {"a message without text", noText, {false, false, 8}, " <5550003>(1)\r\n", "\r\n    09:01:00"},
      {"the preview stops at 2000 characters", longText, {false, false, 8},
       " <5550001>(1)\r\n" + std::string(2000, 'x'), "\r\n    09:01:00"},
  };
  for (const Case& c : cases) {
    ConversationsModel model;
    model.Build({c.message});
    const std::vector<RowTexts> rows = model.Rows(c.style, today);
    ASSERT_EQ(rows.size(), 1u) << c.what;
    EXPECT_EQ(U8(rows[0].column0), c.column0) << c.what;
    EXPECT_EQ(U8(rows[0].column1), c.column1) << c.what;
  }
}

TEST(ConversationsRows, EachNumberIsLookedUpOnceByItsMatchTail) {
  FakeDevice device;
  ConversationsModel model;
  model.Build({Sms(u"+8613800138000", u"", 1), Sms(u"ab'c--", u"", 2), Sms(u"0013800138000", u"", 3)});
  model.Rows({false, false, 8}, Today());
  EXPECT_EQ(device.asked, (std::vector<std::u16string>{u"00138000", u"ab'c--"}));
}

TEST(ConversationsSearch, KeepsConversationsWhoseNewestMessageMatches) {
  ConversationsModel model;
  model.Build({Sms(u"+8613800138000", u"", 9, u"Dinner tonight?"), Sms(u"13800138000", u"", 8, u"lunch"),
               Sms(u"5550001", u"", 7, u"see you"), Sms(u"5550001", u"", 6, u"about dinner")});
  EXPECT_EQ(Summary(model), (std::vector<std::string>{"+8613800138000:2:Dinner tonight?", "5550001:2:see you"}));

  // Upper-cased on both sides; only the newest message is searched, and the
  // counts no longer take the "+86" forms.
  model.Filter(u"dINNER");
  EXPECT_EQ(Summary(model), (std::vector<std::string>{"+8613800138000:1:Dinner tonight?"}));

  model.Build(model.Cache());
  model.Filter(u"555");
  EXPECT_EQ(Summary(model), (std::vector<std::string>{"5550001:2:see you"}));
  model.Build(model.Cache());
  model.Filter(u"");
  EXPECT_EQ(model.Conversations().size(), 2u);
  model.Filter(u"nowhere");
  EXPECT_TRUE(model.Conversations().empty());
}

// The search finds a conversation by its contact's name too, in either
// order of given and family name, looked up by the number's match tail.
TEST(ConversationsSearch, FindsContactsByName) {
  FakeDevice device;
  device.contacts[u"00138000"] = {u"Anna", u"Berg"};
  ConversationsModel model;
  const std::vector<ChatMessage> cache = {Sms(u"+8613800138000", u"", 9, u"Dinner?"), Sms(u"5550001", u"", 8, u"lunch")};
  for (const char16_t* search : {u"anna", u"BERG ANNA", u"nna b"}) {
    model.Build(cache);
    model.Filter(search, 8);
    EXPECT_EQ(Summary(model), std::vector<std::string>{"+8613800138000:1:Dinner?"}) << velmar::Utf16ToUtf8(search);
  }
  model.Build(cache);
  model.Filter(u"Carl", 8);
  EXPECT_TRUE(model.Conversations().empty());
}

// A message held by the PC and by the phone (a copy kept on the PC) is one
// message of its conversation, in the full list and in a search; two
// messages alike in one store stay two.
TEST(ConversationsCounts, AMessageInTwoStoresCountsOnce) {
  ConversationsModel model;
  model.Build({Sms(u"5550001", u"", 9, u"hello", MEC_MSG_RECEIVED_READ, MEC_LOCATION_PC),
               Sms(u"5550001", u"", 9, u"hello", MEC_MSG_RECEIVED_READ, MEC_LOCATION_PHONE),
               Sms(u"5550001", u"", 8, u"again", MEC_MSG_RECEIVED_READ, MEC_LOCATION_PHONE),
               Sms(u"5550001", u"", 8, u"again", MEC_MSG_RECEIVED_READ, MEC_LOCATION_PHONE)});
  EXPECT_EQ(Summary(model), std::vector<std::string>{"5550001:3:hello"});
  model.Filter(u"hello", 8);
  EXPECT_EQ(Summary(model), std::vector<std::string>{"5550001:3:hello"});
}

// A message the PC sent through a slow phone: the phone's copy carries the
// phone's time of the send, the PC's copy the PC's clock once the phone had
// answered. It is one message however slow the phone, shown by the PC's
// copy; a text really sent twice stays two, and so does the same text sent
// from the phone itself, before or after.
TEST(ConversationsCounts, ASentMessageIsOneWhateverThePhonesDelay) {
  auto sent = [](int location, int hour, int minute, int second, const char16_t* text = u"see you") {
    ChatMessage m = Sms(u"", u"5550002", minute, text, MEC_MSG_SENT, location);
    m.time.uHour = static_cast<uint16_t>(hour);
    m.time.uSecond = static_cast<uint16_t>(second);
    return m;
  };
  auto nextDay = [](ChatMessage m) {
    m.time.uDay = 2;
    return m;
  };
  // The copies shown, newest first, as "hh:mm:ss pc" or "hh:mm:ss phone".
  auto shown = [](const ConversationsModel& model) {
    std::vector<std::string> out;
    for (size_t i = 0; i < model.Cache().size(); ++i) {
      if (model.IsCopy(i)) continue;
      const _MEC_DATE_TIME& t = model.Cache()[i].time;
      char text[32];
      std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", t.uHour, t.uMinute, t.uSecond,
                    model.Cache()[i].location == MEC_LOCATION_PC ? "pc" : "phone");
      out.push_back(text);
    }
    return out;
  };
  const int pc = MEC_LOCATION_PC, phone = MEC_LOCATION_PHONE;
  struct Case {
    const char* what;
    std::vector<ChatMessage> cache;
    std::vector<std::string> shown;
  } cases[] = {
      {"answered at once: one", {sent(pc, 9, 0, 0), sent(phone, 9, 0, 0)}, {"09:00:00 pc"}},
      {"answered after 3 s: one", {sent(pc, 9, 0, 3), sent(phone, 9, 0, 0)}, {"09:00:03 pc"}},
      {"answered after two minutes: one", {sent(pc, 9, 2, 1), sent(phone, 9, 0, 0)}, {"09:02:01 pc"}},
      {"over midnight: one", {nextDay(sent(pc, 0, 0, 2)), sent(phone, 23, 59, 59)}, {"00:00:02 pc"}},
      {"the PC's clock behind the phone's: one", {sent(pc, 9, 0, 0), sent(phone, 9, 0, 4)}, {"09:00:04 phone"}},
      {"sent twice, each answered after 3 s: two",
       {sent(pc, 9, 0, 3), sent(phone, 9, 0, 0), sent(pc, 9, 0, 7), sent(phone, 9, 0, 4)},
       {"09:00:07 pc", "09:00:03 pc"}},
      {"sent twice, the phone's first copy deleted: two",
       {sent(pc, 9, 0, 3), sent(pc, 9, 0, 7), sent(phone, 9, 0, 4)}, {"09:00:07 pc", "09:00:03 pc"}},
      {"sent twice from the phone alone: two", {sent(phone, 9, 0, 0), sent(phone, 9, 0, 3)},
       {"09:00:03 phone", "09:00:00 phone"}},
      {"the phone's own text two minutes before the PC sent it: two",
       {sent(phone, 9, 0, 0), sent(pc, 9, 2, 3), sent(phone, 9, 2, 0)}, {"09:02:03 pc", "09:00:00 phone"}},
      {"the PC's copy alone, the same text typed on the phone 87 s later: two",
       {sent(pc, 9, 0, 0), sent(phone, 9, 1, 27)}, {"09:01:27 phone", "09:00:00 pc"}},
      {"an hour apart: two", {sent(pc, 10, 0, 0), sent(phone, 9, 0, 0)}, {"10:00:00 pc", "09:00:00 phone"}},
      {"other texts: two", {sent(pc, 9, 0, 3), sent(phone, 9, 0, 0, u"see you!")}, {"09:00:03 pc", "09:00:00 phone"}},
  };
  // Unmeasured clocks, and clocks measured equal, pair alike.
  for (const std::optional<int64_t> ahead : {std::optional<int64_t>(), std::optional<int64_t>(0)}) {
    for (const Case& c : cases) {
      ConversationsModel model;
      model.Build(c.cache, ahead);
      ASSERT_EQ(model.Conversations().size(), 1u) << c.what;
      EXPECT_EQ(model.Conversations()[0].count, static_cast<int>(c.shown.size())) << c.what;
      EXPECT_EQ(shown(model), c.shown) << c.what << (ahead ? ", clocks measured equal" : "");
    }
  }
  // Received messages keep their own time wherever they are copied: two
  // alike a few seconds apart are two messages.
  ChatMessage first = Sms(u"5550003", u"", 5, u"ok", MEC_MSG_RECEIVED_READ, MEC_LOCATION_PC);
  ChatMessage second = Sms(u"5550003", u"", 5, u"ok", MEC_MSG_RECEIVED_READ, MEC_LOCATION_PHONE);
  second.time.uSecond = 3;
  ConversationsModel model;
  model.Build({first, second});
  EXPECT_EQ(Summary(model), std::vector<std::string>{"5550003:2:ok"});
}

// The phone stamps its copy of a message sent from the PC by its own
// clock, the PC its copy by the PC's: with the distance between the clocks
// that the link measured, one message whichever clock is ahead, and a text
// typed on the phone after the PC's send (its copy deleted) stays a message
// of its own.
TEST(ConversationsCounts, ASentMessageIsOneWhateverThePhonesClock) {
  // Sent at 09:00:00 plus `seconds` (within the day).
  auto at = [](int location, int seconds) {
    const int t = 9 * 3600 + seconds;
    ChatMessage m = Sms(u"", u"5550002", 0, u"see you", MEC_MSG_SENT, location);
    m.time.uHour = static_cast<uint16_t>(t / 3600);
    m.time.uMinute = static_cast<uint16_t>(t % 3600 / 60);
    m.time.uSecond = static_cast<uint16_t>(t % 60);
    return m;
  };
  const int pc = MEC_LOCATION_PC, phone = MEC_LOCATION_PHONE;
  const struct {
    const char* what;
    int64_t ahead;
    std::vector<ChatMessage> cache;
    int count;
  } cases[] = {
      // The PC's copy stamped 3 s after the phone's send, on the PC's clock.
      {"the phone 15 s ahead", 15, {at(pc, 603), at(phone, 600 + 15)}, 1},
      {"the phone 60 s ahead", 60, {at(pc, 603), at(phone, 600 + 60)}, 1},
      {"the phone 4 min ahead", 240, {at(pc, 603), at(phone, 600 + 240)}, 1},
      {"the phone 4 min behind", -240, {at(pc, 603), at(phone, 600 - 240)}, 1},
      {"the phone 4 min ahead, answered after two minutes", 240, {at(pc, 721), at(phone, 600 + 240)}, 1},
      {"the phone 1 h behind, over the hour", -3600, {at(pc, 2), at(phone, -1 - 3600)}, 1},
      {"clocks equal, the PC's copy alone, the text typed on the phone 87 s later", 0,
       {at(pc, 600), at(phone, 687)}, 2},
      {"the phone 60 s ahead, the text typed on it 87 s after the PC's send", 60,
       {at(pc, 600), at(phone, 687 + 60)}, 2},
      {"the phone 60 s ahead, sent twice, its first copy deleted", 60,
       {at(pc, 603), at(pc, 607), at(phone, 604 + 60)}, 2},
  };
  for (const auto& c : cases) {
    ConversationsModel model;
    model.Build(c.cache, c.ahead);
    ExpectOneConversationOf(model, c.count, c.what);
  }
}

// Copies pair once per store: one PC copy and two messages alike of one
// second on the phone are two messages; a message held by the PC, the phone
// and the SIM is one. A stamp whose fields run out of their range (a minute
// 81) still finds its copy, and nothing shows twice.
TEST(ConversationsCounts, CopiesPairOncePerStoreWhateverTheirStampsFields) {
  const int pc = MEC_LOCATION_PC, phone = MEC_LOCATION_PHONE, sim = MEC_LOCATION_SIM;
  auto got = [](int location) { return Sms(u"5550004", u"", 7, u"ok", MEC_MSG_RECEIVED_READ, location); };
  auto sent = [](int location, int hour, int minute, int second) {
    ChatMessage m = Sms(u"", u"5550004", minute, u"ok", MEC_MSG_SENT, location);
    m.time.uHour = static_cast<uint16_t>(hour);
    m.time.uSecond = static_cast<uint16_t>(second);
    return m;
  };
  const struct {
    const char* what;
    std::vector<ChatMessage> cache;
    int count;
  } cases[] = {
      {"one PC copy, two alike on the phone", {got(pc), got(phone), got(phone)}, 2},
      {"two alike on the phone, one PC copy read last", {got(phone), got(phone), got(pc)}, 2},
      {"two alike on the phone, each with its PC copy", {got(pc), got(phone), got(phone), got(pc)}, 2},
      {"one message in three stores", {got(pc), got(phone), got(sim)}, 1},
      {"a sent message beside a phone text stamped 09:81:00",
       {sent(pc, 10, 0, 3), sent(phone, 10, 0, 0), sent(phone, 9, 81, 0)}, 2},
      {"a sent message whose phone copy is stamped 09:60:00", {sent(pc, 10, 0, 3), sent(phone, 9, 60, 0)}, 1},
  };
  for (const auto& c : cases) {
    ConversationsModel model;
    model.Build(c.cache);
    ExpectOneConversationOf(model, c.count, c.what);
  }
}

// The PC's copy of a send keeps the phone's own stamp of it, which the
// phone's copy carries: the two are one message whatever distance between
// the clocks the present link measured, however far the clocks stood apart
// at the send. Alike texts each pair with their own copy; a PC copy whose
// phone copy is gone stays alone, even beside a text of the phone stamped
// with the PC copy's own time.
TEST(ConversationsCounts, APcCopyKeepingThePhonesStampIsOneWithThatCopyAlone) {
  // Sent at 09:00:00 plus `seconds` by the PC's clock, the phone's clock
  // `clock` seconds ahead then.
  auto at = [](int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(SecondsOf({2026, 12, 1, 9, 0, 0, 0, 0, 0}) + seconds);
    std::tm f{};
    gmtime_r(&when, &f);
    return _MEC_DATE_TIME{static_cast<uint16_t>(f.tm_year + 1900), static_cast<uint16_t>(f.tm_mon + 1),
                          static_cast<uint16_t>(f.tm_mday), static_cast<uint16_t>(f.tm_hour),
                          static_cast<uint16_t>(f.tm_min), static_cast<uint16_t>(f.tm_sec), 0, 0, 0};
  };
  auto pcCopy = [&](int64_t seconds, int64_t clock, const char16_t* text = u"see you") {
    ChatMessage m = Sms(u"", u"5550002", 0, text, MEC_MSG_SENT, MEC_LOCATION_PC);
    m.time = at(seconds + 2);  // the PC's stamp once the phone has answered
    m.phoneTime = at(seconds + clock);
    return m;
  };
  auto phoneCopy = [&](int64_t seconds, int64_t clock, const char16_t* text = u"see you") {
    ChatMessage m = Sms(u"", u"5550002", 0, text, MEC_MSG_SENT, MEC_LOCATION_PHONE);
    m.time = at(seconds + clock);
    return m;
  };
  const struct {
    const char* what;
    std::vector<ChatMessage> cache;
    std::optional<int64_t> measured;  // the present link's distance
    int count;
  } cases[] = {
      {"sent a minute ahead, seen a minute behind", {pcCopy(0, 60), phoneCopy(0, 60)}, -60, 1},
      {"sent a day behind, seen four minutes behind", {pcCopy(0, -86400), phoneCopy(0, -86400)}, -240, 1},
      {"sent 15 s behind, seen four minutes ahead", {pcCopy(0, -15), phoneCopy(0, -15)}, 240, 1},
      {"sent a year ahead, seen with the clock right", {pcCopy(0, 365 * 86400), phoneCopy(0, 365 * 86400)}, 0, 1},
      {"the distance unknown", {pcCopy(0, 60), phoneCopy(0, 60)}, std::nullopt, 1},
      {"three alike 6 s apart, the distance a second short",
       {pcCopy(0, 60), pcCopy(6, 60), pcCopy(12, 60), phoneCopy(0, 60), phoneCopy(6, 60), phoneCopy(12, 60)}, 59, 3},
      {"three alike in one second", {pcCopy(0, 0), pcCopy(0, 0), phoneCopy(0, 0), phoneCopy(0, 0)}, 0, 2},
      {"its phone copy gone, the phone's own text stamped as the PC's copy", {pcCopy(0, 60), phoneCopy(2, 0)}, 60, 2},
      {"its phone copy gone, the phone's own text stamped a second before", {pcCopy(0, 0), phoneCopy(-1, 0)}, 0, 2},
      {"other texts", {pcCopy(0, 60), phoneCopy(0, 60, u"see you!")}, 60, 2},
      {"beside a copy stored before stamps, paired by time",
       {pcCopy(0, 60), phoneCopy(0, 60), [&] { ChatMessage m = pcCopy(300, 0); m.phoneTime.reset(); return m; }(),
        phoneCopy(300, 0)},
       0, 2},
  };
  for (const auto& c : cases) {
    ConversationsModel model;
    model.Build(c.cache, c.measured);
    ExpectOneConversationOf(model, c.count, c.what);
  }
}

// PC copies stored before the phone's stamps were kept pair by time: the
// nearest of the copies that keep the order of the sends, so alike texts
// sent seconds apart never pair crosswise when the clocks' distance was
// measured a second short (before, three of them 6 s apart showed as four).
TEST(ConversationsCounts, StoredCopiesWithoutStampsPairInTheOrderOfTheSends) {
  auto sent = [](int location, int seconds) {
    ChatMessage m = Sms(u"", u"5550002", 0, u"call me", MEC_MSG_SENT, location);
    m.time.uHour = 9;
    m.time.uMinute = static_cast<uint16_t>(seconds / 60);
    m.time.uSecond = static_cast<uint16_t>(seconds % 60);
    return m;
  };
  const int pc = MEC_LOCATION_PC, phone = MEC_LOCATION_PHONE;
  const struct {
    const char* what;
    std::vector<ChatMessage> cache;
    int64_t measured;
    int count;
  } cases[] = {
      // The phone a minute ahead, measured 59 s: its copies read a second late.
      {"three 6 s apart, measured a second short",
       {sent(pc, 0), sent(pc, 6), sent(pc, 12), sent(phone, 60), sent(phone, 66), sent(phone, 72)}, 59, 3},
      {"three 6 s apart, measured a second long",
       {sent(pc, 1), sent(pc, 7), sent(pc, 13), sent(phone, 60), sent(phone, 66), sent(phone, 72)}, 61, 3},
      {"two 3 s apart, each answered after 3 s", {sent(pc, 3), sent(pc, 6), sent(phone, 0), sent(phone, 3)}, 0, 2},
      // Past the pairs weighed whole: nearest first.
      {"1,100 3 s apart, each answered after 2 s",
       [&] {
         std::vector<ChatMessage> many;
         for (int i = 0; i < 1100; ++i) {
           many.push_back(sent(pc, 3 * i + 2));
           many.push_back(sent(phone, 3 * i));
         }
         return many;
       }(),
       0, 1100},
  };
  for (const auto& c : cases) {
    ConversationsModel model;
    model.Build(c.cache, c.measured);
    ExpectOneConversationOf(model, c.count, c.what);
  }
}

TEST(ConversationsNumbers, SameNumberAndMatchTail) {
  EXPECT_TRUE(SameNumber(u"+86123", u"123"));
  EXPECT_TRUE(SameNumber(u"123", u"+86123"));
  EXPECT_FALSE(SameNumber(u"+86123", u"0123"));
  EXPECT_FALSE(SameNumber(u"+86 123", u"123"));
  EXPECT_EQ(TrimNumberForMatch(u"+8613800138000", 8), u"00138000");
  EXPECT_EQ(TrimNumberForMatch(u"10086", 8), u"10086");
  EXPECT_EQ(TrimNumberForMatch(u"10086", 0), u"10086");
}
