/*
 * Checks the multipart writer and reader against each other and against bytes spelled out by hand.
 * The write tests build a list with the helpers, encode it and compare the hex text; the round
 * trip and the cut bodies feed the encoder's own output to the decoder. A decoded part points into
 * the bytes it was read from, so those bytes must outlive the list. Further tests cover the
 * content type table, the names given to parts and text decoding by charset.
 */
#include "mms/codec/MmsMultipart.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mms/codec/MmsContentTypes.h"
#include "mms/codec/tests/test_util.h"

using mmstest::Bytes;
using mmstest::Hex;

namespace {

// The data pointer is set before the move and stays right only because moving ownData hands over
// its buffer; a copied part would still point at the old one.
MmsPartList SmilOnly(std::string_view smilText, std::string smilType = "application/smil") {
  MmsPartList list;
  MmsSmilPart smil;
  smil.contentType = std::move(smilType);
  smil.ownData.assign(smilText.begin(), smilText.end());
  smil.data = smil.ownData.data();
  smil.dataLength = static_cast<int>(smil.ownData.size());
  list.smil = std::move(smil);
  return list;
}

// A negative charset leaves both charset fields at their defaults, so 0 would already count as a
// given charset. As in SmilOnly, the part has to be moved, not copied, into the list.
void AddPart(MmsPartList& list, std::string type, std::string name, std::string_view data,
             int charset = -1) {
  MmsPart p;
  p.contentType = std::move(type);
  p.name = std::move(name);
  p.ownData.assign(data.begin(), data.end());
  p.data = p.ownData.data();
  p.dataLength = static_cast<int>(p.ownData.size());
  if (charset >= 0) {
    p.charset = charset;
    p.hasCharset = 1;
  }
  list.parts.push_back(std::move(p));
}

std::vector<BYTE> Concat(std::initializer_list<std::vector<BYTE>> pieces) {
  std::vector<BYTE> out;
  for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// 1B is the length of the value after it, 27 bytes: B3 and 89 (2), the type with its zero (17), 8A
// (1) and <AAAA> with its zero (7).
const std::vector<BYTE> kBodyHead = Bytes("84 1B B3 89 \"application/smil\" 00 8A \"<AAAA>\" 00");
// 1D counts 29 bytes: the type with its zero (17), 85 (1), mms.smil with its zero (9) and 81 EA
// (2). With 1D itself and the 9 bytes from C0 on, the headers come to 39, the 27 hex of the
// goldens. The Content-ID has to repeat the start id of the body head.
const std::vector<BYTE> kSmilHeaders =
    Bytes("1D \"application/smil\" 00 85 \"mms.smil\" 00 81 EA C0 22 \"<AAAA>\" 00");

}  // namespace

TEST(MmsMultipartWrite, NoListIsAnEmptyMixedBody) {
  // A null list and a list without a layout part are different cases: the first gives a body that
  // counts zero parts, the second gives no bytes at all.
  EXPECT_EQ(Hex(EncodeMultipartBody(nullptr)), "84 A3 00");
  MmsPartList noSmil;
  EXPECT_TRUE(EncodeMultipartBody(&noSmil).empty());
}

TEST(MmsMultipartWrite, SmilOnlyGolden) {
  MmsPartList list = SmilOnly("<smil/>");
  const std::vector<BYTE> expected =
      Concat({kBodyHead, Bytes("01 27 07"), kSmilHeaders, Bytes("\"<smil/>\"")});
  EXPECT_EQ(Hex(EncodeMultipartBody(&list)), Hex(expected));
}

TEST(MmsMultipartWrite, MediaAndTextPartGoldens) {
  MmsPartList list = SmilOnly("<smil/>");
  AddPart(list, "image/jpeg", "Image0.jpg", "JPG");
  AddPart(list, "text/plain", "text0.txt", "hi", kCharsetUtf8);
  // The count is 3 because the layout part is counted too. For the image, 0D is 13 (9E, 85, ten
  // letters and a zero) and 29 is 41: the length byte, those 13, 15 for the Content-ID and 12 for
  // the Content-Location.
  const std::vector<BYTE> expected = Concat({
      kBodyHead, Bytes("03 27 07"), kSmilHeaders, Bytes("\"<smil/>\""),
      // image: 0x9E, Name, then Content-ID and Content-Location
      Bytes("29 03 0D 9E 85 \"Image0.jpg\" 00 C0 22 \"<Image0.jpg>\" 00 8E \"Image0.jpg\" 00 \"JPG\""),
      // text: charset UTF-8 as 81 EA
      Bytes("28 02 0E 83 85 \"text0.txt\" 00 81 EA C0 22 \"<text0.txt>\" 00 8E \"text0.txt\" 00 \"hi\""),
  });
  EXPECT_EQ(Hex(EncodeMultipartBody(&list)), Hex(expected));
}

// A content-type value above 30 bytes takes 1F and a uintvar, in the body's
// Content-Type as in a part's headers, and nothing is cut.
TEST(MmsMultipartWrite, LongValuesUseUintvarLengths) {
  const std::string longSmilType = "application/x-example-presentation-layout";
  MmsPartList list = SmilOnly("<smil/>", longSmilType);
  AddPart(list, "application/octet-stream", "Attach0.pdf", "%PDF");
  AddPart(list, "application/vnd.oasis.opendocument.spreadsheet", "Attach1.ods", "PK");
  const std::vector<BYTE> body = EncodeMultipartBody(&list);
  ASSERT_GE(body.size(), 3u);
  EXPECT_EQ(body[1], 0x1F);
  // B3, 89, the 41 letters of the type, its zero, 8A and the 7 bytes of the start id make 52. That
  // is below 128, so the uintvar is a single byte.
  EXPECT_EQ(body[2], 1 + 1 + longSmilType.size() + 1 + 1 + 7);

  const std::vector<BYTE> attachHeader = Bytes("1F 26 \"application/octet-stream\" 00 85 \"Attach0.pdf\" 00");
  EXPECT_NE(std::search(body.begin(), body.end(), attachHeader.begin(), attachHeader.end()), body.end());

  MmsPartListPtr back = DecodeMultipartBody(body.data(), static_cast<int>(body.size()));
  ASSERT_TRUE(back);
  // Only "application/smil" is taken for the layout part when read.
  ASSERT_EQ(back->parts.size(), 3u);
  EXPECT_EQ(back->parts[0].contentType, longSmilType);
  EXPECT_EQ(back->parts[1].contentType, "application/octet-stream");
  EXPECT_EQ(back->parts[1].name, "Attach0.pdf");
  EXPECT_EQ(back->parts[2].contentType, "application/vnd.oasis.opendocument.spreadsheet");
  EXPECT_EQ(back->parts[2].name, "Attach1.ods");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->parts[2].data), 2), "PK");
}

