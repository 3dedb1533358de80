// The record commands against the simulated phone linked through the real
// adb client: listing in several replies, cancel, a link that drops half
// way, writes into a full store, the field capacities, and what a SIM
// contact keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/services/phonerecords/PhoneRecords.h"
#include "device/store/cardformats/CardStrings.h"
#include "platform/core/utf.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/phonesim/PhoneSim.h"

using namespace phonerecords;
using namespace recwire;

namespace {

class PhoneRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(link_.Start(), MEC_ERROR_SUCCESS) << link_.Why();
    Store().Clear();
  }
  void TearDown() override { EXPECT_EQ(link_.Phone().Complaints(), std::vector<std::string>{}); }
  phonesim::RecordStore& Store() { return link_.Phone().Records(); }
  void AddContacts(uint32_t memory, int count) {
    for (int i = 0; i < count; ++i)
      Store().Add({kContacts, memory, 0,
                   phonesim::ContactCard("Family" + std::to_string(i) + ";Given", {"+8613800" + std::to_string(i)})});
  }

  phonelink::AndroidPhoneLink link_;
};

// Each kind's record travels to the phone and back unchanged; the phone
// numbers new entries, replaces by id, and deletes one or all.
TEST_F(PhoneRecordsTest, EveryKindWritesReadsAndDeletes) {
  _MEC_BOOKMARK_RECORD bookmark{};
  velmar::Utf8ToUtf16Bounded("Nachrichten ü", bookmark.Title, std::size(bookmark.Title));
  velmar::Utf8ToUtf16Bounded("http://example.com/a?b=c", bookmark.Url, std::size(bookmark.Url));
  bookmark.AccessTimes = 7;
  bookmark.CreateTime = {2012, 5, 6, 12, 34, 56, 0, 0, 0};
  _MEC_CALLLOG_RECORD call{};
  velmar::Utf8ToUtf16Bounded("+8613800138000", call.Number, std::size(call.Number));
  velmar::Utf8ToUtf16Bounded("王小明", call.Name, std::size(call.Name));
  call.Type = MEC_CALLLOG_MISSED_INCOMING;
  call.Duration = 65;
  call.DataTime = {2012, 3, 5, 14, 7, 9, 0, 0, 0};
  _MEC_GROUP group{};
  std::strcpy(group.szGroupName, "Familie Müller");
  _MEC_EMAIL_ACCOUNT account{};
  velmar::Utf8ToUtf16Bounded("Work", account.displayName, std::size(account.displayName));
  velmar::Utf8ToUtf16Bounded("me@example.com", account.emailAddress, std::size(account.emailAddress));
  account.isDefault = 1;
  account.nMailBoxIds[0] = 3;
  account.nMailBoxIds[1] = 9;

  struct Case {
    StoreKind kind;
    std::string record;
  } cases[] = {{kBookmarks, BookmarkRecord(bookmark)},
               {kCallLog, CallLogRecord(call)},
               {kGroups, GroupRecord(group)},
               {kAccounts, AccountRecord(account)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    uint32_t first = 0, second = 0;
    ASSERT_EQ(WriteEntry(c.kind, MEC_LOCATION_PHONE, first, c.record), MEC_ERROR_SUCCESS);
    ASSERT_EQ(WriteEntry(c.kind, MEC_LOCATION_PHONE, second, c.record), MEC_ERROR_SUCCESS);
    EXPECT_EQ(second, first + 1);
    std::string back;
    ASSERT_EQ(ReadEntry(c.kind, MEC_LOCATION_PHONE, first, back), MEC_ERROR_SUCCESS);
    EXPECT_EQ(back, c.record);
    uint32_t same = first;
    EXPECT_EQ(WriteEntry(c.kind, MEC_LOCATION_PHONE, same, c.record), MEC_ERROR_SUCCESS);
    EXPECT_EQ(same, first);
    uint32_t missing = 77;
    EXPECT_EQ(WriteEntry(c.kind, MEC_LOCATION_PHONE, missing, c.record), MecPhoneStatus(kStatusNoEntry));
    EXPECT_EQ(DeleteEntry(c.kind, MEC_LOCATION_PHONE, first), MEC_ERROR_SUCCESS);
    EXPECT_EQ(ReadEntry(c.kind, MEC_LOCATION_PHONE, first, back), MecPhoneStatus(kStatusNoEntry));
    EXPECT_EQ(DeleteEntry(c.kind, MEC_LOCATION_PHONE, first), MecPhoneStatus(kStatusNoEntry));
    std::vector<Entry> all;
    ASSERT_EQ(ListAll(c.kind, MEC_LOCATION_PHONE, 0, all), MEC_ERROR_SUCCESS);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, second);
    EXPECT_EQ(DeleteEntry(c.kind, MEC_LOCATION_PHONE, kEveryEntry), MEC_ERROR_SUCCESS);
    EXPECT_TRUE(Store().Records(c.kind, kMemoryPhone).empty());
  }

  _MEC_BOOKMARK_RECORD b{};
  ASSERT_TRUE(BookmarkFromRecord(BookmarkRecord(bookmark), b));
  EXPECT_EQ(std::memcmp(&b, &bookmark, sizeof b), 0);
  _MEC_CALLLOG_RECORD l{};
  ASSERT_TRUE(CallLogFromRecord(CallLogRecord(call), l));
  EXPECT_EQ(std::memcmp(&l, &call, sizeof l), 0);
  _MEC_EMAIL_ACCOUNT a{};
  ASSERT_TRUE(AccountFromRecord(AccountRecord(account), a));
  EXPECT_EQ(std::memcmp(&a, &account, sizeof a), 0);
  _MEC_GROUP g{};
  ASSERT_TRUE(GroupFromRecord(GroupRecord(group), g));
  EXPECT_STREQ(g.szGroupName, group.szGroupName);
  // A record cut short or with bytes left over is not taken.
  std::string cut = BookmarkRecord(bookmark);
  EXPECT_FALSE(BookmarkFromRecord(std::string_view(cut).substr(0, cut.size() - 1), b));
  EXPECT_FALSE(CallLogFromRecord(CallLogRecord(call) + "x", l));
}

