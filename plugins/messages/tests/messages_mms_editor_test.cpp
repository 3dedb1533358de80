// The MMS composer's side of the messages window: its argument vectors, the
// notice record and the hidden window that takes it (only from the composer
// this window started, only files of the composer's work folder), and the
// composed MMS saved as a draft.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/controls/ctl_testing.h"
#include "platform/core/filewrite.h"
#include "platform/core/launch.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/messages/ComposedMms.h"
#include "plugins/messages/KeptHandOvers.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MmsEditorLink.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;

namespace {
// The composer run the tests' notices come from: this process.
uint32_t Self() { return static_cast<uint32_t>(getpid()); }
}  // namespace

TEST(MmsEditorLink, ReceiversAndArgumentsReachTheComposerAsTheyStand) {
  const struct {
    std::u16string in, out;
  } cases[] = {{u"<A>1;2", u"1;2;"}, {u"", u";"}, {u"<Ann Lee>555;", u"555;;"}, {u"7", u"7;"}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeReceivers(c.in), c.out) << velmar::Utf16ToUtf8(c.in);

  EXPECT_EQ(NewMmsArguments("/p/SlideComposer", true), (std::vector<std::string>{"/p/SlideComposer", "Con"}));
  // A subject with quotes, blanks and ";" is one argument, unchanged.
  const auto open = OpenMmsArguments("/p/SlideComposer", u"/m/a b.mms", u"say \"hi\"; now", u"<A>1;2", false);
  EXPECT_EQ(open, (std::vector<std::string>{"/p/SlideComposer", "open", "/m/a b.mms", "say \"hi\"; now", "1;2;",
                                            "Discon"}));
}

TEST(MmsEditorLink, TheNoticeRecordIsReadWholeOrNotAtAll) {
  MmsEditorNotice record{};
  std::memset(record.subject, 'S', sizeof record.subject);  // no terminator
  std::strcpy(record.path, "/w/TempMMS.mms");
  std::strcpy(record.receivers, "1;2;");
  record.operation = kEditorSave;
  const auto texts = ReadEditorNotice(&record, sizeof record);
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->subject.size(), 255u);
  EXPECT_EQ(texts->path, u"/w/TempMMS.mms");
  EXPECT_EQ(texts->receivers, u"1;2;");
  EXPECT_EQ(texts->operation, kEditorSave);
  EXPECT_FALSE(ReadEditorNotice(&record, sizeof record - 1));
  EXPECT_FALSE(ReadEditorNotice(&record, sizeof record + 4));
}

TEST(MmsEditorLink, CopiesInTheSameSecondAndFilesOutsideTheWorkFolder) {
  velmar::test::TempDir dir;
  std::tm when{};
  when.tm_year = 2011 - 1900;
  when.tm_mon = 7;
  when.tm_mday = 12;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  const std::string first = MmsCopyPath(dir.path().string(), when);
  EXPECT_EQ(std::filesystem::path(first).filename(), "2011-08-12-09-05-07-0.mms");
  std::ofstream(first) << "x";
  EXPECT_EQ(std::filesystem::path(MmsCopyPath(dir.path().string(), when)).filename(), "2011-08-12-09-05-07-1.mms");

  const std::string work = dir.File("work");
  std::filesystem::create_directories(work);
  std::ofstream(work + "/TempMMS.mms") << "x";
  std::ofstream(dir.File("secret.txt")) << "x";
  std::filesystem::create_symlink(dir.File("secret.txt"), work + "/link.mms");
  EXPECT_TRUE(FileInsideFolder(work + "/TempMMS.mms", work));
  EXPECT_FALSE(FileInsideFolder(work + "/../secret.txt", work));
  EXPECT_FALSE(FileInsideFolder(work + "/link.mms", work));
  EXPECT_FALSE(FileInsideFolder(work + "/missing.mms", work));
  EXPECT_FALSE(FileInsideFolder(work, work));
}

