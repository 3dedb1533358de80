// The one-conversation window: which messages it shows and how (the rules
// as tables), its compose box and send buttons, and the window itself run
// modally from the list window against the tests' device, a send in flight
// included.
#include <gtest/gtest.h>

#include <memory>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/textmapper/TextMapper.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/DialoguePaneDlg.h"
#include "plugins/conversations/DialoguePaneSingle.h"
#include "plugins/conversations/SingleConversation.h"
#include "plugins/conversations/tests/ConversationsFixture.h"
#include "plugins/conversations/tests/FakeDevice.h"
#include "ui/toolkit/CommonConfig.h"

using namespace conversations;
using namespace conversations::test;
namespace vt = velmar::testing;

namespace {

using Strings = std::vector<std::string>;

std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

// The rows of a one-column multi-line list as "data|text".
Strings ListRows(CMultiLineListCtrl& list) {
  Strings rows;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    rows.push_back(std::to_string(static_cast<long>(static_cast<LONG_PTR>(list.GetItemData(i)))) + "|" +
                   Utf8(list.GetItemText(i, 0)));
  }
  return rows;
}

}  // namespace

// ------------------------------------------------------------ the rules

TEST(SingleConversationRules, MembershipAndTheTitlesNumber) {
  EXPECT_EQ(ConversationNumber(u"Wei Lin<13800138000>"), u"13800138000");
  EXPECT_EQ(ConversationNumber(u"<a<b>>"), u"b>");
  EXPECT_EQ(ConversationNumber(u"13800138000"), u"13800138000");  // a bare number stays

  struct Case {
    const char16_t* number;
    const char16_t* from;
    const char16_t* to;
    bool in;
  } cases[] = {
      {u"13800138000", u"13800138000", u"", true},
      {u"13800138000", u"+8613800138000", u"", true},
      {u"13800138000", u"", u"13800138000", true},
      {u"13800138000", u"", u"+8613800138000", true},
      {u"13800138000", u"013800138000", u"", false},
      {u"13800138000", u"0086138001380000", u"", false},
      {u"+8613800138000", u"13800138000", u"", true},
      {u"+8613800138000", u"", u"+8613800138000", true},
      {u"+8613800138000", u"8613800138000", u"", false},
      {u"13800138000", u"", u"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InConversation(c.number, Sms(c.from, c.to, 0)), c.in) << U8(c.number) << " " << U8(c.from) << "/" << U8(c.to);
  }
}

TEST(SingleConversationRules, WrapIntoLinesOf66Units) {
  const std::u16string gsm70(70, u'a'), wide34(34, u'中');
  struct Case {
    std::u16string text;
    std::u16string wrapped;
    int lines;
  } cases[] = {
      {gsm70, std::u16string(66, u'a') + u"\r\n" + std::u16string(4, u'a'), 2},
      {wide34, std::u16string(33, u'中') + u"\r\n" + u"中", 2},
      // A two-unit character with one unit left starts the next line.
      {std::u16string(65, u'a') + u"中b", std::u16string(65, u'a') + u"\r\n中b", 2},
      // A character after a two-unit one that filled the line exactly.
      {std::u16string(64, u'a') + u"中b", std::u16string(64, u'a') + u"中\r\nb", 2},
      {u"", u"", 1},
      {u"short", u"short", 1},
  };
  for (const Case& c : cases) {
    const WrappedText w = WrapMessageText(c.text);
    EXPECT_EQ(w.text, c.wrapped) << U8(c.text);
    EXPECT_EQ(w.lines, c.lines) << U8(c.text);
  }
  // With the column's measure a line also breaks where the next character
  // would not fit (here: 10 characters), and the 66 units still hold.
  const LineFits ten = [](std::u16string_view line) { return line.size() <= 10; };
  const struct {
    std::u16string text, wrapped;
    int lines;
  } narrow[] = {
      {u"abcdefghijklmnop", u"abcdefghij\r\nklmnop", 2},
      {u"abcdefghij", u"abcdefghij", 1},
      {std::u16string(25, u'x'), std::u16string(10, u'x') + u"\r\n" + std::u16string(10, u'x') + u"\r\nxxxxx", 3},
  };
  for (const auto& c : narrow) {
    const WrappedText w = WrapMessageText(c.text, ten);
    EXPECT_EQ(w.text, c.wrapped) << U8(c.text);
    EXPECT_EQ(w.lines, c.lines) << U8(c.text);
  }
  const LineFits all = [](std::u16string_view) { return true; };
  EXPECT_EQ(WrapMessageText(gsm70, all).text, std::u16string(66, u'a') + u"\r\n" + std::u16string(4, u'a'));
  // A character too wide alone still takes a line of its own.
  const LineFits none = [](std::u16string_view) { return false; };
  EXPECT_EQ(WrapMessageText(u"ab", none).text, u"a\r\nb");
}

TEST(SingleConversationRules, EntriesHeaderTextAndStatus) {
  ProgramWithSkin program;
  FakeDevice device;
  device.contacts[u"00138000"] = {u"Wei", u"Lin"};
  EntryStyle style;
  style.row.matchLength = 8;
  style.received = u"Received ";
  style.local = u"Me";
  style.sent = u"Sent ";
  const _MEC_DATE_TIME today{2026, 12, 1, 0, 0, 0, 0, 0, 0};
  ChatMessage earlier = Sms(u"+8613800138000", u"", 5, u"a\r\nb\nc");
  earlier.time.uDay = 30;
  earlier.time.uMonth = 11;
  struct Case {
    ChatMessage m;
    bool familyFirst, dayFirst;
    std::string text;
    int lines;
  } cases[] = {
      {Sms(u"10086", u"", 7, u"balance"), false, false, " <10086>\r\nbalance\r\nReceived     09:07:00", 3},
      {earlier, false, false, "Wei Lin<+8613800138000>\r\nabc\r\nReceived 2026-11-30", 3},
      {earlier, true, true, "Lin Wei<+8613800138000>\r\nabc\r\nReceived 30-11-2026", 3},
      {Sms(u"", u"13800138000", 8, std::u16string(70, u'x').c_str()), false, false,
       " <Me>\r\n" + std::string(66, 'x') + "\r\nxxxx\r\nSent     09:08:00", 4},
      {Sms(u"", u"", 9, u"lost"), false, false, " <>\r\nlost\r\n", 3},
  };
  for (const Case& c : cases) {
    style.row.familyFirst = c.familyFirst;
    style.row.dayFirst = c.dayFirst;
    const Entry e = EntryOf(c.m, style, today);
    EXPECT_EQ(Utf8(e.text), c.text);
    EXPECT_EQ(e.lines, c.lines) << c.text;
  }
}

TEST(SingleConversationRules, TheLookupTakesTheNumbersTailBySetting) {
  ProgramWithSkin program;
  FakeDevice device;
  SetIniFileName(u"\\App.Config.ini");
  const CResManager texts;
  const _MEC_DATE_TIME today = Today();
  struct Case {
    int setting;  // -1: none
    const char16_t* number;
    const char16_t* asked;
  } cases[] = {
      {8, u"+8613800138000", u"00138000"},
      {5, u"+8613800138000", u"38000"},
      {-1, u"+8613800138000", u"00138000"},
      {8, u"10086", u"10086"},
  };
  for (const Case& c : cases) {
    WritePrivateProfileStringW(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN",
                               c.setting < 0 ? nullptr : CString(std::to_string(c.setting).c_str()).GetString(),
                               program.ConfigFile());
    device.asked.clear();
    EntryOf(Sms(c.number, u"", 1), EntryStyle::FromTexts(texts), today);
    EXPECT_EQ(device.asked, std::vector<std::u16string>{c.asked}) << c.setting;
  }
}

TEST(SingleConversationRules, SendButtonsAsATable) {
  struct Case {
    bool text;
    int link, sim1, sim2;
    bool send, sim2Button;
  } cases[] = {
      {false, 1, 1, 1, false, false}, {true, 1, 1, 1, true, true},  {true, 1, 1, 0, true, false},
      {true, 1, 0, 1, false, true},   {true, 2, 1, 1, false, false}, {true, 0, 1, 1, false, false},
      {true, 1, 2, 2, false, false},
  };
  for (const Case& c : cases) {
    const SendButtons b = SendButtonsFor(c.text, c.link, c.sim1, c.sim2);
    EXPECT_EQ(b.send, c.send) << c.text << c.link << c.sim1 << c.sim2;
    EXPECT_EQ(b.sim2, c.sim2Button) << c.text << c.link << c.sim1 << c.sim2;
  }
}

TEST(SingleConversationRules, CountLineAndTheUnitLimit) {
  const CountTexts texts{u"Typed: ", u" units,", u" SMS"};
  sms::SmsCount count;
  ASSERT_EQ(sms::CountSmsSegments(std::u16string(161, u'a'), {}, count), 0);
  EXPECT_EQ(Utf8(CountLine(texts, count)), "Typed: 161 units, 2 SMS");
  ASSERT_EQ(sms::CountSmsSegments(u"", {}, count), 0);
  EXPECT_EQ(Utf8(CountLine(texts, count)), "Typed:  0  units,  0 SMS");

  // Too many units: characters go from before the caret; with the caret at
  // the start, from the end, so the cut never runs past the text.
  const std::u16string braces = std::u16string(700, u'a') + std::u16string(300, u'{');  // 1,300 units
  struct Case {
    std::u16string text;
    int caret;
    std::u16string left;
    int caretAfter;
  } cases[] = {
      {braces, 1000, std::u16string(700, u'a') + std::u16string(150, u'{'), 850},
      {std::u16string(600, u'{') + std::u16string(100, u'b'), 600, std::u16string(450, u'{') + std::u16string(100, u'b'), 450},
      {std::u16string(300, u'{') + std::u16string(700, u'a'), 0, std::u16string(300, u'{') + std::u16string(400, u'a'), 0},
      {std::u16string(5, u'{') + std::u16string(998, u'a'), 2, std::u16string(3, u'{') + std::u16string(994, u'a'), 0},
      {std::u16string(1000, u'中'), 1000, std::u16string(1000, u'中'), 1000},  // characters, not units
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(TrimToUnitLimit(text, c.caret, {}), c.caretAfter);
    EXPECT_EQ(text.size(), c.left.size());
    EXPECT_TRUE(text == c.left);
  }
}

// GSM 03.38 written out here, apart from the text mapper: the basic table
// takes one unit a character, the extension table two.
int Gsm0338Units(const std::u16string& text) {
  static const std::u16string basic =
      u"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿"
      u"abcdefghijklmnopqrstuvwxyzäöñüà";
  static const std::u16string extension = u"\f^{}\\[~]|€";
  int units = 0;
  for (char16_t c : text) {
    if (basic.find(c) != std::u16string::npos) units += 1;
    else if (extension.find(c) != std::u16string::npos) units += 2;
    else return static_cast<int>(text.size());  // not GSM: one per character
  }
  return units;
}

TEST(SingleConversationRules, UnitsAgreeWithAnIndependentGsmCounter) {
  const std::u16string corpus[] = {
      u"Hello, world!", u"Price: 5€ [ok]", u"{curly} ~tilde~ ^caret^ |pipe| \\back\\", u"Grüße aus München",
      u"你好，世界", u"mixed € and 中", u"ÆØÅ æøå ΔΦΓ ¿¡", u"line\r\nbreak\nend", u"Emoji 🙂 here", u"\f",
  };
  for (const std::u16string& text : corpus) {
    sms::SmsCount count;
    ASSERT_EQ(sms::CountSmsSegments(text, {}, count), 0) << U8(text);
    EXPECT_EQ(count.units, Gsm0338Units(text)) << U8(text);
  }
}

TEST(SingleConversationRules, TheSendRecord) {
  for (int sim : {0, 1, 2}) {
    const OutgoingSms out(u"+8613800138000", u"On my way 中", sim);
    EXPECT_EQ(out.record.eType, MEC_MSG_SMS);
    EXPECT_EQ(out.record.eStatus, MEC_MSG_DRAFT);
    EXPECT_EQ(out.record.eLocation, MEC_LOCATION_PHONE);
    EXPECT_EQ(out.record.eSendKind, sim);
    EXPECT_EQ(out.record.uSizeofMsgData, 11u * 2);
    EXPECT_EQ(std::u16string(out.record.pMsgData), u"On my way 中");
    EXPECT_EQ(std::u16string(out.record.szToNumber), u"+8613800138000");
    EXPECT_EQ(out.record.uBoxID, 0u);
    EXPECT_EQ(out.record.uIsConcat, 0u);
    EXPECT_EQ(out.record.uConcatSum, 0u);
  }
}

// ------------------------------------------------------------ the window

namespace {

class SingleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetIniFileName(u"\\App.Config.ini");
    program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 1);
    program_.SetInt(u"USIM_SECTION", u"USIM1_STATUS", 1);
    program_.SetInt(u"USIM_SECTION", u"USIM2_STATUS", 0);
    device_.contacts[u"00138000"] = {u"Wei", u"Lin"};
    // "first" is held by the PC and by the phone: one message.
    device_.lists[MEC_LOCATION_PC] = {Sms(u"5550001", u"", 9, u"other"), Sms(u"+8613800138000", u"", 5, u"xxABCxx"),
                                      Sms(u"013800138000", u"", 4, u"not ours"), Sms(u"13800138000", u"", 2, u"first")};
    device_.lists[MEC_LOCATION_PHONE] = {
        Sms(u"", u"13800138000", 3, std::u16string(70, u'i').c_str(), MEC_MSG_SENT, MEC_LOCATION_PHONE),
        Sms(u"13800138000", u"", 2, u"first", MEC_MSG_RECEIVED_READ, MEC_LOCATION_PHONE)};
    owner_ = std::make_unique<CDialoguePaneDlg>();
    ASSERT_TRUE(owner_->CreateHidden());
    SendMessageW(Owner(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(Owner(), kMsgSmsLoaded, 0, 0);
    SendMessageW(Owner(), kMsgActivate, 1, 0);
  }
  void TearDown() override { vt::ClearAnswers(); }
  HWND Owner() const { return owner_->GetSafeHwnd(); }

  // Opens the conversation at the list's first row through the list window,
  // as a double click does, and runs `drive` inside the window; the window
  // ends after it unless it ended already.
  void Open(int headRow, const std::function<void(CDialoguePaneSingle&)>& drive) {
    ASSERT_TRUE(vt::ClickListItem(owner_->List().GetSafeHwnd(), headRow));
    auto base = owner_->m_runConversation;
    owner_->m_runConversation = [&, base](const CString& title) {
      vt::AnswerNext({vt::ModalKind::Dialog, 0, u"Conversation", IDOK, u"", [&](HWND w) {
                        auto* single = static_cast<CDialoguePaneSingle*>(CWnd::FromHandlePermanent(w));
                        ASSERT_NE(single, nullptr);
                        drive(*single);
                        if (IsWindowVisible(w) && single->m_btClose.IsWindowEnabled()) vt::ClickButton(w, kIdSingleClose);
                      }});
      base(title);
    };
    SendMessageW(Owner(), kMsgOpenConversation, 0, 0);
    owner_->m_runConversation = base;
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_EQ(owner_->m_bConversationOpen, 0);
  }
  static std::string Count(CDialoguePaneSingle& w) { return Utf8(w.m_stCount.m_strText); }
  static std::string Text(CWnd& control) {
    CString text;
    control.GetWindowText(text);
    return Utf8(text);
  }
  static bool Enabled(CDialoguePaneSingle& w, int id) { return IsWindowEnabled(GetDlgItem(w.m_hWnd, id)) != FALSE; }

  ProgramWithSkin program_{true};
  FakeDevice device_;
  std::unique_ptr<CDialoguePaneDlg> owner_;
};

}  // namespace

