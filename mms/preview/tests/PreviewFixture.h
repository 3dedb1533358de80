#pragma once
// What the preview's tests share: messages made on the spot with the codec
// (pages of named parts, attachments of any name, with or without the
// header fields a phone puts in front), pictures made by the picture
// library, a program folder with the build's skin and texts, and the dialog
// made on the test's thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mms/preview/UIPreviewDlg.h"
#include "platform/core/cstring.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"

namespace preview::test {

inline CString W(const std::string& utf8) { return CString(velmar::Utf8ToUtf16(utf8).c_str()); }
inline std::string Utf8(const CString& text) { return velmar::Utf16ToUtf8(text.GetString()); }

// One part: its name (Content-Location; empty for none), type and bytes.
struct TestPart {
  std::string name, contentType, bytes;
};
struct TestPage {
  int durationMs = 2000;
  std::vector<TestPart> images, texts, audios;
};
TestPart TextPart(const std::string& name, const std::u16string& text);

// The message, encoded by the codec: the pages in a SMIL part, the
// attachments after them; with the header fields of a received message in
// front unless `bodyOnly` (as the composer writes its files).
std::string EncodeMessage(const std::vector<TestPage>& pages, const std::vector<TestPart>& attachments = {},
                          bool bodyOnly = false);

// Pictures of one colour: a BMP of our own, a JPEG (JFIF) and a PNG made by
// the picture library, the JPEG again as a camera writes it (an Exif
// segment in place of the JFIF one), and the skin's animated GIF.
std::string BmpBytes(int width, int height, COLORREF colour);
std::string JpegBytes(int width, int height, COLORREF colour);
std::string ExifJpegBytes(int width, int height, COLORREF colour);
std::string PngBytes(int width, int height, COLORREF colour);
std::string GifBytes();

// A program folder with the build's skin, texts and skin libraries linked
// in and a settings file of its own.
void ReadyProgramFolder(const std::filesystem::path& folder);

// The dialog in a program folder of its own, made modeless on the test's
// thread once loaded, so every call and every box it opens runs here.
class PreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;
  // Writes the message to a file of the test folder and loads it.
  int Load(const std::string& message, const CString& title = u"Holiday");
  // Opens the window as PreviewMms runs it (its initialisation included).
  CUIPreviewDlg& Open();
  HWND Control(int id) const;
  bool Shown(int id) const;
  RECT Place(int id) const;  // in the dialog's client area
  std::u16string Label(int id) const;  // a control's text
  std::u16string Indicator() const;
  static std::filesystem::path Work();
  static CString Text(const char16_t* key);

  static std::unique_ptr<velmar::test::ProgramFolder> folder_;
  std::unique_ptr<CUIPreviewDlg> dlg_;
  velmar::test::TempDir dir_{"preview"};
  int files_ = 0;
};

}  // namespace preview::test
