// Delete and clear, and copy, cut, paste and drop between the stores, on the
// window against the test's device layer: what the store and the store
// lists lose and gain, in which order the device is asked, and what the
// user is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "device/services/facade/DeviceFacade.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/messages/ClipboardRules.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "plugins/messages/tests/PhoneWindow.h"
#include "platform/tracesink/TraceSink.h"
#include "tools/phonelink/AndroidPhoneLink.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;

// ------------------------------------------------------------------ rules

TEST(ClipboardRules, ReceiversAreCutToWholeOnesOnlyPastTheStoresLimit) {
  const std::u16string ten = u"0123456789";
  const std::u16string three = ten + u";" + ten + u";" + ten;
  const std::u16string seven = Repeat(ten + u";", 6) + ten;  // 7 x 11 = 77 characters joined
  std::u16string long300;
  for (int i = 0; i < 30; ++i) long300 += (i ? u";" : u"") + std::u16string(u"+49170") + Repeat(u"1", 3);
  struct Case {
    std::u16string to;
    int location;
    bool cut;
    std::u16string after;
  } cases[] = {
      {three, MEC_LOCATION_PHONE, false, three},
      {seven, MEC_LOCATION_PHONE, true, Repeat(ten + u";", 5)},
      {seven, MEC_LOCATION_SIM, true, Repeat(ten + u";", 5)},
      {long300, MEC_LOCATION_PC, false, long300},
      // One receiver longer than the limit leaves none.
      {Repeat(u"9", 70), MEC_LOCATION_PHONE, true, u""},
  };
  for (const Case& c : cases) {
    std::u16string to = c.to;
    EXPECT_EQ(TrimReceivers(to, ReceiversLimit(c.location)), c.cut) << velmar::Utf16ToUtf8(c.to);
    EXPECT_EQ(to, c.after) << velmar::Utf16ToUtf8(c.to);
  }
}

