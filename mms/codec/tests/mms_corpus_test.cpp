// Every MMS file of the outside corpus is its own test: its header, body and
// layout decode without a fault, cut copies of it never make the reader pass
// the end, and a few files are checked against what they are known to hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tools/testsupport/Corpus.h"
#include "tools/testsupport/TestSupport.h"
#include "mms/codec/MmsCodec.h"
#include "mms/codec/MmsMultipart.h"
#include "mms/codec/MmsPdu.h"
#include "mms/codec/tests/test_util.h"

namespace {

const std::string kCorpus = velmar::test::CorpusDir().string() + "/mms/python-messaging";

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code, a folder that cannot be opened gives an empty loop instead of an exception
  // while the test list is being built.
  for (const auto& e : std::filesystem::directory_iterator(kCorpus, ec))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting keeps the order of the tests the same between runs.
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("missing");  // shows up as a skipped test
  return names;
}

// What one known file must decode to. `smil` tells whether the part list holds a layout, which is
// kept apart from `parts`; `slides` and `attachments` are counts in the codec's view, not in the
// file.
struct Golden {
  std::u16string subject;
  std::string to;
  std::string from;
  bool smil;
  size_t slides;
  size_t attachments;
  // type and name of each part, in file order
  std::vector<std::pair<std::string, std::string>> parts;
};

// Keyed by bare file name, as CorpusFiles returns it. A file without an entry still goes through
// the general checks, so adding one to the corpus needs no change here.
const std::map<std::string, Golden>& Goldens() {
  static const std::map<std::string, Golden> goldens = {
      {"SIMPLE.MMS", {u"Simple message", "", "", false, 0, 1, {{"text/plain", "3E03099E.txt"}}}},
      {"27d0a048cd79555de05283a22372b0eb.mms",
       {u"Ang\u00e5ende art-tillh\u00f6righet", "123", "", true, 1, 0,
        {{"image/vnd.wap.wbmp", "Rain.wbmp"}, {"text/plain", "mms.txt"}}}},
      {"NOWMMS.MMS",
       {u"NowMMS Test Message", "", "NowMMS <nowsms@now.co.uk>", true, 2, 0,
        {{"image/gif", "pic1.gif"}, {"text/plain", "Text0000.txt"}, {"audio/amr", "catchy_g.amr"},
         {"text/plain", "Text0001.txt"}}}},
      {"TOMSLOT.MMS",
       {u"Tom Slot Band", "", "allan@tomslot.com", true, 5, 0,
        {{"image/jpeg", "img00.jpg"}, {"image/jpeg", "img01.jpg"}, {"image/jpeg", "img02.jpg"},
         {"image/jpeg", "img03.jpg"}, {"image/jpeg", "img04.jpg"}, {"text/plain", "txt04.txt"},
         {"audio/amr", "aud04.amr"}}}},
      {"images_are_cut_off_debug.mms",
       {u"Picture3", "tdpt@ajajg.cdm", "", true, 1, 0, {{"image/jpeg", "Picture3.jpg"}}}},
      {"gallery2test.mms", {u"Jgj", "Jg", "+16505550000", true, 1, 0, {{"text/plain", ""}, {"image/jpeg", ""}}}},
  };
  return goldens;
}

class MmsCorpus : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(MmsCorpus, Decodes) {
  if (auto why = velmar::test::CorpusMissing("mms/python-messaging")) GTEST_SKIP() << *why;
  const std::vector<BYTE> file = mmstest::ReadFile(kCorpus + "/" + GetParam());
  ASSERT_FALSE(file.empty()) << "cannot read " << kCorpus << "/" << GetParam();

  // The record owns the body that the parts and the view point into, so it has to outlive both.
  MmsPduRecordPtr rec = DecodeMmsPdu(static_cast<int>(file.size()), file.data());
  ASSERT_TRUE(rec);
  ASSERT_GT(rec->bodyLength, 0);
  MmsPartListPtr list = DecodeMultipartBody(rec->body.data(), rec->bodyLength);
  ASSERT_TRUE(list);
  for (const MmsPart& p : list->parts) {
    EXPECT_GE(p.data, rec->body.data());
    // Equality is allowed: a part may end exactly where the body does.
    EXPECT_LE(p.data + p.dataLength, rec->body.data() + rec->body.size());
  }

  auto golden = Goldens().find(GetParam());
  if (golden != Goldens().end()) {
    const Golden& g = golden->second;
    EXPECT_EQ(rec->subject, g.subject);
    EXPECT_EQ(rec->to, g.to);
    EXPECT_EQ(rec->from, g.from);
    EXPECT_EQ(list->smil.has_value(), g.smil);
    // Stops the test on a wrong count, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(list->parts.size(), g.parts.size());
    for (size_t i = 0; i < g.parts.size(); ++i) {
      EXPECT_EQ(list->parts[i].contentType, g.parts[i].first) << i;
      EXPECT_EQ(list->parts[i].name, g.parts[i].second) << i;
    }
  }

  // The layout reads into slides; parts it does not use are attachments.
  MmsCodec codec;
  // Success is required of files without a layout too: SIMPLE.MMS must give 1, with no slides and
  // one attachment.
  ASSERT_EQ(codec.fnPAR_ParseMmsContent(rec->body.data(), rec->bodyLength), 1);
  size_t items = codec.View().attachments.size();
  for (const SmilSlide& s : codec.View().slides)
    items += s.texts.size() + s.images.size() + s.audios.size() + s.videos.size();
  // A lower bound and not an equality, because several slides may show the same part. Fewer items
  // than parts would mean that a part was lost. TOMSLOT.MMS has seven parts and no attachments, so
  // its five slides must hold at least seven items.
  EXPECT_GE(items, list->parts.size());
  if (golden != Goldens().end()) {
    EXPECT_EQ(codec.View().slides.size(), golden->second.slides);
    EXPECT_EQ(codec.View().attachments.size(), golden->second.attachments);
  }

  // Cut copies, each in a buffer of exactly its size.
  const size_t step = std::max<size_t>(1, file.size() / 97);
  // Each length up to 256 is tried, then about a hundredth of the file at a time to bound the run:
  // a file of 9700 bytes goes on with 356, 456 and so forth.
  for (size_t n = 1; n < file.size(); n += (n < 256 ? 1 : step)) {
    // A copy and not a shorter length over `file`, where a read past the cut would land in valid
    // memory and go unnoticed by a memory checker.
    std::vector<BYTE> cut(file.begin(), file.begin() + static_cast<long>(n));
    MmsPduRecordPtr r = DecodeMmsPdu(static_cast<int>(cut.size()), cut.data());
    // A cut file may be refused or have no body; neither counts as a failure.
    if (!r || r->body.empty()) continue;
    MmsPartListPtr l = DecodeMultipartBody(r->body.data(), r->bodyLength);
    if (!l) continue;
    for (const MmsPart& p : l->parts) EXPECT_LE(p.data + p.dataLength, r->body.data() + r->body.size());
    // The result is ignored, since a cut layout may not be readable; the call only has to stay
    // within bounds. The view is not looked at afterwards, as the body it points into goes away
    // with `r`.
    codec.fnPAR_ParseMmsContent(r->body.data(), r->bodyLength);
  }
}

INSTANTIATE_TEST_SUITE_P(File, MmsCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           // GoogleTest takes only letters, digits and underscores in a test name,
                           // so NOWMMS.MMS runs as NOWMMS_MMS. Names must also be unique: two
                           // files that differ only in punctuation would collide. The cast is
                           // needed because isalnum is undefined for negative values.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
