// The day and list views and the clipboard between the stores: the time
// texts, the hour rows, the context menu's state, deleting and clearing,
// copy/cut/paste with the stores' room, drops on the tree, and a copy from
// the simulated phone to the PC.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/commctrl.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/calendar/AgendaPaneDlg.h"
#include "plugins/calendar/AgendaViews.h"
#include "plugins/calendar/CalendarIds.h"
#include "plugins/calendar/CalendarModel.h"
#include "plugins/calendar/GridViews.h"
#include "plugins/calendar/tests/CalendarTestSupport.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace calendar;
using namespace calendar::test;
namespace vt = velmar::testing;

namespace {

std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

// The window with its boxes told to the test: each box as a line, the
// confirmation answered with `answer`.
class ListWindow : public ToldWindow<> {
 public:
  std::vector<UINT> exchange;
  void RunExchangeCommand(UINT command) override {
    exchange.push_back(command);
    CAgendaPaneDlg::RunExchangeCommand(command);
  }
};

std::string Subjects(const std::vector<_MEC_CALENDAR>& list) {
  std::string out;
  for (const _MEC_CALENDAR& e : list) out += velmar::Utf16ToUtf8(e.Subject) + "#" + std::to_string(e.CalendarIndex) + " ";
  return out;
}

_MEC_CALENDAR At(uint32_t index, int location, int date, int time, const char16_t* subject) {
  _MEC_CALENDAR e = Entry(index, location, date, subject);
  e.StartTime = static_cast<uint16_t>(time);
  e.EndTime = static_cast<uint16_t>(time);
  return e;
}

class CalendarListsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (dlg_) dlg_->ReleaseTreeData();
  }
  // The window made, shown and switched to `view`, with the store `location`.
  void Open(int view, int location = kLocationPc) {
    dlg_ = std::make_unique<ListWindow>();
    ASSERT_TRUE(dlg_->CreateHidden());
    SendMessageW(W(), kMsgActivate, 1, 0);
    Show(location, view);
  }
  void Show(int location, int view) {
    SendMessageW(W(), WM_COMMAND, MAKEWPARAM(kIdViewMonth + view, BN_CLICKED), 0);
    dlg_->Model().SetShownLocation(location);
    dlg_->ShowStore(location, view);
  }
  void Connect() {
    SendMessageW(W(), kMsgDeviceState, kLinkUp, 0);
    dlg_->Model().Phone() = device_.entries[kLocationPhone];
  }
  HWND W() { return dlg_->GetSafeHwnd(); }
  CUICalView& List() { return *dlg_->CurrentList(); }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(W(), id)) != FALSE; }
  void Select(std::initializer_list<int> rows) {
    List().SetItemState(-1, 0, LVIS_SELECTED);
    for (int row : rows) List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    List().UpdateSelection();
  }
  void SelectAll() { List().SelectAllRows(true); }
  void Click(int id) { SendMessageW(W(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void Command(UINT id) { SendMessageW(List().GetSafeHwnd(), WM_COMMAND, id, 0); }
  ProgramWithSkin program_;
  FakeDevice device_;
  std::unique_ptr<ListWindow> dlg_;
};

}  // namespace

// ------------------------------------------------------------- the texts

TEST(CalendarListTexts, EntryTimes) {
  struct {
    int date, time;
    bool dayFirst;
    const char* text;
  } cases[] = {
      {20120305, 0, false, "2012-03-05"},       // midnight: the date only
      {20120305, 905, false, "2012-03-05 9:05"},  // no leading zero in the hour, two digits for the minutes
      {20121231, 2359, false, "2012-12-31 23:59"},
      {20120305, 905, true, "05-03-2012 9:05"},
      {20120305, 1200, true, "05-03-2012 12:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(EntryTimeText(c.date, c.time, c.dayFirst)), c.text) << c.date << " " << c.time;
}

// The enabled items, as the commands' ids and the four submenus (B, R, E, I).
std::string Enabled(const MenuState& state) {
  std::string out;
  for (const auto& [id, on] : state.commands)
    if (on) out += std::to_string(id % 100) + " ";
  out += state.backup ? "B" : "-";
  out += state.restore ? "R" : "-";
  out += state.exportMenu ? "E" : "-";
  out += state.importMenu ? "I" : "-";
  return out;
}

TEST(CalendarListMenu, ItemsFollowRowsSelectionClipboardAndStore) {
  // Always on: New 04, vCalendar backup/restore 27/30, the files 13/14/31,
  // 16/17/32; the XML items of the store shown (PC 25/28, phone 26/29).
  struct {
    MenuFacts facts;
    const char* enabled;
  } cases[] = {
      {{0, 0, false, 2}, "4 13 14 16 17 25 27 28 30 31 32 -R-I"},
      {{0, 0, true, 1}, "4 9 13 14 16 17 26 27 29 30 31 32 -R-I"},
      {{3, 0, false, 2}, "4 13 14 16 17 25 27 28 30 31 32 34 36 BR-I"},
      {{3, 1, false, 2}, "4 5 6 7 8 13 14 16 17 25 27 28 30 31 32 34 36 BREI"},
      {{3, 3, true, 1}, "4 5 6 7 8 9 13 14 16 17 26 27 29 30 31 32 35 36 BREI"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Enabled(ContextMenuState(c.facts)), c.enabled)
        << c.facts.rows << " rows, " << c.facts.selected << " selected, location " << c.facts.location;
}

// -------------------------------------------------------------- the views

TEST_F(CalendarListsTest, TheDayViewListsEntriesUnderTheirHours) {
  program_.SetText(u"UI_DATE_STYLE", u"ddmmyyyy");
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 905, u"Dentist"), At(2, kLocationPc, 20120305, 2359, u"Late"),
                                  At(3, kLocationPc, 20120305, 2400, u"Never"), At(4, kLocationPc, 20120305, 0, u"Early"),
                                  At(5, kLocationPc, 20120306, 905, u"Other day")};
  Open(kViewDay);
  dlg_->View(kViewDay)->SetDate(20120305);
  dlg_->ShowStore(kLocationPc, kViewDay);
  CUICalView& list = List();
  // 24 hour rows and three entries; 24:00 is never listed.
  ASSERT_EQ(list.GetItemCount(), 27);
  EXPECT_EQ(U8(list.GetItemText(0, 0)), "0:00");
  EXPECT_EQ(U8(list.GetItemText(1, 1)), "05-03-2012");  // midnight, day first
  EXPECT_EQ(U8(list.GetItemText(10, 0)), "9:00");
  EXPECT_EQ(U8(list.GetItemText(11, 1)), "05-03-2012 9:05");
  EXPECT_EQ(U8(list.GetItemText(11, 3)), "Dentist");
  EXPECT_EQ(U8(list.GetItemText(11, 6)), "PC");
  EXPECT_EQ(U8(list.GetItemText(25, 0)), "23:00");
  EXPECT_EQ(U8(list.GetItemText(26, 3)), "Late");
  EXPECT_EQ(list.EntryRowCount(), 3);
  // Hour rows only: nothing to act on.
  Select({0, 10});
  for (int id : {kIdEdit, kIdDelete, kIdCopy, kIdCut}) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(list.SelectedEntry());
  // One entry: the four buttons and its detail, from the second column on.
  Select({11});
  for (int id : {kIdEdit, kIdDelete, kIdCopy, kIdCut}) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_EQ(list.SelectedEntry(), 1u);
  EXPECT_EQ(U8(list.DetailText()).substr(0, 24), "Start:  05-03-2012 9:05\r");
  // A heading that ends in a colon gets no second one.
  EXPECT_EQ(U8(list.DetailText()).find("::"), std::string::npos) << U8(list.DetailText());
  // Two entries: no single one to edit.
  Select({11, 26});
  EXPECT_FALSE(Enabled(kIdEdit));
  EXPECT_TRUE(Enabled(kIdCopy));
  EXPECT_FALSE(list.SelectedEntry());
}

TEST_F(CalendarListsTest, TheListViewsRowsAndItsMenu) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 905, u"Dentist"), At(2, kLocationPc, 20081231, 0, u"Party")};
  Open(kViewAll);
  CUICalView& list = List();
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(U8(list.GetItemText(0, 0)), "2012-03-05 9:05");
  EXPECT_EQ(U8(list.GetItemText(1, 0)), "2008-12-31");
  // The menu's texts come from the language file; a right click shows it
  // with the state of the rows and runs the chosen command in the view.
  CString text;
  list.ContextMenu().GetMenuString(kCmdSelectAll, text, MF_BYCOMMAND);
  EXPECT_FALSE(text.IsEmpty());
  vt::AnswerNext({vt::ModalKind::Menu, 0, u"", static_cast<int>(kCmdSelectAll)});
  NMHDR click{list.GetSafeHwnd(), kIdAllView, static_cast<UINT>(NM_RCLICK)};
  SendMessageW(W(), WM_NOTIFY, kIdAllView, reinterpret_cast<LPARAM>(&click));
  EXPECT_TRUE(vt::WaitUntil([&] { return list.GetSelectedCount() == 2u; }));
  EXPECT_TRUE(Enabled(kIdCopy));
  EXPECT_EQ(list.ContextMenu().GetSubMenu(0)->GetMenuState(kCmdBackupPhone, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
}

// An index is the store's own: the phone may number an entry 10000, which
// must not be taken for "nothing selected".
TEST_F(CalendarListsTest, AnEntryNumbered10000IsOnlyOpenedWhenSelected) {
  device_.entries[kLocationPhone] = {At(10000, kLocationPhone, 20120305, 905, u"Ten thousand")};
  Open(kViewAll);
  Connect();
  Show(kLocationPhone, kViewAll);
  ASSERT_NE(dlg_->m_pEntryEditor, nullptr);
  PostMessageW(W(), WM_KEYDOWN, VK_CONTROL, 0);
  MSG m{};
  while (PeekMessageW(&m, W(), WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
  }
  SendMessageW(W(), kMsgPluginKey, WM_KEYDOWN, 'E');
  EXPECT_FALSE(IsWindowVisible(dlg_->m_pEntryEditor->GetSafeHwnd()));
  Select({0});
  SendMessageW(W(), kMsgPluginKey, WM_KEYDOWN, 'E');
  EXPECT_TRUE(IsWindowVisible(dlg_->m_pEntryEditor->GetSafeHwnd()));
  PostMessageW(W(), WM_KEYUP, VK_CONTROL, 0);
  while (PeekMessageW(&m, W(), WM_KEYDOWN, WM_KEYUP, PM_REMOVE)) {
  }
}

// The detail box under a list view tells the count of what it shows: the
// day view its day's entries, naming the day; the list view the store's.
TEST_F(CalendarListsTest, TheSummaryNamesWhatItCountsAndFollowsADelete) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"A"), At(2, kLocationPc, 20120305, 1000, u"B"),
                                  At(3, kLocationPc, 20120306, 900, u"C")};
  Open(kViewDay);
  dlg_->View(kViewDay)->SetDate(20120305);
  dlg_->ShowStore(kLocationPc, kViewDay);
  EXPECT_EQ(U8(List().DetailText()), "Entries on 2012-03-05\r\nTotal:2");
  Click(kIdViewAll);
  EXPECT_EQ(U8(List().DetailText()), "All entries\r\nTotal:3");
  // A delete leaves nothing selected: the box counts again, never blank.
  Select({0});
  Click(kIdDelete);
  ASSERT_EQ(dlg_->Model().Pc().size(), 2u);
  EXPECT_EQ(U8(List().DetailText()), "All entries\r\nTotal:2");
  Click(kIdViewDay);
  dlg_->View(kViewDay)->SetDate(20120305);
  dlg_->ShowStore(kLocationPc, kViewDay);
  Select({11});
  ASSERT_EQ(List().SelectedEntry(), 2u);
  Click(kIdDelete);
  EXPECT_EQ(U8(List().DetailText()), "Entries on 2012-03-05\r\nTotal:0");
}

