// The rows a store of 2,000 messages shows, compared with what the window
// showed for it when each row kept its own copy of its message and texts
// ("rows-2000.txt": the first view's rows in full, every later view as the
// line numbers of its rows among them): after the activation, a click on a
// box, header clicks, a click on the store and a search.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/ctl_testing.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/ManyMessages.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace messages::test;

namespace {

// Builds the device's record of a generated message, located on the PC. Title and data are
// optional in the source, so hasTitle and hasData record whether each was there: a missing text
// stays distinct from an empty one.
StoredMessage Stored(const PlainMessage& p) {
  StoredMessage m;
  m.fields.eStatus = p.status;
  m.fields.eType = p.type;
  m.fields.uBoxID = p.box;
  m.fields.eLocation = MEC_LOCATION_PC;
  m.from = p.from;
  m.to = p.to;
  m.fields.time = p.time;
  m.hasTitle = p.title.has_value();
  if (p.title) m.title = *p.title;
  m.hasData = p.data.has_value();
  if (p.data) m.data = *p.data;
  return m;
}

// Each row as "icon|contact|content|date|status|type".
std::vector<std::string> Rows(CSortListCtrl& list) {
  std::vector<std::string> rows;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    LVITEM item{};
    // Only the icon index is asked for here; the five column texts come through GetItemText below.
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    list.GetItem(&item);
    std::string line = std::to_string(item.iImage);
    for (int column = 0; column < 5; ++column) line += "|" + Utf8(list.GetItemText(row, column));
    rows.push_back(line);
  }
  return rows;
}

struct View {
  std::string name;
  std::vector<std::string> rows;
};

// Reads the file line by line: a "# " line starts a view, and what follows belongs to the latest
// view. The file must therefore open with such a header.
std::vector<View> Expected() {
  std::istringstream in(velmar::test::ReadFile(velmar::test::SourceDir() / "plugins/messages/tests/rows-2000.txt"));
  std::vector<View> views;
  std::vector<std::string> first;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) {
      // The header's last word is dropped: in "# inbox by date 40" the last space is at 15, so 13
      // characters from position 2 give "inbox by date".
      views.push_back({line.substr(2, line.rfind(' ') - 2), {}});
    } else if (views.size() == 1) {
      views.back().rows.push_back(line);
    } else {
      std::istringstream refs(line);
      // References count from 1, so "3" takes the first view's rows[2]; at() throws on one out of
      // range.
      for (size_t ref; refs >> ref;) views.back().rows.push_back(views.front().rows.at(ref - 1));
    }
  }
  return views;
}

}  // namespace

class MessagesRowsTest : public MessagesWindowTest {
 protected:
  FakeDevice device_;
};

TEST_F(MessagesRowsTest, TwoThousandMessagesShowTheRowsOrderAndTextsTheyAlwaysShowed) {
  device_.boxes[MEC_LOCATION_PC] = ManyBoxes();
  for (int i = 0; i < kManyMessages; ++i) device_.lists[MEC_LOCATION_PC].push_back(Stored(ManyMessage(i)));
  device_.contacts = ManyContacts();
  const std::vector<View> expected = Expected();
  // One view for each check below, in the same order; a step added to the test needs its view at
  // the same place in the file.
  ASSERT_EQ(expected.size(), 7u);
  Make();
  HWND w = dlg_->GetSafeHwnd();
  dlg_->ShowWindow(SW_SHOW);
  size_t next = 0;
  // A failed ASSERT leaves only this lambda, and the test goes on. As next has already moved on by
  // the name comparison, later checks still meet their own views.
  auto check = [&](const char* name) {
    ASSERT_LT(next, expected.size());
    const View& view = expected[next++];
    ASSERT_EQ(view.name, name);
    const std::vector<std::string> rows = Rows(dlg_->List());
    ASSERT_EQ(rows.size(), view.rows.size()) << name;
    for (size_t row = 0; row < rows.size(); ++row) ASSERT_EQ(rows[row], view.rows[row]) << name << ", row " << row;
  };
  SendMessageW(w, kMsgActivate, 1, 0);
  check("activation");
  HWND tree = dlg_->Tree().GetSafeHwnd(), list = dlg_->List().GetSafeHwnd();
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree, dlg_->Tree().GetChildItem(dlg_->RootItem(kStorePc))));
  check("inbox");
  // Columns count from the contact as 0, without the icon, so 2 is the date and 3 the status.
  ASSERT_TRUE(velmar::testing::ClickListColumn(list, 2));
  check("inbox by date");
  ASSERT_TRUE(velmar::testing::ClickListColumn(list, 2));
  check("inbox by date again");
  ASSERT_TRUE(velmar::testing::ClickTreeItem(tree, dlg_->RootItem(kStorePc)));
  check("pc");
  ASSERT_TRUE(velmar::testing::ClickListColumn(list, 3));
  check("pc by status");
  dlg_->SetSearchHint(false);
  HWND search = GetDlgItem(w, kIdSearch);
  SetWindowTextW(search, u"Ello A");
  // SendMessageW returns only after the window has handled the change, so the rows can be read
  // right away.
  SendMessageW(w, WM_COMMAND, MAKEWPARAM(kIdSearch, EN_CHANGE), reinterpret_cast<LPARAM>(search));
  check("pc searched");
}
