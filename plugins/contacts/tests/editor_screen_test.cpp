// The contact editor on a real X server (a private Xvfb): its panel
// container scrolled by dragging the thumb and turning the wheel, a row
// added with the pointer and the keyboard taking the focus in view, and the
// address book's folder dialog making a new folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/controls/commdlg.h"
#include "platform/controls/paint.h"
#include "platform/core/utf.h"
#include "platform/window/screen.h"
#include "platform/window/testing.h"
#include "plugins/contacts/ContactEditor.h"
#include "plugins/contacts/ContactsIds.h"
#include "plugins/contacts/ContactsPaneDlg.h"
#include "plugins/contacts/EditorModel.h"
#include "plugins/contacts/PanelContainer.h"
#include "plugins/contacts/tests/ContactsFixture.h"
#include "plugins/contacts/tests/FakeDevice.h"

// Last: Xlib's macros would clash with the others.
#include "tools/testsupport/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace contacts;
using namespace contacts::editor;
using namespace contacts::test;
namespace vt = velmar::testing;

namespace {

// Whether the X server shows `hwnd`'s top-level window (mapped and viewable).
bool ShownOnX(Display* x, HWND hwnd) { return velmar::test::ShownXWindow(x, velmar::HwndValue(hwnd)) != 0; }

class EditorOnScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<velmar::test::Xvfb>();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    x_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(x_, nullptr);
    {
      // The screen library is loaded by name from the build's folder.
      velmar::test::BuildProgramFolder build;
      ASSERT_TRUE(velmar::screen::Start(server_->display().c_str()));
    }
    window_ = std::make_unique<CContactsPaneDlg>();
    ASSERT_TRUE(window_->CreateHidden());
  }
  void TearDown() override {
    if (editor_ && IsWindow(editor_->GetSafeHwnd())) editor_->DestroyWindow();
    editor_.reset();
    if (window_) window_->ReleaseTreeData();
    window_.reset();
    velmar::screen::Stop();
    if (x_) XCloseDisplay(x_);
    server_.reset();
  }
  CUIPBMyNew& Open() {
    editor_ = std::make_unique<CUIPBMyNew>(window_.get());
    editor_->SetContext(nullptr, false);
    EXPECT_TRUE(editor_->Create(kTemplateEditor, window_.get()));
    editor_->ShowWindow(SW_SHOWNORMAL);
    EXPECT_TRUE(vt::WaitUntil([&] { return ShownOnX(x_, editor_->GetSafeHwnd()); }, 10000));
    return *editor_;
  }
  // A point of `w`'s client area on the screen.
  static POINT OnScreen(CWnd& w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w.GetSafeHwnd(), &p);
    return p;
  }
  void MoveTo(POINT p) {
    XTestFakeMotionEvent(x_, -1, p.x, p.y, CurrentTime);
    XFlush(x_);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(x_, button, down ? True : False, CurrentTime);
    XFlush(x_);
  }
  void Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(x_, sym);
    XTestFakeKeyEvent(x_, code, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, False, CurrentTime);
    XFlush(x_);
  }

  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<velmar::test::Xvfb> server_;
  Display* x_ = nullptr;
  std::unique_ptr<CContactsPaneDlg> window_;
  std::unique_ptr<CUIPBMyNew> editor_;
};

}  // namespace

