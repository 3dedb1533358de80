// Pastes, deletions and previews against the simulated Android phone (the
// real facade, adb client and phone memory folder): the device calls made,
// the progress, the same-name question, cancels and failures, and what is
// left on either side.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "device/services/facade/DeviceFacade.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSink.h"
#include "plugins/files/FilesPreview.h"
#include "plugins/files/FilesTransfer.h"
#include "tools/phonelink/AndroidPhoneLink.h"
#include "tools/testsupport/TestSupport.h"

using namespace files;
namespace fs = std::filesystem;

namespace {

// The facade's adapter with a journal of the calls that change files.
class JournalDevice : public FilesDevice {
 public:
  // Installs itself with SetDevice, so the pastes and deletions under test reach the journal
  // without being handed it. The adapter passed in has to outlive this object, as only a reference
  // is kept.
  explicit JournalDevice(FilesDevice& real) : real_(real) { SetDevice(this); }
  ~JournalDevice() override { SetDevice(nullptr); }
  _MEC_ERROR LoadDirTree() override { return real_.LoadDirTree(); }
  std::vector<PhoneDir> ReadDirs(const Stop& s) override { return real_.ReadDirs(s); }
  std::vector<PhoneFile> ReadFiles(uint16_t id) override { return real_.ReadFiles(id); }
  std::optional<_MEC_DATE_TIME> FileTime(const std::string& p) override { return real_.FileTime(p); }
  // The real upload runs first, as an argument of Note, so the entry can record how it ended.
  // Progress is passed on untouched, which lets a cancel reach the real transfer.
  _MEC_ERROR Upload(const std::string& pc, const std::string& phone, const Progress& p) override {
    return Note("up " + Short(pc) + " " + phone, real_.Upload(pc, phone, p));
  }
  _MEC_ERROR Download(const std::string& phone, const std::string& pc, const Progress& p) override {
    return Note("down " + phone + " " + Short(pc), real_.Download(phone, pc, p));
  }
  _MEC_ERROR CopyOnPhone(const std::string& from, const std::string& to, const Progress& p) override {
    return Note("copy " + from + " " + to, real_.CopyOnPhone(from, to, p));
  }
  _MEC_ERROR DeleteOnPhone(const std::string& path) override { return Note("del " + path, real_.DeleteOnPhone(path)); }
  void RegisterProgress() override { real_.RegisterProgress(); }

  std::vector<std::string> calls;

 private:
  // Cuts a PC path to its file name, because the temporary folder differs from run to run and the
  // expected entries are fixed strings.
  static std::string Short(const std::string& pc) { return fs::path(pc).filename().string(); }
  // Hands the result back unchanged, so journaling doesn't alter what the caller decides. A call
  // that fails is still listed, as in "del /Src/none.bin failed".
  _MEC_ERROR Note(std::string call, _MEC_ERROR r) {
    calls.push_back(call + (r == MEC_ERROR_SUCCESS ? "" : " failed"));
    return r;
  }
  FilesDevice& real_;
};

// The window's side as a journal: the progress shown, the questions asked
// (answered from `answers`, OK when none is left), the notices, and a
// cancel after `cancelAfter` polls (never when negative).
class JournalUi : public TransferUi {
 public:
  // Joins text, operation and total, as in "PRG_OPER_FM_CUT/7/3" for a cut of three files to the
  // PC. The caption is not recorded.
  void OpenProgress(const CString& text, const CString& caption, int operation, int total) override {
    opened.push_back(velmar::Utf16ToUtf8(text.GetString()) + "/" + std::to_string(operation) + "/" +
                     std::to_string(total));
  }
  void Progress(int item) override { progress.push_back(item); }
  // With cancelAfter at 5, the first five polls answer false, and the sixth and all later ones
  // true. A negative value ends the test before polls is counted.
  bool Cancelled() override { return cancelAfter >= 0 && ++polls > cancelAfter; }
  // Answers are used up from the front, one for each question, so a test lists them in the order
  // in which the questions will come.
  bool Ask(const CString& text, const CString&) override {
    questions.push_back(velmar::Utf16ToUtf8(text.GetString()));
    if (answers.empty()) return true;
    const bool ok = answers.front();
    answers.erase(answers.begin());
    return ok;
  }
  void Notice(const CString& text, const CString&) override { notices.push_back(velmar::Utf16ToUtf8(text.GetString())); }
  // Gives the key back as the text, so the tests compare keys such as FILE_COVER_ALERT and don't
  // depend on wording or language.
  CString Text(const char16_t* key) override { return CString(key); }

