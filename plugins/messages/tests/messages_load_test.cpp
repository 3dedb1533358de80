// Loading the stores: activation with and without a phone, the load thread
// and its wait window, link changes, new messages, and the load-progress
// window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <utility>

#include "platform/controls/ctl_testing.h"
#include "platform/window/testing.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesProgress.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "platform/core/utf.h"
#include "ui/toolkit/CountLabel.h"

using namespace messages;
using namespace messages::test;

namespace {

// A message of `day`, which is also its index in its store.
StoredMessage At(int location, int status, int day, uint32_t box = 1) {
  StoredMessage m = Message(status, MEC_MSG_SMS, u"5550100", u"text", day);
  m.fields.eLocation = location;
  m.fields.uBoxID = box;
  m.fields.uIndex = static_cast<uint32_t>(day);
  return m;
}

// Windows that keep what they were sent or posted (message, wParam) and
// stay: the host, the conversations window, a wait window.
std::map<HWND, std::vector<std::pair<UINT, WPARAM>>> g_heard;
// The count texts a recording wait window was sent.
std::vector<std::string> g_counts;
LRESULT Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgProcessText && lParam) g_counts.push_back(velmar::Utf16ToUtf8(reinterpret_cast<LPCWSTR>(lParam)));
  if (message == WM_CLOSE || message == WM_SYSCOMMAND || message >= WM_USER) {
    g_heard[hwnd].push_back({message, wParam});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
HWND RecordingWindow(const char16_t* title) {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = u"Recorder";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  HWND w = CreateWindowExW(0, u"Recorder", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  g_heard[w].clear();
  return w;
}
bool Heard(HWND w, UINT message, WPARAM wParam) {
  MSG msg{};
  while (PeekMessageW(&msg, w, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  for (const auto& [m, p] : g_heard[w]) {
    if (m == message && p == wParam) return true;
  }
  return false;
}

std::vector<std::string> Roots(CTreeCtrl& tree) {
  std::vector<std::string> texts;
  for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) texts.push_back(Utf8(tree.GetItemText(i)));
  return texts;
}

std::vector<std::string> FolderLabels(CTreeCtrl& tree, HTREEITEM node) {
  std::vector<std::string> texts;
  for (HTREEITEM i = tree.GetChildItem(node); i; i = tree.GetNextSiblingItem(i)) texts.push_back(Utf8(tree.GetItemText(i)));
  return texts;
}

// The list's column titles, joined by ",".
std::string ListHeadings(CListCtrl& list) {
  std::string titles;
  WCHAR title[257] = {};
  LVCOLUMN column{LVCF_TEXT, 0, 0, title, 256};
  for (int i = 0; list.GetColumn(i, &column); ++i) titles += (i ? "," : "") + velmar::Utf16ToUtf8(title);
  return titles;
}

constexpr const char* kNotRead =
    "The phone's messages could not all be read; a store that was not read shows no count, and lists what was read "
    "of it before.\nThe phone did not answer, or its answer made no sense.";

}  // namespace

class MessagesLoadTest : public MessagesWindowTest {
 protected:
  void SetUp() override {
    host_ = RecordingWindow(u"Host");
    device_.lists[MEC_LOCATION_PC] = {At(2, MEC_MSG_RECEIVED_READ, 1), At(2, MEC_MSG_DRAFT, 2)};
    device_.lists[MEC_LOCATION_PHONE] = {At(1, MEC_MSG_RECEIVED_UNREAD, 3), At(1, MEC_MSG_RECEIVED_READ, 4),
                                         At(1, MEC_MSG_SENT, 5)};
    device_.boxes[MEC_LOCATION_PHONE] = {FakeDevice::Box(1, 1, MEC_MSG_BOX_INBOX, u"in")};
  }
  void TearDown() override {
    dlg_.reset();
    DestroyWindow(host_);
  }
  void MakeForHost() {
    Make();
    dlg_->m_hHostWnd = host_;
  }
  bool HostGot(WPARAM command) { return Heard(host_, WM_SYSCOMMAND, command); }
  HWND Window() { return dlg_->GetSafeHwnd(); }
  // Connected with auto-load: the activation reads the phone on the load
  // thread, which shows the window when it ends.
  void ActivateConnectedAndLoad() {
    program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
    MakeForHost();
    SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(Window(), kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Window()) != FALSE; }));
  }

  FakeDevice device_;
  HWND host_ = nullptr;
};

