// The conversation list window: the plug-in as the host drives it, and the
// window driven as a user would against the tests' device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/window/screen.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/DialoguePaneDlg.h"
#include "plugins/conversations/DialoguePaneProcess.h"
#include "plugins/conversations/tests/ConversationsFixture.h"
#include "plugins/conversations/tests/FakeDevice.h"
#include "ui/toolkit/CommonConfig.h"
#include "ui/toolkit/PluginModule.h"

using namespace conversations;
using namespace conversations::test;
namespace vt = velmar::testing;

namespace {

ChatMessage At(ChatMessage m, int location, uint32_t index) {
  m.location = location;
  m.index = index;
  return m;
}

class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetIniFileName(u"\\App.Config.ini");
    dlg_ = std::make_unique<CDialoguePaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
  }
  void TearDown() override { vt::ClearAnswers(); }
  HWND W() const { return dlg_->GetSafeHwnd(); }
  // Activation with a phone whose load has been done already.
  void ShowConnected() {
    SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(W(), kMsgSmsLoaded, 0, 0);
    SendMessageW(W(), kMsgActivate, 1, 0);
  }
  std::vector<std::string> Column0() {
    std::vector<std::string> rows;
    for (int i = 0; i < dlg_->List().GetItemCount(); i += 2) rows.push_back(Utf8(dlg_->List().GetItemText(i, 0)));
    return rows;
  }
  void Confirm(const char16_t* text, int answer) { vt::AnswerNext({vt::ModalKind::MessageBox, 0, text, answer}); }

  ProgramWithSkin program_{true};
  FakeDevice device_;
  std::unique_ptr<CDialoguePaneDlg> dlg_;
};

}  // namespace