TEST(MmsMultipartRoundTrip, EveryTableTypeAndPartName) {
  std::vector<std::string> types;
  // Each code below the count must have a text, since a null pointer can't be made into a
  // std::string.
  for (int code = 0; code < WspContentTypeCount(); ++code) types.push_back(WspContentTypeText(static_cast<BYTE>(code)));
  for (const char* t : {"text/plain", "image/gif", "image/jpeg", "image/png", "image/bmp", "audio/wav",
                        "audio/imelody", "audio/mid", "audio/amr", "audio/mp3", "video/mpeg"})
    types.push_back(t);

  MmsPartList list = SmilOnly("<smil></smil>");
  for (size_t i = 0; i < types.size(); ++i) {
    std::string name = MakePartName(types[i], static_cast<int>(i));
    if (name.empty()) name = "part" + std::to_string(i);
    AddPart(list, types[i], name, "data" + std::to_string(i), types[i] == "text/plain" ? kCharsetUcs2 : -1);
  }
  const std::vector<BYTE> body = EncodeMultipartBody(&list);
  MmsPartListPtr back = DecodeMultipartBody(body.data(), static_cast<int>(body.size()));
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->smil);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->smil->data), back->smil->dataLength), "<smil></smil>");
  // Holds only while no type in the list is application/smil: the reader would take such a part as
  // the layout and return one part fewer.
  ASSERT_EQ(back->parts.size(), types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    const MmsPart& p = back->parts[i];
    EXPECT_EQ(p.contentType, types[i]);
    EXPECT_EQ(p.name, list.parts[i].name);
    EXPECT_EQ(p.nameParam, list.parts[i].name);
    EXPECT_EQ(p.contentId, list.parts[i].name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data), p.dataLength), "data" + std::to_string(i));
    EXPECT_EQ(p.hasCharset, list.parts[i].hasCharset);
    EXPECT_EQ(p.charset, list.parts[i].charset);
  }
}