  std::vector<std::string> opened, questions, notices;
  std::vector<int> progress;
  std::vector<bool> answers;
  int cancelAfter = -1;
  int polls = 0;
};

// Gives each test its own phone, with three files in /Src/ and an empty /Dst/. Every source file
// holds its own name as its bytes, so a content check also shows that the right file arrived.
class FilesTransfers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link_.Attach()) << link_.Why();
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "DeviceFacade.so",
                                    link_.Folder().path() / "DeviceFacade.so");
    // The port belongs to this test's link and is written before MEC_Startup, so that it is in
    // place when the facade starts.
    TraceSinkWriteConfigIntTo(u"\\App.Config.ini", u"ADB_SECTION", u"PCSUITE_PC_PORT", link_.SocketParams().uPort);
    _MEC_DEVICE_INFO phone = link_.DeviceInfo();
    ASSERT_EQ(MEC_Startup(0, &phone, true, MEC_CONNECT_USB), MEC_ERROR_SUCCESS);
    // Device() is evaluated before the constructor calls SetDevice, so the journal wraps the real
    // adapter. Asked afterwards, it could get the journal itself, and each call would then forward
    // to itself without end.
    device_ = std::make_unique<JournalDevice>(Device());
    phone_ = link_.Phone().Files().Root();
    for (const char* name : {"x1.bin", "x2.bin", "x3.bin"}) PutOnPhone(std::string("Src/") + name, name);
    fs::create_directories(phone_ + "/Dst");
  }
  // The journal is taken out before the facade shuts down. This also runs when SetUp stopped
  // early, where resetting the empty pointer does nothing.
  void TearDown() override {
    device_.reset();
    MEC_Shutdown();
  }
  // Writes straight into the folder behind the phone, past the device, so preparing files leaves
  // no entry in the journal.
  void PutOnPhone(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(phone_ + "/" + path).parent_path());
    velmar::test::WriteFile(phone_ + "/" + path, bytes);
  }
  bool OnPhone(const std::string& path) { return fs::exists(phone_ + "/" + path); }
  std::string PhoneBytes(const std::string& path) { return velmar::test::ReadFile(phone_ + "/" + path); }
  // Builds the clipboard only and doesn't check that the files exist, which the failure tests rely
  // on. The folder must end with a slash, as the name is appended directly: "/Src/" gives
  // "/Src/x1.bin".
  FileClipboard PhoneClip(bool cut, const std::string& folder = "/Src/") {
    FileClipboard c;
    c.source = kFromPhone;
    c.cut = cut;
    c.filled = true;
    for (const char* name : {"x1.bin", "x2.bin", "x3.bin"}) c.items.push_back({name, folder + name});
    return c;
  }
  // Also writes the three PC files, so each call brings back those that an earlier cut removed.
  FileClipboard PcClip(bool cut) {
    FileClipboard c;
    c.source = kFromPc;
    c.cut = cut;
    c.filled = true;
    for (const char* name : {"p1.bin", "p2.bin", "p3.bin"}) {
      pc_.Write(name, std::string("pc ") + name);
      c.items.push_back({name, pc_.File(name)});
    }
    return c;
  }
  std::string PcFolder() { return pc_.path().string() + "/"; }

  phonelink::AndroidPhoneLink link_;
  std::unique_ptr<JournalDevice> device_;
  std::string phone_;
  velmar::test::TempDir pc_{"pc"};
  JournalUi ui_;
};

}  // namespace

