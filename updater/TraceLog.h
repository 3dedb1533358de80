#pragma once
// The updater's trace file: one UTF-16 line per step into
// "<program folder>/log/TraceLog.txt" while [APP_SECTION] APP_LOG_WRITE_ON
// of App.Config.ini is 1 (read at every call). Every thread of every updater
// process writes through one named mutex; the process that makes the mutex
// first starts a new file.
//
// The message is text as it stands: a "%" in it is just a "%". A caller
// with values to put in passes a format of its own (a literal, never data)
// and the values, which go through the checked formatter.
#include <cstddef>
#include <string_view>

#include "platform/core/format.h"

namespace updater {

// Longest message written; the rest is cut.
constexpr size_t kTraceMessageMax = 1024;

void WriteTraceLog(const char* sourceFile, int line, const char* function, const char* buildDate,
                   const char* buildTime, std::u16string_view message);

template <size_t N, class... A>
  requires(sizeof...(A) > 0)
void WriteTraceLog(const char* sourceFile, int line, const char* function, const char* buildDate,
                   const char* buildTime, const char16_t (&format)[N], const A&... args) {
  WriteTraceLog(sourceFile, line, function, buildDate, buildTime,
                velmar::Format(std::u16string_view(format), args...));
}

}  // namespace updater

// The caller's file, line, function and build stamp, then the message (or a
// literal format and its values).
#define UPDATER_TRACE(...) ::updater::WriteTraceLog(__FILE__, __LINE__, __func__, __DATE__, __TIME__, __VA_ARGS__)
