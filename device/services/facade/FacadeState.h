#pragma once
// The facade's process-wide state, shared by its source files.
#include <memory>

#include "device/services/core/CBI_Base.h"
#include "platform/tracesink/TraceSink.h"

#define FACADE_LOG(level, fmt, ...)                                                                           \
  TraceSinkWriteLog((level), "[DEVICEFACADE]", "\n[Velmar][%d][%s:%d][%s]" fmt, (level), __func__, __LINE__, \
                    TraceSinkTimeText(), ##__VA_ARGS__)

namespace facade {

constexpr int kLogInfo = 0;
constexpr int kLogWarning = 3;
constexpr int kLogError = 4;

// The device object now, held by the caller for as long as it uses it;
// null when there is none.
std::shared_ptr<CBI_Base> Base();

inline bool Connected(const CBI_Base& base) { return base.GetMeState() == MEC_ME_STATE_CONNECTED; }

}  // namespace facade
