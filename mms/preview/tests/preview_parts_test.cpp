// What the preview makes of a message without its window: the part types,
// the part files and slide records of the pages, the attachments saved into
// a folder, the place of each area, and the demo phone's message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "mms/codec/MmsCodec.h"
#include "mms/filters/ImageFilters.h"
#include "mms/preview/PreviewParts.h"
#include "mms/preview/tests/PreviewFixture.h"

namespace {

using namespace preview;
using namespace preview::test;
namespace fs = std::filesystem;

// Gives the paths below `folder`, relative to it and with forward slashes; subfolders are listed
// as well as files. A folder that cannot be opened gives an empty set, because the iterator made
// with an error code then starts at its end.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    names.insert(fs::relative(e.path(), folder).generic_string());
  return names;
}

// The pictures' kinds are the shared module's (mms/slides); the sounds':
TEST(PreviewTypes, SoundsByTheirNamesExtension) {
  // A known sound gives its extension in lower case. Only the text after the last dot counts, so
  // "a.mp3.txt" is refused, and a bare "mp3" has no dot and is refused too.
  const struct {
    std::string name, type;
  } sounds[] = {{"a.mid", "mid"},   {"X.MP3", "mp3"},        {"tune.Wav", "wav"}, {"voice.amr", "Invalid"},
                {"mp3", "Invalid"}, {"a.mp3.txt", "Invalid"}, {"", "Invalid"}};
  for (const auto& s : sounds) EXPECT_EQ(GetAudioType(s.name), s.type) << s.name;
  // The dot in the folder name "a.b" does no harm, as the last dot wins. Without a dot the whole
  // text comes back, so a caller cannot test for an empty result.
  EXPECT_EQ(GetFileExtension(u"/a.b/pic.gif"), u"gif");
  EXPECT_EQ(GetFileExtension(u"noextension"), u"noextension");
}

class PreviewPartsTest : public ::testing::Test {
 protected:
  // Decodes `message` and writes its parts into the test's folders.
  std::vector<CMMSResContent> Write(const std::string& message) {
    dir_.Write("m.mms", message);
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function with a
    // result does not allow.
    EXPECT_EQ(message_.Load(dir_.File("m.mms")), DecodedMessage::Read::Decoded);
    return WriteParts(message_.View(), folders_, counters_);
  }
  velmar::test::TempDir dir_{"parts"};
  // Made from dir_, so it has to be declared after it.
  PreviewFolders folders_ = MakePreviewFolders(dir_.path().string());
  // Kept in the fixture so that a test can read the counts after WriteParts has run.
  PartCounters counters_;
  DecodedMessage message_;
};

TEST_F(PreviewPartsTest, EachPageBecomesASlideOfNumberedPartFiles) {
  const std::string jpeg = JpegBytes(8, 6, RGB(0, 90, 200));
  const auto slides = Write(EncodeMessage({
      {2000, {{"sea.jpg", "image/jpeg", jpeg}}, {TextPart("a.txt", u"Sea \u00e9")}, {{"X.MP3", "audio/mpeg", "ID3"}}},
      {3500, {{"beach.jpg", "image/jpeg", ExifJpegBytes(8, 6, RGB(200, 200, 0))}}, {}, {}},
  }));
  ASSERT_EQ(slides.size(), 2u);
  const fs::path root = dir_.path() / "MMSCompose";
  // The numbers run on from page to page, 0 and then 1, and the names given in the message
  // ("sea.jpg", "beach.jpg") do not appear in the part files' names.
  EXPECT_EQ(slides[0].picture, velmar::Utf8ToUtf16((root / "Image" / "tmpimg0.JPG").string()));
  EXPECT_EQ(slides[1].picture, velmar::Utf8ToUtf16((root / "Image" / "tmpimg1.JPG").string()));
  EXPECT_EQ(velmar::test::ReadFile(root / "Image" / "tmpimg0.JPG"), jpeg);
  EXPECT_EQ(slides[0].text, u"Sea \u00e9");
  // UTF-16 little-endian, without byte-order mark or closing zero.
  EXPECT_EQ(velmar::test::ReadFile(root / "TXT" / "tmptext0.txt"), std::string("S\0e\0a\0 \0\xE9\0", 10));
  // The sound's number counts on its own, and its ending is the lower-case type of "X.MP3".
  EXPECT_EQ(slides[0].music, velmar::Utf8ToUtf16((root / "Audio" / "tmpAudio0.mp3").string()));
  EXPECT_TRUE(slides[1].text.empty());
  EXPECT_TRUE(slides[1].music.empty());
  EXPECT_EQ(slides[0].duration, 2000);
  EXPECT_EQ(slides[1].duration, 3500);
  // The video folder is there although the message has no video, while a folder for attachments is
  // not made by writing the parts.
  EXPECT_TRUE(fs::is_directory(root / "Video"));
  EXPECT_FALSE(fs::exists(root / "Attach"));
}

