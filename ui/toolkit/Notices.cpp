#include "ui/toolkit/Notices.h"

#include "ui/toolkit/CommonManager.h"

namespace toolkit {

// Notice box type 8 is the progress box.
constexpr int kProgressBox = 8;

int WindowNotices::Notice(const CString& text, const CString& caption, int style) {
  return window_.ShowModalMessageBox(text, caption, style, 0, parent_, 1, 0);
}

void WindowNotices::OpenProgress(const CString& text, const CString& caption, int operation, int total) {
  window_.ShowModalMessageBox(text, caption, kProgressBox, operation, parent_, total, 0);
}

void WindowNotices::StepProgress(int done) { window_.UpdateWindowCaption(done); }

void WindowNotices::CloseProgress() { window_.CloseWindowCaption(); }

bool WindowNotices::ProgressCancelled() { return window_.GetDialogState() == 1; }

}  // namespace toolkit
