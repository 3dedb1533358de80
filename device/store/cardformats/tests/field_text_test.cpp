#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "device/types/CardFormats.h"
#include "device/store/cardformats/FieldText.h"
#include "device/store/cardformats/tests/card_test_util.h"
#include "platform/core/utf.h"

namespace {

using cardtest::Contact;
using namespace velmar::cards;

constexpr char16_t kUntouched = u'#';

struct TextResult {
  int32_t result;
  std::u16string text;  // up to the terminator; "#..." when the buffer was left alone
};

TextResult FieldText(uint32_t id, const TC_PBK_FIELD* node, int32_t capacity = 654) {
  std::u16string buf(static_cast<size_t>(capacity) + 8, kUntouched);
  int32_t result = decode_link_note(id, node, buf.data(), capacity);
  // Nothing may be written past the capacity.
  for (size_t i = static_cast<size_t>(capacity); i < buf.size(); ++i) EXPECT_EQ(buf[i], kUntouched) << i;
  if (buf[0] == kUntouched) return {result, u"#"};
  return {result, std::u16string(buf.c_str())};
}

// One row per kind of field: the text a window shows, the text a PC contact's
// vCard line carries, and the text the PC store keeps for a PC contact and for
// a SIM contact (nullopt: no text there).
using Text = std::optional<std::string>;
constexpr std::nullopt_t kNone = std::nullopt;

struct Row {
  uint32_t id;
  cardtest::FieldSpec field;
  Text display, file, storePc, storeSim;
};

Text Of(uint32_t id, const TC_PBK_FIELD& node, FieldTextUse use, _MEC_LOCATION location = MEC_LOCATION_PC,
        size_t namePartLimit = kNamePartLimit) {
  std::string out;
  if (!FieldText(id, node, use, {location, namePartLimit}, out)) {
    EXPECT_EQ(out, "");  // nothing appended without a text
    return kNone;
  }
  return out;
}

void ExpectRow(const Row& r, const TC_PBK_FIELD& node) {
  EXPECT_EQ(Of(r.id, node, FieldTextUse::kDisplay, MEC_LOCATION_SIM), r.display);  // display ignores the location
  EXPECT_EQ(Of(r.id, node, FieldTextUse::kFile), r.file);
  EXPECT_EQ(Of(r.id, node, FieldTextUse::kStore), r.storePc);
  EXPECT_EQ(Of(r.id, node, FieldTextUse::kStore, MEC_LOCATION_PHONE), r.storePc);
  EXPECT_EQ(Of(r.id, node, FieldTextUse::kStore, MEC_LOCATION_SIM), r.storeSim);
  EXPECT_EQ(Of(r.id, node, FieldTextUse::kStore, MEC_LOCATION_SIM2), r.storeSim);
  // The window's text reaches it whole through the export, as wide text.
  TextResult wide = FieldText(r.id, &node);
  EXPECT_EQ(wide.result, 0);
  EXPECT_EQ(wide.text, r.display ? velmar::Utf8ToUtf16(*r.display) : u"#");
}

TEST(FieldText, EachKindOfFieldForEveryUse) {
  const Row rows[] = {
      {FIELD_ID_N, {1, 0x20, "Doe;John;"}, "Doe;John;;;", "Doe;John;;;", "Doe;John;;;", "Doe;John;;;"},
      {FIELD_ID_N, {1, 0, "John"}, ";John;;;", ";John;;;", ";John;;;", ";John;;;"},
      // A ";" inside a part is escaped.
      {FIELD_ID_N, {1, 0, "Smith\\; Jones;Ann;"}, "Smith\\; Jones;Ann;;;", "Smith\\; Jones;Ann;;;",
       "Smith\\; Jones;Ann;;;", "Smith\\; Jones;Ann;;;"},
      {FIELD_ID_BDAY, {5, 0, "19900102"}, "1990/01/02", "1990/01/02", "1990/01/02", kNone},
      {FIELD_ID_BDAY, {5, 0, "1990-01-02"}, "1990-01-02", "1990-01-02", "1990-01-02", kNone},
      // An empty birthday is shown and written, but not stored.
      {FIELD_ID_BDAY, {5, 0, ""}, "", "", kNone, kNone},
      {FIELD_ID_TEL_CELL, {2, 0x2, "+49 30 123"}, "+49 30 123", "+49 30 123", "+49 30 123", "+49 30 123"},
      // An empty number is shown and stored, but gives no vCard line.
      {FIELD_ID_TEL_CELL, {2, 0x2, ""}, "", kNone, "", ""},
      {FIELD_ID_TEL_MMS, {2, 0x4000000, "1"}, "1", "1", "1", kNone},
      {FIELD_ID_EMAIL_CELL, {3, 0x2, "e@x"}, "e@x", "e@x", "e@x", "e@x"},
      {FIELD_ID_EMAIL_INTERNET, {3, 0x8000000, "a@b"}, "a@b", "a@b", "a@b", kNone},
      {FIELD_ID_IM_JABBER, {11, 0x100000, "j@x"}, "j@x", "j@x", "j@x", kNone},
      {FIELD_ID_NOTE, {8, 0, "M\xC3\xBCller \xF0\x9F\x98\x80"}, "M\xC3\xBCller \xF0\x9F\x98\x80",
       "M\xC3\xBCller \xF0\x9F\x98\x80", "M\xC3\xBCller \xF0\x9F\x98\x80", kNone},
      {FIELD_ID_NICKNAME, {15, 0, "Bob"}, "Bob", "Bob", "Bob", kNone},
      // The suite's order inside, the vCard standard's on a vCard line.
      {FIELD_ID_ADR_HOME, {6, 0x1, "C;P;Ci;S;PB;PC;L"}, "C;P;Ci;S;PB;PC;L", "PB;L;S;Ci;P;PC;C", "C;P;Ci;S;PB;PC;L",
       kNone},
      {FIELD_ID_ADR, {6, 0, "Main St"}, ";;;Main St;;;", ";;Main St;;;;", ";;;Main St;;;", kNone},
      // A ";" inside an address part stays inside it everywhere.
      {FIELD_ID_ADR_WORK, {6, 0x4, ";;;Flat 2\\; 1 Main St;;;"}, ";;;Flat 2\\; 1 Main St;;;",
       ";;Flat 2\\; 1 Main St;;;;", ";;;Flat 2\\; 1 Main St;;;", kNone},
      // The organisation's escaped ";" is read back and escaped again.
      {FIELD_ID_ORG, {7, 0, "A\\\\;B;Unit"}, "A\\\\;B;Unit", "A\\\\;B;Unit", "A\\\\;B;Unit", kNone},
      // Ids without a text.
      {FIELD_ID_TITLE, {9, 0, "Boss"}, kNone, kNone, kNone, kNone},
      {FIELD_ID_UNKNOWN, {3, 0x3, "a@b"}, kNone, kNone, kNone, kNone},
      {FIELD_ID_GIVENNAME, {2, 0, "x"}, kNone, kNone, kNone, kNone},
      // An id that does not fit the node: a plain node given the id of a
      // composite field, and a composite node given a plain id (its value is
      // a child list, never text).
      {FIELD_ID_N, {2, 0, "123"}, kNone, kNone, kNone, kNone},
      {FIELD_ID_ADR, {2, 0, "123"}, kNone, kNone, kNone, kNone},
      {FIELD_ID_TEL, {1, 0, "Doe;John;"}, kNone, kNone, kNone, kNone},
      {FIELD_ID_EMAIL_CELL, {7, 0, "O;U"}, kNone, kNone, kNone, kNone},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field.text + " id " + std::to_string(r.id));
    Contact contact(MEC_LOCATION_SIM, {r.field});
    ASSERT_NE(contact.entry.pFieldList, nullptr);
    ExpectRow(r, *contact.entry.pFieldList);
  }
}

