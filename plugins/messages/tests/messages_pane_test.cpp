// The messages window: the plug-in object as the host drives it, the
// window's data model and lifetime, its message map, skin, texts and
// language change, and a picture of it with the default skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/gdi/image.h"
#include "platform/window/window.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesPanePlugIn.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;
using namespace messages::test;
namespace fs = std::filesystem;

// ----------------------------------------------------------- the plug-in

TEST(MessagesPlugin, AHostDrivesItThroughTheInterface) {
  // Declared first, so it is destroyed last and outlives the plug-in object and both windows.
  ProgramWithSkin program;
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\MessagesPane.dll");
  ASSERT_NE(library, nullptr) << LastLoadError();
  // The export is found by its name and cast to the function type. The compiler cannot check
  // either, so a change to the name or signature shows up only when this runs.
  auto getModule = reinterpret_cast<PFN_PluginGetModule>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(getModule, nullptr);
  PluginModule* plugin = getModule();
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(plugin->m_pszName, "MessagesPane Plugin");
  EXPECT_STREQ(plugin->m_pszVersion, "0.0.0.1");

  // Before Create: the caller's handle stays, and nothing is due.
  HWND untouched = reinterpret_cast<HWND>(0x1234);
  // The variable starts with a value that is not null, so leaving it alone can be told from
  // setting it to null. A host that asks too early gets back what it passed in and has to
  // initialise it, as is done further down with nullptr.
  plugin->GetWindowHandle(&untouched, nullptr);
  EXPECT_EQ(untouched, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(plugin->GetLoadState(), 0);
  // These three calls have no window to act on yet and have to return without harm; a host may
  // make them in any order.
  plugin->Show();
  plugin->Hide();
  plugin->Close();

  HWND host = CreateWindowExW(0, u"#32770", u"Host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  plugin->Create(host, 1125);
  plugin->Hide();
  HWND window = nullptr;
  plugin->GetWindowHandle(&window, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  // No parent means the window is neither a child of the host nor a popup owned by it. Destroying
  // the host would therefore not take it along; its lifetime hangs on the plug-in object.
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(TextOf(window), "Messages");  // found by this title
  // Without a phone nothing is due, whatever the request message was.
  EXPECT_EQ(plugin->GetLoadState(), 0);

  // The close button hides the window and hands the host its turn.
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kIdClose, BN_CLICKED), 0);
  MSG msg{};
  // PeekMessageW finds the message because it was posted. The click's handler has returned by
  // then, and the host acts when it next reads its queue.
  ASSERT_TRUE(PeekMessageW(&msg, host, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_PREVWINDOW));

  plugin->Show();
  EXPECT_TRUE(IsWindowVisible(window));
  plugin->Close();  // the window stays until the object goes
  EXPECT_TRUE(IsWindow(window));
  // The caller owns the object that PluginGetModule returned. Deleting it is what destroys the
  // window, and this happens while the host window still exists.
  delete plugin;
  EXPECT_FALSE(IsWindow(window));
  DestroyWindow(host);
}

// --------------------------------------------------------- the window

TEST_F(MessagesWindowTest, LoadStateAsksForAWaitOnlyWhileConnectedWithAutoLoadAndALoadDue) {
  // The window made here serves the sequence after the table; the cases build their own.
  Make();
  HWND w = dlg_->GetSafeHwnd();
  struct Case {
    int link;        // last WM_SHELL_DEVICE_STATE, 0 none
    int autoLoad;    // SMS_AUTO_LOAD
    bool loaded;     // the conversations window reported its load
    int expected;
  } cases[] = {
      {0, 1, false, 0}, {kLinkUp, 1, false, 1}, {kLinkUp, 0, false, 0},
      {kLinkUp, 1, true, 0}, {kLinkDown, 1, false, 0},
  };
  for (const Case& c : cases) {
    // A new window for each case, so that no link state or load report carries over from the case
    // before.
    CMessagesPaneDlg fresh;
    ASSERT_TRUE(fresh.CreateHidden());
    // Written after the window was created. A value cached at creation would fail the cases here.
    program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", c.autoLoad);
    // Link 0 sends nothing: the window has not heard of a phone at all, which has to count as
    // disconnected.
    if (c.link) SendMessageW(fresh.GetSafeHwnd(), kMsgDeviceState, c.link, 0);
    if (c.loaded) SendMessageW(fresh.GetSafeHwnd(), kMsgSmsLoaded, 0, 0);
    // The second case is the one that answers 1: linked, auto load on, nothing loaded. Each of the
    // others changes one of these three conditions and gets 0.
    EXPECT_EQ(fresh.GetLoadState(), c.expected) << c.link << " " << c.autoLoad << " " << c.loaded;
    EXPECT_EQ(fresh.AutoLoad(), c.autoLoad);  // read again at every call
  }
  // A disconnection makes a load due again.
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  // Link up and a load report give 0. Link down and up again, with no new report, give 1: the
  // report holds for one connection, since the next phone may have other messages.
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  SendMessageW(w, kMsgSmsLoaded, 0, 0);
  EXPECT_EQ(dlg_->GetLoadState(), 0);
  SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  EXPECT_EQ(dlg_->GetLoadState(), 1);
}

TEST_F(MessagesWindowTest, ComesUpWithoutThePreviewLibrary) {
  // A precondition of the test: with the library in the program's folder, the null handle below
  // would prove nothing.
  ASSERT_FALSE(fs::exists(program_.path() / "SlideGlass.so"));
  Make();
  EXPECT_EQ(dlg_->PreviewLibrary(), nullptr);
  EXPECT_TRUE(IsWindow(dlg_->GetSafeHwnd()));
  EXPECT_EQ(dlg_->ConnectionState(), 0);
  // A load is due from the start, even with no phone. GetLoadState adds the conditions of link and
  // setting, so it would still answer 0 here.
  EXPECT_EQ(dlg_->NeedsLoad(), 1);
}

TEST_F(MessagesWindowTest, TreeRootsFollowTheSimCountAndCloseFreesEveryRecordWhateverItSaysLater) {
  // Both settings have to be written before Make, because the roots are built while the window is
  // created.
  program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 1);
  program_.SetInt(u"USIM_SECTION", u"USIM2_STATUS", 1);
  Make();
  CTreeCtrl& tree = dlg_->Tree();
  std::vector<std::string> roots;
  // GetRootItem gives the first root and the sibling walk the others; child boxes are not visited.
  for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) {
    roots.push_back(Utf8(tree.GetItemText(i)));
    // Each node's item data is a plain pointer to its box record. The tree does not own the
    // record; the dialog frees it in Cleanup.
    auto* box = reinterpret_cast<_MEC_MSG_BOX*>(tree.GetItemData(i));
    ASSERT_NE(box, nullptr);
    // A root stands for a whole store, so its record carries the type for all boxes and an id with
    // all bits set instead of a real box's.
    EXPECT_EQ(box->eBoxType, MEC_MSG_BOX_ALL);
    EXPECT_EQ(box->uBoxID, 0xFFFFFFFFu);
  }
  // PC and Phone have no count yet, as the window has not been activated; the SIM labels show
  // theirs from the start.
  EXPECT_EQ(roots, (std::vector<std::string>{"PC", "Phone", "SIM card 1(0)", "SIM card 2(0)"}));
  EXPECT_EQ(dlg_->RootRecord(kStoreSim2)->eLocation, MEC_LOCATION_SIM2);
  EXPECT_EQ(dlg_->RootRecord(kStoreSim2)->uSupportMsgType, 1);
  EXPECT_EQ(dlg_->RootRecord(kStorePc)->uSupportMsgStatus, 31);

  // The setting changes before Close (the phone went); the second SIM's
  // record goes all the same, and a second Close frees nothing twice.
  program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 0);
  dlg_->Cleanup();
  for (int store = 0; store < kStoreCount; ++store) EXPECT_EQ(dlg_->RootRecord(store), nullptr) << store;
  // The nodes stay in the tree after Cleanup, but their item data is cleared. A pointer left there
  // would lead a later click to a freed record.
  for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) EXPECT_EQ(tree.GetItemData(i), 0u);
  EXPECT_EQ(dlg_->BoxRecordCount(), 0u);
  dlg_->Cleanup();
  // Cleanup frees the records, not the window, which the host may still hold a handle to.
  EXPECT_TRUE(IsWindow(dlg_->GetSafeHwnd()));

  program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 0);
  // USIM2_STATUS is still 1 here, so it is the slot setting alone that removes the second SIM.
  // With one slot the label also loses its number.
  CMessagesPaneDlg single;
  ASSERT_TRUE(single.CreateHidden());
  roots.clear();
  for (HTREEITEM i = single.Tree().GetRootItem(); i; i = single.Tree().GetNextSiblingItem(i)) {
    roots.push_back(Utf8(single.Tree().GetItemText(i)));
  }
  EXPECT_EQ(roots, (std::vector<std::string>{"PC", "Phone", "SIM card(0)"}));
}

