// The call-log window driven as the main program and a user drive it,
// against the tests' device: the load state and activation, a load and the
// tree it builds, a failed load, the link pulled in the middle of a load,
// kind clicks and the totals, and the plug-in loaded by name.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "plugins/calllog/CallLogIds.h"
#include "plugins/calllog/HistoryPanePlugIn.h"
#include "plugins/calllog/tests/CallLogFixture.h"
#include "plugins/calllog/tests/FakeDevice.h"
#include "ui/toolkit/OwnWindows.h"
#include "ui/toolkit/PluginModule.h"

using namespace calllog;
using namespace calllog::test;

namespace {

// Windows that keep what they were posted or sent and stay: the host and a
// wait window.
std::map<HWND, std::vector<UINT>> g_heard;
LRESULT Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE || message == WM_SYSCOMMAND || message == kMsgProcessText) {
    g_heard[hwnd].push_back(message);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
HWND RecordingWindow(const CString& title) {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = u"CallLogRecorder";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  HWND w = CreateWindowExW(0, u"CallLogRecorder", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  g_heard[w].clear();
  return w;
}
bool Heard(HWND w, UINT message) {
  for (UINT m : g_heard[w]) {
    if (m == message) return true;
  }
  return false;
}

const CString kWaitTitle = u"Velmar - please wait";

// The window with its notices kept instead of shown.
class NotedHistoryDlg : public CHistoryPaneDlg {
 public:
  NotedHistoryDlg() { SetNotices(boxes); }
  NotedNotices boxes;
  std::vector<std::string>& notices = boxes.notices;
};

}  // namespace

class CallLogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = RecordingWindow(u"Host");
    device_.calls = {Call(11, 1, u"+8613800138000", 95), Call(12, 3, u"+4930123456", 0), Call(13, 2, u"5550100", 3605),
                     Call(14, 4, u"5550101", 0), Call(15, 1, u"5550102", 60)};
    device_.contacts[u"+8613800138000"] = {u"Wei", u"Lin"};
  }
  void TearDown() override {
    dlg_.reset();
    DestroyWindow(host_);
    // A wait window left standing would be found by the next test's load.
    if (wait_) DestroyWindow(wait_);
  }
  void Make() {
    dlg_ = std::make_unique<NotedHistoryDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->m_hHostWnd = host_;
  }
  HWND W() { return dlg_->GetSafeHwnd(); }
  // The host's order: link state, load state, activation, then its wait
  // window while the answer was not 0. Answers the load state.
  int Activate(bool withWaitWindow = true) {
    const int state = dlg_->NeedsLoad();
    SendMessageW(W(), kMsgActivate, 1, 0);
    if (state && withWaitWindow) wait_ = RecordingWindow(kWaitTitle);
    return state;
  }
  bool WaitForLoadEnd() {
    return velmar::testing::WaitUntil([&] { return !dlg_->LoadRunning() && IsWindowVisible(W()); }, 10000);
  }

  ProgramWithSkin program_;
  FakeDevice device_;
  HWND host_ = nullptr;
  HWND wait_ = nullptr;
  std::unique_ptr<NotedHistoryDlg> dlg_;
};

TEST_F(CallLogWindowTest, LoadStateAndActivationFollowLinkAutoLoadAndLoaded) {
  for (int state : {0, 1, 2}) {
    for (int autoLoad : {0, 1}) {
      for (bool loaded : {false, true}) {
        // Something is loaded only while the link is up.
        if (loaded && state != kLinkUp) continue;
        SCOPED_TRACE(testing::Message() << "state " << state << " auto " << autoLoad << " loaded " << loaded);
        program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"CL_AUTO_LOAD", autoLoad);
        Make();
        if (loaded) {
          // A load done before, through the Load button.
          SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
          ShowWindow(W(), SW_SHOW);
          ASSERT_TRUE(velmar::testing::ClickButton(dlg_->m_btLoad.GetSafeHwnd()));
          ASSERT_TRUE(velmar::testing::WaitUntil([&] { return dlg_->Loaded(); }));
        }
        if (state) SendMessageW(W(), kMsgDeviceState, state, 0);
        ShowWindow(W(), SW_HIDE);
        const int loads = device_.loads;
        const bool due = state == 1 && autoLoad == 1 && !loaded;
        EXPECT_EQ(Activate(), due ? 1 : 0);
        if (due) {
          // Hidden until the load has ended; then the wait window goes.
          EXPECT_TRUE(WaitForLoadEnd());
          EXPECT_EQ(device_.loads, loads + 1);
          EXPECT_TRUE(Heard(wait_, WM_CLOSE));
          EXPECT_EQ(dlg_->NeedsLoad(), 0);
          DestroyWindow(wait_);
          wait_ = nullptr;
        } else {
          EXPECT_TRUE(IsWindowVisible(W()));
          EXPECT_EQ(device_.loads, loads);
        }
        dlg_.reset();
      }
    }
  }
}

