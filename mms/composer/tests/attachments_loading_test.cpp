// The composer window's attachments (names, removals, the size limit, the
// codec's 40) and its opening of a stored message: messages made by the
// codec's encoder here, hostile attachment names, and every MMS file of the
// outside corpus.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "mms/codec/MmsCodec.h"
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/ImageEditIds.h"
#include "mms/composer/tests/ComposerFixture.h"
#include "mms/filters/ImageFilters.h"
#include "platform/core/sync.h"
#include "platform/window/testing.h"
#include "tools/testsupport/Corpus.h"
#include "tools/testsupport/CraftedPictures.h"

namespace {

using namespace composer;
using namespace composer::test;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

// Drives the attachment list through the window's own buttons. Each picker answer is queued before
// the click, because the click returns only once the picker has closed.
class AttachmentsTest : public ComposerWindowTest {
 protected:
  // Answers the next file picker with `path`.
  static void Pick(const std::string& path) {
    vt::AnswerNext({vt::ModalKind::FilePicker, GetCurrentThreadId(), u"", IDOK, velmar::Utf8ToUtf16(path), {}});
  }
  std::vector<std::u16string> Listed() {
    std::vector<std::u16string> names;
    for (int i = 0; i < dlg_->AttachmentList().GetCount(); ++i) {
      CString name;
      dlg_->AttachmentList().GetLBText(i, name);
      names.push_back(name.GetString());
    }
    return names;
  }
  void Add(const std::string& name, size_t bytes = 10) {
    dir_.Write(name, std::string(bytes, 'a'));
    Pick(dir_.File(name));
    ASSERT_TRUE(vt::ClickButton(dlg_->m_hWnd, kIdAddAttachment));
  }
  // The index is the place in the list, not the number in the name: after a removal, Attach1.txt
  // can stand at place 0.
  void RemoveAt(int index) {
    dlg_->AttachmentList().SetCurSel(index);
    ASSERT_TRUE(vt::ClickButton(dlg_->m_hWnd, kIdRemoveAttachment));
  }
};

// Numbers are not reused while the list holds something: with Attach0 removed and Attach1 left,
// the next file becomes Attach2. Once both are gone the count restarts, so again.doc is
// Attach0.doc. The extension keeps the case of the picked file, as in Attach0.JPG.
TEST_F(AttachmentsTest, NamesFollowTheIdsWhichStartAgainOnceTheListIsEmpty) {
  CMMSDlg& dlg = Make({"Con"});
  Add("photo.JPG");
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Attach0.JPG"}));
  Add("notes.txt");
  RemoveAt(0);
  Add("tune.mp3");
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Attach1.txt", u"Attach2.mp3"}));
  ASSERT_EQ(dlg.Model().Attachments().size(), 2u);
  EXPECT_EQ(dlg.Model().Attachments()[1].path, velmar::Utf8ToUtf16(dir_.File("tune.mp3")));
  // Remove with nothing selected: only the measure.
  const size_t before = dlg.Model().Attachments().size();
  dlg.AttachmentList().SetCurSel(-1);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdRemoveAttachment));
  EXPECT_EQ(dlg.Model().Attachments().size(), before);
  // The same index twice empties the list, since the second entry moves up to place 0 after the
  // first removal.
  RemoveAt(0);
  RemoveAt(0);
  EXPECT_TRUE(Listed().empty());
  Add("again.doc");
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Attach0.doc"}));
  // The message carries it under its place's name.
  NoticeReceiver receiver;
  // The receiver has to exist before this click, because the composer looks its window up when it
  // hands the message over.
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSave));
  const std::vector<uint8_t> body = velmar::test::ReadBytes(Work() / "Send" / "TempMMS.mms");
  MmsPartListPtr parts = DecodeMultipartBody(body.data(), static_cast<int>(body.size()));
  ASSERT_NE(parts, nullptr);
  ASSERT_FALSE(parts->parts.empty());
  // The attachment is expected as the last part of the body, with a content type formed from its
  // extension.
  EXPECT_EQ(parts->parts.back().contentType, "application/doc");
}

TEST_F(AttachmentsTest, OneThatBringsTheMessageOverTheLimitIsNotKept) {
  CMMSDlg& dlg = Make({"Con"});
  Add("small.txt");
  std::string said;
  vt::Answer box;
  box.threadId = GetCurrentThreadId();
  // Gathers the text of the box and then presses its Yes button by a posted command, so the box is
  // still whole while its controls are read.
  box.drive = [&](HWND b) {
    for (const auto& c : vt::ReadControls(b)) said += velmar::Utf16ToUtf8(c.text);
    PostMessageW(b, WM_COMMAND, MAKEWPARAM(kIdBoxYes, BN_CLICKED), 0);
  };
  // 310 * 1024 is 317440 bytes, above the 300 KB limit (307200) even before the rest of the
  // message is counted.
  dir_.Write("big.bin", std::string(310 * 1024, 'b'));
  Pick(dir_.File("big.bin"));
  vt::AnswerNext(box);
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdAddAttachment));
  EXPECT_NE(said.find(Utf8(Text(u"UI_MAX_VOLUME_HINT"))), std::string::npos) << said;
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Attach0.txt"}));
  EXPECT_EQ(dlg.Model().Attachments().size(), 1u);
  // The size is measured again after the file is dropped: the 10 bytes of small.txt show as 1, not
  // as the 311 or so that the refused file would have brought.
  EXPECT_EQ(TextOf(kIdSize), u"1");
}

