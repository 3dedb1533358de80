// The new-conversation dialog: the receivers box's rules and the picker's
// rows as tables, and the dialog run modally from the list window against
// the tests' device: names for typed numbers, the receiver buttons and
// their places, the picker, and the send to several receivers with its
// progress box, cancel and the greying of those not sent.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <memory>

#include "platform/controls/ctl_testing.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/DialoguePaneDlg.h"
#include "plugins/conversations/DialoguePaneNew.h"
#include "plugins/conversations/NewConversation.h"
#include "plugins/conversations/tests/ConversationsFixture.h"
#include "plugins/conversations/tests/FakeDevice.h"
#include "device/types/ContactEntry.h"
#include "platform/core/module.h"
#include "platform/core/sync.h"
#include "ui/toolkit/CommonConfig.h"

using namespace conversations;
using namespace conversations::test;
namespace vt = velmar::testing;

namespace {

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }
std::u16string U16(const std::string& s) { return velmar::Utf8ToUtf16(s); }

// Builds `count` finished entries counting up from 5550000 + first, so Entries(0, 2) is
// "5550000;5550001;". Each number ends with its ";", and a test that needs an entry still being
// typed adds digits after the last one.
std::string Entries(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += std::to_string(5550000 + i) + ";";
  return text;
}

// A null `n` leaves the name field out altogether, which differs from an empty name. The other
// fields keep the order of the list, and the order of the picker's rows follows from it.
ContactFields Contact(const char16_t* n, std::initializer_list<std::pair<uint32_t, const char16_t*>> fields) {
  ContactFields contact;
  if (n) contact.push_back({FIELD_ID_N, n});
  for (const auto& [id, text] : fields) contact.push_back({id, text});
  return contact;
}

}  // namespace

// ------------------------------------------------------------ the rules