class MmsEditorTest : public MessagesWindowTest {
 protected:
  void SetUp() override {
    device_.capacity[MEC_LOCATION_PC] = 1000;
    Make();
    SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
    work_ = program_.path() / kComposerWorkFolder;
    std::filesystem::create_directories(work_);
    std::ofstream(work_ / "TempMMS.mms", std::ios::binary) << std::string("\x84\xA3\x00", 3);
  }
  void TearDown() override { vt::ClearAnswers(); }
  // Hands a notice to the hidden window as the composer does.
  void Notice(int operation, const std::string& path, const std::string& subject, const std::string& receivers) {
    MmsEditorNotice record{};
    std::strncpy(record.path, path.c_str(), 255);
    std::strncpy(record.subject, subject.c_str(), 255);
    std::strncpy(record.receivers, receivers.c_str(), 255);
    record.operation = operation;
    record.handOver = ++handOvers_;
    // Each hand-over as a composer run of its own: a run's second one is
    // never carried out.
    if (dlg_->Composed().FromComposer(static_cast<uint32_t>(getpid()))) dlg_->Composed().ComposerStarted(getpid());
    COPYDATASTRUCT data{0, sizeof record, &record};
    HWND hidden = FindWindowW(nullptr, u"MMS_manageRas");
    ASSERT_NE(hidden, nullptr);
    SendMessageW(hidden, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    vt::PumpFor(50);
  }
  std::filesystem::path work_;
  FakeDevice device_;
  uint32_t handOvers_ = 0;
};

// Only the composer this window started is heard, and only about its own
// work folder's files.
TEST_F(MmsEditorTest, NoticesFromAnotherProcessOrAboutOtherFilesAreRefused) {
  const std::string temp = (work_ / "TempMMS.mms").string();
  dlg_->Composed() = ComposedMms();
  Notice(kEditorSave, temp, "Trip", "5550001;");
  EXPECT_TRUE(device_.saved.empty());
  EXPECT_TRUE(dlg_->Composed().Path().empty());

  dlg_->Composed().ComposerStarted(static_cast<int>(getpid()));
  std::ofstream(program_.File("App.Config.ini.mms")) << "x";
  Notice(kEditorSave, program_.File("App.Config.ini.mms"), "Trip", "5550001;");
  EXPECT_TRUE(device_.saved.empty());

  // Picking receivers opens the contact picker (cancelled here) and leaves
  // the texts as they are; a save replaces them.
  vt::Answer picker;
  picker.threadId = GetCurrentThreadId();
  picker.match = u"Chosen Contact";
  picker.result = IDCANCEL;
  vt::AnswerNext(picker);
  Notice(kEditorPick, "", "other", "9;");
  EXPECT_TRUE(PumpUntil([] { return vt::PendingAnswers() == 0; }, 30)) << "the picker opened";
  vt::ClearAnswers();
  EXPECT_TRUE(dlg_->Composed().Path().empty());
  Notice(kEditorSave, temp, "Trip", "5550001;5550002;");
  ASSERT_EQ(device_.saved.size(), 1u);
  const StoredMessage& saved = device_.saved[0];
  EXPECT_EQ(saved.fields.eType, MEC_MSG_MMS);
  EXPECT_EQ(saved.fields.eStatus, MEC_MSG_DRAFT);
  EXPECT_EQ(saved.fields.uBoxID, kFixedPcBoxes.draft);
  EXPECT_EQ(saved.title, u"Trip");
  EXPECT_EQ(saved.to, u"5550001;5550002;");
  // The copy in MMSData of the user's private folder, beside every other
  // MMS of the suite, not the composer's file nor the program folder.
  const std::filesystem::path copy = velmar::Utf16ToUtf8(saved.data);
  // A whole message: the receivers and the subject in its header fields,
  // then the body the composer wrote, from which the message goes.
  const std::string bytes = velmar::test::ReadFile(copy);
  EXPECT_EQ(saved.fields.uSizeofMsgData, bytes.size());
  ASSERT_GT(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\x84\xA3\x00", 3));
  EXPECT_EQ(saved.fields.uMmsOffset, bytes.size() - 1);
  KeptTexts texts;
  ASSERT_TRUE(ReadKeptTexts(copy.string(), texts));
  EXPECT_EQ(texts.receivers, u"5550001;5550002");
  EXPECT_EQ(texts.subject, u"Trip");
  EXPECT_EQ(copy.parent_path(), std::filesystem::path(MmsDataFolder()));
  EXPECT_EQ(copy.parent_path().parent_path(), std::filesystem::path(velmar::UserDataFolder()));
  EXPECT_TRUE(std::filesystem::exists(copy));
  EXPECT_FALSE(std::filesystem::exists(program_.path() / kMmsDataFolder));
  struct stat folder {}, file {};
  ASSERT_EQ(stat(copy.parent_path().c_str(), &folder), 0);
  ASSERT_EQ(stat(copy.c_str(), &file), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PC).size(), 1u);
}

// ------------------------------------------------------------ the hand-back

namespace {

// Ends whatever modal window a stuck test left open, so a fault shows as a
// failure instead of a test that never ends.
class Watchdog {
 public:
  explicit Watchdog(int seconds) : thread_([this, seconds] {
      std::unique_lock lock(m_);
      if (cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) return;
      fired_ = true;
      const DWORD self = GetCurrentProcessId();
      EnumWindows(
          [](HWND w, LPARAM p) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == static_cast<DWORD>(p) && IsWindowVisible(w)) PostMessageW(w, WM_CLOSE, 0, 0);
            return TRUE;
          },
          static_cast<LPARAM>(self));
    }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
    EXPECT_FALSE(fired_) << "a modal window was left open";
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// Handles what is queued on this thread now (the hidden window posts its
// work to the messages window), without waiting for more.
void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::u16string Numbers(int count) {
  std::u16string all;
  for (int i = 0; i < count; ++i) all += velmar::Utf8ToUtf16(std::to_string(5550000 + i)) + u";";
  return all;
}

size_t FilesIn(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) return 0;
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

// A composed MMS's rules, without a window: the store it goes to, the
// receivers a send takes, and how a draft is stored for each edit.
TEST(ComposedMms, DraftsAndSendsFollowTheStoreAndTheEdit) {
  const struct {
    std::u16string receivers;
    const char16_t* refusal;
  } sends[] = {{Numbers(10), nullptr},     {Numbers(11), u"SMS_CONTENT_ALL_NUM"}, {u"a;;b;", nullptr},
               {u";;;", u"SMS_CONTACT_NULL"}, {u"", u"SMS_CONTACT_NULL"}};
  for (const auto& c : sends) {
    const char16_t* refusal = ComposedMms::SendRefusal(c.receivers);
    EXPECT_EQ(refusal ? std::u16string(refusal) : u"", c.refusal ? std::u16string(c.refusal) : u"")
        << velmar::Utf16ToUtf8(c.receivers);
  }

  velmar::test::TempDir dir;
  const std::string copy = dir.File("copy.mms");
  std::ofstream(copy, std::ios::binary) << std::string(17, 'x');
  uint32_t boxes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EditorTexts texts;
  texts.subject = u"Trip";
  texts.receivers = std::u16string(1200, u'5');

  // A new draft: the store shown is counted first, a SIM shown means the
  // phone memory and no count.
  const struct {
    int store, roomStore, location;
    uint32_t box;
  } news[] = {{MEC_LOCATION_PC, MEC_LOCATION_PC, MEC_LOCATION_PC, 2},
              {MEC_LOCATION_PHONE, MEC_LOCATION_PHONE, MEC_LOCATION_PHONE, 6},
              {MEC_LOCATION_SIM2, -1, MEC_LOCATION_PHONE, 6}};
  for (const auto& c : news) {
    const ComposedMms::DraftPlan plan = ComposedMms::PlanDraft(c.store, false);
    EXPECT_FALSE(plan.edit);
    EXPECT_EQ(plan.roomStore, c.roomStore) << c.store;
    StoredMessage record;
    ASSERT_EQ(ComposedMms::DraftRecord(nullptr, c.store, boxes, copy, texts, record), ComposedMms::DraftStore::New);
    EXPECT_EQ(record.Location(), c.location);
    EXPECT_EQ(record.fields.uBoxID, c.box);
    EXPECT_EQ(record.Status(), MEC_MSG_DRAFT);
    EXPECT_EQ(record.fields.eType, MEC_MSG_MMS);
    EXPECT_EQ(record.to.size(), 999u);
    EXPECT_EQ(record.title, u"Trip");
    EXPECT_EQ(record.fields.uSizeofMsgData, 17u);
  }

  // An edit takes the status of the message it opened, whatever the list
  // shows by the time of the save: a received one makes a new draft with
  // nothing of its place, time or numbers, a draft is stored over itself,
  // anything else is not stored.
  const struct {
    int status;
    ComposedMms::DraftStore store;
    int saved;
    uint32_t index;
  } edits[] = {{MEC_MSG_RECEIVED_READ, ComposedMms::DraftStore::New, MEC_MSG_DRAFT, 0},
               {MEC_MSG_SENT, ComposedMms::DraftStore::New, MEC_MSG_DRAFT, 0},
               {MEC_MSG_DRAFT, ComposedMms::DraftStore::Replace, MEC_MSG_DRAFT, 44},
               {0, ComposedMms::DraftStore::None, 0, 44}};
  for (const auto& c : edits) {
    StoredMessage old = InBox(MEC_LOCATION_PHONE, 9, c.status, MEC_MSG_MMS);
    old.fields.uIndex = 44;
    old.fields.time = _MEC_DATE_TIME{2011, 8, 12, 9, 5, 7, 0, 0};
    old.from = u"5550999";
    const ComposedMms::DraftPlan plan = ComposedMms::PlanDraft(MEC_LOCATION_SIM, true);
    EXPECT_TRUE(plan.edit);
    EXPECT_EQ(plan.roomStore, -1);
    StoredMessage record;
    EXPECT_EQ(ComposedMms::DraftRecord(&old, MEC_LOCATION_SIM, boxes, copy, texts, record), c.store) << c.status;
    EXPECT_EQ(record.Status(), c.saved) << c.status;
    EXPECT_EQ(record.fields.uIndex, c.index) << c.status;
    EXPECT_EQ(record.from.empty(), c.store == ComposedMms::DraftStore::New) << c.status;
    EXPECT_EQ(record.fields.time.uYear, c.store == ComposedMms::DraftStore::New ? 0 : 2011) << c.status;
    // A SIM shown leaves the edited message where it was.
    EXPECT_EQ(record.Location(), MEC_LOCATION_PHONE);
    EXPECT_EQ(record.fields.uBoxID, 9u);
  }

  // A send replaces the edited draft only.
  EXPECT_FALSE(ComposedMms::ReplacedDraft(nullptr));
  StoredMessage old = InBox(MEC_LOCATION_PHONE, 9, MEC_MSG_DRAFT, MEC_MSG_MMS);
  old.fields.uIndex = 44;
  ASSERT_TRUE(ComposedMms::ReplacedDraft(&old));
  EXPECT_EQ(ComposedMms::ReplacedDraft(&old)->fields.uIndex, 44u);
  old.fields.eStatus = MEC_MSG_RECEIVED_READ;
  EXPECT_FALSE(ComposedMms::ReplacedDraft(&old));
  const StoredMessage sent = ComposedMms::SendRecord(MEC_LOCATION_SIM, boxes, 2, copy, texts);
  EXPECT_EQ(sent.Location(), MEC_LOCATION_PHONE);
  EXPECT_EQ(sent.fields.uBoxID, 6u);
  EXPECT_EQ(sent.fields.eSendKind, 2);
  EXPECT_EQ(sent.Status(), MEC_MSG_DRAFT);
  EXPECT_EQ(velmar::Utf16ToUtf8(sent.data), copy);
}

class ComposedMmsTest : public MmsEditorTest {
 protected:
  void SetUp() override {
    MmsEditorTest::SetUp();
    dlg_->Composed().ComposerStarted(static_cast<int>(getpid()));
    dlg_->Model().SetBoxId(1, kFixedPcBoxes.draft);
    vt::ClearModalJournal();
  }
  // What a test left kept (a hand-over its window stopped) is not filed by
  // the windows of the tests after it in this program.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(HandOverFolder(), ec);
    MmsEditorTest::TearDown();
  }
  // Answers the next notice boxes of this thread with OK, keeping their texts.
  void CollectNotices(int count = 3) {
    for (int i = 0; i < count; ++i) {
      vt::Answer notice;
      notice.threadId = GetCurrentThreadId();
      notice.match = u"Velmar";
      notice.drive = [this](HWND box) {
        notices_ += ControlTexts(box) + "\n";
        PostMessageW(box, WM_CLOSE, 0, 0);
      };
      vt::AnswerNext(notice);
    }
  }
  // The composer's notice, and what the window does with it.
  void HandBack(int operation, const std::u16string& receivers, const std::string& subject = "Trip") {
    CollectNotices();
    Notice(operation, (work_ / "TempMMS.mms").string(), subject, velmar::Utf16ToUtf8(receivers));
    Settle();
  }
  // What the window took is carried out to its end (the store's or the
  // phone's answer comes on the hand-over's job).
  void Settle() {
    Drain();
    ASSERT_TRUE(PumpUntil([this] { return !dlg_->HandOverBusy(); }, 30));
    Drain();
  }
  std::string Text(const char16_t* key) { return Utf8(dlg_->GetString(key)); }
  // The phone's "store full" dialog, answered with OK.
  static void AnswerCapacityDialog() {
    vt::Answer ok;
    ok.threadId = GetCurrentThreadId();
    ok.match = u"SMS Capacity";
    ok.result = IDOK;
    vt::AnswerNext(ok);
  }
  // A stored PC message of `status`, in the device's list and the window's.
  StoredMessage Stored(int status, uint32_t box, uint32_t index) {
    StoredMessage m = InBox(MEC_LOCATION_PC, box, status, MEC_MSG_MMS);
    m.fields.uIndex = index;
    m.title = u"Old";
    m.hasTitle = true;
    device_.lists[MEC_LOCATION_PC].push_back(m);
    dlg_->Model().AddToStore(MEC_LOCATION_PC, m);
    return m;
  }
  bool InStore(uint32_t index) {
    for (const MessageRef& m : dlg_->Model().StoreCopy(MEC_LOCATION_PC))
      if (m->fields.uIndex == index) return true;
    return false;
  }
  std::filesystem::path Data() const { return MmsDataFolder(); }
  // The next run: this window gone, `next` made and shown, what it says at
  // its start collected (false when it says nothing).
  bool NextRun(CMessagesPaneDlg& next, bool linked = false) {
    dlg_->Cleanup();
    dlg_.reset();
    device_.saved.clear();
    if (!next.CreateHidden()) return false;
    notices_.clear();
    CollectNotices(1);
    if (linked) SendMessageW(next.GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
    SendMessageW(next.GetSafeHwnd(), kMsgActivate, 1, 0);
    return PumpUntil([&] { return !notices_.empty(); }, 30);
  }
  // The window made again, as a restart of the main program makes it,
  // not shown yet; the composer runs on (this process).
  void Restart() {
    dlg_->Cleanup();
    dlg_ = std::make_unique<CMessagesPaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
    dlg_->Composed().ComposerStarted(static_cast<int>(getpid()));
  }
  // The phone memory's folders: inbox 11, drafts 12, sent 13, outbox 14.
  void PhoneFolders() {
    device_.boxes[MEC_LOCATION_PHONE] = {FakeDevice::Box(MEC_LOCATION_PHONE, 11, MEC_MSG_BOX_INBOX, u"Inbox"),
                                         FakeDevice::Box(MEC_LOCATION_PHONE, 12, MEC_MSG_BOX_DRAFTS, u"Drafts"),
                                         FakeDevice::Box(MEC_LOCATION_PHONE, 13, MEC_MSG_BOX_SENT, u"Sent"),
                                         FakeDevice::Box(MEC_LOCATION_PHONE, 14, MEC_MSG_BOX_OUTBOX, u"Outbox")};
  }
  // A copy of the composed message as a hand-over keeps it, and its record.
  std::string KeepComposed(const std::string& subject, const std::u16string& receivers, bool send, int store) {
    EditorTexts texts;
    texts.path = velmar::Utf8ToUtf16((work_ / "TempMMS.mms").string());
    texts.subject = velmar::Utf8ToUtf16(subject);
    texts.receivers = receivers;
    const std::string copy = ComposedMms::CopyComposedFile(texts);
    EXPECT_FALSE(KeepHandOver({copy, send, 0, store}).empty());
    return copy;
  }

  std::string notices_;
  Watchdog watchdog_{60};
};

// At most ten receivers; empty items between ";" do not count, and nothing
// but ";" is no receiver at all.
TEST_F(ComposedMmsTest, ReceiversAreCountedBeforeAnythingGoes) {
  const struct {
    std::u16string receivers;
    const char16_t* refusal;  // null: sent
  } cases[] = {
      {Numbers(10), nullptr},
      {Numbers(11), u"SMS_CONTENT_ALL_NUM"},
      {u"5550001;;5550002;", nullptr},
      {Numbers(9) + u";;;" + u"5559999", nullptr},
      {u";;;", u"SMS_CONTACT_NULL"},
      {u"", u"SMS_CONTACT_NULL"},
  };
  size_t sends = 0;
  for (const auto& c : cases) {
    notices_.clear();
    HandBack(kEditorSend, c.receivers);
    const std::string label = velmar::Utf16ToUtf8(c.receivers);
    if (c.refusal) {
      EXPECT_EQ(device_.Sends().size(), sends) << label;
      EXPECT_NE(notices_.find(Text(c.refusal)), std::string::npos) << label << ": " << notices_;
      continue;
    }
    ASSERT_EQ(device_.Sends().size(), ++sends) << label << ": " << notices_;
    const StoredMessage sent = device_.Sends().back();
    EXPECT_EQ(sent.to, c.receivers);
    EXPECT_EQ(sent.fields.eType, MEC_MSG_MMS);
    EXPECT_EQ(sent.title, u"Trip");
    EXPECT_NE(notices_.find("Done: 1. Not done: 0. In total: 1."), std::string::npos) << notices_;
  }
  // No progress box is left behind.
  EXPECT_EQ(FindWindowW(nullptr, u"Velmar"), nullptr);
}

// A send replaces the draft that was being edited, and only that one: the
// draft goes when its delete succeeds; a send outside an edit, or one whose
// record never reached a store, deletes nothing and keeps no copy.
TEST_F(ComposedMmsTest, ASendRemovesTheEditedDraftOnlyWhenItsDeleteSucceeds) {
  const struct {
    const char* name;
    bool editMode;
    bool refuseDelete;
    int sendResult, saveResult;
    bool draftGone;
    size_t copies;
  } cases[] = {
      {"edited draft", true, false, MEC_ERROR_SUCCESS, MEC_ERROR_SUCCESS, true, 1},
      {"delete refused", true, true, MEC_ERROR_SUCCESS, MEC_ERROR_SUCCESS, false, 1},
      {"another composer's edit", false, false, MEC_ERROR_SUCCESS, MEC_ERROR_SUCCESS, false, 1},
      // The composer has ended: the copy is all there is of the message.
      {"no store took the record", true, false, MEC_ERROR_COMM_FAILURE, MEC_ERROR_FAILURE, false, 1},
  };
  uint32_t index = 70;
  for (const auto& c : cases) {
    std::filesystem::remove_all(Data());
    const StoredMessage draft = Stored(MEC_MSG_DRAFT, kFixedPcBoxes.draft, ++index);
    // Outside an edit, the edit is another composer's.
    dlg_->Composed().Edit(c.editMode ? Self() : Self() + 1, draft);
    device_.refusedDeletes = c.refuseDelete ? std::set<uint32_t>{index} : std::set<uint32_t>{};
    device_.sendResults = {c.sendResult};
    device_.saveResult = c.saveResult;
    device_.sends.clear();
    device_.deletes.clear();
    HandBack(kEditorSend, u"5550001;");
    ASSERT_EQ(device_.Sends().size(), 1u) << c.name << ": " << notices_;
    EXPECT_EQ(InStore(index), !c.draftGone) << c.name;
    if (!c.editMode || c.saveResult != MEC_ERROR_SUCCESS) EXPECT_TRUE(device_.deletes.empty()) << c.name;
    EXPECT_EQ(dlg_->Composed().EditOf(Self()), nullptr) << c.name;  // the hand-back is over
    EXPECT_EQ(FilesIn(Data()), c.copies) << c.name;
  }
}

// A Send whose SIM choice is declined keeps the message as a draft (the
// composer has ended by then); an edited draft it was made from goes once
// that draft is filed, so one message never stays as two drafts.
TEST_F(ComposedMmsTest, ADeclinedSimChoiceKeepsTheEditAsTheOneDraft) {
  program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 1);
  program_.SetInt(u"USIM_SECTION", u"USIM_USE_SELECT", 0);
  program_.SetInt(u"USIM_SECTION", u"USIM_MESSAGE_SELECT", 0);
  const StoredMessage draft = Stored(MEC_MSG_DRAFT, kFixedPcBoxes.draft, 90);
  dlg_->Composed().Edit(Self(), draft);
  bool asked = false;
  vt::Answer decline;
  decline.threadId = GetCurrentThreadId();
  decline.drive = [&](HWND d) {
    asked = vt::FindControl(d, 9070) != nullptr;
    vt::ClickButton(d, 9070, vt::Wait::No);
  };
  vt::AnswerNext(decline);
  HandBack(kEditorSend, u"5550001;", "Edited");
  ASSERT_TRUE(asked);
  EXPECT_TRUE(device_.Sends().empty());
  ASSERT_EQ(device_.saved.size(), 1u) << notices_;
  EXPECT_EQ(device_.saved[0].Status(), MEC_MSG_DRAFT);
  EXPECT_EQ(device_.saved[0].title, u"Edited");
  EXPECT_FALSE(InStore(90)) << "the edited draft stayed beside the new one";
  EXPECT_TRUE(InStore(device_.saved[0].fields.uIndex));
}

// Saving an edited message: a received one stays and a new draft is made;
// a draft is updated in place.
TEST_F(ComposedMmsTest, AnEditedMessageIsSavedAsANewDraftOrInPlace) {
  const StoredMessage received = Stored(MEC_MSG_RECEIVED_READ, 57281, 40);
  dlg_->Model().Select(std::make_shared<const StoredMessage>(received));
  dlg_->Composed().Edit(Self(), received);
  HandBack(kEditorSave, u"5550002;", "New subject");
  ASSERT_EQ(device_.saved.size(), 1u);
  EXPECT_TRUE(device_.set.empty());
  EXPECT_EQ(device_.saved[0].Status(), MEC_MSG_DRAFT);
  EXPECT_EQ(device_.saved[0].title, u"New subject");
  EXPECT_EQ(device_.saved[0].to, u"5550002;");
  EXPECT_TRUE(InStore(40));
  EXPECT_TRUE(InStore(device_.saved[0].fields.uIndex));

  const StoredMessage draft = Stored(MEC_MSG_DRAFT, kFixedPcBoxes.draft, 41);
  dlg_->Model().Select(std::make_shared<const StoredMessage>(draft));
  dlg_->Composed().Edit(Self(), draft);
  HandBack(kEditorSave, u"5550003;", "Changed");
  ASSERT_EQ(device_.set.size(), 1u);
  EXPECT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.set[0].fields.uIndex, 41u);
  EXPECT_EQ(device_.set[0].title, u"Changed");
  const std::filesystem::path copy = velmar::Utf16ToUtf8(device_.set[0].data);
  EXPECT_EQ(copy.parent_path().filename(), kMmsDataFolder);
}

