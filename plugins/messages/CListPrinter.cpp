// The list printer: lines of text in font sets, wrapped to the page width
// between the margins, with a page header and footer at every page break.
#include "plugins/messages/CListPrinter.h"

#include <algorithm>

#include "platform/printing/printing.h"

namespace messages {

std::vector<std::pair<size_t, size_t>> WrapPieces(const std::u16string& text, int width,
                                                  const std::function<int(std::u16string_view)>& measure) {
  // A blank this close to a piece's end ends the piece there, so a word is
  // not cut; a longer last word is cut where the width runs out.
  constexpr size_t kMaxTail = 19;
  std::vector<std::pair<size_t, size_t>> pieces;
  std::u16string_view all(text);
  // A character outside the basic plane is never cut in two.
  auto step = [&](size_t at) -> size_t {
    return at + 1 < all.size() && all[at] >= 0xD800 && all[at] < 0xDC00 && all[at + 1] >= 0xDC00 && all[at + 1] < 0xE000 ? 2 : 1;
  };
  size_t pos = 0;
  // Pieces follow one another until the text is used up: breaking at
  // blanks makes pieces shorter, so their number is not known in advance.
  while (pos < all.size()) {
    // The first character is taken unmeasured, so a piece is never empty and the loop ends even
    // for a width of 0.
    size_t len = step(pos);
    while (pos + len < all.size() && measure(all.substr(pos, len)) < width) len += step(pos + len);
    if (pos + len < all.size()) {
      size_t blank = all.substr(pos, len).find_last_of(u' ');
      // With "hello wor" in the piece and "ld" still to come, the blank at 5 has 9 - 5 - 1 = 3
      // characters after it: the piece becomes the 6 characters "hello " and the next starts at
      // "world".
      if (blank != std::u16string_view::npos && len - blank - 1 <= kMaxTail) len = blank + 1;
    }
    pieces.emplace_back(pos, len);
    pos += len;
  }
  return pieces;
}

}  // namespace messages

CListPrinter::CListPrinter() { std::fill(std::begin(m_nCurrentFont), std::end(m_nCurrentFont), -1); }

CListPrinter::~CListPrinter() {
  if (m_hDC) {
    // A document that was not ended leaves nothing behind.
    if (m_bPrinting) ::AbortDoc(m_hDC);
    // The handle is also held by m_namedDC or m_hPrinterDC; left attached, it would be deleted a
    // second time by the base class.
    Detach();
  }
  // The named printer's DC goes with m_namedDC; the dialog's is ours.
  if (m_hPrinterDC && m_hPrinterDC != m_namedDC.m_hDC) ::DeleteDC(m_hPrinterDC);
  delete m_pPrintDlg;
}

int CListPrinter::OpenPrinter(LPCWSTR printerName, int copies) {
  std::unique_ptr<CPrintDialog> own;
  if (!m_pPrintDlg) {
    own = std::make_unique<CPrintDialog>(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION);
    m_pPrintDlg = own.get();
  }
  // Locals are destroyed in reverse order, so this clears m_pPrintDlg before `own` frees the
  // dialog, whichever return is taken.
  struct Release {
    CListPrinter* self;
    bool own;
    ~Release() {
      if (own) self->m_pPrintDlg = nullptr;
    }
  } release{this, own != nullptr};
  if (printerName) {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_COPIES;
    // dmCopies is a short; the clamp keeps a large count from wrapping: 40000 becomes 9999.
    mode.dmCopies = static_cast<short>(std::clamp(copies, 1, 9999));
    HDC dc = ::CreateDCW(nullptr, printerName, nullptr, &mode);
    if (!dc) {
      m_nErrorCode = kErrorPrinterOpen;
      return -1;
    }
    m_namedDC.Attach(dc);
    m_hPrinterDC = dc;
    m_nCopies = copies;
  } else {
    if (m_pPrintDlg->DoModal() != IDOK) return -1;
    m_hPrinterDC = m_pPrintDlg->GetPrinterDC();
    m_nCopies = m_pPrintDlg->m_pd.nCopies;
  }
  if (!Attach(m_hPrinterDC)) return -1;
  m_bPrinting = TRUE;
  return 0;
}

