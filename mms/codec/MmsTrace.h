#pragma once
// Trace lines of the codec, for whoever debugs a message that reads wrong.
// They go to standard output, and only when the environment variable
// VELMAR_MMS_TRACE is set: a decode traces the whole SMIL text, which would
// otherwise flood the output of every program that shows a message.
#include <string_view>

bool MmsTraceOn();
void MmsTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A text in pieces of 50 bytes between "SMIL BEGIN len:%d" and "SMIL END".
void MmsTraceSmil(std::string_view text);