TEST_F(AttachmentsTest, TheFortyFirstIsRefusedWithANotice) {
  CMMSDlg& dlg = Make({"Con"});
  dir_.Write("a.txt", "a");
  // Attaches through the model, without pickers or buttons. The same file may be attached
  // repeatedly, so one file fills all 40 places.
  for (int i = 0; i < 40; ++i)
    dlg.Model().Attach(velmar::Utf8ToUtf16(dir_.File("a.txt")));
  // Counts the file pickers recorded so far. The test compares the count before and after the
  // call, so pickers recorded earlier do not matter.
  auto pickers = [] {
    const auto journal = vt::ModalJournal();
    return std::count_if(journal.begin(), journal.end(),
                         [](const vt::ModalRecord& r) { return r.kind == vt::ModalKind::FilePicker; });
  };
  const auto pickersBefore = pickers();
  CollectBox();
  // Called directly instead of by a click, because the return value -1 is part of what is checked.
  // The box answer is queued above, or the notice would wait for a user.
  EXPECT_EQ(dlg.OnAddAttachment(), -1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(Utf8(Text(u"UI_MMS_ATTACHMENT_LIMIT"))), std::string::npos) << boxes_[0];
  EXPECT_EQ(pickers(), pickersBefore) << "no file is asked for";
  EXPECT_EQ(dlg.Model().Attachments().size(), 40u);
}

// ------------------------------------------------------------ loading

struct Page {
  int ms = 1000;
  std::u16string text;
  std::string picture;  // bytes
  std::string pictureType = "image/jpeg";
  std::string sound;
  std::string soundType = "audio/amr";
};

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// A multipart body as the composer writes it, by the codec's encoder.
std::vector<BYTE> Encode(const std::vector<Page>& pages, const std::vector<std::string>& attachments = {}) {
  // The model has one page from the start, so InsertPage runs only from the second page on.
  // Encode({}) therefore still gives a message with one empty page, which the attachment tests
  // below rely on.
  MmsCodec codec;
  codec.InitPageModel();
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) EXPECT_EQ(codec.InsertPage(), kMmsOk);
    // The AddPage calls take no page number; they work on currentPage, which must be set before
    // them.
    codec.PageModel().currentPage = static_cast<int>(i);
    codec.PageModel().pages[i].duration = pages[i].ms;
    const Page& p = pages[i];
    if (!p.text.empty()) {
      MmsTextItem text;
      text.text = p.text;
      // The length counts UTF-16 units, not bytes: "Hello there" is 11 here, though it takes 22
      // bytes.
      text.length = static_cast<int>(p.text.size());
      EXPECT_EQ(codec.AddPageText(&text), kMmsOk);
    }
    if (!p.picture.empty()) {
      MmsMediaItem image;
      image.data = Bytes(p.picture);
      image.size = static_cast<int>(p.picture.size());
      image.contentType = p.pictureType;
      EXPECT_EQ(codec.AddPageImage(&image), kMmsOk);
    }
    if (!p.sound.empty()) {
      MmsMediaItem sound;
      sound.data = Bytes(p.sound);
      sound.size = static_cast<int>(p.sound.size());
      sound.contentType = p.soundType;
      EXPECT_EQ(codec.AddPageAudio(&sound), kMmsOk);
    }
  }
  for (size_t i = 0; i < attachments.size(); ++i) {
    MmsAttachmentItem item;
    // The encoder does not carry this name as it stands: the tests that patch names find the first
    // attachment in the body as Attach0.TXT, with only the extension kept.
    item.name = "file" + std::to_string(i) + ".TXT";
    item.data = Bytes(attachments[i]);
    item.size = static_cast<int>(attachments[i].size());
    item.contentType = "text/plain";
    EXPECT_EQ(codec.AddAttachment(&item), kMmsOk);
  }
  MmsPartListPtr parts = codec.BuildPartList();
  return parts ? EncodeMultipartBody(parts.get()) : std::vector<BYTE>();
}

// A multipart body of files and no presentation: attachments only.
std::vector<BYTE> AttachmentsOnly(const std::vector<std::string>& files) {
  // The count and both lengths below are written as single bytes. This holds only for values under
  // 128, since the format uses the top bit to continue a number, so keep the file lists and their
  // contents short.
  std::vector<BYTE> body = {0x84, 0xA3, static_cast<BYTE>(files.size())};
  for (size_t i = 0; i < files.size(); ++i) {
    // The explicit length 19 keeps the zero that ends the 18 characters of the type; without it
    // the string would stop before that zero. "\x8E" and "f" must stay separate literals, because
    // f is a hexadecimal digit and would be read as part of the escape. For file 0 the headers
    // come to 19 + 1 + 6 + 1 = 27 bytes.
    const std::string headers =
        std::string("application/x-test\0", 19) + "\x8E" + "f" + std::to_string(i) + ".bin" + std::string(1, '\0');
    body.push_back(static_cast<BYTE>(headers.size()));
    body.push_back(static_cast<BYTE>(files[i].size()));
    body.insert(body.end(), headers.begin(), headers.end());
    body.insert(body.end(), files[i].begin(), files[i].end());
  }
  return body;
}

