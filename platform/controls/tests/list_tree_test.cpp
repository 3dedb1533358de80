// The list view and the tree view: model operations, notifications to the
// owner, sorting with a callback, and what the user's clicks do.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/controls/afxctl.h"
#include "platform/core/utf.h"
#include "platform/controls/ctl_testing.h"
#include "platform/controls/tests/ctl_fixtures.h"

using ctl_test::Parent;

namespace {

// Keeps the order and the repeats of the wanted codes, so a test can check a sequence without
// listing unrelated notices.
std::vector<UINT> Only(const std::vector<UINT>& codes, std::initializer_list<UINT> keep) {
  std::vector<UINT> out;
  for (UINT c : codes)
    if (std::find(keep.begin(), keep.end(), c) != keep.end()) out.push_back(c);
  return out;
}

// A list with two columns, 300 by 200 pixels, inside its own recording parent. The parent is
// declared first, so it is built before the list and destroyed after it.
struct ListFixture {
  Parent parent;
  HWND hwnd;
  CListCtrl list;
  explicit ListFixture(DWORD style = LVS_REPORT) {
    hwnd = parent.Child(WC_LISTVIEWW, style, RECT{10, 10, 310, 210}, 100);
    list.Attach(hwnd);
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, u"Number", LVCFMT_LEFT, 100);
  }
  // Lets go of the handle before the members are destroyed, which leaves the window for the parent
  // to end.
  ~ListFixture() { list.Detach(); }
  // Appends at the current count, so the returned index equals the number of rows there were
  // before.
  int Add(const char16_t* name, const char16_t* number, DWORD_PTR data) {
    int i = list.InsertItem(list.GetItemCount(), name);
    list.SetItemText(i, 1, number);
    list.SetItemData(i, data);
    return i;
  }
};

// Compares instead of subtracting, so wide values cannot overflow the int result. For 1 and 3 it
// gives -1, and with a nonzero third argument 1.
int CALLBACK_ByData(LPARAM a, LPARAM b, LPARAM descending) {
  int r = a < b ? -1 : a > b ? 1 : 0;
  return descending ? -r : r;
}

}  // namespace

TEST(CtlListView, ItemsColumnsAndData) {
  ListFixture f;
  EXPECT_EQ(f.list.GetHeaderCtrl()->GetItemCount(), 2);
  EXPECT_EQ(f.list.GetColumnWidth(0), 120);
  EXPECT_EQ(f.Add(u"Bob", u"222", 2), 0);
  EXPECT_EQ(f.Add(u"Alice", u"111", 1), 1);
  // An insert at a position beyond the end appends.
  EXPECT_EQ(f.list.InsertItem(99, u"Carol"), 2);
  EXPECT_EQ(f.list.GetItemCount(), 3);
  EXPECT_EQ(f.list.GetItemText(1, 0), CString(u"Alice"));
  EXPECT_EQ(f.list.GetItemText(1, 1), CString(u"111"));
  EXPECT_EQ(f.list.GetItemText(2, 1), CString(u""));
  EXPECT_EQ(f.list.GetItemData(0), 2u);
  // Only rows 0 to 2 exist, so writing to row 7 is refused and reading it gives an empty text.
  EXPECT_FALSE(f.list.SetItemText(7, 0, u"x"));
  EXPECT_EQ(f.list.GetItemText(7, 0), CString(u""));

  // A column inserted in the middle moves the sub-item texts with it.
  f.list.InsertColumn(1, u"Group", LVCFMT_LEFT, 60);
  // Alice's number was stored as column 1 and is now read as column 2, while the new column 1
  // starts empty.
  EXPECT_EQ(f.list.GetItemText(1, 2), CString(u"111"));
  EXPECT_EQ(f.list.GetItemText(1, 1), CString(u""));
  LVCOLUMNW col{};
  char16_t title[32] = {0};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = title;
  // The capacity is counted in characters, not bytes.
  col.cchTextMax = 32;
  ASSERT_TRUE(f.list.GetColumn(1, &col));
  EXPECT_EQ(std::u16string(title), u"Group");
  EXPECT_EQ(col.cx, 60);

  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = 1;
  // Alice was added with data 1 and sits in row 1, so the search by data returns her index, not
  // the data.
  EXPECT_EQ(f.list.FindItem(&find), 1);
  find.flags = LVFI_STRING | LVFI_PARTIAL;
  // Matches the start of "Carol" despite the different case.
  find.psz = u"car";
  EXPECT_EQ(f.list.FindItem(&find), 2);

  f.parent.notes.clear();
  EXPECT_TRUE(f.list.DeleteItem(0));
  ASSERT_EQ(f.parent.notes.size(), 1u);
  EXPECT_EQ(f.parent.notes[0].code, LVN_DELETEITEM);
  EXPECT_EQ(f.parent.notes[0].item, 0);
  // Rows below a deleted one move up, so Alice is now row 0.
  EXPECT_EQ(f.list.GetItemText(0, 0), CString(u"Alice"));
  f.parent.notes.clear();
  f.list.DeleteAllItems();
  // The parent answers 0 to the first notice, and one notice per remaining row follows, for Alice
  // and Carol.
  EXPECT_EQ(f.parent.Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}));
  EXPECT_EQ(f.list.GetItemCount(), 0);
}

