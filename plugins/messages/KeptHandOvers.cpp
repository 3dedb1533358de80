#include "plugins/messages/KeptHandOvers.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <system_error>

#include "mms/codec/MmsPdu.h"
#include "platform/core/filewrite.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MmsEditorLink.h"
#include "plugins/messages/StoredMessage.h"

namespace messages {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFirstLine = "VelmarHandOver 1";
constexpr const char* kExtension = ".handover";
constexpr const char* kHandOverFolderName = "MMSHandOver";
// A record is a few short lines; anything larger is not one.
constexpr uint64_t kMaxRecordBytes = 4096;
// A copy is a composed message, at most a few hundred KB; the bound only
// keeps a stray file from being read whole.
constexpr uint64_t kMaxCopyBytes = 16ull << 20;

bool Number(const std::string& text, int low, int high, int& value) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
  value = text[0] - '0';
  return value >= low && value <= high;
}

// A name of a file of "MMSData", not a path.
bool PlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool Unsigned(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::stoull(text);
  if (v > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// A status as KeepHandOver and KeepEditBinding write it: a signed 32-bit
// number, the phone's own (0 to 6 from a sound one, anything from another).
bool Signed(const std::string& text, int32_t& value) {
  const bool negative = text.starts_with('-');
  uint32_t magnitude = 0;
  if (!Unsigned(negative ? text.substr(1) : text, magnitude)) return false;
  const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// "location,box,index,status,data name" of the message edited. The status
// reads back as written: a status cut to 255 named another message than
// the one edited, and a negative one refused the whole record.
bool ParseEdit(const std::string& text, KeptHandOver& kept) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t comma; (comma = text.find(',', from)) != std::string::npos && parts.size() < 4; from = comma + 1)
    parts.push_back(text.substr(from, comma - from));
  parts.push_back(text.substr(from));
  uint32_t location = 0;
  int32_t status = 0;
  if (parts.size() != 5 || !Unsigned(parts[0], location) || !Unsigned(parts[1], kept.editBox) ||
      !Unsigned(parts[2], kept.editIndex) || !Signed(parts[3], status))
    return false;
  if (location != MEC_LOCATION_PC && location != MEC_LOCATION_PHONE) return false;
  if (!parts[4].empty() && !PlainName(parts[4])) return false;
  kept.edited = true;
  kept.editLocation = static_cast<int>(location);
  kept.editStatus = status;
  kept.editData = parts[4];
  return true;
}

// The record's fields; false for anything but the lines KeepHandOver writes.
bool Parse(const std::string& bytes, KeptHandOver& kept) {
  std::istringstream in(bytes);
  std::string line;
  if (!std::getline(in, line) || line != kFirstLine) return false;
  std::map<std::string, std::string> fields;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos || !fields.emplace(line.substr(0, eq), line.substr(eq + 1)).second) return false;
  }
  const bool edited = fields.count("edit") != 0;
  if (fields.size() != (edited ? 5u : 4u) || !fields.count("operation") || !fields.count("copy")) return false;
  if (edited && !ParseEdit(fields["edit"], kept)) return false;
  const std::string& operation = fields["operation"];
  if (operation != "send" && operation != "save") return false;
  kept.send = operation == "send";
  if (!Number(fields["sim"], 0, 2, kept.sim) || !Number(fields["store"], MEC_LOCATION_PHONE, MEC_LOCATION_PC, kept.store))
    return false;
  // A name, not a path: the copy lies in "MMSData", and only there.
  const std::string& name = fields["copy"];
  if (!PlainName(name)) return false;
  const std::string folder = MmsDataFolder();
  kept.copy = folder + "/" + name;
  return FileInsideFolder(kept.copy, folder);
}

