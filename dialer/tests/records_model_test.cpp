// The record views' model without a window: the range of days both whole,
// the totals of the same choice, deletes in one call, and no link.
#include <gtest/gtest.h>

#include "device/services/dialup/CBIRas.h"
#include "dialer/RecordsModel.h"
#include "dialer/tests/dialer_fixture.h"

using namespace dialer;
using namespace dialer::test;

namespace {

SYSTEMTIME Day(WORD y, WORD mo, WORD d, WORD h = 12, WORD mi = 0, WORD s = 0) {
  SYSTEMTIME t{};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  return t;
}

// A connection of one second that ended at `end`.
void Store(DialLink& link, const SYSTEMTIME& end) {
  DataLogRecord r{};
  r.endTime = end;
  r.seconds = 1;
  r.sent = 2;
  r.received = 3;
  r.name[0] = u'a';
  ASSERT_TRUE(link.Service().SaveDataLogRecords(r));
}

std::vector<long long> Starts(RecordsModel& model, const std::optional<DayRange>& range, bool& any) {
  std::vector<long long> starts;
  EXPECT_TRUE(model.ReadRecords(range, [&](const _MEC_CALL_ENTRY& e) { starts.push_back(TimeStamp(e.RecordTime)); }, any));
  return starts;
}

}  // namespace

// A range lists both of its days whole, to the second, as the totals count
// them; what lies a second outside is not listed, and the store still had
// records (`any`) when the range holds none.
TEST(RecordsModel, ARangeHoldsBothDaysWholeAndItsTotalsCountTheSame) {
  DialerFolder folder;
  ScriptedBackend backend;
  DialLink link(nullptr);
  // Starts: a second before the range, its first second, its last, a second after.
  Store(link, Day(2011, 8, 11, 23, 59, 59));  // starts 23:59:58 of the day before
  Store(link, Day(2011, 8, 12, 0, 0, 1));         // starts 00:00:00 of the first day
  Store(link, Day(2011, 8, 14, 0, 0, 0));         // starts 23:59:59 of the last day
  Store(link, Day(2011, 8, 14, 0, 0, 1));         // starts 00:00:00 of the day after
  RecordsModel model(&link);
  const DayRange range = DayRange::OfDays(Day(2011, 8, 12, 17), Day(2011, 8, 13, 3));
  bool any = false;
  EXPECT_EQ(Starts(model, range, any), (std::vector<long long>{20110812000000, 20110813235959}));
  EXPECT_TRUE(any);
  EXPECT_EQ(Starts(model, std::nullopt, any).size(), 4u);
  _MEC_CONNECT_TOTAL totals{};
  ASSERT_TRUE(model.Totals(range, totals));
  EXPECT_EQ(totals.uRecordCount, 2u);
  ASSERT_TRUE(model.Totals(std::nullopt, totals));
  EXPECT_EQ(totals.uRecordCount, 4u);
  EXPECT_TRUE(Starts(model, DayRange::OfDays(Day(2012, 1, 1), Day(2012, 1, 2)), any).empty());
  EXPECT_TRUE(any);

  EXPECT_TRUE(DayRange::OfDays(Day(2011, 8, 12), Day(2011, 8, 12)).Valid());
  EXPECT_FALSE(DayRange::OfDays(Day(2011, 8, 13), Day(2011, 8, 12)).Valid());
}

// Deletes of several records are one call; the summaries read what is left.
// Without a link nothing is read or deleted.
TEST(RecordsModel, DeletesAndSummariesAndNoLink) {
  DialerFolder folder;
  ScriptedBackend backend;
  DialLink link(nullptr);
  for (WORD d = 10; d <= 13; ++d) Store(link, Day(2011, 8, d));
  RecordsModel model(&link);
  std::vector<UINT> indexes;
  bool any = false;
  ASSERT_TRUE(model.ReadRecords(std::nullopt, [&](const _MEC_CALL_ENTRY& e) { indexes.push_back(e.indexID); }, any));
  ASSERT_EQ(indexes.size(), 4u);
  EXPECT_EQ(model.Delete({indexes[0], indexes[2]}), MEC_ERROR_SUCCESS);
  int days = 0;
  ASSERT_TRUE(model.ReadSummary(RecordPeriod::Day, [&](const _MEC_CALL_ENTRY&) { ++days; }, any));
  EXPECT_EQ(days, 2);
  EXPECT_TRUE(model.HasRecords());

  RecordsModel none(nullptr);
  EXPECT_FALSE(none.HasLink());
  EXPECT_FALSE(none.ReadRecords(std::nullopt, [](const _MEC_CALL_ENTRY&) {}, any));
  EXPECT_FALSE(any);
  _MEC_CONNECT_TOTAL totals{};
  EXPECT_FALSE(none.Totals(std::nullopt, totals));
  EXPECT_EQ(none.Delete({1}), MEC_ERROR_NOT_STARTED);
  EXPECT_FALSE(none.HasRecords());
}
