#include "plugins/apps/AppsModel.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/apps/AppsDevice.h"

namespace apps {

namespace {

constexpr const char16_t* kHiddenPackages[] = {u"qev.com.duduzu"};
// Larger than any phone's package file: the file is read whole.
constexpr uintmax_t kMaxPackageFileBytes = 64u * 1024 * 1024;

bool Contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != std::u16string_view::npos; }

std::u16string Attribute(const pugi::xml_node& node, const char* name) {
  return velmar::Utf8ToUtf16(node.attribute(name).value());
}

// One package element into `record`; false when its details could not be
// read (the record keeps size 0 and no date).
bool ReadPackageElement(const pugi::xml_node& element, ApkRecord& record) {
  record.name = Attribute(element, "name");
  record.codePath = Attribute(element, "codePath");
  record.isSystem = IsSystemAttributes(element.attribute("system").value(), element.attribute("flags").value()) ? 1 : 0;
  record.version = Attribute(element, "version");
  if (record.isSystem) return true;
  ApkDetails details;
  if (Device().QueryDetails(record.codePath, details) != MEC_ERROR_SUCCESS) return false;
  record.size = details.size;
  record.dateText = details.date;
  record.detailText = details.detail;
  return true;
}

std::u16string Ascii(const char* text) { return velmar::Utf8ToUtf16(text); }

}  // namespace

bool IsHiddenPackage(const ApkRecord& record) {
  for (const char16_t* hidden : kHiddenPackages)
    if (record.name == hidden) return true;
  return false;
}

bool IsSystemAttributes(std::string_view system, std::string_view flags) {
  if (system == "true") return true;
  // The flags are a number whose lowest bit marks a system package.
  std::string text(flags);
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  return end != text.c_str() && (value & 1u);
}

int32_t LeadingNumber(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > INT32_MAX) value = INT32_MAX;  // a size past 2 GiB shows as the largest
  }
  return static_cast<int32_t>(negative ? -value : value);
}

bool ParsePackageList(const std::string& path, ApkList& list, const std::atomic<bool>* cancel) {
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error || bytes > kMaxPackageFileBytes) return false;
  // The file comes from the phone: read without its document type, so no
  // entity of it is ever expanded.
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str(), pugi::parse_default)) return false;
  int roots = 0;
  for (const pugi::xml_node& node : doc.children())
    if (node.type() == pugi::node_element) ++roots;
  if (roots != 1) return false;
  for (const pugi::xml_node& element : doc.document_element().children("package")) {
    ApkRecord record;
    if (cancel && cancel->load()) {
      record.name = Attribute(element, "name");
      record.codePath = Attribute(element, "codePath");
      record.version = Attribute(element, "version");
      record.isSystem = IsSystemAttributes(element.attribute("system").value(), element.attribute("flags").value());
    } else {
      ReadPackageElement(element, record);
    }
    list.push_back(std::move(record));
  }
  return true;
}

ApkList AppList::Copy() const {
  std::lock_guard lock(m_lock);
  return m_list;
}

void AppList::Replace(ApkList list) {
  std::lock_guard lock(m_lock);
  m_list.swap(list);
}

size_t AppList::Size() const {
  std::lock_guard lock(m_lock);
  return m_list.size();
}

AppList& GetAppList() {
  static AppList list;
  return list;
}

PullResult PullPackageList(AppList& list, bool refresh, const std::atomic<bool>* cancel) {
  if (!refresh) return PullResult::kKept;
  const auto cancelled = [cancel] { return cancel && cancel->load(); };
  // The user's own scratch folder: the program folder may be read-only and
  // is shared by every user.
  // The file comes under a name of its own and replaces the copy only once
  // it reads as a list; a pull the user stops leaves list and copy as they
  // were, one that fails shows nothing of the old packages.
  const std::string local = velmar::TempFolder() + "/" + kLocalPackageFile;
  const std::string part = local + ".part";
  std::remove(part.c_str());
  const auto failed = [&](PullResult why) {
    std::remove(part.c_str());
    if (cancelled()) return PullResult::kCancelled;
    list.Clear();
    std::remove(local.c_str());
    return why;
  };
  if (Device().PullFile(kPhonePackageFile, velmar::Utf8ToUtf16(part)) != MEC_ERROR_SUCCESS)
    return failed(PullResult::kNotPulled);
  if (cancelled()) return failed(PullResult::kCancelled);
  ApkList read;
  if (!ParsePackageList(part, read, cancel)) return failed(PullResult::kNotAList);
  if (cancelled()) return failed(PullResult::kCancelled);
  if (std::rename(part.c_str(), local.c_str()) != 0) std::remove(part.c_str());
  list.Replace(std::move(read));
  return PullResult::kPulled;
}

int CountSystemApps(const ApkList& list) {
  int n = 0;
  for (const ApkRecord& r : list) n += r.isSystem ? 1 : 0;
  return n;
}

int CountInstalledApps(const ApkList& list) {
  int n = 0;
  for (const ApkRecord& r : list) n += !r.isSystem && !IsHiddenPackage(r) ? 1 : 0;
  return n;
}

bool MatchesSearch(const ApkRecord& record, std::u16string_view s) {
  if (Contains(record.name, s) || Contains(record.version, s)) return true;
  if (record.isSystem) return false;
  return Contains(record.codePath, s) || Contains(record.dateText, s) || Contains(record.detailText, s);
}

