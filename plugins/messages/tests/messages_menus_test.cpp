// The messages window's command buttons and menus: what a selection, a
// folder, the clipboard and the link enable, the same in the rules, the
// buttons and the context menu; every command reached from each place it is
// offered; the labels after a language change; and saving the selected
// messages as a UTF-16 text file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/menu.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/messages/CommandRules.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;

namespace {

// The enabled commands of `s`, by name, in one fixed order.
std::string EnabledNames(const CommandStates& s) {
  // The order here is the order the expected strings must be written in, because the result is
  // compared as one string. Backing up and restoring share a name: "local" needs both PC flags and
  // "phone" both phone flags, so a state with just one of a pair on shows up as a missing name.
  const std::pair<bool, const char*> all[] = {
      {s.view, "view"},         {s.edit, "edit"},           {s.replySms, "reply"},       {s.forward, "forward"},
      {s.sendSms, "sendSms"},   {s.sendMms, "sendMms"},     {s.sendButton, "sendButton"}, {s.cut, "cut"},
      {s.copy, "copy"},         {s.paste, "paste"},         {s.selectAll, "selectAll"},  {s.selectNone, "selectNone"},
      {s.remove, "delete"},     {s.clear, "clear"},         {s.saveAs, "saveAs"},        {s.print, "print"},
      {s.backupPc && s.restorePc, "local"}, {s.backupPhone && s.restorePhone, "phone"}, {s.newMessage, "new"},
  };
  std::string names;
  for (const auto& [on, name] : all) {
    // The blank goes in front of a name once there is one before it, so {view, copy} gives "view
    // copy" with no blank at either end.
    if (on) names += std::string(names.empty() ? "" : " ") + name;
  }
  return names;
}

// Sets status and type and leaves the other fields at their defaults; in the rules test, messages
// differ in nothing else.
StoredMessage Msg(int status, int type = MEC_MSG_SMS) {
  StoredMessage m;
  m.fields.eStatus = status;
  m.fields.eType = type;
  return m;
}

// The last two arguments are bit masks. The defaults take every kind of message used below, while
// a type mask of 2 makes a folder that takes MMS only.
_MEC_MSG_BOX Folder(int location, uint8_t types = 7, uint8_t statuses = 31) {
  _MEC_MSG_BOX box = FakeDevice::Box(location, 1, MEC_MSG_BOX_ALL, u"all");
  box.uSupportMsgType = types;
  box.uSupportMsgStatus = statuses;
  return box;
}

}  // namespace