// Copy and cut each go through all three directions. The operation number is 4 for an upload, 6
// for a download and 8 on the phone, and one more for a cut.
TEST_F(FilesTransfers, ThePasteMatrix) {
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "copy");
    // Gives each pass its own phone-to-phone target, /Dst0/ and then /Dst1/, so the cut doesn't
    // land on the copy's files.
    const std::string k = cut ? "1" : "0";
    // Download.
    {
      JournalUi ui;
      device_->calls.clear();
      FileClipboard clip = PhoneClip(cut);
      EXPECT_EQ(PasteToPc(clip, PcFolder(), ui), TransferEnd::Done);
      std::vector<std::string> want;
      for (const char* n : {"x1.bin", "x2.bin", "x3.bin"}) {
        want.push_back(std::string("down /Src/") + n + " " + n);
        // Each source is deleted right after its own download and not at the end, so a paste that
        // breaks off leaves the files it hasn't reached on the phone.
        if (cut) want.push_back(std::string("del /Src/") + n);
      }
      EXPECT_EQ(device_->calls, want);
      EXPECT_EQ(ui.progress, (std::vector<int>{1, 2, 3}));
      EXPECT_EQ(ui.opened, std::vector<std::string>{cut ? "PRG_OPER_FM_CUT/7/3" : "PRG_OPER_FM_COPY/6/3"});
      EXPECT_FALSE(clip.filled);
      EXPECT_EQ(pc_.Read("x2.bin"), "x2.bin");
      EXPECT_EQ(OnPhone("Src/x2.bin"), !cut);
    }
    // Upload.
    {
      JournalUi ui;
      device_->calls.clear();
      FileClipboard clip = PcClip(cut);
      EXPECT_EQ(PasteToPhone(clip, "/Dst/", {}, ui), TransferEnd::Done);
      // The same list for copy and cut: the source of a cut is on the PC, so its removal makes no
      // device call and shows only in the check on p3.bin below.
      EXPECT_EQ(device_->calls, (std::vector<std::string>{"up p1.bin /Dst/p1.bin", "up p2.bin /Dst/p2.bin",
                                                          "up p3.bin /Dst/p3.bin"}));
      EXPECT_EQ(ui.progress, (std::vector<int>{1, 2, 3}));
      EXPECT_EQ(ui.opened, std::vector<std::string>{cut ? "PRG_OPER_FM_CUT/5/3" : "PRG_OPER_FM_COPY/4/3"});
      EXPECT_FALSE(clip.filled);
      EXPECT_EQ(PhoneBytes("Dst/p3.bin"), "pc p3.bin");
      EXPECT_EQ(pc_.Exists("p3.bin"), !cut);
    }
    // Phone to phone: the sources as the copy left them, into a new folder.
    {
      // In the cut pass the download above has deleted these from the phone, so they must be put
      // back before they can be copied.
      for (const char* n : {"x1.bin", "x2.bin", "x3.bin"}) PutOnPhone(std::string("Src/") + n, n);
      JournalUi ui;
      device_->calls.clear();
      FileClipboard clip = PhoneClip(cut);
      const std::string to = "/Dst" + k + "/";
      fs::create_directories(phone_ + to);
      EXPECT_EQ(PasteToPhone(clip, to, {}, ui), TransferEnd::Done);
      std::vector<std::string> want;
      for (const char* n : {"x1.bin", "x2.bin", "x3.bin"}) {
        want.push_back(std::string("copy /Src/") + n + " " + to + n);
        if (cut) want.push_back(std::string("del /Src/") + n);
      }
      EXPECT_EQ(device_->calls, want);
      EXPECT_EQ(ui.progress, (std::vector<int>{1, 2, 3}));
      EXPECT_EQ(ui.opened, std::vector<std::string>{cut ? "PRG_OPER_FM_CUT/9/3" : "PRG_OPER_FM_COPY/8/3"});
      EXPECT_FALSE(clip.filled);
      // PhoneBytes adds a slash itself, so the leading one is dropped: "/Dst0/" becomes
      // "Dst0/x1.bin".
      EXPECT_EQ(PhoneBytes(to.substr(1) + "x1.bin"), "x1.bin");
      EXPECT_EQ(OnPhone("Src/x1.bin"), !cut);
      for (const char* n : {"x1.bin", "x2.bin", "x3.bin"}) PutOnPhone(std::string("Src/") + n, n);
      // Removes what the download left on the PC, so that the cut pass downloads into a folder
      // without these names.
      for (const char* n : {"x1.bin", "x2.bin", "x3.bin"}) fs::remove(pc_.File(n));
    }
  }
}

