// The rules of an update run without a window: the button in every step
// state, where a download's result leads, the packages announced, the clock.
#include <gtest/gtest.h>

#include "updater/UpdateRun.h"

namespace {

using namespace updater;

void ExpectAction(const ButtonAction& a, const ButtonAction& expected) {
  EXPECT_EQ(a.nextState, expected.nextState);
  EXPECT_EQ(a.result, expected.result);
  EXPECT_EQ(a.hide, expected.hide);
  EXPECT_EQ(a.endProgram, expected.endProgram);
  EXPECT_EQ(a.cancelDownload, expected.cancelDownload);
  EXPECT_EQ(a.cancelUnpack, expected.cancelUnpack);
}

TEST(UpdateRun, TheButtonInEachStepState) {
  const struct {
    int32_t state, next;
    int result;
    bool hide, endProgram, cancelDownload, cancelUnpack, active;
  } rows[] = {
      {0, 0, 0, false, false, false, false, false},  {1, 2, 4, true, false, true, false, true},
      {2, 2, 4, true, false, false, false, false},   {3, 3, 0, false, false, false, false, true},
      {4, 4, 5, true, false, false, false, false},   {5, 6, 8, true, false, false, true, true},
      // Unpacked (the driver step, the wait for the phone): the phone's
      // update is what is cancelled, not the unpacking that has ended.
      {6, 6, 8, true, false, false, false, false},   {7, 7, 13, true, false, false, false, true},
      {8, 8, 10, true, false, false, false, false},  {9, 9, 0, false, false, false, false, true},
      {10, 10, 0, false, false, false, false, false}, {11, 11, 12, true, false, false, false, false},
      {12, 12, 13, true, false, false, false, true}, {13, 13, 11, true, false, false, false, false},
      {14, 14, 0, true, true, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state);
    ExpectAction(ButtonActionIn(row.state),
                 {row.next, row.result, row.hide, row.endProgram, row.cancelDownload, row.cancelUnpack});
    EXPECT_EQ(RunActive(row.state), row.active);
  }
}

// However the window is closed, the run ends as the button's Cancel ends
// it; where the button waits (downloaded) the unpacking is cancelled, the
// flashing keeps the window, and without a run the window only hides.
TEST(UpdateRun, ClosingTheWindowEndsTheRunAsCancelDoes) {
  for (int32_t state = 0; state <= 14; ++state) {
    SCOPED_TRACE(state);
    const ButtonAction close = CloseActionIn(state);
    ButtonAction expected = ButtonActionIn(state);
    if (state == 0) expected.hide = true;
    if (state == 3) expected = ButtonActionIn(5);
    ExpectAction(close, expected);
    // Every run that is not flashing ends with its window.
    EXPECT_EQ(close.hide, state != 9 && state != 10);
  }
}

TEST(UpdateRun, DownloadResultsPackagesAnnouncedAndTheClock) {
  EXPECT_EQ(DownloadEndIn(1, true), DownloadEnd::Unpack);
  EXPECT_EQ(DownloadEndIn(1, false), DownloadEnd::Fail);
  // After a cancel nothing the agent still reports counts.
  EXPECT_EQ(DownloadEndIn(2, false), DownloadEnd::Ignore);
  EXPECT_EQ(DownloadEndIn(3, true), DownloadEnd::Ignore);

  const std::u16string fw = u"fw.zip", efs = u"efs.zip";
  EXPECT_EQ(std::u16string(AnnouncedPackageKey(fw, u"", fw, efs)), u"UPDATER_DOWNLOADING_PKG_FIRMWARE_STR");
  EXPECT_EQ(AnnouncedPackageKey(fw, fw, fw, efs), nullptr);
  EXPECT_EQ(std::u16string(AnnouncedPackageKey(efs, fw, fw, efs)), u"UPDATER_DOWNLOADING_PKG_SOFTWARE_STR");
  EXPECT_EQ(AnnouncedPackageKey(u"app.zip", fw, fw, efs), nullptr);
  EXPECT_EQ(AnnouncedPackageKey(u"", u"x", u"", u""), nullptr);

  RunClock clock;
  EXPECT_EQ(clock.Text(), u"00:00:00");
  for (int i = 0; i < 3661; ++i) clock.Tick();
  EXPECT_EQ(clock.Text(), u"01:01:01");
  clock.Reset();
  EXPECT_EQ(clock.Text(), u"00:00:00");
}

}  // namespace
