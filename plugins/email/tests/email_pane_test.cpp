// The e-mail window against the tests' device: the load state and the show,
// a load and the tree it builds, check boxes, OK and Cancel, a failed load, a
// lost link, a show and OK while a load runs, the library loaded by name.
#include <gtest/gtest.h>

#include <atomic>

#include <fstream>
#include <map>

#include "platform/controls/ctl_testing.h"
#include "platform/core/module.h"
#include "platform/core/sync.h"
#include "plugins/email/EMailIds.h"
#include "plugins/email/Maildir.h"
#include "plugins/email/PostPanePlugIn.h"
#include "plugins/email/tests/EMailFixture.h"
#include "plugins/email/tests/FakeDevice.h"

using namespace email;
using namespace email::test;

namespace {

std::map<HWND, std::vector<std::pair<UINT, WPARAM>>> g_heard;
LRESULT Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE || message == WM_SYSCOMMAND) {
    g_heard[hwnd].push_back({message, wParam});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
HWND RecordingWindow(const CString& title) {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = u"EMailRecorder";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  HWND w = CreateWindowExW(0, u"EMailRecorder", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  g_heard[w].clear();
  return w;
}
// Whether `w` was sent or posted `message` (the host's requests are posted:
// they are waited for).
bool Heard(HWND w, UINT message, WPARAM wParam) {
  auto heard = [&] {
    for (const auto& [m, p] : g_heard[w])
      if (m == message && (message != WM_SYSCOMMAND || p == wParam)) return true;
    return false;
  };
  return velmar::testing::WaitUntil(heard, 2000);
}

// The window with its notices recorded instead of shown.
class TestPostPaneDlg : public NotedPostPaneDlg {
 public:
  void ClickOK() { ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(kIdOK, BN_CLICKED), 0); }
};

}  // namespace

class EMailWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = RecordingWindow(u"Host");
    root_ = program_.path() / "Maildir";
    SetMailSessionFactory([this] { return OpenMaildir(root_.string()); });
    device_.accounts = {Account(1, u"Work", u"me@example.com", {1}), Account(2, u"", u"anon@example.com", {2})};
    const fs::path text = program_.path() / "one.vmg";
    std::ofstream(text, std::ios::binary) << "BEGIN:VEMAIL\r\nVERSION:0.1\r\nSUBJECT:one\r\nEND:VEMAIL\r\n";
    device_.mails[1] = {Mail(1, 0, 0, 1, text.string())};
    device_.mails[2] = {Mail(2, 0, 0, 1, text.string())};
  }
  void TearDown() override {
    dlg_.reset();
    DestroyWindow(host_);
    if (wait_) DestroyWindow(wait_);
    SetMailSessionFactory(nullptr);
  }
  void Make() {
    dlg_ = std::make_unique<TestPostPaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->m_hHostWnd = host_;
  }
  HWND W() { return dlg_->GetSafeHwnd(); }
  // The host's show: it asks the load state, sends the show message and
  // opens its wait window when a load was due.
  int Show() {
    const int state = dlg_->NeedsLoad();
    SendMessageW(W(), kMsgActivate, 1, 0);
    if (state && !wait_) wait_ = RecordingWindow(u"Velmar - please wait");
    return state;
  }
  bool WaitForLoadEnd(int ms = 10000) {
    return velmar::testing::WaitUntil([&] { return !dlg_->LoadRunning() && IsWindowVisible(W()); }, ms);
  }
  HTREEITEM Child(int place) {
    HTREEITEM n = dlg_->Tree().GetChildItem(dlg_->Root());
    while (n && place-- > 0) n = dlg_->Tree().GetNextSiblingItem(n);
    return n;
  }
  void Loaded() {
    Make();
    SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(Show(), 1);
    ASSERT_TRUE(WaitForLoadEnd());
  }

  ProgramWithSkin program_;
  FakeDevice device_;
  fs::path root_;
  HWND host_ = nullptr;
  HWND wait_ = nullptr;
  std::unique_ptr<TestPostPaneDlg> dlg_;
};

TEST_F(EMailWindowTest, LoadStateAndShowFollowTheLinkAndAutoLoad) {
  for (int state : {0, 1, 2}) {
    for (int autoLoad : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "state " << state << " auto " << autoLoad);
      program_.Set(u"REMEMBER_SELECTION_SECTION", u"EMAIL_AUTO_LOAD", std::to_string(autoLoad));
      Make();
      if (state) SendMessageW(W(), kMsgDeviceState, state, 0);
      const bool due = state == 1 && autoLoad == 1;
      const int loads = device_.accountLoads;
      EXPECT_EQ(Show(), due ? 1 : 0);
      if (due) {
        EXPECT_TRUE(WaitForLoadEnd());
        EXPECT_TRUE(Heard(wait_, WM_CLOSE, 0));
        EXPECT_EQ(device_.accountLoads, loads + 1);
        // Loaded: no wait is due any more, but every show loads again, and
        // the page comes without waiting for a wait window.
        EXPECT_EQ(dlg_->NeedsLoad(), 0);
        dlg_->ShowWindow(SW_HIDE);
        EXPECT_EQ(Show(), 0);
        EXPECT_TRUE(WaitForLoadEnd(5000));
        EXPECT_EQ(device_.accountLoads, loads + 2);
        DestroyWindow(wait_);
        wait_ = nullptr;
      } else {
        EXPECT_TRUE(IsWindowVisible(W()));
        EXPECT_EQ(device_.accountLoads, loads);
      }
      EXPECT_TRUE(Heard(host_, WM_SYSCOMMAND, SC_CLOSE));
      dlg_.reset();
    }
  }
}

