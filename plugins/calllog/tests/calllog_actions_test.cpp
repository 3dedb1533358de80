// The call-log list's actions: what clicks enable, the context menu,
// deleting one by one and by kind, a caller handed to the contacts window,
// and the text and spreadsheet exports (read back by a spreadsheet reader).
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/menu.h"
#include "plugins/calllog/CallLogExport.h"
#include "plugins/calllog/CallLogIds.h"
#include "plugins/calllog/tests/CallLogFixture.h"
#include "plugins/calllog/tests/FakeDevice.h"

using namespace calllog;
using namespace calllog::test;

namespace {

// The window with the user's answers and the menus it tracks recorded.
class RecordingWindow : public CHistoryPaneDlg {
 public:
  // Declared ahead of the two references below: members are initialised in declaration order, and
  // both references bind to fields of this object.
  NotedNotices boxes;
  std::vector<std::string>& notices = boxes.notices;
  int& answer = boxes.answer;
  // What AskSavePath answers. A test sets it before it sends an export command.
  CString savePath;
  // Each tracked menu's items as "text:offered", sub-menu items indented.
  std::vector<std::string> menu;
  RecordingWindow() { SetNotices(boxes); }
  // The flag is ignored, so the text and the spreadsheet export get the same path and the test
  // picks a file name that suits its command.
  CString AskSavePath(bool) override { return savePath; }
  // Records the popup and returns at once, with no wait for a user's choice. The texts are copied
  // out here, so a test can compare them after the right-click has returned. Clearing first leaves
  // just the latest menu.
  void TrackMenu(HMENU popup, POINT) override {
    menu.clear();
    Walk(popup, "");
  }

 private:
  // Goes depth first: a sub-menu's items follow the item that opens it, two blanks further in, so
  // "Export:on" is followed by "  As a text file...:on".
  void Walk(HMENU m, const std::string& indent) {
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      WCHAR text[128] = {};
      GetMenuStringW(m, i, text, 128, MF_BYPOSITION);
      // For an item that opens a sub-menu GetMenuState also packs the number of its items into the
      // high byte, so the flag has to be masked out rather than compared.
      const bool greyed = GetMenuState(m, i, MF_BYPOSITION) & MF_GRAYED;
      menu.push_back(indent + velmar::Utf16ToUtf8(text) + (greyed ? ":off" : ":on"));
      if (HMENU sub = GetSubMenu(m, i)) Walk(sub, indent + "  ");
    }
  }
};

// A contacts window that keeps the numbers it was sent.
std::vector<std::string> g_added;
LRESULT ContactsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgAddContact) {
    // Copied into a string of its own during the send, so nothing here depends on how long the
    // sender keeps its buffer.
    g_added.push_back(velmar::Utf16ToUtf8(reinterpret_cast<LPCWSTR>(wParam)));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A non-zero exit is a non-fatal failure that prints the tool's output; the output is still
// returned, so the caller's comparison runs as well.
std::string RunTool(const std::vector<std::string>& argv) {
  std::string out;
  EXPECT_EQ(velmar::test::RunProgram(argv, out), 0) << out;
  return out;
}

}  // namespace

TEST(CallLogClickRules, LeftClicksEnableByTheSelection) {
  // The row cases start from here, so a button found on afterwards was switched on by the click
  // itself.
  const ButtonStates off{false, false, false};
  const struct {
    const char* what;
    bool hit;
    // Rows in the list, rows selected, and whether the one selected row lacks a name: {3, 1, true}
    // is one unnamed row chosen out of three.
    ListState list;
    // In order delete, add, export. A click on a row leaves export off here although the list has
    // three rows; a click on empty space turns it on when there are rows. The last case starts
    // with delete and add on and must lose both, as nothing is selected.
    ButtonStates before, after;
  } cases[] = {
      {"empty space of an empty list", false, {0, 0, false}, {true, true, true}, {false, false, false}},
      {"one row without a name", true, {3, 1, true}, off, {true, true, false}},
      {"one row with a name", true, {3, 1, false}, off, {true, false, false}},
      {"two rows", true, {3, 2, false}, off, {true, false, false}},
      {"every row", true, {3, 3, false}, off, {true, false, false}},
      {"empty space, one unnamed row stays selected", false, {3, 1, true}, off, {true, true, true}},
      {"empty space, nothing selected", false, {3, 0, false}, {true, true, false}, {false, false, true}},
  };
  for (const auto& c : cases) {
    const ButtonStates b = AfterListClick(c.hit, c.list, c.before);
    EXPECT_EQ(b.del, c.after.del) << c.what;
    EXPECT_EQ(b.add, c.after.add) << c.what;
    EXPECT_EQ(b.exp, c.after.exp) << c.what;
  }
}

