// Small operations of the messages window: the folder counts and the unread
// flag, the refresh button, the keys the main program relays, and the
// store-full and SIM choice dialogs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;

namespace {

// Walks the direct children only, in tree order, so nested folders are left out. A null item ends
// the loop, and a parent without children gives an empty vector.
std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM parent) {
  std::vector<std::string> texts;
  for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i)) texts.push_back(Utf8(tree.GetItemText(i)));
  return texts;
}

// A top-level window that counts the messages it is sent.
std::vector<UINT> g_received;
// Messages from WM_USER up are recorded and answered with 0. Everything below goes to
// DefWindowProcW, which window creation relies on: a 0 in answer to WM_NCCREATE would make
// CreateWindowExW fail.
LRESULT Counter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) {
    g_received.push_back(message);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
// Each call starts a new count, because g_received is shared by the whole test file. The window
// lacks WS_VISIBLE, so it is not shown, and the caller destroys it.
HWND CountingWindow(const char16_t* title) {
  // The static initialiser registers the class once per process. Registering the same class name a
  // second time would fail.
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Counter;
    wc.lpszClassName = u"MessagesCounter";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  g_received.clear();
  return CreateWindowExW(0, u"MessagesCounter", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

class MessagesCommandsTest : public MessagesWindowTest {
 protected:
  FakeDevice device_;
};

// --------------------------------------------------------------- counts

TEST_F(MessagesCommandsTest, FolderLabelsFollowTheStoreAndTheUnreadFlagReachesOurMainWindow) {
  // The second number ties a message to its folder: messages made with 11 count for the inbox, the
  // one with 15 for Work. The inbox is labelled "Inbox" although its box is named "in", while Work
  // keeps its given name.
  device_.boxes[MEC_LOCATION_PC] = {FakeDevice::Box(2, 11, MEC_MSG_BOX_INBOX, u"in"), FakeDevice::Box(2, 15, 9, u"Work")};
  auto& pc = device_.lists[MEC_LOCATION_PC];
  // i = 0, 1 and 2 are unread and the other seven are read, which gives the 3/10 expected below.
  for (int i = 0; i < 10; ++i) pc.push_back(InBox(2, 11, i < 3 ? MEC_MSG_RECEIVED_UNREAD : MEC_MSG_RECEIVED_READ));
  pc.push_back(InBox(2, 15, MEC_MSG_RECEIVED_READ));
  // The counting window has to exist before the counts are updated, or the unread message would
  // have no window here to arrive at.
  HWND main = CountingWindow(u"Velmar");
  Make();
  const HTREEITEM root = dlg_->RootItem(kStorePc);
  // The folder nodes come first, because the counts are written into the labels of nodes that
  // already exist.
  dlg_->BuildBoxNodes(MEC_LOCATION_PC);
  dlg_->UpdateAllTreeCounts();
  // A label without "(" gets its count appended.
  EXPECT_EQ(Children(dlg_->Tree(), root), (std::vector<std::string>{"Inbox (3/10)", "Work(1)"}));
  // The root shows the total over its folders without an unread part: 10 in the inbox and 1 in
  // Work make 11.
  EXPECT_EQ(Utf8(dlg_->Tree().GetItemText(root)), "PC(11)");
  // The fallback of 0 means that a 1 can only come from a value that was really written.
  EXPECT_EQ(GetIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_UNREAD_FLAG ", 0), 1);
  // Only the arrival of the message is checked here, not how often it is sent.
  EXPECT_NE(std::count(g_received.begin(), g_received.end(), kMsgUnreadFlag), 0);

  pc.erase(pc.begin());  // one unread message deleted
  // The new numbers replace the old ones inside the label instead of being appended again: 3/10
  // becomes 2/9, and the root goes from 11 to 10.
  dlg_->UpdateAllTreeCounts();
  EXPECT_EQ(Children(dlg_->Tree(), root), (std::vector<std::string>{"Inbox (2/9)", "Work(1)"}));
  EXPECT_EQ(Utf8(dlg_->Tree().GetItemText(root)), "PC(10)");

  // The list's fill writes the flag from the store lists and tells the main
  // window again.
  g_received.clear();
  // The statuses change in the fake device first. ReadStore then brings them into the model, and
  // FillList works on the model's copy, so the three steps must keep this order.
  for (StoredMessage& m : pc) m.fields.eStatus = MEC_MSG_RECEIVED_READ;
  dlg_->Model().ReadStore(MEC_LOCATION_PC);
  dlg_->FillList(dlg_->Model().StoreCopy(MEC_LOCATION_PC));
  // Here the fallback is 1, so the 0 must have been written by the fill.
  EXPECT_EQ(GetIniInt(u"REMEMBER_SELECTION_SECTION", u"SMS_UNREAD_FLAG ", 1), 0);
  // Comparing the whole vector demands exactly one message from a single fill.
  EXPECT_EQ(g_received, std::vector<UINT>{kMsgUnreadFlag});
  DestroyWindow(main);
}

// -------------------------------------------------------------- refresh

TEST_F(MessagesCommandsTest, RefreshWithoutAPhoneSaysSoAndReadsNothing) {
  Make();
  SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
  // Taken after the activation, so that reads made by the activation itself are not blamed on the
  // refresh.
  const std::vector<int> loadedBefore = device_.Loaded();
  std::string shown;
  vt::Answer notice;
  notice.threadId = GetCurrentThreadId();
  // The texts are collected while the box still exists. The close is posted rather than sent, so
  // this callback returns before the box goes away.
  notice.drive = [&](HWND box) {
    shown = ControlTexts(box);
    PostMessageW(box, WM_CLOSE, 0, 0);
  };
  // The answer is set up before the command is sent, because SendMessageW does not return while
  // the modal box is open.
  vt::AnswerNext(notice);
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kIdRefresh, 0);
  EXPECT_NE(shown.find("Please connect a phone first."), std::string::npos) << shown;
  EXPECT_EQ(device_.Loaded(), loadedBefore);
  EXPECT_FALSE(dlg_->LoadRunning());
}

// The window's boxes go through the notices it is handed: a test's record
// them, and no box of the skin shows.
TEST_F(MessagesCommandsTest, TheWindowsBoxesGoThroughItsNotices) {
  KeptNotices told;
  Make();
  // No answer is prepared in this test, so a real box would stay open and block it. The recorded
  // text is the only trace of the notice.
  dlg_->SetNotices(told);
  SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kIdRefresh, 0);
  EXPECT_EQ(told.texts, std::vector<std::string>{"Please connect a phone first."});
}

TEST_F(MessagesCommandsTest, RefreshDuringALoadReadsThePhoneAgainWithEachMessageOnce) {
  auto& phone = device_.lists[MEC_LOCATION_PHONE];
  for (uint32_t i = 0; i < 2000; ++i) {
    StoredMessage m = InBox(MEC_LOCATION_PHONE, 1, MEC_MSG_RECEIVED_READ);
    // A distinct index for each message lets the test tell a repeated message from a new one.
    m.fields.uIndex = i;
    phone.push_back(m);
  }
  device_.lists[MEC_LOCATION_PC] = {InBox(MEC_LOCATION_PC, 1, MEC_MSG_RECEIVED_READ)};
  device_.boxes[MEC_LOCATION_PHONE] = {FakeDevice::Box(1, 1, MEC_MSG_BOX_INBOX, u"in")};
  // The setting is in place before Make and before the activation whose load depends on it.
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  Make();
  HWND w = dlg_->GetSafeHwnd();
  // The link is reported up before the activation, so that the activation finds a phone to load
  // from.
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  SendMessageW(w, kMsgActivate, 1, 0);  // the activation's load runs now
  SendMessageW(w, WM_COMMAND, kIdRefresh, 0);
  // The refresh waited for its own load in its progress window.
  EXPECT_FALSE(dlg_->LoadRunning());
  // The set and the size check belong together. If both loads had added their messages, the copy
  // would hold 4000 entries while the set still had 2000 indexes; a lost message would lower both.
  std::set<uint32_t> indexes;
  for (const MessageRef& m : dlg_->Model().StoreCopy(MEC_LOCATION_PHONE)) indexes.insert(m->fields.uIndex);
  EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE).size(), 2000u);
  EXPECT_EQ(indexes.size(), 2000u);
  EXPECT_EQ(dlg_->NeedsLoad(), 0);
  // The PC node is shown again.
  EXPECT_EQ(dlg_->Tree().GetSelectedItem(), dlg_->RootItem(kStorePc));
  // One row is the single PC message, which shows that the list holds the PC store and not the
  // 2000 phone messages.
  EXPECT_EQ(dlg_->List().GetItemCount(), 1);
  EXPECT_EQ(Children(dlg_->Tree(), dlg_->RootItem(kStorePhone)), std::vector<std::string>{"Inbox (0/2000)"});
  // The conversations window's end of load clears the load due.
  dlg_->SetNeedsLoad(true);
  EXPECT_EQ(SendMessageW(w, kMsgSmsLoaded, 0, 0), 1);
  EXPECT_EQ(dlg_->NeedsLoad(), 0);
}

