// The pieces every import of the contacts exchange builds its entries with:
// new field nodes, the name of an entry, address parts, and what a replaced
// contact keeps of itself.
#include "plugins/contacts/exchange/ContactImport.h"

#include <map>
#include <vector>

#include "platform/core/utf.h"
#include "ui/cards/CardLibrary.h"

using namespace contacts;

// The walk goes by the address of each link, so an empty list needs no case of its own: the new
// node then becomes pFieldList itself. On false the list is unchanged.
bool contacts::AppendField(TC_PBK_ENTRY& entry, int32_t kind, uint32_t typeBits, const char* text) {
  TC_PBK_FIELD* node = cards::CardLibrary::Get().Emit(kind, typeBits, text);
  if (!node) return false;
  TC_PBK_FIELD** tail = &entry.pFieldList;
  while (*tail) tail = &(*tail)->pNext;
  *tail = node;
  return true;
}

// Six separators at most are used up; a further ";" stays as text in the seventh part. "a\;b;c"
// gives "a;b" and "c", the other five parts empty.
AddressParts contacts::SplitAddress(const std::u16string& text) {
  AddressParts parts;
  size_t part = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // A backslash before anything but ";" is an ordinary character and is kept.
    if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u';') {
      c = text[++i];
    } else if (c == u';' && part + 1 < parts.size()) {
      ++part;
      continue;
    }
    parts[part].push_back(c);
  }
  return parts;
}

// All six separators are written even for empty parts, so seven empty parts give ";;;;;;".
std::u16string contacts::JoinAddress(const AddressParts& parts) {
  std::u16string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) text.push_back(u';');
    for (char16_t c : parts[i]) {
      if (c == u';') text.push_back(u'\\');
      text.push_back(c);
    }
  }
  return text;
}

namespace {

bool IsAddress(uint32_t id) { return id == FIELD_ID_ADR || id == FIELD_ID_ADR_HOME || id == FIELD_ID_ADR_WORK; }

}  // namespace

// Stored and imported fields are paired by field id and position: with two stored mobile numbers
// and one imported, the first gives way to the import and the second is copied over.
void contacts::KeepWhatTheImportLacks(TC_PBK_ENTRY& entry, const StoredContact& stored) {
  cards::CardLibrary& cards = cards::CardLibrary::Get();
  // The imported nodes of each field id, in list order.
  std::map<uint32_t, std::vector<TC_PBK_FIELD*>> imported;
  for (TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext)
    imported[cards.FieldId(node->pszName)].push_back(node);
  std::map<uint32_t, size_t> taken;
  std::vector<TC_PBK_FIELD*> kept;
  for (const ContactField& field : stored.fields) {
    if (!field.node) continue;
    std::vector<TC_PBK_FIELD*>& same = imported[field.id];
    const size_t n = taken[field.id]++;
    if (n >= same.size()) {
      // A field the import has none (or no more) of stays as it was.
      if (TC_PBK_FIELD* copy = cards.CopyNode(field.node.get())) kept.push_back(copy);
      continue;
    }
    if (!IsAddress(field.id)) continue;
    // An address: the parts the import leaves empty keep the stored ones.
    TC_PBK_FIELD* old = same[n];
    // Imported "A;;C;;;;" over stored "A;B;D;;9;;" becomes "A;B;C;;9;;": a stored part only fills
    // a gap.
    AddressParts parts = SplitAddress(cards.Text(field.id, old));
    const AddressParts stays = SplitAddress(field.text);
    bool filled = false;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].empty() && !stays[i].empty()) {
        parts[i] = stays[i];
        filled = true;
      }
    }
    if (!filled) continue;
    const uint32_t type =
        field.id == FIELD_ID_ADR_HOME ? PBK_TYPE_HOME : field.id == FIELD_ID_ADR_WORK ? PBK_TYPE_WORK : 0;
    TC_PBK_FIELD* merged =
        cards.Emit(PBK_KIND_ADR, type | PBK_TYPE_CHARSET_UTF8, velmar::Utf16ToUtf8(JoinAddress(parts)).c_str());
    if (!merged) continue;
    for (TC_PBK_FIELD** link = &entry.pFieldList; *link; link = &(*link)->pNext) {
      if (*link != old) continue;
      // The merged node takes the old one's place in the list. The old one is cut from its
      // successors first, because FreeFields releases a whole chain.
      merged->pNext = old->pNext;
      old->pNext = nullptr;
      *link = merged;
      cards.FreeFields(old);
      break;
    }
    same[n] = merged;
  }
  // The end is looked up only now, since a merge may have replaced the last node.
  TC_PBK_FIELD** tail = &entry.pFieldList;
  while (*tail) tail = &(*tail)->pNext;
  for (TC_PBK_FIELD* copy : kept) {
    *tail = copy;
    tail = &copy->pNext;
  }
}

std::u16string contacts::NameOf(const TC_PBK_ENTRY& entry) {
  cards::CardLibrary& cards = cards::CardLibrary::Get();
  for (const TC_PBK_FIELD* node = entry.pFieldList; node; node = node->pNext)
    if (node->pszName && cards.FieldId(node->pszName) == FIELD_ID_N) return cards.Text(FIELD_ID_N, node);
  return {};
}
