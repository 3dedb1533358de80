#pragma once
// What the composer's tests share: program folders (the build's, or one of
// their own with the skin and texts linked in), texts by key, small media
// files made on the spot, the messages window's receiver as the composer
// finds it, and the composer window made on the test's thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mms/composer/MMSDlg.h"
#include "platform/core/cstring.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/ComposerLink.h"

namespace composer::test {

inline CString W(const std::string& utf8) { return CString(velmar::Utf8ToUtf16(utf8).c_str()); }
inline std::string Utf8(const CString& text) { return velmar::Utf16ToUtf8(text.GetString()); }

// A 24-bit BMP of one colour; the file's path.
std::string WriteBmp(const std::string& path, int width, int height, COLORREF colour);

class ComposerTest : public ::testing::Test {
 protected:
  // The language file's text of `key`.
  static CString Text(const char16_t* key);
  // The build's skin folder, where "music.png" lies.
  static CString Skin();
  CString Wav();
  std::string Bmp(const char* name, int width, int height, COLORREF colour) {
    return WriteBmp(dir_.File(name), width, height, colour);
  }
  // A JPEG made from a BMP by the picture library.
  std::string Jpeg(const char* name, int width, int height);

  velmar::test::BuildProgramFolder program_;
  velmar::test::TempDir dir_{"composer"};
};

// A program folder for the composer window, which makes its work folders
// there: the build's skin, language files and skin libraries linked in, and
// a settings file of its own.
void ReadyProgramFolder(const std::filesystem::path& folder);

// The messages window's hidden receiver as the composer finds it: a window
// titled "MMS_manageRas" that keeps every notice it gets.
class NoticeReceiver : public CWnd {
 public:
  explicit NoticeReceiver(const char16_t* title = mmslink::kNoticeWindowTitle);
  ~NoticeReceiver() override;
  std::vector<std::vector<BYTE>> records;
  std::vector<int32_t> Operations() const;
  // What the receiver answers a Send or a Save, posted to the composer
  // window as the messages window answers it (-1: no answer).
  int draftAnswer = mmslink::kDraftStored;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The composer window, made on the test's thread (modeless, so every call
// and every box it opens runs here), in a program folder of its own.
class ComposerWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;
  // Makes the window from this command line (the words after the program).
  CMMSDlg& Make(std::vector<std::string> args);
  HWND Control(int id) const;
  std::u16string TextOf(int id) const;
  bool Enabled(int id) const;
  // Answers the next suite box of this thread with OK, keeping its text.
  void CollectBox();
  // The program folder's work folder.
  static std::filesystem::path Work();
  static CString Text(const char16_t* key);

  static std::unique_ptr<velmar::test::ProgramFolder> folder_;
  std::unique_ptr<CMMSDlg> dlg_;
  std::vector<std::string> boxes_;
  velmar::test::TempDir dir_{"media"};
};

}  // namespace composer::test
