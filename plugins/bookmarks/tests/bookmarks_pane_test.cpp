// The bookmarks window against the tests' device: details and addresses as
// values, the load state and activation, a load and the tree it builds, a
// failed load, clicks in the tree and a lost link.
#include <gtest/gtest.h>

#include <atomic>

#include <map>

#include "platform/controls/ctl_testing.h"
#include "platform/core/module.h"
#include "plugins/bookmarks/BookmarkIds.h"
#include "plugins/bookmarks/LinksPanePlugIn.h"
#include "plugins/bookmarks/tests/BookmarksFixture.h"
#include "plugins/bookmarks/tests/FakeDevice.h"
#include "ui/toolkit/OwnWindows.h"

using namespace bookmarks;
using namespace bookmarks::test;

namespace {

// What each recording window has heard, in order of arrival. The map lives as long as the test
// program, so an entry counts only from the clear in RecordingWindow on.
std::map<HWND, std::vector<std::pair<UINT, WPARAM>>> g_heard;
// Keeps three kinds of message and answers them itself. WM_CLOSE never reaches DefWindowProcW,
// which would destroy the window, so the tests destroy these windows themselves.
LRESULT Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE || message == WM_SYSCOMMAND || message == kMsgDeviceState) {
    g_heard[hwnd].push_back({message, wParam});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
HWND RecordingWindow(const CString& title) {
  // The static makes the registration run once per process; registering the same class name again
  // would fail.
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = u"BookmarkRecorder";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  HWND w = CreateWindowExW(0, u"BookmarkRecorder", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The system may hand out the handle of a destroyed window again; clearing drops what the
  // earlier one heard.
  g_heard[w].clear();
  return w;
}
// wParam is compared for kMsgDeviceState alone. For WM_CLOSE and WM_SYSCOMMAND one message of that
// kind is enough, whatever its wParam, so a check on WM_SYSCOMMAND does not tell which command
// came.
bool Heard(HWND w, UINT message, WPARAM wParam = 0) {
  for (const auto& [m, p] : g_heard[w]) {
    if (m == message && (message != kMsgDeviceState || p == wParam)) return true;
  }
  return false;
}
std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

}  // namespace

TEST(BookmarkDetails, TimesFollowTheDateStyleAndSomeAddressesCannotBeOpened) {
  // Only title, address and notes are chosen here; the visit count 3 and both times expected below
  // come from the fixture's Bookmark helper.
  const _MEC_BOOKMARK_RECORD r = Bookmark(4, u"Example", u"http://www.example.com/", u"notes");
  Details d = DetailsOf(r, false);
  EXPECT_EQ(U8(d.title), "Example");
  EXPECT_EQ(U8(d.url), "http://www.example.com/");
  EXPECT_EQ(U8(d.notes), "notes");
  EXPECT_EQ(U8(d.accessTimes), "3");
  EXPECT_EQ(U8(d.lastTime), "2012-05-06 12:34:00");
  EXPECT_EQ(U8(d.createTime), "2011-01-02 03:04:05");
  // The second argument puts the day first: 2012-05-06 becomes 06-05-2012, while the time of day
  // stays as it was.
  d = DetailsOf(r, true);
  EXPECT_EQ(U8(d.lastTime), "06-05-2012 12:34:00");
  EXPECT_EQ(U8(d.createTime), "02-01-2011 03:04:05");
  // A bookmark never visited has no last time: nothing, never a date of zeros.
  _MEC_BOOKMARK_RECORD unvisited = r;
  unvisited.LastTime = {};
  EXPECT_EQ(U8(DetailsOf(unvisited, false).lastTime), "");

  const struct {
    const char16_t* url;
    bool open;
  } cases[] = {{u"RTSP://x", false}, {u"wtai://y", false}, {u"WtAi://wp/mc;1", false}, {u"http://", true},
               {u"rtsp:/x", true},   {u"", true},          {u"https://example.com", true}};
  for (const auto& c : cases) EXPECT_EQ(CanOpen(c.url), c.open) << U8(c.url);
}

// The window with its notices kept instead of shown.
class NotedLinksDlg : public CLinksPaneDlg {
 public:
  // The body runs once both members are built, so the window is given a finished boxes_, which
  // writes into notices by reference.
  NotedLinksDlg() { SetNotices(boxes_); }
  std::vector<std::string> notices;

 private:
  struct Boxes : toolkit::Notices {
    explicit Boxes(std::vector<std::string>& notices) : notices(notices) {}
    // Answers at once, so a notice never waits for a user in the middle of a test; the caption and
    // the kind of box are dropped.
    int Notice(const CString& text, const CString&, int) override {
      notices.push_back(velmar::Utf16ToUtf8(text.GetString()));
      return IDOK;
    }
    void OpenProgress(const CString&, const CString&, int, int) override {}
    void StepProgress(int) override {}
    void CloseProgress() override {}
    bool ProgressCancelled() override { return false; }
    std::vector<std::string>& notices;
  } boxes_{notices};
};

class BookmarksWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = RecordingWindow(u"Host");
    // Neither the numbers 7, 3, 5 nor the titles are sorted, so a tree that sorted by either would
    // differ from the phone's order.
    device_.bookmarks = {Bookmark(7, u"Zeta", u"http://zeta.example/"), Bookmark(3, u"Alpha", u"RTSP://stream.example/x"),
                         Bookmark(5, u"Mid", u"wtai://wp/mc;123")};
  }
  void TearDown() override {
    // The window goes before the host it sends its system commands to.
    dlg_.reset();
    DestroyWindow(host_);
    if (wait_) DestroyWindow(wait_);
  }
  void Make() {
    // The ASSERT below leaves only this helper, not the test that called it. The host is set after
    // creation and before any message, so that what the window forwards lands in the recorder.
    dlg_ = std::make_unique<NotedLinksDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->m_hHostWnd = host_;
  }
  HWND W() { return dlg_->GetSafeHwnd(); }
  int Activate() {
    // Asked before the activation is sent, because the activation itself starts the load and so
    // changes the answer.
    const int state = dlg_->NeedsLoad();
    SendMessageW(W(), kMsgActivate, 1, 0);
    // Plays the host's wait window. It has to exist before the load's end is handled, since that
    // is when WM_CLOSE is expected in it.
    if (state) wait_ = RecordingWindow(u"Velmar - please wait");
    return state;
  }
  bool WaitForLoadEnd() {
    // Both conditions are needed: the job can be over before its end has been handled, and it is
    // the handling that shows the window.
    return velmar::testing::WaitUntil([&] { return !dlg_->LoadRunning() && IsWindowVisible(W()); }, 10000);
  }
  // Counts places from 0: Child(2) takes two steps from the first child. Gives null when the root
  // has fewer children.
  HTREEITEM Child(int place) {
    HTREEITEM n = dlg_->Tree().GetChildItem(dlg_->Root());
    while (n && place-- > 0) n = dlg_->Tree().GetNextSiblingItem(n);
    return n;
  }

  // Declared ahead of dlg_, so the program folder and the device are there before the window is
  // made and outlast it.
  ProgramWithSkin program_;
  FakeDevice device_;
  HWND host_ = nullptr;
  HWND wait_ = nullptr;
  std::unique_ptr<NotedLinksDlg> dlg_;
};