TEST(CtlListView, SelectionStatesAndNotifications) {
  struct Case {
    DWORD style;
    bool multi;
  } cases[] = {{LVS_REPORT | LVS_SINGLESEL, false}, {LVS_REPORT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.multi);
    ListFixture f(c.style);
    for (int i = 0; i < 4; ++i) f.Add(u"row", u"", static_cast<DWORD_PTR>(i));
    f.list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The mask names only the selected bit, so focus stays on row 1. With single selection the
    // selection itself moves from row 1 to row 2.
    f.list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(f.list.GetSelectedCount(), c.multi ? 2u : 1u);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), c.multi ? 1 : 2);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_FOCUSED), 1);
    std::vector<int> selected;
    // The position is a cursor: each call returns a row and advances it, until it becomes null
    // after the last selected row.
    POSITION pos = f.list.GetFirstSelectedItemPosition();
    while (pos) selected.push_back(f.list.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, c.multi ? std::vector<int>({1, 2}) : std::vector<int>({2}));

    // The user's click selects one row; Ctrl adds another where several may be chosen.
    f.parent.notes.clear();
    ASSERT_TRUE(velmar::testing::ClickListItem(f.hwnd, 3));
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 3);
    EXPECT_EQ(f.list.GetSelectedCount(), 1u);
    auto codes = Only(f.parent.Codes(), {NM_CLICK});
    EXPECT_EQ(codes.size(), 1u);
    // The click notice comes after the state changes it caused, so an owner handling it already
    // sees the new selection.
    EXPECT_EQ(f.parent.notes.back().code, NM_CLICK);
    EXPECT_EQ(f.parent.notes.back().item, 3);
    // With multiple selection, row 0 joins row 3 and the count is 2. With single selection, Ctrl
    // has no such effect and one row stays selected.
    velmar::testing::ClickListItem(f.hwnd, 0, MK_CONTROL);
    EXPECT_EQ(f.list.GetSelectedCount(), c.multi ? 2u : 1u);
  }

  // The owner can refuse a change, and then nothing changes.
  ListFixture f;
  f.Add(u"a", u"", 0);
  // The parent returns this value from WM_NOTIFY, and a nonzero reply to the changing notice
  // vetoes the change.
  f.parent.answers[LVN_ITEMCHANGING] = TRUE;
  f.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(f.list.GetSelectedCount(), 0u);
  // The question was asked, but no changed notice follows a veto.
  EXPECT_EQ(Only(f.parent.Codes(), {LVN_ITEMCHANGING, LVN_ITEMCHANGED}), (std::vector<UINT>{LVN_ITEMCHANGING}));
  f.parent.answers.clear();
  f.parent.notes.clear();
  f.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  ASSERT_EQ(Only(f.parent.Codes(), {LVN_ITEMCHANGING, LVN_ITEMCHANGED}), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
  // Masked because the new state may carry other bits as well.
  EXPECT_EQ(f.parent.notes.back().newState & LVIS_SELECTED, static_cast<UINT>(LVIS_SELECTED));
  // Setting the same state again tells nobody.
  f.parent.notes.clear();
  f.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  // Checks the whole record, so not even the changing notice may be sent when the state stays as
  // it is.
  EXPECT_TRUE(f.parent.notes.empty());
}

