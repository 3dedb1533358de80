// The library as the suite meets it: loaded by name from the program folder,
// its exports looked up by name, and the skin file found through the
// settings file (or beside the programs), spelled in any case.
#include <gtest/gtest.h>

#include "platform/core/module.h"
#include "platform/gdi/imagelist.h"
#include "ui/skin/tests/skin_fixture.h"
#include "ui/toolkit/SkinLibraries.h"

namespace skintest {
BEGIN_MESSAGE_MAP(CSkinnedDlg, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()
}  // namespace skintest

using skintest::PlaceOf;
using skintest::SkinTest;

TEST_F(SkinTest, TheLibraryIsLoadedByNameAndEveryExportFound) {
  HMODULE library = LoadLibraryW(toolkit::kThemeLoaderFile);
  ASSERT_NE(library, nullptr) << LastLoadError();
  auto load = reinterpret_cast<PFN_LoadCtrlProperty>(GetProcAddress(library, toolkit::kLoadCtrlProperty));
  auto image = reinterpret_cast<PFN_LoadDialogImage>(GetProcAddress(library, toolkit::kLoadDialogImage));
  auto file = reinterpret_cast<PFN_SetPropertyFileName>(GetProcAddress(library, toolkit::kSetPropertyFileName));
  ASSERT_NE(load, nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(file, nullptr);

  file(CString(u"\\App.Config.ini"));
  // A null control or window reads nothing and changes nothing.
  load(nullptr, u"CButtonST", u"S", u"K");
  image(nullptr, u"S", u"K", nullptr);

  WriteSkin("[S]\nK.X=7\nK.Y=8\nK.W=30\nK.H=20\n");
  auto* dialog = MakeDialog({0, 0, 200, 100}, {{u"Static", u"", 10, {1, 1, 5, 5}}});
  ASSERT_NE(dialog, nullptr);
  load(dialog->GetDlgItem(10), u"CStatic", u"S", u"K");
  EXPECT_EQ(PlaceOf(*dialog->GetDlgItem(10)), CRect(7, 8, 37, 28));
}

TEST_F(SkinTest, TheSkinFileIsFoundThroughTheSettingsWithoutRegardToCase) {
  // The settings say "\Skin\Test\", the folder is "SKIN/TEST", the picture
  // is named "Pictures\Logo.PNG" and lies in "pictures/logo.png".
  WriteSkin("[S]\nK.X=4\nK.Y=5\nK.W=40\nK.H=30\nPIC.IMAGE=Pictures\\Logo.PNG\n");
  skintest::WriteFlat(Path("SKIN/TEST/pictures/logo.png"), 8, 4, RGB(0, 128, 0));
  auto* dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  CWnd label;
  ASSERT_TRUE(label.Create(u"Static", u"", WS_CHILD | WS_VISIBLE, {0, 0, 1, 1}, dialog, 11));
  dialog->LoadCtrlProperty(&label, u"CStatic", u"S", u"K");
  EXPECT_EQ(PlaceOf(label), CRect(4, 5, 44, 35));

  CImageList list;
  WriteSkin("[S]\nPIC.IMAGE=Pictures\\Logo.PNG\nPIC.W=8\nPIC.H=2\n");
  dialog->LoadCtrlProperty(reinterpret_cast<CWnd*>(&list), u"CImageList", u"S", u"PIC");
  EXPECT_EQ(list.GetImageCount(), 2);
}

TEST_F(SkinTest, WithoutASkinFolderTheFilesLieInTheProgramFolder) {
  SetSkinFolder(nullptr);
  program_.Write("Config.ini", "[S]\nK.X=1\nK.Y=2\nK.W=3\nK.H=4\nPIC.IMAGE=strip.png\nPIC.W=8\nPIC.H=4\n");
  skintest::WriteFlat(Path("strip.png"), 8, 12, RGB(0, 0, 255));
  auto* dialog = MakeDialog();
  ASSERT_NE(dialog, nullptr);
  CWnd label;
  ASSERT_TRUE(label.Create(u"Static", u"", WS_CHILD | WS_VISIBLE, {0, 0, 1, 1}, dialog, 11));
  dialog->LoadCtrlProperty(&label, u"CEdit", u"S", u"K");
  EXPECT_EQ(PlaceOf(label), CRect(1, 2, 4, 6));

  CImageList list;
  dialog->LoadCtrlProperty(reinterpret_cast<CWnd*>(&list), u"CImageList", u"S", u"PIC");
  EXPECT_EQ(list.GetImageCount(), 3);
}
