// The folder tree's boxes and the message list: box nodes and their counts,
// row texts and icons, the search filter, numbers shown as names, and what
// clicks on the tree and the list select and enable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/window/testing.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace messages::test;

namespace {

// Lists one level in the order shown and does not go down into sub-folders, which is why the tests
// call it again for a named folder.
std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM parent) {
  std::vector<std::string> texts;
  for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i)) texts.push_back(Utf8(tree.GetItemText(i)));
  return texts;
}

// Gives the normal picture and ignores the one for the selected state. The starting value of -1 is
// no valid index, so an item without an answer stands out.
int ImageOf(CTreeCtrl& tree, HTREEITEM item) {
  int image = -1, selected = -1;
  tree.GetItemImage(item, image, selected);
  return image;
}

}  // namespace

class MessagesListTest : public MessagesWindowTest {
 protected:
  FakeDevice device_;
};

TEST_F(MessagesListTest, BoxNodesCarryTheirCountsIconsAndSubFolders) {
  // The folders are given in the order the tree is expected to show them. The last argument is the
  // id of the parent: 16 and 17 hang under folder 15.
  device_.boxes[MEC_LOCATION_PC] = {
      FakeDevice::Box(2, 11, MEC_MSG_BOX_INBOX, u"in"),  FakeDevice::Box(2, 12, MEC_MSG_BOX_OUTBOX, u"out"),
      FakeDevice::Box(2, 13, MEC_MSG_BOX_DRAFTS, u"dr"), FakeDevice::Box(2, 14, MEC_MSG_BOX_SENT, u"se"),
      FakeDevice::Box(2, 15, 9, u"Work"),                FakeDevice::Box(2, 16, 9, u"Old", 15),
      FakeDevice::Box(2, 17, 9, u"Older", 15),
  };
  // Eight messages, seven of them SMS: three in the inbox, one in the outbox, two drafts and one
  // in the sub-folder 16. Folder 17 has none of its own.
  device_.lists[MEC_LOCATION_PC] = {
      InBox(2, 11, MEC_MSG_RECEIVED_UNREAD), InBox(2, 11, MEC_MSG_RECEIVED_READ), InBox(2, 11, MEC_MSG_RECEIVED_READ),
      InBox(2, 11, MEC_MSG_RECEIVED_READ, MEC_MSG_MMS),  // only SMS are counted
      InBox(2, 12, MEC_MSG_UNSENT),          InBox(2, 13, MEC_MSG_DRAFT),         InBox(2, 13, MEC_MSG_DRAFT),
      InBox(2, 16, MEC_MSG_RECEIVED_READ),
  };
  Make();
  CMyTreeCtrl& tree = dlg_->Tree();
  const HTREEITEM pc = dlg_->RootItem(kStorePc);
  dlg_->BuildBoxNodes(MEC_LOCATION_PC);
  // The inbox shows unread and total, 1 of 3, with the MMS left out. The other standard folders
  // show a total, and a named top folder shows no number at all.
  EXPECT_EQ(Children(tree, pc), (std::vector<std::string>{"Inbox (1/3)", "Outbox (1)", "Drafts (2)", "Sent (0)", "Work"}));
  HTREEITEM work = tree.GetChildItem(pc);
  std::vector<int> images;
  for (HTREEITEM i = tree.GetChildItem(pc); i; i = tree.GetNextSiblingItem(i)) {
    images.push_back(ImageOf(tree, i));
    // Ends up as the last child, which is the folder "Work"; its handle is needed below to read
    // the sub-folders.
    work = i;
  }
  // Inbox, the outbox with the sent-key picture, drafts, the sent box with
  // the outbox-key picture, a named folder with the drafts picture.
  EXPECT_EQ(images, (std::vector<int>{6, 12, 10, 8, 10}));
  // A named sub-folder counts without a box filter, as the facade's
  // selector 6 does: every SMS of its store.
  EXPECT_EQ(Children(tree, work), (std::vector<std::string>{"Old(7)", "Older(7)"}));
  // The slots have their own order, which differs from the tree: the outbox is second in the tree
  // but has slot 3. Code that looks up a folder by slot must not use its position in the tree.
  EXPECT_EQ(dlg_->Model().BoxIds()[0], 11u);  // PC inbox, drafts, sent, outbox
  EXPECT_EQ(dlg_->Model().BoxIds()[1], 13u);
  EXPECT_EQ(dlg_->Model().BoxIds()[2], 14u);
  EXPECT_EQ(dlg_->Model().BoxIds()[3], 12u);
  // There is a record for each of the seven folders, sub-folders included.
  EXPECT_EQ(dlg_->BoxRecordCount(), 7u);

  // Built once: a second call while the store has children adds nothing.
  dlg_->BuildBoxNodes(MEC_LOCATION_PC);
  EXPECT_EQ(Children(tree, pc).size(), 5u);
  // The phone has no folders while it is not there: its node stays empty.
  dlg_->BuildBoxNodes(MEC_LOCATION_PHONE);
  EXPECT_EQ(tree.GetChildItem(dlg_->RootItem(kStorePhone)), nullptr);

  dlg_->Cleanup();
  // Cleanup lets go of the folder records, so nothing may use a record taken from a node after it.
  EXPECT_EQ(dlg_->BoxRecordCount(), 0u);
}

