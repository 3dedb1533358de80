// The system's printers through CUPS, and the printer DCs of the print
// dialog.
#include "platform/printing/printing.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <type_traits>

#include "platform/core/paths.h"
#include "platform/core/utf.h"

namespace velmar::printing {

namespace {

thread_local std::string t_lastJobError;

// The CUPS client library, loaded by name at the first use of a system
// printer: with its own libraries (security, name service, message bus) it
// would otherwise be loaded and linked at every start of every program of
// the suite, printing or not. Without it there is no system printer.
struct Cups {
  decltype(&::cupsAddOption) addOption = nullptr;
  decltype(&::cupsFreeOptions) freeOptions = nullptr;
  decltype(&::cupsGetOption) getOption = nullptr;
  decltype(&::cupsGetDests2) getDests = nullptr;
  decltype(&::cupsGetDest) getDest = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  decltype(&::cupsPrintFile2) printFile = nullptr;
  decltype(&::cupsLastErrorString) lastErrorString = nullptr;
};

const Cups* TheCups() {
  static Cups cups;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    // Never closed: its state (the server connection) lives until the end.
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    auto entry = [library](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, name));
      return fn != nullptr;
    };
    loaded = entry(cups.addOption, "cupsAddOption") && entry(cups.freeOptions, "cupsFreeOptions") &&
             entry(cups.getOption, "cupsGetOption") && entry(cups.getDests, "cupsGetDests2") &&
             entry(cups.getDest, "cupsGetDest") && entry(cups.freeDests, "cupsFreeDests") &&
             entry(cups.printFile, "cupsPrintFile2") && entry(cups.lastErrorString, "cupsLastErrorString");
  });
  return loaded ? &cups : nullptr;
}

std::u16string DestName(const cups_dest_t& d) {
  std::string name = d.name ? d.name : "";
  if (d.instance && *d.instance) name += std::string("/") + d.instance;
  return Utf8ToUtf16(name);
}

// Sends the finished document as one job and removes it.
bool SendJob(const std::string& printer, const std::string& instance, int copies, const std::string& pdf) {
  const Cups* cups = TheCups();
  if (!cups) {
    t_lastJobError = "no CUPS client library";
    std::remove(pdf.c_str());
    return false;
  }
  cups_option_t* options = nullptr;
  int count = 0;
  count = cups->addOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), count, &options);
  count = cups->addOption("document-format", "application/pdf", count, &options);
  // An instance's own settings (saved with lpoptions) go with its jobs.
  if (!instance.empty()) {
    cups_dest_t* dests = nullptr;
    int n = cups->getDests(CUPS_HTTP_DEFAULT, &dests);
    if (cups_dest_t* d = cups->getDest(printer.c_str(), instance.c_str(), n, dests))
      for (int i = 0; i < d->num_options; ++i)
        if (!cups->getOption(d->options[i].name, count, options))
          count = cups->addOption(d->options[i].name, d->options[i].value, count, &options);
    cups->freeDests(n, dests);
  }
  int job = cups->printFile(CUPS_HTTP_DEFAULT, printer.c_str(), pdf.c_str(), "Velmar", count, options);
  cups->freeOptions(count, options);
  t_lastJobError = job > 0 ? std::string() : std::string(cups->lastErrorString() ? cups->lastErrorString() : "refused");
  std::remove(pdf.c_str());
  return job > 0;
}

}  // namespace

std::vector<Destination> SystemPrinters() {
  std::vector<Destination> out;
  const Cups* cups = TheCups();
  if (!cups) return out;
  cups_dest_t* dests = nullptr;
  int n = cups->getDests(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < n; ++i) {
    Destination d;
    d.name = DestName(dests[i]);
    const char* info = cups->getOption("printer-info", dests[i].num_options, dests[i].options);
    if (info) d.info = Utf8ToUtf16(info);
    d.isDefault = dests[i].is_default != 0;
    if (d.isDefault) out.insert(out.begin(), d);
    else out.push_back(d);
  }
  cups->freeDests(n, dests);
  return out;
}

HDC CreateSystemPrinterDC(const std::u16string& name, int copies) {
  bool known = false;
  for (const Destination& d : SystemPrinters()) known = known || d.name == name;
  if (!known) return nullptr;
  std::string full = Utf16ToUtf8(name);
  size_t slash = full.find('/');
  std::string printer = full.substr(0, slash);
  std::string instance = slash == std::string::npos ? std::string() : full.substr(slash + 1);
  // A name in the private temporary folder: the document is written there
  // only when it ends, and lives until it is sent.
  static std::atomic<unsigned> serial{0};
  std::string scratch = TempFolder() + "/print-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".pdf";
  return gdi::CreatePdfPrinterDC(scratch, 600, [printer, instance, copies](const std::string& pdf) {
    return SendJob(printer, instance, copies, pdf);
  });
}

HDC CreateFilePrinterDC(const std::u16string& path) {
  if (path.empty()) return nullptr;
  std::string p = Utf16ToUtf8(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return gdi::CreatePdfPrinterDC(p);
}

std::string LastJobError() { return t_lastJobError; }

}  // namespace velmar::printing

HDC CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* mode) {
  if (!device || !*device) return nullptr;
  HDC dc = velmar::printing::CreateSystemPrinterDC(device, mode && (mode->dmFields & DM_COPIES) ? mode->dmCopies : 1);
  if (dc && mode) ResetDCW(dc, mode);
  return dc;
}
