#include "ui/toolkit/OwnWindows.h"

#include "platform/core/sync.h"
#include "platform/window/window.h"

namespace toolkit {

namespace {

// Calls `take` for each window of this process with `title` until it
// answers false.
template <class Take>
void EachOwnWindow(const CString& title, Take take) {
  if (title.IsEmpty()) return;
  const DWORD self = GetCurrentProcessId();
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, title); w; w = FindWindowExW(nullptr, w, nullptr, title)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == self && !take(w)) return;
  }
}

}  // namespace

HWND FindOwnWindow(const CString& title) {
  HWND found = nullptr;
  EachOwnWindow(title, [&](HWND w) {
    found = w;
    return false;
  });
  return found;
}

void PostToOwnWindows(const CString& title, UINT message) {
  EachOwnWindow(title, [message](HWND w) {
    ::PostMessageW(w, message, 0, 0);
    return true;
  });
}

}  // namespace toolkit
