// The notification area on a real X server (a private Xvfb per test) with
// trayer as the desktop's tray: an icon docks into the tray and shows its
// picture, a change of picture shows, clicks reach the owner as the icon's
// callback message, a deleted icon leaves, an icon whose window another
// client destroys docks again, and a tray started anew makes the process's
// windows add their icons again through "TaskbarCreated".
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/paint.h"
#include "platform/controls/shellapi.h"
#include "platform/core/sync.h"
#include "platform/gdi/gdi.h"
#include "platform/window/screen.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the others.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using velmar::testing::PumpFor;
using velmar::testing::WaitUntil;

constexpr UINT kCallback = WM_USER + 34;
constexpr UINT kIconId = 128;

std::vector<MSG> g_seen;
HICON g_readdIcon = nullptr;

// The owner of the icon; on "TaskbarCreated" it adds its icon again, as an
// icon object's re-creation window does.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER) g_seen.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
  if (msg == velmar::notifyarea::TaskbarCreatedMessage() && g_readdIcon) {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = hwnd;
    d.uID = kIconId;
    d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.uCallbackMessage = kCallback;
    d.hIcon = g_readdIcon;
    Shell_NotifyIconW(NIM_ADD, &d);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HICON SolidIcon(uint32_t rgb) {
  std::vector<uint32_t> pixels(32 * 32, 0xFF000000u | rgb);
  return static_cast<HICON>(CreateBitmap(32, 32, 1, 32, pixels.data()));
}

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<velmar::test::Xvfb>();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    setenv("VELMAR_PROGRAM_DIR", velmar::test::BuildBinDir().c_str(), 1);
    x_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(x_, nullptr);
    iconAtom_ = XInternAtom(x_, "_VELMAR_TRAY_ICON", False);
    ASSERT_TRUE(StartTrayer());
    ASSERT_TRUE(velmar::screen::Start(server_->display().c_str()));
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"TrayTestOwner";
    RegisterClassW(&wc);
    owner_ = CreateWindowExW(0, u"TrayTestOwner", u"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_seen.clear();
  }

  void TearDown() override {
    g_readdIcon = nullptr;
    if (owner_) {
      NOTIFYICONDATAW d{};
      d.hWnd = owner_;
      d.uID = kIconId;
      Shell_NotifyIconW(NIM_DELETE, &d);
      DestroyWindow(owner_);
    }
    velmar::screen::Stop();
    StopTrayer();
    if (x_) XCloseDisplay(x_);
    server_.reset();
  }

  // trayer on the test's display; true once it holds the tray selection.
  bool StartTrayer() {
    tray_ = fork();
    if (tray_ == 0) {
      setenv("DISPLAY", server_->display().c_str(), 1);
      execlp("trayer", "trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
             "--SetDockType", "false", "--SetPartialStrut", "false", static_cast<char*>(nullptr));
      _exit(127);
    }
    Atom selection = XInternAtom(x_, "_NET_SYSTEM_TRAY_S0", False);
    return WaitUntil([&] { return XGetSelectionOwner(x_, selection) != 0; }, 15000);
  }

  void StopTrayer() {
    if (tray_ <= 0) return;
    kill(tray_, SIGTERM);
    int status = 0;
    waitpid(tray_, &status, 0);
    tray_ = -1;
  }

  Window FindIcon(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(x_, w, iconAtom_, 0, 2, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      auto* v = reinterpret_cast<long*>(data);
      if (count == 2 && static_cast<DWORD>(v[0]) == velmar::HwndValue(owner_) && static_cast<UINT>(v[1]) == kIconId)
        found = w;
      XFree(data);
    }
    if (found) return found;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x_, w, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) found = FindIcon(children[i]);
    if (children) XFree(children);
    return found;
  }

  // The icon's window once the tray has embedded and shown it.
  Window Docked() {
    Window found = 0;
    WaitUntil(
        [&] {
          found = FindIcon(DefaultRootWindow(x_));
          if (!found) return false;
          Window root, parent, *children = nullptr;
          unsigned n = 0;
          XQueryTree(x_, found, &root, &parent, &children, &n);
          if (children) XFree(children);
          XWindowAttributes a{};
          XGetWindowAttributes(x_, found, &a);
          return parent != root && a.map_state == IsViewable;
        },
        15000);
    return found;
  }

  // The colour (0xRRGGBB) at the middle of a window.
  uint32_t MiddleColour(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x_, w, &a)) return 0xFFFFFFFF;
    XImage* img = XGetImage(x_, w, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xFFFFFFFF;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return static_cast<uint32_t>(p & 0xFFFFFF);
  }

  void Click(Window w, unsigned button) {
    XWindowAttributes a{};
    XGetWindowAttributes(x_, w, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(x_, w, DefaultRootWindow(x_), a.width / 2, a.height / 2, &x, &y, &child);
    XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(x_, button, True, CurrentTime);
    XTestFakeButtonEvent(x_, button, False, CurrentTime);
    XFlush(x_);
  }

  bool Saw(UINT mouse) {
    for (const MSG& m : g_seen)
      if (m.message == kCallback && m.wParam == kIconId && m.lParam == static_cast<LPARAM>(mouse)) return true;
    return false;
  }

  NOTIFYICONDATAW Data(UINT flags, HICON icon) {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = owner_;
    d.uID = kIconId;
    d.uFlags = flags;
    d.uCallbackMessage = kCallback;
    d.hIcon = icon;
    const std::u16string tip = u"Velmar";
    std::copy(tip.begin(), tip.end(), d.szTip);
    return d;
  }

  std::unique_ptr<velmar::test::Xvfb> server_;
  Display* x_ = nullptr;
  Atom iconAtom_ = 0;
  pid_t tray_ = -1;
  HWND owner_ = nullptr;
};