TEST(CallLogClickRules, TheContextMenuOffersWhatTheSelectionAllows) {
  const struct {
    const char* what;
    bool hit;
    ListState list;
    // The seven flags in the order in which the comparison below spells them out. Deselecting is
    // offered just for three of three rows selected, and adding just for the single unnamed row.
    MenuStates m;
  } cases[] = {
      {"empty space of an empty list", false, {0, 0, false}, {false, false, false, false, false, false, false}},
      {"empty space with rows", false, {3, 0, false}, {false, true, false, true, true, false, false}},
      {"one unnamed row", true, {3, 1, true}, {true, true, true, true, true, false, true}},
      {"every row", true, {3, 3, false}, {true, true, false, true, true, true, false}},
      {"two of three", true, {3, 2, false}, {true, true, false, true, true, false, false}},
  };
  for (const auto& c : cases) {
    const MenuStates m = ContextMenuStates(c.hit, c.list);
    // Spread into vectors so that one check covers the seven flags and a failure prints both
    // sides. The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<bool>{m.del, m.clear, m.add, m.exports, m.selectAll, m.deselectAll, m.addButton}),
              (std::vector<bool>{c.m.del, c.m.clear, c.m.add, c.m.exports, c.m.selectAll, c.m.deselectAll,
                                 c.m.addButton}))
        << c.what;
  }
}

