// The window table: handles, relations and destruction order, geometry,
// visibility and z-order, the built-in controls, message boxes, dialog keys,
// registered messages and painting.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/window/dialog_template.h"
#include "platform/window/testing.h"
#include "platform/window/tests/test_windows.h"

namespace {

using wintest::MakeWindow;
namespace vt = velmar::testing;

HWND Child(HWND parent, int id, RECT r = {0, 0, 10, 10}) {
  return MakeWindow(nullptr, u"", WS_CHILD | WS_VISIBLE, parent, id, r);
}

TEST(WindowsTable, HandlesAreDistinct32BitValuesThatSurviveText) {
  std::set<DWORD> seen;
  std::vector<HWND> all;
  for (int i = 0; i < 50; ++i) {
    HWND h = MakeWindow(nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0x7FFFFFFFu);
    EXPECT_TRUE(seen.insert(velmar::HwndValue(h)).second);
    all.push_back(h);
  }
  // Printed with "%p" and read back, as on a command line.
  CString text;
  text.Format(u"%p", all[7]);
  EXPECT_EQ(velmar::HwndFromValue(static_cast<DWORD>(std::strtoull(CStringA(text).GetString(), nullptr, 16))), all[7]);
  for (HWND h : all) DestroyWindow(h);
  EXPECT_FALSE(IsWindow(all[0]));
}

TEST(WindowsTable, DestroyGoesParentFirstAndEndsChildrenFirst) {
  std::vector<std::string> log;
  auto logger = [&log](const char* name) {
    return [&log, name](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_DESTROY) log.push_back(std::string("destroy ") + name);
      if (msg == WM_NCDESTROY) log.push_back(std::string("end ") + name);
      return std::nullopt;
    };
  };
  HWND top = MakeWindow(logger("top"));
  HWND a = MakeWindow(logger("a"), u"", WS_CHILD, top, 11);
  HWND b = MakeWindow(logger("b"), u"", WS_CHILD, top, 12);
  HWND a1 = MakeWindow(logger("a1"), u"", WS_CHILD, a, 13);
  HWND owned = MakeWindow(logger("owned"), u"", WS_POPUP, top);
  // Creation order is sibling order.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetDlgItem(top, 12), b);
  EXPECT_EQ(GetDlgItem(top, 13), nullptr);  // only direct children
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
  EXPECT_EQ(GetParent(owned), top);  // a popup's parent is its owner
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  DestroyWindow(top);
  EXPECT_EQ(log, (std::vector<std::string>{"destroy owned", "end owned", "destroy top", "destroy a", "destroy a1",
                                           "end a1", "end a", "destroy b", "end b", "end top"}));
  EXPECT_FALSE(IsWindow(a1));
}

TEST(WindowsTable, GeometryIsKeptInParentCoordinates) {
  std::vector<std::pair<UINT, LPARAM>> changes;
  HWND top = MakeWindow(nullptr, u"", WS_OVERLAPPED, nullptr, 0, RECT{100, 50, 500, 350});
  HWND child = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (msg == WM_MOVE || msg == WM_SIZE) changes.emplace_back(msg, lp);
    return std::nullopt;
  }, u"", WS_CHILD, top, 1, RECT{10, 20, 60, 40});
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 50);
  EXPECT_EQ(r.bottom, 20);
  POINT p{5, 5};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 115);
  EXPECT_EQ(p.y, 75);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 25);
  MoveWindow(child, 30, 40, 50, 20, TRUE);  // moved, same size
  SetWindowPos(child, nullptr, 0, 0, 70, 80, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(changes, (std::vector<std::pair<UINT, LPARAM>>{{WM_MOVE, MAKELPARAM(30, 40)}, {WM_SIZE, MAKELPARAM(70, 80)}}));
  DestroyWindow(top);
}

