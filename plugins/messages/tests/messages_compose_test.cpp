// The compose dialog: its text counter against an independent encoder, its
// modes and set-up, Save into the stores and its refusals, and the state of
// Send.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "ui/smsshared/SmsText.h"
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "tools/testsupport/TestSupport.h"

using namespace messages;
using namespace sms;
using namespace messages::test;
namespace vt = velmar::testing;

namespace {

// Reports a failed count through EXPECT, because an ASSERT cannot stand in a function that returns
// a value. The caller then still compares the text, so a refused text shows up twice in the log.
std::string Counter(const std::u16string& text, const SmsLimits& limits = {}) {
  SmsCount count;
  EXPECT_EQ(CountSmsSegments(text, limits, count), 0);
  return Utf8(CounterText(count));
}

}  // namespace

// ------------------------------------------------------------- counter

TEST(SmsCounter, UnitsAndPartsOfLatinChineseAndExtensionTexts) {
  // The steps come from two limits for each alphabet. A lone 7-bit message holds 160 units, but a
  // part of a longer one holds 153, so 306 is two full parts and 307 opens a third. For Chinese
  // the figures are 70 and 67, so 134 fills two parts and 135 needs three.
  const struct {
    std::u16string text;
    const char* shown;
  } cases[] = {
      {u"", ""},
      {Repeat(u"a", 160), "160/1"},
      {Repeat(u"a", 161), "161/2"},
      {Repeat(u"a", 306), "306/2"},
      {Repeat(u"a", 307), "307/3"},
      {Repeat(u"\u4e2d", 70), "70/1"},
      {Repeat(u"\u4e2d", 71), "71/2"},
      {Repeat(u"\u4e2d", 134), "134/2"},
      {Repeat(u"\u4e2d", 135), "135/3"},
      {u"price 5\u20ac", "9/1"},  // the euro sign is an extension character: two units
      {u"a{b}", "6/1"},
      {Repeat(u"a", 159) + u"^", "161/2"},
      // An extension character is not split between parts: 152 units and
      // one more pair make three parts of 306 units.
      {Repeat(u"~", 152) + u"ab", "306/3"},
  };
  // The text is streamed into the failure message because the loop shares one line: without it a
  // mismatch would not tell which case broke.
  for (const auto& c : cases) EXPECT_EQ(Counter(c.text), c.shown) << Utf8(CString(c.text.c_str()));

  // The 7-bit units themselves, the escape first.
  SmsCount count;
  std::vector<uint16_t> units;
  ASSERT_EQ(CountSmsSegments(u"a\u20ac", {}, count, &units), 0);
  // One visible character gives two units here: 0x61 is the letter, then 27 is the escape and 0x65
  // the euro sign's place in the extension table.
  EXPECT_EQ(units, (std::vector<uint16_t>{0x61, 27, 0x65}));
  EXPECT_TRUE(count.gsm);
  // The limit reported is that of a lone message, 160, since three units fit in one part. An
  // extension character does not push the text out of the 7-bit alphabet.
  EXPECT_EQ(count.limit, 160);
}

