// The window model on a real X server (a private Xvfb per test): clicks and
// keys sent through XTest arrive as the model's messages, the X window
// shows what the model renders, shaped windows let clicks through their
// cut-away corners, the clipboard is shared with another X client, and the
// window manager's close and the work area reach the model.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "tools/testsupport/TestSupport.h"
#include "platform/controls/clipboard.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/commdlg.h"
#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "platform/gdi/surface.h"
#include "platform/window/dialog_template.h"
#include "platform/window/mfc.h"
#include "platform/window/screen.h"
#include "platform/window/testing.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the others.
#include "tools/testsupport/XWindows.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using velmar::testing::PumpFor;
using velmar::testing::WaitUntil;

struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<std::pair<HWND, Seen>> g_seen;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_CLOSE:
    case WM_LBUTTONDOWN:
    case WM_MOVE:
    case WM_SIZE:
      g_seen.push_back({hwnd, Seen{msg, wParam, lParam}});
      break;
    case WM_NCHITTEST:
      // Windows marked draggable answer as a skinned window does.
      if (GetPropW(hwnd, u"drag") && DefWindowProcW(hwnd, msg, wParam, lParam) == HTCLIENT) return HTCAPTION;
      break;
    default: break;
  }
  if (msg == WM_CLOSE) return 0;  // recorded, kept open
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool Saw(HWND hwnd, UINT msg, WPARAM wParam = static_cast<WPARAM>(-1)) {
  for (auto& [h, s] : g_seen)
    if (h == hwnd && s.msg == msg && (wParam == static_cast<WPARAM>(-1) || s.wParam == wParam)) return true;
  return false;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<velmar::test::Xvfb>();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    // The screen library is loaded by name from the program folder.
    setenv("VELMAR_PROGRAM_DIR", velmar::test::BuildBinDir().c_str(), 1);
    x_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(x_, nullptr);
    BeforeStart();
    ASSERT_TRUE(velmar::screen::Start(server_->display().c_str()));
    ASSERT_TRUE(velmar::screen::Present());
    g_seen.clear();
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"ScreenTestWindow";
    RegisterClassW(&wc);
  }

  void TearDown() override {
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
    velmar::screen::Stop();
    if (x_) XCloseDisplay(x_);
    server_.reset();
  }

  virtual void BeforeStart() {}

  HWND Keep(HWND h) {
    windows_.push_back(h);
    return h;
  }

  HWND TopWindow(const RECT& r, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0) {
    return Keep(CreateWindowExW(exStyle, u"ScreenTestWindow", u"Screen test", style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, nullptr, nullptr));
  }

  HWND Dialog() {
    velmar::DialogTemplate t;
    t.title = u"On the screen";
    t.rect = RECT{100, 80, 420, 230};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.items = {{u"Static", u"Name:", IDC_STATIC, RECT{10, 14, 70, 30}, WS_CHILD | WS_VISIBLE},
               {u"Edit", u"", 1001, RECT{80, 10, 300, 34}, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP},
               {u"Button", u"OK", IDOK, RECT{140, 100, 220, 126}, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON},
               {u"Button", u"Cancel", IDCANCEL, RECT{230, 100, 310, 126}, WS_CHILD | WS_VISIBLE}};
    HWND dlg = Keep(velmar::CreateDialogWindow(t, nullptr, RecordingProc, false, nullptr));
    ShowWindow(dlg, SW_SHOW);
    return dlg;
  }

  // The X window that shows a top-level window, once it is on the screen.
  Window Shown(HWND hwnd) {
    Window found = 0;
    WaitUntil([&] { return (found = velmar::test::ShownXWindow(x_, velmar::HwndValue(hwnd))) != 0; }, 10000);
    return found;
  }

  void MovePointer(POINT p) {
    XTestFakeMotionEvent(x_, -1, p.x, p.y, CurrentTime);
    XFlush(x_);
  }

  void Click(POINT p) {
    MovePointer(p);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XFlush(x_);
  }

  // Gives spare keys characters the keyboard does not have, as a user's
  // layout would; done before the screen starts, which reads the layout.
  void MapSpareKeys(const std::vector<KeySym>& syms) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(x_, &min, &max);
    KeySym* map = XGetKeyboardMapping(x_, static_cast<KeyCode>(min), max - min + 1, &per);
    int k = max;
    for (KeySym sym : syms) {
      for (; k >= min; --k) {
        bool empty = true;
        for (int i = 0; i < per; ++i) empty = empty && map[(k - min) * per + i] == NoSymbol;
        if (empty) break;
      }
      ASSERT_GE(k, min);
      KeySym both[2] = {sym, sym};
      XChangeKeyboardMapping(x_, k, 2, both, 1);
      spare_[sym] = static_cast<KeyCode>(k--);
    }
    XFree(map);
    XSync(x_, False);
  }

  void Type(KeySym sym) {
    KeyCode code = spare_.count(sym) ? spare_[sym] : XKeysymToKeycode(x_, sym);
    ASSERT_NE(code, 0);
    XTestFakeKeyEvent(x_, code, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, False, CurrentTime);
    XFlush(x_);
  }

  POINT CentreOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  std::unique_ptr<velmar::test::Xvfb> server_;
  Display* x_ = nullptr;
  std::vector<HWND> windows_;
  std::map<KeySym, KeyCode> spare_;
};

TEST_F(ScreenTest, AClickOnADialogButtonReachesItsOwnerAsClicked) {
  HWND dlg = Dialog();
  ASSERT_TRUE(Shown(dlg));
  HWND ok = GetDlgItem(dlg, IDOK);
  Click(CentreOf(ok));
  EXPECT_TRUE(WaitUntil([&] { return Saw(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); }));
  EXPECT_FALSE(Saw(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)));
  // Pressing on the button and letting go outside it is no click.
  g_seen.clear();
  HWND cancel = GetDlgItem(dlg, IDCANCEL);
  MovePointer(CentreOf(cancel));
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  MovePointer(POINT{CentreOf(cancel).x, CentreOf(cancel).y + 60});
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  XFlush(x_);
  PumpFor(300);
  EXPECT_FALSE(Saw(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)));
}