TEST(ClipboardRules, TheBoxOfARecordPastedOnAStoreRoot) {
  const uint32_t ids[kStandardBoxCount] = {1, 2, 3, 4, 11, 12, 13, 14};
  struct Case {
    int status, location;
    std::optional<uint32_t> box;
  } cases[] = {
      {MEC_MSG_RECEIVED_READ, MEC_LOCATION_PC, 1u},  {MEC_MSG_RECEIVED_UNREAD, MEC_LOCATION_PHONE, 11u},
      {MEC_MSG_SENT, MEC_LOCATION_PC, 3u},           {MEC_MSG_UNSENT, MEC_LOCATION_PHONE, 14u},
      {MEC_MSG_DRAFT, MEC_LOCATION_PC, 2u},          {MEC_MSG_RECEIVED_READ, MEC_LOCATION_SIM, 14u},
      {MEC_MSG_RECEIVED_UNREAD, MEC_LOCATION_SIM2, 15u}, {MEC_MSG_SENT, MEC_LOCATION_SIM, std::nullopt},
      {MEC_MSG_DRAFT, MEC_LOCATION_SIM2, std::nullopt}, {6, MEC_LOCATION_PC, std::nullopt},
      {0, MEC_LOCATION_PHONE, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RootBoxFor(c.status, c.location, ids), c.box) << c.status << "@" << c.location;
}

// A paste planned whole before anything is written, and the summary of how
// far it went: by the folder, the store's room, the statuses collected.
TEST(ClipboardRules, APasteIsPlannedWholeAndSummedUp) {
  auto message = [](int status, int parts = 1, std::u16string to = u"") {
    StoredMessage m = InBox(MEC_LOCATION_PC, 1, status);
    m.fields.uConcatSum = static_cast<uint32_t>(parts);
    m.to = std::move(to);
    return std::make_shared<const StoredMessage>(m);
  };
  auto folder = [](int location, uint32_t box) {
    _MEC_MSG_BOX f = FakeDevice::Box(location, box, MEC_MSG_BOX_INBOX, u"f");
    f.uSupportMsgType = 7;
    f.uSupportMsgStatus = 0x3F;
    return f;
  };
  const MessageRef in = message(MEC_MSG_RECEIVED_READ), sent = message(MEC_MSG_SENT),
                   twoParts = message(MEC_MSG_RECEIVED_READ, 2), preset = message(6),
                   many = message(MEC_MSG_SENT, 1, Repeat(u"0123456789;", 8));
  using Gate = PastePlan::Gate;
  struct Case {
    const char* what;
    _MEC_MSG_BOX into;
    bool connected, cut;
    int free;
    bool full;
    std::vector<MessageRef> collected;
    Gate gate;
    size_t items;
    const char16_t* key;  // the full notice, or the summary's after every save went through
    int first, second, third;
  } cases[] = {
      {"copy into a box", folder(MEC_LOCATION_PC, 5), false, false, 100, false, {in, sent, in}, Gate::Go, 3,
       u"SMS_SEND_SUCCESS_STR", 3, 0, 3},
      {"phone without the link", folder(MEC_LOCATION_PHONE, 5), false, false, 100, false, {in}, Gate::Nothing, 0,
       nullptr, 0, 0, 0},
      {"SIM root takes single received SMS", folder(MEC_LOCATION_SIM, kWholeStore), true, false, 100, false,
       {in, twoParts, sent}, Gate::Go, 1, u"SMS_SEND_RESULT_STR", 1, 2, 3},
      {"copy into a full store", folder(MEC_LOCATION_PHONE, 5), true, false, 1, true, {in, in}, Gate::Full, 0,
       u"SMS_COUNT_FULL_ME", 0, 0, 0},
      {"move into a store with one slot", folder(MEC_LOCATION_PHONE, 5), true, true, 1, true, {in, in}, Gate::Go, 1,
       u"SMS_SEND_RESULT_STR", 1, 1, 2},
      {"move into a store without a slot", folder(MEC_LOCATION_PC, 5), false, true, 0, true, {in}, Gate::Full, 0,
       u"SMS_COUNT_FULL_PC", 0, 0, 0},
      {"a status without a box on a root", folder(MEC_LOCATION_PHONE, kWholeStore), true, false, 100, false,
       {in, preset, in}, Gate::Go, 1, u"SMS_SEND_SUCCESS_STR", 1, 2, 3},
  };
  const uint32_t ids[kStandardBoxCount] = {1, 2, 3, 4, 11, 12, 13, 14};
  for (const Case& c : cases) {
    PasteRequest request;
    request.folder = c.into;
    request.connected = c.connected;
    request.cut = c.cut;
    request.freeSlots = c.free;
    request.full = c.full;
    std::copy(std::begin(ids), std::end(ids), request.boxIds);
    const PastePlan plan = PlanPaste(request, c.collected);
    EXPECT_EQ(plan.gate, c.gate) << c.what;
    ASSERT_EQ(plan.items.size(), c.items) << c.what;
    if (c.gate == Gate::Full) EXPECT_EQ(std::u16string(plan.fullKey), c.key) << c.what;
    for (const PasteItem& item : plan.items) {
      EXPECT_EQ(item.record.Location(), c.into.eLocation) << c.what;
      EXPECT_NE(item.record.fields.uBoxID, kWholeStore) << c.what;
    }
    if (c.gate != Gate::Go) continue;
    const int n = static_cast<int>(c.items);
    const std::optional<PasteNotice> summary = PasteSummary(plan, n, n);
    ASSERT_TRUE(summary) << c.what;
    EXPECT_EQ(std::u16string(summary->key), c.key) << c.what;
    EXPECT_EQ((std::vector<int>{summary->first, summary->second, summary->third}),
              (std::vector<int>{c.first, c.second, c.third}))
        << c.what;
  }

  // The receivers the phone cannot hold are cut, and the move keeps its
  // source; a failed second save counts the first as done.
  PasteRequest request;
  request.folder = folder(MEC_LOCATION_PHONE, 5);
  request.connected = true;
  request.cut = true;
  request.freeSlots = 10;
  const PastePlan plan = PlanPaste(request, {sent, many, in});
  ASSERT_EQ(plan.items.size(), 3u);
  EXPECT_FALSE(plan.items[0].trimmed);
  EXPECT_TRUE(plan.items[1].trimmed);
  EXPECT_LE(plan.items[1].record.to.size(), ReceiversLimit(MEC_LOCATION_PHONE));
  EXPECT_EQ(plan.items[1].source.eLocation, MEC_LOCATION_PC);
  const PasteNotice failed = PasteFailureNotice(plan, 2);
  EXPECT_EQ((std::vector<int>{failed.first, failed.second, failed.third}), (std::vector<int>{1, 2, 3}));
  // A folder that takes none of the messages plans nothing.
  request.folder.uSupportMsgStatus = 0;
  EXPECT_EQ(PlanPaste(request, {in}).gate, Gate::Nothing);
}

// ----------------------------------------------------------------- window

namespace {

constexpr uint32_t kPcIn = 1, kPcDraft = 2, kPcSent = 3, kPcOut = 4, kPcWork = 9;
constexpr uint32_t kPhoneIn = 21, kPhoneOut = 22;

_MEC_MSG_BOX Accepting(_MEC_MSG_BOX box, uint8_t types, uint8_t statuses) {
  box.uSupportMsgType = types;
  box.uSupportMsgStatus = statuses;
  return box;
}

StoredMessage Numbered(int location, uint32_t box, int status, uint32_t index, const char16_t* text) {
  StoredMessage m = InBox(location, box, status);
  m.fields.uIndex = index;
  m.fields.uConcatSum = 1;
  m.data = text;
  return m;
}

}  // namespace

class ClipboardTest : public MessagesWindowTest {
 protected:
  void SetUp() override {
    device_.boxes[MEC_LOCATION_PC] = {
        Accepting(FakeDevice::Box(2, kPcIn, MEC_MSG_BOX_INBOX, u"in"), 7, 3),
        Accepting(FakeDevice::Box(2, kPcDraft, MEC_MSG_BOX_DRAFTS, u"drafts"), 7, 24),
        Accepting(FakeDevice::Box(2, kPcSent, MEC_MSG_BOX_SENT, u"sent"), 7, 4),
        Accepting(FakeDevice::Box(2, kPcOut, MEC_MSG_BOX_OUTBOX, u"out"), 7, 8),
        Accepting(FakeDevice::Box(2, kPcWork, 9, u"Work"), 7, 31)};
    device_.boxes[MEC_LOCATION_PHONE] = {Accepting(FakeDevice::Box(1, kPhoneIn, MEC_MSG_BOX_INBOX, u"in"), 7, 3),
                                         Accepting(FakeDevice::Box(1, kPhoneOut, MEC_MSG_BOX_OUTBOX, u"out"), 7, 8)};
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM, MEC_LOCATION_SIM2})
      device_.capacity[location] = 100;
  }
  // An answer a failed test left must not drive the next test's boxes.
  void TearDown() override { vt::ClearAnswers(); }
  // The window with the phone linked and loaded, and the PC root shown.
  void Open() {
    Make();
    dlg_->ShowWindow(SW_SHOW);
    dlg_->SetConnectionState(kLinkUp);
    dlg_->SetPhoneLoaded(true);
    for (int location : {MEC_LOCATION_PC, MEC_LOCATION_PHONE, MEC_LOCATION_SIM}) {
      dlg_->BuildBoxNodes(location);
      dlg_->Model().ReadStore(location);
    }
    Click(dlg_->RootItem(kStorePc));
  }
  HTREEITEM Child(int store, const char* label) {
    CTreeCtrl& tree = dlg_->Tree();
    for (HTREEITEM i = tree.GetChildItem(dlg_->RootItem(store)); i; i = tree.GetNextSiblingItem(i))
      if (Utf8(tree.GetItemText(i)).rfind(label, 0) == 0) return i;
    ADD_FAILURE() << "no folder " << label;
    return nullptr;
  }
  void Click(HTREEITEM item) { ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), item)); }
  // Selects the list rows whose content is one of `texts`.
  void Select(std::vector<std::string> texts) {
    CSortListCtrl& list = dlg_->List();
    list.SetItemState(-1, 0, LVIS_SELECTED);
    for (int row = 0; row < list.GetItemCount(); ++row) {
      if (std::find(texts.begin(), texts.end(), Utf8(list.GetItemText(row, 1))) != texts.end())
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
  }
  // Each next box (question or message) is answered with OK and its text
  // kept in `shown_`.
  void Answer(int count) {
    for (int i = 0; i < count; ++i) {
      vt::Answer a;
      a.threadId = GetCurrentThreadId();
      a.drive = [this](HWND box) {
        shown_.push_back(ControlTexts(box));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      };
      vt::AnswerNext(a);
    }
  }
  void Command(UINT id) { SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, id, 0); }
  std::vector<std::string> Shown() { return ListColumn(dlg_->List(), 1); }
  std::vector<std::string> Texts(int location) {
    std::vector<std::string> texts;
    for (const StoredMessage& m : device_.lists[location]) texts.push_back(velmar::Utf16ToUtf8(m.data));
    return texts;
  }
  size_t StoreListSize(int location) { return dlg_->Model().StoreCopy(location).size(); }
  bool Told(size_t box, const std::string& text) {
    return box < shown_.size() && shown_[box].find(text) != std::string::npos;
  }
  void SetWriteToSim(int on) { program_.SetInt(u"FEATURE_SWITCH", u"APP_WRITE_TO_SIM_OK", on); }

  FakeDevice device_;
  std::vector<std::string> shown_;
};

