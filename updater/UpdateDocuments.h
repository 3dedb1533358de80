#pragma once
// The update agent's answer and the selection handed back for the download.
//
// Answer: UpdateConfig with an optional Flag (a failed check), the
// PackageDescription (Version, Device, Description), UpdateFiles with one
// UpdateFile per package (attributes Filename, Size, MD5, URL, Class,
// CurrentVersion, Version, PriorityFlag; its text the description) and Ftp
// with the download servers (Server: IP, Port, UserName, Password).
// Selection: UpdateConfig with UpdateFiles holding the chosen packages (the
// first six attributes only, no text) and the answer's whole Ftp list.
#include <string>
#include <string_view>
#include <vector>

#include "updater/XmlWorker.h"

namespace updater {

// Copies the answer's packages at `rows` (in this order) and every server
// into a new selection document, which replaces `selection`'s. The answer
// is read from its top and left at the document level. False, with
// `selection` unchanged, at the first step that fails.
bool CopyChosenPackages(CXmlWorker& answer, const std::vector<int>& rows, CXmlWorker& selection);

// The packages of a selection as the update process window takes them.
struct ChosenPackage {
  std::u16string filename;  // at most 259 characters, a package file name
  std::u16string md5;
  std::u16string kind;      // the Class attribute
};
struct ChosenPackages {
  // 1 neither firmware nor EFS, 2 one firmware package, 3 one EFS package,
  // 4 any other combination.
  int32_t packageSet = 1;
  std::u16string firmware;  // the file of the last "Firmware Version" entry
  std::u16string efs;       // the file of the last "EFS Version" entry
  std::vector<ChosenPackage> packages;
};
// Reads the UpdateFile entries of the selection in order (classes compared
// exactly). False without UpdateConfig or UpdateFiles, and for an entry
// whose Filename is not a package file name (IsPackageFileName): such a
// selection is refused whole. The document is left at its top.
bool ReadChosenPackages(CXmlWorker& selection, ChosenPackages* out);

// The document with the text of every Password element replaced by "***",
// for the trace; a text that does not parse gives a note instead of itself.
std::u16string MaskPasswords(std::u16string_view document);

}  // namespace updater