class CallLogActionsTest : public ::testing::Test {
 protected:
  // Leaves a shown window with four loaded calls. The calls and the contact are set before the
  // load that reads them, and a failed ASSERT here keeps the test body from running.
  void SetUp() override {
    // Index, kind, number and seconds. Kind 1 is received, 2 dialled and 3 missed, so two calls
    // are received; 95 seconds read as 1min35s, 3605 as 1h0min5s.
    device_.calls = {Call(11, 1, u"+8613800138000", 95), Call(12, 3, u"+4930123456", 0),
                     Call(13, 2, u"5550100", 3605), Call(14, 1, u"5550102", 60)};
    // The sole contact, which makes row 0 the named caller and leaves rows 1 to 3 without a name.
    device_.contacts[u"+8613800138000"] = {u"Wei", u"Lin"};
    dlg_ = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    ShowWindow(dlg_->GetSafeHwnd(), SW_SHOW);
    // The link has to be reported up before the click, because the Load button follows the link
    // state.
    SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
    // The click comes back after the load has ended, so Loaded can be asserted without waiting.
    ASSERT_TRUE(velmar::testing::ClickButton(dlg_->m_btLoad.GetSafeHwnd()));
    ASSERT_TRUE(dlg_->Loaded());
  }
  HWND ListWindow() { return dlg_->List().GetSafeHwnd(); }
  // Counts the kind nodes under the root from 0: Received, Missed, Dialled, Not answered. Node(0)
  // is Received.
  HTREEITEM Node(int place) {
    HTREEITEM n = dlg_->Tree().GetChildItem(dlg_->Root());
    while (place-- > 0) n = dlg_->Tree().GetNextSiblingItem(n);
    return n;
  }
  // Sent, not posted: the command has been handled when this returns, and the tests check its
  // effects on the next line.
  void Command(UINT id) { SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  ProgramWithSkin program_;
  FakeDevice device_;
  // Declared last, so it is destroyed first, while the device and the program settings it works
  // with still exist.
  std::unique_ptr<RecordingWindow> dlg_;
};

TEST_F(CallLogActionsTest, ClicksAndTheContextMenuFollowTheSelection) {
  ASSERT_TRUE(velmar::testing::ClickListItem(ListWindow(), 1));
  EXPECT_TRUE(dlg_->m_btDelete.IsWindowEnabled());
  EXPECT_TRUE(dlg_->m_btAdd.IsWindowEnabled());
  // The named caller's row: no new contact for it.
  ASSERT_TRUE(velmar::testing::ClickListItem(ListWindow(), 0));
  EXPECT_FALSE(dlg_->m_btAdd.IsWindowEnabled());

  Command(kCmdSelectAll);
  // Row 2 is already selected, and the right-click must keep the whole selection: "Select none" is
  // offered and adding is off because four rows are chosen.
  ASSERT_TRUE(velmar::testing::RightClickListItem(ListWindow(), 2));
  EXPECT_EQ(dlg_->menu, (std::vector<std::string>{"Delete:on", "Delete all:on", "Add the caller to the contacts:off",
                                                   "Export:on", "  As a text file...:on",
                                                   "  As a spreadsheet (.xlsx)...:on", "Select all:on",
                                                   "Select none:on"}));
  Command(kCmdDeselectAll);
  EXPECT_EQ(dlg_->List().GetSelectedCount(), 0u);
  EXPECT_FALSE(dlg_->m_btDelete.IsWindowEnabled());
}

TEST_F(CallLogActionsTest, ARefusedDeleteKeepsItsRowAndTellsOnce) {
  device_.refuseDelete = {12};
  Command(kCmdSelectAll);
  ASSERT_EQ(dlg_->List().GetItemCount(), 4);
  // Four rows less the last leaves 11, 12 and 13 selected, with the refused call in the middle.
  for (int item : {3}) dlg_->List().SetItemState(item, 0, LVIS_SELECTED);
  dlg_->OnDelete();
  // The question, then one notice for the refused row.
  EXPECT_EQ(dlg_->notices.size(), 2u);
  // 12 stays because the phone refused it, 5550102 because it was not selected.
  EXPECT_EQ(ListColumn(dlg_->List(), 1), (std::vector<std::string>{"+4930123456", "5550102"}));
  // 13 comes after the refused 12 and is deleted all the same: a refusal does not stop the run.
  EXPECT_EQ(device_.deleted, (std::vector<uint32_t>{11, 13}));
  EXPECT_EQ(TreeTexts(dlg_->Tree()), (std::vector<std::string>{"All calls(2)", "Received(1)", "Missed(1)",
                                                                "Dialled(0)", "Not answered(0)"}));
  // Cancel in the question deletes nothing.
  dlg_->answer = 2;
  // Call 14 would be deleted now if the answer were ignored, so the unchanged count of two does
  // prove the cancel.
  Command(kCmdSelectAll);
  dlg_->OnDelete();
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
}

TEST_F(CallLogActionsTest, DeleteAllTakesTheNodesKindOrEverything) {
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), Node(0)));
  dlg_->Tree().SelectItem(Node(0));
  Command(kCmdDeleteAll);
  // The list shows the received calls, and both are gone; the store still holds the missed and the
  // dialled one.
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  EXPECT_EQ(TreeTexts(dlg_->Tree())[0], "All calls(2)");
  EXPECT_EQ(dlg_->Model().Size(), 2u);

  // A refusal keeps the store and tells.
  device_.refuseDeleteAll = true;
  dlg_->Tree().SelectItem(dlg_->Root());
  Command(kCmdDeleteAll);
  EXPECT_EQ(dlg_->Model().Size(), 2u);
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
  EXPECT_EQ(dlg_->notices.back(), "The phone did not delete every call; the calls it kept are still listed.");

  device_.refuseDeleteAll = false;
  // The root is still selected, so the same command now reaches the calls of every kind.
  Command(kCmdDeleteAll);
  EXPECT_EQ(dlg_->Model().Size(), 0u);
  EXPECT_EQ(TreeTexts(dlg_->Tree())[0], "All calls(0)");
  EXPECT_EQ(Utf8(dlg_->TotalText(0)), "0s");
}