// ----------------------------------------------------------------- keys

TEST(MessagesKeys, WhatEachKeyDoesWhere) {
  // The table below keeps pointers to these three messages, so they must live as long as the loop
  // that reads it.
  StoredMessage draft = InBox(2, 1, MEC_MSG_DRAFT), received = InBox(2, 1, MEC_MSG_RECEIVED_READ),
                mmsDraft = InBox(2, 1, MEC_MSG_DRAFT, MEC_MSG_MMS);
  // Store and folder are separate inputs because they can disagree: in "paste into a SIM folder"
  // the store is 2, the PC, but the folder is 0, and the paste is refused. By the row names, 0 and
  // 4 are the SIMs and 1 is the phone.
  struct Case {
    const char* what;
    UINT key;
    bool ctrl, shift;
    int store, folder, selected;
    const StoredMessage* message;
    bool pasteList, writeToSim, sim1;
    KeyCommand expected;
  } cases[] = {
      {"arrow", VK_DOWN, false, false, 0, 0, 1, nullptr, false, false, false, KeyCommand::ListClick},
      {"delete on the PC", VK_DELETE, false, false, 2, 2, 1, &draft, false, false, false, KeyCommand::Delete},
      {"delete on a SIM", VK_DELETE, false, false, 0, 0, 1, &draft, false, false, false, KeyCommand::None},
      {"delete on SIM 2", VK_DELETE, false, false, 4, 4, 1, &draft, false, false, false, KeyCommand::None},
      {"a letter alone", 'E', false, false, 2, 2, 1, &draft, false, false, false, KeyCommand::None},
      {"edit one draft", 'E', true, false, 2, 2, 1, &draft, false, false, false, KeyCommand::Edit},
      {"edit two rows", 'E', true, false, 2, 2, 2, &draft, false, false, false, KeyCommand::None},
      {"edit a received one", 'E', true, false, 2, 2, 1, &received, false, false, false, KeyCommand::None},
      {"edit an MMS", 'E', true, false, 2, 2, 1, &mmsDraft, false, false, false, KeyCommand::None},
      {"save without shift", 'S', true, false, 2, 2, 1, &draft, false, false, false, KeyCommand::None},
      {"save as text", 'S', true, true, 2, 2, 1, &draft, false, false, false, KeyCommand::SaveAsText},
      {"cut on a SIM", 'X', true, false, 0, 0, 1, &draft, false, false, false, KeyCommand::None},
      {"cut on the phone", 'X', true, false, 1, 1, 1, &draft, false, false, false, KeyCommand::Cut},
      {"paste of nothing", 'V', true, false, 2, 2, 0, nullptr, false, false, false, KeyCommand::None},
      {"paste on the PC", 'V', true, false, 2, 2, 0, nullptr, true, false, false, KeyCommand::Paste},
      {"paste into a SIM folder", 'V', true, false, 2, 0, 0, nullptr, true, false, false, KeyCommand::None},
      {"SIM writes, card absent", 'V', true, false, 0, 0, 0, nullptr, true, true, false, KeyCommand::None},
      {"SIM writes, card there", 'V', true, false, 0, 0, 0, nullptr, true, true, true, KeyCommand::Paste},
      {"select all", 'A', true, false, 0, 0, 0, nullptr, false, false, false, KeyCommand::SelectAll},
      {"copy", 'C', true, false, 0, 0, 1, &received, false, false, false, KeyCommand::Copy},
      {"new", 'N', true, false, 0, 0, 0, nullptr, false, false, false, KeyCommand::NewSms},
  };
  for (const Case& c : cases) {
    KeyContext context;
    context.ctrl = c.ctrl;
    context.shift = c.shift;
    context.currentStore = c.store;
    context.folderLocation = c.folder;
    context.selectionCount = c.selected;
    context.selected = c.message;
    // The table says whether there is something to paste, while the context asks whether the list
    // is empty, hence the negation.
    context.pasteListEmpty = !c.pasteList;
    context.writeToSim = c.writeToSim;
    context.sim1Ready = c.sim1;
    EXPECT_EQ(MessagesModel::CommandForKey(c.key, context), c.expected) << c.what;
  }
}