// The second SIM's node stands for a card, not for a slot. The settings the
// window is built from are those the last link wrote; each link writes what
// the phone has now.
TEST_F(MessagesWindowTest, TheSecondSimNodeFollowsTheCardAtEachLink) {
  // A phone whose stores are empty: the click's load reads them.
  messages::test::FakeDevice device;
  // The first argument says whether the phone has a second slot, the second whether a card is in
  // it. The node needs both to be 1.
  auto secondCard = [&](int slots, int card) {
    program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", slots);
    program_.SetInt(u"USIM_SECTION", u"USIM2_STATUS", card);
  };
  auto roots = [&] {
    std::vector<std::string> labels;
    for (HTREEITEM i = dlg_->Tree().GetRootItem(); i; i = dlg_->Tree().GetNextSiblingItem(i))
      labels.push_back(Utf8(dlg_->Tree().GetItemText(i)));
    return labels;
  };
  // The first SIM keeps its number although no second node is shown, because the number follows
  // the slots, not the cards. The counts appear after the activation below.
  const std::vector<std::string> oneCard{"PC(0)", "Phone(0)", "SIM card 1(0)"};
  // As the last link left them: two slots, the second empty.
  secondCard(1, 0);
  Make();
  SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
  EXPECT_EQ(dlg_->RootItem(kStoreSim2), nullptr);
  EXPECT_EQ(roots(), oneCard);
  // A phone with a card in each slot.
  secondCard(1, 1);
  // The settings are written before the link message, since the window reads them while it handles
  // that message. In the other order it would build the tree for the phone before.
  SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
  ASSERT_NE(dlg_->RootItem(kStoreSim2), nullptr);
  EXPECT_EQ(dlg_->RootRecord(kStoreSim2)->eLocation, MEC_LOCATION_SIM2);
  EXPECT_EQ(roots().back(), "SIM card 2(0)");
  // The second SIM is made the store on show, so that the next link has to remove the very node
  // that is selected.
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStoreSim2)));
  ASSERT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_SIM2);
  // The next phone's second slot is empty: the node goes, and the PC's
  // messages, not a freed record's, stand shown.
  SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkDown, 0);
  secondCard(1, 0);
  SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
  // Node and record go together, and the selection and the model's current store both move to the
  // PC. If one of them stayed behind, the window would show one store and act on another.
  EXPECT_EQ(dlg_->RootItem(kStoreSim2), nullptr);
  EXPECT_EQ(dlg_->RootRecord(kStoreSim2), nullptr);
  EXPECT_EQ(dlg_->Tree().GetSelectedItem(), dlg_->RootItem(kStorePc));
  EXPECT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_PC);
  EXPECT_EQ(roots().size(), 3u);
  EXPECT_EQ(roots()[2], "SIM card 1(0)");
}