// The wheel scrolls the list under the pointer while another control has
// the focus, and a control that tracks the pointer hears that it left when
// the pointer goes off the window to the desktop.
std::vector<std::pair<HWND, UINT>> g_tracked;
LRESULT TrackingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEMOVE) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&track);
    g_tracked.push_back({hwnd, msg});
  }
  if (msg == WM_MOUSELEAVE) g_tracked.push_back({hwnd, msg});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(ScreenTest, TheWheelScrollsTheListUnderThePointerAndLeavingTheWindowEndsAHover) {
  HWND top = TopWindow(RECT{60, 60, 460, 360});
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24, top, nullptr,
                              nullptr, nullptr);
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 50, 300, 150, top, nullptr,
                              nullptr, nullptr);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 200;
  column.pszText = const_cast<char16_t*>(u"Name");
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  for (int i = 0; i < 50; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<char16_t*>(u"row");
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = TrackingProc;
  wc.lpszClassName = u"TrackingChild";
  RegisterClassW(&wc);
  g_tracked.clear();
  HWND hover = CreateWindowExW(0, u"TrackingChild", u"", WS_CHILD | WS_VISIBLE, 330, 10, 60, 40, top, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(Shown(top));
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);

  MovePointer(CentreOf(list));
  PumpFor(100);
  XTestFakeButtonEvent(x_, 5, True, CurrentTime);
  XTestFakeButtonEvent(x_, 5, False, CurrentTime);
  XFlush(x_);
  EXPECT_TRUE(WaitUntil([&] { return SendMessageW(list, LVM_GETTOPINDEX, 0, 0) == 3; }, 5000));
  EXPECT_EQ(GetFocus(), edit);

  // Over the tracking child, then straight off the window (no motion over
  // any other window of ours follows).
  MovePointer(CentreOf(hover));
  ASSERT_TRUE(WaitUntil([&] { return !g_tracked.empty(); }, 5000));
  MovePointer(POINT{700, 700});
  EXPECT_TRUE(WaitUntil(
      [&] { return std::find(g_tracked.begin(), g_tracked.end(), std::make_pair(hover, UINT{WM_MOUSELEAVE})) != g_tracked.end(); },
      5000));
}

class KeyboardTest : public ScreenTest {
 protected:
  // CYRILLIC SMALL LETTER YA, EURO SIGN, and GOTHIC LETTER HWAIR (beyond U+FFFF).
  void BeforeStart() override { MapSpareKeys({0x100044F, 0x10020AC, 0x1010348}); }
};

TEST_F(KeyboardTest, TypedKeysReachTheFocusedEditAsText) {
  HWND dlg = Dialog();
  ASSERT_TRUE(Shown(dlg));
  HWND edit = GetDlgItem(dlg, 1001);
  Click(CentreOf(edit));
  ASSERT_TRUE(WaitUntil([&] { return GetFocus() == edit; }));
  for (KeySym k : {XK_a, XK_b, XK_1}) Type(k);
  for (KeySym k : {0x100044F, 0x10020AC, 0x1010348}) Type(static_cast<KeySym>(k));
  Type(XK_BackSpace);
  Type(XK_x);
  // The backspace takes the whole character, both halves of its pair.
  EXPECT_TRUE(WaitUntil([&] { return velmar::WindowTextOf(edit) == u"ab1я€x"; }))
      << velmar::Utf16ToUtf8(velmar::WindowTextOf(edit));
}

// A dialog stays above the window that owns it when the owner is raised, as
// it does in the model; with no window manager nothing else restacks it.
TEST_F(ScreenTest, AnIdleProgramsEventThreadSleepsAndWakesForThePointer) {
  auto rounds = reinterpret_cast<unsigned long long (*)()>(
      GetProcAddress(LoadLibraryA("VelmarScreen.dll"), "VelmarScreenEventRounds"));
  ASSERT_NE(rounds, nullptr);
  HWND top = TopWindow(RECT{60, 60, 260, 160});
  ASSERT_NE(Shown(top), 0u);
  // Mapping, exposing and focusing come in a burst; once it has passed,
  // a second without anything happening must not wake the event thread.
  unsigned long long settled = rounds();
  for (int i = 0; i < 50; ++i) {
    PumpFor(100);
    if (rounds() == settled) break;
    settled = rounds();
  }
  PumpFor(1000);
  EXPECT_EQ(rounds(), settled) << "the event thread woke with nothing to do";

  // Events still come at once: the pointer over the window is seen.
  MovePointer(CentreOf(top));
  EXPECT_TRUE(WaitUntil([&] { return rounds() > settled; }));
}

TEST_F(ScreenTest, AnOwnedWindowStaysAboveItsOwnerWhenTheOwnerIsRaised) {
  HWND owner = TopWindow(RECT{40, 40, 640, 440}, WS_POPUP | WS_CAPTION | WS_VISIBLE);
  HWND owned = Keep(CreateWindowExW(0, u"ScreenTestWindow", u"Owned", WS_POPUP | WS_CAPTION | WS_VISIBLE, 140, 140,
                                    300, 160, owner, nullptr, nullptr, nullptr));
  Window ownerX = Shown(owner), ownedX = Shown(owned);
  ASSERT_NE(ownerX, 0u);
  ASSERT_NE(ownedX, 0u);
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetActiveWindow(owner);
  auto ownedAbove = [&] {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    XSync(x_, False);
    XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n);
    int ownerAt = -1, ownedAt = -1;
    for (unsigned i = 0; i < n; ++i) {
      if (children[i] == ownerX) ownerAt = static_cast<int>(i);
      if (children[i] == ownedX) ownedAt = static_cast<int>(i);
    }
    if (children) XFree(children);
    return ownerAt >= 0 && ownedAt > ownerAt;  // bottom to top
  };
  // On a busy machine the restacking can lag well behind the request: wait
  // as long as the other waits do.
  EXPECT_TRUE(WaitUntil(ownedAbove));
}