// ------------------------------------------------------------------ delete

TEST_F(ClipboardTest, DeletingOneRowAsksDeletesAndCountsOne) {
  device_.lists[MEC_LOCATION_PC] = {Numbered(2, kPcIn, 1, 1, u"a"), Numbered(2, kPcIn, 1, 2, u"b")};
  Open();
  Select({"b"});
  Answer(2);
  Command(kIdDelete);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_TRUE(Told(0, "elete")) << shown_[0];
  EXPECT_TRUE(Told(1, ": 1. Not done: 0. In total: 1.")) << shown_[1];
  EXPECT_EQ(Texts(MEC_LOCATION_PC), std::vector<std::string>{"a"});
  EXPECT_EQ(Shown(), std::vector<std::string>{"a"});
  EXPECT_EQ(StoreListSize(MEC_LOCATION_PC), 1u);
  EXPECT_EQ(vt::PendingAnswers(), 0u);

  // Cancel at the question deletes nothing.
  Select({"a"});
  vt::Answer no;
  no.threadId = GetCurrentThreadId();
  no.drive = [](HWND box) { PostMessageW(box, WM_COMMAND, IDCANCEL, 0); };
  vt::AnswerNext(no);
  Command(kIdDelete);
  EXPECT_EQ(Texts(MEC_LOCATION_PC), std::vector<std::string>{"a"});
}

