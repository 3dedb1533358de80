/*
 * Checks the page model from filling it to the part list and SMIL text made from it. InsertPage
 * opens a page after the current one and makes it current, and the page adders work on whichever
 * page currentPage names, so tests set that index to choose their target. BuildPartList gives null
 * for a model that fails validation. BuildSmil corrects times in the model while it writes, so the
 * fields checked after it can differ from those set before. The src names in the SMIL must match
 * the part names.
 */
#include "mms/codec/MmsPageModel.h"

#include <gtest/gtest.h>

#include <fstream>

#include "mms/codec/tests/test_util.h"

namespace {

// size is taken from the filled buffer, so a test that wants the two to disagree has to change one
// of them afterwards.
MmsMediaItem Media(std::string type, std::string_view bytes, int begin = 0, int end = 3000) {
  MmsMediaItem m;
  m.data.assign(bytes.begin(), bytes.end());
  m.contentType = std::move(type);
  m.size = static_cast<int>(m.data.size());
  m.begin = begin;
  m.end = end;
  return m;
}

// length has to be read before text is moved away. It counts UTF-16 units, not the bytes of the
// UTF-8 text that the part list later holds.
MmsTextItem Text(std::u16string text, int begin = 0, int end = 3000) {
  MmsTextItem t;
  t.length = static_cast<int>(text.size());
  t.text = std::move(text);
  t.begin = begin;
  t.end = end;
  return t;
}

MmsAttachmentItem Attachment(std::string name, std::string type, std::string_view bytes) {
  MmsAttachmentItem a;
  a.name = std::move(name);
  a.contentType = std::move(type);
  a.data.assign(bytes.begin(), bytes.end());
  a.size = static_cast<int>(a.data.size());
  return a;
}

// The bytes carry no closing zero, so the length must be passed along.
std::string PartText(const MmsPart& p) { return std::string(reinterpret_cast<const char*>(p.data), p.dataLength); }

}  // namespace

TEST(MmsPageModel, InsertPageFillsTheTableAndShiftsPages) {
  MmsPageModel m;
  EXPECT_EQ(m.pageCount, 1);
  // A new model already has page 0 open, so the loop starts at 1 and 39 inserts fill the table of
  // 40.
  for (int i = 1; i < kMmsMaxPages; ++i) ASSERT_EQ(m.InsertPage(), kMmsOk) << i;
  EXPECT_EQ(m.pageCount, 40);
  EXPECT_EQ(m.currentPage, 39);
  EXPECT_EQ(m.InsertPage(), kMmsTableFull);

  // The current index is checked on its own, and an index set out of range
  // by the caller is refused rather than used.
  m.ResetPageModel();
  // After the reset only page 0 is open. Index 39 is inside the table but closed, so the answer is
  // kMmsPageNotOpen and not kMmsTableFull.
  m.currentPage = 39;
  EXPECT_EQ(m.InsertPage(), kMmsPageNotOpen);
  m.currentPage = -1;
  EXPECT_EQ(m.InsertPage(), kMmsPageNotOpen);
  m.currentPage = 1000;
  MmsMediaItem img = Media("image/gif", "GIF");
  EXPECT_EQ(m.AddPageImage(&img), kMmsPageNotOpen);

  // Insert after page 0 of three: pages 1 and 2 move up with their contents
  // and durations, and the new empty page 1 is current.
  m.ResetPageModel();
  ASSERT_EQ(m.InsertPage(), kMmsOk);
  ASSERT_EQ(m.InsertPage(), kMmsOk);
  m.pages[1].duration = 1111;
  m.pages[2].duration = 2222;
  MmsTextItem t1 = Text(u"one"), t2 = Text(u"two");
  // The adders take no page argument; currentPage is what sends each text to its page.
  m.currentPage = 1;
  ASSERT_EQ(m.AddPageText(&t1), kMmsOk);
  m.currentPage = 2;
  ASSERT_EQ(m.AddPageText(&t2), kMmsOk);
  m.currentPage = 0;
  ASSERT_EQ(m.InsertPage(), kMmsOk);
  EXPECT_EQ(m.pageCount, 4);
  EXPECT_EQ(m.currentPage, 1);
  EXPECT_EQ(m.pages[1].open, 1);
  EXPECT_EQ(m.pages[1].duration, kMmsDefaultDuration);
  EXPECT_FALSE(m.pages[1].page.text.present);
  EXPECT_EQ(m.pages[2].duration, 1111);
  EXPECT_EQ(m.pages[2].page.text.text, u"one");
  EXPECT_EQ(m.pages[3].duration, 2222);
  EXPECT_EQ(m.pages[3].page.text.text, u"two");
  // Page 1 is open but holds no items, so an empty page passes validation.
  EXPECT_TRUE(m.ValidatePageModel());
}