TEST(CtlListView, SortingWithACallbackAndColumnClicks) {
  ListFixture f;
  const std::pair<const char16_t*, int> rows[] = {{u"c", 3}, {u"a", 1}, {u"d", 4}, {u"b", 2}};
  for (auto [t, d] : rows) f.Add(t, u"", static_cast<DWORD_PTR>(d));
  // The callback sees item data; equal keys keep their order.
  f.list.SetItemData(2, 1);
  ASSERT_TRUE(f.list.SortItems(&CALLBACK_ByData, 0));
  std::vector<std::u16string> order;
  for (int i = 0; i < 4; ++i) order.push_back(f.list.GetItemText(i, 0).str());
  EXPECT_EQ(order, (std::vector<std::u16string>{u"a", u"d", u"b", u"c"}));
  ASSERT_TRUE(f.list.SortItems(&CALLBACK_ByData, 1));
  // The keys are now a 1, d 1, b 2 and c 3. Descending puts "c" first, and the tie still leaves
  // "a" before "d", giving c, b, a, d.
  EXPECT_EQ(f.list.GetItemText(0, 0), CString(u"c"));

  // SortItemsEx hands the callback row indexes: here, reversing the rows.
  ASSERT_TRUE(f.list.SortItemsEx([](LPARAM a, LPARAM b, LPARAM) -> int { return static_cast<int>(b - a); }, 0));
  order.clear();
  for (int i = 0; i < 4; ++i) order.push_back(f.list.GetItemText(i, 0).str());
  EXPECT_EQ(order, (std::vector<std::u16string>{u"d", u"a", u"b", u"c"}));

  // A click on the header reaches the owner as LVN_COLUMNCLICK with the column.
  f.parent.notes.clear();
  ASSERT_TRUE(velmar::testing::ClickListColumn(f.hwnd, 1));
  ASSERT_EQ(f.parent.Codes(), (std::vector<UINT>{LVN_COLUMNCLICK}));
  EXPECT_EQ(f.parent.notes[0].subItem, 1);
  // A column click belongs to no row, so the item is -1 and only the sub-item carries the column.
  EXPECT_EQ(f.parent.notes[0].item, -1);
}

TEST(CtlListView, AnOwnerDataListAsksItsOwnerForTheRowsItShows) {
  // With LVS_OWNERDATA the list stores a row count and states but no texts. It fetches what it
  // needs from the owner through LVN_GETDISPINFOW.
  ListFixture f(LVS_REPORT | LVS_OWNERDATA);
  std::vector<int> asked;  // rows whose text or picture the list asked for
  std::u16string own;      // a text the owner keeps, longer than the list's buffer
  // Once set, this handler gives every WM_NOTIFY reply in place of the answers map. The 0 for
  // other codes lets changes go ahead.
  f.parent.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code != LVN_GETDISPINFOW) return 0;
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(h)->item;
    asked.push_back(item.iItem);
    // The mask says which fields are wanted, and only those are filled. Row 5 gets picture 5 % 3 =
    // 2.
    if (item.mask & LVIF_IMAGE) item.iImage = item.iItem % 3;
    if (!(item.mask & LVIF_TEXT)) return 0;
    // Instead of filling the list's buffer, the owner may point pszText at its own text. That text
    // has to outlive this call, so it is kept outside the handler.
    if (item.iItem == 7 && item.iSubItem == 1) {
      own.assign(2000, u'x');
      item.pszText = own.data();
      return 0;
    }
    std::u16string text = (item.iSubItem ? u"number " : u"row ") + velmar::Utf8ToUtf16(std::to_string(item.iItem));
    // The extra character copies the terminator, and the count is capped at the buffer size the
    // list announced.
    std::copy_n(text.c_str(), std::min<size_t>(text.size() + 1, static_cast<size_t>(item.cchTextMax)), item.pszText);
    return 0;
  };
  ASSERT_TRUE(f.list.SetItemCount(10000));
  EXPECT_EQ(f.list.GetItemCount(), 10000);
  EXPECT_EQ(f.list.GetItemText(9999, 0), CString(u"row 9999"));
  EXPECT_EQ(f.list.GetItemText(12, 1), CString(u"number 12"));
  // The full length has to arrive, so the text must be read through the replaced pointer and not
  // cut to the list's own buffer.
  EXPECT_EQ(f.list.GetItemText(7, 1).GetLength(), 2000);
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = 5;
  ASSERT_TRUE(f.list.GetItem(&item));
  EXPECT_EQ(item.iImage, 2);
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = u"row 42";
  // Without LVFI_PARTIAL the whole text must match, so "row 4" does not count. The list can only
  // find this by asking the owner for texts.
  EXPECT_EQ(f.list.FindItem(&find), 42);
  // The rows are the owner's: the list takes no texts, rows or order of its own.
  EXPECT_EQ(f.list.InsertItem(0, u"x"), -1);
  EXPECT_FALSE(f.list.SetItemText(3, 0, u"x"));
  EXPECT_FALSE(f.list.SortItems(&CALLBACK_ByData, 0));
  EXPECT_EQ(f.list.GetItemText(3, 0), CString(u"row 3"));

  // Painting asks for the rows in sight only.
  asked.clear();
  // UpdateWindow paints before it returns, so the requests are complete when they are checked.
  // Asking for all 10000 rows would break the limit of 20.
  InvalidateRect(f.hwnd, nullptr, TRUE);
  UpdateWindow(f.hwnd);
  ASSERT_FALSE(asked.empty());
  EXPECT_LT(*std::max_element(asked.begin(), asked.end()), 20);

  // States are the list's: selection by the program and by the user's click.
  f.list.SetItemState(9000, LVIS_SELECTED, LVIS_SELECTED);
  // Row 9000 is far out of view, so its selection has to be held without the row being shown. The
  // click below then replaces it.
  EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 9000);
  ASSERT_TRUE(velmar::testing::ClickListItem(f.hwnd, 2));
  EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(f.list.GetSelectedCount(), 1u);
  // Fewer rows keep the states of those left; none go without a notice per row.
  ASSERT_TRUE(f.list.SetItemCount(3));
  // Row 2 is the last of the three rows left, so its selection must survive the shrink from 10000.
  EXPECT_EQ(f.list.GetItemState(2, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  f.parent.notes.clear();
  f.list.DeleteAllItems();
  EXPECT_EQ(f.list.GetItemCount(), 0);
  // A list that stores its rows sends a further notice for each one. Here the owner has the data,
  // and the single notice covers them all.
  EXPECT_EQ(f.parent.Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS}));
}

