#pragma once
// Log lines of the start-up object: module tag "[STARTUPSERVICE]".
#include "platform/tracesink/TraceSink.h"

#define INIT_LOG(level, fmt, ...)                                                                              \
  TraceSinkWriteLog((level), "[STARTUPSERVICE]", "\n[Velmar][%d][%s:%d][%s]" fmt, (level), __func__, __LINE__, \
                    TraceSinkTimeText(), ##__VA_ARGS__)

constexpr int INIT_LOG_INFO = 0;
constexpr int INIT_LOG_ERROR = 4;
