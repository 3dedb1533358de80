// The notification area's model: Shell_NotifyIcon's rules, icons kept as
// copies, clicks reported as the callback message, a screen's backend told
// of every change in order, and a restarted tray announced to the process's
// top-level windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/paint.h"
#include "platform/controls/shellapi.h"
#include "platform/gdi/gdi.h"
#include "platform/window/testing.h"

namespace {

using velmar::notifyarea::Icons;

// The value has to be at least WM_USER, or Recording would not keep it.
constexpr UINT kCallback = WM_USER + 34;

// All windows of the test class write here, and it outlives each test, so a test clears it just
// before the step it watches.
std::vector<MSG> g_seen;

// Messages below WM_USER are dropped, which keeps ordinary window traffic out of the counts.
// Registered messages such as TaskbarCreated lie at 0xC000 and above, so they are kept.
LRESULT Recording(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER) g_seen.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(DWORD style, HWND parent = nullptr) {
  // The static initialiser registers the class once per process; a second registration under the
  // same name would fail.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recording;
    wc.lpszClassName = u"NotifyAreaTest";
    return RegisterClassW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowExW(0, u"NotifyAreaTest", u"owner", style, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
}

// A 2 x 2 icon of one opaque colour (0xRRGGBB).
HICON SolidIcon(uint32_t rgb) {
  // Each pixel is 0xAARRGGBB with full alpha: red 0xFF0000 becomes 0xFFFF0000.
  const uint32_t pixels[4] = {0xFF000000u | rgb, 0xFF000000u | rgb, 0xFF000000u | rgb, 0xFF000000u | rgb};
  return static_cast<HICON>(CreateBitmap(2, 2, 1, 32, pixels));
}

// One pixel is enough because the icons have a single colour, and the mask removes the alpha. An
// icon without a picture gives 0, the same as black.
uint32_t Colour(const velmar::notifyarea::Icon& icon) {
  return icon.picture.pixels.empty() ? 0 : icon.picture.pixels[0] & 0xFFFFFF;
}

// The callback, icon and tip are filled in whatever the flags say, so the tests can show that the
// flags alone decide what is taken. A tip that fills szTip is left without a terminator.
NOTIFYICONDATAW Data(HWND hwnd, UINT id, UINT flags, HICON icon = nullptr, const std::u16string& tip = {}) {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = hwnd;
  d.uID = id;
  d.uFlags = flags;
  d.uCallbackMessage = kCallback;
  d.hIcon = icon;
  for (size_t i = 0; i < tip.size() && i < std::size(d.szTip); ++i) d.szTip[i] = tip[i];
  return d;
}

// Writes one line per call, so comparing the log checks the order of the changes as well as their
// number.
class Recorder : public velmar::notifyarea::Backend {
 public:
  void Added(const velmar::notifyarea::Icon& i) override { log.push_back("added " + std::to_string(i.id)); }
  void Changed(const velmar::notifyarea::Icon& i) override { log.push_back("changed " + std::to_string(i.id)); }
  void Removed(HWND, UINT id) override { log.push_back("removed " + std::to_string(id)); }
  std::vector<std::string> log;
};

class NotifyArea : public ::testing::Test {
 protected:
  // The order matters. A test's Recorder is a local that is already gone here, so the backend is
  // unset before Restart drops the icons and would report them. The windows go last, and the next
  // test starts with an empty area.
  void TearDown() override {
    velmar::notifyarea::SetBackend(nullptr);
    velmar::notifyarea::Restart();
    for (HWND h : windows_) DestroyWindow(h);
  }
  HWND Keep(HWND h) {
    windows_.push_back(h);
    return h;
  }
  std::vector<HWND> windows_;
};

TEST_F(NotifyArea, TheRulesOfAddChangeAndDeleteAndIconsKeptAsCopies) {
  HWND owner = Keep(MakeWindow(WS_POPUP));
  HICON blue = SolidIcon(0x0000FF);
  auto add = Data(owner, 7, NIF_MESSAGE | NIF_ICON | NIF_TIP, blue, u"Velmar");
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &add));
  // The tray has its own copy.
  DestroyIcon(blue);

