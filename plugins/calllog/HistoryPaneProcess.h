#pragma once
// CHistoryPaneProcess: the load-progress window of the call-log window
// (template 14003), the toolkit's CLoadProgressDlg with this window's
// numbers.
#include "plugins/calllog/CallLogIds.h"
#include "ui/toolkit/LoadProgressDlg.h"

class CHistoryPaneProcess : public CLoadProgressDlg {
 public:
  explicit CHistoryPaneProcess(CWnd* parent)
      : CLoadProgressDlg(parent, {calllog::kTemplateProgress, calllog::kIdProgressAnimation,
                                  calllog::kIdProgressLabel, calllog::kIdProgressCount}) {}
};
