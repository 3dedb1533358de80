// Printing the message list: the list printer's lines, wrapping and page
// breaks, and the window's print command, read back from the PDF file that
// "Print to file" writes with poppler-utils (pdfinfo, pdftotext, pdffonts,
// pdftoppm).
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "platform/controls/ctl_testing.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/messages/CListPrinter.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"
#include "tools/testsupport/TestSupport.h"

using namespace messages;
using namespace messages::test;
namespace vt = velmar::testing;

namespace {

std::string Tool(const std::vector<std::string>& argv) {
  std::string out;
  EXPECT_EQ(velmar::test::RunProgram(argv, out), 0) << argv[0] << ": " << out;
  return out;
}

int Pages(const std::string& pdf) {
  std::smatch m;
  std::string info = Tool({"pdfinfo", pdf});
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

// The non-empty lines of a page (0: every page), blanks at their ends cut.
std::vector<std::string> Lines(const std::string& pdf, int page = 0) {
  std::vector<std::string> argv{"pdftotext", "-layout"};
  if (page) argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  argv.insert(argv.end(), {pdf, "-"});
  std::istringstream in(Tool(argv));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    line.erase(0, line.find_first_not_of(" \f"));
    line.erase(line.find_last_not_of(" \f") + 1);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Each word's top edge in points, in reading order.
std::vector<std::pair<std::string, double>> WordTops(const std::string& pdf, int page) {
  std::string html = Tool({"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"});
  std::vector<std::pair<std::string, double>> out;
  std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    out.emplace_back((*it)[2], std::stod((*it)[1]));
  return out;
}

double TopOf(const std::vector<std::pair<std::string, double>>& words, const std::string& w) {
  for (const auto& [text, top] : words)
    if (text == w) return top;
  ADD_FAILURE() << "no word " << w;
  return -1;
}

std::string NoBlanks(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
  return s;
}

// Rows of a page rendered at 150 dots per inch in which most pixels between
// the side margins are dark: the rules drawn across the page.
std::vector<int> RuleRows(const std::string& pdf, int page, const std::string& scratch) {
  Tool({"pdftoppm", "-gray", "-r", "150", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile", pdf,
       scratch});
  std::string pgm = velmar::test::ReadFile(scratch + ".pgm");
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  size_t at = static_cast<size_t>(in.tellg());
  std::vector<int> rows;
  // The margins are 200 units of 600 per inch: 50 pixels here.
  for (int y = 0; y < h; ++y) {
    int dark = 0;
    for (int x = 60; x < w - 60; ++x) dark += static_cast<unsigned char>(pgm[at + static_cast<size_t>(y) * w + x]) < 245;
    if (dark > (w - 120) * 9 / 10) rows.push_back(y);
  }
  return rows;
}

// The print dialog's next answer: "Print to file" into `pdf`, or Cancel.
void AnswerPrint(const std::string& pdf, int result = IDOK) {
  vt::AnswerNext(vt::Answer{vt::ModalKind::Dialog, 0, u"Print", result, velmar::Utf8ToUtf16(pdf)});
}

// Long words (10 to 18 letters, each of one letter in turn), `n`
// characters in all: breaking at their blanks shortens lines the most.
std::u16string Words(size_t n) {
  std::u16string s;
  for (int i = 0; s.size() < n; ++i) s += std::u16string(static_cast<size_t>(10 + i % 9), static_cast<char16_t>(u'a' + i % 26)) + u" ";
  s.resize(n);
  return s;
}

}  // namespace

TEST(ListPrinterWrap, PiecesEndAfterABlankOnlyWhenAtMost19CharactersFollowIt) {
  // Every character is 10 units wide: a piece grows to 30 characters in 300.
  auto measure = [](std::u16string_view piece) { return static_cast<int>(piece.size()) * 10; };
  struct Case {
    std::u16string text;
    std::vector<size_t> lengths;
  } cases[] = {
      {std::u16string(10, u'x') + u" " + std::u16string(40, u'y'), {11, 30, 10}},  // 19 after the blank: cut there
      {std::u16string(9, u'x') + u" " + std::u16string(40, u'y'), {30, 20}},       // 20 after it: cut in the word
      {std::u16string(29, u'x') + u" " + std::u16string(5, u'y'), {30, 5}},        // the blank ends the piece anyway
      {std::u16string(70, u'z'), {30, 30, 10}},                                    // no blank at all
      {std::u16string(29, u'x') + u"\U0001F600" + u"yy", {31, 2}},                  // a pair of units is one character
  };
  for (const Case& c : cases) {
    std::vector<size_t> lengths;
    for (auto [start, length] : WrapPieces(c.text, 300, measure)) lengths.push_back(length);
    EXPECT_EQ(lengths, c.lengths) << velmar::Utf16ToUtf8(c.text);
  }
  // Short words make more pieces than width / piece width: every one is kept.
  std::u16string text = Words(2000);
  std::u16string joined;
  for (auto [start, length] : WrapPieces(text, 300, measure)) joined += text.substr(start, length);
  EXPECT_EQ(joined, text);
}

class ListPrinterTest : public ::testing::Test {
 protected:
  void TearDown() override { vt::ClearAnswers(); }
  std::string Pdf(const char* name) const { return dir_.File(name); }
  velmar::test::TempDir dir_{"print"};
};

TEST_F(ListPrinterTest, OpeningAPrinterCanBeCancelledOrFailAndTenFontSetsAreTheMost) {
  {
    CListPrinter printer;
    EXPECT_EQ(printer.OpenPrinter(nullptr, 1), -1);  // nobody chose a printer
    AnswerPrint(Pdf("no.pdf"), IDCANCEL);
    EXPECT_EQ(printer.OpenPrinter(nullptr, 1), -1);
    velmar::test::ScopedEnv server("CUPS_SERVER", "127.0.0.1:" + std::to_string(velmar::test::FreeTcpPort()));
    EXPECT_EQ(printer.OpenPrinter(u"Office", 2), -1);
    EXPECT_EQ(printer.GetErrorCode(), CListPrinter::kErrorPrinterOpen);
  }
  EXPECT_FALSE(fs::exists(Pdf("no.pdf")));

  CListPrinter printer;
  vt::AnswerNext(vt::Answer{vt::ModalKind::Dialog, 0, u"Print", IDOK, velmar::Utf8ToUtf16(Pdf("fonts.pdf")) + u"\n2"});
  ASSERT_EQ(printer.OpenPrinter(nullptr, 1), 0);
  EXPECT_EQ(printer.GetCopies(), 2);
  printer.StartDocument();
  EXPECT_EQ(printer.GetPageWidth(), 4961);
  for (int set = 0; set < CListPrinter::kMaxFontSets; ++set) EXPECT_EQ(printer.AddFontSet(u"Arial Greek", 8 + set, 6), set);
  EXPECT_EQ(printer.AddFontSet(u"Arial Greek", 8, 8), -1);
  EXPECT_EQ(printer.GetCurrentFontSet(), 9);
  printer.StartPage();
  printer.PrintLine(0, CString(u"sets"), CListPrinter::kLeft, 0);
  printer.EndLastPage();
  printer.EndDocument();
  EXPECT_EQ(Lines(Pdf("fonts.pdf")), std::vector<std::string>{"sets"});
}

TEST_F(ListPrinterTest, APrinterDestroyedBeforeTheDocumentEndsLeavesNoFile) {
  {
    CListPrinter printer;
    AnswerPrint(Pdf("half.pdf"));
    ASSERT_EQ(printer.OpenPrinter(nullptr, 1), 0);
    printer.StartDocument();
    printer.AddFontSet(u"Arial Greek", 8, 8);
    printer.StartPage();
    printer.PrintLine(0, CString(u"half"), CListPrinter::kLeft, 0);
  }
  EXPECT_FALSE(fs::exists(Pdf("half.pdf")));
}

class PrintCommandTest : public MessagesWindowTest {
 protected:
  void SetUp() override { device_.boxes[MEC_LOCATION_PC] = {FakeDevice::Box(2, 1, MEC_MSG_BOX_INBOX, u"in")}; }
  void TearDown() override { vt::ClearAnswers(); }
  // The window showing the PC store's messages, the rows of `selected`
  // (contents) chosen.
  void Open(const std::vector<StoredMessage>& messages) {
    for (StoredMessage m : messages) {
      m.fields.uBoxID = 1;
      device_.lists[MEC_LOCATION_PC].push_back(m);
    }
    Make();
    dlg_->ShowWindow(SW_SHOW);
    ASSERT_TRUE(vt::ClickTreeItem(dlg_->Tree().GetSafeHwnd(), dlg_->RootItem(kStorePc)));
    ASSERT_EQ(dlg_->List().GetItemCount(), static_cast<int>(messages.size()));
  }
  void Select(const std::vector<std::u16string>& contents) {
    CSortListCtrl& list = dlg_->List();
    list.SetItemState(-1, 0, LVIS_SELECTED);
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (std::find(contents.begin(), contents.end(), list.GetItemText(row, 1).str()) != contents.end())
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  }
  void Print(const std::string& pdf, int result = IDOK) {
    AnswerPrint(pdf, result);
    SendMessageW(dlg_->GetSafeHwnd(), WM_COMMAND, kCmdPrint, 0);
  }
  std::string Pdf(const char* name) const { return dir_.File(name); }
  FakeDevice device_;
  velmar::test::TempDir dir_{"print"};
};

TEST_F(PrintCommandTest, OneShortMessageIsOnePageOfHeaderFourLabelledLinesRuleAndFooter) {
  Open({Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"5550001", u"hello", 3),
        Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"5550002", u"not chosen", 4)});
  Select({u"hello"});
  CSortListCtrl& list = dlg_->List();
  int row = 0;
  while (row < list.GetItemCount() && list.GetItemText(row, 1) != CString(u"hello")) ++row;
  Print(Pdf("one.pdf"));
  ASSERT_EQ(Pages(Pdf("one.pdf")), 1);
  std::vector<std::string> expected{"welcome to Velmar",
                                    "Contact :" + Utf8(list.GetItemText(row, 0)),
                                    "Date :" + Utf8(list.GetItemText(row, 2)),
                                    "Status :" + Utf8(list.GetItemText(row, 3)),
                                    "Content :hello",
                                    "Page 1"};
  EXPECT_EQ(Lines(Pdf("one.pdf")), expected);