TEST(DialoguePanePlugIn, LoadStateAsTheHostReadsIt) {
  velmar::test::BuildProgramFolder build;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\DialoguePane.dll");
  ASSERT_NE(library, nullptr) << LastLoadError();
  auto get = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(get, nullptr);
  std::unique_ptr<PluginModule> plugin(get());
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->GetLoadState(), 0);  // no window
  HWND untouched = reinterpret_cast<HWND>(0x1234);
  plugin->GetWindowHandle(&untouched, nullptr);
  EXPECT_EQ(untouched, reinterpret_cast<HWND>(0x1234));

  HWND host = CreateWindowExW(0, u"#32770", u"Host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  plugin->Create(host, 1125);
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_GE(vt::ReadControls(window).size(), 11u);

  struct Step {
    UINT message;
    WPARAM wParam;
    int state;
  } steps[] = {
      {kMsgDeviceState, kLinkDown, 0},  // disconnected
      {kMsgDeviceState, kLinkUp, 1},    // connected, the load is due
      {kMsgSmsLoaded, 0, 0},            // the messages window loaded the phone
      {kMsgDeviceState, kLinkDown, 0},
      {kMsgDeviceState, kLinkUp, 1},
  };
  for (const Step& s : steps) {
    SendMessageW(window, s.message, s.wParam, 0);
    EXPECT_EQ(plugin->GetLoadState(), s.state) << s.message << " " << s.wParam;
  }
  // A window shown when the link comes has nothing due.
  SendMessageW(window, kMsgDeviceState, kLinkDown, 0);
  plugin->Show();
  SendMessageW(window, kMsgActivate, 1, 0);  // disconnected: shown, no load
  SendMessageW(window, kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(plugin->GetLoadState(), 0);
  plugin->Close();
  plugin.reset();
  DestroyWindow(host);
}

// The two columns take the list's width but the scroll bar's room; the
// title band names the window.
TEST_F(PaneTest, TheRowsFillTheListsWidth) {
  ShowConnected();
  EXPECT_EQ(Utf8(dlg_->m_stTitle.m_strText), "Conversations");
  EXPECT_TRUE(dlg_->m_stTitle.IsWindowVisible());
  CRect area;
  dlg_->List().GetClientRect(&area);
  const int used = dlg_->List().GetColumnWidth(0) + dlg_->List().GetColumnWidth(1);
  EXPECT_LE(used, area.Width());
  EXPECT_GE(used, area.Width() - GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(PaneTest, SelectionOpensTheConversationOnce) {
  device_.contacts[u"00138000"] = {u"John", u""};
  device_.lists[MEC_LOCATION_PC] = {Sms(u"5550001", u"", 9, u"newest"), Sms(u"+8613800138000", u"", 5, u"a\r\nb"),
                                    Sms(u"13800138000", u"", 4), Sms(u"", u"13800138000", 3), Sms(u"4440001", u"", 1)};
  ShowConnected();
  ASSERT_EQ(Column0(), (std::vector<std::string>{" <5550001>(1)\r\nnewest", "John <+8613800138000>(3)\r\na b",
                                                 " <4440001>(1)\r\nhi"}));
  EXPECT_FALSE(dlg_->m_btDelete.IsWindowEnabled());
  EXPECT_TRUE(dlg_->m_btClear.IsWindowEnabled());

  // A click on the second row of a conversation selects it by its head.
  ASSERT_TRUE(vt::ClickListItem(dlg_->List().GetSafeHwnd(), 3));
  EXPECT_EQ(Utf8(dlg_->m_strSelected), "John <+8613800138000>(3)");
  EXPECT_TRUE(dlg_->m_btDelete.IsWindowEnabled());

  std::vector<std::string> opened;
  dlg_->m_runConversation = [&](const CString& title) {
    opened.push_back(Utf8(title));
    // A double click inside the open conversation reaches the list window,
    // which ignores it while the conversation is open.
    SendMessageW(W(), kMsgOpenConversation, 0, 0);
  };
  SendMessageW(W(), kMsgOpenConversation, 0, 0);
  EXPECT_EQ(opened, (std::vector<std::string>{"John <+8613800138000>"}));
  EXPECT_EQ(dlg_->m_bConversationOpen, 0);
}

TEST_F(PaneTest, DeletingAConversationLeavesOthersWithTheSameEnding) {
  // Two conversations whose numbers share their last eight digits.
  device_.lists[MEC_LOCATION_PC] = {At(Sms(u"+8613800138000", u"", 9, u"mine"), MEC_LOCATION_PC, 1),
                                    At(Sms(u"+4413800138000", u"", 8, u"other"), MEC_LOCATION_PC, 2)};
  device_.lists[MEC_LOCATION_PHONE] = {At(Sms(u"13800138000", u"", 7, u"mine too"), MEC_LOCATION_PHONE, 3),
                                       At(Sms(u"", u"+4413800138000", 6, u"other too"), MEC_LOCATION_PHONE, 4)};
  ShowConnected();
  ASSERT_EQ(dlg_->List().GetItemCount(), 4);
  ASSERT_TRUE(vt::ClickListItem(dlg_->List().GetSafeHwnd(), 0));

  Confirm(u"Delete", IDCANCEL);
  ASSERT_TRUE(vt::ClickButton(W(), kIdDelete));
  EXPECT_TRUE(device_.deleted.empty());

  Confirm(u"Delete", IDOK);
  ASSERT_TRUE(vt::ClickButton(W(), kIdDelete));
  EXPECT_EQ(device_.deleted, (std::vector<std::pair<uint32_t, int>>{{1, MEC_LOCATION_PC}, {3, MEC_LOCATION_PHONE}}));
  EXPECT_EQ(Column0(), (std::vector<std::string>{" <+4413800138000>(2)\r\nother"}));
  EXPECT_EQ(dlg_->Model().Cache().size(), 2u);
  EXPECT_FALSE(dlg_->m_btDelete.IsWindowEnabled());
}

TEST_F(PaneTest, ClearAllTouchesThePcOnlyWhenThePhoneCleared) {
  struct Case {
    int twoSims;
    std::pair<uint32_t, int> failing;
    std::vector<std::pair<uint32_t, int>> calls;
    bool failed;
  };
  const std::vector<std::pair<uint32_t, int>> phone = {{0, 1}, {1, 1}, {3, 1}, {0, 0}};
  auto with = [&](std::vector<std::pair<uint32_t, int>> more) {
    std::vector<std::pair<uint32_t, int>> all = phone;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {0, {}, with({{57281, 2}, {57282, 2}, {57284, 2}}), false},
      {1, {}, with({{0, 4}, {57281, 2}, {57282, 2}, {57284, 2}}), false},
      {0, {1, 1}, phone, true},  // a failure stops before the PC store
      {1, {0, 4}, with({{0, 4}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.twoSims) + " " + std::to_string(c.failing.first));
    program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", c.twoSims);
    device_.cleared.clear();
    device_.clearResults.clear();
    if (c.failed) device_.clearResults[c.failing] = MEC_ERROR_COMM_FAILURE;
    ChatMessage inbox = Sms(u"1", u"", 1, u"pc inbox"), fourth = Sms(u"2", u"", 2, u"pc box 57283");
    inbox.boxId = 57281;
    fourth.boxId = 57283;
    device_.lists[MEC_LOCATION_PC] = {inbox, fourth};
    device_.lists[MEC_LOCATION_PHONE] = {Sms(u"3", u"", 3, u"phone", 1, MEC_LOCATION_PHONE)};
    ShowConnected();
    ASSERT_EQ(dlg_->List().GetItemCount(), 6);

    Confirm(u"all", IDOK);
    if (c.failed) Confirm(u"could not", IDOK);
    ASSERT_TRUE(vt::ClickButton(W(), kIdClear));
    EXPECT_EQ(device_.cleared, c.calls);
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    // The list shows what is really left.
    if (c.failed) {
      EXPECT_EQ(dlg_->List().GetItemCount(), 2 * static_cast<int>(dlg_->Model().Conversations().size()));
      EXPECT_EQ(dlg_->Model().Cache().size(), device_.lists[MEC_LOCATION_PC].size() + device_.lists[MEC_LOCATION_PHONE].size());
    } else {
      EXPECT_EQ(Column0(), (std::vector<std::string>{" <2>(1)\r\npc box 57283"}));
      EXPECT_FALSE(dlg_->m_btClear.IsWindowEnabled());
    }
  }
}

TEST_F(PaneTest, ADisconnectEmptiesTheListAndTellsTheOtherConversationWindows) {
  device_.lists[MEC_LOCATION_PC] = {Sms(u"1", u"", 1)};
  ShowConnected();
  ASSERT_EQ(dlg_->List().GetItemCount(), 2);
  Recorder single(u"Conversation"), compose(u"New conversation");
  ASSERT_TRUE(single.Make());
  ASSERT_TRUE(compose.Make());
  SendMessageW(W(), kMsgDeviceState, kLinkDown, 0);
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  EXPECT_EQ(dlg_->GetLoadState(), 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return single.Count(kMsgDeviceState) == 1 && compose.Count(kMsgDeviceState) == 1; }));
  EXPECT_EQ(single.got.back().second, 0u);
  EXPECT_FALSE(dlg_->m_btRefresh.IsWindowEnabled());
  // Shown when the phone comes back, the window lists the stores again and
  // offers Refresh.
  SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
  EXPECT_TRUE(dlg_->m_btRefresh.IsWindowEnabled());
}

TEST_F(PaneTest, TheSearchNarrowsTheList) {
  device_.lists[MEC_LOCATION_PC] = {Sms(u"5550001", u"", 9, u"Dinner?"), Sms(u"5550002", u"", 8, u"lunch")};
  ShowConnected();
  HWND search = GetDlgItem(W(), kIdSearch);
  // The hint never searches; focus empties the box, typing searches.
  EXPECT_EQ(dlg_->List().GetItemCount(), 4);
  ::SetFocus(search);
  ASSERT_TRUE(vt::TypeText(search, u"dinner"));
  EXPECT_EQ(Column0(), (std::vector<std::string>{" <5550001>(1)\r\nDinner?"}));
  // Into the list the rows found stay (a click there picks one of them);
  // the box keeps the search that found them.
  ::SetFocus(dlg_->List().GetSafeHwnd());
  EXPECT_EQ(Column0(), (std::vector<std::string>{" <5550001>(1)\r\nDinner?"}));
  EXPECT_EQ(dlg_->m_bSearchHint, 0);
  // Entering the box again empties it: the full list.
  ::SetFocus(search);
  EXPECT_EQ(dlg_->List().GetItemCount(), 4);
  ASSERT_TRUE(vt::TypeText(search, u"lunch"));
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
  // Anywhere else the hint and the full list come back.
  ::SetFocus(GetDlgItem(W(), kIdNew));
  EXPECT_EQ(dlg_->List().GetItemCount(), 4);
  EXPECT_EQ(dlg_->m_bSearchHint, 1);
}

// Sends a backup restored onto the PC keep no stamp of the phone's: each is
// told from its copy in the phone's sent box by time, on the PC's clock. A
// list built while the link still asked the phone its clock (here an hour
// ahead) took the clocks as agreeing and showed each send twice until a
// Refresh; the window groups the conversations again once the distance has
// come.
TEST_F(PaneTest, SendsWithoutAStampAreOnceWhenTheClockAnswerComesAfterTheList) {
  device_.SetClock({std::nullopt, true});
  const char16_t* texts[] = {u"one", u"two", u"three", u"four"};
  for (uint32_t i = 0; i < 4; ++i) {
    ChatMessage pc = At(Sms(u"", u"5550002", 10 + static_cast<int>(i), texts[i], MEC_MSG_SENT), MEC_LOCATION_PC, 1 + i);
    ChatMessage phone = At(pc, MEC_LOCATION_PHONE, 20 + i);
    phone.time.uHour += 1;
    device_.lists[MEC_LOCATION_PC].push_back(pc);
    device_.lists[MEC_LOCATION_PHONE].push_back(phone);
  }
  ShowConnected();
  auto head = [&] {
    const std::vector<std::string> rows = Column0();
    return rows.size() == 1 ? rows[0].substr(0, rows[0].find('\r')) : "rows: " + std::to_string(rows.size());
  };
  EXPECT_EQ(head(), " <5550002>(8)");
  device_.SetClock({3600, false});
  EXPECT_TRUE(vt::WaitUntil([&] { return head() == " <5550002>(4)"; })) << head();
}

TEST_F(PaneTest, RefreshLoadsBehindTheProgressWindow) {
  device_.lists[MEC_LOCATION_PC] = {Sms(u"1", u"", 1)};
  device_.loadTotals[MEC_LOCATION_PHONE] = 3;
  // Not connected: the button is off, and a refresh asked for all the same
  // gives a notice and no load.
  SendMessageW(W(), kMsgActivate, 1, 0);
  EXPECT_FALSE(dlg_->m_btRefresh.IsWindowEnabled());
  Confirm(u"connect", IDOK);
  SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdRefresh, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(W(), kIdRefresh)));
  EXPECT_TRUE(device_.Loaded().empty());
  EXPECT_EQ(vt::PendingAnswers(), 0u);

  ShowConnected();
  device_.lists[MEC_LOCATION_PHONE] = {Sms(u"2", u"", 2, u"from the phone", 1, MEC_LOCATION_PHONE)};
  // The progress window runs until the load closes it.
  ASSERT_TRUE(vt::ClickButton(W(), kIdRefresh));
  ASSERT_TRUE(vt::WaitUntil([&] { return dlg_->List().GetItemCount() == 4; }));
  EXPECT_EQ(device_.Loaded(), (std::vector<int>{MEC_LOCATION_PHONE, MEC_LOCATION_SIM}));
  EXPECT_EQ(dlg_->GetLoadState(), 0);
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_EQ(FindOwnWindow(u"Velmar - please wait"), nullptr);
}

