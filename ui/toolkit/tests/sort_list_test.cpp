// The sortable list in a dialog: columns from one text, rows with their own
// copies of the texts, sorting by header clicks with the arrow, the header's
// saved widths, cell colours and the drag cursor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/core/archive.h"
#include "platform/core/utf.h"
#include "platform/gdi/image.h"
#include "platform/window/mfc.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/SortListCtrl.h"
#include "ui/toolkit/tests/toolkit_fixture.h"

namespace {

// The number after it is used as well, by the owner-data dialog and by the dialog around a list
// made with Create; MakeDialog registers each template right before creating from it.
constexpr UINT kListDialog = 38200;
constexpr int kList = 1001, kDropTarget = 1003;

class CListDlg : public CDialog {
 public:
  CSortListCtrl m_list;

 protected:
  // Binds m_list to the template's list control while the dialog is being created, so the tests
  // can use the list as soon as MakeDialog returns.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kList, m_list); }
};

// The static begins at 320 and the list ends at 310, so a point over the drop target is outside
// the list, which the drag test needs.
std::unique_ptr<CListDlg> MakeListDialog() {
  return MakeDialog<CListDlg>(
      kListDialog, u"List", {0, 0, 420, 260}, WS_POPUP | WS_VISIBLE,
      {{WC_LISTVIEWW, u"", kList, {10, 10, 310, 200}, WS_CHILD | WS_VISIBLE | LVS_REPORT},
       {u"Static", u"drop here", kDropTarget, {320, 10, 410, 200}, WS_CHILD | WS_VISIBLE}});
}

// A list view takes LVS_OWNERDATA only at creation, so the rows-of-an-owner case needs a template
// of its own instead of a style change on the usual list.
std::unique_ptr<CListDlg> MakeOwnerDataDialog() {
  return MakeDialog<CListDlg>(kListDialog + 1, u"List", {0, 0, 420, 260}, WS_POPUP | WS_VISIBLE,
                              {{WC_LISTVIEWW, u"", kList, {10, 10, 310, 200},
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA}});
}

std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

// Every row's text of a column, top to bottom, as "a b c".
std::string Column(CSortListCtrl& list, int column) {
  std::string out;
  // The space goes in front of every row but the first, so empty texts still show: two empty rows
  // give " ", while no rows give "".
  for (int i = 0; i < list.GetItemCount(); ++i) out += (i ? " " : "") + U8(list.GetItemText(i, column));
  return out;
}

// "up", "down" or "" for the arrow of a header item.
std::string Arrow(CSortListCtrl& list, int column) {
  HDITEM item{};
  item.mask = HDI_FORMAT;
  list.GetHeaderCtrl()->GetItem(column, &item);
  if ((item.fmt & HDF_SORTUP) && !(item.fmt & HDF_SORTDOWN)) return "up";
  if ((item.fmt & HDF_SORTDOWN) && !(item.fmt & HDF_SORTUP)) return "down";
  // Both bits at once would be a broken header state; "both" matches none of the expected values,
  // so a test fails on it instead of taking it for one direction.
  return (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) ? "both" : "";
}

class SortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = MakeListDialog();
    // A fatal failure here makes gtest skip the test body but still run TearDown, which is why
    // TearDown checks the pointer again.
    ASSERT_NE(dlg_, nullptr);
  }
  void TearDown() override {
    // The window has to go while its C++ object still exists; dlg_ frees the object only
    // afterwards.
    if (dlg_) dlg_->DestroyWindow();
  }
  // Three people and their numbers.
  void FillPeople() {
    // Added as bob, alice, carol, the rows are in neither column's order: by name they are alice
    // bob carol, by number alice carol bob. Each sort therefore leaves an order that can't be
    // mistaken for another. A failed assertion leaves only this helper, not the test that called
    // it.
    ASSERT_TRUE(list().SetHeadings(u"Name,120;Number,90"));
    list().AddItem(u"bob", u"300");
    list().AddItem(u"alice", u"100");
    list().AddItem(u"carol", u"200");
  }
  CSortListCtrl& list() { return dlg_->m_list; }
  std::unique_ptr<CListDlg> dlg_;
};

}  // namespace

