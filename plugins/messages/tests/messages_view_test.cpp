// Opening a message: a received or sent SMS in the view dialog (an unread
// one read on its store first), an MMS in the preview library, a draft in
// the edit path; reply and forward by SMS and by MMS.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mms/codec/MmsCodec.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MmsEditorLink.h"
#include "ui/toolkit/SkinStatics.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPhoneInbox = 21, kPhoneSent = 22, kPhoneDrafts = 23;

// A one-page MMS file with a text, as the composer writes it.
void WriteMms(const fs::path& path, const std::u16string& text) {
  MmsCodec codec;
  codec.InitPageModel();
  MmsTextItem item{text, 0, kMmsDefaultDuration, static_cast<int>(text.size()), {}};
  codec.AddPageText(&item);
  MmsPartListPtr list = codec.BuildPartList();
  const std::vector<BYTE> body = EncodeMultipartBody(list.get());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(body.data()),
                                              static_cast<std::streamsize>(body.size()));
}

}  // namespace

class ViewTest : public MessagesWindowTest {
 protected:
  void SetUp() override { vt::ClearModalJournal(); }
  void TearDown() override {
    vt::ClearAnswers();
    for (pid_t p : composers_) kill(p, SIGKILL);
  }
  // The window, with the preview library when asked and the recording
  // composer in its program folder, connected.
  void MakeWindow(bool previewLibrary = true) {
    if (previewLibrary)
      fs::copy_file(velmar::test::BuildTestDir() / "messages_preview_recorder.so", program_.path() / "SlideGlass.so");
    fs::copy_file(velmar::test::BuildTestDir() / "messages_composer_recorder", program_.path() / kComposerProgram);
    Make();
    SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
    dlg_->SetConnectionState(kLinkUp);
  }
  // A phone message in the device's list and the window's.
  StoredMessage& Phone(int status, int type, uint32_t index, const char16_t* text) {
    StoredMessage m = InBox(MEC_LOCATION_PHONE, status == MEC_MSG_SENT ? kPhoneSent : kPhoneInbox, status, type);
    m.fields.uIndex = index;
    m.data = text;
    if (status == MEC_MSG_SENT) {
      m.to = u"5550002";
      m.from.clear();
    }
    device_.lists[MEC_LOCATION_PHONE].push_back(m);
    dlg_->Model().AddToStore(MEC_LOCATION_PHONE, m);
    return device_.lists[MEC_LOCATION_PHONE].back();
  }
  // Shows the phone store and selects the rows of these indexes.
  void Select(std::vector<uint32_t> indexes) {
    dlg_->Model().SetCurrentStore(MEC_LOCATION_PHONE);
    dlg_->ShowFolder(MEC_LOCATION_PHONE, kWholeStore);
    CSortListCtrl& list = dlg_->List();
    for (int row = 0; row < list.GetItemCount(); ++row) {
      const std::string text = Utf8(list.GetItemText(row, 1));
      bool chosen = false;
      for (uint32_t i : indexes) chosen = chosen || text == "text " + std::to_string(i);
      list.SetItemState(row, chosen ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }
  void View() { SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdView, 0); }
  // Answers the next dialog whose title holds `title`: its control texts
  // kept, then `then` run on it (closed when there is nothing to do).
  void Answer(const char16_t* title, std::string& texts, std::function<void(HWND)> then = {}) {
    vt::Answer a;
    a.threadId = GetCurrentThreadId();
    a.match = title;
    a.drive = [&texts, then](HWND d) {
      for (const auto& c : vt::ReadControls(d)) {
        if (!c.visible) continue;
        // Skinned labels draw a text of their own.
        const auto* label = dynamic_cast<CColorStatic*>(CWnd::FromHandlePermanent(c.hwnd));
        texts += std::to_string(c.id) + "=" + (label ? Utf8(label->m_strText) : velmar::Utf16ToUtf8(c.text)) + "|";
      }
      if (then) {
        then(d);
      } else {
        PostMessageW(d, WM_CLOSE, 0, 0);
      }
    };
    vt::AnswerNext(a);
  }
  int StatusInStore(uint32_t index) {
    for (const MessageRef& m : dlg_->Model().StoreCopy(MEC_LOCATION_PHONE))
      if (m->fields.uIndex == index) return m->Status();
    return -1;
  }
  bool Opened(const char16_t* title) {
    for (const auto& r : vt::ModalJournal())
      if (r.title.find(title) != std::u16string::npos) return true;
    return false;
  }
  // The composer's start line, once it has written it.
  std::string ComposerStart() {
    composers_.push_back(dlg_->Composed().ComposerPid());
    const fs::path log = program_.path() / "SlideComposer.log";
    PumpUntil([&] { return !LogLines(log).empty(); }, 30);
    const auto lines = LogLines(log);
    return lines.empty() ? "" : lines[0];
  }

  FakeDevice device_;
  std::vector<pid_t> composers_;
};

// An unread SMS is read on the phone and in the list before it shows; when
// the phone cannot take the change it still shows, and stays unread.
TEST_F(ViewTest, AnUnreadSmsIsReadOnThePhoneThenShown) {
  MakeWindow();
  for (const int result : {MEC_ERROR_SUCCESS, MEC_ERROR_COMM_FAILURE}) {
    const uint32_t index = result == MEC_ERROR_SUCCESS ? 1 : 2;
    Phone(MEC_MSG_RECEIVED_UNREAD, MEC_MSG_SMS, index, result == MEC_ERROR_SUCCESS ? u"text 1" : u"text 2");
    device_.statusResult = result;
    device_.statusSets.clear();
    Select({index});
    dlg_->HandleListClick();  // as the user's click on the row
    ASSERT_NE(TextOf(GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary)).find("Unread"), std::string::npos);
    std::string texts;
    Answer(u"SMS View", texts);
    View();
    EXPECT_EQ(device_.statusSets,
              std::vector<std::string>{"1:21:" + std::to_string(index) + ":1:" + std::to_string(MEC_LOCATION_PHONE)});
    EXPECT_EQ(StatusInStore(index), result == MEC_ERROR_SUCCESS ? MEC_MSG_RECEIVED_READ : MEC_MSG_RECEIVED_UNREAD);
    EXPECT_NE(texts.find("9101=View message|"), std::string::npos) << texts;  // on the title band
    EXPECT_NE(texts.find("9069=From:|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("9068=5550001|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("9071=text " + std::to_string(index) + "|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("9073=2026-12-01 09:30:00|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("9074=Reply|"), std::string::npos) << texts;
    // The list is filled again after the view; the detail pane shows no
    // stale status of the message.
    EXPECT_EQ(TextOf(GetDlgItem(dlg_->GetSafeHwnd(), kIdSummary)).find("Unread"), std::string::npos);
  }
}

// A sent SMS names its receiver and the sending time and has no Reply; two
// rows open nothing; a draft goes to the edit path.
TEST_F(ViewTest, SentTwoRowsAndDrafts) {
  MakeWindow();
  Phone(MEC_MSG_SENT, MEC_MSG_SMS, 3, u"text 3");
  Select({3});
  std::string texts;
  Answer(u"SMS View", texts);
  View();
  EXPECT_NE(texts.find("9069=To:|"), std::string::npos) << texts;
  EXPECT_NE(texts.find("9068=5550002|"), std::string::npos) << texts;
  EXPECT_NE(texts.find("9072=Sent:|"), std::string::npos) << texts;  // a label like "To:" beside it
  EXPECT_EQ(texts.find("9074="), std::string::npos) << texts;
  EXPECT_TRUE(device_.statusSets.empty());

  Phone(MEC_MSG_RECEIVED_UNREAD, MEC_MSG_SMS, 4, u"text 4");
  vt::ClearModalJournal();
  Select({3, 4});
  View();
  EXPECT_TRUE(vt::ModalJournal().empty());
  EXPECT_TRUE(device_.statusSets.empty());

  StoredMessage& draft = Phone(MEC_MSG_DRAFT, MEC_MSG_SMS, 5, u"text 5");
  (void)draft;
  Select({5});
  std::string compose;
  Answer(u"New message", compose);
  View();
  EXPECT_FALSE(Opened(u"SMS View"));
  EXPECT_NE(compose.find("9045=text 5|"), std::string::npos) << compose;
}

// Reply and Forward of the view dialog go on in the compose dialog once the
// view is closed: a reply to the sender, a forward with the text and no
// receivers.
TEST_F(ViewTest, ReplyAndForwardFromTheViewDialog) {
  MakeWindow();
  Phone(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, 6, u"text 6");
  for (const int button : {9074, 9067}) {
    Select({6});
    std::string view, compose;
    Answer(u"SMS View", view, [button](HWND d) { vt::ClickButton(d, button, vt::Wait::No); });
    Answer(u"New message", compose);
    View();
    if (button == 9074) {
      EXPECT_NE(compose.find("9043=5550001;|"), std::string::npos) << compose;
      EXPECT_NE(compose.find("9045=|"), std::string::npos) << compose;
    } else {
      EXPECT_NE(compose.find("9043=|"), std::string::npos) << compose;
      EXPECT_NE(compose.find("9045=text 6|"), std::string::npos) << compose;
    }
  }
}

// Forwarding an MMS only on the phone fetches it first and opens the
// composer on the fetched file with its subject and no receivers; the
// composer's hand-back works on that message. A reply by MMS goes to the
// sender alone; a push message is not forwarded.
TEST_F(ViewTest, ForwardAndReplyByMms) {
  MakeWindow();
  StoredMessage mms = Phone(MEC_MSG_RECEIVED_READ, MEC_MSG_MMS, 7, u"");
  mms.title = u"Holiday";
  mms.hasTitle = true;
  mms.data.clear();
  mms.hasData = false;
  dlg_->Model().SetStore(MEC_LOCATION_PHONE, Refs({mms}));
  device_.fetched = u"/tmp/fetched.mms";
  dlg_->Model().Select(std::make_shared<const StoredMessage>(mms));
  dlg_->Composed().SetEditMode(false);
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdForward, 0);
  EXPECT_EQ(device_.fetches, 1);
  EXPECT_EQ(ComposerStart(), "start 5 [open] [/tmp/fetched.mms] [Holiday] [;] [Con]");
  ASSERT_NE(dlg_->Composed().EditOf(dlg_->Composed().ComposerPid()), nullptr);
  EXPECT_EQ(dlg_->Composed().EditOf(dlg_->Composed().ComposerPid())->fields.uIndex, 7u);
  EXPECT_EQ(dlg_->Composed().EditOf(dlg_->Composed().ComposerPid())->title, u"Holiday");
  EXPECT_TRUE(dlg_->Composed().EditMode());

  fs::remove(program_.path() / "SlideComposer.log");
  StoredMessage sms = InBox(MEC_LOCATION_PHONE, kPhoneInbox, MEC_MSG_RECEIVED_READ);
  dlg_->Model().Select(std::make_shared<const StoredMessage>(sms));
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdReplyMms, 0);
  EXPECT_EQ(ComposerStart(), "start 5 [open] [] [] [5550001;] [Con]");

