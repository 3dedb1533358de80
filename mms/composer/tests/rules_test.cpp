// The composer's rules without a window: the notice record byte for byte,
// its receivers, the content types and part names, the totals, and the
// clean-up of the editors' folders.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "mms/composer/ComposerRules.h"
#include "mms/composer/WorkFolders.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"

namespace {

using namespace composer;
namespace fs = std::filesystem;

std::u16string Numbers(int count) {
  std::u16string all;
  for (int i = 0; i < count; ++i) all += velmar::Utf8ToUtf16(std::to_string(13900000000LL + i)) + u";";
  return all;
}

TEST(ComposerRules, ReceiversInTheNoticeAreWholeNumbersUpToSixtyCharacters) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"123;;456;", u"123;456"},
      {Numbers(10), Numbers(5).substr(0, 59)},  // 5 x 12 = 60 with separators
      {u"Alice>123;456", u"123;456"},
      {u"<Ann Lee>555;<Bo>7", u"555;7"},
      {u"", u""},
      {u";;", u""},
      {u"5", u"5"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseNoticeReceivers(c.in), c.out) << velmar::Utf16ToUtf8(c.in);
}

// How many receivers fit is counted as the notice reads them, so a list the
// notice would cut is known before anything is handed over.
TEST(ComposerRules, TheReceiversThatFitAreCountedAsTheNoticeReadsThem) {
  const struct {
    std::u16string in;
    int given, fitting;
  } cases[] = {
      {u"", 0, 0},
      {u"123;;456;", 2, 2},
      {Numbers(5), 5, 5},                              // 60 with separators: all fit
      {Numbers(6), 6, 5},                              // one past
      {Numbers(10), 10, 5},
      {u"Ann>" + Numbers(5), 5, 5},                    // the name is not carried
      {std::u16string(59, u'1'), 1, 1},                // 59 and its ";"
      {std::u16string(60, u'1'), 1, 0},                // no room for its ";"
  };
  for (const auto& c : cases) {
    const NoticeReceiversFit fit = FitNoticeReceivers(c.in);
    EXPECT_EQ(fit.given, c.given) << velmar::Utf16ToUtf8(c.in);
    EXPECT_EQ(fit.fitting, c.fitting) << velmar::Utf16ToUtf8(c.in);
  }
}

TEST(ComposerRules, TheNoticeIsZeroedFilledAtItsOffsetsAndCutBetweenCharacters) {
  mmslink::MmsEditorNotice record;
  std::memset(&record, 0xAB, sizeof record);
  ASSERT_EQ(FillNotice(record, u"/p/MMSCompose/Send/TempMMS.mms", u"Trip", u"123;456", mmslink::kEditorSave),
            NoticeFill::kFilled);
  const auto* bytes = reinterpret_cast<const BYTE*>(&record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes)), "/p/MMSCompose/Send/TempMMS.mms");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 256)), "Trip");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 512)), "123;456");
  EXPECT_EQ(std::vector<BYTE>(bytes + 768, bytes + 772), (std::vector<BYTE>{2, 0, 0, 0}));
  for (size_t i = 0; i < sizeof record; ++i) {
    const bool text = i < 30 || (i >= 256 && i < 260) || (i >= 512 && i < 519) || i == 768;
    if (!text) EXPECT_EQ(bytes[i], 0) << "byte " << i << " carries nothing";
  }

  // A subject of three-byte characters ends before the character that
  // would not fit whole, and the field keeps its zero.
  const std::u16string euros(100, u'\u20AC');
  ASSERT_EQ(FillNotice(record, u"/p/x.mms", euros, euros, mmslink::kEditorSend), NoticeFill::kFilled);
  EXPECT_EQ(record.subject[255], 0);
  EXPECT_EQ(velmar::Utf8ToUtf16(record.subject), std::u16string(85, u'\u20AC'));
  EXPECT_EQ(velmar::Utf8ToUtf16(record.receivers), std::u16string(85, u'\u20AC'));
  EXPECT_EQ(CutUtf8("ab\xE2\x82\xAC", 4), "ab");
  EXPECT_EQ(CutUtf8("ab\xE2\x82\xAC", 5), "ab\xE2\x82\xAC");

  // A path of 256 bytes does not fit: nothing is filled.
  const std::u16string deep = u"/" + std::u16string(251, u'p') + u".mms";
  EXPECT_EQ(FillNotice(record, deep, u"Trip", u"1", mmslink::kEditorSend), NoticeFill::kPathTooLong);
  EXPECT_EQ(record.path[0], 0);
  EXPECT_EQ(FillNotice(record, deep.substr(1), u"Trip", u"1", mmslink::kEditorSend), NoticeFill::kFilled);
}