TEST_F(MessagesLoadTest, ActivationWithoutAPhoneListsThePcStoreAndLabelsTheRootsWithTotals) {
  device_.lists[MEC_LOCATION_SIM] = {At(0, MEC_MSG_RECEIVED_READ, 6)};
  MakeForHost();
  EXPECT_EQ(SendMessageW(Window(), kMsgActivate, 1, 0), 1);
  EXPECT_TRUE(IsWindowVisible(Window()));
  EXPECT_TRUE(HostGot(SC_CLOSE));
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
  EXPECT_EQ(Roots(dlg_->Tree()), (std::vector<std::string>{"PC(2)", "Phone(3)", "SIM card(1)"}));
  EXPECT_FALSE(dlg_->GetDlgItem(kIdRefresh)->IsWindowEnabled());
  EXPECT_TRUE(device_.Loaded().empty());
}

TEST_F(MessagesLoadTest, AConnectedActivationStaysHiddenUntilThePhoneIsReadAndLoadsOnce) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  HWND chat = RecordingWindow(u"Conversations");
  MakeForHost();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(dlg_->GetLoadState(), 1);  // the host opens its wait window
  CMessagesPaneProcess wait(nullptr);  // the host's wait window, by its title
  ASSERT_TRUE(wait.Create(kTemplateProgress, nullptr));

  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_FALSE(IsWindowVisible(Window()));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Window()) != FALSE; }));
  EXPECT_EQ(device_.Loaded(), (std::vector<int>{MEC_LOCATION_PHONE, MEC_LOCATION_SIM}));
  EXPECT_EQ(dlg_->NeedsLoad(), 0);
  EXPECT_EQ(dlg_->PhoneLoaded(), 1);
  EXPECT_EQ(dlg_->GetLoadState(), 0);
  EXPECT_TRUE(HostGot(SC_CLOSE));
  // The progress of the phone reached the wait window, and the load closed it.
  EXPECT_EQ(Utf8(wait.m_label.m_strText), "Reading messages from the phone");
  EXPECT_EQ(Utf8(wait.m_count.m_strText), "(3/3)");
  EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE).size(), 3u);
  EXPECT_NE(dlg_->Tree().GetChildItem(dlg_->RootItem(kStorePhone)), nullptr);  // its inbox
  EXPECT_TRUE(Heard(chat, kMsgSmsLoaded, 0));

  // Again: nothing is read a second time.
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_TRUE(IsWindowVisible(Window()));
  EXPECT_EQ(device_.Loaded().size(), 2u);
  DestroyWindow(chat);
}

// The lists a load read are the window's: a click shows them without reading
// them again, and a store is read again only once it may have changed (a
// change through the device, the window hidden, another window's load).
TEST_F(MessagesLoadTest, TheLoadsListsAreShownWithoutBeingReadAgainUntilTheyMayHaveChanged) {
  ActivateConnectedAndLoad();
  ASSERT_EQ(device_.Reads(MEC_LOCATION_PHONE), 1);
  ASSERT_EQ(device_.Reads(MEC_LOCATION_PC), 1);  // the activation's
  CTreeCtrl& tree = dlg_->Tree();
  auto click = [&](int store) {
    return velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg_->RootItem(store));
  };
  ASSERT_TRUE(click(kStorePhone));
  EXPECT_EQ(dlg_->List().GetItemCount(), 3);
  ASSERT_TRUE(click(kStorePc));
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
  ASSERT_TRUE(click(kStorePhone));
  EXPECT_EQ(device_.Reads(MEC_LOCATION_PHONE), 1);
  EXPECT_EQ(device_.Reads(MEC_LOCATION_PC), 1);

  const struct {
    const char* what;
    std::function<void()> change;
    int phoneReads;
  } changes[] = {
      {"a status set through the device",
       [&] {
         const StoredMessage& first = device_.lists[MEC_LOCATION_PHONE][0];
         Device().SetMessageStatus(first.fields.eType, first.fields.uBoxID, first.fields.uIndex, MEC_MSG_RECEIVED_READ,
                                   MEC_LOCATION_PHONE);
       },
       2},
      {"the window hidden and shown", [&] { dlg_->ShowWindow(SW_HIDE), dlg_->ShowWindow(SW_SHOW); }, 3},
      {"the conversations window's load", [&] { SendMessageW(Window(), kMsgSmsLoaded, 0, 0); }, 4},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.change();
    ASSERT_TRUE(click(kStorePhone));
    EXPECT_EQ(device_.Reads(MEC_LOCATION_PHONE), c.phoneReads);
    ASSERT_TRUE(click(kStorePhone));
    EXPECT_EQ(device_.Reads(MEC_LOCATION_PHONE), c.phoneReads);
  }
  // The status set shows: the list is what the device holds.
  EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE)[0]->fields.eStatus, MEC_MSG_RECEIVED_READ);

  // A refresh reads the phone once, by its load, and the PC store only
  // when it changed.
  ASSERT_TRUE(click(kStorePc));
  const int pc = device_.Reads(MEC_LOCATION_PC);
  SendMessageW(Window(), WM_COMMAND, kIdRefresh, 0);
  EXPECT_EQ(device_.Reads(MEC_LOCATION_PHONE), 5);
  EXPECT_EQ(device_.Reads(MEC_LOCATION_PC), pc);
}

