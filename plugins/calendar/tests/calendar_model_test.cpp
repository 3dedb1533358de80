// The calendar window's rules without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "plugins/calendar/CalendarModel.h"
#include "plugins/calendar/tests/CalendarTestSupport.h"

using namespace calendar;

namespace {
std::string Apply(void (*format)(const WCHAR*, WCHAR*), const char* in) {
  WCHAR out[16] = {};
  format(velmar::Utf8ToUtf16(in).c_str(), out);
  return velmar::Utf16ToUtf8(out);
}
}  // namespace

TEST(CalendarHelpers, AlarmTypesAndTexts) {
  struct {
    int minutes, type;
  } alarms[] = {{1, 1}, {15, 4}, {10080, 15}, {7, 3}, {10, 3}, {0, 3}, {-5, 3}};
  for (const auto& a : alarms) EXPECT_EQ(AlarmMinutesToType(a.minutes), a.type) << a.minutes;
  struct {
    int type, minutes;
  } types[] = {{1, 1}, {3, 10}, {15, 10080}, {16, 0}, {0, 0}, {-1, 0}};
  for (const auto& t : types) EXPECT_EQ(AlarmTypeToMinutes(t.type), t.minutes) << t.type;

  struct {
    const char* in;
    const char* out;
  } times[] = {{"5", "0:05"}, {"30", "0:30"}, {"930", "9:30"}, {"1430", "14:30"}, {"0", "0:00"}};
  for (const auto& t : times) EXPECT_EQ(Apply(FormatTimeText, t.in), t.out) << t.in;
  EXPECT_EQ(Apply(FormatDateText, "20081231"), "2008-12-31");
}

TEST(CalendarHelpers, ThePickersRangeHoldsDates) {
  EXPECT_EQ(ClampDate(19691231), 19700201);
  EXPECT_EQ(ClampDate(19700131), 19700201);
  EXPECT_EQ(ClampDate(19700201), 19700201);
  EXPECT_EQ(ClampDate(20081231), 20081231);
  EXPECT_EQ(ClampDate(20371231), 20371231);
  EXPECT_EQ(ClampDate(20380101), 20371231);
}

TEST(CalendarLoadState, OnlyAFirstAutoLoadOfALinkedPhoneMakesTheHostWait) {
  struct {
    bool pending, autoLoad, loaded;
    int link, state;
  } rows[] = {
      {true, true, false, 1, 1},  {false, true, false, 1, 0}, {true, false, false, 1, 0},
      {true, true, true, 1, 0},   {true, true, false, 2, 0},  {true, true, false, 0, 0},
  };
  for (const auto& r : rows)
    EXPECT_EQ(LoadState({r.pending, r.autoLoad, r.loaded, r.link}), r.state)
        << r.pending << r.autoLoad << r.loaded << r.link;
}

TEST(CalendarEntries, AChangedEntryReplacesItsIndexOrJoinsTheEnd) {
  auto entry = [](uint32_t index, int date) {
    _MEC_CALENDAR e{};
    e.CalendarIndex = index;
    e.StartDate = date;
    return e;
  };
  std::vector<_MEC_CALENDAR> list = {entry(1, 20080101), entry(2, 20080102), entry(2, 20080103)};
  ReplaceEntry(list, entry(2, 20090909));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].CalendarIndex, 1u);
  // Only the first entry of that index goes; the new one is last.
  EXPECT_EQ(list[1].StartDate, 20080103);
  EXPECT_EQ(list[2].StartDate, 20090909);
  ReplaceEntry(list, entry(7, 20100101));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].CalendarIndex, 7u);
}

TEST(CalendarSettings, AndroidSdkSetsTheOneMinuteAlarmFlag) {
  EXPECT_EQ(OneMinuteAlarmFlag(8, 0), 1);
  EXPECT_EQ(OneMinuteAlarmFlag(7, 1), 0);
  EXPECT_EQ(OneMinuteAlarmFlag(5, 1), 1);
  EXPECT_EQ(OneMinuteAlarmFlag(5, 0), 0);
}

