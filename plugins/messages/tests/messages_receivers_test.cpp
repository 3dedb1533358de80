// The compose dialog's receivers field and the window's saved and sent
// reports.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesIds.h"
#include "ui/smsshared/ReceiversRules.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace sms;
using namespace messages::test;
namespace vt = velmar::testing;

namespace {

// The field as the rules leave it: passes run until one leaves the text
// as it is.
struct Field {
  ReceiversRules rules;
  std::map<std::u16string, ContactName> contacts;  // by number
  bool familyFirst = false;
  std::u16string text;
  // Stays at -1 until a pass reports a count, which tells "never counted" apart from a count of 0.
  int counted = -1;

  // Feeds each rewrite back in as the input of the next pass and returns at the first pass that
  // offers none. The limit of 1000 passes turns rules that keep undoing each other into a test
  // failure instead of an endless loop.
  void Settle() {
    auto lookup = [this](const std::u16string& number) {
      auto it = contacts.find(number);
      return it == contacts.end() ? ContactName{} : it->second;
    };
    for (int pass = 0; pass < 1000; ++pass) {
      ReceiversRules::Pass p = rules.Run(text, lookup, familyFirst);
      // A negative count leaves the last one standing, so `counted` may come from an earlier pass
      // than the one that ends the loop.
      if (p.counted >= 0) counted = p.counted;
      if (!p.rewrite) return;
      text = *p.rewrite;
    }
    ADD_FAILURE() << "the rules never settle on " << velmar::Utf16ToUtf8(text);
  }
  // Types `keys` one by one.
  Field& Type(const std::u16string& keys) {
    // Settling after every key lets the rules act on each half-typed state. For "111;;222;" the
    // second separator is judged before the first 2 arrives, whereas Set() shows the rules only
    // the finished text.
    for (char16_t c : keys) {
      text += c;
      Settle();
    }
    return *this;
  }
  // Replaces the whole text, as the program or a paste does.
  Field& Set(const std::u16string& value) {
    text = value;
    Settle();
    return *this;
  }
};

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

}  // namespace

TEST(ReceiversField, WhatTypingLeavesInTheFieldAndTheCounter) {
  const ContactName jane{u"Jane", u"Doe"};
  struct Case {
    const char* what;
    std::u16string typed;
    bool familyFirst;
    const char* field;
    int counted;
  } cases[] = {
      {"two digits and a letter", u"12a", false, "12", 1},
      {"a known number, given name first", u"5551234567;", false, "<Jane Doe>5551234567;", 1},
      {"a known number, family name first", u"5551234567;", true, "<Doe Jane>5551234567;", 1},
      {"a name in one part (a SIM's)", u"10086;", false, "<Mobile Service>10086;", 1},
      {"a name in one part, family name first", u"10086;", true, "<Mobile Service>10086;", 1},
      {"an unknown number", u"5550000;", false, "5550000;", 1},
      {"45 digits", Repeat(u"9", 45) + u";", false, nullptr, 1},
      {"double separators", u"111;;222;", false, "111;222;", 2},
      {"a dash while typing", u"55-1", false, "55-1", 1},
      {"a dash when finished", u"55-1;", false, "551;", 1},
      {"letters in the middle", u"12ab3;", false, "123;", 1},
      {"only a separator", u";", false, "", 0},
  };
  // Each case gets a new Field, so neither text nor count carries over from the case before.
  for (const Case& c : cases) {
    Field f;
    f.contacts[u"5551234567"] = jane;
    // The second name part is empty, so both name orders must give the same text, without a stray
    // blank inside the brackets.
    f.contacts[u"10086"] = {u"Mobile Service", u""};
    f.familyFirst = c.familyFirst;
    f.Type(c.typed);
    // A null `field` marks the 45-digit case, whose expected text is built here: 40 nines and the
    // separator, the last five digits being dropped.
    const std::string expected = c.field ? c.field : U8(Repeat(u"9", 40) + u";");
    EXPECT_EQ(U8(f.text), expected) << c.what << " typed " << U8(c.typed);
    EXPECT_EQ(f.counted, c.counted) << c.what;
  }
}

