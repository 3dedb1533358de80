#include "plugins/calendar/CalendarBackupFiles.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include <pugixml.hpp>

#include "platform/core/module.h"
#include "platform/core/utf.h"

namespace calendar {

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
// The entry's text fields hold this many characters and a terminator.
constexpr size_t kTextLimit = 1000;

std::string Utf8Of(const char16_t* text) { return velmar::Utf16ToUtf8(text); }

// pugixml writes a carriage return as it stands, which every XML reader
// turns into a line feed: written as a reference it comes back.
std::string WithCarriageReturnsKept(const std::string& xml) {
  std::string out;
  out.reserve(xml.size());
  for (char c : xml) {
    if (c == '\r') out += "&#13;";
    else out += c;
  }
  return out;
}

void AddNumber(pugi::xml_node item, const char* name, long long value) {
  item.append_child(name).text().set(std::to_string(value).c_str());
}

// A number as the backup's older readers took it: blanks, a sign and the
// digits up to the first other character; nothing readable is 0, and a
// number past an int's range stays at its end.
int NumberOf(const char* text) {
  if (!text) return 0;
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The text into a field of 1000 characters and a terminator; a longer text
// is cut, never inside a surrogate pair.
void CopyText(const char* text, char16_t (&field)[kTextLimit + 1]) {
  std::u16string wide = velmar::Utf8ToUtf16(text ? text : "");
  size_t n = std::min(wide.size(), kTextLimit);
  if (n < wide.size() && n > 0 && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), field);
  field[n] = u'\0';
}

_MEC_CALENDAR ReadItem(const pugi::xml_node& item) {
  // Each field is the next element of its name after the one found before
  // it, as the file's order has it.
  pugi::xml_node cursor;
  auto next = [&](const char* name) -> const char* {
    pugi::xml_node found = cursor ? cursor.next_sibling(name) : item.child(name);
    if (!found) return "";
    cursor = found;
    return found.text().get();
  };
  // A fresh record for each item: a field an item lacks is empty, not the
  // previous item's.
  _MEC_CALENDAR e{};
  const int location = NumberOf(next("eLocation"));
  e.Location = location >= 0 && location <= 2 ? location : 3;
  e.CalendarIndex = static_cast<uint32_t>(NumberOf(next("uIndex")));
  CopyText(next("Subject"), e.Subject);
  CopyText(next("Address"), e.Local);
  CopyText(next("Description"), e.Description);
  e.StartDate = NumberOf(next("StartDate"));
  e.EndDate = NumberOf(next("EndDate"));
  e.StartTime = static_cast<uint16_t>(NumberOf(next("StartTime")));
  e.EndTime = static_cast<uint16_t>(NumberOf(next("EndTime")));
  if (const int allDay = NumberOf(next("AllDay")); allDay == 0 || allDay == 1) e.AllDay = allDay;
  if (const int repeat = NumberOf(next("Repeat")); repeat >= 0 && repeat <= 6) e.RepeatType = repeat;
  int32_t* alarms[5] = {&e.AlarmType1, &e.AlarmType2, &e.AlarmType3, &e.AlarmType4, &e.AlarmType5};
  int set = 0;
  for (int32_t* alarm : alarms) {
    if (const int type = NumberOf(next("AlarmType")); type >= 0 && type <= 15) *alarm = type;
    set += *alarm != 0 ? 1 : 0;
  }
  e.AlarmNum = static_cast<uint16_t>(set);
  e.nSaveMode = 0;
  return e;
}

}  // namespace

std::string XmlBackupDocument(const std::vector<_MEC_CALENDAR>& entries) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("root");
  for (const _MEC_CALENDAR& e : entries) {
    pugi::xml_node item = root.append_child("ITEM");
    AddNumber(item, "eLocation", e.Location >= 0 && e.Location <= 2 ? e.Location : 3);
    AddNumber(item, "uIndex", e.CalendarIndex);
    item.append_child("Subject").text().set(Utf8Of(e.Subject).c_str());
    item.append_child("Address").text().set(Utf8Of(e.Local).c_str());
    item.append_child("Description").text().set(Utf8Of(e.Description).c_str());
    AddNumber(item, "StartDate", e.StartDate);
    AddNumber(item, "EndDate", e.EndDate);
    AddNumber(item, "StartTime", e.StartTime);
    AddNumber(item, "EndTime", e.EndTime);
    AddNumber(item, "AllDay", e.AllDay != 0 ? 1 : 0);
    if (e.RepeatType >= 0 && e.RepeatType <= 6) AddNumber(item, "Repeat", e.RepeatType);
    for (int32_t alarm : {e.AlarmType1, e.AlarmType2, e.AlarmType3, e.AlarmType4, e.AlarmType5})
      if (alarm >= 0 && alarm <= 15) AddNumber(item, "AlarmType", alarm);
  }
  std::ostringstream out;
  document.save(out, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return kDeclaration + WithCarriageReturnsKept(out.str());
}

std::optional<std::vector<_MEC_CALENDAR>> ReadXmlBackupFile(const std::string& path) {
  pugi::xml_document document;
  // The default parse reads no document type and expands no entity but the
  // five of XML and character references: a file cannot reach outside.
  if (!document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto)) return std::nullopt;
  std::vector<_MEC_CALENDAR> entries;
  for (pugi::xml_node item : document.document_element().children("ITEM")) entries.push_back(ReadItem(item));
  return entries;
}

const char* VcsFilePrefix(int location) { return location == 1 ? "Phone_" : "PC_"; }

std::string VcsFileName(const char* prefix, uint32_t index) {
  return std::string(prefix) + std::to_string(index) + ".vcs";
}

bool IsVcsFileName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".vcs";
}

namespace {

// The card formats' exports EncodeCalendarTovCalendarFile (ordinal 4) and
// DecodeCalendarFromvCalendarFile (ordinal 5), as the library ships them.
constexpr unsigned kOrdinalEncodeCalendar = 4;
constexpr unsigned kOrdinalDecodeCalendar = 5;
using EncodeCalendarFile = int32_t (*)(const _MEC_CALENDAR*, LPCWSTR);
using DecodeCalendarFile = int32_t (*)(LPCWSTR, _MEC_CALENDAR*);

struct VcsCalls {
  EncodeCalendarFile encode = nullptr;
  DecodeCalendarFile decode = nullptr;
};

// Bound at the first use that finds the library; until then each use tries
// again.
VcsCalls Calls() {
  static std::mutex mutex;
  static VcsCalls calls;
  std::lock_guard lock(mutex);
  if (calls.encode && calls.decode) return calls;
  HMODULE library = LoadLibraryW(u"CardFormats.dll");
  if (!library) return calls;
  calls.encode =
      reinterpret_cast<EncodeCalendarFile>(GetProcAddress(library, MAKEINTRESOURCEA(kOrdinalEncodeCalendar)));
  calls.decode =
      reinterpret_cast<DecodeCalendarFile>(GetProcAddress(library, MAKEINTRESOURCEA(kOrdinalDecodeCalendar)));
  return calls;
}

}  // namespace

int EncodeVcsFile(const _MEC_CALENDAR& entry, const CString& path) {
  const VcsCalls calls = Calls();
  return calls.encode ? calls.encode(&entry, path.GetString()) : -1;
}

int DecodeVcsFile(const CString& path, _MEC_CALENDAR& entry) {
  const VcsCalls calls = Calls();
  return calls.decode ? calls.decode(path.GetString(), &entry) : -1;
}

}  // namespace calendar
