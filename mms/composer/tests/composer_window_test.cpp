// The composer window on the test's thread: its start-up from the command
// line, its texts in both languages, the notices it hands the messages
// window's receiver (a window of this process), the ways it ends, what it
// refuses, and the message it writes, read back by the codec and by an
// outside decoder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "mms/codec/MmsCodec.h"
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/tests/ComposerFixture.h"
#include "platform/controls/paint.h"
#include "platform/core/sync.h"
#include "platform/gdi/image.h"
#include "platform/window/testing.h"
#include "ui/toolkit/CountLabel.h"
#include "ui/toolkit/ResManager.h"

namespace {

using namespace composer;
using namespace composer::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

mmslink::MmsEditorNotice Record(const std::vector<BYTE>& bytes) {
  mmslink::MmsEditorNotice n;
  EXPECT_EQ(bytes.size(), sizeof n);
  std::memcpy(&n, bytes.data(), sizeof n);
  return n;
}

using CommandLineTest = ComposerWindowTest;

TEST_F(CommandLineTest, TheConnectionWordDecidesWhetherTypedReceiversEnableSend) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool sendAtStart, sendAfterTyping;
    std::u16string subject, receivers;
    bool save;
  } cases[] = {
      {"Con", {"Con"}, false, true, u"", u"", true},
      {"Discon", {"Discon"}, false, false, u"", u"", true},
      {"open", {"open", "/m/old.mms", "Trip", "123,456;", "Con"}, false, false, u"Trip", u"123;456", false},
      {"three words", {"a", "b", "c"}, false, false, u"", u"", true},
      {"four words", {"open", "/m/old.mms", "Trip", "Con"}, false, false, u"", u"", true},
  };
  for (const auto& c : cases) {
    // "/m/old.mms" does not exist: the composer says so.
    if (c.args.size() == 5) CollectBox();
    CMMSDlg& dlg = Make(c.args);
    EXPECT_EQ(Enabled(kIdSend), c.sendAtStart) << c.name;
    EXPECT_EQ(TextOf(kIdSubject), c.subject) << c.name;
    EXPECT_EQ(TextOf(kIdReceivers), c.receivers) << c.name;
    EXPECT_EQ(Enabled(kIdSave), c.save) << c.name;
    ASSERT_TRUE(vt::TypeText(Control(kIdReceivers), u"5550001")) << c.name;
    EXPECT_EQ(Enabled(kIdSend), c.sendAfterTyping) << c.name;
    if (c.args.size() != 1 && c.args.size() != 5) EXPECT_TRUE(dlg.Connection().IsEmpty()) << c.name;
    // The first slide under tab 1, an empty message of 1 KB and 1 s.
    EXPECT_EQ(dlg.Model().Slides().Count(), 1) << c.name;
    EXPECT_EQ(dlg.Tabs().GetItemCount(), 1) << c.name;
    EXPECT_EQ(static_cast<size_t>(dlg.Model().Slides().Count()), 1u) << c.name;
    EXPECT_EQ(TextOf(kIdSize), u"1") << c.name;
    EXPECT_EQ(TextOf(kIdTotal), u"1") << c.name;
    dlg.DestroyWindow();
  }
}

TEST_F(CommandLineTest, TheWindowCarriesItsClassTitleWorkFoldersAndItsPlayer) {
  CMMSDlg& dlg = Make({"Con"});
  EXPECT_EQ(FindWindowW(mmslink::kComposerWindowClass, nullptr), dlg.m_hWnd);
  WCHAR title[64] = {};
  GetWindowTextW(dlg.m_hWnd, title, 64);
  EXPECT_EQ(CString(title), Text(u"UI_MMS_WND_TITLE"));
  for (const char* name : {"TXT", "Image", "Video", "Audio", "Send", "Preview", "Sizetemp", "Attach"})
    EXPECT_TRUE(fs::is_directory(Work() / name)) << name;
  ASSERT_TRUE(dlg.PlayerReady());
  const auto calls = dlg.Player().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, 1017);
  EXPECT_TRUE(calls[0].argument == velmar::media::DispatchValue(false));
  EXPECT_FALSE(IsWindowVisible(vt::FindControl(dlg.m_hWnd, kIdGroup)));
}

// Drawn with the build's skin: the attachment list stays clear of the
// buttons below it, empty picture areas show the skin, not a white box, and
// the slide page's hints lie over its empty areas.
TEST_F(CommandLineTest, ARenderKeepsTheButtonsHintsAndEmptyAreasInSight) {
  CMMSDlg& dlg = Make({"Con"});
  RECT list{}, save{}, send{};
  GetWindowRect(Control(kIdAttachments), &list);
  GetWindowRect(Control(kIdSave), &save);
  GetWindowRect(Control(kIdSend), &send);
  RECT overlap{};
  EXPECT_FALSE(IntersectRect(&overlap, &list, &save));
  EXPECT_FALSE(IntersectRect(&overlap, &list, &send));

  const fs::path png = dir_.path() / "composer.png";
  ASSERT_TRUE(velmar::RenderWindowToPng(dlg.m_hWnd, png.string()));
  CImage shot;
  ASSERT_TRUE(SUCCEEDED(shot.Load(W(png.string()))));
  auto toClient = [&](HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  constexpr COLORREF kWhite = RGB(255, 255, 255);
  // The Save button's face where the list used to lie over it.
  const RECT saveAt = toClient(Control(kIdSave));
  EXPECT_NE(shot.GetPixel(saveAt.left + 6, (saveAt.top + saveAt.bottom) / 2), kWhite);
  // The slide show's empty picture and music areas.
  for (int id : {kIdPicture, kIdMusicIcon}) {
    const RECT r = toClient(Control(id));
    EXPECT_NE(shot.GetPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), kWhite) << id;
  }
  // The page's empty picture area and the grey hint over it.
  const RECT area = toClient(vt::FindControl(dlg.Preview()->m_hWnd, kIdPagePicture));
  EXPECT_NE(shot.GetPixel(area.left + 20, area.top + 20), kWhite);
  const RECT hint = toClient(vt::FindControl(dlg.Preview()->m_hWnd, kIdPagePictureHint));
  bool ink = false;
  for (int y = hint.top; y < hint.bottom; ++y)
    for (int x = hint.left; x < hint.right; ++x) ink = ink || GetRValue(shot.GetPixel(x, y)) < 200;
  EXPECT_TRUE(ink) << "the picture hint's text";
}