// Has to run after OpenPrinter, which supplies the DC, and before StartDocument, which reads the
// page's width and height once; after a later turn the old sizes would stay in use.
void CListPrinter::SetOrientation(int orientation) {
  if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) return;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_ORIENTATION;
  mode.dmOrientation = static_cast<short>(orientation);
  ::ResetDCW(m_hDC, &mode);
}

void CListPrinter::StartDocument() {
  StartDoc(u"");
  m_nPageWidth = GetDeviceCaps(HORZRES);
  m_nPageHeight = GetDeviceCaps(VERTRES);
}

// Fonts 0 and 1 are normal and bold in `size`, 2 and 3 the same in `smallSize`. Heights depend on
// the DC's resolution, so the printer has to be open first.
int CListPrinter::AddFontSet(LPCWSTR face, int size, int smallSize) {
  if (m_nFontSets >= kMaxFontSets) return -1;
  int set = m_nFontSets;
  int dpi = GetDeviceCaps(LOGPIXELSY);
  for (int font = 0; font < 4; ++font) {
    LOGFONTW lf{};
    // A negative height asks for the character height, without the internal leading. 10 points at
    // 600 dpi give 10 * 600 / 72 = 83, so -83.
    lf.lfHeight = -((font < 2 ? size : smallSize) * dpi / 72);
    lf.lfWeight = (font % 2) ? FW_BOLD : FW_NORMAL;
    lf.lfPitchAndFamily = FIXED_PITCH;
    if (face) std::copy_n(face, std::min<size_t>(std::char_traits<char16_t>::length(face), LF_FACESIZE - 1), lf.lfFaceName);
    m_fonts[set][font].CreateFontIndirect(&lf);
  }
  ++m_nFontSets;
  SelectObject(&m_fonts[set][0]);
  m_nCurrentFont[set] = 0;
  m_nSize = size;
  m_nSmallSize = smallSize;
  m_nCurrentFontSet = set;
  return set;
}

void CListPrinter::SelectFontSet(int set) {
  if (set < 0 || set >= m_nFontSets) return;
  m_nCurrentFontSet = set;
  SelectObject(&m_fonts[set][std::max(m_nCurrentFont[set], 0)]);
}

// The choice is remembered per set: PrintLine selects its set through SelectFontSet, which brings
// this font back.
void CListPrinter::SelectFont(int set, int font) {
  if (set < 0 || set >= m_nFontSets || font < 0 || font > 3) return;
  SelectObject(&m_fonts[set][font]);
  m_nCurrentFont[set] = font;
}

void CListPrinter::SetMargins(int top, int bottom, int left, int right) {
  if (top != -1) m_nTopMargin = top;
  if (bottom != -1) m_nBottomMargin = bottom;
  if (left != -1) m_nLeftMargin = left;
  if (right != -1) m_nRightMargin = right;
  m_nCurrentLine = TopInDevice();
}

void CListPrinter::SetHeaderFooter(PageCallback callback) {
  m_pCallback = callback;
  m_bPageCallbackOn = callback != nullptr;
}

int CListPrinter::StartPage() {
  if (CDC::StartPage() <= 0) {
    m_nErrorCode = kErrorPageStart;
    return -1;
  }
  m_nCurrentLine = TopInDevice();
  return 0;
}

int CListPrinter::TopInDevice() const { return m_nTopMargin * GetDeviceCaps(LOGPIXELSY) / 72; }
int CListPrinter::PointsToDevice(int points) const { return points * GetDeviceCaps(LOGPIXELSY) / 72; }

void CListPrinter::BreakPageIfFull(int lineHeight) {
  // A callback that prints with PrintLine comes back here; without this test a footer below the
  // bottom margin would start page after page.
  if (m_bInPageCallback) return;
  // The spacing counts as part of the line. With a page height of 6600, a bottom margin of 300, a
  // line height of 100 and no spacing, a line at 6200 still fits (6300 <= 6300), one at 6201 does
  // not.
  if (m_nCurrentLine + lineHeight + PointsToDevice(m_nLineSpacing) <= m_nPageHeight - m_nBottomMargin) return;
  int set = m_nCurrentFontSet;
  m_bInPageCallback = TRUE;
  ++m_nPageNumber;
  if (m_bPageCallbackOn) m_pCallback(this, m_nPageNumber - 1, FALSE);
  NewPage();
  if (m_bPageCallbackOn) m_pCallback(this, m_nPageNumber, TRUE);
  m_bInPageCallback = FALSE;
  // The callback may have selected another set, while the caller measured its text in this one.
  SelectFontSet(set);
}