// Each case is compared with the full list of enabled commands, so a command that is on by mistake
// fails the test just like one that is missing.
TEST(CommandRules, WhatASelectionAFolderTheClipboardAndTheLinkEnable) {
  const StoredMessage received = Msg(MEC_MSG_RECEIVED_READ), sent = Msg(MEC_MSG_SENT);
  const StoredMessage draftSms = Msg(MEC_MSG_DRAFT), unsentSms = Msg(MEC_MSG_UNSENT);
  const StoredMessage draftMms = Msg(MEC_MSG_DRAFT, MEC_MSG_MMS), push = Msg(MEC_MSG_RECEIVED_READ, MEC_MSG_PUSH);
  const _MEC_MSG_BOX pc = Folder(MEC_LOCATION_PC), phone = Folder(MEC_LOCATION_PHONE), sim = Folder(MEC_LOCATION_SIM, 1, 3);
  // Cases point to one of these two lists for copy and for cut, so an empty clipboard is an empty
  // list here and not a null pointer.
  const std::vector<MessageRef> copied = Refs({received}), none;

  struct Case {
    const char* what;
    std::vector<const StoredMessage*> selected;
    // Given apart from the selection, since Select all and Select none depend on both: one row
    // selected of one gives "selectNone", two selected of four give "selectAll".
    int rows;
    bool connected;
    int store;
    const _MEC_MSG_BOX* folder;
    const std::vector<MessageRef>* copy;
    const std::vector<MessageRef>* cut;
    int writeToSim;  // 0 off; 1 on with both SIMs ready; 2 on, first SIM not ready
    const char* enabled;
  } cases[] = {
      {"nothing selected, PC, not connected", {}, 3, false, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "selectAll clear local new"},
      {"nothing selected in an empty list, connected", {}, 0, true, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "local phone new"},
      {"one received SMS, connected", {&received}, 2, true, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "view reply forward cut copy selectAll delete clear saveAs print local phone new"},
      {"one received SMS, not connected", {&received}, 2, false, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "view reply cut copy selectAll delete clear saveAs print local new"},
      {"one unsent SMS", {&unsentSms}, 3, true, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "edit forward sendSms sendButton cut copy selectAll delete clear saveAs print local phone new"},
      {"one sent SMS, every row", {&sent}, 1, true, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "view forward cut copy selectNone delete clear saveAs print local phone new"},
      {"one draft, connected", {&draftSms}, 3, true, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "edit sendSms sendButton cut copy selectAll delete clear saveAs print local phone new"},
      {"three SMS drafts, connected", {&draftSms, &unsentSms, &draftSms}, 3, true, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "sendSms sendButton cut copy selectNone delete clear saveAs print local phone new"},
      {"three SMS drafts, not connected", {&draftSms, &unsentSms, &draftSms}, 3, false, MEC_LOCATION_PC, &pc, &none,
       &none, 0, "cut copy selectNone delete clear saveAs print local new"},
      {"an SMS and an MMS draft", {&draftSms, &draftMms}, 4, true, MEC_LOCATION_PHONE, &phone, &none, &none, 0,
       "sendSms sendMms sendButton cut copy selectAll delete clear saveAs print local phone new"},
      {"only MMS drafts", {&draftMms}, 4, true, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "edit sendMms sendButton cut copy selectAll delete clear saveAs print local phone new"},
      {"a draft among received ones sends nothing", {&draftSms, &received}, 4, true, MEC_LOCATION_PC, &pc, &none, &none,
       0, "cut copy selectAll delete clear saveAs print local phone new"},
      {"the SIM store with a row selected", {&received}, 2, true, MEC_LOCATION_SIM, &sim, &none, &none, 0,
       "view reply forward copy selectAll clear saveAs print local phone"},
      {"a row without SMS or MMS", {&push}, 2, true, MEC_LOCATION_PC, &pc, &none, &none, 0,
       "selectAll delete clear print local phone new"},
      {"a copy to the PC", {}, 0, false, MEC_LOCATION_PC, &pc, &copied, &none, 0, "paste local new"},
      {"a copy with the SIM folder, writing to SIM off", {}, 0, true, MEC_LOCATION_SIM, &sim, &copied, &none, 0,
       "local phone"},
      {"a copy with the SIM folder, writing to SIM on", {}, 0, true, MEC_LOCATION_SIM, &sim, &copied, &none, 1,
       "paste local phone"},
      {"a copy with a SIM that is not ready", {}, 0, true, MEC_LOCATION_SIM, &sim, &copied, &none, 2, "local phone"},
      {"a cut with a SIM that is not ready", {}, 0, true, MEC_LOCATION_SIM, &sim, &none, &copied, 2,
       "paste local phone"},
      {"a copy to the phone, not connected", {}, 0, false, MEC_LOCATION_PHONE, &phone, &copied, &none, 0, "local"},
      {"a copy the folder does not take", {}, 0, false, MEC_LOCATION_PC, &pc, &copied, &none, 0, "local new"},
  };
  // The last case's folder takes MMS only.
  const _MEC_MSG_BOX mmsOnly = Folder(MEC_LOCATION_PC, 2, 31);
  // This goes by position, so the MMS-only case has to stay last in the table. Its other inputs
  // equal those of "a copy to the PC"; the copied SMS does not fit the folder's mask, and "paste
  // local new" shrinks to "local new".
  cases[std::size(cases) - 1].folder = &mmsOnly;

  for (const Case& c : cases) {
    // A new context for each case, so nothing carries over and the members not set here, such as
    // clickedLocation, keep their defaults.
    CommandContext context;
    context.selected = c.selected;
    context.rowCount = c.rows;
    context.connected = c.connected;
    context.currentStore = c.store;
    context.folder = c.folder;
    context.copyList = c.copy;
    context.cutList = c.cut;
    // The one number becomes three flags: 0 gives off with no SIM ready, 1 gives on with both
    // ready, 2 gives on with both ready flags false. With 2, a copy into the SIM folder loses
    // Paste but a cut keeps it.
    context.writeToSim = c.writeToSim != 0;
    context.sim1Ready = c.writeToSim == 1;
    context.sim2Ready = c.writeToSim == 1;
    EXPECT_EQ(EnabledNames(CommandStatesFor(context)), c.enabled) << c.what;
  }
}

