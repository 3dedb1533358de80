#pragma once
// LoadJob: a window's load on the job base (Job.h), the part every plug-in's
// load shares. The derived job reads the phone in Read (on the load's
// thread) and calls Progress once per record; the base sends the paced
// progress texts to the window that waits, closes the wait window at the
// end (waiting for the host's, when that is about to open), and the end
// reaches the window's thread through the job's one channel: the OnEnd
// delegate the window set before Start, which takes the result
// (TakeResult). Stop asks the load to end and waits for it; a stopped load
// closes nothing and delivers nothing. Cancel (the user's Escape or Cancel
// in the wait window) only asks: the load ends at its next record as a load
// that did not finish, and still closes its wait window and delivers its
// end. A load that fails says why (Fail), and the window tells the user
// (LoadFailureMessage) unless the user cancelled it. A derived job calls
// Stop in its own destructor, before its parts go.
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "ui/toolkit/Job.h"
#include "ui/toolkit/HostMessages.h"
#include "ui/toolkit/OwnWindows.h"
#include "ui/toolkit/ProgressPace.h"
#include "ui/toolkit/ResManager.h"

namespace toolkit {

// WM_PROCESS_TEXT: a progress text for the window that waits (wParam the
// label, lParam the "(%d/%d)" count).
using hostmsg::kMsgProcessText;

// The texts a load's progress shows, set whenever the window applies its
// texts and read from the load thread (one set per program or library).
struct LoadTexts {
  CString waitTitle;  // START_LOGO_WIN_STR
  CString label;      // UI_PUBLIC_SYN_MEDATA: the phone's store
  // The SIM cards' stores, for a load that reads them too.
  CString simLabel;   // UI_PUBLIC_SYN_SIM1DATA with two SIMs, else UI_PUBLIC_SYN_SIMDATA
  CString sim2Label;  // UI_PUBLIC_SYN_SIM2DATA
};
LoadTexts GetLoadTexts();
void SetLoadTexts(const LoadTexts& texts);

// The store a load reads, which its progress texts name (Other: no label).
enum class LoadStore { Phone, Sim, Sim2, Other };
// The store of a device location (MEC_LOCATION_…).
LoadStore LoadStoreOf(int location);

class LoadJob : public Job {
 public:
  LoadJob() = default;
  ~LoadJob() override;

  // Starts a load on the calling thread's behalf; one started before is
  // stopped first. Its end goes to the OnEnd delegate set before;
  // `waitComing`: the host's wait window is about to open, and the end
  // closes it even when the load ends before it is there; `waitWindow`: the
  // window that waits, when the starter has it.
  void Start(bool waitComing, HWND waitWindow);
  // Starts a load no window waits for: it sends its progress nowhere and
  // closes no window at its end (a load a window's own work waits for while
  // the user goes on working in it).
  void StartQuiet();
  // Cancel, CancelAsked, Stop and Running are the job's: a cancelled load
  // reports its end as usual, with the result false; a stopped one closes
  // no window and delivers nothing.
  // The end of the last load, once: true when the load read what it reads.
  std::optional<bool> TakeResult();
  // How the last load that did not read ended, until the next Start: the
  // user cancelled it, or the language key of why it failed (null when it
  // gave none, or read).
  bool WasCancelled() const { return m_cancelled.load(); }
  const char16_t* FailureReason() const { return m_reason.load(); }

 protected:
  // The load itself, on the load's thread: true when read.
  virtual bool Read() = 0;
  // Record `index` (from 0) of `total` read: sends the progress text when
  // it is due. False once the load is asked to stop or cancelled.
  bool Progress(int index, int total) { return Progress(LoadStore::Phone, index, total); }
  // The same for a load that reads several stores one after the other: the
  // text's label names `store`, and each store's first record is shown at
  // once.
  bool Progress(LoadStore store, int index, int total);
  // Whether the load has been asked to stop or cancelled.
  bool Stopping() const;
  // In Read: the load failed for the reason `reasonKey` (a language key
  // that says why, such as MecErrorReasonKey gives for a device result).
  void Fail(const char16_t* reasonKey) { m_reason = reasonKey; }
  // The count a progress text shows for record `index` (from 0) of `total`:
  // "(index + 1/total)"; a window that counts otherwise says so here.
  virtual CString CountText(int index, int total) const;

 private:
  void Paced(JobContext& context, const JobProgress& progress) override;
  void Begin(bool waitComing, HWND waitWindow, bool quiet);
  bool Load(JobContext& context, bool waitComing, HWND waitWindow);

  // The running load's context, on the load's thread.
  std::atomic<JobContext*> m_context{nullptr};
  std::atomic<bool> m_cancelled{false};
  std::atomic<const char16_t*> m_reason{nullptr};
  std::mutex m_resultLock;
  std::optional<bool> m_result;
  HWND m_waitTarget = nullptr;
  // Set on the window's thread before the load's thread starts.
  bool m_quiet = false;
};

// The message of a failed load: the window's text of what could not be read
// (the key `what`), then why (the key `reason`; none: "UI_LOAD_WHY_FAILED").
CString LoadFailureMessage(const CResManager& texts, const char16_t* what, const char16_t* reason);

}  // namespace toolkit