TEST_F(SingleTest, OpensTheConversationsMessagesNewestFirstEachAsRows) {
  // The list counts as many messages as the conversation shows.
  ASSERT_EQ(Utf8(owner_->List().GetItemText(2, 0)).substr(0, 26), "Wei Lin<+8613800138000>(3)");
  bool ran = false;
  Open(2, [&](CDialoguePaneSingle& w) {
    ran = true;
    EXPECT_EQ(Utf8(w.m_stName.m_strText), "Conversation with: Wei Lin<+8613800138000>");
    EXPECT_EQ(Utf8(w.m_strNumber), "+8613800138000");
    // "+86" and the bare number are one conversation, "0" in front is not.
    ASSERT_EQ(w.m_messages.size(), 3u);
    EXPECT_EQ(w.m_rowStarts, (std::vector<int>{0, 3, 7}));
    EXPECT_EQ(ListRows(w.m_list),
              (Strings{"3|Wei Lin<+8613800138000>\r\nxxABCxx\r\nReceived 2026-12-01", "-1|xxABCxx", "-2|Received 2026-12-01",
                       "4| <Me>\r\n" + std::string(66, 'i') + "\r\niiii\r\nSent 2026-12-01", "-1|" + std::string(66, 'i'),
                       "-2|iiii", "-3|Sent 2026-12-01", "3|Wei Lin<13800138000>\r\nfirst\r\nReceived 2026-12-01",
                       "-1|first", "-2|Received 2026-12-01"}));
    EXPECT_EQ(Count(w), "Typed:  0  units,  0 SMS");
    EXPECT_FALSE(Enabled(w, kIdSingleSend));
    EXPECT_FALSE(Enabled(w, kIdSingleSendSim2));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(w.m_hWnd, kIdSingleSendSim2)));
    EXPECT_EQ(Text(w.m_btSend), "Send (SIM 1)");
    EXPECT_EQ(Text(w.m_btSendSim2), "Send (SIM 2)");
    // Enter ends the window when no send runs.
    vt::PressKey(w.m_edSearch.GetSafeHwnd(), VK_RETURN);
    EXPECT_FALSE(IsWindowVisible(w.m_hWnd));
  });
  EXPECT_TRUE(ran);
}

