/*
 * Keeps a local copy of a phone file for the preview and decides whether it may be opened. Prepare
 * checks the name, finds the copy's folder from a hash of the phone path, and downloads only when
 * the stamp beside the copy differs from the one built from path, size and time. New or reused,
 * the copy then passes the check for programs. Folders it downloads into are noted in `m_made`,
 * which Clean empties.
 */
#include "plugins/files/FilesPreview.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "plugins/files/FilesModel.h"

namespace files {

namespace fs = std::filesystem;

namespace {

// The folder of a phone path: FNV-1a of its bytes, in hex.
std::string KeyOf(const std::string& phonePath) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : phonePath) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The path is part of the stamp, so if two paths ever met in one folder, the copy of one would not
// pass for the other's.
std::string StampOf(const PhoneFile& file, const std::optional<_MEC_DATE_TIME>& time) {
  std::string stamp = file.Path() + "\n" + std::to_string(file.size);
  if (time) {
    char text[40];
    std::snprintf(text, sizeof text, " %04u-%02u-%02u %02u:%02u:%02u", time->uYear, time->uMonth, time->uDay, time->uHour,
                  time->uMinute, time->uSecond);
    stamp += text;
  }
  return stamp;
}

// A file that cannot be opened gives an empty text, which equals no stamp.
std::string ReadAll(const fs::path& path, size_t most) {
  std::ifstream in(path, std::ios::binary);
  std::string data(most, '\0');
  in.read(data.data(), static_cast<std::streamsize>(most));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

}  // namespace

PreviewCopies::Result PreviewCopies::Prepare(const PhoneFile& file, const std::optional<_MEC_DATE_TIME>& time,
                                             std::string& path) {
  if (!IsSafePhoneName(file.name)) return Result::Failed;
  if (IsProgramName(velmar::Utf8ToUtf16(file.name))) return Result::Refused;
  const fs::path folder = fs::path(m_root) / KeyOf(file.Path());
  const fs::path copy = folder / file.name;
  const fs::path stampFile = folder / ".stamp";
  const std::string stamp = StampOf(file, time);
  std::error_code ec;
  path = copy.string();
  const bool current = fs::is_regular_file(copy, ec) && ReadAll(stampFile, 4096) == stamp;
  if (!current) {
    // The phone's files are the user's private data: every folder and copy
    // here is the owner's alone.
    if (!velmar::MakeDirs(folder.string(), 0700)) return Result::Failed;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    // Noted before the download, so Clean also removes what a failed one leaves.
    m_made.insert(folder.string());
    // The old stamp goes first and the new one is written only after success; a download that
    // breaks off thus leaves no stamp vouching for the copy.
    fs::remove(stampFile, ec);
    if (Device().Download(file.Path(), path, {}) != MEC_ERROR_SUCCESS || !fs::is_regular_file(copy, ec))
      return Result::Failed;
    std::ofstream(stampFile, std::ios::binary | std::ios::trunc) << stamp;
    fs::permissions(stampFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  }
  // What the phone sent may be a program whatever its name says.
  const auto perms = fs::status(copy, ec).permissions();
  // Read before the permissions are replaced below; afterwards no execute bit would be left to
  // find.
  const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const bool executable = (perms & exec) != fs::perms::none;
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  if (executable || IsProgramContent(ReadAll(copy, 4))) {
    fs::remove(copy, ec);
    // Without its stamp and copy, the next request downloads and judges the file anew.
    fs::remove(stampFile, ec);
    return Result::Refused;
  }
  return Result::Ready;
}

void PreviewCopies::Clean() {
  // Errors are passed over, as this also runs from the destructor: a folder that cannot be removed
  // stays.
  std::error_code ec;
  for (const std::string& folder : m_made) fs::remove_all(folder, ec);
  m_made.clear();
  // The "temp" folder goes too once nothing else is in it.
  fs::remove(m_root, ec);
}

}  // namespace files