// 120 contacts come in replies of 50 with one progress call each; a cancel
// keeps what came before it; a link that drops at the second reply leaves
// nothing half read and answers 7.
TEST_F(PhoneRecordsTest, ListsInRepliesCancelsAndSurvivesADroppedLink) {
  AddContacts(kMemorySim, 120);
  Store().SetBatch(50);
  std::vector<int> seen;
  std::vector<Entry> all;
  size_t before = link_.Phone().CommandsReceived(kCmdList);
  ASSERT_EQ(ListAll(kContacts, MEC_LOCATION_SIM, 0, all,
                    [&](int index, int total, bool&) {
                      EXPECT_EQ(total, 120);
                      seen.push_back(index);
                    }),
            MEC_ERROR_SUCCESS);
  EXPECT_EQ(link_.Phone().CommandsReceived(kCmdList) - before, 3u);
  ASSERT_EQ(all.size(), 120u);
  EXPECT_EQ(seen.size(), 120u);
  EXPECT_EQ(seen.back(), 119);
  EXPECT_EQ(all[119].id, 120u);
  TC_PBK_ENTRY e{MEC_LOCATION_SIM, nullptr, 0, 0};
  ASSERT_TRUE(ContactFromRecord(all[7].record, e));
  EXPECT_NE(EncodeContactToVcardText(e).find("Family7"), std::string::npos);
  free_field_list(e.pFieldList);

  bool cancelled = false;
  ASSERT_EQ(
      ListAll(
          kContacts, MEC_LOCATION_SIM, 0, all, [](int index, int, bool& cancel) { cancel = index == 60; }, &cancelled),
      MEC_ERROR_SUCCESS);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(all.size(), 60u);

  link_.Phone().DropLinksOnCommand(kCmdList, 2);
  EXPECT_EQ(ListAll(kContacts, MEC_LOCATION_SIM, 0, all), MEC_ERROR_COMM_FAILURE);
  EXPECT_TRUE(all.empty());
}