TEST_F(MessagesListTest, RowTexts) {
  Make();
  // Builds a message in which a null title or text means that there is none, which is not the same
  // as an empty one: the flags hasTitle and hasData keep the two apart.
  auto with = [](int status, int type, const char16_t* from, const char16_t* to, const char16_t* title,
                 const char16_t* data) {
    // Day 5 is fixed for all the cases, so one expected date serves the whole table.
    StoredMessage m = Message(status, type, from, u"", 5);
    m.to = to;
    m.hasTitle = title != nullptr;
    m.title = title ? title : u"";
    m.hasData = data != nullptr;
    m.data = data ? data : u"";
    return m;
  };
  // The contact is the sender of a received message and the receivers of a sent one; with both
  // filled in, the sent row shows none. For MMS and push the content is the title and not the
  // data, which for an MMS here is a file path. The unknown status 9 and type 3 give empty texts.
  struct Case {
    StoredMessage m;
    const char* contact;
    const char* content;
    const char* status;
    const char* type;
  } cases[] = {
      {with(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"111", u"", nullptr, u"text"), "111", "text", "Read", "SMS"},
      {with(MEC_MSG_SENT, MEC_MSG_SMS, u"", u"222;333", nullptr, u"out"), "222;333", "out", "Sent", "SMS"},
      {with(MEC_MSG_SENT, MEC_MSG_SMS, u"111", u"222", nullptr, u"both"), "", "both", "Sent", "SMS"},
      {with(MEC_MSG_RECEIVED_UNREAD, MEC_MSG_MMS, u"111", u"", nullptr, u"/tmp/a.mms"), "111", "", "Unread", "MMS"},
      {with(MEC_MSG_RECEIVED_READ, MEC_MSG_MMS, u"111", u"", u"Holiday", u"/tmp/a.mms"), "111", "Holiday", "Read", "MMS"},
      {with(MEC_MSG_RECEIVED_READ, MEC_MSG_PUSH, u"111", u"", u"News", u"x"), "111", "News", "Read", "Push"},
      {with(9, 3, u"111", u"", nullptr, nullptr), "111", "", "", ""},
      {with(MEC_MSG_PRESET, MEC_MSG_VCALENDAR, u"111", u"", nullptr, u"cal"), "111", "cal", "Preset", "vCalendar"},
  };
  for (Case& c : cases) {
    RowTexts row = dlg_->Model().TextsOf(c.m);
    // A failed contact is labelled with the row's content and a failed content with its contact,
    // so the log names the case by a text that is not itself in doubt.
    EXPECT_EQ(Utf8(row.contact), c.contact) << c.content;
    EXPECT_EQ(Utf8(row.content), c.content) << c.contact;
    EXPECT_EQ(Utf8(row.date), "2026-12-05 09:30:00");
    EXPECT_EQ(Utf8(row.status), c.status);
    EXPECT_EQ(Utf8(row.type), c.type);
  }
  // At most 2000 characters of content.
  StoredMessage longText = with(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"1", u"", nullptr, u"");
  longText.data.assign(2500, u'x');
  // 2500 characters go in and the row keeps 2000; the message itself is not what is being
  // shortened.
  EXPECT_EQ(dlg_->Model().TextsOf(longText).content.GetLength(), 2000);
  // The day first for a "DDMMYYYY" style in any case.
  program_.SetText(u"UI_DATE_STYLE", u"ddmmyyyy");
  // The style is looked up again for a message already shown in the other order, so a change of
  // the setting takes effect without a new window. The separators and the time stay as they were.
  EXPECT_EQ(Utf8(dlg_->Model().TextsOf(cases[0].m).date), "05-12-2026 09:30:00");
}

