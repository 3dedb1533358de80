// The composer window's receivers and subject (what the edits keep, their
// counters, the contact picker's hand-over on the clipboard) and its slides
// (insert and delete with their limits, durations, the context menu, the
// slide show driven through timer 1, the display of one slide).
#include <gtest/gtest.h>

#include <cstring>

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/tests/ComposerFixture.h"
#include "platform/controls/clipboard.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"

namespace {

using namespace composer;
using namespace composer::test;
namespace vt = velmar::testing;

// Builds three-digit numbers from 100 upward with separators between them and none at the end: a
// count of 2 gives "100;101". A caller that wants to begin another receiver adds the separator
// itself.
std::u16string Receivers(int count) {
  std::u16string all;
  for (int i = 0; i < count; ++i) all += (i ? u";" : u"") + velmar::Utf8ToUtf16(std::to_string(100 + i));
  return all;
}

void PutOnClipboard(HWND owner, const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  // The clipboard takes only movable memory, and CF_UNICODETEXT text must end in a zero, hence the
  // extra character.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(char16_t));
  GlobalUnlock(block);
  // From here the system owns the block, so it is not freed here. It must be unlocked before it is
  // handed over.
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

class ReceiversTest : public ComposerWindowTest {
 protected:
  // Puts `start` into the edit, the caret at `caret`, and types `typed` there.
  std::u16string Typed(const std::u16string& start, int caret, const std::u16string& typed) {
    HWND edit = Control(kIdReceivers);
    SetWindowTextW(edit, start.c_str());
    // Equal start and end place the caret without selecting anything, so typed characters are
    // inserted and replace nothing.
    SendMessageW(edit, EM_SETSEL, caret, caret);
    // The characters are sent, not posted, so the edit's handling of one is finished before the
    // next arrives. The filter runs on each intermediate text, as it does under a user's typing.
    for (char16_t c : typed) SendMessageW(edit, WM_CHAR, c, 1);
    return TextOf(kIdReceivers);
  }
};

TEST_F(ReceiversTest, TheEditKeepsDigitsPlusAndSeparatorsUpToFiftyReceivers) {
  CMMSDlg& dlg = Make({"Con"});
  // 49 receivers and a trailing separator, so the "7" added in the last row is the 50th. One more
  // separator would open a 51st and is dropped.
  const std::u16string fortyNine = Receivers(49) + u";";
  const struct {
    const char* name;
    std::u16string start;
    // The caret counts characters from the start. In the last row it is one past the length of
    // `fortyNine`, which puts it behind the added "7".
    int caret;
    std::u16string typed, kept, counter;
  } cases[] = {
      {"a letter after 123", u"123", 3, u"a", u"123", u"1/50"},
      {"a letter between 1 and 23", u"123", 1, u"a", u"1", u"1/50"},
      {"two receivers", u"", 0, u"123;456", u"123;456", u"2/50"},
      {"a last separator", u"", 0, u"123;", u"123;", u"1/50"},
      {"empty", u"5", 1, u"\b", u"", u"1/50"},
      {"plus", u"", 0, u"+4930;+1", u"+4930;+1", u"2/50"},
      {"the 50th separator", fortyNine + u"7", static_cast<int>(fortyNine.size()) + 1, u";",
       fortyNine + u"7", u"50/50"},
  };
  // A forbidden character takes the rest of the text with it. An "a" typed at caret 1 makes
  // "1a23", which is cut to "1", not repaired to "123". The counter does not drop below 1 for an
  // empty edit, and "123;" counts as one because nothing follows its separator.
  for (const auto& c : cases) {
    EXPECT_EQ(Typed(c.start, c.caret, c.typed), c.kept) << c.name;
    EXPECT_EQ(TextOf(kIdReceiversCounter), c.counter) << c.name;
    EXPECT_EQ(dlg.Model().Receivers(), c.kept) << c.name;
    // A COLORREF keeps red in its lowest byte, so 255 is pure red and 0 is black. The counter
    // turns red on reaching the limit.
    EXPECT_EQ(dlg.ReceiversCounter().m_crText, c.counter == u"50/50" ? COLORREF(255) : COLORREF(0)) << c.name;
    // Receivers alone decide whether Send is enabled here; the slide is still empty.
    EXPECT_EQ(Enabled(kIdSend), !c.kept.empty()) << c.name;
  }
}

TEST_F(ReceiversTest, ThePickersNumbersArePastedAfterThoseTyped) {
  CMMSDlg& dlg = Make({"Con"});
  const struct {
    std::u16string before, pasted, after;
  } cases[] = {
      {u"", u"555", u"555"},
      {u"123", u"555", u"123;555"},
      {u"123;", u"555", u"123;555"},
      {u"123", u"Ann 555", u"123;"},  // a name takes the pasted part with it
  };
  for (const auto& c : cases) {
    // The edit is set anew for each row, since the paste adds to what is already there. A
    // separator is put in only when the text does not end in one: "123" and "123;" both become
    // "123;555".
    SetWindowTextW(Control(kIdReceivers), c.before.c_str());
    PutOnClipboard(dlg.m_hWnd, c.pasted);
    // The message carries no data; the handler fetches the numbers from the clipboard and answers
    // 1 once it has pasted.
    EXPECT_EQ(SendMessageW(dlg.m_hWnd, mmslink::kMsgContactsChosen, 0, 0), 1);
    EXPECT_EQ(TextOf(kIdReceivers), c.after) << velmar::Utf16ToUtf8(c.pasted);
  }
  // An empty clipboard pastes nothing.
  ASSERT_TRUE(OpenClipboard(dlg.m_hWnd));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, mmslink::kMsgContactsChosen, 0, 0), 0);
}