TEST(NewConversationRules, TheReceiversBoxAsATable) {
  // The keys are the last eight digits of a number, to match the 8 given to each ReceiversBox
  // below: 13800000000 is looked up as 00000000 and +8613800138000 as 00138000.
  const std::map<std::u16string, ContactName> contacts{{u"00000000", {u"Wei", u"Lin"}}, {u"00138000", {u"Anna", u"Schmidt"}}};
  // A miss answers an empty ContactName, and the box then shows the number itself.
  const auto lookup = [&](const std::u16string& tail) {
    auto it = contacts.find(tail);
    return it == contacts.end() ? ContactName{} : it->second;
  };
  // `typed` is the whole text of the box after the edit, not just the added characters. `before`
  // goes in first when it isn't empty, so the row tests a change from one text to another.
  struct Case {
    const char* name;
    std::string before, typed;
    bool familyFirst;
    std::string text;
    std::vector<std::string> buttons;
  };
  // The limit of 40 applies once a ";" ends the entry. With it the 45 digits are cut to 40,
  // without it all 45 stay, so a send has to check the length of the open entry itself.
  const std::string digits45 = std::string(45, '1');
  const Case cases[] = {
      {"a contact's number", "", "13800000000;", false, "<Wei Lin>13800000000;", {"Wei Lin"}},
      {"family name first", "", "13800000000;", true, "<Lin Wei>13800000000;", {"Lin Wei"}},
      {"no contact: the clean number", "", "+86-555;", false, "+86555;", {"+86555"}},
      {"a number being typed", "13800000000;", "13800000000;555", false, "<Wei Lin>13800000000;555", {"Wei Lin", "555"}},
      {"a letter at the end goes", "555", "555a", false, "555", {"555"}},
      {"a run of letters goes", "555", "555ab", false, "555", {"555"}},
      {"45 digits keep 40", "", digits45 + ";", false, std::string(40, '1') + ";", {std::string(40, '1')}},
      {"45 digits while typed stay", "", digits45, false, digits45, {digits45}},
      {"two separators give one", "5550001;", "5550001;;", false, "5550001;", {"5550001"}},
      {"an empty first entry goes", "", ";5550001;", false, "5550001;", {"5550001"}},
      {"two contacts", "+8613800138000;", "+8613800138000;13800000000;", false,
       "<Anna Schmidt>+8613800138000;<Wei Lin>13800000000;", {"Anna Schmidt", "Wei Lin"}},
      {"a name in the box is read back by its number", "", "<Old Name>13800000000;", false, "<Wei Lin>13800000000;",
       {"Wei Lin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new box for each row, so that no text remembered from the row before decides what counts
    // as the change.
    ReceiversBox box(lookup, c.familyFirst, 8);
    if (!c.before.empty()) box.Change(U16(c.before));
    const ReceiversView view = box.Change(U16(c.typed));
    EXPECT_EQ(U8(view.text), c.text);
    std::vector<std::string> buttons;
    for (const auto& b : view.buttons) buttons.push_back(U8(b));
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_FALSE(view.full());
  }
}

TEST(NewConversationRules, TheFiftiethEntryIsTheLast) {
  // With no lookup no names are put in, so the text that comes back can be compared directly with
  // what went in.
  ReceiversBox box(nullptr, false, 8);
  ReceiversView view = box.Change(U16(Entries(0, 50)));
  EXPECT_EQ(U8(view.text), Entries(0, 50));
  EXPECT_EQ(view.buttons.size(), 50u);
  // Full means that the 50th entry is closed; it doesn't wait for an attempt at a 51st.
  EXPECT_TRUE(view.full());
  // The 51st cannot be started: what is typed after the 50th ";" goes.
  view = box.Change(U16(Entries(0, 50) + "5"));
  EXPECT_EQ(U8(view.text), Entries(0, 50));
  EXPECT_TRUE(view.full());
  // Pasted at once, 52 entries keep the first 50.
  ReceiversBox pasted(nullptr, false, 8);
  view = pasted.Change(U16(Entries(0, 52)));
  EXPECT_EQ(U8(view.text), Entries(0, 50));
  EXPECT_EQ(U8(ReceiverCounterText(u"To:", static_cast<int>(view.buttons.size()), u" receivers")), "To:(50/50) receivers");
  // One fewer: black again.
  view = pasted.Change(U16(Entries(0, 49)));
  EXPECT_EQ(view.buttons.size(), 49u);
  EXPECT_FALSE(view.full());
}

// The places follow from the index: x is 15 + 90 * (index % 5) and y is 68 + 28 * (index / 5).
// Index 49 is column 4 of row 9, so x is 15 + 360 = 375 and y is 68 + 252 = 320.
TEST(NewConversationRules, ReceiverButtonsSitOnAGridOfFive) {
  struct Case {
    int index, x, y;
  } cases[] = {{0, 15, 68}, {4, 375, 68}, {5, 15, 96}, {49, 375, 320}};
  for (const Case& c : cases) {
    const POINT p = ReceiverButtonPlace(c.index);
    EXPECT_EQ(p.x, c.x) << c.index;
    EXPECT_EQ(p.y, c.y) << c.index;
  }
  // A button shows the name between the angle brackets when there is one, else the entry as it
  // stands.
  EXPECT_EQ(U8(ReceiverButtonText(u"<Wei Lin>138")), "Wei Lin");
  EXPECT_EQ(U8(ReceiverButtonText(u"138")), "138");
}

TEST(NewConversationRules, WhatASendGoesTo) {
  // The text splits at ";" into three fields. The empty middle one counts as a field but not as an
  // entry, and a target keeps the position of its field, so 555 has index 2 and not 1.
  const SendPlan plan = PlanSend(u"<Wei Lin>138;;555");
  EXPECT_EQ(plan.fields, 3);
  EXPECT_EQ(plan.entries, 2);
  ASSERT_EQ(plan.targets.size(), 2u);
  EXPECT_EQ(plan.targets[0].index, 0);
  EXPECT_EQ(U8(plan.targets[0].number), "138");
  EXPECT_EQ(plan.targets[1].index, 2);
  EXPECT_EQ(U8(plan.targets[1].number), "555");
  // The open entry at the end counts too: 50 closed ones and the "5" make 51, one more than a send
  // may have.
  EXPECT_EQ(PlanSend(U16(Entries(0, 50) + "5")).entries, 51);
  // Only an entry still being typed can be longer than 40.
  EXPECT_TRUE(HasOverlongNumber(U16("138;" + std::string(41, '1'))));
  EXPECT_FALSE(HasOverlongNumber(U16("138;" + std::string(40, '1'))));
  // The name in angle brackets isn't measured, only the number after it: 50 letters and then 138
  // pass.
  EXPECT_FALSE(HasOverlongNumber(U16("<" + std::string(50, 'x') + ">138;")));
}

// Every telephone field gives a row of its own, work, video and fax numbers included, while e-mail
// fields give none. A contact with only an e-mail address therefore has no row, and one without a
// name keeps its number beside an empty name.
TEST(NewConversationRules, PickerRowsOnePerNumber) {
  const std::vector<ContactFields> contacts{
      Contact(u"Lin;Wei;;;", {{FIELD_ID_TEL_CELL, u"13800138000"}, {FIELD_ID_EMAIL_CELL, u"wei@example.org"},
                              {FIELD_ID_TEL_WORK, u"0105550101"}, {FIELD_ID_TEL_VIDEO_CELL, u"0105550102"}}),
      Contact(u"Ito;Ken;;;", {{FIELD_ID_EMAIL_CELL, u"ken@example.org"}}),
      Contact(nullptr, {{FIELD_ID_TEL, u"10086"}}),
      Contact(u"Mobile Service", {{FIELD_ID_TEL_FAX_HOME, u"10010"}}),
  };
  std::vector<PickerRow> expected{{"Wei Lin", "13800138000"}, {"Wei Lin", "0105550101"}, {"Wei Lin", "0105550102"},
                                  {"", "10086"},            {"Mobile Service", "10010"}};
  EXPECT_EQ(PickerRows(contacts, false), expected);
  // The name field holds the family name first, "Lin;Wei", so the flag decides whether the two
  // parts are swapped. A name without ";" is taken as it is.
  EXPECT_EQ(PickerRows(contacts, true)[0].name, "Lin Wei");

  // A long name is cut between characters, never inside one.
  const std::u16string longName = std::u16string(200, u'\u00e9') + u";x";
  const std::vector<PickerRow> cut = PickerRows({Contact(longName.c_str(), {{FIELD_ID_TEL, u"1"}})}, true);
  ASSERT_EQ(cut.size(), 1u);
  // Each of these characters takes two bytes in UTF-8, so the 200 of them would need 400 bytes.
  // The 254 bytes kept are exactly 127 whole characters.
  EXPECT_EQ(cut[0].name.size(), 254u);
  EXPECT_EQ(U16(cut[0].name), std::u16string(127, u'\u00e9'));
  // The last character takes bytes 3 to 5, so a limit of 4 would split it and it goes as a whole.
  // A text that just fits its limit is left alone.
  EXPECT_EQ(CutUtf8("ab\xe4\xb8\xad", 4), "ab");
  EXPECT_EQ(CutUtf8("abc", 3), "abc");
}

// The second SIM is put in before the entry for all stores, which stays last. That entry therefore
// moves from index 3 to index 4, and an index means something else with two SIMs than with one.
TEST(NewConversationRules, LocationsWithOneAndTwoSims) {
  const auto one = PickerLocations(false);
  ASSERT_EQ(one.size(), 4u);
  EXPECT_EQ(U8(one[2].key), "UI_PUBLIC_SIM_STR");
  // Held as the picker always was: the fourth entry means all three stores.
  EXPECT_EQ(one[3].stores, (std::vector<_MEC_LOCATION>{MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM}));
  const auto two = PickerLocations(true);
  ASSERT_EQ(two.size(), 5u);
  EXPECT_EQ(U8(two[3].key), "UI_PUBLIC_SIM2_STR");
  EXPECT_EQ(two[3].stores, (std::vector<_MEC_LOCATION>{MEC_LOCATION_SIM2}));
  EXPECT_EQ(two[4].stores,
            (std::vector<_MEC_LOCATION>{MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2}));
}

TEST(NewConversationRules, PickedNumbersJoinTheBoxWhichTidiesThem) {
  // A ";" goes in front of the picked numbers even when the box is empty. It closes an entry still
  // being typed, so "138" doesn't run into the first picked number, and the empty entry it leaves
  // at the start of an empty box is dropped by ReceiversBox.
  const std::u16string picked = AddPickedNumbers(u"", {u"5550001", u"5550002"});
  EXPECT_EQ(U8(picked), ";5550001;5550002;");
  EXPECT_EQ(U8(AddPickedNumbers(u"138", {u"5550001"})), "138;5550001;");
  ReceiversBox box(nullptr, false, 8);
  EXPECT_EQ(U8(box.Change(picked).text), "5550001;5550002;");
}

// ------------------------------------------------------------ the dialog

namespace {

// Opens the real dialog from a hidden list window. The dialog is modal, so a test hands its steps
// to Open() as a function that runs while the dialog is up, and looks at the lasting effects after
// Open() returns.
class NewDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetIniFileName(u"\\App.Config.ini");
    // One SIM only: the tests count on the hidden button for the second SIM and on four picker
    // locations. The settings are written before the list window is made.
    program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 0);
    program_.SetInt(u"USIM_SECTION", u"USIM1_STATUS", 1);
    // The contact that typed numbers are matched with, under its last eight digits. It is separate
    // from `phoneBooks`, which fills the picker, so a picked number gets a name only if it is
    // found here too.
    device_.contacts[u"00138000"] = {u"Wei", u"Lin"};
    owner_ = std::make_unique<CDialoguePaneDlg>();
    ASSERT_TRUE(owner_->CreateHidden());
    SendMessageW(Owner(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(Owner(), kMsgSmsLoaded, 0, 0);
    SendMessageW(Owner(), kMsgActivate, 1, 0);
    // Making the window may have left records. Notices() reads the journal from its start, and
    // tests compare its size and entries by index.
    vt::ClearModalJournal();
  }
  // An answer that a failed test left in the queue would otherwise be given to a box of the next
  // test.
  void TearDown() override { vt::ClearAnswers(); }
  HWND Owner() const { return owner_->GetSafeHwnd(); }

  // Opens the dialog with the list window's New button and runs `drive`
  // inside it; the dialog ends after it unless it ended already.
  void Open(const std::function<void(CDialoguePaneNewDlg&)>& drive) {
    // The answer is queued before the click, because the click returns only when the modal dialog
    // has ended. For the same reason `drive` can be captured by reference.
    vt::AnswerNext({vt::ModalKind::Dialog, 0, u"New conversation", IDCANCEL, u"", [&](HWND w) {
                      // FromHandlePermanent finds only an object already attached to the window
                      // and makes no temporary wrapper, which the cast to the dialog's class
                      // needs.
                      auto* dialog = static_cast<CDialoguePaneNewDlg*>(CWnd::FromHandlePermanent(w));
                      ASSERT_NE(dialog, nullptr);
                      drive(*dialog);
                      // A test may have ended the dialog itself, and it is hidden then. Otherwise
                      // Esc ends it, so `drive` must not return while a send is still running,
                      // when Esc does nothing.
                      if (IsWindowVisible(w)) vt::PressKey(w, VK_ESCAPE);
                    }});
    ASSERT_TRUE(vt::ClickButton(Owner(), kIdNew));
    // Nothing may be left over: an answer still waiting means that the dialog, or a notice box the
    // test expected inside it, never came.
    EXPECT_EQ(vt::PendingAnswers(), 0u);
  }
  // Answers the next notice box (the stand-in's message box) with OK.
  static void AnswerNotice() { vt::AnswerNext({vt::ModalKind::MessageBox, GetCurrentThreadId(), u"", IDOK, u"", nullptr}); }
  // The texts of the message boxes shown since the test began.
  static std::vector<std::string> Notices() {
    std::vector<std::string> texts;
    for (const vt::ModalRecord& r : vt::ModalJournal())
      if (r.kind == vt::ModalKind::MessageBox) texts.push_back(U8(r.text));
    return texts;
  }
  static std::string Text(HWND w) {
    CString text;
    CWnd::FromHandle(w)->GetWindowText(text);
    return Utf8(text);
  }
  // The ids of the receiver buttons follow one another, so `i` is the same index that
  // ReceiverButtonPlace takes.
  static HWND Button(CDialoguePaneNewDlg& d, int i) { return GetDlgItem(d.m_hWnd, kIdNewReceiverButton + i); }
  static bool Enabled(CDialoguePaneNewDlg& d, int id) { return IsWindowEnabled(GetDlgItem(d.m_hWnd, id)) != FALSE; }
  static bool Shown(HWND w) { return IsWindowVisible(w) != FALSE; }
  // Replaces what the box holds, unlike AppendReceivers. A failed ASSERT leaves only this helper,
  // and the calling test goes on.
  static void TypeReceivers(CDialoguePaneNewDlg& d, const std::u16string& text) {
    ASSERT_TRUE(vt::TypeText(d.m_edReceivers.GetSafeHwnd(), text));
  }
  // Types at the end of what the box holds.
  static void AppendReceivers(CDialoguePaneNewDlg& d, const std::u16string& text) {
    ::SetFocus(d.m_edReceivers.GetSafeHwnd());
    // Each character is sent and handled before the next, as with single key strokes.
    for (char16_t c : text) SendMessageW(d.m_edReceivers.GetSafeHwnd(), WM_CHAR, c, 1);
  }

  // Members are destroyed in reverse order, so the list window goes first, while the device and
  // the program folder still exist. Keep `owner_` last.
  ProgramWithSkin program_{true};
  FakeDevice device_;
  std::unique_ptr<CDialoguePaneDlg> owner_;
};

}  // namespace

TEST_F(NewDialogTest, ATypedNumberBecomesTheContactsNameWithAReceiverButton) {
  const std::filesystem::path skin = program_.path() / "SKIN" / "DEFAULT" / "Config.ini";
  // Both content and time are kept: the time also shows a file that was written again with the
  // same content.
  const std::string skinBefore = velmar::test::ReadFile(skin);
  const auto skinTime = std::filesystem::last_write_time(skin);
  // Without this flag the test could pass with none of the checks in the function having run.
  bool ran = false;
  Open([&](CDialoguePaneNewDlg& d) {
    ran = true;
    // Its title band names it.
    EXPECT_EQ(Utf8(d.m_stTitle.m_strText), "New conversation");
    EXPECT_TRUE(Shown(d.m_stTitle.GetSafeHwnd()));
    EXPECT_FALSE(Enabled(d, kIdNewSend));
    EXPECT_FALSE(Shown(GetDlgItem(d.m_hWnd, kIdNewSendSim2)));  // one SIM
    EXPECT_FALSE(Shown(GetDlgItem(d.m_hWnd, kIdNewContactList)));
    // The 50 buttons sit on their grid, hidden until an entry needs one.
    for (int i : {0, 4, 5, 49}) {
      ASSERT_NE(Button(d, i), nullptr) << i;
      CRect r;
      GetWindowRect(Button(d, i), &r);
      // GetWindowRect answers in screen coordinates, while ReceiverButtonPlace counts from the
      // dialog's client area.
      d.ScreenToClient(&r);
      EXPECT_EQ(r.left, ReceiverButtonPlace(i).x) << i;
      EXPECT_EQ(r.top, ReceiverButtonPlace(i).y) << i;
      EXPECT_FALSE(Shown(Button(d, i)));
    }

    // The last eight digits, 00138000, find Wei Lin, so the +86 in front doesn't matter for the
    // match. It stays in the text, because that is the number sent to.
    TypeReceivers(d, u"+8613800138000;");
    EXPECT_EQ(Text(d.m_edReceivers.GetSafeHwnd()), "<Wei Lin>+8613800138000;");
    EXPECT_TRUE(Shown(Button(d, 0)));
    EXPECT_EQ(Text(Button(d, 0)), "Wei Lin");
    EXPECT_FALSE(Shown(Button(d, 1)));
    EXPECT_EQ(Utf8(d.m_stReceiverCount.m_strText), "To:(1/50) receivers");
    EXPECT_EQ(d.m_stReceiverCount.m_crText, RGB(0, 0, 0));
    // A receiver alone does not send: the text is missing.
    EXPECT_FALSE(Enabled(d, kIdNewSend));
    ASSERT_TRUE(vt::TypeText(d.m_edCompose.GetSafeHwnd(), u"hello"));
    EXPECT_TRUE(Enabled(d, kIdNewSend));

    // Held as the dialog always was: Enter does not end it.
    vt::PressKey(d.m_edReceivers.GetSafeHwnd(), VK_RETURN);
    EXPECT_TRUE(Shown(d.m_hWnd));

    // After a link state nothing enables a send button again.
    SendMessageW(d.m_hWnd, kMsgDeviceState, kLinkUp, 0);
    EXPECT_FALSE(Enabled(d, kIdNewSend));
    AppendReceivers(d, u"5550001;");
    ASSERT_TRUE(vt::TypeText(d.m_edCompose.GetSafeHwnd(), u"again"));
    // Both boxes are filled, which was enough before the link state came. The receivers box goes
    // on working meanwhile: the second entry still gets its button.
    EXPECT_FALSE(Enabled(d, kIdNewSend));
    EXPECT_EQ(Text(Button(d, 1)), "5550001");

    // Esc ends it.
    vt::PressKey(d.m_edReceivers.GetSafeHwnd(), VK_ESCAPE);
    EXPECT_FALSE(Shown(d.m_hWnd));
  });
  EXPECT_TRUE(ran);
  // The buttons were placed without writing the skin file.
  EXPECT_EQ(velmar::test::ReadFile(skin), skinBefore);
  EXPECT_EQ(std::filesystem::last_write_time(skin), skinTime);
}

TEST_F(NewDialogTest, FiftyReceiversTurnTheCounterRed) {
  Open([&](CDialoguePaneNewDlg& d) {
    // The 9 would begin a 51st entry and is dropped.
    TypeReceivers(d, U16(Entries(0, 50) + "9"));
    EXPECT_EQ(Text(d.m_edReceivers.GetSafeHwnd()), Entries(0, 50));
    EXPECT_TRUE(Shown(Button(d, 49)));
    EXPECT_EQ(Utf8(d.m_stReceiverCount.m_strText), "To:(50/50) receivers");
    EXPECT_EQ(d.m_stReceiverCount.m_crText, RGB(255, 0, 0));
    TypeReceivers(d, u"5550001;");
    // Fewer receivers hide the buttons no longer needed, and the counter turns black with the same
    // change.
    EXPECT_FALSE(Shown(Button(d, 1)));
    EXPECT_EQ(d.m_stReceiverCount.m_crText, RGB(0, 0, 0));
  });
}

TEST_F(NewDialogTest, ThePickerAddsTheTickedNumbers) {
  // One number in the PC store and three in the phone's, two of them of the same contact. The SIM
  // store has none, so all stores together give 4 rows.
  device_.phoneBooks[MEC_LOCATION_PC] = {Contact(u"Lin;Wei;;;", {{FIELD_ID_TEL_CELL, u"13800138000"}})};
  device_.phoneBooks[MEC_LOCATION_PHONE] = {
      Contact(u"Schmidt;Anna;;;", {{FIELD_ID_TEL_CELL, u"+4915550100"}, {FIELD_ID_TEL_HOME, u"+49305550100"}}),
      Contact(u"Ito;Ken;;;", {{FIELD_ID_TEL_WORK, u"+81355500"}})};
  Open([&](CDialoguePaneNewDlg& d) {
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewContacts));
    HWND list = d.m_lstContacts.GetSafeHwnd();
    EXPECT_TRUE(Shown(list));
    EXPECT_FALSE(Shown(d.m_edReceivers.GetSafeHwnd()));
    EXPECT_FALSE(Enabled(d, kIdNewContacts));
    EXPECT_FALSE(Enabled(d, kIdNewCompose));
    // Opening the picker already loads the first location, the PC, without a choice in the combo
    // box.
    EXPECT_EQ(Rows(d.m_lstContacts), (std::vector<std::string>{"0|Wei Lin|13800138000"}));
    EXPECT_EQ(d.m_cbLocation.GetCount(), 4);

    // The phone's contacts: one row per number.
    ASSERT_TRUE(vt::ChooseComboItem(d.m_cbLocation.GetSafeHwnd(), 1));
    EXPECT_EQ(Rows(d.m_lstContacts),
              (std::vector<std::string>{"0|Anna Schmidt|+4915550100", "1|Anna Schmidt|+49305550100", "2|Ken Ito|+81355500"}));
    // All three stores.
    ASSERT_TRUE(vt::ChooseComboItem(d.m_cbLocation.GetSafeHwnd(), 3));
    EXPECT_EQ(d.m_lstContacts.GetItemCount(), 4);

    // The search is exact in letter case (held as it was).
    ::SetFocus(d.m_edSearch.GetSafeHwnd());
    ASSERT_TRUE(vt::TypeText(d.m_edSearch.GetSafeHwnd(), u"55"));
    // The search looks in the numbers as well as the names: "55" is in both of Anna's numbers and
    // in Ken's, but not in 13800138000.
    EXPECT_EQ(d.m_lstContacts.GetItemCount(), 3);
    ASSERT_TRUE(vt::TypeText(d.m_edSearch.GetSafeHwnd(), u"anna"));
    EXPECT_EQ(d.m_lstContacts.GetItemCount(), 0);
    ASSERT_TRUE(vt::TypeText(d.m_edSearch.GetSafeHwnd(), u"Anna"));
    EXPECT_EQ(d.m_lstContacts.GetItemCount(), 2);
    ASSERT_TRUE(vt::TypeText(d.m_edSearch.GetSafeHwnd(), u""));
    // An empty search brings back all rows, which the ticks below need, since they go by row
    // index.
    EXPECT_EQ(d.m_lstContacts.GetItemCount(), 4);

    // Tick Wei Lin and Ken Ito; OK adds them to the empty box, which names them.
    ASSERT_TRUE(vt::ClickListCheckBox(list, 0));
    // The stores are listed in the order PC, phone: row 0 is Wei Lin, rows 1 and 2 are Anna
    // Schmidt's, row 3 is Ken Ito.
    ASSERT_TRUE(vt::ClickListCheckBox(list, 3));
    // Copied into a string, because a later call of setlocale may overwrite the text its pointer
    // leads to.
    const std::string localeBefore = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewPickerOk));
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), localeBefore);
    EXPECT_FALSE(Shown(list));
    EXPECT_TRUE(Shown(d.m_edReceivers.GetSafeHwnd()));
    EXPECT_TRUE(Enabled(d, kIdNewContacts));
    EXPECT_TRUE(Enabled(d, kIdNewCompose));
    // Ken Ito is in the phone book but not in `device_.contacts`, so his entry and his button show
    // the number.
    EXPECT_EQ(Text(d.m_edReceivers.GetSafeHwnd()), "<Wei Lin>13800138000;+81355500;");
    EXPECT_EQ(Text(Button(d, 0)), "Wei Lin");
    EXPECT_EQ(Text(Button(d, 1)), "+81355500");
    EXPECT_TRUE(Shown(Button(d, 1)));

    // Cancel adds nothing, and ticks are not remembered.
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewContacts));
    EXPECT_FALSE(d.m_lstContacts.GetCheck(0));
    ASSERT_TRUE(vt::ClickListCheckBox(list, 0));
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewPickerCancel));
    EXPECT_EQ(Text(d.m_edReceivers.GetSafeHwnd()), "<Wei Lin>13800138000;+81355500;");
    EXPECT_TRUE(Shown(Button(d, 1)));
  });
}

