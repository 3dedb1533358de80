/*
 * Lets a test see the window as plain UTF-8 text: the readers turn list columns and tree children
 * into string vectors that compare directly with literals. Boxes works the other way round,
 * queueing an answer before the step that opens a box and recording what the box said.
 */
#pragma once
// What the file manager's tests share: a program folder with the default
// skin and texts, and readers of what the window shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/controls/ctl_testing.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/files/StoragePaneDlg.h"
#include "tools/testsupport/TestSupport.h"

namespace files::test {

namespace fs = std::filesystem;

inline void AddSkin(const fs::path& dir) { velmar::test::AddSkinAndPlugIn(dir, "StoragePane"); }

inline std::string Utf8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

inline std::vector<std::string> Column(CListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(Utf8(list.GetItemText(row, column)));
  return texts;
}

inline std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM item) {
  std::vector<std::string> texts;
  for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c)) texts.push_back(Utf8(tree.GetItemText(c)));
  return texts;
}

inline HTREEITEM ChildNamed(CTreeCtrl& tree, HTREEITEM item, const std::string& name) {
  // Looks at direct children only and takes the first match; a deeper item needs one call for each
  // level.
  for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c))
    if (Utf8(tree.GetItemText(c)) == name) return c;
  return nullptr;
}

// Answers the next notice box or question of this thread with `result` and
// keeps the texts it showed.
struct Boxes {
  std::vector<std::string> texts;
  void Answer(int result = IDOK) {
    // The handler keeps a pointer to this object, so a Boxes must outlive every answer it has
    // queued.
    velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, GetCurrentThreadId(), u"", result, {},
                                 [this, result](HWND box) {
                                   std::string all;
                                   for (const auto& c : velmar::testing::ReadControls(box))
                                     all += velmar::Utf16ToUtf8(c.text) + "|";
                                   texts.push_back(all);
                                   // Posted, not sent, so the handler returns before the box acts
                                   // on the click.
                                   PostMessageW(box, WM_COMMAND, MAKEWPARAM(result, BN_CLICKED), 0);
                                 }});
  }
  // Searches every box recorded so far, so clear texts first when an earlier box could hold the
  // same words.
  bool Saw(const std::string& text) const {
    for (const auto& t : texts)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace files::test
