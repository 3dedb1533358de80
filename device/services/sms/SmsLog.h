#pragma once
// Log lines of MessageService: module tag "[MESSAGESERVICE]", then level,
// function, source line and time, then the message.
#include "platform/tracesink/TraceSink.h"

#define SMS_LOG(level, fmt, ...)                                                                           \
  TraceSinkWriteLog((level), "[MESSAGESERVICE]", "\n[Velmar][%d][%s:%d][%s]" fmt, (level), __func__, __LINE__, \
                    TraceSinkTimeText(), ##__VA_ARGS__)

constexpr int SMS_LOG_INFO = 0;
constexpr int SMS_LOG_WARNING = 3;
constexpr int SMS_LOG_ERROR = 4;