// A composed draft survives a backup of the PC store and its restore: its
// copy is where a restore takes MMS contents from, and comes back whole.
TEST_F(ComposedMmsTest, AComposedDraftComesBackFromABackupOfThePc) {
  HandBack(kEditorSave, u"5550001;");
  vt::ClearAnswers();
  ASSERT_EQ(device_.saved.size(), 1u);
  const StoredMessage draft = device_.saved[0];
  const std::string content = [&] {
    std::ifstream in(velmar::Utf16ToUtf8(draft.data), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }();
  ASSERT_FALSE(content.empty());
  const std::string backup = (program_.path() / "pc.xml").string();
  auto pick = [&] {
    vt::Answer a;
    a.kind = vt::ModalKind::FilePicker;
    a.text = velmar::Utf8ToUtf16(backup);
    vt::AnswerNext(a);
  };
  pick();
  CollectNotices(1);
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdBackupPc, 0);
  device_.lists[MEC_LOCATION_PC].clear();
  pick();
  vt::Answer yes;
  yes.threadId = GetCurrentThreadId();
  yes.drive = [](HWND box) { PostMessageW(box, WM_COMMAND, IDOK, 0); };
  vt::AnswerNext(yes);
  vt::AnswerNext(yes);  // the restore's closing notice
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdRestorePc, 0);
  ASSERT_EQ(device_.lists[MEC_LOCATION_PC].size(), 1u) << notices_;
  const StoredMessage back = device_.lists[MEC_LOCATION_PC][0];
  EXPECT_EQ(back.fields.eType, MEC_MSG_MMS);
  EXPECT_EQ(back.data, draft.data);
  EXPECT_EQ(back.title, u"Trip");
  std::ifstream in(velmar::Utf16ToUtf8(back.data), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), content);
}

// The phone's "store full" answer shows the capacity dialog; the composer
// has ended, so the copy no store took stays and is named.
TEST_F(ComposedMmsTest, AFullPhoneShowsTheCapacityDialog) {
  std::filesystem::remove_all(Data());
  device_.saveResult = 4108;
  AnswerCapacityDialog();
  HandBack(kEditorSave, u"5550001;");
  bool shown = false;
  for (const auto& r : vt::ModalJournal()) shown = shown || r.title == u"SMS Capacity";
  EXPECT_TRUE(shown);
  EXPECT_TRUE(device_.saved.empty());
  ASSERT_EQ(FilesIn(Data()), 1u);
  const std::string kept = std::filesystem::directory_iterator(Data())->path().string();
  EXPECT_NE(notices_.find(kept), std::string::npos) << notices_;
  EXPECT_TRUE(dlg_->Model().StoreCopy(MEC_LOCATION_PC).empty());
}

// The message an edit's Save replaces is the one the composer was opened
// for, whatever the list shows by the time it comes: the message selected
// meanwhile stays. Before, the selected one was taken out of the list and
// the old entry of the edited draft stayed beside the new one.
TEST_F(ComposedMmsTest, AnEditedDraftReplacesItselfWhateverIsSelected) {
  const StoredMessage received = Stored(MEC_MSG_RECEIVED_READ, 57281, 40);
  const StoredMessage draft = Stored(MEC_MSG_DRAFT, kFixedPcBoxes.draft, 41);
  dlg_->Model().Select(std::make_shared<const StoredMessage>(draft));
  dlg_->Composed().Edit(Self(), draft);
  dlg_->Model().Select(std::make_shared<const StoredMessage>(received));
  HandBack(kEditorSave, u"5550003;", "Changed");
  ASSERT_EQ(device_.set.size(), 1u);
  EXPECT_TRUE(InStore(40)) << "the selected message stays";
  std::vector<std::u16string> drafts;
  for (const MessageRef& m : dlg_->Model().StoreCopy(MEC_LOCATION_PC))
    if (m->fields.uIndex == 41) drafts.push_back(m->title);
  EXPECT_EQ(drafts, std::vector<std::u16string>{u"Changed"});
}

