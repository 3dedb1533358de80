#pragma once
// A contact as it travels between the SIM, the phone memory, the PC store and
// vCard files: a small fixed entry with a singly linked list of typed field
// nodes. Field nodes are named by vCard 2.1 property names ("TEL;CELL",
// "ORG;NAME", "STREET"); the field ids below are the vocabulary in which the
// PC store, the vCard writer and reader and the contacts window agree on what
// a field means.
//
// The layouts cross library boundaries, so the field order and widths are
// fixed; records with pointers are as large as this build's pointers make them.
#include <cstddef>
#include <cstdint>

#include "device/types/MecTypes.h"

struct TC_PBK_FIELD;

// The value of one field node.
struct TC_PBK_VALUE {
  // A plain node: the zero-terminated 8-bit text, in a block of exactly
  // nLength + 1 bytes. A composite node: its first child TC_PBK_FIELD (null
  // when the text yielded no parts).
  void* pData;
  // A plain node: the text's length in bytes without the terminator. A
  // composite node: always 16.
  int32_t nLength;
  // 5 when the text was marked as UTF-8 (type bit 0x20), otherwise 8.
  int32_t nTextKind;
  int32_t nReserved;  // always 0
};

// One field node of a contact's field list.
struct TC_PBK_FIELD {
  // Property name: always a constant text inside CardFormats, never owned.
  const char* pszName;
  TC_PBK_VALUE* pValue;
  // 1 when pValue->pData holds a child field list instead of text.
  uint8_t bComposite;
  TC_PBK_FIELD* pNext;
};

// One contact, allocated and zeroed by whoever asks for it.
struct TC_PBK_ENTRY {
  _MEC_LOCATION eLocation;
  TC_PBK_FIELD* pFieldList;  // null when the contact has no fields
  uint32_t uContactId;       // id within its location
  int32_t nModeId;           // carried unchanged, never read by CardFormats
};

static_assert(offsetof(TC_PBK_ENTRY, eLocation) == 0);
static_assert(offsetof(TC_PBK_ENTRY, pFieldList) == sizeof(void*));
static_assert(offsetof(TC_PBK_ENTRY, uContactId) == 2 * sizeof(void*));
static_assert(offsetof(TC_PBK_FIELD, bComposite) == 2 * sizeof(void*));
static_assert(offsetof(TC_PBK_FIELD, pNext) == 3 * sizeof(void*));
static_assert(offsetof(TC_PBK_VALUE, nLength) == sizeof(void*));
static_assert(sizeof(void*) != 4 || (sizeof(TC_PBK_ENTRY) == 16 && sizeof(TC_PBK_FIELD) == 16 &&
                                     sizeof(TC_PBK_VALUE) == 16));

// Field kinds: the first argument of emit_vcard_content and the kind column
// of the PC store's vcard_contacts_info rows.
enum TC_PBK_KIND : int32_t {
  PBK_KIND_NONE = 0,
  PBK_KIND_N = 1,
  PBK_KIND_TEL = 2,
  PBK_KIND_EMAIL = 3,
  PBK_KIND_URL = 4,
  PBK_KIND_BDAY = 5,
  PBK_KIND_ADR = 6,
  PBK_KIND_ORG = 7,
  PBK_KIND_NOTE = 8,
  PBK_KIND_TITLE = 9,
  PBK_KIND_PHOTO = 10,
  PBK_KIND_IM = 11,
  PBK_KIND_MOBILE_INDEX = 12,     // "X-QEV-MOBILE-INDEX"
  PBK_KIND_MOBILE_LOCATION = 13,  // "X-QEV-MOBILE-LOCATION"
  PBK_KIND_GROUP = 14,            // "X-GROUP"
  PBK_KIND_NICKNAME = 15,
};

