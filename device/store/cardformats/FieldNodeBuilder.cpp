// Turns a field kind, type bits and a text into one field node; splits names,
// organisations and addresses into child nodes.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "device/store/cardformats/FieldNames.h"
#include "device/store/cardformats/FieldNodeBuilder.h"
#include "platform/core/module.h"

namespace velmar::cards {
namespace {

thread_local int t_allocationBudget = -1;

// Every block of a field list comes from malloc, so that free_field_list (and
// any caller that follows the same rule) releases it with free.
void* Allocate(size_t size) {
  if (t_allocationBudget == 0) return nullptr;
  if (t_allocationBudget > 0) --t_allocationBudget;
  return std::malloc(size);
}

constexpr int32_t kTextKindUtf8 = 5;
constexpr int32_t kTextKindPlain = 8;
constexpr int32_t kCompositeLength = 16;

TC_PBK_FIELD* NewPlainNode(const char* name, std::string_view text, int32_t textKind) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  char* copy = static_cast<char*>(Allocate(text.size() + 1));
  if (!copy) return nullptr;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  auto* value = static_cast<TC_PBK_VALUE*>(Allocate(sizeof(TC_PBK_VALUE)));
  if (!value) {
    std::free(copy);
    return nullptr;
  }
  auto* node = static_cast<TC_PBK_FIELD*>(Allocate(sizeof(TC_PBK_FIELD)));
  if (!node) {
    std::free(value);
    std::free(copy);
    return nullptr;
  }
  *value = TC_PBK_VALUE{copy, static_cast<int32_t>(text.size()), textKind, 0};
  *node = TC_PBK_FIELD{name, value, 0, nullptr};
  return node;
}

// Children of a composite node, each new one in front of those built before
// it. A failed allocation marks the whole list as failed.
class ChildList {
 public:
  explicit ChildList(int32_t textKind) : textKind_(textKind) {}
  ~ChildList() { free_field_list(head_); }
  ChildList(const ChildList&) = delete;
  ChildList& operator=(const ChildList&) = delete;

  void Add(const char* name, std::string_view text) {
    if (failed_) return;
    TC_PBK_FIELD* child = NewPlainNode(name, text, textKind_);
    if (!child) {
      failed_ = true;
      return;
    }
    child->pNext = head_;
    head_ = child;
  }

  // The composite node that takes over the children; null when an
  // allocation failed (the children are released then).
  TC_PBK_FIELD* Finish(const char* name) {
    if (failed_) return nullptr;
    auto* value = static_cast<TC_PBK_VALUE*>(Allocate(sizeof(TC_PBK_VALUE)));
    if (!value) return nullptr;
    auto* node = static_cast<TC_PBK_FIELD*>(Allocate(sizeof(TC_PBK_FIELD)));
    if (!node) {
      std::free(value);
      return nullptr;
    }
    *value = TC_PBK_VALUE{head_, kCompositeLength, textKind_, 0};
    *node = TC_PBK_FIELD{name, value, 1, nullptr};
    head_ = nullptr;
    return node;
  }