TEST_F(PreviewPartsTest, AnUnknownPartSkipsOnlyItselfAndALaterOneReplacesAnEarlier) {
  // Each list holds two parts. The first picture and the first sound are of kinds the preview does
  // not take; both texts are good. The length 8 is given because the TIFF bytes contain zeros, at
  // which a plain C string would end.
  const auto slides = Write(EncodeMessage({
      {1000,
       {{"scan.tif", "image/tiff", std::string("II*\0\x08\0\0\0", 8)}, {"shot.jpg", "image/jpeg", JpegBytes(4, 4, RGB(9, 9, 9))}},
       {TextPart("1.txt", u"first"), TextPart("2.txt", u"second")},
       {{"voice.amr", "audio/amr", "#!AMR"}, {"tune.wav", "audio/wav", "RIFF"}}},
  }));
  ASSERT_EQ(slides.size(), 1u);
  // A skipped part uses up no number: the JPEG is the second picture of the page but still becomes
  // tmpimg0, and the wave file tmpAudio0.
  EXPECT_EQ(fs::path(slides[0].picture).filename(), "tmpimg0.JPG");
  // A slide record has room for one text, so the later of the two stays.
  EXPECT_EQ(slides[0].text, u"second");
  EXPECT_EQ(fs::path(slides[0].music).filename(), "tmpAudio0.wav");
  EXPECT_EQ(FilesIn(dir_.path() / "MMSCompose" / "Image"), std::set<std::string>{"tmpimg0.JPG"});
  // Both texts were counted, though the slide keeps only the second.
  EXPECT_EQ(counters_.texts, 2);
}

TEST_F(PreviewPartsTest, APngPictureIsWrittenAndReadBackAsAPicture) {
  const std::string png = PngBytes(6, 4, RGB(1, 2, 3));
  const auto slides = Write(EncodeMessage({{1000, {{"shot.png", "image/png", png}}, {}, {}}}));
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_EQ(fs::path(slides[0].picture).filename(), "tmpimg0.PNG");
  EXPECT_EQ(velmar::test::ReadFile(slides[0].picture), png);
  CImageFiltersP shown;
  // The record holds the path in UTF-16 and the image class takes a narrow string, hence the
  // conversion; the temporary string lives until the call returns.
  shown.OpenImageFromFile(velmar::Utf16ToUtf8(slides[0].picture).c_str());
  // The width of 6 can only come from the decoded picture, so the written file is readable and not
  // merely equal in bytes.
  EXPECT_EQ(shown.GetWidth(), 6);
}

TEST_F(PreviewPartsTest, APartThatCannotBeWrittenIsLeftOutOfItsSlide) {
  // A file where the picture folder should be: no picture can go there.
  fs::remove_all(folders_.image);
  velmar::test::WriteFile(folders_.image, "not a folder");
  const auto slides = Write(EncodeMessage({{1000, {{"a.jpg", "image/jpeg", JpegBytes(4, 4, 0)}}, {TextPart("t.txt", u"hi")}, {}}}));
  ASSERT_EQ(slides.size(), 1u);
  // An empty path is how a record says that it has no picture. A failed write must leave it empty,
  // or the slide would point at a file that is not there; the rest of the slide stays.
  EXPECT_TRUE(slides[0].picture.empty());
  EXPECT_EQ(slides[0].text, u"hi");
}