TEST_F(BookmarksWindowTest, LoadStateAndActivationFollowTheLinkAndAutoLoad) {
  // Six rounds; a load is due in just one of them, with the link up (1) and automatic loading on.
  for (int state : {0, 1, 2}) {
    for (int autoLoad : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "state " << state << " auto " << autoLoad);
      program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"BM_AUTO_LOAD", autoLoad);
      Make();
      // State 0 stands for a window that was never told about a link, so no message is sent for
      // it.
      if (state) SendMessageW(W(), kMsgDeviceState, state, 0);
      const bool due = state == 1 && autoLoad == 1;
      // device_ serves all six rounds, so loads are compared with the count at the start of the
      // round.
      const int loads = device_.loads;
      EXPECT_EQ(Activate(), due ? 1 : 0);
      if (due) {
        EXPECT_TRUE(WaitForLoadEnd());
        EXPECT_TRUE(Heard(wait_, WM_CLOSE));
        EXPECT_EQ(dlg_->NeedsLoad(), 0);
        EXPECT_EQ(device_.loads, loads + 1);
        // Destroyed and set to null here, as the next round may make another and TearDown destroys
        // what wait_ still holds.
        DestroyWindow(wait_);
        wait_ = nullptr;
      } else {
        EXPECT_TRUE(IsWindowVisible(W()));
        EXPECT_EQ(device_.loads, loads);
      }
      dlg_.reset();
      // The device outlives the round's window; the flag is put back so that a load in one round
      // does not carry over into the next.
      device_.mirrored = false;
    }
  }
}

