#include "plugins/files/FilesLoad.h"

#include "platform/window/window.h"
#include "plugins/files/FilesDevice.h"
#include "plugins/files/FilesIds.h"
#include "plugins/files/FilesModel.h"

namespace files {

bool PhoneLoad::Start(HWND window) {
  if (Running()) return false;
  Reap();
  if (m_current) {
    // A load that ended is joined before the next one starts.
    m_current->thread.join();
    m_current.reset();
  }
  auto load = std::make_unique<Load>();
  Load* self = load.get();
  const unsigned number = ++m_number;
  load->thread = std::thread([this, self, window, number] {
    // What the load could not read stays out of the tree: an empty tree
    // follows from a failed load, as from an empty phone.
    Device().LoadDirTree();
    std::vector<PhoneDir> dirs = Device().ReadDirs([self] { return self->cancel.load(); });
    bool handed = false;
    {
      std::lock_guard lock(m_handover);
      if (!self->cancel) {
        m_model.SetDirs(std::move(dirs));
        handed = true;
      }
    }
    self->ended = true;
    if (handed) ::PostMessageW(window, kMsgTreeLoaded, number, 0);
  });
  m_current = std::move(load);
  return true;
}

void PhoneLoad::Cancel() {
  if (!m_current) return;
  {
    std::lock_guard lock(m_handover);
    m_current->cancel = true;
  }
  ++m_number;
  m_cancelled.push_back(std::move(m_current));
  Reap();
}

void PhoneLoad::Reap() {
  for (auto it = m_cancelled.begin(); it != m_cancelled.end();) {
    if ((*it)->ended) {
      (*it)->thread.join();
      it = m_cancelled.erase(it);
    } else {
      ++it;
    }
  }
}

void PhoneLoad::Stop() {
  Cancel();
  for (auto& load : m_cancelled) load->thread.join();
  m_cancelled.clear();
}

}  // namespace files