TEST_F(PaneTest, TheProgressWindowTakesTextsAndClosesWhenTheLoadIsOver) {
  // Without its picture the window works as well.
  fs::remove(program_.path() / "SKIN" / "DEFAULT" / "progress.gif");
  CDialoguePaneProcess progress(dlg_.get());
  std::string before, after;
  progress.m_onShown = [&] {
    before = Utf8(progress.m_label.m_strText) + "|" + Utf8(progress.m_count.m_strText);
    SendMessageW(progress.m_hWnd, kMsgProcessText, reinterpret_cast<WPARAM>(u"Phone"), reinterpret_cast<LPARAM>(u"(1/3)"));
    after = Utf8(progress.m_label.m_strText) + "|" + Utf8(progress.m_count.m_strText);
    // As the load's end closes it.
    progress.PostMessage(WM_CLOSE);
  };
  progress.DoModal();
  EXPECT_EQ(before, "|");
  EXPECT_EQ(after, "Phone|(1/3)");
}

TEST_F(PaneTest, WriteSkinIntWritesTheSkinTheWindowsRead) {
  // Without a skin folder setting: the default skin's file.
  WriteSkinInt(u"UI_SMS_CHAT_NEW_BT_CONTACT_SEL.X", 321);
  EXPECT_EQ(GetPrivateProfileIntW(u"UI_SMS_CHAT_SECTION", u"UI_SMS_CHAT_NEW_BT_CONTACT_SEL.X", 0,
                                  CString(velmar::Utf8ToUtf16(program_.File("SKIN/DEFAULT/Config.ini")).c_str())),
            321u);
  EXPECT_FALSE(fs::exists(program_.path() / "Config.ini"));
}

