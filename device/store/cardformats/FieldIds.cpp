// The field-id table and its lookups.
#include <array>
#include <cstring>

#include "device/store/cardformats/FieldNames.h"
#include "platform/core/module.h"

namespace velmar::cards {

// Holds the constant tables that tie field ids, node names, property names and parameter names
// together, with the lookups over them. An id is resolved by turning its digits straight into a
// table position, and a node name through a hash index built over the same table on first use.
// Property and parameter names are few and are scanned in order. The lookups match exactly and
// report a miss as 0, null or kNone. Nothing is written after the index is built, and the names
// handed out are static strings that nodes point to without owning.
const char kNameEmail[] = "EMAIL";
const char kNameIm[] = "IM";
// The id table has no such row, so map_field_name_to_id gives 0 for this name, as it does for the
// two above.
const char kNameTelWorkHome[] = "TEL;WORK;HOME";

// A row's position is part of its meaning: FieldIdRowOf computes the index from the id, so a row
// inserted in the middle would make the lookups of the ids after it fail. New rows go at the end
// with the next decimal-digit id. The category steers FieldText: kNone yields no text, kFileText
// yields none for display, and kName and kSimText are also kept at locations other than phone and
// PC. The slots after the last row are zero-filled, so their name is null.
const FieldIdRow kFieldIdTable[kFieldIdSlots] = {
    {FIELD_ID_N, "N", FieldCategory::kName},
    {FIELD_ID_FAMILYNAME, "FAMILYNAME", FieldCategory::kNone},
    {FIELD_ID_GIVENNAME, "GIVENNAME", FieldCategory::kNone},
    {FIELD_ID_BDAY, "BDAY", FieldCategory::kBirthday},
    {FIELD_ID_TEL, "TEL", FieldCategory::kSimText},
    {FIELD_ID_TEL_CELL, "TEL;CELL", FieldCategory::kSimText},
    {FIELD_ID_TEL_WORK, "TEL;WORK", FieldCategory::kSimText},
    {FIELD_ID_TEL_HOME, "TEL;HOME", FieldCategory::kSimText},
    {FIELD_ID_TEL_VOICE, "TEL;VOICE", FieldCategory::kText},
    {FIELD_ID_TEL_VIDEO, "TEL;VIDEO", FieldCategory::kText},
    {FIELD_ID_TEL_FAX, "TEL;FAX", FieldCategory::kText},
    {FIELD_ID_TEL_PREF, "TEL;PREF", FieldCategory::kText},
    {FIELD_ID_TEL_PAGER, "TEL;PAGER", FieldCategory::kText},
    {FIELD_ID_TEL_CELL_WORK, "TEL;CELL;WORK", FieldCategory::kText},
    {FIELD_ID_TEL_CELL_HOME, "TEL;CELL;HOME", FieldCategory::kText},
    {FIELD_ID_TEL_FAX_WORK, "TEL;FAX;WORK", FieldCategory::kSimText},
    {FIELD_ID_TEL_FAX_HOME, "TEL;FAX;HOME", FieldCategory::kText},
    {FIELD_ID_TEL_VIDEO_WORK, "TEL;VIDEO;WORK", FieldCategory::kFileText},
    {FIELD_ID_TEL_VIDEO_HOME, "TEL;VIDEO;HOME", FieldCategory::kFileText},
    {FIELD_ID_TEL_VIDEO_CELL, "TEL;VIDEO;CELL", FieldCategory::kFileText},
    {FIELD_ID_ADR, "ADR", FieldCategory::kAddress},
    {FIELD_ID_ADR_HOME, "ADR;HOME", FieldCategory::kAddress},
    {FIELD_ID_ADR_WORK, "ADR;WORK", FieldCategory::kAddress},
    {FIELD_ID_COUNTRY, "COUNTRY", FieldCategory::kNone},
    {FIELD_ID_PROVINCE, "PROVINCE", FieldCategory::kNone},
    {FIELD_ID_CITY, "CITY", FieldCategory::kNone},
    {FIELD_ID_STREET, "STREET", FieldCategory::kNone},
    {FIELD_ID_POSTBOX, "POSTBOX", FieldCategory::kNone},
    {FIELD_ID_POSTCODE, "POSTCODE", FieldCategory::kNone},
    {FIELD_ID_LABEL, "LABEL", FieldCategory::kNone},
    {FIELD_ID_EMAIL_CELL, "EMAIL;CELL", FieldCategory::kSimText},
    {FIELD_ID_EMAIL_HOME, "EMAIL;HOME", FieldCategory::kText},
    {FIELD_ID_EMAIL_WORK, "EMAIL;WORK", FieldCategory::kText},
    {FIELD_ID_EMAIL_INTERNET, "EMAIL;INTERNET", FieldCategory::kText},
    {FIELD_ID_TITLE, "TITLE", FieldCategory::kNone},
    {FIELD_ID_ORG, "ORG", FieldCategory::kOrganisation},
    {FIELD_ID_ORG_NAME, "ORG;NAME", FieldCategory::kNone},
    {FIELD_ID_ORG_UNIT, "ORG;UNIT", FieldCategory::kNone},
    {FIELD_ID_URL, "URL", FieldCategory::kText},
    {FIELD_ID_URL_HOME, "URL;HOME", FieldCategory::kText},
    {FIELD_ID_URL_WORK, "URL;WORK", FieldCategory::kText},
    {FIELD_ID_IM_YAHOO, "IM;YAHOO", FieldCategory::kText},
    {FIELD_ID_IM_QQ, "IM;QQ", FieldCategory::kText},
    {FIELD_ID_IM_MSN, "IM;MSN", FieldCategory::kText},
    {FIELD_ID_IM_AIM, "IM;AIM", FieldCategory::kText},
    {FIELD_ID_IM_SKYPE, "IM;SKYPE", FieldCategory::kText},
    {FIELD_ID_IM_GOOGLETALK, "IM;GOOGLETALK", FieldCategory::kText},
    {FIELD_ID_IM_ICQ, "IM;ICQ", FieldCategory::kText},
    {FIELD_ID_IM_JABBER, "IM;JABBER", FieldCategory::kText},
    {FIELD_ID_PHOTO, "PHOTO", FieldCategory::kNone},
    {FIELD_ID_X_GROUP, "X-GROUP", FieldCategory::kNone},
    {FIELD_ID_NOTE, "NOTE", FieldCategory::kText},
    {FIELD_ID_TEL_CAR, "TEL;CAR", FieldCategory::kText},
    {FIELD_ID_TEL_OTHER, "TEL;OTHER", FieldCategory::kText},
    {FIELD_ID_TEL_ASSISTANT, "TEL;ASSISTANT", FieldCategory::kText},
    {FIELD_ID_TEL_MAIN_WORK, "TEL;MAIN;WORK", FieldCategory::kText},
    {FIELD_ID_TEL_ISDN, "TEL;ISDN", FieldCategory::kText},
    {FIELD_ID_TEL_MAIN, "TEL;MAIN", FieldCategory::kText},
    {FIELD_ID_TEL_RADIO, "TEL;RADIO", FieldCategory::kText},
    {FIELD_ID_TEL_TELEX, "TEL;TELEX", FieldCategory::kText},
    {FIELD_ID_TEL_TTYTDD, "TEL;TTYTDD", FieldCategory::kText},
    {FIELD_ID_TEL_PAGER_WORK, "TEL;PAGER;WORK", FieldCategory::kText},
    {FIELD_ID_TEL_MMS, "TEL;MMS", FieldCategory::kText},
    {FIELD_ID_MIDDLENAME, "MIDDLENAME", FieldCategory::kNone},
    {FIELD_ID_NICKNAME, "NICKNAME", FieldCategory::kText},
};

namespace {

// Every node name is looked up once per write and display, so the linear
// table gets a hash index (first slot wins, as a scan in table order would).
constexpr uint32_t Fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  // The unsigned char keeps bytes above 0x7F from being sign-extended, so the hash is the same
  // whether plain char is signed or not. The multiplication wraps modulo 2^32 by design.
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Open addressing with linear probing: a bucket holds a table index or -1 for empty, and a
// collision moves on to the next bucket.
struct NameIndex {
  static constexpr size_t kBuckets = 256;  // power of two, well above the 65 rows
  std::array<int16_t, kBuckets> slot{};