  // The cases run in order and share one state. An icon is known by its window and id together, so
  // id 8 is unknown to the change and the delete until the last case adds it.
  struct Case {
    const char* name;
    DWORD message;
    NOTIFYICONDATAW data;
    BOOL result;
  } cases[] = {
      {"the same icon again", NIM_ADD, Data(owner, 7, NIF_ICON), FALSE},
      {"a window that does not exist", NIM_ADD, Data(velmar::HwndFromValue(0x7FFFFFF0), 1, NIF_ICON), FALSE},
      {"change of an unknown id", NIM_MODIFY, Data(owner, 8, NIF_ICON), FALSE},
      {"delete of an unknown id", NIM_DELETE, Data(owner, 8, 0), FALSE},
      {"another id of the window", NIM_ADD, Data(owner, 8, NIF_TIP, nullptr, u"second"), TRUE},
  };
  for (auto& c : cases) EXPECT_EQ(Shell_NotifyIconW(c.message, &c.data), c.result) << c.name;
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));

  // This is a copy of the list, so it has to be fetched again after each change. The indexes rely
  // on icons standing in the order they were added.
  auto icons = Icons();
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].id, 7u);
  EXPECT_EQ(icons[0].tip, u"Velmar");
  EXPECT_EQ(icons[0].callbackMessage, kCallback);
  EXPECT_EQ(icons[0].picture.width, 2);
  EXPECT_EQ(Colour(icons[0]), 0x0000FFu);
  EXPECT_EQ(icons[1].callbackMessage, 0u) << "flags say what is set";

  // A change of the icon alone keeps the tip and the callback.
  HICON red = SolidIcon(0xFF0000);
  // The data also holds a new tip, but only NIF_ICON is set, so that tip must not be taken over.
  auto change = Data(owner, 7, NIF_ICON, red, u"ignored");
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &change));
  DestroyIcon(red);
  icons = Icons();
  EXPECT_EQ(Colour(icons[0]), 0xFF0000u);
  EXPECT_EQ(icons[0].tip, u"Velmar");

  // A tip without a terminator is read to 127 characters.
  auto tip = Data(owner, 7, NIF_TIP);
  // Every element is overwritten, including the last one, where the terminator belongs; the 128th
  // character is therefore cut off.
  for (auto& c : tip.szTip) c = u'x';
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &tip));
  EXPECT_EQ(Icons()[0].tip, std::u16string(127, u'x'));

  // Deleting needs only the window and the id, so no flags are set.
  auto del = Data(owner, 7, 0);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &del));
  ASSERT_EQ(Icons().size(), 1u);
  EXPECT_EQ(Icons()[0].id, 8u);
}

TEST_F(NotifyArea, ClicksArriveAsTheCallbackMessageAndABackendHearsEveryChangeInOrder) {
  HWND owner = Keep(MakeWindow(WS_POPUP));
  auto first = Data(owner, 1, NIF_MESSAGE | NIF_TIP, nullptr, u"a");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &first));
  Recorder recorder;
  // A backend that joins late is told of the icons already there: "added 1" is logged although the
  // first icon came before the recorder.
  velmar::notifyarea::SetBackend(&recorder);
  auto second = Data(owner, 2, NIF_TIP, nullptr, u"b");
  Shell_NotifyIconW(NIM_ADD, &second);
  Shell_NotifyIconW(NIM_MODIFY, &first);
  Shell_NotifyIconW(NIM_DELETE, &second);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"added 1", "added 2", "changed 1", "removed 2"}));

  g_seen.clear();
  // Notify succeeds only for an icon that exists and has a callback message. Of the three calls in
  // this test one qualifies, hence the single message expected below.
  EXPECT_TRUE(velmar::notifyarea::Notify(owner, 1, WM_LBUTTONDBLCLK));
  EXPECT_FALSE(velmar::notifyarea::Notify(owner, 2, WM_LBUTTONDOWN)) << "removed";
  // Data fills in the callback message here too, but without NIF_MESSAGE it is not taken over.
  auto silent = Data(owner, 3, NIF_TIP);
  Shell_NotifyIconW(NIM_ADD, &silent);
  EXPECT_FALSE(velmar::notifyarea::Notify(owner, 3, WM_LBUTTONDOWN)) << "no callback message";
  // Queued messages are delivered before the count, so an unwanted one from the failed calls would
  // show up as well.
  velmar::testing::PumpFor(0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, kCallback);
  // wParam carries the icon's id and lParam the mouse message.
  EXPECT_EQ(g_seen[0].wParam, 1u);
  EXPECT_EQ(g_seen[0].lParam, WM_LBUTTONDBLCLK);
}

TEST_F(NotifyArea, ARestartedTrayKnowsNoIconAndEveryTopLevelWindowHearsTaskbarCreated) {
  HWND shown = Keep(MakeWindow(WS_POPUP | WS_VISIBLE));
  HWND hidden = Keep(MakeWindow(WS_POPUP));
  // The child is not passed to Keep, because it is destroyed together with its parent.
  HWND child = MakeWindow(WS_CHILD, shown);
  // The icon belongs to the hidden window: an owner need not be visible to have one.
  auto icon = Data(hidden, 5, NIF_MESSAGE | NIF_TIP, nullptr, u"x");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &icon));
  Recorder recorder;
  velmar::notifyarea::SetBackend(&recorder);

  g_seen.clear();
  velmar::notifyarea::Restart();
  EXPECT_TRUE(Icons().empty());
  // "added 5" comes from SetBackend, which reports the existing icon; only "removed 5" comes from
  // the restart.
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"added 5", "removed 5"}));
  velmar::testing::PumpFor(0);
  const UINT created = velmar::notifyarea::TaskbarCreatedMessage();
  // A registered message gets its number at run time, and the same name gives the same number, so
  // a window that registers the name itself recognises the announcement.
  EXPECT_EQ(created, RegisterWindowMessageW(u"TaskbarCreated"));
  std::vector<HWND> told;
  for (const MSG& m : g_seen)
    if (m.message == created) told.push_back(m.hwnd);
  // Each window is looked up on its own, so the order in which the windows are told does not
  // matter.
  EXPECT_NE(std::find(told.begin(), told.end(), shown), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), hidden), told.end());
  EXPECT_EQ(std::find(told.begin(), told.end(), child), told.end());
  // It may be added again.
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &icon));
}

}  // namespace