// The bytes of a real picture of 160 x 120 pixels of one colour, as the
// picture library writes it for the extension `ext` ("bmp", "png", "jpg").
std::string Picture(const char* ext, COLORREF colour = RGB(30, 120, 200)) {
  velmar::test::TempDir dir("picture");
  const std::string bmp = WriteBmp(dir.File("source.bmp"), 160, 120, colour);
  // A BMP is returned just as WriteBmp made it; only the other kinds pass through the picture
  // library.
  if (std::string(ext) == "bmp") return velmar::test::ReadFile(bmp);
  CImageFiltersP picture;
  picture.OpenImageFromFile(bmp.c_str());
  const std::string path = dir.File(std::string("picture.") + ext);
  picture.SaveImagetoFile(path.c_str());
  return velmar::test::ReadFile(path);
}

// A camera's JPEG: an Exif segment, no JFIF one, before the picture.
std::string ExifJpeg() {
  const std::string jpeg = Picture("jpg");
  // The segment goes in after the first two bytes, the start marker that a JPEG must begin with.
  // Its length field, 00 08, counts itself and the six bytes of "Exif\0\0"; with the two marker
  // bytes that makes the 10 given here. The literal is split after \x08 because E is a hexadecimal
  // digit.
  return jpeg.substr(0, 2) + std::string("\xFF\xE1\x00\x08" "Exif\0\0", 10) + jpeg.substr(2);
}

// A GIF of one 16 x 4 frame in one colour.
std::string Gif() {
  velmar::test::EncodedGifFrame frame;
  frame.width = 16;
  frame.height = 4;
  // 16 * 4 = 64 pixels, each with index 1, the second colour of the table passed below.
  frame.indexes.assign(64, 1);
  return velmar::test::EncodedGif(16, 4, {0x000000, 0x00FF00}, {frame});
}

class LoadingTest : public ComposerWindowTest {
 protected:
  // Writes the message to a file and opens it the way the command line would. A box raised while
  // loading appears inside this call, so its answer must be queued first. The window's subject
  // comes from the word "Stored", not from the message.
  CMMSDlg& Open(const std::vector<BYTE>& message, const std::string& name = "stored.mms") {
    dir_.Write(name, std::string(message.begin(), message.end()));
    return Make({"open", dir_.File(name), "Stored", "5550001", "Con"});
  }
  // Saves the message as a draft and decodes what the messages window gets.
  void SaveAgain(CMMSDlg& dlg, MmsCodec& reader) {
    // The receiver is local, so each save starts with no records, and the check below can demand
    // exactly one Save notice.
    NoticeReceiver receiver;
    ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSave));
    ASSERT_TRUE(vt::WaitUntil([&] { return !receiver.records.empty(); }));
    ASSERT_EQ(receiver.Operations(), (std::vector<int32_t>{mmslink::kEditorSave}));
    // The reader keeps pointers into saved_, so a further SaveAgain in the same test makes the
    // view of an earlier reader invalid.
    saved_ = velmar::test::ReadBytes(Work() / "Send" / "TempMMS.mms");
    ASSERT_TRUE(reader.fnPAR_ParseMmsContent(saved_.data(), static_cast<int>(saved_.size())));
  }
  std::vector<uint8_t> saved_;  // what the reader's view points into
};