TEST_F(ReceiversTest, TheSubjectCountsToFortyAndALongerOneIsCutWhereverItComesFrom) {
  NoticeReceiver receiver;
  const std::u16string sixty(60, u's');
  // Has to come before Make, so that a box raised while the window is still opening already has
  // someone to answer it.
  CollectBox();  // "/m/none.mms" cannot be opened
  CMMSDlg& dlg = Make({"open", "/m/none.mms", velmar::Utf16ToUtf8(sixty), "1,,2", "Con"});
  EXPECT_EQ(TextOf(kIdSubject), sixty.substr(0, 40));
  EXPECT_EQ(TextOf(kIdSubjectCounter), u"40/40");
  EXPECT_EQ(dlg.SubjectCounter().m_crText, COLORREF(255));
  // Commas become semicolons one for one and the blank entry between them stays visible in the
  // edit. It is left out only in the notice sent on closing, which holds "1;2".
  EXPECT_EQ(TextOf(kIdReceivers), u"1;;2");
  vt::TypeText(Control(kIdSubject), u"Trip");
  EXPECT_EQ(TextOf(kIdSubjectCounter), u"4/40");
  EXPECT_EQ(dlg.SubjectCounter().m_crText, COLORREF(0));
  vt::TypeText(Control(kIdSubject), sixty);
  EXPECT_EQ(TextOf(kIdSubject), sixty.substr(0, 40)) << "the edit takes 40 typed characters";
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdClose));
  // The notice may arrive after the click has returned, so the test waits for the first record and
  // only then checks that there is exactly one.
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); }));
  ASSERT_EQ(receiver.records.size(), 1u);
  mmslink::MmsEditorNotice notice;
  // The record is raw bytes; copying them into a real notice avoids reading the struct through a
  // pointer of another type.
  std::memcpy(&notice, receiver.records[0].data(), sizeof notice);
  EXPECT_EQ(std::string(notice.subject), std::string(40, 's'));
  EXPECT_STREQ(notice.receivers, "1;2");
}

// ---------------------------------------------------------------- slides

class SlidesTest : public ComposerWindowTest {
 protected:
  // Answers the next box: its texts are kept, then its first button pressed.
  void AnswerBox() {
    // The answer has to be set up before the click that opens the box: a modal box keeps that
    // click from returning until it is closed.
    vt::Answer box;
    box.threadId = GetCurrentThreadId();
    box.drive = [this](HWND b) {
      std::string all;
      bool hasYes = false;
      for (const auto& c : vt::ReadControls(b)) {
        all += velmar::Utf16ToUtf8(c.text) + "|";
        // There are two kinds of box with different button ids. If kIdBoxYes is among the controls
        // it is pressed, otherwise kIdMsgBoxYes.
        hasYes = hasYes || c.id == kIdBoxYes;
      }
      boxes_.push_back(all);
      // Posted, not sent, so that this function returns before the box handles the press and
      // closes.
      PostMessageW(b, WM_COMMAND, MAKEWPARAM(hasYes ? kIdBoxYes : kIdMsgBoxYes, BN_CLICKED), 0);
    };
    vt::AnswerNext(box);
  }
  void Insert(int times) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(vt::ClickButton(dlg_->m_hWnd, kIdInsertSlide));
  }
  // A click on tab `index`, as the strip reports it.
  void ClickTab(int index, UINT code = NM_CLICK) {
    // Selecting a tab from code does not send the notification a mouse click would, so the helper
    // sends it to the dialog itself. Without it the strip would change but the dialog would not
    // follow.
    dlg_->Tabs().SetCurSel(index);
    NMHDR note{dlg_->Tabs().m_hWnd, static_cast<UINT_PTR>(kIdTabs), code};
    SendMessageW(dlg_->m_hWnd, WM_NOTIFY, kIdTabs, reinterpret_cast<LPARAM>(&note));
  }
  std::vector<std::u16string> Tabs() {
    std::vector<std::u16string> labels;
    for (int i = 0; i < dlg_->Tabs().GetItemCount(); ++i) {
      // Cleared on each turn, so a label that could not be read shows as empty and not as the one
      // before it.
      WCHAR text[16] = {};
      TCITEM item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 16;
      dlg_->Tabs().GetItem(i, &item);
      labels.push_back(text);
    }
    return labels;
  }
  bool Said(size_t box, const char16_t* key) {
    // The bounds check makes a box that never came a failed expectation instead of a read past the
    // end. The wording is looked up by its key, so the test does not depend on the language text.
    return box < boxes_.size() && boxes_[box].find(Utf8(Text(key))) != std::string::npos;
  }
};