namespace {

// The stand-in notice boxes' journal and their Cancel, as the toolkit loaded them.
std::string NoticeCalls() {
  // Looked up by name in the module the toolkit has loaded, so the journal read is the one the
  // dialog's boxes write to. Without the export the journal reads as empty.
  auto calls = reinterpret_cast<const char* (*)()>(GetProcAddress(CCommonManager::NoticeBoxesModule(), "StandInCalls"));
  return calls ? calls() : "";
}
void PressProgressCancel() {
  auto press = reinterpret_cast<void (*)()>(GetProcAddress(CCommonManager::NoticeBoxesModule(), "StandInPressCancel"));
  ASSERT_NE(press, nullptr);
  press();
}
// The progress lines of the journal written after `from`.
std::vector<std::string> ProgressCalls(size_t from) {
  std::vector<std::string> lines;
  const std::string all = NoticeCalls().substr(from);
  size_t start = 0;
  // Only lines closed by a line break are taken; a rest without one is left out.
  for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = all.substr(start, end - start);
    // rfind with position 0 compares only the start of the line, so a text further in doesn't
    // count.
    if (line.rfind("UpdateWindowCaption", 0) == 0 || line.rfind("ShowModalMessageBox||Velmar|8", 0) == 0)
      lines.push_back(line);
  }
  return lines;
}

}  // namespace