// A repeating entry shows on every day it repeats on in the month and week
// views, not only on its first.
TEST_F(CalendarListsTest, TheGridsShowARepeatOnEachOfItsDays) {
  _MEC_CALENDAR weekly = At(1, kLocationPc, 20120307, 900, u"Choir");
  weekly.RepeatType = 3;
  _MEC_CALENDAR once = At(2, kLocationPc, 20120314, 1000, u"Once");
  device_.entries[kLocationPc] = {weekly, once};
  auto shownOn = [&](CUICalGridView* grid) {
    std::vector<int> days;
    for (int n = 1; n <= kGridCells; ++n)
      for (const auto& item : grid->Grid().Cell(n)->m_items)
        if (U8(item->m_strText) == "Choir") days.push_back(YyyymmddOf(grid->Grid().Cell(n)->m_date));
    return days;
  };
  for (int view : {kViewMonth, kViewWeek}) {
    Open(view);
    auto* grid = dynamic_cast<CUICalGridView*>(dlg_->View(view));
    ASSERT_NE(grid, nullptr);
    grid->SetDate(20120312);
    dlg_->ShowStore(kLocationPc, view);
    // The grid's 42 days run from 27 February to 8 April 2012.
    EXPECT_EQ(shownOn(grid), (std::vector<int>{20120307, 20120314, 20120321, 20120328, 20120404})) << view;
    dlg_->ReleaseTreeData();
  }
}