TEST_F(LoadingTest, PagesBecomeSlidesWithTheirFilesAndDurations) {
  const std::string exif = ExifJpeg();
  CMMSDlg& dlg = Open(Encode({{2500, u"Hello there", exif, "image/jpeg", "#!AMR\n..", "audio/amr"},
                              {1500, u"", Gif(), "image/gif", "ID3...", "audio/mpeg"}},
                             {"note"}));
  ASSERT_EQ(dlg.Model().Slides().Count(), 2);
  EXPECT_EQ(dlg.Tabs().GetItemCount(), 2);
  ASSERT_EQ(static_cast<size_t>(dlg.Model().Slides().Count()), 2u);
  EXPECT_EQ(dlg.Model().Slides().Record(0)->text, u"Hello there");
  // The number in a file name is that of the slide, counted from 0, so each slide finds its own
  // picture, sound and text file.
  EXPECT_EQ(dlg.Model().Slides().Record(0)->picture, (Work() / "Image" / "img_0.JPG").u16string());
  EXPECT_EQ(dlg.Model().Slides().Record(0)->music, (Work() / "Audio" / "Audio_0.amr").u16string());
  EXPECT_EQ(dlg.Model().Slides().Record(1)->picture, (Work() / "Image" / "img_1.GIF").u16string());
  EXPECT_EQ(dlg.Model().Slides().Record(1)->music, (Work() / "Audio" / "Audio_1.mp3").u16string());
  EXPECT_EQ(velmar::test::ReadFile(Work() / "Image" / "img_0.JPG"), exif);
  const std::u16string text = u"Hello there";
  // The text file holds the bare UTF-16 units in memory order, without a byte order mark: 11
  // characters make 22 bytes.
  EXPECT_EQ(velmar::test::ReadFile(Work() / "TXT" / "txt_0.txt"),
            std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
  // A slide shows its time cut to whole seconds, 2500 ms as 2 and 1500 ms as 1. The total is added
  // up in milliseconds before it is cut, so it shows 4 and not 2 + 1 = 3.
  EXPECT_EQ(dlg.Model().Slides().Seconds(0), 2);
  EXPECT_EQ(dlg.Model().Slides().Seconds(1), 1);
  EXPECT_EQ(TextOf(kIdTotal), u"4");
  EXPECT_EQ(TextOf(kIdSlideSeconds), u"2");
  // The label shows the first 8 characters and three dots; the record keeps the whole text.
  EXPECT_EQ(TextOf(kIdTextLabel), u"Hello th...");
  EXPECT_EQ(TextOf(kIdSubject), u"Stored");
  EXPECT_EQ(dlg.AttachmentList().GetCount(), 1);
  EXPECT_TRUE(Enabled(kIdSave)) << "a loaded message may be saved again";
  EXPECT_TRUE(Enabled(kIdSend));

  // Edited and saved again, it keeps its pages and their times: looking at
  // each slide and measuring after the edit write the window's values
  // without cutting 2.5 s to 2 or 1.5 s to 1.
  for (int tab : {1, 0}) {
    // Setting the tab in code sends no selection notice, so the handler is called by hand. The
    // order 1, 0 leaves the first slide selected for the command that follows.
    dlg.Tabs().SetCurSel(tab);
    LRESULT result = 0;
    dlg.OnSelectSlide(nullptr, &result);
  }
  ASSERT_TRUE(vt::ChooseCommand(dlg.m_hWnd, kCmdRemoveText));
  EXPECT_EQ(dlg.Model().Slides().Slide(0)->duration, 2500);
  EXPECT_EQ(TextOf(kIdTotal), u"4");
  MmsCodec reader;
  // A failed ASSERT leaves only the helper it stands in. Without this wrapper the test would go on
  // to read a view that was never parsed.
  ASSERT_NO_FATAL_FAILURE(SaveAgain(dlg, reader));
  std::vector<int> durations;
  for (const SmilSlide& s : reader.View().slides) durations.push_back(s.duration);
  EXPECT_EQ(durations, (std::vector<int>{2500, 1500}));
  EXPECT_EQ(reader.View().attachments.size(), 1u);
}

// Follows exact milliseconds through insertions, deletions and time changes, while the window
// shows only whole seconds. The two pages of 2500 ms reveal any rounding: cut one by one, the
// three pages would give 2 + 2 + 1 = 5 instead of 6.
TEST_F(LoadingTest, StoredPageTimesSurviveEveryEditOfAnotherPageAndTheTotalIsExact) {
  CMMSDlg& dlg = Open(Encode({{2500, u"a"}, {2500, u"b"}, {1000, u"c"}}));
  auto select = [&](int tab) {
    dlg.Tabs().SetCurSel(tab);
    LRESULT result = 0;
    dlg.OnSelectSlide(nullptr, &result);
  };
  // The delete box answered with `button`.
  auto remove = [&](int button) {
    // The answer is queued before the click, because the delete button opens its box within that
    // click.
    vt::Answer box;
    box.threadId = GetCurrentThreadId();
    box.drive = [button](HWND b) { PostMessageW(b, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); };
    vt::AnswerNext(box);
    ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdDeleteSlide));
  };
  // Reads the stored milliseconds from the model, since the window's fields would hide a page cut
  // from 2500 to 2000.
  auto times = [&] {
    std::vector<int32_t> ms;
    for (int i = 0; i < dlg.Model().Slides().Count(); ++i) ms.push_back(dlg.Model().Slides().Slide(i)->duration);
    return ms;
  };
  EXPECT_EQ(TextOf(kIdTotal), u"6");
  select(0);
  remove(kIdBoxNo);
  EXPECT_EQ(times(), (std::vector<int32_t>{2500, 2500, 1000})) << "a cancelled delete changes no page";
  // The new page goes to the end and becomes the shown one, although page 0 was selected. The
  // longer button therefore takes it from 1000 to 2000 ms and leaves the others alone.
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdInsertSlide));
  EXPECT_EQ(TextOf(kIdTotal), u"7") << "2.5 + 2.5 + 1 + 1";
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSlideLonger));
  EXPECT_EQ(TextOf(kIdTotal), u"8");
  EXPECT_EQ(times(), (std::vector<int32_t>{2500, 2500, 1000, 2000}));
  // This removes the inserted page, and the last stored one is shown next; the second delete takes
  // that page of 1000 ms. What stays is 2500 + 2500 ms.
  remove(kIdBoxYes);
  EXPECT_EQ(TextOf(kIdTotal), u"6");
  remove(kIdBoxYes);
  EXPECT_EQ(times(), (std::vector<int32_t>{2500, 2500})) << "the page shown after a delete keeps its time";
  EXPECT_EQ(TextOf(kIdTotal), u"5");
  // The shown page counts as 2 whole seconds and drops to 1, so its 2500 ms become 1000. The total
  // is then 3500 ms, shown as 3.
  ASSERT_TRUE(vt::ClickButton(dlg.m_hWnd, kIdSlideShorter));
  EXPECT_EQ(TextOf(kIdTotal), u"3") << "the page edited takes whole seconds, the other keeps 2.5";
  MmsCodec reader;
  ASSERT_NO_FATAL_FAILURE(SaveAgain(dlg, reader));
  std::vector<int> saved;
  for (const SmilSlide& s : reader.View().slides) saved.push_back(s.duration);
  EXPECT_EQ(saved, (std::vector<int>{2500, 1000}));
}

