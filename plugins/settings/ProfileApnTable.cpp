#include "plugins/settings/ProfileApnTable.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

#include "platform/core/utf.h"
#include "plugins/settings/ProfileRules.h"

namespace profile {

namespace {

// The child elements of one entry, looked up in a fixed order: each search
// goes on after the element found last, and one that is absent leaves the
// place where it was.
class ChildCursor {
 public:
  explicit ChildCursor(pugi::xml_node entry) : entry_(entry) {}
  // The text of the next element so named; false when there is none.
  bool Next(const char* name, std::u16string& value) {
    pugi::xml_node from = last_ ? last_.next_sibling() : entry_.first_child();
    for (pugi::xml_node n = from; n; n = n.next_sibling()) {
      if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) {
        last_ = n;
        value = velmar::Utf8ToUtf16(n.child_value());
        return true;
      }
    }
    return false;
  }

 private:
  pugi::xml_node entry_;
  pugi::xml_node last_;
};

template <size_t N>
void Fill(WCHAR (&field)[N], const std::u16string& value) {
  // Cut at a character boundary, never inside a surrogate pair.
  const size_t n = velmar::Utf16CutPoint(value, N - 1);
  std::copy_n(value.data(), n, field);
  field[n] = 0;
}

// "<name>1" to "<name>3" in turn, each value followed by ";", until the first
// one missing; a value that no longer fits ends the list, so the list holds
// whole values only.
void FillAlternatives(ChildCursor& cursor, const std::string& name, WCHAR* list) {
  std::u16string text;
  bool full = false;
  for (int k = 1; k <= 3; ++k) {
    std::u16string value;
    if (!cursor.Next((name + std::to_string(k)).c_str(), value)) break;
    if (full || text.size() + value.size() + 1 > kAlternativesSize - 1) {
      full = true;
      continue;
    }
    text += value;
    text += u';';
  }
  std::copy(text.begin(), text.end(), list);
  list[text.size()] = 0;
}

}  // namespace

int FindApnProfile(const std::string& path, int code, _TYPE_CFG_NETWORK* record, WCHAR* apnList, WCHAR* nameList,
                   bool* matched) {
  if (matched) *matched = false;
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return kApnTableNotLoaded;
  for (pugi::xml_node entry = doc.document_element().child("IMSI"); entry; entry = entry.next_sibling("IMSI")) {
    const std::string operatorCode = entry.attribute("CCMNC").value();
    if (LeadingDecimal(velmar::Utf8ToUtf16(operatorCode)) != code) continue;
    ChildCursor cursor(entry);
    std::u16string value;
    if (cursor.Next("APN", value)) Fill(record->APN, value);
    FillAlternatives(cursor, "APN", apnList);
    if (cursor.Next("Profilename", value)) Fill(record->CfgName, value);
    FillAlternatives(cursor, "Profilename", nameList);
    if (cursor.Next("DialNum", value)) Fill(record->Number, value);
    if (cursor.Next("UserName", value)) Fill(record->UserName, value);
    if (cursor.Next("UserPass", value)) Fill(record->PassWord, value);
    if (cursor.Next("Authentication", value)) Fill(record->AuthType, value);
    if (matched) *matched = true;
    return 0;
  }
  return 0;
}

std::vector<std::u16string> ListPieces(const WCHAR* list) {
  std::vector<std::u16string> pieces;
  std::u16string piece;
  for (const WCHAR* p = list; p && *p; ++p) {
    if (*p == u';') {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += *p;
    }
  }
  return pieces;
}

MatchResult WriteMatch(const CCommonConfig& file, const _TYPE_CFG_NETWORK& record, const WCHAR* apnList,
                       const WCHAR* nameList, bool& written) {
  MatchResult result;
  const CString section = kDefaultSection;
  auto field = [](const WCHAR* text, size_t size) { return CString(std::u16string(text, std::find(text, text + size, 0))); };
  written = KeepProfileFileOwnerOnly();
  auto write = [&](const CString& key, const CString& value) {
    if (written) written = file.WriteString(section, key, value);
  };
  // A profile the user stored keeps what the user set: the match only
  // fills what it lacks, and only while it has no APN. Any profile keeps a
  // user name and password the table has none for.
  const bool userEdited = file.ReadInteger(section, kUserEditedKey, 0) == 1;
  const bool userHasApn = !file.ReadString(section, u"APN", u"").IsEmpty();
  if (userEdited && userHasApn) return result;
  auto fill = [&](const CString& key, const CString& value, bool keepStored) {
    if (keepStored && !file.ReadString(section, key, u"").IsEmpty()) return;
    write(key, value);
  };
  const CString apn = field(record.APN, std::size(record.APN));
  const CString name = field(record.CfgName, std::size(record.CfgName));
  const CString userName = field(record.UserName, std::size(record.UserName));
  const CString password = field(record.PassWord, std::size(record.PassWord));
  fill(u"APN", apn, userEdited);
  result.apns.push_back(apn.str());
  fill(u"Number", field(record.Number, std::size(record.Number)), userEdited);
  fill(u"CfgName", name, userEdited);
  result.names.push_back(name.str());
  fill(u"UserName", userName, userEdited || userName.IsEmpty());
  fill(u"PassWord", password, userEdited || password.IsEmpty());
  fill(u"AuthType", field(record.AuthType, std::size(record.AuthType)), userEdited);
  auto alternatives = [&](const WCHAR* list, const char16_t* key, std::vector<std::u16string>& shown) {
    const std::vector<std::u16string> pieces = ListPieces(list);
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (pieces[k].empty()) continue;
      CString numbered;
      numbered.Format(u"%s%d", key, static_cast<int>(k + 1));
      write(numbered, pieces[k]);
      shown.push_back(pieces[k]);
    }
  };
  alternatives(apnList, u"APN", result.apns);
  alternatives(nameList, u"CfgName", result.names);
  return result;
}

}  // namespace profile
