#pragma once
// LoadJob: the conversations' load on a thread of its own. With a load due
// it has the device layer mirror the phone and the SIM cards into the PC
// store (progress texts to the window that waits, paced, no pause per
// record) and tells the messages window that the phone is read; then it
// reads the cache (PC store, phone, SIM, second SIM). It touches no window
// of its own: at its end it closes the wait window and posts
// kMsgLoadFinished to the list window, which takes the result on its own
// thread (TakeResult) and builds the conversations there. The job owns its
// thread: Stop asks the load to end at its next record and joins it.
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "plugins/conversations/ChatMessage.h"
#include "ui/toolkit/ProgressPace.h"
#include "ui/toolkit/ResManager.h"

namespace conversations {

// The texts of the load's progress, set whenever the window applies its
// texts and read from the load thread.
struct LoadTexts {
  CString waitTitle;   // START_LOGO_WIN_STR
  CString phoneLabel;  // UI_PUBLIC_SYN_MEDATA
  CString simLabel;    // UI_PUBLIC_SYN_SIM1DATA on two-SIM phones, else UI_PUBLIC_SYN_SIMDATA
  CString sim2Label;   // UI_PUBLIC_SYN_SIM2DATA
};
LoadTexts GetLoadTexts();
void SetLoadTexts(const LoadTexts& texts);

class LoadJob {
 public:
  struct Result {
    bool phoneLoaded = false;  // the phone was mirrored (a load was due and not stopped)
    bool cancelled = false;
    std::vector<ChatMessage> cache;
  };

  LoadJob() = default;
  ~LoadJob() { Stop(); }
  LoadJob(const LoadJob&) = delete;
  LoadJob& operator=(const LoadJob&) = delete;

  // Starts a load; one started before is stopped first. `window` is posted
  // kMsgLoadFinished at the end; `loadDue`: the phone is mirrored first;
  // `waitComing`: the host's wait window is about to open, which the end
  // must close even when the load ends before it is there; `waitWindow`:
  // the window that waits, when the starter has it (else found by title).
  void Start(HWND window, bool loadDue, bool waitComing, HWND waitWindow = nullptr);
  // Asks the running load to stop at its next record.
  void Cancel() { m_cancel = true; }
  // Stops a running load and joins it; a stopped load closes no window and
  // posts nothing.
  void Stop();
  bool Running() const { return m_running.load(); }
  // Whether the last load started has ended (its result may be taken).
  bool Ended() const { return m_ended.load(); }
  // The end of the last load, once.
  std::optional<Result> TakeResult();

  // The body of the load: the phone mirrored when due, the messages window
  // told, the cache read.
  Result ReloadMessageCache(bool loadDue);
  // One record's progress, on the load thread; false stops the load.
  bool OnProgress(int location, int index, int total);

 private:
  void Run(HWND window, bool loadDue, bool waitComing, HWND waitWindow);

  CResManager m_texts;
  std::thread m_thread;
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_abandon{false};
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_ended{false};
  std::mutex m_resultLock;
  std::optional<Result> m_result;
  HWND m_waitTarget = nullptr;
  toolkit::ProgressPace m_pace;
  int m_paceLocation = -1;
};

}  // namespace conversations
