#include "plugins/messages/MessagesBackup.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

 private:
  pugi::xml_node parent_, after_;
};

// A decimal number as the writers write it: blanks around it, a sign, at
// least one digit and nothing else.
bool StrictNumber(const std::u16string& text, int64_t& value) {
  size_t a = 0, b = text.size();
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  bool negative = false;
  if (a < b && (text[a] == u'-' || text[a] == u'+')) negative = text[a++] == u'-';
  if (a == b || b - a > 18) return false;
  int64_t n = 0;
  for (size_t i = a; i < b; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    n = n * 10 + (text[i] - u'0');
  }
  value = negative ? -n : n;
  return true;
}

bool RealDateTime(const _MEC_DATE_TIME& t) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.uYear < 1 || t.uYear > 9999 || t.uMonth < 1 || t.uMonth > 12) return false;
  const bool leap = (t.uYear % 4 == 0 && t.uYear % 100 != 0) || t.uYear % 400 == 0;
  const int days = kDays[t.uMonth - 1] + (t.uMonth == 2 && leap ? 1 : 0);
  return t.uDay >= 1 && t.uDay <= days && t.uHour <= 23 && t.uMinute <= 59 && t.uSecond <= 59;
}

std::u16string DateText(const _MEC_DATE_TIME& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%u-%u-%u %u:%u:%u", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond);
  return Utf8ToUtf16(text);
}

// Reads the elements of one item in the writers' order into a message; the
// first fault found is written into the contents and ends the item.
class ItemReader {
 public:
  ItemReader(BackupContents& out, int item) : out_(out), item_(item) {}

  bool Fail(BackupFault fault, const char* element, std::u16string value = {}) {
    out_.fault = fault;
    out_.item = item_;
    out_.element = element;
    out_.value = std::move(value);
    return false;
  }
  bool Child(InOrder& in, const char* name, pugi::xml_node& node) {
    node = in.Next(name);
    return node ? true : Fail(BackupFault::Missing, name);
  }
  bool Number(pugi::xml_node node, const char* name, int64_t low, int64_t high, int64_t& value) {
    const std::u16string text = TextOf(node);
    if (!StrictNumber(text, value)) return Fail(BackupFault::NoNumber, name, text);
    if (value < low || value > high) return Fail(BackupFault::OutOfRange, name, text);
    return true;
  }
  bool Number(InOrder& in, const char* name, int64_t low, int64_t high, int64_t& value) {
    pugi::xml_node node;
    return Child(in, name, node) && Number(node, name, low, high, value);
  }
  // A 32-bit unsigned field; older writers printed the large ones negative.
  bool Unsigned(InOrder& in, const char* name, uint32_t& field) {
    int64_t v = 0;
    if (!Number(in, name, INT32_MIN, UINT32_MAX, v)) return false;
    field = static_cast<uint32_t>(v);
    return true;
  }
  bool Word(InOrder& in, const char* name, uint16_t& field, int64_t high = UINT16_MAX) {
    int64_t v = 0;
    if (!Number(in, name, 0, high, v)) return false;
    field = static_cast<uint16_t>(v);
    return true;
  }
  // A text of at most `limit` units.
  bool Text(InOrder& in, const char* name, size_t limit, std::u16string& field) {
    pugi::xml_node node;
    if (!Child(in, name, node)) return false;
    field = TextOf(node);
    return field.size() <= limit || Fail(BackupFault::OutOfRange, name, field.substr(0, 40));
  }