TEST(SortListHeadings, ColumnsComeFromOneText) {
  struct Case {
    const char16_t* headings;
    BOOL result;
    std::vector<std::pair<std::string, int>> columns;
  };
  // A title runs to the next comma and its width to the next semicolon. In "A,10;;B,20" the text
  // after the first semicolon is ";B,20", hence the title ";B". A width without leading digits
  // counts as 0 ("x7"), a blank before the digits is skipped (" 60"), and an unfinished last pair
  // is dropped while the result stays TRUE.
  const Case cases[] = {
      {u"Name,120;Number,90", TRUE, {{"Name", 120}, {"Number", 90}}},
      {u"Name,120;Number", TRUE, {{"Name", 120}}},            // the second pair lacks comma and width
      {u"no comma at all", TRUE, {}},
      {u"", TRUE, {}},
      {u"Name,;Date,x7;Size, 60", TRUE, {{"Name", 0}, {"Date", 0}, {"Size", 60}}},  // leading digits only
      {u"Title,80", TRUE, {{"Title", 80}}},                   // the last width runs to the end
      {u"A,10;;B,20", TRUE, {{"A", 10}, {";B", 20}}},          // an empty pair is part of the next title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(velmar::Utf16ToUtf8(c.headings));
    // A fresh list for each case, so that columns of an earlier one can't be counted.
    auto dlg = MakeListDialog();
    ASSERT_NE(dlg, nullptr);
    CSortListCtrl& list = dlg->m_list;
    EXPECT_EQ(list.SetHeadings(c.headings), c.result);
    // Fatal on purpose: the loop below reads as many columns as the case expects, which makes
    // sense only when the counts agree.
    ASSERT_EQ(list.GetColumnCount(), static_cast<int>(c.columns.size()));
    for (size_t i = 0; i < c.columns.size(); ++i) {
      char16_t title[64] = {};
      LVCOLUMN info{};
      info.mask = LVCF_TEXT;
      info.pszText = title;
      // The size of the buffer in characters, terminator included; the control copies the title
      // into it.
      info.cchTextMax = 64;
      list.GetColumn(static_cast<int>(i), &info);
      EXPECT_EQ(velmar::Utf16ToUtf8(title), c.columns[i].first);
      EXPECT_EQ(list.GetColumnWidth(static_cast<int>(i)), c.columns[i].second);
    }
    dlg->DestroyWindow();
  }
}