// The clicked folder counts before the current store: with the PC store open and a SIM folder
// clicked, New is off. With -1 as the clicked location, the SIM store still keeps it off. Without
// the link the PC allows New and the phone does not.
TEST(CommandRules, NewFollowsTheClickedFolderAndTheLink) {
  struct Case {
    bool connected;
    int store, clicked;
    bool enabled;
  } cases[] = {
      {true, MEC_LOCATION_PC, MEC_LOCATION_PC, true},       {true, MEC_LOCATION_PHONE, MEC_LOCATION_PHONE, true},
      {true, MEC_LOCATION_SIM, MEC_LOCATION_SIM, false},    {true, MEC_LOCATION_SIM2, MEC_LOCATION_SIM2, false},
      {true, MEC_LOCATION_SIM, -1, false},                  {true, MEC_LOCATION_PC, MEC_LOCATION_SIM, false},
      {false, MEC_LOCATION_PC, MEC_LOCATION_PC, true},      {false, MEC_LOCATION_PHONE, MEC_LOCATION_PHONE, false},
      {false, MEC_LOCATION_SIM, MEC_LOCATION_SIM, false},
  };
  for (const Case& c : cases) {
    // Selection, folder and clipboard lists stay at their defaults, so the rules have to cope with
    // a context that was filled in this sparsely.
    CommandContext context;
    context.connected = c.connected;
    context.currentStore = c.store;
    context.clickedLocation = c.clicked;
    EXPECT_EQ(CommandStatesFor(context).newMessage, c.enabled) << c.connected << " " << c.store << " " << c.clicked;
  }
}

// ----------------------------------------------------------------- window

namespace {

// The ids of the two PC folders made in SetUp. Messages built with InBox use the same ids, which
// is how they come to be counted under Inbox or Drafts.
constexpr uint32_t kIn = 1, kDrafts = 2;

// The window with the list commands recorded instead of run; the menus,
// their enabling and the Send button stay the window's own.
class CommandRecorder : public CMessagesPaneDlg {
 public:
  // Command ids in the order their handlers ran. Tests clear it just before the action they check,
  // so that setup steps do not count.
  std::vector<UINT> calls;

