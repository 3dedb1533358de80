// The call-log window's rules without a window: durations, start times,
// match keys, names, totals, the load rule, and the row store against the
// tests' device.
#include <gtest/gtest.h>

#include "plugins/calllog/CallLogModel.h"
#include "plugins/calllog/tests/CallLogFixture.h"
#include "plugins/calllog/tests/FakeDevice.h"

using namespace calllog;
using namespace calllog::test;

namespace {

// Lets the checks compare with plain literals and print readable text when they fail.
std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

// Unit and kind texts that differ from the window's own ("m" here, "min" there), so a result shows
// that it was built from the texts passed in. The kinds are indexed by the record's type, and
// entry 0 stays empty.
RowTexts Texts() {
  RowTexts t;
  t.second = u"s";
  t.minute = u"m";
  t.hour = u"h";
  t.kinds[1] = u"in";
  t.kinds[2] = u"out";
  t.kinds[3] = u"missed";
  t.kinds[4] = u"unanswered";
  return t;
}

}  // namespace

// Once a larger unit appears, the smaller ones are written even when 0: 3600 gives "1h0m0s". Hours
// are the largest unit, so the greatest 32-bit value, 4294967295, gives 1193046 hours with 1695
// seconds over, which are 28m15s.
TEST(CallLogTexts, DurationsCarryEveryPartBelowTheLargest) {
  const struct {
    uint32_t seconds;
    const char* text;
  } cases[] = {
      {0, "0s"},          {59, "59s"},        {60, "1m0s"},           {3599, "59m59s"},
      {3600, "1h0m0s"},   {3605, "1h0m5s"},   {86399, "23h59m59s"},  {0xFFFFFFFFu, "1193046h28m15s"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(FormatDuration(c.seconds, Texts())), c.text) << c.seconds;
}

TEST(CallLogTexts, StartTimesFollowTheDateStyle) {
  // Day and month differ, so a swap would show, and the single digits show the padding with zeros.
  const _MEC_DATE_TIME t{2012, 3, 5, 14, 2, 9};
  const struct {
    const char16_t* style;
    const char* text;
  } cases[] = {{u"DDMMYYYY", "05-03-2012 14:02:09"}, {u"ddmmyyyy", "05-03-2012 14:02:09"},
               {u"YYYYMMDD", "2012-03-05 14:02:09"}, {u"", "2012-03-05 14:02:09"},
               {u"DDMMYYYY ", "2012-03-05 14:02:09"}};
  // Letter case does not matter, but the style must match as a whole: the one with a trailing
  // blank falls back to year first, as does the empty one.
  for (const auto& c : cases) EXPECT_EQ(U8(DateText(t, DayFirst(c.style))), c.text) << U8(c.style);
}

TEST(CallLogTexts, MatchKeyIsTheNumbersTailOrTheWholeNumber) {
  const struct {
    const char16_t* number;
    // How many last digits count. A shorter number is kept whole, and 0 or a negative length means
    // the whole number.
    int n;
    const char* key;
  } cases[] = {
      {u"+8613800138000", 8, "00138000"}, {u"12345678", 8, "12345678"}, {u"1234567", 8, "1234567"},
      {u"+8613800138000", 0, "+8613800138000"}, {u"+8613800138000", -3, "+8613800138000"}, {u"", 8, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(MakeMatchKey(c.number, c.n)), c.key) << c.n;
  // A number with its country code is looked up whole, so that the store
  // can tell another country's number with the same last digits.
  const struct {
    const char16_t* number;
    const char* key;
  } lookups[] = {{u"+61291234567", "+61291234567"}, {u"0061291234567", "+61291234567"},
                 {u"0291234567", "91234567"},       {u"+", "+"},
                 {u"00", "00"},                      {u"0030", "+30"}};
  // A leading "00" is turned into "+" when digits follow, so "0030" gives "+30" while "00" alone
  // stays. "0291234567" has no country code and is cut to its last eight digits.
  for (const auto& l : lookups) EXPECT_EQ(U8(LookupKey(l.number, 8)), l.key) << U8(l.number);
}

TEST(CallLogTexts, NamesFollowTheNameStyleAndAreCut) {
  EXPECT_EQ(U8(JoinName(u"Wei", u"Lin", false)), "Wei Lin");
  EXPECT_EQ(U8(JoinName(u"Wei", u"Lin", true)), "Lin Wei");
  // One name alone, in either style, with no blank beside it.
  for (bool familyFirst : {false, true}) {
    EXPECT_EQ(U8(JoinName(u"Zo\u00eb", u"", familyFirst)), "Zo\xC3\xAB") << familyFirst;
    EXPECT_EQ(U8(JoinName(u"", u"Lin", familyFirst)), "Lin") << familyFirst;
    EXPECT_EQ(U8(JoinName(u"", u"", familyFirst)), "") << familyFirst;
  }
  const std::u16string longName(200, u'x');
  // The first name alone is longer than the limit, so the cut applies to the joined text.
  EXPECT_EQ(JoinName(longName, u"Lin", false).size(), kNameWidth);
}

TEST(CallLogTexts, RowsTakeTheirTextsFromTheRecord) {
  _MEC_CALLLOG_RECORD r = Call(7, MEC_CALLLOG_MISSED_INCOMING, u"+4930123456", 0);
  std::u16string phoneName = u"From the phone";
  // Fills the phone's own name into the record's fixed array, next to the fields that are read
  // below.
  std::copy(phoneName.begin(), phoneName.end(), r.Name);
  CallLogRow row = RowFromRecord(r, Texts());
  EXPECT_EQ(row.clIndex, 7u);
  EXPECT_EQ(U8(row.Number), "+4930123456");
  EXPECT_EQ(U8(row.TypeText), "missed");
  EXPECT_EQ(U8(row.DateText), "2012-03-05 14:20:00");
  // Kinds outside 1 to 4 have no text.
  r.Type = 9;
  // Type 9 lies beyond the kind texts and must give an empty text instead of reading past them.
  EXPECT_EQ(RowFromRecord(r, Texts()).TypeText, u"");
}

TEST(CallLogTotals, RootSumsBothDirectionsAndAKindShowsItsOwnSide) {
  // Distinct values tell which kinds went into a sum: incoming is 100 + 30 = 130, outgoing 200 +
  // 40 = 240. The 1000 of kind 0 is not the sum of the others, so the overall total has to come
  // from kind 0 itself.
  std::map<int, int> d = {{0, 1000}, {1, 100}, {2, 200}, {3, 30}, {4, 40}};
  // Reads d by reference, so the negative values assigned further down reach it too.
  auto duration = [&](int kind) { return d[kind]; };
  const struct {
    bool root;
    int kind;
    int all, in, out;
  } cases[] = {
      {true, 0, 1000, 130, 240}, {false, 1, 1000, 100, 0}, {false, 3, 1000, 30, 0},
      {false, 2, 1000, 0, 200},  {false, 4, 1000, 0, 40},
  };
  for (const auto& c : cases) {
    Totals t = TotalsFor(c.root, c.kind, duration);
    EXPECT_EQ(t.all, c.all) << c.kind;
    EXPECT_EQ(t.incoming, c.in) << c.kind;
    EXPECT_EQ(t.outgoing, c.out) << c.kind;
  }
  // Negative durations and sums show as 0.
  d = {{0, -5}, {1, -100}, {2, 50}, {3, -1}, {4, -60}};
  Totals t = TotalsFor(true, 0, duration);
  EXPECT_EQ(t.all, 0);
  EXPECT_EQ(t.incoming, 0);
  // 50, not 0: the -60 of kind 4 counts as 0 before the sum. Clamping just the sum, 50 - 60, would
  // give 0.
  EXPECT_EQ(t.outgoing, 50);
}

TEST(CallLogLoadRule, ALoadIsDueOnlyConnectedWithAutoLoadAndPending) {
  for (int state : {0, 1, 2}) {
    for (int autoLoad : {0, 1}) {
      for (bool pending : {false, true}) {
        // Of the twelve combinations one is due: state 1, auto-load 1 and a load pending. State 2
        // does not count as connected.
        EXPECT_EQ(LoadDue(state, autoLoad, pending), state == 1 && autoLoad == 1 && pending)
            << state << autoLoad << pending;
      }
    }
  }
}

TEST(CallLogStore, NamesComeFromThePcContactsByTheMatchKeyReadAnew) {
  ProgramWithSkin program;
  FakeDevice device;
  device.mirrored = true;
  // Calls 1 and 4 share a number, which the check of the look-ups relies on.
  device.calls = {Call(1, 1, u"+8613800138000", 10), Call(2, 2, u"12345678", 20), Call(3, 3, u"1234567", 0),
                  Call(4, 1, u"+8613800138000", 5)};
  std::u16string phoneName = u"Phone's own";
  // Call 3 gets a name from the phone but has no PC contact.
  std::copy(phoneName.begin(), phoneName.end(), device.calls[2].Name);
  device.contacts[u"+8613800138000"] = {u"Wei", u"Lin"};
  device.contacts[u"12345678"] = {u"Anna", u"Schmidt"};
  program.SetInt(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN", 8);
  CallLogModel model;
  model.ReadRows(MEC_CALLLOG_ALL);
  model.ResolveNames();
  std::vector<CallLogRow> rows = model.Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(U8(rows[0].Name), "Wei Lin");
  EXPECT_EQ(U8(rows[1].Name), "Anna Schmidt");
  // Not a PC contact: no name, whatever the phone delivered.
  EXPECT_EQ(U8(rows[2].Name), "");
  EXPECT_EQ(U8(rows[3].Name), "Wei Lin");
  // One look-up per number.
  EXPECT_EQ(device.Asked(), (std::vector<std::u16string>{u"+8613800138000", u"12345678", u"1234567"}));

  // The setting is read again at the next look-up, and the name style too.
  program.SetInt(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN", 0);
  program.SetText(u"UI_NAME_STYLE", u"family+given");
  device.contacts[u"+8613800138000"] = {u"Wei", u"Lin"};
  // Works on the rows already read: no second ReadRows is needed for names to change.
  model.ResolveNames();
  rows = model.Rows();
  EXPECT_EQ(U8(rows[0].Name), "Lin Wei");
  EXPECT_EQ(U8(rows[1].Name), "Schmidt Anna");
}

TEST(CallLogStore, AKindListsItsRowsInStoreOrderAndRemovalsKeepTheRest) {
  ProgramWithSkin program;
  FakeDevice device;
  device.mirrored = true;
  // The numbers repeat the indices, so a joined string such as "24" shows both which rows came
  // back and in what order.
  device.calls = {Call(1, 1, u"1", 1), Call(2, 3, u"2", 0), Call(3, 2, u"3", 3), Call(4, 3, u"4", 0),
                  Call(5, 0, u"5", 0)};
  CallLogModel model;
  model.ReadRows(MEC_CALLLOG_ALL);
  auto numbers = [](const std::vector<CallLogRow>& rows) {
    std::string s;
    for (const auto& r : rows) s += U8(r.Number);
    return s;
  };
  EXPECT_EQ(numbers(model.RowsOf(0)), "12345");
  EXPECT_EQ(numbers(model.RowsOf(3)), "24");
  // A kind outside 1 to 4 is listed only with every kind.
  for (int kind : {1, 2, 3, 4}) EXPECT_EQ(numbers(model.RowsOf(kind)).find('5'), std::string::npos);
  EXPECT_TRUE(model.RemoveIndex(2));
  // The argument is the call's own index, not a place in the store: four rows remain, so a place 2
  // would still exist, yet the second removal finds nothing.
  EXPECT_FALSE(model.RemoveIndex(2));
  model.RemoveKind(1);
  EXPECT_EQ(numbers(model.Rows()), "345");
  // Kind 0 stands for every kind here: calls 3 and 4, of kinds 2 and 3, go along with call 5.
  model.RemoveKind(0);
  EXPECT_EQ(model.Size(), 0u);
}
