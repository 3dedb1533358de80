// The load job: what a load due reads, whom it tells, its progress texts
// and its end, against the tests' device.
#include <gtest/gtest.h>

#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/ConversationsLoad.h"
#include "plugins/conversations/tests/ConversationsFixture.h"
#include "plugins/conversations/tests/FakeDevice.h"
#include "ui/toolkit/CommonConfig.h"

using namespace conversations;
using namespace conversations::test;

TEST(ConversationsLoad, ALoadDueMirrorsThePhoneAndTellsTheMessagesWindow) {
  struct Case {
    int twoSims;
    bool loadDue;
    std::vector<int> loaded;
    int told;
  } cases[] = {
      {0, true, {MEC_LOCATION_PHONE, MEC_LOCATION_SIM}, 1},
      {1, true, {MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2}, 1},
      {1, false, {}, 0},
  };
  // Each case gets its own program, device and recorder, so loads and posts counted in one case
  // can't carry over into the next.
  for (const Case& c : cases) {
    ProgramWithSkin program;
    program.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", c.twoSims);
    SetIniFileName(u"\\App.Config.ini");
    FakeDevice device;
    device.lists[MEC_LOCATION_PHONE] = {Sms(u"+861", u"", 1, u"phone", 1, MEC_LOCATION_PHONE)};
    device.lists[MEC_LOCATION_PC] = {Sms(u"1", u"", 2, u"pc")};
    // Read with no second SIM as well: it simply yields nothing.
    device.lists[MEC_LOCATION_SIM2] = {Sms(u"2", u"", 3, u"sim2", 1, MEC_LOCATION_SIM2)};
    Recorder messages(u"Messages");
    ASSERT_TRUE(messages.Make());

    ConversationsLoad job;
    // Called directly, without Start, so the result is there on return. The flag decides only
    // whether the phone's stores are loaded first; the cache is read either way, which is why the
    // last case loads nothing yet still gets three messages.
    ConversationsLoad::Result result = job.ReloadMessageCache(c.loadDue);
    EXPECT_EQ(device.Loaded(), c.loaded) << c.twoSims;
    EXPECT_EQ(result.phoneLoaded, c.loadDue);
    ASSERT_EQ(result.cache.size(), 3u);
    // The cache keeps store order, the PC first and the second SIM last, whatever the messages'
    // times.
    EXPECT_EQ(result.cache[0].text, u"pc");
    EXPECT_EQ(result.cache[2].text, u"sim2");
    // The notice is waited for before it is counted; in the case that expects none, this gives a
    // stray one time to show up.
    velmar::testing::PumpFor(50);
    EXPECT_EQ(messages.Count(kMsgSmsLoaded), c.told);
  }
}

TEST(ConversationsLoad, ProgressGoesToTheWaitWindowWhichTheEndCloses) {
  ProgramWithSkin program;
  SetIniFileName(u"\\App.Config.ini");
  FakeDevice device;
  device.loadTotals[MEC_LOCATION_PHONE] = 500;
  device.loadTotals[MEC_LOCATION_SIM] = 2;
  device.lists[MEC_LOCATION_PC] = {Sms(u"1", u"", 2, u"pc")};
  // The first text equals the recorder's title below.
  SetLoadTexts({u"Please wait", u"Phone", u"SIM", u"SIM2"});
  Recorder wait(u"Please wait");
  ASSERT_TRUE(wait.Make());
  ConversationsLoad job;
  int ended = 0;
  // Registered before Start, so that an early end isn't missed.
  job.OnEnd([&](const toolkit::JobResult&) { ++ended; });
  job.Start(true, true);
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return ended == 1; }));
  EXPECT_EQ(wait.Count(WM_CLOSE), 1);
  // Paced: the first and the last text of each store at least, far fewer
  // than one per record.
  ASSERT_GE(wait.texts.size(), 3u);
  // One text per record would make 502, from totals of 500 and 2.
  EXPECT_LT(wait.texts.size(), 100u);
  EXPECT_EQ(wait.texts.front(), "Phone (1/500)");
  EXPECT_EQ(wait.texts.back(), "SIM (2/2)");
  std::optional<ConversationsLoad::Result> result = job.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->phoneLoaded);
  // The totals only drive the progress; the one cached message is the PC's.
  EXPECT_EQ(result->cache.size(), 1u);
  // The result is handed over once, so a second take finds nothing.
  EXPECT_FALSE(job.TakeResult().has_value());
}

TEST(ConversationsLoad, AStoppedLoadLeavesThePhoneDueAndPostsNothing) {
  ProgramWithSkin program;
  SetIniFileName(u"\\App.Config.ini");
  FakeDevice device;
  // Large enough that the load is still running when Stop arrives.
  device.loadTotals[MEC_LOCATION_PHONE] = 1000000;
  ConversationsLoad job;
  int ended = 0;
  job.OnEnd([&](const toolkit::JobResult&) { ++ended; });
  job.Start(true, false);
  // Stopping before the phone's load has begun would leave the list of loaded stores empty and
  // fail the check below.
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return !device.Loaded().empty(); }));
  job.Stop();
  std::optional<ConversationsLoad::Result> result = job.TakeResult();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->phoneLoaded);
  EXPECT_TRUE(result->cancelled);
  // The SIM, next in a full load, was not reached.
  EXPECT_EQ(device.Loaded(), std::vector<int>{MEC_LOCATION_PHONE});
  velmar::testing::PumpFor(50);
  EXPECT_EQ(ended, 0);
}