// The click that takes the focus from the search box lands on the row found,
// not on the row that took its place in the whole folder.
TEST_F(ClipboardTest, AClickOnARowFoundActsOnThatMessage) {
  auto& pc = device_.lists[MEC_LOCATION_PC];
  for (uint32_t i = 1; i <= 5; ++i) pc.push_back(Numbered(2, kPcIn, 1, i, (u"Bulk " + std::u16string(1, u'0' + i)).c_str()));
  pc.push_back(Numbered(2, kPcIn, 1, 6, u"Dinner at eight"));
  Open();
  HWND search = GetDlgItem(dlg_->GetSafeHwnd(), kIdSearch);
  ::SetFocus(search);
  ASSERT_TRUE(vt::TypeText(search, u"Dinner"));
  ASSERT_EQ(Shown(), std::vector<std::string>{"Dinner at eight"});
  ASSERT_TRUE(vt::ClickListItem(dlg_->List().GetSafeHwnd(), 0));
  ASSERT_EQ(::GetFocus(), dlg_->List().GetSafeHwnd());
  ASSERT_TRUE(dlg_->Model().Selected());
  EXPECT_EQ(velmar::Utf16ToUtf8(dlg_->Model().Selected()->data), "Dinner at eight");
  Answer(2);
  Command(kIdDelete);
  EXPECT_TRUE(Told(1, ": 1. Not done: 0. In total: 1.")) << (shown_.size() > 1 ? shown_[1] : "");
  EXPECT_EQ(Texts(MEC_LOCATION_PC), (std::vector<std::string>{"Bulk 1", "Bulk 2", "Bulk 3", "Bulk 4", "Bulk 5"}));
}

TEST_F(ClipboardTest, ARefusedDeleteStopsThereAndTheListShowsWhatTheStoreStillHolds) {
  auto& phone = device_.lists[MEC_LOCATION_PHONE];
  for (uint32_t i = 1; i <= 6; ++i) phone.push_back(Numbered(1, kPhoneIn, 1, i, (u"m" + std::u16string(1, u'0' + i)).c_str()));
  device_.refusedDeletes = {3};
  Open();
  Click(dlg_->RootItem(kStorePhone));
  Select({"m1", "m2", "m3", "m4", "m5"});
  Answer(2);
  Command(kCmdDelete);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_TRUE(Told(1, "could not be deleted")) << shown_[1];
  EXPECT_EQ(device_.log, (std::vector<std::string>{"delete 1:1", "delete 1:2", "delete 1:3"}));
  // The phone's deletes wait off the window's thread.
  for (std::thread::id thread : device_.deleteThreads) EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(Texts(MEC_LOCATION_PHONE), (std::vector<std::string>{"m3", "m4", "m5", "m6"}));
  EXPECT_EQ(StoreListSize(MEC_LOCATION_PHONE), 4u);
  std::vector<std::string> rows = Shown();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"m3", "m4", "m5", "m6"}));
}

