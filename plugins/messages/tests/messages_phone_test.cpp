// The messages window over the device facade, as the main program runs it:
// the simulated Android phone linked through the real adb client, started
// through the facade in this process, and the window binding the same
// facade by name and ordinal. The fixture's messages reach its tree and list.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>

#include "tools/testsupport/TestSupport.h"
#include "device/services/facade/DeviceFacade.h"
#include "device/types/ContactEntry.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "ui/toolkit/ComposerLink.h"
#include "platform/core/launch.h"
#include "platform/controls/clipboard.h"
#include "mms/codec/MmsCodec.h"
#include "mms/codec/WspEncoding.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/messages/KeptHandOvers.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "plugins/messages/tests/PhoneWindow.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/phonesim/PhoneSim.h"
#include "device/protocol/Commands.h"
#include "device/protocol/RecordWire.h"

using namespace messages;
using namespace messages::test;

TEST(MessagesWithThePhone, TheFixturesMessagesReachTheWindowThroughTheFacade) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  // The phone's and the SIM's contacts in the PC store ("Lin;Wei" for
  // +8613800138000, a contact of the MMS's sender added to the phone,
  // "Mobile Service" for 10086 on the SIM), and the PC's own contact of
  // +8613800138000, named otherwise.
  link.Phone().Records().Add(
      {recwire::kContacts, recwire::kMemoryPhone, 0, phonesim::ContactCard("Parker;Pat", {"+441632960000"})});
  ASSERT_EQ(MEC_LoadContacts(MEC_LOCATION_PHONE, nullptr), MEC_ERROR_SUCCESS);
  ASSERT_EQ(MEC_LoadContacts(MEC_LOCATION_SIM, nullptr), MEC_ERROR_SUCCESS);
  PbkEntryHolder contact(MEC_LOCATION_PC);
  ASSERT_TRUE(contact.Append(PBK_KIND_N, 0, "Lin ☕;Wei"));
  ASSERT_TRUE(contact.Append(PBK_KIND_TEL, PBK_TYPE_CELL, "+8613800138000"));
  ASSERT_EQ(MEC_NewContact(&contact.entry), MEC_ERROR_SUCCESS);

  {
    CMessagesPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    // The main program's order: link state, load state, activation.
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(dlg.GetLoadState(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(w) != FALSE; }, 30));
    EXPECT_EQ(dlg.PhoneLoaded(), 1);
    EXPECT_EQ(dlg.Model().StoreCopy(MEC_LOCATION_PHONE).size(), 5u);
    EXPECT_EQ(dlg.Model().StoreCopy(MEC_LOCATION_SIM).size(), 1u);

    // The phone's boxes, as the load mirrored them, under its node.
    CMyTreeCtrl& tree = dlg.Tree();
    std::vector<std::string> boxes;
    for (HTREEITEM i = tree.GetChildItem(dlg.RootItem(kStorePhone)); i; i = tree.GetNextSiblingItem(i))
      boxes.push_back(Utf8(tree.GetItemText(i)).substr(0, 7));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Inbox (", "Outbox ", "Drafts ", "Sent (0"}));

    // The phone's store in the list, as a click on its node shows it.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStorePhone)));
    std::vector<std::string> contents = ListColumn(dlg.List(), 1);
    std::sort(contents.begin(), contents.end());
    // Senders named after the PC's contact where the PC holds the number
    // (the same line in either form), else after the phone's copy.
    std::vector<std::string> senders = ListColumn(dlg.List(), 0);
    std::sort(senders.begin(), senders.end());
    EXPECT_EQ(senders, (std::vector<std::string>{"<Pat Parker>+441632960000", "<Wei Lin ☕>+8613800138000",
                                                 "<Wei Lin ☕>+8613800138000", "<Wei Lin ☕>13800138000", "ab'c--"}));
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

    // The SIM card's one message, its sender named after the SIM's copy.
    ASSERT_TRUE(velmar::testing::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStoreSim)));
    EXPECT_EQ(ListColumn(dlg.List(), 1), (std::vector<std::string>{"Your balance is 12.50."}));
    EXPECT_EQ(ListColumn(dlg.List(), 0), (std::vector<std::string>{"<Mobile Service>10086"}));

    // The link goes: the phone node is left without boxes and a load is due.
    EXPECT_EQ(MEC_Disconnect(), MEC_ERROR_SUCCESS);
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    EXPECT_EQ(dlg.NeedsLoad(), 1);
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

namespace {

namespace vt = velmar::testing;

void Pick(const std::string& path) {
  vt::Answer a;
  a.kind = vt::ModalKind::FilePicker;
  a.text = velmar::Utf8ToUtf16(path);
  vt::AnswerNext(a);
}

// The next notice box is answered with `button`; `shown` gets its texts.
void Notice(std::string* shown, int button = IDOK) {
  vt::Answer a;
  a.threadId = GetCurrentThreadId();
  a.drive = [shown, button](HWND box) {
    if (shown) *shown = ControlTexts(box);
    PostMessageW(box, WM_COMMAND, button, 0);
  };
  vt::AnswerNext(a);
}

std::string Bytes(const std::u16string& path) {
  std::ifstream in(velmar::Utf16ToUtf8(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a message is, whatever index its store gave it.
std::string Print(const StoredMessage& m) {
  const _MEC_DATE_TIME& t = m.fields.time;
  std::ostringstream s;
  s << m.fields.eType << '|' << m.fields.eStatus << '|' << m.fields.uBoxID << '|' << Utf8(m.from.c_str()) << '|'
    << Utf8(m.to.c_str()) << '|' << t.uYear << '-' << t.uMonth << '-' << t.uDay << ' ' << t.uHour << ':' << t.uMinute
    << ':' << t.uSecond << '|' << Utf8(m.title.c_str()) << '|' << (m.fields.eType == MEC_MSG_MMS ? "" : Utf8(m.data.c_str()));
  return s.str();
}

std::vector<std::string> Prints(const std::vector<StoredMessage>& messages) {
  std::vector<std::string> prints;
  for (const StoredMessage& m : messages) prints.push_back(Print(m));
  std::sort(prints.begin(), prints.end());
  return prints;
}

}  // namespace

// The phone's messages backed up and restored through the facade come back
// as they were on the phone, read from it again: their times, and the MMS
// content byte for byte (seven bytes whose header has no Content-Type). PC
// messages keep their own times through a restore; a damaged file leaves
// the PC store as it was, row for row.
TEST(MessagesWithThePhone, RestoresGiveBackTheMessagesTimesAndMmsContentsAsTheyWere) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  {
    CMessagesPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg.PhoneLoaded() == 1; }, 30));
    MessagesDevice& device = Device();
    auto phoneMms = [&] {
      for (StoredMessage m : device.ReadMessages(MEC_LOCATION_PHONE)) {
        if (m.fields.eType != MEC_MSG_MMS) continue;
        EXPECT_EQ(device.FetchMmsContent(m), MEC_ERROR_SUCCESS);
        return Bytes(m.data);
      }
      return std::string("no MMS");
    };
    const std::vector<std::string> phoneBefore = Prints(device.ReadMessages(MEC_LOCATION_PHONE));
    ASSERT_EQ(phoneBefore.size(), 5u);
    const std::string mmsBefore = phoneMms();
    ASSERT_EQ(mmsBefore, velmar::test::ReadFile(velmar::test::SourceDir() / "tools/phonesim/fixtures/holiday.mms"));

