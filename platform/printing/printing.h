#pragma once
// The printers a print dialog offers: the system's printers (CUPS
// destinations) and "Print to file", a PDF file of the user's choice. Both
// are printer DCs of the drawing library whose pages become a PDF document;
// a system printer gets that document as one job when the document ends.
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace velmar::printing {

// The destination that writes the document to a file.
inline constexpr char16_t kPrintToFile[] = u"Print to file";

struct Destination {
  std::u16string name;  // "printer" or "printer/instance"
  std::u16string info;  // the printer's description, may be empty
  bool isDefault = false;
};
// The system's printers, the default one first; empty when there is no
// print server or it has no printer.
std::vector<Destination> SystemPrinters();

// A printer DC for a system printer: the document is sent as one job of
// `copies` copies when it ends (EndDoc fails when the server refuses it).
// Null when the printer is not among SystemPrinters().
HDC CreateSystemPrinterDC(const std::u16string& name, int copies);
// A printer DC whose document is written to the PDF file `path` (its folder
// must exist). Null for an empty path.
HDC CreateFilePrinterDC(const std::u16string& path);

// Why the last job of this thread was refused (empty when it was not).
std::string LastJobError();

}  // namespace velmar::printing

// A DC for a printer by name (`device`); driver and output are not used.
// Null when there is no such printer.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode);
#define CreateDC CreateDCW
