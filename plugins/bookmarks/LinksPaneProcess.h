#pragma once
// CLinksPaneProcess: the load-progress window of the bookmarks window
// (template 15007), the toolkit's CLoadProgressDlg with this window's
// numbers.
#include "plugins/bookmarks/BookmarkIds.h"
#include "ui/toolkit/LoadProgressDlg.h"

class CLinksPaneProcess : public CLoadProgressDlg {
 public:
  explicit CLinksPaneProcess(CWnd* parent)
      : CLoadProgressDlg(parent, {bookmarks::kTemplateProgress, bookmarks::kIdProgressAnimation,
                                  bookmarks::kIdProgressLabel, bookmarks::kIdProgressCount}) {}
};