// ----------------------------------------------------------- message map

namespace {

// The window with every handler recorded instead of run.
class RecordingDlg : public CMessagesPaneDlg {
 public:
  // The names of the handlers that ran, in order; the test empties it before each message.
  std::vector<std::string> calls;

 protected:
// The name is used twice, as the method to override and as the recorded text. With override, a
// handler renamed or given another signature in the base class stops the build instead of quietly
// dropping out of the record.
#define RECORD0(fn) \
  void fn() override { calls.push_back(#fn); }
// A notification's answer goes back through the result pointer, so it is set here as a real
// handler would.
#define RECORD_NOTIFY(fn) \
  void fn(NMHDR*, LRESULT* r) override { calls.push_back(#fn); *r = 0; }
#define RECORD_MSG(fn) \
  LRESULT fn(WPARAM, LPARAM) override { calls.push_back(#fn); return 7; }
  // Recording in place of running also keeps the test from opening dialogs, touching the clipboard
  // or deleting messages as it goes through the commands.
  RECORD0(OnMinimise) RECORD0(OnHide) RECORD0(OnNewButton) RECORD0(OnEditMessage) RECORD0(OnNewSms)
  RECORD0(OnNewMms) RECORD0(OnCopy) RECORD0(OnCut) RECORD0(OnPaste) RECORD0(OnDelete) RECORD0(OnClearFolder)
  RECORD0(OnSendButton) RECORD0(OnSendSms) RECORD0(OnSendMms) RECORD0(OnReplySms) RECORD0(OnReplyMms)
  RECORD0(OnForward) RECORD0(OnView) RECORD0(OnSelectAll) RECORD0(OnSelectNone) RECORD0(OnSaveAsText)
  RECORD0(OnPrint) RECORD0(OnBackupPc) RECORD0(OnBackupPhone) RECORD0(OnRestorePc) RECORD0(OnRestorePhone)
  RECORD0(OnClearSearch) RECORD0(OnRefresh) RECORD0(OnSearchChange) RECORD0(OnSearchSetFocus)
  RECORD0(OnSearchKillFocus) RECORD0(OnSummarySetFocus)
  RECORD_NOTIFY(OnTreeClick) RECORD_NOTIFY(OnListClick) RECORD_NOTIFY(OnListContextMenu)
  RECORD_NOTIFY(OnListDoubleClick) RECORD_NOTIFY(OnListBeginDrag)
  RECORD_MSG(OnActivate) RECORD_MSG(OnDeviceState) RECORD_MSG(OnNewMessage) RECORD_MSG(OnIgnored)
  RECORD_MSG(OnLanguageChanged) RECORD_MSG(OnComposeSaved) RECORD_MSG(OnSendProgress)
  RECORD_MSG(OnConversationsLoaded) RECORD_MSG(OnEditorNotice) RECORD_MSG(OnPluginKey)
  LRESULT OnNcHitTest(CPoint) override { calls.push_back("OnNcHitTest"); return HTCLIENT; }
  // TRUE tells Windows that the background is done, so the default erasing does not run.
  BOOL OnEraseBkgnd(CDC*) override { calls.push_back("OnEraseBkgnd"); return TRUE; }
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT) override { calls.push_back("OnCtlColor"); return nullptr; }
#undef RECORD0
#undef RECORD_NOTIFY
#undef RECORD_MSG
};

}  // namespace

TEST_F(MessagesWindowTest, EveryMessageAndCommandReachesItsHandler) {
  // The recorder takes the place of the fixture's window, so Make is not called. It inherits the
  // message map, and the map's entries reach the overrides by virtual call.
  RecordingDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  HWND w = dlg.GetSafeHwnd();
  // The id goes into the low word and the code into the high word. Code 0 is both a button's click
  // and a menu command, so one form serves both.
  auto command = [&](int id, int code = 0) {
    return std::make_pair(static_cast<UINT>(WM_COMMAND), MAKEWPARAM(id, code));
  };
  // Keyed by the expected handler. Several messages in a row must all reach that one, as with a
  // button and the menu command of the same action.
  const std::map<std::string, std::vector<std::pair<UINT, WPARAM>>> table = {
      {"OnMinimise", {command(kIdMinimise)}},
      {"OnHide", {command(kIdClose)}},
      {"OnNewButton", {command(kIdNew)}},
      {"OnEditMessage", {command(kIdEdit), command(kCmdEdit)}},
      {"OnNewSms", {command(kCmdNewSms)}},
      {"OnNewMms", {command(kCmdNewMms), command(kCmdNewMms2)}},
      {"OnCopy", {command(kIdCopy), command(kCmdCopy)}},
      {"OnCut", {command(kIdCut), command(kCmdCut)}},
      {"OnPaste", {command(kIdPaste), command(kCmdPaste)}},
      {"OnDelete", {command(kIdDelete), command(kCmdDelete)}},
      {"OnClearFolder", {command(kCmdClearFolder)}},
      {"OnSendButton", {command(kIdSend)}},
      {"OnSendSms", {command(kCmdSendSms), command(kCmdSendSms2)}},
      {"OnSendMms", {command(kCmdSendMms), command(kCmdSendMms2)}},
      {"OnReplySms", {command(kCmdReplySms), command(kCmdReplySms2)}},
      {"OnReplyMms", {command(kCmdReplyMms), command(kCmdReplyMms2)}},
      {"OnForward", {command(kIdForward), command(kCmdForward)}},
      {"OnView", {command(kCmdView)}},
      {"OnSelectAll", {command(kCmdSelectAll)}},
      {"OnSelectNone", {command(kCmdSelectNone)}},
      {"OnSaveAsText", {command(kCmdSaveAsText)}},
      {"OnPrint", {command(kCmdPrint)}},
      {"OnBackupPc", {command(kCmdBackupPc)}},
      {"OnBackupPhone", {command(kCmdBackupPhone)}},
      {"OnRestorePc", {command(kCmdRestorePc)}},
      {"OnRestorePhone", {command(kCmdRestorePhone)}},
      {"OnClearSearch", {command(kIdOldCommand)}},
      {"OnRefresh", {command(kIdRefresh)}},
      {"OnSearchChange", {command(kIdSearch, EN_CHANGE)}},
      {"OnSearchSetFocus", {command(kIdSearch, EN_SETFOCUS)}},
      {"OnSearchKillFocus", {command(kIdSearch, EN_KILLFOCUS)}},
      {"OnSummarySetFocus", {command(kIdSummary, EN_SETFOCUS)}},
      {"OnActivate", {{kMsgActivate, 1}}},
      {"OnDeviceState", {{kMsgDeviceState, 1}}},
      {"OnNewMessage", {{kMsgNewSms, 0}}},
      {"OnIgnored", {{kMsgSmsFull, 0}, {kMsgIgnored, 0}}},
      {"OnLanguageChanged", {{kMsgLanguageChanged, 0}}},
      {"OnComposeSaved", {{kMsgComposeSaved, 0}}},
      {"OnSendProgress", {{kMsgSendProgress, 0}}},
      {"OnConversationsLoaded", {{kMsgSmsLoaded, 0}}},
      {"OnEditorNotice", {{kMsgEditorSend, 0}, {kMsgEditorSave, 0}, {kMsgEditorPick, 0}, {kMsgEditorClosed, 0}}},
      {"OnPluginKey", {{kMsgPluginKey, 0}}},
      {"OnNcHitTest", {{WM_NCHITTEST, 0}}},
      {"OnCtlColor", {{WM_CTLCOLOREDIT, 0}}},
  };
  for (const auto& [handler, messages] : table) {
    for (const auto& [message, wParam] : messages) {
      // Emptied before each message, so that comparing with a list of one name shows that the
      // handler ran exactly once and that no other ran beside it.
      dlg.calls.clear();
      // A control's notification carries the control.
      HWND control = message == WM_COMMAND && HIWORD(wParam) ? GetDlgItem(w, LOWORD(wParam)) : nullptr;
      // For a code other than 0, such as EN_CHANGE, lParam is the search or summary field's
      // handle. Clicks and menu commands go without one.
      SendMessageW(w, message, wParam, reinterpret_cast<LPARAM>(control));
      EXPECT_EQ(dlg.calls, std::vector<std::string>{handler}) << handler << " " << message << " " << LOWORD(wParam);
    }
  }
  struct Notice {
    int id;
    UINT code;
    const char* handler;
  } notices[] = {
      {kIdTree, NM_CLICK, "OnTreeClick"},          {kIdList, NM_CLICK, "OnListClick"},
      {kIdList, NM_RCLICK, "OnListContextMenu"},    {kIdList, NM_DBLCLK, "OnListDoubleClick"},
      {kIdList, LVN_BEGINDRAG, "OnListBeginDrag"},
  };
  for (const Notice& n : notices) {
    // The bare header is enough because the recording handlers do not look at it. A real list
    // click brings a larger structure that begins with this header. SendMessageW returns after the
    // handler, so the local variable lives long enough.
    NMHDR header{GetDlgItem(w, n.id), static_cast<UINT_PTR>(n.id), n.code};
    dlg.calls.clear();
    SendMessageW(w, WM_NOTIFY, n.id, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(dlg.calls, std::vector<std::string>{n.handler}) << n.handler;
  }
  // A message or command of no handler reaches none.
  dlg.calls.clear();
  // The search field has handlers for three other codes. This one must reach none of them, which
  // shows that the map compares the code as well as the id.
  SendMessageW(w, WM_COMMAND, MAKEWPARAM(kIdSearch, EN_UPDATE), 0);
  SendMessageW(w, 1106, 0, 0);
  EXPECT_TRUE(dlg.calls.empty());
}

TEST_F(MessagesWindowTest, SMSFullAndItsNeighbourAreAcceptedAndIgnored) {
  Make();
  // A message nobody handles would come back as 0 from the default procedure, so the 1 shows that
  // the map takes it.
  EXPECT_EQ(SendMessageW(dlg_->GetSafeHwnd(), kMsgSmsFull, 0, 0), 1);
  EXPECT_EQ(SendMessageW(dlg_->GetSafeHwnd(), kMsgIgnored, 0, 0), 1);
}

// ------------------------------------------------------- skin and texts

TEST(MessagesWindowSkin, SkinCallsComeInTheirOrderWithTheirClassNames) {
  // This loader writes down the calls made to it, which are read back below through its
  // StandInCalls export.
  ProgramWithSkin program(/*recordingSkinLoader=*/true);
  CMessagesPaneDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  auto calls = reinterpret_cast<const char* (*)()>(GetProcAddress(CCommonManager::ThemeLoaderModule(), "StandInCalls"));
  ASSERT_NE(calls, nullptr);
  std::vector<std::string> lines;
  std::string all = calls();
  // Cuts the text at each line break: "a\nb\n" gives "a" and "b". A last piece with no line break
  // after it would be dropped, so the log has to end each call with one.
  for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(all.substr(start, end - start));
  }
  // The log names windows by their handle as a number, so the expected lines are built from the
  // same number.
  const std::string self = std::to_string(velmar::HwndValue(dlg.GetSafeHwnd()));
  // One call for the dialog's background and one for each of the 30 controls. An ASSERT, because
  // the lines are indexed below.
  ASSERT_EQ(lines.size(), 31u) << all;
  EXPECT_EQ(lines[0], "LoadDialogImage|" + self + "|UI_SMS_SECTION|UI_SMS_BG|image");
  for (size_t i = 0; i < 30; ++i) {
    const SkinEntry& e = kSkinEntries[i];
    HWND control = GetDlgItem(dlg.GetSafeHwnd(), e.id);
    ASSERT_NE(control, nullptr) << e.id;
    EXPECT_EQ(lines[i + 1], "LoadCtrlProperty|" + std::to_string(velmar::HwndValue(control)) + "|" +
                                velmar::Utf16ToUtf8(e.className) + "|UI_SMS_SECTION|" + velmar::Utf16ToUtf8(e.key));
  }
  // The order and the classes as the skin file's readers expect them.
  EXPECT_EQ(kSkinEntries[2].id, kIdTree);
  EXPECT_STREQ(reinterpret_cast<const char*>(velmar::Utf16ToUtf8(kSkinEntries[2].className).c_str()), "CTreeCtrl");
  EXPECT_EQ(kSkinEntries[29].id, kIdCaptionRefresh);
  // The search button has no entry and stays hidden.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg.GetSafeHwnd(), kIdSearchButton)));
}

TEST_F(MessagesWindowTest, EveryControlShowsTheTextOfItsKey) {
  Make();
  HWND w = dlg_->GetSafeHwnd();
  const std::pair<int, const char*> texts[] = {
      {kIdCaptionNew, "New"},       {kIdCaptionCopy, "Copy"},       {kIdCaptionPaste, "Paste"},
      {kIdCaptionDelete, "Delete"}, {kIdCaptionCut, "Cut"},         {kIdCaptionSend, "Send"},
      {kIdCaptionEdit, "Edit"},     {kIdCaptionReply, "Reply"},     {kIdCaptionForward, "Forward"},
      {kIdCaptionRefresh, "Refresh"}, {kIdCaptionMessages, "Messages"}, {kIdSearch, "Search"},
  };
  for (const auto& [id, text] : texts) {
    // The coloured labels keep their text in a member, other controls in the window text. A
    // control without such an object gives null here, and its window text is read instead.
    auto* label = dynamic_cast<CColorStatic*>(CWnd::FromHandlePermanent(GetDlgItem(w, id)));
    EXPECT_EQ(label ? Utf8(label->m_strText) : TextOf(GetDlgItem(w, id)), text) << id;
  }
  EXPECT_EQ(TextOf(w), "Messages");
  // A free function, not a method of the dialog: the texts for the wait do not come from the
  // window's controls.
  LoadTexts load = GetLoadTexts();
  EXPECT_EQ(Utf8(load.waitTitle), "Velmar - please wait");
  EXPECT_EQ(Utf8(load.label), "Reading messages from the phone");
  EXPECT_EQ(Utf8(load.simLabel), "Reading messages from the SIM card");
  EXPECT_EQ(Utf8(load.sim2Label), "Reading messages from SIM card 2");
}

TEST_F(MessagesWindowTest, ALanguageChangeKeepsTheRowOrderAndReachesOurOwnDialogs) {
  // A second language: the same keys, other words.
  std::string english = velmar::test::ReadFile(program_.path() / "Resource/Language/English.ini");
  std::string other = english;
  // The equals sign and the line break tie a match to a whole value, so "=Read\n" does not hit a
  // text that merely begins with Read. The word before the count in the summary is not among the
  // replacements, which is why the last check still expects "Messages: 3".
  for (auto [from, to] : {std::pair<std::string, std::string>{"=Read\n", "=Gelesen\n"},
                          {"=Unread\n", "=Ungelesen\n"}, {"UI_PUBLIC_COPY=Copy", "UI_PUBLIC_COPY=Kopieren"},
                          {"SMS_WIN_TITLE=Messages", "SMS_WIN_TITLE=Nachrichten"},
                          {"UI_PUBLIC_COMPUTER_DIG=PC\n", "UI_PUBLIC_COMPUTER_DIG=Rechner\n"}}) {
    // Replaces the first match. A text missing from the English file gives npos, and replace then
    // throws, so the test cannot go on with a half translated file.
    other.replace(other.find(from), from.size(), to);
  }
  velmar::test::WriteFile(program_.path() / "Resource/Language/Other.ini", other);
  Make();
  HWND w = dlg_->GetSafeHwnd();
  // Chosen so that sorting shows: by contact, descending, the order is 333, 222, 111, which is
  // neither the order given nor that of the last arguments, 1, 3 and 2.
  std::vector<StoredMessage> rows = {Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"111", u"first", 1),
                                     Message(MEC_MSG_RECEIVED_UNREAD, MEC_MSG_SMS, u"222", u"second", 3),
                                     Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"333", u"third", 2)};
  // The model and the list control are given the same rows by hand, since no store is read in this
  // test.
  dlg_->Model().ShowRows(Refs(rows));
  dlg_->FillList(Refs(rows));
  // Sorted on the contact column, descending.
  const std::vector<std::string> before = ListColumn(dlg_->List(), 1);
  EXPECT_EQ(before, (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(ListColumn(dlg_->List(), 3), (std::vector<std::string>{"Read", "Unread", "Read"}));

  // Our compose dialog, found by its role whatever its title.
  HWND compose = CreateWindowExW(0, u"#32770", u"Neue Nachricht", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The mark has to be set before the language changes, as it is what the window finds the dialog
  // by. The title is deliberately one that no text in either language file matches.
  toolkit::MarkOwnWindow(compose, kComposeRole);
  // Chooses the language file and has to come before the message below, which makes the window
  // reload its texts.
  dlg_->SetLanguage(u"Other.ini", u"de");
  EXPECT_EQ(SendMessageW(w, kMsgLanguageChanged, 0, 0), 1);
  // The status texts change while the rows stay put: filling the list again must not lose the
  // sorting.
  EXPECT_EQ(ListColumn(dlg_->List(), 1), before);
  EXPECT_EQ(ListColumn(dlg_->List(), 3), (std::vector<std::string>{"Gelesen", "Ungelesen", "Gelesen"}));
  EXPECT_EQ(TextOf(w), "Nachrichten");
  auto* copy = dynamic_cast<CColorStatic*>(CWnd::FromHandlePermanent(GetDlgItem(w, kIdCaptionCopy)));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Utf8(copy->m_strText), "Kopieren");
  MSG msg{};
  EXPECT_TRUE(PeekMessageW(&msg, compose, kMsgApplyTexts, kMsgApplyTexts, PM_REMOVE));
  // Without a selected folder the summary names the PC store, in the new
  // language, and the count.
  EXPECT_EQ(TextOf(GetDlgItem(w, kIdSummary)), "Rechner\r\nMessages: 3");
  DestroyWindow(compose);
}

TEST_F(MessagesWindowTest, TheBackgroundDragsTheWindowExceptWhileARowIsDragged) {
  Make();
  // A known place and size, so that the points below are certain to lie on the background, over
  // the tree or outside.
  dlg_->MoveWindow(100, 100, 900, 620);
  HWND w = dlg_->GetSafeHwnd();
  // WM_NCHITTEST carries screen coordinates. The helper takes a point relative to the window and
  // adds its corner at 100, 100, so hit(450, 30) asks about 550, 130.
  auto hit = [&](int x, int y) { return SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(100 + x, 100 + y)); };
  EXPECT_EQ(hit(450, 30), HTCAPTION);
  EXPECT_EQ(hit(5, 5), HTCAPTION);
  EXPECT_NE(hit(950, 30), HTCAPTION);  // outside the window
  // Reverses the answers: the tree now counts as caption and the background no longer does.
  dlg_->BeginDragging();
  EXPECT_EQ(hit(100, 300), HTCAPTION);  // over the tree: the drop target
  EXPECT_NE(hit(450, 30), HTCAPTION);
  // The list holds the mouse during the drag, so it keeps getting the mouse messages when the
  // pointer is over other windows. The capture is released at the end so that it does not reach
  // into later tests.
  EXPECT_EQ(GetCapture(), dlg_->List().GetSafeHwnd());
  ReleaseCapture();
}

TEST_F(MessagesWindowTest, MinimiseAsksTheWindowItself) {
  Make();
  HWND w = dlg_->GetSafeHwnd();
  SendMessageW(w, WM_COMMAND, MAKEWPARAM(kIdMinimise, BN_CLICKED), 0);
  MSG msg{};
  // Minimising is posted to the window itself, unlike closing, which posts its command to the
  // host.
  ASSERT_TRUE(PeekMessageW(&msg, w, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_MINIMIZE));
}

TEST_F(MessagesWindowTest, APictureWithTheDefaultSkin) {
  FakeDevice device;
  device.boxes[MEC_LOCATION_PC] = {FakeDevice::Box(2, 1, MEC_MSG_BOX_INBOX, u"in"),
                                   FakeDevice::Box(2, 2, MEC_MSG_BOX_OUTBOX, u"out"),
                                   FakeDevice::Box(2, 3, MEC_MSG_BOX_DRAFTS, u"drafts"),
                                   FakeDevice::Box(2, 4, MEC_MSG_BOX_SENT, u"sent")};
  // Takes the message by value, so the box id is set on a copy that is then returned.
  auto in = [](StoredMessage m, uint32_t box) {
    m.fields.uBoxID = box;
    return m;
  };
  // Three messages lie in box 1 and the draft in box 3. The list must therefore show three rows,
  // not four, once the first box is clicked.
  device.lists[MEC_LOCATION_PC] = {
      in(Message(MEC_MSG_RECEIVED_UNREAD, MEC_MSG_SMS, u"+44 7700 900123", u"See you at the station at six.", 12), 1),
      in(Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"+44 7700 900456", u"Thanks, got it.", 11), 1),
      in(Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"+44 7700 900789", u"The parcel is at the door.", 9), 1),
      in(Message(MEC_MSG_DRAFT, MEC_MSG_SMS, u"", u"Remember the keys", 10), 3),
  };
  // The key is the last eight digits of the first sender's number: 447700900123 ends in 00900123.
  device.contacts[u"00900123"] = {u"Ann", u"Lee"};
  Make();
  // Activation loads the boxes from the device, so the device is filled before it and the PC's
  // child nodes are looked up after it.
  SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
  HTREEITEM inbox = dlg_->Tree().GetChildItem(dlg_->RootItem(kStorePc));
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), inbox));
  // Selects the first row, which fills the summary and gives the picture one highlighted row to
  // look for.
  ASSERT_TRUE(velmar::testing::ClickListItem(dlg_->List().GetSafeHwnd(), 0));
  // A folder of the run's own: copies of the test program running at once
  // would draw over each other's picture.
  velmar::test::TempDir pictures("messages-window");
  const std::string png = pictures.File("messages-window.png");
  ASSERT_TRUE(velmar::RenderWindowToPng(dlg_->GetSafeHwnd(), png));
  ASSERT_EQ(dlg_->List().GetItemCount(), 3);

  // Read back, the picture shows the controls where they are.
  CImage picture;
  ASSERT_EQ(picture.Load(velmar::Utf8ToUtf16(png).c_str()), S_OK);
  // Counts the pixels of a rectangle that pass a test, each true adding 1. The rectangle is cut to
  // the picture first, so a control reaching past the edge does not cause reads outside it.
  auto count = [&](RECT r, auto test) {
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, picture.GetHeight()); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, picture.GetWidth()); ++x)
        n += test(picture.GetPixel(x, y));
    return n;
  };
  auto area = [](RECT r) { return (r.right - r.left) * (r.bottom - r.top); };
  // Much blue with little red. White has full red and fails, so a plain row does not pass as
  // highlighted.
  auto highlight = [](COLORREF c) { return GetBValue(c) > 150 && GetRValue(c) < 120; };
  auto dark = [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; };
  auto light = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200; };
  // The last argument is 2 because a RECT is converted as two points, its corners. The result is
  // in the dialog's client coordinates, in which the picture is read.
  auto place = [&](HWND child, RECT r) {
    MapWindowPoints(child, dlg_->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  // Each toolbar button shows its picture over the bar.
  for (int id : {kIdNew, kIdSend, kIdDelete, kIdReply, kIdRefresh}) {
    RECT r{};
    HWND button = GetDlgItem(dlg_->GetSafeHwnd(), id);
    ASSERT_NE(button, nullptr) << id;
    GetWindowRect(button, &r);
    // GetWindowRect answers in screen coordinates, hence the null source window here, where the
    // helper above starts from a child's client area.
    MapWindowPoints(nullptr, dlg_->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    // The button's corner pixel is taken as the colour of the bar. More than a twentieth of the
    // area has to differ from it: of 40 by 40 pixels, more than 80. A button without its picture
    // would stay near 0.
    const COLORREF bar = picture.GetPixel(r.left, r.top);
    EXPECT_GT(count(r, [&](COLORREF c) { return c != bar; }), area(r) / 20) << id;
  }
  // The clicked message's row is highlighted and the others are not; every row has its text.
  HWND list = dlg_->List().GetSafeHwnd();
  for (int row = 0; row < 3; ++row) {
    RECT r{};
    ASSERT_TRUE(dlg_->List().GetItemRect(row, &r, LVIR_BOUNDS));
    r = place(list, r);
    // Compares two truth values, so one line checks both sides: row 0 is highlighted over more
    // than half its area, and rows 1 and 2 are not.
    EXPECT_EQ(count(r, highlight) > area(r) / 2, row == 0) << row;
    // Text is light on the highlighted row and dark on the others, so each is counted by its own
    // test.
    EXPECT_GT(row == 0 ? count(r, light) : count(r, dark), 50) << row;
  }
  // The chosen box is highlighted in the tree; the summary shows the message.
  RECT box{};
  // TRUE asks for the rectangle of the item's text alone. The whole line would include area that
  // is not highlighted and could fall below half.
  ASSERT_TRUE(dlg_->Tree().GetItemRect(inbox, &box, TRUE));
  box = place(dlg_->Tree().GetSafeHwnd(), box);
  EXPECT_GT(count(box, highlight), area(box) / 2);
  RECT summary{};
  HWND summaryWindow = GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary);
  ASSERT_NE(summaryWindow, nullptr);
  GetClientRect(summaryWindow, &summary);
  summary = place(summaryWindow, summary);
  // Dark pixels stand for text here; an empty summary would have next to none.
  EXPECT_GT(count(summary, dark), 200);
}