TEST(ComposerRules, CommandLineReceiversSubjectsAndTypedDurations) {
  EXPECT_EQ(CommaListToSemicolons(u"1,,2"), u"1;;2");
  EXPECT_EQ(CommaListToSemicolons(u"123;456,7"), u"123;456;7");
  // The messages window ends a reopened draft's receivers with ";".
  EXPECT_EQ(ReceiversFromCommandLine(u"5550001;"), u"5550001");
  EXPECT_EQ(ReceiversFromCommandLine(u"1,,2;"), u"1;;2");
  EXPECT_EQ(ReceiversFromCommandLine(u";"), u"");
  // Forty characters; a pair of surrogates that would be cut in half goes whole.
  EXPECT_EQ(CutSubject(std::u16string(45, u'a')), std::u16string(40, u'a'));
  EXPECT_EQ(CutSubject(std::u16string(39, u'a') + u"\U0001F600"), std::u16string(39, u'a'));
  EXPECT_EQ(CutSubject(u"Trip"), u"Trip");
  const struct {
    std::u16string typed;
    int seconds;
  } durations[] = {{u"7", 7}, {u"abc", 0}, {u"", 0}, {u"-5", -5}, {u"12s", 12}, {u"99999999999", 1000000}};
  for (const auto& d : durations) EXPECT_EQ(SlideSecondsFromText(d.typed), d.seconds) << velmar::Utf16ToUtf8(d.typed);
  const struct {
    std::u16string shown;
    int size;
  } sizes[] = {{u"301", 301}, {u"0", 0}, {u"?", -1}, {u"", -1}, {u"12 KB", -1}, {u"-3", -1}};
  for (const auto& z : sizes) EXPECT_EQ(SizeFromText(z.shown), z.size) << velmar::Utf16ToUtf8(z.shown);
}

TEST(ComposerRules, ContentTypesAndPartNames) {
  const struct {
    std::u16string extension;
    std::string type;
  } attachments[] = {{u"jpeg", "image/jpeg"}, {u"TXT", "text/plain"}, {u"doc", "application/doc"},
                     {u"Mp3", "audio/mpeg"},  {u"wbmp", "image/vnd.wap.wbmp"}, {u"wav", "audio/x-wav"}};
  for (const auto& a : attachments)
    EXPECT_EQ(AttachmentContentType(a.extension), a.type) << velmar::Utf16ToUtf8(a.extension);
  EXPECT_EQ(AudioContentType(u"/w/Audio/tune.MP3"), "audio/MP3");
  // An extension of any length: the type is the composer's own string.
  EXPECT_EQ(AudioContentType(u"t." + std::u16string(300, u'x')), "audio/" + std::string(300, 'x'));
  EXPECT_EQ(AttachmentPartName(0, u"/home/u/notes.TXT"), "Attach0.TXT");
}

TEST(ComposerRules, SizeAndDuration) {
  const struct {
    size_t length;
    int kb;
  } sizes[] = {{0, 1}, {1023, 1}, {307200, 300}, {308223, 300}, {308224, 301}};
  for (const auto& s : sizes) EXPECT_EQ(SizeKB(s.length), s.kb) << s.length;
  EXPECT_EQ(TotalSeconds({2000, 3000}), 5);
  EXPECT_EQ(TotalSeconds({1500, 1400}), 2);
  EXPECT_EQ(TotalSeconds({}), 0);
}

TEST(ComposerRules, ClearFolderEmptiesTheEditorsFoldersAndKeepsThem) {
  velmar::test::TempDir program("program");
  const WorkFolders folders = MakeWorkFolders(program.path().string());
  for (const char* name : {"TXT", "Image", "Video", "Audio", "Send", "Preview", "Sizetemp", "Attach"})
    EXPECT_TRUE(fs::is_directory(program.path() / "MMSCompose" / name)) << name;
  EXPECT_EQ(folders.HandOffFile(), (program.path() / "MMSCompose/Send/TempMMS.mms").string());
  velmar::test::TempDir outside("outside");
  outside.Write("keep.txt", "mine");
  for (const std::string& editor : {folders.pictureEditor, folders.textEditor}) {
    velmar::test::WriteFile(editor + "/temp1.jpg", "x");
    velmar::test::WriteFile(editor + "/nested/deeper/a.txt", "x");
    fs::create_directory_symlink(outside.path(), editor + "/link");
    ClearFolder(editor);
    EXPECT_TRUE(fs::is_directory(editor)) << editor;
    EXPECT_TRUE(fs::is_empty(editor)) << editor;
  }
  EXPECT_EQ(outside.Read("keep.txt"), "mine") << "a link is removed, never followed";
  ClearFolder(program.File("missing"));  // nothing to do, nothing thrown
}

}  // namespace
