#pragma once
// What the call-log window's tests share: a program folder with the default
// skin and texts, and small readers of what the window shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "plugins/calllog/HistoryPaneDlg.h"
#include "tools/testsupport/TestSupport.h"

namespace calllog::test {

namespace fs = std::filesystem;

// Puts the default skin and texts, the skin loader, the notice boxes and the
// plug-in into a program folder.
inline void AddSkin(const fs::path& dir) { velmar::test::AddSkinAndPlugIn(dir, "HistoryPane"); }

class ProgramWithSkin : public velmar::test::ProgramFolder {
 public:
  ProgramWithSkin() : ProgramFolder({"App.Config.ini"}) { AddSkin(path()); }
  void SetInt(const char16_t* section, const char16_t* key, int value) {
    WritePrivateProfileStringW(section, key, CString(std::to_string(value).c_str()), ConfigFile());
  }
  CString ConfigFile() const { return CString(velmar::Utf8ToUtf16(File("App.Config.ini")).c_str()); }
  // Changes one English text.
  void SetText(const char16_t* key, const char16_t* value) {
    CString file(velmar::Utf8ToUtf16(File("Resource/Language/English.ini")).c_str());
    WritePrivateProfileStringW(u"StringTable", key, value, file);
  }
};

inline std::string Utf8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

inline std::vector<std::string> ListColumn(CSortListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(Utf8(list.GetItemText(row, column)));
  return texts;
}

// The root's text, then its children's, in tree order.
inline std::vector<std::string> TreeTexts(CTreeCtrl& tree) {
  std::vector<std::string> texts;
  for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root)) {
    texts.push_back(Utf8(tree.GetItemText(root)));
    for (HTREEITEM i = tree.GetChildItem(root); i; i = tree.GetNextSiblingItem(i)) texts.push_back(Utf8(tree.GetItemText(i)));
  }
  return texts;
}

}  // namespace calllog::test
