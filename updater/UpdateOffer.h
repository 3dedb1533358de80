#pragma once
// What the confirmation and the choice of an offered update show, read from
// the agent's answer (UpdateDocuments.h): the rules without the windows.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/XmlWorker.h"

namespace updater {

// The answer's PackageDescription and the versions its packages bring.
struct OfferDescription {
  std::u16string version;      // PackageDescription/Version
  std::u16string device;       // PackageDescription/Device, at most 31 characters
  std::u16string description;  // PackageDescription/Description
  // The Version of the last "Firmware Version" and "EFS Version" entry
  // (letter case ignored); empty when the answer has none.
  std::u16string newFirmware, newSoftware;
};
// False when UpdateConfig, PackageDescription or UpdateFiles is missing, or
// an entry lacks its Class or Version. The answer is left at its top.
bool ReadOfferDescription(CXmlWorker& answer, OfferDescription* out);

// The language file's text of a key.
using TextOf = std::function<std::u16string(const char16_t* key)>;
// The confirmation's text: the device, the firmware version when there is
// one, the software version when there is one and the updater is not
// firmware-only, then the description; paragraphs joined by CR LF CR LF.
std::u16string OfferText(const OfferDescription& offer, bool firmwareOnly, const TextOf& text);

// One package row of the choice list, as the answer has it.
struct PackageRow {
  std::u16string kind;      // Class, at most 63 characters
  std::u16string version;   // CurrentVersion, at most 31
  std::u16string size;      // Size, at most 31
  std::u16string priority;  // PriorityFlag, at most 31
  std::u16string description;  // the entry's text
};
// Every UpdateFile entry in order; false without UpdateConfig or
// UpdateFiles, or when an entry cannot be read. The answer is left at its top.
bool ReadPackageRows(CXmlWorker& answer, std::vector<PackageRow>* out);
// True when every UpdateFile entry of the answer announces a size above 0
// (PackageSize): a package without one is not offered, since nothing else
// would bound what its download writes. False too without UpdateFiles.
bool EveryPackageHasASize(CXmlWorker& answer);
// True when every UpdateFile entry names its package file as a plain file
// name of the download folder that is none of the updater's own there
// (IsPackageFileName) and no two entries name the same file: one with a
// path, none, a name too long to download, the updater's own or one file
// for two packages is refused before it is offered, not when the user asks
// for it. False too without UpdateFiles.
bool EveryPackageNamesAFileOfItsOwn(CXmlWorker& answer);
// The language key of a Class and of a PriorityFlag as the list shows them
// (exact comparisons: "Higest" is the answer's spelling); null: shown empty.
const char16_t* KindKey(std::u16string_view kind);
const char16_t* PriorityKey(std::u16string_view priority);

// The columns of the choice list: titles, widths and alignments each a
// comma-separated list whose empty pieces are skipped; a missing width is
// 60; "LV_RIGHT" and "LV_CENTER" align right and centre, anything else left.
// The list's own alignments (LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER).
enum : int { kColumnLeft = 0, kColumnRight = 1, kColumnCenter = 2 };
struct ListColumn {
  std::u16string title;
  int width = 60;
  int format = kColumnLeft;
};
std::vector<ListColumn> SplitColumns(std::u16string_view titles, std::u16string_view widths,
                                     std::u16string_view alignments);

// Network text for a label: its first 200 characters at most, control
// characters (line ends too) as blanks, so it stays one line.
std::u16string OneLine(std::u16string_view text, size_t limit = 200);

}  // namespace updater