// Skin files may hold any number: positions and sizes beyond what a screen
// can hold are taken at its bounds, and nothing overflows on the way.
TEST(WindowsTable, PositionsAndSizesAreHeldToTheScreenRange) {
  DestroyWindow(MakeWindow(nullptr));  // registers the test class
  HWND top = CreateWindowExW(0, u"VelmarTestWindow", u"", WS_OVERLAPPED, INT_MAX - 5, INT_MIN + 1, INT_MAX, INT_MAX,
                             nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  RECT r{};
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 32767);
  EXPECT_EQ(r.top, -32768);
  EXPECT_EQ(r.bottom - r.top, 32767);  // INT_MAX - (INT_MIN + 1) would not even fit an int

  struct Case {
    int x, y, cx, cy;
    RECT expected;
  } cases[] = {
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, {32767, 32767, 65534, 65534}},
      {INT_MIN, -40000, 100, -7, {-32768, -32768, -32668, -32768}},
      {10, 20, 70000, 30, {10, 20, 32777, 50}},
  };
  HWND child = MakeWindow(nullptr, u"", WS_CHILD | WS_VISIBLE, top, 1);
  for (const Case& c : cases) {
    MoveWindow(child, c.x, c.y, c.cx, c.cy, TRUE);
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, c.expected.right - c.expected.left) << c.x << "," << c.y;
    EXPECT_EQ(r.bottom, c.expected.bottom - c.expected.top) << c.x << "," << c.y;
    POINT origin{0, 0};
    MapWindowPoints(child, top, &origin, 1);
    EXPECT_EQ(origin.x, c.expected.left) << c.x << "," << c.y;
    EXPECT_EQ(origin.y, c.expected.top) << c.x << "," << c.y;
  }
  DestroyWindow(top);
}

TEST(WindowsTable, ShowingSendsShowWindowOnlyOnAChange) {
  std::vector<WPARAM> shows;
  HWND top = MakeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_SHOWWINDOW) shows.push_back(wp);
    return std::nullopt;
  });
  HWND child = Child(top, 1);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  ShowWindow(top, SW_SHOWMINIMIZED);
  EXPECT_TRUE(IsIconic(top));
  ShowWindow(top, SW_RESTORE);
  EXPECT_FALSE(IsIconic(top));
  ShowWindow(top, SW_HIDE);
  ShowWindow(top, SW_HIDE);
  EXPECT_EQ(shows, (std::vector<WPARAM>{TRUE, FALSE}));
  // Enabling reports the earlier state.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_TRUE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  DestroyWindow(top);
}

std::vector<HWND> TopOrder(const std::vector<HWND>& of) {
  std::vector<HWND> out;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    if (std::find(of.begin(), of.end(), h) != of.end()) out.push_back(h);
  return out;
}

