#include <gtest/gtest.h>

#include <string>

#include "device/store/cardformats/CardFormats.h"
#include "device/store/cardformats/tests/card_test_util.h"

namespace {

using cardtest::Contact;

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

TEST(FieldDisplayText, TextOfEachKindOfField) {
  struct {
    uint32_t id;
    cardtest::FieldSpec field;
    int32_t result;
    std::u16string text;
  } cases[] = {
      {FIELD_ID_N, {1, 0x20, "Doe;John;"}, 0, u"Doe;John;;;"},
      {FIELD_ID_N, {1, 0, "John"}, 0, u";John;;;"},
      {FIELD_ID_N, {1, 0, "Smith\\; Jones;Ann;"}, 0, u"Smith\\; Jones;Ann;;;"},  // ";" inside a part escaped
      {FIELD_ID_N, {1, 0, ";"}, 1, u"#"},  // a composite without children has no value
      {FIELD_ID_BDAY, {5, 0, "19900102"}, 0, u"1990/01/02"},
      {FIELD_ID_BDAY, {5, 0, "1990-01-02"}, 0, u"1990-01-02"},
      {FIELD_ID_BDAY, {5, 0, ""}, 0, u""},
      {FIELD_ID_TEL_CELL, {2, 0x2, "+49 30 123"}, 0, u"+49 30 123"},
      {FIELD_ID_TEL_CELL, {2, 0x2, ""}, 0, u""},  // empty texts are not skipped here
      {FIELD_ID_TEL_MMS, {2, 0x4000000, "1"}, 0, u"1"},
      {FIELD_ID_EMAIL_INTERNET, {3, 0x8000000, "a@b"}, 0, u"a@b"},
      {FIELD_ID_IM_JABBER, {11, 0x100000, "j@x"}, 0, u"j@x"},
      {FIELD_ID_NOTE, {8, 0, "M\xC3\xBCller \xF0\x9F\x98\x80"}, 0, u"M\u00fcller \U0001F600"},
      {FIELD_ID_NICKNAME, {15, 0, "Bob"}, 0, u"Bob"},
      {FIELD_ID_ADR_HOME, {6, 0x1, "C;P;Ci;S;PB;PC;L"}, 0, u"C;P;Ci;S;PB;PC;L"},
      {FIELD_ID_ADR, {6, 0, "Main St"}, 0, u";;;Main St;;;"},
      {FIELD_ID_ORG, {7, 0, "A\\\\;B;Unit"}, 0, u"A\\\\;B;Unit"},
      // Ids without a display text leave the buffer alone.
      {FIELD_ID_TITLE, {9, 0, "Boss"}, 0, u"#"},
      {FIELD_ID_UNKNOWN, {3, 0x3, "a@b"}, 0, u"#"},
      {FIELD_ID_GIVENNAME, {2, 0, "x"}, 0, u"#"},
      // An id that does not fit the node: a plain node given the id of a composite.
      {FIELD_ID_N, {2, 0, "123"}, 0, u"#"},
      {FIELD_ID_ADR, {2, 0, "123"}, 0, u"#"},
      {FIELD_ID_TEL, {1, 0, "Doe;John;"}, 0, u"#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field.text + " id " + std::to_string(c.id));
    Contact contact(MEC_LOCATION_SIM, {c.field});  // display text does not depend on the location
    TextResult r = FieldText(c.id, contact.entry.pFieldList);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST(FieldDisplayText, NodesWithoutValue) {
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
TEST(FieldDisplayText, CutAtTheCapacity) {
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
