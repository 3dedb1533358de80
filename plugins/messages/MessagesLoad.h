#pragma once
// LoadJob: the load of the phone, SIM and second-SIM stores on a thread of
// its own. It mirrors each store through the device adapter, reads it into
// the model's store list, sends the load's progress to the window that waits
// for it, and reports its end to the window's thread: it closes the wait
// window and posts kMsgLoadFinished to the messages window, which takes the
// result (TakeResult) and updates its tree there. The job owns its thread:
// Stop asks the load to end at its next record and joins it, and so does the
// job's end.
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/toolkit/ProgressPace.h"
#include "ui/toolkit/ResManager.h"

namespace messages {

class MessagesModel;

// The texts the load-progress callback shows, set whenever the window applies
// its texts and read from the load thread.
struct LoadTexts {
  CString waitTitle;   // the wait window's title (START_LOGO_WIN_STR)
  CString phoneLabel;  // UI_PUBLIC_SYN_MEDATA
  CString sim1Label;   // UI_PUBLIC_SYN_SIM1DATA on two-SIM phones, else UI_PUBLIC_SYN_SIMDATA
  CString sim2Label;   // UI_PUBLIC_SYN_SIM2DATA
};
LoadTexts GetLoadTexts();
void SetLoadTexts(const LoadTexts& texts);

class LoadJob {
 public:
  explicit LoadJob(MessagesModel& model) : m_model(model) {}
  ~LoadJob() { Stop(); }
  LoadJob(const LoadJob&) = delete;
  LoadJob& operator=(const LoadJob&) = delete;

  // Starts a load; one started before is stopped first. `window`: the
  // messages window, posted kMsgLoadFinished at the end; `needsLoad`: the
  // stores are mirrored and read (else the load only reports its end);
  // `waitComing`: the host's wait window is about to open, which the load's
  // end must close even when the load ends before it is there; `waitWindow`:
  // the window that waits for this load, when the starter has it (else the
  // load finds the host's by its title).
  void Start(HWND window, bool needsLoad, bool waitComing, HWND waitWindow);
  // Asks the running load to stop at its next record; it then ends as a
  // load that did not finish, and closes its wait window.
  void Cancel() { m_cancel = true; }
  // Stops a running load and waits for its thread; the stopped load closes
  // no window and posts nothing.
  void Stop();
  // Whether a load reads the phone now.
  bool Running() const { return m_running.load(); }
  // The end of the last load, once: true when every store was mirrored.
  std::optional<bool> TakeResult();
  // On a load's thread: whether that load has been asked to stop.
  static bool CancelAsked();

  // The body of the load thread: true when every store was mirrored.
  bool LoadPhoneStores(bool needsLoad);
  // The device layer's progress of one record, on the load thread; false
  // stops the load.
  bool OnDownloadProgress(int location, int index, int total);

 private:
  void Run(HWND window, bool needsLoad, bool waitComing, HWND waitWindow);

  MessagesModel& m_model;
  CResManager m_texts;
  std::thread m_thread;
  std::atomic<bool> m_cancel{false};
  // Set by Stop: nobody waits for this load any more.
  std::atomic<bool> m_abandon{false};
  std::atomic<bool> m_running{false};
  std::mutex m_resultLock;
  std::optional<bool> m_result;
  // The wait window of the running load when its starter knows it; the last
  // wait window found.
  HWND m_waitTarget = nullptr;
  std::atomic<HWND> m_waitWindow{nullptr};
  // When the next progress text is due, and for which store; the load
  // thread's alone.
  toolkit::ProgressPace m_pace;
  int m_paceLocation = -1;
};

}  // namespace messages
