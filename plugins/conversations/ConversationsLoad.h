#pragma once
// ConversationsLoad: the conversations' load on a thread of its own
// (toolkit::LoadJob). With a load due it has the device layer mirror the
// phone and the SIM cards into the PC store (paced progress texts naming the
// store) and tells the messages window that the phone is read; then it reads
// the cache (PC store, phone, SIM, second SIM). It touches no window of its
// own: at its end the list window takes the cache on its own thread
// (the job's end delegate, TakeResult) and builds the conversations there. A stop
// ends the load at its next record; what was read by then is still taken.
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "plugins/conversations/ChatMessage.h"
#include "ui/toolkit/LoadJob.h"
#include "ui/toolkit/ResManager.h"

namespace conversations {

using toolkit::GetLoadTexts;
using toolkit::LoadTexts;
using toolkit::SetLoadTexts;

class ConversationsLoad final : public toolkit::LoadJob {
 public:
  struct Result {
    bool phoneLoaded = false;  // the phone was mirrored (a load was due and not stopped)
    bool cancelled = false;    // stopped while the phone was mirrored: it stays due
    std::vector<ChatMessage> cache;
    // How far the phone's clock stands ahead of the PC's (ConversationsModel::Build).
    std::optional<int64_t> phoneClockAhead;
    // The link still asked the phone its clock as the cache was read: the
    // distance may come after (ConversationsModel::Regroup).
    bool clockAsking = false;
  };

  ConversationsLoad();
  ~ConversationsLoad() override { Stop(); }

  // Starts a load as toolkit::LoadJob::Start does; `loadDue`: the phone is
  // mirrored first.
  void Start(bool loadDue, bool waitComing, HWND waitWindow = nullptr);
  // What the last load read, once it has ended (or was stopped), once.
  std::optional<Result> TakeResult();

  // The body of the load: the phone mirrored when due, the messages window
  // told, the cache read.
  Result ReloadMessageCache(bool loadDue);

 private:
  bool Read() override;

  bool m_loadDue = false;
  CResManager m_texts;
  std::mutex m_readLock;
  std::optional<Result> m_read;
};

}  // namespace conversations