TEST_F(MessagesLoadTest, WithoutAutoLoadThePhoneIsReadOnlyWhenItsNodeIsClicked) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  MakeForHost();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(dlg_->GetLoadState(), 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_TRUE(IsWindowVisible(Window()));
  EXPECT_TRUE(dlg_->GetDlgItem(kIdRefresh)->IsWindowEnabled());
  EXPECT_TRUE(device_.Loaded().empty());

  // The click waits in the progress window, which the load closes.
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  EXPECT_EQ(device_.Loaded(), (std::vector<int>{MEC_LOCATION_PHONE, MEC_LOCATION_SIM}));
  EXPECT_EQ(dlg_->List().GetItemCount(), 3);
  EXPECT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_PHONE);
  EXPECT_EQ(dlg_->LoadProgress(), nullptr);
}

// The progress window a click waits in closes at the load's end; the end
// itself still reaches the window afterwards and builds the phone's folders.
TEST_F(MessagesLoadTest, APhoneLoadThatClosedItsProgressWindowStillBuildsThePhonesFolders) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  MakeForHost();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_EQ(dlg_->Tree().GetChildItem(dlg_->RootItem(kStorePhone)), nullptr);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  EXPECT_TRUE(PumpUntil([&] { return dlg_->Tree().GetChildItem(dlg_->RootItem(kStorePhone)) != nullptr; }));
}

// A store the device layer could not read (here the SIM, the first time)
// leaves the load due, still closes the wait, and is told with its reason
// once the window shows; the store has no count to show: it was not read,
// and a count of the device layer's would be one of nothing.
TEST_F(MessagesLoadTest, AFailedMirrorLeavesTheLoadDueAndStillClosesTheWait) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  device_.loadResults[MEC_LOCATION_SIM] = MEC_ERROR_COMM_FAILURE;
  KeptNotices told;
  MakeForHost();
  dlg_->SetNotices(told);
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  HWND wait = RecordingWindow(u"Velmar - please wait");
  SendMessageW(Window(), kMsgActivate, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Window()) != FALSE; }));
  EXPECT_EQ(dlg_->NeedsLoad(), 1);
  EXPECT_EQ(dlg_->PhoneLoaded(), 0);
  EXPECT_EQ(dlg_->GetLoadState(), 1);
  EXPECT_TRUE(Heard(wait, WM_CLOSE, 0));
  EXPECT_EQ(told.texts, std::vector<std::string>{kNotRead});
  EXPECT_EQ(Roots(dlg_->Tree()), (std::vector<std::string>{"PC(2)", "Phone(3)", "SIM card"}));
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStoreSim)));
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  EXPECT_EQ(TextOf(dlg_->GetDlgItem(kIdSummary)->GetSafeHwnd()), "SIM card\r\nNot read from the phone");
  EXPECT_EQ(told.texts.size(), 1u);
  DestroyWindow(wait);
}