// Type bits: one per vCard parameter text; the second argument of
// emit_vcard_content and the type column of vcard_contacts_info.
enum TC_PBK_TYPE : uint32_t {
  PBK_TYPE_HOME = 0x1,
  PBK_TYPE_CELL = 0x2,
  PBK_TYPE_WORK = 0x4,
  PBK_TYPE_FAX = 0x8,
  PBK_TYPE_VIDEO = 0x10,
  PBK_TYPE_CHARSET_UTF8 = 0x20,      // "CHARSET=UTF-8": marks the text, selects no name
  PBK_TYPE_QUOTED_PRINTABLE = 0x40,  // "ENCODING=QUOTED-PRINTABLE": consumed by the reader
  PBK_TYPE_BASE64 = 0x80,            // "ENCODING=BASE64"
  PBK_TYPE_PREF = 0x100,
  PBK_TYPE_PAGER = 0x200,
  PBK_TYPE_CAR = 0x400,
  PBK_TYPE_OTHER = 0x800,
  PBK_TYPE_ASSISTANT = 0x1000,
  PBK_TYPE_VOICE = 0x2000,
  PBK_TYPE_QQ = 0x4000,
  PBK_TYPE_MSN = 0x8000,
  PBK_TYPE_AIM = 0x10000,
  PBK_TYPE_SKYPE = 0x20000,
  PBK_TYPE_GOOGLETALK = 0x40000,
  PBK_TYPE_ICQ = 0x80000,
  PBK_TYPE_JABBER = 0x100000,
  PBK_TYPE_MAIN = 0x200000,
  PBK_TYPE_ISDN = 0x400000,
  PBK_TYPE_RADIO = 0x800000,
  PBK_TYPE_TELEX = 0x1000000,
  PBK_TYPE_TTYTDD = 0x2000000,
  PBK_TYPE_MMS = 0x4000000,
  PBK_TYPE_INTERNET = 0x8000000,
  PBK_TYPE_YAHOO = 0x10000000,
};

// Field ids. Their low byte counts in decimal digits: 0xFF09 is followed by
// 0xFF10. A name without an id ("EMAIL", "IM", "TEL;WORK;HOME") maps to 0.
enum : uint32_t {
  FIELD_ID_UNKNOWN = 0,
  FIELD_ID_N = 0xFF01,
  FIELD_ID_FAMILYNAME = 0xFF02,
  FIELD_ID_GIVENNAME = 0xFF03,
  FIELD_ID_BDAY = 0xFF04,
  FIELD_ID_TEL = 0xFF05,
  FIELD_ID_TEL_CELL = 0xFF06,
  FIELD_ID_TEL_WORK = 0xFF07,
  FIELD_ID_TEL_HOME = 0xFF08,
  FIELD_ID_TEL_VOICE = 0xFF09,
  FIELD_ID_TEL_VIDEO = 0xFF10,
  FIELD_ID_TEL_FAX = 0xFF11,
  FIELD_ID_TEL_PREF = 0xFF12,
  FIELD_ID_TEL_PAGER = 0xFF13,
  FIELD_ID_TEL_CELL_WORK = 0xFF14,
  FIELD_ID_TEL_CELL_HOME = 0xFF15,
  FIELD_ID_TEL_FAX_WORK = 0xFF16,
  FIELD_ID_TEL_FAX_HOME = 0xFF17,
  FIELD_ID_TEL_VIDEO_WORK = 0xFF18,
  FIELD_ID_TEL_VIDEO_HOME = 0xFF19,
  FIELD_ID_TEL_VIDEO_CELL = 0xFF20,
  FIELD_ID_ADR = 0xFF21,
  FIELD_ID_ADR_HOME = 0xFF22,
  FIELD_ID_ADR_WORK = 0xFF23,
  FIELD_ID_COUNTRY = 0xFF24,
  FIELD_ID_PROVINCE = 0xFF25,
  FIELD_ID_CITY = 0xFF26,
  FIELD_ID_STREET = 0xFF27,
  FIELD_ID_POSTBOX = 0xFF28,
  FIELD_ID_POSTCODE = 0xFF29,
  FIELD_ID_LABEL = 0xFF30,
  FIELD_ID_EMAIL_CELL = 0xFF31,
  FIELD_ID_EMAIL_HOME = 0xFF32,
  FIELD_ID_EMAIL_WORK = 0xFF33,
  FIELD_ID_EMAIL_INTERNET = 0xFF34,
  FIELD_ID_TITLE = 0xFF35,
  FIELD_ID_ORG = 0xFF36,
  FIELD_ID_ORG_NAME = 0xFF37,
  FIELD_ID_ORG_UNIT = 0xFF38,
  FIELD_ID_URL = 0xFF39,
  FIELD_ID_URL_HOME = 0xFF40,
  FIELD_ID_URL_WORK = 0xFF41,
  FIELD_ID_IM_YAHOO = 0xFF42,
  FIELD_ID_IM_QQ = 0xFF43,
  FIELD_ID_IM_MSN = 0xFF44,
  FIELD_ID_IM_AIM = 0xFF45,
  FIELD_ID_IM_SKYPE = 0xFF46,
  FIELD_ID_IM_GOOGLETALK = 0xFF47,
  FIELD_ID_IM_ICQ = 0xFF48,
  FIELD_ID_IM_JABBER = 0xFF49,
  FIELD_ID_PHOTO = 0xFF50,
  FIELD_ID_X_GROUP = 0xFF51,
  FIELD_ID_NOTE = 0xFF52,
  FIELD_ID_TEL_CAR = 0xFF53,
  FIELD_ID_TEL_OTHER = 0xFF54,
  FIELD_ID_TEL_ASSISTANT = 0xFF55,
  FIELD_ID_TEL_MAIN_WORK = 0xFF56,
  FIELD_ID_TEL_ISDN = 0xFF57,
  FIELD_ID_TEL_MAIN = 0xFF58,
  FIELD_ID_TEL_RADIO = 0xFF59,
  FIELD_ID_TEL_TELEX = 0xFF60,
  FIELD_ID_TEL_TTYTDD = 0xFF61,
  FIELD_ID_TEL_PAGER_WORK = 0xFF62,
  FIELD_ID_TEL_MMS = 0xFF63,
  FIELD_ID_MIDDLENAME = 0xFF64,
  FIELD_ID_NICKNAME = 0xFF65,
};

