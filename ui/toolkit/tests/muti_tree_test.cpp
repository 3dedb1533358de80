// The check-box tree: what a check state set on one item does to the items
// below and above it, over one three-level tree.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/window/mfc.h"
#include "ui/toolkit/MutiTreeCtrl.h"

namespace {

// R
// |- A          a1, a2, a3 below it
// |- B          b1, b2 below it
// `- C
struct Fixture {
  CWnd host;
  CMutiTreeCtrl tree;
  std::vector<HTREEITEM> items;  // R A a1 a2 a3 B b1 b2 C
  Fixture() {
    host.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0);
    tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &host, 1);
    HTREEITEM r = tree.InsertItem(u"R", TVI_ROOT, TVI_LAST);
    HTREEITEM a = tree.InsertItem(u"A", r, TVI_LAST);
    items = {r, a};
    for (const char16_t* t : {u"a1", u"a2", u"a3"}) items.push_back(tree.InsertItem(t, a, TVI_LAST));
    HTREEITEM b = tree.InsertItem(u"B", r, TVI_LAST);
    items.push_back(b);
    for (const char16_t* t : {u"b1", u"b2"}) items.push_back(tree.InsertItem(t, b, TVI_LAST));
    items.push_back(tree.InsertItem(u"C", r, TVI_LAST));
  }
  ~Fixture() { host.DestroyWindow(); }
  // "R A a1 a2 a3 B b1 b2 C" as nine digits.
  void Set(const std::string& states) {
    for (size_t i = 0; i < items.size(); ++i) {
      tree.CTreeCtrl::SetItemState(items[i], static_cast<UINT>(states[i] - '0') << 12, TVIS_STATEIMAGEMASK);
    }
  }
  std::string Get() const {
    std::string s;
    for (HTREEITEM i : items) s += static_cast<char>('0' + tree.GetCheck(i));
    return s;
  }
};

}  // namespace

TEST(CheckBoxTree, ACheckStateSettlesTheItemsBelowAndAbove) {
  enum { R, A, a1, a2, a3, B, b1, b2, C };
  const struct {
    const char* what;
    const char* before;
    int item;
    int state;
    bool withChildren;
    const char* after;
  } cases[] = {
      {"the last unchecked child checked: parent and ancestors checked", "113310333", a3, 3, true, "333330333"},
      {"one child unchecked: partly checked upward, a boxless ancestor keeps none", "333330333", b1, 1, true,
       "233330133"},
      {"check state 0 changes only that item", "333330333", a1, 0, true, "330330333"},
      {"a partly checked parent toggled: it and all below checked", "221310333", A, 3, true, "333330333"},
      {"without children only the item and its ancestors", "111110111", A, 3, false, "231110111"},
      {"the first child takes the state whatever it had, a later boxless one keeps none", "330330333", R, 1, true,
       "111110111"},
      // A boxless sibling after the item does not hide an earlier one that differs.
      {"a boxless last sibling is left out of the comparison", "111100111", a2, 3, true, "221300111"},
      {"a boxless first sibling is left out too", "110310111", a3, 3, true, "230330111"},
      {"a top-level item changes only itself and what is below it", "111110111", R, 3, true, "333330333"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.Set(c.before);
    f.tree.SetItemState(f.items[c.item], static_cast<UINT>(c.state) << 12, TVIS_STATEIMAGEMASK, c.withChildren);
    EXPECT_EQ(f.Get(), c.after) << c.what;
  }
}