TEST_F(EMailWindowTest, ALoadListsTheAccountsAndTheBoxesCheckThem) {
  Loaded();
  EXPECT_TRUE(Heard(host_, WM_SYSCOMMAND, SC_CLOSE));
  EXPECT_EQ(TreeItems(dlg_->Tree()), (std::vector<std::string>{"E-mail accounts of the phone:1", "Work<me@example.com>:1",
                                                                "<anon@example.com>:1"}));
  EXPECT_TRUE(dlg_->Tree().GetItemState(dlg_->Root(), TVIS_EXPANDED) & TVIS_EXPANDED);
  // A click on a label checks nothing.
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), Child(0)));
  EXPECT_EQ(dlg_->Tree().GetCheck(Child(0)), 1);
  ClickBox(dlg_->Tree(), Child(0));
  EXPECT_EQ(TreeItems(dlg_->Tree()), (std::vector<std::string>{"E-mail accounts of the phone:2", "Work<me@example.com>:3",
                                                                "<anon@example.com>:1"}));
  ClickBox(dlg_->Tree(), dlg_->Root());
  EXPECT_EQ(TreeItems(dlg_->Tree()), (std::vector<std::string>{"E-mail accounts of the phone:3", "Work<me@example.com>:3",
                                                                "<anon@example.com>:3"}));
  ClickBox(dlg_->Tree(), dlg_->Root());
  EXPECT_EQ(dlg_->Tree().GetCheck(Child(1)), 1);

  // Cancel hides the page and brings the main window back.
  ASSERT_TRUE(velmar::testing::ClickButton(W(), kIdCancel));
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_TRUE(Heard(host_, WM_SYSCOMMAND, SC_PREVWINDOW));
}

TEST_F(EMailWindowTest, OKExportsTheCheckedAccountsTellsTheCountAndBringsTheMainWindowBack) {
  Loaded();
  dlg_->ClickOK();
  EXPECT_EQ(dlg_->notices, (std::vector<std::string>{"Please check at least one e-mail account."}));
  EXPECT_TRUE(device_.LoadedMailboxes().empty());

  // No mail folders to open: the notice, and the page stays.
  dlg_->notices.clear();
  ClickBox(dlg_->Tree(), Child(1));
  SetMailSessionFactory([] { return nullptr; });
  dlg_->ClickOK();
  EXPECT_EQ(dlg_->notices, (std::vector<std::string>{"The desktop calendar or mail folder cannot be opened."}));
  EXPECT_TRUE(IsWindowVisible(W()));

  dlg_->notices.clear();
  SetMailSessionFactory([this] { return OpenMaildir(root_.string()); });
  dlg_->ClickOK();
  EXPECT_EQ(dlg_->notices,
            (std::vector<std::string>{"Mails exported: 1. Mails skipped: 0. Accounts that could not be read: 0."}));
  EXPECT_EQ(device_.LoadedMailboxes(), (std::vector<int>{2, 2}));
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_TRUE(Heard(host_, WM_SYSCOMMAND, SC_PREVWINDOW));
  EXPECT_EQ(ReadMaildir(root_), "Inbox|cur|S|no date|||||one|3 (Normal)|normal|''\n");

  // A second export writes nothing again, and says so.
  dlg_->notices.clear();
  dlg_->ClickOK();
  EXPECT_EQ(dlg_->notices,
            (std::vector<std::string>{"Mails exported: 0. Mails skipped: 0. Accounts that could not be read: 0.\n"
                                      "Already in the mail folders, so not written again: 1."}));
  EXPECT_EQ(ReadMaildir(root_), "Inbox|cur|S|no date|||||one|3 (Normal)|normal|''\n");

  // An account whose mails cannot be read is counted.
  dlg_->notices.clear();
  device_.mailLoadResults[2] = MEC_ERROR_COMM_FAILURE;
  dlg_->ClickOK();
  EXPECT_EQ(dlg_->notices,
            (std::vector<std::string>{"Mails exported: 0. Mails skipped: 0. Accounts that could not be read: 1."}));
}

