// The contact picker and its grouped contact list: rows from the contacts'
// fields, stores by connection, the chosen list, what OK hands over (to the
// opener, the clipboard and the compose dialog's receivers), and the list's
// grouping, menus, sorting and folding driven with the mouse.
#include <gtest/gtest.h>

#include "device/types/ContactEntry.h"
#include "platform/controls/clipboard.h"
#include "platform/controls/menu.h"
#include "platform/core/sync.h"
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesContactPicker.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;

namespace {

ContactFields Contact(const std::u16string& name, std::vector<std::u16string> numbers) {
  ContactFields fields;
  if (!name.empty()) fields.push_back({FIELD_ID_N, name});
  uint32_t id = FIELD_ID_TEL_CELL;
  for (auto& n : numbers) fields.push_back({id++, std::move(n)});
  return fields;
}

std::u16string ClipboardText() {
  std::u16string text;
  if (!OpenClipboard(nullptr)) return u"<closed>";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) text = static_cast<const char16_t*>(GlobalLock(data));
  CloseClipboard();
  return text;
}

std::vector<std::string> ListColumn(CListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(Utf8(list.GetItemText(row, column)));
  return texts;
}

void PutOnClipboard(const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (text.size() + 1) * 2);
  std::copy(text.begin(), text.end(), static_cast<char16_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

}  // namespace