  // The whole item; `firstOnPc` is the side of the file's first item.
  bool Read(pugi::xml_node item, std::optional<bool>& firstOnPc, StoredMessage& m) {
    auto& f = m.fields;
    InOrder in(item);
    // Older files leave the location out for the second SIM: read as 0.
    if (pugi::xml_node loc = in.Next("eLocation")) {
      int64_t location = 0;
      if (!Number(loc, "eLocation", 0, 4, location)) return false;
      if (location == 3) return Fail(BackupFault::OutOfRange, "eLocation", TextOf(loc));
      f.eLocation = static_cast<int32_t>(location);
    }
    const bool pc = f.eLocation == MEC_LOCATION_PC;
    if (!firstOnPc) firstOnPc = pc;
    if (*firstOnPc != pc) return Fail(BackupFault::OtherStore, "eLocation", Utf8ToUtf16(std::to_string(f.eLocation)));
    pugi::xml_node headNode;
    if (!Unsigned(in, "uSize", f.uSize) || !Child(in, "eMsgHead", headNode)) return false;
    InOrder h(headNode);
    int64_t code = 0, status = 0, minutes = 0;
    if (!Unsigned(h, "uIndex", f.uIndex) || !Unsigned(h, "uBoxID", f.uBoxID) || !Number(h, "eType", 0, 5, code) ||
        !Number(h, "eStatus", 0, 6, status) || !Text(h, "szFromNumber", 649, m.from) ||
        !Text(h, "szToNumber", 999, m.to) || !Text(h, "szScaNumber", 649, m.sca) ||
        !Unsigned(h, "uSizeofMsgTitle", f.uSizeofMsgTitle) || !Text(h, "pTitle", SIZE_MAX, m.title) ||
        !Word(h, "uYear", f.time.uYear) || !Word(h, "uMonth", f.time.uMonth) || !Word(h, "uDay", f.time.uDay) ||
        !Word(h, "uHour", f.time.uHour) || !Word(h, "uMinute", f.time.uMinute) ||
        !Word(h, "uSecond", f.time.uSecond) || !Word(h, "uMillisecond", f.time.uMillisecond, 999) ||
        !Number(h, "nMinutesFromUTC", -24 * 60, 24 * 60, minutes) || !Unsigned(h, "uIsConcat", f.uIsConcat) ||
        !Unsigned(h, "uConcatSum", f.uConcatSum))
      return false;
    if (!Text(in, "pMsgData", SIZE_MAX, m.data) || !Unsigned(in, "uSizeofMsgData", f.uSizeofMsgData)) return false;
    f.eType = kKindOfCode[code];
    f.eStatus = static_cast<int32_t>(status);
    f.time.nMinutesFromUTC = static_cast<int32_t>(minutes);
    m.hasTitle = true;
    m.hasData = true;
    const _MEC_DATE_TIME& t = f.time;
    // All zero: a message without a time (a phone's draft).
    const bool noTime = !t.uYear && !t.uMonth && !t.uDay && !t.uHour && !t.uMinute && !t.uSecond;
    if (!noTime && !RealDateTime(t)) return Fail(BackupFault::NoDate, "uYear", DateText(t));
    return true;
  }

 private:
  BackupContents& out_;
  int item_;
};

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

// Made owner-only when missing; a folder others may enter is not used.
std::string MmsDataFolder() { return velmar::PrivateSubfolder(velmar::UserDataFolder(), "MMSData"); }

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
  // A carriage return written raw reaches every other XML reader as a line
  // feed (line ends are normalised); as a reference it stays one. Only a
  // text can hold one: the layout's line ends are line feeds.
  std::string bytes;
  for (char c : out.str()) {
    if (c == '\r') {
      bytes += "&#13;";
    } else {
      bytes += c;
    }
  }
  // A new file is owner-only: it holds private messages.
  return velmar::ReplaceFileContents(path, bytes, 0600) ? BackupWrite::Written : BackupWrite::Failed;
}

BackupContents ReadBackupXml(const std::string& path, const std::string& mmsFolder) {
  BackupContents contents;
  contents.fault = BackupFault::NotBackup;
  pugi::xml_document doc;
  // Carriage returns of the texts are kept as they were written (older
  // files hold them raw, newer ones as references).
  const unsigned flags = pugi::parse_default & ~pugi::parse_eol;
  if (!doc.load_file(path.c_str(), flags, pugi::encoding_utf8)) return contents;
  pugi::xml_node root = doc.document_element();
  if (!root) return contents;
  contents.fault = BackupFault::None;
  std::optional<bool> firstOnPc;
  int number = 0;
  for (pugi::xml_node item = root.child("Item"); item; item = item.next_sibling("Item")) {
    ItemReader reader(contents, ++number);
    StoredMessage m;
    if (!reader.Read(item, firstOnPc, m)) {
      contents.records.clear();
      return contents;
    }
    if (m.fields.eType == MEC_MSG_MMS && !m.data.empty()) {
      // The content is taken as it lies, whole, and from the MMS folder only.
      const std::string file = Utf16ToUtf8(m.data);
      std::FILE* content = InsideFolder(m.data, mmsFolder) ? velmar::OpenRegularFileForRead(file) : nullptr;
      if (!content) {
        reader.Fail(InsideFolder(m.data, mmsFolder) ? BackupFault::MmsUnreadable : BackupFault::MmsOutside, "pMsgData",
                    m.data);
        contents.records.clear();
        return contents;
      }
      std::fclose(content);
      if (m.fields.uSizeofMsgData != 0) m.fields.uMmsOffset = MmsBodyOffset(file, m.fields.uSizeofMsgData);
    }
    contents.records.push_back(std::move(m));
  }
  contents.ok = true;
  return contents;
}

int GetBackupLocation(const std::string& path) {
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
  // Nothing is skipped on a guess: what cannot be walked goes whole.
  if (!ReadWhole(path, bytes) || bytes.empty()) return 0;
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
    if (std::find(std::begin(kKnown), std::end(kKnown), p[at]) == std::end(kKnown)) return 0;
    const size_t value = valueSize(at + 1);
    if (value == 0) return 0;
    at += 1 + value;
  }
  if (at >= n) return 0;
  const size_t type = valueSize(at + 1);
  if (type == 0) return 0;
  // The body begins after the Content-Type field, its code byte and its
  // whole value (length prefix included).
  return static_cast<uint32_t>(at + 1 + type);
}

}  // namespace messages