// The export runs beside the window's thread under a progress window; its
// Cancel ends it before the next mail, tells what was done and keeps the
// page for another go.
TEST_F(EMailWindowTest, TheExportRunsUnderAProgressWindowWhoseCancelEndsIt) {
  Loaded();
  ClickBox(dlg_->Tree(), Child(0));
  ClickBox(dlg_->Tree(), Child(1));
  std::atomic<bool> cancelled{false};
  device_.beforeMailLoad = [&] { velmar::testing::WaitUntil([&] { return cancelled.load(); }, 10000); };
  velmar::testing::Answer progress;
  progress.threadId = GetCurrentThreadId();
  progress.match = u"please wait";
  progress.drive = [&](HWND w) {
    // The window's thread answers while the export waits for the phone.
    EXPECT_TRUE(SendMessageTimeoutW(W(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr));
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    cancelled = true;
  };
  velmar::testing::AnswerNext(progress);
  dlg_->ClickOK();
  device_.beforeMailLoad = nullptr;
  EXPECT_EQ(velmar::testing::PendingAnswers(), 0u);
  EXPECT_EQ(dlg_->notices, (std::vector<std::string>{"The export was cancelled; the mails exported before it stay.\n"
                                                      "Mails exported: 0. Mails skipped: 0. Accounts that could not be "
                                                      "read: 0."}));
  EXPECT_TRUE(IsWindowVisible(W()));
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec))
    EXPECT_FALSE(it->is_regular_file()) << it->path();
  velmar::testing::ClearAnswers();
}

TEST_F(EMailWindowTest, AFailedLoadKeepsTheTreeAndStillShowsThePage) {
  Loaded();
  device_.accountsResult = MEC_ERROR_COMM_FAILURE;
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  dlg_->ShowWindow(SW_HIDE);
  DestroyWindow(wait_);
  wait_ = nullptr;
  ASSERT_EQ(Show(), 1);
  ASSERT_TRUE(WaitForLoadEnd());
  EXPECT_TRUE(Heard(wait_, WM_CLOSE, 0));
  EXPECT_EQ(dlg_->NeedsLoad(), 1);
  EXPECT_EQ(TreeItems(dlg_->Tree()).size(), 3u);
  EXPECT_EQ(dlg_->notices, (std::vector<std::string>{"The phone's e-mail accounts could not be read.\n"
                                                      "The phone did not answer, or its answer made no sense."}));
}

TEST_F(EMailWindowTest, ALostLinkEmptiesTheTreeAndHidesThePage) {
  Loaded();
  ClickBox(dlg_->Tree(), Child(0));
  SendMessageW(W(), kMsgDeviceState, 2, 0);
  EXPECT_EQ(TreeItems(dlg_->Tree()), (std::vector<std::string>{"E-mail accounts of the phone:1"}));
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_TRUE(Heard(host_, WM_SYSCOMMAND, SC_PREVWINDOW));
  EXPECT_EQ(dlg_->NeedsLoad(), 0);
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(dlg_->NeedsLoad(), 1);
}

TEST_F(EMailWindowTest, AShowAndOKDuringALoadWaitForIt) {
  Loaded();
  ClickBox(dlg_->Tree(), Child(0));
  device_.Hold();
  dlg_->ShowWindow(SW_HIDE);
  Show();
  ASSERT_TRUE(velmar::testing::WaitUntil([&] { return device_.accountLoads == 2; }, 5000));
  // A second show leaves the load to the one running; OK exports nothing
  // while the tree is being read.
  Show();
  dlg_->ClickOK();
  EXPECT_TRUE(device_.LoadedMailboxes().empty());
  EXPECT_TRUE(dlg_->notices.empty());
  device_.Open();
  ASSERT_TRUE(WaitForLoadEnd());
  EXPECT_EQ(device_.accountLoads, 2);
  EXPECT_EQ(device_.mostAtOnce, 1);
  // The new tree, unchecked, then an export of it.
  ClickBox(dlg_->Tree(), Child(0));
  dlg_->ClickOK();
  EXPECT_EQ(device_.LoadedMailboxes(), (std::vector<int>{1}));
  EXPECT_EQ(device_.mostAtOnce, 1);
}

TEST(EMailPlugin, TheLibraryLoadsByNameAndMakesItsHiddenPage) {
  ProgramWithSkin program;
  velmar::test::BuildProgramFolder bin;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\PostPane.dll");
  ASSERT_NE(library, nullptr);
  using Get = PluginModule* (*)();
  auto get = reinterpret_cast<Get>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(get, nullptr);
  PluginModule* plugin = get();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->GetLoadState(), 0);
  HWND host = RecordingWindow(u"Host");
  plugin->Create(host, 1125);
  HWND page = nullptr;
  plugin->GetWindowHandle(&page, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(IsWindowVisible(page));
  EXPECT_EQ(plugin->GetLoadState(), 0);
  delete plugin;
  DestroyWindow(host);
  FreeLibrary(library);
}