// 66 wide letters are wider than the list's column: a long word goes on in
// the next row, every row fits the column whole and nothing of the word is
// hidden (it showed cut with an ellipsis in its middle).
TEST_F(SingleTest, ALongWordWrapsAtTheColumnsWidthAndNoRowIsCut) {
  const std::u16string word = std::u16string(70, u'W') + u"/end";
  device_.lists[MEC_LOCATION_PHONE].push_back(Sms(u"13800138000", u"", 6, word.c_str()));
  bool ran = false;
  Open(2, [&](CDialoguePaneSingle& w) {
    ran = true;
    CClientDC dc(&w.m_list);
    HGDIOBJ before = nullptr;
    if (HFONT font = reinterpret_cast<HFONT>(w.m_list.SendMessage(WM_GETFONT))) before = ::SelectObject(dc.GetSafeHdc(), font);
    const int room = w.m_list.GetColumnWidth(0) - TextIndent(0);
    std::u16string shown;
    for (int row = 0; row < w.m_list.GetItemCount(); ++row) {
      const CString text = w.m_list.GetItemText(row, 0);
      if (static_cast<long>(w.m_list.GetItemData(row)) >= 1) continue;  // heads hold the whole entry
      SIZE size{};
      ::GetTextExtentPoint32W(dc.GetSafeHdc(), text.GetString(), text.GetLength(), &size);
      EXPECT_LE(size.cx, room) << Utf8(text);
      shown += text.str();
    }
    if (before) ::SelectObject(dc.GetSafeHdc(), before);
    EXPECT_NE(shown.find(word), std::u16string::npos);
  });
  EXPECT_TRUE(ran);
}

