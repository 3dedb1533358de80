#pragma once
// NoticeHost: the calendar's boxes as its commands and views show them, on
// the window's one notice seam (toolkit::Notices): a notice or question
// under the suite's title, and the progress box of a command that works
// through many entries. The window gives its notices (tests a recording
// one); the exchange formats and the list views ask through this.
#include <utility>

#include "platform/window/mfc.h"
#include "ui/toolkit/BatchRun.h"
#include "ui/toolkit/Notices.h"

namespace calendar {

class NoticeHost {
 public:
  virtual toolkit::Notices& Notices() = 0;
  // The caption of a titled box.
  virtual CString NoticeTitle() = 0;

  // `style` 1 OK, 2 OK and Cancel (2 back for Cancel), 8 the progress box
  // of `total` steps of the notice boxes' `operation` (returns at once, 0);
  // titled unless `titled` is false.
  int Notice(const CString& text, int style, int operation, int total, bool titled = true) {
    const CString caption = titled ? NoticeTitle() : CString();
    if (style == kProgressBox) {
      Notices().OpenProgress(text, caption, operation, total);
      return 0;
    }
    return Notices().Notice(text, caption, style);
  }
  void ProgressStep(int step) { Notices().StepProgress(step); }
  void ProgressClose() { Notices().CloseProgress(); }
  // 1 once the open progress box was cancelled.
  int ProgressCancelled() { return Notices().ProgressCancelled() ? 1 : 0; }

 protected:
  ~NoticeHost() = default;

 private:
  static constexpr int kProgressBox = 8;
};

// The progress box of a calendar batch (toolkit::BatchRun) on the host's
// boxes, untitled unless `titled`. A batch that ends before its total
// closes it; one the user cancelled finds it closed already.
class NoticeBatchBox final : public toolkit::IBatchBox {
 public:
  NoticeBatchBox(NoticeHost& host, CString text, int operation, bool titled = false)
      : host_(host), text_(std::move(text)), operation_(operation), titled_(titled) {}
  void Open(int total) override {
    total_ = total;
    host_.Notice(text_, 8, operation_, total, titled_);
  }
  void Step(int done) override { host_.ProgressStep(done_ = done); }
  bool Cancelled() override { return cancelled_ = host_.ProgressCancelled() != 0; }
  void Close() override {
    if (done_ < total_ && !cancelled_) host_.ProgressClose();
  }

 private:
  NoticeHost& host_;
  CString text_;
  int operation_;
  bool titled_;
  int total_ = 0, done_ = 0;
  bool cancelled_ = false;
};

}  // namespace calendar
