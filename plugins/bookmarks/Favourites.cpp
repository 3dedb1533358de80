#include "plugins/bookmarks/Favourites.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/filewrite.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/utf.h"
#include "plugins/bookmarks/BookmarkModel.h"

namespace bookmarks {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kShellFolders[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr size_t kMaxNameChars = 120;
// A file name is at most 255 bytes: the name, " (NNN)", ".url" and the
// ".tmpXXXXXXXX" of the copy the settings-file layer writes first fit.
constexpr size_t kMaxNameBytes = 230;
// The longest address a bookmark record keeps (its field less the end).
constexpr size_t kMaxUrlChars = 299;

std::u16string U16(const std::string& s) { return velmar::Utf8ToUtf16(s); }
std::string U8(const std::u16string& s) { return velmar::Utf16ToUtf8(s); }

bool EndsWithUrl(const std::u16string& name) {
  if (name.size() < 4) return false;
  std::u16string tail = name.substr(name.size() - 4);
  for (char16_t& c : tail) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return tail == u".url";
}

// The registry value, read whole: its size is asked first.
std::u16string RegistryFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::u16string value;
  if (RegQueryValueExW(key, u"Favorites", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size >= sizeof(char16_t)) {
    value.resize(size / sizeof(char16_t));
    if (RegQueryValueExW(key, u"Favorites", nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size) !=
        ERROR_SUCCESS) {
      value.clear();
    }
    value.resize(std::min(value.size(), static_cast<size_t>(size / sizeof(char16_t))));
    while (!value.empty() && value.back() == u'\0') value.pop_back();
  }
  RegCloseKey(key);
  return value;
}

}  // namespace

std::string FavouritesFolder() {
  const std::u16string named = Trimmed(RegistryFolder());
  if (!named.empty()) return U8(named);
  const char* home = std::getenv("HOME");
  return (fs::path(home && *home ? home : "/") / "Favorites").string();
}

std::u16string ShownName(const std::u16string& fileName) {
  const size_t dot = fileName.rfind(u'.');
  if (dot == std::u16string::npos || dot == 0) return fileName;
  return fileName.substr(0, dot);
}

_MEC_BOOKMARK_RECORD ShortcutRecord(const std::u16string& title, const std::u16string& url) {
  _MEC_BOOKMARK_RECORD r{};
  r.eLocation = MEC_LOCATION_PHONE;
  SetField(r.Title, title);
  // The shortcut's address is read into 300 characters: 299 and the end.
  SetField(r.Url, url.substr(0, 299));
  return r;
}

bool ReadFavourites(const std::string& folder, std::vector<Favourite>& out, std::vector<std::u16string>* tooLong) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const fs::directory_entry& entry : entries) {
    const std::u16string name = U16(entry.path().filename().string());
    // A linked folder could lead back into the walk.
    if (entry.is_symlink(ec)) {
      if (entry.is_directory(ec)) continue;
    }
    if (entry.is_directory(ec)) {
      Favourite f;
      f.text = ShownName(name);
      f.record.eLocation = kFolderLocation;
      ReadFavourites(entry.path().string(), f.children, tooLong);
      out.push_back(std::move(f));
    } else if (EndsWithUrl(name) && entry.is_regular_file(ec)) {
      Favourite f;
      f.text = name.substr(0, name.size() - 4);
      // Read past what a record keeps, so an address too long for it is
      // seen, and left out whole rather than cut into another address.
      std::u16string url(4096, u'\0');
      const DWORD got = GetPrivateProfileStringW(u"InternetShortcut", u"URL", u"", url.data(),
                                                 static_cast<DWORD>(url.size()), U16(entry.path().string()).c_str());
      url.resize(std::min<size_t>(got, url.size()));
      if (url.size() > kMaxUrlChars) {
        if (tooLong) tooLong->push_back(f.text);
        continue;
      }
      f.record = ShortcutRecord(f.text, url);
      out.push_back(std::move(f));
    }
  }
  return true;
}

std::u16string FileNameOf(const std::u16string& title) {
  std::u16string name;
  size_t bytes = 0;
  for (size_t i = 0; i < title.size() && name.size() < kMaxNameChars; ++i) {
    char16_t c = title[i];
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') c = u'_';
    // A pair of surrogates is one character of four bytes; a lone half
    // would be no character at all.
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < title.size() && title[i + 1] >= 0xDC00 &&
                      title[i + 1] <= 0xDFFF;
    if (!pair && c >= 0xD800 && c <= 0xDFFF) c = u'_';
    const size_t size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (bytes + size > kMaxNameBytes || (pair && name.size() + 2 > kMaxNameChars)) break;
    bytes += size;
    name += c;
    if (pair) name += title[++i];
  }
  // A name of nothing but blanks and dots names no file of its own ("",
  // ".", ".."): its dots become "_", and nothing at all becomes "_".
  const std::u16string kept = Trimmed(name);
  if (kept.find_first_not_of(u'.') == std::u16string::npos) {
    std::replace(name.begin(), name.end(), u'.', u'_');
    if (Trimmed(name).empty()) name = u"_";
  }
  return name;
}

std::u16string ShortcutAddress(const std::u16string& url) {
  // A line break would end the line and start another: such characters go
  // as "%XX", which every browser reads back the same.
  std::u16string out;
  for (char16_t c : url) {
    if (c < 0x20 || c == 0x7F) {
      static const char16_t* kHex = u"0123456789ABCDEF";
      out += u'%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
  return out;
}

ExportResult WriteFavourite(const std::string& folder, const std::u16string& title, const std::u16string& url) {
  const std::u16string name = FileNameOf(title);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The name is claimed first (an empty file, under a free name), so no file
  // of the folder is ever replaced; the settings-file layer then fills it.
  const std::string path = velmar::WriteNewFile(
      folder,
      [&](int n) { return U8(n == 0 ? name : name + u" (" + U16(std::to_string(n + 1)) + u")") + ".url"; }, "", 0);
  if (path.empty()) {
    return errno == EACCES || errno == EPERM || errno == EROFS ? ExportResult::Denied : ExportResult::Failed;
  }
  if (WritePrivateProfileStringW(u"InternetShortcut", u"URL", ShortcutAddress(url).c_str(), U16(path).c_str())) {
    return ExportResult::Written;
  }
  fs::remove(path, ec);
  return ExportResult::Failed;
}

}  // namespace bookmarks