TEST(ReceiversField, ANameEditIsUndoneAndNamesCannotSplitAnEntry) {
  Field f;
  f.contacts[u"5551234567"] = {u"Jane", u"Doe"};
  // The name holds the very characters that delimit an entry. They have to vanish from the shown
  // name ("Jo;<hn>" becomes "John"), or the entry would fall apart at the inner separator on the
  // next pass.
  f.contacts[u"777"] = {u"Jo;<hn>", u"Q"};
  // The number decides which name is shown: the altered text in the brackets gives way to the
  // contact's own name.
  f.Set(u"<Janet D>5551234567;");
  EXPECT_EQ(U8(f.text), "<Jane Doe>5551234567;");
  f.Type(u"777;");
  EXPECT_EQ(U8(f.text), "<Jane Doe>5551234567;<John Q>777;");
  EXPECT_EQ(f.counted, 2);
}

TEST(ReceiversField, FiftyEntriesAtMost) {
  Field f;
  // Repeats of one number are neither merged nor refused; fifty times "12;" counts as 50.
  for (int i = 0; i < 50; ++i) f.Type(u"12;");
  EXPECT_EQ(f.counted, 50);
  EXPECT_EQ(f.text, Repeat(u"12;", 50));
  // The field settles after the 3, the 4 and the separator in turn, and by the end nothing of the
  // 51st entry may remain.
  f.Type(u"34;");
  EXPECT_EQ(f.text, Repeat(u"12;", 50));
  EXPECT_EQ(f.counted, 50);
  // Pasted past the cap: cut after the 50th separator.
  f.Set(Repeat(u"5;", 53) + u"6");
  // Of 53 finished entries and an open "6", the three surplus entries and the unfinished one all
  // go, leaving 100 characters.
  EXPECT_EQ(f.text, Repeat(u"5;", 50));
}

// ------------------------------------------------- the field in the dialog

class ReportsTest : public MessagesWindowTest {
 protected:
  void SetUp() override {
    device_.boxes[MEC_LOCATION_PC] = {FakeDevice::Box(2, 11, MEC_MSG_BOX_INBOX, u"in"),
                                      FakeDevice::Box(2, 13, MEC_MSG_BOX_DRAFTS, u"dr")};
    device_.boxes[MEC_LOCATION_PHONE] = {FakeDevice::Box(1, 21, MEC_MSG_BOX_INBOX, u"in"),
                                         FakeDevice::Box(1, 23, MEC_MSG_BOX_DRAFTS, u"dr")};
    device_.capacity[MEC_LOCATION_PC] = 1000;
    device_.capacity[MEC_LOCATION_PHONE] = 1000;
    Make();
    SendMessageW(Window(), kMsgActivate, 1, 0);
  }
  HWND Window() { return dlg_->GetSafeHwnd(); }
  // Answers every notice box with OK and keeps its texts.
  void CollectNotices(int count) {
    // Queues one answer for each expected box, so this has to run before the action that opens
    // them. The texts land in `notices_` in the order the boxes appear.
    for (int i = 0; i < count; ++i) {
      vt::Answer notice;
      notice.threadId = GetCurrentThreadId();
      notice.drive = [this](HWND box) {
        std::string all;
        for (const auto& c : vt::ReadControls(box)) all += velmar::Utf16ToUtf8(c.text) + "|";
        notices_.push_back(all);
        // Posted rather than sent, so the box handles the close only after this callback has
        // returned.
        PostMessageW(box, WM_CLOSE, 0, 0);
      };
      vt::AnswerNext(notice);
    }
  }
  // The window gets a heap copy that is not deleted here, so the caller can change its own record
  // and report it again. `text` only has to live until SendMessageW returns.
  LRESULT Report(const StoredMessage& m, const char16_t* text) {
    return SendMessageW(Window(), kMsgSendProgress, reinterpret_cast<WPARAM>(new StoredMessage(m)),
                        reinterpret_cast<LPARAM>(text));
  }

  FakeDevice device_;
  std::vector<std::string> notices_;
};

