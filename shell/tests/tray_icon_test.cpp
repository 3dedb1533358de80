// The tray icon object over the notification area's model: create, animate,
// steady again, hide and show, the tip's limit, and the icon added again by
// itself when a tray starts anew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/paint.h"
#include "platform/controls/shellapi.h"
#include "platform/gdi/gdi.h"
#include "platform/window/testing.h"
#include "shell/TrayNotifyIcon.h"

namespace {

using velmar::notifyarea::Icons;
using velmar::testing::PumpFor;
using velmar::testing::WaitUntil;

constexpr UINT kId = 128;
constexpr UINT kCallback = 1034;
// FindWindowW looks the helper windows up by these titles, so they must match the icon object's
// own texts exactly.
constexpr LPCWSTR kTimerTitle = u"CTrayNotifyIcon Animation Notification Window";
constexpr LPCWSTR kResurrectionTitle = u"CTrayNotifyIcon Resurrection Notification Window";

// The top byte makes each pixel opaque: 0x0000FF is stored as 0xFF0000FF. Shown masks that byte
// off again, so tests compare plain colours.
HICON SolidIcon(uint32_t rgb) {
  std::vector<uint32_t> pixels(16 * 16, 0xFF000000u | rgb);
  return static_cast<HICON>(CreateBitmap(16, 16, 1, 32, pixels.data()));
}

// The colour the model shows for the object's icon; 0 without one.
uint32_t Shown() {
  // One pixel is enough because the test icons have a single colour; none of them is black, which
  // would look like no icon.
  for (const auto& icon : Icons())
    if (icon.id == kId && !icon.picture.pixels.empty()) return icon.picture.pixels[0] & 0xFFFFFF;
  return 0;
}

class TrayIconTest : public ::testing::Test {
 protected:
  TrayIconTest() {
    owner_ = new CFrameWnd;
    owner_->Create(nullptr, u"tray owner");
  }
  ~TrayIconTest() override {
    // A frame window deletes its own object when it is destroyed, so no delete follows.
    owner_->DestroyWindow();
    for (HICON icon : {blue_, red_, green_}) DestroyIcon(icon);
    // A restart empties the notification area, so no icon is carried into the next test.
    velmar::notifyarea::Restart();
  }
  CFrameWnd* owner_;
  HICON blue_ = SolidIcon(0x0000FF), red_ = SolidIcon(0xFF0000), green_ = SolidIcon(0x00FF00);
};

TEST_F(TrayIconTest, AnAnimationAlternatesItsIconsFromTheFirstUntilASteadyIconEndsIt) {
  CTrayNotifyIcon tray;
  HICON frames[2] = {blue_, red_};
  ASSERT_TRUE(tray.CreateAnimated(owner_, kId, u"Velmar", frames, 2, 100, kCallback));
  EXPECT_TRUE(tray.IsAnimated());
  EXPECT_EQ(Shown(), 0x0000FFu) << "the first icon at creation";
  ASSERT_TRUE(FindWindowW(nullptr, kTimerTitle));
  ASSERT_TRUE(FindWindowW(nullptr, kResurrectionTitle));
  EXPECT_FALSE(IsWindowVisible(FindWindowW(nullptr, kTimerTitle))) << "the helper windows are never shown";
  // Red and then blue again shows a full round; seeing only red could be an animation that stopped
  // at its last icon.
  EXPECT_TRUE(WaitUntil([] { return Shown() == 0xFF0000u; }, 5000));
  EXPECT_TRUE(WaitUntil([] { return Shown() == 0x0000FFu; }, 5000));
  EXPECT_EQ(Icons()[0].callbackMessage, kCallback);
  EXPECT_EQ(Icons()[0].tip, u"Velmar");

  // A steady icon ends it: the timer window is gone and nothing changes.
  ASSERT_TRUE(tray.SetIcon(green_));
  EXPECT_FALSE(tray.IsAnimated());
  EXPECT_EQ(tray.TimerWindow(), nullptr);
  EXPECT_FALSE(FindWindowW(nullptr, kTimerTitle));
  // Three periods of 100 ms: a timer still running would have changed the colour by now.
  PumpFor(300);
  EXPECT_EQ(Shown(), 0x00FF00u);

  // Animated again from the steady state.
  ASSERT_TRUE(tray.SetAnimatedIcons(frames, 2, 100));
  EXPECT_TRUE(WaitUntil([] { return Shown() == 0xFF0000u; }, 5000));
  tray.RemoveIcon();
  EXPECT_TRUE(Icons().empty());
  EXPECT_FALSE(tray.SetIcon(green_)) << "removed: nothing to change";
}

TEST_F(TrayIconTest, TheTipIsCutTo127CharactersAndHideShowAndRemoveFollowTheirStates) {
  CTrayNotifyIcon tray;
  EXPECT_FALSE(tray.Create(nullptr, kId, u"x", blue_, kCallback));
  // 200 characters are well past the limit; the 127 kept and a terminator fill a tip field of 128.
  const std::u16string longTip(200, u'a');
  ASSERT_TRUE(tray.Create(owner_, kId, longTip.c_str(), blue_, kCallback));
  ASSERT_EQ(Icons().size(), 1u);
  EXPECT_EQ(Icons()[0].tip, std::u16string(127, u'a'));

  tray.HideIcon();
  EXPECT_FALSE(tray.IsShowing());
  EXPECT_TRUE(Icons().empty());
  // Hiding twice must not need two shows: the single ShowIcon below brings the icon back.
  tray.HideIcon();
  tray.ShowIcon();
  EXPECT_TRUE(tray.IsShowing());
  ASSERT_EQ(Icons().size(), 1u);
  EXPECT_EQ(Icons()[0].tip, std::u16string(127, u'a')) << "shown again with its tip, icon and message";
  EXPECT_EQ(Icons()[0].callbackMessage, kCallback);
  EXPECT_EQ(Shown(), 0x0000FFu);
}

TEST_F(TrayIconTest, ATrayStartedAnewGetsTheIconBackUnlessItWasHidden) {
  {
    CTrayNotifyIcon tray;
    ASSERT_TRUE(tray.Create(owner_, kId, u"Velmar", blue_, kCallback));
    velmar::notifyarea::Restart();
    EXPECT_TRUE(Icons().empty()) << "the new tray knows none";
    // The icon returns only once messages have been handled, so the test waits here instead of
    // checking at once.
    EXPECT_TRUE(WaitUntil([] { return Icons().size() == 1; }, 5000));
    EXPECT_EQ(Shown(), 0x0000FFu);
    EXPECT_EQ(Icons()[0].tip, u"Velmar");

    tray.HideIcon();
    velmar::notifyarea::Restart();
    // An absence can't be waited for, so messages run for a while to give a wrongly restored icon
    // time to appear.
    PumpFor(200);
    EXPECT_TRUE(Icons().empty()) << "hidden, it stays away";
  }
  // The object's end closes both of its windows and removes its icon.
  EXPECT_FALSE(FindWindowW(nullptr, kResurrectionTitle));
  EXPECT_TRUE(Icons().empty());
}

}  // namespace