TEST_F(PreviewPartsTest, LoadingSaysWhetherTheFileOpenedAndDecoded) {
  EXPECT_EQ(message_.Load(dir_.File("missing.mms")), DecodedMessage::Read::NotOpened);
  EXPECT_EQ(message_.Load(dir_.path().string()), DecodedMessage::Read::NotOpened) << "a folder";
  // This file opens but holds no message, which has to be told apart from one that could not be
  // opened.
  dir_.Write("junk.mms", "not a message");
  EXPECT_EQ(message_.Load(dir_.File("junk.mms")), DecodedMessage::Read::NotDecoded);
  // A FIFO never holds the preview; a file no message can be is not read.
  ASSERT_EQ(mkfifo(dir_.File("pipe.mms").c_str(), 0600), 0);
  // Nothing opens the other end of the pipe, so an ordinary blocking open for reading would wait
  // here without end; that Load returns at all is part of the test.
  EXPECT_EQ(message_.Load(dir_.File("pipe.mms")), DecodedMessage::Read::NotOpened);
  dir_.Write("huge.mms", "");
  // Growing an empty file sets its size without writing the data. 2 << 30 is 2,147,483,648, one
  // more than a 32-bit int holds, hence the ull.
  fs::resize_file(dir_.File("huge.mms"), 2ull << 30);
  EXPECT_EQ(message_.Load(dir_.File("huge.mms")), DecodedMessage::Read::TooLarge);
  // A composed body without header fields reads as well.
  dir_.Write("body.mms", EncodeMessage({{1000, {}, {TextPart("t.txt", u"x")}, {}}}, {}, true));
  EXPECT_EQ(message_.Load(dir_.File("body.mms")), DecodedMessage::Read::Decoded);
  // The same object has been through several failed loads by now, and its view holds just the one
  // page of the last file.
  EXPECT_EQ(message_.View().slides.size(), 1u);
}

TEST_F(PreviewPartsTest, AttachmentsStayInsideTheChosenFolderUnderSafeNames) {
  const std::string message = EncodeMessage({{1000, {}, {TextPart("t.txt", u"x")}, {}}},
                                             {{"../x", "text/plain", "1"},
                                              {"/abs", "text/plain", "2"},
                                              {"a\\b", "text/plain", "3"},
                                              {"", "image/jpeg", "4"},
                                              {"bad\x01name", "text/plain", "5"},
                                              {"sub/x", "text/plain", "6"},
                                              {"notes.txt", "text/plain", "7"}});
  dir_.Write("m.mms", message);
  // Fatal, because the saves below need a decoded message.
  ASSERT_EQ(message_.Load(dir_.File("m.mms")), DecodedMessage::Read::Decoded);
  ASSERT_EQ(message_.AttachmentCount(), 7);
  const fs::path chosen = dir_.path() / "chosen";
  fs::create_directories(chosen);
  // A link planted under an attachment's name is replaced, not written through.
  velmar::test::WriteFile(dir_.path() / "outside.txt", "keep");
  fs::create_symlink(dir_.path() / "outside.txt", chosen / "notes.txt");
  // Taken before the save, so that the loop below can tell new files from those that were there
  // already.
  const std::set<std::string> before = FilesIn(dir_.path());

  const SaveCount saved = SaveAttachments(message_.Codec(), chosen.string());
  EXPECT_EQ(saved.written, 7);
  EXPECT_EQ(saved.failed, 0);
  // Only what follows the last slash or backslash is used: "../x" gives x, "/abs" gives abs and
  // "a\b" gives b. The empty name and the one with a control character fall back to "Attach" and
  // their index, 3 and 4, with the ending taken from the content type. "sub/x" would be x a second
  // time, so it becomes Attach5.txt.
  EXPECT_EQ(FilesIn(chosen), (std::set<std::string>{"x", "abs", "b", "Attach3.jpg", "Attach4.txt", "Attach5.txt",
                                                     "notes.txt"}));
  EXPECT_EQ(velmar::test::ReadFile(chosen / "x"), "1");
  EXPECT_EQ(velmar::test::ReadFile(chosen / "Attach5.txt"), "6") << "the second \"x\" keeps a name of its own";
  // The link itself has gone and a plain file stands in its place; the file it pointed to still
  // reads "keep".
  EXPECT_FALSE(fs::is_symlink(chosen / "notes.txt"));
  EXPECT_EQ(velmar::test::ReadFile(chosen / "notes.txt"), "7");
  EXPECT_EQ(velmar::test::ReadFile(dir_.path() / "outside.txt"), "keep");
  // Whatever is in the test folder now was there before the save or lies below chosen/; rfind with
  // position 0 tests only the start of the path.
  for (const std::string& f : FilesIn(dir_.path()))
    EXPECT_TRUE(before.count(f) || f.rfind("chosen/", 0) == 0) << f;

  // A folder that cannot take them: each one counted as not written.
  const SaveCount none = SaveAttachments(message_.Codec(), (dir_.path() / "outside.txt").string());
  // The path given is a regular file, so no attachment can be created below it. Written and failed
  // together still make up the seven attachments.
  EXPECT_EQ(none.written, 0);
  EXPECT_EQ(none.failed, 7);
}

