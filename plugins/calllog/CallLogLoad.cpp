/*
 * Records the reason key when the mirror fails, and on a failure or a stop returns false before
 * the model is touched, so the store keeps the rows it had.
 */
#include "plugins/calllog/CallLogLoad.h"

#include "device/types/MecErrorText.h"
#include "plugins/calllog/CallLogDevice.h"
#include "plugins/calllog/CallLogIds.h"
#include "plugins/calllog/CallLogModel.h"

namespace calllog {

CallLogLoad::CallLogLoad(CallLogModel& model) : m_model(model) {}

bool CallLogLoad::Read() {
  const CallLogDevice::Progress progress = [this](int, int index, int total) { return Progress(index, total); };
  const _MEC_ERROR rc = Device().LoadCallLogs(MEC_LOCATION_PHONE, progress);
  if (rc != MEC_ERROR_SUCCESS) Fail(MecErrorReasonKey(rc));
  if (rc != MEC_ERROR_SUCCESS || Stopping()) return false;
  m_model.ReadRows(MEC_CALLLOG_ALL);
  m_model.ResolveNames();
  return true;
}

}  // namespace calllog