TEST(SortListHeadingsEx, TitlesTakeTheWidthsInOrderAndTheLastWidthGoesToTheLastTitle) {
  struct Case {
    const char16_t* titles;
    const char16_t* widths;
    std::vector<std::pair<std::string, int>> columns;
  };
  // With three titles and the widths 100 and 200, A takes 100, B has no width of its own and
  // repeats 100, and C as the last title gets 200. No widths at all, or one that isn't a number,
  // give 0.
  const Case cases[] = {
      {u"A,B,C", u"100,200", {{"A", 100}, {"B", 100}, {"C", 200}}},
      {u"Name,Number", u"150,90", {{"Name", 150}, {"Number", 90}}},
      {u"Name,Number", u"", {{"Name", 0}, {"Number", 0}}},
      {u"Only", u"70", {{"Only", 70}}},
      {u"\u5f20\u4f1f,\u53f7\u7801", u"80,x", {{"\u5f20\u4f1f", 80}, {"\u53f7\u7801", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(velmar::Utf16ToUtf8(c.titles));
    auto dlg = MakeListDialog();
    ASSERT_NE(dlg, nullptr);
    CSortListCtrl& list = dlg->m_list;
    EXPECT_TRUE(list.SetHeadingsEx(c.titles, c.widths));
    ASSERT_EQ(list.GetColumnCount(), static_cast<int>(c.columns.size()));
    for (size_t i = 0; i < c.columns.size(); ++i) {
      char16_t title[64] = {};
      LVCOLUMN info{};
      info.mask = LVCF_TEXT;
      info.pszText = title;
      info.cchTextMax = 64;
      list.GetColumn(static_cast<int>(i), &info);
      EXPECT_EQ(velmar::Utf16ToUtf8(title), c.columns[i].first);
      EXPECT_EQ(list.GetColumnWidth(static_cast<int>(i)), c.columns[i].second);
    }
    dlg->DestroyWindow();
  }
}

TEST_F(SortListTest, HeadingTextsRenameTheFirstColumns) {
  ASSERT_TRUE(list().SetHeadings(u"A,50;B,50;C,50"));
  list().SetHeadingTexts(u"Name,Number");
  // The shorter second call touches only the first column: "Number" stays from the call before,
  // and "C" from the headings, since neither call had a third title.
  list().SetHeadingTexts(u"Nom");
  std::vector<std::string> titles;
  for (int i = 0; i < 3; ++i) {
    char16_t title[64] = {};
    LVCOLUMN info{};
    info.mask = LVCF_TEXT;
    info.pszText = title;
    info.cchTextMax = 64;
    list().GetColumn(i, &info);
    titles.push_back(velmar::Utf16ToUtf8(title));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Nom", "Number", "C"}));
}

TEST_F(SortListTest, RowsKeepOneTextPerColumn) {
  ASSERT_TRUE(list().SetHeadings(u"Name,100;Number,100"));
  // More texts than columns: the surplus is left out.
  EXPECT_EQ(list().AddItem(u"alice", u"100", u"surplus"), 0);
  EXPECT_EQ(Column(list(), 0), "alice");
  EXPECT_EQ(Column(list(), 1), "100");

  // The fixture's list has two columns by now, and this part needs three, so it uses a dialog of
  // its own and must destroy it itself.
  auto three = MakeListDialog();
  ASSERT_NE(three, nullptr);
  ASSERT_TRUE(three->m_list.SetHeadings(u"A,50;B,50;C,50"));
  // A null ends the texts early; the rest are empty.
  EXPECT_EQ(three->m_list.AddItem(u"x", nullptr, u"never read"), 0);
  EXPECT_EQ(three->m_list.AddItem(u"y"), 1);
  EXPECT_EQ(Column(three->m_list, 0), "x y");
  // Two empty texts joined by the separator: x has a null here, y was given no second text at all.
  EXPECT_EQ(Column(three->m_list, 1), " ");
  EXPECT_EQ(Column(three->m_list, 2), " ");
  three->DestroyWindow();
}

TEST_F(SortListTest, AListWithoutColumnsTakesNoRows) {
  // Otherwise AddItem returns the new row's index, so -1 can't be confused with the first row's 0.
  EXPECT_EQ(list().AddItem(u"alice", u"100"), -1);
  EXPECT_EQ(list().GetItemCount(), 0);
}

TEST_F(SortListTest, TheUsersValueSitsBesideTheRowsRecord) {
  FillPeople();
  EXPECT_EQ(list().GetItemData(0), 0u);
  // Row 0 is bob; his value is looked up again after the sort, when he stands elsewhere.
  EXPECT_TRUE(list().SetItemData(0, 4711));
  EXPECT_EQ(list().GetItemData(0), 4711u);
  EXPECT_FALSE(list().SetItemData(3, 1));  // at the row count
  EXPECT_FALSE(list().SetItemData(-1, 1));

  // Rows the list did not add have no record: no value, and sorting reads
  // them as empty texts, also when someone put other data under them.
  int bare = list().CListCtrl::InsertItem(3, u"zed");
  // The number is no record, so the sort must not follow it as one.
  list().CListCtrl::SetItemData(list().CListCtrl::InsertItem(4, u"aaron"), 0xDEADBEEF);
  EXPECT_EQ(list().GetItemData(bare), 0u);
  EXPECT_FALSE(list().SetItemData(bare, 7));
  // zed and aaron both read as empty, so they come before every name and keep the order they were
  // added in, zed first. Bob moves from row 0 to row 3.
  list().Sort(0, TRUE);
  EXPECT_EQ(Column(list(), 0), "zed aaron alice bob carol");
  // The user's value follows its row.
  EXPECT_EQ(list().GetItemData(3), 4711u);
  // The higher row goes first so that the lower index still means the same row. Carol has a record
  // and zed has none, so both kinds of row are deleted.
  list().DeleteItem(4);
  list().DeleteItem(0);
  EXPECT_EQ(Column(list(), 0), "aaron alice bob");
  list().DeleteAllItems();
  EXPECT_EQ(list().GetItemCount(), 0);
}

TEST_F(SortListTest, ClicksOnAColumnSortUpDownUp) {
  FillPeople();
  // No column is sorted by until the first click or call that sets one.
  EXPECT_EQ(list().GetSortColumn(), -1);
  HWND hwnd = list().GetSafeHwnd();

  ASSERT_TRUE(velmar::testing::ClickListColumn(hwnd, 0));
  EXPECT_EQ(Column(list(), 0), "alice bob carol");
  EXPECT_EQ(Arrow(list(), 0), "up");
  ASSERT_TRUE(velmar::testing::ClickListColumn(hwnd, 0));
  EXPECT_EQ(Column(list(), 0), "carol bob alice");
  EXPECT_EQ(Arrow(list(), 0), "down");
  EXPECT_FALSE(list().IsSortAscending());
  ASSERT_TRUE(velmar::testing::ClickListColumn(hwnd, 0));
  EXPECT_EQ(Column(list(), 0), "alice bob carol");
  EXPECT_EQ(Arrow(list(), 0), "up");

  // Another column: ascending, and the arrow moves there.
  ASSERT_TRUE(velmar::testing::ClickListColumn(hwnd, 1));
  EXPECT_EQ(Column(list(), 1), "100 200 300");
  EXPECT_EQ(Column(list(), 0), "alice carol bob");
  EXPECT_EQ(list().GetSortColumn(), 1);
  EXPECT_EQ(Arrow(list(), 1), "up");
  EXPECT_EQ(Arrow(list(), 0), "");
}

TEST_F(SortListTest, SetSortColumnShowsTheArrowWithoutSorting) {
  FillPeople();
  list().SetSortColumn(1, FALSE);
  // Still the order the rows were added in: only the arrow and the remembered column and direction
  // have changed.
  EXPECT_EQ(Column(list(), 0), "bob alice carol");
  EXPECT_EQ(Arrow(list(), 1), "down");
  EXPECT_EQ(list().GetSortColumn(), 1);
  // The last direction was descending: a click on that column sorts ascending.
  ASSERT_TRUE(velmar::testing::ClickListColumn(list().GetSafeHwnd(), 1));
  EXPECT_EQ(Column(list(), 1), "100 200 300");
  EXPECT_TRUE(list().IsSortAscending());
}

TEST_F(SortListTest, TextsCompareByTheUsersLanguage) {
  // Letters first by their alphabet, then by case: not by code (which puts
  // every capital first).
  ASSERT_TRUE(list().SetHeadings(u"Name,100"));
  for (const char16_t* name : {u"cherry", u"Banana", u"apple", u"banana"}) list().AddItem(name);
  list().Sort(0, TRUE);
  // By character code "Banana" would lead the list. By language the two bananas stand together and
  // case decides only between them, small letter first; descending is the exact reverse.
  EXPECT_EQ(Column(list(), 0), "apple banana Banana cherry");
  list().Sort(0, FALSE);
  EXPECT_EQ(Column(list(), 0), "cherry Banana banana apple");

  EXPECT_LT(list().CompareItems(u"apple", u"bob", 0, true), 0);
  EXPECT_GT(list().CompareItems(u"apple", u"bob", 0, false), 0);  // descending: b before a
  EXPECT_EQ(list().CompareItems(u"same", u"same", 0, true), 0);
  // Equal texts must give 0 in both directions; a direction applied as anything but a change of
  // sign would put them in some order.
  EXPECT_EQ(list().CompareItems(u"same", u"same", 0, false), 0);
}

TEST_F(SortListTest, AUsersComparerTakesOver) {
  struct ByLength : ICustomizedCompareFuncationCallBack {
    int CompareItems(const CString& a, const CString& b, int column, bool ascending) override {
      seen = column;
      int d = a.GetLength() - b.GetLength();
      // The comparer applies the direction itself and the list takes the result as it is. Were the
      // list to turn it round again, bob with 3 letters would come before alice and carol with 5.
      return ascending ? d : -d;
    }
    int seen = -1;
  } byLength;
  FillPeople();
  // The list is given the address of a local object, so the comparer has to outlive every sort
  // that uses it.
  list().m_pCompareCallBack = &byLength;
  list().Sort(0, FALSE);
  EXPECT_EQ(byLength.seen, 0);
  // Alice and carol are equally long and keep the order they were added in.
  EXPECT_EQ(Column(list(), 0), "alice carol bob");
}

TEST_F(SortListTest, HeaderWidthsAreSavedAndLoadedOnlyWhenTheyFit) {
  FillPeople();
  velmar::test::TempDir dir;
  std::u16string saved = velmar::Utf8ToUtf16(dir.File("widths.bin"));
  {
    CFile file;
    ASSERT_TRUE(file.Open(saved.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    list().m_ctlHeader.Serialize(ar);
    // Closing the archive writes out what it still buffers, and the end of the block closes the
    // file, so the bytes are complete when they are read back.
    ar.Close();
  }
  // Four bytes each, lowest first: the column count 2, then the widths 0x78 = 120 and 0x5a = 90.
  // The length 12 is given because the text contains zero bytes, at which a plain literal would
  // end.
  EXPECT_EQ(dir.Read("widths.bin"), std::string("\x02\0\0\0\x78\0\0\0\x5a\0\0\0", 12));

  auto load = [&](const std::string& bytes) {
    dir.Write("state.bin", bytes);
    CFile file;
    ASSERT_TRUE(file.Open(velmar::Utf8ToUtf16(dir.File("state.bin")).c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    list().m_ctlHeader.Serialize(ar);
  };
  auto widths = [&] { return std::to_string(list().GetColumnWidth(0)) + "," + std::to_string(list().GetColumnWidth(1)); };

  load(std::string("\x02\0\0\0\x10\0\0\0\x20\0\0\0", 12));
  EXPECT_EQ(widths(), "16,32");
  load(std::string("\x03\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\0\0", 16));  // three columns saved
  EXPECT_EQ(widths(), "16,32");
  // Nine bytes hold the count, the whole first width (0x50 = 80) and one byte of the second.
  // Column 0 staying at 16 shows that no width is applied until all have been read.
  load(std::string("\x02\0\0\0\x50\0\0\0\x60", 9));  // cut short
  EXPECT_EQ(widths(), "16,32");
  // Here not even the count can be read.
  load("");
  EXPECT_EQ(widths(), "16,32");
}

TEST_F(SortListTest, CellsDrawInTheColoursTheirRowWasAddedWith) {
  ASSERT_TRUE(list().SetHeadings(u"Name,150;Number,150"));
  list().m_clrBkgnd = RGB(0, 128, 0);
  list().AddItem(u"green", u"1");
  // The colour fields apply to rows added from now on; the first row keeps the green it was added
  // under.
  list().m_clrBkgnd = RGB(255, 255, 255);
  list().AddItem(u"white", u"2");
  CRect green, white;
  ASSERT_TRUE(list().GetItemRect(0, &green, LVIR_BOUNDS));
  ASSERT_TRUE(list().GetItemRect(1, &white, LVIR_BOUNDS));
  CRect place;
  list().GetWindowRect(&place);
  // Item rectangles are relative to the list and the picture is of the dialog, so the list's
  // position in the dialog is added to each point.
  dlg_->ScreenToClient(&place);

  CImage picture;
  picture.Attach(velmar::RenderWindow(dlg_->m_hWnd));
  // Near the right end of the second cell, where no text is.
  EXPECT_EQ(picture.GetPixel(place.left + green.right - 3, place.top + green.top + 2), RGB(0, 128, 0));
  EXPECT_EQ(picture.GetPixel(place.left + white.right - 3, place.top + white.top + 2), RGB(255, 255, 255));

  // Sorting keeps each row's colours with it.
  list().Sort(0, FALSE);  // white, green
  picture.Attach(velmar::RenderWindow(dlg_->m_hWnd));
  // The rectangles were measured before the sort and mark places, not rows: the upper place now
  // holds the white row.
  EXPECT_EQ(picture.GetPixel(place.left + green.right - 3, place.top + green.top + 2), RGB(255, 255, 255));
  EXPECT_EQ(picture.GetPixel(place.left + white.right - 3, place.top + white.top + 2), RGB(0, 128, 0));

  // New rows take the system's colours again after they change.
  list().SendMessage(WM_SYSCOLORCHANGE);
  EXPECT_EQ(list().m_clrText, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(list().m_clrBkgnd, GetSysColor(COLOR_WINDOW));
}

TEST_F(SortListTest, ADragShowsWhereRowsCannotGo) {
  FillPeople();
  BOOL dragging = TRUE;
  // The list keeps the address: it looks at the flag during mouse moves and clears it on release,
  // so the variable must live as long as the drag.
  list().SetDragSource(&dragging, kDropTarget);
  // Stands in for the start of a drag, so that the later loss of the capture can be seen.
  list().SetCapture();
  HWND hwnd = list().GetSafeHwnd();

  // Over the list itself: not allowed.
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 40));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_NO));
  EXPECT_EQ(GetCapture(), hwnd);
  // Over the drop target (to the right of the list): the list lets go.
  CRect target;
  dlg_->GetDlgItem(kDropTarget)->GetWindowRect(&target);
  CPoint over = target.CenterPoint();
  // Mouse messages carry client coordinates of the window they go to, here the list, although the
  // point lies outside it.
  list().ScreenToClient(&over);
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
  EXPECT_EQ(GetCapture(), nullptr);
  // The button's release ends the drag.
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
  EXPECT_FALSE(dragging);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));

  // Without a drag, moves leave the cursor alone.
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 40));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

TEST(SortListCreate, AListMadeWithCreateSortsByItsHeaderToo) {
  auto dlg = MakeDialog<CDialog>(kListDialog + 1, u"Created", {0, 0, 300, 200}, WS_POPUP | WS_VISIBLE);
  ASSERT_NE(dlg, nullptr);
  CSortListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 280, 180), dlg.get(), kList));
  // No DDX_Control runs for this list, so the header must have been attached on the Create path;
  // without that the click below would leave the rows unsorted.
  ASSERT_NE(list.m_ctlHeader.GetSafeHwnd(), nullptr);
  ASSERT_TRUE(list.SetHeadings(u"Name,100"));
  list.AddItem(u"b");
  list.AddItem(u"a");
  ASSERT_TRUE(velmar::testing::ClickListColumn(list.GetSafeHwnd(), 0));
  EXPECT_EQ(Column(list, 0), "a b");
  EXPECT_EQ(list.m_ctlHeader.m_iSortColumn, 0);
  // The list is a child of the dialog and a local object; it is destroyed first, while both still
  // exist.
  list.DestroyWindow();
  dlg->DestroyWindow();
}

