#include "plugins/contacts/ContactsLoad.h"

#include "plugins/contacts/ContactsDevice.h"

namespace contacts {

void ContactsLoad::Start(bool twoSims, bool waitComing, HWND waitWindow) {
  // The running load reads m_twoSims: it ends before the next one is set up.
  Stop();
  m_twoSims = twoSims;
  LoadJob::Start(waitComing, waitWindow);
}

std::optional<LoadResult> ContactsLoad::TakeLoad() {
  const std::optional<bool> finished = TakeResult();
  if (!finished) return std::nullopt;
  std::lock_guard lock(m_detailLock);
  LoadResult result = m_detail;
  result.complete = *finished;
  return result;
}

bool ContactsLoad::Read() {
  ContactsDevice& device = Device();
  const ContactsDevice::Progress progress = [this](int location, int index, int total) {
    return Progress(toolkit::LoadStoreOf(location), index, total);
  };
  LoadResult result;
  result.complete = device.LoadGroup(MEC_LOCATION_PHONE) == MEC_ERROR_SUCCESS &&
                    device.LoadContacts(MEC_LOCATION_PHONE, result.sim, progress) == MEC_ERROR_SUCCESS && !Stopping();
  if (result.complete) {
    // The SIM cards add to what was read; one that cannot be read fails
    // nothing.
    result.sim = _MEC_SIM_TYPE{};
    device.LoadContacts(MEC_LOCATION_SIM, result.sim, progress);
    if (m_twoSims && !Stopping()) device.LoadContacts(MEC_LOCATION_SIM2, result.sim2, progress);
  }
  {
    std::lock_guard lock(m_detailLock);
    m_detail = result;
  }
  m_idle = 1;
  return result.complete;
}

}  // namespace contacts
