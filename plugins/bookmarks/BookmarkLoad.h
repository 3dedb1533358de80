#pragma once
// BookmarkLoad: the load of the phone's bookmarks on a thread of its own.
// It mirrors them through the device adapter, reads them into the model,
// sends the progress to the window that waits, and reports its end to the
// window's thread: it closes the wait window and posts kMsgLoadFinished,
// whose handler takes the result (TakeResult) and fills the tree. The job
// owns its thread: Stop waits for it, and so does the job's end; a stopped
// load closes nothing and posts nothing.
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/toolkit/ProgressPace.h"

namespace bookmarks {

class BookmarkModel;

// The texts the load's progress shows, set whenever the window applies its
// texts and read from the load thread.
struct LoadTexts {
  CString waitTitle;  // START_LOGO_WIN_STR
  CString label;      // UI_PUBLIC_SYN_MEDATA
};
LoadTexts GetLoadTexts();
void SetLoadTexts(const LoadTexts& texts);

// A window of this process by its title.
HWND FindOwnWindow(const CString& title);

class BookmarkLoad {
 public:
  explicit BookmarkLoad(BookmarkModel& model) : m_model(model) {}
  ~BookmarkLoad() { Stop(); }
  BookmarkLoad(const BookmarkLoad&) = delete;
  BookmarkLoad& operator=(const BookmarkLoad&) = delete;

  // Starts a load; one started before is stopped first. `window` is posted
  // kMsgLoadFinished at the end; `waitComing`: the host's wait window is
  // about to open, and the end closes it even when the load ends before it
  // is there; `waitWindow`: the window that waits, when the starter has it.
  void Start(HWND window, bool waitComing, HWND waitWindow);
  void Stop();
  bool Running() const { return m_running.load(); }
  // The end of the last load, once: true when the bookmarks were read.
  std::optional<bool> TakeResult();

 private:
  void Run(HWND window, bool waitComing, HWND waitWindow);
  void OnProgress(int index, int total);

  BookmarkModel& m_model;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_running{false};
  std::mutex m_resultLock;
  std::optional<bool> m_result;
  HWND m_waitTarget = nullptr;
  toolkit::ProgressPace m_pace;
};

}  // namespace bookmarks