// Nodes the node builder never makes but callers may build by hand.
TEST(FieldText, HandBuiltNodes) {
  char number[] = "555";
  TC_PBK_VALUE numberValue{number, 3, 8, 0};
  TC_PBK_FIELD video{"TEL;VIDEO;CELL", &numberValue, 0, nullptr};
  // The two-type video numbers are written and stored, but not shown.
  ExpectRow({FIELD_ID_TEL_VIDEO_CELL, {}, kNone, "555", "555", kNone}, video);

  // Children: only those with text count, a later child of one id replaces an
  // earlier one, and other children are passed over.
  char doe[] = "Doe", roe[] = "Roe", john[] = "John", mid[] = "Q";
  TC_PBK_VALUE doeV{doe, 3, 8, 0}, roeV{roe, 3, 8, 0}, johnV{john, 4, 8, 0}, midV{mid, 1, 8, 0}, noText{nullptr, 0, 8, 0};
  TC_PBK_FIELD given2{"GIVENNAME", &noText, 0, nullptr};
  TC_PBK_FIELD middle{"MIDDLENAME", &midV, 0, &given2};
  TC_PBK_FIELD given{"GIVENNAME", &johnV, 0, &middle};
  TC_PBK_FIELD family2{"FAMILYNAME", &roeV, 0, &given};
  TC_PBK_FIELD family{"FAMILYNAME", &doeV, 0, &family2};
  TC_PBK_VALUE children{&family, 16, 8, 0};
  TC_PBK_FIELD name{"N", &children, 1, nullptr};
  ExpectRow({FIELD_ID_N, {}, "Roe;John;;;", "Roe;John;;;", "Roe;John;;;", "Roe;John;;;"}, name);

  // A new contact's stored name parts are cut for the phone's name field, at
  // a character boundary.
  std::string longFamily = std::string(179, 'f') + "\xC3\xA4";
  Contact cut(MEC_LOCATION_PC, {{1, 0, longFamily + ";" + std::string(200, 'g') + ";"}});
  EXPECT_EQ(Of(FIELD_ID_N, *cut.entry.pFieldList, FieldTextUse::kStore, MEC_LOCATION_PC, kStoredNamePartLimit),
            std::string(179, 'f') + ";" + std::string(180, 'g') + ";;;");
  EXPECT_EQ(Of(FIELD_ID_N, *cut.entry.pFieldList, FieldTextUse::kStore), longFamily + ";" + std::string(200, 'g') + ";;;");
}

