/*
 * Walks the top-level windows that bear a given title and keeps to those of the calling process,
 * either returning the first or posting a message to each.
 */
#include "platform/core/sync.h"
#include "platform/window/window.h"
#include "plugins/conversations/ConversationsIds.h"

namespace conversations {

HWND FindOwnWindow(const CString& title) {
  if (title.IsEmpty()) return nullptr;
  const DWORD self = GetCurrentProcessId();
  // Each match is passed back as the starting point, so the search resumes behind it instead of
  // finding it again.
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, title); w; w = FindWindowExW(nullptr, w, nullptr, title)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == self) return w;
  }
  return nullptr;
}

void PostToOwnWindows(const CString& title, UINT message) {
  if (title.IsEmpty()) return;
  const DWORD self = GetCurrentProcessId();
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, title); w; w = FindWindowExW(nullptr, w, nullptr, title)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == self) ::PostMessageW(w, message, 0, 0);
  }
}

}  // namespace conversations