// ----------------------------------------------------------------- delete

// A paste and a delete write the stores on the batch's thread, never the
// window's; the model's copies and the list follow on the window's thread.
TEST_F(CalendarListsTest, APasteAndADeleteWriteTheStoresOffTheWindowsThread) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"A"), At(2, kLocationPc, 20120305, 1000, u"B")};
  device_.keeps = true;
  Open(kViewAll);
  Select({0, 1});
  Click(kIdCopy);
  Click(kIdPaste);
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "A#1 B#2 A#100 B#101 ");
  EXPECT_EQ(List().GetItemCount(), 4);
  Select({0, 1});
  Click(kIdDelete);
  EXPECT_EQ(device_.deleted.size(), 2u);
  EXPECT_EQ(dlg_->Model().Pc().size(), 2u);
  EXPECT_EQ(List().GetItemCount(), 2);
  ASSERT_EQ(device_.writeThreads.size(), 4u);
  for (const std::thread::id& thread : device_.writeThreads) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(CalendarListsTest, DeletingStopsAtTheFirstFailureAndKeepsWhatWent) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"A"), At(2, kLocationPc, 20120305, 1000, u"B"),
                                  At(3, kLocationPc, 20120305, 1100, u"C"), At(4, kLocationPc, 20120305, 1200, u"D")};
  device_.refuseDelete = {2};
  Open(kViewAll);
  // Cancel at the question: nothing goes.
  dlg_->answer = 2;
  Select({0, 1, 2});
  Click(kIdDelete);
  EXPECT_TRUE(device_.deleted.empty());
  dlg_->answer = 1;
  dlg_->told.clear();
  Select({0, 1, 2});
  Click(kIdDelete);
  EXPECT_EQ(device_.deleted, std::vector<std::string>{"2:1"});
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"ask Delete the selected entries?", "progress 1/3", "step 1", "close",
                                                  "tell Deleting failed; the rest was kept."}));
  EXPECT_EQ(List().GetItemCount(), 3);
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "B#2 C#3 D#4 ");
  EXPECT_EQ(Subjects(dlg_->Model().Shown()), "B#2 C#3 D#4 ");
  // The list view shown again counts what is left.
  Click(kIdViewAll);
  EXPECT_EQ(U8(List().DetailText()).substr(U8(List().DetailText()).rfind(':')), ":3");
  // The Delete key deletes one without a progress box.
  device_.refuseDelete.clear();
  dlg_->told.clear();
  Select({2});
  SendMessageW(W(), kMsgPluginKey, WM_KEYDOWN, VK_DELETE);
  EXPECT_EQ(dlg_->told, std::vector<std::string>{"ask Delete the selected entries?"});
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "B#2 C#3 ");
}