    const std::string folder = link.Folder().path().string();
    Pick(folder + "/phone.xml");
    Notice(nullptr);
    SendMessageW(w, WM_COMMAND, kCmdBackupPhone, 0);
    // The restore starts from the phone's inbox and ends on the phone's node,
    // whose messages the list then shows.
    CMyTreeCtrl& tree = dlg.Tree();
    ASSERT_TRUE(vt::ClickTreeItem(tree.GetSafeHwnd(), tree.GetChildItem(dlg.RootItem(kStorePhone))));
    Pick(folder + "/phone.xml");
    Notice(nullptr, IDOK);
    std::string restored;
    Notice(&restored);
    SendMessageW(w, WM_COMMAND, kCmdRestorePhone, 0);
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_NE(restored.find("5 messages were restored."), std::string::npos) << restored;
    EXPECT_EQ(tree.GetSelectedItem(), dlg.RootItem(kStorePhone));
    EXPECT_EQ(dlg.List().GetItemCount(), 5);
    // Read from the phone again, not from what the restore mirrored.
    ASSERT_EQ(device.LoadMessages(MEC_LOCATION_PHONE, nullptr), MEC_ERROR_SUCCESS);
    EXPECT_EQ(Prints(device.ReadMessages(MEC_LOCATION_PHONE)), phoneBefore);
    EXPECT_EQ(phoneMms(), mmsBefore);

    // A draft keeps the time it was saved at, to the second, on the phone.
    auto draft = std::make_shared<StoredMessage>();
    draft->fields.eLocation = MEC_LOCATION_PHONE;
    draft->fields.eType = MEC_MSG_SMS;
    draft->fields.eStatus = MEC_MSG_DRAFT;
    draft->fields.uBoxID = 16;
    draft->fields.time = {2012, 3, 5, 3, 9, 47, 0, 0, 0};
    draft->to = u"+8613800138000";
    draft->data = u"Are you back in town?";
    draft->hasData = true;
    ASSERT_EQ(WriteBackupXml(folder + "/draft.xml", {draft}), BackupWrite::Written);
    Pick(folder + "/draft.xml");
    Notice(nullptr, IDOK);
    Notice(&restored);
    SendMessageW(w, WM_COMMAND, kCmdRestorePhone, 0);
    EXPECT_NE(restored.find("1 message was restored."), std::string::npos) << restored;
    ASSERT_EQ(device.LoadMessages(MEC_LOCATION_PHONE, nullptr), MEC_ERROR_SUCCESS);
    EXPECT_EQ(Prints(device.ReadMessages(MEC_LOCATION_PHONE)),
              std::vector<std::string>{"1|5|16||+8613800138000|2012-3-5 3:9:47||Are you back in town?"});

    // PC messages of 2012: stored, backed up and restored, still of 2012.
    for (const char16_t* text : {u"old news", u"older news"}) {
      StoredMessage m;
      m.fields.eLocation = MEC_LOCATION_PC;
      m.fields.eType = MEC_MSG_SMS;
      m.fields.eStatus = MEC_MSG_RECEIVED_READ;
      m.fields.uBoxID = 57281;
      m.fields.time = {2012, 3, 4, 5, 6, 7, 0, 0, 0};
      m.from = u"+441632960000";
      m.data = text;
      m.hasData = true;
      ASSERT_EQ(device.SaveMessage(m), MEC_ERROR_SUCCESS);
    }
    const std::vector<std::string> pcBefore = Prints(device.ReadMessages(MEC_LOCATION_PC));
    ASSERT_EQ(pcBefore.size(), 2u);
    EXPECT_NE(pcBefore[0].find("|2012-3-4 5:6:7|"), std::string::npos) << pcBefore[0];
    dlg.Model().ReadStore(MEC_LOCATION_PC);
    Pick(folder + "/pc.xml");
    Notice(nullptr);
    SendMessageW(w, WM_COMMAND, kCmdBackupPc, 0);
    Pick(folder + "/pc.xml");
    Notice(nullptr, IDOK);
    Notice(nullptr);
    SendMessageW(w, WM_COMMAND, kCmdRestorePc, 0);
    EXPECT_EQ(Prints(device.ReadMessages(MEC_LOCATION_PC)), pcBefore);

    std::string damaged = Bytes(velmar::Utf8ToUtf16(folder + "/pc.xml"));
    const size_t year = damaged.rfind("<uYear>2012</uYear>");
    ASSERT_NE(year, std::string::npos);
    damaged.replace(year, 19, "<uYear>2O12</uYear>");
    std::ofstream(folder + "/damaged.xml", std::ios::binary) << damaged;
    std::vector<std::string> rows;
    for (const StoredMessage& m : device.ReadMessages(MEC_LOCATION_PC))
      rows.push_back(std::to_string(m.fields.uIndex) + "#" + Print(m));
    std::string shown;
    Pick(folder + "/damaged.xml");
    Notice(&shown);
    SendMessageW(w, WM_COMMAND, kCmdRestorePc, 0);
    EXPECT_NE(shown.find("Message 2 of the file: uYear \"2O12\" is no number."), std::string::npos) << shown;
    std::vector<std::string> after;
    for (const StoredMessage& m : device.ReadMessages(MEC_LOCATION_PC))
      after.push_back(std::to_string(m.fields.uIndex) + "#" + Print(m));
    EXPECT_EQ(after, rows);
    EXPECT_EQ(vt::PendingAnswers(), 0u);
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
  // A BMP of one pixel, a picture the composer's decoder shows: the file's
  // header, the picture's, one row of one pixel.
  MmsMediaItem picture;
  picture.data = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                  40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  200, 120, 30, 0};
  picture.size = static_cast<int>(picture.data.size());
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

// The real composer in the link's program folder; each one started is
// stopped when the test ends.
struct RealComposer {
  explicit RealComposer(phonelink::AndroidPhoneLink& link) {
    std::filesystem::copy_file(velmar::test::BuildBinDir() / mmslink::kComposerProgram,
                               link.Folder().path() / mmslink::kComposerProgram);
  }
  ~RealComposer() {
    for (pid_t p : started) velmar::launch::StopChild(p);
  }
  std::vector<pid_t> started;
};

// The window up on the phone, made as the main program makes it, its phone
// store loaded and shown; the list row of the phone's MMS "Holiday
// pictures" (-1: none).
int ShowPhoneMms(CMessagesPaneDlg& dlg) {
  if (!dlg.CreateHidden()) return -1;
  HWND w = dlg.GetSafeHwnd();
  SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
  SendMessageW(w, kMsgActivate, 1, 0);
  if (!PumpUntil([&] { return dlg.PhoneLoaded() == 1; }, 30)) return -1;
  if (!vt::ClickTreeItem(dlg.Tree().GetSafeHwnd(), dlg.RootItem(kStorePhone))) return -1;
  const std::vector<std::string> rows = ListColumn(dlg.List(), 1);
  const auto mms = std::find(rows.begin(), rows.end(), "Holiday pictures");
  return mms == rows.end() ? -1 : static_cast<int>(mms - rows.begin());
}

// The MMS drafts of a store as the window lists them.
size_t MmsDrafts(CMessagesPaneDlg& dlg, int store) {
  size_t n = 0;
  for (const MessageRef& m : dlg.Model().StoreCopy(store)) n += m->fields.eType == MEC_MSG_MMS && m->Status() == MEC_MSG_DRAFT;
  return n;
}


