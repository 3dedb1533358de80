// Sending: the compose dialog's Send (one record per receiver on a thread of
// its own, each reported to the window), and the window's commands that send
// stored drafts and unsent messages again. The stored message a send came
// from goes once, and only when every receiver's record is in a store.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "device/protocol/Commands.h"
#include "device/services/facade/DeviceFacade.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "platform/window/testing.h"
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "ui/toolkit/LoadJob.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;

namespace {

constexpr uint32_t kInbox = 11, kDrafts = 13, kSent = 14, kOutbox = 12;

// Whether a progress box is up (a window titled as the suite, of another
// thread than the calling job's), waiting for it up to `waitMs`.
bool ProgressBoxUp(int waitMs) {
  HWND box = vt::WaitForWindow(u"Velmar", waitMs, vt::Shown::Visible);
  return box && GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId();
}

// The number the open progress box names as it stands ("...: item 2"), or
// -1 without a box (from any thread).
int ProgressItem() {
  HWND box = vt::WaitForWindow(u"Velmar", 10000, vt::Shown::Visible);
  if (!box) return -1;
  for (const auto& c : vt::ReadControls(box)) {
    const std::string text = velmar::Utf16ToUtf8(c.text);
    const size_t at = text.rfind("item ");
    if (at != std::string::npos) return std::atoi(text.c_str() + at + 5);
  }
  return -1;
}

// Presses Cancel of the open progress box (from any thread).
void CancelProgressBox() {
  HWND box = vt::WaitForWindow(u"Velmar", 10000, vt::Shown::Visible);
  ASSERT_NE(box, nullptr);
  vt::ClickButton(box, IDCANCEL);
}

}  // namespace

class SendTest : public MessagesWindowTest {
 protected:
  void SetUp() override {
    device_.boxes[MEC_LOCATION_PC] = {
        FakeDevice::Box(2, kInbox, MEC_MSG_BOX_INBOX, u"in"), FakeDevice::Box(2, kDrafts, MEC_MSG_BOX_DRAFTS, u"dr"),
        FakeDevice::Box(2, kSent, MEC_MSG_BOX_SENT, u"se"), FakeDevice::Box(2, kOutbox, MEC_MSG_BOX_OUTBOX, u"out")};
    device_.capacity[MEC_LOCATION_PC] = 1000;
    device_.capacity[MEC_LOCATION_PHONE] = 1000;
    vt::ClearModalJournal();
    Make();
    SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
    dlg_->Model().SetBoxId(1, kDrafts);
    dlg_->Model().SetBoxId(2, kSent);
    dlg_->Model().SetBoxId(3, kOutbox);
  }
  void TearDown() override { vt::ClearAnswers(); }

  // Answers every notice box of this thread with OK, keeping its texts.
  void CollectNotices(int count = 4) {
    for (int i = 0; i < count; ++i) {
      vt::Answer notice;
      notice.threadId = GetCurrentThreadId();
      notice.match = u"Velmar";
      notice.drive = [this](HWND box) {
        notices_.push_back(ControlTexts(box));
        PostMessageW(box, WM_CLOSE, 0, 0);
      };
      vt::AnswerNext(notice);
    }
  }
  // Opens the compose dialog, types the receivers and the text and presses
  // Send; returns once the dialog has closed itself after the send.
  void ComposeAndSend(CMessagesPaneNewDlg& dialog, const std::u16string& receivers, const std::u16string& text) {
    dialog.SetConnectState(1);
    vt::Answer answer;
    answer.threadId = GetCurrentThreadId();
    answer.match = u"New message";
    answer.drive = [&](HWND d) {
      if (!receivers.empty()) vt::TypeText(vt::FindControl(d, 9043), receivers);
      if (!text.empty()) vt::TypeText(vt::FindControl(d, 9045), text);
      vt::ClickButton(d, 9047, vt::Wait::No);
    };
    vt::AnswerNext(answer);
    CollectNotices();
    dialog.DoModal();
  }
  std::string Notices() {
    std::string all;
    for (const std::string& n : notices_) all += n + "\n";
    return all;
  }
  // A stored PC draft to two receivers, in the device's list and the window's.
  StoredMessage Draft(const std::u16string& to, uint32_t index = 7) {
    StoredMessage draft = InBox(MEC_LOCATION_PC, kDrafts, MEC_MSG_DRAFT);
    draft.from.clear();
    draft.to = to;
    draft.data = u"see you at eight";
    draft.fields.uIndex = index;
    device_.lists[MEC_LOCATION_PC].push_back(draft);
    dlg_->Model().AddToStore(MEC_LOCATION_PC, draft);
    return draft;
  }
  // A send of a stored draft to two receivers: what the device answers,
  // and what becomes of the draft.
  struct DraftCase {
    const char* what;
    std::vector<int> results;
    std::vector<int> neverLeft;
    int saveResult;
    int deleteResult;
    size_t sends;
    size_t deletes;
    bool draftKept;
    const char* notice;
  };
  // An empty PC store and the device's answers for one case.
  void Fresh(const DraftCase& c) {
    device_.lists.clear();
    device_.sends.clear();
    device_.deletes.clear();
    device_.saved.clear();
    notices_.clear();
    dlg_->Model().SetStore(MEC_LOCATION_PC, {});
    device_.sendResults = c.results;
    device_.neverLeft = c.neverLeft;
    device_.saveResult = c.saveResult;
    device_.deleteResult = c.deleteResult;
  }
  std::vector<StoredMessage> InStore(int status) {
    std::vector<StoredMessage> found;
    for (const MessageRef& m : dlg_->Model().StoreCopy(MEC_LOCATION_PC))
      if (m->Status() == status) found.push_back(*m);
    return found;
  }