TEST_F(CalendarListsTest, DeleteInTheMonthViewTakesTheGridsEntry) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"A"), At(2, kLocationPc, 20120306, 900, u"B")};
  Open(kViewMonth);
  auto* grid = dynamic_cast<CUICalGridView*>(dlg_->CurrentView());
  ASSERT_NE(grid, nullptr);
  // Nothing selected: nothing asked.
  Click(kIdDelete);
  EXPECT_TRUE(dlg_->told.empty());
  grid->SetSelectedEntryId(2);
  Click(kIdDelete);
  EXPECT_EQ(device_.deleted, std::vector<std::string>{"2:2"});
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "A#1 ");
  EXPECT_EQ(grid->SelectedEntryId(), -1);
  EXPECT_EQ(dlg_->Model().ShownCount(), 1);
  // An entry the view no longer shows fails and changes nothing.
  grid->SetSelectedEntryId(9);
  dlg_->told.clear();
  Click(kIdDelete);
  EXPECT_EQ(dlg_->told.back(), "tell Deleting failed; the rest was kept.");
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "A#1 ");
}

TEST_F(CalendarListsTest, ClearEmptiesTheWholeStoreAfterSayingSo) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"Shown"), At(2, kLocationPc, 20120401, 900, u"Elsewhere")};
  Open(kViewDay);
  dlg_->View(kViewDay)->SetDate(20120305);
  dlg_->ShowStore(kLocationPc, kViewDay);
  // A failed clear changes nothing.
  device_.deleteAllAnswer = MEC_ERROR_FAILURE;
  Command(kCmdClear);
  EXPECT_EQ(dlg_->told.back(), "tell Deleting failed; the rest was kept.");
  EXPECT_EQ(dlg_->Model().Pc().size(), 2u);
  device_.deleteAllAnswer = MEC_ERROR_SUCCESS;
  dlg_->told.clear();
  Command(kCmdClear);
  ASSERT_FALSE(dlg_->told.empty());
  EXPECT_EQ(dlg_->told[0], "ask Delete every entry of this store, not only the ones shown?");
  EXPECT_EQ(device_.deleted, std::vector<std::string>{"2:all"});
  EXPECT_TRUE(dlg_->Model().Pc().empty());
  EXPECT_TRUE(dlg_->Model().Shown().empty());
  EXPECT_EQ(dlg_->Model().ShownCount(), 0);
  EXPECT_EQ(List().EntryRowCount(), 0);
}