// What the composer hands over stays kept (its copy with receivers and
// subject, its record) until a store holds it; then the record goes. One no
// store takes is named by its copy, and a window of the next run files it
// as a draft (the PC's, the phone not linked) and says so.
TEST_F(ComposedMmsTest, AHandOverIsKeptUntilAStoreHoldsItAndTheNextRunFilesIt) {
  std::filesystem::remove_all(HandOverFolder());
  // Sent: its record is gone by the time the summary is said, so a program
  // that ends while the box shows leaves no second copy of the message.
  size_t keptAtSummary = 99;
  vt::ClearAnswers();
  vt::Answer summary;
  summary.threadId = GetCurrentThreadId();
  summary.match = u"Velmar";
  summary.drive = [&](HWND box) {
    keptAtSummary = FilesIn(HandOverFolder());
    PostMessageW(box, WM_CLOSE, 0, 0);
  };
  vt::AnswerNext(summary);
  Notice(kEditorSend, (work_ / "TempMMS.mms").string(), "Sent", "5550004;");
  Settle();
  ASSERT_EQ(device_.Sends().size(), 1u);
  EXPECT_EQ(keptAtSummary, 0u);
  HandBack(kEditorSave, u"5550001;", "Stored");
  EXPECT_EQ(FilesIn(HandOverFolder()), 0u) << "a store holds it";

  device_.saveResult = MEC_ERROR_FAILURE;
  device_.sendResults = {MEC_ERROR_SUCCESS, MEC_ERROR_COMM_FAILURE};  // the second never left: no store took it
  notices_.clear();
  HandBack(kEditorSave, u"5550002;", "Refused draft");
  HandBack(kEditorSend, u"5550003;", "Refused send");
  std::vector<std::string> refused;
  const std::vector<KeptHandOver> kept = ReadKeptHandOvers(refused);
  EXPECT_TRUE(refused.empty());
  ASSERT_EQ(kept.size(), 2u);
  struct stat folder {}, record {};
  ASSERT_EQ(stat(HandOverFolder().c_str(), &folder), 0);
  ASSERT_EQ(stat(kept[0].file.c_str(), &record), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(record.st_mode & 0777, 0600u);
  std::map<std::u16string, KeptHandOver> bySubject;
  for (const KeptHandOver& k : kept) {
    KeptTexts texts;
    ASSERT_TRUE(ReadKeptTexts(k.copy, texts));
    EXPECT_NE(notices_.find(k.copy), std::string::npos) << "named: " << notices_;
    EXPECT_EQ(k.store, MEC_LOCATION_PC);
    bySubject[texts.subject] = k;
  }
  ASSERT_EQ(bySubject.size(), 2u);
  EXPECT_FALSE(bySubject[u"Refused draft"].send);
  EXPECT_TRUE(bySubject[u"Refused send"].send);

  // The next run: its window, once shown, files both and says so.
  device_.saveResult = MEC_ERROR_SUCCESS;
  CMessagesPaneDlg next;
  ASSERT_TRUE(NextRun(next)) << "said";
  ASSERT_EQ(device_.saved.size(), 2u);
  for (const StoredMessage& m : device_.saved.Copy()) {
    EXPECT_EQ(m.Location(), MEC_LOCATION_PC);
    EXPECT_EQ(m.Status(), MEC_MSG_DRAFT);
    EXPECT_EQ(m.fields.uBoxID, kFixedPcBoxes.draft);
    EXPECT_EQ(m.fields.eType, MEC_MSG_MMS);
    EXPECT_EQ(m.to, m.title == u"Refused draft" ? u"5550002" : u"5550003");
    CString said = next.GetString(u"SMS_MMS_HANDOVER_FILED_PC");
    said.Replace(u"%s", CString(m.title.c_str()));
    EXPECT_NE(notices_.find(Utf8(said).substr(0, 20)), std::string::npos) << notices_;
    EXPECT_NE(notices_.find(velmar::Utf16ToUtf8(m.to)), std::string::npos) << notices_;
  }
  EXPECT_EQ(FilesIn(HandOverFolder()), 0u);
  next.Cleanup();
}

// Records a run before left whose message the PC's store may hold: a Save
// stopped after the store took the draft and before its record went is
// held (the draft names the copy), so it is not filed again and is said so;
// a Send from the PC, which leaves nothing to know it by, is filed as a
// draft said to be maybe stored or sent already, never as one that was not;
// a Save no store holds is filed as one that was not stored.
TEST_F(ComposedMmsTest, ARecordWhoseMessageTheStoreHoldsIsNotFiledAgain) {
  std::filesystem::remove_all(HandOverFolder());
  auto keep = [&](const std::string& subject, bool send) {
    EditorTexts texts;
    texts.path = velmar::Utf8ToUtf16((work_ / "TempMMS.mms").string());
    texts.subject = velmar::Utf8ToUtf16(subject);
    texts.receivers = u"5550001";
    const std::string copy = ComposedMms::CopyComposedFile(texts);
    EXPECT_FALSE(KeepHandOver({copy, send, 0, MEC_LOCATION_PC}).empty());
    return copy;
  };
  const std::string held = keep("Held", false);
  keep("Sent maybe", true);
  keep("Not stored", false);
  StoredMessage stored = ComposedMms::MessageDraft(held, u"5550001", u"Held", 0, MEC_LOCATION_PC, dlg_->Model().BoxIds());
  stored.fields.uIndex = 77;
  device_.lists[MEC_LOCATION_PC].push_back(stored);
  CMessagesPaneDlg next;
  ASSERT_TRUE(NextRun(next)) << "said";
  std::vector<std::u16string> filed;
  for (const StoredMessage& m : device_.saved.Copy()) filed.push_back(m.title);
  std::sort(filed.begin(), filed.end());
  EXPECT_EQ(filed, (std::vector<std::u16string>{u"Not stored", u"Sent maybe"})) << "one draft of each message";
  auto said = [&](const char16_t* key, const char16_t* subject) {
    CString line;
    line.Format(next.GetString(key), subject, u"5550001");
    return notices_.find(Utf8(line)) != std::string::npos;
  };
  EXPECT_TRUE(said(u"SMS_MMS_HANDOVER_HELD", u"Held")) << notices_;
  EXPECT_TRUE(said(u"SMS_MMS_HANDOVER_MAYBE_PC", u"Sent maybe")) << notices_;
  EXPECT_TRUE(said(u"SMS_MMS_HANDOVER_FILED_PC", u"Not stored")) << notices_;
  EXPECT_EQ(FilesIn(HandOverFolder()), 0u);
  next.Cleanup();
}

// An edit's Save that no store took (the composer has ended) is kept with
// the draft it was opened for; the next run's filing stores it over that
// draft, found by its place, and makes no second one. Before, the record
// did not say which message it was edited from, and a second draft was
// made beside the unedited one.
TEST_F(ComposedMmsTest, AKeptEditReplacesTheDraftItWasOpenedForAtTheNextStart) {
  std::filesystem::remove_all(HandOverFolder());
  const StoredMessage draft = Stored(MEC_MSG_DRAFT, kFixedPcBoxes.draft, 41);
  Stored(MEC_MSG_DRAFT, kFixedPcBoxes.draft, 42);
  dlg_->Composed().Edit(Self(), draft);
  device_.setResult = MEC_ERROR_FAILURE;
  HandBack(kEditorSave, u"5550003;", "Changed");
  ASSERT_TRUE(device_.set.empty());
  std::vector<std::string> refused;
  const std::vector<KeptHandOver> kept = ReadKeptHandOvers(refused);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].edited);
  EXPECT_EQ(kept[0].editIndex, 41u);

  device_.setResult = MEC_ERROR_SUCCESS;
  CMessagesPaneDlg next;
  ASSERT_TRUE(NextRun(next)) << "said";
  EXPECT_TRUE(device_.saved.empty()) << "no second draft";
  ASSERT_EQ(device_.set.size(), 1u);
  EXPECT_EQ(device_.set[0].fields.uIndex, 41u);
  EXPECT_EQ(device_.set[0].title, u"Changed");
  EXPECT_EQ(FilesIn(HandOverFolder()), 0u);
  next.Cleanup();
}

// A record names no file but one of "MMSData", in the form the window
// writes; anything else is left as it is and named, never read further.
TEST(KeptHandOvers, RecordsThatDoNotReadOrNameOtherFilesAreLeftAndNamed) {
  std::filesystem::remove_all(HandOverFolder());
  const std::string copy = velmar::WriteNewFile(MmsDataFolder(), [](int n) { return "kept-" + std::to_string(n) + ".mms"; }, "x", 1);
  ASSERT_FALSE(copy.empty());
  const std::string file = KeepHandOver({copy, true, 2, MEC_LOCATION_PHONE});
  ASSERT_FALSE(file.empty());
  velmar::test::WriteFile(MmsDataFolder() + "/../secret.mms", "x");
  const std::string head = "VelmarHandOver 1\noperation=save\nsim=0\nstore=2\n";
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"a.handover", head + "copy=../secret.mms\n"},
      {"b.handover", head + "copy=gone.mms\n"},
      {"c.handover", "VelmarHandOver 1\noperation=send\nsim=7\nstore=2\ncopy=" + std::filesystem::path(copy).filename().string() + "\n"},
      {"d.handover", "not a record"},
  };
  for (const auto& [name, text] : bad) velmar::test::WriteFile(HandOverFolder() + "/" + name, text);
  velmar::test::WriteFile(HandOverFolder() + "/.new.x1Y2z3", head);  // a write under way
  // Records that are not the program's own files, each of a copy that
  // reads: a link to a record, a link to a record outside the folder, a
  // second name of a record kept outside, and a second record of a copy
  // that has its own.
  auto copyNamed = [](const std::string& name) {
    return velmar::WriteNewFile(MmsDataFolder(), [&name](int) { return name; }, "x", 1);
  };
  const std::string linkedCopy = copyNamed("linked-0.mms"), hardCopy = copyNamed("hard-0.mms"),
                    twiceCopy = copyNamed("twice-0.mms");
  velmar::test::TempDir outside;
  velmar::test::WriteFile(outside.File("linked.handover"), head + "copy=linked-0.mms\n");
  velmar::test::WriteFile(outside.File("hard.handover"), head + "copy=hard-0.mms\n");
  const std::string own = KeepHandOver({twiceCopy, false, 0, MEC_LOCATION_PC});
  ASSERT_FALSE(own.empty());
  const std::vector<std::string> notOwn = {HandOverFolder() + "/e.handover", HandOverFolder() + "/f.handover",
                                           HandOverFolder() + "/g.handover", HandOverFolder() + "/h.handover"};
  std::filesystem::create_symlink(file, notOwn[0]);
  std::filesystem::create_symlink(outside.File("linked.handover"), notOwn[1]);
  std::filesystem::create_hard_link(outside.File("hard.handover"), notOwn[2]);
  velmar::test::WriteFile(notOwn[3], head + "copy=twice-0.mms\n");
  std::vector<std::string> refused;
  const std::vector<KeptHandOver> kept = ReadKeptHandOvers(refused);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].copy, copy);
  EXPECT_EQ(kept[0].file, file);
  EXPECT_TRUE(kept[0].send);
  EXPECT_EQ(kept[0].sim, 2);
  EXPECT_EQ(kept[0].store, MEC_LOCATION_PHONE);
  EXPECT_EQ(kept[1].file, own);
  EXPECT_EQ(refused.size(), bad.size() + notOwn.size());
  for (const std::string& r : notOwn) EXPECT_NE(std::find(refused.begin(), refused.end(), r), refused.end()) << r;
  for (const std::string& r : refused) EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(r))) << r;
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(outside.File("linked.handover")));
  ForgetHandOver(file);
  std::filesystem::remove_all(HandOverFolder());
}

// The status of the message an edit replaces reads back as it was written,
// in the edit binding and in the record of a hand-over alike, so the edit
// finds its message. Before, it was read unsigned and held to 255: 300 came
// back as 255 (the edit filed as a new message) and -3 refused the record.
// Records kept by an earlier build still read.
TEST(KeptHandOvers, AnEditsStatusReadsBackAsWritten) {
  std::filesystem::remove_all(HandOverFolder());
  for (const int32_t status : {-3, 0, 6, 300}) {
    SCOPED_TRACE(status);
    StoredMessage draft = InBox(MEC_LOCATION_PHONE, 12, status, MEC_MSG_MMS);
    draft.fields.uIndex = 41;
    ASSERT_TRUE(KeepEditBinding(Self(), draft));
    KeptHandOver bound;
    ASSERT_TRUE(ReadEditBinding(Self(), bound));
    EXPECT_EQ(bound.editStatus, status);
    EXPECT_TRUE(IsEditTarget(bound, draft));
    ForgetEditBinding(Self());

    const std::string copy =
        velmar::WriteNewFile(MmsDataFolder(), [](int n) { return "edited-" + std::to_string(n) + ".mms"; }, "x", 1);
    KeptHandOver kept{copy, false, 0, MEC_LOCATION_PHONE};
    KeepEditTarget(bound, kept);
    const std::string file = KeepHandOver(kept);
    ASSERT_FALSE(file.empty());
    std::vector<std::string> refused;
    const std::vector<KeptHandOver> read = ReadKeptHandOvers(refused);
    EXPECT_TRUE(refused.empty());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].editStatus, status);
    EXPECT_TRUE(IsEditTarget(read[0], draft));
    ForgetHandOver(file);
    std::filesystem::remove(copy);
  }
  // A record as an earlier build kept it, and statuses no build writes.
  const std::string copy = velmar::WriteNewFile(MmsDataFolder(), [](int) { return "earlier-0.mms"; }, "x", 1);
  const std::string head = "VelmarHandOver 1\noperation=save\nsim=0\nstore=2\ncopy=earlier-0.mms\nedit=2,57283,41,";
  const struct {
    const char* status;
    bool reads;
  } cases[] = {{"5", true}, {"4294967296", false}, {"-2147483649", false}, {"--3", false}, {"-", false}, {"+3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    velmar::test::WriteFile(HandOverFolder() + "/earlier-0.handover", head + c.status + ",earlier-0.mms\n");
    std::vector<std::string> refused;
    const std::vector<KeptHandOver> read = ReadKeptHandOvers(refused);
    ASSERT_EQ(read.size(), c.reads ? 1u : 0u);
    EXPECT_EQ(refused.size(), c.reads ? 0u : 1u);
    if (c.reads) {
      EXPECT_EQ(read[0].editStatus, 5);
    }
  }
  std::filesystem::remove(copy);
  std::filesystem::remove_all(HandOverFolder());
}