  FakeDevice device_;
  std::vector<std::string> notices_;
};

// The plan of the compose dialog's Send: which receivers, the boxes the
// copies are filed in, and which message goes once they are.
TEST(SendPlan, ReceiversBoxesAndTheMessageTheTextCameFrom) {
  std::u16string fifty, fiftyOne;
  for (int i = 0; i < 51; ++i) (i < 50 ? fifty : fiftyOne) += u"555" + std::u16string(1, u'0' + i % 10) + u";";
  fiftyOne = fifty + fiftyOne;
  SendOrigin phone;
  phone.store = MEC_LOCATION_PHONE;
  const uint32_t ids[8] = {1, 2, 3, 4, kInbox, kDrafts, kSent, kOutbox};
  std::copy(std::begin(ids), std::end(ids), phone.boxIds);
  const StoredMessage draft = InBox(MEC_LOCATION_PHONE, kDrafts, MEC_MSG_DRAFT),
                      read = InBox(MEC_LOCATION_PHONE, kInbox, MEC_MSG_RECEIVED_READ);
  struct Case {
    const char* what;
    std::u16string receivers;
    const StoredMessage* from;
    bool window;
    const char16_t* refusal;
    std::vector<std::u16string> numbers;
    uint32_t sentBox;
    bool source;
  } cases[] = {
      {"entries and numbers", u"<Ann>5550001;;5550002", &draft, true, nullptr, {u"5550001", u"5550002"}, kSent, true},
      {"a received message stays", u"5550001;", &read, true, nullptr, {u"5550001"}, kSent, false},
      {"without the window", u"5550001", nullptr, false, nullptr, {u"5550001"}, kFixedPcBoxes.sent, false},
      {"no receiver", u";;", &draft, true, u"SMS_CONTACT_NULL", {}, 0, false},
      {"fifty receivers", fifty, nullptr, true, nullptr, {}, kSent, false},
      {"one too many", fiftyOne, nullptr, true, u"SMS_CONTENT_ALL_NUM", {}, 0, false},
  };
  for (const Case& c : cases) {
    phone.message = c.from;
    SendPlan plan;
    const char16_t* refusal = PlanSend(c.receivers, u"hello", 2, c.window ? &phone : nullptr, plan);
    EXPECT_EQ(refusal ? std::u16string(refusal) : u"", c.refusal ? std::u16string(c.refusal) : u"") << c.what;
    if (refusal) continue;
    if (!c.numbers.empty()) EXPECT_EQ(plan.numbers, c.numbers) << c.what;
    if (c.receivers == fifty) EXPECT_EQ(plan.numbers.size(), 50u);
    EXPECT_EQ(plan.boxes.sent, c.sentBox) << c.what;
    EXPECT_EQ(plan.store, c.window ? MEC_LOCATION_PHONE : MEC_LOCATION_PC) << c.what;
    EXPECT_EQ(plan.parts, 2) << c.what;
    EXPECT_EQ(plan.source != nullptr, c.source) << c.what;
  }
}

// The plan of the Send command for stored SMS: a record per receiver of
// each message, the numbers after the first mark, the count refused past
// the compose box's limit.
TEST(SendPlan, StoredSmsAreSentAgainOnceForEachReceiver) {
  auto stored = [](std::u16string to) {
    StoredMessage m = InBox(MEC_LOCATION_PC, kDrafts, MEC_MSG_DRAFT);
    m.to = std::move(to);
    m.data = u"again";
    m.fields.uConcatSum = 2;
    m.fields.uIsConcat = 1;
    return std::make_shared<const StoredMessage>(m);
  };
  std::u16string many;
  for (int i = 0; i < 26; ++i) many += u"555000;";
  const ResendPlan plan = PlanResendSms({stored(u"<Ann Lee>5550001;;5550002"), stored(u";")});
  EXPECT_EQ(plan.refusal, nullptr);
  EXPECT_EQ(plan.total, 2);
  ASSERT_EQ(plan.entries.size(), 2u);
  EXPECT_EQ(plan.entries[0].numbers, (std::vector<std::u16string>{u"5550001", u"5550002"}));
  EXPECT_TRUE(plan.entries[1].numbers.empty());
  EXPECT_EQ(std::u16string(PlanResendSms({stored(u";;")}).refusal), u"SMS_CONTACT_NULL");
  EXPECT_EQ(PlanResendSms({stored(many), stored(many)}).total, 52);
  EXPECT_EQ(std::u16string(PlanResendSms({stored(many), stored(many)}).refusal), u"SMS_CONTENT_ALL_NUM");

  const StoredMessage record = ResendRecord(*plan.entries[0].source, u"5550002", MEC_LOCATION_PHONE, 2);
  EXPECT_EQ(record.to, u"5550002");
  EXPECT_EQ(record.data, u"again");
  EXPECT_EQ(record.Location(), MEC_LOCATION_PHONE);
  EXPECT_EQ(record.Status(), MEC_MSG_DRAFT);
  EXPECT_EQ(record.fields.eSendKind, 2);
  EXPECT_EQ(record.fields.uConcatSum, 2u);
  EXPECT_EQ(record.fields.uSizeofMsgData, 6u);
}