TEST_F(ClipboardTest, ClearEmptiesTheStoreOnARootAndOnlyItsBoxOnABox) {
  device_.lists[MEC_LOCATION_PC] = {Numbered(2, kPcIn, 1, 1, u"in"), Numbered(2, kPcWork, 1, 2, u"work"),
                                    Numbered(2, kPcWork, 1, 3, u"work2")};
  Open();
  Click(Child(kStorePc, "Work"));
  dlg_->GetDlgItem(kIdSummary)->SetWindowText(u"Work: 2");
  Answer(2);
  Command(kCmdClearFolder);
  EXPECT_EQ(device_.log, std::vector<std::string>{"clear 2:9"});
  EXPECT_TRUE(Told(0, "Delete all messages in \"Work\"?")) << shown_[0];  // what is cleared, without its count
  EXPECT_EQ(Texts(MEC_LOCATION_PC), std::vector<std::string>{"in"});
  EXPECT_EQ(StoreListSize(MEC_LOCATION_PC), 1u);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(TextOf(dlg_->GetDlgItem(kIdSummary)->GetSafeHwnd()), "Work:0");
  EXPECT_TRUE(Told(1, "deleted")) << shown_[1];

  // A refused clear changes nothing.
  device_.clearResult = MEC_ERROR_COMM_FAILURE;
  Click(dlg_->RootItem(kStorePc));
  Answer(2);
  Command(kCmdClearFolder);
  EXPECT_TRUE(Told(2, "Delete all messages in \"PC\"?")) << shown_[2];
  EXPECT_TRUE(Told(3, "could not be deleted"));
  EXPECT_EQ(StoreListSize(MEC_LOCATION_PC), 1u);

  device_.clearResult = MEC_ERROR_SUCCESS;
  dlg_->GetDlgItem(kIdSummary)->SetWindowText(u"");
  Answer(2);
  Command(kCmdClearFolder);
  EXPECT_EQ(device_.log.back(), "clear 2:-1");
  EXPECT_EQ(StoreListSize(MEC_LOCATION_PC), 0u);
  EXPECT_EQ(TextOf(dlg_->GetDlgItem(kIdSummary)->GetSafeHwnd()), "");
}

// ------------------------------------------------------------------- paste

TEST_F(ClipboardTest, ASimRootTakesOnlySingleReceivedSmsAndTheSummaryCountsTheRest) {
  StoredMessage two = Numbered(2, kPcIn, MEC_MSG_RECEIVED_READ, 2, u"two parts");
  two.fields.uConcatSum = 2;
  device_.lists[MEC_LOCATION_PC] = {Numbered(2, kPcIn, MEC_MSG_RECEIVED_UNREAD, 1, u"single"), two,
                                    Numbered(2, kPcSent, MEC_MSG_SENT, 3, u"sent")};
  SetWriteToSim(1);
  Open();
  Select({"single", "two parts", "sent"});
  Command(kIdCopy);
  EXPECT_EQ(dlg_->Model().CopyList().size(), 3u);
  Click(dlg_->RootItem(kStoreSim));
  Answer(1);
  Command(kIdPaste);
  ASSERT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.saved[0].fields.uBoxID, 14u);
  EXPECT_EQ(device_.saved[0].Location(), MEC_LOCATION_SIM);
  EXPECT_EQ(Texts(MEC_LOCATION_SIM), std::vector<std::string>{"single"});
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(Told(0, "Pasted: 1. Not pasted: 2. Messages: 3.")) << shown_[0];
  EXPECT_EQ(Shown(), std::vector<std::string>{"single"});
}