TEST_F(MessagesListTest, RowIconsFollowTheStatus) {
  Make();
  std::vector<StoredMessage> rows;
  for (int status : {MEC_MSG_RECEIVED_READ, MEC_MSG_RECEIVED_UNREAD, MEC_MSG_DRAFT, MEC_MSG_SENT, MEC_MSG_UNSENT}) {
    rows.push_back(Message(status, MEC_MSG_SMS, u"1", u"t", 1 + status));  // days keep their order
  }
  dlg_->FillList(Refs(rows));
  CSortListCtrl& list = dlg_->List();
  // Keyed by the status text, so the check holds in whatever order the list has sorted the rows.
  std::map<std::string, int> icons;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    LVITEM item{};
    // Only the picture is asked for; the status is read separately from column 3, after contact,
    // content and date.
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    list.GetItem(&item);
    icons[Utf8(list.GetItemText(row, 3))] = item.iImage;
  }
  EXPECT_EQ(icons, (std::map<std::string, int>{{"Read", 0}, {"Unread", 1}, {"Draft", 2}, {"Sent", 3}, {"Not sent", 4}}));
  // Five pictures whatever the skin could load.
  EXPECT_EQ(dlg_->ListImages().GetImageCount(), 5);
}

TEST_F(MessagesListTest, AMissingPictureKeepsTheIndicesOfTheOthers) {
  // Has to happen before Make, since the pictures are loaded while the window is built.
  std::filesystem::remove(program_.path() / "SKIN/DEFAULT/Sms/Phone.png");
  std::filesystem::remove(program_.path() / "SKIN/DEFAULT/Sms/Unread.png");
  Make();
  // The picture lists keep their full length although two files are gone. If a missing file were
  // skipped, the pictures after it would move down by one and the fixed indices would show the
  // wrong ones.
  EXPECT_EQ(dlg_->TreeImages().GetImageCount(), 14);
  EXPECT_EQ(dlg_->ListImages().GetImageCount(), 5);
  // The SIM's node still has index 4, the number it is built with, whether or not the phone's
  // picture was there.
  EXPECT_EQ(ImageOf(dlg_->Tree(), dlg_->RootItem(kStoreSim)), 4);
}

TEST_F(MessagesListTest, SearchFiltersContactAndContentInUpperCase) {
  Make();
  std::vector<StoredMessage> rows = {Message(1, 1, u"555", u"Hello World", 1), Message(1, 1, u"666", u"bye", 2),
                                     Message(1, 1, u"777", u"say hello", 3)};
  // The filter works on the rows the model was given, so the model needs them as well as the list.
  dlg_->Model().ShowRows(Refs(rows));
  dlg_->FillList(Refs(rows));
  HWND search = GetDlgItem(dlg_->GetSafeHwnd(), kIdSearch);
  auto type = [&](const char16_t* text) {
    SetWindowTextW(search, text);
    // Sends the change notice by hand to the window; since SendMessage returns after the handler,
    // the list is already filtered when it is read below. The low word is the control and the high
    // word the notification.
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kIdSearch, EN_CHANGE), reinterpret_cast<LPARAM>(search));
    std::vector<std::string> contacts = ListColumn(dlg_->List(), 0);
    // Sorted so that the comparison does not depend on the order of the list.
    std::sort(contacts.begin(), contacts.end());
    return contacts;
  };
  // The hint is showing: its text filters nothing.
  EXPECT_EQ(type(u"Search"), (std::vector<std::string>{"555", "666", "777"}));
  // From here on the box counts as holding the user's own text, so the same call now filters.
  dlg_->SetSearchHint(false);
  // Case does not matter on either side: "HELLO" finds "Hello World" as well as "say hello".
  EXPECT_EQ(type(u"HELLO"), (std::vector<std::string>{"555", "777"}));
  // Finds a row by part of its number, where the content "bye" would not match.
  EXPECT_EQ(type(u"66"), (std::vector<std::string>{"666"}));
  EXPECT_EQ(type(u""), (std::vector<std::string>{"555", "666", "777"}));
  EXPECT_EQ(dlg_->Model().Shown().size(), 3u);
}