// A name of these characters alone (beside the ";" between the parts of a
// stored name) is blank: it names nobody. The contact editor refuses it as
// it refuses an empty one, and the number lookup passes over it.
inline constexpr char16_t kBlankNameCharacters[] = u" \t\r\n\u00A0\u3000";

// The field id of the table row whose name equals `name` byte for byte
// (case-sensitive, no trimming); 0 when no row does, for "" and for null.
extern "C" uint32_t map_field_name_to_id(const char* name);

// Builds one field node from a kind, type bits and a text. Returns 1 and
// stores the new node (pNext null) through `out`; returns 0 and touches
// nothing when the kind is not one it builds (0, 10, 12, 13, 14 or outside
// 1..15), when an argument is null, or when memory ran out (nothing of a
// half-built node is left behind). The node and everything under it belong to
// the caller, to be released with free_field_list.
extern "C" int32_t emit_vcard_content(int32_t kind, uint32_t typeBits, const char* text, TC_PBK_FIELD** out);

// Releases a whole field list built by CardFormats: every node along pNext,
// the children of composite nodes, value records and texts (never the
// constant names). Null does nothing.
extern "C" void free_field_list(TC_PBK_FIELD* list);

// A contact entry that owns its field list: the list is released with
// free_field_list when the holder goes, so an early return (or a failed test
// assertion) leaves nothing behind. Append adds a node built by
// emit_vcard_content at the end of the list.
class PbkEntryHolder {
 public:
  explicit PbkEntryHolder(_MEC_LOCATION location = MEC_LOCATION_PC) { entry.eLocation = location; }
  ~PbkEntryHolder() { free_field_list(entry.pFieldList); }
  PbkEntryHolder(const PbkEntryHolder&) = delete;
  PbkEntryHolder& operator=(const PbkEntryHolder&) = delete;

  // False (and nothing added) when emit_vcard_content builds no node.
  bool Append(int32_t kind, uint32_t typeBits, const char* text) {
    TC_PBK_FIELD* node = nullptr;
    if (emit_vcard_content(kind, typeBits, text, &node) != 1 || !node) return false;
    TC_PBK_FIELD** tail = &entry.pFieldList;
    while (*tail) tail = &(*tail)->pNext;
    *tail = node;
    return true;
  }
  // Releases the list (the entry keeps its location and ids).
  void Clear() {
    free_field_list(entry.pFieldList);
    entry.pFieldList = nullptr;
  }

  TC_PBK_ENTRY entry{};
};
