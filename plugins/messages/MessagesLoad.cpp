#include "plugins/messages/MessagesLoad.h"

#include <vector>

#include "device/types/MecErrorText.h"
#include "platform/window/window.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesModel.h"

namespace messages {

namespace {

// The job whose load runs on this thread.
thread_local LoadJob* t_job = nullptr;

}  // namespace

LoadJob::LoadJob() = default;

bool LoadJob::CancelAsked() { return t_job && t_job->Stopping(); }

void LoadJob::Start(bool needsLoad, bool waitComing, HWND waitWindow) {
  // A load started before is stopped first, before its settings change.
  Stop();
  m_needsLoad = needsLoad;
  {
    std::lock_guard lock(m_readLock);
    m_read.clear();
  }
  toolkit::LoadJob::Start(waitComing, waitWindow);
}

void LoadJob::StartQuiet() {
  Stop();
  m_needsLoad = true;
  {
    std::lock_guard lock(m_readLock);
    m_read.clear();
  }
  toolkit::LoadJob::StartQuiet();
}

bool LoadJob::Read() {
  t_job = this;
  bool complete = true;
  if (m_needsLoad) {
    std::vector<int> locations = {MEC_LOCATION_PHONE, MEC_LOCATION_SIM};
    if (SecondSimCard()) locations.push_back(MEC_LOCATION_SIM2);
    const MessagesDevice::Progress progress = [this](int location, int index, int total) {
      return OnDownloadProgress(location, index, total);
    };
    for (int location : locations) {
      if (Stopping()) break;
      const _MEC_ERROR loaded = Device().LoadMessages(static_cast<_MEC_LOCATION>(location), progress);
      MessagesModel::ReadList list;
      if (Stopping()) {
        // A stopped load leaves the device layer's copy as it was: the store
        // list takes the same, so list and counts agree, and the load stays
        // due.
        complete = false;
        list = MessagesModel::Read(location);
      } else if (loaded != MEC_ERROR_SUCCESS) {
        // A store the phone could not list, or the device layer refused, was
        // not read: the device layer keeps its copy of an earlier load (the
        // next start shows it), which is no list of the phone as it is now;
        // the window keeps what it had read, the store is marked, the load
        // stays due and the window says why.
        complete = false;
        if (!FailureReason()) Fail(MecErrorReasonKey(loaded));
        list.location = location;
        list.notRead = true;
      } else {
        list = MessagesModel::Read(location);
      }
      std::lock_guard lock(m_readLock);
      m_read.push_back(std::move(list));
    }
  }
  t_job = nullptr;
  if (Stopping()) return false;
  if (HWND chat = ::FindWindowW(nullptr, m_texts.GetString(u"SMS_CHAT_TITLE_STR"))) {
    ::PostMessageW(chat, kMsgSmsLoaded, 0, 0);
  }
  return complete;
}

std::vector<MessagesModel::ReadList> LoadJob::TakeStores() {
  std::lock_guard lock(m_readLock);
  std::vector<MessagesModel::ReadList> read;
  read.swap(m_read);
  return read;
}

bool LoadJob::OnDownloadProgress(int location, int index, int total) {
  return Progress(toolkit::LoadStoreOf(location), index, total);
}

}  // namespace messages