// A device that notes, as each send goes, the item the progress box names.
class NamedAtSend : public FakeDevice {
 public:
  // Notes the last progress line before the record goes on to FakeDevice, so `named` has one entry
  // for each send: what the box said when that send began, or an empty text if there was no line
  // yet.
  _MEC_ERROR SendSms(_MEC_MSG_MESSAGE& record) override {
    // The window handled the step before, box included, before this send.
    const std::vector<std::string> calls = ProgressCalls(0);
    named.push_back(calls.empty() ? "" : calls.back());
    return FakeDevice::SendSms(record);
  }
  std::vector<std::string> named;
};

TEST_F(NewDialogTest, SendToSeveralWithProgressAndToOneWithout) {
  // Made after the fixture's `device_` and before the dialog opens; the sends arrive in this one,
  // so the test counts `named.sent`.
  NamedAtSend named;
  Open([&](CDialoguePaneNewDlg& d) {
    // The third number has no ";" behind it: an entry still being typed is sent to as well.
    TypeReceivers(d, u"5550001;5550002;5550003");
    ASSERT_TRUE(vt::TypeText(d.m_edCompose.GetSafeHwnd(), u"See you"));
    // Taken before the click, so that lines written earlier don't count as this send's.
    const size_t from = NoticeCalls().size();
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewSend));
    // Both conditions are needed: `m_nSending` is 0 before a send as well as after it, and the
    // third message can arrive before the window has finished.
    ASSERT_TRUE(vt::WaitUntil([&] { return d.m_nSending == 0 && named.sent.size() == 3; }));
    // A box that closes when told, naming each receiver as it goes.
    EXPECT_EQ(ProgressCalls(from), (std::vector<std::string>{"ShowModalMessageBox||Velmar|8|10|(null)|-1|0",
                                                             "UpdateWindowCaption|1", "UpdateWindowCaption|2",
                                                             "UpdateWindowCaption|3"}));
    EXPECT_EQ(named.named, (std::vector<std::string>{"UpdateWindowCaption|1", "UpdateWindowCaption|2",
                                                     "UpdateWindowCaption|3"}));
    EXPECT_NE(NoticeCalls().find("CloseWindowCaption", from), std::string::npos);
    ASSERT_EQ(named.sent.size(), 3u);
    EXPECT_EQ(U8(named.sent[2].szToNumber), "5550003");
    EXPECT_EQ(named.sent[0].uBoxID, 0u);
    EXPECT_EQ(named.sent[0].eSendKind, 0);
    EXPECT_EQ(named.sentTexts[0], u"See you");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsWindowEnabled(Button(d, i))) << i;
    // The window is ready for the next message.
    EXPECT_EQ(Text(d.m_btSend.GetSafeHwnd()), "Send");
    EXPECT_EQ(Text(d.m_edCompose.GetSafeHwnd()), "");
    EXPECT_TRUE(Enabled(d, kIdNewReceivers));
    EXPECT_TRUE(Enabled(d, kIdNewClose));

    // One receiver: no progress box.
    TypeReceivers(d, u"5550009;");
    // The send before emptied this box, so the text has to be typed again for Send to work.
    ASSERT_TRUE(vt::TypeText(d.m_edCompose.GetSafeHwnd(), u"only you"));
    const size_t from1 = NoticeCalls().size();
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewSend));
    ASSERT_TRUE(vt::WaitUntil([&] { return d.m_nSending == 0 && named.sent.size() == 4; }));
    EXPECT_EQ(NoticeCalls().substr(from1).find("ShowModalMessageBox"), std::string::npos);
  });
  // The list window shows the sent messages' conversations.
  EXPECT_EQ(owner_->List().GetItemCount() > 0, true);
}

