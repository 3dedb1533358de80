#pragma once
// CMessagesPaneProcess: the small modal window the messages window shows
// while a click on a store that was never read loads the phone, the
// toolkit's CLoadProgressDlg on template 9001 with the store being read
// (9100) beside the count (9101). The load thread finds it by its title,
// sends it the store and the count with WM_PROCESS_TEXT and closes it with
// WM_CLOSE when the load has ended; Escape asks the load to stop
// (m_onCancel).
#include "ui/toolkit/LoadProgressDlg.h"

class CMessagesPaneProcess : public CLoadProgressDlg {
 public:
  explicit CMessagesPaneProcess(CWnd* parent);
};