TEST_F(CallLogWindowTest, ALoadBuildsTheKindTreeAndListsEveryCall) {
  device_.countOverride[MEC_CALLLOG_MISSED_OUTGOING] = -1;
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  EXPECT_TRUE(Heard(wait_, WM_CLOSE));
  EXPECT_TRUE(Heard(host_, WM_SYSCOMMAND));
  EXPECT_EQ(TreeTexts(dlg_->Tree()), (std::vector<std::string>{"All calls(5)", "Received(2)", "Missed(1)",
                                                                "Dialled(1)", "Not answered(0)"}));
  EXPECT_EQ(dlg_->Tree().GetSelectedItem(), dlg_->Root());
  EXPECT_EQ(ListColumn(dlg_->List(), 1),
            (std::vector<std::string>{"+8613800138000", "+4930123456", "5550100", "5550101", "5550102"}));
  EXPECT_EQ(ListColumn(dlg_->List(), 2), (std::vector<std::string>{"Wei Lin", "", "", "", ""}));
  EXPECT_EQ(ListColumn(dlg_->List(), 3),
            (std::vector<std::string>{"Received", "Missed", "Dialled", "Not answered", "Received"}));
  EXPECT_EQ(ListColumn(dlg_->List(), 4), (std::vector<std::string>{"1min35s", "0s", "1h0min5s", "0s", "1min0s"}));
  EXPECT_EQ(Utf8(dlg_->TotalText(0)), "1h2min40s");
  EXPECT_EQ(Utf8(dlg_->TotalText(1)), "2min35s");
  EXPECT_EQ(Utf8(dlg_->TotalText(2)), "1h0min5s");
  EXPECT_TRUE(dlg_->m_btExport.IsWindowEnabled());
  EXPECT_FALSE(dlg_->m_btDelete.IsWindowEnabled());

  // A kind node lists its calls from the store and shows its own side.
  const int loads = device_.loads;
  HTREEITEM incoming = dlg_->Tree().GetChildItem(dlg_->Root());
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), incoming));
  EXPECT_EQ(ListColumn(dlg_->List(), 1), (std::vector<std::string>{"+8613800138000", "5550102"}));
  EXPECT_EQ(Utf8(dlg_->TotalText(1)), "2min35s");
  EXPECT_EQ(Utf8(dlg_->TotalText(2)), "0s");
  EXPECT_EQ(device_.loads, loads);
  EXPECT_TRUE(velmar::RenderWindowToPng(W(), (velmar::test::BuildTestDir() / "calllog-kind.png").string()));

  // A contact saved meanwhile: the names are looked up again.
  device_.contacts[u"50100"] = {u"Anna", u"Schmidt"};
  device_.contacts[u"5550102"] = {u"Anna", u"Schmidt"};
  SendMessageW(W(), kMsgContactsUpdated, 0, 0);
  EXPECT_EQ(ListColumn(dlg_->List(), 2), (std::vector<std::string>{"Wei Lin", "Anna Schmidt"}));
}