// A device that answers "no answer from the phone" for one number.
class SilentFor : public FakeDevice {
 public:
  explicit SilentFor(std::u16string number) : silent_(std::move(number)) {}
  // The silent number is noted in `tried` and never reaches FakeDevice, so `sent` holds only the
  // messages that went.
  _MEC_ERROR SendSms(_MEC_MSG_MESSAGE& record) override {
    if (record.szToNumber == silent_) {
      tried.push_back(silent_);
      return MEC_ERROR_COMM_FAILURE;
    }
    return FakeDevice::SendSms(record);
  }
  std::vector<std::u16string> tried;

 private:
  std::u16string silent_;
};

// The first message goes and the second gets no answer, so the third and fourth are never tried:
// one in `sent`, one in `tried`. Buttons 1 to 3 are greyed, the failed receiver's among them.
TEST_F(NewDialogTest, NoAnswerForTheSecondOfFourGreysTheRest) {
  SilentFor silent(u"5550002");
  Open([&](CDialoguePaneNewDlg& d) {
    TypeReceivers(d, u"5550001;5550002;5550003;5550004;");
    ASSERT_TRUE(vt::TypeText(d.m_edCompose.GetSafeHwnd(), u"anyone?"));
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewSend));
    ASSERT_TRUE(vt::WaitUntil([&] { return d.m_nSending == 0 && silent.tried.size() == 1; }));
    // Held as the dialog always did: nothing more is sent.
    EXPECT_EQ(silent.sent.size(), 1u);
    EXPECT_TRUE(IsWindowEnabled(Button(d, 0)));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(IsWindowEnabled(Button(d, i))) << i;
    // The next change of the receivers gives every button back.
    AppendReceivers(d, u"5");
    EXPECT_TRUE(IsWindowEnabled(Button(d, 3)));
  });
}

