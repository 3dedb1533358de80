// Printer DCs write PDF documents that a PDF reader (poppler-utils) reads
// back; the system's printers come from a CUPS server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/utf.h"
#include "platform/gdi/gdi.h"
#include "platform/printing/printing.h"
#include "tools/testsupport/TestSupport.h"

using velmar::test::RunProgram;
using velmar::test::TempDir;

namespace {

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failure the
// output is still returned, and the caller's own checks run on it.
std::string Tool(const std::vector<std::string>& argv) {
  std::string out;
  EXPECT_EQ(RunProgram(argv, out), 0) << argv[0] << ": " << out;
  return out;
}

void Text(HDC dc, int x, int y, const std::u16string& text) { TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size())); }

}  // namespace

TEST(Printing, FilePrinterWritesPdfPagesThatKeepTheirText) {
  TempDir dir("print");
  std::string path = dir.File("list.pdf");
  HDC dc = velmar::printing::CreateFilePrinterDC(velmar::Utf8ToUtf16(path));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  // 210 mm / 25.4 * 600 is 4960.6, rounded to 4961; the height, 297 mm, gives 7015.7 and so 7016.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4961);  // A4 at 600 dots per inch
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7016);
  DOCINFOW doc{sizeof(DOCINFOW), u"Messages", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_EQ(StartPage(dc), 1);
  Text(dc, 600, 600, u"first page");
  ASSERT_GT(EndPage(dc), 0);
  // The second page turned: the DC reports the sheet sideways.
  DEVMODEW mode{};
  // dmFields names the members that count; an orientation without its bit would not be marked as
  // set.
  mode.dmFields = DM_ORIENTATION;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_EQ(ResetDCW(dc, &mode), dc);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 7016);
  ASSERT_EQ(StartPage(dc), 2);
  // The same mode was accepted between the pages, so the open page is the reason for the refusal.
  EXPECT_EQ(ResetDCW(dc, &mode), nullptr);  // not while a page is open
  Text(dc, 600, 600, u"zweite Seite \u4E2D\u6587");
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_FALSE(std::filesystem::exists(path));  // nothing before the document ends
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  std::string info = Tool({"pdfinfo", "-f", "1", "-l", "2", path});
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // PDF sizes are in points, 72 to the inch: 4961 * 72 / 600 = 595.32, and 7016 gives 841.92. Page
  // 2 has the larger figure as its width, so the turn reached the file and page 1 kept its own
  // size.
  EXPECT_NE(info.find("Page    1 size:  595.32"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  841.92"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Messages"), std::string::npos) << info;
  EXPECT_NE(Tool({"pdftotext", "-f", "1", "-l", "1", path, "-"}).find("first page"), std::string::npos);
  // The bytes are the UTF-8 form of U+4E2D and U+6587. Finding them shows that the PDF maps its
  // glyphs back to characters and does not merely draw them.
  EXPECT_NE(Tool({"pdftotext", "-f", "2", "-l", "2", path, "-"}).find("zweite Seite \xE4\xB8\xAD\xE6\x96\x87"), std::string::npos);
}

TEST(Printing, AnUnfinishedDocumentLeavesTheFileAsItWas) {
  TempDir dir("print");
  dir.Write("list.pdf", "older");
  std::u16string path = velmar::Utf8ToUtf16(dir.File("list.pdf"));
  // Two ways to leave a document: an explicit AbortDoc, then deleting the DC while the page is
  // still open. Neither may touch the older file.
  for (bool abort : {true, false}) {
    HDC dc = velmar::printing::CreateFilePrinterDC(path);
    DOCINFOW doc{sizeof(DOCINFOW), u"", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    StartPage(dc);
    Text(dc, 10, 10, u"half");
    if (abort) {
      EXPECT_GT(AbortDoc(dc), 0);
    }
    DeleteDC(dc);  // in the middle of the document when not aborted
    EXPECT_EQ(dir.Read("list.pdf"), "older");
  }
  // Counts the entries after both rounds; the one expected is list.pdf itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
  // A folder that is not there: the document cannot start.
  HDC dc = velmar::printing::CreateFilePrinterDC(velmar::Utf8ToUtf16(dir.File("none/list.pdf")));
  DOCINFOW doc{sizeof(DOCINFOW), u"", nullptr, nullptr, 0};
  // CreateFilePrinterDC checks for an empty path and no more, so a missing folder shows up here,
  // before any page is drawn.
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);
  DeleteDC(dc);
}

TEST(Printing, WithoutAPrintServerThereIsNoSystemPrinter) {
  // Points the CUPS client at a local port where no server is expected. The checks hold as well on
  // a machine without the CUPS library, since SystemPrinters is then empty too.
  velmar::test::ScopedEnv server("CUPS_SERVER", "127.0.0.1:" + std::to_string(velmar::test::FreeTcpPort()));
  EXPECT_TRUE(velmar::printing::SystemPrinters().empty());
  // The name is looked up in SystemPrinters first, so an unknown printer gives null before a
  // scratch file name is made.
  EXPECT_EQ(velmar::printing::CreateSystemPrinterDC(u"Office", 1), nullptr);
  EXPECT_EQ(CreateDCW(nullptr, u"Office", nullptr, nullptr), nullptr);
  // An empty device name is turned away before CUPS is asked.
  EXPECT_EQ(CreateDCW(nullptr, u"", nullptr, nullptr), nullptr);
}
