#pragma once
// Threads, events, critical sections, named mutexes, time.
#include <string>

#include "platform/core/types.h"

#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED 0x80u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x4u
#define SYNCHRONIZE 0x00100000u

struct CRITICAL_SECTION {
  void* impl = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

using LPTHREAD_START_ROUTINE = DWORD (*)(void*);
HANDLE CreateThread(void* security, size_t stack, LPTHREAD_START_ROUTINE fn, void* param, DWORD flags, DWORD* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* code);
DWORD ResumeThread(HANDLE thread);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// A process to wait for: the handle is signalled once the process has ended
// (WaitForSingleObject, WaitForMultipleObjects), without anything polling it.
// Only SYNCHRONIZE is offered; null (ERROR_INVALID_PARAMETER) when no process
// of that id runs.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);

HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
#define CreateEvent CreateEventW
BOOL SetEvent(HANDLE ev);
BOOL ResetEvent(HANDLE ev);

// Named mutexes are shared by every process of the user: a lock file per name
// in the runtime folder, locked with flock (released when its holder dies).
// GetLastError() gives ERROR_ALREADY_EXISTS when another handle to the name
// was open, for single-instance checks. A null name makes a process-local mutex.
HANDLE CreateMutexW(void* security, BOOL initialOwner, LPCWSTR name);
#define CreateMutex CreateMutexW
namespace velmar {
// The file every process that holds the mutex `name` of this runtime folder
// keeps open, so that what holds an instance's name can be told from the
// processes that merely run the same program elsewhere.
std::string NamedMutexFile(LPCWSTR name);
}  // namespace velmar
BOOL ReleaseMutex(HANDLE mutex);

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
BOOL CloseHandle(HANDLE h);

void Sleep(DWORD milliseconds);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void GetLocalTime(SYSTEMTIME* st);
void GetSystemTime(SYSTEMTIME* st);

// RAII helper for critical sections.
class CCriticalSectionLock {
 public:
  explicit CCriticalSectionLock(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~CCriticalSectionLock() { LeaveCriticalSection(cs_); }
  CCriticalSectionLock(const CCriticalSectionLock&) = delete;
  CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};
