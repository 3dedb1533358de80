/*
 * Turns names, sizes, times and folders of both sides into row texts, listings and menu decisions.
 * Most of it works on its arguments alone; ReadPcFolder reads the disk, and PhoneListing asks the
 * device for a folder's files and then, through PhoneFileTime, for their times. Other code leans
 * on the name checks: PasteToPc and PreviewCopies call IsSafePhoneName before they write under a
 * phone's name, and the preview also asks IsProgramName and IsProgramContent, so loosening one of
 * these changes what reaches the PC's disk or its opener.
 */
#include "plugins/files/FilesModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/core/utf.h"

namespace files {

CString FormatPhoneSize(uint32_t bytes, const CString& kbText) { return FormatPcSize(bytes, kbText); }

// Only what follows the last dot counts: "a.tar.gz" gives "GZ File".
CString FormatPhoneType(std::u16string_view name, const CString& fileText) {
  std::u16string ext;
  const size_t dot = name.rfind(u'.');
  // A leading dot names a hidden file, not an extension.
  if (dot != std::u16string_view::npos && dot > 0) ext = name.substr(dot + 1);
  for (char16_t& c : ext) c = velmar::WToUpper(c);
  return CString(ext.c_str()) + u" " + fileText;
}

CString FormatStamp(const std::optional<_MEC_DATE_TIME>& time) {
  if (!time) return CString();
  CString text;
  text.Format(u"%04d-%02d-%02d %02d:%02d", time->uYear, time->uMonth, time->uDay, time->uHour, time->uMinute);
  return text;
}

// Both lists count alike, so a PC file and its copy on the phone show one
// size, and a file below half a kilobyte still shows one.
CString FormatPcSize(uint64_t bytes, const CString& kbText) {
  // 1 and 1024 bytes give 1, 1025 gives 2. Testing the remainder, instead of adding 1023 before
  // the division, cannot overflow near the type's top.
  const uint64_t kb = bytes / 1024 + (bytes % 1024 != 0);
  CString text;
  text.Format(u"%llu ", static_cast<unsigned long long>(kb));
  return text + kbText;
}

bool IsSafePhoneName(std::string_view utf8) {
  if (utf8.empty() || utf8 == "." || utf8 == "..") return false;
  for (unsigned char c : utf8) {
    // The unsigned loop variable matters: as a signed char, the bytes of a non-ASCII letter would
    // be negative and fall below 0x20.
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  }
  // Text that is not UTF-8 would be turned into other bytes on its way to a
  // PC name.
  return velmar::Utf16ToUtf8(velmar::Utf8ToUtf16(utf8)) == utf8;
}

std::optional<std::vector<PcEntry>> ReadPcFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(fs::path(path), ec);
  if (ec) return std::nullopt;
  std::vector<PcEntry> folders, plain;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A link shows what it leads to; a broken one is left out.
    std::error_code e;
    // Uses an error code of its own: the loop ends on `ec`, and one unreadable entry must not cut
    // the listing short.
    const fs::file_status st = fs::status(it->path(), e);
    if (e || !fs::exists(st)) continue;
    PcEntry entry;
    entry.name = velmar::Utf8ToUtf16(name);
    entry.folder = fs::is_directory(st);
    entry.bytes = entry.folder ? 0 : static_cast<uint64_t>(fs::file_size(it->path(), e));
    if (e) entry.bytes = 0;
    const auto written = fs::last_write_time(it->path(), e);
    // The file clock may count from another epoch than the system clock, so the time is carried
    // over by its distance from now: a file written 60 seconds ago becomes the system's now less
    // 60 seconds. Without a readable time the entry keeps an empty text.
    if (!e) {
      const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
      const time_t t = std::chrono::system_clock::to_time_t(system);
      std::tm local{};
      localtime_r(&t, &local);
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min);
      entry.time = velmar::Utf8ToUtf16(text);
    }
    (entry.folder ? folders : plain).push_back(std::move(entry));
  }
  // Compares UTF-16 units, not by language or case: "Zoo" comes before "abc".
  auto byName = [](const PcEntry& a, const PcEntry& b) { return a.name < b.name; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(plain.begin(), plain.end(), byName);
  folders.insert(folders.end(), plain.begin(), plain.end());
  return folders;
}

namespace {
// Keeps the dot, as the tables below do, and takes a leading one too: a file named just ".sh" has
// the extension ".sh".
std::u16string Extension(std::u16string_view name) {
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot));
}
}  // namespace

bool IsMediaName(std::u16string_view name) {
  static const std::u16string kMedia[] = {u".mp3", u".MP3", u".mid", u".MID", u".avi", u".AVI", u".mp4"};
  const std::u16string ext = Extension(name);
  return std::find(std::begin(kMedia), std::end(kMedia), ext) != std::end(kMedia);
}