TEST_F(LoadingTest, AStoredPngPictureIsRestoredAsOneAndSavedAgainWithItsType) {
  // A PNG and, after its end, bytes a decoder passes over.
  const std::string png = Picture("png") + std::string(2000, 'p');
  CMMSDlg& dlg = Open(Encode({{1000, u"", png, "image/png"}}));
  ASSERT_EQ(static_cast<size_t>(dlg.Model().Slides().Count()), 1u);
  EXPECT_EQ(dlg.Model().Slides().Record(0)->picture, (Work() / "Image" / "img_0.PNG").u16string());
  // The 2000 added bytes push the message over 1024 bytes, so a real measurement gives 2 and
  // cannot be mistaken for the fallback value of 1.
  EXPECT_EQ(TextOf(kIdSize), u"2") << "measured, not the 1 KB of a message that cannot be encoded";
  MmsCodec reader;
  ASSERT_NO_FATAL_FAILURE(SaveAgain(dlg, reader));
  ASSERT_EQ(reader.View().slides.size(), 1u);
  ASSERT_EQ(reader.View().slides.front().images.size(), 1u);
  const auto& picture = reader.View().slides.front().images.front();
  EXPECT_EQ(picture.contentType, "image/png");
  // Compares the whole part, the added bytes included, so a picture decoded and written anew would
  // fail here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(picture.data), static_cast<size_t>(picture.size)), png);
}

// A stored picture its decoder shows nothing of (a GIF of LZW code size 12,
// without colours, a JPEG cut short), or of no kind known at all (random
// bytes declared a GIF, a text declared a JPEG), is told with the notice of
// a picture that cannot be read as the message opens, and left off its
// slide: its Save carries no picture and stores the rest. Before, it went
// on the slide, which showed nothing, and with the message at Save and
// Send, without a word; one of no kind known stayed there too, and its Save
// was refused naming it.
TEST_F(LoadingTest, APictureThatShowsNothingIsToldAndLeftOff) {
  // The file member is the name expected in the notice: img_0 with the extension of the kind
  // recognised, or without one when the bytes match no kind.
  struct Case {
    std::string name, bytes, file;
  };
  std::vector<Case> cases;
  for (const velmar::test::NamedGif& g : velmar::test::GifsThatShowNothing()) cases.push_back({g.name, g.bytes, "img_0.GIF"});
  // The first 200 bytes still identify the picture as a JPEG, so the expected name has its
  // extension, but the image data is incomplete.
  cases.push_back({"a JPEG cut short", Picture("jpg").substr(0, 200), "img_0.JPG"});
  // The fixed seed yields the same bytes on every run, so a failure can be repeated.
  std::mt19937 bytes(200);
  std::string noise(200, '\0');
  for (char& b : noise) b = static_cast<char>(bytes() & 0xFF);
  noise[0] = 'x';  // never the first byte of a kind known
  cases.push_back({"random bytes declared a GIF", noise, "img_0"});
  cases.push_back({"a text declared a JPEG", "no picture at all", "img_0"});
  for (const Case& c : cases) {
    // boxes_ grows with each collected box. It is emptied for every case so that a size of 1 means
    // one notice from this message.
    boxes_.clear();
    CollectBox();
    // The declared type is taken from the wording of the case: a name containing "JPEG" is
    // declared image/jpeg, any other image/gif. A new case has to be named accordingly.
    const char* declared = c.name.find("JPEG") != std::string::npos ? "image/jpeg" : "image/gif";
    // The second slide carries a good GIF, which shows that leaving off the first picture does not
    // affect the next slide.
    CMMSDlg& dlg = Open(Encode({{1000, u"words", c.bytes, declared}, {1000, u"", Gif(), "image/gif"}}));
    CString said = Text(u"UI_MMS_MEDIA_UNREADABLE");
    said.Replace(u"%s", CString(velmar::Utf8ToUtf16(c.file).c_str()));
    ASSERT_EQ(boxes_.size(), 1u) << c.name;
    EXPECT_NE(boxes_[0].find(Utf8(said)), std::string::npos) << c.name << ": " << boxes_[0];
    EXPECT_EQ(GetMediaName(dlg.Model().Slides().Slide(0), MEDIA_IMAGE), u"") << c.name;
    EXPECT_EQ(dlg.Model().Slides().Record(0)->picture, u"") << c.name;
    EXPECT_EQ(dlg.Model().Slides().Record(0)->text, u"words") << c.name;
    EXPECT_FALSE(fs::exists(Work() / "Image" / c.file)) << c.name;
    EXPECT_EQ(dlg.Model().Slides().Record(1)->picture, (Work() / "Image" / "img_1.GIF").u16string()) << c.name;
    EXPECT_TRUE(Enabled(kIdSave)) << c.name;
    MmsCodec reader;
    ASSERT_NO_FATAL_FAILURE(SaveAgain(dlg, reader));
    ASSERT_EQ(reader.View().slides.size(), 2u) << c.name;
    EXPECT_TRUE(reader.View().slides.front().images.empty()) << c.name;
    ASSERT_EQ(reader.View().slides.front().texts.size(), 1u) << c.name;
    EXPECT_EQ(reader.View().slides.front().texts.front().text, u"words") << c.name;
    EXPECT_EQ(reader.View().slides.back().images.size(), 1u) << c.name;
    // Closed before the next case opens, since the receiver finds the composer by its window class
    // and could otherwise post its answer to the old window.
    dlg.DestroyWindow();
  }
}