 protected:
// The override does not call the base class, so choosing Delete, Print or a send command leaves
// the data alone and opens no further dialog.
#define RECORD(fn, id) \
  void fn() override { calls.push_back(id); }
  // Each handler is recorded under the first id of its command, also when the command came in
  // under its second id; HandlerOf makes the same translation for the expected values.
  RECORD(OnView, kCmdView) RECORD(OnEditMessage, kCmdEdit) RECORD(OnNewSms, kCmdNewSms) RECORD(OnNewMms, kCmdNewMms)
  RECORD(OnReplySms, kCmdReplySms) RECORD(OnReplyMms, kCmdReplyMms) RECORD(OnForward, kCmdForward)
  RECORD(OnSendSms, kCmdSendSms) RECORD(OnSendMms, kCmdSendMms) RECORD(OnCut, kCmdCut) RECORD(OnCopy, kCmdCopy)
  RECORD(OnPaste, kCmdPaste) RECORD(OnDelete, kCmdDelete) RECORD(OnClearFolder, kCmdClearFolder)
  RECORD(OnSaveAsText, kCmdSaveAsText) RECORD(OnPrint, kCmdPrint) RECORD(OnBackupPc, kCmdBackupPc)
  RECORD(OnBackupPhone, kCmdBackupPhone) RECORD(OnRestorePc, kCmdRestorePc) RECORD(OnRestorePhone, kCmdRestorePhone)
#undef RECORD
  void OnSelectAll() override {
    // Select all and Select none are recorded and then really run, because a test reads the list's
    // selection and the buttons afterwards.
    calls.push_back(kCmdSelectAll);
    CMessagesPaneDlg::OnSelectAll();
  }
  void OnSelectNone() override {
    calls.push_back(kCmdSelectNone);
    CMessagesPaneDlg::OnSelectNone();
  }
};

// The handler a command reaches in the recorder (the second ids of the
// drop-down menus reach the same handlers).
UINT HandlerOf(UINT command) {
  // An id without a second form stands for itself, as kCmdNewSms does: the New button's menu and
  // the context menu share it.
  switch (command) {
    case kCmdNewMms2: return kCmdNewMms;
    case kCmdReplySms2: return kCmdReplySms;
    case kCmdReplyMms2: return kCmdReplyMms;
    case kCmdSendSms2: return kCmdSendSms;
    case kCmdSendMms2: return kCmdSendMms;
    default: return command;
  }
}

// The window class is a parameter so that the menu tests can use the recorder, while the save
// tests use the real window, whose handler has to write the file.
template <class Window>
class MenusFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders have to be in the device before Open runs, since it builds the tree nodes from
    // them. The SIM gets none.
    device_.boxes[MEC_LOCATION_PC] = {FakeDevice::Box(2, kIn, MEC_MSG_BOX_INBOX, u"in"),
                                      FakeDevice::Box(2, kDrafts, MEC_MSG_BOX_DRAFTS, u"drafts")};
    device_.boxes[MEC_LOCATION_PHONE] = {FakeDevice::Box(1, 21, MEC_MSG_BOX_INBOX, u"in")};
    // The same masks as the defaults of Folder, so both PC folders take all the kinds of message
    // used in these tests.
    for (auto& box : device_.boxes[MEC_LOCATION_PC]) box.uSupportMsgType = 7, box.uSupportMsgStatus = 31;
  }
  // Answers left in the queue by a failed test would otherwise be given to the dialogs of the next
  // one.
  void TearDown() override { vt::ClearAnswers(); }
  // Call this after the device's lists are filled, because the stores are read here and a message
  // added later would not be in the model. The link state is set before the folders are built and
  // the stores read.
  void Open(bool connected) {
    ASSERT_TRUE(dlg_.CreateHidden());
    dlg_.ShowWindow(SW_SHOW);
    dlg_.SetConnectionState(connected ? kLinkUp : kLinkDown);
    dlg_.SetPhoneLoaded(true);
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM}) {
      dlg_.BuildBoxNodes(location);
      dlg_.Model().ReadStore(location);
    }
    // Clicking the PC root lists the messages of both its folders together, which lets a test
    // select a received message and a draft from one list.
    ASSERT_TRUE(vt::ClickTreeItem(dlg_.Tree().GetSafeHwnd(), dlg_.RootItem(kStorePc)));
  }
  // Selects the rows whose content is one of `texts`.
  void Select(const std::vector<std::string>& texts) {
    CSortListCtrl& list = dlg_.List();
    // Index -1 means every row, so the old selection is dropped first and Select({}) leaves
    // nothing selected.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    for (int row = 0; row < list.GetItemCount(); ++row) {
      // Column 1 holds the content. Rows are found by text and not by position, so the sort order
      // does not matter; rows with the same text are all selected.
      if (std::find(texts.begin(), texts.end(), Utf8(list.GetItemText(row, 1))) != texts.end())
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
  }
  void RightClick() {
    // The notification the list itself would send to its parent. It is sent and not posted, so the
    // window has handled it, menu included, when this returns.
    NMHDR header{dlg_.List().GetSafeHwnd(), kIdList, NM_RCLICK};
    SendMessageW(dlg_.GetSafeHwnd(), WM_NOTIFY, kIdList, reinterpret_cast<LPARAM>(&header));
  }
  // Queue the answer before the action that opens the menu: the menu is modal, and by the time the
  // call returns the choice has been made.
  void AnswerMenu(UINT command) {
    vt::Answer a;
    a.kind = vt::ModalKind::Menu;
    a.result = static_cast<int>(command);
    vt::AnswerNext(a);
  }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg_.GetSafeHwnd(), id)) != FALSE; }

  // Members are destroyed in reverse order, so the window goes first, while the device and the
  // program it works with still exist. Keep dlg_ last.
  ProgramWithSkin program_;
  FakeDevice device_;
  Window dlg_;
};

using MenusTest = MenusFixture<CommandRecorder>;

}  // namespace

