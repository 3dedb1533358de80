#include "plugins/files/FilesLoad.h"

#include <memory>
#include <vector>

#include "plugins/files/FilesDevice.h"
#include "plugins/files/FilesModel.h"

namespace files {

bool PhoneLoad::Start(Loaded loaded) {
  if (Running()) return false;
  const unsigned number = m_number + 1;
  // The tree the load reads, the model's only once the load has ended.
  auto dirs = std::make_shared<std::vector<PhoneDir>>();
  m_job.OnEnd([this, loaded = std::move(loaded), number, dirs](const toolkit::JobResult& end) {
    // A failed load leaves the model as it was and reports its result, so
    // the window keeps its tree and says why it is not new.
    if (end.code == MEC_ERROR_SUCCESS) m_model.SetDirs(std::move(*dirs));
    if (loaded) loaded(number, end.code);
  });
  const bool started = m_job.Start([dirs](toolkit::JobContext& job) {
    const _MEC_ERROR loaded = Device().LoadDirTree();
    if (loaded != MEC_ERROR_SUCCESS) return loaded;
    *dirs = Device().ReadDirs([&job] { return job.Stopping(); });
    return MEC_ERROR_SUCCESS;
  });
  if (started) m_number = number;
  return started;
}

void PhoneLoad::Cancel() {
  // A load that has ended but whose end has not reached the window yet is
  // let go as well.
  if (!m_job.Running() && !m_job.Ended()) return;
  m_job.Abandon();
  ++m_number;
}

}  // namespace files