namespace {

// The window with the commands the keys reach recorded instead of run.
class KeyRecorder : public CMessagesPaneDlg {
 public:
  // Calls are kept in order, so one comparison at the end covers which commands ran, how often and
  // in what sequence.
  std::vector<std::string> calls;

 protected:
  // The overrides do not call the base class, so no message is deleted and no editor or file
  // dialog opens during the key test.
  void OnDelete() override { calls.push_back("delete"); }
  void OnEditMessage() override { calls.push_back("edit"); }
  void OnSaveAsText() override { calls.push_back("save"); }
};

// Holds a key down as the window's thread sees it.
void Hold(HWND w, UINT key, bool down) {
  // The key message goes through the thread's queue and is pumped at once, so the key state has
  // changed before the next relayed key is handled.
  PostMessageW(w, down ? WM_KEYDOWN : WM_KEYUP, key, 0);
  vt::PumpFor(0);
}

}  // namespace

TEST_F(MessagesCommandsTest, RelayedKeysReadCtrlAndShiftAsTheyAreHeld) {
  KeyRecorder dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  HWND w = dlg.GetSafeHwnd();
  // The relay carries the original key message in wParam and the key code in lParam.
  auto key = [&](UINT k) { return SendMessageW(w, kMsgPluginKey, WM_KEYDOWN, k); };
  dlg.Model().Select(std::make_shared<const StoredMessage>(InBox(2, 1, MEC_MSG_DRAFT)));
  dlg.Model().SetCurrentStore(MEC_LOCATION_PC);
  dlg.Model().SetSelectionCount(1);
  // Without Ctrl the letter runs no command, yet the relay still answers 1. The return value
  // therefore does not tell whether anything was done; only the recorded calls do.
  EXPECT_EQ(key('E'), 1);
  Hold(w, VK_CONTROL, true);
  EXPECT_EQ(key('E'), 1);
  // With two rows selected Ctrl+E does nothing, and the Ctrl+S after it lacks Shift. Neither adds
  // a call, so "save" directly follows "edit" in the expected list.
  dlg.Model().SetSelectionCount(2);
  key('E');
  key('S');
  Hold(w, VK_SHIFT, true);
  key('S');
  // Both keys are released so that Delete arrives alone.
  Hold(w, VK_SHIFT, false);
  Hold(w, VK_CONTROL, false);
  key(VK_DELETE);
  // The same key on the SIM store must not add a second "delete".
  dlg.Model().SetCurrentStore(MEC_LOCATION_SIM);
  key(VK_DELETE);
  EXPECT_EQ(SendMessageW(w, kMsgPluginKey, WM_KEYUP, VK_DELETE), 1);
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"edit", "save", "delete"}));
}

