#pragma once
// AgendaPaneProcessDlg: the small modal window the calendar window shows
// while a phone load the user asked for runs (template 10011): the toolkit's
// CLoadProgressDlg with the main window's progress look. The load finds it
// by its title, sends it progress texts with WM_PROCESS_TEXT and closes it
// with WM_CLOSE; a window that opens when the load is already over closes
// itself (m_loadOver), and Escape asks the load to end (CancelsJob).
#include "plugins/calendar/CalendarIds.h"
#include "ui/toolkit/LoadProgressDlg.h"

class AgendaPaneProcessDlg : public CLoadProgressDlg {
 public:
  explicit AgendaPaneProcessDlg(CWnd* parent)
      : CLoadProgressDlg(parent,
                         {calendar::kTemplateProgress, calendar::kIdProgressAnimation, calendar::kIdProgressCaption,
                          calendar::kIdProgressCount},
                         LoadProgressLook::MainWindow()) {}
};