TEST_F(SingleTest, TheSearchKeepsMatchingTextsWhileItHasTheFocus) {
  Open(2, [&](CDialoguePaneSingle& w) {
    const int reads = device_.reads;
    ::SetFocus(w.m_edSearch.GetSafeHwnd());
    ASSERT_TRUE(vt::TypeText(w.m_edSearch.GetSafeHwnd(), u"abc"));
    ASSERT_EQ(w.m_messages.size(), 1u);
    EXPECT_EQ(w.m_messages[0].text, u"xxABCxx");
    EXPECT_EQ(w.m_list.GetItemCount(), 3);
    // Held as the window was made: every keystroke reads the cache anew.
    EXPECT_GE(device_.reads - reads, 3 * 4);
    ::SetFocus(w.m_edCompose.GetSafeHwnd());
    EXPECT_EQ(w.m_messages.size(), 3u);
    EXPECT_EQ(w.m_list.GetItemCount(), 10);
    EXPECT_EQ(w.m_bSearchHint, 1);
  });
}

TEST_F(SingleTest, TypingCountsAndEnablesTheSendButtonsOfUsableSims) {
  // Limits of 0 in the settings are the standard ones.
  for (const char16_t* key : {u"UI_SMS_PUREASCII_MAX_NUM", u"UI_SMS_JILIAN_PUREASCII_MAX_NUM", u"UI_SMS_NO_PUREASCII_MAX_NUM",
                              u"UI_SMS_JILIAN_NO_PUREASCII_MAX_NUM"})
    program_.SetInt(u"UI_SMS_SECTION", key, 0);
  Open(2, [&](CDialoguePaneSingle& w) {
    HWND compose = w.m_edCompose.GetSafeHwnd();
    ASSERT_TRUE(vt::TypeText(compose, u"hello"));
    EXPECT_EQ(Count(w), "Typed: 5 units, 1 SMS");
    EXPECT_TRUE(Enabled(w, kIdSingleSend));
    EXPECT_FALSE(Enabled(w, kIdSingleSendSim2));  // SIM 2 not usable
    ASSERT_TRUE(vt::TypeText(compose, std::u16string(200, u'a')));
    EXPECT_EQ(Count(w), "Typed: 200 units, 2 SMS");
    ASSERT_TRUE(vt::TypeText(compose, u""));
    EXPECT_EQ(Count(w), "Typed:  0  units,  0 SMS");
    EXPECT_FALSE(Enabled(w, kIdSingleSend));

    // A paste of escape characters loses characters before the caret until
    // it counts 1,000 units.
    ASSERT_TRUE(vt::TypeText(compose, u""));
    w.m_edCompose.ReplaceSel(CString((std::u16string(700, u'a') + std::u16string(300, u'[')).c_str()));
    CString text;
    w.m_edCompose.GetWindowText(text);
    EXPECT_EQ(text.GetLength(), 850);
    EXPECT_EQ(Count(w), "Typed: 1000 units, 7 SMS");
    int start = 0, end = 0;
    w.m_edCompose.GetSel(start, end);
    EXPECT_EQ(end, 850);

    // A link state, even "connected", disables both buttons for good.
    SendMessageW(w.m_hWnd, kMsgDeviceState, kLinkUp, 0);
    EXPECT_FALSE(Enabled(w, kIdSingleSend));
    ASSERT_TRUE(vt::TypeText(compose, u"again"));
    EXPECT_FALSE(Enabled(w, kIdSingleSend));
    EXPECT_EQ(w.m_nConnection, kLinkDown);
  });
}