// Pixels of the X window `id` that differ from `rendered`, once they agree
// or the wait ends.
int DifferingPixels(Display* x, Window id, HBITMAP rendered) {
  SIZE size = velmar::gdi::BitmapSize(rendered);
  int differing = -1;
  WaitUntil(
      [&] {
        XImage* img = XGetImage(x, id, 0, 0, static_cast<unsigned>(size.cx), static_cast<unsigned>(size.cy), AllPlanes,
                                ZPixmap);
        if (!img) return false;
        differing = 0;
        for (int y = 0; y < size.cy; ++y)
          for (int px = 0; px < size.cx; ++px) {
            unsigned long p = XGetPixel(img, px, y);
            COLORREF c = velmar::gdi::BitmapPixel(rendered, px, y);
            if (RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff) != c) ++differing;
          }
        XDestroyImage(img);
        return differing == 0;
      },
      5000);
  return differing;
}

TEST_F(ScreenTest, TheXWindowShowsThePixelsOfTheModelsRendering) {
  HWND dlg = Dialog();
  SetWindowTextW(GetDlgItem(dlg, 1001), u"Ünïcode text");
  Window id = Shown(dlg);
  ASSERT_TRUE(id);
  HBITMAP rendered = velmar::RenderWindow(dlg);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(DifferingPixels(x_, id, rendered), 0);
  DeleteObject(rendered);
}

// A skinned window paints its whole face, over where its controls lie.
LRESULT FaceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    RECT r{};
    GetClientRect(hwnd, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(ScreenTest, AWindowHiddenAndShownAgainComesBackWithItsControls) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = FaceProc;
  wc.lpszClassName = u"ScreenTestFace";
  RegisterClassW(&wc);
  HWND top = Keep(CreateWindowExW(0, u"ScreenTestFace", u"Pane", WS_POPUP | WS_VISIBLE, 120, 90, 320, 200, nullptr,
                                  nullptr, nullptr, nullptr));
  HWND panel = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 140, top, nullptr, nullptr,
                               nullptr);
  CreateWindowExW(0, u"Static", u"Not here yet.", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, panel, nullptr, nullptr,
                  nullptr);
  CreateWindowExW(0, u"Button", u"Back", WS_CHILD | WS_VISIBLE, 200, 160, 100, 28, top,
                  reinterpret_cast<HMENU>(static_cast<intptr_t>(IDCANCEL)), nullptr, nullptr);
  Window id = Shown(top);
  ASSERT_TRUE(id);
  HBITMAP rendered = velmar::RenderWindow(top);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(DifferingPixels(x_, id, rendered), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ShowWindow(top, SW_HIDE);
    WaitUntil([&] {
      XWindowAttributes a{};
      return !XGetWindowAttributes(x_, id, &a) || a.map_state != IsViewable;
    });
    ShowWindow(top, SW_SHOW);
    id = Shown(top);
    ASSERT_TRUE(id);
    EXPECT_EQ(DifferingPixels(x_, id, rendered), 0);
  }
  DeleteObject(rendered);
}

TEST_F(ScreenTest, AShapedWindowsCutAwayCornersPassClicksToTheWindowBelow) {
  HWND below = TopWindow(RECT{200, 200, 500, 500});
  ASSERT_TRUE(Shown(below));
  HWND shaped = TopWindow(RECT{250, 250, 450, 450});
  // A plus: the four 50-pixel corners are cut away.
  HRGN plus = CreateRectRgn(50, 0, 150, 200);
  HRGN bar = CreateRectRgn(0, 50, 200, 150);
  CombineRgn(plus, plus, bar, RGN_OR);
  DeleteObject(bar);
  SetWindowRgn(shaped, plus, TRUE);
  ASSERT_TRUE(Shown(shaped));
  PumpFor(200);
  Click(POINT{350, 350});  // its middle
  EXPECT_TRUE(WaitUntil([&] { return Saw(shaped, WM_LBUTTONDOWN); }));
  EXPECT_FALSE(Saw(below, WM_LBUTTONDOWN));
  g_seen.clear();
  Click(POINT{255, 255});  // a cut-away corner
  EXPECT_TRUE(WaitUntil([&] { return Saw(below, WM_LBUTTONDOWN); }));
  EXPECT_FALSE(Saw(shaped, WM_LBUTTONDOWN));
}

