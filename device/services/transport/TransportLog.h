#pragma once
// Log lines of PhoneTransport: module tag "[PhoneTransport]", then level,
// function, source line and time, then the message.
#include "platform/tracesink/TraceSink.h"

#define PT_LOG(level, fmt, ...)                                                                          \
  TraceSinkWriteLog((level), "[PhoneTransport]", "\n[Velmar][%d][%s:%d][%s]" fmt, (level), __func__, __LINE__, \
                    TraceSinkTimeText(), ##__VA_ARGS__)

constexpr int PT_LOG_INFO = 0;
constexpr int PT_LOG_WARNING = 3;
constexpr int PT_LOG_ERROR = 4;