// The composer has ended and the window has carried out what it took: the
// store's or the phone's answer comes on the window's hand-over job.
bool ComposerDone(CMessagesPaneDlg& dlg, int seconds = 60) {
  if (!PumpUntil([] { return FindWindowW(mmslink::kComposerWindowClass, nullptr) == nullptr; }, seconds)) return false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return PumpUntil([&dlg] { return !dlg.HandOverBusy(); }, seconds);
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
  RealComposer composers(link);
  std::vector<pid_t>& started = composers.started;
  {
    CMessagesPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(dlg.GetLoadState(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg.PhoneLoaded() == 1; }, 60));
    const int store = dlg.Model().CurrentStore();
    auto drafts = [&] { return MmsDrafts(dlg, store); };
    const size_t draftsBefore = drafts();

    SendMessageW(w, WM_COMMAND, kCmdNewMms, 0);
    started.push_back(dlg.Composed().ComposerPid());
    HWND composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    EXPECT_TRUE(PumpUntil([&] { return drafts() == draftsBefore + 1; }, 60));
    ASSERT_TRUE(ComposerDone(dlg));

    // The draft edited: it holds two slides and a file now; the composer
    // loads them, and its Save puts them back into the same draft.
    MessageRef draft;
    for (const MessageRef& m : dlg.Model().StoreCopy(store))
      if (m->fields.eType == MEC_MSG_MMS && m->Status() == MEC_MSG_DRAFT) draft = m;
    ASSERT_NE(draft, nullptr);
    velmar::test::WriteFile(velmar::Utf16ToUtf8(draft->data), TwoSlidesAndAFile());
    dlg.Model().Select(draft);
    SendMessageW(w, WM_COMMAND, kCmdEdit, 0);
    started.push_back(dlg.Composed().ComposerPid());
    composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    ASSERT_TRUE(ComposerDone(dlg));
    EXPECT_EQ(drafts(), draftsBefore + 1) << "saved into the same draft";
    MessageRef saved;
    for (const MessageRef& m : dlg.Model().StoreCopy(store))
      if (m->fields.eType == MEC_MSG_MMS && m->Status() == MEC_MSG_DRAFT) saved = m;
    ASSERT_NE(saved, nullptr);
    // The copy is the whole message: its header fields, then its body.
    const std::string file = velmar::test::ReadFile(velmar::Utf16ToUtf8(saved->data));
    MmsPduRecordPtr whole = DecodeMmsPdu(static_cast<int>(file.size()), reinterpret_cast<const BYTE*>(file.data()));
    ASSERT_TRUE(whole && !whole->body.empty());
    MmsCodec reader;
    ASSERT_TRUE(reader.fnPAR_ParseMmsContent(whole->body.data(), whole->bodyLength));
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
    started.push_back(dlg.Composed().ComposerPid());
    composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    const std::u16string chosen = u"5550123";
    ASSERT_TRUE(PickReceiver(composer, chosen));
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

// The composer ends as soon as the messages window holds its message,
// before the SIM choice and the send: a SIM choice left open, or a phone
// that keeps its answer to the message's pieces as long as it likes, never
// holds it nor makes it say the message was not taken. The message is sent
// once, and the messages window tells the outcome. Before, the composer
// waited for the SIM choice and the whole send: one longer than its
// 180 s bound was said as maybe not sent, and went twice when sent again.
TEST(MessagesWithThePhone, TheComposerEndsOnceTheMessageIsTakenWhateverTheSimChoiceAndTheSendTake) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 1);
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"USIM_SECTION", u"USIM_MESSAGE_SELECT", 0);
  RealComposer composers(link);
  {
    CMessagesPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return dlg.PhoneLoaded() == 1; }, 60));
    auto composerOpen = [] { return FindWindowW(mmslink::kComposerWindowClass, nullptr) != nullptr; };
    for (const bool askSim : {true, false}) {
      SCOPED_TRACE(askSim ? "the SIM choice left open" : "the phone slow to answer");
      TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"USIM_SECTION", u"USIM_USE_SELECT", askSim ? 0 : 1);
      SendMessageW(w, WM_COMMAND, kCmdNewMms, 0);
      composers.started.push_back(dlg.Composed().ComposerPid());
      HWND composer = ComposerWindow();
      ASSERT_NE(composer, nullptr);
      ASSERT_TRUE(PickReceiver(composer, u"5550123"));
      const size_t sentBefore = link.Phone().Messages().Sent().size();
      const size_t writesBefore = link.Phone().CommandsReceived(BK_CMD_MSG_WRITE);
      // The phone keeps its answer to the message's first piece until the
      // composer has ended (at most 20 s): the send cannot end before.
      link.Phone().Hold(BK_CMD_MSG_WRITE);
      std::atomic<bool> endedWhileHeld{false};
      std::thread phone([&] {
        if (link.Phone().WaitForCommands(BK_CMD_MSG_WRITE, writesBefore + 1, 30000)) {
          for (int i = 0; i < 200 && composerOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          endedWhileHeld = !composerOpen();
        }
        link.Phone().Hold(BK_CMD_MSG_WRITE, false);
        link.Phone().ReleaseHeld();
      });
      bool endedBeforeTheChoice = false;
      if (askSim) {
        velmar::testing::Answer sim;
        sim.threadId = GetCurrentThreadId();
        sim.drive = [&](HWND d) {
          endedBeforeTheChoice = PumpUntil([&] { return !composerOpen(); }, 20);
          velmar::testing::ClickButton(d, 9097, velmar::testing::Wait::No);
        };
        velmar::testing::AnswerNext(sim);
      }
      std::u16string summary;
      velmar::testing::Answer told;
      told.threadId = GetCurrentThreadId();
      told.match = u"Velmar";
      told.drive = [&](HWND box) {
        for (const auto& c : velmar::testing::ReadControls(box)) summary += c.text;
        PostMessageW(box, WM_CLOSE, 0, 0);
      };
      velmar::testing::AnswerNext(told);
      PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1158, BN_CLICKED), 0);
      const bool told_ = PumpUntil([&] { return !summary.empty(); }, 60);
      phone.join();
      ASSERT_TRUE(told_);
      if (askSim) EXPECT_TRUE(endedBeforeTheChoice) << "the composer ended while the SIM choice was open";
      EXPECT_TRUE(endedWhileHeld) << "the composer ended while the phone kept its answer";
      EXPECT_NE(summary.find(u"Done: 1. Not done: 0."), std::u16string::npos) << velmar::Utf16ToUtf8(summary);
      velmar::testing::PumpFor(300);
      EXPECT_EQ(link.Phone().Messages().Sent().size(), sentBefore + 1) << "sent once";
      EXPECT_FALSE(composerOpen());
      velmar::testing::ClearAnswers();
    }
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