// --------------------------------------------------------------- dialogs

TEST_F(MessagesCommandsTest, TheStoreFullNoticeEndsAlikeByOkEscapeAndTheCloseBox) {
  Make();
  struct Way {
    const char* what;
    std::function<void(HWND)> close;
  } ways[] = {
      {"OK", [](HWND d) { vt::ClickButton(d, IDOK, vt::Wait::No); }},
      {"Escape", [](HWND d) { vt::PressKey(d, VK_ESCAPE, vt::Wait::No); }},
      {"close box", [](HWND d) { PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const Way& way : ways) {
    std::string title, texts;
    vt::Answer answer;
    answer.threadId = GetCurrentThreadId();
    answer.drive = [&](HWND d) {
      title = TextOf(d);
      texts = ControlTexts(d);
      way.close(d);
    };
    // Set up anew for each way, before DoModal blocks until the dialog ends.
    vt::AnswerNext(answer);
    CMessagesPaneCapacityFullDlg full(dlg_.get());
    // Escape and the close box also return IDOK, not IDCANCEL, so a caller cannot tell the three
    // ways apart.
    EXPECT_EQ(full.DoModal(), IDOK) << way.what;
    EXPECT_EQ(title, "SMS Capacity");
    EXPECT_NE(texts.find("OK|"), std::string::npos) << texts;
    // The text is read from the member after the window has closed; the dialog object outlives its
    // window.
    EXPECT_EQ(Utf8(full.m_text.m_strText), "The phone's message store is full.");
  }
}

TEST_F(MessagesCommandsTest, TheSimChoiceOffersThePresentCardsAndBackingOutSendsNothing) {
  Make();
  // The defaulted comparison lets a single EXPECT_EQ check the checked and the enabled state
  // together.
  struct State {
    bool checked, enabled;
    bool operator==(const State&) const = default;
  };
  // With no card the first radio stays checked but disabled and OK is disabled too. With only the
  // second card the check moves to the second radio; with both cards the first is preselected.
  struct Case {
    int sim1, sim2;
    State radio1, radio2;
    bool ok;
  } cases[] = {
      {0, 0, {true, false}, {false, false}, false},
      {1, 1, {true, true}, {false, true}, true},
      {0, 1, {false, false}, {true, true}, true},
      {1, 0, {true, false}, {false, false}, true},
  };
  auto read = [](HWND d, int id) {
    HWND c = vt::FindControl(d, id);
    return State{SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED, IsWindowEnabled(c) != FALSE};
  };
  for (const Case& c : cases) {
    // Both states are written before the dialog is created in each round, so values from the
    // previous round cannot leak in.
    program_.SetInt(u"USIM_SECTION", u"USIM1_STATUS", c.sim1);
    program_.SetInt(u"USIM_SECTION", u"USIM2_STATUS", c.sim2);
    State r1{}, r2{};
    bool ok = false;
    vt::Answer answer;
    answer.threadId = GetCurrentThreadId();
    answer.drive = [&](HWND d) {
      // The controls are read before the click, as they are gone once the dialog ends. 9100 and
      // 9101 are the two radios, 9097 is OK and 9070 is the way out without confirming.
      r1 = read(d, 9100);
      r2 = read(d, 9101);
      ok = IsWindowEnabled(vt::FindControl(d, 9097)) != FALSE;
      // OK where it can be pressed, else the only way out.
      vt::ClickButton(d, ok ? 9097 : 9070, vt::Wait::No);
    };
    vt::AnswerNext(answer);
    CMessagesPaneSelSimDlg choice(dlg_.get());
    choice.DoModal();
    EXPECT_EQ(r1, c.radio1) << c.sim1 << c.sim2;
    EXPECT_EQ(r2, c.radio2) << c.sim1 << c.sim2;
    EXPECT_EQ(ok, c.ok) << c.sim1 << c.sim2;
    EXPECT_EQ(choice.m_bConfirmed, c.ok ? 1 : 0);
    // The SIM number is 2 only when the second card is the only one. With no card it is still 1
    // although nothing was confirmed, so m_nSim means something only when m_bConfirmed is 1.
    EXPECT_EQ(choice.m_nSim, c.sim1 == 0 && c.sim2 == 1 ? 2 : 1);
  }

  // Escape and the close box are Cancel, whatever was chosen.
  program_.SetInt(u"USIM_SECTION", u"USIM1_STATUS", 1);
  // With both cards present OK could be pressed, so an unconfirmed result comes from the way the
  // dialog was left and not from a missing card.
  program_.SetInt(u"USIM_SECTION", u"USIM2_STATUS", 1);
  for (bool escape : {true, false}) {
    vt::Answer answer;
    answer.threadId = GetCurrentThreadId();
    answer.drive = [&](HWND d) {
      if (escape) {
        vt::PressKey(d, VK_ESCAPE, vt::Wait::No);
      } else {
        PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    };
    vt::AnswerNext(answer);
    CMessagesPaneSelSimDlg choice(dlg_.get());
    choice.DoModal();
    EXPECT_EQ(choice.m_bConfirmed, 0) << escape;
  }
}