bool IsProgramName(std::u16string_view name) {
  static const char* const kPrograms[] = {
      ".sh",  ".bash", ".zsh", ".csh", ".ksh", ".fish", ".py",  ".pyw", ".pl",  ".rb",   ".php", ".lua",
      ".tcl", ".run",  ".bin", ".desktop", ".appimage", ".exe", ".com", ".bat", ".cmd", ".msi", ".scr",
      ".pif", ".cpl", ".vbs", ".vbe", ".js",  ".jse", ".wsf", ".wsh", ".ps1", ".jar", ".lnk", ".reg"};
  // Lowered before the search, so "Setup.EXE" meets ".exe"; a table entry with a capital in it
  // would never match.
  std::u16string ext = Extension(name);
  for (char16_t& c : ext) c = velmar::WToLower(c);
  const std::string lower = velmar::Utf16ToUtf8(ext);
  return std::find(std::begin(kPrograms), std::end(kPrograms), lower) != std::end(kPrograms);
}

bool IsProgramContent(std::string_view head) {
  // The literal is split because "E" is a hex digit and would be read as part of the escape. A
  // head shorter than the pattern just does not match.
  return head.substr(0, 2) == "#!" || head.substr(0, 4) == "\x7f" "ELF";
}

// Starts with everything offered and takes away what does not fit, so the order of the rules does
// not matter for what is switched off.
PhoneMenu PhoneMenuRules(const PhoneMenuInput& in) {
  PhoneMenu m;
  if (!in.onRow) {
    m.preview = m.cut = m.copy = m.del = false;
    if (in.rows == 0) m.selectAll = m.unselect = false;
  } else {
    // With no row selected, `lastIsFolder` speaks of the first row, so 0 is handled like 1.
    if (in.selected < 2) m.previewOpens = in.lastIsFolder;
    else m.preview = false;
    if (in.folderSelected || in.mediaSelected) m.cut = m.copy = m.del = false;
    // In these two folders even selecting is off, but paste is left to the clipboard rule below.
    if (in.folderName == u"Wallpapers" || in.folderName == u"Ringtones")
      m.cut = m.copy = m.del = m.selectAll = m.unselect = false;
  }
  // The root has no folder to paste into.
  if (!in.clipboardFilled || in.clipboardHasPcFolder || in.atRoot) m.paste = false;
  if (in.atRoot) m.up = false;
  return m;
}

PcMenu PcMenuRules(const PcMenuInput& in) {
  PcMenu m;
  if (!in.onRow) {
    m.del = m.rename = m.copy = m.cut = m.preview = false;
    if (in.rows == 0) m.selectAll = m.unselect = m.preview = false;
  } else {
    // Unlike the phone's rules, a folder in the selection does not switch off cut, copy or delete
    // here.
    if (in.selected != 1) m.preview = false;
    else m.previewOpens = in.singleIsFolder;
  }
  // No folder to paste into above the top folders.
  if (!in.clipboardFilled || in.atRoot) m.paste = false;
  if (in.atRoot) m.up = false;
  return m;
}

std::string ParentFolder(const std::string& path) {
  // Trailing slashes go first, or "/a/b/" would give itself back. One character is kept, so "/"
  // still has its slash at position 0 and returns as "/".
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return "/";
  return p.substr(0, slash + 1);
}

// Builds the path from its end: "Live", "Music", "/home/u" grows "Live/", then "Music/Live/", and
// returns "/home/u/Music/Live/".
std::string PcPathFromChain(const std::vector<std::u16string>& chain) {
  std::string tail;
  for (const std::u16string& text : chain) {
    if (text.empty()) return {};
    if (text[0] == u'/') {
      std::string top = velmar::Utf16ToUtf8(text);
      // The top item "/" has its slash already; a second would give "//etc/".
      if (top.back() != '/') top += '/';
      return top + tail;
    }
    tail = velmar::Utf16ToUtf8(text) + "/" + tail;
  }
  return {};
}

void FilesModel::RegisterProgress() { Device().RegisterProgress(); }

std::vector<FilesModel::ListedFile> FilesModel::PhoneListing(uint16_t dirId) {
  std::vector<ListedFile> listed;
  for (PhoneFile& f : Device().ReadFiles(dirId)) {
    if (!IsSafePhoneName(f.name)) continue;
    std::optional<_MEC_DATE_TIME> time;
    // Must come before the move into the list below, which leaves `f` without its path.
    if (!f.nameCut) time = PhoneFileTime(f.Path());
    listed.push_back({std::move(f), time});
  }
  return listed;
}

std::optional<_MEC_DATE_TIME> FilesModel::PhoneFileTime(const std::string& path) {
  // Counts bytes, not letters: 259 are still asked, 260 are not.
  if (path.size() > kMaxInfoPath) return std::nullopt;
  return Device().FileTime(path);
}

}  // namespace files