// A double-click on the phone's MMS opens the real preview library with the
// message's two slides, under its subject cut to 15 characters.
TEST(MessagesWithThePhone, ADoubleClickOnThePhonesMmsOpensThePreviewWithItsSlides) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "SlideGlass.so", link.Folder().path() / "SlideGlass.so");
  {
    CMessagesPaneDlg dlg;
    const int mms = ShowPhoneMms(dlg);
    ASSERT_GE(mms, 0);

    // The preview's subject (2011) and slide indicator (2012), before and
    // after its next button (2009); then its close button (2007).
    std::vector<std::string> seen;
    vt::Answer preview;
    preview.threadId = GetCurrentThreadId();
    preview.drive = [&seen](HWND d) {
      auto text = [d](int id) {
        WCHAR t[64] = {};
        GetWindowTextW(GetDlgItem(d, id), t, 64);
        return velmar::Utf16ToUtf8(t);
      };
      seen = {text(2011), text(2012)};
      vt::ClickButton(d, 2009);
      seen.push_back(text(2012));
      PostMessageW(d, WM_COMMAND, MAKEWPARAM(2007, BN_CLICKED), 0);
    };
    vt::AnswerNext(preview);
    ASSERT_TRUE(vt::DoubleClickListItem(dlg.List().GetSafeHwnd(), mms));
    EXPECT_EQ(seen, (std::vector<std::string>{"Holiday picture...", "1/2", "2/2"}));
  }
  MEC_Shutdown();
}

// Forward of the phone's MMS opens the real composer on its fetched file
// (the fetch shows the folder again, and no message is selected by then);
// the composer's Save keeps it as a new draft on the phone, beside the
// received message, addressed to no one yet (not to its sender), and the
// composer ends once it is stored.
TEST(MessagesWithThePhone, AForwardedPhoneMmsSavedAsADraftIsStored) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  RealComposer composers(link);
  {
    CMessagesPaneDlg dlg;
    const int mms = ShowPhoneMms(dlg);
    ASSERT_GE(mms, 0);
    HWND w = dlg.GetSafeHwnd();
    ASSERT_TRUE(vt::ClickListItem(dlg.List().GetSafeHwnd(), mms));
    ASSERT_NE(dlg.Model().Selected(), nullptr);
    const size_t phoneBefore = link.Phone().Messages().Messages(msgwire::kMemoryPhone).size();
    auto drafts = [&] { return MmsDrafts(dlg, MEC_LOCATION_PHONE); };
    const size_t draftsBefore = drafts();

    SendMessageW(w, WM_COMMAND, kCmdForward, 0);
    composers.started.push_back(dlg.Composed().ComposerPid());
    HWND composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    EXPECT_TRUE(PumpUntil([&] { return drafts() == draftsBefore + 1; }, 60));
    const std::vector<phonesim::SimMessage> stored = link.Phone().Messages().Messages(msgwire::kMemoryPhone);
    ASSERT_EQ(stored.size(), phoneBefore + 1);
    const phonesim::SimMessage& draft = stored.back();
    EXPECT_EQ(draft.status + 1, static_cast<uint32_t>(MEC_MSG_DRAFT));
    EXPECT_EQ(draft.subject, "Holiday pictures");
    EXPECT_EQ(draft.address, "");
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const phonesim::SimMessage& m) { return m.subject == "Holiday pictures"; }),
              2);
    ASSERT_TRUE(ComposerDone(dlg));
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

namespace {

// The pages and attachments of an MMS file as the codec reads it: a whole
// message, a composed body or the body a phone keeps of one.
std::vector<std::string> MmsParts(const std::string& bytes) {
  MmsPduRecordPtr record = DecodeMmsPdu(static_cast<int>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  if (!record || record->body.empty()) return {};
  MmsCodec reader;
  if (!reader.fnPAR_ParseMmsContent(record->body.data(), record->bodyLength)) return {};
  std::vector<std::string> parts;
  for (const SmilSlide& slide : reader.View().slides)
    parts.push_back("slide " + std::to_string(slide.images.size()) + " pictures " + std::to_string(slide.texts.size()) +
                    " texts " + std::to_string(slide.audios.size()) + " sounds");
  for (const pAttachment& a : reader.View().attachments) parts.push_back("attachment " + std::to_string(a.size));
  return parts;
}

// The phone's MMS draft of this subject, and how many there are.
std::vector<phonesim::SimMessage> PhoneDrafts(phonelink::AndroidPhoneLink& link, const std::string& subject) {
  std::vector<phonesim::SimMessage> drafts;
  for (const phonesim::SimMessage& m : link.Phone().Messages().Messages(msgwire::kMemoryPhone))
    if (m.kind == 0 && m.status + 1 == static_cast<uint32_t>(MEC_MSG_DRAFT) && m.subject == subject) drafts.push_back(m);
  return drafts;
}

}  // namespace

// A draft the suite saved to the phone opens whole when it comes back from
// the phone: the phone keeps the message's body as the suite wrote it (its
// header fields and Content-Type left out), and after a restart, when no
// copy of the PC's own is at hand, the composer opened those bytes as a
// whole message, could not read them, and showed an empty message with
// Save and Send off. Now its slides, texts, sound, attachment, receiver and
// subject come back, and its Save stores it over itself with all of them.
TEST(MessagesWithThePhone, ADraftSavedToThePhoneOpensWholeAfterARestart) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  RealComposer composers(link);
  const std::vector<std::string> holiday = MmsParts(velmar::test::ReadFile(velmar::test::SourceDir() / "tools" / "phonesim" / "fixtures" / "holiday.mms"));
  ASSERT_FALSE(holiday.empty());
  const std::u16string receiver = u"5550123";
  std::string firstCopy;
  {
    // Forward of the phone's MMS, a receiver picked, saved as a draft.
    CMessagesPaneDlg dlg;
    const int mms = ShowPhoneMms(dlg);
    ASSERT_GE(mms, 0);
    ASSERT_TRUE(vt::ClickListItem(dlg.List().GetSafeHwnd(), mms));
    SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, kCmdForward, 0);
    composers.started.push_back(dlg.Composed().ComposerPid());
    HWND composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(PickReceiver(composer, receiver));
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    ASSERT_TRUE(ComposerDone(dlg));
    const std::vector<phonesim::SimMessage> drafts = PhoneDrafts(link, "Holiday pictures");
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_NE(drafts[0].address.find(velmar::Utf16ToUtf8(receiver)), std::string::npos) << drafts[0].address;
    // The phone holds the body from its count of parts on, as the suite
    // writes a message to a phone.
    ASSERT_FALSE(drafts[0].data.empty());
    EXPECT_LT(static_cast<uint8_t>(drafts[0].data[0]), 0x80);
    EXPECT_EQ(MmsParts(drafts[0].data), holiday);
    for (const MessageRef& m : dlg.Model().StoreCopy(MEC_LOCATION_PHONE))
      if (m->fields.eType == MEC_MSG_MMS && m->Status() == MEC_MSG_DRAFT) firstCopy = velmar::Utf16ToUtf8(m->data);
    dlg.Cleanup();
  }
  MEC_Shutdown();

  // The suite again, the phone left as it was: the draft comes from the
  // phone's store, its content read from the phone.
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  {
    CMessagesPaneDlg dlg;
    ASSERT_GE(ShowPhoneMms(dlg), 0);
    MessageRef draft;
    for (const MessageRef& m : dlg.Model().StoreCopy(MEC_LOCATION_PHONE))
      if (m->fields.eType == MEC_MSG_MMS && m->Status() == MEC_MSG_DRAFT) draft = m;
    ASSERT_NE(draft, nullptr);
    dlg.Model().Select(draft);
    SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, kCmdEdit, 0);
    composers.started.push_back(dlg.Composed().ComposerPid());
    ASSERT_NE(dlg.Composed().EditOf(dlg.Composed().ComposerPid()), nullptr);
    const std::string fetched = velmar::Utf16ToUtf8(dlg.Composed().EditOf(dlg.Composed().ComposerPid())->data);
    EXPECT_NE(fetched, firstCopy) << "read from the phone";
    EXPECT_EQ(MmsParts(velmar::test::ReadFile(fetched)), holiday);
    HWND composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    // Saved again: a composer that could not read the message keeps Save
    // off and never ends.
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    ASSERT_TRUE(ComposerDone(dlg));
    const std::vector<phonesim::SimMessage> drafts = PhoneDrafts(link, "Holiday pictures");
    ASSERT_EQ(drafts.size(), 1u) << "stored over itself";
    EXPECT_NE(drafts[0].address.find(velmar::Utf16ToUtf8(receiver)), std::string::npos) << drafts[0].address;
    EXPECT_EQ(MmsParts(drafts[0].data), holiday);
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