TEST_F(MenusTest, TheContextMenuHoldsItsItemsInOrderWithTheirTexts) {
  Open(true);
  HMENU popup = GetSubMenu(dlg_.ContextMenu(), 0);
  ASSERT_NE(popup, nullptr);
  // The text shows a separator as "-" and indents the items of a submenu by two blanks.
  EXPECT_EQ(velmar::Utf16ToUtf8(velmar::MenuText(popup)),
            "View\nEdit\n-\nNew SMS\nNew MMS\nReply by SMS\nReply by MMS\nForward\nSend SMS\nSend MMS\n-\n"
            "Cut\nCopy\nPaste\n-\nSelect all\nSelect none\n-\nDelete\nClear folder\n-\nSave as text...\n-\n"
            "Back up\n  PC messages...\n  Phone messages...\nRestore\n  To the PC...\n  To the phone...\n-\nPrint...\n");
  // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu. The two -1
  // entries are Back up and Restore, at positions 23 and 24, which the checks after the loop look
  // into.
  const std::vector<UINT> ids = {kCmdView,   kCmdEdit,      0,         kCmdNewSms,     kCmdNewMms,      kCmdReplySms,
                                 kCmdReplyMms, kCmdForward, kCmdSendSms, kCmdSendMms,  0,               kCmdCut,
                                 kCmdCopy,   kCmdPaste,     0,         kCmdSelectAll,  kCmdSelectNone,  0,
                                 kCmdDelete, kCmdClearFolder, 0,       kCmdSaveAsText, 0,               UINT(-1),
                                 UINT(-1),   0,             kCmdPrint};
  // The loop stops at the end of the expected ids, so without this check an item added at the end
  // of the menu would go unnoticed.
  ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(GetMenuItemID(popup, static_cast<int>(i)), ids[i]) << i;
  EXPECT_EQ(GetMenuItemID(GetSubMenu(popup, 23), 1), kCmdBackupPhone);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(popup, 24), 1), kCmdRestorePhone);
  EXPECT_EQ(velmar::Utf16ToUtf8(velmar::MenuText(GetSubMenu(dlg_.SendMenu(), 0))), "Send SMS\nSend MMS\n");
}