TEST_F(SortListTest, OwnerDrawnHeaderItemsDrawTheirTitleAndTheArrow) {
  FillPeople();
  CHeaderCtrl* header = list().GetHeaderCtrl();
  for (int column = 0; column < 2; ++column) {
    HDITEM item{};
    item.mask = HDI_FORMAT;
    header->GetItem(column, &item);
    // The format is read first and the bit added to it, because writing HDI_FORMAT replaces all of
    // the item's format bits.
    item.fmt |= HDF_OWNERDRAW;
    header->SetItem(column, &item);
  }
  list().Sort(0, TRUE);
  CRect place, first, second;
  list().GetWindowRect(&place);
  dlg_->ScreenToClient(&place);
  header->GetItemRect(0, &first);
  header->GetItemRect(1, &second);
  // The header lies at the list's top left corner, so the list's offset also turns header
  // coordinates into dialog coordinates.
  first.OffsetRect(place.left, place.top);
  second.OffsetRect(place.left, place.top);
  auto count = [&](const CRect& r, COLORREF color) {
    CImage picture;
    // Each count draws the dialog anew, so it sees the state at the time of the call.
    picture.Attach(velmar::RenderWindow(dlg_->m_hWnd));
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += picture.GetPixel(x, y) == color;
    return n;
  };
  // The arrow is looked for in the right third of the item and the title in the left half, so
  // neither can be counted as the other.
  CRect arrowArea(first.right - first.Width() / 3, first.top, first.right, first.bottom);
  CRect otherArea(second.right - second.Width() / 3, second.top, second.right, second.bottom);
  // A few pixels are enough: the test asks for an arrow with a dark and a light edge, not for an
  // exact shape.
  EXPECT_GT(count(arrowArea, GetSysColor(COLOR_BTNSHADOW)), 3);
  EXPECT_GT(count(arrowArea, GetSysColor(COLOR_BTNHIGHLIGHT)), 3);
  EXPECT_EQ(count(otherArea, GetSysColor(COLOR_BTNSHADOW)), 0);
  // The title is drawn on the face.
  CRect titleArea(first.left, first.top, first.left + first.Width() / 2, first.bottom);
  // If every pixel had the face colour, the title would be missing.
  EXPECT_LT(count(titleArea, GetSysColor(COLOR_BTNFACE)), titleArea.Width() * titleArea.Height());
}