// ------------------------------------------------------------------ paste

TEST_F(CalendarListsTest, PasteByTargetSourceAndMode) {
  struct Case {
    int source, target;
    bool cut;
    std::vector<std::string> told;
    const char* pc;     // the PC's list after the paste
    const char* phone;  // the phone's
    std::vector<std::string> deleted;
  } cases[] = {
      // A copy may go into its own store: doubled with new indexes.
      {kLocationPc, kLocationPc, false, {"progress 3/2", "step 1", "step 2"}, "A#1 B#2 A#100 B#101 ", "P#7 Q#8 ", {}},
      {kLocationPc, kLocationPhone, false, {"progress 4/2", "step 1", "step 2"}, "A#1 B#2 ", "P#7 Q#8 A#100 B#101 ", {}},
      {kLocationPc, kLocationPhone, true, {"progress 5/2", "step 1", "step 2"}, "", "P#7 Q#8 A#100 B#101 ", {"2:1", "2:2"}},
      {kLocationPhone, kLocationPhone, false, {"progress 8/2", "step 1", "step 2"}, "A#1 B#2 ", "P#7 Q#8 P#100 Q#101 ", {}},
      {kLocationPhone, kLocationPc, false, {"progress 6/2", "step 1", "step 2"}, "A#1 B#2 P#100 Q#101 ", "P#7 Q#8 ", {}},
      {kLocationPhone, kLocationPc, true, {"progress 7/2", "step 1", "step 2"}, "A#1 B#2 P#100 Q#101 ", "", {"1:7", "1:8"}},
      // A cut never goes back into its own store.
      {kLocationPc, kLocationPc, true, {"tell Cut entries cannot be pasted into the store they come from."}, "A#1 B#2 ", "P#7 Q#8 ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + "->" + std::to_string(c.target) + (c.cut ? " cut" : " copy"));
    device_ = {};
    SetDevice(&device_);
    device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"A"), At(2, kLocationPc, 20120305, 1000, u"B")};
    device_.entries[kLocationPhone] = {At(7, kLocationPhone, 20120305, 900, u"P"), At(8, kLocationPhone, 20120305, 1000, u"Q")};
    device_.phone = {500, 2};
    Open(kViewAll);
    Connect();
    Show(c.source, kViewAll);
    SelectAll();
    Click(c.cut ? kIdCut : kIdCopy);
    ASSERT_EQ(dlg_->Model().Clipboard().size(), 2u);
    Show(c.target, kViewAll);
    dlg_->told.clear();
    Click(kIdPaste);
    EXPECT_EQ(dlg_->told, c.told);
    EXPECT_EQ(Subjects(dlg_->Model().Pc()), c.pc);
    EXPECT_EQ(Subjects(dlg_->Model().Phone()), c.phone);
    EXPECT_EQ(device_.deleted, c.deleted);
    // The target is shown; a pasted cut is gone from the clipboard, a copy
    // stays to be pasted again.
    EXPECT_EQ(Subjects(dlg_->Model().Shown()), c.target == kLocationPc ? c.pc : c.phone);
    const bool pastedCut = c.cut && c.source != c.target;
    EXPECT_EQ(dlg_->Model().Clipboard().empty(), pastedCut);
    dlg_->ReleaseTreeData();
    dlg_.reset();
  }
}