TEST_F(FilesTransfers, TheSameNameQuestionSkipsANameOnCancel) {
  pc_.Write("x2.bin", "mine");
  // Cancel refuses this one name, not the paste: x3.bin still follows, the end is Done, and
  // progress goes from 1 to 3 with no step for the skipped file.
  ui_.answers = {false};
  FileClipboard clip = PhoneClip(false);
  EXPECT_EQ(PasteToPc(clip, PcFolder(), ui_), TransferEnd::Done);
  EXPECT_EQ(ui_.questions, std::vector<std::string>{"\"x2.bin\" FILE_COVER_ALERT"});
  EXPECT_EQ(ui_.progress, (std::vector<int>{1, 3}));
  EXPECT_EQ(pc_.Read("x2.bin"), "mine");
  EXPECT_EQ(pc_.Read("x3.bin"), "x3.bin");

  // Cut asks with the plain name; Cancel on the last closes the box.
  JournalUi ui;
  ui.answers = {false};
  pc_.Write("x3.bin", "mine too");
  FileClipboard cut = PhoneClip(true);
  // Leaves x3.bin as the only item, so the skipped file is also the last one and progress must
  // still reach the total of 1.
  cut.items.erase(cut.items.begin(), cut.items.begin() + 2);
  EXPECT_EQ(PasteToPc(cut, PcFolder(), ui), TransferEnd::Done);
  EXPECT_EQ(ui.questions, std::vector<std::string>{"x3.bin FILE_COVER_ALERT"});
  EXPECT_EQ(ui.progress, std::vector<int>{1});
  // A skipped file of a cut must stay on the phone, since it was not copied and deleting it would
  // lose it.
  EXPECT_TRUE(OnPhone("Src/x3.bin"));
}

TEST_F(FilesTransfers, ACancelledDownloadLeavesNothingAndEndsThePaste) {
  // 2 MiB, so that the transfer is long enough to be polled more than five times. The few bytes
  // SetUp wrote could be through before the cancel.
  PutOnPhone("Src/x1.bin", std::string(2 << 20, 'b'));
  ui_.cancelAfter = 5;
  FileClipboard clip = PhoneClip(false);
  EXPECT_EQ(PasteToPc(clip, PcFolder(), ui_), TransferEnd::Cancelled);
  // The entry has no " failed": Download returns MEC_ERROR_SUCCESS here, so its result alone
  // doesn't tell the paste of the cancel. The other two files are not started.
  EXPECT_EQ(device_->calls, std::vector<std::string>{"down /Src/x1.bin x1.bin"});
  EXPECT_TRUE(fs::is_empty(pc_.path())) << "no partial file, no staging file";
  // A cancel empties the clipboard, whereas a failure keeps it filled.
  EXPECT_FALSE(clip.filled);
  EXPECT_TRUE(ui_.progress.empty());
}

