// PictureEditHost: opens the composer's picture editor on one picture, as a
// slide's edit does, for trying it on a screen. On the way out it prints
// the saved flag and the working file, e.g.
//   build/bin/PictureEditHost /path/to/picture.jpg
// (run from any folder; the working files go to build/bin/MMSCompose/img).
#include <cstdio>
#include <string>

#include "mms/composer/ImageFiltersEditMain.h"
#include "platform/core/utf.h"
#include "platform/window/mfc.h"

namespace {

class CPictureEditHostApp : public CWinApp {
 public:
  CPictureEditHostApp() : CWinApp(u"PictureEditHost") {}
  std::string m_picture;

  BOOL InitInstance() override {
    CWinApp::InitInstance();
    CImageFiltersEditMain editor;
    editor.SetImagePath(CString(velmar::Utf8ToUtf16(m_picture).c_str()));
    m_pMainWnd = &editor;
    editor.DoModal();
    m_pMainWnd = nullptr;
    const CImageFiltersEditMain::Result result = editor.GetResult();
    std::printf("saved %d %s\n", result.saved ? 1 : 0, velmar::Utf16ToUtf8(result.file.GetString()).c_str());
    return FALSE;
  }
};

CPictureEditHostApp theApp;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) theApp.m_picture = argv[1];
  return AfxWinMain(argc, argv);
}