TEST(WindowsTable, TopmostWindowsStayInFront) {
  HWND a = MakeWindow(nullptr), b = MakeWindow(nullptr), c = MakeWindow(nullptr);
  EXPECT_EQ(TopOrder({a, b, c}), (std::vector<HWND>{c, b, a}));
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(GetWindowLongPtrW(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  BringWindowToTop(b);
  EXPECT_EQ(TopOrder({a, b, c}), (std::vector<HWND>{a, b, c}));
  HWND d = MakeWindow(nullptr);  // a new window comes in front of the ordinary ones only
  EXPECT_EQ(TopOrder({a, b, c, d}), (std::vector<HWND>{a, d, b, c}));
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(TopOrder({a, b, c, d}), (std::vector<HWND>{c, a, d, b}));
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(TopOrder({a, b, c, d}), (std::vector<HWND>{a, d, b, c}));
  // Not topmost: giving up the topmost place changes nothing.
  SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopOrder({a, b, c, d}), (std::vector<HWND>{a, d, b, c}));
  for (HWND h : {a, b, c, d}) DestroyWindow(h);
}

// What a window's thread changes (its style, its id) another thread reads
// meanwhile under the lock the changes take: a modal loop on one thread
// walks the parents of windows that another thread shows and hides. This
// test can fail only under ThreadSanitizer (VELMAR_TSAN), which reports a
// read that does not take the lock: the counts below cannot go wrong
// without it (the parent never changes, the id only grows), so in other
// builds it passes whatever the locks.
TEST(WindowsTable, AnotherThreadReadsWhatAWindowsThreadChanges) {
  HWND top = MakeWindow(nullptr);
  HWND child = Child(top, 5);
  HWND popup = MakeWindow(nullptr, u"", WS_POPUP, top);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread walker([&] {
    while (!done) {
      if (GetParent(popup) != top || GetParent(child) != top) ++wrong;
      if (GetDlgCtrlID(child) < 5) ++wrong;
    }
  });
  for (int i = 0; i < 500; ++i) {
    ShowWindow(popup, i % 2 ? SW_SHOWNA : SW_HIDE);
    ShowWindow(child, i % 2 ? SW_HIDE : SW_SHOWNA);
    SetWindowLongPtrW(child, GWLP_ID, 5 + i);
  }
  done = true;
  walker.join();
  EXPECT_EQ(wrong.load(), 0);
  DestroyWindow(popup);
  DestroyWindow(top);
}

TEST(WindowsTable, ActivationStaysWithinAThread) {
  std::vector<std::pair<char, WPARAM>> log;
  auto logger = [&log](char name) {
    return [&log, name](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_ACTIVATE) log.emplace_back(name, wp);
      return std::nullopt;
    };
  };
  HWND a = MakeWindow(logger('a')), b = MakeWindow(logger('b'));
  ShowWindow(a, SW_SHOW);
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(log, (std::vector<std::pair<char, WPARAM>>{{'a', WA_ACTIVE}, {'a', WA_INACTIVE}, {'b', WA_ACTIVE}}));
  // Another thread activates its own window while this one does not pump.
  std::thread([] {
    HWND w = MakeWindow(nullptr);
    ShowWindow(w, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), w);
    DestroyWindow(w);
  }).join();
  EXPECT_EQ(GetActiveWindow(), b);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(WindowsTable, ButtonsNotifyTheirOwnerAndKeepTheirCheck) {
  std::vector<std::pair<int, int>> notices;
  HWND dlg = MakeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_COMMAND) notices.emplace_back(LOWORD(wp), HIWORD(wp));
    return std::nullopt;
  });
  ShowWindow(dlg, SW_SHOW);
  auto make = [&](int id, DWORD style) {
    return CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dlg,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  };
  HWND push = make(1, BS_PUSHBUTTON);
  HWND check = make(2, BS_AUTOCHECKBOX);
  HWND r1 = make(3, BS_AUTORADIOBUTTON | WS_GROUP);
  HWND r2 = make(4, BS_AUTORADIOBUTTON);
  HWND other = make(5, BS_AUTORADIOBUTTON | WS_GROUP);  // another group
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(vt::ClickButton(push));
  EXPECT_TRUE(vt::ClickButton(dlg, 2));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 2), static_cast<UINT>(BST_CHECKED));
  vt::ClickButton(check);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 2), static_cast<UINT>(BST_UNCHECKED));
  vt::ClickButton(r1);
  vt::ClickButton(r2);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED);
  EnableWindow(push, FALSE);
  EXPECT_FALSE(vt::ClickButton(push));
  SendMessageW(push, BM_CLICK, 0, 0);  // a disabled button ignores clicks
  EXPECT_EQ(notices, (std::vector<std::pair<int, int>>{{1, BN_CLICKED}, {2, BN_CLICKED}, {2, BN_CLICKED},
                                                       {3, BN_CLICKED}, {4, BN_CLICKED}}));
  DestroyWindow(dlg);
}

