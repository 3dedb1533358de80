#include "plugins/messages/MessagesBackup.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace messages {

namespace fs = std::filesystem;
using velmar::Utf16ToUtf8;
using velmar::Utf8ToUtf16;

namespace {

// Kinds as the file codes them: kind 0, 1, 2, 4, 5, 6 are codes 0..5.
constexpr int kKindOfCode[6] = {0, 1, 2, 4, 5, 6};

int CodeOfKind(int kind) {
  for (int code = 0; code < 6; ++code) {
    if (kKindOfCode[code] == kind) return code;
  }
  return -1;
}

// The characters an XML 1.0 document cannot hold, even as references.
bool XmlCannotHold(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

void AddNumber(pugi::xml_node parent, const char* name, long long value) {
  parent.append_child(name).text().set(std::to_string(value).c_str());
}

void AddText(pugi::xml_node parent, const char* name, const std::u16string& text) {
  pugi::xml_node node = parent.append_child(name);
  bool plain = true;
  for (char16_t c : text) plain = plain && !XmlCannotHold(c);
  // Lone surrogates have no UTF-8 form either.
  if (plain && Utf8ToUtf16(Utf16ToUtf8(text)) != text) plain = false;
  if (plain) {
    node.text().set(Utf16ToUtf8(text).c_str());
    return;
  }
  std::string hex;
  char unit[5];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
    hex += unit;
  }
  node.append_attribute("hex") = "1";
  node.text().set(hex.c_str());
}

std::u16string TextOf(pugi::xml_node node) {
  const char* text = node.text().get();
  if (!node.attribute("hex").as_bool()) return Utf8ToUtf16(text);
  std::u16string out;
  for (size_t n = std::char_traits<char>::length(text); n >= 4; n -= 4, text += 4) {
    out.push_back(static_cast<char16_t>(std::strtoul(std::string(text, 4).c_str(), nullptr, 16)));
  }
  return out;
}

// The children of an element are looked up in their order, each after the
// one found before it: a child out of order is not found.
class InOrder {
 public:
  explicit InOrder(pugi::xml_node parent) : parent_(parent) {}
  pugi::xml_node Next(const char* name) {
    for (pugi::xml_node n = after_ ? after_.next_sibling() : parent_.first_child(); n; n = n.next_sibling()) {
      if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) {
        after_ = n;
        return n;
      }
    }
    return {};
  }
  // The number of the next `name`; 0 when it is missing.
  int64_t Number(const char* name) {
    pugi::xml_node n = Next(name);
    return n ? BackupNumber(TextOf(n)) : 0;
  }

 private:
  pugi::xml_node parent_, after_;
};

std::u16string Cut(std::u16string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool InsideFolder(const std::u16string& path, const std::string& folder) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  const fs::path file = fs::weakly_canonical(fs::path(Utf16ToUtf8(path)), ec);
  if (ec || !file.is_absolute()) return false;
  const fs::path rel = file.lexically_relative(root);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

}  // namespace

std::string MmsDataFolder() { return velmar::UserDataFolder() + "/MMSData"; }

int64_t BackupNumber(const std::u16string& text) {
  const std::string narrow = Utf16ToUtf8(text);
  return std::strtoll(narrow.c_str(), nullptr, 10);
}

bool HasXmlExtension(const std::u16string& path) {
  const size_t dot = path.rfind(u'.');
  std::u16string ext = dot == std::u16string::npos ? path : path.substr(dot + 1);
  for (char16_t& c : ext) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return ext == u"xml";
}