// A reply whose entries run past its payload, or that says more follows
// with nothing in it, is no answer.
TEST_F(PhoneRecordsTest, MalformedListRepliesAreRefused) {
  struct Case {
    const char* what;
    uint16_t count;
    uint8_t more;
    uint32_t length;
  } cases[] = {
      {"entry longer than the reply", 1, 0, 500}, {"more with nothing", 0, 1, 0}, {"beyond the total", 3, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    link_.Phone().SetHandler(kCmdList, [&](const phoneproto::Frame&) -> std::optional<phonesim::Reply> {
      std::vector<uint8_t> out(listrsp::kEntries + listrsp::kEntryHeader + 4, 0);
      Put16(out.data(), listrsp::kCount, c.count);
      Put32(out.data(), listrsp::kTotal, 2);
      out[listrsp::kMore] = c.more;
      Put32(out.data(), listrsp::kEntries, 1);
      Put32(out.data(), listrsp::kEntries + 4, c.length);
      return phonesim::Reply{1, out};
    });
    std::vector<Entry> all;
    EXPECT_EQ(ListAll(kGroups, MEC_LOCATION_PHONE, 0, all), MEC_ERROR_COMM_FAILURE);
    EXPECT_TRUE(all.empty());
  }
  std::vector<Entry> none;
  EXPECT_EQ(ListAll(kGroups, MEC_LOCATION_PC, 0, none), MEC_ERROR_NOT_SUPPORTED);
}

// A full store refuses a new entry with status 12 (4108) but still takes a
// replacement; the capacity reads back.
TEST_F(PhoneRecordsTest, FullStoreRefusesNewEntries) {
  Store().SetCapacity(kCalendar, kMemoryPhone, 2);
  _MEC_CALENDAR entry{};
  velmar::Utf8ToUtf16Bounded("Dentist", entry.Subject, std::size(entry.Subject));
  entry.StartDate = 20120305;
  entry.EndDate = 20120305;
  entry.StartTime = 1400;
  entry.EndTime = 1500;
  entry.nEntryKind = 1;
  std::string record = CalendarRecord(entry);
  uint32_t ids[3] = {};
  EXPECT_EQ(WriteEntry(kCalendar, MEC_LOCATION_PHONE, ids[0], record), MEC_ERROR_SUCCESS);
  EXPECT_EQ(WriteEntry(kCalendar, MEC_LOCATION_PHONE, ids[1], record), MEC_ERROR_SUCCESS);
  EXPECT_EQ(WriteEntry(kCalendar, MEC_LOCATION_PHONE, ids[2], record), 4108);
  EXPECT_EQ(ids[2], 0u);
  EXPECT_EQ(WriteEntry(kCalendar, MEC_LOCATION_PHONE, ids[1], record), MEC_ERROR_SUCCESS);
  uint32_t capacity = 0, used = 0;
  ASSERT_EQ(ReadCapacity(kCalendar, MEC_LOCATION_PHONE, capacity, used), MEC_ERROR_SUCCESS);
  EXPECT_EQ(capacity, 2u);
  EXPECT_EQ(used, 2u);
  _MEC_CALENDAR back{};
  ASSERT_TRUE(CalendarFromRecord(Store().Records(kCalendar, kMemoryPhone)[0].data, back));
  EXPECT_EQ(velmar::Utf16ToUtf8(back.Subject), "Dentist");
  EXPECT_EQ(back.StartDate, 20120305);
}

// All day and the alarms travel as properties of the suite's own, the
// alarms as lead times in minutes; the .vcs text of the entry is unchanged
// otherwise, and a lead time the PC has no alarm type for is passed over.
TEST(CalendarRecordText, AllDayAndAlarmsGoThereAndBack) {
  _MEC_CALENDAR entry{};
  velmar::Utf8ToUtf16Bounded("Yoga", entry.Subject, std::size(entry.Subject));
  entry.StartDate = entry.EndDate = 20120306;
  entry.AllDay = 1;
  entry.RepeatType = 3;
  entry.AlarmType1 = 3;
  entry.AlarmType3 = 15;
  entry.AlarmNum = 2;
  const std::string record = CalendarRecord(entry);
  EXPECT_NE(record.find("RRULE:W1\r\nX-EPOCAGENDAENTRYTYPE:APPOINTMENT\r\nPRIORITY:0\r\nSTATUS:NEEDS ACTION\r\n"
                        "X-VELMAR-ALLDAY:1\r\nX-VELMAR-ALARM:10\r\nX-VELMAR-ALARM:10080\r\nEND:VEVENT\r\n"),
            std::string::npos)
      << record;
  _MEC_CALENDAR back{};
  ASSERT_TRUE(CalendarFromRecord(record, back));
  EXPECT_EQ(back.AllDay, 1);
  EXPECT_EQ(back.RepeatType, 3);
  EXPECT_EQ(back.AlarmType1, 3);
  EXPECT_EQ(back.AlarmType2, 15);
  EXPECT_EQ(back.AlarmType3, 0);
  EXPECT_EQ(back.AlarmNum, 2);

  // Another writer's text: names in any case, a lead time of no type, more
  // than five alarms.
  const std::string other =
      "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20120306T090000\r\nSUMMARY:x\r\n"
      "x-velmar-allday:0\r\nX-VELMAR-ALARM:7\r\nX-VELMAR-ALARM:1\r\nX-VELMAR-ALARM:5\r\nX-VELMAR-ALARM:60\r\n"
      "X-VELMAR-ALARM:120\r\nX-VELMAR-ALARM:180\r\nX-VELMAR-ALARM:720\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  ASSERT_TRUE(CalendarFromRecord(other, back));
  EXPECT_EQ(back.AllDay, 0);
  EXPECT_EQ(back.AlarmNum, 5);
  EXPECT_EQ(back.AlarmType1, 1);
  EXPECT_EQ(back.AlarmType5, 11);
  // Without the properties: no alarm, not all day.
  entry.AllDay = 0;
  entry.AlarmType1 = entry.AlarmType3 = 0;
  EXPECT_EQ(CalendarRecord(entry).find("X-VELMAR"), std::string::npos);
}

// The SIM's field sizes come from the phone; a contact written there keeps
// as many characters of its name and number as the SIM takes, and no e-mail
// when the SIM keeps none.
TEST_F(PhoneRecordsTest, SimContactIsCutToTheSimFieldSizes) {
  phonesim::SimFieldSizes sim;
  sim.contacts = 250;
  sim.masks[0] = 0x05;
  sim.lengths[0] = 10;
  sim.masks[1] = 0x01;
  sim.lengths[1] = 6;
  Store().SetFieldSizes(kMemorySim, sim);
  FieldSizes sizes;
  ASSERT_EQ(ReadFieldSizes(MEC_LOCATION_SIM, sizes), MEC_ERROR_SUCCESS);
  EXPECT_EQ(sizes.contacts, 250u);
  EXPECT_EQ(sizes.lengths[0], 10u);
  EXPECT_EQ(sizes.masks[2], 0u);
  EXPECT_EQ(ReadFieldSizes(MEC_LOCATION_SIM2, sizes), MecPhoneStatus(kStatusBadRequest));

  TC_PBK_ENTRY e{MEC_LOCATION_SIM, nullptr, 0, 0};
  ASSERT_TRUE(
      ContactFromRecord(phonesim::ContactCard("Müllerhausen;Wilhelmine", {"+8613800138000"}, {"w@example.com"}), e));
  ASSERT_EQ(ReadFieldSizes(MEC_LOCATION_SIM, sizes), MEC_ERROR_SUCCESS);
  std::string card = CutContactRecord(e, sizes);
  uint32_t id = 0;
  ASSERT_EQ(WriteEntry(kContacts, MEC_LOCATION_SIM, id, card), MEC_ERROR_SUCCESS);
  std::string stored = Store().Find(kContacts, kMemorySim, id)->data;
  EXPECT_NE(stored.find("Müllerhaus"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("Müllerhause"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("Wilhelmine"), std::string::npos) << stored;
  EXPECT_NE(stored.find(":+86138\r\n"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("EMAIL"), std::string::npos) << stored;
  // The caller's own fields are as they were.
  EXPECT_NE(EncodeContactToVcardText(e).find("Wilhelmine"), std::string::npos);
  free_field_list(e.pFieldList);
}

}  // namespace

// A phone whose record list never ends (every reply says more follows and
// counts one entry more in all) is followed no further than any store
// reaches: 7, and the mirror is not touched.
TEST_F(PhoneRecordsTest, AListThatNeverEndsIsNoAnswer) {
  AddContacts(kMemoryPhone, 3);
  ASSERT_TRUE(link_.Phone().PlayEndlessList(kCmdList, 150000));
  bool replaced = false;
  EXPECT_EQ(LoadMirror(kContacts, MEC_LOCATION_PHONE, 0, {},
                       [&](const std::vector<Entry>&) {
                         replaced = true;
                         return MEC_ERROR_SUCCESS;
                       }),
            MEC_ERROR_COMM_FAILURE);
  EXPECT_FALSE(replaced);
  // A phone that counts more entries in all than a store holds is refused
  // at its first reply.
  link_.Phone().PlayEndlessList(kCmdList, 0);
  AddContacts(kMemorySim, 1);
  auto replies = std::make_shared<int>(0);
  link_.Phone().SetHandler(kCmdList, [replies](const phoneproto::Frame&) -> std::optional<phonesim::Reply> {
    std::vector<uint8_t> p(listrsp::kEntries + listrsp::kEntryHeader + 1, 0);
    Put16(p.data(), listrsp::kCount, 1);
    Put32(p.data(), listrsp::kTotal, 0xFFFFFFFF);
    p[listrsp::kMore] = ++*replies < 1000 ? 1 : 0;
    Put32(p.data(), listrsp::kEntries, 1);
    Put32(p.data(), listrsp::kEntries + 4, 1);
    return phonesim::Reply{1, p};
  });
  size_t before = link_.Phone().CommandsReceived(kCmdList);
  std::vector<Entry> all;
  EXPECT_EQ(ListAll(kContacts, MEC_LOCATION_SIM, 0, all), MEC_ERROR_COMM_FAILURE);
  EXPECT_EQ(link_.Phone().CommandsReceived(kCmdList) - before, 1u);
  EXPECT_TRUE(all.empty());
}

// A phone that drips its entries out, one per reply, each within the
// command's time-out, is not followed past the listing's time limit: 7,
// and nothing of it is kept. A cancelled load of a mirror replaces
// nothing and answers 6.
TEST_F(PhoneRecordsTest, ADrippingListEndsAtItsTimeLimitAndACancelReplacesNothing) {
  AddContacts(kMemoryPhone, 5);
  bool replaced = false;
  EXPECT_EQ(LoadMirror(kContacts, MEC_LOCATION_PHONE, 0, [](int index, int, bool& cancel) { cancel = index == 3; },
                       [&](const std::vector<Entry>&) {
                         replaced = true;
                         return MEC_ERROR_SUCCESS;
                       }),
            MEC_ERROR_FAILURE);
  EXPECT_FALSE(replaced);

  auto replies = std::make_shared<int>(0);
  link_.Phone().SetHandler(kCmdList, [replies](const phoneproto::Frame&) -> std::optional<phonesim::Reply> {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<uint8_t> p(listrsp::kEntries + listrsp::kEntryHeader + 1, 0);
    Put16(p.data(), listrsp::kCount, 1);
    Put32(p.data(), listrsp::kTotal, static_cast<uint32_t>(kMaxListEntries));
    p[listrsp::kMore] = 1;
    Put32(p.data(), listrsp::kEntries, static_cast<uint32_t>(++*replies));
    Put32(p.data(), listrsp::kEntries + 4, 1);
    return phonesim::Reply{1, p};
  });
  std::vector<Entry> all;
  EXPECT_EQ(ListAll(kContacts, MEC_LOCATION_PHONE, 0, all, {}, nullptr, std::chrono::milliseconds(500)),
            MEC_ERROR_COMM_FAILURE);
  EXPECT_TRUE(all.empty());
  EXPECT_LT(*replies, static_cast<int>(kMaxListEntries));
}
