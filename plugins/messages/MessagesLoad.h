#pragma once
// LoadJob: the load of the phone, SIM and second-SIM stores on a thread of
// its own (toolkit::LoadJob). It mirrors each store through the device
// adapter, reads each store's list and sends the load's progress, naming the
// store it reads, to the window that waits for it; the end closes the wait
// window and reaches the messages window through the job's end delegate on
// its thread, which takes the result (TakeResult) and the lists read
// (TakeStores) as its store lists, so it reads none of them again, and
// updates its tree there. A store the device layer could not load (a list
// that does not end, a refusal) is not read: the load hands over its mark
// instead of a list, fails with the reason (FailureReason) and stays due.
// Cancel (Escape in the progress window) ends the
// load at its next record, or while the phone still lists, and it still
// reports its end; Stop also joins it, and the stopped load closes no window
// and delivers nothing.
#include <mutex>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/types.h"
#include "plugins/messages/MessagesModel.h"
#include "ui/toolkit/LoadJob.h"
#include "ui/toolkit/ResManager.h"

namespace messages {

// The load's texts (wait window title, store labels) are the toolkit's.
using toolkit::GetLoadTexts;
using toolkit::LoadTexts;
using toolkit::SetLoadTexts;

class LoadJob final : public toolkit::LoadJob {
 public:
  LoadJob();
  ~LoadJob() override { Stop(); }

  // Starts a load; one started before is stopped first; its end goes to the
  // end delegate set before. `needsLoad`: the
  // stores are mirrored and read (else the load only reports its end);
  // `waitComing`: the host's wait window is about to open, which the load's
  // end must close even when the load ends before it is there; `waitWindow`:
  // the window that waits for this load, when the starter has it (else the
  // load finds the host's by its title).
  void Start(bool needsLoad, bool waitComing, HWND waitWindow = nullptr);
  // The same load with no window that waits for it (the window's own work
  // waits: a hand-over that needs the phone's list); its progress goes
  // nowhere and it closes no window.
  void StartQuiet();
  // On a load's thread: whether that load has been asked to stop.
  static bool CancelAsked();
  // The lists the last load read, once (also those of a load that was
  // cancelled or stopped: what it read stands).
  std::vector<MessagesModel::ReadList> TakeStores();

  // The device layer's progress of one record, on the load thread; false
  // stops the load.
  bool OnDownloadProgress(int location, int index, int total);

 private:
  bool Read() override;

  CResManager m_texts;
  std::mutex m_readLock;
  std::vector<MessagesModel::ReadList> m_read;
  bool m_needsLoad = false;
};

}  // namespace messages