TEST_F(MessagesListTest, TheSearchBoxDropsItsHintOnTheFocusAndFiltersAsTheUserTypes) {
  // The rows come from the device here, because the activation below makes the window show the PC
  // store by itself.
  device_.lists[MEC_LOCATION_PC] = {Message(1, 1, u"555", u"Hello World", 1), Message(1, 1, u"666", u"bye", 2),
                                    Message(1, 1, u"777", u"say hello", 3)};
  Make();
  SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
  HWND search = GetDlgItem(dlg_->GetSafeHwnd(), kIdSearch);
  ASSERT_EQ(TextOf(search), "Search");
  ASSERT_TRUE(IsWindowVisible(dlg_->GetDlgItem(kIdSearchPicture)->GetSafeHwnd()));

  ::SetFocus(search);
  // Taking the focus is enough to clear the hint, before any key. The list still shows all three
  // rows, so the emptied box does not count as a search that finds nothing.
  EXPECT_EQ(TextOf(search), "");
  EXPECT_FALSE(dlg_->SearchHint());
  EXPECT_FALSE(IsWindowVisible(dlg_->GetDlgItem(kIdSearchPicture)->GetSafeHwnd()));
  EXPECT_EQ(dlg_->List().GetItemCount(), 3);
  ASSERT_TRUE(velmar::testing::TypeText(search, u"hello"));
  std::vector<std::string> contacts = ListColumn(dlg_->List(), 0);
  std::sort(contacts.begin(), contacts.end());
  EXPECT_EQ(contacts, (std::vector<std::string>{"555", "777"}));

  // Into the list the rows found stay, so a click there picks one of them,
  // and the box keeps the search that found them.
  ::SetFocus(dlg_->List().GetSafeHwnd());
  // Moving into the list must not rebuild it: the click that moved the focus would otherwise land
  // on a different row.
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
  EXPECT_EQ(TextOf(search), "hello");
  EXPECT_FALSE(dlg_->SearchHint());
  // Back in the box it starts empty over the whole folder; leaving it for
  // anything else brings the hint back.
  ::SetFocus(search);
  // Going back into the box drops "hello" and shows all three rows again, so a new search starts
  // from the whole folder and not from the last result.
  EXPECT_EQ(dlg_->List().GetItemCount(), 3);
  ASSERT_TRUE(velmar::testing::TypeText(search, u"bye"));
  EXPECT_EQ(dlg_->List().GetItemCount(), 1);
  ::SetFocus(dlg_->Tree().GetSafeHwnd());
  // The tree is not the list, so leaving for it ends the search: the hint and its picture return
  // and the single row found gives way to all three.
  EXPECT_EQ(TextOf(search), "Search");
  EXPECT_TRUE(dlg_->SearchHint());
  EXPECT_TRUE(IsWindowVisible(dlg_->GetDlgItem(kIdSearchPicture)->GetSafeHwnd()));
  EXPECT_EQ(dlg_->List().GetItemCount(), 3);
}

TEST_F(MessagesListTest, TheSummaryFollowsASelectionMovedByTheArrowKeys) {
  Make();
  std::vector<StoredMessage> rows = {Message(1, 1, u"111", u"first", 3), Message(1, 1, u"222", u"second", 2)};
  dlg_->Model().ShowRows(Refs(rows));
  dlg_->FillList(Refs(rows));
  // The click and the keys below are real input to the list, which needs a visible window.
  dlg_->ShowWindow(SW_SHOW);
  HWND list = dlg_->List().GetSafeHwnd();
  // Read from the list and not from the vector, so the test does not rely on how the list sorts
  // the two rows.
  const std::string top = Utf8(dlg_->List().GetItemText(0, 1)), next = Utf8(dlg_->List().GetItemText(1, 1));
  ASSERT_TRUE(velmar::testing::ClickListItem(list, 0));
  ASSERT_NE(TextOf(GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary)).find(top), std::string::npos);
  // The list moves its selection on the key; the main program relays the
  // key, which comes after.
  ASSERT_TRUE(velmar::testing::PressKey(list, VK_DOWN));
  // The selection is on the second row already, before the window hears of the key. The window can
  // therefore read the new selection when the relayed message arrives.
  ASSERT_EQ(dlg_->List().GetNextItem(-1, LVNI_SELECTED), 1);
  // The reply of 1 tells the caller that the key was taken, and the summary now shows the second
  // row.
  EXPECT_EQ(SendMessageW(dlg_->GetSafeHwnd(), kMsgPluginKey, WM_KEYDOWN, VK_DOWN), 1);
  EXPECT_NE(TextOf(GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary)).find(next), std::string::npos);
  // Other keys and key-ups leave the summary as it is.
  ASSERT_TRUE(velmar::testing::PressKey(list, VK_UP));
  EXPECT_EQ(SendMessageW(dlg_->GetSafeHwnd(), kMsgPluginKey, WM_KEYUP, VK_UP), 1);
  EXPECT_EQ(SendMessageW(dlg_->GetSafeHwnd(), kMsgPluginKey, WM_KEYDOWN, VK_RIGHT), 1);
  EXPECT_NE(TextOf(GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary)).find(next), std::string::npos);
}