// The slide's label is drawn over the window's background: set again with
// the same text, the screen repaints it over its own earlier text, bolder at
// each redraw. Writing the window's values (every duration change) leaves it.
WNDPROC g_labelProc = nullptr;
int g_labelTextsSet = 0;
LRESULT CountLabelTexts(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) ++g_labelTextsSet;
  return CallWindowProcW(g_labelProc, hwnd, message, wParam, lParam);
}

TEST_F(CommandLineTest, TheSlideLabelIsNotSetAgainWhenTheWindowsValuesAreWritten) {
  CMMSDlg& dlg = Make({"Con"});
  dlg.ShowSlideLabel(u"Slide one here");
  HWND label = Control(kIdTextLabel);
  g_labelProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountLabelTexts)));
  g_labelTextsSet = 0;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSlideLonger));
  dlg.RefreshTotals();
  EXPECT_EQ(g_labelTextsSet, 0);
  EXPECT_EQ(TextOf(kIdTextLabel), u"Slide on...");
  EXPECT_EQ(TextOf(kIdSlideSeconds), u"4");
  SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_labelProc));
}

TEST_F(CommandLineTest, APlayerThatCannotBeMadeIsSaidAndTheComposerGoesOn) {
  CMediaPlayerCtrl::RefuseCreation(true);
  std::u16string said;
  vt::Answer box;
  box.kind = vt::ModalKind::MessageBox;
  box.threadId = GetCurrentThreadId();
  box.drive = [&](HWND b) {
    for (const auto& c : vt::ReadControls(b)) said += c.text;
    PostMessageW(b, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  vt::AnswerNext(box);
  CMMSDlg& dlg = Make({"Con"});
  EXPECT_FALSE(dlg.PlayerReady());
  EXPECT_NE(said.find(Text(u"UI_FAIL_CREATE_MEDIAPLAER").GetString()), std::u16string::npos);
  EXPECT_TRUE(dlg.IsWindowEnabled());
}

// A language switch re-texts every caption and menu item, and keeps the slides.
TEST_F(CommandLineTest, ALanguageSwitchReTextsCaptionsAndTheSlideMenu) {
  CMMSDlg& dlg = Make({"Con"});
  auto texts = [&] {
    std::vector<std::u16string> all;
    for (int id : {kIdReceiversCaption, kIdInsertSlide, kIdSave, kIdSend, kIdSlideSecondsCaption})
      all.push_back(TextOf(id));
    all.push_back(velmar::MenuText(dlg.ContextMenu().GetSubMenu(0)->GetSafeHmenu()));
    all.push_back(velmar::MenuText(dlg.ContextMenu().GetSubMenu(0)->GetSubMenu(2)->GetSafeHmenu()));
    WCHAR title[64] = {};
    GetWindowTextW(dlg.m_hWnd, title, 64);
    all.push_back(title);
    // The slide page's hint of its empty picture area.
    all.push_back(dlg.Preview()->m_stPictureHint.m_strText.GetString());
    return all;
  };
  const auto before = texts();
  EXPECT_EQ(before[0], Text(u"UI_MMS_RECEIVER").GetString());
  EXPECT_NE(before[5].find(Text(u"UI_FRAME_EDIT_RIGHT_MENU_PIC_EDIT").GetString()), std::u16string::npos);

  // Switched as the main program's language menu switches it: through the
  // settings writer, whose change every program of the suite reads at once.
  CResManager().SetLanguage(u"German.ini", u"de");
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, mmslink::kMsgLanguageChanged, 0, 0), 1);
  const auto after = texts();
  EXPECT_EQ(after[0], u"An:");
  EXPECT_EQ(after[2], u"Speichern");
  EXPECT_EQ(after[7], u"MMS-Editor");
  EXPECT_EQ(after[8], u"Doppelklick fügt ein Bild ein");
  EXPECT_NE(after[5].find(u"Neu"), std::u16string::npos) << velmar::Utf16ToUtf8(after[5]);
  EXPECT_NE(after[6].find(u"Bearbeiten"), std::u16string::npos) << velmar::Utf16ToUtf8(after[6]);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(before[i], after[i]) << i;

  CResManager().SetLanguage(u"English.ini", u"en");
  SendMessageW(dlg.m_hWnd, mmslink::kMsgLanguageChanged, 0, 0);
  EXPECT_EQ(texts(), before);
  EXPECT_EQ(dlg.Model().Slides().Count(), 1);
}

// ----------------------------------------------------------- the notices

using NoticeTest = ComposerWindowTest;