TEST_F(CalendarListsTest, PasteStopsWhenTheTargetIsFullOrCancelled) {
  std::vector<_MEC_CALENDAR> five;
  for (uint32_t i = 1; i <= 5; ++i) five.push_back(At(i, kLocationPhone, 20120305, static_cast<int>(900 + i), u"E"));
  device_.entries[kLocationPhone] = five;
  Open(kViewAll);
  Connect();
  Show(kLocationPhone, kViewAll);
  Select({0, 1, 2});
  Click(kIdCopy);
  // 999 of 1000 on the PC: one goes, then the PC is full.
  device_.pcCount = 999;
  Show(kLocationPc, kViewAll);
  Click(kIdPaste);
  EXPECT_EQ(dlg_->told, (std::vector<std::string>{"progress 6/3", "step 1", "close",
                                                  "tell The PC's calendar is full (1000 entries)."}));
  EXPECT_EQ(dlg_->Model().Pc().size(), 1u);
  // The phone's room is its total less what it holds.
  device_.phone = {7, 6};
  Show(kLocationPhone, kViewAll);
  dlg_->told.clear();
  Click(kIdPaste);
  EXPECT_EQ(dlg_->told.back(), "tell The phone's calendar is full.");
  EXPECT_EQ(device_.saved.size(), 2u);
  // Counts that could not be read hold nothing back.
  device_.phone = {0, 0};
  Click(kIdPaste);
  EXPECT_EQ(device_.saved.size(), 5u);
  // Cancelled after two of five: two stay pasted and the target is shown.
  Show(kLocationPhone, kViewAll);
  Select({0, 1, 2, 3, 4});
  Click(kIdCopy);
  device_.pcCount = 0;
  device_.saved.clear();
  dlg_->steps = 0;
  dlg_->cancelAfter = 2;
  Show(kLocationPc, kViewAll);
  Click(kIdPaste);
  EXPECT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(dlg_->Model().Shown().size(), dlg_->Model().Pc().size());
  EXPECT_EQ(List().GetItemCount(), 3);
}