TEST_F(MessagesListTest, NumbersBecomeNamesByTheirLastEightDigitsInTheNameStyle) {
  // The key is the last eight digits of +441234567890, which is what the model asks for; the
  // country code plays no part in the match.
  device_.contacts[u"34567890"] = {u"Ann", u"Lee"};
  // A SIM keeps a name in one part: no space stands beside it.
  device_.contacts[u"10086"] = {u"Mobile Service", u""};
  Make();
  // A known number gets its name in angle brackets in front, an unknown one stays as it is, and
  // the separator is kept. The full number remains in the text even though a shorter one was
  // looked up.
  EXPECT_EQ(Utf8(dlg_->Model().NumbersToNames(u"111;+441234567890")), "111;<Ann Lee>+441234567890");
  // A number shorter than eight digits is asked for whole.
  EXPECT_EQ(device_.asked, (std::vector<std::u16string>{u"111", u"34567890"}));
  EXPECT_EQ(Utf8(dlg_->Model().NumbersToNames(u"10086")), "<Mobile Service>10086");
  // With the family name first the two parts change places. A name with one part reads the same in
  // both styles and gets no stray blank.
  program_.SetText(u"UI_NAME_STYLE", u"FAMILY+GIVEN");
  EXPECT_EQ(Utf8(dlg_->Model().NumbersToNames(u"+441234567890")), "<Lee Ann>+441234567890");
  EXPECT_EQ(Utf8(dlg_->Model().NumbersToNames(u"10086")), "<Mobile Service>10086");
  // Shortens the match to four digits, so the lookup asks for 7890. The text returned is not used;
  // what was asked is the point.
  program_.SetInt(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN", 4);
  device_.asked.clear();
  dlg_->Model().NumbersToNames(u"+441234567890");
  EXPECT_EQ(device_.asked, (std::vector<std::u16string>{u"7890"}));
}

TEST_F(MessagesListTest, AFillAsksForEachNumbersContactOnceHoweverOftenItIsShown) {
  device_.contacts[u"34567890"] = {u"Ann", u"Lee"};
  Make();
  dlg_->ShowWindow(SW_SHOW);
  std::vector<StoredMessage> rows;
  // Odd rows get the long number and even ones 555, which makes fifteen of each. The remainder
  // keeps the day between 1 and 28, so each date is valid.
  for (int i = 0; i < 30; ++i) rows.push_back(Message(1, 1, i % 2 ? u"+441234567890" : u"555", u"hi", 1 + i % 28));
  StoredMessage both = Message(3, 1, u"", u"out", 2);
  // One row with two receivers: 555 is already known from the other rows and 777 is new, so this
  // row should add a single question.
  both.to = u"555;777";
  rows.push_back(both);
  dlg_->FillList(Refs(rows));
  // Sorting by contact needs the name of each row, so it would show up as repeated questions if
  // the names were not kept from the fill.
  ASSERT_TRUE(velmar::testing::ClickListColumn(dlg_->List().GetSafeHwnd(), 0));
  std::vector<std::u16string> asked = device_.asked;
  std::sort(asked.begin(), asked.end());
  // 31 rows hold three different numbers, and three questions were asked.
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"34567890", u"555", u"777"}));
  const std::vector<std::string> contacts = ListColumn(dlg_->List(), 0);
  EXPECT_EQ(std::count(contacts.begin(), contacts.end(), "<Ann Lee>+441234567890"), 15);
}