TEST_F(NoticeTest, SaveHandsOverTheWrittenMessageAndEndsWithoutAClosingNotice) {
  NoticeReceiver receiver;
  CMMSDlg& dlg = Make({"Con"});
  vt::TypeText(Control(kIdReceivers), u"123;;456;");
  vt::TypeText(Control(kIdSubject), u"Trip");
  velmar::test::WriteFile(Work() / "img" / "temp1.jpg", "x");
  velmar::test::WriteFile(Work() / "Text" / "nested" / "t.txt", "x");
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSave));
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); }));
  ASSERT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorSave}));
  const mmslink::MmsEditorNotice n = Record(receiver.records[0]);
  EXPECT_EQ(std::string(n.path), (Work() / "Send" / "TempMMS.mms").string());
  EXPECT_STREQ(n.subject, "Trip");
  EXPECT_STREQ(n.receivers, "123;456");
  EXPECT_EQ(n.handOver, 1u);
  EXPECT_EQ(std::vector<uint8_t>(n.reserved, n.reserved + 8), std::vector<uint8_t>(8, 0));
  // The file is the codec's multipart body of one slide.
  const std::vector<uint8_t> body = velmar::test::ReadBytes(n.path);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0], 0x84);
  EXPECT_NE(DecodeMultipartBody(body.data(), static_cast<int>(body.size())), nullptr);
  // Once the messages window answers that the draft is stored, the
  // editors' folders are emptied and kept, and the window ends.
  ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.IsWindowVisible(); }));
  EXPECT_TRUE(fs::is_empty(Work() / "img"));
  EXPECT_TRUE(fs::is_empty(Work() / "Text"));
  EXPECT_EQ(receiver.records.size(), 1u) << "no closing notice after a hand-over";
}

// A draft the messages window could not store: the composer says so and
// stays open with the message, Save and Send on again; while the answer is
// awaited nothing goes twice, and an answer with no Save handed over is
// not taken.
TEST_F(NoticeTest, ADraftThatIsNotStoredIsSaidAndTheMessageStays) {
  NoticeReceiver receiver;
  receiver.draftAnswer = mmslink::kDraftNotStored;
  CMMSDlg& dlg = Make({"Con"});
  vt::TypeText(Control(kIdReceivers), u"5550123");
  vt::TypeText(Control(kIdSubject), u"Trip");
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, mmslink::kMsgDraftFiled, mmslink::kDraftStored, 0), 0) << "no Save handed over";
  velmar::test::WriteFile(Work() / "img" / "temp1.jpg", "x");
  CollectBox();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSave));
  EXPECT_TRUE(dlg.AwaitingAnswer());
  EXPECT_FALSE(Enabled(kIdSave));
  EXPECT_FALSE(Enabled(kIdSend));
  SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty() && !dlg.AwaitingAnswer(); }));
  vt::PumpFor(50);
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorSave})) << "nothing twice";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(Utf8(Text(u"UI_MMS_DRAFT_NOT_SAVED"))), std::string::npos) << boxes_[0];
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_TRUE(Enabled(kIdSave));
  EXPECT_TRUE(Enabled(kIdSend));
  EXPECT_EQ(TextOf(kIdSubject), u"Trip");
  EXPECT_TRUE(fs::exists(Work() / "img" / "temp1.jpg")) << "the editors' files stay";
  EXPECT_EQ(SendMessageW(dlg.m_hWnd, mmslink::kMsgDraftFiled, mmslink::kDraftStored, 7), 0) << "not one handed over";

  // Refused with the messages window's own notice: open, nothing more said.
  receiver.draftAnswer = mmslink::kDraftRefused;
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSave));
  ASSERT_TRUE(vt::WaitUntil([&] { return receiver.records.size() == 2 && !dlg.AwaitingAnswer(); }));
  vt::PumpFor(50);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(dlg.IsWindowVisible());

  // Saved again and stored: it ends.
  receiver.draftAnswer = mmslink::kDraftStored;
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSave));
  ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.IsWindowVisible(); }));
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>(3, mmslink::kEditorSave)));
}

// A messages window that ends before it answers a Save: the composer does
// not wait for good; it says so, and Save and Send are the user's again.
TEST_F(NoticeTest, AMessagesWindowGoneBeforeItsAnswerGivesSaveBack) {
  auto gone = std::make_unique<NoticeReceiver>();
  gone->draftAnswer = -1;
  CMMSDlg& dlg = Make({"Con"});
  vt::TypeText(Control(kIdReceivers), u"5550123");
  vt::TypeText(Control(kIdSubject), u"Trip");
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSave));
  ASSERT_TRUE(dlg.AwaitingAnswer());
  CollectBox();
  gone.reset();
  ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.AwaitingAnswer(); }));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(Utf8(Text(u"UI_MMS_DRAFT_HOST_GONE"))), std::string::npos) << boxes_[0];
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_TRUE(Enabled(kIdSave));
  EXPECT_TRUE(Enabled(kIdSend));
  EXPECT_EQ(TextOf(kIdSubject), u"Trip");

  // A messages window open again takes the next Save.
  NoticeReceiver receiver;
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSave));
  ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.IsWindowVisible(); }));
  EXPECT_EQ(receiver.Operations(), std::vector<int32_t>{mmslink::kEditorSave});
}