TEST_F(ReportsTest, TheFieldShowsContactsNamesCountsAndRefusesPickedContactsPastFifty) {
  // The stored number is just the last eight digits of the one typed below, so the name can appear
  // only if the lookup does not insist on equal numbers.
  device_.contacts[u"51234567"] = {u"Jane", u"Doe"};
  CMessagesPaneNewDlg dialog(dlg_.get());
  dialog.SetConnectState(1);
  std::string field, counter, full, noticed;
  vt::Answer answer;
  answer.threadId = GetCurrentThreadId();
  answer.match = u"New message";
  answer.drive = [&](HWND d) {
    HWND receivers = vt::FindControl(d, 9043);
    // The field may rewrite itself after any key, so its current text is read back before the next
    // character is added.
    for (char16_t c : std::u16string(u"0751234567;")) {
      WCHAR buffer[4096] = {};
      GetWindowTextW(receivers, buffer, 4096);
      vt::TypeText(receivers, std::u16string(buffer) + c);
    }
    field = TextOf(receivers);
    counter = Utf8(dialog.m_lbReceiversCount.m_strText);
    // One entry is already there, so 49 of these 60 fit under the cap of 50 and 11 are dropped.
    CString picked(Repeat(u"9;", 60).c_str());
    SendMessageW(d, kMsgContactsChosen, reinterpret_cast<WPARAM>(&picked), 0);
    full = TextOf(receivers);
    // Queued only now, so the collected text belongs to the contact sent next, to a field that is
    // already full.
    CollectNotices(1);
    CString more(u"8;");
    SendMessageW(d, kMsgContactsChosen, reinterpret_cast<WPARAM>(&more), 0);
    vt::ClickButton(d, 2, vt::Wait::No);
  };
  // DoModal blocks until the dialog closes, so the script that drives it must be queued first. It
  // fills the locals above by reference, and they are checked afterwards.
  vt::AnswerNext(answer);
  dialog.DoModal();
  EXPECT_EQ(field, "<Jane Doe>0751234567;");
  EXPECT_EQ(counter, "(1/50)");
  // The picked numbers joined the field up to the cap.
  EXPECT_EQ(full, "<Jane Doe>0751234567;" + U8(Repeat(u"9;", 49)));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("too many receivers"), std::string::npos) << notices_[0];
}

TEST_F(ReportsTest, ABatchOfThreeShowsOneSummaryAndListsWhatWasFiled) {
  dlg_->Model().SetBoxId(1, 13);
  StoredMessage sent = InBox(MEC_LOCATION_PC, 14, MEC_MSG_SENT);
  sent.fields.uConcatSum = 1;
  CollectNotices(1);
  // The text reads as total, position and result. Here 3:1:1, 3:2:0 and 3:3:1 add up to two done
  // and one not done, and the summary waits for the third.
  EXPECT_EQ(Report(sent, u"3:1:1"), 1);
  EXPECT_TRUE(notices_.empty());
  StoredMessage unsent = sent;
  unsent.fields.eStatus = MEC_MSG_UNSENT;
  Report(unsent, u"3:2:0");
  Report(sent, u"3:3:1");
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("Done: 2. Not done: 1. In total: 3."), std::string::npos) << notices_[0];
  // The tally is back at 0 once the summary has been shown, ready for the next batch.
  EXPECT_EQ(dlg_->SentOk(), 0);
  EXPECT_EQ(dlg_->Tree().GetSelectedItem(), dlg_->RootItem(kStorePc));
  EXPECT_EQ(dlg_->Model().StoreSize(MEC_LOCATION_PC), 3u);
  EXPECT_EQ(dlg_->List().GetItemCount(), 3);

  // The next batch counts afresh.
  notices_.clear();
  CollectNotices(1);
  Report(sent, u"1:1:1");
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("Done: 1. Not done: 0. In total: 1."), std::string::npos) << notices_[0];
}