void CListPrinter::PrintLine(int set, const CString& text, int flags, int xOffset) {
  int x = m_nLeftMargin;
  int width = m_nPageWidth - m_nLeftMargin - m_nRightMargin;
  SelectFontSet(set);
  // The number is set before the callback runs, since a PrintLine in the header would otherwise
  // enter this branch again without end.
  if (m_nPageNumber == 0) {
    m_nPageNumber = 1;
    if (m_bPageCallbackOn) {
      m_nCurrentLine = TopInDevice();
      m_pCallback(this, 1, TRUE);
      SelectFontSet(set);
    }
  }
  // One printed line: a line break inside the text (a message's) is a blank.
  std::u16string line = text.str();
  std::replace(line.begin(), line.end(), u'\r', u' ');
  std::replace(line.begin(), line.end(), u'\n', u' ');
  // An empty text is measured as "A" to get a line height, so BlankLines moves down by full lines
  // although nothing is drawn.
  SIZE whole = GetTextExtent(line.empty() ? std::u16string(u"A").c_str() : line.c_str(),
                             line.empty() ? 1 : static_cast<int>(line.size()));
  int lineHeight = whole.cy;
  std::vector<std::pair<size_t, size_t>> pieces;
  if (whole.cx <= width) {
    pieces.emplace_back(0, line.size());
  } else {
    pieces = messages::WrapPieces(line, width, [this](std::u16string_view piece) {
      return static_cast<int>(GetTextExtent(piece.data(), static_cast<int>(piece.size())).cx);
    });
  }
  for (const auto& [start, length] : pieces) {
    int px = x;
    if (flags & kCentre) px += width / 2 - whole.cx / 2;
    if (flags & kRight) px += width - whole.cx;
    px += xOffset;
    BreakPageIfFull(lineHeight);
    TextOut(px, m_nCurrentLine, line.c_str() + start, static_cast<int>(length));
    // kKeepLine leaves the current line where it is, so the next call can print beside this text,
    // for example at the right margin.
    if (!(flags & kKeepLine)) m_nCurrentLine += PointsToDevice(m_nLineSpacing) + lineHeight;
  }
}

void CListPrinter::BlankLines(int set, int count) {
  for (int i = 0; i < count; ++i) PrintLine(set, CString(), kLeft, 0);
}

void CListPrinter::DrawRule(int penStyle) {
  CPen pen(penStyle, 0, RGB(0, 0, 0));
  CPen* old = SelectObject(&pen);
  MoveTo(m_nLeftMargin, m_nCurrentLine);
  LineTo(m_nPageWidth - m_nRightMargin, m_nCurrentLine);
  // The pen is a local object and has to leave the DC before it is destroyed.
  SelectObject(old);
  m_nCurrentLine += PointsToDevice(m_nLineSpacing);
}

// Neither counts the page nor runs the callback: BreakPageIfFull does both around this call.
// StartPage puts the current line back at the top margin.
void CListPrinter::NewPage() {
  CDC::EndPage();
  StartPage();
}

// Belongs before EndDocument, which detaches the DC. The flag keeps a footer inside the bottom
// margin from starting another page.
void CListPrinter::EndLastPage() {
  if (m_bPageCallbackOn) {
    m_bInPageCallback = TRUE;
    m_pCallback(this, m_nPageNumber, FALSE);
    m_bInPageCallback = FALSE;
  }
  CDC::EndPage();
}

// With m_bPrinting cleared the destructor aborts nothing; it still frees the printer's DC, which
// Detach only lets go of here.
void CListPrinter::EndDocument() {
  EndDoc();
  m_bPrinting = FALSE;
  Detach();
}
