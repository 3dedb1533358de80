#pragma once
// A printer's device context for lists of text lines: up to ten font sets,
// margins, a current line, lines wrapped to the page width, page breaks and
// a callback that prints each page's header and footer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/commdlg.h"
#include "platform/gdi/afxgdi.h"

namespace messages {

// Where the lines of a text that is too wide for `width` end: each piece
// grows a character at a time until its width reaches `width` (that
// character stays in it); when text follows and the piece's last blank has
// at most 19 characters after it, the piece ends after that blank and the
// next starts behind it. Every character lands in exactly one piece. Each
// pair is a piece's start and length.
std::vector<std::pair<size_t, size_t>> WrapPieces(const std::u16string& text, int width,
                                                  const std::function<int(std::u16string_view)>& measure);

}  // namespace messages

class CListPrinter : public CDC {
 public:
  // Flags of PrintLine.
  enum : int { kCentre = 1, kLeft = 2, kRight = 4, kKeepLine = 8 };
  // Error codes.
  enum : int { kErrorPageStart = 7, kErrorPrinterOpen = 8 };
  static constexpr int kMaxFontSets = 10;
  using PageCallback = void (*)(CListPrinter* printer, int page, BOOL isHeader);

  CListPrinter();
  ~CListPrinter() override;

  // Opens the named printer (copies as given) or, without a name, the one
  // the print dialog gives. 0, or -1 when cancelled or failed.
  int OpenPrinter(LPCWSTR printerName, int copies);
  // 1 portrait, 2 landscape; other values do nothing.
  void SetOrientation(int orientation);
  void StartDocument();
  // The index of the new set, or -1 when ten sets exist.
  int AddFontSet(LPCWSTR face, int size, int smallSize);
  void SelectFontSet(int set);
  void SelectFont(int set, int font);
  // Top in points, the others in device units; -1 keeps a margin.
  void SetMargins(int top, int bottom, int left, int right);
  void SetLineSpacing(int points) { m_nLineSpacing = points; }
  void SetHeaderFooter(PageCallback callback);
  int StartPage();
  void PrintLine(int set, const CString& text, int flags, int xOffset);
  void BlankLines(int set, int count);
  void DrawRule(int penStyle);
  void NewPage();
  void EndLastPage();
  void EndDocument();

  int GetPageWidth() const { return m_nPageWidth; }
  int GetPageHeight() const { return m_nPageHeight; }
  int GetLeftMargin() const { return m_nLeftMargin; }
  int GetTopMargin() const { return m_nTopMargin; }
  int GetRightMargin() const { return m_nRightMargin; }
  int GetBottomMargin() const { return m_nBottomMargin; }
  int GetCurrentLine() const { return m_nCurrentLine; }
  void SetCurrentLine(int y) { m_nCurrentLine = y; }
  int GetCurrentFontSet() const { return m_nCurrentFontSet; }
  int GetCopies() const { return m_nCopies; }
  int GetErrorCode() const { return m_nErrorCode; }
  int GetPageNumber() const { return m_nPageNumber; }

 private:
  int TopInDevice() const;
  int PointsToDevice(int points) const;
  // Starts the next page after printing the old page's footer and before the
  // new page's header, unless a header or footer is being printed.
  void BreakPageIfFull(int lineHeight);

  int m_nFontSets = 0;
  int m_nCopies = 1;
  int m_nPageWidth = 0, m_nPageHeight = 0;
  CFont m_fonts[kMaxFontSets][4];
  int m_nLeftMargin = 0, m_nTopMargin = 0, m_nRightMargin = 0, m_nBottomMargin = 0;
  int m_nCurrentFont[kMaxFontSets];
  int m_nCurrentLine = 0;
  BOOL m_bPageCallbackOn = FALSE;
  int m_nLineSpacing = 0;
  int m_nPageNumber = 0;
  int m_nSize = 0, m_nSmallSize = 0;
  int m_nErrorCode = 0;
  HDC m_hPrinterDC = nullptr;
  CDC m_namedDC;
  BOOL m_bInPageCallback = FALSE;
  CPrintDialog* m_pPrintDlg = nullptr;
  int m_nCurrentFontSet = -1;
  PageCallback m_pCallback = nullptr;
  BOOL m_bPrinting = FALSE;
};