TEST_F(MessagesListTest, SendIsOfferedOnlyWhenEverySelectedRowCanBeSent) {
  Make();
  SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
  std::vector<StoredMessage> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(Message(MEC_MSG_DRAFT, MEC_MSG_SMS, u"1", u"d", 1 + i));
  // Fills the list and selects all of it. Setting the states alone is not a click, so the handler
  // that judges the buttons is called by hand afterwards.
  auto selectAll = [&](const std::vector<StoredMessage>& shown) {
    dlg_->FillList(Refs(shown));
    for (int row = 0; row < dlg_->List().GetItemCount(); ++row) dlg_->List().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    dlg_->HandleListClick();
  };
  selectAll(rows);
  EXPECT_TRUE(dlg_->GetDlgItem(kIdSend)->IsWindowEnabled());
  // The two flags tell which kinds are in the selection; ten SMS drafts set the one and leave the
  // other off.
  EXPECT_TRUE(dlg_->SendsSms());
  EXPECT_FALSE(dlg_->SendsMms());
  EXPECT_TRUE(dlg_->GetDlgItem(kIdCopy)->IsWindowEnabled());
  EXPECT_TRUE(dlg_->GetDlgItem(kIdDelete)->IsWindowEnabled());
  EXPECT_FALSE(dlg_->GetDlgItem(kIdEdit)->IsWindowEnabled());  // more than one
  // One received message among ten is enough to withdraw Send for the whole selection.
  rows[4] = Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"1", u"r", 5);
  selectAll(rows);
  EXPECT_FALSE(dlg_->GetDlgItem(kIdSend)->IsWindowEnabled());

  // One received message: reply and forward, no edit; the summary shows it.
  selectAll({Message(MEC_MSG_RECEIVED_UNREAD, MEC_MSG_SMS, u"42", u"hi", 1)});
  EXPECT_TRUE(dlg_->GetDlgItem(kIdReply)->IsWindowEnabled());
  EXPECT_TRUE(dlg_->GetDlgItem(kIdForward)->IsWindowEnabled());
  EXPECT_FALSE(dlg_->GetDlgItem(kIdEdit)->IsWindowEnabled());
  // The summary has one line for each field, joined by line breaks with none at the end. The text
  // is compared whole, so a change of wording or spacing will show here.
  EXPECT_EQ(TextOf(GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary)),
            "Contact:  42\r\nContent:  hi\r\nDate:  2026-12-01 09:30:00\r\nStatus:  Unread");

  // Not connected: nothing can be sent.
  SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkDown, 0);
  selectAll({Message(MEC_MSG_DRAFT, MEC_MSG_MMS, u"1", u"d", 1)});
  EXPECT_FALSE(dlg_->GetDlgItem(kIdSend)->IsWindowEnabled());
  // Editing a single draft needs no connection, so it stays on offer while Send is off.
  EXPECT_TRUE(dlg_->GetDlgItem(kIdEdit)->IsWindowEnabled());
}

TEST_F(MessagesListTest, ClicksOnTheTreeShowTheStoreOrNothingWhileDisconnected) {
  device_.lists[MEC_LOCATION_PC] = {InBox(2, 1, MEC_MSG_RECEIVED_READ), InBox(2, 1, MEC_MSG_DRAFT)};
  device_.lists[MEC_LOCATION_SIM] = {InBox(0, 1, MEC_MSG_RECEIVED_READ)};
  Make();
  // The tree is clicked like a user would, so the window has to be on the screen.
  dlg_->ShowWindow(SW_SHOW);
  CMyTreeCtrl& tree = dlg_->Tree();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg_->RootItem(kStorePc)));
  EXPECT_EQ(dlg_->List().GetItemCount(), 2);
  EXPECT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_PC);
  EXPECT_TRUE(dlg_->GetDlgItem(kIdNew)->IsWindowEnabled());
  EXPECT_EQ(TextOf(GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary)), "PC\r\nMessages: 2");

  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg_->RootItem(kStoreSim)));
  // The SIM is not reachable, so the click empties the list but leaves the PC as the current
  // store. An empty list is therefore no sign that the store has changed.
  EXPECT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_PC);
  EXPECT_EQ(dlg_->List().GetItemCount(), 0);
  // New and Paste go off together, as there is no store on show that could take a message.
  EXPECT_FALSE(dlg_->GetDlgItem(kIdNew)->IsWindowEnabled());
  EXPECT_FALSE(dlg_->GetDlgItem(kIdPaste)->IsWindowEnabled());
}

