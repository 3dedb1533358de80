#pragma once
// Notices: the notice boxes a window's commands show, one seam for every
// window: a notice or question (the skin's notice box, or the desktop's
// message box with an icon), the progress box of a command that works
// through many items on the window's thread, and the busy box over a job of
// unknown length. A window hands its commands a WindowNotices (its
// NoticeBoxes, through CCommonManager); tests hand them one that records
// and answers.
#include <optional>
#include <utility>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/toolkit/BatchRun.h"
#include "ui/toolkit/Job.h"

class CCommonManager;
class CWnd;

namespace toolkit {

// A busy box: its template and control numbers, its layout (pixels), the
// skin section that places its background ("BACKGROUND"), picture
// ("GIF_PROGRESS") and status ("STATUS"), and the status's language key.
struct BusyBoxLook {
  UINT templateId = 0;
  int picture = 0, status = 0;
  RECT window{0, 0, 330, 115};
  RECT pictureRect{141, 36, 189, 84}, statusRect{20, 90, 310, 108};
  const char16_t* section = u"";
  const char16_t* statusText = u"";
  // The title in the background's band (control `title`, skinned by TITLE
  // of `section`, text `titleText`); none while `title` is 0.
  int title = 0;
  RECT titleRect{12, 6, 318, 24};
  const char16_t* titleText = u"";
};

class Notices {
 public:
  virtual ~Notices() = default;
  // A notice box of `style` (1: OK, 2: OK and Cancel) titled `caption`; its
  // end code, 1 for OK and 2 for Cancel.
  virtual int Notice(const CString& text, const CString& caption, int style) = 0;
  // The progress box of `total` items (the notice boxes' operation
  // `operation`) showing `text`.
  virtual void OpenProgress(const CString& text, const CString& caption, int operation, int total) = 0;
  // `done` items are handled; at the total the box closes.
  virtual void StepProgress(int done) = 0;
  // Closes the box before its total.
  virtual void CloseProgress() = 0;
  // Whether the user cancelled the box.
  virtual bool ProgressCancelled() = 0;
  // The desktop's message box: `type` as MessageBoxW takes it (its buttons
  // and an MB_ICON… icon), titled `caption`; its end code (IDOK, IDCANCEL…).
  // Where the notices have no such box, the notice box with the same
  // buttons, whose end codes are IDOK and IDCANCEL too.
  virtual int Message(const CString& text, const CString& caption, UINT type);
  // The desktop's message box as Message shows it, whose OK and Cancel
  // buttons read `okText` and `cancelText`: a program's own words from its
  // language file rather than the desktop's. Where the notices have no such
  // box, Message.
  virtual int LocalizedMessage(const CString& text, const CString& caption, UINT type, const CString& okText,
                               const CString& cancelText);
  // Runs `work` on `job` under a busy box, modal on the window's thread,
  // and returns once the job has ended; `cancellable`: the box's Escape asks
  // the job to end. The job's end delegate is the box's. Where the notices
  // have no busy box, waits for the job.
  virtual void RunBusy(Job& job, Job::Work work, bool cancellable);
};

// The notice boxes of a skinned window, owned by `parent` (may be null).
class WindowNotices final : public Notices {
 public:
  explicit WindowNotices(CCommonManager& window, CWnd* parent = nullptr) : window_(window), parent_(parent) {}
  // The busy box RunBusy shows (none: RunBusy only waits).
  void SetBusyBox(const BusyBoxLook& look) { busy_ = look; }
  int Notice(const CString& text, const CString& caption, int style) override;
  void OpenProgress(const CString& text, const CString& caption, int operation, int total) override;
  void StepProgress(int done) override;
  void CloseProgress() override;
  bool ProgressCancelled() override;
  // Owned by the parent's window (none without a parent).
  int Message(const CString& text, const CString& caption, UINT type) override;
  int LocalizedMessage(const CString& text, const CString& caption, UINT type, const CString& okText,
                       const CString& cancelText) override;
  void RunBusy(Job& job, Job::Work work, bool cancellable) override;

 private:
  CCommonManager& window_;
  CWnd* parent_;
  std::optional<BusyBoxLook> busy_;
};

// A batch's progress box on a window's notices.
class NoticesBatchBox final : public IBatchBox {
 public:
  NoticesBatchBox(Notices& notices, CString text, CString caption, int operation)
      : notices_(notices), text_(std::move(text)), caption_(std::move(caption)), operation_(operation) {}
  void Open(int total) override { notices_.OpenProgress(text_, caption_, operation_, total); }
  void Step(int done) override { notices_.StepProgress(done); }
  bool Cancelled() override { return notices_.ProgressCancelled(); }
  void Close() override { notices_.CloseProgress(); }

 private:
  Notices& notices_;
  CString text_, caption_;
  int operation_;
};

}  // namespace toolkit