TEST(MmsPageModel, AddItemResults) {
  MmsPageModel m;
  // Null is tested while page 0 is open and free, so the result can't come from the page or the
  // slot.
  EXPECT_EQ(m.AddPageImage(nullptr), kMmsNullItem);
  EXPECT_EQ(m.AddPageText(nullptr), kMmsNullItem);
  EXPECT_EQ(m.AddPageAudio(nullptr), kMmsNullItem);
  EXPECT_EQ(m.AddAttachment(nullptr), kMmsNullItem);

  MmsMediaItem img = Media("image/jpeg", "JPEG");
  ASSERT_EQ(m.AddPageImage(&img), kMmsOk);
  EXPECT_TRUE(img.data.empty());  // the model owns the buffer now
  MmsMediaItem img2 = Media("image/png", "PNG");
  EXPECT_EQ(m.AddPageImage(&img2), kMmsSlotUsed);
  EXPECT_EQ(img2.data.size(), 3u);  // refused: still the caller's

  MmsTextItem t = Text(u"hi"), t2 = Text(u"again");
  EXPECT_EQ(m.AddPageText(&t), kMmsOk);
  EXPECT_EQ(m.AddPageText(&t2), kMmsSlotUsed);
  MmsMediaItem a = Media("audio/amr", "AMR"), a2 = Media("audio/amr", "AMR");
  EXPECT_EQ(m.AddPageAudio(&a), kMmsOk);
  EXPECT_EQ(m.AddPageAudio(&a2), kMmsSlotUsed);
  // Only accepted items count: JPEG gives 4, hi gives 2 and AMR gives 3, while the three refused
  // ones add nothing.
  EXPECT_EQ(m.totalSize, 4 + 2 + 3);

  // A page with a video takes no image and no audio.
  ASSERT_EQ(m.InsertPage(), kMmsOk);
  // The video flag is set by hand on the page just inserted. img2 and a2 can be used again here
  // because their earlier refusals left them their buffers.
  m.pages[1].page.video.present = 1;
  EXPECT_EQ(m.AddPageImage(&img2), kMmsPageHasVideo);
  EXPECT_EQ(m.AddPageAudio(&a2), kMmsPageHasVideo);

  // A closed page takes nothing.
  m.currentPage = 5;
  EXPECT_EQ(m.AddPageImage(&img2), kMmsPageNotOpen);
  EXPECT_EQ(m.AddPageText(&t2), kMmsPageNotOpen);
  EXPECT_EQ(m.AddPageAudio(&a2), kMmsPageNotOpen);

  // currentPage is still 5, a closed page, yet each attachment is taken: attachments belong to the
  // whole message and not to a page. Each round makes a new item because a successful add takes
  // its buffer.
  for (int i = 0; i < kMmsMaxAttachments; ++i) {
    MmsAttachmentItem at = Attachment("f.bin", "application/octet-stream", "x");
    ASSERT_EQ(m.AddAttachment(&at), kMmsOk) << i;
  }
  MmsAttachmentItem extra = Attachment("g.bin", "application/octet-stream", "y");
  EXPECT_EQ(m.AddAttachment(&extra), kMmsTableFull);
  EXPECT_EQ(m.attachmentCount, 40);
}