// Send, like Save, ends the composer only once the messages window answers
// that it took the message: before, the composer ended as soon as its
// notice was delivered, and a message the messages window refused (or
// never took) was lost. Not taken, it says so and the message stays.
TEST_F(NoticeTest, ASendEndsTheComposerOnlyOnceTheMessageIsTaken) {
  NoticeReceiver receiver;
  receiver.draftAnswer = mmslink::kDraftNotStored;
  CMMSDlg& dlg = Make({"Con"});
  vt::TypeText(Control(kIdReceivers), u"5550123");
  vt::TypeText(Control(kIdSubject), u"Trip");
  velmar::test::WriteFile(Work() / "img" / "temp1.jpg", "x");
  CollectBox();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  EXPECT_TRUE(dlg.AwaitingAnswer());
  EXPECT_FALSE(Enabled(kIdSave));
  EXPECT_FALSE(Enabled(kIdSend));
  SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(kIdSend, BN_CLICKED), 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty() && !dlg.AwaitingAnswer(); }));
  vt::PumpFor(50);
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorSend})) << "nothing twice";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(Utf8(Text(u"UI_MMS_SEND_NOT_TAKEN"))), std::string::npos) << boxes_[0];
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_TRUE(Enabled(kIdSave));
  EXPECT_TRUE(Enabled(kIdSend));
  EXPECT_EQ(TextOf(kIdSubject), u"Trip");
  EXPECT_TRUE(fs::exists(Work() / "img" / "temp1.jpg")) << "the editors' files stay";

  // Refused with the messages window's own notice (the receivers): open,
  // nothing more said; taken: it ends.
  receiver.draftAnswer = mmslink::kDraftRefused;
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  ASSERT_TRUE(vt::WaitUntil([&] { return receiver.records.size() == 2 && !dlg.AwaitingAnswer(); }));
  vt::PumpFor(50);
  EXPECT_EQ(boxes_.size(), 1u);
  receiver.draftAnswer = mmslink::kDraftStored;
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.IsWindowVisible(); }));
  EXPECT_TRUE(fs::is_empty(Work() / "img"));
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>(3, mmslink::kEditorSend)));
}

// A Send or a Save the messages window took but never answers (a notice
// it dropped) gives Save and Send back once the notice's send returns,
// saying the message may not be taken; an answer that it was taken after
// all is said, and the composer ends. Before, a late answer was dropped
// and the user, told to send again, sent the message twice.
TEST_F(NoticeTest, AHandOverNeverAnsweredGivesTheButtonsBackAndALateAnswerIsSaid) {
  const struct {
    int button;
    const char16_t* said;
    const char16_t* late;
  } cases[] = {{kIdSave, u"UI_MMS_DRAFT_NOT_ANSWERED", u"UI_MMS_DRAFT_TAKEN_LATE"},
               {kIdSend, u"UI_MMS_SEND_NOT_ANSWERED", u"UI_MMS_SEND_TAKEN_LATE"}};
  for (const auto& c : cases) {
    NoticeReceiver receiver;
    receiver.draftAnswer = -1;
    CMMSDlg& dlg = Make({"Con"});
    vt::TypeText(Control(kIdReceivers), u"5550123");
    vt::TypeText(Control(kIdSubject), u"Trip");
    ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, c.button));
    ASSERT_TRUE(dlg.AwaitingAnswer());
    CollectBox();
    ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.AwaitingAnswer(); }));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(Utf8(Text(c.said))), std::string::npos) << boxes_[0];
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(Enabled(kIdSave));
    EXPECT_TRUE(Enabled(kIdSend));
    EXPECT_EQ(TextOf(kIdSubject), u"Trip");
    CollectBox();
    EXPECT_EQ(SendMessageW(dlg.m_hWnd, mmslink::kMsgDraftFiled, mmslink::kDraftStored, dlg.LastHandOver()), 1);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[1].find(Utf8(Text(c.late))), std::string::npos) << boxes_[1];
    EXPECT_FALSE(dlg.IsWindowVisible());
    boxes_.clear();
    dlg.DestroyWindow();
  }
}

// The answer that the message was taken after all, come while the user is
// still told it was not (the bound just passed): that box goes, the late
// answer is said, and the composer ends with no box left. Before, the stale
// box stayed under the one that said the composer closes.
TEST_F(NoticeTest, ALateAnswerClosesTheBoxThatSaidTheMessageWasNotTaken) {
  const struct {
    int button;
    const char16_t* said;
    const char16_t* late;
  } cases[] = {{kIdSave, u"UI_MMS_DRAFT_NOT_ANSWERED", u"UI_MMS_DRAFT_TAKEN_LATE"},
               {kIdSend, u"UI_MMS_SEND_NOT_ANSWERED", u"UI_MMS_SEND_TAKEN_LATE"}};
  for (const auto& c : cases) {
    NoticeReceiver receiver;
    receiver.draftAnswer = -1;
    CMMSDlg& dlg = Make({"Con"});
    vt::TypeText(Control(kIdReceivers), u"5550123");
    std::string stale;
    bool staleLeft = false;
    vt::Answer giveBack;
    giveBack.threadId = GetCurrentThreadId();
    giveBack.drive = [&](HWND box) {
      for (const auto& t : vt::ReadControls(box)) stale += velmar::Utf16ToUtf8(t.text) + "|";
      CollectBox();
      SendMessageW(dlg.m_hWnd, mmslink::kMsgDraftFiled, mmslink::kDraftStored, dlg.LastHandOver());
      staleLeft = IsWindowVisible(box) != FALSE;
      if (staleLeft) PostMessageW(box, WM_CLOSE, 0, 0);
    };
    vt::AnswerNext(giveBack);
    ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, c.button));
    ASSERT_TRUE(vt::WaitUntil([&] { return !stale.empty() && !dlg.IsWindowVisible(); }));
    EXPECT_NE(stale.find(Utf8(Text(c.said))), std::string::npos) << stale;
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(Utf8(Text(c.late))), std::string::npos) << boxes_[0];
    EXPECT_FALSE(staleLeft) << "the box that said the message was not taken stayed";
    boxes_.clear();
    dlg.DestroyWindow();
  }
}