TEST_F(SlidesTest, InsertingStopsAtTwentySlidesAndAtTheSizeLimit) {
  CMMSDlg& dlg = Make({"Con"});
  // A new window already holds one slide, so 19 insertions reach the limit of 20. At one second
  // each, the total then reads 20 as well.
  Insert(19);
  EXPECT_EQ(dlg.Model().Slides().Count(), 20);
  EXPECT_EQ(dlg.Tabs().GetCurSel(), 19);
  EXPECT_EQ(Tabs().back(), u"20");
  EXPECT_EQ(TextOf(kIdTotal), u"20");
  AnswerBox();
  Insert(1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Said(0, u"UI_FRAME_NUM_REACH_MAX")) << boxes_[0];
  EXPECT_EQ(dlg.Model().Slides().Count(), 20);
  EXPECT_EQ(dlg.Tabs().GetItemCount(), 20);
  EXPECT_EQ(static_cast<size_t>(dlg.Model().Slides().Count()), 20u);
  dlg.DestroyWindow();

  CMMSDlg& second = Make({"Con"});
  // The size limit is checked against the number shown in this control, so writing 301 is enough
  // to have the insertion refused with no media in the slide.
  SetWindowTextW(Control(kIdSize), u"301");
  AnswerBox();
  Insert(1);
  // The boxes are collected over the whole test, so this second window's box is number 1, not 0.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Said(1, u"UI_VOLUME_REACH_MAX")) << boxes_[1];
  EXPECT_EQ(second.Model().Slides().Count(), 1);
  EXPECT_EQ(second.Tabs().GetItemCount(), 1);
  EXPECT_EQ(TextOf(kIdTotal), u"1");
}

TEST_F(SlidesTest, DeletingTheSecondOfThreeMovesTheDurationsAndSelectsTheLast) {
  CMMSDlg& dlg = Make({"Con"});
  // With a single slide the box only reports that it must stay; the same button asks for
  // confirmation once there are more slides.
  AnswerBox();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdDeleteSlide));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Said(0, u"UI_FRAME_DELETE_MIN_FRAME_HINT")) << boxes_[0];
  Insert(2);
  for (int slide = 0; slide < 3; ++slide) {
    ClickTab(slide);
    // Each slide starts at one second and gets as many presses as its index, which makes 1, 2 and
    // 3 seconds and a total of 6. Deleting the middle one leaves 1 + 3 = 4.
    for (int up = 0; up < slide; ++up) ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSlideLonger));
  }
  EXPECT_EQ(TextOf(kIdTotal), u"6");
  ClickTab(1);
  AnswerBox();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdDeleteSlide));
  EXPECT_TRUE(Said(1, u"UI_DELETE_FRAME_HINT")) << boxes_[1];
  EXPECT_EQ(Tabs(), (std::vector<std::u16string>{u"1", u"2"}));
  EXPECT_EQ(dlg.Model().Slides().Seconds(0), 1);
  EXPECT_EQ(dlg.Model().Slides().Seconds(1), 3);
  // Position 2 no longer has a slide; its time must be back at the default so that the old 3
  // seconds do not remain there.
  EXPECT_EQ(dlg.Model().Slides().Seconds(2), 1);
  EXPECT_EQ(dlg.Model().Slides().Record(1)->duration, 3000);
  EXPECT_EQ(dlg.Model().Slides().Slide(1)->duration, 3000);
  EXPECT_EQ(TextOf(kIdTotal), u"4");
  EXPECT_EQ(TextOf(kIdSlideSeconds), u"3");
  // The selected tab is the current slide: the next change acts on it.
  EXPECT_EQ(dlg.Tabs().GetCurSel(), 1);
  EXPECT_EQ(dlg.Current(), 1);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSlideLonger));
  EXPECT_EQ(dlg.Model().Slides().Seconds(1), 4);
  // Checked as well, because a stale current slide would lengthen this one instead.
  EXPECT_EQ(dlg.Model().Slides().Seconds(0), 1);
}