namespace {

// The MMS drafts of a store as the window lists them.
std::vector<MessageRef> MmsDraftsOf(CMessagesPaneDlg& dlg, int store) {
  std::vector<MessageRef> drafts;
  for (const MessageRef& m : dlg.Model().StoreCopy(store))
    if (m->fields.eType == MEC_MSG_MMS && m->Status() == MEC_MSG_DRAFT) drafts.push_back(m);
  return drafts;
}

bool ComposerGone() { return FindWindowW(mmslink::kComposerWindowClass, nullptr) == nullptr; }

// New → MMS and the composer's Save with the folder of `store` shown: the
// draft it files there, once the composer has ended (null when none comes).
MessageRef SaveNewDraft(CMessagesPaneDlg& dlg, RealComposer& composers, int store) {
  const size_t drafts = MmsDraftsOf(dlg, store).size();
  SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, kCmdNewMms, 0);
  composers.started.push_back(dlg.Composed().ComposerPid());
  HWND composer = ComposerWindow();
  if (!composer) return nullptr;
  PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
  if (!PumpUntil([&] { return MmsDraftsOf(dlg, store).size() == drafts + 1 && ComposerGone(); }, 60)) return nullptr;
  return MmsDraftsOf(dlg, store).back();
}

size_t FilesIn(const std::filesystem::path& folder) {
  std::error_code ec;
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator(); ++it) ++n;
  return n;
}

// The tree's root of a store.
HTREEITEM RootOf(CMessagesPaneDlg& dlg, int store) {
  return dlg.RootItem(store == MEC_LOCATION_PC ? kStorePc : kStorePhone);
}

// The next notice box of this thread, answered with OK; its texts go to
// `shown`.
void Collect(std::u16string& shown) {
  vt::Answer told;
  told.threadId = GetCurrentThreadId();
  told.match = u"Velmar";
  told.drive = [&shown](HWND box) {
    for (const auto& c : vt::ReadControls(box)) shown += c.text + u"|";
    PostMessageW(box, WM_CLOSE, 0, 0);
  };
  vt::AnswerNext(told);
}

}  // namespace

// An edited draft saved while the list shows another message, on the PC
// and on the phone: the draft is replaced (in its store and in the list)
// and the message selected meanwhile stays. Before, the selected message
// was taken out of the list and the edited draft's old entry stayed, whose
// Delete then deleted the edit and whose Edit saved the old text over it.
TEST(MessagesWithThePhone, AnEditedDraftIsReplacedWhateverTheListShows) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  RealComposer composers(link);
  {
    CMessagesPaneDlg dlg;
    ASSERT_GE(ShowPhoneMms(dlg), 0);
    HWND w = dlg.GetSafeHwnd();
    for (const int store : {MEC_LOCATION_PC, MEC_LOCATION_PHONE}) {
      SCOPED_TRACE(store == MEC_LOCATION_PC ? "the PC" : "the phone");
      ASSERT_TRUE(vt::ClickTreeItem(dlg.Tree().GetSafeHwnd(), RootOf(dlg, store)));
      std::set<uint32_t> before;
      for (const MessageRef& m : MmsDraftsOf(dlg, store)) before.insert(m->fields.uIndex);
      // Two drafts of the composer's.
      for (size_t i = 1; i <= 2; ++i) {
        SendMessageW(w, WM_COMMAND, kCmdNewMms, 0);
        composers.started.push_back(dlg.Composed().ComposerPid());
        HWND composer = ComposerWindow();
        ASSERT_NE(composer, nullptr);
        PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return MmsDraftsOf(dlg, store).size() == before.size() + i && ComposerGone(); }, 60));
      }
      std::vector<MessageRef> ours;
      for (const MessageRef& m : MmsDraftsOf(dlg, store))
        if (!before.count(m->fields.uIndex)) ours.push_back(m);
      ASSERT_EQ(ours.size(), 2u);
      const MessageRef edited = ours[0], selected = ours[1];

      dlg.Model().Select(edited);
      SendMessageW(w, WM_COMMAND, kCmdEdit, 0);
      composers.started.push_back(dlg.Composed().ComposerPid());
      HWND composer = ComposerWindow();
      ASSERT_NE(composer, nullptr);
      // The user selects the other draft meanwhile, then saves the edit.
      dlg.Model().Select(selected);
      PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
      ASSERT_TRUE(ComposerDone(dlg));
      vt::PumpFor(300);

      const std::vector<MessageRef> after = MmsDraftsOf(dlg, store);
      EXPECT_EQ(after.size(), before.size() + 2);
      size_t kept = 0, replaced = 0, stale = 0;
      for (const MessageRef& m : after) {
        kept += m->fields.uIndex == selected->fields.uIndex && m->data == selected->data;
        stale += m->data == edited->data;
        replaced += !before.count(m->fields.uIndex) && m->data != selected->data && m->data != edited->data;
      }
      EXPECT_EQ(kept, 1u) << "the selected draft stays listed";
      EXPECT_EQ(stale, 0u) << "the edited draft's old entry goes";
      EXPECT_EQ(replaced, 1u) << "the edit takes its place";
      // The store holds the same: two drafts of ours, not three.
      size_t stored = 0;
      for (const StoredMessage& m : Device().ReadMessages(static_cast<_MEC_LOCATION>(store)))
        stored += m.fields.eType == MEC_MSG_MMS && m.Status() == MEC_MSG_DRAFT && !before.count(m.fields.uIndex);
      EXPECT_EQ(stored, 2u);
    }
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

