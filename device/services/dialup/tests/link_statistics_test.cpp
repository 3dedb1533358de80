// Link statistics and the connection log: samples of the scripted dial-up
// service's counters on a clock of the test's own, rates over five samples,
// totals beyond 4 GB, and records stored in a real dial-up table (SQLCipher)
// with their start, week text and index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "device/services/dialup/tests/ras_test_support.h"
#include "device/store/localstore/CBI_DBOP.h"

using ras_test::DialWindow;
using ras_test::RasFolder;

namespace {

DWORD g_now = 0;
DWORD FakeClock() { return g_now; }

// A connection that is up, with the statistics base set at `g_now`.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialup::SetLinkClock(FakeClock);
    g_now = 100000;
    ras_ = std::make_unique<CBIRas>();
    ras_->RegWinHandle(w_.hwnd, WM_DIAL_STATE, WM_DIAL_HANGUP, WM_DIAL_DISCONNECTED, WM_DIAL_ERROR);
    ASSERT_EQ(ras_->Connect(), MEC_ERROR_SUCCESS);
    ras_->SetRasDataState(DATA_CONNECTED);
    ras_->MakeLastGetLinkTickCount();
    line_ = folder_.ras->LastHandle();
  }
  void TearDown() override {
    ras_.reset();
    CBI_DBOP::SetName("");
    dialup::SetLinkClock(nullptr);
  }
  struct Sample {
    float kbSent = -1, kbReceived = -1, sendRate = -1, receiveRate = -1;
    int64_t seconds = -1;
  };
  // `ms` later, with `sent` and `received` more bytes on the line.
  Sample Take(DWORD ms, ULONGLONG sent, ULONGLONG received, _MEC_ERROR expect = MEC_ERROR_SUCCESS) {
    g_now += ms;
    folder_.ras->AddTraffic(line_, sent, received);
    Sample s;
    EXPECT_EQ(ras_->GetRASConnectParams(&s.kbSent, &s.kbReceived, &s.sendRate, &s.receiveRate, &s.seconds), expect);
    return s;
  }

  RasFolder folder_;
  DialWindow w_;
  std::unique_ptr<CBIRas> ras_;
  HRASCONN line_ = nullptr;
};

// The first five samples give the latest interval's rate, from the sixth on
// the average over the last five (bytes / whole seconds), in kilobytes per
// second: the unit the window shows ("KB/S"), so a rate matches how fast the
// amounts grow.
TEST_F(LinkTest, RatesOverTheLastFiveSamples) {
  const ULONGLONG bytes[] = {10240, 20480, 30720, 40960, 51200, 61440, 71680};
  const float rates[] = {10, 20, 30, 40, 50, 40, 50};
  ULONGLONG total = 0;
  float kbBefore = 0;
  for (int i = 0; i < 7; ++i) {
    total += bytes[i];
    Sample s = Take(1000, bytes[i], bytes[i] / 2);
    EXPECT_FLOAT_EQ(s.sendRate, rates[i]) << "sample " << i + 1;
    EXPECT_FLOAT_EQ(s.receiveRate, rates[i] / 2) << "sample " << i + 1;
    EXPECT_FLOAT_EQ(s.kbSent, total / 1024.0f) << "sample " << i + 1;
    if (i < 5) EXPECT_FLOAT_EQ(s.sendRate, s.kbSent - kbBefore) << "one second's growth, sample " << i + 1;
    kbBefore = s.kbSent;
    EXPECT_EQ(s.seconds, i + 1);
  }
  EXPECT_EQ(ras_->m_uInterval, 1000u);
  g_now += 2500;
  ras_->MakeConnDurTickCount();
  EXPECT_EQ(ras_->m_uInterval, 9500u) << "the connection's length";
}

// Five samples within one second: the latest interval's rate, never a
// division by zero.
TEST_F(LinkTest, WindowUnderOneSecond) {
  for (int i = 0; i < 5; ++i) Take(100, 5120, 0);
  Sample s = Take(100, 10240, 2048);
  EXPECT_FLOAT_EQ(s.sendRate, 10);
  EXPECT_FLOAT_EQ(s.receiveRate, 2);
  EXPECT_EQ(s.seconds, 0);
}