// Packs the texts into one JSON array, hands it to a script that does its own splitting, and
// compares the part counts by position. The order of the array is therefore the only link between
// a text and its answer.
TEST(SmsCounter, PartCountsAgreeWithAnIndependentEncoder) {
  std::vector<std::u16string> texts = {
      u"a", u"Hello, world!", Repeat(u"x", 159), Repeat(u"x", 160), Repeat(u"x", 161), Repeat(u"y", 305),
      Repeat(u"y", 306), Repeat(u"y", 307), Repeat(u"z", 459), Repeat(u"z", 460), Repeat(u"q", 999),
      Repeat(u"\u20ac", 80), Repeat(u"\u20ac", 81), Repeat(u"{}", 40) + u"x", Repeat(u"\u00e9", 161),
      Repeat(u"\u4e2d", 1), Repeat(u"\u4e2d", 70), Repeat(u"\u4e2d", 71), Repeat(u"\u4e2d", 134),
      Repeat(u"\u4e2d", 135), Repeat(u"\u4e2d", 500), u"caf\u00e9 \u00fcber \u00e5", Repeat(u"\u00e7", 200),
      u"Hi \u4e2d", Repeat(u"a", 69) + u"\u0416", Repeat(u"a", 70) + u"\u0416", Repeat(u"\u0416", 1000),
      Repeat(u"line\n", 40), Repeat(u"@$_", 60), Repeat(u"~|", 76) + u"ab",
  };
  ASSERT_EQ(texts.size(), 30u);
  std::string json = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string escaped;
    // Only the line feed is escaped. That is enough for these texts, as none holds a quote or a
    // backslash; a new text with either would need its own escape here or the JSON would break.
    for (char c : velmar::Utf16ToUtf8(texts[i])) {
      if (c == '\n') escaped += "\\n";
      else escaped += c;
    }
    // The comma goes before an entry and is left out for the first, so the array ends without a
    // trailing one.
    json += (i ? ",\"" : "\"") + escaped + "\"";
  }
  json += "]";
  const std::string script = (velmar::test::SourceDir() / "plugins/messages/tests/sms_parts.py").string();
  std::string output;
  ASSERT_EQ(velmar::test::RunProgram({"/usr/bin/python3", script}, output, &json), 0) << output;
  std::vector<int> theirs;
  // Picks the numbers out of whatever punctuation surrounds them. stoi stores in end how many
  // characters it read, and the loop's own step adds the last one: for "12" at position 4, end is
  // 2, i becomes 5 and then 6.
  for (size_t i = 0; i < output.size(); ++i) {
    if (isdigit(static_cast<unsigned char>(output[i]))) {
      size_t end = i;
      theirs.push_back(std::stoi(output.substr(i), &end));
      i += end - 1;
    }
  }
  // Has to be an ASSERT: the loop below indexes theirs by the position of the text, so a short
  // answer would be read past its end.
  ASSERT_EQ(theirs.size(), texts.size()) << output;
  for (size_t i = 0; i < texts.size(); ++i) {
    SmsCount count;
    ASSERT_EQ(CountSmsSegments(texts[i], {}, count), 0);
    // The first 20 bytes of the text are enough to recognise it in the log; for Chinese texts the
    // cut may fall inside a character.
    EXPECT_EQ(count.parts, theirs[i]) << i << ": " << velmar::Utf16ToUtf8(texts[i]).substr(0, 20);
  }
}

TEST(SmsCounter, LimitsNotAboveZeroAreTheStandardOnes) {
  // Read takes no path, yet it must see what is written to this file, so the folder object has to
  // stay in scope until the last Read below.
  velmar::test::ProgramFolder program({"App.Config.ini"});
  const CString file(velmar::Utf8ToUtf16(program.File("App.Config.ini")).c_str());
  for (const char16_t* key : {u"UI_SMS_PUREASCII_MAX_NUM", u"UI_SMS_JILIAN_PUREASCII_MAX_NUM",
                              u"UI_SMS_NO_PUREASCII_MAX_NUM", u"UI_SMS_JILIAN_NO_PUREASCII_MAX_NUM"}) {
    WritePrivateProfileStringW(u"UI_SMS_SECTION", key, u"0", file);
  }
  // Overwrites one of the four zeros with a negative number, so a single Read covers both kinds of
  // unusable value.
  WritePrivateProfileStringW(u"UI_SMS_SECTION", u"UI_SMS_JILIAN_PUREASCII_MAX_NUM", u"-3", file);
  const SmsLimits limits = SmsLimits::Read();
  EXPECT_EQ(limits.single7, 160);
  EXPECT_EQ(limits.part7, 153);
  EXPECT_EQ(limits.single16, 70);
  EXPECT_EQ(limits.part16, 67);
  // Runs the limits that were read through the counter as well: 307 is two parts of 153 and one
  // unit more, hence three.
  EXPECT_EQ(Counter(Repeat(u"a", 307), limits), "307/3");
  // The default settings carry the standard values.
  WritePrivateProfileStringW(u"UI_SMS_SECTION", u"UI_SMS_PUREASCII_MAX_NUM", u"100", file);
  // A positive value is taken as it stands, and a later Read sees the changed file, so the limits
  // are not kept from the first call.
  EXPECT_EQ(SmsLimits::Read().single7, 100);
}

