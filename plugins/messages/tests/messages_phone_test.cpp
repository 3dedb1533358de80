// The messages window over the device facade, as the main program runs it:
// the simulated Android phone linked through the real adb client, started
// through the facade in this process, and the window binding the same
// facade by name and ordinal. The fixture's messages reach its tree and list.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/testsupport/TestSupport.h"
#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/ctl_testing.h"
#include "mms/codec/MmsCodec.h"
#include "platform/controls/clipboard.h"
#include "platform/controls/paint.h"
#include "platform/core/launch.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/messages/MessagesContactPicker.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "plugins/messages/tests/PhoneWindow.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "ui/toolkit/ComposerLink.h"

using namespace messages;
using namespace messages::test;

TEST(MessagesWithThePhone, TheFixturesMessagesReachTheWindowThroughTheFacade) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);

  {
    CMessagesPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    // The main program's order: link state, load state, activation.
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(dlg.GetLoadState(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(w) != FALSE; }, 30));
    EXPECT_EQ(dlg.m_bPhoneLoaded.load(), 1);
    EXPECT_EQ(dlg.StoreCopy(MEC_LOCATION_PHONE).size(), 5u);
    EXPECT_EQ(dlg.StoreCopy(MEC_LOCATION_SIM).size(), 1u);

    // The phone's boxes, as the load mirrored them, under its node.
    CMyTreeCtrl& tree = dlg.Tree();
    std::vector<std::string> boxes;
    for (HTREEITEM i = tree.GetChildItem(dlg.RootItem(kStorePhone)); i; i = tree.GetNextSiblingItem(i))
      boxes.push_back(Utf8(tree.GetItemText(i)).substr(0, 7));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Inbox (", "Outbox "}));

    // The phone's store in the list, as a click on its node shows it.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStorePhone)));
    std::vector<std::string> contents = ListColumn(dlg.List(), 1);
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"Are you back in town?", "Dinner at eight? Bring the photos from the trip.",
                                                  "Holiday pictures", "Yes, see you there.", "Your parcel is on its way."}));
    ASSERT_TRUE(velmar::testing::ClickListItem(dlg.List().GetSafeHwnd(), 0));
    const std::string png = (velmar::test::BuildTestDir() / "messages-phone.png").string();
    EXPECT_TRUE(velmar::RenderWindowToPng(w, png));

    // Each SMS in its own box: the received one in the inbox, the sent one in
    // the outbox, where the MMS header keeps the box its list entry gave.
    HTREEITEM inbox = tree.GetChildItem(dlg.RootItem(kStorePhone));
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), inbox));
    contents = ListColumn(dlg.List(), 1);
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"Are you back in town?", "Dinner at eight? Bring the photos from the trip.",
                                                  "Holiday pictures", "Your parcel is on its way."}));
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), tree.GetNextSiblingItem(inbox)));
    EXPECT_EQ(ListColumn(dlg.List(), 1), (std::vector<std::string>{"Yes, see you there."}));

    // The SIM card's one message.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStoreSim)));
    EXPECT_EQ(ListColumn(dlg.List(), 1), (std::vector<std::string>{"Your balance is 12.50."}));

    // The link goes: the phone node is left without boxes and a load is due.
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    EXPECT_EQ(dlg.NeedsLoad(), 1);
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

namespace {

// A stored MMS as the composer writes it: two slides (a text, then a
// picture) and a file.
std::string TwoSlidesAndAFile() {
  MmsCodec codec;
  codec.InitPageModel();
  codec.InsertPage();
  codec.PageModel().pages[0].duration = 2000;
  MmsTextItem text;
  text.text = u"Hello";
  text.length = 5;
  codec.AddPageText(&text);
  codec.PageModel().currentPage = 1;
  codec.PageModel().pages[1].duration = 4000;
  MmsMediaItem picture;
  picture.data = {'B', 'M', 1, 2, 3};
  picture.size = 5;
  picture.contentType = "image/bmp";
  codec.AddPageImage(&picture);
  MmsAttachmentItem file;
  file.name = "notes.txt";
  file.data = {'n', 'o', 't', 'e'};
  file.size = 4;
  file.contentType = "text/plain";
  codec.AddAttachment(&file);
  MmsPartListPtr parts = codec.BuildPartList();
  const std::vector<BYTE> body = EncodeMultipartBody(parts.get());
  return std::string(body.begin(), body.end());
}

// The composer the messages window started, once it is up.
HWND ComposerWindow() {
  HWND composer = nullptr;
  PumpUntil([&] { return (composer = FindWindowW(mmslink::kComposerWindowClass, nullptr)) && IsWindowVisible(composer); },
            60);
  return composer;
}


}  // namespace