TEST(CtlListView, ChecksDragsDoubleAndRightClicks) {
  ListFixture f;
  f.list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  f.Add(u"one", u"1", 0);
  f.Add(u"two", u"2", 0);
  EXPECT_FALSE(f.list.GetCheck(0));
  // The click has to land on the box itself, and it toggles the check without any call to
  // SetCheck.
  ASSERT_TRUE(velmar::testing::ClickListCheckBox(f.hwnd, 1));
  EXPECT_TRUE(f.list.GetCheck(1));
  f.list.SetCheck(1, FALSE);
  EXPECT_FALSE(f.list.GetCheck(1));

  f.parent.notes.clear();
  velmar::testing::DoubleClickListItem(f.hwnd, 1);
  // The double-click notice comes first and the activation second, and the comparison fixes that
  // order.
  EXPECT_EQ(Only(f.parent.Codes(), {NM_DBLCLK, LVN_ITEMACTIVATE}), (std::vector<UINT>{NM_DBLCLK, LVN_ITEMACTIVATE}));
  f.parent.notes.clear();
  velmar::testing::RightClickListItem(f.hwnd, 0);
  auto codes = Only(f.parent.Codes(), {NM_RCLICK});
  ASSERT_EQ(codes.size(), 1u);
  // A right click also selects the row under it, so a context menu acts on the row the user
  // pointed at.
  EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 0);

  f.parent.notes.clear();
  RECT r{};
  f.list.GetItemRect(0, &r, LVIR_LABEL);
  ASSERT_TRUE(velmar::testing::DragListItem(f.hwnd, 0, POINT{r.left + 40, r.bottom + 40}));
  auto drags = Only(f.parent.Codes(), {LVN_BEGINDRAG});
  ASSERT_EQ(drags.size(), 1u);
  // The button is released at the point where the drag ended. The record was cleared before the
  // press, so the check below covers press, move and release.
  SendMessageW(f.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 40, r.bottom + 40));
  // A drag is no click.
  EXPECT_TRUE(Only(f.parent.Codes(), {NM_CLICK}).empty());
}