// Runs a command with the test's display; its standard output.
std::string RunWithDisplay(const std::string& display, const std::string& command) {
  std::string line = "export DISPLAY=" + display + "; " + command;
  FILE* p = popen(line.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST_F(ScreenTest, TextCopiedElsewhereIsPastedAndOursIsCopiedOut) {
  HWND dlg = Dialog();
  ASSERT_TRUE(Shown(dlg));
  HWND edit = GetDlgItem(dlg, 1001);
  // xclip keeps serving its text in the background until someone else copies.
  RunWithDisplay(server_->display(), "printf 'from xclip \\303\\274' | xclip -selection clipboard -i >/dev/null 2>&1");
  Atom clipboard = XInternAtom(x_, "CLIPBOARD", False);
  ASSERT_TRUE(WaitUntil([&] { return XGetSelectionOwner(x_, clipboard) != None; }));
  // xclip takes the selection before its background copy starts serving it:
  // on a busy machine that copy may not run for seconds. Another client's
  // read shows it serves, so what follows tests our paste, not xclip's start.
  ASSERT_TRUE(WaitUntil(
      [&] {
        return RunWithDisplay(server_->display(), "timeout 5 xclip -selection clipboard -o") == "from xclip \xC3\xBC";
      },
      30000));
  SendMessageW(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(velmar::WindowTextOf(edit), u"from xclip ü");

  SetWindowTextW(edit, u"to xclip ж");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_COPY, 0, 0);
  // xclip asks while this thread waits: the screen answers on its own thread.
  EXPECT_EQ(RunWithDisplay(server_->display(), "timeout 5 xclip -selection clipboard -o"), "to xclip ж");
}

TEST_F(ScreenTest, TheWindowManagersCloseGivesWmClose) {
  HWND top = TopWindow(RECT{100, 100, 300, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Window id = Shown(top);
  ASSERT_TRUE(id);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x_, id, False, NoEventMask, &e);
  XFlush(x_);
  EXPECT_TRUE(WaitUntil([&] { return Saw(top, WM_CLOSE); }));
}

// A framework window that records how it ends.
class EndingWindow : public CWnd {
 public:
  std::vector<UINT> ends;  // WM_DESTROY, WM_NCDESTROY as they came
  bool letGo = false;      // PostNcDestroy ran: the object holds no window

 protected:
  void OnDestroy() {
    ends.push_back(WM_DESTROY);
    CWnd::OnDestroy();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCDESTROY) ends.push_back(WM_NCDESTROY);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void PostNcDestroy() override { letGo = m_hWnd == nullptr; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(EndingWindow, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

// Another X client destroys a shown top-level window (as `xdotool
// windowclose` does): the window ends as DestroyWindow ends it, on its own
// thread (WM_DESTROY, then WM_NCDESTROY, its object let go), and is gone for
// the program and for every other; the window beside it stays on screen.
TEST_F(ScreenTest, AWindowAnotherClientDestroysEndsAsDestroyWindowEndsIt) {
  EndingWindow doomed;
  ASSERT_TRUE(doomed.CreateEx(0, u"ScreenTestWindow", u"Destroyed from outside", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                              100, 200, 150, nullptr, nullptr));
  const HWND hwnd = doomed.m_hWnd;
  const HWND beside = TopWindow(RECT{400, 100, 600, 250}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  const Window id = Shown(hwnd);
  ASSERT_TRUE(id);
  ASSERT_TRUE(Shown(beside));
  ASSERT_EQ(FindWindowW(nullptr, u"Destroyed from outside"), hwnd);

  XDestroyWindow(x_, id);
  XFlush(x_);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(hwnd); }));
  EXPECT_EQ(doomed.ends, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_TRUE(doomed.letGo);
  EXPECT_EQ(doomed.m_hWnd, nullptr);
  EXPECT_EQ(FindWindowW(nullptr, u"Destroyed from outside"), nullptr);
  EXPECT_TRUE(IsWindowVisible(beside));
  EXPECT_TRUE(Shown(beside));
}

// Another client may destroy one of our X windows at any moment, also after
// the window's thread last heard of it: what that thread then asks about
// the window (the pointer grabbed for a capture or a move, where the
// pointer is) never ends the program, and the window ends as before.
TEST_F(ScreenTest, WhatAWindowsThreadAsksRightAfterAnotherClientDestroyedItsWindowEndsNothing) {
  // Held down, so a caption press starts a move of the window's own (no
  // window manager here), which grabs the pointer.
  MovePointer(POINT{900, 700});
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  XSync(x_, False);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const HWND top = TopWindow(RECT{100, 100, 300, 250});
    SetPropW(top, u"drag", reinterpret_cast<HANDLE>(1));
    const Window id = Shown(top);
    ASSERT_TRUE(id);
    XDestroyWindow(x_, id);
    XSync(x_, False);
    SetCapture(top);
    ReleaseCapture();
    SendMessageW(top, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(150, 150));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(top); }));
  }
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  XSync(x_, False);
  // The program goes on: a window shows and takes a click.
  const HWND after = TopWindow(RECT{100, 100, 300, 250});
  ASSERT_TRUE(Shown(after));
  g_seen.clear();
  Click(CentreOf(after));
  EXPECT_TRUE(WaitUntil([&] { return Saw(after, WM_LBUTTONDOWN); }));
}

// Ends a box left waiting: the traffic a destroyed box must not need.
HWND g_waitingBox = nullptr;
bool g_watchdogFired = false;
void EndWaitingBox(HWND, UINT, UINT_PTR, DWORD) {
  g_watchdogFired = true;
  EndDialog(g_waitingBox, IDABORT);
}

// Another X client destroys a modal box: with nothing else coming, its loop
// returns at once as the box's Cancel returns it, and its owner is enabled,
// active and takes the pointer and the keys again. A question that has no
// Cancel keeps its loop and comes back on the screen, to be answered there.
TEST_F(ScreenTest, AModalBoxAnotherClientDestroysEndsAsItsCancel) {
  const struct {
    UINT type;
    int answer;
  } rows[] = {{MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDYES}};
  const HWND owner = TopWindow(RECT{100, 100, 600, 450}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  const Window ownerId = Shown(owner);
  ASSERT_TRUE(ownerId);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    g_watchdogFired = false;
    bool cameBack = false;
    UINT_PTR watchdog = 0;
    std::chrono::steady_clock::time_point destroyed;
    velmar::testing::AnswerNext({velmar::testing::ModalKind::MessageBox, 0, u"Discard", IDOK, {}, [&](HWND box) {
                                   g_waitingBox = box;
                                   const Window id = Shown(box);
                                   if (!id) return;
                                   watchdog = SetTimer(nullptr, 0, 10000, &EndWaitingBox);
                                   XDestroyWindow(x_, id);
                                   XSync(x_, False);
                                   destroyed = std::chrono::steady_clock::now();
                                   if (row.type != MB_YESNO) return;
                                   const Window again = Shown(box);
                                   cameBack = again && again != id && IsWindowVisible(box) && !IsWindowEnabled(owner);
                                   Click(CentreOf(GetDlgItem(box, IDYES)));
                                 }});
    const int answer = MessageBoxW(owner, u"Discard the changes?", u"Question", row.type);
    const auto took = std::chrono::steady_clock::now() - destroyed;
    KillTimer(nullptr, watchdog);
    EXPECT_EQ(answer, row.answer);
    EXPECT_FALSE(g_watchdogFired) << "the box waited for other traffic";
    if (row.type == MB_YESNO) {
      EXPECT_TRUE(cameBack);
    } else {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
      RecordProperty("EndedAfterMs", static_cast<int>(ms));
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    Window focus = 0;
    int revert = 0;
    EXPECT_TRUE(WaitUntil([&] {
      XGetInputFocus(x_, &focus, &revert);
      return focus == ownerId;
    }));
    g_seen.clear();
    Click(CentreOf(owner));
    EXPECT_TRUE(WaitUntil([&] { return Saw(owner, WM_LBUTTONDOWN); }));
    PumpFor(100);
  }
}

TEST_F(ScreenTest, DraggingABodyThatAnswersAsCaptionMovesTheWindow) {
  HWND top = TopWindow(RECT{100, 100, 300, 250});
  SetPropW(top, u"drag", reinterpret_cast<HANDLE>(1));
  ASSERT_TRUE(Shown(top));
  MovePointer(POINT{150, 150});
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  XFlush(x_);
  // The move begins only once the model has heard of the press, which on a
  // busy machine takes a while: nudge the pointer until the window follows.
  RECT r{};
  int nudge = 0;
  ASSERT_TRUE(WaitUntil([&] {
    MovePointer(POINT{200 + (nudge++ % 2), 180});
    GetWindowRect(top, &r);
    return r.left != 100 || r.top != 100;
  })) << "the window never followed the pointer";
  MovePointer(POINT{250, 210});
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  XFlush(x_);
  EXPECT_TRUE(WaitUntil(
      [&] {
        GetWindowRect(top, &r);
        return r.left == 200 && r.top == 160;
      }))
      << r.left << "," << r.top;
  EXPECT_TRUE(Saw(top, WM_MOVE));
  EXPECT_FALSE(Saw(top, WM_LBUTTONDOWN));
}

// Another client (a window manager, or the screen's own move on a busy
// machine) moves a window twice before its thread hears of the first move:
// the window ends where it was moved last, in the model and on the screen,
// and no place the screen reported is sent back to it (a stale one sent
// back moved a dragged window back under load, at times for good).
TEST_F(ScreenTest, AWindowMovedTwiceBeforeItsThreadHearsEndsWhereItWasMovedLast) {
  HWND top = TopWindow(RECT{100, 100, 300, 250});
  Window id = Shown(top);
  ASSERT_TRUE(id);
  PumpFor(200);
  // Every change of the window's place, as the server makes it.
  XSelectInput(x_, id, StructureNotifyMask);
  XSync(x_, False);
  // Each move is followed by a change of the work area, which the event
  // thread takes in on its own, after the move: once the work area shows
  // it, the event thread has heard of the move, and this thread not yet.
  auto moveAndWait = [&](int x, int y, long right) {
    XMoveWindow(x_, id, x, y);
    long area[4] = {0, 0, right, 700};
    XChangeProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
    XSync(x_, False);
    RECT work{};
    for (int i = 0; i < 1000 && !(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && work.right == right); ++i)
      usleep(10000);
    return work.right == right;
  };
  ASSERT_TRUE(moveAndWait(150, 130, 1000)) << "the screen never took the first work area in";
  ASSERT_TRUE(moveAndWait(200, 160, 1001)) << "the screen never took the second work area in";
  RECT r{};
  EXPECT_TRUE(WaitUntil([&] {
    GetWindowRect(top, &r);
    return r.left == 200 && r.top == 160;
  })) << r.left << "," << r.top;
  // Settled: nothing moves it back.
  PumpFor(500);
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 160);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(x_, id, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 160);
  std::vector<std::pair<int, int>> places;
  XEvent ev;
  while (XCheckTypedWindowEvent(x_, id, ConfigureNotify, &ev)) places.emplace_back(ev.xconfigure.x, ev.xconfigure.y);
  EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{150, 130}, {200, 160}}));
}

