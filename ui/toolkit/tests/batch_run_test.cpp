// The batch loop against a box that records what the window would show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/toolkit/BatchRun.h"

namespace {

using toolkit::BatchStep;

class RecordingBox : public toolkit::IBatchBox {
 public:
  explicit RecordingBox(int cancelAtPoll = 0) : cancelAtPoll_(cancelAtPoll) {}
  void Open(int total) override { log += "open " + std::to_string(total) + ";"; }
  void Step(int done) override { log += "step " + std::to_string(done) + ";"; }
  bool Cancelled() override { return ++polls_ == cancelAtPoll_; }
  void Close() override { log += "close;"; }
  std::string log;

 private:
  int cancelAtPoll_;
  int polls_ = 0;
};

struct Case {
  const char* name;
  std::vector<BatchStep> steps;  // what record 0, 1, … give; End after these
  int cancelAtPoll;              // 0: never
  const char* box;
  int done, refused, skipped, ran;
  bool cancelled, stopped, linkLost;
};

TEST(BatchRun, TheBoxAndTheCountsFollowHowTheBatchEnds) {
  using enum BatchStep;
  const Case cases[] = {
      // No poll after the last record: a Cancel then comes too late to count.
      {"all done", {Done, Done, Done}, 4, "open 3;step 1;step 2;step 3;close;", 3, 0, 0, 3, false, false, false},
      {"refused and skipped go on", {Refused, Done, Skipped}, 0, "open 3;step 1;step 2;step 3;close;", 1, 1, 1, 3,
       false, false, false},
      {"input ends early", {Done}, 0, "open 3;step 1;close;", 1, 0, 0, 2, false, false, false},
      {"cancelled before the second", {Done, Done, Done}, 2, "open 3;step 1;close;", 1, 0, 0, 1, true, false, false},
      {"cancelled before the first", {Done, Done, Done}, 1, "open 3;close;", 0, 0, 0, 0, true, false, false},
      {"a failure runs the box to its total", {Done, Stop, Done}, 0, "open 3;step 1;step 3;", 1, 0, 0, 2, false, true,
       false},
      {"a failure first still runs it to its total", {Stop, Done, Done}, 0, "open 3;step 3;", 0, 0, 0, 1, false,
       true, false},
      {"the link goes after one", {Done, LinkLost, Done}, 0, "open 3;step 1;step 3;", 1, 0, 0, 2, false, false, true},
      {"the link goes before any", {LinkLost, Done, Done}, 0, "open 3;close;", 0, 0, 0, 1, false, false, true},
      {"the link goes after one left out", {Skipped, LinkLost}, 0, "open 3;step 1;step 3;", 0, 0, 1, 2, false, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBox box(c.cancelAtPoll);
    int ran = 0;
    const toolkit::BatchCounts counts = toolkit::BatchRun(&box, 3, [&](int index) {
      EXPECT_EQ(index, ran);
      ++ran;
      return static_cast<size_t>(index) < c.steps.size() ? c.steps[static_cast<size_t>(index)] : End;
    });
    EXPECT_EQ(box.log, c.box);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(counts.done, c.done);
    EXPECT_EQ(counts.refused, c.refused);
    EXPECT_EQ(counts.skipped, c.skipped);
    EXPECT_EQ(counts.handled(), c.done + c.refused + c.skipped);
    EXPECT_EQ(counts.cancelled, c.cancelled);
    EXPECT_EQ(counts.stopped, c.stopped);
    EXPECT_EQ(counts.linkLost, c.linkLost);
  }
}

TEST(BatchRun, WithoutABoxTheStepsStillRunAndCount) {
  int ran = 0;
  const toolkit::BatchCounts counts = toolkit::BatchRun(nullptr, 2, [&](int index) {
    ++ran;
    return index < 2 ? BatchStep::Done : BatchStep::End;
  });
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(counts.done, 2);
  EXPECT_FALSE(counts.cancelled);
}

}  // namespace
