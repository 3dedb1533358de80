#include "plugins/messages/KeptHandOvers.h"

#include <algorithm>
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

namespace messages {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFirstLine = "VelmarHandOver 1";
constexpr const char* kExtension = ".handover";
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
  if (fields.size() != 4 || !fields.count("operation") || !fields.count("copy")) return false;
  const std::string& operation = fields["operation"];
  if (operation != "send" && operation != "save") return false;
  kept.send = operation == "send";
  if (!Number(fields["sim"], 0, 2, kept.sim) || !Number(fields["store"], MEC_LOCATION_PHONE, MEC_LOCATION_PC, kept.store))
    return false;
  // A name, not a path: the copy lies in "MMSData", and only there.
  const std::string& name = fields["copy"];
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
  const std::string folder = MmsDataFolder();
  kept.copy = folder + "/" + name;
  return FileInsideFolder(kept.copy, folder);
}

}  // namespace

std::string HandOverFolder() { return velmar::PrivateSubfolder(velmar::UserDataFolder(), "MMSHandOver"); }

std::string KeepHandOver(const KeptHandOver& kept) {
  const std::string name = fs::path(kept.copy).filename().string();
  if (name.empty()) return {};
  std::ostringstream record;
  record << kFirstLine << "\n"
         << "operation=" << (kept.send ? "send" : "save") << "\n"
         << "sim=" << kept.sim << "\n"
         << "store=" << kept.store << "\n"
         << "copy=" << name << "\n";
  const std::string bytes = record.str();
  const std::string base = fs::path(name).stem().string();
  return velmar::WriteNewFile(
      HandOverFolder(), [&base](int n) { return base + (n ? "-" + std::to_string(n) : "") + kExtension; },
      bytes.data(), bytes.size());
}

std::vector<KeptHandOver> ReadKeptHandOvers(std::vector<std::string>& refused) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(HandOverFolder(), ec)) {
    const std::string name = entry.path().filename().string();
    // Half-written records (a write's temporary file) are no records.
    if (name.size() > std::string(kExtension).size() && name.ends_with(kExtension)) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<KeptHandOver> kept;
  for (const std::string& file : files) {
    const velmar::BoundedRead read = velmar::ReadRegularFile(file, kMaxRecordBytes);
    KeptHandOver one;
    if (read.status != velmar::BoundedRead::kRead || !Parse(read.bytes, one)) {
      refused.push_back(file);
      continue;
    }
    one.file = file;
    kept.push_back(std::move(one));
  }
  return kept;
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