TEST_F(CallLogWindowTest, AFailedLoadKeepsTheFirstLoadDueAndStillClosesTheWaitWindow) {
  device_.loadResult = MEC_ERROR_FAILURE;
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  EXPECT_TRUE(Heard(wait_, WM_CLOSE));
  EXPECT_FALSE(dlg_->Loaded());
  EXPECT_TRUE(dlg_->FirstLoadPending());
  EXPECT_EQ(TreeTexts(dlg_->Tree()), (std::vector<std::string>{"All calls(0)"}));
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  EXPECT_EQ(dlg_->NeedsLoad(), 1);
  // The user is told, and why.
  EXPECT_EQ(dlg_->notices, std::vector<std::string>{"The phone's call log could not be read; the lists show what was "
                                                    "read before.\nThe request failed."});
}

TEST_F(CallLogWindowTest, ALoadEndingBeforeTheWaitWindowOpensStillClosesIt) {
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(false), 1);
  // The load is over before the host has its wait window up.
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return !dlg_->LoadRunning(); }));
  wait_ = RecordingWindow(kWaitTitle);
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return Heard(wait_, WM_CLOSE); }));
  // The window takes the load's end from its queue, which the close may pass.
  EXPECT_TRUE(velmar::testing::WaitUntil([&] { return dlg_->NeedsLoad() == 0; }));
}

TEST_F(CallLogWindowTest, PullingTheLinkInTheMiddleOfALoadEmptiesTheWindow) {
  // Many calls, and the link goes while the load is half way.
  device_.calls.clear();
  for (uint32_t i = 0; i < 400; ++i) device_.calls.push_back(Call(i, 1 + i % 4, u"5550100", i));
  std::atomic<bool> halfWay{false};
  std::atomic<bool> goOn{false};
  device_.beforeRecord = [&](int index) {
    if (index == 200) {
      halfWay = true;
      while (!goOn) std::this_thread::yield();
    }
  };
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return halfWay.load(); }));
  goOn = true;
  SendMessageW(W(), kMsgDeviceState, kLinkDown, 0);
  EXPECT_FALSE(dlg_->LoadRunning());
  EXPECT_TRUE(Heard(wait_, WM_CLOSE) || velmar::testing::WaitUntil([&] { return Heard(wait_, WM_CLOSE); }));
  // Whatever is queued for the window comes to nothing.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(TreeTexts(dlg_->Tree()), (std::vector<std::string>{"All calls(0)"}));
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  EXPECT_EQ(dlg_->Model().Size(), 0u);
  EXPECT_FALSE(dlg_->m_btLoad.IsWindowEnabled());
  EXPECT_FALSE(dlg_->m_btExport.IsWindowEnabled());
  EXPECT_FALSE(dlg_->Loaded());
  EXPECT_EQ(Utf8(dlg_->TotalText(0)), "0s");
}

TEST_F(CallLogWindowTest, LinkDownAfterALoadEmptiesTheWindowAndTheNextShowLoadsAgain) {
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  DestroyWindow(wait_);
  SendMessageW(W(), kMsgDeviceState, kLinkDown, 0);
  EXPECT_EQ(TreeTexts(dlg_->Tree()), (std::vector<std::string>{"All calls(0)"}));
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  // The link back: the next show loads again.
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ShowWindow(W(), SW_HIDE);
  ASSERT_EQ(Activate(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  EXPECT_EQ(dlg_->List().GetItemCount(), 5);
}

TEST_F(CallLogWindowTest, TheLoadButtonLoadsInTheProgressWindow) {
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  EXPECT_TRUE(dlg_->m_btLoad.IsWindowEnabled());
  ShowWindow(W(), SW_SHOW);
  // The click returns once the load has closed its progress window.
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->m_btLoad.GetSafeHwnd()));
  EXPECT_TRUE(dlg_->Loaded());
  EXPECT_EQ(dlg_->List().GetItemCount(), 5);
  EXPECT_EQ(TreeTexts(dlg_->Tree()).size(), 5u);
}

// Escape in the progress window ends the load at its next record: the
// window shows what it showed, and nobody is told of a failure he asked for.
TEST_F(CallLogWindowTest, EscapeInTheProgressWindowEndsTheLoadAtItsNextRecord) {
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ShowWindow(W(), SW_SHOW);
  std::atomic<int> reached{-1};
  device_.beforeRecord = [&](int i) {
    reached = i;
    if (i != 2) return;
    HWND progress = toolkit::FindOwnWindow(kWaitTitle);
    ASSERT_TRUE(progress);
    PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return dlg_->LoadCancelAsked(); }, 10000));
  };
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->m_btLoad.GetSafeHwnd()));
  EXPECT_EQ(reached, 2);
  EXPECT_FALSE(dlg_->Loaded());
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  EXPECT_TRUE(dlg_->notices.empty());
}