// A delete of many rows or of a kind waits on the phone: it runs on a job's
// thread, never holding the window's.
TEST_F(CallLogActionsTest, DeletesWaitForThePhoneOffTheWindowsThread) {
  // SetUp created the window on the test's own thread, so this id is the window's.
  const std::thread::id window = std::this_thread::get_id();
  std::vector<bool> onWindowThread;
  // Runs wherever the device is called from. The vector needs no lock because it is read after the
  // deletes have returned.
  device_.beforeDelete = [&] { onWindowThread.push_back(std::this_thread::get_id() == window); };
  Command(kCmdSelectAll);
  for (int item : {2, 3}) dlg_->List().SetItemState(item, 0, LVIS_SELECTED);
  dlg_->OnDelete();
  EXPECT_EQ(device_.deleted, (std::vector<uint32_t>{11, 12}));
  dlg_->Tree().SelectItem(dlg_->Root());
  Command(kCmdDeleteAll);
  EXPECT_EQ(dlg_->Model().Size(), 0u);
  // Two entries for the calls 11 and 12, and one for the delete of everything, which is a single
  // request to the device.
  EXPECT_EQ(onWindowThread, (std::vector<bool>{false, false, false}));
}

TEST_F(CallLogActionsTest, AddHandsOneNumberToTheContactsWindow) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ContactsProc;
  wc.lpszClassName = u"CallLogContacts";
  RegisterClassW(&wc);
  HWND contacts = CreateWindowExW(0, u"CallLogContacts", u"Contacts", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
  // The list is global, so a repeated run in the same process would otherwise start with the
  // earlier number.
  g_added.clear();
  ASSERT_TRUE(velmar::testing::ClickListItem(ListWindow(), 1));
  ASSERT_TRUE(velmar::testing::ClickButton(dlg_->m_btAdd.GetSafeHwnd()));
  EXPECT_EQ(g_added, (std::vector<std::string>{"+4930123456"}));
  Command(kCmdSelectAll);
  // Four rows are selected, so the command ends in a notice and the contacts window gets no second
  // number.
  Command(kCmdAddContact);
  EXPECT_EQ(g_added.size(), 1u);
  EXPECT_EQ(dlg_->notices, (std::vector<std::string>{"Choose one call only."}));
  DestroyWindow(contacts);
}

TEST_F(CallLogActionsTest, TheTextExportHoldsEveryStoredRowInStoreOrder) {
  // A kind node shown and the list sorted by number change nothing.
  ASSERT_TRUE(velmar::testing::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), Node(0)));
  dlg_->List().Sort(1, FALSE);
  velmar::test::TempDir dir;
  const std::string file = dir.File("calls.txt");
  // Older content at the path, to show that the export replaces it rather than adding to it.
  velmar::test::WriteFile(file, "an older file");
  dlg_->savePath = CString(velmar::Utf8ToUtf16(file).c_str());
  Command(kCmdMenuExportText);
  EXPECT_EQ(dlg_->notices, (std::vector<std::string>{"The call log was written to the text file."}));
  const std::vector<uint8_t> bytes = velmar::test::ReadBytes(file);
  ASSERT_GE(bytes.size(), 2u);
  std::u16string text;
  // Joins byte pairs, low byte first, from behind the two-byte mark: 0x54 0x00 gives "T". The
  // shift binds tighter than the or.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  // Stands after each row, the last included. Its first line break ends the Duration line.
  const std::string sep = "\r\n-------------------------------------------------\r\n\r\n";
  EXPECT_EQ(velmar::Utf16ToUtf8(text),
            "Time:\t2012-03-05 14:20:00\r\nNumber:\t+8613800138000\r\nName:\tWei Lin\r\nKind:\tReceived\r\n"
            "Duration:\t1min35s" + sep +
            "Time:\t2012-03-05 14:20:00\r\nNumber:\t+4930123456\r\nName:\t\r\nKind:\tMissed\r\nDuration:\t0s" + sep +
            "Time:\t2012-03-05 14:20:00\r\nNumber:\t5550100\r\nName:\t\r\nKind:\tDialled\r\nDuration:\t1h0min5s" + sep +
            "Time:\t2012-03-05 14:20:00\r\nNumber:\t5550102\r\nName:\t\r\nKind:\tReceived\r\nDuration:\t1min0s" + sep);

  // A file that cannot be written: a notice, no success.
  dlg_->notices.clear();
  // The folder does not exist, so the file cannot be opened.
  dlg_->savePath = CString(velmar::Utf8ToUtf16(dir.File("no/such/folder/calls.txt")).c_str());
  Command(kCmdMenuExportText);
  EXPECT_EQ(dlg_->notices, (std::vector<std::string>{"The file could not be written; nothing was changed."}));
}