  // Where they stand, in points (600 device units to the inch): a blank
  // line under the header, the footer at the bottom margin of 160 units,
  // the header and footer centred between the side margins.
  auto words = WordTops(Pdf("one.pdf"), 1);
  double step = TopOf(words, "Date") - TopOf(words, "Contact");
  EXPECT_NEAR(TopOf(words, "Contact") - TopOf(words, "welcome"), 2 * step, 1.5);
  EXPECT_NEAR(TopOf(words, "Page"), (7016 - 160) * 72.0 / 600, 2.5);
  EXPECT_NEAR(TopOf(words, "welcome"), 40, 2.5);  // the top margin is 40 points
  std::string html = Tool({"pdftotext", "-bbox", Pdf("one.pdf"), "-"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(html, m, std::regex("xMin=\"([0-9.]+)\"[^>]*>welcome<")));
  double left = std::stod(m[1]);
  ASSERT_TRUE(std::regex_search(html, m, std::regex("xMax=\"([0-9.]+)\"[^>]*>Velmar<")));
  EXPECT_NEAR((left + std::stod(m[1])) / 2, 4961 * 72.0 / 600 / 2, 3);
  // One rule across the page, under the content line and above the footer.
  std::vector<int> rules = RuleRows(Pdf("one.pdf"), 1, dir_.File("page"));
  ASSERT_FALSE(rules.empty());
  double ruleTop = rules.front() * 72.0 / 150;
  EXPECT_GT(ruleTop, TopOf(words, "Content"));
  EXPECT_LT(ruleTop, TopOf(words, "Content") + 2 * step);
  EXPECT_LE(rules.back() - rules.front(), 1);
}

TEST_F(PrintCommandTest, APageBreakPrintsTheOldFooterAndTheNewHeaderBeforeTheLine) {
  std::vector<StoredMessage> messages;
  std::vector<std::u16string> contents;
  for (int i = 0; i < 30; ++i) {
    contents.push_back(u"message " + velmar::Utf8ToUtf16(std::to_string(100 + i)));
    messages.push_back(Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"5550001", contents.back().c_str(), 1 + i % 28));
  }
  Open(messages);
  Select(contents);
  Print(Pdf("many.pdf"));
  int pages = Pages(Pdf("many.pdf"));
  ASSERT_GE(pages, 2);
  std::vector<std::string> printed;
  for (int page = 1; page <= pages; ++page) {
    std::vector<std::string> lines = Lines(Pdf("many.pdf"), page);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "welcome to Velmar") << page;
    EXPECT_EQ(lines.back(), "Page " + std::to_string(page));
    // A page starts with a whole line after its header: the labelled
    // lines run on across the break in their order.
    EXPECT_NE(lines[1].find(" :"), std::string::npos) << lines[1];
    for (size_t i = 1; i + 1 < lines.size(); ++i) printed.push_back(lines[i]);
  }
  std::vector<std::string> printedContents;
  for (const std::string& line : printed)
    if (line.rfind("Content :", 0) == 0) printedContents.push_back(line.substr(9));
  EXPECT_EQ(printedContents.size(), contents.size());
  EXPECT_EQ(printed.size(), 4 * contents.size());
  // Every page but the last is full: the footer's room is all that is left.
  auto words = WordTops(Pdf("many.pdf"), 1);
  double lastLine = 0;
  for (const auto& [text, top] : words)
    if (text != "Page" && text != "1") lastLine = std::max(lastLine, top);
  EXPECT_GT(lastLine, TopOf(words, "Page") - 4 * 12);
}

