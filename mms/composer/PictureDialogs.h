#pragma once
// The picture editor's two modal dialogs. The rotate dialog turns or
// mirrors the current working file and writes every result at once as the
// next working file; the resize dialog asks for a new size in pixels,
// keeping the ratio when asked, and refuses sizes whose uncompressed 24-bit
// picture is over 300 KB after a width was typed, 270 KB after a height.
#include <string>

#include "mms/composer/FramePage.h"
#include "mms/filters/ImageFilters.h"
#include "platform/controls/afxctl.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/CommonManager.h"
#include "ui/toolkit/Notices.h"
#include "ui/toolkit/PngButton.h"
#include "ui/toolkit/SkinStatics.h"
#include "ui/toolkit/TransparentButtons.h"

namespace composer {
inline constexpr int kResizeLimitAfterWidthKB = 300;
inline constexpr int kResizeLimitAfterHeightKB = 270;
}  // namespace composer

// The title in the blue band of the editor's dialogs (control
// kIdPicEditTitle), skinned by `skinKey` of `section`, its text `textKey`.
void ShowBandTitle(CCommonManager& skin, CWnd& dialog, CColorStatic& title, LPCWSTR section, LPCWSTR skinKey,
                   LPCWSTR textKey);

class CMMSRotateNew : public CDialog, public CCommonManager {
 public:
  // What the last button did: 1 upside down, 2 clockwise, 3 counter-clockwise, 4 left to right.
  enum Action { kNone = 0, kHorizontal = 1, kClockwise = 2, kCounterClockwise = 3, kVertical = 4 };

  explicit CMMSRotateNew(CWnd* parent = nullptr);
  ~CMMSRotateNew() override;
  // The file to turn: the editor's current working file, and the number of
  // the next one. Each turn's file becomes the working file.
  void SetImagePath(const CString& path) { m_imagePath = m_workingFile = path; }
  // The picture as the user knows it (the file picked), which a turn that
  // cannot be written names; the working file when none is given.
  void SetPictureName(const CString& path) { m_pictureName = path; }
  void SetCounter(int counter) { m_counter = counter; }
  const CString& WorkingFile() const { return m_workingFile; }
  int Counter() const { return m_counter; }
  // The picture to turn as the editor shows it, with the changes not yet in
  // any working file; without one the dialog reads the file.
  void SetPicture(CImageFiltersP& picture) { picture.CopyImage(&m_givenPicture); }
  // One turn or mirror of the picture, written as the next working file.
  // Nothing without a picture; a file that cannot be written is said and
  // leaves the current working file, and the picture shown, as they were.
  void Turn(Action action);

  CString m_skinFolder;
  CString m_imagePath;
  CString m_pictureName;
  CImageFiltersP m_sourcePicture, m_shownPicture, m_workPicture, m_givenPicture;
  std::string m_workFolder;
  int m_lastAction = kNone;
  CButtonST m_btHorizontal, m_btClockwise, m_btCounter, m_btVertical, m_btOk, m_btCancel, m_btClose;
  CToolTipCtrl m_tips[4];
  CPictureArea m_stPicture;
  CColorStatic m_stTitle;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  CString m_workingFile;
  int m_counter = 0;
  // Every message the dialog gets reaches the tooltips first.
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  toolkit::WindowNotices m_notices{*this};
};

class CMMSZoomNew : public CDialog, public CCommonManager {
 public:
  explicit CMMSZoomNew(CWnd* parent = nullptr);

  // The values of the width and height boxes.
  int m_width = 0, m_height = 0;
  CEdit m_edWidth, m_edHeight;
  CTransparentBT m_ckKeepRatio;
  CButtonST m_btOk, m_btCancel;
  CString m_skinFolder;
  CColorStatic m_stHint, m_stWidthHint, m_stHeightHint, m_stPixel, m_stPixel1, m_stWarning, m_stTitle;
  // The picture's size, set by the editor with m_width and m_height.
  int m_origWidth = 0, m_origHeight = 0;
  // The size handed back: the typed one after OK, else the starting one.
  int m_resultWidth = 0, m_resultHeight = 0;

  void OnWidthChange() { OnBoxChange(true); }
  void OnHeightChange() { OnBoxChange(false); }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnEraseBkgnd(CDC* dc);
  LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void OnBoxChange(bool widthBox);
  // Shows the warning and disables OK when the size is over `limitKB` or
  // holds a 0 (no picture has no pixels).
  void CheckLimit(int limitKB);
  // Puts a number into a box only when its text differs.
  void PutBack(CEdit& box, int value);
  bool m_writing = false;
};