TEST(MmsPageModel, ValidationRefusesIncompletePages) {
  struct Case {
    const char* name;
    void (*spoil)(MmsPageModel&);
  } cases[] = {
      {"text of length 0", [](MmsPageModel& m) { m.pages[0].page.text.length = 0; }},
      {"image without data", [](MmsPageModel& m) { m.pages[0].page.image.data.clear(); }},
      {"image without type", [](MmsPageModel& m) { m.pages[0].page.image.contentType.clear(); }},
      {"audio of size 0", [](MmsPageModel& m) { m.pages[0].page.audio.size = 0; }},
      {"video beside an image", [](MmsPageModel& m) {
         // The video is complete in itself, with data, type and size, so the refusal comes from
         // its sharing the page with the other media.
         auto& v = m.pages[0].page.video;
         v.present = 1;
         v.data = {1};
         v.contentType = "video/mpeg";
         v.size = 1;
       }},
      {"page count beyond the open pages", [](MmsPageModel& m) { m.pageCount = 2; }},
  };
  for (const Case& c : cases) {
    MmsPageModel m;
    MmsMediaItem img = Media("image/gif", "GIF"), au = Media("audio/amr", "AMR");
    MmsTextItem t = Text(u"x");
    ASSERT_EQ(m.AddPageImage(&img), kMmsOk);
    ASSERT_EQ(m.AddPageAudio(&au), kMmsOk);
    ASSERT_EQ(m.AddPageText(&t), kMmsOk);
    // Each case starts from its own model, shown to be valid first, so that the one change made by
    // spoil is what turns the result.
    ASSERT_TRUE(m.ValidatePageModel()) << c.name;
    c.spoil(m);
    EXPECT_FALSE(m.ValidatePageModel()) << c.name;
    EXPECT_FALSE(BuildPartList(m)) << c.name;
  }
}

TEST(MmsPageModel, PartListOrderNamesAndCharsets) {
  MmsPageModel m;
  MmsMediaItem img = Media("image/jpeg", "JPEG"), au = Media("audio/amr", "AMR");
  MmsTextItem t = Text(u"h\u00e9llo");
  ASSERT_EQ(m.AddPageImage(&img), kMmsOk);
  ASSERT_EQ(m.AddPageAudio(&au), kMmsOk);
  ASSERT_EQ(m.AddPageText(&t), kMmsOk);
  ASSERT_EQ(m.InsertPage(), kMmsOk);
  // Types without a name of their own get a fallback name each, distinct on
  // one page and with an extension from the type.
  MmsMediaItem odd = Media("image/x-portable-pixmap", "P6"), odd2 = Media("audio/x-portable-pixmap", "P7");
  ASSERT_EQ(m.AddPageImage(&odd), kMmsOk);
  ASSERT_EQ(m.AddPageAudio(&odd2), kMmsOk);
  MmsAttachmentItem rep = Attachment("report.pdf", "application/pdf", "%PDF"), readme = Attachment("README", "text/plain", "r");
  ASSERT_EQ(m.AddAttachment(&rep), kMmsOk);
  ASSERT_EQ(m.AddAttachment(&readme), kMmsOk);

  // Items were added as image, audio, text, but the list has text, image, audio for page 0, then
  // page 1, then the attachments in the order they were added.
  MmsPartListPtr list = BuildPartList(m);
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->smil);
  EXPECT_EQ(list->smil->contentType, "application/smil");
  struct Expect {
    const char* type;
    const char* name;
    const char* data;
  } expected[] = {
      {"text/plain", "text0.txt", "h\xC3\xA9llo"},
      {"image/jpeg", "Image0.jpg", "JPEG"},
      {"audio/amr", "Audio0.amr", "AMR"},
      {"image/x-portable-pixmap", "Part2.portable-pixmap", "P6"},
      {"audio/x-portable-pixmap", "Part3.portable-pixmap", "P7"},
      {"application/pdf", "Attach0.pdf", "%PDF"},
      {"text/plain", "Attach1.", "r"},
  };
  ASSERT_EQ(list->parts.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(list->parts[i].contentType, expected[i].type) << i;
    EXPECT_EQ(list->parts[i].name, expected[i].name) << i;
    EXPECT_EQ(PartText(list->parts[i]), expected[i].data) << i;
    // Only the page text gets a charset. The README attachment is text/plain too but is sent as it
    // was given, without one.
    EXPECT_EQ(list->parts[i].hasCharset, i == 0 ? 1 : 0) << i;
  }
  EXPECT_EQ(list->parts[0].charset, kCharsetUtf8);
  const std::string smil(reinterpret_cast<const char*>(list->smil->data), list->smil->dataLength);
  // The layout finds its media by name, so the fallback names must be the same here as in the
  // parts; otherwise a page would refer to a part that isn't in the message.
  EXPECT_NE(smil.find("src=\"Part2.portable-pixmap\""), std::string::npos);
  EXPECT_NE(smil.find("src=\"Part3.portable-pixmap\""), std::string::npos);
}

