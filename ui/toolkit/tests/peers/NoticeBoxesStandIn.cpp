// A stand-in for the notice boxes, for the toolkit's tests: it exports the
// four calls the toolkit makes and records each one. A message box is the
// window layer's message box (tests answer it); a progress box (type 8) is a
// thread of this library that runs until it is closed, counting its turns,
// so a test sees whether the library's code still runs.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/core/module.h"
#include "platform/window/mfc.h"
#include "ui/toolkit/SkinLibraries.h"
#include "ui/toolkit/tests/peers/StandInJournal.h"

namespace {

velmar::test::StandInJournal g_journal;

class ProgressBox {
 public:
  ~ProgressBox() { Close(); }
  void Open(int total) {
    Close();
    std::lock_guard lock(m_);
    total_ = total;
    open_ = true;
    cancelled_ = false;
    thread_ = std::thread([this] { Run(); });
  }
  void Close() {
    std::thread done;
    {
      std::lock_guard lock(m_);
      if (!open_) return;
      open_ = false;
      done = std::move(thread_);
    }
    wake_.notify_all();
    done.join();
  }
  bool IsOpen() {
    std::lock_guard lock(m_);
    return open_;
  }
  int Total() {
    std::lock_guard lock(m_);
    return total_;
  }
  void PressCancel() {
    std::lock_guard lock(m_);
    if (open_) cancelled_ = true;
  }
  bool Cancelled() {
    std::lock_guard lock(m_);
    return open_ && cancelled_;
  }
  long Turns() const { return turns_; }

 private:
  void Run() {
    std::unique_lock lock(m_);
    while (open_) {
      ++turns_;
      wake_.wait_for(lock, std::chrono::milliseconds(2));
    }
  }
  std::mutex m_;
  std::condition_variable wake_;
  std::thread thread_;
  bool open_ = false;
  bool cancelled_ = false;
  int total_ = 0;
  std::atomic<long> turns_{0};
};

ProgressBox g_progress;

}  // namespace

__attribute__((visibility("default"))) int ShowModalMessageBox(CString text, CString caption, int type,
                                                               int operation, CWnd* parent, int total, int reserved)
    __asm__("ShowModalMessageBox");
int ShowModalMessageBox(CString text, CString caption, int type, int operation, CWnd* parent, int total,
                        int reserved) {
  g_journal.Add("ShowModalMessageBox",
                {velmar::test::Text(text), velmar::test::Text(caption), std::to_string(type),
                 std::to_string(operation), velmar::test::HwndText(parent), std::to_string(total),
                 std::to_string(reserved)});
  if (type == 8) {
    g_progress.Open(total);
    return 0;
  }
  UINT buttons = (type == 1 || type == 6) ? MB_OK : MB_OKCANCEL;
  return MessageBoxW(parent ? parent->GetSafeHwnd() : nullptr, text, caption, buttons);
}

VELMAR_EXPORT void UpdateWindowCaption(int done) {
  g_journal.Add("UpdateWindowCaption", {std::to_string(done)});
  if (!g_progress.IsOpen()) return;
  int total = g_progress.Total();
  if (total != -1 && done >= total) g_progress.Close();
}

VELMAR_EXPORT int GetDialogState() {
  g_journal.Add("GetDialogState", {});
  if (!g_progress.Cancelled()) return 0;
  g_progress.Close();
  return 1;
}

VELMAR_EXPORT void CloseWindowCaption() {
  g_journal.Add("CloseWindowCaption", {});
  g_progress.Close();
}

static_assert(std::is_same_v<decltype(&ShowModalMessageBox), PFN_ShowModalMessageBox>);
static_assert(std::is_same_v<decltype(&UpdateWindowCaption), PFN_UpdateWindowCaption>);
static_assert(std::is_same_v<decltype(&GetDialogState), PFN_GetDialogState>);
static_assert(std::is_same_v<decltype(&CloseWindowCaption), PFN_CloseWindowCaption>);

// The test's side of the progress box: the user's Cancel, and whether it is
// open and how often its thread has run.
VELMAR_EXPORT void StandInPressCancel() { g_progress.PressCancel(); }
VELMAR_EXPORT int StandInProgressOpen() { return g_progress.IsOpen() ? 1 : 0; }
VELMAR_EXPORT long StandInProgressTurns() { return g_progress.Turns(); }

VELMAR_STAND_IN_JOURNAL_EXPORTS(g_journal)