// A messages window whose thread does not read its messages (busy, hung)
// never holds the composer: the hand-over is given up within its bound,
// Save and Send come back with the notice and the message stays, and the
// notice not taken in time is never carried out once that window reads
// again. The next Save or Send is taken.
TEST_F(NoticeTest, AMessagesWindowThatDoesNotReadNeverHoldsTheComposer) {
  const struct {
    int button;
    int32_t op;
    const char16_t* said;
  } cases[] = {{kIdSave, mmslink::kEditorSave, u"UI_MMS_DRAFT_NOT_TAKEN_IN_TIME"},
               {kIdSend, mmslink::kEditorSend, u"UI_MMS_SEND_NOT_TAKEN_IN_TIME"}};
  for (const auto& c : cases) {
    std::atomic<bool> hold{true}, made{false}, done{false};
    std::unique_ptr<NoticeReceiver> receiver;
    std::thread messages([&] {
      receiver = std::make_unique<NoticeReceiver>();
      made = true;
      while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      while (!done) vt::PumpFor(10);
      receiver.reset();
    });
    ASSERT_TRUE(vt::WaitUntil([&] { return made.load(); }));
    CMMSDlg& dlg = Make({"Con"});
    constexpr int kBoundMs = 4000;
    dlg.SetHandOverBound(kBoundMs);
    vt::TypeText(Control(kIdReceivers), u"5550123");
    vt::TypeText(Control(kIdSubject), u"Trip");
    CollectBox();
    // The click comes back long before the bound: the composer's thread
    // goes on (paints, takes input) while the hand-over waits. A click that
    // waited would take the whole bound at least; half of it is never missed
    // by one that only has a busy machine to wait for.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, c.button));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kBoundMs / 2));
    EXPECT_TRUE(dlg.AwaitingAnswer());
    EXPECT_FALSE(Enabled(kIdSave));
    ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.AwaitingAnswer(); }, 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(Utf8(Text(c.said))), std::string::npos) << boxes_[0];
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(Enabled(kIdSave));
    EXPECT_TRUE(Enabled(kIdSend));
    EXPECT_EQ(TextOf(kIdSubject), u"Trip");

    // The messages window reads again: the notice it was not given in time
    // never reaches it; the one handed over again does, and is answered.
    hold = false;
    vt::PumpFor(200);
    EXPECT_TRUE(receiver->records.empty());
    ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, c.button));
    ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.IsWindowVisible(); }));
    ASSERT_EQ(receiver->Operations(), std::vector<int32_t>{c.op});
    EXPECT_EQ(Record(receiver->records[0]).handOver, 2u);
    done = true;
    messages.join();
    boxes_.clear();
    dlg.DestroyWindow();
  }
}

TEST_F(NoticeTest, EveryOtherWayOutSaysTheComposerClosed) {
  const struct {
    const char* name;
    std::function<void(CMMSDlg&)> end;
  } ways[] = {
      {"close button", [](CMMSDlg& d) { vt::ClickButton(d.m_hWnd, kIdClose); }},
      // What the dialog's keys make of Escape.
      {"escape", [](CMMSDlg& d) { SendMessageW(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
      {"system close", [](CMMSDlg& d) { SendMessageW(d.m_hWnd, WM_CLOSE, 0, 0); vt::PumpFor(50); }},
      {"the main program's quit", [](CMMSDlg& d) { EXPECT_EQ(SendMessageW(d.m_hWnd, mmslink::kMsgEditorQuit, 0, 0), 1); }},
  };
  for (const auto& w : ways) {
    NoticeReceiver receiver;
    fs::remove(Work() / "Send" / "TempMMS.mms");
    CMMSDlg& dlg = Make({"Con"});
    w.end(dlg);
    EXPECT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); })) << w.name;
    EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorClosing})) << w.name;
    EXPECT_TRUE(fs::exists(Work() / "Send" / "TempMMS.mms")) << w.name;
    EXPECT_FALSE(dlg.IsWindowVisible()) << w.name;
    dlg.DestroyWindow();
  }
}

// A window destroyed before it ended (another program destroyed it) tells
// the messages window the composer closes, as its close does, so the
// picker opened for it goes too.
TEST_F(NoticeTest, AWindowDestroyedBeforeItEndedSaysTheComposerClosed) {
  NoticeReceiver receiver;
  CMMSDlg& dlg = Make({"Con"});
  dlg.DestroyWindow();
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); }));
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorClosing}));
}

namespace {

// The messages window's receiver on a thread of its own that reads nothing
// until it is let go.
class HeldReceiver {
 public:
  HeldReceiver() : thread_([this] {
      receiver_ = std::make_unique<NoticeReceiver>();
      made_ = true;
      while (held_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      while (!done_) vt::PumpFor(10);
      receiver_.reset();
    }) {
    EXPECT_TRUE(vt::WaitUntil([&] { return made_.load(); }));
  }
  ~HeldReceiver() {
    held_ = false;
    done_ = true;
    thread_.join();
  }
  void LetGo() { held_ = false; }
  // What it took; read once it was let go and has read.
  std::vector<int32_t> Operations() const { return receiver_->Operations(); }

 private:
  std::atomic<bool> held_{true}, made_{false}, done_{false};
  std::unique_ptr<NoticeReceiver> receiver_;
  std::thread thread_;
};

}  // namespace

// The receivers request never holds the window: to a messages window that
// does not read, the click returns at once and the user is told, once the
// request is given up, that no contacts can be chosen now. Before, the
// window took nothing for the request's 2 s, and then said nothing.
TEST_F(NoticeTest, AReceiversRequestNotTakenIsSaidAndHoldsNothing) {
  HeldReceiver messages;
  CMMSDlg& dlg = Make({"Con"});
  CollectBox();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPickReceivers));
  EXPECT_TRUE(boxes_.empty());
  ASSERT_TRUE(vt::WaitUntil([&] { return !boxes_.empty(); }, 20000));
  EXPECT_NE(boxes_[0].find(Utf8(Text(u"UI_MMS_PICK_NOT_TAKEN"))), std::string::npos) << boxes_[0];
  // The request given up never reaches the messages window later.
  messages.LetGo();
  vt::PumpFor(300);
  EXPECT_TRUE(messages.Operations().empty());
  EXPECT_TRUE(dlg.IsWindowVisible());
}