TEST_F(ClipboardTest, ACutSavesFirstDeletesSecondAndKeepsASourceItCouldNotDelete) {
  device_.lists[MEC_LOCATION_PHONE] = {Numbered(1, kPhoneIn, 1, 7, u"p7"), Numbered(1, kPhoneIn, 1, 8, u"p8"),
                                       Numbered(1, kPhoneIn, 1, 9, u"p9")};
  device_.refusedDeletes = {8};
  Open();
  Click(dlg_->RootItem(kStorePhone));
  Select({"p7", "p8"});
  Command(kIdCut);
  EXPECT_TRUE(dlg_->CutMode());
  Click(Child(kStorePc, "Inbox"));
  Answer(1);
  Command(kIdPaste);
  EXPECT_EQ(device_.log, (std::vector<std::string>{"save 2:1000", "delete 1:7", "save 2:1001", "delete 1:8"}));
  EXPECT_EQ(Texts(MEC_LOCATION_PC), (std::vector<std::string>{"p7", "p8"}));
  for (const StoredMessage& m : device_.lists[MEC_LOCATION_PC]) EXPECT_EQ(m.fields.uBoxID, kPcIn);
  // The phone's list loses the one whose delete went through.
  EXPECT_EQ(Texts(MEC_LOCATION_PHONE), (std::vector<std::string>{"p8", "p9"}));
  EXPECT_EQ(StoreListSize(MEC_LOCATION_PHONE), 2u);
  EXPECT_TRUE(Told(0, ": 2. Not done: 0. In total: 2.")) << shown_[0];
  // After a cut the lists are empty: a second paste does nothing.
  EXPECT_TRUE(dlg_->Model().PasteList().empty());
  EXPECT_FALSE(dlg_->GetDlgItem(kIdPaste)->IsWindowEnabled());
  Command(kIdPaste);
  EXPECT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST_F(ClipboardTest, AfterACopyTheSameMessagesPasteAgain) {
  device_.lists[MEC_LOCATION_PC] = {Numbered(2, kPcIn, 1, 1, u"again")};
  Open();
  Select({"again"});
  Command(kCmdCopy);
  Click(Child(kStorePc, "Work"));
  Answer(2);
  Command(kIdPaste);
  Command(kCmdPaste);
  EXPECT_EQ(device_.saved.size(), 2u);
  EXPECT_EQ(Texts(MEC_LOCATION_PC), (std::vector<std::string>{"again", "again", "again"}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"again", "again"}));
  EXPECT_TRUE(dlg_->GetDlgItem(kIdPaste)->IsWindowEnabled());
}

TEST_F(ClipboardTest, APasteThatMeetsAStatusWithoutABoxEndsWithTheSummary) {
  StoredMessage preset = Numbered(2, kPcWork, 6, 2, u"preset");
  device_.lists[MEC_LOCATION_PC] = {Numbered(2, kPcWork, 1, 1, u"first"), preset, Numbered(2, kPcWork, 1, 3, u"third")};
  Open();
  Click(Child(kStorePc, "Work"));
  Select({"first", "preset", "third"});
  Command(kIdCopy);
  Click(dlg_->RootItem(kStorePhone));
  Answer(1);
  Command(kIdPaste);
  EXPECT_EQ(Texts(MEC_LOCATION_PHONE), std::vector<std::string>{"first"});
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(Told(0, ": 1. Not done: 2. In total: 3.")) << shown_[0];
  EXPECT_EQ(Shown(), std::vector<std::string>{"first"});
}

