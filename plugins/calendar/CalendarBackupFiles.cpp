#include "plugins/calendar/CalendarBackupFiles.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string_view>

#include <pugixml.hpp>

#include "device/types/CardFormats.h"
#include "platform/core/utf.h"
#include "plugins/calendar/CalendarCsv.h"
#include "plugins/calendar/CalendarIds.h"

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

// The text into a field of 1000 characters and a terminator; a longer text
// is cut, never inside a surrogate pair.
void CopyText(const char* text, char16_t (&field)[kTextLimit + 1]) {
  std::u16string wide = velmar::Utf8ToUtf16(text ? text : "");
  size_t n = std::min(wide.size(), kTextLimit);
  if (n < wide.size() && n > 0 && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), field);
  field[n] = u'\0';
}

// Reads one ITEM, checking each field; the first fault ends it.
class ItemReader {
 public:
  ItemReader(const pugi::xml_node& item, int number) : item_(item), number_(number) {}

  std::optional<XmlBackupFault> fault;

  // The text of the next element of this name after the one found before
  // it, as the file's order has it; null when there is none.
  const char* Next(const char* name, bool required) {
    pugi::xml_node found = cursor_ ? cursor_.next_sibling(name) : item_.child(name);
    if (!found) {
      // Written before the elements found so far? Then the order differs
      // from the writer's, which is no loss either.
      found = item_.child(name);
      for (const pugi::xml_node& taken : taken_)
        if (found == taken) found = pugi::xml_node();
    }
    if (!found) {
      if (required) Fail(XmlBackupFault::Kind::Missing, name, "");
      return nullptr;
    }
    cursor_ = found;
    taken_.push_back(found);
    return found.text().get();
  }

  // A decimal number of the element (blanks around it allowed); nullopt
  // when missing and not required, or on a fault.
  std::optional<long long> Number(const char* name, bool required) {
    const char* text = Next(name, required);
    if (!text || fault) return std::nullopt;
    std::string_view v(text);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
    const bool negative = !v.empty() && v.front() == '-';
    if (negative) v.remove_prefix(1);
    long long value = 0;
    bool digits = !v.empty() && v.size() <= 12;
    for (char c : v) {
      if (c < '0' || c > '9') digits = false;
      else value = value * 10 + (c - '0');
    }
    if (!digits) {
      Fail(XmlBackupFault::Kind::NoNumber, name, text);
      return std::nullopt;
    }
    return negative ? -value : value;
  }

  void Fail(XmlBackupFault::Kind kind, const char* name, const std::string& value) {
    if (fault) return;
    fault = XmlBackupFault{kind, number_, name, value.substr(0, velmar::Utf8CutPoint(value, 40))};
  }

 private:
  const pugi::xml_node& item_;
  int number_;
  pugi::xml_node cursor_;
  std::vector<pugi::xml_node> taken_;
};