TEST_F(BookmarksWindowTest, ALoadListsTheBookmarksInPhoneOrderChecked) {
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  EXPECT_TRUE(Heard(wait_, WM_CLOSE));
  EXPECT_TRUE(Heard(host_, WM_SYSCOMMAND));
  EXPECT_EQ(TreeItems(dlg_->Tree()),
            (std::vector<std::string>{"Phone bookmarks (3):1", "Zeta:1", "Alpha:1", "Mid:1"}));
  EXPECT_TRUE(dlg_->Tree().GetItemState(dlg_->Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_TRUE(dlg_->m_btNew.IsWindowEnabled());
  EXPECT_FALSE(dlg_->m_btSave.IsWindowEnabled());

  // A click on a bookmark shows it; streaming and telephony addresses cannot
  // be opened.
  HWND tree = dlg_->Tree().GetSafeHwnd();
  const struct {
    int place;
    const char* title;
    bool open;
  } clicks[] = {{0, "Zeta", true}, {1, "Alpha", false}, {2, "Mid", false}};
  for (const auto& c : clicks) {
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree, Child(c.place)));
    EXPECT_EQ(TextOf(dlg_->m_edTitle), c.title);
    // IsWindowEnabled gives a BOOL; the comparison with FALSE turns it into a bool that can be
    // matched with c.open.
    EXPECT_EQ(dlg_->m_btOpen.IsWindowEnabled() != FALSE, c.open) << c.title;
    EXPECT_EQ(TextOf(dlg_->m_edTimes), "3");
    EXPECT_EQ(TextOf(dlg_->m_edLastTime), "2012-05-06 12:34:00");
    // Filling the edit fields to show a bookmark must not count as the user's edit, so Save stays
    // off.
    EXPECT_FALSE(dlg_->m_btSave.IsWindowEnabled());
  }
  // A click on a bookmark's box checks it (and so the root, once all are)
  // and shows it.
  for (int place : {0, 1, 2}) {
    // TVM_GETITEMRECT reads the item's handle from the start of the very RECT it then fills. TRUE
    // asks for the label alone, not the whole row.
    RECT box{};
    *reinterpret_cast<HTREEITEM*>(&box) = Child(place);
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&box));
    // Left of the label: the item picture (16), then the box (13) before it.
    const LPARAM at = MAKELPARAM(box.left - 16 - 7, (box.top + box.bottom) / 2);
    // With a label starting at 60 the picture covers 44 to 60 and the box 31 to 44, so the click
    // at 37 falls in the middle of the box.
    SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tree, WM_LBUTTONUP, 0, at);
  }
  // The root went from 1 to 3 without being clicked itself; it followed its three children.
  EXPECT_EQ(TreeItems(dlg_->Tree()),
            (std::vector<std::string>{"Phone bookmarks (3):3", "Zeta:3", "Alpha:3", "Mid:3"}));
  EXPECT_EQ(TextOf(dlg_->m_edTitle), "Mid");
  // An edit of the shown bookmark offers Save.
  ASSERT_TRUE(velmar::testing::TypeText(dlg_->m_edNote.GetSafeHwnd(), u"seen"));
  EXPECT_TRUE(dlg_->m_btSave.IsWindowEnabled());
}

TEST_F(BookmarksWindowTest, AFailedLoadLeavesTheTreeAndStillClosesTheWaitWindow) {
  device_.loadResult = MEC_ERROR_FAILURE;
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  EXPECT_TRUE(Heard(wait_, WM_CLOSE));
  EXPECT_FALSE(dlg_->Loaded());
  // A failed load does not use up the first load: it is still pending afterwards.
  EXPECT_TRUE(dlg_->FirstLoadPending());
  EXPECT_EQ(TreeItems(dlg_->Tree()), (std::vector<std::string>{"Phone bookmarks (0):1"}));
  // Comparing the whole vector also proves that there was exactly one notice; its second line is
  // the reason for the failure.
  EXPECT_EQ(dlg_->notices, std::vector<std::string>{"The phone's bookmarks could not be read; the list shows what was "
                                                    "read before.\nThe request failed."});
}

