#include "mms/composer/tests/ComposerFixture.h"

#include "mms/filters/ImageFilters.h"
#include "platform/core/utf.h"
#include "ui/toolkit/ResManager.h"

namespace composer::test {

std::string WriteBmp(const std::string& path, int width, int height, COLORREF colour) {
  const int row = (width * 3 + 3) / 4 * 4;
  const uint32_t size = 54 + static_cast<uint32_t>(row * height);
  std::string bmp = "BM";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(size, 4), put(0, 4), put(54, 4);
  put(40, 4), put(static_cast<uint32_t>(width), 4), put(static_cast<uint32_t>(height), 4), put(1, 2), put(24, 2);
  put(0, 4), put(static_cast<uint32_t>(row * height), 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bmp.push_back(static_cast<char>(GetBValue(colour)));
      bmp.push_back(static_cast<char>(GetGValue(colour)));
      bmp.push_back(static_cast<char>(GetRValue(colour)));
    }
    bmp.append(static_cast<size_t>(row - width * 3), '\0');
  }
  velmar::test::WriteFile(path, bmp);
  return path;
}

CString ComposerTest::Text(const char16_t* key) { return CResManager().GetString(key); }

CString ComposerTest::Skin() { return W((velmar::test::BuildBinDir() / "SKIN" / "DEFAULT").string()); }

CString ComposerTest::Wav() {
  // The sound player never reads it here: any bytes serve.
  dir_.Write("tune.wav", "RIFF");
  return W(dir_.File("tune.wav"));
}

std::string ComposerTest::Jpeg(const char* name, int width, int height) {
  const std::string bmp = Bmp("source.bmp", width, height, RGB(30, 120, 200));
  CImageFiltersP picture;
  picture.OpenImageFromFile(bmp.c_str());
  const std::string path = dir_.File(name);
  picture.SaveImagetoFile(path.c_str());
  return path;
}

}  // namespace composer::test