BackupWrite WriteBackupXml(const std::string& path, const std::vector<MessageRef>& list,
                           const std::function<void(int)>& progress) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Root");
  int written = 0;
  for (const MessageRef& ref : list) {
    if (!ref) continue;
    const StoredMessage& m = *ref;
    const auto& f = m.fields;
    if (f.eType != MEC_MSG_SMS && f.eType != MEC_MSG_MMS) continue;
    pugi::xml_node item = root.append_child("Item");
    if (f.eLocation >= 0 && f.eLocation <= 4) AddNumber(item, "eLocation", f.eLocation);
    AddNumber(item, "uSize", f.uSize);
    pugi::xml_node head = item.append_child("eMsgHead");
    AddNumber(head, "uIndex", f.uIndex);
    AddNumber(head, "uBoxID", f.uBoxID);
    if (const int code = CodeOfKind(f.eType); code >= 0) AddNumber(head, "eType", code);
    if (f.eStatus >= 0 && f.eStatus <= 6) AddNumber(head, "eStatus", f.eStatus);
    AddText(head, "szFromNumber", m.from);
    AddText(head, "szToNumber", m.to);
    AddText(head, "szScaNumber", m.sca);
    AddNumber(head, "uSizeofMsgTitle", f.uSizeofMsgTitle);
    AddText(head, "pTitle", m.title);
    AddNumber(head, "uYear", f.time.uYear);
    AddNumber(head, "uMonth", f.time.uMonth);
    AddNumber(head, "uDay", f.time.uDay);
    AddNumber(head, "uHour", f.time.uHour);
    AddNumber(head, "uMinute", f.time.uMinute);
    AddNumber(head, "uSecond", f.time.uSecond);
    AddNumber(head, "uMillisecond", f.time.uMillisecond);
    AddNumber(head, "nMinutesFromUTC", f.time.nMinutesFromUTC);
    AddNumber(head, "uIsConcat", f.uIsConcat);
    AddNumber(head, "uConcatSum", f.uConcatSum);
    AddText(item, "pMsgData", m.data);
    AddNumber(item, "uSizeofMsgData", f.uSizeofMsgData);
    ++written;
    if (progress) progress(written);
  }
  if (written == 0) return BackupWrite::NoMessages;
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  // A new file is owner-only: it holds private messages.
  return velmar::ReplaceFileContents(path, out.str(), 0600) ? BackupWrite::Written : BackupWrite::Failed;
}

BackupContents ReadBackupXml(const std::string& path, const std::string& mmsFolder) {
  BackupContents contents;
  pugi::xml_document doc;
  // Carriage returns of the texts are kept as they were written.
  const unsigned flags = pugi::parse_default & ~pugi::parse_eol;
  if (!doc.load_file(path.c_str(), flags, pugi::encoding_utf8)) return contents;
  pugi::xml_node root = doc.document_element();
  if (!root) return contents;
  for (pugi::xml_node item = root.child("Item"); item; item = item.next_sibling("Item")) {
    StoredMessage m;
    auto& f = m.fields;
    InOrder in(item);
    if (pugi::xml_node loc = in.Next("eLocation")) {
      const int64_t location = BackupNumber(TextOf(loc));
      if (location >= 0 && location <= 4) f.eLocation = static_cast<int32_t>(location);
    }
    f.uSize = static_cast<uint32_t>(in.Number("uSize"));
    pugi::xml_node head = in.Next("eMsgHead");
    if (!head) return {};
    InOrder h(head);
    f.uIndex = static_cast<uint32_t>(h.Number("uIndex"));
    f.uBoxID = static_cast<uint32_t>(h.Number("uBoxID"));
    if (pugi::xml_node type = h.Next("eType")) {
      const int64_t code = BackupNumber(TextOf(type));
      if (code >= 0 && code <= 5) f.eType = kKindOfCode[code];
    }
    if (pugi::xml_node status = h.Next("eStatus")) {
      const int64_t value = BackupNumber(TextOf(status));
      if (value >= 0 && value <= 6) f.eStatus = static_cast<int32_t>(value);
    }
    if (pugi::xml_node n = h.Next("szFromNumber")) m.from = Cut(TextOf(n), 649);
    if (pugi::xml_node n = h.Next("szToNumber")) m.to = Cut(TextOf(n), 999);
    if (pugi::xml_node n = h.Next("szScaNumber")) m.sca = Cut(TextOf(n), 649);
    f.uSizeofMsgTitle = static_cast<uint32_t>(h.Number("uSizeofMsgTitle"));
    if (pugi::xml_node n = h.Next("pTitle")) {
      m.title = TextOf(n);
      m.hasTitle = true;
    }
    f.time.uYear = static_cast<uint16_t>(h.Number("uYear"));
    f.time.uMonth = static_cast<uint16_t>(h.Number("uMonth"));
    f.time.uDay = static_cast<uint16_t>(h.Number("uDay"));
    f.time.uHour = static_cast<uint16_t>(h.Number("uHour"));
    f.time.uMinute = static_cast<uint16_t>(h.Number("uMinute"));
    f.time.uSecond = static_cast<uint16_t>(h.Number("uSecond"));
    f.time.uMillisecond = static_cast<uint16_t>(h.Number("uMillisecond"));
    f.time.nMinutesFromUTC = static_cast<int32_t>(h.Number("nMinutesFromUTC"));
    f.uIsConcat = static_cast<uint32_t>(h.Number("uIsConcat"));
    f.uConcatSum = static_cast<uint32_t>(h.Number("uConcatSum"));
    if (pugi::xml_node n = in.Next("pMsgData")) {
      m.data = TextOf(n);
      m.hasData = true;
    }
    f.uSizeofMsgData = static_cast<uint32_t>(in.Number("uSizeofMsgData"));
    if (f.eType == MEC_MSG_MMS && !m.data.empty() && !InsideFolder(m.data, mmsFolder)) {
      ++contents.skippedMms;
      continue;
    }
    if (f.eType == MEC_MSG_MMS && f.uSizeofMsgData != 0) {
      f.uMmsOffset = MmsBodyOffset(Utf16ToUtf8(m.data), f.uSizeofMsgData);
    }
    contents.records.push_back(std::move(m));
  }
  contents.ok = true;
  return contents;
}