TEST_F(SendTest, OneReceiverGoesWithoutProgressBoxAndIsListedInTheSentBox) {
  bool box = true;
  device_.beforeSend = [&](int) { box = ProgressBoxUp(0); };
  CMessagesPaneNewDlg dialog(dlg_.get());
  ComposeAndSend(dialog, u"<Ann Lee>5550001", u"hello there");
  const auto sends = device_.Sends();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].to, u"5550001");
  EXPECT_EQ(sends[0].data, u"hello there");
  EXPECT_EQ(sends[0].fields.eType, MEC_MSG_SMS);
  EXPECT_EQ(sends[0].fields.eSendKind, 0);
  EXPECT_FALSE(box);
  const auto sent = InStore(MEC_MSG_SENT);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].fields.uBoxID, kSent);
  EXPECT_NE(Notices().find("Done: 1. Not done: 0. In total: 1."), std::string::npos) << Notices();
  EXPECT_EQ(dialog.m_bSending.load(), 0);
}

// A send touches no window but its own: a load's wait window, which the
// suite finds by its title, is not told to close when the send ends.
int g_waitCloses = 0;
LRESULT CountCloses(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ++g_waitCloses;
    return 0;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

TEST_F(SendTest, ASendLeavesALoadsWaitWindowAlone) {
  const CString title = toolkit::GetLoadTexts().waitTitle;
  ASSERT_FALSE(title.IsEmpty());
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountCloses;
  wc.lpszClassName = u"SendTestWait";
  RegisterClassW(&wc);
  HWND wait = CreateWindowExW(0, u"SendTestWait", title.GetString(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(wait, nullptr);
  g_waitCloses = 0;
  CMessagesPaneNewDlg dialog(dlg_.get());
  ComposeAndSend(dialog, u"5550001", u"hello");
  EXPECT_EQ(device_.Sends().size(), 1u);
  // The send's end is the last thing it posts: once it is taken, anything
  // posted to the wait window before it has been taken too.
  EXPECT_TRUE(PumpUntil([&] { return dialog.m_bSending.load() == 0; }, 10));
  EXPECT_EQ(g_waitCloses, 0);
  DestroyWindow(wait);
}

// The progress box names the receiver whose message goes, the last too.
TEST_F(SendTest, TheProgressBoxNamesTheReceiverBeingSent) {
  std::vector<int> named;
  device_.beforeSend = [&named](int) { named.push_back(ProgressItem()); };
  CMessagesPaneNewDlg dialog(dlg_.get());
  ComposeAndSend(dialog, u"5550001;5550002;5550003", u"hi");
  ASSERT_EQ(device_.Sends().size(), 3u);
  EXPECT_EQ(named, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(Notices().find("Done: 3. Not done: 0. In total: 3."), std::string::npos) << Notices();
}

// Cancel in the progress box while the second of three goes: the second is
// sent, the third kept as a draft; empty entries are not receivers.
TEST_F(SendTest, CancelKeepsTheReceiversNotTriedAsDrafts) {
  device_.beforeSend = [](int n) {
    if (n == 2) CancelProgressBox();
  };
  CMessagesPaneNewDlg dialog(dlg_.get());
  ComposeAndSend(dialog, u"5550001;;5550002;;5550003;", u"hi");
  ASSERT_EQ(device_.Sends().size(), 2u);
  EXPECT_EQ(device_.Sends()[1].to, u"5550002");
  EXPECT_EQ(InStore(MEC_MSG_SENT).size(), 2u);
  const auto drafts = InStore(MEC_MSG_DRAFT);
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(drafts[0].to, u"5550003");
  EXPECT_EQ(drafts[0].fields.uBoxID, kDrafts);
  EXPECT_NE(Notices().find("Done: 2. Not done: 1. In total: 3."), std::string::npos) << Notices();
}

// An edited draft sent to two receivers: whatever becomes of each, the draft
// goes once, after the last receiver is filed, and stays while a receiver is
// in no store.
TEST_F(SendTest, TheDraftGoesOnceAndOnlyWhenEveryReceiverIsFiled) {
  const DraftCase cases[] = {
      {"both sent", {0, 0}, {7}, 0, 0, 2, 1, false, "Done: 2. Not done: 0."},
      {"the phone stops answering at the second", {0, 7}, {}, 0, 0, 2, 1, false, "Done: 1. Not done: 1."},
      {"the link was down before the second went", {0, 7}, {7}, 0, 0, 2, 1, false, "Done: 1. Not done: 1."},
      {"the second is in no store", {0, 7}, {7}, MEC_ERROR_FAILURE, 0, 2, 0, true, "Done: 1. Not done: 1."},
      {"the delete fails", {0, 0}, {7}, 0, MEC_ERROR_FAILURE, 2, 1, true, "could not be deleted"},
  };
  for (const DraftCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh(c);
    const StoredMessage draft = Draft(u"5550001;5550002");
    dlg_->Composed().SetEditMode(true);
    dlg_->Model().Select(std::make_shared<const StoredMessage>(draft));
    dlg_->GetDlgItem(kIdSummary)->SetWindowText(u"Content:  see you at eight");
    CMessagesPaneNewDlg dialog(dlg_.get());
    dialog.SetMessage(&draft);
    dialog.SetMode(CMessagesPaneNewDlg::kEdit);
    ComposeAndSend(dialog, u"", u"");
    // A draft that went is no longer shown as the selected message.
    if (!c.draftKept) EXPECT_EQ(TextOf(dlg_->GetDlgItem(kIdSummary)->GetSafeHwnd()).find("see you at eight"), std::string::npos);
    EXPECT_EQ(device_.Sends().size(), c.sends);
    ASSERT_EQ(device_.deletes.size(), c.deletes);
    if (c.deletes) {
      EXPECT_EQ(device_.deletes[0].index, 7u);
      EXPECT_EQ(device_.deletes[0].box, kDrafts);
      EXPECT_EQ(device_.deletes[0].location, MEC_LOCATION_PC);
    }
    const auto drafts = InStore(MEC_MSG_DRAFT);
    EXPECT_EQ(drafts.size(), c.draftKept ? 1u : 0u);
    // The second receiver is listed as unsent when a store holds it.
    const auto unsent = InStore(MEC_MSG_UNSENT);
    EXPECT_EQ(unsent.size(), c.results[1] != 0 && c.saveResult == 0 ? 1u : 0u);
    if (!unsent.empty()) {
      EXPECT_EQ(unsent[0].fields.uBoxID, kOutbox);
    }
    EXPECT_NE(Notices().find(c.notice), std::string::npos) << Notices();
  }
}

// Cancel while the phone's store is full: the receiver not tried cannot be
// kept as a draft there, so the phone draft the text came from stays, and
// the user is told once that the phone's store is full.
TEST_F(SendTest, ACancelIntoAFullStoreKeepsTheSourceAndSaysWhichStoreIsFull) {
  constexpr uint32_t kPhoneDrafts = 23;
  dlg_->Model().SetBoxId(5, kPhoneDrafts);
  dlg_->Model().SetBoxId(6, 24);
  dlg_->Model().SetBoxId(7, 22);
  dlg_->Model().SetCurrentStore(MEC_LOCATION_PHONE);
  StoredMessage draft = InBox(MEC_LOCATION_PHONE, kPhoneDrafts, MEC_MSG_DRAFT);
  draft.from.clear();
  draft.to = u"5550001;5550002;5550003";
  draft.fields.uIndex = 7;
  device_.lists[MEC_LOCATION_PHONE] = {draft};
  dlg_->Model().SetStore(MEC_LOCATION_PHONE, {std::make_shared<const StoredMessage>(draft)});
  // The draft and the two sent copies fill it.
  device_.capacity[MEC_LOCATION_PHONE] = 3;
  device_.beforeSend = [](int n) {
    if (n == 2) CancelProgressBox();
  };
  CMessagesPaneNewDlg dialog(dlg_.get());
  dialog.SetMessage(&draft);
  dialog.SetMode(CMessagesPaneNewDlg::kEdit);
  dlg_->Composed().SetEditMode(true);
  ComposeAndSend(dialog, u"", u"");
  EXPECT_EQ(device_.Sends().size(), 2u);
  EXPECT_TRUE(device_.deletes.empty());
  const std::string notices = Notices();
  const size_t full = notices.find("phone's message store is full");
  EXPECT_NE(full, std::string::npos) << notices;
  EXPECT_EQ(notices.find("phone's message store is full", full + 1), std::string::npos) << notices;
  EXPECT_NE(notices.find("Done: 2. Not done: 1. In total: 3."), std::string::npos) << notices;
  bool kept = false;
  for (const MessageRef& m : dlg_->Model().StoreCopy(MEC_LOCATION_PHONE)) kept = kept || m->fields.uIndex == 7;
  EXPECT_TRUE(kept);
}

// Sending from the PC with the phone's store full: the phone's notice is
// not the PC's business, and each sent copy is listed.
TEST_F(SendTest, AFullPhoneIsNoMatterForASendFromThePc) {
  device_.capacity[MEC_LOCATION_PHONE] = 0;
  CMessagesPaneNewDlg dialog(dlg_.get());
  ComposeAndSend(dialog, u"5550001;5550002", u"hi");
  EXPECT_EQ(device_.Sends().size(), 2u);
  EXPECT_EQ(InStore(MEC_MSG_SENT).size(), 2u);
  EXPECT_EQ(Notices().find("is full"), std::string::npos) << Notices();
  EXPECT_NE(Notices().find("Done: 2. Not done: 0. In total: 2."), std::string::npos) << Notices();
}

// (The receivers field itself takes no more than 50.)
TEST_F(SendTest, RefusalsBeforeAnythingGoes) {
  struct Case {
    const char* what;
    std::u16string receivers;
    uint32_t pcCapacity;
    const char* notice;
  } cases[] = {
      {"only separators", u";;", 1000, "at least one receiver"},
      {"the PC store is full", u"5550001", 0, "message store of the PC is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notices_.clear();
    device_.sends.clear();
    device_.capacity[MEC_LOCATION_PC] = c.pcCapacity;
    CMessagesPaneNewDlg dialog(dlg_.get());
    ComposeAndSend(dialog, c.receivers, u"hi");
    EXPECT_TRUE(device_.Sends().empty());
    EXPECT_NE(Notices().find(c.notice), std::string::npos) << Notices();
  }
}

// On a two-SIM phone the settings choose the SIM, or the user does.
TEST_F(SendTest, TheSimComesFromTheSettingsOrTheChoiceDialog) {
  struct Case {
    int doubleCard, use, remembered;
    bool asks;
    int sim;
  } cases[] = {
      {0, 2, 2, false, 0}, {1, 2, 1, false, 2}, {1, 0, 2, false, 2}, {1, 0, 1, false, 1}, {1, 0, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.doubleCard << c.use << c.remembered);
    device_.sends.clear();
    program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD ", c.doubleCard);
    program_.SetInt(u"USIM_SECTION", u"USIM_USE_SELECT ", c.use);
    program_.SetInt(u"USIM_SECTION", u"USIM_MESSAGE_SELECT", c.remembered);
    program_.SetInt(u"USIM_SECTION", u"USIM1_STATUS", 1);
    program_.SetInt(u"USIM_SECTION", u"USIM2_STATUS", 1);
    vt::ClearModalJournal();
    if (c.asks) {
      vt::Answer sim;
      sim.threadId = GetCurrentThreadId();
      sim.result = IDOK;
      sim.drive = [](HWND d) { vt::ClickButton(d, 9097, vt::Wait::No); };
      sim.match = u"SIM";
      vt::AnswerNext(sim);
    }
    CMessagesPaneNewDlg dialog(dlg_.get());
    ComposeAndSend(dialog, u"5550001", u"hi");
    ASSERT_EQ(device_.Sends().size(), 1u);
    EXPECT_EQ(device_.Sends()[0].fields.eSendKind, c.sim);
    int simDialogs = 0;
    for (const auto& r : vt::ModalJournal()) simDialogs += r.title.find(u"SIM") != std::u16string::npos;
    EXPECT_EQ(simDialogs, c.asks ? 1 : 0);
    vt::ClearAnswers();
  }
}

// Without an opener (another module's "write an SMS"), the reports go to the
// messages window by its title, into the PC store's fixed boxes.
TEST_F(SendTest, WithoutOpenerTheMessagesWindowTakesTheReports) {
  CMessagesPaneNewDlg dialog(nullptr);
  ComposeAndSend(dialog, u"5550001", u"hi");
  const auto sent = InStore(MEC_MSG_SENT);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].fields.uBoxID, 57284u);
}

// ------------------------------------------------------ sending again

class ResendTest : public SendTest {
 protected:
  // Shows the PC store and selects the rows whose content is `content`.
  void Select(const std::vector<std::u16string>& contents) {
    dlg_->ShowFolder(MEC_LOCATION_PC, kWholeStore);
    CSortListCtrl& list = dlg_->List();
    for (int row = 0; row < list.GetItemCount(); ++row) {
      const std::string text = Utf8(list.GetItemText(row, 1));
      bool chosen = false;
      for (const auto& c : contents) chosen = chosen || text == velmar::Utf16ToUtf8(c);
      list.SetItemState(row, chosen ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }
  void Command(UINT id) {
    CollectNotices();
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, id, 0);
  }
};

TEST_F(ResendTest, ADraftToTwoReceiversGivesTwoRecordsAndGoesOnce) {
  Draft(u"<Ann Lee>5550001;5550002");
  bool box = false;
  device_.beforeSend = [&](int n) {
    if (n == 1) box = ProgressBoxUp(10000);
  };
  Select({u"see you at eight"});
  Command(kCmdSendSms);
  const auto sends = device_.Sends();
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0].to, u"5550001");
  EXPECT_EQ(sends[1].to, u"5550002");
  EXPECT_EQ(sends[1].data, u"see you at eight");
  EXPECT_TRUE(box);
  ASSERT_EQ(device_.deletes.size(), 1u);
  EXPECT_EQ(device_.deletes[0].index, 7u);
  EXPECT_EQ(device_.deletes[0].type, MEC_MSG_SMS);
  EXPECT_TRUE(InStore(MEC_MSG_DRAFT).empty());
  EXPECT_EQ(InStore(MEC_MSG_SENT).size(), 2u);
  EXPECT_NE(Notices().find("Done: 2. Not done: 0. In total: 2."), std::string::npos) << Notices();
}

// Sent again, each record's receiver is the one the box names.
TEST_F(ResendTest, TheProgressBoxNamesTheReceiverBeingSent) {
  Draft(u"5550001;5550002;5550003");
  std::vector<int> named;
  device_.beforeSend = [&named](int) { named.push_back(ProgressItem()); };
  Select({u"see you at eight"});
  Command(kCmdSendSms);
  ASSERT_EQ(device_.Sends().size(), 3u);
  EXPECT_EQ(named, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(Notices().find("Done: 3. Not done: 0. In total: 3."), std::string::npos) << Notices();
}

// Cancel during a resend into a full PC store: the receiver not tried finds
// no room as a draft, so the stored draft stays and the PC's store is named.
TEST_F(ResendTest, ACancelIntoAFullStoreKeepsTheStoredDraft) {
  Draft(u"5550001;5550002;5550003");
  // The draft and the two sent copies fill it.
  device_.capacity[MEC_LOCATION_PC] = 3;
  device_.beforeSend = [](int n) {
    if (n == 2) CancelProgressBox();
  };
  Select({u"see you at eight"});
  Command(kCmdSendSms);
  EXPECT_EQ(device_.Sends().size(), 2u);
  EXPECT_TRUE(device_.deletes.empty());
  EXPECT_EQ(InStore(MEC_MSG_DRAFT).size(), 1u);
  EXPECT_NE(Notices().find("message store of the PC is full"), std::string::npos) << Notices();
  EXPECT_NE(Notices().find("Done: 2. Not done: 1. In total: 3."), std::string::npos) << Notices();
}

// The records go on a job while the command waits: whatever becomes of
// each copy, the stored draft goes once, after its last copy, and stays
// while a copy is in no store; a phone that stops answering leaves the
// copies after it as drafts.
TEST_F(ResendTest, TheStoredDraftGoesOnlyOnceEveryCopyIsFiled) {
  const DraftCase cases[] = {
      {"both sent", {}, {}, 0, 0, 2, 1, false, "Done: 2. Not done: 0. In total: 2."},
      {"the second is in no store", {0, 7}, {7}, MEC_ERROR_FAILURE, 0, 2, 0, true, "Done: 1. Not done: 1."},
      {"the phone stops answering at the first", {7}, {}, 0, 0, 1, 1, false, "Done: 0. Not done: 2."},
      // The first went whole and its answer was lost: kept as a draft of the
      // PC and told as not known; the second is not tried.
      {"the link ends before the phone answers the first", {MEC_ERROR_SEND_NOT_KNOWN}, {}, 0, 0, 1, 1, false,
       "Not known whether sent: 1. The link ended before the phone answered"},
      {"the delete fails", {}, {}, 0, MEC_ERROR_FAILURE, 2, 1, true, "could not be deleted"},
  };
  for (const DraftCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh(c);
    std::thread::id sender;
    device_.beforeSend = [&](int) { sender = std::this_thread::get_id(); };
    Draft(u"5550001;5550002");
    Select({u"see you at eight"});
    Command(kCmdSendSms);
    EXPECT_NE(sender, std::this_thread::get_id()) << "sent on the window's thread";
    EXPECT_EQ(device_.Sends().size(), c.sends);
    EXPECT_EQ(device_.deletes.size(), c.deletes);
    bool kept = false;
    for (const MessageRef& m : dlg_->Model().StoreCopy(MEC_LOCATION_PC)) kept = kept || m->fields.uIndex == 7;
    EXPECT_EQ(kept, c.draftKept);
    EXPECT_NE(Notices().find(c.notice), std::string::npos) << Notices();
  }
}

TEST_F(ResendTest, FiftyOneReceiversInAllAreRefused) {
  std::u16string many;
  for (int i = 0; i < 30; ++i) many += velmar::Utf8ToUtf16(std::to_string(5550000 + i)) + u";";
  Draft(many, 7);
  StoredMessage second = Draft(many.substr(0, 21 * 8), 8);
  (void)second;
  Select({u"see you at eight"});
  Command(kCmdSendSms);
  EXPECT_TRUE(device_.Sends().empty());
  EXPECT_TRUE(device_.deletes.empty());
  EXPECT_NE(Notices().find("too many receivers"), std::string::npos) << Notices();
}

// An MMS goes whole to its receivers; one only on the phone is fetched
// first; a single one shows a box without Cancel.
TEST_F(ResendTest, AnMmsIsFetchedFirstAndGoesWithABoxWithoutCancel) {
  StoredMessage mms = InBox(MEC_LOCATION_PC, kDrafts, MEC_MSG_DRAFT, MEC_MSG_MMS);
  mms.to = u"5550001,5550002";
  mms.title = u"Holiday";
  mms.hasTitle = true;
  mms.data.clear();
  mms.hasData = false;
  mms.fields.uIndex = 9;
  device_.lists[MEC_LOCATION_PC].push_back(mms);
  dlg_->Model().AddToStore(MEC_LOCATION_PC, mms);
  device_.fetched = u"/tmp/mms-fetched.mms";
  bool cancelShown = true;
  device_.beforeSend = [&](int) {
    HWND box = vt::WaitForWindow(u"Velmar", 10000, vt::Shown::Visible);
    cancelShown = box && IsWindowVisible(vt::FindControl(box, IDCANCEL));
  };
  Select({u"Holiday"});
  Command(kCmdSendMms);
  const auto sends = device_.Sends();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(device_.fetches, 1);
  EXPECT_EQ(sends[0].fields.eType, MEC_MSG_MMS);
  EXPECT_EQ(sends[0].to, u"5550001;5550002");
  EXPECT_EQ(sends[0].data, u"/tmp/mms-fetched.mms");
  EXPECT_EQ(sends[0].title, u"Holiday");
  EXPECT_NE(sends[0].fields.time.uYear, 0);
  EXPECT_FALSE(cancelShown);
  EXPECT_EQ(device_.deletes.size(), 1u);
}

// Each MMS goes on its own: one the phone did not take holds up none after
// it; it is filed as unsent in place of its draft.
TEST_F(ResendTest, AnMmsThePhoneDidNotTakeHoldsUpNoOther) {
  for (uint32_t index : {9u, 10u}) {
    StoredMessage mms = InBox(MEC_LOCATION_PC, kDrafts, MEC_MSG_DRAFT, MEC_MSG_MMS);
    mms.to = u"5550001";
    mms.title = u"Holiday";
    mms.hasTitle = true;
    mms.data = u"/tmp/holiday.mms";
    mms.fields.uIndex = index;
    device_.lists[MEC_LOCATION_PC].push_back(mms);
    dlg_->Model().AddToStore(MEC_LOCATION_PC, mms);
  }
  device_.sendResults = {MEC_ERROR_COMM_FAILURE};
  device_.neverLeft = {};
  Select({u"Holiday"});
  Command(kCmdSendMms);
  ASSERT_EQ(device_.Sends().size(), 2u);
  EXPECT_EQ(InStore(MEC_MSG_UNSENT).size(), 1u);
  EXPECT_EQ(InStore(MEC_MSG_SENT).size(), 1u);
  EXPECT_EQ(device_.deletes.size(), 2u);
  EXPECT_NE(Notices().find("Done: 1. Not done: 1. In total: 2."), std::string::npos) << Notices();
}

// ------------------------------------------------------- with the phone

// The compose dialog over the device facade and the simulated Android phone:
// an edited PC draft to two receivers, the link ended once the second's
// request was written and before the phone answered it, in English and in
// German. The first reaches the phone as its text; the second may have
// gone: told as not known (look in the phone's Sent box first, kept in the
// PC's drafts), never as not sent, and kept as a draft of the PC. The draft
// the text came from goes only after both are filed. Before, the second was
// told "Not done: 1 ... What was not sent is kept in the Outbox of the PC."
// and kept unsent there, and sending it again sent it twice.
TEST(SendWithThePhone, AReceiverWhoseAnswerTheLinksEndTookIsToldNotKnownAndTheDraftGoesAfterIt) {
  struct Language {
    const char16_t* file;
    const char16_t* locale;
    const char* counts;  // SMS_SEND_SUCCESS_STR for 1 done of 2, the other not known
    const char* said;    // the sentence the user needs
  } languages[] = {
      {u"English.ini", u"en", "Done: 1. Not done: 0. In total: 2.",
       "The link ended before the phone answered; look in the phone's Sent box before sending it again."},
      {u"German.ini", u"de", "Erledigt: 1. Nicht erledigt: 0. Insgesamt: 2.",
       "Die Verbindung endete, bevor das Telefon antwortete; sehen Sie im Ordner „Gesendet“ des Telefons nach"},
  };
  for (const Language& language : languages) {
    SCOPED_TRACE(velmar::Utf16ToUtf8(language.file));
    phonelink::AndroidPhoneLink link;
    ASSERT_TRUE(link.Attach()) << link.Why();
    AddSkin(link.Folder().path());
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                    link.Folder().path() / "DeviceFacade.so");
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link.SocketParams().uPort);
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
    CResManager().SetLanguage(language.file, language.locale);
    _MEC_DEVICE_INFO phone = link.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    {
      CMessagesPaneDlg dlg;
      ASSERT_TRUE(dlg.CreateHidden());
      SendMessageW(dlg.GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
      ASSERT_EQ(dlg.GetLoadState(), 1);
      SendMessageW(dlg.GetSafeHwnd(), kMsgActivate, 1, 0);
      ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(dlg.GetSafeHwnd()) != FALSE; }, 30));
      dlg.ShowPcRoot();
      ASSERT_EQ(dlg.Model().CurrentStore(), MEC_LOCATION_PC);
      // Seventy Chinese characters and more: a UCS-2 text of two parts.
      std::u16string text;
      for (int i = 0; i < 75; ++i) text += u"\u6c49";
      StoredMessage draft;
      draft.fields.eType = MEC_MSG_SMS;
      draft.fields.eStatus = MEC_MSG_DRAFT;
      draft.fields.eLocation = MEC_LOCATION_PC;
      draft.fields.uBoxID = kFixedPcBoxes.draft;
      draft.to = u"10086;10010";
      draft.data = text;
      draft.hasData = true;
      draft.fields.uSizeofMsgData = static_cast<uint32_t>(text.size() + 1);
      ASSERT_EQ(Device().SaveMessage(draft), MEC_ERROR_SUCCESS);
      dlg.LoadStore(MEC_LOCATION_PC);
      ASSERT_EQ(dlg.Model().StoreCopy(MEC_LOCATION_PC).size(), 1u);
      const uint32_t draftIndex = dlg.Model().StoreCopy(MEC_LOCATION_PC)[0]->fields.uIndex;

      link.Phone().DropLinksOnCommand(BK_CMD_MSG_WRITE, 2);
      dlg.Composed().SetEditMode(true);
      CMessagesPaneNewDlg dialog(&dlg);
      dialog.SetMessage(dlg.Model().StoreCopy(MEC_LOCATION_PC)[0].get());
      dialog.SetMode(CMessagesPaneNewDlg::kEdit);
      dialog.SetConnectState(1);
      vt::Answer answer;
      answer.threadId = GetCurrentThreadId();
      answer.match = dlg.GetString(u"SMS_COMPOSE_WIN_TITLE").GetString();
      answer.drive = [](HWND d) { vt::ClickButton(d, 9047, vt::Wait::No); };
      vt::AnswerNext(answer);
      std::string summary;
      vt::Answer notice;
      notice.threadId = GetCurrentThreadId();
      notice.match = u"Velmar";
      notice.drive = [&summary](HWND box) {
        summary = ControlTexts(box);
        PostMessageW(box, WM_CLOSE, 0, 0);
      };
      vt::AnswerNext(notice);
      dialog.DoModal();
      vt::ClearAnswers();

      const auto sent = link.Phone().Messages().Sent();
      ASSERT_GE(sent.size(), 1u);
      EXPECT_EQ(sent[0].address, "10086");
      EXPECT_EQ(sent[0].data, velmar::Utf16ToUtf8(text));
      // The phone's second SIM is absent: the settings choose the first.
      EXPECT_EQ(sent[0].memory, 5u);
      EXPECT_EQ(link.Phone().CommandsReceived(BK_CMD_MSG_WRITE), 2u) << "the second's request reached the phone";
      EXPECT_NE(summary.find(language.counts), std::string::npos) << summary;
      EXPECT_NE(summary.find(language.said), std::string::npos) << summary;
      CString notKnown;
      notKnown.Format(dlg.GetString(u"SMS_SEND_NOT_KNOWN"), 1);
      EXPECT_NE(summary.find(Utf8(notKnown)), std::string::npos) << summary;
      EXPECT_EQ(summary.find(Utf8(dlg.GetString(u"SMS_UNSENT_KEPT_ON_PC"))), std::string::npos) << summary;

      // What the PC store holds now, read back from it: the first sent, the
      // second a draft of the PC, the draft it came from gone.
      dlg.Model().ReadStore(MEC_LOCATION_PC);
      std::vector<std::tuple<std::u16string, int, uint32_t>> stored;
      for (const MessageRef& m : dlg.Model().StoreCopy(MEC_LOCATION_PC)) {
        EXPECT_FALSE(m->fields.uIndex == draftIndex && m->to == draft.to) << "the draft it came from stays";
        stored.emplace_back(m->to, m->Status(), m->Status() == MEC_MSG_DRAFT ? m->fields.uBoxID : 0);
      }
      std::sort(stored.begin(), stored.end());
      EXPECT_EQ(stored, (std::vector<std::tuple<std::u16string, int, uint32_t>>{
                            {u"10010", MEC_MSG_DRAFT, kFixedPcBoxes.draft}, {u"10086", MEC_MSG_SENT, 0}}));
      dlg.Cleanup();
    }
    MEC_Shutdown();
  }
}