// Each state of the window: every context-menu command chosen once; the
// enabled ones reach their handler, the grayed ones nothing, and the buttons
// show the same states as the menu.
TEST_F(MenusTest, EveryContextCommandReachesItsHandlerWhenEnabledAndTheButtonsAgree) {
  auto& pc = device_.lists[MEC_LOCATION_PC];
  pc = {InBox(2, kIn, MEC_MSG_RECEIVED_READ), InBox(2, kDrafts, MEC_MSG_DRAFT), InBox(2, kDrafts, MEC_MSG_DRAFT)};
  pc[0].data = u"received";
  pc[1].data = u"draft one";
  pc[2].data = u"draft two";
  Open(true);
  // At most two of the three rows are selected, so Select none is missing from every list. Paste
  // is missing too: Cut and Copy are just recorded here and put nothing on the clipboard.
  struct State {
    std::vector<std::string> selected;
    std::vector<UINT> enabled;
  } states[] = {
      {{},
       {kCmdNewSms, kCmdNewMms, kCmdSelectAll, kCmdClearFolder, kCmdBackupPc, kCmdBackupPhone, kCmdRestorePc,
        kCmdRestorePhone}},
      {{"received"},
       {kCmdView, kCmdNewSms, kCmdNewMms, kCmdReplySms, kCmdReplyMms, kCmdForward, kCmdCut, kCmdCopy, kCmdSelectAll,
        kCmdDelete, kCmdClearFolder, kCmdSaveAsText, kCmdBackupPc, kCmdBackupPhone, kCmdRestorePc, kCmdRestorePhone,
        kCmdPrint}},
      {{"draft one", "draft two"},
       {kCmdNewSms, kCmdNewMms, kCmdSendSms, kCmdCut, kCmdCopy, kCmdSelectAll, kCmdDelete, kCmdClearFolder,
        kCmdSaveAsText, kCmdBackupPc, kCmdBackupPhone, kCmdRestorePc, kCmdRestorePhone, kCmdPrint}},
  };
  for (const State& state : states) {
    for (UINT command : kContextCommands) {
      // Repeated for every command, because Select all really runs and would leave all three rows
      // selected for the commands after it.
      Select(state.selected);
      dlg_.calls.clear();
      AnswerMenu(command);
      RightClick();
      // Lets messages that are still waiting be handled before the calls are compared.
      vt::PumpFor(0);
      const bool enabled = std::find(state.enabled.begin(), state.enabled.end(), command) != state.enabled.end();
      // The whole list is compared, so a handler that runs twice fails, and so does any call for a
      // grayed command.
      EXPECT_EQ(dlg_.calls, enabled ? std::vector<UINT>{command} : std::vector<UINT>{})
          << command << " with " << state.selected.size() << " selected";
      // The command just chosen may have changed the selection, so the state is set up again
      // before the buttons are read.
      Select(state.selected);
      RightClick();
      const auto on = [&](UINT id) {
        return std::find(state.enabled.begin(), state.enabled.end(), id) != state.enabled.end();
      };
      EXPECT_EQ(Enabled(kIdEdit), on(kCmdEdit));
      EXPECT_EQ(Enabled(kIdReply), on(kCmdReplySms));
      EXPECT_EQ(Enabled(kIdForward), on(kCmdForward));
      // The Send button has one state for two commands: with two SMS drafts Send MMS is off, yet
      // the button is on because Send SMS is.
      EXPECT_EQ(Enabled(kIdSend), on(kCmdSendSms) || on(kCmdSendMms));
      EXPECT_EQ(Enabled(kIdCopy), on(kCmdCopy));
      EXPECT_EQ(Enabled(kIdCut), on(kCmdCut));
      EXPECT_EQ(Enabled(kIdDelete), on(kCmdDelete));
      EXPECT_EQ(Enabled(kIdPaste), on(kCmdPaste));
      EXPECT_EQ(Enabled(kIdNew), on(kCmdNewSms));
    }
  }
  // Shows that every queued choice was taken by a menu. Without it, a right click that opens no
  // menu would pass for a grayed command.
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST_F(MenusTest, TheDropDownMenusOfNewReplyAndSendReachTheirHandlers) {
  auto& pc = device_.lists[MEC_LOCATION_PC];
  pc = {InBox(2, kIn, MEC_MSG_RECEIVED_READ), InBox(2, kDrafts, MEC_MSG_DRAFT)};
  pc[0].data = u"received";
  pc[1].data = u"draft";
  Open(true);
  // The last member tells whether the handler is expected to run; a grayed item is still chosen,
  // and the recorder must then stay empty.
  struct Case {
    int button;
    std::vector<std::string> selected;
    UINT command;
    bool reached;
  } cases[] = {
      {kIdNew, {}, kCmdNewSms, true},
      {kIdNew, {}, kCmdNewMms2, true},
      {kIdReply, {"received"}, kCmdReplySms2, true},
      {kIdReply, {"received"}, kCmdReplyMms2, true},
      {kIdSend, {"draft"}, kCmdSendSms2, true},
      // An SMS draft: the Send menu's MMS item is grayed.
      {kIdSend, {"draft"}, kCmdSendMms2, false},
  };
  for (const Case& c : cases) {
    Select(c.selected);
    // Reports a click in the list so that the window can react to the new selection before the
    // button is pressed.
    NMHDR click{dlg_.List().GetSafeHwnd(), kIdList, NM_CLICK};
    SendMessageW(dlg_.GetSafeHwnd(), WM_NOTIFY, kIdList, reinterpret_cast<LPARAM>(&click));
    dlg_.calls.clear();
    AnswerMenu(c.command);
    ASSERT_TRUE(vt::ClickButton(dlg_.GetSafeHwnd(), c.button)) << c.command;
    vt::PumpFor(0);
    // For example, kCmdReplySms2 from the Reply button is expected as kCmdReplySms, the id its
    // handler is recorded under.
    EXPECT_EQ(dlg_.calls, c.reached ? std::vector<UINT>{HandlerOf(c.command)} : std::vector<UINT>{}) << c.command;
  }
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST_F(MenusTest, SelectAllAndSelectNoneSelectTheRowsAndTheButtonsFollow) {
  auto& pc = device_.lists[MEC_LOCATION_PC];
  pc = {InBox(2, kIn, MEC_MSG_RECEIVED_READ), InBox(2, kIn, MEC_MSG_RECEIVED_READ)};
  Open(true);
  ASSERT_EQ(dlg_.List().GetItemCount(), 2);
  // A WM_COMMAND with a zero last parameter is what a chosen menu item sends, so this takes the
  // window's normal command route without opening a menu.
  SendMessageW(dlg_.GetSafeHwnd(), WM_COMMAND, kCmdSelectAll, 0);
  EXPECT_EQ(dlg_.List().GetSelectedCount(), 2u);
  EXPECT_TRUE(Enabled(kIdCopy));
  EXPECT_TRUE(Enabled(kIdDelete));
  EXPECT_FALSE(Enabled(kIdReply));  // two rows
  SendMessageW(dlg_.GetSafeHwnd(), WM_COMMAND, kCmdSelectNone, 0);
  EXPECT_EQ(dlg_.List().GetSelectedCount(), 0u);
  EXPECT_FALSE(Enabled(kIdCopy));
  EXPECT_FALSE(Enabled(kIdDelete));
}

TEST_F(MenusTest, ALanguageChangeKeepsTheFolderCounts) {
  auto& pc = device_.lists[MEC_LOCATION_PC];
  pc = {InBox(2, kIn, MEC_MSG_RECEIVED_UNREAD), InBox(2, kIn, MEC_MSG_RECEIVED_READ), InBox(2, kDrafts, MEC_MSG_DRAFT)};
  Open(false);
  dlg_.UpdateAllTreeCounts();
  CTreeCtrl& tree = dlg_.Tree();
  // The root's label first, then its folders in tree order; reading goes through the tree control,
  // so this is the text the user sees.
  auto labels = [&] {
    std::vector<std::string> texts{Utf8(tree.GetItemText(dlg_.RootItem(kStorePc)))};
    for (HTREEITEM i = tree.GetChildItem(dlg_.RootItem(kStorePc)); i; i = tree.GetNextSiblingItem(i))
      texts.push_back(Utf8(tree.GetItemText(i)));
    return texts;
  };
  const std::vector<std::string> before = labels();
  // One of the two messages in the inbox is unread, giving "1/2"; a folder without unread messages
  // shows its total alone, and the root counts all three.
  ASSERT_EQ(before, (std::vector<std::string>{"PC(3)", "Inbox (1/2)", "Drafts (1)"}));
  // The test sends the notice without choosing another language, so the rebuilt labels must match
  // to the letter, names as well as counts.
  SendMessageW(dlg_.GetSafeHwnd(), kMsgLanguageChanged, 0, 0);
  EXPECT_EQ(labels(), before);
}

// -------------------------------------------------------------- save as text

namespace {

class SaveAsTextTest : public MenusFixture<CMessagesPaneDlg> {
 protected:
  // Answers the save dialog with `name` in the test's folder; its path.
  std::filesystem::path AnswerSave(const std::string& name) {
    // The path as the user chose it. The file written can have another name, since ".txt" may be
    // added to it.
    const std::filesystem::path path = std::filesystem::path(program_.path()) / name;
    vt::Answer a;
    a.kind = vt::ModalKind::FilePicker;
    a.text = velmar::Utf8ToUtf16(path.string());
    vt::AnswerNext(a);
    return path;
  }
  // Goes straight to the window and not through a menu, which is how the save is reached even for
  // a push message, where the rules turn Save as off.
  void SaveAs() { SendMessageW(dlg_.GetSafeHwnd(), WM_COMMAND, kCmdSaveAsText, 0); }
  static std::string Bytes(const std::filesystem::path& path) {
    // Binary, so that line ends and zero bytes arrive unchanged. A file that does not exist gives
    // an empty string, and the comparison fails.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // `text` as UTF-16LE with the byte-order mark.
  static std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    // Low byte first: "ü", 00FC, becomes FC 00. The emoji is two units in UTF-16, D83D DE00, and
    // becomes 3D D8 00 DE.
    for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return bytes;
  }
  // Returns what the command wrote to standard output, or an empty string if it could not be
  // started. The exit status is not looked at, so callers judge by the text.
  static std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[512];
      while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
      pclose(p);
    }
    return out;
  }
};

}  // namespace