TEST_F(ClipboardTest, AStoreWithoutAFreeSlotTakesNothing) {
  device_.lists[MEC_LOCATION_PC] = {Numbered(2, kPcIn, 1, 1, u"x"), Numbered(2, kPcIn, 1, 2, u"y")};
  device_.lists[MEC_LOCATION_PHONE] = {Numbered(1, kPhoneIn, 1, 5, u"there")};
  device_.capacity[MEC_LOCATION_PHONE] = 1;
  Open();
  Select({"x", "y"});
  Command(kIdCopy);
  Click(dlg_->RootItem(kStorePhone));
  Answer(1);
  Command(kIdPaste);
  EXPECT_TRUE(Told(0, "phone's message store is full")) << (shown_.empty() ? "" : shown_[0]);
  // A cut into a store without a free slot, also one holding more than its
  // capacity, writes nothing either and says so.
  device_.capacity[MEC_LOCATION_PHONE] = 0;
  Click(dlg_->RootItem(kStorePc));
  Select({"x", "y"});
  Command(kIdCut);
  Click(dlg_->RootItem(kStorePhone));
  Answer(1);
  Command(kIdPaste);
  EXPECT_TRUE(device_.saved.empty());
  EXPECT_TRUE(Told(1, "phone's message store is full"));
  EXPECT_EQ(Texts(MEC_LOCATION_PC), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST_F(ClipboardTest, LongReceiversStayWholeOnThePcAndACutToThePhoneKeepsItsSource) {
  std::u16string receivers;
  for (int i = 0; i < 26; ++i) receivers += (i ? u";" : u"") + std::u16string(u"+4917012") + std::u16string(1, u'0' + i % 10) + u"34";
  ASSERT_GE(receivers.size(), 300u);
  StoredMessage sent = Numbered(2, kPcSent, MEC_MSG_SENT, 1, u"to many");
  sent.from.clear();
  sent.to = receivers;
  device_.lists[MEC_LOCATION_PC] = {sent};
  device_.boxes[MEC_LOCATION_PHONE][1].uSupportMsgStatus = 12;
  Open();
  Select({"to many"});
  Command(kIdCopy);
  Click(Child(kStorePc, "Work"));
  Answer(1);
  Command(kIdPaste);
  ASSERT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.saved[0].to, receivers);

  // The phone keeps 60 characters: the user is told, and the moved message
  // stays where it was with all its receivers.
  Click(Child(kStorePc, "Sent"));
  Select({"to many"});
  Command(kIdCut);
  Click(Child(kStorePhone, "Outbox"));
  Answer(2);
  Command(kIdPaste);
  ASSERT_EQ(device_.saved.size(), 2u);
  EXPECT_LE(device_.saved[1].to.size(), 60u);
  EXPECT_EQ(receivers.rfind(device_.saved[1].to, 0), 0u);
  EXPECT_TRUE(Told(2, "kept only the receivers")) << (shown_.size() > 2 ? shown_[2] : "");
  EXPECT_EQ(device_.lists[MEC_LOCATION_PC].size(), 2u);
  EXPECT_EQ(device_.lists[MEC_LOCATION_PC][0].to, receivers);
  EXPECT_EQ(std::ranges::count_if(device_.log.Copy(), [](const std::string& l) { return l.rfind("delete", 0) == 0; }), 0);
}

// -------------------------------------------------------------------- drag

TEST_F(ClipboardTest, DraggedRowsDropOnAcceptingFoldersOnly) {
  device_.lists[MEC_LOCATION_PHONE] = {Numbered(1, kPhoneIn, 1, 7, u"dragged")};
  Open();
  Click(dlg_->RootItem(kStorePhone));
  CSortListCtrl& list = dlg_->List();
  CMyTreeCtrl& tree = dlg_->Tree();
  HWND treeWindow = tree.GetSafeHwnd();
  auto labelOf = [&](HTREEITEM node) {
    CRect r;
    tree.GetItemRect(node, &r, TRUE);
    return r.CenterPoint();
  };
  // The drag starts in the list; over the tree the list lets the pointer go.
  CRect treeArea;
  tree.GetWindowRect(&treeArea);
  const CPoint sim = labelOf(dlg_->RootItem(kStoreSim));
  POINT over{treeArea.left + sim.x, treeArea.top + sim.y};
  ScreenToClient(list.GetSafeHwnd(), &over);
  ASSERT_TRUE(vt::DragListItem(list.GetSafeHwnd(), 0, over));
  EXPECT_TRUE(dlg_->IsDragging());
  EXPECT_EQ(dlg_->Model().PasteList().size(), 1u);

  // The SIM with writing to it off: the "no" cursor, and a release there
  // pastes nothing and ends the drag.
  SetCursor(nullptr);
  SendMessageW(treeWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(sim.x, sim.y));
  EXPECT_EQ(GetCursor(), tree.NoDropCursor());
  SendMessageW(treeWindow, WM_LBUTTONUP, 0, MAKELPARAM(sim.x, sim.y));
  EXPECT_FALSE(dlg_->IsDragging());
  EXPECT_TRUE(device_.saved.empty());

  // Over the PC node the hand, and the node becomes the selected folder;
  // the release pastes there.
  dlg_->BeginDragging();
  const CPoint pc = labelOf(dlg_->RootItem(kStorePc));
  SendMessageW(treeWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pc.x, pc.y));
  EXPECT_EQ(GetCursor(), tree.DropCursor());
  EXPECT_EQ(tree.GetSelectedItem(), dlg_->RootItem(kStorePc));
  EXPECT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_PC);
  Answer(1);
  SendMessageW(treeWindow, WM_LBUTTONUP, 0, MAKELPARAM(pc.x, pc.y));
  EXPECT_FALSE(dlg_->IsDragging());
  EXPECT_EQ(Texts(MEC_LOCATION_PC), std::vector<std::string>{"dragged"});
  EXPECT_EQ(device_.lists[MEC_LOCATION_PC][0].fields.uBoxID, kPcIn);
  // A copy: the phone keeps it.
  EXPECT_EQ(Texts(MEC_LOCATION_PHONE), std::vector<std::string>{"dragged"});
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

