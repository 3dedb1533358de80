// The multi-line lists: rows of an entry kept in their item data, expanded
// and collapsed, drawn as one group, and the double click that opens a
// conversation.
#include <gtest/gtest.h>

#include <vector>

#include "platform/controls/ctl_testing.h"
#include "platform/controls/paint.h"
#include "platform/gdi/surface.h"
#include "plugins/conversations/ConversationsIds.h"
#include "plugins/conversations/tests/ConversationsFixture.h"

using namespace conversations;
using namespace conversations::test;

namespace {

using Strings = std::vector<std::string>;

// The conversation list window as a double click finds it: by its title.
class OpenRecorder : public CDialog {
 public:
  int opened = 0;

 protected:
  LRESULT OnOpen(WPARAM, LPARAM) {
    ++opened;
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OpenRecorder, CDialog)
ON_MESSAGE(kMsgOpenConversation, &OpenRecorder::OnOpen)
END_MESSAGE_MAP()

}  // namespace

TEST(MultiLineList, ItemDataFollowsTheLineCountAndNeverDrops) {
  ProgramWithSkin program;
  ListHost<CMultiLineListCtrl> host;
  ASSERT_TRUE(host.Create(kListHostTemplate, nullptr));
  CMultiLineListCtrl& list = host.m_list;
  EXPECT_EQ(list.InsertItem(0, u"one\ntwo\r\nthree"), 0);
  EXPECT_EQ(list.GetItemData(0), 3u);
  list.SetItemText(0, 1, u"single");
  EXPECT_EQ(list.GetItemData(0), 3u);
  list.SetItemText(0, 1, u"a\nb\nc\nd");
  EXPECT_EQ(list.GetItemData(0), 4u);
  EXPECT_EQ(list.InsertItem(99, u""), 1);
  EXPECT_EQ(list.GetItemData(1), 1u);
}

TEST(MultiLineList, ExpandAndCollapseAGroup) {
  ProgramWithSkin program;
  ListHost<CMultiLineListCtrl> host;
  ASSERT_TRUE(host.Create(kListHostTemplate, nullptr));
  CMultiLineListCtrl& list = host.m_list;
  list.InsertItem(0, u"");
  list.SetItemText(0, 0, u"Wei Lin<+8613800138000>(3)\r\nSee you");
  list.SetItemText(0, 1, u"\r\n    09:30:00");
  list.InsertItem(1, u"next");
  const Strings collapsed = Rows(list);

  list.ExpandRow(0);
  EXPECT_EQ(Rows(list), (Strings{"2|Wei Lin<+8613800138000>(3)\r\nSee you|\r\n    09:30:00", "-1|See you|    09:30:00",
                                 "1|next|"}));
  // A continuation row only repaints; the head again collapses.
  list.ExpandRow(1);
  EXPECT_EQ(list.GetItemCount(), 3);
  list.ExpandRow(0);
  EXPECT_EQ(Rows(list), collapsed);

  // More line breaks than the item data allows stop at N - 1 rows; a
  // column with fewer lines leaves its cells empty.
  list.DeleteAllItems();
  list.InsertItem(0, u"");
  list.SetItemText(0, 1, u"x\ny\nz");
  CListCtrl& plain = list;
  plain.SetItemText(0, 0, u"a\nb\nc\nd\ne");  // item data stays 3
  list.ExpandRow(0);
  EXPECT_EQ(Rows(list), (Strings{"3|a\nb\nc\nd\ne|x\ny\nz", "-1|b|y", "-2|c|z"}));
}

// A head row draws its first line whole, marks above its letters too: an
// entry of "Änne" differs from one of "Anne" at the top of the letter.
TEST(MultiLineList, AHeadsFirstLineIsDrawnWholeInItsRow) {
  ProgramWithSkin program;
  ListHost<CMultiLineListCtrl> host;
  ASSERT_TRUE(host.Create(kListHostTemplate, nullptr));
  CMultiLineListCtrl& list = host.m_list;
  list.SetRowHeight(30);
  // A font of a desktop set to larger letters: a line taller than the room
  // the drop leaves in the row.
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(120, u"DejaVu Sans"));
  list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
  auto draw = [&](const char16_t* name) {
    list.DeleteAllItems();
    list.InsertItem(0, u"");
    list.SetItemText(0, 0, (std::u16string(name) + u"<5550001>(1)\r\nsee you").c_str());
    list.SetItemText(0, 1, u"\r\n    09:30:00");
    list.ExpandRow(0);
    CRect row;
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    list.ClientToScreen(&row);
    host.ScreenToClient(&row);
    HBITMAP picture = velmar::RenderWindow(host.GetSafeHwnd());
    EXPECT_NE(picture, nullptr);
    std::vector<COLORREF> pixels;
    // The name's first letter, in the upper part of the row.
    for (int y = row.top; y < row.top + 24; ++y)
      for (int x = row.left; x < row.left + 14; ++x) pixels.push_back(velmar::gdi::BitmapPixel(picture, x, y));
    DeleteObject(picture);
    return pixels;
  };
  const std::vector<COLORREF> plain = draw(u"Anne"), marked = draw(u"\u00C4nne");
  int differ = 0;
  for (size_t i = 0; i < plain.size(); ++i) differ += plain[i] != marked[i];
  EXPECT_GE(differ, 2);
  host.DestroyWindow();
}