TEST_F(SingleTest, ASendKeepsTheWindowUntilItEndsAndShowsTheReplyFirst) {
  device_.holdSends = true;
  Open(2, [&](CDialoguePaneSingle& w) {
    ASSERT_TRUE(vt::TypeText(w.m_edCompose.GetSafeHwnd(), u"On my way"));
    ASSERT_TRUE(vt::ClickButton(w.m_hWnd, kIdSingleSend));
    ASSERT_TRUE(vt::WaitUntil([&] { return device_.sendsStarted == 1; }));
    EXPECT_EQ(Text(w.m_btSend), "Sending...");
    EXPECT_FALSE(Enabled(w, kIdSingleSend));
    EXPECT_FALSE(Enabled(w, kIdSingleCompose));
    EXPECT_FALSE(Enabled(w, kIdSingleSearch));
    EXPECT_FALSE(Enabled(w, kIdSingleClose));

    // Esc, Enter and a close from the system are refused while it runs.
    vt::PressKey(w.m_hWnd, VK_ESCAPE);
    vt::PressKey(w.m_hWnd, VK_RETURN);
    SendMessageW(w.m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
    // A new message rebuilds the list window's cache; the window shows its
    // own copies again.
    device_.lists[MEC_LOCATION_PC].push_back(Sms(u"13800138000", u"", 30, u"arrived meanwhile"));
    SendMessageW(Owner(), kMsgNewSms, 0, 0);
    ASSERT_EQ(w.m_messages.size(), 3u);
    EXPECT_EQ(w.m_messages[0].text, u"xxABCxx");
    EXPECT_EQ(w.m_list.GetItemCount(), 10);

    device_.ReleaseSend();
    ASSERT_TRUE(vt::WaitUntil([&] { return w.m_nSending == 0; }));
    ASSERT_EQ(device_.sent.size(), 1u);
    const _MEC_MSG_MESSAGE& r = device_.sent[0];
    EXPECT_EQ(r.eType, MEC_MSG_SMS);
    EXPECT_EQ(r.eStatus, MEC_MSG_DRAFT);
    EXPECT_EQ(r.eLocation, MEC_LOCATION_PHONE);
    EXPECT_EQ(r.eSendKind, 1);
    EXPECT_EQ(r.uSizeofMsgData, 9u * 2);
    EXPECT_EQ(std::u16string(r.szToNumber), u"+8613800138000");
    EXPECT_EQ(device_.sentTexts[0], u"On my way");

    // The reply first, as the device left it; the rest as before the send.
    ASSERT_EQ(w.m_messages.size(), 4u);
    EXPECT_EQ(w.m_messages[0].text, u"On my way");
    EXPECT_EQ(w.m_messages[0].status, MEC_MSG_SENT);
    EXPECT_EQ(Utf8(w.m_list.GetItemText(0, 0)), " <Me>\r\nOn my way\r\nSent 2026-12-01");
    EXPECT_EQ(Count(w), "The message was sent.");
    EXPECT_EQ(Text(w.m_btSend), "Send (SIM 1)");
    EXPECT_FALSE(Enabled(w, kIdSingleSend));
    EXPECT_TRUE(Enabled(w, kIdSingleCompose));
    EXPECT_TRUE(Enabled(w, kIdSingleClose));
    CString left;
    w.m_edCompose.GetWindowText(left);
    EXPECT_TRUE(left.IsEmpty());
    // The list window shows the conversation with its new messages.
    EXPECT_EQ(Utf8(owner_->List().GetItemText(0, 0)), "Wei Lin<+8613800138000>(5)\r\nOn my way");
    // Now the cache is read again: the message that arrived joins.
    SendMessageW(w.m_hWnd, kMsgNewSms, 0, 0);
    EXPECT_EQ(w.m_messages.size(), 5u);
  });
}

TEST_F(SingleTest, AFailedSendStaysUntilTheNextReload) {
  device_.sendResult = MEC_ERROR_COMM_FAILURE;
  Open(2, [&](CDialoguePaneSingle& w) {
    ASSERT_TRUE(vt::TypeText(w.m_edCompose.GetSafeHwnd(), u"lost"));
    ASSERT_TRUE(vt::ClickButton(w.m_hWnd, kIdSingleSend));
    ASSERT_TRUE(vt::WaitUntil([&] { return w.m_nSending == 0 && w.m_messages.size() == 4; }));
    // Held as the window was made: it joins the conversation marked by the
    // status the device wrote, and the next reload drops it.
    EXPECT_EQ(w.m_messages[0].text, u"lost");
    EXPECT_EQ(w.m_messages[0].status, MEC_MSG_UNSENT);
    EXPECT_EQ(Count(w), "The message could not be sent.");
    SendMessageW(w.m_hWnd, kMsgNewSms, 0, 0);
    EXPECT_EQ(w.m_messages.size(), 3u);
  });
}

// A send whose whole message went and whose answer the link's end took is
// told as not known, with where it is kept, never as one that could not be
// sent; it is no message of the conversation (a draft of the PC).
TEST_F(SingleTest, ASendWhoseAnswerWasLostIsToldNotKnown) {
  device_.sendResult = MEC_ERROR_SEND_NOT_KNOWN;
  vt::ClearModalJournal();
  Open(2, [&](CDialoguePaneSingle& w) {
    const size_t before = w.m_messages.size();
    vt::AnswerNext({vt::ModalKind::MessageBox, 0, u"", IDOK, u"", nullptr});
    ASSERT_TRUE(vt::TypeText(w.m_edCompose.GetSafeHwnd(), u"maybe"));
    ASSERT_TRUE(vt::ClickButton(w.m_hWnd, kIdSingleSend));
    ASSERT_TRUE(vt::WaitUntil([&] { return w.m_nSending == 0 && vt::PendingAnswers() == 0; }));
    std::vector<std::string> told;
    for (const vt::ModalRecord& r : vt::ModalJournal())
      if (r.kind == vt::ModalKind::MessageBox) told.push_back(Utf8(CString(r.text.c_str())));
    EXPECT_EQ(told, std::vector<std::string>{"Not known whether it was sent: the link ended before the phone answered; "
                                             "look in the phone's Sent box before sending it again. It is kept in the "
                                             "Drafts of the PC."});
    EXPECT_NE(Count(w), "The message could not be sent.");
    EXPECT_EQ(w.m_messages.size(), before);
    EXPECT_TRUE(Enabled(w, kIdSingleCompose));
  });
}

// A conversation whose messages carry no number has no one to send to: its
// send buttons stay grey whatever is typed.
TEST_F(SingleTest, AConversationWithoutANumberCannotSend) {
  // No number at all, and a sender's name, which no SMS can go to.
  for (const char16_t* from : {u"", u"ab'c--"}) {
    device_.lists[MEC_LOCATION_PC] = {Sms(from, u"", 9, u"from nowhere")};
    owner_->BuildConversationList();
    Open(0, [&](CDialoguePaneSingle& w) {
      ASSERT_TRUE(vt::TypeText(w.m_edCompose.GetSafeHwnd(), u"hello"));
      EXPECT_FALSE(Enabled(w, kIdSingleSend)) << U8(from);
      EXPECT_FALSE(Enabled(w, kIdSingleSendSim2)) << U8(from);
    });
  }
  EXPECT_TRUE(device_.sent.empty());
  for (const auto& [number, can] : {std::pair{u"", false}, {u"ab'c--", false}, {u"10086", true}, {u"+4930", true}})
    EXPECT_EQ(CanSendTo(number), can) << U8(number);
}