TEST(WindowsTable, EditsTakeTypedTextWithinTheirStyle) {
  int changes = 0, full = 0;
  HWND dlg = MakeWindow([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE) ++changes;
    if (msg == WM_COMMAND && HIWORD(wp) == EN_MAXTEXT) ++full;
    return std::nullopt;
  });
  auto make = [&](int id, DWORD style) {
    return CreateWindowExW(0, u"Edit", u"old", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dlg,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  };
  struct Case {
    DWORD style;
    int limit;
    std::u16string typed;
    std::u16string expected;
  } cases[] = {
      {0, 0, u"hello", u"hello"},
      {ES_NUMBER, 0, u"1a2b3", u"123"},
      {0, 4, u"abcdef", u"abcd"},
      {ES_UPPERCASE, 0, u"Mix", u"MIX"},
      {ES_MULTILINE, 0, u"a\rb", u"a\r\nb"},
  };
  int id = 10;
  for (const auto& c : cases) {
    HWND e = make(id++, c.style);
    if (c.limit) SendMessageW(e, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
    EXPECT_TRUE(vt::TypeText(e, c.typed));
    EXPECT_EQ(velmar::WindowTextOf(e), c.expected) << std::string(c.typed.begin(), c.typed.end());
  }
  EXPECT_EQ(full, 2);  // once per refused key
  HWND ro = make(99, ES_READONLY);
  EXPECT_FALSE(vt::TypeText(ro, u"x"));
  EXPECT_EQ(velmar::WindowTextOf(ro), u"old");
  // Text set by the program is reported by a single-line edit.
  changes = 0;
  SetDlgItemTextW(dlg, 10, u"set");
  EXPECT_EQ(changes, 1);
  SendMessageW(GetDlgItem(dlg, 10), EM_SETSEL, 1, 2);
  SendMessageW(GetDlgItem(dlg, 10), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"EE"));
  EXPECT_EQ(velmar::WindowTextOf(GetDlgItem(dlg, 10)), u"sEEt");
  SetDlgItemInt(dlg, 10, static_cast<UINT>(-12), TRUE);
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, 10, &ok, TRUE)), -12);
  EXPECT_TRUE(ok);
  SetDlgItemTextW(dlg, 10, u"12x");
  GetDlgItemInt(dlg, 10, &ok, TRUE);
  EXPECT_FALSE(ok);
  DestroyWindow(dlg);
}

TEST(WindowsTable, MessageBoxTakesARegisteredAnswer) {
  vt::ClearModalJournal();
  vt::AnswerNext({vt::ModalKind::MessageBox, 0, u"Delete", IDNO, {}, {}});
  EXPECT_EQ(MessageBoxW(nullptr, u"Delete 3 messages?", u"Velmar", MB_YESNO), IDNO);
  // An answer that drives the box: it is up, with its text and buttons.
  vt::AnswerNext({vt::ModalKind::MessageBox, 0, {}, 0, {}, [](HWND box) {
                    EXPECT_TRUE(IsWindowVisible(box));
                    // Without an owner, in the middle of the screen.
                    RECT r{}, screen{};
                    GetWindowRect(box, &r);
                    GetWindowRect(GetDesktopWindow(), &screen);
                    EXPECT_EQ(r.left - screen.left, screen.right - r.right);
                    EXPECT_EQ(r.top - screen.top, screen.bottom - r.bottom);
                    EXPECT_NE(vt::FindControlByText(box, u"Static", u"Saved."), nullptr);
                    EXPECT_FALSE(vt::ClickButton(box, IDCANCEL));  // a lone OK has no Cancel
                    EXPECT_TRUE(vt::PressKey(box, VK_ESCAPE));     // Escape answers OK
                  }});
  EXPECT_EQ(MessageBoxW(nullptr, u"Saved.", u"Velmar", MB_OK), IDOK);
  auto journal = vt::ModalJournal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].text, u"Delete 3 messages?");
  EXPECT_EQ(journal[1].title, u"Velmar");
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST(WindowsTable, AMessageBoxOnAWorkerThreadIsDrivenFromTheTest) {
  HWND owner = MakeWindow(nullptr, u"Owner");
  std::atomic<int> result{0};
  vt::LeaveOpen(vt::ModalKind::MessageBox, u"Worker box");
  std::thread worker([&] { result = MessageBoxW(owner, u"Send failed. Retry?", u"Worker box", MB_RETRYCANCEL); });
  HWND box = vt::WaitForWindow(u"Worker box", 10000, vt::Shown::Visible);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(IsWindowEnabled(owner));  // modal to its owner
  auto controls = vt::ReadControls(box);
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(controls[0].text, u"Send failed. Retry?");
  EXPECT_TRUE(vt::ClickButton(box, IDRETRY));
  // The box gives its owner back with a message to this thread: wait handling it.
  EXPECT_TRUE(vt::WaitUntil([&] { return result.load() != 0; }));
  worker.join();
  EXPECT_EQ(result.load(), IDRETRY);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(box));
  DestroyWindow(owner);
}

