/*
 * Reduces a field list to a text key and keeps one list per distinct key. KeepFieldList computes
 * the key first, then inserts under the lock of one shared Keeper, which owns the lists and frees
 * them when it is destroyed. KeptFieldLists counts under the same lock.
 */
#include "device/services/contacts/ContactLists.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "device/types/CardFormats.h"

namespace contacts {

namespace {

void AppendPiece(std::string& out, const char* text, size_t length) {
  out += std::to_string(length);
  out += ':';
  out.append(text ? text : "", text ? length : 0);
}

// A field Tel holding the text 55 of kind 1 becomes 3:Tel=2:551; a field without a value becomes
// its name and a dash.
void AppendList(std::string& out, const TC_PBK_FIELD* node, int depth) {
  for (; node; node = node->pNext) {
    const char* name = node->pszName ? node->pszName : "";
    AppendPiece(out, name, std::strlen(name));
    const TC_PBK_VALUE* value = node->pValue;
    if (!value || !value->pData) {
      out += '-';
    } else if (node->bComposite) {
      out += '{';
      // Composite values nest one level; deeper lists are not built.
      if (depth < 4) AppendList(out, static_cast<const TC_PBK_FIELD*>(value->pData), depth + 1);
      out += '}';
    } else {
      out += '=';
      const char* text = static_cast<const char*>(value->pData);
      AppendPiece(out, text, std::strlen(text));
      out += static_cast<char>('0' + (value->nTextKind & 0xF));
    }
  }
}

struct Keeper {
  std::mutex lock;
  std::unordered_map<std::string, TC_PBK_FIELD*> lists;
  ~Keeper() {
    for (auto& [key, list] : lists) free_field_list(list);
  }
};

Keeper& TheKeeper() {
  static Keeper keeper;
  return keeper;
}

}  // namespace

std::string FieldListKey(const TC_PBK_FIELD* list) {
  std::string key;
  AppendList(key, list, 0);
  return key;
}

TC_PBK_FIELD* KeepFieldList(TC_PBK_FIELD* list) {
  if (!list) return nullptr;
  std::string key = FieldListKey(list);
  Keeper& keeper = TheKeeper();
  std::lock_guard<std::mutex> g(keeper.lock);
  auto [it, added] = keeper.lists.emplace(std::move(key), list);
  // The newcomer is freed and the earlier list returned, so a list obtained from here must not be
  // passed in again: it would match its own key and be freed while readers hold it.
  if (!added) free_field_list(list);
  return it->second;
}

size_t KeptFieldLists() {
  Keeper& keeper = TheKeeper();
  std::lock_guard<std::mutex> g(keeper.lock);
  return keeper.lists.size();
}

}  // namespace contacts