TEST(ComposeReceivers, EntriesNumbersAndTheCleanList) {
  // An entry is a number, optionally with a name in angle brackets before it. NumberOf drops the
  // name and leaves a bare number unchanged.
  EXPECT_EQ(NumberOf(u"<Ann Lee>5550001"), u"5550001");
  EXPECT_EQ(NumberOf(u"5550001"), u"5550001");
  // Entries count from zero and keep their name. An index past the last entry gives an empty text
  // rather than an error.
  EXPECT_EQ(EntryAt(u"1;<B>2;;3", 1), u"<B>2");
  EXPECT_EQ(EntryAt(u"1;2", 5), u"");
  std::u16string clean;
  // Names, empty entries and the closing separator all disappear: "<Ann>111;;222;" becomes
  // "111;222".
  EXPECT_EQ(CleanReceivers(u"<Ann>111;;222;", clean), ReceiversCheck::Ok);
  EXPECT_EQ(clean, u"111;222");
  EXPECT_EQ(CleanReceivers(Repeat(u"1", 40) + u";", clean), ReceiversCheck::Ok);
  // A number may have 40 characters but not 41, and one bad entry refuses the list even though the
  // 5 before it is fine.
  EXPECT_EQ(CleanReceivers(u"5;" + Repeat(u"1", 41), clean), ReceiversCheck::InvalidNumber);
  // Every receiver is kept while the record's field holds them; past it the
  // whole list is refused, never cut.
  EXPECT_EQ(CleanReceivers(Repeat(Repeat(u"7", 20) + u";", 47), clean), ReceiversCheck::Ok);
  // 47 numbers of 20 digits and the 46 separators between them make 986 units, which is 47 * 21 -
  // 1. One more number would make 1007, and that no longer fits.
  EXPECT_EQ(clean.size(), 47u * 21 - 1);
  EXPECT_EQ(CleanReceivers(Repeat(Repeat(u"7", 20) + u";", 48), clean), ReceiversCheck::TooLong);
}

// -------------------------------------------------------------- dialog

class ComposeTest : public MessagesWindowTest {
 protected:
  void SetUp() override {
    // The device is filled before the window is made and activated, so whatever the window asks
    // for from then on is there. The ids 11, 13 and 14 are what the tests below use for the PC's
    // inbox, drafts and sent folders.
    device_.boxes[MEC_LOCATION_PC] = {FakeDevice::Box(2, 11, MEC_MSG_BOX_INBOX, u"in"),
                                      FakeDevice::Box(2, 13, MEC_MSG_BOX_DRAFTS, u"dr"),
                                      FakeDevice::Box(2, 14, MEC_MSG_BOX_SENT, u"se")};
    device_.capacity[MEC_LOCATION_PC] = 1000;
    device_.capacity[MEC_LOCATION_PHONE] = 100;
    Make();
    SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
  }
  // Runs the dialog; `drive` works it while it is up and must end it.
  void Run(CMessagesPaneNewDlg& dialog, std::function<void(HWND)> drive) {
    // DoModal does not return until the dialog ends, so the work to do inside it has to be queued
    // first. The answer is tied to this thread and to the title "New message".
    vt::Answer answer;
    answer.threadId = GetCurrentThreadId();
    answer.match = u"New message";
    answer.drive = std::move(drive);
    vt::AnswerNext(answer);
    dialog.DoModal();
    // An answer still pending means that the dialog or an expected notice did not come up. The
    // leftovers are cleared afterwards so that they cannot catch a box of a later run.
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    vt::ClearAnswers();
  }
  // Answers the next notice box and keeps its texts.
  void ExpectNotice(std::string& texts) {
    // Call this before the action that raises the box. The string is captured by reference and
    // filled when the box is up, so it must outlive the dialog run.
    vt::Answer notice;
    notice.threadId = GetCurrentThreadId();
    notice.drive = [&texts](HWND box) {
      // The bar separates the caption from the texts of the controls, which lets a test match the
      // end of a caption.
      texts = TextOf(box) + "|" + ControlTexts(box);
      PostMessageW(box, WM_CLOSE, 0, 0);
    };
    vt::AnswerNext(notice);
  }
  static std::string Text(HWND d, int id) { return TextOf(vt::FindControl(d, id)); }
  // Save clicked: its store's answer comes on the dialog's job; waits until
  // the dialog has taken it (closed, or its Save offered again).
  static void ClickSave(HWND d) {
    vt::ClickButton(d, 9046);
    // IsWindow is asked first because a successful save destroys the dialog. Control 9066 is the
    // sign of a finished attempt, as it stays disabled while the store's answer is outstanding.
    EXPECT_TRUE(PumpUntil([d] { return !IsWindow(d) || !IsWindowVisible(d) || Enabled(d, 9066); }, 30));
  }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(vt::FindControl(d, id)) != FALSE; }

  // New records end up in saved and updates of existing ones in set, which is how the tests tell
  // the two ways of storing apart.
  FakeDevice device_;
};