// The composer's notices are taken from any process of this user that runs
// the composer program, however it was started (one left open across a
// restart of the main program), and from no other program.
TEST(ComposedMms, TheComposerIsKnownByWhatItRunsNotByWhoStartedIt) {
  velmar::test::TempDir dir;
  const std::string program = dir.File("SlideComposer");
  std::filesystem::copy_file(velmar::launch::ResolveProgram("sleep"), program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  const pid_t composer = velmar::launch::Start({program, "60"});
  const pid_t other = velmar::launch::Start({velmar::launch::ResolveProgram("sleep"), "60"});
  ASSERT_GT(composer, 0);
  ASSERT_GT(other, 0);
  ComposedMms composed;
  EXPECT_FALSE(composed.FromComposer(static_cast<uint32_t>(composer))) << "no program named";
  composed.SetComposerProgram(program);
  EXPECT_TRUE(PumpUntil([&] { return composed.FromComposer(static_cast<uint32_t>(composer)); }, 10));
  EXPECT_FALSE(composed.FromComposer(static_cast<uint32_t>(other)));
  EXPECT_FALSE(composed.FromComposer(static_cast<uint32_t>(getpid())));
  for (pid_t p : {composer, other}) {
    kill(p, SIGKILL);
    velmar::launch::WaitForChild(p, 10000);
  }
  EXPECT_FALSE(composed.FromComposer(static_cast<uint32_t>(composer))) << "ended";
}

// The composer's window as the messages window finds it (its class, the
// process it started: this one), noting what it is answered.
class AnsweredComposer {
 public:
  AnsweredComposer() {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = mmslink::kComposerWindowClass;
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    Answers().clear();
    Numbers().clear();
    hwnd_ = CreateWindowExW(0, mmslink::kComposerWindowClass, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
  }
  ~AnsweredComposer() { DestroyWindow(hwnd_); }
  static std::vector<WPARAM>& Answers() {
    static std::vector<WPARAM> answers;
    return answers;
  }
  // The hand-over each answer names.
  static std::vector<LPARAM>& Numbers() {
    static std::vector<LPARAM> numbers;
    return numbers;
  }

 private:
  static LRESULT Proc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == mmslink::kMsgDraftFiled) {
      Answers().push_back(wParam);
      Numbers().push_back(lParam);
    }
    return DefWindowProcW(h, message, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
};

// Every Save is answered to the composer as soon as its copy is taken,
// before the store: the composer ends then, and a store that refuses the
// draft is told here (the copy kept). A store full by count refuses it
// before anything is copied (said here; the composer stays open). An edit
// stays for the draft saved again.
TEST_F(ComposedMmsTest, EverySaveIsAnsweredToTheComposer) {
  const struct {
    const char* name;
    int result;
    WPARAM answer;
  } cases[] = {{"stored", MEC_ERROR_SUCCESS, mmslink::kDraftStored},
               {"refused by the store", MEC_ERROR_FAILURE, mmslink::kDraftStored},
               {"the phone's store full", 4108, mmslink::kDraftStored}};
  for (const auto& c : cases) {
    AnsweredComposer composer;
    device_.saveResult = c.result;
    if (c.result == 4108) AnswerCapacityDialog();
    HandBack(kEditorSave, u"5550001;");
    vt::PumpFor(50);
    EXPECT_EQ(AnsweredComposer::Answers(), (std::vector<WPARAM>{c.answer})) << c.name;
  }
  {
    AnsweredComposer composer;
    device_.capacity[MEC_LOCATION_PC] = 0;
    device_.saved.clear();
    HandBack(kEditorSave, u"5550001;");
    vt::PumpFor(50);
    EXPECT_EQ(AnsweredComposer::Answers(), (std::vector<WPARAM>{mmslink::kDraftRefused}));
    EXPECT_NE(notices_.find(Text(u"SMS_COUNT_FULL_PC")), std::string::npos) << notices_;
    EXPECT_TRUE(device_.saved.empty());
    device_.capacity[MEC_LOCATION_PC] = 1000;
  }

  // An edited draft the store refuses: the composer has ended, the edit
  // goes with its kept message, and a later composer run's Save is a new
  // draft, never stored over the edited one.
  AnsweredComposer composer;
  const StoredMessage draft = Stored(MEC_MSG_DRAFT, kFixedPcBoxes.draft, 41);
  dlg_->Model().Select(std::make_shared<const StoredMessage>(draft));
  dlg_->Composed().Edit(Self(), draft);
  device_.setResult = MEC_ERROR_FAILURE;
  HandBack(kEditorSave, u"5550003;", "Changed");
  EXPECT_EQ(dlg_->Composed().EditOf(Self()), nullptr);
  device_.setResult = MEC_ERROR_SUCCESS;
  device_.saveResult = MEC_ERROR_SUCCESS;
  HandBack(kEditorSave, u"5550003;", "Changed");
  vt::PumpFor(50);
  EXPECT_EQ(AnsweredComposer::Answers(), (std::vector<WPARAM>{mmslink::kDraftStored, mmslink::kDraftStored}));
  EXPECT_TRUE(device_.set.empty());
  EXPECT_EQ(device_.saved.size(), 1u);
  EXPECT_TRUE(InStore(41));
}

// "MMSHandOver" that cannot be used as private (mode 0755, as a restored
// or synced data folder has it, or a link to a folder): an MMS Save and a
// Send are refused with the folder's name and what to do, nothing copied
// (the composer keeps the message), and a window shown says so once,
// naming the records in it, none read or filed. Before, every Save and
// Send was refused with the composer's "save it again" and nothing said,
// and the records there were passed over in silence.
TEST_F(ComposedMmsTest, AHandOverFolderThatIsNotPrivateIsToldWithItsName) {
  const std::string folder = velmar::UserDataFolder() + "/MMSHandOver";
  // Whatever fails here, the tests after it find a private folder again.
  struct Restore {
    std::string folder;
    ~Restore() {
      std::error_code ec;
      std::filesystem::remove(folder, ec);
      std::filesystem::remove_all(folder, ec);
    }
  } restore{folder};
  velmar::test::TempDir elsewhere;
  const std::string head = "VelmarHandOver 1\noperation=save\nsim=0\nstore=2\ncopy=";
  Drain();  // the window's own start, before the folder goes wrong
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "mode 0755");
    std::filesystem::remove_all(folder);
    std::filesystem::remove(folder);
    std::string target = folder;
    if (link) {
      target = elsewhere.File("handovers");
      std::filesystem::create_directory(target);
      chmod(target.c_str(), 0700);
      std::filesystem::create_directory_symlink(target, folder);
    } else {
      std::filesystem::create_directory(folder);
      chmod(folder.c_str(), 0755);
    }
    const std::string copy =
        velmar::WriteNewFile(MmsDataFolder(), [](int n) { return "left-" + std::to_string(n) + ".mms"; }, "x", 1);
    const std::string record = target + "/" + std::filesystem::path(copy).stem().string() + ".handover";
    velmar::test::WriteFile(record, head + std::filesystem::path(copy).filename().string() + "\n");
    const size_t copies = FilesIn(Data());
    CString why = dlg_->GetString(u"SMS_MMS_HANDOVER_FOLDER_NOT_PRIVATE");
    why.Replace(u"%s", CString(velmar::Utf8ToUtf16(folder).c_str()));

    AnsweredComposer composer;
    notices_.clear();
    device_.saved.clear();
    device_.sends.clear();
    HandBack(kEditorSave, u"5550001;");
    HandBack(kEditorSend, u"5550001;");
    vt::PumpFor(50);
    EXPECT_EQ(AnsweredComposer::Answers(), (std::vector<WPARAM>{mmslink::kDraftRefused, mmslink::kDraftRefused}));
    size_t told = 0;
    for (size_t at = notices_.find(Utf8(why)); at != std::string::npos; at = notices_.find(Utf8(why), at + 1)) ++told;
    EXPECT_EQ(told, 2u) << notices_;
    EXPECT_TRUE(device_.saved.empty());
    EXPECT_TRUE(device_.Sends().empty());
    EXPECT_EQ(FilesIn(Data()), copies) << "nothing copied";

    // A window shown: told once, the record named and left.
    CMessagesPaneDlg next;
    ASSERT_TRUE(next.CreateHidden());
    notices_.clear();
    CollectNotices(1);
    SendMessageW(next.GetSafeHwnd(), kMsgActivate, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return !notices_.empty(); }, 30)) << "said";
    vt::PumpFor(100);
    EXPECT_EQ(notices_.find(Utf8(why)), notices_.rfind(Utf8(why))) << notices_;
    EXPECT_NE(notices_.find(Utf8(why)), std::string::npos) << notices_;
    EXPECT_NE(notices_.find(std::filesystem::path(record).filename().string()), std::string::npos) << notices_;
    EXPECT_TRUE(device_.saved.empty());
    EXPECT_TRUE(std::filesystem::exists(record));
    next.Cleanup();
    vt::ClearAnswers();
  }
}

// A phone that keeps its answer to a Save or a Send never holds the
// window: while the device layer waits (here until its bound is let pass)
// the window shows what it waits for and takes a click at once; at the
// bound the outcome is said as ever (the draft kept as its copy, the send
// counted as not done) and the busy sign goes.
TEST_F(ComposedMmsTest, APhoneThatKeepsItsAnswerNeverHoldsTheWindow) {
  const struct {
    const char* name;
    int operation;
    const char16_t* busy;
    std::string said;
  } cases[] = {
      {"save", kEditorSave, u"SMS_MMS_SAVING_ME", Text(u"SMS_MMS_KEPT_AS_FILE").substr(0, 30)},
      {"send", kEditorSend, u"SMS_MMS_SENDING", "Done: 0. Not done: 1."},
  };
  HWND window = dlg_->GetSafeHwnd();
  HWND sign = vt::FindControl(window, kIdBusySign);
  ASSERT_TRUE(sign && vt::FindControl(window, kIdSearch));
  dlg_->Model().SetCurrentStore(MEC_LOCATION_PHONE);
  dlg_->Model().SetBoxId(5, 9);
  device_.capacity[MEC_LOCATION_PHONE] = 100;
  for (const auto& c : cases) {
    // Far longer than any click takes: a window held by the call takes the
    // click only once the call has returned.
    SilentPhone phone(std::chrono::seconds(5));
    device_.beforeSave = [&phone] { phone.Keep(); };
    device_.beforeSend = [&phone](int) { phone.Keep(); };
    device_.saveResult = MEC_ERROR_COMM_FAILURE;
    device_.sends.clear();
    device_.sendResults = {MEC_ERROR_COMM_FAILURE};
    notices_.clear();
    CollectNotices();
    Notice(c.operation, (work_ / "TempMMS.mms").string(), "Silent", "5550001;");
    ASSERT_TRUE(PumpUntil([&] { return phone.Outstanding() || phone.Returned() > 0; }, 10)) << c.name << ": " << notices_;
    EXPECT_TRUE(GetWindowLongW(sign, GWL_STYLE) & WS_VISIBLE) << c.name;
    EXPECT_EQ(TextOf(sign), Text(c.busy)) << c.name;
    EXPECT_TRUE(TakesACommandWhile(window, [&phone] { return phone.Outstanding(); })) << c.name << ": the click waited for the phone";
    phone.Bound();
    Settle();
    EXPECT_TRUE(PumpUntil([&] { return notices_.find(c.said) != std::string::npos; }, 10)) << c.name << ": " << notices_;
    EXPECT_FALSE(GetWindowLongW(sign, GWL_STYLE) & WS_VISIBLE) << c.name;
  }
  device_.beforeSave = nullptr;
  device_.beforeSend = nullptr;
}

// Hand-overs taken while the phone keeps its answer to an earlier one all
// go on once it has answered, none left waiting for another to come.
TEST_F(ComposedMmsTest, HandOversTakenWhileOneWaitsAllGoOnAfterIt) {
  dlg_->Model().SetCurrentStore(MEC_LOCATION_PHONE);
  dlg_->Model().SetBoxId(5, 9);
  device_.capacity[MEC_LOCATION_PHONE] = 100;
  device_.saved.clear();
  SilentPhone phone(std::chrono::seconds(5));
  device_.beforeSave = [&phone] { phone.Keep(); };
  CollectNotices();
  const std::string path = (work_ / "TempMMS.mms").string();
  Notice(kEditorSave, path, "First", "5550001;");
  ASSERT_TRUE(PumpUntil([&] { return phone.Outstanding(); }, 10)) << notices_;
  Notice(kEditorSave, path, "Second", "5550001;");
  Notice(kEditorSave, path, "Third", "5550001;");
  Settle();
  phone.Bound();
  EXPECT_TRUE(PumpUntil([&] { return device_.saved.size() == 3; }, 10)) << device_.saved.size() << ": " << notices_;
  device_.beforeSave = nullptr;
}