// A Refresh whose phone list does not end: the device layer refuses the load
// past its bound and holds nothing of the phone's store any more. The user
// is told why; the window keeps the phone's messages it had read, lists them
// and shows no count for the store or its folders, rather than an empty
// phone. The next load that reads the phone counts it again.
TEST_F(MessagesLoadTest, ARefreshThePhoneRefusesKeepsWhatTheWindowHadRead) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  device_.lists[MEC_LOCATION_SIM] = {At(0, MEC_MSG_RECEIVED_READ, 6)};
  KeptNotices told;
  MakeForHost();
  dlg_->SetNotices(told);
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  CTreeCtrl& tree = dlg_->Tree();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  ASSERT_TRUE(PumpUntil([&] { return tree.GetChildItem(dlg_->RootItem(kStorePhone)) != nullptr; }));
  ASSERT_EQ(Roots(tree), (std::vector<std::string>{"PC(2)", "Phone(3)", "SIM card(1)"}));
  ASSERT_EQ(FolderLabels(tree, dlg_->RootItem(kStorePhone)), std::vector<std::string>{"Inbox (1/3)"});

  device_.loadResults[MEC_LOCATION_PHONE] = MEC_ERROR_COMM_FAILURE;
  const std::vector<StoredMessage> phone = std::exchange(device_.lists[MEC_LOCATION_PHONE], {});
  SendMessageW(Window(), WM_COMMAND, kIdRefresh, 0);
  EXPECT_EQ(told.texts, std::vector<std::string>{kNotRead});
  EXPECT_EQ(Roots(tree), (std::vector<std::string>{"PC(2)", "Phone", "SIM card(1)"}));
  EXPECT_EQ(FolderLabels(tree, dlg_->RootItem(kStorePhone)), std::vector<std::string>{"Inbox "});
  EXPECT_EQ(dlg_->NeedsLoad(), 1);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  EXPECT_EQ(dlg_->List().GetItemCount(), 3);
  EXPECT_EQ(TextOf(dlg_->GetDlgItem(kIdSummary)->GetSafeHwnd()), "Phone\r\nMessages: 3");
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg_->RootItem(kStorePc)));
  EXPECT_EQ(Roots(tree), (std::vector<std::string>{"PC(2)", "Phone", "SIM card(1)"}));
  // The conversations window tells the end of its load whether or not the
  // phone answered: the store stays as the window had it.
  SendMessageW(Window(), kMsgSmsLoaded, 0, 0);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  EXPECT_EQ(dlg_->List().GetItemCount(), 3);
  EXPECT_EQ(Roots(tree), (std::vector<std::string>{"PC(2)", "Phone", "SIM card(1)"}));

  device_.loadResults.clear();
  device_.lists[MEC_LOCATION_PHONE] = {phone[0], phone[1]};
  SendMessageW(Window(), WM_COMMAND, kIdRefresh, 0);
  EXPECT_EQ(told.texts.size(), 1u);
  EXPECT_EQ(Roots(tree), (std::vector<std::string>{"PC(2)", "Phone(2)", "SIM card(1)"}));
  EXPECT_EQ(FolderLabels(tree, dlg_->RootItem(kStorePhone)), std::vector<std::string>{"Inbox (1/2)"});
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
}

// Opened again, the window lists the PC store under the PC node's headings,
// whatever box it showed when it was left (a phone's Sent box: "To", "Sent").
TEST_F(MessagesLoadTest, OpenedAgainTheListHasTheHeadingsOfThePcNode) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  device_.boxes[MEC_LOCATION_PHONE].push_back(FakeDevice::Box(1, 4, MEC_MSG_BOX_SENT, u"sent"));
  device_.lists[MEC_LOCATION_PHONE][2].fields.uBoxID = 4;
  MakeForHost();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  CTreeCtrl& tree = dlg_->Tree();
  const std::string all = "Contact,Content,Date,Status,Type";
  EXPECT_EQ(ListHeadings(dlg_->List()), all);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  ASSERT_TRUE(PumpUntil([&] { return tree.GetChildItem(dlg_->RootItem(kStorePhone)) != nullptr; }));
  HTREEITEM sent = tree.GetNextSiblingItem(tree.GetChildItem(dlg_->RootItem(kStorePhone)));
  ASSERT_NE(sent, nullptr);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), sent));
  EXPECT_EQ(ListHeadings(dlg_->List()), "To,Content,Sent,Status,Type");
  EXPECT_EQ(dlg_->List().GetItemCount(), 1);

  dlg_->ShowWindow(SW_HIDE);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
  EXPECT_EQ(tree.GetSelectedItem(), dlg_->RootItem(kStorePc));
  EXPECT_EQ(ListHeadings(dlg_->List()), all);
}

TEST_F(MessagesLoadTest, CloseStopsARunningLoadAndWaitsForIt) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  for (int i = 0; i < 200; ++i) device_.lists[MEC_LOCATION_PHONE].push_back(At(1, MEC_MSG_RECEIVED_READ, 1));
  // The load holds at its sixth record until it is asked to stop.
  std::atomic<bool> reached{false};
  device_.beforeRecord = [&](int, int index) {
    if (index != 5) return;
    reached = true;
    while (!LoadJob::CancelAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  MakeForHost();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return reached.load(); }));
  dlg_->Cleanup();
  EXPECT_TRUE(device_.cancelled.load());
  EXPECT_FALSE(dlg_->LoadRunning());
  EXPECT_EQ(dlg_->NeedsLoad(), 1);
  EXPECT_EQ(dlg_->PhoneLoaded(), 0);
}

TEST_F(MessagesLoadTest, ALargeLoadSendsFewProgressTextsAndAlwaysTheLast) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  auto& phone = device_.lists[MEC_LOCATION_PHONE];
  phone.clear();
  for (int i = 0; i < 500; ++i) phone.push_back(At(1, MEC_MSG_RECEIVED_READ, 1 + i % 28));
  MakeForHost();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(dlg_->GetLoadState(), 1);
  HWND wait = RecordingWindow(u"Velmar - please wait");
  g_counts.clear();
  SendMessageW(Window(), kMsgActivate, 1, 0);
  // No pause per record: the window comes up as soon as the records are read.
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Window()) != FALSE; }));
  EXPECT_TRUE(Heard(wait, WM_CLOSE, 0));
  DestroyWindow(wait);
  EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE).size(), 500u);
  ASSERT_FALSE(g_counts.empty());
  EXPECT_EQ(g_counts.front(), "(1/500)");
  EXPECT_EQ(g_counts.back(), "(500/500)");
  // At most one text a tenth of a second, and 500 records take far less
  // than the 5 s that 50 texts would need.
  EXPECT_LT(g_counts.size(), 50u);
}