// A close while a Save or a Send is on its way neither drops the message
// nor sends it by the timing of the close: the window waits for the
// messages window's answer, then ends saying the message was taken, or
// stays with it and says why. Before, it sent its closing notice (which
// waited 2 s for a window that did not read) and ended, whatever became of
// the message, and said neither.
TEST_F(NoticeTest, ACloseWhileTheMessageIsOnItsWaySaysWhatBecomesOfIt) {
  const struct {
    int button;
    int32_t op;
    bool taken;
    const char16_t* said;
  } cases[] = {{kIdSend, mmslink::kEditorSend, true, u"UI_MMS_SEND_TAKEN_AT_CLOSE"},
               {kIdSave, mmslink::kEditorSave, true, u"UI_MMS_DRAFT_TAKEN_AT_CLOSE"},
               {kIdSend, mmslink::kEditorSend, false, u"UI_MMS_SEND_NOT_TAKEN_IN_TIME"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(Text(c.said)));
    HeldReceiver messages;
    CMMSDlg& dlg = Make({"Con"});
    // Not taken: given up soon; taken: the messages window reads well
    // within the bound.
    dlg.SetHandOverBound(c.taken ? 60000 : 500);
    vt::TypeText(Control(kIdReceivers), u"5550123");
    vt::TypeText(Control(kIdSubject), u"Trip");
    CollectBox();
    ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, c.button));
    ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdClose));
    EXPECT_TRUE(dlg.IsWindowVisible()) << "the close waits for the answer";
    EXPECT_FALSE(Enabled(kIdClose));
    if (c.taken) {
      EXPECT_TRUE(dlg.AwaitingAnswer());
      messages.LetGo();
    }
    ASSERT_TRUE(vt::WaitUntil([&] { return !boxes_.empty(); }, 20000));
    EXPECT_NE(boxes_[0].find(Utf8(Text(c.said))), std::string::npos) << boxes_[0];
    EXPECT_EQ(dlg.IsWindowVisible() != FALSE, !c.taken);
    if (!c.taken) {
      EXPECT_TRUE(Enabled(kIdClose));
      EXPECT_EQ(TextOf(kIdSubject), u"Trip");
      messages.LetGo();
    }
    vt::PumpFor(300);
    // The hand-over alone: a close that waited sends no closing notice.
    EXPECT_EQ(messages.Operations(), c.taken ? std::vector<int32_t>{c.op} : std::vector<int32_t>{});
    boxes_.clear();
    dlg.DestroyWindow();
  }
}

TEST_F(NoticeTest, TheReceiversRequestGoesToTheWindowFoundFirstWithEmptyReceivers) {
  NoticeReceiver receiver;
  CMMSDlg& dlg = Make({"Con"});
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPickReceivers));
  // Taken, and its send returned: a click before that sends nothing more,
  // which on a busy machine may be long after the messages window took it.
  ASSERT_TRUE(vt::WaitUntil([&] { return receiver.records.size() == 1 && !dlg.ReceiversRequestOnItsWay(); }));
  // Another window takes the title: the one found first still hears.
  receiver.SetWindowText(u"renamed");
  NoticeReceiver newcomer;
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdPickReceivers));
  ASSERT_TRUE(vt::WaitUntil([&] { return receiver.records.size() == 2; }));
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorPick, mmslink::kEditorPick}));
  EXPECT_TRUE(newcomer.records.empty());
  EXPECT_STREQ(Record(receiver.records[0]).receivers, "");
  EXPECT_FALSE(GetWindowLongW(dlg.m_hWnd, GWL_STYLE) & WS_DISABLED);
}

// ------------------------------------------------------------ refusals

using RefusalTest = ComposerWindowTest;

TEST_F(RefusalTest, WithoutAMessagesWindowTheMessageAndTheComposerStay) {
  CMMSDlg& dlg = Make({"Con"});
  vt::TypeText(Control(kIdReceivers), u"5550001");
  vt::TypeText(Control(kIdSubject), u"Kept");
  CollectBox();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(Utf8(Text(u"UI_MMS_NO_MESSAGES_WINDOW"))), std::string::npos) << boxes_[0];
  EXPECT_TRUE(GetWindowLongW(dlg.m_hWnd, GWL_STYLE) & WS_VISIBLE) << "still open";
  EXPECT_EQ(TextOf(kIdSubject), u"Kept");
  // Once the messages window is there, the same Send goes.
  NoticeReceiver receiver;
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); }));
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorSend}));
}