// One Send or Save of a composer run is carried out: a hand-over the
// composer gave up on that was taken after all, and the one it made again,
// go once; the second is answered with the number of the one taken.
TEST_F(ComposedMmsTest, ARunsSecondHandOverIsAnsweredWithTheFirstAndNotCarriedOut) {
  device_.saved.clear();
  device_.sends.clear();
  CollectNotices();
  MmsEditorNotice record{};
  const std::string path = (work_ / "TempMMS.mms").string();
  std::strncpy(record.path, path.c_str(), 255);
  std::strncpy(record.receivers, "5550001", 255);
  COPYDATASTRUCT data{0, sizeof record, &record};
  HWND hidden = FindWindowW(nullptr, u"MMS_manageRas");
  AnsweredComposer composer;
  for (const auto& [op, number] : {std::pair{kEditorSave, 1u}, std::pair{kEditorSend, 2u}}) {
    record.operation = op;
    record.handOver = number;
    SendMessageW(hidden, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }
  Settle();
  vt::PumpFor(50);
  EXPECT_EQ(AnsweredComposer::Answers(), (std::vector<WPARAM>{mmslink::kDraftStored, mmslink::kDraftStored}));
  EXPECT_EQ(AnsweredComposer::Numbers(), (std::vector<LPARAM>{1, 1}));
  EXPECT_EQ(device_.saved.size(), 1u);
  EXPECT_TRUE(device_.Sends().empty());
}

// Every Send is answered to the composer as soon as its copy is taken,
// before the SIM choice and the send: the composer ends then, and the send's
// outcome (sent, filed as unsent, or no store took it: the copy kept) is
// told here. Refused receivers (said here) leave the composer open with the
// message. A composer this window did not start is answered too: nothing
// of its notice is taken.
TEST_F(ComposedMmsTest, EverySendIsAnsweredToTheComposer) {
  const struct {
    const char* name;
    std::u16string receivers;
    int sendResult, saveResult;
    WPARAM answer;
  } cases[] = {{"sent", u"5550001;", MEC_ERROR_SUCCESS, MEC_ERROR_SUCCESS, mmslink::kDraftStored},
               {"not sent, filed as unsent", u"5550001;", MEC_ERROR_COMM_FAILURE, MEC_ERROR_SUCCESS, mmslink::kDraftStored},
               {"no store took it", u"5550001;", MEC_ERROR_COMM_FAILURE, MEC_ERROR_FAILURE, mmslink::kDraftStored},
               {"eleven receivers", Numbers(11), MEC_ERROR_SUCCESS, MEC_ERROR_SUCCESS, mmslink::kDraftRefused}};
  for (const auto& c : cases) {
    AnsweredComposer composer;
    device_.sends.clear();
    device_.sendResults = {c.sendResult};
    device_.saveResult = c.saveResult;
    notices_.clear();
    HandBack(kEditorSend, c.receivers);
    vt::PumpFor(50);
    EXPECT_EQ(AnsweredComposer::Answers(), (std::vector<WPARAM>{c.answer})) << c.name << ": " << notices_;
  }

  AnsweredComposer stranger;
  dlg_->Composed() = ComposedMms();
  device_.sends.clear();
  device_.saved.clear();
  for (int op : {kEditorSend, kEditorSave}) HandBack(op, u"5550001;");
  vt::PumpFor(50);
  EXPECT_EQ(AnsweredComposer::Answers(), (std::vector<WPARAM>{mmslink::kDraftNotStored, mmslink::kDraftNotStored}));
  EXPECT_TRUE(device_.Sends().empty());
  EXPECT_TRUE(device_.saved.empty());
}

// A Send taken while another's SIM choice is open waits in the queue and
// goes after it, each with its own receivers and subject; one refused is
// told and never sent. Before, the second was carried out inside the first's
// choice and the first went with the second's receivers and subject (twice
// the second, or the refused one's eleven numbers told as done), and a
// second still with the phone when the first's choice ended made the
// first's job fail to start and the program end on an empty delegate.
TEST_F(ComposedMmsTest, ASendTakenDuringAnothersSimChoiceGoesAfterItWithItsOwnTexts) {
  program_.SetInt(u"USIM_SECTION", u"HAVE_DOUBLE_CARD", 1);
  program_.SetInt(u"USIM_SECTION", u"USIM_USE_SELECT", 0);
  program_.SetInt(u"USIM_SECTION", u"USIM_MESSAGE_SELECT", 0);
  program_.SetInt(u"USIM_SECTION", u"USIM1_STATUS", 1);
  program_.SetInt(u"USIM_SECTION", u"USIM2_STATUS", 1);
  const struct {
    const char* name;
    std::u16string other;
    bool keeps;  // the phone keeps its answer to the second
    bool sent;   // the second goes
  } cases[] = {{"valid", u"5550002;", false, true},
               {"refused", Numbers(11), false, false},
               {"the phone keeps its answer", u"5550002;", true, true}};
  const std::string path = (work_ / "TempMMS.mms").string();
  const std::string done = "Done: 1. Not done: 0. In total: 1.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_.sends.clear();
    notices_.clear();
    const size_t listed = dlg_->Model().StoreCopy(MEC_LOCATION_PC).size();
    SilentPhone phone(std::chrono::seconds(20));
    device_.beforeSend = [&](int n) {
      if (c.keeps && device_.Sends()[static_cast<size_t>(n) - 1].title == u"Other") phone.Keep();
    };
    auto chooseSim = [](std::function<void()> meanwhile) {
      vt::Answer sim;
      sim.threadId = GetCurrentThreadId();
      sim.match = u"SIM";
      sim.drive = [meanwhile](HWND d) {
        if (meanwhile) meanwhile();
        vt::ClickButton(d, 9097, vt::Wait::No);
      };
      vt::AnswerNext(sim);
    };
    // The second comes while the first's choice is open.
    chooseSim([&] { Notice(kEditorSend, path, "Other", velmar::Utf16ToUtf8(c.other)); });
    if (c.sent) chooseSim(nullptr);
    CollectNotices(3);
    Notice(kEditorSend, path, "Mine", "5550001;");
    if (c.keeps) {
      ASSERT_TRUE(PumpUntil([&] { return phone.Outstanding(); }, 30)) << notices_;
      phone.Bound();
    }
    const size_t sends = c.sent ? 2 : 1;
    ASSERT_TRUE(PumpUntil([&] { return device_.Sends().size() >= sends && !dlg_->HandOverBusy(); }, 30)) << notices_;
    Settle();
    const std::vector<StoredMessage> went = device_.Sends();
    ASSERT_EQ(went.size(), sends) << notices_;
    EXPECT_EQ(went[0].title, u"Mine");
    EXPECT_EQ(went[0].to, u"5550001;");
    if (c.sent) {
      EXPECT_EQ(went[1].title, u"Other");
      EXPECT_EQ(went[1].to, c.other);
    } else {
      EXPECT_NE(notices_.find(Text(u"SMS_CONTENT_ALL_NUM")), std::string::npos) << notices_;
    }
    size_t told = 0;
    for (size_t at = notices_.find(done); at != std::string::npos; at = notices_.find(done, at + 1)) ++told;
    EXPECT_EQ(told, sends) << notices_;
    // Each listed, and no record left to file again.
    EXPECT_EQ(dlg_->Model().StoreCopy(MEC_LOCATION_PC).size(), listed + sends);
    EXPECT_EQ(FilesIn(HandOverFolder()), 0u);
    device_.beforeSend = nullptr;
    vt::ClearAnswers();
  }
}

// A record a run before left is judged against the phone's messages by
// what makes the message: its receivers, subject and body. The phone's
// store is read for it when the window has not loaded it (phone lists not
// loaded at activation), on the hand-over job: a message the phone holds
// is not filed again, one of other receivers is filed on the phone. Before,
// a phone message of the same subject and body held a record of any
// receivers, which was said to be stored and not filed; and without the
// phone's lists each record was filed as a PC draft said to be maybe held.
TEST_F(ComposedMmsTest, AKeptRecordIsHeldOnlyByThePhonesMessageOfItsReceivers) {
  PhoneFolders();
  const std::string fetched = program_.File("fetched.mms");
  device_.fetched = velmar::Utf8ToUtf16(fetched);
  const struct {
    const char* name;
    const char16_t* twinTo;
    bool send;
    int autoLoad;
    const char16_t* said;
  } cases[] = {
      {"a Save, the phone's twin to another receiver", u"5550999", false, 0, u"SMS_MMS_HANDOVER_FILED_ME"},
      {"the same, the phone loaded at activation", u"5550999", false, 1, u"SMS_MMS_HANDOVER_FILED_ME"},
      {"a Save the phone holds", u"5550001", false, 0, u"SMS_MMS_HANDOVER_HELD"},
      {"a Send the phone holds", u"5550001;", true, 0, u"SMS_MMS_HANDOVER_HELD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(HandOverFolder());
    program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", c.autoLoad);
    // The message as the phone keeps it, from its count of parts on (the
    // composed body's Content-Type left out), as a fetch hands it over.
    velmar::test::WriteFile(fetched, std::string("\x00", 1));
    StoredMessage twin = InBox(MEC_LOCATION_PHONE, c.send ? 13 : 12, c.send ? MEC_MSG_SENT : MEC_MSG_DRAFT, MEC_MSG_MMS);
    twin.fields.uIndex = 7;
    twin.title = u"Dup";
    twin.hasTitle = true;
    twin.to = c.twinTo;
    device_.lists[MEC_LOCATION_PHONE] = {twin};
    KeepComposed("Dup", u"5550001", c.send, MEC_LOCATION_PHONE);
    CMessagesPaneDlg next;
    ASSERT_TRUE(NextRun(next, true)) << "said";
    CString said;
    said.Format(next.GetString(c.said), u"Dup", u"5550001");
    EXPECT_NE(notices_.find(Utf8(said)), std::string::npos) << notices_;
    const bool held = std::u16string(c.said) == u"SMS_MMS_HANDOVER_HELD";
    ASSERT_EQ(device_.saved.size(), held ? 0u : 1u);
    if (!held) {
      EXPECT_EQ(device_.saved[0].Location(), MEC_LOCATION_PHONE);
      EXPECT_EQ(device_.saved[0].fields.uBoxID, 12u);
      EXPECT_EQ(device_.saved[0].to, u"5550001");
    }
    EXPECT_EQ(FilesIn(HandOverFolder()), 0u);
    next.Cleanup();
    // The next case's window.
    Make();
    dlg_->Composed().ComposerStarted(static_cast<int>(getpid()));
  }
}

// An edit whose composer was left open across a restart, saved before the
// store it names is read (the window not shown yet for the PC's, the
// phone's lists not loaded at activation): the store is read first and the
// draft replaced in its place; no second draft. Before, the edit was looked
// for in the window's empty copy of the store, and a new draft was added
// beside the one edited.
TEST_F(ComposedMmsTest, AnEditKeptAcrossARestartReplacesItsDraftBeforeItsStoreIsRead) {
  PhoneFolders();
  const struct {
    const char* name;
    int location;
    uint32_t box;
  } cases[] = {{"the PC, the window not shown", MEC_LOCATION_PC, kFixedPcBoxes.draft},
               {"the phone, its lists not loaded", MEC_LOCATION_PHONE, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoredMessage draft = InBox(c.location, c.box, MEC_MSG_DRAFT, MEC_MSG_MMS);
    draft.fields.uIndex = 41;
    draft.title = u"Old";
    draft.hasTitle = true;
    device_.lists[c.location] = {draft};
    device_.saved.clear();
    device_.set.clear();
    // The run before bound its composer (this process) to the draft.
    ASSERT_TRUE(KeepEditBinding(Self(), draft));
    Restart();
    if (c.location == MEC_LOCATION_PHONE) {
      SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
      SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
      Drain();
    }
    HandBack(kEditorSave, u"5550003;", "Changed");
    EXPECT_TRUE(device_.saved.empty()) << "a second draft: " << notices_;
    ASSERT_EQ(device_.set.size(), 1u) << notices_;
    EXPECT_EQ(device_.set[0].Location(), c.location);
    EXPECT_EQ(device_.set[0].fields.uIndex, 41u);
    EXPECT_EQ(device_.set[0].title, u"Changed");
    ASSERT_EQ(device_.lists[c.location].size(), 1u);
    EXPECT_EQ(device_.lists[c.location][0].title, u"Changed");
    EXPECT_EQ(FilesIn(HandOverFolder()), 0u);
  }
}

// An edit's Save and the records a run before left, taken while the
// window's load of the phone runs, wait for that load and take the list it
// read: the phone is loaded once, the edited draft replaced once and the
// record filed once on the phone. Before, the Save read the phone again
// beside the window's load, the two loads at once.
TEST_F(ComposedMmsTest, HandOversTakenWhileTheWindowsLoadRunsWaitForIt) {
  PhoneFolders();
  StoredMessage draft = InBox(MEC_LOCATION_PHONE, 12, MEC_MSG_DRAFT, MEC_MSG_MMS);
  draft.fields.uIndex = 41;
  draft.title = u"Old";
  draft.hasTitle = true;
  device_.lists[MEC_LOCATION_PHONE] = {draft};
  std::filesystem::remove_all(HandOverFolder());
  ASSERT_TRUE(KeepEditBinding(Self(), draft));
  KeepComposed("Kept", u"5550001", false, MEC_LOCATION_PHONE);
  program_.SetInt(u"REMEMBER_SELECTION_SECTION", u"SMS_AUTO_LOAD", 1);
  // The window's load keeps to the phone's first record until let go.
  SilentPhone phone(std::chrono::seconds(20));
  device_.beforeRecord = [&phone](int location, int index) {
    if (location == MEC_LOCATION_PHONE && index == 0) phone.Keep();
  };
  Restart();
  notices_.clear();
  CollectNotices(2);
  SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return phone.Outstanding(); }, 30)) << "the window's load";
  Notice(kEditorSave, (work_ / "TempMMS.mms").string(), "Changed", "5550003;");
  Drain();
  phone.Bound();
  CString filed;
  filed.Format(dlg_->GetString(u"SMS_MMS_HANDOVER_FILED_ME"), u"Kept", u"5550001");
  ASSERT_TRUE(PumpUntil([&] { return notices_.find(Utf8(filed)) != std::string::npos; }, 30)) << notices_;
  Settle();
  const std::vector<int> loaded = device_.Loaded();
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), MEC_LOCATION_PHONE), 1) << "the phone loaded again";
  EXPECT_EQ(dlg_->PhoneLoaded(), 1);
  ASSERT_EQ(device_.set.size(), 1u) << notices_;
  EXPECT_EQ(device_.set[0].fields.uIndex, 41u);
  EXPECT_EQ(device_.set[0].title, u"Changed");
  ASSERT_EQ(device_.saved.size(), 1u);
  EXPECT_EQ(device_.saved[0].Location(), MEC_LOCATION_PHONE);
  EXPECT_EQ(device_.saved[0].fields.uBoxID, 12u);
  EXPECT_EQ(device_.saved[0].title, u"Kept");
  EXPECT_EQ(FilesIn(HandOverFolder()), 0u);
  device_.beforeRecord = nullptr;
}