TEST_F(SlidesTest, DurationsAreHeldBetweenZeroAndSixtySeconds) {
  CMMSDlg& dlg = Make({"Con"});
  const struct {
    const char* name;
    std::function<void()> act;
    int seconds;
    std::u16string shown;
  } cases[] = {
      {"typed 60", [&] { vt::TypeText(Control(kIdSlideSeconds), u"60"); }, 60, u"60"},
      {"up at 60", [&] { vt::ClickButton(dlg.m_hWnd, kIdSlideLonger); }, 60, u"60"},
      {"typed 75", [&] { vt::TypeText(Control(kIdSlideSeconds), u"75"); }, 60, u"60"},
      {"typed 1", [&] { vt::TypeText(Control(kIdSlideSeconds), u"1"); }, 1, u"1"},
      {"down at 1", [&] { vt::ClickButton(dlg.m_hWnd, kIdSlideShorter); }, 1, u"1"},
      {"typed 0", [&] { vt::TypeText(Control(kIdSlideSeconds), u"0"); }, 0, u"0"},
      {"typed abc", [&] { vt::TypeText(Control(kIdSlideSeconds), u"abc"); }, 0, u"abc"},
      {"typed -5", [&] { vt::TypeText(Control(kIdSlideSeconds), u"-5"); }, 0, u"0"},
      {"up from 0", [&] { vt::ClickButton(dlg.m_hWnd, kIdSlideLonger); }, 1, u"1"},
  };
  // The rows share one window and depend on their order: "up at 60" needs the 60 typed before it,
  // and "up from 0" needs the 0 left by "-5". Out-of-range numbers are rewritten in the edit, 75
  // to 60 and -5 to 0, whereas "abc" counts as 0 but stays as typed.
  for (const auto& c : cases) {
    c.act();
    EXPECT_EQ(dlg.Model().Slides().Seconds(0), c.seconds) << c.name;
    EXPECT_EQ(dlg.Model().Slides().Record(0)->duration, c.seconds * 1000) << c.name;
    EXPECT_EQ(dlg.Model().Slides().Slide(0)->duration, c.seconds * 1000) << c.name;
    EXPECT_EQ(TextOf(kIdTotal), velmar::Utf8ToUtf16(std::to_string(c.seconds))) << c.name;
    EXPECT_EQ(TextOf(kIdSlideSeconds), c.shown) << c.name;
  }
}

TEST_F(SlidesTest, TheSlideShowPlaysEachSlideForItsDurationPausesAndResumes) {
  CMMSDlg& dlg = Make({"Con"});
  Insert(2);
  for (int slide = 0; slide < 3; ++slide) {
    ClickTab(slide);
    for (int up = 0; up < slide; ++up) ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSlideLonger));
    dlg.Model().Slides().SetShownText(static_cast<size_t>(slide), u"Slide " + velmar::Utf8ToUtf16(std::to_string(slide + 1)));
  }
  // Sends the timer message directly, so the show moves on at once and the test need not wait the
  // 1, 2 and 3 seconds.
  auto tick = [&] { SendMessageW(dlg.m_hWnd, WM_TIMER, kTimerSlideShow, 0); };
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPlay));
  // Read before the first tick, because Play shows slide 1 immediately; each tick then ends the
  // current slide and sets the period for the next.
  std::vector<UINT> periods{dlg.SlideShowPeriod()};
  EXPECT_FALSE(Enabled(kIdPlay));
  EXPECT_EQ(TextOf(kIdTextLabel), u"Slide 1");
  tick();
  periods.push_back(dlg.SlideShowPeriod());
  EXPECT_EQ(TextOf(kIdTextLabel), u"Slide 2");
  tick();
  periods.push_back(dlg.SlideShowPeriod());
  EXPECT_EQ(periods, (std::vector<UINT>{1000, 2000, 3000}));
  // The third tick ends the last slide. There is no next one, so the show stops and Play is
  // enabled again instead of starting over.
  tick();
  EXPECT_EQ(dlg.Playing(), 0);
  EXPECT_TRUE(Enabled(kIdPlay));
  tick();  // a late tick of the stopped show does nothing
  EXPECT_EQ(dlg.PlayIndex(), 0);

  // Paused in slide 2, played again: slide 2.
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPlay));
  tick();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPause));
  EXPECT_TRUE(Enabled(kIdPlay));
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPlay));
  EXPECT_EQ(dlg.PlayIndex(), 1);
  // The resumed slide gets its full 2000 ms, not the part that was left when it was paused.
  EXPECT_EQ(dlg.SlideShowPeriod(), 2000u);
  // A tab click: the next show starts at slide 1.
  ClickTab(2);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPlay));
  EXPECT_EQ(dlg.PlayIndex(), 0);
  EXPECT_EQ(TextOf(kIdTextLabel), u"Slide 1");
}