// A send the phone refuses, from the phone's store and from the PC's: the
// message is kept in the PC's outbox, listed there, told, and still there
// after a Refresh and after a restart. Before, one from the phone's store
// was listed in the phone's outbox as the device layer mirrored it there
// although the phone held nothing: a Refresh took it away for good.
TEST(MessagesWithThePhone, ASendThePhoneRefusesIsKeptInThePcsOutboxAndTold) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  RealComposer composers(link);
  const std::u16string receivers[] = {u"5550141", u"5550142"};
  auto unsentOnPc = [](const std::vector<StoredMessage>& pc, const std::u16string& to) {
    size_t n = 0;
    for (const StoredMessage& m : pc)
      n += m.fields.eType == MEC_MSG_MMS && m.Status() == MEC_MSG_UNSENT && m.fields.uBoxID == kFixedPcBoxes.outbox &&
           m.to == to;
    return n;
  };
  {
    CMessagesPaneDlg dlg;
    ASSERT_GE(ShowPhoneMms(dlg), 0);
    HWND w = dlg.GetSafeHwnd();
    const int stores[] = {MEC_LOCATION_PHONE, MEC_LOCATION_PC};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(stores[i] == MEC_LOCATION_PC ? "from the PC" : "from the phone");
      // The composer before has ended (its message taken): a window of it
      // still closing would be found for the new one's, on a slow machine.
      ASSERT_TRUE(ComposerDone(dlg));
      ASSERT_TRUE(vt::ClickTreeItem(dlg.Tree().GetSafeHwnd(), RootOf(dlg, stores[i])));
      SendMessageW(w, WM_COMMAND, kCmdNewMms, 0);
      composers.started.push_back(dlg.Composed().ComposerPid());
      HWND composer = ComposerWindow();
      ASSERT_NE(composer, nullptr);
      ASSERT_TRUE(PasteReceivers(composer, receivers[i]));
      link.Phone().RefuseNext(BK_CMD_MSG_WRITE, 1);
      std::u16string told;
      Collect(told);
      PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1158, BN_CLICKED), 0);
      ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 60));
      EXPECT_NE(told.find(u"Done: 0. Not done: 1."), std::u16string::npos) << velmar::Utf16ToUtf8(told);
      EXPECT_NE(told.find(dlg.GetString(u"SMS_UNSENT_KEPT_ON_PC").GetString()), std::u16string::npos)
          << velmar::Utf16ToUtf8(told);
      EXPECT_TRUE(link.Phone().Messages().Sent().empty());
      EXPECT_EQ(unsentOnPc(Device().ReadMessages(MEC_LOCATION_PC), receivers[i]), 1u);
      std::vector<StoredMessage> listed;
      for (const MessageRef& m : dlg.Model().StoreCopy(MEC_LOCATION_PC)) listed.push_back(*m);
      EXPECT_EQ(unsentOnPc(listed, receivers[i]), 1u) << "listed where it is kept";
      for (const MessageRef& m : dlg.Model().StoreCopy(MEC_LOCATION_PHONE))
        EXPECT_NE(m->to, receivers[i]) << "nothing of it listed on the phone";

      // A Refresh reads the phone again: the message stays where it is.
      SendMessageW(w, WM_COMMAND, kIdRefresh, 0);
      listed.clear();
      for (const MessageRef& m : dlg.Model().StoreCopy(MEC_LOCATION_PC)) listed.push_back(*m);
      EXPECT_EQ(unsentOnPc(listed, receivers[i]), 1u) << "after a Refresh";
      vt::ClearAnswers();
    }
    dlg.Cleanup();
  }
  MEC_Shutdown();

  // The suite again: both are in the PC's outbox.
  _MEC_DEVICE_INFO phone = link.DeviceInfo();
  ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
  {
    CMessagesPaneDlg dlg;
    ASSERT_GE(ShowPhoneMms(dlg), 0);
    ASSERT_TRUE(vt::ClickTreeItem(dlg.Tree().GetSafeHwnd(), RootOf(dlg, MEC_LOCATION_PC)));
    std::vector<StoredMessage> listed;
    for (const MessageRef& m : dlg.Model().StoreCopy(MEC_LOCATION_PC)) listed.push_back(*m);
    for (const std::u16string& to : receivers) EXPECT_EQ(unsentOnPc(listed, to), 1u) << "after a restart";
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

// The main program killed once its messages window has taken a Send: while
// the phone keeps its answer to the message's first piece, and while the
// SIM choice is open. The composer has ended by then; the next start files
// the message as a draft where it was meant to go (the phone's drafts, the
// PC's), with its subject and receivers, and says so: as one not stored
// where that is known (the phone holds nothing of it), as one that may be
// (a send from the PC leaves nothing to tell). Before, nothing of the
// message was left but an unnamed copy of its body, and nothing was said.
// A phone Save and a phone Send the phone took whole, killed while the
// phone keeps its answer to their last piece: the next start finds the
// message in the phone's drafts or sent messages and files nothing, so
// there is one message each (no PC draft of a message sent). Before, each
// was filed again as a draft, said to have "not been stored yet". The same
// where the next start does not load the phone's lists (the shipped
// settings): the phone's store is read for the records meant for it.
// Before, each was filed again as a PC draft, said to be maybe held.
TEST(MessagesWithThePhone, ASendTakenByAMainProgramKilledThenIsFiledAtTheNextStart) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  const std::filesystem::path folder = link.Folder().path();
  AddSkin(folder);
  std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so", folder / "DeviceFacade.so");
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
  TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  RealComposer composers(link);
  std::filesystem::remove_all(HandOverFolder());
  const struct {
    const char* name;
    const char* what;  // the host's command
    int store;
    bool askSim;
    int button;       // Send or Save
    bool phoneTook;   // the phone took the whole message; its answer to the last piece is kept
    const char16_t* said;
    bool loadAtStart = true;  // the next start loads the phone's lists
  } cases[] = {{"killed during the send", "forward", MEC_LOCATION_PHONE, false, 1158, false, u"SMS_MMS_HANDOVER_FILED_ME"},
               {"killed at the SIM choice", "forward-pc", MEC_LOCATION_PC, true, 1158, false, u"SMS_MMS_HANDOVER_MAYBE_PC"},
               {"a phone Send answered late", "forward", MEC_LOCATION_PHONE, false, 1158, true, u"SMS_MMS_HANDOVER_HELD"},
               {"a phone Save answered late", "forward", MEC_LOCATION_PHONE, false, 1157, true, u"SMS_MMS_HANDOVER_HELD"},
               {"a phone Send answered late, the lists not loaded at the next start", "forward", MEC_LOCATION_PHONE,
                false, 1158, true, u"SMS_MMS_HANDOVER_HELD", false},
               {"a phone Save answered late, the lists not loaded at the next start", "forward", MEC_LOCATION_PHONE,
                false, 1157, true, u"SMS_MMS_HANDOVER_HELD", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path log = folder / "MessagesHost.log";
    std::filesystem::remove(log);
    const pid_t host = velmar::launch::Start(
        {(velmar::test::BuildTestDir() / "messages_window_host").string(), link.Serial(), c.what});
    ASSERT_GT(host, 0);
    struct Kill {
      pid_t pid;
      ~Kill() {
        kill(pid, SIGKILL);
        velmar::launch::WaitForChild(pid, 30000);
      }
    } killed{host};
    ASSERT_TRUE(PumpUntil([&] { return !LogLines(log).empty(); }, 90)) << "the host's composer";
    // Once the main program is up (its link start writes the SIM states).
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"USIM_SECTION", u"HAVE_DOUBLE_CARD", c.askSim ? 1 : 0);
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"USIM_SECTION", u"USIM_USE_SELECT", 0);
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"USIM_SECTION", u"USIM_MESSAGE_SELECT", 0);
    HWND composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    // A receiver of each case's own, so each message is told apart.
    const std::u16string receiver = u"555012" + velmar::Utf8ToUtf16(std::to_string(&c - cases + 3));
    ASSERT_TRUE(PasteReceivers(composer, receiver));
    const size_t writes = link.Phone().CommandsReceived(BK_CMD_MSG_WRITE);
    const size_t sentBefore = link.Phone().Messages().Sent().size();
    const size_t phoneDraftsBefore = PhoneDrafts(link, "Holiday pictures").size();
    if (c.phoneTook) link.Phone().HoldOnCommand(BK_CMD_MSG_WRITE, 1);
    else if (!c.askSim) link.Phone().Hold(BK_CMD_MSG_WRITE);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    if (c.askSim) {
      ASSERT_TRUE(PumpUntil([&] { return LogLines(log).size() == 2; }, 60)) << "the SIM choice";
      ASSERT_EQ(LogLines(log).back(), "sim");
    } else if (c.phoneTook) {
      // Piece by piece: each answer is let go once the next is held, up to
      // the last piece, whose answer the phone keeps.
      for (size_t n = writes + 1;; ++n) {
        ASSERT_TRUE(link.Phone().WaitForCommands(BK_CMD_MSG_WRITE, n, 60000)) << "piece " << n - writes;
        const std::optional<phoneproto::Frame> piece = link.Phone().LastCommand(BK_CMD_MSG_WRITE);
        ASSERT_TRUE(piece && piece->payload.size() > 18);
        if (piece->payload[18] == 0) break;
        link.Phone().HoldOnCommand(BK_CMD_MSG_WRITE, 1);
        link.Phone().ReleaseHeld();
      }
      ASSERT_TRUE(PumpUntil([&] {
        return c.button == 1158 ? link.Phone().Messages().Sent().size() == sentBefore + 1
                                : PhoneDrafts(link, "Holiday pictures").size() == phoneDraftsBefore + 1;
      }, 30)) << "the phone holds the message";
    } else {
      ASSERT_TRUE(link.Phone().WaitForCommands(BK_CMD_MSG_WRITE, writes + 1, 60000)) << "the send";
    }
    EXPECT_TRUE(PumpUntil(ComposerGone, 30)) << "the composer ended once its message was taken";
    kill(host, SIGKILL);
    EXPECT_GE(velmar::launch::WaitForChild(host, 30000), 0);
    link.Phone().Hold(BK_CMD_MSG_WRITE, false);
    link.Phone().HoldOnCommand(BK_CMD_MSG_WRITE, 0);
    link.Phone().ReleaseHeld();

    // The next start.
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", c.loadAtStart ? 1 : 0);
    _MEC_DEVICE_INFO phone = link.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    {
      CMessagesPaneDlg dlg;
      std::u16string told;
      Collect(told);
      if (c.loadAtStart) {
        ASSERT_GE(ShowPhoneMms(dlg), 0);
      } else {
        ASSERT_TRUE(dlg.CreateHidden());
        SendMessageW(dlg.GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
        SendMessageW(dlg.GetSafeHwnd(), kMsgActivate, 1, 0);
      }
      ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 60)) << "said";
      CString said = dlg.GetString(c.said);
      said.Replace(u"\"%s\"", u"\"Holiday pictures\"");
      said.Replace(u"%s", CString(receiver.c_str()));
      EXPECT_NE(told.find(said.GetString()), std::u16string::npos) << velmar::Utf16ToUtf8(told);
      auto draftsOf = [&](int store) {
        size_t n = 0;
        for (const MessageRef& m : MmsDraftsOf(dlg, store)) n += m->title == u"Holiday pictures" && m->to == receiver;
        return n;
      };
      const bool sentByThePhone = c.phoneTook && c.button == 1158;
      EXPECT_EQ(draftsOf(c.store), sentByThePhone ? 0u : 1u);
      if (c.store == MEC_LOCATION_PHONE) {
        EXPECT_EQ(draftsOf(MEC_LOCATION_PC), 0u) << "no PC draft of it";
        EXPECT_EQ(PhoneDrafts(link, "Holiday pictures").size(), phoneDraftsBefore + (sentByThePhone ? 0 : 1))
            << "on the phone";
        EXPECT_EQ(link.Phone().Messages().Sent().size(), sentBefore + (sentByThePhone ? 1 : 0)) << "sent once";
      }
      EXPECT_EQ(FilesIn(HandOverFolder()), 0u) << "filed: nothing kept any more";
      dlg.Cleanup();
    }
    MEC_Shutdown();
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
    vt::ClearAnswers();
  }
}

