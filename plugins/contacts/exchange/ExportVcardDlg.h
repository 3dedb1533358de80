#pragma once
// CUIExportVcardDlg: the folder choice of the vCard backup and restore (the
// toolkit's folder choice). The box takes no typing; OK without a folder
// says to choose one with Browse and keeps the dialog open.
#include "ui/toolkit/FolderChoiceDlg.h"

class CUIExportVcardDlg : public toolkit::CFolderChoiceDlg {
 public:
  static constexpr UINT IDD = 1003;
  explicit CUIExportVcardDlg(CWnd* parent);
};
