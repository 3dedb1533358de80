// The text of one field for a vCard line, a window and the PC store's data
// row, and decode_link_note, which gives the window's text as wide text.
#include "device/store/cardformats/FieldText.h"

#include <iterator>

#include "device/types/CardFormats.h"
#include "platform/core/module.h"
#include "platform/core/utf.h"

namespace velmar::cards {
namespace {

const char* PlainText(const TC_PBK_FIELD& node) {
  if (node.bComposite || !node.pValue) return nullptr;
  return static_cast<const char*>(node.pValue->pData);
}

const TC_PBK_FIELD* Children(const TC_PBK_FIELD& node) {
  if (!node.bComposite || !node.pValue) return nullptr;
  return static_cast<const TC_PBK_FIELD*>(node.pValue->pData);
}

// The texts of the children named by `ids`, in that order ("" where there is
// none): only children with text count, and a later child of an id replaces
// an earlier one.
template <size_t N>
void ChildTexts(const TC_PBK_FIELD& node, const uint32_t (&ids)[N], std::string_view (&parts)[N]) {
  for (const TC_PBK_FIELD* c = Children(node); c; c = c->pNext) {
    const char* text = PlainText(*c);
    if (!text || !c->pszName) continue;
    uint32_t id = map_field_name_to_id(c->pszName);
    for (size_t i = 0; i < N; ++i)
      if (ids[i] == id) parts[i] = text;
  }
}

std::string_view Cut(std::string_view part, size_t limit) { return part.substr(0, Utf8CutPoint(part, limit)); }

// A ";" inside a name part is written "\;", as vCard writers do and the node
// builder reads: unescaped it would split the name. Cut before escaping.
void AppendNamePart(std::string& out, std::string_view part, size_t limit) {
  for (char c : Cut(part, limit)) {
    if (c == ';') out.push_back('\\');
    out.push_back(c);
  }
}

void NameText(const TC_PBK_FIELD& node, size_t limit, std::string& out) {
  static constexpr uint32_t kParts[] = {FIELD_ID_FAMILYNAME, FIELD_ID_GIVENNAME};
  std::string_view parts[2];
  ChildTexts(node, kParts, parts);
  AppendNamePart(out, parts[0], limit);
  out.push_back(';');
  AppendNamePart(out, parts[1], limit);
  out.append(";;;");
}

// The suite keeps an address as country, province, city, street, post box,
// post code and label (the order the node builder splits); a vCard line
// carries the vCard standard's components: post box, extended address (the
// label), street, locality, region, postal code, country. A ";" inside a
// part is written "\;" in either order, so it never moves the parts after it.
void AddressText(const TC_PBK_FIELD& node, bool vcardOrder, std::string& out) {
  static constexpr uint32_t kSuite[] = {FIELD_ID_COUNTRY, FIELD_ID_PROVINCE, FIELD_ID_CITY,    FIELD_ID_STREET,
                                        FIELD_ID_POSTBOX, FIELD_ID_POSTCODE, FIELD_ID_LABEL};
  static constexpr uint32_t kVcard[] = {FIELD_ID_POSTBOX,  FIELD_ID_LABEL,    FIELD_ID_STREET, FIELD_ID_CITY,
                                        FIELD_ID_PROVINCE, FIELD_ID_POSTCODE, FIELD_ID_COUNTRY};
  std::string_view parts[std::size(kSuite)];
  ChildTexts(node, *(vcardOrder ? &kVcard : &kSuite), parts);
  for (size_t i = 0; i < std::size(kSuite); ++i) {
    if (i) out.push_back(';');
    AppendNamePart(out, parts[i], kAddressPartLimit);
  }
}

void OrganisationText(const TC_PBK_FIELD& node, std::string& out) {
  static constexpr uint32_t kParts[] = {FIELD_ID_ORG_NAME, FIELD_ID_ORG_UNIT};
  std::string_view parts[2];
  ChildTexts(node, kParts, parts);
  AppendEscapedOrgPart(out, parts[0]);
  out.push_back(';');
  AppendEscapedOrgPart(out, parts[1]);
}

// YYYYMMDD is written as YYYY/MM/DD; any other text as it stands.
void BirthdayText(std::string_view t, std::string& out) {
  if (t.size() == 8) {
    out.append(t.substr(0, 4)).append("/").append(t.substr(4, 2)).append("/").append(t.substr(6, 2));
  } else {
    out.append(t);
  }
}

bool KeptAt(FieldCategory category, _MEC_LOCATION location) {
  bool phoneOrPc = location == MEC_LOCATION_PHONE || location == MEC_LOCATION_PC;
  return phoneOrPc || category == FieldCategory::kName || category == FieldCategory::kSimText;
}

}  // namespace

void AppendEscapedOrgPart(std::string& out, std::string_view part) {
  // Cut before escaping, so that a cut never leaves half an escape.
  for (char c : Cut(part, kNamePartLimit)) {
    if (c == ';') out.append(kOrgEscapedSemicolon);
    else out.push_back(c);
  }
}

std::string UnescapeOrgPart(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (size_t i = 0; i < part.size(); ++i) {
    if (part.substr(i, kOrgEscapedSemicolon.size()) == kOrgEscapedSemicolon) {
      out.push_back(';');
      i += kOrgEscapedSemicolon.size() - 1;
    } else if (part.substr(i, 2) == "\\;") {
      // Other writers escape with one backslash.
      out.push_back(';');
      ++i;
    } else {
      out.push_back(part[i]);
    }
  }
  return out;
}

bool FieldText(uint32_t fieldId, const TC_PBK_FIELD& node, FieldTextUse use, const FieldTextOptions& options,
               std::string& out) {
  if (!node.pValue || !node.pValue->pData) return false;
  const FieldCategory category = FieldCategoryOf(fieldId);
  if (category == FieldCategory::kNone) return false;
  if (use != FieldTextUse::kDisplay && !KeptAt(category, options.location)) return false;
  switch (category) {
    case FieldCategory::kName:
      if (!node.bComposite) return false;
      NameText(node, options.namePartLimit, out);
      return true;
    case FieldCategory::kAddress:
      if (!node.bComposite) return false;
      AddressText(node, use == FieldTextUse::kFile, out);
      return true;
    case FieldCategory::kOrganisation:
      if (!node.bComposite) return false;
      OrganisationText(node, out);
      return true;
    case FieldCategory::kBirthday: {
      const char* text = PlainText(node);
      if (!text || (use == FieldTextUse::kStore && !*text)) return false;
      BirthdayText(text, out);
      return true;
    }
    case FieldCategory::kFileText:
      if (use == FieldTextUse::kDisplay) return false;
      [[fallthrough]];
    case FieldCategory::kSimText:
    case FieldCategory::kText: {
      const char* text = PlainText(node);
      if (!text || (use == FieldTextUse::kFile && !*text)) return false;
      out.append(text);
      return true;
    }
    case FieldCategory::kNone: break;
  }
  return false;
}

}  // namespace velmar::cards

VELMAR_EXPORT int32_t decode_link_note(uint32_t fieldId, const TC_PBK_FIELD* node, LPWSTR out, int32_t capacity) {
  if (!node || !node->pValue || !node->pValue->pData) return 1;
  if (!out || capacity <= 0) return 1;
  std::string text;
  using velmar::cards::FieldTextUse;
  if (!velmar::cards::FieldText(fieldId, *node, FieldTextUse::kDisplay, {}, text)) return 0;
  velmar::Utf8ToUtf16Bounded(text, out, static_cast<size_t>(capacity));
  return 0;
}