// A window closed while a hand-over waits for the phone's list (an edit
// of a composer left open across a restart, the phone's lists not loaded
// at activation) is gone at once: the list comes from the window's load,
// which the close stops at its next record; the hand-over stays kept for
// the next run. Before, the hand-over read the phone itself with nothing
// that could stop it, and the close waited for the whole read (12 s here).
TEST_F(ComposedMmsTest, AWindowClosedWhileAHandOverReadsThePhoneIsGoneAtOnce) {
  PhoneFolders();
  StoredMessage draft = InBox(MEC_LOCATION_PHONE, 12, MEC_MSG_DRAFT, MEC_MSG_MMS);
  draft.fields.uIndex = 41;
  device_.lists[MEC_LOCATION_PHONE] = {draft};
  for (uint32_t i = 1; i < 120; ++i) {
    StoredMessage received = InBox(MEC_LOCATION_PHONE, 11, MEC_MSG_RECEIVED_READ, MEC_MSG_SMS);
    received.fields.uIndex = 100 + i;
    device_.lists[MEC_LOCATION_PHONE].push_back(received);
  }
  std::filesystem::remove_all(HandOverFolder());
  ASSERT_TRUE(KeepEditBinding(Self(), draft));
  // A phone that takes 100 ms for each record.
  device_.beforeRecord = [](int, int) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
  Restart();
  SendMessageW(dlg_->GetSafeHwnd(), kMsgDeviceState, kLinkUp, 0);
  SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
  Drain();
  Notice(kEditorSave, (work_ / "TempMMS.mms").string(), "Changed", "5550003;");
  Drain();
  ASSERT_TRUE(PumpUntil([&] { return !device_.Loaded().empty(); }, 30)) << "the phone's read";
  const auto closing = std::chrono::steady_clock::now();
  dlg_->Cleanup();
  dlg_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(1));
  EXPECT_TRUE(device_.set.empty());
  EXPECT_TRUE(device_.saved.empty());
  // The Save is kept for the next run.
  EXPECT_GE(FilesIn(HandOverFolder()), 1u);
  device_.beforeRecord = nullptr;
  Make();
}

// The records a run before left are filed on the hand-over job: while the
// phone keeps its answer to their store, a click on another folder is
// taken at once, and the outcome is said once it has answered. Before,
// the filing waited for the store on the window's thread, which took no
// click until the phone answered.
TEST_F(ComposedMmsTest, FilingAtAStartNeverHoldsTheWindow) {
  std::filesystem::remove_all(HandOverFolder());
  KeepComposed("Slow", u"5550001", false, MEC_LOCATION_PC);
  // Far longer than any click takes: a window held by the store takes the
  // click only once the phone has answered.
  SilentPhone phone(std::chrono::seconds(25));
  device_.beforeSave = [&phone] { phone.Keep(); };
  Restart();
  notices_.clear();
  CollectNotices(1);
  SendMessageW(dlg_->GetSafeHwnd(), kMsgActivate, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return phone.Outstanding() || phone.Returned() > 0; }, 30)) << notices_;
  ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePhone)));
  EXPECT_EQ(dlg_->Model().CurrentStore(), MEC_LOCATION_PHONE);
  EXPECT_TRUE(phone.Outstanding()) << "the click waited for the phone";
  phone.Bound();
  ASSERT_TRUE(PumpUntil([&] { return !notices_.empty(); }, 30));
  CString said;
  said.Format(dlg_->GetString(u"SMS_MMS_HANDOVER_FILED_PC"), u"Slow", u"5550001");
  EXPECT_NE(notices_.find(Utf8(said)), std::string::npos) << notices_;
  EXPECT_EQ(device_.saved.size(), 1u);
  device_.beforeSave = nullptr;
}

// ------------------------------------------------- with the composer itself

namespace {

// The real composer in the program folder; each one started is killed when
// the test ends.
struct RealComposers {
  explicit RealComposers(const std::filesystem::path& folder) {
    std::filesystem::copy_file(velmar::test::BuildBinDir() / kComposerProgram, folder / kComposerProgram);
  }
  ~RealComposers() {
    for (pid_t p : started) kill(p, SIGKILL);
  }
  // New → MMS in `dlg`: the composer it starts, once shown (null when none
  // shows).
  HWND StartNew(CMessagesPaneDlg& dlg) {
    SendMessageW(dlg.GetSafeHwnd(), WM_COMMAND, kCmdNewMms, 0);
    started.push_back(dlg.Composed().ComposerPid());
    HWND composer = nullptr;
    if (!PumpUntil([&] { return (composer = FindWindowW(mmslink::kComposerWindowClass, nullptr)) != nullptr; }, 60))
      return nullptr;
    return PumpUntil([&] { return IsWindowVisible(composer) != FALSE; }, 60) ? composer : nullptr;
  }
  std::vector<pid_t> started;
};

}  // namespace

// New → MMS starts the composer with the connection word alone; what it
// saves comes back as a draft. An existing message opens it with five
// arguments, a subject with quotes, blanks and ";" as one (the recording
// composer writes them down).
TEST_F(MmsEditorTest, TheComposerStartsWithItsArgumentsAndWhatItSavesIsFiled) {
  Watchdog watchdog(90);
  RealComposers composers(program_.path());
  std::vector<pid_t>& started = composers.started;

  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdNewMms, 0);
  ASSERT_GT(dlg_->Composed().ComposerPid(), 0);
  started.push_back(dlg_->Composed().ComposerPid());
  HWND composer = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (composer = FindWindowW(mmslink::kComposerWindowClass, nullptr)) != nullptr; }, 60));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(composer) != FALSE; }, 60));

  PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);  // Save
  ASSERT_TRUE(PumpUntil([&] { return device_.saved.size() == 1; }, 60));
  const StoredMessage& saved = device_.saved[0];
  EXPECT_EQ(saved.fields.eType, MEC_MSG_MMS);
  EXPECT_EQ(saved.Status(), MEC_MSG_DRAFT);
  // The whole message: its header fields, then the multipart body the
  // composer writes.
  const std::string copy = velmar::test::ReadFile(velmar::Utf16ToUtf8(saved.data));
  ASSERT_GT(saved.fields.uMmsOffset, 1u);
  ASSERT_LT(saved.fields.uMmsOffset, copy.size());
  EXPECT_EQ(static_cast<uint8_t>(copy[0]), 0x8C);
  KeptTexts texts;
  EXPECT_TRUE(ReadKeptTexts(velmar::Utf16ToUtf8(saved.data), texts));
  EXPECT_TRUE(PumpUntil([&] { return FindWindowW(mmslink::kComposerWindowClass, nullptr) == nullptr; }, 60));

  // In place of the composer, whose program may still be ending.
  std::filesystem::remove(program_.path() / kComposerProgram);
  std::filesystem::copy_file(velmar::test::BuildTestDir() / "messages_composer_recorder",
                             program_.path() / kComposerProgram);
  const std::filesystem::path log = program_.path() / "SlideComposer.log";
  dlg_->OpenMmsEditor(u"say \"hi\"; now", u"/m/a b.mms", u"<Ann>5550001;5550002");
  started.push_back(dlg_->Composed().ComposerPid());
  ASSERT_TRUE(PumpUntil([&] { return !LogLines(log).empty(); }, 30));
  EXPECT_EQ(LogLines(log).at(0), "start 5 [open] [/m/a b.mms] [say \"hi\"; now] [5550001;5550002;] [Discon]");
}