TEST(WindowsTable, DialogKeysReachTheModalLoop) {
  velmar::DialogTemplate t;
  t.id = 9100;
  t.title = u"Keys";
  t.items = {{u"Edit", u"", 100, {10, 10, 100, 30}, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
             {u"Button", u"OK", IDOK, {10, 40, 60, 60}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
             {u"Button", u"Cancel", IDCANCEL, {70, 40, 120, 60}, WS_CHILD | WS_VISIBLE | WS_TABSTOP}};
  struct Case {
    UINT key;
    INT_PTR expected;
  } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
  for (auto c : cases) {
    std::atomic<INT_PTR> result{0};
    vt::LeaveOpen(vt::ModalKind::Dialog, u"Keys");
    std::thread worker([&] {
      HWND dlg = velmar::CreateDialogWindow(t, nullptr, [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) EndDialog(h, LOWORD(wp));
        return DefWindowProcW(h, msg, wp, lp);
      }, false, nullptr);
      result = velmar::RunDialogModalLoop(dlg, nullptr);
      DestroyWindow(dlg);
    });
    HWND dlg = vt::WaitForWindow(u"Keys", 10000, vt::Shown::Visible);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(vt::PressKey(GetDlgItem(dlg, 100), c.key));
    worker.join();
    EXPECT_EQ(result.load(), c.expected);
  }
}

// A box that no answer fits and nothing closes fails the test, naming its
// kind and title, once its time is up, and ends so the test goes on; one the
// test said it drives from elsewhere stays up past that time.
TEST(WindowsTable, ABoxNobodyAnswersFailsTheTestNamingIt) {
  vt::ClearAnswers();
  struct Bound {
    const int was = *vt::UnansweredBoxMs();
    Bound() { vt::SetUnansweredBoxMs(300); }
    ~Bound() { vt::SetUnansweredBoxMs(was); }
  } bound;
  int result = 0;
  EXPECT_NONFATAL_FAILURE(result = MessageBoxW(nullptr, u"Delete all?", u"Unexpected box", MB_YESNO),
                          "message box nobody answered: \"Unexpected box\" saying \"Delete all?\"");
  EXPECT_EQ(result, IDCANCEL);
  velmar::DialogTemplate t;
  t.id = 9101;
  t.title = u"Unexpected dialog";
  t.items = {{u"Button", u"OK", IDOK, {10, 40, 60, 60}, WS_CHILD | WS_VISIBLE | WS_TABSTOP}};
  HWND dlg = velmar::CreateDialogWindow(t, nullptr, nullptr, false, nullptr);
  ASSERT_NE(dlg, nullptr);
  INT_PTR ended = 0;
  EXPECT_NONFATAL_FAILURE(ended = velmar::RunDialogModalLoop(dlg, nullptr), "dialog nobody answered: \"Unexpected dialog\"");
  EXPECT_EQ(ended, IDCANCEL);
  DestroyWindow(dlg);

  // A wait window (no button to answer it by) is its own code's to close,
  // however long that takes.
  t.title = u"Please wait";
  t.items = {{u"Static", u"Reading", 100, {10, 10, 100, 30}, WS_CHILD | WS_VISIBLE}};
  HWND wait = velmar::CreateDialogWindow(t, nullptr, nullptr, false, nullptr);
  ASSERT_NE(wait, nullptr);
  SetTimer(wait, 1, 1500, [](HWND h, UINT, UINT_PTR id, DWORD) {
    KillTimer(h, id);
    EndDialog(h, IDOK);
  });
  EXPECT_EQ(velmar::RunDialogModalLoop(wait, nullptr), IDOK);
  DestroyWindow(wait);

  // A progress window whose count moves is its job's, however long the job
  // takes; once its count stands still for the time, nobody is answering.
  t.title = u"Reading";
  t.items = {{u"Static", u"0", 100, {10, 10, 100, 30}, WS_CHILD | WS_VISIBLE},
             {u"Button", u"Cancel", IDCANCEL, {10, 40, 60, 60}, WS_CHILD | WS_VISIBLE | WS_TABSTOP}};
  for (const bool ends : {true, false}) {
    SCOPED_TRACE(ends ? "the job ends it" : "the count stops");
    HWND progress = velmar::CreateDialogWindow(t, nullptr, nullptr, false, nullptr);
    ASSERT_NE(progress, nullptr);
    // Counts to 20 a tick apart, a tick being a third of the time, then
    // ends the window or stands still.
    SetPropW(progress, u"ends", ends ? progress : nullptr);
    SetTimer(progress, 1, 100, [](HWND h, UINT, UINT_PTR id, DWORD) {
      const int count = static_cast<int>(GetDlgItemInt(h, 100, nullptr, FALSE)) + 1;
      SetDlgItemInt(h, 100, static_cast<UINT>(count), FALSE);
      if (count < 20) return;
      KillTimer(h, id);
      if (GetPropW(h, u"ends")) EndDialog(h, IDOK);
    });
    INT_PTR ran = 0;
    if (ends) {
      ran = velmar::RunDialogModalLoop(progress, nullptr);
      EXPECT_EQ(ran, IDOK);
    } else {
      EXPECT_NONFATAL_FAILURE(ran = velmar::RunDialogModalLoop(progress, nullptr), "dialog nobody answered: \"Reading\"");
      EXPECT_EQ(ran, IDCANCEL);
      EXPECT_EQ(GetDlgItemInt(progress, 100, nullptr, FALSE), 20u);
    }
    DestroyWindow(progress);
  }

  // Driven from another thread: still up after many times its time.
  vt::LeaveOpen(vt::ModalKind::MessageBox, u"Driven box");
  std::atomic<int> driven{0};
  std::thread worker([&] { driven = MessageBoxW(nullptr, u"Retry?", u"Driven box", MB_RETRYCANCEL); });
  HWND box = vt::WaitForWindow(u"Driven box", 10000, vt::Shown::Visible);
  ASSERT_NE(box, nullptr);
  Sleep(1500);
  EXPECT_TRUE(IsWindowVisible(box));
  EXPECT_TRUE(vt::ClickButton(box, IDRETRY));
  worker.join();
  EXPECT_EQ(driven.load(), IDRETRY);
}

// A test that gave an answer and ended before its box came leaves nothing
// for the tests after it: their boxes take their own answers. The two run
// in this order (gtest keeps a file's order); the second holds alone too.
TEST(WindowsTable, AnAnswerATestLeavesUntaken) {
  vt::Answer left;
  left.kind = vt::ModalKind::MessageBox;
  left.match = u"Left over";
  left.result = IDNO;
  vt::AnswerNext(left);
  EXPECT_EQ(vt::PendingAnswers(), 1u);
}

TEST(WindowsTable, IsNotTakenByABoxOfTheNextTest) {
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  vt::Answer own;
  own.kind = vt::ModalKind::MessageBox;
  own.match = u"Left over";
  own.result = IDYES;
  vt::AnswerNext(own);
  EXPECT_EQ(MessageBoxW(nullptr, u"Keep it?", u"Left over", MB_YESNO), IDYES);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST(WindowsTable, RegisteredMessagesShareANumberPerName) {
  UINT a = RegisterWindowMessageW(u"TaskbarCreated");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(u"TASKBARCREATED"), a);
  UINT b = RegisterWindowMessageW(u"SomethingElse");
  EXPECT_NE(b, a);
  EXPECT_GE(b, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

class Recorder : public velmar::WindowObserver {
 public:
  void OnInvalidated(HWND h, const RECT&) override { invalidated.push_back(h); }
  void OnDestroyed(HWND h) override { destroyed.push_back(h); }
  std::vector<HWND> invalidated, destroyed;
};

TEST(WindowsTable, InvalidWindowsArePaintedOnceWhenVisible) {
  Recorder rec;
  velmar::AddWindowObserver(&rec);
  int paints = 0;
  HWND w = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_PAINT) ++paints;
    return std::nullopt;  // the default handling validates
  });
  InvalidateRect(w, nullptr, TRUE);
  vt::PumpFor(30);
  EXPECT_EQ(paints, 0);  // hidden
  ShowWindow(w, SW_SHOW);
  vt::PumpFor(30);
  EXPECT_EQ(paints, 1);
  RECT part{1, 1, 5, 5};
  InvalidateRect(w, &part, FALSE);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
  EXPECT_EQ(update.right, 5);
  UpdateWindow(w);
  EXPECT_EQ(paints, 2);
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
  DestroyWindow(w);
  velmar::RemoveWindowObserver(&rec);
  // Invalidated while hidden, by being shown, and in part.
  EXPECT_EQ(rec.invalidated, (std::vector<HWND>{w, w, w}));
  EXPECT_EQ(rec.destroyed, (std::vector<HWND>{w}));
}