 private:
  int32_t textKind_;
  TC_PBK_FIELD* head_ = nullptr;
  bool failed_ = false;
};

const char* TelName(uint32_t bits) {
  switch (bits) {
    case PBK_TYPE_HOME: return FieldIdName(FIELD_ID_TEL_HOME);
    case PBK_TYPE_CELL: return FieldIdName(FIELD_ID_TEL_CELL);
    case PBK_TYPE_CELL | PBK_TYPE_HOME: return FieldIdName(FIELD_ID_TEL_CELL_HOME);
    case PBK_TYPE_WORK: return FieldIdName(FIELD_ID_TEL_WORK);
    case PBK_TYPE_WORK | PBK_TYPE_HOME: return kNameTelWorkHome;
    case PBK_TYPE_CELL | PBK_TYPE_WORK: return FieldIdName(FIELD_ID_TEL_CELL_WORK);
    case PBK_TYPE_FAX: return FieldIdName(FIELD_ID_TEL_FAX);
    case PBK_TYPE_FAX | PBK_TYPE_HOME: return FieldIdName(FIELD_ID_TEL_FAX_HOME);
    case PBK_TYPE_FAX | PBK_TYPE_WORK: return FieldIdName(FIELD_ID_TEL_FAX_WORK);
    case PBK_TYPE_PREF: return FieldIdName(FIELD_ID_TEL_PREF);
    case PBK_TYPE_PAGER: return FieldIdName(FIELD_ID_TEL_PAGER);
    case PBK_TYPE_PAGER | PBK_TYPE_WORK: return FieldIdName(FIELD_ID_TEL_PAGER_WORK);
    case PBK_TYPE_CAR: return FieldIdName(FIELD_ID_TEL_CAR);
    case PBK_TYPE_OTHER: return FieldIdName(FIELD_ID_TEL_OTHER);
    case PBK_TYPE_ASSISTANT: return FieldIdName(FIELD_ID_TEL_ASSISTANT);
    case PBK_TYPE_VOICE: return FieldIdName(FIELD_ID_TEL_VOICE);
    case PBK_TYPE_MAIN: return FieldIdName(FIELD_ID_TEL_MAIN);
    case PBK_TYPE_MAIN | PBK_TYPE_WORK: return FieldIdName(FIELD_ID_TEL_MAIN_WORK);
    case PBK_TYPE_ISDN: return FieldIdName(FIELD_ID_TEL_ISDN);
    case PBK_TYPE_RADIO: return FieldIdName(FIELD_ID_TEL_RADIO);
    case PBK_TYPE_TELEX: return FieldIdName(FIELD_ID_TEL_TELEX);
    case PBK_TYPE_TTYTDD: return FieldIdName(FIELD_ID_TEL_TTYTDD);
    case PBK_TYPE_MMS: return FieldIdName(FIELD_ID_TEL_MMS);
    default: return FieldIdName(FIELD_ID_TEL);
  }
}

const char* EmailName(uint32_t bits) {
  switch (bits) {
    case PBK_TYPE_HOME: return FieldIdName(FIELD_ID_EMAIL_HOME);
    case PBK_TYPE_CELL: return FieldIdName(FIELD_ID_EMAIL_CELL);
    case PBK_TYPE_WORK: return FieldIdName(FIELD_ID_EMAIL_WORK);
    case PBK_TYPE_INTERNET: return FieldIdName(FIELD_ID_EMAIL_INTERNET);
    default: return kNameEmail;
  }
}

const char* UrlName(uint32_t bits) {
  switch (bits) {
    case PBK_TYPE_HOME: return FieldIdName(FIELD_ID_URL_HOME);
    case PBK_TYPE_WORK: return FieldIdName(FIELD_ID_URL_WORK);
    default: return FieldIdName(FIELD_ID_URL);
  }
}

const char* ImName(uint32_t bits) {
  switch (bits) {
    case PBK_TYPE_QQ: return FieldIdName(FIELD_ID_IM_QQ);
    case PBK_TYPE_MSN: return FieldIdName(FIELD_ID_IM_MSN);
    case PBK_TYPE_AIM: return FieldIdName(FIELD_ID_IM_AIM);
    case PBK_TYPE_SKYPE: return FieldIdName(FIELD_ID_IM_SKYPE);
    case PBK_TYPE_GOOGLETALK: return FieldIdName(FIELD_ID_IM_GOOGLETALK);
    case PBK_TYPE_ICQ: return FieldIdName(FIELD_ID_IM_ICQ);
    case PBK_TYPE_JABBER: return FieldIdName(FIELD_ID_IM_JABBER);
    case PBK_TYPE_YAHOO: return FieldIdName(FIELD_ID_IM_YAHOO);
    default: return kNameIm;
  }
}

const char* AdrName(uint32_t bits) {
  switch (bits) {
    case PBK_TYPE_HOME: return FieldIdName(FIELD_ID_ADR_HOME);
    case PBK_TYPE_WORK: return FieldIdName(FIELD_ID_ADR_WORK);
    default: return FieldIdName(FIELD_ID_ADR);
  }
}

// The first ";" at or after `from` that no backslash stands directly before.
size_t FindSeparator(std::string_view text, size_t from) {
  size_t p = text.find(';', from);
  while (p != std::string_view::npos && p > 0 && text[p - 1] == '\\') p = text.find(';', p + 1);
  return p;
}

// A name part with each backslash-escaped ";" as a plain ";".
std::string UnescapeNamePart(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '\\' && i + 1 < part.size() && part[i + 1] == ';') continue;
    out.push_back(part[i]);
  }
  return out;
}

// Family name ";" given name ";" ...; a ";" after a backslash belongs to its
// part. The given name runs to the second ";" or to the end, since other
// programs write "Family;Given" without the closing ";". A family name "null"
// is a placeholder some phones store for "no family name".
TC_PBK_FIELD* BuildName(std::string_view text, int32_t textKind) {
  ChildList children(textKind);
  size_t first = FindSeparator(text, 0);
  if (first == std::string_view::npos) {
    children.Add(FieldIdName(FIELD_ID_GIVENNAME), UnescapeNamePart(text));
  } else {
    std::string_view family = text.substr(0, first);
    if (!family.empty() && family != "null") children.Add(FieldIdName(FIELD_ID_FAMILYNAME), UnescapeNamePart(family));
    size_t second = FindSeparator(text, first + 1);
    std::string_view given = text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                       : second - first - 1);
    if (!given.empty()) children.Add(FieldIdName(FIELD_ID_GIVENNAME), UnescapeNamePart(given));
  }
  return children.Finish(FieldIdName(FIELD_ID_N));
}