TEST(CalendarKeys, RelayedKeys) {
  EXPECT_EQ(KeyCommand(WM_KEYDOWN, VK_DELETE, false), KeyAction::Delete);
  EXPECT_EQ(KeyCommand(WM_KEYDOWN, 'E', true), KeyAction::Edit);
  EXPECT_EQ(KeyCommand(WM_KEYDOWN, 'E', false), KeyAction::None);
  EXPECT_EQ(KeyCommand(WM_KEYUP, VK_DELETE, false), KeyAction::None);
  EXPECT_EQ(KeyCommand(WM_KEYDOWN, 'Q', true), KeyAction::None);
}

TEST(CalendarTree, CountLabelsKeepTheNameBeforeTheBracket) {
  EXPECT_EQ(velmar::Utf16ToUtf8(CountLabel(u"PC", 3, 1000).GetString()), "PC(3/1000)");
  EXPECT_EQ(velmar::Utf16ToUtf8(CountLabel(u"Phone(1/500)", 0, 0).GetString()), "Phone(0/0)");
  EXPECT_EQ(CountLabel(CString(std::u16string(300, u'x').c_str()), 1, 2).GetLength(), 260);
}

TEST(CalendarRepeats, EachRepeatKindNamesItsDaysInARange) {
  auto entry = [](int start, int repeat) {
    _MEC_CALENDAR e{};
    e.StartDate = start;
    e.RepeatType = repeat;
    return e;
  };
  const struct {
    int start, repeat, first, last;
    std::vector<int> days;
  } cases[] = {
      // No repeat: the start day only, when it is in the range.
      {20120307, 0, 20120301, 20120331, {20120307}},
      {20120207, 0, 20120301, 20120331, {}},
      // Weekly on a Wednesday: every Wednesday from the start on, none before.
      {20120307, 3, 20120227, 20120408, {20120307, 20120314, 20120321, 20120328, 20120404}},
      // Started before the range: its later days in the range still show.
      {20120104, 3, 20120301, 20120315, {20120307, 20120314}},
      // Daily and working days (Friday 9 March to Tuesday 13 March).
      {20120309, 1, 20120301, 20120313, {20120309, 20120310, 20120311, 20120312, 20120313}},
      {20120309, 2, 20120301, 20120313, {20120309, 20120312, 20120313}},
      // Started on a Saturday: the start shows, then the working days.
      {20120310, 2, 20120310, 20120313, {20120310, 20120312, 20120313}},
      // The 31st: months without one have none.
      {20120131, 5, 20120101, 20120531, {20120131, 20120331, 20120531}},
      // The second Tuesday of each month.
      {20120110, 4, 20120101, 20120430, {20120110, 20120214, 20120313, 20120410}},
      // 29 February: only leap years.
      {20080229, 6, 20080101, 20121231, {20080229, 20120229}},
      // Kinds outside the table and dates no calendar has repeat nothing.
      {20120307, 9, 20120301, 20120331, {20120307}},
      {20120230, 1, 20120301, 20120331, {}},
      {20120307, 1, 20120301, 20120299, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StartDaysBetween(entry(c.start, c.repeat), c.first, c.last), c.days) << c.start << " kind " << c.repeat;
}

// ------------------------------------------------- the model over its stores

namespace {
// "subject#index " of each entry.
std::string HeldBy(const std::vector<_MEC_CALENDAR>& list) {
  std::string out;
  for (const _MEC_CALENDAR& e : list)
    out += velmar::Utf16ToUtf8(e.Subject) + "#" + std::to_string(e.CalendarIndex) + " ";
  return out;
}
// A batch box that is never looked at.
struct SilentBox : toolkit::IBatchBox {
  void Open(int) override {}
  void Step(int) override {}
  bool Cancelled() override { return false; }
  void Close() override {}
};
}  // namespace

// The copies follow the stores only where the store took the change: a
// refused delete or clear keeps them, a phone that goes takes its entries
// (and the shown ones, when it is shown) along.
TEST(CalendarModelStores, TheCopiesFollowWhatTheStoresTook) {
  test::FakeDevice device;
  device.entries[kLocationPc] = {test::Entry(1, kLocationPc, 20120305, u"A"),
                                 test::Entry(2, kLocationPc, 20120305, u"B"),
                                 test::Entry(3, kLocationPc, 20120306, u"C")};
  device.entries[kLocationPhone] = {test::Entry(7, kLocationPhone, 20120305, u"P")};
  CalendarModel model;
  model.Reset();
  model.Reload(kLocationPc);
  EXPECT_EQ(HeldBy(model.Shown()), "A#1 B#2 C#3 ");
  EXPECT_EQ(model.ShownOn(20120305), 2);

  device.refuseDelete = {2};
  EXPECT_NE(model.Delete(kLocationPc, 2), MEC_ERROR_SUCCESS);
  EXPECT_EQ(HeldBy(model.Pc()), "A#1 B#2 C#3 ");
  EXPECT_EQ(model.Delete(kLocationPc, 1), MEC_ERROR_SUCCESS);
  EXPECT_EQ(HeldBy(model.Pc()), "B#2 C#3 ");
  EXPECT_EQ(HeldBy(model.Shown()), "B#2 C#3 ");

  device.refuseDeleteAll = {kLocationPc};
  EXPECT_NE(model.Clear(kLocationPc), MEC_ERROR_SUCCESS);
  EXPECT_EQ(model.ShownCount(), 2);

  // The phone's copy goes with the phone; the shown entries only when they
  // are the phone's.
  for (const int shown : {kLocationPc, kLocationPhone}) {
    model.LinkChanged(kLinkUp);
    model.Reload(kLocationPhone);
    model.SetShownLocation(shown);
    model.ShowStore(shown);
    EXPECT_EQ(model.LinkChanged(kLinkDown), shown == kLocationPhone) << shown;
    EXPECT_TRUE(model.Phone().empty());
    EXPECT_EQ(model.ShownCount(), shown == kLocationPhone ? 0 : 2) << shown;
    EXPECT_FALSE(model.PhoneLinked());
  }
}

// The clipboard and the export list are filled from the shown entries
// apart; a paste is refused by its rules, held to the target's room, and a
// cut moves what was pasted and empties the clipboard.
TEST(CalendarModelStores, TheClipboardPastesWithinTheRulesAndTheRoom) {
  test::FakeDevice device;
  device.keeps = true;
  device.entries[kLocationPc] = {test::Entry(1, kLocationPc, 20120305, u"A"),
                                 test::Entry(2, kLocationPc, 20120305, u"B")};
  CalendarModel model;
  model.Reset();
  model.Reload(kLocationPc);
  SilentBox box;
  toolkit::BatchJob batch;

  model.Copy({2, 99, 1});
  model.CollectExports({1});
  EXPECT_EQ(HeldBy(model.Clipboard()), "B#2 A#1 ");
  EXPECT_EQ(HeldBy(model.Exports()), "A#1 ");
  EXPECT_EQ(model.PasteOperation(), PasteOperation(kLocationPc, kLocationPc, false));

  // Into a phone that is not linked: refused.
  model.SetShownLocation(kLocationPhone);
  EXPECT_EQ(std::u16string(model.PasteRefusal()), u"CAL_PASTE_PHONE_DISCONNECT");
  // A copy into its own store, with room for one of the two.
  model.SetShownLocation(kLocationPc);
  EXPECT_EQ(model.PasteRefusal(), nullptr);
  device.pcCount = kPcCapacity - 1;
  EXPECT_EQ(std::u16string(model.Paste(box, batch)), u"CAL_LOCAL_NUM_FULL_TIPS");
  EXPECT_EQ(HeldBy(model.Pc()), "A#1 B#2 B#100 ");
  EXPECT_TRUE(model.PasteWaiting());

  // A cut put back where it came from is refused; into the linked phone it
  // moves, within the phone's room (whose counts could not be read: none).
  device.pcCount = 3;
  model.ShowStore(kLocationPc);
  model.Cut({1});
  EXPECT_EQ(std::u16string(model.PasteRefusal()), u"CAL_COPY_CUT_TYPE_FAILED_TIPS");
  model.LinkChanged(kLinkUp);
  model.SetShownLocation(kLocationPhone);
  EXPECT_EQ(model.Paste(box, batch), nullptr);
  EXPECT_EQ(HeldBy(model.Pc()), "B#2 B#100 ");
  EXPECT_EQ(HeldBy(model.Phone()), "A#101 ");
  EXPECT_FALSE(model.ClipboardHolds());
  EXPECT_FALSE(model.PasteWaiting());
  EXPECT_EQ(HeldBy(model.Exports()), "A#1 ");
}