// A window handler that writes its id down at each paint.
wintest::Handler PaintRecorder(std::vector<int>& paints, int id) {
  return [&paints, id](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_PAINT) paints.push_back(id);
    return std::nullopt;
  };
}

// The parent repaints the rectangle that joins every area invalidated since
// it last painted: a child between two such areas paints again after it.
TEST(WindowsTable, AChildBetweenTwoInvalidatedAreasRepaints) {
  std::vector<int> paints;
  auto painter = [&](int id) { return PaintRecorder(paints, id); };
  HWND top = MakeWindow(painter(0), u"", WS_OVERLAPPED | WS_VISIBLE);
  MakeWindow(painter(1), u"", WS_CHILD | WS_VISIBLE, top, 1, RECT{10, 10, 60, 20});
  MakeWindow(painter(2), u"", WS_CHILD | WS_VISIBLE, top, 2, RECT{10, 30, 60, 40});
  MakeWindow(painter(3), u"", WS_CHILD | WS_VISIBLE, top, 3, RECT{10, 50, 60, 60});
  MakeWindow(painter(4), u"", WS_CHILD | WS_VISIBLE, top, 4, RECT{10, 70, 60, 80});
  vt::PumpFor(30);
  paints.clear();
  const RECT first{10, 10, 60, 20}, third{10, 50, 60, 60};
  InvalidateRect(top, &first, TRUE);
  InvalidateRect(top, &third, TRUE);
  vt::PumpFor(30);
  ASSERT_FALSE(paints.empty());
  EXPECT_EQ(paints.front(), 0) << "the parent first";
  std::sort(paints.begin() + 1, paints.end());
  EXPECT_EQ(paints, (std::vector<int>{0, 1, 2, 3})) << "the one below stays as it was";
  DestroyWindow(top);
}