// Held as the window has it: a cut whose source cannot be deleted leaves
// both copies.
TEST_F(CalendarListsTest, ACutWhoseSourceStaysLeavesBoth) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"A")};
  device_.refuseDelete = {1};
  device_.phone = {500, 0};
  Open(kViewAll);
  Connect();
  Select({0});
  Click(kIdCut);
  Show(kLocationPhone, kViewAll);
  Click(kIdPaste);
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "A#1 ");
  EXPECT_EQ(Subjects(dlg_->Model().Phone()), "A#100 ");
  // The cut is over: the button does nothing until the next copy or cut.
  Click(kIdPaste);
  EXPECT_EQ(device_.saved.size(), 1u);
}

// An export collects into its own list: a cut waiting in the clipboard is
// pasted as it was cut, and the exported entries stay where they are.
TEST_F(CalendarListsTest, AnExportBetweenCutAndPasteLeavesTheClipboard) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"A"), At(2, kLocationPc, 20120305, 1000, u"B")};
  device_.phone = {500, 0};
  Open(kViewAll);
  Connect();
  Select({0});
  Click(kIdCut);
  Select({1});
  Command(kCmdExportCsv);
  EXPECT_EQ(dlg_->exchange, std::vector<UINT>{kCmdExportCsv});
  EXPECT_EQ(Subjects(dlg_->Model().Exports()), "B#2 ");
  EXPECT_EQ(Subjects(dlg_->Model().Clipboard()), "A#1 ");
  Show(kLocationPhone, kViewAll);
  Click(kIdPaste);
  EXPECT_EQ(Subjects(dlg_->Model().Phone()), "A#100 ");
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "B#2 ");
  EXPECT_EQ(device_.deleted, std::vector<std::string>{"2:1"});
}

// Held as the window has it: copy in the month view collects nothing.
TEST_F(CalendarListsTest, CopyInTheMonthViewCollectsNothing) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"A")};
  Open(kViewAll);
  SelectAll();
  Click(kIdCopy);
  ASSERT_EQ(dlg_->Model().Clipboard().size(), 1u);
  Show(kLocationPc, kViewMonth);
  dlg_->OnCopy();
  EXPECT_TRUE(dlg_->Model().Clipboard().empty());
}

// ------------------------------------------------------------ drop on tree

