/*
 * Reads the window's captions, lists and tree back as UTF-8 text, so that expectations can compare
 * them with plain literals. Every reader asks the live control at the moment of the call, so a
 * test has to read again after a message that changes the window. ProgramWithSkin prepares its
 * folder on construction, and SetText then edits that folder's English texts; the tests follow it
 * with the language message before they read the new wording.
 */
#pragma once
// What the applications window's tests share: a program folder with the
// default skin and texts, and readers of what the window shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/apps/PackagesPaneDlg.h"
#include "tools/testsupport/TestSupport.h"

namespace apps::test {

namespace fs = std::filesystem;

inline void AddSkin(const fs::path& dir) { velmar::test::AddSkinAndPlugIn(dir, "PackagesPane"); }

class ProgramWithSkin : public velmar::test::ProgramFolder {
 public:
  ProgramWithSkin() : ProgramFolder({"App.Config.ini"}) { AddSkin(path()); }
  void SetText(const char16_t* key, const char16_t* value) {
    CString file(velmar::Utf8ToUtf16(File("Resource/Language/English.ini")).c_str());
    WritePrivateProfileStringW(u"StringTable", key, value, file);
  }
};

inline std::string Utf8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

inline std::string TextOf(HWND window) {
  // A caption longer than 511 characters is cut, as the last place holds the terminator.
  WCHAR buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return velmar::Utf16ToUtf8(buffer);
}

inline std::vector<std::string> Column(CListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(Utf8(list.GetItemText(row, column)));
  return texts;
}

inline std::string Heading(CListCtrl& list, int column) {
  WCHAR text[256] = {};
  LVCOLUMNW c = {};
  // The mask asks for the text alone, copied into the buffer above.
  c.mask = LVCF_TEXT;
  c.pszText = text;
  c.cchTextMax = 256;
  list.GetColumn(column, &c);
  return velmar::Utf16ToUtf8(text);
}

// The tree's item texts, root first, then its children in order.
inline std::vector<std::string> TreeTexts(CTreeCtrl& tree) {
  std::vector<std::string> texts;
  HTREEITEM root = tree.GetRootItem();
  // A tree without items gives an empty vector.
  if (!root) return texts;
  texts.push_back(Utf8(tree.GetItemText(root)));
  for (HTREEITEM i = tree.GetChildItem(root); i; i = tree.GetNextSiblingItem(i)) texts.push_back(Utf8(tree.GetItemText(i)));
  return texts;
}

inline int SelectedPanel(CTreeCtrl& tree) {
  HTREEITEM item = tree.GetSelectedItem();
  // An item whose data is 0 reads the same as no selection.
  return item ? static_cast<int>(tree.GetItemData(item)) : 0;
}

}  // namespace apps::test