// Opens four messages in turn: too many pages, no pages, too large to load, and a file of 2 GiB.
// In the last three the window ends up with a single slide.
TEST_F(LoadingTest, LimitsAndMessagesWithoutPages) {
  std::vector<Page> many(25);
  for (size_t i = 0; i < many.size(); ++i) many[i].text = u"p" + velmar::Utf8ToUtf16(std::to_string(i));
  CMMSDlg& dlg = Open(Encode(many));
  // Of the 25 pages the first 20 are kept, p0 to p19; the others are dropped from the end.
  EXPECT_EQ(dlg.Model().Slides().Count(), 20);
  EXPECT_EQ(dlg.Tabs().GetItemCount(), 20);
  EXPECT_EQ(dlg.Model().Slides().Record(dlg.Model().Slides().Count() - 1)->text, u"p19");
  dlg.DestroyWindow();

  CMMSDlg& only = Open(AttachmentsOnly({"a", "b"}), "attachments.mms");
  EXPECT_EQ(only.Model().Slides().Count(), 1);
  ASSERT_EQ(static_cast<size_t>(only.Model().Slides().Count()), 1u);
  // With no presentation in the message, the one slide is the composer's own, with its default
  // time of 1000 ms.
  EXPECT_EQ(only.Model().Slides().Record(0)->duration, 1000);
  EXPECT_EQ(only.AttachmentList().GetCount(), 2);
  EXPECT_EQ(velmar::test::ReadFile(Work() / "Attach" / "f1.bin"), "b");
  EXPECT_EQ(TextOf(kIdTotal), u"1");
  only.DestroyWindow();

  // Over 300 KB: the limit box, size 1, nothing loaded and nothing to save over it.
  std::string said;
  vt::Answer box;
  box.threadId = GetCurrentThreadId();
  // Shared by the two oversized messages below. It adds to said, which is why said is cleared
  // between them. This box has a Yes button with another number than the box shown when an
  // attachment is too large.
  box.drive = [&](HWND b) {
    for (const auto& c : vt::ReadControls(b)) said += velmar::Utf16ToUtf8(c.text);
    PostMessageW(b, WM_COMMAND, MAKEWPARAM(kIdMsgBoxYes, BN_CLICKED), 0);
  };
  vt::AnswerNext(box);
  Page large;
  // 305 * 1024 is 312320 bytes, just over the limit of 307200, so the message is well formed and
  // fails by its size only.
  large.picture = std::string(305 * 1024, 'x');
  CMMSDlg& big = Open(Encode({large}), "big.mms");
  EXPECT_NE(said.find(Utf8(Text(u"UI_VOLUME_REACH_MAX"))), std::string::npos) << said;
  EXPECT_EQ(TextOf(kIdSize), u"1");
  EXPECT_EQ(big.Model().Slides().Count(), 1);
  EXPECT_FALSE(Enabled(kIdSave));
  big.DestroyWindow();

  // A huge file is refused by its size alone, never read.
  said.clear();
  vt::AnswerNext(box);
  dir_.Write("huge.mms", "");
  // Sets the length without writing any content. 2ull << 30 is 2147483648, one more than a signed
  // 32-bit integer holds, so a size squeezed into an int would turn negative and slip under the
  // limit.
  fs::resize_file(dir_.File("huge.mms"), 2ull << 30);
  CMMSDlg& huge = Make({"open", dir_.File("huge.mms"), "Stored", "5550001", "Con"});
  EXPECT_NE(said.find(Utf8(Text(u"UI_VOLUME_REACH_MAX"))), std::string::npos) << said;
  EXPECT_EQ(TextOf(kIdSize), u"1");
  EXPECT_EQ(huge.Model().Slides().Count(), 1);
  EXPECT_FALSE(Enabled(kIdSave));
}

