#pragma once
// What the e-mail window's tests share: a program folder with the default
// skin, texts and the notice-box library (whose reader reads the vEmail
// files), and a reader of a Maildir by another program (python's mailbox).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "plugins/email/PostPaneDlg.h"
#include "tools/testsupport/TestSupport.h"

namespace email::test {

namespace fs = std::filesystem;

inline void AddSkin(const fs::path& dir) { velmar::test::AddSkinAndPlugIn(dir, "PostPane"); }

class ProgramWithSkin : public velmar::test::ProgramFolder {
 public:
  ProgramWithSkin() : ProgramFolder({"App.Config.ini"}) { AddSkin(path()); }
  void Set(const char16_t* section, const char16_t* key, const std::string& value) {
    CString file(velmar::Utf8ToUtf16(File("App.Config.ini")).c_str());
    WritePrivateProfileStringW(section, key, CString(velmar::Utf8ToUtf16(value).c_str()), file);
  }
};

inline std::string Utf8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

// "text:check" of the root, then of its children in order.
inline std::vector<std::string> TreeItems(CMutiTreeCtrl& tree) {
  std::vector<std::string> items;
  HTREEITEM root = tree.GetRootItem();
  if (!root) return items;
  items.push_back(Utf8(tree.GetItemText(root)) + ":" + std::to_string(tree.GetCheck(root)));
  for (HTREEITEM i = tree.GetChildItem(root); i; i = tree.GetNextSiblingItem(i)) {
    items.push_back(Utf8(tree.GetItemText(i)) + ":" + std::to_string(tree.GetCheck(i)));
  }
  return items;
}

// Clicks the check box of `item` (left of its label).
inline void ClickBox(CMutiTreeCtrl& tree, HTREEITEM item) {
  RECT box{};
  *reinterpret_cast<HTREEITEM*>(&box) = item;
  SendMessageW(tree.GetSafeHwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&box));
  const LPARAM at = MAKELPARAM(box.left - 7, (box.top + box.bottom) / 2);
  SendMessageW(tree.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tree.GetSafeHwnd(), WM_LBUTTONUP, 0, at);
}

// Every message of the Maildir at `root` as python's mailbox and email
// packages read it, one line each, sorted: folder, subfolder of the file
// ("new" or "cur"), flags, then Date ("now" for the time of the export),
// From, To, Cc, Bcc, Subject,
// X-Priority, Importance and the body (repr), separated by "|".
inline std::string ReadMaildir(const fs::path& root) {
  const std::string script =
      "import mailbox,email,email.policy,sys\n"
      "md=mailbox.Maildir(sys.argv[1],factory=None,create=False)\n"
      "out=[]\n"
      "for name,box in [('Inbox',md)]+[(f,md.get_folder(f)) for f in md.list_folders()]:\n"
      "  for m in box:\n"
      "    e=email.message_from_bytes(m.as_bytes(),policy=email.policy.default)\n"
      "    d='no date' if e['Date'] is None else e['Date'].datetime.strftime('%Y-%m-%d %H:%M:%S')\n"
      "    f=[name,m.get_subdir(),m.get_flags(),d]+[str(e[h]) for h in "
      "('From','To','Cc','Bcc','Subject','X-Priority','Importance')]+[repr(e.get_content())]\n"
      "    out.append('|'.join(f))\n"
      "print('\\n'.join(sorted(out)))\n";
  const std::string command = "python3 -c \"" + script + "\" '" + root.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pclose(pipe) != 0) out += "(python failed)";
  return out;
}

// The window with its notices recorded instead of shown.
class NotedPostPaneDlg : public CPostPaneDlg {
 public:
  NotedPostPaneDlg() { SetNotices(boxes_); }
  std::vector<std::string> notices;

 private:
  struct Boxes : toolkit::Notices {
    explicit Boxes(std::vector<std::string>& notices) : notices(notices) {}
    int Notice(const CString& text, const CString&, int) override {
      notices.push_back(Utf8(text));
      return 1;
    }
    void OpenProgress(const CString&, const CString&, int, int) override {}
    void StepProgress(int) override {}
    void CloseProgress() override {}
    bool ProgressCancelled() override { return false; }
    std::vector<std::string>& notices;
  } boxes_{notices};
};

}  // namespace email::test