TEST(ContactRows, EveryNumberIsARowUnderTheContactsWholeName) {
  const std::u16string longName(200, u'\u6797');  // 200 Chinese characters
  struct Case {
    const char* what;
    std::vector<ContactFields> contacts;
    bool familyFirst;
    std::vector<ContactRow> rows;
  } cases[] = {
      {"two numbers, given first", {Contact(u"Lin;Wei;;;", {u"111", u"222"})}, false,
       {{u"Wei Lin", u"111"}, {u"Wei Lin", u"222"}}},
      {"family first", {Contact(u"Lin;Wei;;;", {u"111"})}, true, {{u"Lin Wei", u"111"}}},
      {"no number, no row", {Contact(u"Lin;Wei;;;", {}), Contact(u"Lee;Ann;;;", {u"333"})}, false,
       {{u"Ann Lee", u"333"}}},
      {"an escaped ; stays in the name", {Contact(u"O\\;Neil;Pat;;;", {u"4"})}, true, {{u"O;Neil Pat", u"4"}}},
      {"one part only, no stray space", {Contact(u"Lin;;;;", {u"5"})}, false, {{u"Lin", u"5"}}},
      {"no name", {Contact(u"", {u"6"})}, false, {{u"", u"6"}}},
      {"a long Chinese name whole", {Contact(longName + u";;;;", {u"7"})}, false, {{longName, u"7"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildContactRows(c.contacts, c.familyFirst), c.rows) << c.what;
  // Fields other than names and numbers give nothing.
  ContactFields mail = {{FIELD_ID_N, u"A;B;;;"}, {0xFF30, u"a@b.c"}, {FIELD_ID_TEL_VIDEO_CELL, u"8"}};
  EXPECT_EQ(BuildContactRows({mail}, false), (std::vector<ContactRow>{{u"B A", u"8"}}));
  EXPECT_EQ(ChosenNumbersText({}), u"");
  EXPECT_EQ(ChosenNumbersText({u"1", u"2"}), u"1;2;");
}

class PickerTest : public MessagesWindowTest {
 protected:
  void SetUp() override {
    device_.contactStores[MEC_LOCATION_PC] = {Contact(u"Lin;Wei;;;", {u"111", u"222"}),
                                              Contact(u"Lee;Ann;;;", {u"333"})};
    device_.contactStores[MEC_LOCATION_PHONE] = {Contact(u"Kim;Mo;;;", {u"444"})};
    device_.contactStores[MEC_LOCATION_SIM] = {Contact(u"Sim;Sam;;;", {u"555"})};
    Make();
  }
  // Runs the picker; `drive` works it while it is up and must end it.
  void Run(CMessagesPaneSearchPBDlg& picker, std::function<void(HWND)> drive) {
    vt::Answer answer;
    answer.threadId = GetCurrentThreadId();
    answer.match = u"Chosen Contact";
    answer.drive = std::move(drive);
    vt::AnswerNext(answer);
    picker.DoModal();
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    vt::ClearAnswers();
  }
  static void ChooseStore(HWND picker, int entry) {
    HWND combo = vt::FindControl(picker, 9055);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageW(picker, WM_COMMAND, MAKEWPARAM(9055, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  // The menu a right click gives, as its lines; `choose` is the command to
  // take from it (0: none). Empty when no menu came.
  static std::u16string RightClick(HWND window, POINT at, UINT choose = 0) {
    vt::ClearModalJournal();
    vt::Answer answer;
    answer.kind = vt::ModalKind::Menu;
    answer.result = static_cast<int>(choose);
    vt::AnswerNext(answer);
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    const auto journal = vt::ModalJournal();
    vt::ClearAnswers();
    return journal.empty() ? u"" : journal.back().text;
  }
  static void Click(HWND window, POINT at, bool twice = false) {
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    if (twice) SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  }
  // Just above an item's row: its group's header.
  static POINT HeaderAbove(CListCtrl& list, int item) {
    RECT r{};
    list.GetItemRect(item, &r, LVIR_BOUNDS);
    return POINT{40, r.top - 4};
  }

  FakeDevice device_;
};

TEST_F(PickerTest, RowsPerNumberStoresByConnectionAndTheChosenList) {
  CMessagesPaneSearchPBDlg picker(dlg_.get(), 2);
  Run(picker, [&](HWND d) {
    EXPECT_EQ(TextOf(d), "Chosen Contact");
    EXPECT_EQ(SendMessageW(vt::FindControl(d, 9055), CB_GETCOUNT, 0, 0), 3);
    CListCtrl_Category_Groups& list = picker.m_lstContacts;
    EXPECT_EQ(ListColumn(list, 0), (std::vector<std::string>{"Wei Lin", "Wei Lin", "Ann Lee"}));
    EXPECT_EQ(ListColumn(list, 1), (std::vector<std::string>{"111", "222", "333"}));
    // Grouped by name from the start: one group per contact.
    EXPECT_TRUE(list.IsGroupViewEnabled());
    EXPECT_EQ(list.GetGroupCount(), 2);
    EXPECT_EQ(Utf8(list.GetGroupHeader(list.GetItemGroup(0))), "Wei Lin");

    // The same checked row added twice is chosen twice; Delete of one
    // removes only that one.
    list.SetCheck(1, TRUE);
    vt::ClickButton(d, 9099);
    EXPECT_FALSE(list.GetCheck(1));
    list.SetCheck(1, TRUE);
    list.SetCheck(2, TRUE);
    vt::ClickButton(d, 9099);
    EXPECT_EQ(ListColumn(picker.m_lstChosen, 1), (std::vector<std::string>{"222", "222", "333"}));
    EXPECT_EQ(Utf8(picker.m_lbTotalNum.m_strText), "3");
    vt::ClickButton(d, 9100);  // nothing selected: nothing goes
    EXPECT_EQ(picker.m_lstChosen.GetItemCount(), 3);
    picker.m_lstChosen.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    vt::ClickButton(d, 9100);
    EXPECT_EQ(ListColumn(picker.m_lstChosen, 1), (std::vector<std::string>{"222", "333"}));
    EXPECT_EQ(Utf8(picker.m_lbTotalNum.m_strText), "2");

    // Not connected: the phone and the SIM show nothing and are not read.
    device_.contactReads.clear();
    ChooseStore(d, 1);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_FALSE(list.IsGroupViewEnabled());  // an empty list has no groups
    EXPECT_FALSE(list.GroupByColumn(0));
    ChooseStore(d, 2);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(device_.contactReads.empty());
    ChooseStore(d, 0);
    EXPECT_EQ(list.GetItemCount(), 3);
    vt::ClickButton(d, 9060);
  });
  // Cancel hands nothing over.
  EXPECT_EQ(Utf8(picker.m_strResult), "");

  program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 1);
  device_.contactReads.clear();
  CMessagesPaneSearchPBDlg connected(dlg_.get(), 1);
  Run(connected, [&](HWND d) {
    EXPECT_EQ(SendMessageW(vt::FindControl(d, 9055), CB_GETCOUNT, 0, 0), 4);
    ChooseStore(d, 1);
    EXPECT_EQ(ListColumn(connected.m_lstContacts, 1), (std::vector<std::string>{"444"}));
    ChooseStore(d, 2);
    EXPECT_EQ(ListColumn(connected.m_lstContacts, 1), (std::vector<std::string>{"555"}));
    ChooseStore(d, 3);  // no second SIM's contacts
    EXPECT_EQ(connected.m_lstContacts.GetItemCount(), 0);
    SendMessageW(d, kMsgPickerClose, 0, 0);
  });
  EXPECT_EQ(device_.contactReads, (std::vector<int>{MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2}));
}

// The title band names the picker in the user's language.
TEST_F(PickerTest, TheTitleBandNamesThePicker) {
  CMessagesPaneSearchPBDlg picker(dlg_.get(), 1);
  Run(picker, [&](HWND d) {
    EXPECT_EQ(Utf8(picker.m_lbTitle.m_strText), "Chosen Contact");
    EXPECT_TRUE(picker.m_lbTitle.IsWindowVisible());
    vt::ClickButton(d, 9060);
  });
}

TEST_F(PickerTest, OkPutsTheNumbersOnTheClipboardAndInTheComposeDialogsReceivers) {
  // Nothing chosen: an empty text, on the clipboard too.
  PutOnClipboard(u"the user's");
  {
    CMessagesPaneSearchPBDlg picker(dlg_.get(), 1);
    Run(picker, [&](HWND d) {
      EXPECT_EQ(ClipboardText(), u"the user's");  // untouched while the picker is up
      vt::ClickButton(d, 9059);
    });
    EXPECT_EQ(ClipboardText(), u"");
  }

  // From the compose dialog's Search button: two rows go to the receivers.
  dlg_->Model().SetBoxId(1, 13);
  CMessagesPaneNewDlg compose(dlg_.get());
  compose.SetConnectState(1);
  compose.SetMode(CMessagesPaneNewDlg::kNew);
  std::string receivers;
  vt::Answer answer;
  answer.threadId = GetCurrentThreadId();
  answer.match = u"New message";
  answer.drive = [&](HWND d) {
    vt::Answer pick;
    pick.threadId = GetCurrentThreadId();
    pick.match = u"Chosen Contact";
    pick.drive = [&](HWND p) {
      auto* picker = dynamic_cast<CMessagesPaneSearchPBDlg*>(CWnd::FromHandlePermanent(p));
      ASSERT_NE(picker, nullptr);
      picker->m_lstContacts.SetCheck(0, TRUE);
      picker->m_lstContacts.SetCheck(2, TRUE);
      vt::ClickButton(p, 9099);
      vt::ClickButton(p, 9059);
    };
    vt::AnswerNext(pick);
    vt::ClickButton(d, 9013);
    receivers = TextOf(vt::FindControl(d, 9043));
    vt::ClickButton(d, 2);
  };
  vt::AnswerNext(answer);
  compose.DoModal();
  vt::ClearAnswers();
  EXPECT_EQ(ClipboardText(), u"111;333;");
  EXPECT_NE(receivers.find("111"), std::string::npos) << receivers;
  EXPECT_NE(receivers.find("333"), std::string::npos) << receivers;
}

TEST_F(PickerTest, TheContactListGroupsSortsAndOffersItsMenus) {
  device_.contactStores[MEC_LOCATION_PC].push_back(Contact(u"Lin;Wei;;;", {u"000"}));
  CMessagesPaneSearchPBDlg picker(dlg_.get(), 1);
  Run(picker, [&](HWND d) {
    CListCtrl_Category_Groups& list = picker.m_lstContacts;
    HWND hwnd = list.GetSafeHwnd();
    HWND header = list.GetHeaderCtrl()->GetSafeHwnd();
    // Rows Wei Lin, Wei Lin, Ann Lee, Wei Lin: the texts X, Y, X give two
    // groups, X first with rows 0, 1 and 3.
    EXPECT_EQ(list.GetGroupCount(), 2);
    EXPECT_EQ((std::vector<int>{list.GetItemGroup(0), list.GetItemGroup(1), list.GetItemGroup(2), list.GetItemGroup(3)}),
              (std::vector<int>{0, 0, 1, 0}));

    // The header's menu: group by the column under the pointer.
    const std::u16string headerMenu = RightClick(header, POINT{190, 5}, CListCtrl_Category_Groups::kGroupBy);
    EXPECT_EQ(headerMenu, u"Group by Number\nTurn grouping off\n");
    EXPECT_EQ(list.GetGroupCount(), 4);

    // The list's menu on a group header, and on the empty area below the rows.
    list.GroupByColumn(0);
    const POINT annHeader = HeaderAbove(list, 2);
    EXPECT_EQ(RightClick(hwnd, annHeader),
              u"Check all of Ann Lee\nUncheck all of Ann Lee\nDelete the group Ann Lee\n-\n"
              u"Expand all groups\nCollapse all groups\nTurn grouping off\n");
    EXPECT_EQ(RightClick(hwnd, POINT{40, 240}), u"Expand all groups\nCollapse all groups\nTurn grouping off\n");
    RECT row{};
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    EXPECT_EQ(RightClick(hwnd, POINT{40, (row.top + row.bottom) / 2}), u"");  // on a row: no menu
    vt::ClearModalJournal();
    SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
    EXPECT_TRUE(vt::ModalJournal().empty());  // from the keyboard: no menu

    // Check, uncheck and delete a whole group.
    RightClick(hwnd, HeaderAbove(list, 0), CListCtrl_Category_Groups::kCheckGroup);
    EXPECT_TRUE(list.GetCheck(0) && list.GetCheck(1) && list.GetCheck(3));
    EXPECT_FALSE(list.GetCheck(2));
    RightClick(hwnd, HeaderAbove(list, 0), CListCtrl_Category_Groups::kUncheckGroup);
    EXPECT_FALSE(list.GetCheck(0) || list.GetCheck(1) || list.GetCheck(3));

    // Folding: a double click on a header, and the menu's commands.
    Click(hwnd, HeaderAbove(list, 0), true);
    EXPECT_TRUE(list.HasGroupState(0, LVGS_COLLAPSED));
    RECT folded{};
    EXPECT_FALSE(list.GetItemRect(0, &folded, LVIR_BOUNDS));
    RightClick(hwnd, POINT{40, 240}, CListCtrl_Category_Groups::kExpandAll);
    EXPECT_FALSE(list.HasGroupState(0, LVGS_COLLAPSED));
    RightClick(hwnd, POINT{40, 240}, CListCtrl_Category_Groups::kCollapseAll);
    EXPECT_TRUE(list.HasGroupState(0, LVGS_COLLAPSED) && list.HasGroupState(1, LVGS_COLLAPSED));
    list.ExpandAllGroups();

    RightClick(hwnd, HeaderAbove(list, 0), CListCtrl_Category_Groups::kDeleteGroup);
    EXPECT_EQ(ListColumn(list, 1), (std::vector<std::string>{"333"}));
    EXPECT_FALSE(list.HasGroup(0));
    EXPECT_TRUE(list.HasGroup(1));

    // Sorting by column clicks, with grouping off: the same column again
    // sorts the other way, another column from small to large.
    ChooseStore(d, 0);
    RightClick(hwnd, POINT{40, 240}, CListCtrl_Category_Groups::kDisable);
    EXPECT_FALSE(list.IsGroupViewEnabled());
    EXPECT_EQ(list.GetGroupCount(), 0);
    Click(header, POINT{60, 5});
    EXPECT_EQ(ListColumn(list, 1), (std::vector<std::string>{"333", "111", "222", "000"}));
    HDITEMW mark{};
    mark.mask = HDI_FORMAT;
    list.GetHeaderCtrl()->GetItem(0, &mark);
    EXPECT_TRUE(mark.fmt & HDF_SORTDOWN);
    Click(header, POINT{60, 5});
    EXPECT_EQ(ListColumn(list, 0),
              (std::vector<std::string>{"Wei Lin", "Wei Lin", "Wei Lin", "Ann Lee"}));
    Click(header, POINT{190, 5});
    EXPECT_EQ(ListColumn(list, 1), (std::vector<std::string>{"000", "111", "222", "333"}));
    list.GetHeaderCtrl()->GetItem(0, &mark);
    EXPECT_FALSE(mark.fmt & (HDF_SORTDOWN | HDF_SORTUP));

    // In group view a click sorts the groups by their headers.
    list.GroupByColumn(0);
    Click(header, POINT{60, 5});
    Click(header, POINT{60, 5});  // descending
    LVGROUP first{};
    first.mask = LVGF_GROUPID;
    list.GetGroupInfoByIndex(0, &first);
    EXPECT_EQ(Utf8(list.GetGroupHeader(first.iGroupId)), "Wei Lin");
    Click(header, POINT{60, 5});  // ascending
    list.GetGroupInfoByIndex(0, &first);
    EXPECT_EQ(Utf8(list.GetGroupHeader(first.iGroupId)), "Ann Lee");
    vt::ClickButton(d, 9066);
  });
}