TEST_F(SlidesTest, ASlidesSoundGoesToThePlayerInItsDispatchOrder) {
  CMMSDlg& dlg = Make({"Con"});
  dlg.Model().Slides().SetMedia(0, MEDIA_AUDIO, (Work() / "Audio" / "tune.wav").u16string());
  // Drops what the window had already asked of the player, so the list below holds only the calls
  // made by Play.
  dlg.Player().ClearCalls();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPlay));
  std::vector<int> ids;
  for (const auto& call : dlg.Player().Calls()) ids.push_back(call.id);
  // The order matters as much as the calls: the second one carries the path of the slide's music
  // and comes before the last two.
  EXPECT_EQ(ids, (std::vector<int>{2010, 1026, 1017, 2001}));
  EXPECT_TRUE(dlg.Player().Calls()[1].argument == velmar::media::DispatchValue(dlg.Model().Slides().Record(0)->music));
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPause));
  EXPECT_EQ(dlg.Player().Calls().back().id, 2003);
}

TEST_F(SlidesTest, TheLabelShowsEightCharactersAndTheMenuFollowsTheSlide) {
  CMMSDlg& dlg = Make({"Con"});
  // Nine characters are one too many: the first eight are shown with dots after them. Exactly
  // eight, tested next, appear whole and without dots.
  dlg.Model().Slides().SetShownText(0, u"123456789");
  dlg.ShowSlide(0);
  EXPECT_EQ(TextOf(kIdTextLabel), u"12345678...");
  dlg.Model().Slides().SetShownText(0, u"12345678");
  dlg.ShowSlide(0);
  EXPECT_EQ(TextOf(kIdTextLabel), u"12345678");

  Insert(1);
  dlg.Model().Slides().SetMedia(1, MEDIA_IMAGE, u"/p/a.jpg");
  auto grayed = [&](UINT id) {
    CMenu* slide = dlg.ContextMenu().GetSubMenu(0);
    for (CMenu* menu : {slide, slide->GetSubMenu(2), slide->GetSubMenu(3), slide->GetSubMenu(4)}) {
      const UINT state = menu->GetMenuState(id, MF_BYCOMMAND);
      // GetMenuState answers -1 for a command that is not in the menu. That value has the gray bit
      // set too, so it must be ruled out before the bit is tested.
      if (state != static_cast<UINT>(-1)) return (state & MF_GRAYED) != 0;
    }
    // An absent command is reported as a failure; returning false alone would pass for an enabled
    // entry.
    ADD_FAILURE() << id;
    return false;
  };
  const struct {
    int tab;
    bool deleteSlide, removePicture, removeText, removeMusic;
  } cases[] = {{1, false, false, true, true}, {0, false, true, false, true}};
  // Slide 1 holds just a picture and slide 0 just a text, so on each only the matching remove
  // entry is enabled. The edit entries stay enabled, filled slot or not.
  for (const auto& c : cases) {
    ClickTab(c.tab);
    dlg.UpdateContextMenu();
    EXPECT_EQ(grayed(kCmdDeleteSlide), c.deleteSlide) << c.tab;
    EXPECT_EQ(grayed(kCmdRemovePicture), c.removePicture) << c.tab;
    EXPECT_EQ(grayed(kCmdRemoveText), c.removeText) << c.tab;
    EXPECT_EQ(grayed(kCmdRemoveMusic), c.removeMusic) << c.tab;
    for (UINT edit : {kCmdEditPicture, kCmdEditText, kCmdEditMusic}) EXPECT_FALSE(grayed(edit)) << c.tab;
  }
  // One slide left: it cannot be deleted.
  ClickTab(1);
  AnswerBox();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdDeleteSlide));
  // The menu's state is worked out on request, so it has to be updated again after the deletion
  // before it is read.
  dlg.UpdateContextMenu();
  EXPECT_TRUE(grayed(kCmdDeleteSlide));
}

}  // namespace