// A stored message of more attachments than the 40 an MMS carries opens
// with the first 40, says so, and its Save hands over those 40. Before,
// every one was listed, and Save and Send were refused with a notice that
// named an attachment file that read well.
TEST_F(LoadingTest, AMessageOfMoreThanFortyAttachmentsKeepsFortyAndSaysSo) {
  std::vector<std::string> files(45);
  // Each file contains its own number, f0 to f44, so the contents tell which were kept: f39 is the
  // last one in and f40 the first left out.
  for (size_t i = 0; i < files.size(); ++i) files[i] = "f" + std::to_string(i);
  CollectBox();
  CMMSDlg& dlg = Open(AttachmentsOnly(files), "many.mms");
  ASSERT_EQ(boxes_.size(), 1u);
  CString said = Text(u"UI_MMS_ATTACHMENTS_LEFT_OUT");
  // The notice gives the number the message carried, 45, not the 5 left out.
  said.Replace(u"%s", u"45");
  EXPECT_NE(boxes_[0].find(Utf8(said)), std::string::npos) << boxes_[0];
  EXPECT_EQ(dlg.AttachmentList().GetCount(), 40);
  EXPECT_EQ(dlg.Model().Attachments().size(), 40u);
  EXPECT_FALSE(fs::exists(Work() / "Attach" / "f40.bin")) << "nothing written of what is left out";
  MmsCodec reader;
  SaveAgain(dlg, reader);
  ASSERT_EQ(reader.View().attachments.size(), 40u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.View().attachments.back().data),
                        static_cast<size_t>(reader.View().attachments.back().size)),
            "f39");
}

TEST_F(LoadingTest, AStoredMessageThatIsMissingOrNoMessageIsNamedAndNeverSavedOver) {
  dir_.Write("junk.mms", "not a message at all");
  // Opening a FIFO for reading blocks until someone writes to it, and nobody does here. The
  // composer has to check the kind of file first, or this test would hang.
  ASSERT_EQ(mkfifo(dir_.File("pipe.mms").c_str(), 0600), 0);
  for (const std::string& file : {dir_.File("gone.mms"), dir_.File("junk.mms"), dir_.File("pipe.mms")}) {
    boxes_.clear();
    CollectBox();
    CMMSDlg& dlg = Make({"open", file, "Stored", "5550001", "Con"});
    ASSERT_EQ(boxes_.size(), 1u) << file;
    EXPECT_NE(boxes_[0].find(file), std::string::npos) << boxes_[0];
    EXPECT_FALSE(Enabled(kIdSave)) << file;
    EXPECT_FALSE(Enabled(kIdSend)) << file;
    // The subject is still filled in, because it comes from the command line and not from the
    // file.
    EXPECT_EQ(TextOf(kIdSubject), u"Stored");
    dlg.DestroyWindow();
  }
}