TEST(CtlListView, ItsScrollBarsScrollByArrowTrackThumbAndWheel) {
  ListFixture f;  // 300 x 200, columns of 120 and 100
  for (int i = 0; i < 40; ++i) f.Add(u"row", u"1", static_cast<DWORD_PTR>(i));
  // The bar is taken to be 16 pixels thick. An offset of 8 from the edge therefore hits its
  // middle, and the arrows fill its first and last 16 pixels.
  const int width = 300, height = 200, bar = 16;
  RECT row{}, header{};
  f.list.GetItemRect(0, &row, LVIR_BOUNDS);
  GetWindowRect(f.list.GetHeaderCtrl()->GetSafeHwnd(), &header);
  // The vertical bar begins below the header, at the top of the first row, so its up arrow is
  // found from this value and not from 0.
  const int top = row.top, perPage = f.list.GetCountPerPage();
  ASSERT_GT(perPage, 3);
  auto press = [&](int x, int y) {
    SendMessageW(f.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(f.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  };
  f.parent.notes.clear();

  press(width - 8, height - 8);  // the down arrow: one row
  EXPECT_EQ(f.list.GetTopIndex(), 1);
  // At y = 180 this is just above the down arrow, which starts at 184. Starting from row 1, a step
  // of one row less than a page is enough to pass the check.
  press(width - 8, height - bar - 4);  // the track under the thumb: a page
  EXPECT_GE(f.list.GetTopIndex(), perPage);
  int before = f.list.GetTopIndex();
  press(width - 8, top + 4);  // the up arrow
  EXPECT_EQ(f.list.GetTopIndex(), before - 1);
  // The thumb, taken at the top and let go at the bottom: the last rows show.
  SendMessageW(f.hwnd, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(f.list.GetTopIndex(), 0);
  SendMessageW(f.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(width - 8, top + bar + 2));
  SendMessageW(f.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(width - 8, height - 2));
  SendMessageW(f.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(width - 8, height - 2));
  RECT last{};
  f.list.GetItemRect(39, &last, LVIR_BOUNDS);
  EXPECT_LE(last.bottom, height);
  // The last row must end inside the list, with less than one row height left empty below it. The
  // columns total 220 pixels, so no horizontal bar takes space here.
  EXPECT_GT(last.bottom, height - (row.bottom - row.top));
  // Presses on the bar select nothing and are no clicks on the list.
  EXPECT_TRUE(Only(f.parent.Codes(), {NM_CLICK, LVN_ITEMCHANGED}).empty());
  EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), -1);
  // The wheel: three rows a notch, up again.
  before = f.list.GetTopIndex();
  // A positive delta means the wheel turns away from the user, which scrolls up. The list stands
  // at its end, so there are three rows to go back.
  SendMessageW(f.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(f.list.GetTopIndex(), before - 3);

  // Columns wider than the list: the right arrow moves them, and the header
  // with them, by a step; dragging the thumb right shows their end.
  f.list.SetColumnWidth(1, 400);
  RECT cell{};
  f.list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
  EXPECT_EQ(cell.left, 120);
  // At x = 276 this is the right arrow, which ends where the vertical bar begins. One press moves
  // the cells by 16 pixels, from 120 to 104.
  press(width - bar - 8, height - 8);
  f.list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
  EXPECT_EQ(cell.left, 120 - 16);
  RECT moved{};
  GetWindowRect(f.list.GetHeaderCtrl()->GetSafeHwnd(), &moved);
  // Both header rectangles are in screen coordinates, so only their difference is compared.
  EXPECT_EQ(moved.left, header.left - 16);
  // At x = 36 the press is past the left arrow and on the thumb, which has moved only slightly
  // from its start.
  SendMessageW(f.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar + 20, height - 8));
  SendMessageW(f.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(width, height - 8));
  SendMessageW(f.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(width, height - 8));
  f.list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
  // At the far end the second column stops at 300 - 16 = 284, beside the vertical bar and not
  // beneath it.
  EXPECT_EQ(cell.right, width - bar);
}

TEST(CtlListView, GroupsLayOutTheirRows) {
  ListFixture f;
  // The index -1 appends, so groups stand in the order they are inserted and not by id: 2 comes
  // before 1.
  for (int g : {2, 1}) {
    LVGROUP grp{};
    grp.cbSize = sizeof grp;
    grp.mask = LVGF_HEADER | LVGF_GROUPID;
    grp.iGroupId = g;
    std::u16string h = g == 1 ? u"Today" : u"Earlier";
    // The text lives only for this round of the loop. "Today" is still read back at the end, so
    // the list has to keep its own copy.
    grp.pszHeader = h.data();
    EXPECT_GE(f.list.InsertGroup(-1, &grp), 0);
  }
  EXPECT_TRUE(f.list.HasGroup(1));
  const std::pair<const char16_t*, int> rows[] = {{u"x", 1}, {u"y", 2}, {u"z", 1}};
  for (auto [t, g] : rows) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_GROUPID;
    it.iItem = f.list.GetItemCount();
    // The field is not const because the same structure also receives texts. Inserting only reads
    // from it.
    it.pszText = const_cast<char16_t*>(t);
    it.iGroupId = g;
    f.list.InsertItem(&it);
  }
  // Returns 1 when the view is switched on and 0 when it already was, as the repeated call shows.
  EXPECT_EQ(f.list.EnableGroupView(TRUE), 1);
  EXPECT_EQ(f.list.EnableGroupView(TRUE), 0);
  // Group "Earlier" (2) comes first, so row y is above rows x and z.
  RECT x{}, y{}, z{};
  f.list.GetItemRect(0, &x, LVIR_BOUNDS);
  f.list.GetItemRect(1, &y, LVIR_BOUNDS);
  f.list.GetItemRect(2, &z, LVIR_BOUNDS);
  EXPECT_LT(y.top, x.top);
  EXPECT_LT(x.top, z.top);
  EXPECT_GT(x.top - y.bottom, 0);  // a group header lies between
  // Grouping changes where rows are drawn but not their indexes. The hit test must follow the
  // drawn layout and still return index 2 for z.
  EXPECT_EQ(f.list.HitTest(POINT{20, (z.top + z.bottom) / 2}), 2);
  LVGROUP info{};
  char16_t buf[32] = {0};
  info.mask = LVGF_HEADER;
  info.pszHeader = buf;
  info.cchHeader = 32;
  // On success the return value is the id of the group, here 1.
  EXPECT_EQ(f.list.GetGroupInfo(1, &info), 1);
  EXPECT_EQ(std::u16string(buf), u"Today");
}