TEST_F(ComposeTest, ANewMessageIsSavedAsADraftOfTheShownStoreAndListed) {
  // Slot 1 holds the id of the PC's drafts folder, and the saved record is expected in that
  // folder, 13, further down.
  dlg_->Model().SetBoxId(1, 13);
  CMessagesPaneNewDlg dialog(dlg_.get());
  dialog.SetConnectState(1);
  dialog.SetMode(CMessagesPaneNewDlg::kNew);
  bool enterKept = false;
  Run(dialog, [&](HWND d) {
    EXPECT_EQ(TextOf(d), "New message");
    EXPECT_FALSE(Enabled(d, 9046));  // nothing to save yet
    EXPECT_FALSE(Enabled(d, 9047));
    EXPECT_EQ(Utf8(dialog.m_lbCounter.m_strText), "");
    vt::TypeText(vt::FindControl(d, 9043), u"<Ann Lee>5550001;5550002");
    vt::TypeText(vt::FindControl(d, 9045), Repeat(u"b", 161));
    EXPECT_EQ(Utf8(dialog.m_lbCounter.m_strText), "161/2");
    EXPECT_TRUE(Enabled(d, 9046));
    EXPECT_TRUE(Enabled(d, 9047));
    // Enter in either edit leaves the dialog up.
    vt::PressKey(vt::FindControl(d, 9043), VK_RETURN);
    vt::PressKey(vt::FindControl(d, 9045), VK_RETURN);
    enterKept = IsWindow(d) && IsWindowVisible(d);
    // Save can close the dialog that this very code is working in, so the click is not waited for.
    vt::ClickButton(d, 9046, vt::Wait::No);
  });
  EXPECT_TRUE(enterKept);
  ASSERT_EQ(device_.saved.size(), 1u);
  const StoredMessage& saved = device_.saved[0];
  // The name typed in front of the first number is gone from the record; it stores bare numbers.
  EXPECT_EQ(saved.to, u"5550001;5550002");
  EXPECT_EQ(saved.fields.eLocation, MEC_LOCATION_PC);
  EXPECT_EQ(saved.fields.uBoxID, 13u);
  EXPECT_EQ(saved.fields.eStatus, MEC_MSG_DRAFT);
  EXPECT_EQ(saved.fields.eType, MEC_MSG_SMS);
  // 161 units need two parts, so the record is marked as concatenated with a sum of 2, the same
  // figure the counter showed.
  EXPECT_EQ(saved.fields.uConcatSum, 2u);
  EXPECT_EQ(saved.fields.uIsConcat, 1u);
  EXPECT_EQ(saved.data.substr(0, 161), Repeat(u"b", 161));
  // The window took the record over and lists it.
  ASSERT_TRUE(dlg_->LastSaved());
  // The same index on both sides shows that the window holds the record the store has just given a
  // place to, not a separate copy without one.
  EXPECT_EQ(dlg_->LastSaved()->fields.uIndex, saved.fields.uIndex);
  EXPECT_EQ(dlg_->Model().StoreSize(MEC_LOCATION_PC), 1u);
  EXPECT_EQ(dlg_->List().GetItemCount(), 1);
  EXPECT_NE(TextOf(GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary)).find("Messages: 1"), std::string::npos);
}

TEST_F(ComposeTest, ReplyAndForwardPresetTheirFieldsAndSendNeedsAText) {
  StoredMessage received = InBox(MEC_LOCATION_PC, 11, MEC_MSG_RECEIVED_READ);
  // The two modes fill opposite halves: a reply takes the sender and leaves the text empty, a
  // forward takes the text and leaves the receivers empty.
  for (int mode : {CMessagesPaneNewDlg::kReply, CMessagesPaneNewDlg::kForward}) {
    CMessagesPaneNewDlg dialog(dlg_.get());
    dialog.SetMessage(&received);
    dialog.SetConnectState(1);
    dialog.SetMode(mode);
    Run(dialog, [&](HWND d) {
      if (mode == CMessagesPaneNewDlg::kReply) {
        EXPECT_EQ(Text(d, 9043), "5550001;");
        EXPECT_EQ(Text(d, 9045), "");
        // Connected with a receiver, but nothing to send yet.
        EXPECT_FALSE(Enabled(d, 9047));
        vt::TypeText(vt::FindControl(d, 9045), u"ok");
        EXPECT_TRUE(Enabled(d, 9047));
      } else {
        EXPECT_EQ(Text(d, 9043), "");
        EXPECT_EQ(Text(d, 9045), "hello");
        EXPECT_EQ(Utf8(dialog.m_lbCounter.m_strText), "5/1");
        // Save is offered for a text without a receiver. Send would need a connection, a receiver
        // and a text together.
        EXPECT_TRUE(Enabled(d, 9046));
      }
      // Control 2 is the standard cancel id, so leaving this way must store nothing, as the check
      // after the loop confirms.
      vt::ClickButton(d, 2, vt::Wait::No);
    });
  }
  EXPECT_TRUE(device_.saved.empty());
}