// The record at `path`, read only when it is the program's own: a regular
// file with one name, never through a symbolic link (the folder is this
// user's alone, so what it holds is not swapped between the look and the
// read).
bool ReadOwnRecord(const std::string& path, std::string& bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec)) || ec || fs::hard_link_count(path, ec) != 1 || ec)
    return false;
  const velmar::BoundedRead read = velmar::ReadRegularFile(path, kMaxRecordBytes);
  if (read.status != velmar::BoundedRead::kRead) return false;
  bytes = read.bytes;
  return true;
}

}  // namespace

std::string HandOverFolder() { return velmar::PrivateSubfolder(velmar::UserDataFolder(), kHandOverFolderName); }

std::string RefusedHandOverFolder() {
  const std::string folder = velmar::UserDataFolder() + "/" + kHandOverFolderName;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec)) || velmar::IsPrivateFolder(HandOverFolder())) return {};
  return folder;
}

std::vector<std::string> RecordsIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // Half-written records (a write's temporary file) are no records.
    if (name.size() > std::string(kExtension).size() && name.ends_with(kExtension)) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string KeepHandOver(const KeptHandOver& kept) {
  const std::string name = fs::path(kept.copy).filename().string();
  if (name.empty()) return {};
  std::ostringstream record;
  record << kFirstLine << "\n"
         << "operation=" << (kept.send ? "send" : "save") << "\n"
         << "sim=" << kept.sim << "\n"
         << "store=" << kept.store << "\n"
         << "copy=" << name << "\n";
  if (kept.edited)
    record << "edit=" << kept.editLocation << "," << kept.editBox << "," << kept.editIndex << "," << kept.editStatus
           << "," << kept.editData << "\n";
  const std::string bytes = record.str();
  const std::string base = fs::path(name).stem().string();
  return velmar::WriteNewFile(
      HandOverFolder(), [&base](int n) { return base + (n ? "-" + std::to_string(n) : "") + kExtension; },
      bytes.data(), bytes.size());
}

std::vector<KeptHandOver> ReadKeptHandOvers(std::vector<std::string>& refused) {
  std::vector<KeptHandOver> read;
  for (const std::string& file : RecordsIn(HandOverFolder())) {
    std::string bytes;
    KeptHandOver one;
    if (!ReadOwnRecord(file, bytes) || !Parse(bytes, one)) {
      refused.push_back(file);
      continue;
    }
    one.file = file;
    read.push_back(std::move(one));
  }
  // One record per copy: the one named after it (as KeepHandOver names
  // it); a second record of a copy is not the program's, and one message is
  // never filed twice.
  std::map<std::string, size_t> records;
  for (const KeptHandOver& k : read) ++records[k.copy];
  std::vector<KeptHandOver> kept;
  for (KeptHandOver& k : read) {
    const std::string own = fs::path(k.copy).stem().string() + kExtension;
    if (records[k.copy] > 1 && fs::path(k.file).filename().string() != own) refused.push_back(k.file);
    else kept.push_back(std::move(k));
  }
  std::sort(refused.begin(), refused.end());
  return kept;
}

void KeepEditTarget(const StoredMessage& edited, KeptHandOver& kept) {
  kept.edited = true;
  kept.editLocation = edited.Location();
  kept.editBox = edited.fields.uBoxID;
  kept.editIndex = edited.fields.uIndex;
  kept.editStatus = edited.Status();
  const std::string data = edited.hasData ? velmar::Utf16ToUtf8(edited.data) : std::string();
  const std::string name = fs::path(data).filename().string();
  kept.editData = edited.Location() == MEC_LOCATION_PC && PlainName(name) && name.find('\n') == std::string::npos &&
                          FileInsideFolder(data, MmsDataFolder())
                      ? name
                      : std::string();
}

void KeepEditTarget(const KeptHandOver& bound, KeptHandOver& kept) {
  kept.edited = bound.edited;
  kept.editLocation = bound.editLocation;
  kept.editBox = bound.editBox;
  kept.editIndex = bound.editIndex;
  kept.editStatus = bound.editStatus;
  kept.editData = bound.editData;
}