// New → MMS starts the real composer, whose Save files a draft in the
// shown store; a second composer's Receivers opens the contact picker in
// the messages window, takes the chosen number, and its Send reaches the
// phone.
TEST(MessagesWithThePhone, TheComposerSavesADraftAndSendsAnMmsToThePhone) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"USIM_SECTION", u"USIM_MESSAGE_SELECT", 1);
  std::filesystem::copy_file(velmar::test::BuildBinDir() / mmslink::kComposerProgram,
                             link.Folder().path() / mmslink::kComposerProgram);
  std::vector<pid_t> started;
  struct Reaper {
    std::vector<pid_t>& pids;
    ~Reaper() {
      for (pid_t p : pids) velmar::launch::StopChild(p);
    }
  } reaper{started};
  {
    CMessagesPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(dlg.GetLoadState(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_bPhoneLoaded.load() == 1; }, 60));
    const int store = dlg.m_nCurrentStore;
    auto drafts = [&] {
      size_t n = 0;
      for (const MessageRef& m : dlg.StoreCopy(store)) n += m->fields.eType == MEC_MSG_MMS && m->Status() == MEC_MSG_DRAFT;
      return n;
    };
    const size_t draftsBefore = drafts();

    SendMessageW(w, WM_COMMAND, kCmdNewMms, 0);
    started.push_back(dlg.m_nComposerPid);
    HWND composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    EXPECT_TRUE(PumpUntil([&] { return drafts() == draftsBefore + 1; }, 60));
    ASSERT_TRUE(PumpUntil([] { return FindWindowW(mmslink::kComposerWindowClass, nullptr) == nullptr; }, 60));

    // The draft edited: it holds two slides and a file now; the composer
    // loads them, and its Save puts them back into the same draft.
    MessageRef draft;
    for (const MessageRef& m : dlg.StoreCopy(store))
      if (m->fields.eType == MEC_MSG_MMS && m->Status() == MEC_MSG_DRAFT) draft = m;
    ASSERT_NE(draft, nullptr);
    velmar::test::WriteFile(velmar::Utf16ToUtf8(draft->data), TwoSlidesAndAFile());
    dlg.m_pSelected = draft;
    SendMessageW(w, WM_COMMAND, kCmdEdit, 0);
    started.push_back(dlg.m_nComposerPid);
    composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([] { return FindWindowW(mmslink::kComposerWindowClass, nullptr) == nullptr; }, 60));
    EXPECT_EQ(drafts(), draftsBefore + 1) << "saved into the same draft";
    MessageRef saved;
    for (const MessageRef& m : dlg.StoreCopy(store))
      if (m->fields.eType == MEC_MSG_MMS && m->Status() == MEC_MSG_DRAFT) saved = m;
    ASSERT_NE(saved, nullptr);
    const std::string body = velmar::test::ReadFile(velmar::Utf16ToUtf8(saved->data));
    MmsCodec reader;
    ASSERT_TRUE(reader.fnPAR_ParseMmsContent(reinterpret_cast<const BYTE*>(body.data()), static_cast<int>(body.size())));
    std::vector<int> durations;
    for (const SmilSlide& slide : reader.View().slides) durations.push_back(slide.duration);
    EXPECT_EQ(durations, (std::vector<int>{2000, 4000}));
    EXPECT_EQ(reader.View().attachments.size(), 1u);

    // The send's summary is answered as it comes.
    for (int i = 0; i < 3; ++i) {
      velmar::testing::Answer notice;
      notice.threadId = GetCurrentThreadId();
      notice.match = u"Velmar";
      notice.drive = [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); };
      velmar::testing::AnswerNext(notice);
    }
    SendMessageW(w, WM_COMMAND, kCmdNewMms, 0);
    started.push_back(dlg.m_nComposerPid);
    composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    // Receivers: the picker opens in the messages window; its OK hands the
    // first row's number to the composer.
    std::u16string chosen;
    velmar::testing::Answer pick;
    pick.threadId = GetCurrentThreadId();
    pick.match = u"Chosen Contact";
    pick.drive = [&](HWND p) {
      auto* picker = dynamic_cast<CMessagesPaneSearchPBDlg*>(CWnd::FromHandlePermanent(p));
      // The test host's facade lists no contacts to the picker: the chosen
      // list gets its row as the add button would make it; OK takes it.
      ASSERT_NE(picker, nullptr);
      chosen = u"5550123";
      picker->m_lstChosen.InsertItem(0, u"Ann");
      picker->m_lstChosen.SetItemText(0, 1, chosen.c_str());
      velmar::testing::ClickButton(p, 9059);
    };
    velmar::testing::AnswerNext(pick);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1013, BN_CLICKED), 0);
    // The picker is modal in the window's notice handler: once it has an
    // answer, its OK has handed the numbers over.
    ASSERT_TRUE(PumpUntil([&] { return !chosen.empty(); }, 60));
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1158, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !link.Phone().Messages().Sent().empty(); }, 60));
    const phonesim::SentMessage sent = link.Phone().Messages().Sent().back();
    EXPECT_EQ(sent.dataKind, 3);  // the MMS file's bytes
    EXPECT_NE(sent.address.find(velmar::Utf16ToUtf8(chosen)), std::string::npos) << sent.address;
    // The composer's multipart body from its parts on: one part, the
    // presentation of the empty first slide.
    ASSERT_FALSE(sent.data.empty());
    EXPECT_EQ(static_cast<uint8_t>(sent.data[0]), 1);
    EXPECT_NE(sent.data.find("application/smil"), std::string::npos);
    PumpUntil([] { return velmar::testing::PendingAnswers() == 0; }, 10);
    velmar::testing::ClearAnswers();
    dlg.Cleanup();
  }
  MEC_Shutdown();
}
