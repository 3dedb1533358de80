#pragma once
// The PC user's favourites: Internet shortcut files (".url", a settings-style
// text with the address under [InternetShortcut] URL=) in the favourites
// folder and its subfolders. The folder is the "Favorites" value of the
// user's shell folders in the registry, else "Favorites" in the home folder.
// Files are read and written through the settings-file layer.
#include <string>
#include <vector>

#include "device/types/MecRecords.h"

namespace bookmarks {

// The record location that marks a folder item of the import tree.
inline constexpr int32_t kFolderLocation = 3;

// The favourites folder, UTF-8; any length.
std::string FavouritesFolder();

// One entry of the favourites folder: a folder (record location 3, nothing
// else set) with what it holds, or a shortcut (location 1, its title cut to
// 300 characters, its address to 299).
struct Favourite {
  std::u16string text;  // the name shown: without its extension, not cut
  _MEC_BOOKMARK_RECORD record{};
  std::vector<Favourite> children;
  bool IsFolder() const { return record.eLocation == kFolderLocation; }
};

// The name an entry is shown with: the part after the last dot dropped (a
// name that would be left empty stays whole).
std::u16string ShownName(const std::u16string& fileName);
// The shortcut record of the shortcut `title` with the address `url`.
_MEC_BOOKMARK_RECORD ShortcutRecord(const std::u16string& title, const std::u16string& url);

// Walks `folder` to any depth: subfolders and ".url" files (the extension
// in any case) by name; other files and linked folders are left out, and
// so is a shortcut whose address is longer than a record keeps (299
// characters), its name added to `tooLong`. False when the folder cannot
// be read.
bool ReadFavourites(const std::string& folder, std::vector<Favourite>& out,
                    std::vector<std::u16string>* tooLong = nullptr);

// The file name (without ".url") a bookmark title is written under: "/",
// "\", NUL and control characters become "_", at most 120 characters and
// 230 bytes of UTF-8 (so the name with " (NNN).url" fits a file name);
// a title of only dots and blanks ("", ".", "..") has its dots as "_", and
// an empty one is "_". Never empty.
std::u16string FileNameOf(const std::u16string& title);
// The address as the shortcut file holds it: control characters (a line
// break would end the line) as "%XX".
std::u16string ShortcutAddress(const std::u16string& url);

enum class ExportResult { Written, Denied, Failed };
// Writes the shortcut `title` -> `url` into `folder` (made when missing) as
// "<name>.url", or "<name> (2).url" and so on when the name is taken; never
// replaces a file. Denied when the folder refuses writing.
ExportResult WriteFavourite(const std::string& folder, const std::u16string& title, const std::u16string& url);

}  // namespace bookmarks
