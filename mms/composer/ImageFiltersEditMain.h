#pragma once
// CImageFiltersEditMain: the composer's picture editor, a modal dialog on
// template 185. The caller sets the slide's picture with SetImagePath, runs
// DoModal and, when m_saved is 1, takes the edited picture from the file
// g_editedImagePath names (a working file "img<n>.<ext>" in the work
// folder's "img" folder). The editor never changes the caller's file and
// never deletes a working file; the composer's main window clears the
// folder after a hand-off.
//
//   CImageFiltersEditMain editor(this);
//   editor.SetImagePath(slidePicture);
//   editor.DoModal();
//   if (editor.m_saved == 1) slidePicture = g_editedImagePath;
#include <string>

#include "mms/filters/ImageFilters.h"
#include "platform/controls/afxctl.h"
#include "platform/controls/picture.h"
#include "platform/core/cstring.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/TransparentButtons.h"

// The current working file: the caller's picture path when the editor
// opens, then each working file the editor or its rotate dialog writes.
extern CString g_editedImagePath;
// Numbers the working files. The composer's main window sets it to 0 when it
// is constructed; only the editor and its dialogs change it.
extern int g_imageFileCounter;

class CImageFiltersEditMain : public CDialog, public CCommonManager {
 public:
  explicit CImageFiltersEditMain(CWnd* parent = nullptr);
  ~CImageFiltersEditMain() override;

  // The picture to edit; set before DoModal. An empty path opens the editor
  // without a picture.
  void SetImagePath(const CString& path);

  // 1 once the user saved (the picture is g_editedImagePath), else 0.
  int m_saved = 0;
  // The size chosen in the last resize; 0 until then.
  int m_newWidth = 0;
  int m_newHeight = 0;

 protected:
  BOOL OnInitDialog() override;

 private:
  CString m_imagePath;
};