TEST(SmilWriter, OnePageGolden) {
  MmsPageModel m;
  m.pages[0].duration = 5000;
  MmsMediaItem img = Media("image/jpeg", "J", 0, 5000), au = Media("audio/amr", "A", 1000, 4000);
  // The text keeps the default times of the helper, 0 to 3000, and so ends before the 5000 of its
  // page.
  MmsTextItem t = Text(u"x");
  ASSERT_EQ(m.AddPageImage(&img), kMmsOk);
  ASSERT_EQ(m.AddPageAudio(&au), kMmsOk);
  ASSERT_EQ(m.AddPageText(&t), kMmsOk);
  m.pages[0].page.hasBgColor = 1;
  m.pages[0].page.hasTextColor = 1;
  const std::string expected =
      "<smil>\r\n"
      "<head>\r\n"
      "<meta name=\"title\" content=\"mms info\" />\r\n"
      "<meta name=\"author\" content=\"Samplon System\" />\r\n"
      "<layout>\r\n"
      "<root-layout width=\"176\" height=\"220\"/>\r\n"
      "<region id=\"Image\" width=\"160\" height=\"170\" left=\"0\" top=\"0\" />\r\n"
      "<region id=\"Text\" width=\"160\" height=\"30\" left=\"0\" top=\"170\" />\r\n"
      "</layout>\r\n"
      "</head>\r\n"
      "<body>\r\n"
      "<par dur=\"5000ms\">\r\n"
      " <param name=\"background-color\" value=\"#ffffff\" />\r\n"
      " <img src=\"Image0.jpg\" region=\"Image\" begin=\"0ms\" end=\"5000ms\" />\r\n"
      "<audio src=\"Audio0.amr\"  begin=\"1000ms\" end=\"4000ms\" />\r\n"
      "<text src=\"text0.txt\" region=\"Text\" begin=\"0ms\" end=\"3000ms\" >\r\n"
      " <param name=\"foreground-color\" value=\"#ff\" />\r\n"
      " </text>\r\n"
      "</par>\r\n"
      "</body>\r\n"
      "</smil>";
  // Compared whole, so spaces, line ends and the order of image, audio and text within a page are
  // all fixed by this golden.
  EXPECT_EQ(BuildSmil(m), expected);
}

