#pragma once
// Notices: the notice boxes a window's commands show, one seam for every
// window: a notice or question, and the progress box of a command that
// works through many items on the window's thread. A window hands its
// commands a WindowNotices (its NoticeBoxes, through CCommonManager); tests
// hand them one that records and answers.
#include <utility>

#include "platform/core/cstring.h"
#include "ui/toolkit/BatchRun.h"

class CCommonManager;
class CWnd;

namespace toolkit {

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
};

// The notice boxes of a skinned window, owned by `parent` (may be null).
class WindowNotices final : public Notices {
 public:
  explicit WindowNotices(CCommonManager& window, CWnd* parent = nullptr) : window_(window), parent_(parent) {}
  int Notice(const CString& text, const CString& caption, int style) override;
  void OpenProgress(const CString& text, const CString& caption, int operation, int total) override;
  void StepProgress(int done) override;
  void CloseProgress() override;
  bool ProgressCancelled() override;

 private:
  CCommonManager& window_;
  CWnd* parent_;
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
