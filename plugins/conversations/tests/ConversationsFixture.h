#pragma once
// What the conversations window's tests share: a program folder with the
// default skin and texts, and a bare dialog that holds one multi-line list.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/dialog_template.h"
#include "platform/window/mfc.h"
#include "platform/window/testing.h"
#include "plugins/conversations/MultiLineListCtrl.h"
#include "tools/testsupport/TestSupport.h"

namespace conversations::test {

namespace fs = std::filesystem;

// Puts the default skin and texts, the skin loader and the notice boxes
// (and the plug-in, once built) into a program folder.
// `recordingNotices`: the toolkit's stand-in notice boxes, whose message
// boxes the tests answer (velmar::testing::AnswerNext).
inline void AddSkin(const fs::path& dir, bool recordingNotices = false) {
  const fs::path bin = velmar::test::BuildBinDir();
  for (const char* folder : {"SKIN", "Resource"}) fs::copy(bin / folder, dir / folder, fs::copy_options::recursive);
  fs::copy_file(recordingNotices ? velmar::test::BuildTestDir() / "toolkit-peers" / "NoticeBoxes.so" : bin / "NoticeBoxes.so",
                dir / "NoticeBoxes.so");
  fs::copy_file(bin / "ThemeLoader.so", dir / "ThemeLoader.so");
  fs::create_directories(dir / "UIPlugIn");
  if (fs::exists(bin / "UIPlugIn" / "DialoguePane.so"))
    fs::copy_file(bin / "UIPlugIn" / "DialoguePane.so", dir / "UIPlugIn" / "DialoguePane.so");
}

class ProgramWithSkin : public velmar::test::ProgramFolder {
 public:
  explicit ProgramWithSkin(bool recordingNotices = false) : ProgramFolder({"App.Config.ini"}) {
    AddSkin(path(), recordingNotices);
  }
  void SetInt(const char16_t* section, const char16_t* key, int value) {
    WritePrivateProfileStringW(section, key, CString(std::to_string(value).c_str()), ConfigFile());
  }
  CString ConfigFile() const { return CString(velmar::Utf8ToUtf16(File("App.Config.ini")).c_str()); }
};

inline std::string Utf8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

// A dialog holding one list of type `List` (report view, two columns of 415
// and 95 pixels, no header), as the conversation windows hold theirs.
inline constexpr UINT kListHostTemplate = 22090;
inline constexpr int kListHostList = 22091;

template <class List>
class ListHost : public CDialog {
 public:
  ListHost() : CDialog(kListHostTemplate, nullptr) {
    static std::once_flag once;
    std::call_once(once, [] {
      velmar::DialogTemplate t;
      t.id = kListHostTemplate;
      t.rect = {0, 0, 540, 420};
      t.style = WS_POPUP | WS_VISIBLE;
      t.items.push_back({WC_LISTVIEWW, u"", kListHostList, {10, 10, 530, 410},
                         WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER |
                             LVS_NOSORTHEADER | LVS_SHOWSELALWAYS});
      velmar::RegisterDialogTemplate(t);
    });
  }
  List m_list;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kListHostList, m_list); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, u"", LVCFMT_LEFT, 415);
    m_list.InsertColumn(1, u"", LVCFMT_LEFT, 95);
    return TRUE;
  }
};

// Item data and column texts of every row, as "data|col0|col1".
template <class List>
std::vector<std::string> Rows(List& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    rows.push_back(std::to_string(static_cast<long>(static_cast<LONG_PTR>(list.GetItemData(i)))) + "|" +
                   Utf8(list.GetItemText(i, 0)) + "|" + Utf8(list.GetItemText(i, 1)));
  }
  return rows;
}

}  // namespace conversations::test

namespace conversations::test {

// A window of the suite found by its title that records the messages of
// the suite's range it gets (and the texts of WM_PROCESS_TEXT).
class Recorder : public CDialog {
 public:
  explicit Recorder(const char16_t* title) : m_title(title) {}
  bool Make() {
    if (!Create(kListHostTemplate, nullptr)) return false;
    SetWindowText(m_title);
    ShowWindow(SW_HIDE);
    return true;
  }
  ~Recorder() override {
    if (GetSafeHwnd()) DestroyWindow();
  }
  std::vector<std::pair<UINT, WPARAM>> got;
  std::vector<std::string> texts;
  int Count(UINT message) const {
    int n = 0;
    for (const auto& m : got) n += m.first == message;
    return n;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE || (message >= 1000 && message < 2000) || message >= 0x8000) got.emplace_back(message, wParam);
    if (message == 1403) {
      texts.push_back(velmar::Utf16ToUtf8(reinterpret_cast<LPCWSTR>(wParam)) + " " +
                      velmar::Utf16ToUtf8(reinterpret_cast<LPCWSTR>(lParam)));
      return 1;
    }
    if (message == WM_CLOSE) return 0;
    return CDialog::WindowProc(message, wParam, lParam);
  }
  CString m_title;
};

}  // namespace conversations::test
