/*
 * Feeds message bodies to the codec and checks the view that comes out: slides, regions, items and
 * attachments. Most tests assemble a body with Body, parse it and read the result through View().
 * The round trip instead starts from the page model and takes the encoded file back through a
 * second codec. The last test drives the process-wide functions from four threads, each holding a
 * session. The bytes parsed have to outlive the reads, because the view points into them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mms/codec/MmsCodec.h"
#include "mms/codec/tests/test_util.h"

namespace {

struct RawPart {
  std::string type;
  std::string location;  // Content-Location, none when empty
  std::string cid;       // Content-ID, none when empty
  // Raw bytes, copied as they are; data holding a zero byte needs the std::string constructor that
  // takes a length.
  std::string data;
  int charset = 0;  // none when 0
};

// A body as phones write them, with the headers each test needs.
std::vector<BYTE> Body(const std::vector<RawPart>& parts) {
  // Two fixed bytes and the part count come before the first part.
  std::vector<BYTE> out = {0x84, 0xA3};
  velmar::wsp::WriteUintvar(out, static_cast<uint32_t>(parts.size()));
  for (const RawPart& p : parts) {
    // Each block is built apart because its length has to be written ahead of it.
    std::vector<BYTE> value, headers;
    velmar::wsp::WriteTextString(value, p.type);
    // The charset belongs to the content type's value and so counts in its length: 106 adds the
    // two bytes 81 EA, 1000 adds 81 02 03 E8.
    if (p.charset) {
      value.push_back(0x81);
      velmar::wsp::WriteIntegerValue(value, static_cast<uint32_t>(p.charset));
    }
    // For text/plain with charset 106 the value is 10 letters, a zero and 2 charset bytes, so the
    // length written is 13.
    velmar::wsp::WriteValueLength(headers, static_cast<uint32_t>(value.size()));
    headers.insert(headers.end(), value.begin(), value.end());
    if (!p.cid.empty()) {
      headers.push_back(0xC0);
      // A WSP quoted string opens with this quote mark and has no closing one. The angle brackets
      // are part of the header; the view's names come without them.
      headers.push_back(0x22);
      velmar::wsp::WriteTextString(headers, "<" + p.cid + ">");
    }
    if (!p.location.empty()) {
      headers.push_back(0x8E);
      velmar::wsp::WriteTextString(headers, p.location);
    }
    // Both sizes stand before the headers and the data, and the header size includes the content
    // type written first.
    velmar::wsp::WriteUintvar(out, static_cast<uint32_t>(headers.size()));
    velmar::wsp::WriteUintvar(out, static_cast<uint32_t>(p.data.size()));
    out.insert(out.end(), headers.begin(), headers.end());
    out.insert(out.end(), p.data.begin(), p.data.end());
  }
  return out;
}

// The layout part has neither location nor Content-ID, so the codec has only its type to find it
// by.
RawPart Smil(std::string text) { return {"application/smil", "", "", std::move(text)}; }

}  // namespace

TEST(SmilValues, TimesAndColours) {
  // A number without a unit is milliseconds and the unit's case is ignored. A fraction is dropped,
  // so 2.5s gives 2000; text that is no number gives 0, and a value too large stops at INT32_MAX.
  const std::pair<const char*, int> times[] = {
      {"5s", 5000}, {"5000ms", 5000}, {"5000", 5000}, {"2.5s", 2000}, {"7MS", 7}, {"", 0}, {"abc", 0},
      {"99999999999999s", INT32_MAX},
  };
  for (const auto& [v, ms] : times) EXPECT_EQ(SmilParseTime(v), ms) << v;
  // Hex colours come back with a zero top byte, names with ff there. Names match in capitals only:
  // "red" gives 0xffffffff, the same value as WHITE and the empty string. Hex reading stops at the
  // first other character, so #12zz gives 0x12.
  const std::pair<const char*, uint32_t> colours[] = {
      {"#ff0000", 0xff0000}, {"#00FF7f", 0x00ff7f}, {"RED", 0xffff0000}, {"red", 0xffffffff},
      {"NAVY", 0xff000080},  {"WHITE", 0xffffffff}, {"#12zz", 0x12},      {"", 0xffffffff},
  };
  for (const auto& [v, c] : colours) EXPECT_EQ(SmilParseColor(v), c) << v;
}

TEST(SmilReader, SlidesRegionsItemsAndAttachments) {
  // Mixes quote styles, tag case and a line break between attributes. The references pic.JPG and
  // cid:abc differ in case from the parts pic.jpg and ABC, yet must find them.
  const std::string smil =
      "<?xml version=\"1.0\"?><!DOCTYPE smil><smil><head><layout>"
      "<root-layout width=\"176\" height='220' background-color=\"#00ff00\"/>"
      "<region id=\"Image\" left=\"1\" top=\"2\" width=\"160\" height=\"50%\" fit=\"meet\"/>"
      "<region id='Text'\r\n left='0' top='170' width='160' height='30'/>"
      "</layout></head><BODY>"
      "<par dur=\"5s\"><param name=\"background-color\" value=\"BLUE\"/>"
      "<IMG src=\"pic.JPG\" region=\"Image\" begin=\"1s\" end=\"4000ms\"/>"
      "<text src=\"cid:abc\" region=\"Text\"><param name=\"foreground-color\" value=\"#ff\"/></text>"
      "<audio src='Sound.amr' begin='0' end='5000'/></par>"
      "<par dur=\"2500\"><text src=\"u.txt\" region=\"Nowhere\"/></par>"
      "</BODY></smil>";
  // The layout uses the four parts after it; the last two are named nowhere and must become
  // attachments. Charset 106 is UTF-8, and 1000 is two-byte text whose leading FE FF mark must not
  // show.
  const std::vector<BYTE> body = Body({
      Smil(smil),
      {"image/jpeg", "pic.jpg", "p1", "JPEGDATA"},
      {"text/plain", "", "ABC", "Hello \xC3\xA9", 106},
      {"audio/amr", "sound.amr", "", "AMR"},
      {"text/plain", "u.txt", "", std::string("\xFE\xFF\x00W", 4), 1000},
      {"application/pdf", "", "doc7", "%PDF"},
      {"application/octet-stream", "", "", "??"},
  });
  MmsCodec codec;
  ASSERT_EQ(codec.fnPAR_ParseMmsContent(body.data(), static_cast<int>(body.size())), 1);
  const tSMIL_ViewStruct& v = codec.View();
  EXPECT_EQ(v.width, 176);
  EXPECT_EQ(v.height, 220);
  EXPECT_EQ(v.hasBgColor, 1);
  EXPECT_EQ(v.bgColor, 0x00ff00u);
  ASSERT_EQ(v.regions.size(), 2u);
  EXPECT_EQ(v.regions.front().id, "Text");  // newest first
  EXPECT_EQ(v.regions.back().fit, "meet");

  ASSERT_EQ(v.slides.size(), 2u);
  const SmilSlide& s1 = v.slides.front();
  EXPECT_EQ(s1.duration, 5000);
  EXPECT_EQ(s1.hasBgColor, 1);
  // BLUE is a name, hence the ff on top that the root layout's hex colour lacks.
  EXPECT_EQ(s1.bgColor, 0xff0000ffu);
  // The colour was given inside the text element but is kept on the slide.
  EXPECT_EQ(s1.hasForeColor, 1);
  EXPECT_EQ(s1.foreColor, 0xffu);
  ASSERT_EQ(s1.images.size(), 1u);
  // The name is spelled as in the part's Content-Location, not as in the layout's src.
  EXPECT_EQ(s1.images[0].name, "pic.jpg");
  EXPECT_EQ(s1.images[0].contentType, "image/jpeg");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s1.images[0].data), s1.images[0].size), "JPEGDATA");
  EXPECT_EQ(s1.images[0].begin, 1000);
  EXPECT_EQ(s1.images[0].end, 4000);
  EXPECT_EQ(s1.images[0].region.left, 1);
  // The percent sign is ignored: "50%" reads as 50, not as half of 220.
  EXPECT_EQ(s1.images[0].region.height, 50);
  ASSERT_EQ(s1.texts.size(), 1u);
  EXPECT_EQ(s1.texts[0].text, u"Hello \u00e9");
  EXPECT_EQ(s1.texts[0].region.top, 170);
  ASSERT_EQ(s1.audios.size(), 1u);
  EXPECT_EQ(s1.audios[0].name, "sound.amr");
  EXPECT_EQ(s1.audios[0].end, 5000);

  const SmilSlide& s2 = v.slides.back();
  EXPECT_EQ(s2.duration, 2500);
  ASSERT_EQ(s2.texts.size(), 1u);
  EXPECT_EQ(s2.texts[0].text, u"W");
  EXPECT_EQ(s2.texts[0].region.width, 0);  // unknown region

  ASSERT_EQ(v.attachments.size(), 2u);
  // An attachment is named by its Content-Location, else its Content-ID, else the fixed word
  // unKnown.
  EXPECT_EQ(v.attachments[0].Name, "doc7");
  EXPECT_EQ(v.attachments[0].Type, "application/pdf");
  EXPECT_EQ(v.attachments[1].Name, "unKnown");
  MmsAttachmentInfo info;
  // Indexes start at 0, so 1 is the second and last attachment, and 2 and -1 are refused with 0.
  ASSERT_EQ(codec.fnPAR_GetAttachment(1, &info), 1);
  EXPECT_EQ(info.name, "unKnown");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data), info.size), "??");
  EXPECT_EQ(codec.fnPAR_GetAttachment(2, &info), 0);
  EXPECT_EQ(codec.fnPAR_GetAttachment(-1, &info), 0);
}

// A reference by Content-ID finds a part that also has a Content-Location.
TEST(SmilReader, CidReferenceToANamedPart) {
  const std::vector<BYTE> body = Body({
      Smil("<smil><body><par dur=\"5s\"><img src=\"cid:Picture3.jpg\"/></par></body></smil>"),
      {"image/jpeg", "Picture3.jpg", "Picture3.jpg", "J"},
  });
  MmsCodec codec;
  ASSERT_EQ(codec.fnPAR_ParseMmsContent(body.data(), static_cast<int>(body.size())), 1);
  ASSERT_EQ(codec.View().slides.size(), 1u);
  EXPECT_EQ(codec.View().slides.front().images.size(), 1u);
  // The part counts as used by the slide, so it isn't listed a second time.
  EXPECT_TRUE(codec.View().attachments.empty());
}

// A received message whose layout names one large text part thousands of
// times: the part is decoded once and shared, and all items together show no
// more than a small multiple of the message.
TEST(SmilReader, OneTextPartNamedThousandsOfTimesIsDecodedOnce) {
  std::string smil = "<smil><body>";
  for (int i = 0; i < 8000; ++i) smil += "<par><text src=\"t.txt\"/></par>";
  smil += "</body></smil>";
  // 153600 ASCII bytes decode to as many UTF-16 units; shown in full by all 8000 references they
  // would make 1,228,800,000.
  const std::string text(150 * 1024, 'a');
  const std::vector<BYTE> body = Body({Smil(smil), {"text/plain", "t.txt", "", text, 106}});
  MmsCodec codec;
  ASSERT_EQ(codec.fnPAR_ParseMmsContent(body.data(), static_cast<int>(body.size())), 1);
  const tSMIL_ViewStruct& v = codec.View();
  ASSERT_EQ(v.slides.size(), 8000u);
  ASSERT_EQ(v.textStore.size(), 1u);  // one decoded copy, whatever the references
  size_t shown = 0, withText = 0;
  for (const SmilSlide& s : v.slides) {
    ASSERT_EQ(s.texts.size(), 1u);
    const std::u16string_view t = s.texts[0].text;
    // Once the limit is used up an item stays on its slide with empty text, so the slide and item
    // counts still hold.
    if (t.empty()) continue;
    // Compares addresses, since an equal copy would pass a comparison of contents.
    EXPECT_EQ(t.data(), v.textStore.front().data());
    shown += t.size();
    ++withText;
  }
  EXPECT_LE(shown, kSmilTextUnitsPerMessageByte * body.size());
  // The layout takes 240026 bytes and the text 153600, so the body is about 394,000 bytes. Four
  // full showings are 614400 units, which the limit allows only at more than 1.5 units per byte.
  EXPECT_GE(withText, 4u);  // the first references all show the text
  EXPECT_EQ(v.slides.front().texts[0].text, std::u16string(text.begin(), text.end()));
}

TEST(SmilReader, UnreadableLayoutFallsBackToAttachments) {
  // In turn: a src that no part answers to, a layout ending with elements still open, a last tag
  // without its bracket, and an empty layout.
  const char* broken[] = {
      "<smil><body><par><img src=\"pic.jpg\"/><text src=\"missing.txt\"/></par></body></smil>",
      "<smil><body><par><img src=\"pic.jpg\"/><text src=\"t.txt\"><param name='x' value='y'/>",
      "<smil><head></head></smil",
      "",
  };
  for (const char* smil : broken) {
    const std::vector<BYTE> body = Body({
        Smil(smil),
        {"image/jpeg", "pic.jpg", "", "J"},
        {"text/plain", "t.txt", "", "T"},
    });
    MmsCodec codec;
    // The parse still returns 1: a bad layout costs the slides, not the message.
    ASSERT_EQ(codec.fnPAR_ParseMmsContent(body.data(), static_cast<int>(body.size())), 1) << smil;
    EXPECT_TRUE(codec.View().slides.empty()) << smil;
    // Every part shows, the ones the layout matched before it failed too.
    ASSERT_EQ(codec.View().attachments.size(), 2u) << smil;
    // Attachments follow the order of the parts, and the layout part itself is not among them.
    EXPECT_EQ(codec.View().attachments[0].Name, "pic.jpg");
  }
}

TEST(SmilReader, BodyWithoutSmilGivesOneAttachmentPerPart) {
  const std::vector<BYTE> body = Body({
      {"text/plain", "a.txt", "", "A"},
      {"image/gif", "", "g1", "G"},
      {"audio/amr", "", "", "M"},
  });
  MmsCodec codec;
  ASSERT_EQ(codec.fnPAR_ParseMmsContent(body.data(), static_cast<int>(body.size())), 1);
  EXPECT_TRUE(codec.View().slides.empty());
  ASSERT_EQ(codec.View().attachments.size(), 3u);
  EXPECT_EQ(codec.View().attachments[0].Name, "a.txt");
  EXPECT_EQ(codec.View().attachments[1].Name, "g1");
  EXPECT_EQ(codec.View().attachments[2].Name, "unKnown");

  // Null data and a zero length both return 0, and the refusal still drops the three attachments
  // found before.
  EXPECT_EQ(codec.fnPAR_ParseMmsContent(nullptr, 10), 0);
  EXPECT_EQ(codec.fnPAR_ParseMmsContent(body.data(), 0), 0);
  EXPECT_TRUE(codec.View().attachments.empty());  // each parse starts afresh
}

// Page model -> part list -> file bytes -> header record -> view.
TEST(MmsCodecRoundTrip, PageModelToFileToView) {
  MmsCodec codec;
  MmsPageModel& m = codec.PageModel();
  // Above 16383 the size needs a three-byte uintvar. The pattern runs through all 256 byte values
  // before repeating, so lost or shifted bytes show.
  std::string big(20000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  MmsMediaItem img{std::vector<BYTE>(big.begin(), big.end()), "image/png", 0, 2000, 20000, {1, 2, 3, 4}};
  // The last character takes two UTF-16 units, which brings the text to 8.
  MmsTextItem t{u"Gr\u00fc\u00dfe \U0001F600", 0, 3000, 8, {}};
  MmsMediaItem au{{'M', 'T', 'h', 'd'}, "audio/mid", 500, 2500, 4, {}};
  ASSERT_EQ(codec.AddPageImage(&img), kMmsOk);
  ASSERT_EQ(codec.AddPageText(&t), kMmsOk);
  ASSERT_EQ(codec.AddPageAudio(&au), kMmsOk);
  m.pages[0].duration = 4000;
  // The new page becomes the current one: the next AddPageText lands on it, so the first page's
  // items have to be added before this call.
  ASSERT_EQ(codec.InsertPage(), kMmsOk);
  MmsTextItem t2{u"second", 0, 3000, 6, {}};
  ASSERT_EQ(codec.AddPageText(&t2), kMmsOk);
  m.pages[1].page.hasTextColor = 1;
  m.pages[1].page.textColor = 0xff0000;
  MmsAttachmentItem att{"notes.txt", {'n'}, "text/plain", 1};
  ASSERT_EQ(codec.AddAttachment(&att), kMmsOk);

  std::vector<BYTE> file;
  {
    // The list is released at the end of this block, so the encoded bytes must stand without it.
    MmsPartListPtr list = codec.BuildPartList();
    ASSERT_TRUE(list);
    file = EncodeMultipartBody(list.get());
  }
  ASSERT_FALSE(file.empty());
  MmsPduRecordPtr rec = DecodeMmsPdu(static_cast<int>(file.size()), file.data());
  ASSERT_TRUE(rec);
  // Declared after rec and so destroyed before it, which keeps the body alive as long as the view.
  MmsCodec reader;
  ASSERT_EQ(reader.fnPAR_ParseMmsContent(rec->body.data(), rec->bodyLength), 1);
  const tSMIL_ViewStruct& v = reader.View();
  EXPECT_EQ(v.width, 176);
  ASSERT_EQ(v.slides.size(), 2u);
  const SmilSlide& p0 = v.slides.front();
  EXPECT_EQ(p0.duration, 4000);
  ASSERT_EQ(p0.images.size(), 1u);
  EXPECT_EQ(p0.images[0].name, "Image0.png");
  ASSERT_EQ(p0.images[0].size, 20000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p0.images[0].data), 20000), big);
  // The region comes from the layout written for the page, not from the {1, 2, 3, 4} given with
  // the image.
  EXPECT_EQ(p0.images[0].region.height, 170);
  ASSERT_EQ(p0.texts.size(), 1u);
  EXPECT_EQ(p0.texts[0].text, u"Gr\u00fc\u00dfe \U0001F600");
  ASSERT_EQ(p0.audios.size(), 1u);
  EXPECT_EQ(p0.audios[0].begin, 500);
  EXPECT_EQ(p0.audios[0].contentType, "audio/mid");
  const SmilSlide& p1 = v.slides.back();
  EXPECT_EQ(p1.hasForeColor, 1);
  EXPECT_EQ(p1.foreColor, 0xff0000u);
  ASSERT_EQ(p1.texts.size(), 1u);
  EXPECT_EQ(p1.texts[0].text, u"second");
  ASSERT_EQ(v.attachments.size(), 1u);
  // The name notes.txt does not travel; the part gets a numbered name that keeps the extension.
  EXPECT_EQ(v.attachments[0].Name, "Attach0.txt");
}

// The process-wide codec under threads: each session sees its own parse
// whole, never another thread's half-built view.
TEST(MmsCodecProcessWide, SessionsKeepParsesApart) {
  std::vector<std::vector<BYTE>> bodies;
  // Body n has n parts, so thread t expects t + 1 attachments with "f" + t as the last, and
  // another thread's parse shows up as a wrong count or name.
  for (int n = 1; n <= 4; ++n) {
    std::vector<RawPart> parts;
    for (int i = 0; i < n; ++i) parts.push_back({"application/octet-stream", "f" + std::to_string(i), "", "x"});
    bodies.push_back(Body(parts));
  }
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const std::vector<BYTE>& body = bodies[static_cast<size_t>(t)];
      for (int round = 0; round < 200; ++round) {
        // Held from the parse to the last read, since the free functions and session->View() work
        // on the one shared codec.
        MmsCodecSession session;
        if (fnPAR_ParseMmsContent(body.data(), static_cast<int>(body.size())) != 1) ++wrong;
        if (session->View().attachments.size() != static_cast<size_t>(t + 1)) ++wrong;
        MmsAttachmentInfo info;
        if (fnPAR_GetAttachment(t, &info) != 1 || info.name != "f" + std::to_string(t)) ++wrong;
      }
    });
  }
  // The threads use bodies and wrong by reference, so they must end before either is read or
  // destroyed.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  MmsCodecSession()->fnPAR_ParseMmsContent(nullptr, 0);  // leave no view into freed bodies
}
