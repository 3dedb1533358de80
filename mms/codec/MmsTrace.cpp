/*
 * Writes the codec's trace lines to standard output; both printing functions ask MmsTraceOn first.
 */
#include "mms/codec/MmsTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// The environment is read once, at the first call, and the answer kept. Any value turns tracing
// on, even "0".
bool MmsTraceOn() {
  static const bool on = std::getenv("VELMAR_MMS_TRACE") != nullptr;
  return on;
}

void MmsTrace(const char* format, ...) {
  if (!MmsTraceOn()) return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fputc('\n', stdout);
}

void MmsTraceSmil(std::string_view text) {
  if (!MmsTraceOn()) return;
  std::printf("%s:%d SMIL BEGIN len:%d\n", __FILE__, __LINE__, static_cast<int>(text.size()));
  for (size_t at = 0; at < text.size(); at += 50) {
    // The pieces have no closing zero, so the length is passed: 120 bytes print as 50, 50 and 20.
    const std::string_view piece = text.substr(at, 50);
    std::printf("%s:%d %.*s\n", __FILE__, __LINE__, static_cast<int>(piece.size()), piece.data());
  }
  std::printf("%s:%d SMIL END\n", __FILE__, __LINE__);
}
