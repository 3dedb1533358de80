// A printer DC: the pages of a document drawn through cairo as the pages of
// a PDF file, written whole when the document ends.
#include <cairo-pdf.h>

#include <cmath>

#include "platform/core/utf.h"
#include "platform/gdi/gdi_internal.h"

using namespace velmar::gdi::detail;

namespace {

// Gives null for an unknown handle and for a DC without a printer, so one test in each entry point
// covers both.
std::shared_ptr<Dc> PrinterOf(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc && dc->printer ? dc : nullptr;
}

// Cairo hands over the PDF piece by piece through this callback. The failure is also kept in
// writeFailed, which EndPage and Close check along with the surface status.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* p = static_cast<Printer*>(closure);
  if (!p->file || !p->file->Write(data, length)) {
    p->writeFailed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

double Points(int deviceUnits, int dpi) { return deviceUnits * 72.0 / dpi; }

}  // namespace

namespace velmar::gdi::detail {

// A document still open when the printer goes away is discarded, not committed.
Printer::~Printer() { Close(false); }

// Ends the document on success, failure and abort alike. It can be called repeatedly, since pdf
// and file are cleared once released; the result is true only if keep was asked for and nothing
// failed.
bool Printer::Close(bool keep) {
  bool ok = true;
  if (pdf) {
    // Finishing writes the rest of the PDF through WriteToFile, so the file must still be open
    // here and the status counts only afterwards.
    cairo_surface_finish(pdf);
    ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS && !writeFailed;
    cairo_surface_destroy(pdf);
    pdf = nullptr;
  }
  if (file) {
    if (keep && ok) ok = file->Commit();
    else file->Discard();
    file.reset();
  }
  inDoc = inPage = false;
  return keep && ok;
}

}  // namespace velmar::gdi::detail

HDC velmar::gdi::CreatePdfPrinterDC(const std::string& path, int dpi, PrintedHook finished) {
  if (dpi < 72 || dpi > 2400 || path.empty()) return nullptr;
  auto dc = std::make_shared<Dc>();
  InitDefaults(*dc);
  dc->memory = false;
  dc->dpi = dpi;
  dc->printer = std::make_shared<Printer>();
  dc->printer->path = path;
  dc->printer->finished = std::move(finished);
  dc->printer->dpi = dpi;
  // A4: 210 x 297 mm.
  dc->printer->width = static_cast<int>(std::lround(210.0 / 25.4 * dpi));
  // At 600 dpi the page is 4961 x 7016 device units.
  dc->printer->height = static_cast<int>(std::lround(297.0 / 25.4 * dpi));
  return RegisterDc(dc);
}

HDC ResetDCW(HDC hdc, const DEVMODEW* mode) {
  auto dc = PrinterOf(hdc);
  // The size may change between pages but not within one, because StartPage has already given it
  // to the surface.
  if (!dc || dc->printer->inPage) return nullptr;
  if (mode && (mode->dmFields & DM_ORIENTATION)) {
    Printer& p = *dc->printer;
    bool landscape = p.width > p.height;
    bool wantLandscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
    // Orientation is just which side is longer, so a swap happens only when it differs; repeating
    // a request changes nothing, and other orientation values are ignored.
    if ((mode->dmOrientation == DMORIENT_PORTRAIT || wantLandscape) && landscape != wantLandscape) std::swap(p.width, p.height);
  }
  return hdc;
}

int StartDocW(HDC hdc, const DOCINFOW* info) {
  auto dc = PrinterOf(hdc);
  if (!dc || dc->printer->inDoc) return SP_ERROR;
  Printer& p = *dc->printer;
  p.file = std::make_unique<velmar::StagedFile>(p.path);
  if (!p.file->IsOpen()) {
    p.file.reset();
    return SP_ERROR;
  }
  p.writeFailed = false;
  // The surface keeps &p as its closure, so the Printer must stay at this address until Close
  // destroys the surface.
  p.pdf = cairo_pdf_surface_create_for_stream(WriteToFile, &p, Points(p.width, p.dpi), Points(p.height, p.dpi));
  // Cairo returns an error surface rather than null, and Close both destroys that and discards the
  // staged file.
  if (cairo_surface_status(p.pdf) != CAIRO_STATUS_SUCCESS) {
    p.Close(false);
    return SP_ERROR;
  }
  std::string title = info && info->lpszDocName ? velmar::Utf16ToUtf8(info->lpszDocName) : std::string();
  if (!title.empty()) cairo_pdf_surface_set_metadata(p.pdf, CAIRO_PDF_METADATA_TITLE, title.c_str());
  p.page = 0;
  p.inDoc = true;
  return 1;
}

int StartPage(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->printer->inDoc || dc->printer->inPage) return SP_ERROR;
  Printer& p = *dc->printer;
  // Each page takes the orientation the DC has when it starts.
  cairo_pdf_surface_set_size(p.pdf, Points(p.width, p.dpi), Points(p.height, p.dpi));
  p.inPage = true;
  return ++p.page;
}

int EndPage(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->printer->inPage) return SP_ERROR;
  Printer& p = *dc->printer;
  // Cleared before the page is emitted, so a failed page is not ended a second time by EndDoc.
  p.inPage = false;
  cairo_surface_show_page(p.pdf);
  return cairo_surface_status(p.pdf) == CAIRO_STATUS_SUCCESS && !p.writeFailed ? 1 : SP_ERROR;
}

int EndDoc(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->printer->inDoc) return SP_ERROR;
  Printer& p = *dc->printer;
  // A page left open is ended first. Its result can be ignored because Close checks the same
  // errors again.
  if (p.inPage) EndPage(hdc);
  if (!p.Close(true)) return SP_ERROR;
  // The hook runs after the commit, when the file is complete at its path; a false result fails
  // EndDoc but leaves the file there.
  if (p.finished && !p.finished(p.path)) return SP_ERROR;
  return 1;
}

int AbortDoc(HDC hdc) {
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->printer->inDoc) return SP_ERROR;
  dc->printer->Close(false);
  return 1;
}