// A composer left open across a restart of the main program is the new
// one's: its Save is stored, and the Send of a composer no messages window
// started goes to the phone. Before, every Save and Send of such a composer
// was refused ("could not be saved as a draft"), and New MMS only brought
// it to the front, so its message could not be kept.
TEST(MessagesWithThePhone, AComposerOpenAcrossARestartSavesAndSendsThroughTheNewWindow) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  RealComposer composers(link);
  {
    CMessagesPaneDlg before;
    ASSERT_GE(ShowPhoneMms(before), 0);
    SendMessageW(before.GetSafeHwnd(), WM_COMMAND, kCmdNewMms, 0);
    composers.started.push_back(before.Composed().ComposerPid());
    ASSERT_NE(ComposerWindow(), nullptr);
    before.Cleanup();
  }
  {
    CMessagesPaneDlg dlg;
    ASSERT_GE(ShowPhoneMms(dlg), 0);
    HWND composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    const size_t drafts = MmsDraftsOf(dlg, MEC_LOCATION_PHONE).size();
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    EXPECT_TRUE(PumpUntil([&] { return MmsDraftsOf(dlg, MEC_LOCATION_PHONE).size() == drafts + 1; }, 60));
    ASSERT_TRUE(ComposerDone(dlg));

    const pid_t started = velmar::launch::Start(
        {(link.Folder().path() / mmslink::kComposerProgram).string(), "Con"});
    composers.started.push_back(started);
    composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(PasteReceivers(composer, u"5550123"));
    std::u16string told;
    Collect(told);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1158, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 60));
    EXPECT_NE(told.find(u"Done: 1. Not done: 0."), std::u16string::npos) << velmar::Utf16ToUtf8(told);
    ASSERT_EQ(link.Phone().Messages().Sent().size(), 1u);
    EXPECT_NE(link.Phone().Messages().Sent()[0].address.find("5550123"), std::string::npos);
    EXPECT_TRUE(ComposerDone(dlg));
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

// A phone MMS of 1000 parts (each an attachment: no presentation) opened by
// Forward: the composer says at once that it keeps the first 40 of them,
// and its Save is stored on the phone. Before, it opened with all of them
// listed, said nothing, and refused Save and Send, naming an attachment
// file that read well.
TEST(MessagesWithThePhone, AThousandPartMessageForwardedIsToldAtOpenAndItsSaveIsStored) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  std::string body;
  {
    std::vector<BYTE> parts;
    velmar::wsp::WriteUintvar(parts, 1000);
    for (int i = 0; i < 1000; ++i) {
      const std::string data = "part " + std::to_string(i);
      parts.insert(parts.end(), {0x01, static_cast<BYTE>(data.size()), 0x83});  // text/plain
      parts.insert(parts.end(), data.begin(), data.end());
    }
    body.assign(parts.begin(), parts.end());
  }
  phonesim::SimMessage many;
  many.memory = msgwire::kMemoryPhone;
  many.box = 15;
  many.index = 90;
  many.status = 0;
  many.kind = 0;
  many.address = "+441632960000";
  many.subject = "A thousand parts";
  many.data = body;
  link.Phone().Messages().Add(many);
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  RealComposer composers(link);
  {
    CMessagesPaneDlg dlg;
    ASSERT_GE(ShowPhoneMms(dlg), 0);
    const std::vector<std::string> rows = ListColumn(dlg.List(), 1);
    const auto row = std::find(rows.begin(), rows.end(), "A thousand parts");
    ASSERT_NE(row, rows.end());
    ASSERT_TRUE(vt::ClickListItem(dlg.List().GetSafeHwnd(), static_cast<int>(row - rows.begin())));
    SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, kCmdForward, 0);
    const pid_t pid = dlg.Composed().ComposerPid();
    composers.started.push_back(pid);
    HWND composer = nullptr;
    std::vector<HWND> boxes;
    ASSERT_TRUE(PumpUntil([&] {
      composer = FindWindowW(mmslink::kComposerWindowClass, nullptr);
      return composer && !(boxes = BoxesOf(static_cast<DWORD>(pid), composer)).empty();
    }, 60)) << "told as it opens";
    for (HWND box : boxes) PostMessageW(box, WM_CLOSE, 0, 0);
    composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    EXPECT_TRUE(PumpUntil([&] { return PhoneDrafts(link, "A thousand parts").size() == 1; }, 60)) << "stored";
    EXPECT_TRUE(ComposerDone(dlg));
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