  NameIndex() {
    // The member initialiser leaves zeros, which would read as row 0 in each bucket.
    slot.fill(-1);
    for (int i = 0; i < kFieldIdSlots; ++i) {
      const char* name = kFieldIdTable[i].name;
      if (!name) continue;
      size_t b = Fnv1a(name) & (kBuckets - 1);
      bool duplicate = false;
      // Ends at a free bucket or at an equal name; the mask wraps bucket 255 round to 0.
      while (slot[b] >= 0) {
        if (std::strcmp(kFieldIdTable[slot[b]].name, name) == 0) duplicate = true;
        b = (b + 1) & (kBuckets - 1);
        if (duplicate) break;
      }
      if (!duplicate) slot[b] = static_cast<int16_t>(i);
    }
  }

  uint32_t Find(std::string_view name) const {
    // The first empty bucket proves a miss, because insertion would have used it. Even a full
    // table of 128 rows leaves half the buckets empty, so the loop ends.
    for (size_t b = Fnv1a(name) & (kBuckets - 1); slot[b] >= 0; b = (b + 1) & (kBuckets - 1)) {
      const FieldIdRow& row = kFieldIdTable[slot[b]];
      if (name == row.name) return row.id;
    }
    return 0;
  }
};

const NameIndex& Index() {
  // Built on the first call; the language makes this initialisation safe when several threads
  // arrive together.
  static const NameIndex index;
  return index;
}

struct NamedValue {
  std::string_view name;
  uint32_t value;
};

// PHOTO, X-GROUP and the two X-QEV names are recognised here, yet emit_vcard_content makes no node
// for their kinds.
constexpr NamedValue kKindNames[] = {
    {"N", PBK_KIND_N},         {"TEL", PBK_KIND_TEL},
    {"EMAIL", PBK_KIND_EMAIL}, {"URL", PBK_KIND_URL},
    {"BDAY", PBK_KIND_BDAY},   {"ADR", PBK_KIND_ADR},
    {"ORG", PBK_KIND_ORG},     {"NOTE", PBK_KIND_NOTE},
    {"TITLE", PBK_KIND_TITLE}, {"PHOTO", PBK_KIND_PHOTO},
    {"IM", PBK_KIND_IM},       {"X-QEV-MOBILE-INDEX", PBK_KIND_MOBILE_INDEX},
    {"X-QEV-MOBILE-LOCATION", PBK_KIND_MOBILE_LOCATION},
    {"X-GROUP", PBK_KIND_GROUP}, {"NICKNAME", PBK_KIND_NICKNAME},
};

// Encodings and the charset match only as a whole "KEY=VALUE" text, so a bare "BASE64" is not
// found.
constexpr NamedValue kParameterNames[] = {
    {"HOME", PBK_TYPE_HOME},
    {"CELL", PBK_TYPE_CELL},
    {"WORK", PBK_TYPE_WORK},
    {"FAX", PBK_TYPE_FAX},
    {"VIDEO", PBK_TYPE_VIDEO},
    {"CHARSET=UTF-8", PBK_TYPE_CHARSET_UTF8},
    {"ENCODING=QUOTED-PRINTABLE", PBK_TYPE_QUOTED_PRINTABLE},
    {"ENCODING=BASE64", PBK_TYPE_BASE64},
    {"PREF", PBK_TYPE_PREF},
    {"PAGER", PBK_TYPE_PAGER},
    {"CAR", PBK_TYPE_CAR},
    {"OTHER", PBK_TYPE_OTHER},
    {"ASSISTANT", PBK_TYPE_ASSISTANT},
    {"VOICE", PBK_TYPE_VOICE},
    {"QQ", PBK_TYPE_QQ},
    {"MSN", PBK_TYPE_MSN},
    {"AIM", PBK_TYPE_AIM},
    {"SKYPE", PBK_TYPE_SKYPE},
    {"GOOGLETALK", PBK_TYPE_GOOGLETALK},
    {"ICQ", PBK_TYPE_ICQ},
    {"JABBER", PBK_TYPE_JABBER},
    {"MAIN", PBK_TYPE_MAIN},
    {"ISDN", PBK_TYPE_ISDN},
    {"RADIO", PBK_TYPE_RADIO},
    {"TELEX", PBK_TYPE_TELEX},
    {"TTYTDD", PBK_TYPE_TTYTDD},
    {"MMS", PBK_TYPE_MMS},
    {"INTERNET", PBK_TYPE_INTERNET},
    {"YAHOO", PBK_TYPE_YAHOO},
};

}  // namespace

const FieldIdRow* FieldIdRowOf(uint32_t id) {
  // The rows stand in id order, and an id's low byte is its row number + 1
  // written in decimal digits.
  if ((id & 0xFFFFFF00u) != 0xFF00u) return nullptr;
  // For 0xFF12 tens is 1 and ones is 2, giving row 12 and index 11, the "TEL;PREF" row. 0xFF1A is
  // refused because A is no decimal digit.
  uint32_t tens = (id >> 4) & 0xF, ones = id & 0xF;
  if (tens > 9 || ones > 9) return nullptr;
  uint32_t row = tens * 10 + ones;
  if (row == 0 || row > static_cast<uint32_t>(kFieldIdSlots)) return nullptr;
  const FieldIdRow& r = kFieldIdTable[row - 1];
  // Rejects the empty slots behind the last row, and a row whose own id disagrees with its
  // position.
  return r.name && r.id == id ? &r : nullptr;
}

const char* FieldIdName(uint32_t id) {
  const FieldIdRow* row = FieldIdRowOf(id);
  return row ? row->name : nullptr;
}

FieldCategory FieldCategoryOf(uint32_t fieldId) {
  const FieldIdRow* row = FieldIdRowOf(fieldId);
  return row ? row->category : FieldCategory::kNone;
}

int32_t KindOfPropertyName(std::string_view upperName) {
  for (const NamedValue& k : kKindNames)
    if (k.name == upperName) return static_cast<int32_t>(k.value);
  return 0;
}

uint32_t TypeBitOfParameter(std::string_view upperParameter) {
  for (const NamedValue& p : kParameterNames)
    if (p.name == upperParameter) return p.value;
  return 0;
}

}  // namespace velmar::cards

// The match is exact, including the order of the types: "TEL;CELL;HOME" is found, "TEL;HOME;CELL"
// gives 0.
VELMAR_EXPORT uint32_t map_field_name_to_id(const char* name) {
  if (!name || !*name) return 0;
  return velmar::cards::Index().Find(name);
}
