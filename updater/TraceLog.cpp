#include "updater/TraceLog.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/textfile.h"
#include "platform/core/utf.h"
#include "updater/UpdaterConfig.h"

namespace updater {

namespace {

constexpr char16_t kTraceMutexName[] = u"Global\\QEVT47S,{84A632D5-71DA-42d3-9FB2-85DDAE482C20}";

std::string LogFolder() { return velmar::ProgramFolder() + "/log"; }
std::string TraceFile() { return LogFolder() + "/TraceLog.txt"; }

bool TracingOn() { return ReadUpdaterAppConfig(AppConfigPath()).logWriteOn == 1; }

// Takes the trace mutex, making it on the process's first call. The call
// that makes it where no other process holds it starts a new file: it owns
// the mutex before any other thread of the process may wait for it, so the
// new file's first line is its own and carries the byte-order mark.
// Null when the mutex cannot be made (the next call tries again).
HANDLE EnterTrace(bool& markDue) {
  static std::mutex guard;
  static HANDLE handle = nullptr;
  markDue = false;
  HANDLE mutex = nullptr;
  {
    std::lock_guard<std::mutex> lock(guard);
    if (!handle) {
      HANDLE made = CreateMutexW(nullptr, FALSE, kTraceMutexName);
      if (!made) return nullptr;
      const bool first = GetLastError() != ERROR_ALREADY_EXISTS;
      handle = made;
      if (first) {
        WaitForSingleObject(handle, INFINITE);
        std::remove(TraceFile().c_str());
        markDue = true;
        return handle;
      }
    }
    mutex = handle;
  }
  // Without a time-out: a holder that dies releases the mutex.
  WaitForSingleObject(mutex, INFINITE);
  return mutex;
}

std::string FileName(const char* path) {
  std::string_view p = path ? path : "";
  const size_t slash = p.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

}  // namespace

void WriteTraceLog(const char* sourceFile, int line, const char* function, const char* buildDate,
                   const char* buildTime, std::u16string_view message) {
  bool markDue = false;
  HANDLE mutex = EnterTrace(markDue);
  if (!mutex) return;
  if (TracingOn() && velmar::MakeDirs(LogFolder())) {
    if (std::FILE* file = std::fopen(TraceFile().c_str(), "abe")) {
      SYSTEMTIME now{};
      GetLocalTime(&now);
      char header[1024];
      std::snprintf(header, sizeof header,
                    "%04d-%02d-%02d %02d:%02d:%02d -- %s(%d): COMPILATION:\"%s -- %s\"  ThreadID:%d  %s  INFO:\"",
                    now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                    FileName(sourceFile).c_str(), line, buildDate ? buildDate : "", buildTime ? buildTime : "",
                    static_cast<int>(GetCurrentThreadId()), function ? function : "");
      std::u16string text;
      if (markDue) text.push_back(u'\xFEFF');
      text.append(velmar::Utf8ToUtf16(header));
      text.append(message.substr(0, velmar::Utf16CutPoint(message, kTraceMessageMax)));
      text.append(u"\"\r\n");
      const std::string bytes = velmar::Utf16LeBytes(text);
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
  }
  ReleaseMutex(mutex);
}

}  // namespace updater