TEST_F(NewDialogTest, CancelStopsAfterTheCurrentReceiver) {
  // Each send now waits in the device until ReleaseSend, which gives the test time to look at the
  // dialog in the middle of one.
  device_.holdSends = true;
  Open([&](CDialoguePaneNewDlg& d) {
    TypeReceivers(d, u"5550001;5550002;5550003;");
    ASSERT_TRUE(vt::TypeText(d.m_edCompose.GetSafeHwnd(), u"stop"));
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewSend));
    ASSERT_TRUE(vt::WaitUntil([&] { return device_.sendsStarted == 1; }));
    EXPECT_FALSE(Enabled(d, kIdNewClose));
    EXPECT_EQ(Text(d.m_btSend.GetSafeHwnd()), "Sending...");
    // Esc does not end the dialog while it sends.
    vt::PressKey(d.m_hWnd, VK_ESCAPE);
    EXPECT_TRUE(Shown(d.m_hWnd));
    // Cancel comes before the release. The other way round, the second send could start before the
    // cancel was seen.
    PressProgressCancel();
    device_.ReleaseSend();
    ASSERT_TRUE(vt::WaitUntil([&] { return d.m_nSending == 0; }));
    // The receiver being served when Cancel came is still finished and counts as sent, so its
    // button stays enabled.
    EXPECT_EQ(device_.sent.size(), 1u);
    EXPECT_TRUE(IsWindowEnabled(Button(d, 0)));
    EXPECT_FALSE(IsWindowEnabled(Button(d, 1)));
    EXPECT_FALSE(IsWindowEnabled(Button(d, 2)));
  });
}