TEST_F(PrintCommandTest, ALongMessageIsPrintedWholeOnLinesThatEndAtBlanks) {
  std::u16string text = Words(2000);
  Open({Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"5550001", text.c_str(), 3)});
  Select({text});
  Print(Pdf("long.pdf"));
  std::vector<std::string> lines = Lines(Pdf("long.pdf"));
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_NE(NoBlanks(all).find(NoBlanks("Content :" + velmar::Utf16ToUtf8(text))), std::string::npos) << all;
  // The content's lines (between the status line and the footer) end with
  // a whole word: each ends before a blank of the text.
  size_t first = 0;
  while (first < lines.size() && lines[first].rfind("Content :", 0) != 0) ++first;
  ASSERT_LT(first + 2, lines.size());
  std::string plain = "Content :" + velmar::Utf16ToUtf8(text) + " ";
  size_t at = 0;
  for (size_t i = first; i + 1 < lines.size(); ++i) {
    at = plain.find(lines[i], at);
    ASSERT_NE(at, std::string::npos) << lines[i];
    at += lines[i].size();
    EXPECT_EQ(plain[at], ' ') << lines[i];
  }
}

TEST_F(PrintCommandTest, ChineseTextIsPrintedWithAFontThatHasItsCharacters) {
  std::u16string text = u"\u4F60\u597D\uFF0C\u660E\u5929\u89C1 ok";
  Open({Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"5550001", text.c_str(), 3)});
  Select({text});
  Print(Pdf("cjk.pdf"));
  EXPECT_NE(Tool({"pdftotext", Pdf("cjk.pdf"), "-"}).find("Content :" + velmar::Utf16ToUtf8(text)), std::string::npos);
  std::string fonts = Tool({"pdffonts", Pdf("cjk.pdf")});
  EXPECT_TRUE(fonts.find("WenQuanYi") != std::string::npos || fonts.find("WQY") != std::string::npos) << fonts;
}

TEST_F(PrintCommandTest, CancelOrNoSelectionPrintsNothing) {
  Open({Message(MEC_MSG_RECEIVED_READ, MEC_MSG_SMS, u"5550001", u"hello", 3)});
  Select({u"hello"});
  vt::ClearModalJournal();
  Print(Pdf("cancel.pdf"), IDCANCEL);
  EXPECT_FALSE(fs::exists(Pdf("cancel.pdf")));
  ASSERT_EQ(vt::ModalJournal().size(), 1u);
  EXPECT_EQ(vt::ModalJournal()[0].title, u"Print");
  // Without a chosen row the dialog does not even open.
  Select({});
  vt::ClearModalJournal();
  Print(Pdf("none.pdf"));
  EXPECT_FALSE(fs::exists(Pdf("none.pdf")));
  EXPECT_TRUE(vt::ModalJournal().empty());
}