// A Refresh the phone refuses, and one the user cancels, after a load: the
// tree, its selection, the list and the totals stay as they were, and a
// click on another kind lists its calls. Before, the tree showed only "All
// calls(0)", the list was empty and clicks on the tree did nothing until a
// load succeeded, though the notice said the lists show what was read.
TEST_F(CallLogWindowTest, ARefreshRefusedOrCancelledLeavesTheWindowAsItWasAndUsable) {
  Make();
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  ShowWindow(W(), SW_SHOW);
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->m_btLoad.GetSafeHwnd()));
  ASSERT_TRUE(dlg_->Loaded());
  CTreeCtrl& tree = dlg_->Tree();
  HTREEITEM incoming = tree.GetChildItem(dlg_->Root());
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), incoming));
  const std::vector<std::string> nodes = TreeTexts(tree);
  const std::vector<std::string> rows = ListColumn(dlg_->List(), 1);
  const std::string received = Utf8(dlg_->TotalText(1));
  ASSERT_EQ(rows, (std::vector<std::string>{"+8613800138000", "5550102"}));

  struct Case {
    const char* what;
    std::function<void()> arrange;
    size_t notices;
  } cases[] = {
      {"refused", [&] { device_.loadResult = MEC_ERROR_FAILURE; }, 1},
      {"cancelled",
       [&] {
         device_.loadResult = MEC_ERROR_SUCCESS;
         device_.beforeRecord = [&](int i) {
           if (i != 2) return;
           HWND progress = toolkit::FindOwnWindow(kWaitTitle);
           ASSERT_TRUE(progress);
           PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
           ASSERT_TRUE(velmar::testing::WaitUntil([&] { return dlg_->LoadCancelAsked(); }, 10000));
         };
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg_->notices.clear();
    c.arrange();
    const int loads = device_.loads;
    ASSERT_TRUE(velmar::testing::ClickButton(dlg_->m_btLoad.GetSafeHwnd()));
    EXPECT_EQ(device_.loads, loads + 1);
    EXPECT_EQ(dlg_->notices.size(), c.notices);
    EXPECT_EQ(TreeTexts(tree), nodes);
    EXPECT_EQ(tree.GetSelectedItem(), incoming);
    EXPECT_EQ(ListColumn(dlg_->List(), 1), rows);
    EXPECT_EQ(Utf8(dlg_->TotalText(1)), received);
    EXPECT_TRUE(dlg_->Loaded());

    // The tree answers clicks: the dialled calls, then the received again.
    HTREEITEM dialled = tree.GetNextSiblingItem(tree.GetNextSiblingItem(incoming));
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dialled));
    EXPECT_EQ(ListColumn(dlg_->List(), 1), (std::vector<std::string>{"5550100"}));
    EXPECT_TRUE(dlg_->m_btExport.IsWindowEnabled());
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), incoming));
    EXPECT_EQ(ListColumn(dlg_->List(), 1), rows);
  }
  device_.beforeRecord = nullptr;
}

TEST(CallLogPlugIn, TheLibraryHandsOutThePlugInThatMakesTheWindow) {
  ProgramWithSkin program;
  velmar::test::BuildProgramFolder bin;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\HistoryPane.dll");
  ASSERT_NE(library, nullptr);
  auto get = reinterpret_cast<PluginModule* (*)()>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(get, nullptr);
  PluginModule* plugin = get();
  ASSERT_NE(plugin, nullptr);
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(plugin->GetLoadState(), 0);
  plugin->Create(nullptr, 1125);
  plugin->GetWindowHandle(&window, nullptr);
  ASSERT_NE(window, nullptr);
  // The contacts window finds it by the same text.
  WCHAR title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_EQ(velmar::Utf16ToUtf8(title), "All calls");
  EXPECT_EQ(plugin->GetLoadState(), 0);
  delete plugin;
  FreeLibrary(library);
}