namespace {

// The window on a private X server, driven by real pointer events
// (xdotool, through the server's test extension).
class PanePointerTest : public PaneTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
    fs::copy_file(velmar::test::BuildBinDir() / "VelmarScreen.so", program_.path() / "VelmarScreen.so");
    ASSERT_TRUE(velmar::screen::Start(server_.display().c_str()));
    PaneTest::SetUp();
  }
  void TearDown() override {
    dlg_.reset();
    velmar::screen::Stop();
    PaneTest::TearDown();
  }
  static POINT Centre(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Moves the pointer to a screen point, then `what` (clicks, wheel turns);
  // the server takes the two in order.
  void Pointer(POINT at, const std::string& what) {
    const std::string command = "DISPLAY=" + server_.display() + " xdotool mousemove " + std::to_string(at.x) +
                                " " + std::to_string(at.y) + " " + what;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  int TopRow() { return static_cast<int>(SendMessageW(dlg_->List().GetSafeHwnd(), LVM_GETTOPINDEX, 0, 0)); }

  velmar::test::Xvfb server_;
};

}  // namespace

// With the focus in the search box (empty, or with a search that found
// many), the wheel scrolls the list and a click, then a double click, act
// on the conversation under the pointer.
TEST_F(PanePointerTest, AClickAfterTheWheelActsOnTheRowUnderThePointer) {
  std::vector<std::u16string> numbers;
  for (int i = 0; i < 40; ++i) numbers.push_back((i % 2 ? u"444" : u"555") + velmar::Utf8ToUtf16(std::to_string(1000 + i)));
  for (int i = 0; i < 40; ++i) device_.lists[MEC_LOCATION_PC].push_back(Sms(numbers[i].c_str(), u"", 59 - i));
  std::vector<std::string> opened;
  dlg_->m_runConversation = [&](const CString& title) { opened.push_back(Utf8(title)); };
  ShowConnected();
  HWND list = dlg_->List().GetSafeHwnd();
  HWND search = GetDlgItem(W(), kIdSearch);
  ASSERT_TRUE(vt::WaitUntil([&] { return IsWindowVisible(W()) && dlg_->List().GetItemCount() == 80; }));

  for (const char16_t* found : {u"", u"555"}) {
    SCOPED_TRACE(Utf8(found));
    opened.clear();
    Pointer(Centre(search), "click 1");
    ASSERT_TRUE(vt::WaitUntil([&] { return GetFocus() == search; }));
    if (*found) ASSERT_TRUE(vt::TypeText(search, found));
    const int rows = dlg_->List().GetItemCount();
    ASSERT_EQ(rows, *found ? 40 : 80);
    ASSERT_EQ(TopRow(), 0);
    // Wheel turns over the list until it has scrolled, the focus staying
    // in the box.
    RECT area{};
    GetWindowRect(list, &area);
    const POINT at{area.left + 100, area.top + 5 * 30 + 10};
    for (int turn = 0; turn < 10 && TopRow() < 6; ++turn) {
      const int before = TopRow();
      Pointer(at, "click 5");
      vt::WaitUntil([&] { return TopRow() > before; }, 2000);
    }
    ASSERT_GE(TopRow(), 6);
    ASSERT_EQ(GetFocus(), search);
    // The row under the pointer as the list shows it now.
    LVHITTESTINFO hit{};
    hit.pt = at;
    ScreenToClient(list, &hit.pt);
    const int row = static_cast<int>(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    ASSERT_GE(row, 0);
    const std::string head = Utf8(dlg_->List().GetItemText(row - row % 2, 0));
    const std::string title = head.substr(0, head.find('\r'));
    const int top = TopRow();

    Pointer(at, "click 1");
    ASSERT_TRUE(vt::WaitUntil([&] { return !dlg_->m_strSelected.IsEmpty(); }));
    EXPECT_EQ(Utf8(dlg_->m_strSelected), title);
    EXPECT_EQ(TopRow(), top);
    EXPECT_EQ(dlg_->List().GetItemCount(), rows);
    Pointer(at, "click --repeat 2 --delay 60 1");
    ASSERT_TRUE(vt::WaitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front(), title.substr(0, title.rfind('>') + 1));
    dlg_->m_strSelected = u"";
  }
}
