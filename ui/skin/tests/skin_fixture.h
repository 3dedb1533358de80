#pragma once
// A fresh program folder with the built ThemeLoader in it, a skin folder
// written by each test, pictures made on the spot, and skinned dialogs that
// reach the loader as the suite's windows do (CCommonManager, by name).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "platform/gdi/image.h"
#include "platform/window/dialog_template.h"
#include "platform/window/mfc.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/CommonManager.h"

namespace skintest {

// A skinned dialog as the suite writes one.
class CSkinnedDlg : public CDialog, public CCommonManager {
 public:
  BOOL OnEraseBkgnd(CDC* dc) {
    if (BOOL drawn = DrawBackground(this, dc)) return drawn;
    return CDialog::OnEraseBkgnd(dc);
  }
  DECLARE_MESSAGE_MAP()
};

class SkinTest : public ::testing::Test {
 protected:
  SkinTest() {
    // The one library the build made, so every test's folder shares it.
    std::filesystem::create_symlink(velmar::test::BuildBinDir() / "ThemeLoader.so", program_.path() / "ThemeLoader.so");
    SetSkinFolder("\\Skin\\Test\\");
  }
  ~SkinTest() override {
    for (auto& dialog : dialogs_)
      if (dialog->GetSafeHwnd()) dialog->DestroyWindow();
    velmar::testing::ClearAnswers();
  }

  // APP_SKIN_FOLDER of App.Config.ini (null: no such key).
  void SetSkinFolder(const char* value) {
    program_.Write("App.Config.ini", value ? std::string("[APP_SECTION]\nAPP_SKIN_FOLDER=") + value + "\n" : "");
  }
  // The skin file (in "SKIN/TEST", spelled other than the settings spell it).
  void WriteSkin(const std::string& text, const std::string& file = "SKIN/TEST/Config.ini") {
    program_.Write(file, text);
  }
  std::string Path(const std::string& name) const { return (program_.path() / name).string(); }

  // A dialog without skin of its own, visible, with the template's items.
  CSkinnedDlg* MakeDialog(RECT rect = {0, 0, 400, 300}, std::vector<velmar::DialogItem> items = {},
                          DWORD style = WS_POPUP | WS_VISIBLE) {
    static UINT next = 38700;
    velmar::DialogTemplate t;
    t.id = next++;
    t.title = u"Skinned";
    t.rect = rect;
    t.style = style;
    t.items = std::move(items);
    velmar::RegisterDialogTemplate(t);
    auto dialog = std::make_unique<CSkinnedDlg>();
    if (!dialog->Create(t.id, nullptr)) return nullptr;
    dialogs_.push_back(std::move(dialog));
    return dialogs_.back().get();
  }

  velmar::test::ProgramFolder program_;
  std::vector<std::unique_ptr<CSkinnedDlg>> dialogs_;
};

// A picture file whose pixel at (x, y) is `color(x, y)`; 32 bits with alpha
// when `alpha` (then `alphaOf` gives each pixel's alpha, unpremultiplied
// colour in `color`).
inline void WritePicture(const std::string& path, int width, int height, const std::function<COLORREF(int, int)>& color,
                         const std::function<int(int, int)>& alphaOf = {}) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  CImage picture;
  picture.Create(width, height, alphaOf ? 32 : 24, alphaOf ? CImage::createAlphaChannel : 0);
  auto* bits = static_cast<BYTE*>(picture.GetBits());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      COLORREF c = color(x, y);
      int a = alphaOf ? alphaOf(x, y) : 255;
      BYTE* p = bits + y * picture.GetPitch() + x * 4;
      // Stored premultiplied, as the image layer keeps pictures with alpha.
      p[0] = static_cast<BYTE>(GetBValue(c) * a / 255);
      p[1] = static_cast<BYTE>(GetGValue(c) * a / 255);
      p[2] = static_cast<BYTE>(GetRValue(c) * a / 255);
      p[3] = static_cast<BYTE>(a);
    }
  ASSERT_TRUE(SUCCEEDED(picture.Save(velmar::Utf8ToUtf16(path).c_str()))) << path;
}

inline void WriteFlat(const std::string& path, int width, int height, COLORREF color) {
  WritePicture(path, width, height, [&](int, int) { return color; });
}

// The rectangle of a window in its parent's client coordinates.
inline CRect PlaceOf(CWnd& window) {
  CRect place;
  window.GetWindowRect(&place);
  if (CWnd* parent = window.GetParent(); parent && (window.GetStyle() & WS_CHILD)) parent->ScreenToClient(&place);
  return place;
}

}  // namespace skintest