bool IsEditTarget(const KeptHandOver& kept, const StoredMessage& message) {
  if (!kept.edited || message.fields.eType != MEC_MSG_MMS || message.Location() != kept.editLocation ||
      message.fields.uIndex != kept.editIndex || message.fields.uBoxID != kept.editBox ||
      message.Status() != kept.editStatus)
    return false;
  if (kept.editData.empty()) return true;
  return fs::path(velmar::Utf16ToUtf8(message.data)).filename().string() == kept.editData;
}

namespace {

constexpr const char* kBindingFirstLine = "VelmarEdit 1";

std::string BindingFile(uint32_t composer) {
  return HandOverFolder() + "/composer-" + std::to_string(composer) + ".edit";
}

// When process `pid` started, in clock ticks since the machine's start
// (the 22nd field of its stat, after the name in parentheses); "" when it
// does not run.
std::string ProcessStart(uint32_t pid) {
  const velmar::BoundedRead read = velmar::ReadRegularFile("/proc/" + std::to_string(pid) + "/stat", 4096);
  if (read.status != velmar::BoundedRead::kRead) return {};
  const size_t close = read.bytes.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(read.bytes.substr(close + 1));
  std::string field;
  // State is the 3rd field; the start time the 22nd.
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return {};
  return field;
}

}  // namespace

bool KeepEditBinding(uint32_t composer, const StoredMessage& edited) {
  const std::string started = ProcessStart(composer);
  if (started.empty()) return false;
  KeptHandOver target;
  KeepEditTarget(edited, target);
  std::ostringstream binding;
  binding << kBindingFirstLine << "\n"
          << "process=" << composer << "," << started << "\n"
          << "edit=" << target.editLocation << "," << target.editBox << "," << target.editIndex << ","
          << target.editStatus << "," << target.editData << "\n";
  return velmar::ReplaceFileContents(BindingFile(composer), binding.str(), 0600);
}

bool ReadEditBinding(uint32_t composer, KeptHandOver& target) {
  std::string bytes;
  if (!ReadOwnRecord(BindingFile(composer), bytes)) return false;
  std::istringstream in(bytes);
  std::string first, process, edit, more;
  if (!std::getline(in, first) || first != kBindingFirstLine || !std::getline(in, process) ||
      !std::getline(in, edit) || std::getline(in, more))
    return false;
  const std::string started = ProcessStart(composer);
  if (started.empty() || process != "process=" + std::to_string(composer) + "," + started) return false;
  return edit.starts_with("edit=") && ParseEdit(edit.substr(5), target);
}

void ForgetEditBinding(uint32_t composer) {
  std::error_code ec;
  fs::remove(BindingFile(composer), ec);
}

void ForgetEndedEditBindings() {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(HandOverFolder(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("composer-") || !name.ends_with(".edit")) continue;
    uint32_t pid = 0;
    KeptHandOver target;
    if (!Unsigned(name.substr(9, name.size() - 9 - 5), pid) || !ReadEditBinding(pid, target)) fs::remove(entry.path(), ec);
  }
}

void ForgetHandOver(const std::string& file) {
  std::error_code ec;
  if (!file.empty()) fs::remove(file, ec);
}

bool ReadKeptTexts(const std::string& copy, KeptTexts& texts) {
  const velmar::BoundedRead read = velmar::ReadRegularFile(copy, kMaxCopyBytes);
  if (read.status != velmar::BoundedRead::kRead || read.bytes.empty()) return false;
  MmsPduRecordPtr record =
      DecodeMmsPdu(static_cast<int>(read.bytes.size()), reinterpret_cast<const BYTE*>(read.bytes.data()));
  if (!record || record->body.empty()) return false;
  texts.receivers = velmar::Utf8ToUtf16(record->to);
  texts.subject = record->subject;
  return true;
}

}  // namespace messages
