#pragma once
// CUIPbProcessDlg: the load-progress window a click on a phone-side node or
// a refresh shows while the phone's contacts are read (template 1130): the
// toolkit's CLoadProgressDlg with the main window's progress skin. The load
// finds it by its title, names the store it reads and the "(%d/%d)" count
// with WM_PROCESS_TEXT and closes it with WM_CLOSE. It has no buttons, and
// Esc does not close it while the load still writes the lists.
#include "ui/toolkit/LoadProgressDlg.h"

class CUIPbProcessDlg : public CLoadProgressDlg {
 public:
  static constexpr UINT IDD = 1130;
  static constexpr int kIdAnimation = 1131;
  static constexpr int kIdCaption = 1082;
  static constexpr int kIdCount = 1083;

  explicit CUIPbProcessDlg(CWnd* parent)
      : CLoadProgressDlg(parent, {IDD, kIdAnimation, kIdCaption, kIdCount}, LoadProgressLook::MainWindow()) {}
};