// ---------------------------------------------------- with the simulated phone

namespace {

std::vector<std::string> PhoneTexts(phonelink::AndroidPhoneLink& link) {
  std::vector<std::string> texts;
  for (const auto& m : link.Phone().Messages().Messages(6)) texts.push_back(m.data);
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace

// A cut from the phone's list onto the PC node moves the message into the PC
// store and off the phone; Delete removes a phone message on the phone.
TEST(ClipboardWithThePhone, ACutMovesPhoneMessagesToThePcAndDeleteRemovesThemFromThePhone) {
  phonelink::AndroidPhoneLink link;
  ASSERT_TRUE(link.Attach()) << link.Why();
  ASSERT_EQ(StartWithPhone(link), MEC_ERROR_SUCCESS);
  {
    std::vector<std::string> shown;
    auto answer = [&shown] {
      vt::Answer a;
      a.threadId = GetCurrentThreadId();
      a.drive = [&shown](HWND box) {
        shown.push_back(ControlTexts(box));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      };
      vt::AnswerNext(a);
    };
    CMessagesPaneDlg dlg;
    ASSERT_TRUE(dlg.CreateHidden());
    HWND w = dlg.GetSafeHwnd();
    SendMessageW(w, kMsgDeviceState, kLinkUp, 0);
    ASSERT_EQ(dlg.GetLoadState(), 1);
    SendMessageW(w, kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(w) != FALSE; }, 30));
    const int pcBefore = MEC_GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, MEC_LOCATION_PC,
                                             static_cast<_MEC_MSG_NUM>(0));
    const std::vector<std::string> before = PhoneTexts(link);

    CMyTreeCtrl& tree = dlg.Tree();
    CSortListCtrl& list = dlg.List();
    ASSERT_TRUE(vt::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStorePhone)));
    auto select = [&](const std::vector<std::string>& texts) {
      list.SetItemState(-1, 0, LVIS_SELECTED);
      for (int row = 0; row < list.GetItemCount(); ++row)
        if (std::find(texts.begin(), texts.end(), Utf8(list.GetItemText(row, 1))) != texts.end())
          list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    };
    select({"Yes, see you there.", "Are you back in town?"});
    SendMessageW(w, WM_COMMAND, kIdCut, 0);
    ASSERT_TRUE(vt::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStorePc)));
    answer();
    SendMessageW(w, WM_COMMAND, kIdPaste, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(": 2. Not done: 0."), std::string::npos) << shown[0];
    EXPECT_EQ(MEC_GetMessageCount(MEC_MSG_BOX_ALL, 0, MEC_MSG_TYPE_ALL, MEC_MSG_STATUS_ALL, MEC_LOCATION_PC,
                                  static_cast<_MEC_MSG_NUM>(0)),
              pcBefore + 2);
    std::vector<std::string> rows = ListColumn(list, 1);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Yes, see you there."), rows.end());
    std::vector<std::string> left = before;
    std::erase_if(left, [](const std::string& t) { return t == "Yes, see you there." || t == "Are you back in town?"; });
    EXPECT_EQ(PhoneTexts(link), left);

    // Delete on the phone's list removes it from the phone.
    ASSERT_TRUE(vt::ClickTreeItem(tree.GetSafeHwnd(), dlg.RootItem(kStorePhone)));
    select({"Your parcel is on its way."});
    answer();
    answer();
    SendMessageW(w, WM_COMMAND, kIdDelete, 0);
    std::erase(left, "Your parcel is on its way.");
    EXPECT_EQ(PhoneTexts(link), left);
    rows = ListColumn(list, 1);
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "Your parcel is on its way."), rows.end());
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    MEC_Disconnect();
    SendMessageW(w, kMsgDeviceState, kLinkDown, 0);
    dlg.Cleanup();
  }
  MEC_Shutdown();
}