TEST_F(SaveAsTextTest, TwoSmsGiveTheMarkTheHeaderAndALineOfFiveCellsEach) {
  auto& pc = device_.lists[MEC_LOCATION_PC];
  // The third message stays unselected, so a save that wrote the whole list would fail the
  // comparison.
  pc = {InBox(2, kIn, MEC_MSG_RECEIVED_READ), InBox(2, kIn, MEC_MSG_RECEIVED_UNREAD), InBox(2, kIn, MEC_MSG_RECEIVED_READ)};
  pc[0].data = u"first";
  pc[1].data = u"Grüße 😀";
  pc[2].data = u"not chosen";
  Open(false);
  Select({"first", "Grüße 😀"});
  const auto path = AnswerSave("two.txt");
  SaveAs();
  // Titles are followed by two tabs, cells by one. The line break stands before each message, so
  // the file does not end with one.
  const std::u16string text =
      u"Contact\t\tContent\t\tDate\t\tStatus\t\tType\t\t"
      u"\r\n5550001\tfirst\t2026-12-01 09:30:00\tRead\tSMS\t"
      u"\r\n5550001\tGrüße 😀\t2026-12-01 09:30:00\tUnread\tSMS\t";
  EXPECT_EQ(Bytes(path), Utf16Le(text));
  // Two outside programs check the file as well, so the test does not rest on its own encoder
  // alone. iconv takes the byte order from the mark and drops it, which is why the result equals
  // the text without a mark.
  EXPECT_NE(Run("file -b '" + path.string() + "'").find("UTF-16, little-endian text"), std::string::npos);
  EXPECT_EQ(Run("iconv -f UTF-16 -t UTF-8 '" + path.string() + "'"), velmar::Utf16ToUtf8(text));
}