  const int started = dlg_->Composed().ComposerPid();
  StoredMessage push = sms;
  push.fields.eType = 3;
  dlg_->Model().Select(std::make_shared<const StoredMessage>(push));
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdForward, 0);
  EXPECT_EQ(dlg_->Composed().ComposerPid(), started);
  EXPECT_TRUE(vt::ModalJournal().empty());
}

// An MMS opens in the preview library with its title and path, and is read
// on the phone; not while the composer is open, and without the library
// nothing happens.
TEST_F(ViewTest, AnMmsOpensInThePreview) {
  MakeWindow();
  const fs::path file = program_.path() / "holiday.mms";
  WriteMms(file, u"Greetings from the sea");
  StoredMessage& mms = Phone(MEC_MSG_RECEIVED_UNREAD, MEC_MSG_MMS, 8, u"");
  mms.title = u"Holiday at the sea";
  mms.hasTitle = true;
  mms.data.clear();
  mms.hasData = false;
  dlg_->Model().SetStore(MEC_LOCATION_PHONE, Refs({mms}));
  auto select = [&] {
    dlg_->ShowFolder(MEC_LOCATION_PHONE, kWholeStore);
    dlg_->Model().SetCurrentStore(MEC_LOCATION_PHONE);
    dlg_->List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  };
  const fs::path log = program_.path() / "SlideGlass.log";

  // The composer is open: nothing shows; the content could not be fetched,
  // so the message was not read and stays unread.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"ViewTestComposer";
  RegisterClassW(&wc);
  HWND composer = CreateWindowExW(0, u"ViewTestComposer", u"MMS composer", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  nullptr, nullptr);
  select();
  View();
  EXPECT_TRUE(LogLines(log).empty());
  EXPECT_TRUE(device_.statusSets.empty());
  EXPECT_EQ(StatusInStore(8), MEC_MSG_RECEIVED_UNREAD);
  DestroyWindow(composer);
  device_.fetched = velmar::Utf8ToUtf16(file.string());

  select();
  View();
  EXPECT_EQ(LogLines(log), std::vector<std::string>{"preview [Holiday at the sea] [" + file.string() + "]"});
  EXPECT_EQ(StatusInStore(8), MEC_MSG_RECEIVED_READ);
  EXPECT_EQ(device_.statusSets, std::vector<std::string>{"2:21:8:1:" + std::to_string(MEC_LOCATION_PHONE)});
}

TEST_F(ViewTest, WithoutThePreviewLibraryAnMmsOpensNothing) {
  MakeWindow(false);
  const fs::path file = program_.path() / "a.mms";
  WriteMms(file, u"x");
  StoredMessage& mms = Phone(MEC_MSG_RECEIVED_READ, MEC_MSG_MMS, 9, u"");
  mms.data = velmar::Utf8ToUtf16(file.string());
  dlg_->Model().SetStore(MEC_LOCATION_PHONE, Refs({mms}));
  dlg_->ShowFolder(MEC_LOCATION_PHONE, kWholeStore);
  dlg_->Model().SetCurrentStore(MEC_LOCATION_PHONE);
  dlg_->List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  View();
  EXPECT_EQ(dlg_->PreviewLibrary(), nullptr);
  EXPECT_TRUE(vt::ModalJournal().empty());
  EXPECT_FALSE(fs::exists(program_.path() / "SlideGlass.log"));
}
