#pragma once
// CDialoguePaneProcess: the load-progress window a refresh of the
// conversations shows (template 22004), the toolkit's CLoadProgressDlg with
// this window's numbers and the main window's progress skin. Its store label
// and count stay empty until the load's first progress text, which sets both.
#include "plugins/conversations/ConversationsIds.h"
#include "ui/toolkit/LoadProgressDlg.h"

class CDialoguePaneProcess : public CLoadProgressDlg {
 public:
  explicit CDialoguePaneProcess(CWnd* parent)
      : CLoadProgressDlg(parent,
                         {conversations::kTemplateProgress, conversations::kIdProgressAnimation,
                          conversations::kIdProgressCaption, conversations::kIdProgressCount},
                         LoadProgressLook::MainWindow()) {}
};
