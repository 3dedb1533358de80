#pragma once
// UIVcalendarDlg: the folder choice of the calendar's vCalendar backup and
// restore (the toolkit's folder choice). OK without a folder says so and
// stays open; the close button is Cancel.
#include "ui/toolkit/FolderChoiceDlg.h"

class UIVcalendarDlg : public toolkit::CFolderChoiceDlg {
 public:
  // The calendar's own template range (see CalendarIds.h).
  static constexpr UINT IDD = 10008;
  static constexpr int kIdClose = 1016;
  static constexpr int kIdBrowse = 1109;
  static constexpr int kIdTip = 1113;
  static constexpr int kIdFolder = 1114;

  explicit UIVcalendarDlg(CWnd* parent);
};