TEST(SmilWriter, TimesAreCorrectedAndCapped) {
  MmsPageModel m;
  m.pages[0].duration = 0;
  MmsMediaItem img = Media("image/gif", "G", 0, 9000);  // past the page
  MmsMediaItem au = Media("audio/wav", "W", 4000, 3000);  // begins after its end
  ASSERT_EQ(m.AddPageImage(&img), kMmsOk);
  ASSERT_EQ(m.AddPageAudio(&au), kMmsOk);
  ASSERT_EQ(m.InsertPage(), kMmsOk);
  m.pages[1].duration = 200000;
  MmsTextItem t = Text(u"long", 130000, 150000);
  ASSERT_EQ(m.AddPageText(&t), kMmsOk);

  // Page 0 has duration 0 and becomes 3000; its image end drops from 9000 to 3000, and the audio,
  // beginning at 4000 after its end, begins at 0. On page 1 the written times stop at 120000, so
  // 130000 to 150000 is written as 120000 twice. The call has to come before the checks of the
  // model below, since it stores the corrections.
  const std::string smil = BuildSmil(m);
  EXPECT_NE(smil.find("<par dur=\"3000ms\">"), std::string::npos);
  EXPECT_NE(smil.find("<img src=\"Image0.gif\" region=\"Image\" begin=\"0ms\" end=\"3000ms\" />"), std::string::npos);
  EXPECT_NE(smil.find("<audio src=\"Audio0.wav\"  begin=\"0ms\" end=\"3000ms\" />"), std::string::npos);
  EXPECT_NE(smil.find("<par dur=\"120000ms\">"), std::string::npos);
  EXPECT_NE(smil.find("begin=\"120000ms\" end=\"120000ms\""), std::string::npos);
  // The model keeps the corrected values, not the capped ones.
  EXPECT_EQ(m.pages[0].duration, 3000);
  EXPECT_EQ(m.pages[0].page.image.end, 3000);
  EXPECT_EQ(m.pages[0].page.audio.begin, 0);
  EXPECT_EQ(m.pages[1].duration, 200000);
  EXPECT_EQ(m.pages[1].page.text.begin, 130000);
}

// Forty full pages are far longer than any fixed buffer would hold, and the
// result is still well-formed XML.
TEST(SmilWriter, FortyFullPagesAreWellFormed) {
  MmsPageModel m;
  for (int i = 0; i < kMmsMaxPages; ++i) {
    // Page 0 is open from the start; from then on each insert makes page i current, which keeps
    // the adders and pages[i] on the same page.
    if (i) {
      ASSERT_EQ(m.InsertPage(), kMmsOk);
    }
    MmsMediaItem img = Media(i % 2 ? "image/png" : "image/bmp", "I"), au = Media("audio/mid", "M");
    MmsTextItem t = Text(u"page");
    ASSERT_EQ(m.AddPageImage(&img), kMmsOk);
    ASSERT_EQ(m.AddPageAudio(&au), kMmsOk);
    ASSERT_EQ(m.AddPageText(&t), kMmsOk);
    m.pages[i].page.hasBgColor = 1;
    m.pages[i].page.bgColor = 0x123456;
    m.pages[i].page.hasTextColor = i % 3 == 0;
  }
  const std::string smil = BuildSmil(m);
  EXPECT_GT(smil.size(), 3072u * 3);
  EXPECT_NE(smil.find("<img src=\"Image39.png\""), std::string::npos);
  EXPECT_EQ(smil.substr(smil.size() - 7), "</smil>");

  std::string output;
  // The skip comes after the checks on size and ending, so those run even where xmllint is absent.
  if (mmstest::RunProgram({"xmllint", "--version"}, output) != 0)
    GTEST_SKIP() << "xmllint (Debian package libxml2-utils) is not installed";
  mmstest::TempDir dir;
  const std::string path = dir.File("layout.smil");
  // Binary mode keeps the line ends as BuildSmil wrote them. The unnamed stream is closed at the
  // end of this statement, so the file is complete before xmllint opens it.
  std::ofstream(path, std::ios::binary) << smil;
  EXPECT_EQ(mmstest::RunProgram({"xmllint", "--noout", path}, output), 0) << output;
}