// Names an earlier attachment of the save took, its "Attach<k>" fallback
// included: each file keeps its own, and the count is the files there.
TEST_F(PreviewPartsTest, AttachmentsOfOneNameNeverOverwriteOneAnother) {
  // The third attachment has index 2, so its fallback Attach2.txt is the very name the first one
  // took, and 2_Attach2.txt is taken by the second. The save has to go on looking until it finds a
  // free name.
  const std::string message = EncodeMessage({{1000, {}, {TextPart("t.txt", u"x")}, {}}},
                                             {{"Attach2.txt", "text/plain", "1"},
                                              {"2_Attach2.txt", "text/plain", "2"},
                                              {"Attach2.txt", "text/plain", "3"},
                                              {"Attach2.txt", "text/plain", "4"}});
  dir_.Write("m.mms", message);
  ASSERT_EQ(message_.Load(dir_.File("m.mms")), DecodedMessage::Read::Decoded);
  const fs::path chosen = dir_.path() / "chosen";
  fs::create_directories(chosen);
  const SaveCount saved = SaveAttachments(message_.Codec(), chosen.string());
  const std::set<std::string> files = FilesIn(chosen);
  EXPECT_EQ(files.size(), 4u);
  EXPECT_EQ(saved.written, static_cast<int>(files.size()));
  // The contents are compared and not the names, so the test leaves open which free names are
  // picked. A set merges equal contents, so four different ones prove that nothing was
  // overwritten.
  std::set<std::string> contents;
  for (const std::string& f : files) contents.insert(velmar::test::ReadFile(chosen / f));
  EXPECT_EQ(contents, (std::set<std::string>{"1", "2", "3", "4"}));
}

// ------------------------------------------------------------ the layout

struct LayoutRow {
  // Which parts the slide has; `want` is the place expected for each of the three areas.
  bool picture, text, music;
  SlideLayout want;
};

class PreviewLayout : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(PreviewLayout, PlacesTheAreasOfTheSlidesParts) {
  const LayoutRow& row = GetParam();
  const SlideLayout got = LayoutFor(row.picture, row.text, row.music);
  // The places are compared field by field as tuples, so a hidden area has to match the default
  // position as well as the flag.
  auto area = [](const AreaPlace& a) { return std::make_tuple(a.shown, a.x, a.y); };
  auto text = [](const TextPlace& t) { return std::make_tuple(t.shown, t.x, t.y, t.width, t.height); };
  EXPECT_EQ(area(got.picture), area(row.want.picture));
  EXPECT_EQ(text(got.text), text(row.want.text));
  EXPECT_EQ(area(got.music), area(row.want.music));
}

// A default-made place stands for an area the slide does not have.
constexpr AreaPlace kNone{};
constexpr TextPlace kNoText{};
// Text below a picture has the same box with or without a sound: 50 high from 215, so it ends at
// 265.
constexpr TextPlace kUnder{true, 37, 215, 212, 50};

// The eight rows are all combinations of the three flags. A picture alone sits at y 75; a sound
// raises it by 5 and a text by 25, so all three together give 45. The sound is level with the
// picture when there is one. Text without a picture starts at 60 and is 180 high, or 205 with a
// sound.
INSTANTIATE_TEST_SUITE_P(
    Table, PreviewLayout,
    ::testing::Values(LayoutRow{true, false, false, {{true, 38, 75}, kNoText, kNone}},
                      LayoutRow{true, false, true, {{true, 38, 70}, kNoText, {true, 227, 70}}},
                      LayoutRow{true, true, false, {{true, 38, 50}, kUnder, kNone}},
                      LayoutRow{true, true, true, {{true, 38, 45}, kUnder, {true, 227, 45}}},
                      LayoutRow{false, true, false, {kNone, {true, 37, 60, 212, 180}, kNone}},
                      LayoutRow{false, true, true, {kNone, {true, 37, 60, 212, 205}, {true, 227, 50}}},
                      LayoutRow{false, false, true, {kNone, kNoText, {true, 227, 60}}},
                      LayoutRow{false, false, false, {kNone, kNoText, kNone}}));

