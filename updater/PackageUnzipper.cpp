#include "updater/PackageUnzipper.h"

#include <zip.h>

#include <filesystem>
#include <vector>

#include "platform/core/confined.h"
#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace {

constexpr uint32_t kDirectoryAttribute = 16;
constexpr uint32_t kUnixTypeMask = 0170000, kUnixLink = 0120000;

// What a package may unpack to: at most this many times its own size (a
// firmware image packs a few times smaller, a zip bomb a thousand times),
// and never less than kLeastBound; never more than the disk has, less a
// reserve the system keeps.
constexpr long long kMostRatio = 100;
constexpr long long kLeastBound = 16ll << 20;
constexpr long long kDiskReserve = 64ll << 20;

long long FreeBytes(const std::string& folder) {
  std::error_code error;
  const auto space = std::filesystem::space(folder, error);
  return error ? 0 : static_cast<long long>(space.available);
}

}  // namespace

CPackageUnzipper::~CPackageUnzipper() { Close(); }

void CPackageUnzipper::Close() {
  if (m_archive) zip_discard(m_archive);
  m_archive = nullptr;
}

bool CPackageUnzipper::Fail(const std::string& why, Failure kind) {
  m_lastError = why;
  m_failure = kind;
  Close();
  return false;
}

std::string CPackageUnzipper::ConfinedName(const std::string& raw) {
  std::string name = raw;
  for (char& c : name)
    if (c == '\\') c = '/';
  // A drive ("C:x") or a stream name: a ':' is never part of a plain path.
  if (name.find(':') != std::string::npos || name.empty() || name.front() == '/') return {};
  // "./a.txt" and "a//b.txt" are the paths "a.txt" and "a/b.txt", as every
  // unzip program takes them; a ".." part stays and refuses the name.
  const bool folder = name.back() == '/';
  std::string normal;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") normal += (normal.empty() ? "" : "/") + part;
    start = end + 1;
  }
  if (normal.empty() || !velmar::ConfinedFolder::IsConfinedPath(normal)) return {};
  return folder ? normal + "/" : normal;
}

bool CPackageUnzipper::UnzipAll(const std::u16string& zipPath, const std::u16string& target) {
  m_lastError.clear();
  m_failure = Failure::None;
  m_cancel = false;
  if (zipPath.empty() || target.empty()) return Fail("no archive or no target");
  const std::string path = velmar::Utf16ToUtf8(zipPath);
  if (!velmar::FileExists(path)) return Fail("no archive " + path);
  velmar::ConfinedFolder folder(velmar::Utf16ToUtf8(target));
  if (!folder.IsOpen()) return Fail("the target folder cannot be made");

  int error = 0;
  Close();
  m_archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  m_lastResult = error;
  if (!m_archive) return Fail("not a readable archive (" + std::to_string(error) + ")", Failure::Damaged);
  const zip_int64_t count = zip_get_num_entries(m_archive, 0);
  if (count < 0) return Fail("the items cannot be counted");

  // Every name first: a hostile item refuses the archive before anything of
  // it is written.
  std::vector<std::string> names;
  std::vector<uint32_t> attributes;
  std::vector<bool> executable;
  std::vector<long long> sizes;
  std::error_code sizeError;
  const long long archiveSize = static_cast<long long>(std::filesystem::file_size(path, sizeError));
  const long long ratioBound = std::max(archiveSize * kMostRatio, kLeastBound);
  const long long diskBound = FreeBytes(velmar::Utf16ToUtf8(target)) - kDiskReserve;
  const long long bound = std::min(ratioBound, diskBound);
  // Past the bound: the disk's, or the package's own.
  auto overBound = [&] { return bound == diskBound ? Failure::NoRoom : Failure::TooLarge; };
  long long declared = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!raw) return Fail("item " + std::to_string(i) + " cannot be read");
    zip_uint8_t system = 0;
    zip_uint32_t external = 0;
    if (zip_file_get_external_attributes(m_archive, static_cast<zip_uint64_t>(i), 0, &system, &external) != 0)
      return Fail("item " + std::to_string(i) + " cannot be read");
    if (system == ZIP_OPSYS_UNIX && ((external >> 16) & kUnixTypeMask) == kUnixLink)
      return Fail(std::string("a link entry: ") + raw, Failure::Unsafe);
    const std::string name = ConfinedName(raw);
    if (name.empty()) return Fail(std::string("an entry outside its folder: ") + raw, Failure::Unsafe);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
      return Fail("item " + std::to_string(i) + " cannot be read");
    declared += static_cast<long long>(std::min<zip_uint64_t>(stat.size, 1ull << 62));
    if (declared > bound)
      return Fail("the items would take more than " + std::to_string(bound) + " bytes", overBound());
    sizes.push_back(static_cast<long long>(stat.size));
    names.push_back(name);
    attributes.push_back(external & 0xFF);
    // As Info-ZIP's unzip does: an item its owner could run stays runnable.
    executable.push_back(system == ZIP_OPSYS_UNIX && ((external >> 16) & 0100) != 0);
  }

  std::vector<char> buffer(1 << 20);
  // What the items declare is checked above; what they really hold is
  // counted as it comes, in case the archive lies.
  long long total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    if (m_callback) m_callback(&m_cancel);
    if (m_cancel) return Fail("cancelled");
    m_index = i;
    m_name = names[static_cast<size_t>(i)];
    m_attributes = attributes[static_cast<size_t>(i)];
    if (m_attributes == kDirectoryAttribute || m_name.back() == '/') {
      if (!folder.MakeFolders(m_name)) return Fail("the folder " + m_name + " cannot be made");
      continue;
    }
    zip_file_t* item = zip_fopen_index(m_archive, static_cast<zip_uint64_t>(i), 0);
    if (!item) return Fail(m_name + " cannot be opened in the archive");
    auto file = folder.Create(m_name, executable[static_cast<size_t>(i)]);
    bool written = file != nullptr;
    std::string damage;
    Failure kind = Failure::Other;
    long long itemBytes = 0;
    for (zip_int64_t n; written && (n = zip_fread(item, buffer.data(), buffer.size())) != 0;) {
      // A cancel is taken within a large item too, not only after it: the
      // item is not written then.
      if (m_callback) m_callback(&m_cancel);
      if (m_cancel) break;
      if (n < 0) {
        kind = Failure::Damaged;
        const zip_error_t* error = zip_file_get_error(item);
        damage = zip_error_code_zip(error) == ZIP_ER_CRC ? m_name + " is damaged: its CRC does not match"
                                                          : m_name + " cannot be read from the archive";
        written = false;
        break;
      }
      itemBytes += n;
      total += n;
      if (itemBytes > sizes[static_cast<size_t>(i)] || total > bound) {
        kind = itemBytes > sizes[static_cast<size_t>(i)] ? Failure::Damaged : overBound();
        damage = m_name + " holds more than the archive declares";
        written = false;
        break;
      }
      written = file->Write(buffer.data(), static_cast<size_t>(n));
    }
    zip_fclose(item);
    if (m_cancel) return Fail("cancelled");
    if (!damage.empty()) return Fail(damage, kind);
    if (!written || !file->Close()) return Fail(m_name + " cannot be written");
  }
  Close();
  return true;
}