TEST_F(FilesTransfers, FailuresEndThePasteWithTheirNoticeAndKeepTheClipboard) {
  // Download: the second is gone from the phone.
  fs::remove(phone_ + "/Src/x2.bin");
  FileClipboard down = PhoneClip(true);
  // x1.bin is moved, x2.bin fails and x3.bin is not tried. The clipboard stays filled although its
  // first file has already left the phone.
  EXPECT_EQ(PasteToPc(down, PcFolder(), ui_), TransferEnd::Failed);
  EXPECT_EQ(ui_.notices, std::vector<std::string>{"FILE_DOWNLOAD_FAIL"});
  EXPECT_EQ(ui_.progress, (std::vector<int>{1, 3}));  // the box closes at the total
  EXPECT_TRUE(down.filled);
  EXPECT_FALSE(OnPhone("Src/x1.bin"));
  EXPECT_FALSE(pc_.Exists("x3.bin"));

  // Upload: the PC file went.
  JournalUi up;
  FileClipboard clip = PcClip(false);
  // Has to come after PcClip, which writes the file. As p1.bin is the first item, the paste fails
  // before anything is uploaded.
  fs::remove(pc_.File("p1.bin"));
  EXPECT_EQ(PasteToPhone(clip, "/Dst/", {}, up), TransferEnd::Failed);
  EXPECT_EQ(up.notices, std::vector<std::string>{"FILE_UPLOAD_FAIL"});
  EXPECT_TRUE(clip.filled);
  EXPECT_FALSE(OnPhone("Dst/p1.bin"));

  // Phone copy and cut: the source went.
  for (bool cut : {false, true}) {
    JournalUi copy;
    // x1.bin went with the cut download at the top of this test, so both passes fail on their
    // first item. The cut reports its own notice even though it is the copy step that fails.
    FileClipboard c = PhoneClip(cut);
    EXPECT_EQ(PasteToPhone(c, "/Dst/", {}, copy), TransferEnd::Failed);
    EXPECT_EQ(copy.notices, std::vector<std::string>{cut ? "FILE_CUT_FAIL" : "FILE_COPY_FAIL"});
    EXPECT_TRUE(c.filled);
  }
}

TEST_F(FilesTransfers, PastesThatWouldLoseOrGoNowhereAreRefused) {
  // A cut into its own folder would copy x onto x and then delete x.
  FileClipboard same = PhoneClip(true);
  EXPECT_EQ(PasteToPhone(same, "/Src/", {"x1.bin", "x2.bin", "x3.bin"}, ui_), TransferEnd::Refused);
  EXPECT_TRUE(OnPhone("Src/x1.bin"));
  EXPECT_EQ(PhoneBytes("Src/x1.bin"), "x1.bin");
  // The phone's root has no folder.
  FileClipboard root = PhoneClip(false);
  // An empty target path stands for the phone's root.
  EXPECT_EQ(PasteToPhone(root, "", {}, ui_), TransferEnd::Refused);
  EXPECT_EQ(ui_.notices, (std::vector<std::string>{"FILE_PASTE_SAME_FOLDER", "FILE_PASTE_ROOT"}));
  // Both refusals come before the first device call, so nothing has to be undone.
  EXPECT_TRUE(device_->calls.empty());
  EXPECT_TRUE(same.filled && root.filled);
  // A PC selection with a folder sends nothing to the phone.
  FileClipboard folder = PcClip(false);
  folder.hasFolder = true;
  EXPECT_EQ(PasteToPhone(folder, "/Dst/", {}, ui_), TransferEnd::Nothing);
  EXPECT_TRUE(device_->calls.empty());
}