namespace {
// Receives group ids and looks up their headers through the list passed as context. Swapping the
// operands gives descending order: for Gamma and Beta it compares "Beta" with "Gamma", which is
// negative, so Gamma comes first.
int ByHeaderDescending(int a, int b, void* context) {
  auto* list = static_cast<CListCtrl*>(context);
  auto header = [&](int id) {
    char16_t buf[32] = {0};
    LVGROUP g{};
    g.mask = LVGF_HEADER;
    g.pszHeader = buf;
    g.cchHeader = 32;
    list->GetGroupInfo(id, &g);
    return std::u16string(buf);
  };
  return header(b).compare(header(a));
}
}  // namespace

TEST(CtlListView, GroupsSortAndTheirHeadersAreFoundByTheExtendedHitTest) {
  ListFixture f;
  const std::pair<int, const char16_t*> groups[] = {{0, u"Beta"}, {1, u"Alpha"}, {2, u"Gamma"}};
  for (auto [id, h] : groups) {
    LVGROUP grp{};
    grp.mask = LVGF_HEADER | LVGF_GROUPID;
    grp.iGroupId = id;
    std::u16string text = h;
    grp.pszHeader = text.data();
    f.list.InsertGroup(-1, &grp);
  }
  // One row per group, so each row's index equals its group's id in the checks below.
  for (int g : {0, 1, 2}) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_GROUPID;
    it.iItem = f.list.GetItemCount();
    it.pszText = const_cast<char16_t*>(u"row");
    it.iGroupId = g;
    f.list.InsertItem(&it);
  }
  f.list.EnableGroupView(TRUE);
  EXPECT_EQ(f.list.GetGroupCount(), 3);
  ASSERT_TRUE(f.list.SortGroups(&ByHeaderDescending, &f.list));
  // Sorting without a callback is refused, and the order checked below is still the one from the
  // first sort.
  EXPECT_FALSE(f.list.SortGroups(nullptr, nullptr));
  // Gamma, Beta, Alpha: the rows follow their groups.
  std::vector<int> order;
  for (int k = 0; k < 3; ++k) {
    LVGROUP g{};
    g.mask = LVGF_GROUPID;
    // Looks groups up by their place on screen, unlike GetGroupInfo, which takes an id.
    ASSERT_TRUE(f.list.GetGroupInfoByIndex(k, &g));
    order.push_back(g.iGroupId);
  }
  EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));
  LVGROUP none{};
  EXPECT_FALSE(f.list.GetGroupInfoByIndex(3, &none));
  RECT alpha{}, gamma{};
  // Row 1 belongs to Alpha and row 2 to Gamma. After the sort row 2 is drawn above row 1.
  f.list.GetItemRect(1, &alpha, LVIR_BOUNDS);
  f.list.GetItemRect(2, &gamma, LVIR_BOUNDS);
  EXPECT_LT(gamma.top, alpha.top);

  // Just above Alpha's row lies Alpha's header: index 2 of the new order.
  LVHITTESTINFO hit{};
  hit.pt = POINT{30, alpha.top - 4};
  // Passing -1 as wParam asks for the extended answer, which also fills iGroup. A header is not a
  // row, so the call itself returns -1.
  EXPECT_EQ(SendMessageW(f.hwnd, LVM_HITTEST, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&hit)), -1);
  // This is the group's position and not its id: Alpha has id 1 but stands third.
  EXPECT_EQ(hit.iGroup, 2);
  EXPECT_TRUE(hit.flags & LVHT_EX_GROUP_HEADER);
  // On a row: the row, no group.
  hit = LVHITTESTINFO{};
  hit.pt = POINT{30, (alpha.top + alpha.bottom) / 2};
  EXPECT_EQ(SendMessageW(f.hwnd, LVM_HITTEST, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.iGroup, -1);
  // Below the last row: nothing.
  hit = LVHITTESTINFO{};
  // The list is 200 pixels high, so y = 190 is still inside it but below the three rows and their
  // headers.
  hit.pt = POINT{30, 190};
  SendMessageW(f.hwnd, LVM_HITTEST, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(hit.iGroup, -1);
  EXPECT_FALSE(hit.flags & LVHT_EX_GROUP);
}

TEST(CtlTreeView, WalkSelectExpandAndDelete) {
  Parent parent;
  HWND hwnd = parent.Child(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES, RECT{0, 0, 200, 200}, 200);
  CTreeCtrl tree;
  tree.Attach(hwnd);
  HTREEITEM pc = tree.InsertItem(u"PC", 0, 1);
  HTREEITEM phone = tree.InsertItem(u"Phone", 2, 3);
  HTREEITEM inbox = tree.InsertItem(u"Inbox", 4, 5, phone);
  HTREEITEM outbox = tree.InsertItem(u"Outbox", 4, 5, phone);
  // TVI_FIRST puts Drafts ahead of the two children already there, so Phone holds Drafts, Inbox,
  // Outbox.
  HTREEITEM first = tree.InsertItem(u"Drafts", phone, TVI_FIRST);
  tree.SetItemData(inbox, 42);
  EXPECT_EQ(tree.GetCount(), 5u);
  EXPECT_EQ(tree.GetRootItem(), pc);
  EXPECT_EQ(tree.GetNextSiblingItem(pc), phone);
  EXPECT_EQ(tree.GetPrevSiblingItem(phone), pc);
  EXPECT_EQ(tree.GetChildItem(phone), first);
  EXPECT_EQ(tree.GetNextSiblingItem(first), inbox);
  EXPECT_EQ(tree.GetParentItem(outbox), phone);
  EXPECT_EQ(tree.GetParentItem(pc), nullptr);
  EXPECT_EQ(tree.GetItemData(inbox), 42u);
  EXPECT_EQ(tree.GetItemText(outbox), CString(u"Outbox"));
  EXPECT_TRUE(tree.ItemHasChildren(phone));
  EXPECT_FALSE(tree.ItemHasChildren(pc));
  int image = -1, selected = -1;
  tree.GetItemImage(phone, image, selected);
  EXPECT_EQ(image, 2);
  EXPECT_EQ(selected, 3);

  // Selecting an item tells the owner both items and opens the way to it.
  parent.notes.clear();
  ASSERT_TRUE(tree.SelectItem(inbox));
  // The comparison is exact, so opening Phone on the way to Inbox must not send expand notices of
  // its own.
  ASSERT_EQ(parent.Codes(), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  EXPECT_EQ(parent.notes[1].newItem, inbox);
  // Nothing was selected before, so the old item is null.
  EXPECT_EQ(parent.notes[1].oldItem, nullptr);
  EXPECT_TRUE(tree.GetItemState(phone, TVIS_EXPANDED));
  EXPECT_EQ(tree.GetSelectedItem(), inbox);
  parent.notes.clear();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(hwnd, pc));
  EXPECT_EQ(tree.GetSelectedItem(), pc);
  ASSERT_GE(parent.notes.size(), 2u);
  // The click sends the changing notice first, then the changed one, and NM_CLICK last.
  EXPECT_EQ(parent.notes[1].code, TVN_SELCHANGEDW);
  EXPECT_EQ(parent.notes[1].oldItem, inbox);
  EXPECT_EQ(parent.notes[1].action, static_cast<UINT>(TVC_BYMOUSE));
  EXPECT_EQ(parent.notes.back().code, NM_CLICK);
  // A refused change leaves the selection.
  parent.answers[TVN_SELCHANGINGW] = TRUE;
  EXPECT_FALSE(tree.SelectItem(outbox));
  EXPECT_EQ(tree.GetSelectedItem(), pc);
  parent.answers.clear();

  // Expanding asks first; an item without children does not expand.
  parent.notes.clear();
  EXPECT_TRUE(tree.Expand(phone, TVE_COLLAPSE));
  EXPECT_EQ(parent.Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  // Phone is already collapsed, so there is nothing to do and the call reports false.
  EXPECT_FALSE(tree.Expand(phone, TVE_COLLAPSE));
  EXPECT_FALSE(tree.Expand(pc, TVE_EXPAND));
  // Phone is the last root item, and while it is collapsed its children do not count as visible.
  EXPECT_EQ(tree.GetNextVisibleItem(phone), nullptr);
  tree.Expand(phone, TVE_EXPAND);
  EXPECT_EQ(tree.GetNextVisibleItem(phone), first);

  // Hit test and check boxes.
  RECT r{};
  // TRUE asks for the rectangle of the text alone, so a point 2 pixels inside its left edge lies
  // on the label.
  ASSERT_TRUE(tree.GetItemRect(outbox, &r, TRUE));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(POINT{r.left + 2, (r.top + r.bottom) / 2}, &flags), outbox);
  EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
  EXPECT_FALSE(tree.GetCheck(outbox));
  tree.SetCheck(outbox, TRUE);
  EXPECT_TRUE(tree.GetCheck(outbox));

  // Deleting the selected item selects its neighbour; deleting a parent takes its children.
  tree.SelectItem(inbox);
  parent.notes.clear();
  EXPECT_TRUE(tree.DeleteItem(inbox));
  // Inbox has Drafts before it and Outbox after it. The selection goes to the following sibling.
  EXPECT_EQ(tree.GetSelectedItem(), outbox);
  EXPECT_EQ(parent.notes.front().code, TVN_DELETEITEMW);
  parent.notes.clear();
  EXPECT_TRUE(tree.DeleteItem(phone));
  auto codes = parent.Codes();
  // One notice each for Phone, Drafts and Outbox, as Inbox was deleted before. Only PC is left.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), TVN_DELETEITEMW), 3);
  EXPECT_EQ(tree.GetCount(), 1u);
  EXPECT_EQ(tree.GetItemText(inbox), CString(u""));  // a stale handle reads nothing
  tree.Detach();
}

TEST(CtlTreeView, SortChildren) {
  Parent parent;
  CTreeCtrl tree;
  tree.Attach(parent.Child(WC_TREEVIEWW, 0, RECT{0, 0, 100, 100}, 1));
  HTREEITEM root = tree.InsertItem(u"root");
  for (const char16_t* t : {u"delta", u"Alpha", u"charlie", u"bravo"}) tree.InsertItem(t, root);
  tree.SortChildren(root);
  std::vector<std::u16string> names;
  for (HTREEITEM h = tree.GetChildItem(root); h; h = tree.GetNextSiblingItem(h)) names.push_back(tree.GetItemText(h).str());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"bravo", u"charlie", u"delta"}));
  // TVI_SORT finds the place by text among children already in order: "beta" goes between "Alpha"
  // and "bravo", so it is the second child.
  tree.InsertItem(u"beta", root, TVI_SORT);
  EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(tree.GetChildItem(root))), CString(u"beta"));
  tree.Detach();
}