TC_PBK_FIELD* BuildOrganisation(std::string_view text, int32_t textKind) {
  ChildList children(textKind);
  size_t p = text.find(';');
  while (p != std::string_view::npos && p > 0 && text[p - 1] == '\\') p = text.find(';', p + 1);
  if (p == std::string_view::npos) {
    children.Add(FieldIdName(FIELD_ID_ORG_NAME), UnescapeOrgPart(text));
  } else {
    if (p > 0) children.Add(FieldIdName(FIELD_ID_ORG_NAME), UnescapeOrgPart(text.substr(0, p)));
    children.Add(FieldIdName(FIELD_ID_ORG_UNIT), UnescapeOrgPart(text.substr(p + 1)));
  }
  return children.Finish(FieldIdName(FIELD_ID_ORG));
}

// Parts in the order country, province, city, street, post box, post code,
// label: the order in which our own writer joins them. A ";" after a
// backslash belongs to its part.
TC_PBK_FIELD* BuildAddress(uint32_t bits, std::string_view text, int32_t textKind) {
  ChildList children(textKind);
  if (FindSeparator(text, 0) == std::string_view::npos) {
    children.Add(FieldIdName(FIELD_ID_STREET), UnescapeNamePart(text));
  } else {
    static constexpr uint32_t kSlots[] = {FIELD_ID_COUNTRY, FIELD_ID_PROVINCE, FIELD_ID_CITY,
                                          FIELD_ID_STREET,  FIELD_ID_POSTBOX,  FIELD_ID_POSTCODE};
    std::string_view rest = text;
    for (uint32_t slot : kSlots) {
      size_t p = FindSeparator(rest, 0);
      if (p == std::string_view::npos) continue;
      if (p > 0) children.Add(FieldIdName(slot), UnescapeNamePart(rest.substr(0, p)));
      rest = rest.substr(p + 1);
    }
    children.Add(FieldIdName(FIELD_ID_LABEL), UnescapeNamePart(rest));
  }
  return children.Finish(AdrName(bits));
}

}  // namespace

namespace testing {
void FailAllocationsAfter(int count) { t_allocationBudget = count < 0 ? -1 : count; }
}  // namespace testing

}  // namespace velmar::cards

VELMAR_EXPORT int32_t emit_vcard_content(int32_t kind, uint32_t typeBits, const char* text, TC_PBK_FIELD** out) {
  using namespace velmar::cards;
  if (!text || !out) return 0;
  int32_t textKind = kTextKindPlain;
  if (typeBits & PBK_TYPE_CHARSET_UTF8) {
    textKind = kTextKindUtf8;
    typeBits &= ~static_cast<uint32_t>(PBK_TYPE_CHARSET_UTF8);
  }
  // "PREF" (the preferred one) and "VOICE" (a number one speaks to) say
  // nothing of where a number or address belongs: beside another type they
  // are dropped, so "TEL;PREF;CELL" and "TEL;WORK;VOICE" keep their place.
  if (kind == PBK_KIND_TEL || kind == PBK_KIND_EMAIL || kind == PBK_KIND_URL || kind == PBK_KIND_ADR ||
      kind == PBK_KIND_IM) {
    for (uint32_t weak : {static_cast<uint32_t>(PBK_TYPE_PREF), static_cast<uint32_t>(PBK_TYPE_VOICE)})
      if ((typeBits & weak) && (typeBits & ~weak)) typeBits &= ~weak;
  }
  std::string_view value(text);
  TC_PBK_FIELD* node = nullptr;
  switch (kind) {
    case PBK_KIND_N: node = BuildName(value, textKind); break;
    case PBK_KIND_TEL: node = NewPlainNode(TelName(typeBits), value, textKind); break;
    case PBK_KIND_EMAIL: node = NewPlainNode(EmailName(typeBits), value, textKind); break;
    case PBK_KIND_URL: node = NewPlainNode(UrlName(typeBits), value, textKind); break;
    case PBK_KIND_BDAY: node = NewPlainNode(FieldIdName(FIELD_ID_BDAY), value, textKind); break;
    case PBK_KIND_ADR: node = BuildAddress(typeBits, value, textKind); break;
    case PBK_KIND_ORG: node = BuildOrganisation(value, textKind); break;
    case PBK_KIND_NOTE: node = NewPlainNode(FieldIdName(FIELD_ID_NOTE), value, textKind); break;
    case PBK_KIND_TITLE: node = NewPlainNode(FieldIdName(FIELD_ID_TITLE), value, textKind); break;
    case PBK_KIND_IM: node = NewPlainNode(ImName(typeBits), value, textKind); break;
    case PBK_KIND_NICKNAME: node = NewPlainNode(FieldIdName(FIELD_ID_NICKNAME), value, textKind); break;
    default: return 0;  // PHOTO, the X- kinds and unknown kinds make no node
  }
  if (!node) return 0;
  *out = node;
  return 1;
}

VELMAR_EXPORT void free_field_list(TC_PBK_FIELD* list) {
  while (list) {
    TC_PBK_FIELD* next = list->pNext;
    if (TC_PBK_VALUE* value = list->pValue) {
      if (list->bComposite) free_field_list(static_cast<TC_PBK_FIELD*>(value->pData));
      else std::free(value->pData);
      std::free(value);
    }
    std::free(list);
    list = next;
  }
}