TEST_F(RefusalTest, APictureGoneBeforeSendStopsTheNoticeAndIsNamed) {
  NoticeReceiver receiver;
  CMMSDlg& dlg = Make({"Con"});
  vt::TypeText(Control(kIdReceivers), u"5550001");
  const std::string picture = WriteBmp((Work() / "Image" / "gone.bmp").string(), 8, 8, RGB(1, 2, 3));
  ASSERT_EQ(dlg.Model().Slides().SetMedia(0, MEDIA_IMAGE, velmar::Utf8ToUtf16(picture)), 0);
  fs::remove(picture);
  CollectBox();
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  EXPECT_TRUE(receiver.records.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(picture), std::string::npos) << boxes_[0];
  EXPECT_TRUE(GetWindowLongW(dlg.m_hWnd, GWL_STYLE) & WS_VISIBLE);
  // Measuring stays silent about it.
  dlg.RefreshTotals();
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(RefusalTest, ValuesThatDoNotReadStopTheNoticeBeforeItGoes) {
  NoticeReceiver receiver;
  CMMSDlg& dlg = Make({"Con"});
  vt::TypeText(Control(kIdReceivers), u"5550001");
  ::SetWindowTextW(Control(kIdTotal), u"abc");
  vt::Answer platform;
  platform.kind = vt::ModalKind::MessageBox;
  platform.threadId = GetCurrentThreadId();
  platform.result = IDOK;
  vt::AnswerNext(platform);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  EXPECT_TRUE(receiver.records.empty());
  EXPECT_TRUE(GetWindowLongW(dlg.m_hWnd, GWL_STYLE) & WS_VISIBLE);
  ::SetWindowTextW(Control(kIdTotal), u"1");
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); }));
  vt::PumpFor(50);
  EXPECT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorSend})) << "once, not twice";
}

// Receivers typed past what a hand-over carries (60 characters, a ";"
// after each): Send and Save say how many fit and hand nothing over, and
// the composer stays with the message. Before, the list was cut to the
// receivers that fit and the message went to the first four alone.
TEST_F(RefusalTest, ReceiversPastWhatAnMmsCarriesAreToldAndNothingIsHandedOver) {
  // Fourteen characters each: four fill the 60 with their ";".
  auto numbers = [](int count) {
    std::string list;
    for (int i = 1; i <= count; ++i) list += (i > 1 ? ";" : "") + std::string(i < 10 ? "+491526000000" : "+49152600000") + std::to_string(i);
    return list;
  };
  const struct {
    const char* name;
    std::string typed;
    int fitting, given;  // fitting == given: handed over whole
  } cases[] = {{"under the limit", numbers(3), 3, 3},
               {"exactly at the limit", numbers(4), 4, 4},
               {"one receiver past it", numbers(5), 4, 5},
               {"eleven long ones", numbers(11), 4, 11}};
  for (const auto& c : cases) {
    for (const int button : {kIdSend, kIdSave}) {
      SCOPED_TRACE(std::string(c.name) + (button == kIdSend ? ", Send" : ", Save"));
      NoticeReceiver receiver;
      boxes_.clear();
      CMMSDlg& dlg = Make({"Con"});
      vt::TypeText(Control(kIdReceivers), velmar::Utf8ToUtf16(c.typed));
      vt::TypeText(Control(kIdSubject), u"Trip");
      ASSERT_EQ(TextOf(kIdReceivers), velmar::Utf8ToUtf16(c.typed));
      if (c.fitting == c.given) {
        ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, button));
        ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.IsWindowVisible(); }));
        ASSERT_EQ(receiver.records.size(), 1u);
        EXPECT_EQ(std::string(Record(receiver.records[0]).receivers), c.typed) << "every receiver, whole";
        EXPECT_TRUE(boxes_.empty());
      } else {
        CollectBox();
        ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, button));
        vt::PumpFor(50);
        EXPECT_TRUE(receiver.records.empty()) << "nothing handed over";
        ASSERT_EQ(boxes_.size(), 1u);
        const CString said =
            toolkit::FormatCounts(Text(u"UI_MMS_RECEIVERS_TOO_LONG"), {c.fitting, c.given, kNoticeReceiversCap});
        EXPECT_NE(boxes_[0].find(Utf8(said)), std::string::npos) << boxes_[0];
        EXPECT_TRUE(dlg.IsWindowVisible()) << "still open";
        EXPECT_FALSE(dlg.AwaitingAnswer());
        EXPECT_TRUE(Enabled(kIdSend));
        EXPECT_TRUE(Enabled(kIdSave));
        EXPECT_EQ(TextOf(kIdReceivers), velmar::Utf8ToUtf16(c.typed)) << "the receivers as they were";
        EXPECT_EQ(TextOf(kIdSubject), u"Trip");
        EXPECT_EQ(dlg.Model().Slides().Count(), 1);
      }
      dlg.DestroyWindow();
    }
  }
}

TEST(DeepProgramFolder, APathTooLongForTheRecordIsRefused) {
  velmar::test::TempDir base("deep");
  fs::path deep = base.path();
  while (deep.string().size() < 240) deep /= std::string(40, 'd');
  velmar::test::ScopedEnv program("VELMAR_PROGRAM_DIR", deep.string());
  ReadyProgramFolder(deep);
  vt::ClearAnswers();
  NoticeReceiver receiver;
  std::string said;
  vt::Answer box;
  box.threadId = GetCurrentThreadId();
  box.drive = [&](HWND b) {
    for (const auto& c : vt::ReadControls(b)) said += velmar::Utf16ToUtf8(c.text);
    PostMessageW(b, WM_CLOSE, 0, 0);
  };
  vt::AnswerNext(box);
  CMMSDlg dlg({"Con"});
  ASSERT_TRUE(dlg.Create(kTemplateMain));
  dlg.ShowWindow(SW_SHOW);
  vt::TypeText(vt::FindControl(dlg.m_hWnd, kIdReceivers), u"5550001");
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSend));
  EXPECT_TRUE(receiver.records.empty());
  EXPECT_NE(said.find("TempMMS.mms"), std::string::npos) << said;
  EXPECT_TRUE(GetWindowLongW(dlg.m_hWnd, GWL_STYLE) & WS_VISIBLE);
  dlg.DestroyWindow();
}