// ------------------------------------------------- the demo phone's message

// The simulated phone's "Holiday pictures": two slides of a JPEG, a text and
// a WAV, and one attachment, written by the codec as the composer writes
// a message, behind the header fields a phone gives. Made again with
// VELMAR_WRITE_DEMO_MMS=1 in the environment.
std::string HolidayMessage() {
  MmsCodec codec;
  codec.InitPageModel();
  const std::string wav = velmar::test::ReadFile(velmar::test::SourceDir() / "resources" / "Sound" / "NewSms.wav");
  const struct {
    COLORREF colour;
    std::u16string text;
  } slides[] = {{RGB(40, 120, 200), u"The sea at Lagos"}, {RGB(230, 190, 90), u"Sunset on the last evening"}};
  for (int i = 0; i < 2; ++i) {
    // The first page is there after InitPageModel, so only the second is inserted. The Add calls
    // below take no page number, so a page is filled before the next one is inserted.
    if (i > 0) codec.InsertPage();
    codec.PageModel().pages[i].duration = 4000;
    const std::string jpeg = JpegBytes(160, 120, slides[i].colour);
    MmsMediaItem picture;
    picture.data.assign(jpeg.begin(), jpeg.end());
    picture.size = static_cast<int>(jpeg.size());
    picture.contentType = "image/jpeg";
    // Equal to the page's duration, as are the ends of the text and the sound.
    picture.end = 4000;
    EXPECT_EQ(codec.AddPageImage(&picture), 0);
    MmsTextItem text;
    text.text = slides[i].text;
    // Counted in UTF-16 units, not bytes: "The sea at Lagos" is 16.
    text.length = static_cast<int>(text.text.size());
    text.end = 4000;
    EXPECT_EQ(codec.AddPageText(&text), 0);
    MmsMediaItem sound;
    sound.data.assign(wav.begin(), wav.end());
    sound.size = static_cast<int>(wav.size());
    sound.contentType = "audio/wav";
    sound.end = 4000;
    EXPECT_EQ(codec.AddPageAudio(&sound), 0);
  }
  const std::string plan = "Day 1: Lisbon\nDay 2: Lagos\nDay 3: home\n";
  MmsAttachmentItem file;
  file.name = "itinerary.txt";
  file.data.assign(plan.begin(), plan.end());
  file.size = static_cast<int>(plan.size());
  file.contentType = "text/plain";
  EXPECT_EQ(codec.AddAttachment(&file), 0);
  // Built last, when both pages and the attachment are in the codec, because the body is encoded
  // from this list.
  MmsPartListPtr parts = codec.BuildPartList();
  const std::vector<BYTE> body = EncodeMultipartBody(parts.get());
  // The length 7 is needed because the fifth byte is zero: without it the string would end after
  // four bytes and the body would follow a cut header.
  return std::string("\x8c\x84\x98\x31\x00\x8d\x92", 7) + std::string(body.begin(), body.end());
}

TEST_F(PreviewPartsTest, TheDemoPhonesMessageIsTwoSlidesOfPictureTextAndSoundAndAnAttachment) {
  const fs::path fixture = velmar::test::SourceDir() / "tools" / "phonesim" / "fixtures" / "holiday.mms";
  // With the variable set, the stored file is written anew first and the checks below then run on
  // the new one; otherwise the test only reads it.
  if (std::getenv("VELMAR_WRITE_DEMO_MMS")) velmar::test::WriteFile(fixture, HolidayMessage());
  ASSERT_EQ(message_.Load(fixture.string()), DecodedMessage::Read::Decoded);
  const auto slides = WriteParts(message_.View(), folders_, counters_);
  ASSERT_EQ(slides.size(), 2u);
  for (const CMMSResContent& s : slides) {
    // Picture files end in the upper-case name of their kind, sound files in the lower-case type.
    EXPECT_EQ(GetFileExtension(s.picture), u"JPG");
    EXPECT_EQ(GetFileExtension(s.music), u"wav");
    EXPECT_FALSE(s.text.empty());
    EXPECT_EQ(s.duration, 4000);
  }
  EXPECT_EQ(slides[0].text, u"The sea at Lagos");
  EXPECT_EQ(message_.AttachmentCount(), 1);
}

}  // namespace
