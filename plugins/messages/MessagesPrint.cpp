// The print command: the selected rows of the list, four labelled lines and
// a rule each, under a page header and over a page footer.
#include "plugins/messages/CListPrinter.h"
#include "plugins/messages/MessagesPaneDlg.h"

void CMessagesPaneDlg::OnPrint() {
  std::vector<int> rows;
  for (POSITION pos = m_list.GetFirstSelectedItemPosition(); pos;) rows.push_back(m_list.GetNextSelectedItem(pos));
  // Nothing chosen, nothing to print: no empty page.
  if (rows.empty()) return;
  CListPrinter printer;
  if (printer.OpenPrinter(nullptr, 1) != 0) return;
  printer.SetOrientation(DMORIENT_PORTRAIT);
  printer.StartDocument();
  int setA = printer.AddFontSet(u"Arial Greek", 8, 8);
  int setB = printer.AddFontSet(u"Arial Greek", 8, 8);
  int setC = printer.AddFontSet(u"Arial Greek", 8, 8);
  printer.SetMargins(40, 160, 200, 200);
  printer.SetLineSpacing(5);
  printer.SelectFontSet(setA);
  printer.SetHeaderFooter(&CMessagesPaneDlg::PrintHeaderFooter);
  printer.StartPage();
  // Contact, content, date and status, as the list's headings name them.
  std::u16string headings = GetString(u"SMS_LAB_LIST_HEADDER_STR").str();
  std::vector<std::u16string> titles;
  for (size_t start = 0; titles.size() < 4;) {
    size_t comma = headings.find(u',', start);
    titles.push_back(start <= headings.size() ? headings.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start) : u"");
    start = comma == std::u16string::npos ? headings.size() + 1 : comma + 1;
  }
  auto line = [&](int set, int column, int row) {
    printer.PrintLine(set, CString(titles[static_cast<size_t>(column)] + u" :" + m_list.GetItemText(row, column).str()),
                      CListPrinter::kLeft, 0);
  };
  for (int row : rows) {
    line(setA, 0, row);
    line(setA, 2, row);
    line(setC, 3, row);
    line(setB, 1, row);
    printer.DrawRule(PS_SOLID);
  }
  printer.EndLastPage();
  printer.EndDocument();
}

void CMessagesPaneDlg::PrintHeaderFooter(CListPrinter* printer, int page, BOOL isHeader) {
  int set = printer->GetCurrentFontSet();
  if (isHeader) {
    printer->PrintLine(set, CString(u"welcome to Velmar"), CListPrinter::kCentre, 0);
    printer->BlankLines(set, 1);
    return;
  }
  printer->SetCurrentLine(printer->GetPageHeight() - printer->GetBottomMargin());
  CString footer;
  footer.Format(u"Page %d", page);
  printer->PrintLine(set, footer, CListPrinter::kCentre, 0);
}
