// A printer DC: pages drawn on a bitmap the size of an A4 sheet and written
// as PNG files, one per page, into a folder.
#include <sys/stat.h>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/surface.h"

using namespace velmar::gdi::detail;

namespace {

std::shared_ptr<Dc> PrinterOf(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc && dc->printer ? dc : nullptr;
}

// A document name as a file name: no separators or control characters.
std::string FileSafe(const std::string& name) {
  std::string out;
  for (unsigned char c : name) out.push_back((c < 0x20 || c == '/' || c == '\\' || c == ':') ? '_' : static_cast<char>(c));
  if (out.empty() || out == "." || out == "..") out = "document";
  return out;
}

}  // namespace

HDC velmar::gdi::CreatePrinterDC(const std::string& folder, int dpi) {
  if (dpi < 72 || dpi > 1200) return nullptr;
  int w = static_cast<int>(8.27 * dpi), h = static_cast<int>(11.69 * dpi);
  auto bmp = NewBitmap(w, h, 24);
  if (!bmp) return nullptr;
  HBITMAP surface = static_cast<HBITMAP>(Register(bmp));
  HDC hdc = CreateSurfaceDC(surface, POINT{0, 0}, nullptr);
  DeleteObject(surface);  // the DC keeps the pixels
  auto dc = LookupDc(hdc);
  dc->dpi = dpi;
  dc->printer = std::make_shared<Printer>();
  dc->printer->folder = folder;
  return hdc;
}

std::vector<std::string> velmar::gdi::PrintedPages(HDC hdc) {
  auto dc = PrinterOf(hdc);
  return dc ? dc->printer->pages : std::vector<std::string>();
}

int StartDocW(HDC hdc, const DOCINFOW* info) {
  auto dc = PrinterOf(hdc);
  if (!dc || dc->printer->inDoc) return SP_ERROR;
  if (!velmar::MakeDirs(dc->printer->folder, 0700)) return SP_ERROR;
  dc->printer->document = FileSafe(info && info->lpszDocName ? velmar::Utf16ToUtf8(info->lpszDocName) : "document");
  dc->printer->page = 0;
  dc->printer->inDoc = true;
  return 1;
}

int StartPage(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->printer->inDoc || dc->printer->inPage) return SP_ERROR;
  dc->printer->inPage = true;
  ++dc->printer->page;
  RECT all{0, 0, dc->surface->width(), dc->surface->height()};
  cairo_t* cr = cairo_create(dc->surface->surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  (void)all;
  return dc->printer->page;
}

int EndPage(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->printer->inPage) return SP_ERROR;
  dc->printer->inPage = false;
  std::string path = dc->printer->folder + "/" + dc->printer->document + " - page " + std::to_string(dc->printer->page) + ".png";
  cairo_surface_flush(dc->surface->surface);
  if (cairo_surface_write_to_png(dc->surface->surface, path.c_str()) != CAIRO_STATUS_SUCCESS) return SP_ERROR;
  dc->printer->pages.push_back(path);
  return 1;
}

int EndDoc(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->printer->inDoc) return SP_ERROR;
  if (dc->printer->inPage) EndPage(hdc);
  dc->printer->inDoc = false;
  return 1;
}

int AbortDoc(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->printer->inDoc) return SP_ERROR;
  // Pages of an aborted job do not stay behind.
  for (const std::string& p : dc->printer->pages) std::remove(p.c_str());
  dc->printer->pages.clear();
  dc->printer->inDoc = false;
  dc->printer->inPage = false;
  return 1;
}