TEST_F(FilesTransfers, PhoneDeleteStopsAtTheFileThePhoneRefuses) {
  // One question covers the whole list. After none.bin fails, progress jumps from 1 to the total
  // of 3, and x3.bin is left alone.
  EXPECT_EQ(DeletePhoneFiles({"/Src/x1.bin", "/Src/none.bin", "/Src/x3.bin"}, ui_), TransferEnd::Failed);
  EXPECT_EQ(ui_.questions, std::vector<std::string>{"FILE_DELETE_ASK"});
  EXPECT_EQ(ui_.opened, std::vector<std::string>{"FILE_DELETE_PROGRESS/1/3"});
  EXPECT_EQ(ui_.progress, (std::vector<int>{1, 3}));
  EXPECT_EQ(ui_.notices, std::vector<std::string>{"FILE_DELETE_FAIL"});
  EXPECT_FALSE(OnPhone("Src/x1.bin"));
  EXPECT_TRUE(OnPhone("Src/x3.bin"));

  JournalUi no;
  no.answers = {false};
  EXPECT_EQ(DeletePhoneFiles({"/Src/x3.bin"}, no), TransferEnd::Nothing);
  EXPECT_TRUE(OnPhone("Src/x3.bin"));
}

TEST_F(FilesTransfers, PreviewCopiesAreKeptPerPhonePathAndProgramsAreRefused) {
  PutOnPhone("P1/a.jpg", "first picture");
  PutOnPhone("P2/a.jpg", "second picture");
  PutOnPhone("P2/run.sh", "echo hi");
  PutOnPhone("P2/notes.txt", "#!/bin/sh\nrm -rf ~\n");
  velmar::test::TempDir temp("temp");
  PreviewCopies copies(temp.path().string() + "/");
  std::string one, two, again;
  // The last value is the file's size: "first picture" has 13 bytes. The two files share a name,
  // so only the folder can keep their copies apart.
  ASSERT_EQ(copies.Prepare({"a.jpg", "/P1/", 13}, std::nullopt, one), PreviewCopies::Result::Ready);
  ASSERT_EQ(copies.Prepare({"a.jpg", "/P2/", 14}, std::nullopt, two), PreviewCopies::Result::Ready);
  EXPECT_NE(one, two);
  EXPECT_EQ(velmar::test::ReadFile(one), "first picture");
  EXPECT_EQ(velmar::test::ReadFile(two), "second picture");
  EXPECT_EQ(fs::status(one).permissions() & fs::perms::owner_exec, fs::perms::none);

  // The same file again: the copy, no download; changed on the phone: again.
  device_->calls.clear();
  ASSERT_EQ(copies.Prepare({"a.jpg", "/P1/", 13}, std::nullopt, again), PreviewCopies::Result::Ready);
  EXPECT_TRUE(device_->calls.empty());
  PutOnPhone("P1/a.jpg", "the first picture, edited");
  // The size, now 25 instead of 13, is the only thing that differs from the call before, and it is
  // enough to have the file fetched again.
  ASSERT_EQ(copies.Prepare({"a.jpg", "/P1/", 25}, std::nullopt, again), PreviewCopies::Result::Ready);
  EXPECT_EQ(velmar::test::ReadFile(again), "the first picture, edited");

  EXPECT_EQ(copies.Prepare({"run.sh", "/P2/", 7}, std::nullopt, again), PreviewCopies::Result::Refused);
  // Refused in spite of its .txt name: the content starts with "#!", so the extension alone
  // doesn't decide.
  EXPECT_EQ(copies.Prepare({"notes.txt", "/P2/", 20}, std::nullopt, again), PreviewCopies::Result::Refused);
  // The variable last held the copy of /P1/a.jpg, which exists, so this also requires a refused
  // Prepare to replace the old path.
  EXPECT_FALSE(fs::exists(again));
  EXPECT_EQ(copies.Prepare({"gone.jpg", "/P2/", 20}, std::nullopt, again), PreviewCopies::Result::Failed);

  // Removes the copies and also the folder that was given to the constructor.
  copies.Clean();
  EXPECT_FALSE(fs::exists(one));
  EXPECT_FALSE(fs::exists(temp.path()));
}