// One ITEM into `e`; the fault, if any.
std::optional<XmlBackupFault> ReadItem(const pugi::xml_node& item, int number, _MEC_CALENDAR& e) {
  using Kind = XmlBackupFault::Kind;
  ItemReader r(item, number);
  e = _MEC_CALENDAR{};
  const auto location = r.Number("eLocation", true);
  if (location && *location != kLocationPhone && *location != kLocationPc)
    r.Fail(Kind::NoStore, "eLocation", std::to_string(*location));
  if (r.fault) return r.fault;
  e.Location = static_cast<int32_t>(*location);
  if (const auto index = r.Number("uIndex", true)) e.CalendarIndex = static_cast<uint32_t>(*index);
  if (const char* text = r.Next("Subject", true)) CopyText(text, e.Subject);
  if (const char* text = r.Next("Address", true)) CopyText(text, e.Local);
  if (const char* text = r.Next("Description", true)) CopyText(text, e.Description);
  auto date = [&](const char* name, bool zero) -> int32_t {
    const auto value = r.Number(name, true);
    if (!value) return 0;
    const int value32 = static_cast<int>(std::clamp<long long>(*value, INT_MIN, INT_MAX));
    if ((*value != 0 || !zero) && !files::IsDate(value32)) r.Fail(Kind::NoDate, name, std::to_string(*value));
    return value32;
  };
  auto time = [&](const char* name) -> uint16_t {
    const auto value = r.Number(name, true);
    if (!value) return 0;
    if (!files::IsTime(static_cast<int>(std::clamp<long long>(*value, INT_MIN, INT_MAX))))
      r.Fail(Kind::NoTime, name, std::to_string(*value));
    return static_cast<uint16_t>(std::clamp<long long>(*value, 0, 2359));
  };
  // An entry has a start; an end of 0 is no end, as the CSV files have it.
  e.StartDate = date("StartDate", false);
  e.EndDate = date("EndDate", true);
  e.StartTime = time("StartTime");
  e.EndTime = time("EndTime");
  auto ranged = [&](const char* name, bool required, long long high) -> int32_t {
    const auto value = r.Number(name, required);
    if (!value) return 0;
    if (*value < 0 || *value > high) r.Fail(Kind::OutOfRange, name, std::to_string(*value));
    return static_cast<int32_t>(std::clamp(*value, 0LL, high));
  };
  e.AllDay = ranged("AllDay", true, 1);
  e.RepeatType = ranged("Repeat", false, 6);
  int32_t* alarms[5] = {&e.AlarmType1, &e.AlarmType2, &e.AlarmType3, &e.AlarmType4, &e.AlarmType5};
  int set = 0;
  for (int32_t* alarm : alarms) {
    *alarm = ranged("AlarmType", false, 15);
    set += *alarm != 0 ? 1 : 0;
  }
  e.AlarmNum = static_cast<uint16_t>(set);
  e.nSaveMode = 0;
  return r.fault;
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

XmlBackupRead ReadXmlBackupFile(const std::string& path, size_t maxItems) {
  using Kind = XmlBackupFault::Kind;
  XmlBackupRead read;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || !std::filesystem::is_regular_file(path, error)) {
    read.fault = XmlBackupFault{Kind::NotABackup, 0, "", ""};
    return read;
  }
  if (size > kMaxXmlBackupBytes) {
    read.fault = XmlBackupFault{Kind::TooLarge, 0, "", std::to_string(size)};
    return read;
  }
  pugi::xml_document document;
  // The default parse reads no document type and expands no entity but the
  // five of XML and character references: a file cannot reach outside.
  if (!document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto)) {
    read.fault = XmlBackupFault{Kind::NotABackup, 0, "", ""};
    return read;
  }
  const auto items = document.document_element().children("ITEM");
  const size_t count = static_cast<size_t>(std::distance(items.begin(), items.end()));
  if (count == 0) {
    read.fault = XmlBackupFault{Kind::NotABackup, 0, "", ""};
    return read;
  }
  if (count > maxItems) {
    read.fault = XmlBackupFault{Kind::TooLarge, 0, "ITEM", std::to_string(count)};
    return read;
  }
  read.entries.reserve(count);
  int number = 0;
  for (const pugi::xml_node& item : items) {
    _MEC_CALENDAR entry;
    if (auto fault = ReadItem(item, ++number, entry)) {
      read.entries.clear();
      read.fault = std::move(fault);
      return read;
    }
    read.entries.push_back(entry);
  }
  return read;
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

int EncodeVcsFile(const _MEC_CALENDAR& entry, const CString& path) {
  const auto encode = BindCardFormats<CARDFORMATS_ORDINAL_ENCODE_CALENDAR>();
  return encode ? encode(&entry, path.GetString()) : -1;
}

int DecodeVcsFile(const CString& path, _MEC_CALENDAR& entry) {
  const auto decode = BindCardFormats<CARDFORMATS_ORDINAL_DECODE_CALENDAR>();
  return decode ? decode(path.GetString(), &entry) : -1;
}

}  // namespace calendar