// A press on one of several selected rows keeps them all, so a drag carries
// every one; let go without a drag, the press selects that row alone.
TEST(CtlListView, APressOnTheSelectionKeepsItForADrag) {
  ListFixture f(LVS_REPORT | LVS_SHOWSELALWAYS);
  for (int i = 0; i < 4; ++i) f.Add(u"row", u"1", static_cast<DWORD_PTR>(i));
  auto selected = [&] {
    std::vector<int> rows;
    // The search starts after the given row, so -1 includes row 0, and a result of -1 ends the
    // loop.
    for (int i = f.list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = f.list.GetNextItem(i, LVNI_SELECTED)) rows.push_back(i);
    return rows;
  };
  ASSERT_TRUE(velmar::testing::ClickListItem(f.hwnd, 0));
  // Shift extends the selection from the row clicked before, row 0, through row 2.
  ASSERT_TRUE(velmar::testing::ClickListItem(f.hwnd, 2, MK_SHIFT));
  ASSERT_EQ(selected(), (std::vector<int>{0, 1, 2}));

  f.parent.notes.clear();
  RECT r{};
  f.list.GetItemRect(1, &r, LVIR_BOUNDS);
  ASSERT_TRUE(velmar::testing::DragListItem(f.hwnd, 1, POINT{r.left + 40, r.bottom + 60}));
  EXPECT_EQ(Only(f.parent.Codes(), {LVN_BEGINDRAG}).size(), 1u);
  // Row 1 was pressed while selected, so rows 0 and 2 stay selected through the drag and also
  // after the release below.
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
  SendMessageW(f.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 40, r.bottom + 60));
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));

  // Here the button is released without a drag, so the selection shrinks to row 1.
  ASSERT_TRUE(velmar::testing::ClickListItem(f.hwnd, 1));
  EXPECT_EQ(selected(), std::vector<int>{1});
}