TEST_F(MessagesLoadTest, EscapeDuringAPhoneLoadStopsItLeavesListAndCountsAgreeingAndTheLoadDue) {
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  // The phone holds 50 messages the PC has no copy of yet (a first connect).
  device_.lists[MEC_LOCATION_PHONE].clear();
  auto& phone = device_.notMirrored[MEC_LOCATION_PHONE];
  for (int i = 0; i < 50; ++i) phone.push_back(At(1, MEC_MSG_RECEIVED_READ, 1 + i % 28));
  MakeForHost();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  std::atomic<bool> reached{false};
  device_.beforeRecord = [&](int location, int index) {
    if (location != MEC_LOCATION_PHONE || index != 10) return;
    reached = true;
    while (!LoadJob::CancelAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  // The user presses Escape in the progress window while the tenth message is read.
  velmar::testing::Answer escape;
  escape.match = u"please wait";
  escape.drive = [&](HWND progress) {
    ASSERT_TRUE(velmar::testing::WaitUntil([&] { return reached.load(); }));
    velmar::testing::PressKey(progress, VK_ESCAPE);
  };
  velmar::testing::AnswerNext(escape);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  // The window waited for the load to stop before the click went on.
  EXPECT_TRUE(device_.cancelled.load());
  EXPECT_FALSE(dlg_->LoadRunning());
  EXPECT_EQ(device_.Loaded(), (std::vector<int>{MEC_LOCATION_PHONE}));
  // The stopped load left the PC's copy as it was (empty): the list shows
  // it and the tree counts it, none of the ten messages read before the stop.
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  EXPECT_EQ(Roots(dlg_->Tree())[1], "Phone(0)");
  EXPECT_EQ(TextOf(GetDlgItem(Window(), kIdSummary)), "Phone\r\nMessages: 0");
  EXPECT_EQ(dlg_->NeedsLoad(), 1);
  EXPECT_EQ(dlg_->PhoneLoaded(), 0);

  // Still due: back on the phone after the PC, it is read again, whole.
  device_.beforeRecord = nullptr;
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePc)));
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  EXPECT_EQ(dlg_->List().GetItemCount(), 50);
  EXPECT_EQ(Roots(dlg_->Tree())[1], "Phone(50)");
  EXPECT_EQ(dlg_->PhoneLoaded(), 1);
}

TEST_F(MessagesLoadTest, ALostLinkTakesTheTreeBackToThePcNode) {
  ASSERT_NO_FATAL_FAILURE(ActivateConnectedAndLoad());
  HTREEITEM inbox = dlg_->Tree().GetChildItem(dlg_->RootItem(kStorePhone));
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), inbox));
  ASSERT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_PHONE);

  SendMessageW(Window(), kMsgDeviceState, kLinkDown, 0);
  EXPECT_EQ(dlg_->Tree().GetSelectedItem(), dlg_->RootItem(kStorePc));
  EXPECT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_PC);
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);  // the PC store's messages
  EXPECT_EQ(TextOf(GetDlgItem(Window(), kIdSummary)), "PC\r\nMessages: 2");
}