TEST_F(ComposeTest, EditStoresANewDraftOfASentMessageUpdatesADraftAndLeavesAReceivedOne) {
  dlg_->Model().SetBoxId(1, 13);
  StoredMessage sent = InBox(MEC_LOCATION_PC, 14, MEC_MSG_SENT), draft = InBox(MEC_LOCATION_PC, 13, MEC_MSG_DRAFT),
                received = InBox(MEC_LOCATION_PC, 11, MEC_MSG_RECEIVED_READ);
  sent.to = u"111";
  draft.to = u"222";
  // A recognisable index, so that the update below can be traced to this very record.
  draft.fields.uIndex = 7;
  // Opens a new dialog for the given message, changes its text and saves. Run returns only once
  // the dialog has ended, so Save must close it even where nothing is stored.
  auto edit = [&](const StoredMessage& message) {
    CMessagesPaneNewDlg dialog(dlg_.get());
    dialog.SetMessage(&message);
    dialog.SetConnectState(2);
    dialog.SetMode(CMessagesPaneNewDlg::kEdit);
    Run(dialog, [&](HWND d) {
      // TypeText replaces what the edit holds: the stored text is "changed" and not
      // "hellochanged".
      vt::TypeText(vt::FindControl(d, 9045), u"changed");
      vt::ClickButton(d, 9046, vt::Wait::No);
    });
  };
  dlg_->Composed().SetEditMode(true);
  edit(sent);
  ASSERT_EQ(device_.saved.size(), 1u);
  // Editing a sent message makes a new record: status draft, the old receivers, the folder from
  // slot 1 and a date of its own.
  EXPECT_EQ(device_.saved[0].fields.eStatus, MEC_MSG_DRAFT);
  EXPECT_EQ(device_.saved[0].to, u"111");
  EXPECT_EQ(device_.saved[0].data, u"changed");
  EXPECT_EQ(device_.saved[0].fields.uBoxID, 13u);
  EXPECT_NE(device_.saved[0].fields.time.uYear, 0);
  EXPECT_EQ(sent.fields.eStatus, MEC_MSG_SENT);  // the sent one is as it was
  EXPECT_EQ(sent.data, u"hello");

  edit(draft);
  // A draft is updated in place under index 7, and the number of new records stays at one.
  ASSERT_EQ(device_.set.size(), 1u);
  EXPECT_EQ(device_.set[0].fields.uIndex, 7u);
  EXPECT_EQ(device_.set[0].data, u"changed");
  EXPECT_EQ(device_.saved.size(), 1u);

  edit(received);
  // For a received message the dialog closes on Save without storing anything, so both counts stay
  // where they were.
  EXPECT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.set.size(), 1u);

  // A draft the store refuses to update: the dialog says so and keeps the
  // text; the next Save, once the store takes it, closes it.
  device_.setResult = MEC_ERROR_COMM_FAILURE;
  CMessagesPaneNewDlg dialog(dlg_.get());
  dialog.SetMessage(&draft);
  dialog.SetConnectState(2);
  dialog.SetMode(CMessagesPaneNewDlg::kEdit);
  std::string shown;
  bool stayed = false;
  Run(dialog, [&](HWND d) {
    vt::TypeText(vt::FindControl(d, 9045), u"changed again");
    // Queued before the click, because the notice appears while ClickSave is still waiting for the
    // store's answer.
    ExpectNotice(shown);
    ClickSave(d);
    stayed = IsWindowVisible(d) != FALSE;
    EXPECT_EQ(Text(d, 9045), "changed again");
    device_.setResult = MEC_ERROR_SUCCESS;
    vt::ClickButton(d, 9046, vt::Wait::No);
  });
  EXPECT_TRUE(stayed);
  EXPECT_NE(shown.find("could not be saved"), std::string::npos) << shown;
  // The refused attempt leaves no entry: the first one is from the earlier edit of the draft and
  // the second from the repeated Save.
  ASSERT_EQ(device_.set.size(), 2u);
  EXPECT_EQ(device_.set[1].data, u"changed again");
}