TEST(CallLogExportText, TitlesAreCutAndMissingOnesEmpty) {
  RowTexts texts;
  texts.second = u"s";
  CallLogRow row;
  row.Number = u"1";
  // Two titles for five fields: 45 letters are cut to 39, "N" is kept, and the other three lines
  // begin with the bare colon. The row's duration of 0 still reads "0s".
  const std::u16string text = BuildExportText({row}, {std::u16string(45, u'T'), u"N"}, texts);
  EXPECT_EQ(velmar::Utf16ToUtf8(text), std::string(39, 'T') + ":\t\r\nN:\t1\r\n:\t\r\n:\t\r\n:\t0s\r\n" +
                                           std::string(49, '-') + "\r\n\r\n");
}

TEST_F(CallLogActionsTest, TheSpreadsheetHoldsEveryRowAsTextAndAFailureKeepsTheOlderFile) {
  // Quotes and an apostrophe in a name must survive the sheet's markup. The contact is added after
  // the load, hence the second look-up of names.
  device_.contacts[u"5550100"] = {u"O'Brien", u"\"Big\" Tom"};
  dlg_->Model().ResolveNames();
  velmar::test::TempDir dir;
  const std::string file = dir.File("calls.xlsx");
  dlg_->savePath = CString(velmar::Utf8ToUtf16(file).c_str());
  Command(kCmdMenuExportSheet);
  EXPECT_EQ(dlg_->notices, (std::vector<std::string>{"The call log was written to the spreadsheet."}));
  // Prints a type letter before each value, "s" for text. A number cell would make the script fail
  // on joining it to a string, so 5550100 has to be stored as text.
  const std::string script =
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "print(ws.title)\n"
      "for row in ws.iter_rows():\n"
      "    print('|'.join('' if c.value is None else c.data_type + ':' + c.value for c in row))\n";
  // The Debian interpreter, which has the Debian package of the reader.
  EXPECT_EQ(RunTool({"/usr/bin/python3", "-c", script, file}),
            "Exceldemo\n"
            "s:Time|s:Number|s:Name|s:Kind|s:Duration\n"
            "s:2012-03-05 14:20:00|s:+8613800138000|s:Wei Lin|s:Received|s:1min35s\n"
            "s:2012-03-05 14:20:00|s:+4930123456||s:Missed|s:0s\n"
            "s:2012-03-05 14:20:00|s:5550100|s:O'Brien \"Big\" Tom|s:Dialled|s:1h0min5s\n"
            "s:2012-03-05 14:20:00|s:5550102||s:Received|s:1min0s\n");

  // An export that fails after its first row leaves the file as it was.
  const std::vector<uint8_t> before = velmar::test::ReadBytes(file);
  RowTexts texts;
  // The callback accepts row 0 and refuses row 1, which stops the export midway.
  EXPECT_FALSE(WriteSheetExport(file, {u"a", u"b", u"c", u"d", u"e"}, dlg_->Model().Rows(), texts,
                                [](size_t row) { return row < 1; }));
  EXPECT_EQ(velmar::test::ReadBytes(file), before);
  // One entry in the folder: the failed export left no partial file beside the older one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