// The keys move the focused and selected row by one, by a page and to either
// end; the first press selects the first row.
TEST(CtlListView, KeysMoveBySinglesPagesAndEnds) {
  ListFixture f(LVS_REPORT | LVS_SHOWSELALWAYS);
  for (int i = 0; i < 40; ++i) f.Add(u"row", u"1", static_cast<DWORD_PTR>(i));
  const int page = f.list.GetCountPerPage();
  // A page move covers one row less than a page, so a page above 2 makes it differ from a single
  // step.
  ASSERT_GT(page, 2);
  // Returns the focused and the selected row after the key, which have to move together.
  auto key = [&](UINT vk) {
    SendMessageW(f.hwnd, WM_KEYDOWN, vk, 0);
    return std::pair{f.list.GetNextItem(-1, LVNI_FOCUSED), f.list.GetNextItem(-1, LVNI_SELECTED)};
  };
  struct Step {
    UINT vk;
    int row;
  };
  // With a page of 10, the two VK_NEXT steps go from row 1 to 10 and 19, and VK_PRIOR goes back to
  // 10, which is the page size itself. Keys pressed at either end leave the row where it is.
  const Step steps[] = {{VK_DOWN, 0},          {VK_DOWN, 1},            {VK_NEXT, 1 + page - 1}, {VK_NEXT, 1 + 2 * (page - 1)},
                        {VK_PRIOR, page},      {VK_END, 39},            {VK_NEXT, 39},
                        {VK_HOME, 0},          {VK_PRIOR, 0},           {VK_UP, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.vk);
    EXPECT_EQ(key(s.vk), (std::pair{s.row, s.row}));
  }
}