// Every record reported is in a store already (the device layer filed what
// went or failed, the sender kept what it did not try as a draft): the
// window lists it and stores nothing again.
TEST_F(ReportsTest, EachResultIsListedAsItsSenderFiledIt) {
  dlg_->Model().SetBoxId(1, 13);
  struct Case {
    const char16_t* text;
    uint32_t box;
  } cases[] = {{u"2:1:1", 14}, {u"2:1:0", 14}, {u"2:1:2", 13}, {u"2:1:x", 14}};
  for (const Case& c : cases) {
    // Emptying the store and the saved list lets each case expect exactly one entry. Every text is
    // the first of two, so no summary box is due and none is answered.
    dlg_->Model().ClearStore(MEC_LOCATION_PC);
    device_.saved.clear();
    // The record starts out as the phone's, which makes a move to the PC store visible in the
    // location check below.
    StoredMessage m = InBox(MEC_LOCATION_PHONE, c.box, MEC_MSG_SENT);
    Report(m, c.text);
    const std::string what = velmar::Utf16ToUtf8(c.text);
    EXPECT_TRUE(device_.saved.empty()) << what;
    ASSERT_EQ(dlg_->Model().StoreSize(MEC_LOCATION_PC), 1u) << what;
    const MessageRef r = dlg_->Model().StoreCopy(MEC_LOCATION_PC)[0];
    EXPECT_EQ(r->fields.uBoxID, c.box) << what;
    // A sent or failed record is the shown store's; others stay as they came.
    EXPECT_EQ(r->fields.eLocation, c.text[4] == u'1' || c.text[4] == u'0' ? MEC_LOCATION_PC : MEC_LOCATION_PHONE)
        << what;
  }
}

TEST_F(ReportsTest, ADraftSavedOverASimGoesToThePhoneAndAnEditReplacesItsEntry) {
  dlg_->BuildBoxNodes(MEC_LOCATION_PC);
  dlg_->Model().SetBoxId(5, 23);
  // The SIM is current while the draft belongs to the phone, so the save has to switch the current
  // store as well as add the entry.
  dlg_->Model().SetCurrentStore(MEC_LOCATION_SIM);
  dlg_->Composed().SetEditMode(false);
  StoredMessage draft = InBox(MEC_LOCATION_PHONE, 23, MEC_MSG_DRAFT);
  draft.fields.uIndex = 5;
  EXPECT_EQ(SendMessageW(Window(), kMsgComposeSaved, reinterpret_cast<WPARAM>(new StoredMessage(draft)), 1), 1);
  EXPECT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_PHONE);
  EXPECT_EQ(dlg_->Model().StoreSize(MEC_LOCATION_PHONE), 1u);

  dlg_->Composed().SetEditMode(true);
  // In edit mode the selected entry is the one to be replaced, so it is chosen before the save is
  // reported; the size staying at 1 shows nothing was appended.
  dlg_->Model().Select(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE)[0]);
  StoredMessage edited = draft;
  edited.data = u"edited";
  SendMessageW(Window(), kMsgComposeSaved, reinterpret_cast<WPARAM>(new StoredMessage(edited)), 1);
  ASSERT_EQ(dlg_->Model().StoreSize(MEC_LOCATION_PHONE), 1u);
  EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PHONE)[0]->data, u"edited");
  // A failed save changes nothing.
  EXPECT_EQ(SendMessageW(Window(), kMsgComposeSaved, 0, 0), 1);
  EXPECT_EQ(dlg_->Model().StoreSize(MEC_LOCATION_PHONE), 1u);
}

TEST_F(ReportsTest, EntriesWithoutContentGetTheFetchedPathWhole) {
  StoredMessage mms = InBox(MEC_LOCATION_PC, 11, MEC_MSG_RECEIVED_READ, MEC_MSG_MMS);
  mms.fields.uIndex = 9;
  mms.hasData = false;
  mms.data.clear();
  StoredMessage other = mms;
  // The two entries differ only in their index, so content reaching the wrong one would show in
  // the last check.
  other.fields.uIndex = 10;
  device_.lists[MEC_LOCATION_PC] = {mms, other};
  dlg_->Model().ReadStore(MEC_LOCATION_PC);
  StoredMessage fetched = mms;
  // The path is 177 characters long (23 + 150 + 4), and comparing it whole catches any shortening
  // on the way.
  fetched.data = u"/home/user/.velmar/mms/" + Repeat(u"d", 150) + u".mms";
  fetched.hasData = true;
  dlg_->SyncMessageData(fetched);
  const std::vector<MessageRef> list = dlg_->Model().StoreCopy(MEC_LOCATION_PC);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->data, fetched.data);
  EXPECT_TRUE(list[0]->hasData);
  EXPECT_FALSE(list[1]->hasData);
}