// Escape in the progress window of a refresh ends the load at its next
// record: the tree shows what it showed, and no failure is told.
TEST_F(BookmarksWindowTest, EscapeInTheProgressWindowEndsTheRefreshUntold) {
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  const std::vector<std::string> before = TreeItems(dlg_->Tree());
  ASSERT_EQ(before.size(), 4u);
  // Added after the first load, so a refresh that ran to its end would show five rows and differ
  // from before.
  device_.bookmarks.push_back(Bookmark(9, u"Late", u"http://late.example/"));
  // The last record the device was about to hand over, -1 for none. Atomic because the load may
  // call back on another thread.
  std::atomic<int> reached{-1};
  device_.beforeRecord = [&](int i) {
    reached = i;
    if (i != 1) return;
    HWND progress = toolkit::FindOwnWindow(u"Velmar - please wait");
    ASSERT_TRUE(progress);
    // Posted, so the callback does not wait inside the progress window's handler. The wait after
    // it holds the load at record 1 until the cancel is known; otherwise the next records could
    // slip through.
    PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return dlg_->LoadCancelAsked(); }, 10000));
  };
  ShowWindow(W(), SW_SHOW);
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->m_btLoad.GetSafeHwnd()));
  // The callback refers to locals of this test, so it is removed before they go.
  device_.beforeRecord = nullptr;
  // Stopping at 1 shows that records 2 and 3 were never asked for.
  EXPECT_EQ(reached, 1);
  EXPECT_FALSE(dlg_->LoadRunning());
  EXPECT_EQ(TreeItems(dlg_->Tree()), before);
  EXPECT_TRUE(dlg_->notices.empty());
}

TEST_F(BookmarksWindowTest, AClickOnEmptyTreeSpaceLeavesNothingToSave) {
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  HWND tree = dlg_->Tree().GetSafeHwnd();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree, Child(0)));
  // Without a current bookmark first, the null after the click on empty space would prove nothing.
  ASSERT_NE(dlg_->Current(), nullptr);
  // Below the last item.
  CRect area;
  dlg_->Tree().GetClientRect(&area);
  const LPARAM at = MAKELPARAM(area.Width() / 2, area.Height() - 5);
  SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tree, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(dlg_->Current(), nullptr);
  // With no bookmark shown the title field takes no typing, so there is no edit that could switch
  // Save on.
  EXPECT_FALSE(velmar::testing::TypeText(dlg_->m_edTitle.GetSafeHwnd(), u"edited"));
  EXPECT_FALSE(dlg_->m_btSave.IsWindowEnabled());
  EXPECT_FALSE(velmar::testing::ClickButton(dlg_->m_btSave.GetSafeHwnd()));
}

TEST_F(BookmarksWindowTest, ALostLinkEmptiesTheTreeAndTellsTheImportDialog) {
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  HWND import = RecordingWindow(u"Import favourites");
  // Set before the message, so the device side is already empty when the window looks at it.
  device_.mirrored = false;
  SendMessageW(W(), kMsgDeviceState, 2, 0);
  // The word to the import dialog may be posted rather than sent, so the queue is emptied before
  // the recorder is asked.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_TRUE(Heard(import, kMsgDeviceState, 2));
  EXPECT_EQ(TreeItems(dlg_->Tree()), (std::vector<std::string>{"Phone bookmarks (0):1"}));
  EXPECT_FALSE(dlg_->Loaded());
  for (CButtonST* b : {&dlg_->m_btNew, &dlg_->m_btDelete, &dlg_->m_btImport, &dlg_->m_btExport, &dlg_->m_btLoad,
                       &dlg_->m_btSave, &dlg_->m_btCancel, &dlg_->m_btOpen}) {
    EXPECT_FALSE(b->IsWindowEnabled());
  }
  EXPECT_FALSE(dlg_->Tree().IsWindowEnabled());
  DestroyWindow(import);
}

TEST(BookmarksPlugIn, TheLibraryHandsOutThePlugInThatMakesTheWindow) {
  ProgramWithSkin program;
  velmar::test::BuildProgramFolder bin;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\LinksPane.dll");
  ASSERT_NE(library, nullptr);
  // Looked up by its plain name, so the library has to export the function undecorated, with this
  // signature.
  auto get = reinterpret_cast<PluginModule* (*)()>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(get, nullptr);
  PluginModule* plugin = get();
  ASSERT_NE(plugin, nullptr);
  // The load state can be asked before Create has made a window, and is then 0.
  EXPECT_EQ(plugin->GetLoadState(), 0);
  plugin->Create(nullptr, 1125);
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  EXPECT_NE(window, nullptr);
  // Deleted while the library is still loaded, because the plug-in's code lives in it.
  delete plugin;
  FreeLibrary(library);
}