// Runs a modal loop (a menu's, a dialog's) on this thread while `drive`
// works the screen from a second one. A click or key the loop never gets
// fails the test instead of hanging it: once `drive` is done, the loop has
// 20 s to end; past that the test fails naming what was awaited, and `end`
// ends the loop through the model, again until it has.
template <typename ModalLoop>
auto DriveModal(const std::string& awaited, const std::function<void()>& drive, const std::function<void()>& end,
                ModalLoop loop) {
  std::atomic<bool> returned{false};
  std::thread driver([&] {
    drive();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool late = false;
    while (!returned) {
      if (!late && std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "still waiting 20 s for " << awaited;
        late = true;
      }
      if (late) end();
      usleep(late ? 100000 : 10000);
    }
  });
  auto result = loop();
  returned = true;
  driver.join();
  return result;
}

HWND WaitForClass(const char16_t* cls) {
  HWND found = nullptr;
  for (int i = 0; i < 1000 && !(found = FindWindowW(cls, nullptr)); ++i) usleep(10000);
  return found;
}

// Escape as the menu's loop takes it from its queue: ends an open menu
// whatever became of the screen's keys.
void EndMenu() {
  if (HWND m = FindWindowW(u"#32768", nullptr)) PostMessageW(m, WM_KEYDOWN, VK_ESCAPE, 0);
}

