#pragma once
// What the composer's tests share: the build's program folder (skin,
// language, skin libraries), a folder of their own, texts by key, and small
// media files made on the spot.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/cstring.h"
#include "tools/testsupport/TestSupport.h"

namespace composer::test {

inline CString W(const std::string& utf8) { return CString(velmar::Utf8ToUtf16(utf8).c_str()); }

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

}  // namespace composer::test