TEST(SortListOwnerData, RowsOfTheOwnerShowSortAndKeepTheirSelection) {
  // Two rows are named alice, with 100 and 050, so the second column tells whether equal names
  // kept their order. The object is declared before the dialog and so outlives the list that asks
  // it.
  struct People : IListRowSource {
    std::vector<std::pair<std::u16string, std::u16string>> rows = {
        {u"bob", u"300"}, {u"alice", u"100"}, {u"carol", u"200"}, {u"alice", u"050"}};
    int asked = 0;
    CString GetRowText(int row, int column) override {
      ++asked;
      const auto& r = rows[static_cast<size_t>(row)];
      return CString(column == 0 ? r.first : r.second);
    }
    int GetRowImage(int row) override { return row; }
  } people;
  auto dlg = MakeOwnerDataDialog();
  ASSERT_NE(dlg, nullptr);
  CSortListCtrl& list = dlg->m_list;
  ASSERT_TRUE(list.SetHeadings(u"Name,120;Number,90"));
  list.SetRowSource(&people, 4);
  EXPECT_EQ(Column(list, 0), "bob alice carol alice");
  // The rows belong to the source, so the list refuses to add one of its own.
  EXPECT_EQ(list.AddItem(u"dave", u"400"), -1);
  EXPECT_EQ(list.GetItemCount(), 4);
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = 2;
  ASSERT_TRUE(list.GetItem(&item));
  EXPECT_EQ(item.iImage, 2);

  // A header click sorts by the owner's texts, each row's asked once; equal
  // names keep their order, and the selected row stays selected.
  list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Column and the drawing ask for texts too, so the counter starts again right before the click,
  // and is read before Column is called again.
  people.asked = 0;
  ASSERT_TRUE(velmar::testing::ClickListColumn(list.GetSafeHwnd(), 0));
  // Four rows, four questions: the texts are fetched before the sorting, not at each comparison.
  EXPECT_EQ(people.asked, 4);
  EXPECT_EQ(Column(list, 0), "alice alice bob carol");
  EXPECT_EQ(Column(list, 1), "100 050 300 200");
  EXPECT_EQ(Arrow(list, 0), "up");
  // The rows shown are now the source's 1, 3, 0, 2, so the second one shown is source row 3, the
  // alice with 050 that was selected. Selection and focus have moved from index 3 to 1 with it.
  EXPECT_EQ(list.SourceRow(1), 3);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 1);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  list.Sort(1, FALSE);
  EXPECT_EQ(Column(list, 1), "300 200 100 050");
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);

  // Fewer rows, or none.
  list.DeleteItem(0);
  EXPECT_EQ(Column(list, 1), "200 100 050");
  list.SetRowSource(&people, 2);
  EXPECT_EQ(Column(list, 0), "bob alice");
  EXPECT_EQ(list.GetSelectedCount(), 0u);
  list.SetRowSource(nullptr, 0);
  EXPECT_EQ(list.GetItemCount(), 0);
  // Without a source no row index is valid, and -1 says so.
  EXPECT_EQ(list.SourceRow(0), -1);
  dlg->DestroyWindow();
}