TEST_F(CalendarListsTest, DropsOnTheTree) {
  device_.entries[kLocationPc] = {At(1, kLocationPc, 20120305, 900, u"A")};
  Open(kViewAll);
  // Nothing copied: no node takes a drop.
  EXPECT_FALSE(dlg_->CanDropOnNode(dlg_->PcNode()));
  // A drag out of the list copies its rows.
  Select({0});
  NMLISTVIEW drag{};
  drag.hdr = {List().GetSafeHwnd(), kIdAllView, static_cast<UINT>(LVN_BEGINDRAG)};
  SendMessageW(W(), WM_NOTIFY, kIdAllView, reinterpret_cast<LPARAM>(&drag));
  EXPECT_EQ(dlg_->m_bDragging, 1);
  ASSERT_EQ(dlg_->Model().Clipboard().size(), 1u);
  // The phone refuses while disconnected; the PC takes it.
  EXPECT_FALSE(dlg_->CanDropOnNode(dlg_->PhoneNode()));
  EXPECT_FALSE(Enabled(kIdPaste));
  EXPECT_FALSE(dlg_->CanDropOnNode(nullptr));
  EXPECT_TRUE(dlg_->CanDropOnNode(dlg_->PcNode()));
  EXPECT_TRUE(Enabled(kIdPaste));
  // A release over the tree ends the drag wherever it lands; on a node
  // that takes it, it pastes there.
  CRect node;
  dlg_->Tree().GetItemRect(dlg_->PcNode(), &node, TRUE);
  const CPoint on = node.CenterPoint();
  SendMessageW(dlg_->Tree().GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(on.x, on.y));
  EXPECT_EQ(dlg_->m_bDragging, 0);
  EXPECT_EQ(Subjects(dlg_->Model().Pc()), "A#1 A#100 ");
  dlg_->m_bDragging = 1;
  SendMessageW(dlg_->Tree().GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(2, 400));
  EXPECT_EQ(dlg_->m_bDragging, 0);
  EXPECT_EQ(dlg_->Model().Pc().size(), 2u);
  // A release over the list itself ends it too.
  dlg_->m_bDragging = 1;
  SendMessageW(List().GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(dlg_->m_bDragging, 0);
  // Connected, the phone takes the drop.
  Connect();
  EXPECT_TRUE(dlg_->CanDropOnNode(dlg_->PhoneNode()));
}

// ------------------------------------------------------ the simulated phone

TEST(CalendarListsWithThePhone, CopyTheDentistToThePcAndDeleteOnThePhone) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ReadyForTheCalendar(link);
  {
    CAgendaPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    ASSERT_TRUE(ConnectAndActivate(dlg, link));
    ASSERT_EQ(dlg.Model().Phone().size(), 4u);
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(kIdViewAll, BN_CLICKED), 0);
    dlg.SelectDropNode(dlg.PhoneNode());
    dlg.ShowStore(kLocationPhone, kViewAll);
    CUICalView* list = dlg.CurrentList();
    ASSERT_EQ(list->GetItemCount(), 4);
    int dentist = -1;
    for (int row = 0; row < 4; ++row)
      if (U8(list->GetItemText(row, 2)) == "Dentist") dentist = row;
    ASSERT_GE(dentist, 0);
    list->SetItemState(dentist, LVIS_SELECTED, LVIS_SELECTED);
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(kIdCopy, BN_CLICKED), 0);
    dlg.DropOnNode(dlg.PcNode());
    EXPECT_EQ(Label(dlg.Tree(), dlg.PcNode()), "PC(1/1000)");
    ASSERT_EQ(dlg.Model().Pc().size(), 1u);
    EXPECT_EQ(velmar::Utf16ToUtf8(dlg.Model().Pc()[0].Subject), "Dentist");
    EXPECT_EQ(dlg.Model().Phone().size(), 4u);
    // Deleted on the phone: gone from it, also when it is read again.
    dlg.SelectDropNode(dlg.PhoneNode());
    dlg.ShowStore(kLocationPhone, kViewAll);
    list->SetItemState(-1, 0, LVIS_SELECTED);
    list->SetItemState(dentist, LVIS_SELECTED, LVIS_SELECTED);
    vt::AnswerNext({vt::ModalKind::Dialog, 0, u"", IDOK});
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(kIdDelete, BN_CLICKED), 0);
    EXPECT_EQ(dlg.Model().Phone().size(), 3u);
    std::vector<_MEC_CALENDAR> reread;
    ASSERT_EQ(MEC_LoadCalendars(), MEC_ERROR_SUCCESS);
    reread = Device().ReadEntries(MEC_LOCATION_PHONE);
    ASSERT_EQ(reread.size(), 3u);
    for (const _MEC_CALENDAR& e : reread) EXPECT_NE(velmar::Utf16ToUtf8(e.Subject), "Dentist");
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.ReleaseTreeData();
  }
  MEC_Shutdown();
}
