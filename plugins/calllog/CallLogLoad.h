#pragma once
// CallLogLoad: the load of the phone's call log on a thread of its own. It
// mirrors the call log through the device adapter, reads every entry into
// the model's row store and looks up the names, sends the progress to the
// window that waits, and reports its end to the window's thread: it closes
// the wait window and posts kMsgLoadFinished, whose handler takes the result
// (TakeResult) and fills the tree and the list. The job owns its thread:
// Stop asks the load to end at its next record and joins it, and so does
// the job's end.
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/toolkit/ProgressPace.h"

namespace calllog {

class CallLogModel;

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

class CallLogLoad {
 public:
  explicit CallLogLoad(CallLogModel& model) : m_model(model) {}
  ~CallLogLoad() { Stop(); }
  CallLogLoad(const CallLogLoad&) = delete;
  CallLogLoad& operator=(const CallLogLoad&) = delete;

  // Starts a load; one started before is stopped first. `window` is posted
  // kMsgLoadFinished at the end; `waitComing`: the host's wait window is
  // about to open, and the end closes it even when the load ends before it
  // is there; `waitWindow`: the window that waits, when the starter has it.
  void Start(HWND window, bool waitComing, HWND waitWindow);
  // Stops a running load and waits for its thread; the stopped load closes
  // no window and posts nothing.
  void Stop();
  bool Running() const { return m_running.load(); }
  // The end of the last load, once: true when the call log was read.
  std::optional<bool> TakeResult();

 private:
  void Run(HWND window, bool waitComing, HWND waitWindow);
  bool OnProgress(int index, int total);

  CallLogModel& m_model;
  std::thread m_thread;
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_running{false};
  std::mutex m_resultLock;
  std::optional<bool> m_result;
  HWND m_waitTarget = nullptr;
  toolkit::ProgressPace m_pace;
};

}  // namespace calllog
