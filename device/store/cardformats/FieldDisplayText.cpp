// The value text of one field: what the vCard writer puts after the colon,
// and what the windows show for the field.
#include <iterator>

#include "device/store/cardformats/CardFormats.h"
#include "device/store/cardformats/VcardText.h"
#include "platform/core/module.h"
#include "platform/core/utf.h"

namespace velmar::cards {
namespace {

constexpr size_t kNamePartLimit = 1024;
constexpr size_t kAddressPartLimit = 512;

const char* PlainText(const TC_PBK_FIELD& node) {
  if (node.bComposite || !node.pValue) return nullptr;
  return static_cast<const char*>(node.pValue->pData);
}

const TC_PBK_FIELD* Children(const TC_PBK_FIELD& node) {
  if (!node.bComposite || !node.pValue) return nullptr;
  return static_cast<const TC_PBK_FIELD*>(node.pValue->pData);
}

// The texts of the children named by `ids`, in that order: the first child
// of each id; "" when there is none.
template <size_t N>
void ChildTexts(const TC_PBK_FIELD& node, const uint32_t (&ids)[N], std::string_view (&parts)[N]) {
  bool seen[N] = {};
  for (const TC_PBK_FIELD* c = Children(node); c; c = c->pNext) {
    uint32_t id = map_field_name_to_id(c->pszName);
    for (size_t i = 0; i < N; ++i) {
      if (ids[i] != id || seen[i]) continue;
      seen[i] = true;
      const char* text = PlainText(*c);
      parts[i] = text ? std::string_view(text) : std::string_view();
      break;
    }
  }
}

// Cut on a character boundary, so that a cut part is still valid UTF-8.
void AppendCut(std::string& out, std::string_view part, size_t limit) {
  out.append(part.substr(0, Utf8CutPoint(part, limit)));
}

// A ";" inside a name part is written "\;", as vCard writers do and the node
// builder reads: unescaped it would split the name. Cut before escaping.
void AppendNamePart(std::string& out, std::string_view part) {
  part = part.substr(0, Utf8CutPoint(part, kNamePartLimit));
  for (char c : part) {
    if (c == ';') out.push_back('\\');
    out.push_back(c);
  }
}

bool NameText(const TC_PBK_FIELD& node, std::string& out) {
  if (!node.bComposite) return false;
  static constexpr uint32_t kParts[] = {FIELD_ID_FAMILYNAME, FIELD_ID_GIVENNAME};
  std::string_view parts[2];
  ChildTexts(node, kParts, parts);
  AppendNamePart(out, parts[0]);
  out.push_back(';');
  AppendNamePart(out, parts[1]);
  out.append(";;;");
  return true;
}

// Country first and label last: the order in which the node builder splits.
bool AddressText(const TC_PBK_FIELD& node, std::string& out) {
  if (!node.bComposite) return false;
  static constexpr uint32_t kParts[] = {FIELD_ID_COUNTRY, FIELD_ID_PROVINCE, FIELD_ID_CITY,    FIELD_ID_STREET,
                                        FIELD_ID_POSTBOX, FIELD_ID_POSTCODE, FIELD_ID_LABEL};
  std::string_view parts[std::size(kParts)];
  ChildTexts(node, kParts, parts);
  for (size_t i = 0; i < std::size(kParts); ++i) {
    if (i) out.push_back(';');
    AppendCut(out, parts[i], kAddressPartLimit);
  }
  return true;
}

// A ";" inside a part becomes backslash, backslash, ";", which the node
// builder turns back into ";". Cut before escaping, so that a cut never
// leaves half an escape in front of the separator.
void AppendOrgPart(std::string& out, std::string_view part) {
  part = part.substr(0, Utf8CutPoint(part, kNamePartLimit));
  for (char c : part) {
    if (c == ';') out.append("\\\\;");
    else out.push_back(c);
  }
}

bool OrganisationText(const TC_PBK_FIELD& node, std::string& out) {
  if (!node.bComposite) return false;
  static constexpr uint32_t kParts[] = {FIELD_ID_ORG_NAME, FIELD_ID_ORG_UNIT};
  std::string_view parts[2];
  ChildTexts(node, kParts, parts);
  AppendOrgPart(out, parts[0]);
  out.push_back(';');
  AppendOrgPart(out, parts[1]);
  return true;
}

bool PlainValueText(const TC_PBK_FIELD& node, std::string& out) {
  const char* text = PlainText(node);
  if (!text) return false;
  out.append(text);
  return true;
}

// YYYYMMDD is written as YYYY/MM/DD; any other text as it stands.
bool BirthdayText(const TC_PBK_FIELD& node, std::string& out) {
  const char* text = PlainText(node);
  if (!text) return false;
  std::string_view t(text);
  if (t.size() == 8) {
    out.append(t.substr(0, 4)).append("/").append(t.substr(4, 2)).append("/").append(t.substr(6, 2));
  } else {
    out.append(t);
  }
  return true;
}

}  // namespace

bool FieldValueText(uint32_t fieldId, const TC_PBK_FIELD& node, ValueTextUse use, std::string& out) {
  switch (fieldId) {
    case FIELD_ID_N: return NameText(node, out);
    case FIELD_ID_BDAY: return BirthdayText(node, out);
    case FIELD_ID_ADR:
    case FIELD_ID_ADR_HOME:
    case FIELD_ID_ADR_WORK: return AddressText(node, out);
    case FIELD_ID_ORG: return OrganisationText(node, out);
    case FIELD_ID_TEL_VIDEO_WORK:
    case FIELD_ID_TEL_VIDEO_HOME:
    case FIELD_ID_TEL_VIDEO_CELL:
      return use == ValueTextUse::kFile && PlainValueText(node, out);
    case FIELD_ID_TEL:
    case FIELD_ID_TEL_CELL:
    case FIELD_ID_TEL_WORK:
    case FIELD_ID_TEL_HOME:
    case FIELD_ID_TEL_VOICE:
    case FIELD_ID_TEL_VIDEO:
    case FIELD_ID_TEL_FAX:
    case FIELD_ID_TEL_PREF:
    case FIELD_ID_TEL_PAGER:
    case FIELD_ID_TEL_CELL_WORK:
    case FIELD_ID_TEL_CELL_HOME:
    case FIELD_ID_TEL_FAX_WORK:
    case FIELD_ID_TEL_FAX_HOME:
    case FIELD_ID_TEL_CAR:
    case FIELD_ID_TEL_OTHER:
    case FIELD_ID_TEL_ASSISTANT:
    case FIELD_ID_TEL_MAIN_WORK:
    case FIELD_ID_TEL_ISDN:
    case FIELD_ID_TEL_MAIN:
    case FIELD_ID_TEL_RADIO:
    case FIELD_ID_TEL_TELEX:
    case FIELD_ID_TEL_TTYTDD:
    case FIELD_ID_TEL_PAGER_WORK:
    case FIELD_ID_TEL_MMS:
    case FIELD_ID_EMAIL_CELL:
    case FIELD_ID_EMAIL_HOME:
    case FIELD_ID_EMAIL_WORK:
    case FIELD_ID_EMAIL_INTERNET:
    case FIELD_ID_URL:
    case FIELD_ID_URL_HOME:
    case FIELD_ID_URL_WORK:
    case FIELD_ID_IM_YAHOO:
    case FIELD_ID_IM_QQ:
    case FIELD_ID_IM_MSN:
    case FIELD_ID_IM_AIM:
    case FIELD_ID_IM_SKYPE:
    case FIELD_ID_IM_GOOGLETALK:
    case FIELD_ID_IM_ICQ:
    case FIELD_ID_IM_JABBER:
    case FIELD_ID_NOTE:
    case FIELD_ID_NICKNAME: return PlainValueText(node, out);
    default: return false;  // title, photo, group, middle name, child ids, unknown names
  }
}

}  // namespace velmar::cards

VELMAR_EXPORT int32_t decode_link_note(uint32_t fieldId, const TC_PBK_FIELD* node, LPWSTR out, int32_t capacity) {
  if (!node || !node->pValue || !node->pValue->pData) return 1;
  if (!out || capacity <= 0) return 1;
  std::string text;
  using velmar::cards::ValueTextUse;
  if (!velmar::cards::FieldValueText(fieldId, *node, ValueTextUse::kDisplay, text)) return 0;
  velmar::Utf8ToUtf16Bounded(text, out, static_cast<size_t>(capacity));
  return 0;
}