TEST_F(ComposeTest, SaveRefusesLongNumbersAndAFullStoreAndStaysOpen) {
  struct Case {
    const char* what;
    std::u16string receivers;
    uint32_t capacity;
    int saveResult;
    // Also decides what the loop expects: a text here means the dialog stays open and nothing is
    // stored. The bar in "SMS Capacity|" is the one ExpectNotice puts after the caption, so that
    // case checks the title of the box.
    const char* notice;  // empty: saved and closed
  } cases[] = {
      {"40 digits", Repeat(u"1", 40), 1000, MEC_ERROR_SUCCESS, ""},
      {"43 digits", Repeat(u"1", 43), 1000, MEC_ERROR_SUCCESS, "at most 40 characters"},
      {"PC store full", u"5550001", 0, MEC_ERROR_SUCCESS, "store of the PC is full"},
      {"phone refused, full", u"5550001", 1000, 4108, "SMS Capacity|"},
      {"the store refused it", u"5550001", 1000, MEC_ERROR_COMM_FAILURE, "could not be saved"},
  };
  for (const Case& c : cases) {
    device_.capacity[MEC_LOCATION_PC] = c.capacity;
    device_.saveResult = c.saveResult;
    // The device is shared by the cases, so the record of an earlier success has to go before the
    // next count.
    device_.saved.clear();
    CMessagesPaneNewDlg dialog(dlg_.get());
    dialog.SetConnectState(1);
    std::string shown;
    bool stayed = false;
    Run(dialog, [&](HWND d) {
      vt::TypeText(vt::FindControl(d, 9043), c.receivers);
      vt::TypeText(vt::FindControl(d, 9045), u"hi");
      // Queued only where a notice is due; an answer that is not used would fail the pending check
      // in Run.
      if (*c.notice) ExpectNotice(shown);
      ClickSave(d);
      stayed = IsWindowVisible(d) != FALSE;
      // The text is still there to save again.
      if (stayed) EXPECT_EQ(Text(d, 9045), "hi") << c.what;
      // A refused Save leaves the dialog up, so it has to be closed here or DoModal would not
      // return.
      if (stayed) vt::ClickButton(d, 9066, vt::Wait::No);
    });
    EXPECT_EQ(stayed, *c.notice != 0) << c.what;
    EXPECT_EQ(device_.saved.size(), *c.notice ? 0u : 1u) << c.what;
    if (*c.notice) {
      EXPECT_NE(shown.find(c.notice), std::string::npos) << c.what << ": " << shown;
    }
  }
}