TEST(FieldText, OrganisationEscapesGoBothWays) {
  for (std::string part : {"", "a;b", ";;", "no separator", "\\;"}) {
    std::string escaped;
    AppendEscapedOrgPart(escaped, part);
    // Every ";" of the part, and only those, is escaped.
    size_t escapes = 0;
    for (size_t p = escaped.find(kOrgEscapedSemicolon); p != std::string::npos; p = escaped.find(kOrgEscapedSemicolon, p + 1))
      ++escapes;
    EXPECT_EQ(escapes, static_cast<size_t>(std::count(part.begin(), part.end(), ';'))) << part;
    EXPECT_EQ(UnescapeOrgPart(escaped), part);
  }
}

TEST(FieldText, DisplayOfNodesWithoutValue) {
  char text[] = "123";
  TC_PBK_VALUE value{text, 3, 8, 0};
  TC_PBK_FIELD video{"TEL;VIDEO;CELL", &value, 0, nullptr};
  EXPECT_EQ(FieldText(FIELD_ID_TEL_VIDEO_CELL, &video).text, u"#");
  EXPECT_EQ(FieldText(FIELD_ID_TEL_VIDEO_CELL, &video).result, 0);
  TC_PBK_VALUE empty{nullptr, 0, 8, 0};
  TC_PBK_FIELD noData{"TEL", &empty, 0, nullptr};
  TC_PBK_FIELD noValue{"TEL", nullptr, 0, nullptr};
  EXPECT_EQ(FieldText(FIELD_ID_TEL, &noData).result, 1);
  EXPECT_EQ(FieldText(FIELD_ID_TEL, &noValue).result, 1);
  EXPECT_EQ(FieldText(FIELD_ID_TEL, nullptr).result, 1);
  EXPECT_EQ(decode_link_note(FIELD_ID_TEL, &video, nullptr, 10), 1);
  char16_t one = kUntouched;
  EXPECT_EQ(decode_link_note(FIELD_ID_TEL, &video, &one, 0), 1);
  EXPECT_EQ(one, kUntouched);
}

// The longest texts exceed what the windows pass (654, 512 or 325
// characters): they are cut at the capacity, never past it.
TEST(FieldText, DisplayIsCutAtTheCapacity) {
  Contact longName(MEC_LOCATION_PC, {{1, 0, std::string(1500, 'f') + ";" + std::string(1500, 'g') + ";"}});
  for (int32_t capacity : {654, 512, 325, 1}) {
    TextResult r = FieldText(FIELD_ID_N, longName.entry.pFieldList, capacity);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.text, std::u16string(static_cast<size_t>(capacity - 1), u'f'));
  }
  Contact org(MEC_LOCATION_PC, {{7, 0, std::string(600, ';') + "x"}});  // every ";" triples
  EXPECT_EQ(FieldText(FIELD_ID_ORG, org.entry.pFieldList, 325).text.size(), 324u);
  // Never inside a character: a surrogate pair stays whole or goes.
  Contact emoji(MEC_LOCATION_PC, {{8, 0, "ab\xF0\x9F\x98\x80"}});
  EXPECT_EQ(FieldText(FIELD_ID_NOTE, emoji.entry.pFieldList, 4).text, u"ab");
  EXPECT_EQ(FieldText(FIELD_ID_NOTE, emoji.entry.pFieldList, 5).text, u"ab\U0001F600");
}

}  // namespace