// Once true, the menu `m` holds the mouse on the screen too: the model gave
// it the capture, and its thread has taken a message since, so the pointer
// grab the screen asked for on that thread (answered before the thread goes
// on) is in place. A click away from the menu sent before then reaches no
// window of ours.
bool HoldsTheMouse(HWND m) {
  for (int i = 0; i < 1000 && GetCapture() != m; ++i) usleep(10000);
  DWORD_PTR answer = 0;
  return GetCapture() == m && SendMessageTimeoutW(m, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
}

TEST_F(ScreenTest, APopupMenuIsChosenWithTheMouseOrTheKeys) {
  HWND owner = TopWindow(RECT{100, 100, 400, 300});
  ASSERT_TRUE(Shown(owner));
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 11, u"&First");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 12, u"Greyed");
  AppendMenuW(menu, MF_STRING, 13, u"&Third\tCtrl+T");
  auto track = [&] { return TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr); };
  auto shownMenu = [&] {
    HWND m = WaitForClass(u"#32768");
    return m && Shown(m) ? m : nullptr;
  };
  // Rows of 22 pixels, separators of 9, below a 3-pixel margin: the fourth
  // entry's middle is 67 pixels down.
  auto clickFourth = [&] {
    HWND m = shownMenu();
    ASSERT_TRUE(m);
    RECT r{};
    GetWindowRect(m, &r);
    Click(POINT{r.left + 40, r.top + 67});
  };
  EXPECT_EQ(DriveModal("the menu to take a click on its fourth entry", clickFourth, EndMenu, track), 13);
  // The greyed entry is passed over by Return.
  auto keys = [&] {
    ASSERT_TRUE(shownMenu());
    for (KeySym k : {XK_Down, XK_Down, XK_Return, XK_Down, XK_Return}) Type(k);
  };
  EXPECT_EQ(DriveModal("the menu to take Down, Down, Return, Down, Return", keys, EndMenu, track), 13);
  // A click elsewhere dismisses it.
  auto clickAway = [&] {
    HWND m = shownMenu();
    ASSERT_TRUE(m);
    ASSERT_TRUE(HoldsTheMouse(m)) << "the menu never took the mouse";
    Click(POINT{600, 600});
  };
  EXPECT_EQ(DriveModal("the menu to go at a click away from it", clickAway, EndMenu, track), 0);
  EXPECT_FALSE(FindWindowW(u"#32768", nullptr));
  DestroyMenu(menu);
}

// Each entry's text shows whole: as many text pixels in the menu's row as
// the same text drawn unbounded in the menu's font.
TEST_F(ScreenTest, APopupMenuIsWideEnoughForItsLongestText) {
  HWND owner = TopWindow(RECT{100, 100, 400, 300});
  ASSERT_TRUE(Shown(owner));
  const std::u16string texts[] = {u"Reply by SMS", u"Reply by MMS"};
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 21, texts[0].c_str());
  AppendMenuW(menu, MF_STRING, 22, texts[1].c_str());
  auto dark = [](unsigned long rgb) { return ((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff) < 384; };

  // The texts drawn alone, black on white, in the menu's font.
  int expected[2] = {};
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP pic = CreateBitmap(400, 22, 1, 32, nullptr);
  HGDIOBJ oldPic = SelectObject(dc, pic);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (int i = 0; i < 2; ++i) {
    RECT all{0, 0, 400, 22};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawTextW(dc, texts[i].c_str(), static_cast<int>(texts[i].size()), &all, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 400; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        expected[i] += dark((static_cast<unsigned long>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c));
      }
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPic);
  DeleteObject(pic);
  DeleteDC(dc);
  ASSERT_GT(expected[1], 20);

  int shown[2] = {};
  auto drive = [&] {
    HWND m = WaitForClass(u"#32768");
    Window id = m ? Shown(m) : 0;
    ASSERT_NE(id, 0u);
    RECT r{};
    GetWindowRect(m, &r);
    // Rows of 22 pixels below a 3-pixel margin, once the menu is drawn.
    WaitUntil(
        [&] {
          XImage* img = XGetImage(x_, id, 0, 0, static_cast<unsigned>(r.right - r.left),
                                  static_cast<unsigned>(r.bottom - r.top), AllPlanes, ZPixmap);
          if (!img) return false;
          for (int i = 0; i < 2; ++i) {
            shown[i] = 0;
            for (int y = 3 + 22 * i; y < 3 + 22 * (i + 1); ++y)
              for (int x = 2; x < r.right - r.left - 2; ++x) shown[i] += dark(XGetPixel(img, x, y));
          }
          XDestroyImage(img);
          return shown[0] > 0 && shown[1] > 0;
        },
        5000);
    Type(XK_Escape);
  };
  EXPECT_EQ(DriveModal("the menu to go at Escape", drive, EndMenu,
                       [&] { return TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr); }),
            0);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(shown[i], expected[i], 2) << velmar::Utf16ToUtf8(texts[i]);
  DestroyMenu(menu);
}

