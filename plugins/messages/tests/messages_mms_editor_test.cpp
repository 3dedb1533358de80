// The MMS composer's side of the messages window: its argument vectors, the
// notice record and the hidden window that takes it (only from the composer
// this window started, only files of the composer's work folder), and the
// composed MMS saved as a draft.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MmsEditorLink.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;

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
    COPYDATASTRUCT data{0, sizeof record, &record};
    HWND hidden = FindWindowW(nullptr, u"MMS_manageRas");
    ASSERT_NE(hidden, nullptr);
    SendMessageW(hidden, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    vt::PumpFor(50);
  }
  std::filesystem::path work_;
  FakeDevice device_;
};

// Only the composer this window started is heard, and only about its own
// work folder's files.
TEST_F(MmsEditorTest, NoticesFromAnotherProcessOrAboutOtherFilesAreRefused) {
  const std::string temp = (work_ / "TempMMS.mms").string();
  dlg_->m_nComposerPid = 0;
  Notice(kEditorSave, temp, "Trip", "5550001;");
  EXPECT_TRUE(device_.saved.empty());
  EXPECT_TRUE(dlg_->m_strEditorPath.IsEmpty());

  dlg_->m_nComposerPid = static_cast<int>(getpid());
  std::ofstream(program_.File("App.Config.ini.mms")) << "x";
  Notice(kEditorSave, program_.File("App.Config.ini.mms"), "Trip", "5550001;");
  EXPECT_TRUE(device_.saved.empty());

  // Picking receivers leaves the texts as they are; a save replaces them.
  Notice(kEditorPick, "", "other", "9;");
  EXPECT_TRUE(dlg_->m_strEditorPath.IsEmpty());
  Notice(kEditorSave, temp, "Trip", "5550001;5550002;");
  ASSERT_EQ(device_.saved.size(), 1u);
  const StoredMessage& saved = device_.saved[0];
  EXPECT_EQ(saved.fields.eType, MEC_MSG_MMS);
  EXPECT_EQ(saved.fields.eStatus, MEC_MSG_DRAFT);
  EXPECT_EQ(saved.fields.uBoxID, kFixedPcBoxes.draft);
  EXPECT_EQ(saved.title, u"Trip");
  EXPECT_EQ(saved.to, u"5550001;5550002;");
  EXPECT_EQ(saved.fields.uSizeofMsgData, 3u);
  // The copy in MMSData, not the composer's file.
  const std::filesystem::path copy = velmar::Utf16ToUtf8(saved.data);
  EXPECT_EQ(copy.parent_path().filename(), kMmsDataFolder);
  EXPECT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(dlg_->StoreCopy(MEC_LOCATION_PC).size(), 1u);
}
