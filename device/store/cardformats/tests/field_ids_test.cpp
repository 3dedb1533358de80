/*
 * Checks the lookup from vCard-style field names to numeric ids, first by direct call over a
 * hand-written table and then through the exports of the shared library. The table mixes names
 * that have an id with near misses that must give 0, so letter case, blanks and extra or missing
 * characters count in a match. The library test loads CardFormats.so at run time and compares the
 * addresses found by ordinal, then by name, with those the test itself is linked to, which only
 * works if both mean one loaded copy.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "tools/testsupport/TestSupport.h"
#include "device/types/CardFormats.h"
#include "platform/core/module.h"

namespace {

struct IdRow {
  const char* name;
  // 0 means the lookup must not know the name; such rows are left out of the count of ids.
  uint32_t id;
};

// Every row of the table, written out independently of the library's copy.
const IdRow kIdRows[] = {
    {"N", 0xFF01},           {"FAMILYNAME", 0xFF02},     {"GIVENNAME", 0xFF03},
    {"BDAY", 0xFF04},        {"TEL", 0xFF05},            {"TEL;CELL", 0xFF06},
    {"TEL;WORK", 0xFF07},    {"TEL;HOME", 0xFF08},       {"TEL;VOICE", 0xFF09},
    {"TEL;VIDEO", 0xFF10},   {"TEL;FAX", 0xFF11},        {"TEL;PREF", 0xFF12},
    {"TEL;PAGER", 0xFF13},   {"TEL;CELL;WORK", 0xFF14},  {"TEL;CELL;HOME", 0xFF15},
    {"TEL;FAX;WORK", 0xFF16}, {"TEL;FAX;HOME", 0xFF17},  {"TEL;VIDEO;WORK", 0xFF18},
    {"TEL;VIDEO;HOME", 0xFF19}, {"TEL;VIDEO;CELL", 0xFF20}, {"ADR", 0xFF21},
    {"ADR;HOME", 0xFF22},    {"ADR;WORK", 0xFF23},       {"COUNTRY", 0xFF24},
    {"PROVINCE", 0xFF25},    {"CITY", 0xFF26},           {"STREET", 0xFF27},
    {"POSTBOX", 0xFF28},     {"POSTCODE", 0xFF29},       {"LABEL", 0xFF30},
    {"EMAIL;CELL", 0xFF31},  {"EMAIL;HOME", 0xFF32},     {"EMAIL;WORK", 0xFF33},
    {"EMAIL;INTERNET", 0xFF34}, {"TITLE", 0xFF35},       {"ORG", 0xFF36},
    {"ORG;NAME", 0xFF37},    {"ORG;UNIT", 0xFF38},       {"URL", 0xFF39},
    {"URL;HOME", 0xFF40},    {"URL;WORK", 0xFF41},       {"IM;YAHOO", 0xFF42},
    {"IM;QQ", 0xFF43},       {"IM;MSN", 0xFF44},         {"IM;AIM", 0xFF45},
    {"IM;SKYPE", 0xFF46},    {"IM;GOOGLETALK", 0xFF47},  {"IM;ICQ", 0xFF48},
    {"IM;JABBER", 0xFF49},   {"PHOTO", 0xFF50},          {"X-GROUP", 0xFF51},
    {"NOTE", 0xFF52},        {"TEL;CAR", 0xFF53},        {"TEL;OTHER", 0xFF54},
    {"TEL;ASSISTANT", 0xFF55}, {"TEL;MAIN;WORK", 0xFF56}, {"TEL;ISDN", 0xFF57},
    {"TEL;MAIN", 0xFF58},    {"TEL;RADIO", 0xFF59},      {"TEL;TELEX", 0xFF60},
    {"TEL;TTYTDD", 0xFF61},  {"TEL;PAGER;WORK", 0xFF62}, {"TEL;MMS", 0xFF63},
    {"MIDDLENAME", 0xFF64},  {"NICKNAME", 0xFF65},
    // Names nodes may carry that have no id, and spellings that are not names.
    {"EMAIL", 0},            {"IM", 0},                  {"TEL;WORK;HOME", 0},
    {"", 0},                 {"tel;cell", 0},            {"Tel;Cell", 0},
    {" TEL;CELL", 0},        {"TEL;CELL ", 0},           {"TEL;CEL", 0},
    {"TEL;CELLX", 0},        {"TEL;CELL;", 0},           {"TEL;VIDEO;CELL;WORK", 0},
};

TEST(FieldIds, WholeTableByName) {
  int withId = 0;
  for (const IdRow& row : kIdRows) {
    EXPECT_EQ(map_field_name_to_id(row.name), row.id) << '"' << row.name << '"';
    if (row.id) ++withId;
  }
  // The ids run from 0xFF01 to 0xFF65 with decimal digits in the low byte, which makes 65 rows. A
  // row added or dropped has to change this number too.
  EXPECT_EQ(withId, 65);
  EXPECT_EQ(map_field_name_to_id(nullptr), 0u);
  // The low byte counts in decimal digits.
  EXPECT_EQ(map_field_name_to_id("TEL;VOICE") + 7, map_field_name_to_id("TEL;VIDEO"));
}

TEST(FieldIds, NameInsideALongerBufferIsMatchedUpToItsTerminator) {
  std::string s = "LABEL";
  // Appending "LABEL\0XYZ" as a literal would stop at the zero, so the terminator is pushed as a
  // character of its own. The lookup must then end after five of the nine characters.
  s.push_back('\0');
  s += "XYZ";
  EXPECT_EQ(map_field_name_to_id(s.c_str()), 0xFF30u);
}

TEST(CardFormatsLibrary, ImportersBindByOrdinal) {
  HMODULE h = LoadLibraryA((velmar::test::BuildBinDir().string() + "/CardFormats.so").c_str());
  ASSERT_NE(h, nullptr) << LastLoadError();
  struct {
    // The numbers jump from 3 to 6. Importers depend on these numbers, so an export must keep its
    // ordinal.
    unsigned ordinal;
    void* function;
  } expected[] = {
      {1, reinterpret_cast<void*>(&DecodeContactFromVcardFile)},
      {2, reinterpret_cast<void*>(&EncodeContactToVcardFile)},
      {3, reinterpret_cast<void*>(&BuildVcardFileName)},
      {6, reinterpret_cast<void*>(&stringToLPCWSTR)},
      {7, reinterpret_cast<void*>(&WriteVcardToAnother)},
      {8, reinterpret_cast<void*>(&emit_vcard_content)},
      {9, reinterpret_cast<void*>(&map_field_name_to_id)},
      {10, reinterpret_cast<void*>(&decode_link_note)},
      {11, reinterpret_cast<void*>(&free_field_list)},
  };
  // MAKEINTRESOURCEA passes the number in the place of the name pointer, which makes
  // GetProcAddress search by ordinal.
  for (const auto& e : expected)
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(e.ordinal)), e.function) << e.ordinal;
  // Calling through the pointer shows that ordinal 9 works with this signature, beyond having the
  // right address.
  auto map = reinterpret_cast<PFN_map_field_name_to_id>(GetProcAddress(h, MAKEINTRESOURCEA(9)));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map("NICKNAME"), 0xFF65u);
  // Every export is found by its plain name too, the string-object ones included.
  const char* names[] = {"DecodeContactFromVcardFile", "EncodeContactToVcardFile", "BuildVcardFileName",
                         "stringToLPCWSTR", "WriteVcardToAnother", "emit_vcard_content", "map_field_name_to_id",
                         "decode_link_note", "free_field_list"};
  // names[i] is paired with expected[i] by position only, so both lists must keep the same order
  // and length.
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(GetProcAddress(h, names[i]), expected[i].function) << names[i];
  FreeLibrary(h);
}

}  // namespace