TEST_F(ScreenTest, AComboBoxsListDropsOverTheDialogAndTakesAClick) {
  velmar::DialogTemplate t;
  t.title = u"Combo on the screen";
  t.rect = RECT{100, 80, 420, 150};
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.items = {{u"ComboBox", u"", 1002, RECT{20, 10, 220, 34}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST}};
  HWND dlg = Keep(velmar::CreateDialogWindow(t, nullptr, RecordingProc, false, nullptr));
  ShowWindow(dlg, SW_SHOW);
  HWND combo = GetDlgItem(dlg, 1002);
  for (const char16_t* item : {u"Alpha", u"Beta", u"Gamma", u"Delta", u"Epsilon", u"Zeta"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  ASSERT_TRUE(Shown(dlg));
  RECT c{};
  GetWindowRect(combo, &c);
  POINT button{c.right - 8, (c.top + c.bottom) / 2};

  Click(button);
  HWND list = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (list = FindWindowW(u"ComboLBox", nullptr)) != nullptr; }));
  Window id = Shown(list);
  ASSERT_TRUE(id);
  HBITMAP rendered = velmar::RenderWindow(list);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(DifferingPixels(x_, id, rendered), 0);
  DeleteObject(rendered);
  // It lies over the dialog's lower edge and beyond, on top: the screen
  // shows the chosen row's highlight below the dialog.
  RECT r{};
  GetWindowRect(list, &r);
  RECT d{};
  GetWindowRect(dlg, &d);
  ASSERT_GT(r.bottom, d.bottom);
  XImage* shot = XGetImage(x_, DefaultRootWindow(x_), r.left, r.top, static_cast<unsigned>(r.right - r.left),
                           static_cast<unsigned>(r.bottom - r.top), AllPlanes, ZPixmap);
  ASSERT_TRUE(shot);
  unsigned long p = XGetPixel(shot, r.right - r.left - 4, 1 + 8);
  XDestroyImage(shot);
  EXPECT_EQ(RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff), GetSysColor(COLOR_HIGHLIGHT));

  // A click on the last row picks it; the list goes from the screen.
  Click(POINT{r.left + 20, r.top + 1 + 5 * 16 + 8});
  EXPECT_TRUE(WaitUntil([&] { return SendMessageW(combo, CB_GETCURSEL, 0, 0) == 5 && !IsWindow(list); }));
  EXPECT_TRUE(Saw(dlg, WM_COMMAND, MAKEWPARAM(1002, CBN_SELENDOK)));
  XSync(x_, False);
  XWindowAttributes a{};
  EXPECT_FALSE(XGetWindowAttributes(x_, id, &a) && a.map_state == IsViewable);

  // Opened again, a click away from it closes it and keeps the choice.
  g_seen.clear();
  Click(button);
  ASSERT_TRUE(WaitUntil([&] { return (list = FindWindowW(u"ComboLBox", nullptr)) != nullptr; }));
  ASSERT_TRUE(Shown(list));
  Click(POINT{700, 600});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(list); }));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 5);
  EXPECT_TRUE(Saw(dlg, WM_COMMAND, MAKEWPARAM(1002, CBN_SELENDCANCEL)));
}

TEST_F(ScreenTest, TheOpenPickerListsTheFolderAndTakesTheTypedName) {
  char tmpl[] = "/tmp/velmar-picker-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  std::string folder = tmpl;
  for (const char* name : {"/a.vcf", "/b.txt"}) fclose(fopen((folder + name).c_str(), "w"));
  mkdir((folder + "/sub").c_str(), 0700);
  HWND owner = TopWindow(RECT{50, 50, 300, 200});
  ASSERT_TRUE(Shown(owner));
  std::vector<std::u16string> listed;
  std::u16string typed;
  WCHAR file[MAX_PATH] = {0};
  std::u16string dir = velmar::Utf8ToUtf16(folder);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = u"Cards (*.vcf)\0*.vcf\0All files\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST;
  auto drive = [&] {
    HWND dlg = nullptr;
    for (int i = 0; i < 1000 && !(dlg = FindWindowW(nullptr, u"Open")); ++i) usleep(10000);
    ASSERT_TRUE(dlg && Shown(dlg));
    HWND list = GetDlgItem(dlg, 101);
    int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      WCHAR text[64] = {0};
      LVITEMW item{};
      item.pszText = text;
      item.cchTextMax = 64;
      SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      listed.push_back(text);
    }
    // Clicks past the end of the folder's path, types the name, Enter.
    HWND edit = GetDlgItem(dlg, 100);
    RECT r{};
    GetWindowRect(edit, &r);
    // The click has put the caret at the end (nothing selected) before a
    // key is typed.
    const auto atEnd = [edit] {
      DWORD start = 0, end = 0;
      SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      return start == end && end == static_cast<DWORD>(velmar::WindowTextOf(edit).size());
    };
    Click(POINT{r.right - 5, (r.top + r.bottom) / 2});
    for (int i = 0; i < 500 && !atEnd(); ++i) usleep(10000);
    for (KeySym k : {XK_a, XK_period, XK_v, XK_c, XK_f}) Type(k);
    for (int i = 0; i < 100 && !velmar::WindowTextOf(edit).ends_with(u'f'); ++i) usleep(20000);
    typed = velmar::WindowTextOf(edit);
    Type(XK_Return);
    // The form goes, once it has taken the Return (however busy the
    // machine); a complaint would wait for the user: Escape answers it, and
    // the form.
    for (int i = 0; i < 2000 && FindWindowW(nullptr, u"Open"); ++i) usleep(10000);
    if (FindWindowW(nullptr, u"Open")) {
      Type(XK_Escape);
      usleep(300000);
      Type(XK_Escape);
    }
  };
  // Cancel on every window over the owner: the form and a complaint of it.
  auto cancel = [owner] {
    EnumWindows(
        [](HWND h, LPARAM owner) -> BOOL {
          for (HWND o = GetWindow(h, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
            if (o == reinterpret_cast<HWND>(owner)) PostMessageW(h, WM_COMMAND, IDCANCEL, 0);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(owner));
  };
  BOOL ok = DriveModal("the form to take a.vcf and Return", drive, cancel, [&] { return GetOpenFileNameW(&ofn); });
  EXPECT_TRUE(ok) << velmar::Utf16ToUtf8(typed);
  EXPECT_EQ(std::u16string(file), dir + u"/a.vcf");
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"..", u"sub/", u"a.vcf"}));
  std::filesystem::remove_all(folder);
}

class WorkAreaTest : public ScreenTest {
 protected:
  // A window manager with a 30-pixel panel at the top says so on the root.
  void BeforeStart() override {
    long area[4] = {0, 30, 1024, 738};
    XChangeProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
    XSync(x_, False);
  }
};