// --------------------------------------------------------- the message

// Writes the text as the composer's text files are: UTF-16, no mark.
std::string TextFile(const fs::path& path, const std::u16string& text) {
  velmar::test::WriteFile(path, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
  return path.string();
}

bool HaveProgram(const char* name) {
  std::string output;
  return velmar::test::RunProgram({name, "--version"}, output) == 0;
}

using MessageTest = ComposerWindowTest;

TEST_F(MessageTest, ATwoSlideMessageDecodesInOrderAndAnOutsideDecoderReadsIt) {
  CMMSDlg& dlg = Make({"Con"});
  composer::SlideModel& slides = dlg.Model().Slides();
  slides.Append();
  const std::u16string picture = velmar::Utf8ToUtf16(WriteBmp((Work() / "Image" / "red.BMP").string(), 4, 4, RGB(200, 0, 0)));
  slides.SetMedia(0, MEDIA_IMAGE, picture);
  slides.SetMedia(0, MEDIA_TEXT, velmar::Utf8ToUtf16(TextFile(Work() / "TXT" / "txt_0.txt", u"Hello")));
  velmar::test::WriteFile(Work() / "Audio" / "tune.wav", "RIFF....WAVE");
  slides.SetMedia(0, MEDIA_AUDIO, velmar::Utf8ToUtf16((Work() / "Audio" / "tune.wav").string()));
  slides.SetMedia(1, MEDIA_TEXT, velmar::Utf8ToUtf16(TextFile(Work() / "TXT" / "txt_1.txt", u"Bye")));
  slides.SetLoadedTime(1, 3000);
  dir_.Write("notes.TXT", "attached");
  dlg.Model().Attach(velmar::Utf8ToUtf16(dir_.File("notes.TXT")));

  const std::u16string file = velmar::Utf8ToUtf16((Work() / "Send" / "TempMMS.mms").string());
  ASSERT_TRUE(dlg.Model().WriteMmsFile(file).ok);
  const std::vector<uint8_t> body = velmar::test::ReadBytes(velmar::Utf16ToUtf8(file));
  MmsPartListPtr parts = DecodeMultipartBody(body.data(), static_cast<int>(body.size()));
  ASSERT_NE(parts, nullptr);
  ASSERT_TRUE(parts->smil.has_value());
  std::vector<std::string> order;
  for (const MmsPart& part : parts->parts) order.push_back(part.contentType + " " + part.name);
  EXPECT_EQ(order, (std::vector<std::string>{"text/plain text0.txt", "image/bmp Image0.bmp", "audio/wav Audio0.wav",
                                             "text/plain text1.txt", "text/plain Attach0.TXT"}));
  const std::string smil(reinterpret_cast<const char*>(parts->smil->data), static_cast<size_t>(parts->smil->dataLength));
  EXPECT_NE(smil.find("3000ms"), std::string::npos) << smil;

  if (!HaveProgram("tshark") || !HaveProgram("text2pcap"))
    GTEST_SKIP() << "tshark and text2pcap (Debian package tshark) are not installed";
  // Behind a minimal m-send-req header, in an HTTP POST, in a capture file.
  std::vector<uint8_t> pdu = {0x8C, 0x80, 0x98, 0x54, 0x00, 0x8D, 0x90};
  pdu.insert(pdu.end(), body.begin(), body.end());
  const std::string http = "POST /mms HTTP/1.1\r\nHost: mmsc.example\r\nContent-Type: application/vnd.wap.mms-message\r\n"
                           "Content-Length: " + std::to_string(pdu.size()) + "\r\n\r\n";
  std::vector<uint8_t> packet(http.begin(), http.end());
  packet.insert(packet.end(), pdu.begin(), pdu.end());
  std::ofstream dump(dir_.File("post.txt"));
  char hex[16];
  for (size_t i = 0; i < packet.size(); ++i) {
    if (i % 16 == 0) dump << (i ? "\n" : "") << (std::snprintf(hex, sizeof hex, "%06zx", i), hex);
    dump << (std::snprintf(hex, sizeof hex, " %02x", packet[i]), hex);
  }
  dump << "\n";
  dump.close();
  std::string output;
  ASSERT_EQ(velmar::test::RunProgram({"text2pcap", "-q", "-T", "40000,80", dir_.File("post.txt"), dir_.File("post.pcap")},
                                     output), 0) << output;
  const int rc = velmar::test::RunProgram({"tshark", "-n", "-r", dir_.File("post.pcap"), "-V"}, output);
  if (rc != 0 && output.find("ermission") != std::string::npos) GTEST_SKIP() << output;
  ASSERT_EQ(rc, 0) << output;
  EXPECT_EQ(output.find("alformed"), std::string::npos) << output;
  for (const char* e : {"Type: m-send-req", "Content-Type: application/smil", "Hello", "Content-Type: image/bmp",
                        "Content-Type: audio/wav", "Bye", "Attach0.TXT"})
    EXPECT_NE(output.find(e), std::string::npos) << e << "\n" << output;
}

}  // namespace