// Totals keep counting past 4 GB while the service's counters are cleared.
TEST_F(LinkTest, MoreThanFourGigabytesStaysExact) {
  ULONGLONG total = 0;
  for (ULONGLONG part : {3000000000ull, 3000000000ull, 5000000000ull, 1234ull}) {
    total += part;
    Sample s = Take(1000, part, 0);
    EXPECT_FLOAT_EQ(s.kbSent, static_cast<float>(total / 1024.0)) << total;
  }
  EXPECT_GE(folder_.ras->CountOf("ClearConnectionStatistics"), 3);
}

TEST_F(LinkTest, UnreadableStatisticsChangeNothing) {
  Sample before = Take(1000, 2048, 1024);
  folder_.ras->FailStatistics(true);
  Sample s = Take(1000, 0, 0, MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(s.kbSent, -1) << "outputs untouched";
  EXPECT_EQ(s.seconds, -1);
  folder_.ras->FailStatistics(false);
  Sample after = Take(1000, 0, 0);
  EXPECT_FLOAT_EQ(after.kbSent, before.kbSent);
  EXPECT_EQ(after.seconds, 3);
}

DataLogRecord Finished(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, uint32_t seconds, const char16_t* name) {
  DataLogRecord r{};
  r.endTime.wYear = y;
  r.endTime.wMonth = mo;
  r.endTime.wDay = d;
  r.endTime.wHour = h;
  r.endTime.wMinute = mi;
  r.endTime.wSecond = s;
  r.seconds = seconds;
  // A name filling the field has no terminator.
  std::memcpy(r.name, name, std::min<size_t>(std::char_traits<char16_t>::length(name), 34) * 2);
  r.sent = 300;
  r.received = 4000;
  return r;
}

// A record ending at 00:00:30 after 60 s started the day before: its start,
// day and week are that day's.
TEST_F(LinkTest, RecordOfAFinishedConnection) {
  DataLogRecord none = Finished(2010, 6, 17, 0, 0, 30, 0, u"x");
  EXPECT_FALSE(ras_->SaveDataLogRecords(none));
  DataLogRecord r = Finished(2010, 6, 17, 0, 0, 30, 60, u"o'brien");
  ASSERT_TRUE(ras_->SaveDataLogRecords(r));
  EXPECT_EQ(r.startTime.wYear, 2010);
  EXPECT_EQ(r.startTime.wMonth, 6);
  EXPECT_EQ(r.startTime.wDay, 16);
  EXPECT_EQ(r.startTime.wHour, 23);
  EXPECT_EQ(r.startTime.wMinute, 59);
  EXPECT_EQ(r.startTime.wSecond, 30);
  _MEC_CALL_ENTRY e{};
  e.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(ras_->GetFirstCallRecord(&e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(e.indexID, 0u);
  EXPECT_EQ(std::u16string(e.RecordName), u"o'brien");
  EXPECT_EQ(e.DurationActive, 60u);
  EXPECT_EQ(e.TXBytes, 300u);
  EXPECT_EQ(e.RXBytes, 4000u);
  EXPECT_EQ(e.RecordTime.uDay, 16);
  EXPECT_EQ(e.RecordTime.uHour, 23);
  EXPECT_EQ(ras_->GetNextCallRecord(&e), MEC_ERROR_NO_MORE_RECORDS);
  e.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(ras_->ListFirstWeekRecord(&e), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(e.WeekRange, "2010.06.13~2010.06.19");
  e.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(ras_->ListFirstDayRecord(&e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(e.RecordTime.uDay, 16);

  DataLogRecord longName = Finished(2010, 6, 17, 10, 0, 0, 5, u"a name of forty characters, much too long");
  ASSERT_TRUE(ras_->SaveDataLogRecords(longName));
  _MEC_CONNECT_TOTAL total{};
  total.bAll = 1;
  ASSERT_EQ(ras_->GetDataConnectRecordsTotal(&total, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(total.uRecordCount, 2u);
  EXPECT_EQ(total.DurationActive, 65u);
  e.eLocation = MEC_LOCATION_PC;
  ASSERT_EQ(ras_->GetFirstCallRecord(&e), MEC_ERROR_SUCCESS);
  ASSERT_EQ(ras_->GetNextCallRecord(&e), MEC_ERROR_SUCCESS);
  EXPECT_EQ(e.indexID, 1u);
  EXPECT_EQ(std::u16string(e.RecordName), u"a name of forty characters, much ") << "33 characters and the terminator";
}

// The week runs from Sunday to Saturday around the start date, in whole
// calendar days, also across a daylight-saving change and a new year.
TEST_F(LinkTest, WeekTexts) {
  velmar::test::ScopedTimeZone zone("Europe/Berlin");
  struct Case {
    WORD y, m, d;
    const char* week;
  };
  const Case cases[] = {
      {2010, 6, 16, "2010.06.13~2010.06.19"},  // Wednesday
      {2010, 6, 13, "2010.06.13~2010.06.19"},  // Sunday
      {2010, 6, 19, "2010.06.13~2010.06.19"},  // Saturday
      {2010, 3, 31, "2010.03.28~2010.04.03"},  // clocks went forward on Sunday 28 March
      {2010, 10, 30, "2010.10.24~2010.10.30"},  // and back on 31 October
      {2011, 1, 1, "2010.12.26~2011.01.01"},
      {2012, 2, 29, "2012.02.26~2012.03.03"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ras_->ClearDialRecord(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
    DataLogRecord r = Finished(c.y, c.m, c.d, 12, 0, 0, 60, u"w");
    ASSERT_TRUE(ras_->SaveDataLogRecords(r));
    _MEC_CALL_ENTRY e{};
    e.eLocation = MEC_LOCATION_PC;
    ASSERT_EQ(ras_->ListFirstWeekRecord(&e), MEC_ERROR_SUCCESS);
    EXPECT_STREQ(e.WeekRange, c.week) << c.y << "-" << c.m << "-" << c.d;
  }
}

// Indexes start at 0, grow by one, start at 0 again in an empty table, and
// are never shared between two users.
TEST_F(LinkTest, IndexesAcrossUsers) {
  auto save = [&] {
    DataLogRecord r = Finished(2010, 6, 17, 10, 0, 0, 60, u"u");
    EXPECT_TRUE(ras_->SaveDataLogRecords(r));
  };
  auto indexes = [&] {
    std::vector<UINT> out;
    _MEC_CALL_ENTRY e{};
    e.eLocation = MEC_LOCATION_PC;
    for (_MEC_ERROR rc = ras_->GetFirstCallRecord(&e); rc == MEC_ERROR_SUCCESS; rc = ras_->GetNextCallRecord(&e))
      out.push_back(e.indexID);
    return out;
  };
  CBI_DBOP::SetName("anna");
  save();
  save();
  EXPECT_EQ(indexes(), (std::vector<UINT>{0, 1}));
  CBI_DBOP::SetName("ben");
  save();
  EXPECT_EQ(indexes(), (std::vector<UINT>{2}));
  EXPECT_EQ(ras_->DeleteDialRecord(2, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  CBI_DBOP::SetName("anna");
  EXPECT_EQ(ras_->DeleteDialRecord(1, MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  EXPECT_EQ(indexes(), (std::vector<UINT>{0}));
  CBI_DBOP::SetName("ben");
  save();
  EXPECT_EQ(indexes(), (std::vector<UINT>{1})) << "one more than anna's";
  ASSERT_EQ(ras_->ClearDialRecord(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  CBI_DBOP::SetName("anna");
  ASSERT_EQ(ras_->ClearDialRecord(MEC_LOCATION_PC), MEC_ERROR_SUCCESS);
  save();
  EXPECT_EQ(indexes(), (std::vector<UINT>{0}));
}

}  // namespace