TEST_F(EditorOnScreenTest, ThePanelsScrollByThumbAndWheelAndANewRowTakesTheFocusInView) {
  CUIPBMyNew& e = Open();
  CUIPBallPanel& all = e.Panels();
  ASSERT_GT(all.ScrollLast(), 8);
  CRect client;
  all.GetClientRect(&client);
  constexpr int kBar = 14;
  const Thumb thumb = ThumbOf(client.Height(), kBar, 0, all.ScrollLast());

  // The thumb taken in its middle and dragged down 60 pixels: the content
  // follows while the button is held, and stays where it is let go.
  const int grabY = thumb.top + thumb.size / 2;
  MoveTo(OnScreen(all, client.right - kBar / 2, grabY));
  Button(1, true);
  MoveTo(OnScreen(all, client.right - kBar / 2, grabY + 30));
  const int halfWay = PositionOfThumbTop(thumb, thumb.top + 30, all.ScrollLast());
  EXPECT_TRUE(vt::WaitUntil([&] { return all.ScrollPosition() == halfWay; }, 5000)) << all.ScrollPosition();
  MoveTo(OnScreen(all, client.right - kBar / 2, grabY + 60));
  Button(1, false);
  const int dropped = PositionOfThumbTop(thumb, thumb.top + 60, all.ScrollLast());
  ASSERT_GT(dropped, halfWay);
  EXPECT_TRUE(vt::WaitUntil([&] { return all.ScrollPosition() == dropped; }, 5000)) << all.ScrollPosition();
  EXPECT_EQ(all.PlaceOf(0).top, -kScrollUnit * dropped);
  // The pointer moved on without the button: the content stays.
  MoveTo(OnScreen(all, client.right - kBar / 2, grabY + 90));
  vt::PumpFor(200);
  EXPECT_EQ(all.ScrollPosition(), dropped);

  // The wheel turned over a panel's caption, not over the bar: a notch
  // towards the user moves four units down, one away back up.
  const POINT overPanels = OnScreen(all, client.Width() / 3, client.Height() / 2);
  MoveTo(overPanels);
  Button(5, true);
  Button(5, false);
  EXPECT_TRUE(vt::WaitUntil([&] { return all.ScrollPosition() == std::min(dropped + kWheelUnits, all.ScrollLast()); },
                            5000))
      << all.ScrollPosition();
  Button(4, true);
  Button(4, false);
  EXPECT_TRUE(vt::WaitUntil([&] { return all.ScrollPosition() == dropped; }, 5000)) << all.ScrollPosition();
  // Down to the end, where the wheel stops.
  for (int i = 0; i < 40; ++i) {
    Button(5, true);
    Button(5, false);
  }
  EXPECT_TRUE(vt::WaitUntil([&] { return all.ScrollPosition() == all.ScrollLast(); }, 5000)) << all.ScrollPosition();

  // The more-information panel's add button pressed, its first kind chosen
  // with the keys: the new row has the focus and lies inside the container.
  CUIPBChildMoreinfoPanel& more = all.m_moreInfo;
  const size_t rowsBefore = more.Rows().size();
  CRect add;
  more.m_btAdd.GetClientRect(&add);
  ASSERT_TRUE(more.m_btAdd.IsWindowVisible());
  // The menu runs its own loop on this thread: another thread, with its own
  // connection, answers it with the keys once it is open.
  std::thread chooser([display = server_->display()] {
    Display* keys = XOpenDisplay(display.c_str());
    if (!keys) return;
    for (int i = 0; i < 1500; ++i) {
      HWND menu = FindWindowW(u"#32768", nullptr);
      if (menu && IsWindowVisible(menu) && ShownOnX(keys, menu)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (KeySym sym : {XK_Down, XK_Return}) {
      const KeyCode code = XKeysymToKeycode(keys, sym);
      XTestFakeKeyEvent(keys, code, True, CurrentTime);
      XTestFakeKeyEvent(keys, code, False, CurrentTime);
    }
    XCloseDisplay(keys);
  });
  MoveTo(OnScreen(more.m_btAdd, add.Width() / 2, add.Height() / 2));
  Button(1, true);
  Button(1, false);
  const bool added = vt::WaitUntil([&] { return more.Rows().size() == rowsBefore + 1; }, 10000);
  chooser.join();
  ASSERT_TRUE(added);
  CWnd* edit = more.Rows().back()->edit.get();
  EXPECT_TRUE(vt::WaitUntil([&] { return GetFocus() == edit->GetSafeHwnd(); }, 5000));
  CRect r;
  edit->GetWindowRect(&r);
  all.ScreenToClient(&r);
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, client.Height());
  // The content grew: the bar still covers all of it, the panels keep their
  // gaps.
  EXPECT_GT(all.ScrollLast(), 0);
  for (int k = 1; k < kPanelCount; ++k) EXPECT_EQ(all.PlaceOf(k).top, all.PlaceOf(k - 1).bottom + kPanelGap) << k;
  // Typed into the new row: the keys reach it.
  Key(XK_a);
  EXPECT_TRUE(vt::WaitUntil(
      [&] {
        CString text;
        edit->GetWindowText(text);
        return text == CString(u"a");
      },
      5000));
  const std::string png = (velmar::test::BuildTestDir() / "contact-editor-new-row.png").string();
  EXPECT_TRUE(velmar::RenderWindowToPng(e.GetSafeHwnd(), png));
}

// The address book's folder dialog (the export's) makes a new folder: its
// button pressed with the pointer, the new folder taken with Enter.
TEST_F(EditorOnScreenTest, TheAddressBookFolderDialogMakesANewFolder) {
  velmar::test::TempDir home("home");
  velmar::test::ScopedEnv env("HOME", home.path().string());
  std::thread user([display = server_->display()] {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return;
    HWND form = nullptr;
    // Up to 30 s (a safety net) for the form to show on the X server.
    for (int i = 0; i < 1500 && !(form && ShownOnX(x, form)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      form = FindWindowW(nullptr, u"Address book folder");
    }
    HWND button = FindWindowExW(form, nullptr, u"Button", u"New folder");
    RECT r{};
    GetWindowRect(button, &r);
    XTestFakeMotionEvent(x, -1, (r.left + r.right) / 2, (r.top + r.bottom) / 2, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    // Enter once the new folder is in the path box.
    for (int i = 0; i < 1500; ++i) {
      WCHAR text[1024] = {};
      GetDlgItemTextW(form, 100, text, 1024);
      if (std::u16string(text).find(u"New folder") != std::u16string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const KeyCode enter = XKeysymToKeycode(x, XK_Return);
    XTestFakeKeyEvent(x, enter, True, CurrentTime);
    XTestFakeKeyEvent(x, enter, False, CurrentTime);
    XCloseDisplay(x);
  });
  BROWSEINFOW info{};
  info.lpszTitle = u"Address book folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_USENEWUI;
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  user.join();
  ASSERT_NE(chosen, nullptr);
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetPathFromIDListW(chosen, path));
  CoTaskMemFree(chosen);
  ASSERT_TRUE(std::filesystem::is_directory(home.path() / "New folder"));
  EXPECT_TRUE(std::filesystem::equivalent(velmar::Utf16ToUtf8(path), home.path() / "New folder")) << velmar::Utf16ToUtf8(path);
}