TEST_F(TrayTest, AnIconDocksShowsItsPictureAndReportsClicksToItsOwner) {
  HICON blue = SolidIcon(0x0000FF), red = SolidIcon(0xFF0000);
  auto add = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP, blue);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &add));
  Window icon = Docked();
  ASSERT_NE(icon, 0u) << "the icon is not in the tray";
  EXPECT_TRUE(WaitUntil([&] { return MiddleColour(icon) == 0x0000FF; }));

  auto change = Data(NIF_ICON, red);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &change));
  EXPECT_TRUE(WaitUntil([&] { return MiddleColour(icon) == 0xFF0000; })) << "the new picture shows";

  Click(icon, 1);
  EXPECT_TRUE(WaitUntil([&] { return Saw(WM_LBUTTONDOWN) && Saw(WM_LBUTTONUP); }));
  Click(icon, 1);
  EXPECT_TRUE(WaitUntil([&] { return Saw(WM_LBUTTONDBLCLK); })) << "a second press soon after";
  Click(icon, 3);
  EXPECT_TRUE(WaitUntil([&] { return Saw(WM_RBUTTONDOWN) && Saw(WM_RBUTTONUP); }));

  auto del = Data(0, nullptr);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &del));
  EXPECT_TRUE(WaitUntil([&] { return FindIcon(DefaultRootWindow(x_)) == 0; }));
  DestroyIcon(blue);
  DestroyIcon(red);
}

// Another client destroys the icon's window (xdotool windowclose on the
// window of class "velmar"): the icon docks again in a window of its own,
// and its changes show there; none of them ends the program, whose window
// threads never ask the server about a window that may be gone.
TEST_F(TrayTest, AnIconWhoseWindowAnotherClientDestroysDocksAgainAndShowsItsChanges) {
  HICON blue = SolidIcon(0x0000FF), red = SolidIcon(0xFF0000);
  auto add = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP, blue);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &add));
  Window icon = Docked();
  ASSERT_NE(icon, 0u);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    XDestroyWindow(x_, icon);
    XSync(x_, False);
    // The blink of a new message: the icon changes again and again.
    for (int change = 0; change < 10; ++change) {
      auto d = Data(NIF_ICON, change % 2 ? blue : red);
      ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &d));
    }
    Window again = 0;
    ASSERT_TRUE(WaitUntil([&] { return (again = Docked()) != 0 && again != icon; }, 15000)) << "the icon is not back";
    EXPECT_TRUE(WaitUntil([&] { return MiddleColour(again) == 0x0000FF; })) << "the last picture shows";
    auto d = Data(NIF_ICON, red);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &d));
    EXPECT_TRUE(WaitUntil([&] { return MiddleColour(again) == 0xFF0000; })) << "a change shows in the new window";
    auto back = Data(NIF_ICON, blue);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &back));
    icon = again;
  }
  // Its clicks still reach the owner.
  Click(icon, 1);
  EXPECT_TRUE(WaitUntil([&] { return Saw(WM_LBUTTONDOWN) && Saw(WM_LBUTTONUP); }));
  ASSERT_EQ(velmar::notifyarea::Icons().size(), 1u);
  DestroyIcon(blue);
  DestroyIcon(red);
}

TEST_F(TrayTest, ATrayStartedAgainGetsTheIconItsOwnerAddsOnTaskbarCreated) {
  g_readdIcon = SolidIcon(0x00FF00);
  auto add = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP, g_readdIcon);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &add));
  Window first = Docked();
  ASSERT_NE(first, 0u);

  // The tray goes away: the icon is nowhere, neither in a tray nor stray on
  // the root window.
  StopTrayer();
  EXPECT_TRUE(WaitUntil([&] { return FindIcon(DefaultRootWindow(x_)) == 0; }));

  ASSERT_TRUE(StartTrayer());
  Window again = Docked();
  ASSERT_NE(again, 0u) << "the owner's icon is back in the new tray";
  EXPECT_TRUE(WaitUntil([&] { return MiddleColour(again) == 0x00FF00; }));
  ASSERT_EQ(velmar::notifyarea::Icons().size(), 1u);
  DestroyIcon(g_readdIcon);
}

}  // namespace
