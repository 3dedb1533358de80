// The pace of a load's progress texts: the first at once, then at most one
// per interval, and always a store's last record; nothing while the phone
// still lists.
#include <gtest/gtest.h>

#include "ui/toolkit/ProgressPace.h"

using toolkit::ProgressPace;
using namespace std::chrono_literals;

TEST(ProgressPace, SendsTheFirstThenOnePerIntervalAndAlwaysTheLast) {
  const auto t0 = ProgressPace::Clock::time_point{} + 1h;
  struct Step {
    int index, total;
    std::chrono::milliseconds at;
    bool due;
  } steps[] = {
      {-1, 0, 0ms, false},       // the phone still lists: nothing to show
      {0, 1000, 0ms, true},      // the first record
      {1, 1000, 10ms, false},    // too soon
      {2, 1000, 99ms, false},
      {3, 1000, 100ms, true},    // an interval after the last text
      {4, 1000, 150ms, false},
      {999, 1000, 151ms, true},  // the last record, however soon
      {0, 2, 152ms, false},      // the next store goes on at the same pace
      {1, 2, 153ms, true},       // and ends on its full count
      {0, 0, 154ms, true},       // a count the phone got wrong is taken as the end
  };
  ProgressPace pace;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.index << "/" << s.total << " at " << s.at.count());
    EXPECT_EQ(pace.Due(s.index, s.total, t0 + s.at), s.due);
  }
  pace.Reset();
  EXPECT_TRUE(pace.Due(5, 1000, t0 + 155ms));
}
