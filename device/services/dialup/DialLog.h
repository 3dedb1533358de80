#pragma once
// Log lines of DialService: module tag "network", then level, function,
// source line and time, then the message. Profile passwords never go here.
#include "platform/tracesink/TraceSink.h"

#define DIAL_LOG(level, fmt, ...)                                                                              \
  TraceSinkWriteLog((level), "network", "\n[Velmar][%d][%s:%d][%s]" fmt, (level), __func__, __LINE__, \
                    TraceSinkTimeText(), ##__VA_ARGS__)

constexpr int DIAL_LOG_INFO = 0;
constexpr int DIAL_LOG_WARNING = 3;
constexpr int DIAL_LOG_ERROR = 4;