TEST_F(MessagesLoadTest, ADisconnectionLeavesAChildlessPhoneNodeAndALoadDue) {
  ASSERT_NO_FATAL_FAILURE(ActivateConnectedAndLoad());
  ASSERT_NE(dlg_->Tree().GetChildItem(dlg_->RootItem(kStorePhone)), nullptr);
  HWND view = CreateWindowExW(0, u"#32770", u"SMS View", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

  EXPECT_EQ(SendMessageW(Window(), kMsgDeviceState, kLinkDown, 0), 1);
  CTreeCtrl& tree = dlg_->Tree();
  HTREEITEM phone = dlg_->RootItem(kStorePhone);
  ASSERT_NE(phone, nullptr);
  EXPECT_EQ(tree.GetNextSiblingItem(dlg_->RootItem(kStorePc)), phone);
  EXPECT_EQ(tree.GetChildItem(phone), nullptr);
  EXPECT_EQ(dlg_->NeedsLoad(), 1);
  EXPECT_EQ(dlg_->PhoneLoaded(), 0);
  EXPECT_FALSE(dlg_->GetDlgItem(kIdRefresh)->IsWindowEnabled());
  MSG msg{};
  EXPECT_TRUE(PeekMessageW(&msg, view, kMsgDeviceState, kMsgDeviceState, PM_REMOVE));
  DestroyWindow(view);
  // Connected again, the next activation reads the phone again.
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(dlg_->GetLoadState(), 1);
}

TEST_F(MessagesLoadTest, ANewPhoneMessageShowsThePhoneInboxNewestFirst) {
  ASSERT_NO_FATAL_FAILURE(ActivateConnectedAndLoad());
  // A phone box is selected.
  HTREEITEM inbox = dlg_->Tree().GetChildItem(dlg_->RootItem(kStorePhone));
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), inbox));

  StoredMessage arrived = At(1, MEC_MSG_RECEIVED_UNREAD, 9);
  arrived.data = u"newest";
  _MEC_MSG_MESSAGE record = arrived.ToFacade();
  EXPECT_EQ(SendMessageW(Window(), kMsgNewSms, reinterpret_cast<WPARAM>(&record), 0), 1);
  EXPECT_EQ(ListColumn(dlg_->List(), 2),
            (std::vector<std::string>{"2026-12-09 09:30:00", "2026-12-05 09:30:00", "2026-12-04 09:30:00",
                                      "2026-12-03 09:30:00"}));
  EXPECT_EQ(ListColumn(dlg_->List(), 1)[0], "newest");
}

// Under the PC node a new phone message is counted on the phone's node; the
// list and the summary stay the PC's. Before, the list showed the phone's
// messages under the PC node, and the summary counted them as the PC's.
TEST_F(MessagesLoadTest, ANewPhoneMessageUnderThePcNodeIsCountedAndLeavesTheList) {
  ASSERT_NO_FATAL_FAILURE(ActivateConnectedAndLoad());
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePc)));
  const std::vector<std::string> rows = ListColumn(dlg_->List(), 1);
  const std::string summary = TextOf(GetDlgItem(Window(), kIdSummary));
  ASSERT_EQ(summary, "PC\r\nMessages: 2");
  ASSERT_EQ(Roots(dlg_->Tree())[1], "Phone(3)");

  StoredMessage arrived = At(1, MEC_MSG_RECEIVED_UNREAD, 9);
  arrived.data = u"newest";
  // The device layer has stored it when it tells the window.
  device_.lists[MEC_LOCATION_PHONE].push_back(arrived);
  _MEC_MSG_MESSAGE record = arrived.ToFacade();
  EXPECT_EQ(SendMessageW(Window(), kMsgNewSms, reinterpret_cast<WPARAM>(&record), 0), 1);
  EXPECT_EQ(ListColumn(dlg_->List(), 1), rows);
  EXPECT_EQ(TextOf(GetDlgItem(Window(), kIdSummary)), summary);
  EXPECT_EQ(dlg_->Tree().GetSelectedItem(), dlg_->RootItem(kStorePc));
  EXPECT_EQ(Roots(dlg_->Tree())[1], "Phone(4)");
  // The phone's node then lists it with the others.
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  EXPECT_EQ(dlg_->List().GetItemCount(), 4);
}