// A second New MMS while the composer is open starts a composer that ends
// at once (one per user): the first stays the one whose notices are taken
// and answered, and the edit it works on stays its own, whatever New MMS
// or Edit is chosen meanwhile. Before, the second launch took its place,
// and the first one's Save went unanswered; then, the second New MMS
// cleared the edit, and the edited draft was saved as a second draft (an
// Edit of another message would have been saved over that one).
TEST_F(MmsEditorTest, ASecondComposerThatEndsAtOnceLeavesTheFirstAnsweredWithItsEdit) {
  Watchdog watchdog(90);
  RealComposers composers(program_.path());
  std::vector<pid_t>& started = composers.started;
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdNewMms, 0);
  started.push_back(dlg_->Composed().ComposerPid());
  HWND composer = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (composer = FindWindowW(mmslink::kComposerWindowClass, nullptr)) != nullptr; }, 60));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(composer) != FALSE; }, 60));
  // The open composer works on a stored draft, as after Edit.
  auto draft = [&](uint32_t index) {
    StoredMessage m = InBox(MEC_LOCATION_PC, kFixedPcBoxes.draft, MEC_MSG_DRAFT, MEC_MSG_MMS);
    m.fields.uIndex = index;
    device_.lists[MEC_LOCATION_PC].push_back(m);
    dlg_->Model().AddToStore(MEC_LOCATION_PC, m);
    return m;
  };
  dlg_->Composed().Edit(static_cast<uint32_t>(started[0]), draft(41));
  dlg_->Model().Select(std::make_shared<const StoredMessage>(draft(42)));

  for (const UINT command : {kCmdNewMms, kCmdEdit}) {
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, command, 0);
    const pid_t second = dlg_->Composed().ComposerPid();
    ASSERT_NE(second, started[0]);
    started.push_back(second);
    EXPECT_GE(velmar::launch::WaitForChild(second, 60000), 0) << "the second composer ends at once";
    EXPECT_TRUE(dlg_->Composed().FromComposer(static_cast<uint32_t>(started[0])));
  }

  PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);  // Save
  ASSERT_TRUE(PumpUntil([&] { return device_.set.size() + device_.saved.size() == 1; }, 60));
  EXPECT_TRUE(PumpUntil([&] { return FindWindowW(mmslink::kComposerWindowClass, nullptr) == nullptr; }, 60))
      << "answered, the composer ends";
  vt::PumpFor(200);
  EXPECT_TRUE(device_.saved.empty()) << "no second draft";
  ASSERT_EQ(device_.set.size(), 1u);
  EXPECT_EQ(device_.set[0].fields.uIndex, 41u) << "the draft edited, and no other";
}

// The messages window does not read its messages (its thread held past the
// composer's bound) when the real composer's Save, then its Send, come: the
// composer goes on answering meanwhile, gives them back with its notice
// and keeps the message; once the window reads again, neither notice it
// was not given in time is carried out, and the Save made again is stored
// once. Before, the composer neither painted nor took input for as long as
// the messages window was held, and then both were carried out.
TEST_F(MmsEditorTest, AWindowThatDoesNotReadNeitherHoldsTheComposerNorTakesItsHandOverLate) {
  Watchdog watchdog(150);
  RealComposers composers(program_.path());
  std::vector<pid_t>& started = composers.started;
  dlg_->SetConnectionState(kLinkUp);
  // In a ThreadSanitizer build, its first naming of a stack's functions in a
  // process (for a race it leaves out, in an outside library) holds the
  // thread that met it for seconds on a busy machine: the composer started
  // here matches what is left out by library name alone, so nothing but the
  // hand-over could hold its thread.
  const char* sanitizer = std::getenv("TSAN_OPTIONS");
  velmar::test::ScopedEnv namesUnlooked("TSAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + " symbolize=0");
  SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdNewMms, 0);
  const pid_t pid = dlg_->Composed().ComposerPid();
  started.push_back(pid);
  HWND composer = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (composer = FindWindowW(mmslink::kComposerWindowClass, nullptr)) != nullptr; }, 60));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(composer) != FALSE; }, 60));
  ASSERT_TRUE(PickReceiver(composer, u"5550123"));
  vt::PumpFor(500);

  for (const int button : {1157, 1158}) {  // Save, then Send
    std::atomic<bool> held{true};
    std::atomic<int> unanswered{0};
    std::atomic<bool> boxShown{false};
    // A composer that waited for the window on its thread would leave the
    // question asked as its wait began (a tenth of a second at most after
    // it) unanswered for nearly the whole of its bound; one that only has a
    // busy machine to wait for answers within four fifths of it.
    std::thread watcher([&] {
      while (held) {
        DWORD_PTR r = 0;
        const UINT answerMs = mmslink::kHandOverBoundMs * 4 / 5;
        if (!SendMessageTimeoutW(composer, WM_NULL, 0, 0, SMTO_NORMAL, answerMs, &r)) ++unanswered;
        if (!BoxesOf(static_cast<DWORD>(pid), composer).empty()) boxShown = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    PostMessageW(composer, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    // This thread is the messages window's: held, it reads nothing until the
    // composer has given the hand-over back and says so, however late a busy
    // machine lets its bound begin.
    const auto holding = std::chrono::steady_clock::now();
    while (!boxShown && std::chrono::steady_clock::now() - holding < std::chrono::seconds(60))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held = false;
    watcher.join();
    EXPECT_EQ(unanswered.load(), 0) << "the composer went on answering";
    EXPECT_TRUE(boxShown.load()) << "the composer said it";
    vt::PumpFor(500);
    EXPECT_TRUE(device_.saved.empty()) << button;
    EXPECT_TRUE(device_.Sends().empty()) << button;
    EXPECT_TRUE(IsWindowVisible(composer)) << "the message stays";
    for (HWND box : BoxesOf(static_cast<DWORD>(pid), composer)) PostMessageW(box, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return BoxesOf(static_cast<DWORD>(pid), composer).empty(); }, 30));
  }

  // Save and Send are back: Save again, and the draft is stored once.
  PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1157, BN_CLICKED), 0);
  ASSERT_TRUE(PumpUntil([&] { return device_.saved.size() == 1; }, 60));
  EXPECT_TRUE(PumpUntil([&] { return FindWindowW(mmslink::kComposerWindowClass, nullptr) == nullptr; }, 60));
  vt::PumpFor(300);
  EXPECT_EQ(device_.saved.size(), 1u);
  EXPECT_TRUE(device_.Sends().empty());
}

// The composer's Receivers with the main program not reading its messages
// (this thread, the messages window's, held all along): the real
// composer's window handles each click while its request still waits,
// before the request's bound lapses and the user is told it was not taken
// (a notice that holds the window returns each click only at that bound,
// whatever the machine's speed); the request never opens the picker
// later.
TEST_F(MmsEditorTest, ReceiversWithTheMainProgramStoppedNeverHoldTheComposer) {
  Watchdog watchdog(120);
  RealComposers composers(program_.path());
  HWND composer = composers.StartNew(*dlg_);
  ASSERT_NE(composer, nullptr);
  const pid_t pid = composers.started.back();
  vt::ClearModalJournal();
  double quickest = 1e9;
  bool answeredWhileWaiting = false;
  std::thread clicks([&] {
    for (int i = 0; i < 3; ++i) {
      DWORD_PTR r = 0;
      quickest = std::min(quickest, velmar::test::SecondsOf([&] {
        SendMessageTimeoutW(composer, WM_COMMAND, MAKEWPARAM(1013, BN_CLICKED), 0, SMTO_NORMAL, 10000, &r);
      }));
      // The request is not given up yet: the window answered while it waits.
      if (i == 0) answeredWhileWaiting = BoxesOf(static_cast<DWORD>(pid), composer).empty();
    }
  });
  clicks.join();
  EXPECT_TRUE(answeredWhileWaiting) << "the click was handled only once the request was given up";
  EXPECT_LT(quickest, mmslink::kNoticeBoundMs / 1000.0) << "a click held for the request's bound";
  std::printf("the quickest Receivers click took %.3f s with the main program stopped\n", quickest);
  // Still held: the request is given up within its bound, and said.
  bool told = false;
  for (int i = 0; i < 200 && !told; ++i) {
    told = !BoxesOf(static_cast<DWORD>(pid), composer).empty();
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(told) << "the composer said the request was not taken";
  for (HWND box : BoxesOf(static_cast<DWORD>(pid), composer)) PostMessageW(box, WM_CLOSE, 0, 0);
  vt::PumpFor(500);
  for (const auto& r : vt::ModalJournal()) EXPECT_EQ(r.title.find(u"Chosen Contact"), std::u16string::npos);
  EXPECT_TRUE(IsWindowVisible(composer));
}

// The composer's window destroyed by another X client (as `xdotool
// windowclose` does) while the contact picker is open for it: the composer
// tells the messages window it closes, as its close does, and the picker
// goes. Before, it ended without a word and the picker stayed open.
TEST_F(MmsEditorTest, AComposerDestroyedFromOutsideClosesThePickerOpenedForIt) {
  Watchdog watchdog(120);
  velmar::test::Xvfb screen;
  ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start";
  std::filesystem::copy_file(velmar::test::BuildBinDir() / "VelmarScreen.so", program_.path() / "VelmarScreen.so");
  RealComposers composers(program_.path());
  HWND composer = nullptr;
  {
    // The composer the messages window starts shows on the screen.
    velmar::test::ScopedEnv display("DISPLAY", screen.display());
    composer = composers.StartNew(*dlg_);
  }
  ASSERT_NE(composer, nullptr);
  const pid_t pid = composers.started.back();
  auto tool = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"env", "DISPLAY=" + screen.display(), "timeout", "30"});
    std::string output;
    velmar::test::RunProgram(argv, output);
    return output;
  };
  // The picker opens for the composer's Receivers (modal, inside this
  // thread's pump); while it is open another client destroys the
  // composer's X window. A picker still open 30 s later is closed here, so
  // the test ends.
  std::atomic<bool> opened{false}, leftOpen{false};
  std::thread destroyer;
  vt::Answer picker;
  picker.threadId = GetCurrentThreadId();
  picker.match = u"Chosen Contact";
  picker.drive = [&](HWND shown) {
    opened = true;
    destroyer = std::thread([&, shown] {
      bool destroyed = false;
      for (int i = 0; i < 100 && !destroyed; ++i) {
        std::istringstream ids(tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
        for (std::string id; std::getline(ids, id);) {
          if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
          tool({"xdotool", "windowclose", id});
          destroyed = true;
        }
        if (!destroyed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      for (int i = 0; i < 300 && IsWindow(shown); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (IsWindow(shown)) {
        leftOpen = true;
        PostMessageW(shown, WM_CLOSE, 0, 0);
      }
    });
  };
  vt::AnswerNext(picker);
  PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1013, BN_CLICKED), 0);
  const bool over = PumpUntil([&] { return opened && !FindWindowW(nullptr, u"Chosen Contact"); }, 90);
  if (destroyer.joinable()) destroyer.join();
  ASSERT_TRUE(over) << "the picker opened and ended";
  EXPECT_FALSE(leftOpen) << "the picker stayed open after the composer went";
  EXPECT_TRUE(PumpUntil([&] { return FindWindowW(mmslink::kComposerWindowClass, nullptr) == nullptr; }, 60));
}

// Another module's "write an SMS" shows the compose dialog, preset with the
// receivers, while the messages window is hidden.
TEST_F(MmsEditorTest, NewSmsShowsTheComposeDialogWithTheWindowHidden) {
  Watchdog watchdog(60);
  dlg_->ShowWindow(SW_HIDE);
  HMODULE plugin = LoadLibraryW(u"\\UIPlugIn\\MessagesPane.dll");
  ASSERT_NE(plugin, nullptr);
  using NewSmsFn = void (*)(int, CString);
  auto newSms = reinterpret_cast<NewSmsFn>(GetProcAddress(plugin, "NewSms"));
  ASSERT_NE(newSms, nullptr);
  std::string receivers;
  vt::Answer answer;
  answer.match = u"New message";
  answer.drive = [&](HWND d) {
    WCHAR text[256] = {};
    GetWindowTextW(vt::FindControl(d, 9043), text, 256);
    receivers = velmar::Utf16ToUtf8(text);
    PostMessageW(d, WM_CLOSE, 0, 0);
  };
  vt::AnswerNext(answer);
  newSms(1, CString(u"5550001"));
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  EXPECT_NE(receivers.find("5550001"), std::string::npos) << receivers;
  FreeLibrary(plugin);
}