TEST_F(SaveAsTextTest, TxtIsAddedUnlessTheNameEndsInItInAnyCase) {
  device_.lists[MEC_LOCATION_PC] = {InBox(2, kIn, MEC_MSG_RECEIVED_READ)};
  Open(false);
  // The dot is part of the ending: "x.mytxt" ends in the letters txt but still gets ".txt".
  // Another extension is kept and added to, as with "report.doc".
  const std::pair<std::string, std::string> cases[] = {
      {"upper.TXT", "upper.TXT"},     {"mixed.tXt", "mixed.tXt"}, {"report.doc", "report.doc.txt"},
      {"plain", "plain.txt"},         {"x.mytxt", "x.mytxt.txt"},
  };
  for (const auto& [chosen, written] : cases) {
    // "hello" is the content a message from InBox has when the test sets none.
    Select({"hello"});
    AnswerSave(chosen);
    SaveAs();
    const auto file = std::filesystem::path(program_.path()) / written;
    EXPECT_TRUE(std::filesystem::exists(file)) << chosen;
    // Where the ending was added, the name as chosen must not exist too, or the save would have
    // left two files.
    if (chosen != written) EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(program_.path()) / chosen)) << chosen;
  }
}

TEST_F(SaveAsTextTest, NoSmsOrMmsGivesMarkAndHeaderNoSelectionNoDialogAndAFailedWriteSaysSo) {
  device_.lists[MEC_LOCATION_PC] = {InBox(2, kIn, MEC_MSG_RECEIVED_READ, MEC_MSG_PUSH)};
  Open(false);
  ASSERT_EQ(dlg_.List().GetItemCount(), 1);
  dlg_.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  const auto path = AnswerSave("push.txt");
  SaveAs();
  // A selected push message gives no line of its own, but the file is still written, with mark and
  // header.
  EXPECT_EQ(Bytes(path), Utf16Le(u"Contact\t\tContent\t\tDate\t\tStatus\t\tType\t\t"));

  // Nothing selected: no dialog opens.
  Select({});
  // The save above left its file dialog in the journal, which would make the loop below fail.
  vt::ClearModalJournal();
  SaveAs();
  for (const auto& record : vt::ModalJournal()) EXPECT_NE(record.kind, vt::ModalKind::FilePicker);

  // A folder that does not exist: the user is told, nothing is written.
  dlg_.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  // The answers are used in the order they are queued: this one for the file dialog, the next for
  // the message box that follows it.
  AnswerSave("missing/out.txt");
  std::string told;
  vt::Answer box;
  box.kind = vt::ModalKind::Dialog;
  // Runs while the box is open, the one time its text can be read. OK is posted and not sent, so
  // the box closes after this function has returned.
  box.drive = [&](HWND w) {
    told = ControlTexts(w);
    PostMessageW(w, WM_COMMAND, IDOK, 0);
  };
  vt::AnswerNext(box);
  SaveAs();
  // If no box appeared, the text is still empty and this fails.
  EXPECT_NE(told.find("could not be written"), std::string::npos) << told;
  // The save must not create the missing folder to get its file written.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(program_.path()) / "missing"));
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}