// Draft A edited, its composer closed unsaved; then composers started from
// their program (not by the messages window) save and send: A stays as it
// was, in the PC's store and in the list, and their messages are a new
// draft and a sent one. Before, the edit outlived its composer: the Save
// went over A and the Send deleted it.
TEST(MessagesWithThePhone, AnEditClosedUnsavedBelongsToNoOtherComposer) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  RealComposer composers(link);
  {
    CMessagesPaneDlg dlg;
    ASSERT_GE(ShowPhoneMms(dlg), 0);
    HWND w = dlg.GetSafeHwnd();
    ASSERT_TRUE(vt::ClickTreeItem(dlg.Tree().GetSafeHwnd(), RootOf(dlg, MEC_LOCATION_PC)));
    const size_t before = MmsDraftsOf(dlg, MEC_LOCATION_PC).size();
    const MessageRef a = SaveNewDraft(dlg, composers, MEC_LOCATION_PC);
    ASSERT_NE(a, nullptr);
    auto stillA = [&] {
      for (const StoredMessage& m : Device().ReadMessages(MEC_LOCATION_PC))
        if (m.fields.uIndex == a->fields.uIndex) return m.data == a->data && m.Status() == MEC_MSG_DRAFT;
      return false;
    };
    ASSERT_TRUE(stillA());

    dlg.Model().Select(a);
    SendMessageW(w, WM_COMMAND, kCmdEdit, 0);
    composers.started.push_back(dlg.Composed().ComposerPid());
    HWND composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1172, BN_CLICKED), 0);  // its ×, unsaved
    ASSERT_TRUE(PumpUntil(ComposerGone, 60));
    vt::PumpFor(300);

    const std::string program = (link.Folder().path() / mmslink::kComposerProgram).string();
    composers.started.push_back(velmar::launch::Start({program, "Con"}));
    composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return MmsDraftsOf(dlg, MEC_LOCATION_PC).size() == before + 2 && ComposerGone(); }, 60))
        << "a draft of its own";
    EXPECT_TRUE(stillA()) << "the Save of another composer went over the edited draft";

    composers.started.push_back(velmar::launch::Start({program, "Con"}));
    composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(PasteReceivers(composer, u"5550123"));
    std::u16string told;
    Collect(told);
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1158, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !told.empty(); }, 60));
    EXPECT_NE(told.find(u"Done: 1. Not done: 0."), std::u16string::npos) << velmar::Utf16ToUtf8(told);
    EXPECT_TRUE(stillA()) << "the Send of another composer deleted the edited draft";
    size_t listed = 0;
    for (const MessageRef& m : MmsDraftsOf(dlg, MEC_LOCATION_PC)) listed += m->fields.uIndex == a->fields.uIndex;
    EXPECT_EQ(listed, 1u);
    EXPECT_TRUE(PumpUntil(ComposerGone, 60));
    vt::ClearAnswers();
    dlg.Cleanup();
  }
  MEC_Shutdown();
}

// A draft edited, then the main program gone with the composer still open
// (its window ended, the composer not): the next window takes that
// composer's Save as the edit it is, on the PC and on the phone: the draft
// is replaced, and no second draft is made, also when the Save comes before
// the store is read (the window not shown yet, the phone's lists not
// loaded): it is read first. Before, which message the edit replaced lived
// in the ended program's memory, and the Save made a second draft beside
// the unedited one; later it was looked for in the window's copy of the
// store, empty until read.
TEST(MessagesWithThePhone, AnEditKeepsItsTargetAcrossARestart) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  RealComposer composers(link);
  auto storedDrafts = [](int store) {
    std::map<uint32_t, std::u16string> drafts;
    for (const StoredMessage& m : Device().ReadMessages(static_cast<_MEC_LOCATION>(store)))
      if (m.fields.eType == MEC_MSG_MMS && m.Status() == MEC_MSG_DRAFT) drafts[m.fields.uIndex] = m.title;
    return drafts;
  };
  // Saved once the new window shows the store, and before it is read: the
  // window not shown yet (the PC), the phone's lists not loaded.
  for (const auto& [store, readFirst] : {std::pair{MEC_LOCATION_PC, true}, std::pair{MEC_LOCATION_PHONE, true},
                                         std::pair{MEC_LOCATION_PC, false}, std::pair{MEC_LOCATION_PHONE, false}}) {
    SCOPED_TRACE(std::string(store == MEC_LOCATION_PC ? "the PC" : "the phone") +
                 (readFirst ? ", shown" : ", not read yet"));
    std::map<uint32_t, std::u16string> before;
    MessageRef edited;
    {
      CMessagesPaneDlg ended;
      ASSERT_GE(ShowPhoneMms(ended), 0);
      HWND w = ended.GetSafeHwnd();
      ASSERT_TRUE(vt::ClickTreeItem(ended.Tree().GetSafeHwnd(), RootOf(ended, store)));
      edited = SaveNewDraft(ended, composers, store);
      ASSERT_NE(edited, nullptr);
      before = storedDrafts(store);
      ASSERT_TRUE(before.count(edited->fields.uIndex));
      ended.Model().Select(edited);
      SendMessageW(w, WM_COMMAND, kCmdEdit, 0);
      composers.started.push_back(ended.Composed().ComposerPid());
      ASSERT_NE(ComposerWindow(), nullptr);
      ended.Cleanup();
    }
    CMessagesPaneDlg dlg;
    if (readFirst) {
      ASSERT_GE(ShowPhoneMms(dlg), 0);
      ASSERT_TRUE(vt::ClickTreeItem(dlg.Tree().GetSafeHwnd(), RootOf(dlg, store)));
    } else {
      ASSERT_TRUE(dlg.CreateHidden());
      if (store == MEC_LOCATION_PHONE) {
        TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 0);
        SendMessageW(dlg.GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
        SendMessageW(dlg.GetSafeHwnd(), kMsgActivate, 1, 0);
        TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
      }
    }
    HWND composer = ComposerWindow();
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(PasteReceivers(composer, u"5550177"));
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
    ASSERT_TRUE(ComposerDone(dlg));
    const std::map<uint32_t, std::u16string> after = storedDrafts(store);
    EXPECT_EQ(after.size(), before.size()) << "no second draft";
    size_t replaced = 0;
    for (const StoredMessage& m : Device().ReadMessages(static_cast<_MEC_LOCATION>(store)))
      replaced += m.fields.uIndex == edited->fields.uIndex && m.Status() == MEC_MSG_DRAFT && m.to.find(u"5550177") != std::u16string::npos;
    EXPECT_EQ(replaced, 1u) << "the edited draft holds the edit";
    dlg.Cleanup();
  }
  MEC_Shutdown();
}
