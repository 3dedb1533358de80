/*
 * Shows a command's notices, progress and busy jobs in a window's own boxes or the desktop's. The
 * Notices bodies are fallbacks that end in the virtual Notice call or in a plain wait on the job;
 * WindowNotices replaces them. Its progress calls all act on the one CCommonManager, so they
 * follow the order open, step, close, with the cancelled state read in between.
 */
#include "ui/toolkit/Notices.h"

#include <string>
#include <vector>

#include "platform/window/mfc.h"
#include "ui/toolkit/BusyDlg.h"
#include "ui/toolkit/CommonManager.h"

namespace toolkit {

// Notice box type 8 is the progress box.
constexpr int kProgressBox = 8;

int Notices::Message(const CString& text, const CString& caption, UINT type) {
  // The mask drops the icon bits, so MB_OKCANCEL combined with an icon still gives style 2; a type
  // with other buttons gives 1.
  return Notice(text, caption, (type & MB_TYPEMASK) == MB_OKCANCEL ? 2 : 1);
}

int Notices::LocalizedMessage(const CString& text, const CString& caption, UINT type, const CString&,
                              const CString&) {
  return Message(text, caption, type);
}

void Notices::RunBusy(Job& job, Job::Work work, bool) {
  if (job.Start(std::move(work))) job.Wait();
}

int WindowNotices::Notice(const CString& text, const CString& caption, int style) {
  return window_.ShowModalMessageBox(text, caption, style, 0, parent_, 1, 0);
}

void WindowNotices::OpenProgress(const CString& text, const CString& caption, int operation, int total) {
  window_.ShowModalMessageBox(text, caption, kProgressBox, operation, parent_, total, 0);
}

void WindowNotices::StepProgress(int done) { window_.UpdateWindowCaption(done); }

void WindowNotices::CloseProgress() { window_.CloseWindowCaption(); }

bool WindowNotices::ProgressCancelled() { return window_.GetDialogState() == 1; }

int WindowNotices::Message(const CString& text, const CString& caption, UINT type) {
  return ::MessageBoxW(parent_ ? parent_->GetSafeHwnd() : nullptr, text, caption, type);
}

int WindowNotices::LocalizedMessage(const CString& text, const CString& caption, UINT type, const CString& okText,
                                    const CString& cancelText) {
  std::vector<std::u16string> buttons;
  const UINT kind = type & MB_TYPEMASK;
  if (kind == MB_OK) buttons = {okText.str()};
  else if (kind == MB_OKCANCEL) buttons = {okText.str(), cancelText.str()};
  return velmar::MessageBoxWithButtonTexts(parent_ ? parent_->GetSafeHwnd() : nullptr, text, caption, type, buttons);
}

void WindowNotices::RunBusy(Job& job, Job::Work work, bool cancellable) {
  // The qualified name runs the base body, which only waits; an unqualified call would come back
  // here without end.
  if (!busy_) return Notices::RunBusy(job, std::move(work), cancellable);
  RunUnderBusyBox(parent_, *busy_, job, std::move(work), cancellable);
}

}  // namespace toolkit