TEST_F(NewDialogTest, ANumberTooLongOrTooManyReceiversSendNothing) {
  Open([&](CDialoguePaneNewDlg& d) {
    ASSERT_TRUE(vt::TypeText(d.m_edCompose.GetSafeHwnd(), u"hi"));
    // 41 digits still being typed.
    TypeReceivers(d, U16("5550001;" + std::string(41, '1')));
    // Queued before the click, because the notice is modal and the click doesn't return until it
    // is answered.
    AnswerNotice();
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewSend));
    EXPECT_EQ(Notices(), (std::vector<std::string>{"A phone number may have at most 40 characters."}));
    // 40 go.
    TypeReceivers(d, U16("5550001;" + std::string(40, '1')));
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewSend));
    // The refused send left "hi" in the compose box, so this click needs no new text. The two sent
    // are 5550001 and the number of 40 digits.
    ASSERT_TRUE(vt::WaitUntil([&] { return d.m_nSending == 0 && device_.sent.size() == 2; }));
    EXPECT_EQ(U8(device_.sent[1].szToNumber), std::string(40, '1'));

    // 51 receivers never pass the box's rules: put them in past them.
    ASSERT_TRUE(vt::TypeText(d.m_edCompose.GetSafeHwnd(), u"hi"));
    // While this flag is set the box's change is not tidied, so all 51 entries stay. It has to be
    // cleared again before the send.
    d.m_bSettingReceivers = true;
    d.m_edReceivers.SetWindowText(CString(U16(Entries(0, 51)).c_str()));
    d.m_bSettingReceivers = false;
    AnswerNotice();
    ASSERT_TRUE(vt::ClickButton(d.m_hWnd, kIdNewSend));
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_NE(Notices()[1].find("too many receivers"), std::string::npos) << Notices()[1];
    // Still the two from before: the count is checked before the first message goes, not after the
    // fiftieth.
    EXPECT_EQ(device_.sent.size(), 2u);
    EXPECT_EQ(Text(d.m_btSend.GetSafeHwnd()), "Send");
    EXPECT_TRUE(Enabled(d, kIdNewReceivers));
  });
}