// A Save the phone keeps unanswered holds no window: while the device
// layer waits (here until its bound is let pass) the dialog's Save says so
// and the messages window takes what comes to it at once; at the bound the
// dialog says the draft was not saved and keeps its text to save again.
TEST_F(ComposeTest, ASaveThePhoneKeepsUnansweredHoldsNoWindow) {
  dlg_->Model().SetCurrentStore(MEC_LOCATION_PHONE);
  dlg_->Model().SetBoxId(5, 9);
  // Far longer than any click takes: a window held by the call takes the
  // click only once the call has returned.
  SilentPhone phone(std::chrono::seconds(5));
  // Runs inside the device's save call and holds it there. It refers to a local object, which is
  // why the hook is taken out again at the end of the test.
  device_.beforeSave = [&phone] { phone.Keep(); };
  device_.saveResult = MEC_ERROR_COMM_FAILURE;
  HWND window = dlg_->GetSafeHwnd();
  CMessagesPaneNewDlg dialog(dlg_.get());
  dialog.SetConnectState(1);
  std::string busy, shown;
  bool saveOffered = true, tookWhileWaiting = false;
  Run(dialog, [&](HWND d) {
    vt::TypeText(vt::FindControl(d, 9043), u"5550001");
    vt::TypeText(vt::FindControl(d, 9045), u"hi");
    ExpectNotice(shown);
    // ClickSave would wait until the attempt is over, but this test has to look at the dialog
    // while the call is still open.
    vt::ClickButton(d, 9046, vt::Wait::No);
    // Also accepts a call that has already returned, so that a phone that did not wait fails the
    // checks below instead of using up this wait.
    EXPECT_TRUE(PumpUntil([&] { return phone.Outstanding() || phone.Returned() > 0; }));
    busy = Text(d, 9046);
    // Either button being enabled counts against the dialog: closing it in the middle of a save is
    // as wrong as saving twice.
    saveOffered = Enabled(d, 9046) || Enabled(d, 9066);
    tookWhileWaiting = TakesACommandWhile(window, [&phone] { return phone.Outstanding(); });
    // Ends the wait now, so the test does not sit through the full five seconds. The save then
    // returns the failure set above.
    phone.Bound();
    EXPECT_TRUE(PumpUntil([&] { return Enabled(d, 9066); }, 30));
    EXPECT_EQ(Text(d, 9045), "hi");
    vt::ClickButton(d, 9066, vt::Wait::No);
  });
  // Compared with the program's own string and not with a fixed text, so a changed wording does
  // not break the test.
  EXPECT_EQ(busy, Utf8(dlg_->GetString(u"SMS_BTN_SAVING")));
  EXPECT_FALSE(saveOffered) << "Save or Close offered while the phone answers";
  EXPECT_TRUE(tookWhileWaiting) << "the messages window waited for the phone";
  EXPECT_NE(shown.find("could not be saved"), std::string::npos) << shown;
  EXPECT_TRUE(device_.saved.empty());
  device_.beforeSave = nullptr;
}

TEST_F(ComposeTest, APresetWithoutOpenerEnablesSaveAndADisconnectionDisablesSendForGood) {
  // Without an opener the dialog has no messages window behind it, and the receivers alone are
  // enough to offer Save.
  CMessagesPaneNewDlg preset(nullptr);
  preset.SetConnectState(1);
  preset.SetReceivers(u"5550009;");
  Run(preset, [&](HWND d) {
    EXPECT_EQ(Text(d, 9043), "5550009;");
    EXPECT_TRUE(Enabled(d, 9046));
    vt::ClickButton(d, 9066, vt::Wait::No);
  });

  CMessagesPaneNewDlg dialog(dlg_.get());
  dialog.SetConnectState(1);
  Run(dialog, [&](HWND d) {
    vt::TypeText(vt::FindControl(d, 9043), u"5550001");
    vt::TypeText(vt::FindControl(d, 9045), u"hi");
    EXPECT_TRUE(Enabled(d, 9047));
    EXPECT_EQ(SendMessageW(d, kMsgDeviceState, kLinkDown, 0), 1);
    EXPECT_FALSE(Enabled(d, 9047));
    SendMessageW(d, kMsgDeviceState, kLinkUp, 0);
    // Typing makes the dialog judge its buttons again, and Send stays off even though the link is
    // back. Save does not depend on the link.
    vt::TypeText(vt::FindControl(d, 9045), u"hi again");
    EXPECT_FALSE(Enabled(d, 9047));
    EXPECT_TRUE(Enabled(d, 9046));
    vt::ClickButton(d, 2, vt::Wait::No);
  });
}

TEST_F(ComposeTest, ACounterOfAThousandUnitsIsRed) {
  CMessagesPaneNewDlg dialog(dlg_.get());
  // Both start with a value different from the expected one, so the checks fail if the dialog is
  // never driven.
  COLORREF below = 1, at = 0;
  std::string text;
  Run(dialog, [&](HWND d) {
    // 499 euro signs take 998 units and the letter one more, so this is 999, one below the change
    // of colour.
    vt::TypeText(vt::FindControl(d, 9045), Repeat(u"\u20ac", 499) + u"a");
    below = dialog.m_lbCounter.m_crText;
    vt::TypeText(vt::FindControl(d, 9045), Repeat(u"\u20ac", 500));
    at = dialog.m_lbCounter.m_crText;
    text = Utf8(dialog.m_lbCounter.m_strText);
    vt::ClickButton(d, 2, vt::Wait::No);
  });
  EXPECT_EQ(below, RGB(0, 0, 0));
  EXPECT_EQ(at, RGB(255, 0, 0));
  // A part has room for 76 euro signs, since 153 units hold 76 pairs and one unit left over. 500
  // signs therefore need seven parts.
  EXPECT_EQ(text, "1000/7");
}
