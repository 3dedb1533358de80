// How the dial-up program writes amounts, rates and times, alone and in the
// main window's statistics as the service's samples fill them.
#include <gtest/gtest.h>

#include <cstring>

#include "dialer/TrafficFormat.h"
#include "dialer/tests/dialer_fixture.h"

using namespace dialer;
using namespace dialer::test;

TEST(TrafficFormat, AmountsSwitchUnitsAtExactlyOneMegabyteAndOneGigabyte) {
  struct Case {
    double kb;
    bool neverKb;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, false, u"0.00 KB"},          {1023.99, false, u"1023.99 KB"}, {1024, false, u"1.00 MB"},
      {1048575, false, u"1024.00 MB"}, {1048576, false, u"1.00 GB"},    {56.5, false, u"56.50 KB"},
      {512, true, u"0.50 MB"},         {2048, true, u"2.00 MB"},        {0, true, u"0.00 MB"},
      {1048576, true, u"1.00 GB"},     {3145728, true, u"3.00 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTraffic(c.kb, c.neverKb), c.text) << c.kb << " " << c.neverKb;
  // A 32-bit float as the service gives it.
  EXPECT_EQ(FormatTraffic(1023.99f, false), u"1023.99 KB");
}

TEST(TrafficFormat, TimesCountHoursBeyondADay) {
  const std::pair<uint64_t, const char16_t*> cases[] = {
      {0, u"00:00:00"}, {59, u"00:00:59"}, {3725, u"01:02:05"}, {36000, u"10:00:00"}, {360000, u"100:00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

namespace {

DWORD g_now = 1000;
DWORD Now() { return g_now; }

class StatisticsInTheWindow : public ::testing::Test {
 protected:
  StatisticsInTheWindow() { dialup::SetLinkClock(Now); }
  ~StatisticsInTheWindow() override { dialup::SetLinkClock(nullptr); }
  void Connect() {
    g_now = 1000;
    ASSERT_TRUE(vt::ClickButton(w_.hwnd(), IDC_BT_CONNECT));
    ASSERT_TRUE(vt::WaitUntil([&] { return w_.dlg->Phase() == PHASE_CONNECTED; }));
  }
  void Tick() { SendMessageW(w_.hwnd(), WM_TIMER, TIMER_STATISTICS, 0); }
  DialerFolder folder_;
  ScriptedBackend backend_;
  MainWindow w_;
};

}  // namespace

// Each tick shows the amounts, the rates after their labels and the time;
// the connected state shows 00:00:00 at once.
TEST_F(StatisticsInTheWindow, SamplesAreShownAfterTheirLabels) {
  Connect();
  CWanLinkerDlg& d = *w_.dlg;
  EXPECT_EQ(w_.Text(d.m_stConnTime), folder_.English("DATAREC_LAB_STR_CURRENTTIME") + "00:00:00");
  EXPECT_EQ(w_.Text(d.m_stSent), folder_.English("DATAREC_SET_Transport_STR") + "0.00 KB");

  // 7232 bytes in a second: 7.06 KB, and the rate that growth: 7.06 KB a
  // second, in the unit the label shows.
  backend_.ras->AddTraffic(backend_.ras->LastHandle(), 7232, 2048);
  g_now += 3725000;
  Tick();
  EXPECT_EQ(w_.Text(d.m_stSent), folder_.English("DATAREC_SET_Transport_STR") + "7.06 KB");
  EXPECT_EQ(w_.Text(d.m_stReceived), folder_.English("DATAREC_SET_RECEIVED_STR") + "2.00 KB");
  EXPECT_EQ(w_.Text(d.m_stTxRate), folder_.English("DATAREC_LAB_STR_TRANSPORTRATE") + "7.06 KB/S");
  EXPECT_EQ(w_.Text(d.m_stRxRate), folder_.English("DATAREC_LAB_STR_RECEIVERATE") + "2.00 KB/S");
  EXPECT_EQ(w_.Text(d.m_stConnTime), folder_.English("DATAREC_LAB_STR_CURRENTTIME") + "01:02:05");
  EXPECT_EQ(w_.Text(d.m_stHint), folder_.English("DATA_STR_DISCONNECT"));

  // Never kilobytes.
  folder_.Setting("UI_NETSET_SECTION", "FEATURE_SPEED_UINT_NOKB", "1");
  backend_.ras->AddTraffic(backend_.ras->LastHandle(), 0, 0);
  g_now += 1000;
  Tick();
  EXPECT_EQ(w_.Text(d.m_stSent), folder_.English("DATAREC_SET_Transport_STR") + "0.01 MB");

  // A sample the service cannot take changes nothing on the screen.
  const std::string sent = w_.Text(d.m_stSent), time = w_.Text(d.m_stConnTime);
  backend_.ras->FailStatistics(true);
  g_now += 5000;
  Tick();
  EXPECT_EQ(w_.Text(d.m_stSent), sent);
  EXPECT_EQ(w_.Text(d.m_stConnTime), time);
  backend_.ras->FailStatistics(false);
}

// A language change while connecting puts the bare labels back in the new
// language, the status line too.
TEST_F(StatisticsInTheWindow, LanguageChangeWhileConnecting) {
  w_.Ras().m_eDataState = DATA_CONNECTTING;
  w_.PostState(DATA_CONNECTTING);
  folder_.Setting("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\German.ini");
  SendMessageW(w_.hwnd(), WM_LANGUAGE_CHANGED, 0, 0);
  CWanLinkerDlg& d = *w_.dlg;
  EXPECT_EQ(Utf8(d.GetString(u"DATA_STR_DATATRANSPORT")), "Gesendet");
  EXPECT_EQ(w_.Text(d.m_stSent), "Gesendet");
  EXPECT_EQ(w_.Text(d.m_stConnTime), "Verbindungsdauer");
  EXPECT_EQ(w_.Text(d.m_stStatus), Utf8(d.GetString(u"DATA_STR_DISCONNECTSTA")));
  EXPECT_EQ(w_.Text(d.m_stHint), Utf8(d.GetString(u"DATA_STR_CONNECTING")));
}

TEST(RecordFormats, AmountsDatesMonthsAndWeeks) {
  EXPECT_EQ(FormatRecordSize(0, false), u"0.000(KB)");
  EXPECT_EQ(FormatRecordSize(1536, false), u"1.500(MB)");
  EXPECT_EQ(FormatRecordSize(512, true), u"0.500(MB)");
  EXPECT_EQ(FormatRecordSize(1048576 * 3.0, true), u"3.000(GB)");
  for (const char16_t* style : {u"ddmmyyyy", u"DDMMYYYY", u"DdMmYyYy"}) {
    ASSERT_TRUE(DayFirst(style));
    EXPECT_EQ(FormatDate(2011, 8, 12, true), u"12-08-2011");
    EXPECT_EQ(FormatMonth(2011, 8, true), u"08-2011");
  }
  const char week[128] = "2011.08.07~2011.08.13";
  EXPECT_EQ(FormatWeekRange(week, sizeof week, true), u"07.08.2011~13.08.2011");
  for (const char16_t* style : {u"YYYYMMDD", u"", u"DDMMYY", u"DDMMYYYYX"}) {
    const bool dayFirst = DayFirst(style);
    EXPECT_FALSE(dayFirst) << velmar::Utf16ToUtf8(style);
    EXPECT_EQ(FormatDate(2011, 8, 12, dayFirst), u"2011-08-12");
    EXPECT_EQ(FormatMonth(2011, 8, dayFirst), u"2011-08");
    EXPECT_EQ(FormatWeekRange(week, sizeof week, dayFirst), u"2011.08.07~2011.08.13");
  }
  // A stored week that fills its field without a terminator is read within it.
  char full[21];
  std::memcpy(full, "2011.08.07~2011.08.13", 21);
  EXPECT_EQ(FormatWeekRange(full, sizeof full, true), u"07.08.2011~13.08.2011");
}