int BackupLocationOf(const std::string& path) {
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return 3;
  pugi::xml_node item = doc.document_element().child("Item");
  if (!item) return 3;
  pugi::xml_node loc = InOrder(item).Next("eLocation");
  if (!loc) return 3;
  const int64_t location = BackupNumber(TextOf(loc));
  return location >= 0 && location <= 4 ? static_cast<int>(location) : 3;
}

uint32_t MmsBodyOffset(const std::string& path, uint32_t size) {
  if (size == 0) return 0;
  std::string bytes;
  if (!ReadWhole(path, bytes) || bytes.empty()) return 1;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // A header value in the WAP binary form: a length of 0..30, or 31 and a
  // uintvar, then that many bytes; a text up to its zero; one short byte.
  auto valueSize = [&](size_t at) -> size_t {
    if (at >= n) return 0;
    const unsigned b = p[at];
    if (b >= 0x80) return 1;
    if (b <= 30) return at + 1 + b <= n ? 1 + b : 0;
    if (b == 31) {
      uint32_t length = 0;
      size_t i = at + 1;
      for (int k = 0; k < 5 && i < n; ++k, ++i) {
        length = (length << 7) | (p[i] & 0x7F);
        if (!(p[i] & 0x80)) {
          ++i;
          return i + length <= n ? i - at + length : 0;
        }
      }
      return 0;
    }
    for (size_t i = at; i < n; ++i) {
      if (p[i] == 0) return i - at + 1;
    }
    return 0;
  };
  static constexpr unsigned char kKnown[] = {0x81, 0x82, 0x85, 0x86, 0x88, 0x89, 0x8A,
                                             0x8B, 0x8C, 0x8D, 0x8F, 0x90, 0x96, 0x97, 0x98};
  size_t at = 0;
  while (at < n && p[at] != 0x84) {
    if (std::find(std::begin(kKnown), std::end(kKnown), p[at]) == std::end(kKnown)) return 1;
    const size_t value = valueSize(at + 1);
    if (value == 0) return 1;
    at += 1 + value;
  }
  if (at >= n) return 1;
  const size_t type = valueSize(at + 1);
  if (type == 0) return 1;
  // The body begins after the Content-Type field, its code byte and its
  // whole value (length prefix included).
  return static_cast<uint32_t>(at + 1 + type);
}

}  // namespace messages