TEST(MultiLineList, DoubleClickAsksTheConversationListToOpen) {
  ProgramWithSkin program;
  ListHost<CMultiLineSingleSessionListCtrl> host;
  ASSERT_TRUE(host.Create(kListHostTemplate, nullptr));
  host.m_list.InsertItem(0, u"row");
  OpenRecorder chat;
  ASSERT_TRUE(chat.Create(kListHostTemplate, nullptr));
  chat.SetWindowText(u"Conversations");
  ASSERT_TRUE(velmar::testing::DoubleClickListItem(host.m_list.GetSafeHwnd(), 0));
  EXPECT_EQ(chat.opened, 1);
  chat.DestroyWindow();
}

// Rows of two-row entries, then one of three rows: item data per row.
TEST(MultiLineList, DrawingHighlightsBandsAndSeparatesWholeGroups) {
  const std::vector<long> data = {2, -1, 2, -1, 1, 3, -1, -2};
  auto of = [&](int row) { return data[static_cast<size_t>(row)]; };
  const int n = static_cast<int>(data.size());
  struct Case {
    int selection;
    bool banding;
    const char* highlighted;  // one mark per row
    const char* banded;
  } cases[] = {
      {-1, true, "........", "XX..XX.."},
      {1, true, "XX......", "....XX.."},   // a continuation row selects its head's group
      {0, true, "XX......", "....XX.."},
      {4, true, "....X...", "XX...X.."},   // a one-row entry alone
      {7, true, ".....XXX", "XX..X..."},
      {6, false, ".....XXX", "........"},  // the message list bands nothing
      {-1, false, "........", "........"},
  };
  for (const Case& c : cases) {
    std::string highlighted, banded;
    for (int row = 0; row < n; ++row) {
      const RowLook look = LookOfRow(row, n, c.selection, of, c.banding);
      highlighted += look.highlighted ? 'X' : '.';
      banded += look.banded ? 'X' : '.';
    }
    EXPECT_EQ(highlighted, c.highlighted) << "selection " << c.selection;
    EXPECT_EQ(banded, c.banded) << "selection " << c.selection;
  }
  std::string separators;
  for (int row = 0; row < n; ++row) separators += LookOfRow(row, n, -1, of, true).separator ? 'S' : '.';
  EXPECT_EQ(separators, ".S.SS..S");

  // The text drops in a head of several lines and in its continuation rows.
  EXPECT_EQ(TextDrop(2, true, false), 18);
  EXPECT_EQ(TextDrop(2, false, false), 0);
  EXPECT_EQ(TextDrop(-1, false, true), 12);
  EXPECT_EQ(TextDrop(-1, false, false), 0);
  EXPECT_EQ(TextDrop(1, true, true), 0);
  EXPECT_EQ(TextIndent(0), 2);
  EXPECT_EQ(TextIndent(1), 6);
}