// A new SMS in the phone's inbox with each of the phone's nodes selected:
// the inbox and the whole phone list it, newest first; under the outbox,
// the sent box and the drafts the selection, the headings, the rows and
// the summary stay, and the message is counted on the phone's nodes.
// Before, those three listed the inbox's messages under their own node and
// headings ("Outbox Messages: 3").
TEST_F(MessagesLoadTest, ANewSmsChangesTheListOnlyUnderTheBoxThatTookItOrTheWholePhone) {
  constexpr uint32_t kIn = 1, kOut = 2, kDrafts = 3, kSent = 4;
  device_.boxes[MEC_LOCATION_PHONE] = {
      FakeDevice::Box(1, kIn, MEC_MSG_BOX_INBOX, u"in"), FakeDevice::Box(1, kOut, MEC_MSG_BOX_OUTBOX, u"out"),
      FakeDevice::Box(1, kDrafts, MEC_MSG_BOX_DRAFTS, u"drafts"), FakeDevice::Box(1, kSent, MEC_MSG_BOX_SENT, u"sent")};
  device_.lists[MEC_LOCATION_PHONE] = {At(1, MEC_MSG_RECEIVED_READ, 3, kIn), At(1, MEC_MSG_RECEIVED_UNREAD, 4, kIn),
                                       At(1, MEC_MSG_UNSENT, 5, kOut), At(1, MEC_MSG_SENT, 6, kSent),
                                       At(1, MEC_MSG_DRAFT, 7, kDrafts)};
  ASSERT_NO_FATAL_FAILURE(ActivateConnectedAndLoad());
  CTreeCtrl& tree = dlg_->Tree();
  auto nodeOf = [&](uint32_t box) -> HTREEITEM {
    HTREEITEM phone = dlg_->RootItem(kStorePhone);
    if (box == kWholeStore) return phone;
    for (HTREEITEM i = tree.GetChildItem(phone); i; i = tree.GetNextSiblingItem(i))
      if (reinterpret_cast<_MEC_MSG_BOX*>(tree.GetItemData(i))->uBoxID == box) return i;
    return nullptr;
  };
  struct Case {
    const char* what;
    uint32_t selected;
    bool follows;
  } cases[] = {{"the whole phone", kWholeStore, true}, {"the inbox", kIn, true}, {"the outbox", kOut, false},
               {"the sent box", kSent, false},        {"the drafts", kDrafts, false}};
  int day = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HTREEITEM node = nodeOf(c.selected);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), node));
    const std::vector<std::string> rows = ListColumn(dlg_->List(), 2);
    const std::string headings = ListHeadings(dlg_->List());
    const std::string summary = TextOf(GetDlgItem(Window(), kIdSummary));
    const std::string phoneNode = Utf8(tree.GetItemText(dlg_->RootItem(kStorePhone)));
    const size_t phoneCount = dlg_->Model().StoreCopy(MEC_LOCATION_PHONE).size();

    StoredMessage arrived = At(1, MEC_MSG_RECEIVED_UNREAD, ++day, kIn);
    device_.lists[MEC_LOCATION_PHONE].push_back(arrived);
    _MEC_MSG_MESSAGE record = arrived.ToFacade();
    EXPECT_EQ(SendMessageW(Window(), kMsgNewSms, reinterpret_cast<WPARAM>(&record), 0), 1);

    EXPECT_EQ(tree.GetSelectedItem(), node);
    EXPECT_EQ(ListHeadings(dlg_->List()), headings);
    EXPECT_NE(Utf8(tree.GetItemText(dlg_->RootItem(kStorePhone))), phoneNode) << "counted on the phone's node";
    EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE).size(), phoneCount + 1);
    const std::vector<std::string> after = ListColumn(dlg_->List(), 2);
    if (c.follows) {
      ASSERT_EQ(after.size(), rows.size() + 1);
      EXPECT_EQ(after[0], "2026-12-" + std::to_string(day) + " 09:30:00") << "newest first";
      EXPECT_NE(TextOf(GetDlgItem(Window(), kIdSummary)), summary);
    } else {
      EXPECT_EQ(after, rows);
      EXPECT_EQ(TextOf(GetDlgItem(Window(), kIdSummary)), summary);
    }
  }
}

// A new message for an index the window's phone list holds (a notice told
// again, or an index the phone gave to a new message) takes its entry's
// place, as it does in the store: listed once, counted once. An outbox that
// showed the entry it replaces is shown again without it. Before, the
// message was listed twice ("Messages: 4" for a phone holding 3).
TEST_F(MessagesLoadTest, ANewMessageForAHeldIndexTakesItsEntrysPlace) {
  constexpr uint32_t kIn = 1, kOut = 2;
  device_.boxes[MEC_LOCATION_PHONE] = {FakeDevice::Box(1, kIn, MEC_MSG_BOX_INBOX, u"in"),
                                       FakeDevice::Box(1, kOut, MEC_MSG_BOX_OUTBOX, u"out")};
  device_.lists[MEC_LOCATION_PHONE] = {At(1, MEC_MSG_RECEIVED_READ, 3, kIn), At(1, MEC_MSG_RECEIVED_UNREAD, 4, kIn),
                                       At(1, MEC_MSG_UNSENT, 5, kOut)};
  ASSERT_NO_FATAL_FAILURE(ActivateConnectedAndLoad());
  CTreeCtrl& tree = dlg_->Tree();
  const HTREEITEM phone = dlg_->RootItem(kStorePhone);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), phone));
  ASSERT_EQ(TextOf(GetDlgItem(Window(), kIdSummary)), "Phone\r\nMessages: 3");

  // Told again: index 4, the same message.
  StoredMessage again = At(1, MEC_MSG_RECEIVED_UNREAD, 4, kIn);
  _MEC_MSG_MESSAGE record = again.ToFacade();
  SendMessageW(Window(), kMsgNewSms, reinterpret_cast<WPARAM>(&record), 0);
  EXPECT_EQ(dlg_->List().GetItemCount(), 3);
  EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE).size(), 3u);
  EXPECT_EQ(TextOf(GetDlgItem(Window(), kIdSummary)), "Phone\r\nMessages: 3");

  // The outbox's message went on the phone, and its index came back with
  // a new message in the inbox: the outbox shows it no more.
  HTREEITEM outbox = tree.GetNextSiblingItem(tree.GetChildItem(phone));
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), outbox));
  ASSERT_EQ(dlg_->List().GetItemCount(), 1);
  const std::string headings = ListHeadings(dlg_->List());
  StoredMessage reused = At(1, MEC_MSG_RECEIVED_UNREAD, 5, kIn);
  reused.data = u"new at five";
  record = reused.ToFacade();
  SendMessageW(Window(), kMsgNewSms, reinterpret_cast<WPARAM>(&record), 0);
  EXPECT_EQ(tree.GetSelectedItem(), outbox);
  EXPECT_EQ(ListHeadings(dlg_->List()), headings);
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  std::vector<std::u16string> atFive;
  for (const MessageRef& m : dlg_->Model().StoreCopy(MEC_LOCATION_PHONE))
    if (m->fields.uIndex == 5) atFive.push_back(m->data);
  EXPECT_EQ(atFive, std::vector<std::u16string>{u"new at five"});
}