TEST_F(WorkAreaTest, TheScreenAndWorkAreaComeFromTheServer) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.top, 30);
  EXPECT_EQ(work.bottom, 768);
  // A panel that moves is followed.
  long area[4] = {40, 0, 984, 768};
  XChangeProperty(x_, DefaultRootWindow(x_), XInternAtom(x_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
  XFlush(x_);
  EXPECT_TRUE(WaitUntil(
      [&] {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return work.left == 40 && work.right == 1024;
      },
      5000));
  velmar::screen::Stop();
  // Headless again: the fixed screen.
  EXPECT_FALSE(velmar::screen::Present());
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

// Xlib writes to its socket as to any other: once the server has dropped
// the connection, that write must come back as an error Xlib reports as the
// lost display, not end the program by SIGPIPE before it can say why. The
// programs it starts keep the default, as a shell pipeline expects.
TEST_F(ScreenTest, AWriteToADroppedPeerFailsInsteadOfEndingTheProgram) {
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
  if (now.sa_handler == SIG_IGN) GTEST_SKIP() << "this test program was started with SIGPIPE ignored";
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  close(pair[1]);
  errno = 0;
  EXPECT_EQ(write(pair[0], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(pair[0]);
  const int shell = system("kill -PIPE $$; exit 0");
  EXPECT_TRUE(WIFSIGNALED(shell) && WTERMSIG(shell) == SIGPIPE) << "status " << shell;
}

TEST(ScreenHeadless, WithoutADisplayThereIsNoScreen) {
  unsetenv("DISPLAY");
  EXPECT_FALSE(velmar::screen::Start());
  EXPECT_FALSE(velmar::screen::Present());
}

}  // namespace

// The X window of a top-level window wherever it sits (a window manager
// reparents it into its frame), and its map state.
Window ClientOf(Display* x, Window under, HWND hwnd) {
  return velmar::test::XWindowOf(x, velmar::HwndValue(hwnd), false, under);
}

bool Viewable(Display* x, Window id) {
  XWindowAttributes a{};
  return id && XGetWindowAttributes(x, id, &a) && a.map_state == IsViewable;
}

TEST_F(ScreenTest, WithoutAWindowManagerAMinimisedWindowLeavesTheScreenUntilRestored) {
  HWND top = TopWindow(RECT{100, 100, 300, 250}, WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX);
  Window id = Shown(top);
  ASSERT_TRUE(id);
  ShowWindow(top, SW_SHOWMINIMIZED);
  EXPECT_TRUE(WaitUntil([&] { return !Viewable(x_, id); }, 5000));
  ShowWindow(top, SW_RESTORE);
  EXPECT_TRUE(WaitUntil([&] { return Viewable(x_, id); }, 5000));
}

class WindowManagerTest : public ScreenTest {
 protected:
  void BeforeStart() override {
    wm_ = fork();
    if (wm_ == 0) {
      setenv("DISPLAY", server_->display().c_str(), 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The manager's marks on the root window come early in openbox's start,
    // and a window mapped before the start ends may never be managed: the
    // manager is up once it has framed a window of ours.
    Window probe = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(x_, probe);
    XFlush(x_);
    wmUp_ = WaitUntil(
        [&] {
          Window root = 0, parent = 0, *children = nullptr;
          unsigned n = 0;
          if (!XQueryTree(x_, probe, &root, &parent, &children, &n)) return false;
          if (children) XFree(children);
          return parent != root;
        },
        15000);
    XDestroyWindow(x_, probe);
    XFlush(x_);
  }
  void TearDown() override {
    ScreenTest::TearDown();
    if (wm_ > 0) {
      kill(wm_, SIGTERM);
      int status = 0;
      waitpid(wm_, &status, 0);
    }
  }

  long WmState(Window id) {
    Atom wmState = XInternAtom(x_, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(x_, id, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) == Success &&
        data) {
      if (count >= 1) state = reinterpret_cast<long*>(data)[0];
      XFree(data);
    }
    return state;
  }

  pid_t wm_ = -1;
  bool wmUp_ = false;
};

// The window's own minimise and restore reach the window manager, and a
// window the manager minimised is known as minimised and comes back when the
// program shows it (the tray icon's click).
TEST_F(WindowManagerTest, MinimiseAndRestoreGoBothWaysBetweenTheWindowAndTheWindowManager) {
  ASSERT_TRUE(wmUp_) << "openbox did not start";
  HWND top = TopWindow(RECT{100, 100, 300, 250}, WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX);
  Window id = 0;
  ASSERT_TRUE(WaitUntil([&] { return (id = ClientOf(x_, DefaultRootWindow(x_), top)) && Viewable(x_, id); }));

  ShowWindow(top, SW_SHOWMINIMIZED);
  EXPECT_TRUE(WaitUntil([&] { return WmState(id) == IconicState && !Viewable(x_, id); }, 5000));
  ShowWindow(top, SW_SHOWNORMAL);
  EXPECT_TRUE(WaitUntil([&] { return WmState(id) == NormalState && Viewable(x_, id); }, 5000));

  // As the window manager's own minimise button asks.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(x_, "WM_CHANGE_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = IconicState;
  XSendEvent(x_, DefaultRootWindow(x_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(x_);
  // The window manager marks the window minimised before it takes it off the
  // screen: restore only once both are done, as a user's click would come.
  EXPECT_TRUE(WaitUntil([&] { return IsIconic(top) != FALSE && WmState(id) == IconicState && !Viewable(x_, id); }, 5000));
  ShowWindow(top, SW_SHOWNORMAL);
  EXPECT_TRUE(WaitUntil([&] { return Viewable(x_, id); }, 5000));
  EXPECT_FALSE(IsIconic(top));
  // A dialog opened afterwards leaves its owner as it is.
  HWND dlg = Dialog();
  ASSERT_TRUE(WaitUntil([&] { return Viewable(x_, ClientOf(x_, DefaultRootWindow(x_), dlg)); }));
  PumpFor(200);
  EXPECT_TRUE(Viewable(x_, id));
  EXPECT_FALSE(IsIconic(top));
}