// Invalidating what already waits to be painted changes nothing, however
// often (a list that selects every row); but a child that painted alone
// meanwhile is painted again after its parent.
TEST(WindowsTable, InvalidatingWhatWaitsAlreadyKeepsOnePaintAndReachesAChildThatPaintedMeanwhile) {
  std::vector<int> paints;
  auto painter = [&](int id) { return PaintRecorder(paints, id); };
  HWND top = MakeWindow(painter(0), u"", WS_OVERLAPPED | WS_VISIBLE);
  HWND child = MakeWindow(painter(1), u"", WS_CHILD | WS_VISIBLE, top, 1, RECT{10, 10, 60, 40});
  vt::PumpFor(30);
  paints.clear();
  for (int i = 0; i < 1000; ++i) InvalidateRect(top, nullptr, i % 2);
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(child, &update, FALSE));
  EXPECT_EQ(update.right, 50);
  UpdateWindow(child);
  EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
  InvalidateRect(top, nullptr, TRUE);
  EXPECT_TRUE(GetUpdateRect(child, &update, FALSE)) << "the parent will paint over it";
  vt::PumpFor(30);
  EXPECT_EQ(paints, (std::vector<int>{1, 0, 1}));
  DestroyWindow(top);
}

// A parent paints over its whole area, children included, so a window shown
// again must have its children paint again after it, though they never
// stopped being visible themselves.
TEST(WindowsTable, AWindowShownAgainRepaintsItsVisibleChildrenAfterItself) {
  std::vector<int> paints;
  auto painter = [&](int id) { return PaintRecorder(paints, id); };
  HWND top = MakeWindow(painter(0), u"", WS_OVERLAPPED | WS_VISIBLE);
  HWND child = MakeWindow(painter(1), u"", WS_CHILD | WS_VISIBLE, top, 1, RECT{10, 10, 60, 40});
  MakeWindow(painter(2), u"", WS_CHILD | WS_VISIBLE, child, 2, RECT{5, 5, 20, 20});
  MakeWindow(painter(3), u"", WS_CHILD, top, 3, RECT{70, 10, 90, 40});  // stays hidden
  vt::PumpFor(30);
  EXPECT_EQ(paints, (std::vector<int>{0, 1, 2}));
  for (int cmd : {SW_SHOW, SW_SHOWNA, SW_SHOWNORMAL}) {
    SCOPED_TRACE(cmd);
    paints.clear();
    ShowWindow(top, SW_HIDE);
    vt::PumpFor(30);
    EXPECT_TRUE(paints.empty());
    ShowWindow(top, cmd);
    vt::PumpFor(30);
    EXPECT_EQ(paints, (std::vector<int>{0, 1, 2}));
  }
  // A child shown again brings its own children back with it, after the
  // parent repaints the place it left.
  paints.clear();
  ShowWindow(child, SW_HIDE);
  ShowWindow(child, SW_SHOW);
  vt::PumpFor(30);
  EXPECT_EQ(paints, (std::vector<int>{0, 1, 2}));
  DestroyWindow(top);
}

}  // namespace

// A centred dialog (the start-up logo, the skinned dialogs before their
// picture sizes them) opens in the middle of the work area, not in its
// top-left corner; others keep their template's place.
TEST(DialogPlace, ACentredDialogOpensInTheMiddleOfTheWorkArea) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  for (DWORD style : {static_cast<DWORD>(WS_POPUP | DS_CENTER), static_cast<DWORD>(WS_POPUP)}) {
    velmar::DialogTemplate t;
    t.rect = RECT{0, 0, 360, 220};
    t.style = style;
    HWND dlg = velmar::CreateDialogWindow(t, nullptr, nullptr, false, nullptr);
    ASSERT_TRUE(dlg);
    RECT r{};
    GetWindowRect(dlg, &r);
    if (style & DS_CENTER) {
      EXPECT_EQ(r.left, work.left + (work.right - work.left - 360) / 2);
      EXPECT_EQ(r.top, work.top + (work.bottom - work.top - 220) / 2);
    } else {
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.top, 0);
    }
    EXPECT_EQ(r.right - r.left, 360);
    DestroyWindow(dlg);
  }
}