// Both messages use the same work folder, as it is cleared only between tests. The two colours
// give files of equal size but different bytes, so the content shows which message was written
// last.
TEST_F(LoadingTest, LoadingTwiceReplacesTheSameFiles) {
  Page first;
  first.picture = Picture("bmp", RGB(1, 2, 3));
  Open(Encode({first}), "one.mms").DestroyWindow();
  Page second;
  second.picture = Picture("bmp", RGB(4, 5, 6));
  Open(Encode({second}), "two.mms");
  // The message declares this picture image/jpeg, the default of Page, yet it is stored as .BMP:
  // the extension follows the bytes.
  EXPECT_EQ(velmar::test::ReadFile(Work() / "Image" / "img_0.BMP"), second.picture);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(Work() / "Image")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// Replaces every `from` in `bytes` by `to` of the same length.
std::vector<BYTE> Replaced(std::vector<BYTE> bytes, const std::string& from, const std::string& to) {
  // The body stores the lengths of its parts and headers, so a name of another length would shift
  // everything after it and break the message.
  EXPECT_EQ(from.size(), to.size());
  for (auto it = bytes.begin();
       (it = std::search(it, bytes.end(), from.begin(), from.end())) != bytes.end(); it += static_cast<long>(from.size()))
    std::copy(to.begin(), to.end(), it);
  return bytes;
}

TEST_F(LoadingTest, AttachmentNamesFromTheMessageStayInsideTheAttachFolder) {
  const std::vector<BYTE> plain = Encode({}, {"one"});
  // Each name has 11 characters, like the Attach0.TXT it replaces. Where something usable follows
  // the last slash or backslash, that part is kept: "/tmp/ab.TXT" becomes ab.TXT. A name that ends
  // in a slash or in "..", or contains a control character or a colon, gives way to Attach0.txt.
  const struct {
    std::string name, file;
  } cases[] = {
      {"../../ab.TX", "ab.TX"},
      {"/tmp/ab.TXT", "ab.TXT"},
      {"Att\\ch0.TXT", "ch0.TXT"},
      {"../../../..", "Attach0.txt"},
      {"tmp/attach/", "Attach0.txt"},
      {"Att\x01" "ch0.TXT", "Attach0.txt"},
      {"Attach0:TXT", "Attach0.txt"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Four cases expect the same Attach0.txt, so the folder is emptied each time; a file left by
    // an earlier case could otherwise pass for the new one.
    fs::remove_all(Work() / "Attach");
    fs::create_directories(Work() / "Attach");
    const std::vector<BYTE> message = Replaced(plain, "Attach0.TXT", c.name);
    CMMSDlg& dlg = Open(message, "hostile" + std::to_string(n++) + ".mms");
    ASSERT_EQ(dlg.Model().Attachments().size(), 1u) << c.name;
    EXPECT_EQ(dlg.Model().Attachments()[0].path, (Work() / "Attach" / c.file).u16string()) << c.name;
    EXPECT_EQ(velmar::test::ReadFile(Work() / "Attach" / c.file), "one") << c.name;
    dlg.DestroyWindow();
  }
  EXPECT_FALSE(fs::exists(Work() / "ab.TX"));
  EXPECT_FALSE(fs::exists("/tmp/ab.TXT"));
}

// Two attachments of one name: each keeps a file of its own (the second was
// written over the first, and the message then carried it twice), both are
// listed under that name, and the message saved again carries each once
// with its own bytes.
TEST_F(LoadingTest, TwoAttachmentsOfOneNameKeepAFileEach) {
  std::vector<BYTE> message = Encode({}, {"first", "second"});
  // The names are patched after encoding, because the encoder numbers its attachments and would
  // not produce two alike. "picture.TXT" has the same 11 characters as the names it replaces.
  message = Replaced(Replaced(message, "Attach0.TXT", "picture.TXT"), "Attach1.TXT", "picture.TXT");
  CMMSDlg& dlg = Open(message, "same-names.mms");
  ASSERT_EQ(dlg.Model().Attachments().size(), 2u);
  const std::u16string first = dlg.Model().Attachments()[0].path, second = dlg.Model().Attachments()[1].path;
  EXPECT_NE(first, second);
  EXPECT_EQ(velmar::test::ReadFile(velmar::Utf16ToUtf8(first)), "first");
  EXPECT_EQ(velmar::test::ReadFile(velmar::Utf16ToUtf8(second)), "second");
  ASSERT_EQ(dlg.AttachmentList().GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    CString listed;
    dlg.AttachmentList().GetLBText(i, listed);
    // The list shows the name from the message, while the path behind it differs for one of the
    // two. Code that needs the file must use the path, not the listed name.
    EXPECT_EQ(listed, CString(u"picture.TXT")) << i;
  }
  MmsCodec reader;
  SaveAgain(dlg, reader);
  std::vector<std::string> carried;
  MmsAttachmentInfo attachment;
  // Reads on until the reader reports no attachment at the index, so a third one would show up in
  // the comparison as well.
  for (int i = 0; reader.fnPAR_GetAttachment(i, &attachment); ++i)
    carried.emplace_back(reinterpret_cast<const char*>(attachment.data), static_cast<size_t>(attachment.size));
  EXPECT_EQ(carried, (std::vector<std::string>{"first", "second"}));
}

// The pictures' kinds are the shared module's (mms/slides); the sounds':
TEST(ComposerRules, SoundTypesOfAStoredMessage) {
  // The match ignores case, as AUDIO/AMR shows, and several types may share one result: audio/mp3
  // and audio/mpeg both give mp3. An empty or unsupported type gives the word "Invalid", not an
  // empty string.
  const struct {
    std::string contentType, type;
  } sounds[] = {{"audio/x-wav", "wav"}, {"audio/mid", "mid"}, {"audio/mp3", "mp3"}, {"audio/amr", "amr"},
                {"audio/mpeg", "mp3"},  {"AUDIO/AMR", "amr"}, {"", "Invalid"},      {"audio/ogg", "Invalid"}};
  for (const auto& s : sounds) EXPECT_EQ(DetectAudioType(s.contentType), s.type) << s.contentType;
}

// Every MMS of the outside corpus opens, one test per file.
class ComposerOpenCorpus : public ComposerWindowTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ComposerOpenCorpus, OpensWithoutAFault) {
  if (auto why = velmar::test::CorpusMissing("mms")) GTEST_SKIP() << *why;
  vt::Answer any;
  any.threadId = GetCurrentThreadId();
  any.drive = [](HWND b) { PostMessageW(b, WM_CLOSE, 0, 0); };
  // Closes one box, should the message raise one while opening. If none appears, TearDown discards
  // the unused answer.
  vt::AnswerNext(any);
  CMMSDlg& dlg = Make({"open", GetParam(), "Corpus", "5550001", "Con"});
  // Holds for messages that cannot be loaded too, as the window then keeps its one empty slide.
  EXPECT_GE(dlg.Model().Slides().Count(), 1);
  EXPECT_EQ(static_cast<size_t>(dlg.Tabs().GetItemCount()), static_cast<size_t>(dlg.Model().Slides().Count()));
  for (const auto& entry : fs::recursive_directory_iterator(Work()))
    EXPECT_TRUE(entry.path().string().rfind(Work().string(), 0) == 0) << entry.path();
}

// Runs while the tests are being registered, before any fixture exists. With the error code, a
// missing corpus folder yields an empty iteration instead of an exception at that point.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(velmar::test::CorpusDir() / "mms", ec)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (e.is_regular_file() && ext == ".mms") files.push_back(e.path().string());
  }
  // Directory order is not defined. Sorting keeps the index in each test's name the same from run
  // to run as long as the files stay the same.
  std::sort(files.begin(), files.end());
  if (files.empty()) files.push_back("missing");  // shows up as a skipped test
  return files;
}

INSTANTIATE_TEST_SUITE_P(Files, ComposerOpenCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and requires them to be unique. Files such as a-b.mms and
                           // a_b.mms both become a_b, and the index appended below keeps them
                           // apart.
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + "_" + std::to_string(info.index);
                         });

}  // namespace
