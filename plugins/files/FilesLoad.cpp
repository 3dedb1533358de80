#include "plugins/files/FilesLoad.h"

#include "platform/window/window.h"
#include "plugins/files/FilesDevice.h"
#include "plugins/files/FilesIds.h"
#include "plugins/files/FilesModel.h"

namespace files {

bool PhoneLoad::Start(HWND window) {
  if (m_running) return false;
  // A load that ended is joined before the next one starts.
  if (m_thread.joinable()) m_thread.join();
  m_cancel = false;
  m_running = true;
  const unsigned number = ++m_number;
  m_thread = std::thread([this, window, number] {
    // A failed load leaves the model as it was and posts its result, so
    // the window keeps its tree and says why it is not new.
    const _MEC_ERROR loaded = Device().LoadDirTree();
    if (loaded == MEC_ERROR_SUCCESS) {
      std::vector<PhoneDir> dirs = Device().ReadDirs([this] { return m_cancel.load(); });
      if (!m_cancel) m_model.SetDirs(std::move(dirs));
    }
    m_running = false;
    if (!m_cancel) ::PostMessageW(window, kMsgTreeLoaded, number, static_cast<LPARAM>(loaded));
  });
  return true;
}

void PhoneLoad::Stop() {
  if (!m_thread.joinable()) return;
  m_cancel = true;
  ++m_number;
  m_thread.join();
  m_running = false;
  m_cancel = false;
}

}  // namespace files
