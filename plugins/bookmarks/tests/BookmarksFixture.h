/*
 * Builds a program folder with a settings file and the skin, and turns what the controls show into
 * UTF-8 strings. SetInt and SetText write into that folder's ini files, one for settings and one
 * for texts. TextOf and TreeItems both pass through Utf8, so tests can compare with plain
 * literals.
 */
#pragma once
// What the bookmarks window's tests share: a program folder with the
// default skin and texts, and readers of the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/bookmarks/LinksPaneDlg.h"
#include "tools/testsupport/TestSupport.h"

namespace bookmarks::test {

namespace fs = std::filesystem;

inline void AddSkin(const fs::path& dir) { velmar::test::AddSkinAndPlugIn(dir, "LinksPane"); }

class ProgramWithSkin : public velmar::test::ProgramFolder {
 public:
  ProgramWithSkin() : ProgramFolder({"App.Config.ini"}) { AddSkin(path()); }
  void SetInt(const char16_t* section, const char16_t* key, int value) {
    CString file(velmar::Utf8ToUtf16(File("App.Config.ini")).c_str());
    WritePrivateProfileStringW(section, key, CString(std::to_string(value).c_str()), file);
  }
  void SetText(const char16_t* key, const char16_t* value) {
    CString file(velmar::Utf8ToUtf16(File("Resource/Language/English.ini")).c_str());
    WritePrivateProfileStringW(u"StringTable", key, value, file);
  }
};

inline std::string Utf8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

inline std::string TextOf(CWnd& w) {
  CString s;
  w.GetWindowText(s);
  return Utf8(s);
}

// "text:check" of the root, then of its children in order.
inline std::vector<std::string> TreeItems(CMutiTreeCtrl& tree) {
  // The root's direct children are read, nothing deeper. The number is the tree's check state: 1
  // is clear and 3 is checked, so an unchecked "One" gives "One:1". A tree without a root gives an
  // empty list.
  std::vector<std::string> items;
  HTREEITEM root = tree.GetRootItem();
  if (!root) return items;
  items.push_back(Utf8(tree.GetItemText(root)) + ":" + std::to_string(tree.GetCheck(root)));
  for (HTREEITEM i = tree.GetChildItem(root); i; i = tree.GetNextSiblingItem(i)) {
    items.push_back(Utf8(tree.GetItemText(i)) + ":" + std::to_string(tree.GetCheck(i)));
  }
  return items;
}

}  // namespace bookmarks::test