std::u16string FormatApkDate(std::u16string_view text) {
  int numbers[3] = {};
  int found = 0;
  size_t i = 0;
  while (found < 3 && i < text.size()) {
    if (text[i] < u'0' || text[i] > u'9') {
      ++i;
      continue;
    }
    int value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) value = std::min(value * 10 + (text[i] - u'0'), 99999);
    numbers[found++] = value;
  }
  if (found < 3) return std::u16string(text);
  char out[40];
  std::snprintf(out, sizeof out, "%02d-%02d-%04d", numbers[2], numbers[1], numbers[0]);
  return Ascii(out);
}

std::u16string FormatApkSize(int32_t size) {
  const float x = static_cast<float>(size);
  char out[48];
  // A whole unit already counts in that unit: 1048576 bytes is "1.00 MB", never "1024.00 KB".
  if (x >= 1048576.0f) std::snprintf(out, sizeof out, "%.02f MB", x / 1048576.0f);
  else if (x >= 1024.0f) std::snprintf(out, sizeof out, "%.02f KB", x / 1024.0f);
  else std::snprintf(out, sizeof out, "%.02f B", x);
  return Ascii(out);
}

bool IsDayFirst(std::u16string_view style) {
  constexpr std::u16string_view kDayFirst = u"DDMMYYYY";
  if (style.size() != kDayFirst.size()) return false;
  for (size_t i = 0; i < style.size(); ++i) {
    char16_t c = style[i] >= u'a' && style[i] <= u'z' ? style[i] - 32 : style[i];
    if (c != kDayFirst[i]) return false;
  }
  return true;
}

std::vector<Row> InstalledRows(const ApkList& list, std::u16string_view search, bool dayFirst) {
  std::vector<Row> rows;
  for (const ApkRecord& r : list) {
    if (r.isSystem || IsHiddenPackage(r) || !MatchesSearch(r, search)) continue;
    rows.push_back({r.name, r.version, dayFirst ? FormatApkDate(r.dateText) : r.dateText, FormatApkSize(r.size), r.codePath});
  }
  return rows;
}

std::vector<Row> SystemRows(const ApkList& list, std::u16string_view search) {
  std::vector<Row> rows;
  for (const ApkRecord& r : list)
    if (r.isSystem && MatchesSearch(r, search)) rows.push_back({r.name, r.version});
  return rows;
}

bool IsSafePackageName(std::u16string_view name) {
  if (name.empty() || name.front() == u'.') return false;
  for (char16_t c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.';
    if (!ok) return false;
  }
  return true;
}

_MEC_ERROR InstallFromCopy(const std::u16string& pcPath) {
  namespace fs = std::filesystem;
  const fs::path source(velmar::Utf16ToUtf8(pcPath));
  // A folder of its own in the user's private temporary folder: no other
  // user reaches it, and no other install of ours shares it.
  std::error_code error;
  fs::path folder;
  std::random_device random;
  for (int attempt = 0; attempt < 16 && folder.empty(); ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "apk-%08x", static_cast<unsigned>(random()));
    const fs::path candidate = fs::path(velmar::TempFolder()) / name;
    if (fs::create_directory(candidate, error)) folder = candidate;
  }
  if (folder.empty()) return MEC_ERROR_FAILURE;
  // The copy keeps the file's name where it is a plain one: the phone may
  // show it while it installs.
  std::string name = source.filename().string();
  for (char& c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-')) c = '_';
  if (name.empty() || name.front() == '.') name = "package" + name;
  const fs::path copy = folder / name;
  _MEC_ERROR rc = MEC_ERROR_FAILURE;
  if (fs::is_regular_file(source, error) && fs::copy_file(source, copy, error))
    rc = Device().Install(velmar::Utf8ToUtf16(copy.string()));
  fs::remove_all(folder, error);
  return rc;
}

_MEC_ERROR UninstallPackage(const std::u16string& name) { return Device().Uninstall(name); }

std::string BackupStamp(const std::tm& t, bool dayFirst) {
  char out[96];
  if (dayFirst)
    std::snprintf(out, sizeof out, "%d-%d-%d-%d-%d-%d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  else
    std::snprintf(out, sizeof out, "%d-%d-%d-%d-%d-%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return out;
}

BackupResult BackupApks(const ApkList& list, const std::string& folder, const std::atomic<bool>* cancel) {
  namespace fs = std::filesystem;
  BackupResult result;
  if (list.empty()) return result;
  std::error_code error;
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder, error)) {
    for (const ApkRecord& r : list) result.failed += r.isSystem ? 0 : 1;
    return result;
  }
  result.folderMade = true;
  for (const ApkRecord& r : list) {
    if (r.isSystem) continue;
    if (cancel && cancel->load()) break;
    // The name comes from the phone: a name that is no package name would
    // reach out of the folder or name another file.
    if (!IsSafePackageName(r.name)) {
      ++result.failed;
      continue;
    }
    const std::string dest = folder + "/" + velmar::Utf16ToUtf8(r.name) + ".apk";
    fs::remove(dest, error);
    if (Device().PullFile(r.codePath, velmar::Utf8ToUtf16(dest)) != MEC_ERROR_SUCCESS) {
      ++result.failed;
      continue;
    }
    ++result.copied;
    if (IsHiddenPackage(r)) ++result.hiddenCopied;
  }
  return result;
}

std::u16string FillCounts(std::u16string_view text, std::initializer_list<int> numbers) {
  std::u16string out;
  auto next = numbers.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'd' && next != numbers.end()) {
      out += velmar::Utf8ToUtf16(std::to_string(*next++));
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace apps