TEST(MessagesFolderRules, FoldersAcceptByTypeAndStatusBits) {
  struct Case {
    uint8_t bits;
    int value;
    // A type is its own bit, so 4 fits 0x04. A status fits the bit one below its number: 6 fits
    // 0x20, while 4 would need 0x08 and fails on 0x04. Zero passes with 0x07 and fails with no
    // bits, and 7 is refused even by 0xFF.
    bool type, status;
  } cases[] = {
      {0x07, 0, true, true},  {0x00, 0, false, false}, {0x01, 1, true, true},  {0x02, 1, false, false},
      {0x02, 2, true, true},  {0x04, 4, true, false},  {0x07, 5, false, false}, {0x20, 6, false, true},
      {0xFF, 7, false, false},
  };
  for (const Case& c : cases) {
    // The bits are cast for the log because a uint8_t would be printed as a character.
    EXPECT_EQ(MessagesModel::BoxAcceptsType(c.bits, c.value), c.type) << int(c.bits) << " " << c.value;
    EXPECT_EQ(MessagesModel::BoxAcceptsStatus(c.bits, c.value), c.status) << int(c.bits) << " " << c.value;
  }
}

TEST_F(MessagesListTest, TheSummaryNamesTheFolderWithoutItsCountFormat) {
  Make();
  // The standard folders use the program's own names, not the "x" of the record, cut before the
  // count; the blank in front of it stays, so the tree's "Inbox (1/3)" becomes "Inbox ". A name
  // that begins with the format leaves nothing, and the record for a whole store takes the name of
  // the store.
  const std::pair<_MEC_MSG_BOX, const char*> cases[] = {
      {FakeDevice::Box(2, 1, MEC_MSG_BOX_INBOX, u"x"), "Inbox \r\nMessages: 0"},
      {FakeDevice::Box(2, 2, MEC_MSG_BOX_SENT, u"x"), "Sent \r\nMessages: 0"},
      {FakeDevice::Box(2, 3, 9, u"Work"), "Work\r\nMessages: 0"},  // a plain name stays whole
      {FakeDevice::Box(2, 4, 9, u""), "\r\nMessages: 0"},
      {FakeDevice::Box(2, 5, 9, u"%d left"), "\r\nMessages: 0"},
      {FakeDevice::Box(1, 0xFFFFFFFFu, MEC_MSG_BOX_ALL, u""), "Phone\r\nMessages: 0"},
  };
  for (const auto& [box, text] : cases) {
    dlg_->ShowFolderSummary(&box);
    EXPECT_EQ(TextOf(GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary)), text);
  }
}

TEST(StoredMessages, TextsAreCopiedWholeWhateverSizeTheDeviceLayerDeclares) {
  std::u16string text = u"h\u00e9llo w\u00f6rld \u4f60\u597d";  // 14 units, 20 UTF-8 bytes
  std::u16string title = u"Holiday";
  // Zeroed, so the title's size stays 0 and the title is read up to its terminator. The two
  // pointers refer to the strings above, which have to outlive the record.
  _MEC_MSG_MESSAGE record{};
  record.pMsgData = text.data();
  record.pTitle = title.data();
  // The size works as an upper bound and the terminator ends the read earlier: 20 and 30 are both
  // beyond the 14 units, so the whole text is copied, while 4 cuts it after four units. Zero sets
  // no bound.
  struct Case {
    uint32_t dataSize;
    size_t expected;
  } cases[] = {
      {20, 14},                                          // UTF-8 bytes, as the PC store gives it
      {static_cast<uint32_t>((text.size() + 1) * 2), 14},  // UTF-16 bytes with the terminator
      {0, 14},                                           // not given
      {4, 4},                                            // a size below the text bounds the read
  };
  for (const Case& c : cases) {
    record.uSizeofMsgData = c.dataSize;
    StoredMessage m = StoredMessage::FromFacade(record);
    EXPECT_EQ(m.data.size(), c.expected) << c.dataSize;
    EXPECT_EQ(m.title, title);
    // The record handed back points into the copy's own text, so the copy has to live as long as
    // that record is in use.
    EXPECT_NE(m.ToFacade().pMsgData, text.data());  // the copy keeps no pointer of the device layer
    EXPECT_TRUE(m.hasData && m.hasTitle);
  }
  record.pTitle = nullptr;
  // A null title is kept as "none" and not as an empty one, the distinction the row texts rely on.
  EXPECT_FALSE(StoredMessage::FromFacade(record).hasTitle);
}