TEST(MmsContentTypes, BmpIsTextAndCode21IsWbmp) {
  // 255 stands for a type outside the table, and the lookup is case-sensitive. Table codes lack
  // the top bit that the body adds: 1E here is 9E in the image golden.
  EXPECT_EQ(WspContentTypeCode("image/bmp"), 255);
  EXPECT_EQ(WspContentTypeCode("image/jpeg"), 0x1E);
  EXPECT_EQ(WspContentTypeCode("Image/jpeg"), 255);
  EXPECT_STREQ(WspContentTypeText(0x21), "image/vnd.wap.wbmp");
  EXPECT_EQ(WspContentTypeText(0x35), nullptr);
  EXPECT_EQ(MakePartName("image/jpeg", 3), "Image3.jpg");
  EXPECT_EQ(MakePartName("image/JPEG", 3), "");
  EXPECT_EQ(MakeAttachmentName(0, "report.pdf"), "Attach0.pdf");
  EXPECT_EQ(MakeAttachmentName(2, "archive.tar.gz"), "Attach2.gz");
  EXPECT_EQ(MakeAttachmentName(0, "README"), "Attach0.");
}

TEST(MmsContentTypes, ANameFromAMessageIsConfinedToItsFolder) {
  // Whatever stands before the last slash or backslash is cut off. If the rest is empty, is .., or
  // holds a colon or a line break, or the name runs to 201 letters, the result is Attach4 with an
  // extension from the type. Case and parameters of the type don't matter there, and an unknown
  // type adds no extension.
  const struct {
    std::string name, type, confined;
  } cases[] = {
      {"photo.jpg", "image/jpeg", "photo.jpg"},
      {"../../etc/passwd", "text/plain", "passwd"},
      {"/abs/x.gif", "image/gif", "x.gif"},
      {"a\\b.txt", "text/plain", "b.txt"},
      {"..", "image/jpeg", "Attach4.jpg"},
      {"", "audio/amr", "Attach4.amr"},
      {"dir/", "text/plain; charset=utf-8", "Attach4.txt"},
      {"c:x.txt", "Text/Plain", "Attach4.txt"},
      {std::string("a\nb.txt"), "application/x-unknown", "Attach4"},
      {std::string(201, 'n'), "image/png", "Attach4.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfinedPartName(c.name, 4, c.type), c.confined) << c.name;
  // Parts of one name keep a name each.
  std::set<std::string> taken;
  std::vector<std::string> names;
  // The set carries the used names from call to call. At 2 photo.jpg is already used, so
  // Attach2.jpg follows; at 3 the fallback Attach3.jpg is used as well, which leaves
  // 3_Attach3.jpg.
  for (int i = 0; i < 4; ++i) names.push_back(DistinctPartName(i == 1 ? "Attach3.jpg" : "photo.jpg", i, "image/jpeg", taken));
  EXPECT_EQ(names, (std::vector<std::string>{"photo.jpg", "Attach3.jpg", "Attach2.jpg", "3_Attach3.jpg"}));
}

TEST(MmsMultipartRead, PartsFromHandMadeBodies) {
  // First part: upper-case SMIL type is an ordinary part named by its Name.
  // Second part: 0xA1 with a Long-integer charset and an unquoted Content-ID,
  //         after which the remaining headers are not read.
  // Parts 3 and 4: two SMIL parts; the later one is the list's.
  const std::vector<BYTE> body = Bytes(
      "84 A3 04"
      " 15 01 14 \"APPLICATION/SMIL\" 00 85 \"a\" 00 \"x\""
      " 13 02 05 A1 81 02 03 E8 C0 \"<id1>\" 00 8E \"lost\" 00 \"yz\""
      " 11 01 \"application/smil\" 00 \"1\""
      " 11 01 \"application/smil\" 00 \"2\"");
  MmsPartListPtr list = DecodeMultipartBody(body.data(), static_cast<int>(body.size()));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->parts.size(), 2u);
  EXPECT_EQ(list->parts[0].contentType, "APPLICATION/SMIL");
  EXPECT_EQ(list->parts[0].name, "a");
  EXPECT_EQ(list->parts[1].contentType, "image/vnd.wap.wbmp");
  EXPECT_EQ(list->parts[1].charset, 1000);
  EXPECT_EQ(list->parts[1].contentId, "id1");
  EXPECT_EQ(list->parts[1].name, "");
  // The two layout parts at the end take 20 bytes each (two lengths, 17 of headers, 1 of data) and
  // yz takes 2. The pointer must lie in body itself: the reader hands out a view, not a copy.
  EXPECT_EQ(list->parts[1].data, body.data() + body.size() - 2 * 20 - 2);
  ASSERT_TRUE(list->smil);
  EXPECT_EQ(*list->smil->data, '2');
}

TEST(MmsMultipartRead, RefusesWhatIsNotABody) {
  const std::vector<BYTE> notBody = Bytes("8C 80");
  const std::vector<BYTE> empty = Bytes("84 A3 00");
  const std::vector<BYTE> ok = Bytes("84 A3 01 02 01 83 00 \"x\"");
  EXPECT_FALSE(DecodeMultipartBody(nullptr, 3));
  EXPECT_FALSE(DecodeMultipartBody(ok.data(), -1));
  EXPECT_FALSE(DecodeMultipartBody(ok.data(), 0));
  EXPECT_FALSE(DecodeMultipartBody(notBody.data(), 2));
  // What the writer makes of a null list can't be read back, because a count of zero is refused.
  EXPECT_FALSE(DecodeMultipartBody(empty.data(), 3));
  EXPECT_TRUE(DecodeMultipartBody(ok.data(), static_cast<int>(ok.size())));
}

// Cut at every length and with lengths pointing past the end, from a heap
// copy of exactly that size: the sanitizer build catches any read beyond it.
TEST(MmsMultipartRead, TruncatedAndOverlongLengthsNeverReadPastTheEnd) {
  MmsPartList list = SmilOnly("<smil><body/></smil>");
  // 300 bytes need a two-byte data length (82 2C, as 2 * 128 + 44), so a cut can also fall inside
  // a length field.
  AddPart(list, "image/jpeg", "Image0.jpg", std::string(300, 'J'));
  AddPart(list, "application/octet-stream", "Attach0.pdf", "%PDF-1.4");
  const std::vector<BYTE> body = EncodeMultipartBody(&list);
  for (size_t n = 0; n < body.size(); ++n) {
    std::vector<BYTE> cut(body.begin(), body.begin() + static_cast<long>(n));
    MmsPartListPtr back = DecodeMultipartBody(cut.data(), static_cast<int>(cut.size()));
    if (!back) continue;
    for (const MmsPart& p : back->parts) {
      EXPECT_GE(p.data, cut.data());
      EXPECT_LE(p.data + p.dataLength, cut.data() + cut.size());
    }
  }
  // Each length field set to a huge value in turn.
  const std::vector<std::pair<size_t, std::vector<BYTE>>> patches = {
      {1, Bytes("1F 8F FF FF FF 7F")},  // body Content-Type value length
      {29, Bytes("8F FF FF FF 7F")},     // part count
  };
  // 8F FF FF FF 7F is the uintvar for 4294967295. Offset 29 is the 2 bytes 84 1B plus the 27 they
  // announce, so it has to move whenever the body head changes its length.
  for (const auto& [at, bytes] : patches) {
    std::vector<BYTE> bad(body.begin(), body.begin() + static_cast<long>(at));
    bad.insert(bad.end(), bytes.begin(), bytes.end());
    // Leaves out the one byte that the patch replaces; both fields take a single byte in the
    // written body.
    bad.insert(bad.end(), body.begin() + static_cast<long>(at) + 1, body.end());
    MmsPartListPtr back = DecodeMultipartBody(bad.data(), static_cast<int>(bad.size()));
    if (!back) continue;
    for (const MmsPart& p : back->parts) EXPECT_LE(p.data + p.dataLength, bad.data() + bad.size());
  }
  const std::vector<BYTE> overlong[] = {
      Bytes("84 A3 01 8F FF FF FF 7F 00"),           // header length
      Bytes("84 A3 01 02 8F FF FF FF 7F 83 00"),     // data length
      Bytes("84 A3 01 03 00 1F 7F 00 00"),           // part content-type value length
      Bytes("84 A3 01 02 00 \"ab\""),                // content type text without end
      Bytes("84 1F 9F FF FF FF 7F 01 01 00 83"),     // body content-type value length
  };
  // Unlike the patched bodies, these must be refused outright. The 9F FF FF FF 7F of the last one
  // needs 33 bits, more than a 32-bit length can hold.
  for (const auto& bad : overlong) {
    std::vector<BYTE> copy = bad;
    EXPECT_FALSE(DecodeMultipartBody(copy.data(), static_cast<int>(copy.size()))) << Hex(bad);
  }
}

TEST(MmsTextCharset, DecodesByCharsetAndByteOrderMark) {
  // The rows with has set to false pass 0 as a mere filler. A byte order mark is dropped from the
  // text and settles the byte order, so FE FF 00 48 and a plain 00 48 both begin with H under
  // 1000.
  struct Case {
    const char* name;
    const char* bytes;
    int charset;
    bool has;
    std::u16string text;
  } cases[] = {
      {"utf-8", "\"h\" C3 A9", 106, true, u"h\u00e9"},
      {"us-ascii", "\"abc\"", 3, true, u"abc"},
      {"utf-8 with mark", "EF BB BF \"a\"", 106, true, u"a"},
      {"ucs-2 big-endian", "00 48 00 E9", 1000, true, u"H\u00e9"},
      {"ucs-2 marked little-endian", "FF FE 48 00 E9 00", 1000, true, u"H\u00e9"},
      {"ucs-2 marked big-endian", "FE FF 00 48", 1000, true, u"H"},
      {"ucs-2 odd byte", "00 48 00", 1000, true, u"H"},
      {"no charset is utf-8", "\"plain\" C3 A9", 0, false, u"plain\u00e9"},
      {"no charset with utf-16 mark", "FF FE 41 00", 0, false, u"A"},
      {"unknown charset as utf-8", "\"x\" C3 A9", 9999, true, u"x\u00e9"},
      {"iso-8859-1", "\"M\" FC \"ller\"", 4, true, u"M\u00fcller"},
      {"shift_jis", "8E 52 93 63", 17, true, u"\u5c71\u7530"},
      {"gb2312", "D5 C5 CE B0", 2025, true, u"\u5f20\u4f1f"},
      {"windows-1251", "CF F0 E8 E2 E5 F2", 2251, true, u"\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"iso-8859-1 ends at zero", "\"a\" 00 \"b\"", 4, true, u"a"},
      {"ends at zero", "\"ab\" 00 \"cd\"", 106, true, u"ab"},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> in = Bytes(c.bytes);
    // Text ends at a zero character, not at a zero byte: the ucs-2 rows that begin with 00 still
    // give their text, while ab 00 cd stops at ab.
    EXPECT_EQ(DecodeTextByCharset(in.data(), static_cast<int>(in.size()), c.charset, c.has), c.text) << c.name;
  }
  EXPECT_EQ(DecodeTextByCharset(nullptr, 4, 106, true), u"");
}