TEST_F(MessagesLoadTest, TheProgressWindowShowsTextsAndEndsOnACloseFromAnotherThread) {
  Make();
  CMessagesPaneProcess progress(dlg_.get());
  velmar::testing::LeaveOpen(velmar::testing::ModalKind::Dialog, u"Velmar - please wait");
  std::thread closer([] {
    HWND w = velmar::testing::WaitForWindow(u"Velmar - please wait", 10000);
    const char16_t* label = u"Reading";
    SendMessageW(w, kMsgProcessText, reinterpret_cast<WPARAM>(label), reinterpret_cast<LPARAM>(u"(1/2)"));
    SendMessageW(w, kMsgProcessText, reinterpret_cast<WPARAM>(label), reinterpret_cast<LPARAM>(u""));
    PostMessageW(w, WM_CLOSE, 0, 0);
  });
  progress.DoModal();
  closer.join();
  EXPECT_EQ(Utf8(progress.m_label.m_strText), "Reading");
  EXPECT_EQ(Utf8(progress.m_count.m_strText), "");  // an empty count clears it
}

TEST_F(MessagesLoadTest, ALoadFasterThanTheWaitWindowStillClosesIt) {
  // An empty phone: the load ends before the host has opened its wait window.
  device_.lists[MEC_LOCATION_PHONE].clear();
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  MakeForHost();
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_EQ(dlg_->GetLoadState(), 1);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return !dlg_->LoadRunning(); }));
  HWND wait = RecordingWindow(u"Velmar - please wait");
  EXPECT_TRUE(PumpUntil([&] { return Heard(wait, WM_CLOSE, 0); }));
  DestroyWindow(wait);

  // The same for the click on a store never read: the progress window is
  // there before the load starts, so the click always comes back.
  SendMessageW(Window(), kMsgDeviceState, kLinkDown, 0);
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
  SendMessageW(Window(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(Window(), kMsgActivate, 1, 0);
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  EXPECT_EQ(dlg_->PhoneLoaded(), 1);
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
}

// The SIM nodes' texts as shipped, in every language, name where the store's
// count goes, as the PC and phone nodes show theirs.
TEST(MessagesSimLabels, TheShippedTextsCarryTheCount) {
  const struct {
    const char* file;
    const char* key;
    const char* shown;
  } cases[] = {
      {"English.ini", "UI_PUBLIC_SIM_DIG", "SIM card(7)"},   {"English.ini", "UI_PUBLIC_SIM1_DIG", "SIM card 1(7)"},
      {"English.ini", "UI_PUBLIC_SIM2_DIG", "SIM card 2(7)"}, {"German.ini", "UI_PUBLIC_SIM_DIG", "SIM-Karte(7)"},
      {"German.ini", "UI_PUBLIC_SIM1_DIG", "SIM-Karte 1(7)"}, {"German.ini", "UI_PUBLIC_SIM2_DIG", "SIM-Karte 2(7)"},
  };
  for (const auto& c : cases) {
    const std::string ini = velmar::test::ReadFile(velmar::test::SourceDir() / "resources/Resource/Language" / c.file);
    const std::string start = std::string("\n") + c.key + "=";
    const size_t at = ini.find(start);
    ASSERT_NE(at, std::string::npos) << c.file << " " << c.key;
    std::string text = ini.substr(at + start.size(), ini.find('\n', at + 1) - at - start.size());
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const CString label = toolkit::FormatCountLabel(CString(velmar::Utf8ToUtf16(text).c_str()), 7);
    EXPECT_EQ(Utf8(label), c.shown) << c.file << " " << c.key;
  }
}
