/*
 * Finds this process's top-level windows, or posts to them, by title or by a role kept as a window
 * property. Both ways walk the desktop's windows and compare process ids. The title walk acts on
 * each match as it goes, while the role walk collects the handles first; a window has a role only
 * after MarkOwnWindow.
 */
#include "ui/toolkit/OwnWindows.h"

#include <vector>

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
  // Each search resumes after the last match, whichever process owns it; starting from null again
  // would return the same window for ever.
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

void MarkOwnWindow(HWND window, const char16_t* role) {
  // The value only has to be non-null, because GetPropW answers null for a window without the
  // property.
  if (window && role) ::SetPropW(window, role, reinterpret_cast<HANDLE>(1));
}

namespace {

// The windows of this process that have `role`, in the window list's order.
std::vector<HWND> OwnWindowsOfRole(const char16_t* role) {
  struct Walk {
    const char16_t* role;
    DWORD self;
    std::vector<HWND> found;
  } walk{role, GetCurrentProcessId(), {}};
  if (!role) return {};
  ::EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* walk = reinterpret_cast<Walk*>(p);
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == walk->self && ::GetPropW(w, walk->role)) walk->found.push_back(w);
        // TRUE keeps the enumeration going past a match, so all windows with the role are
        // collected.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.found;
}

}  // namespace

HWND FindOwnWindowOfRole(const char16_t* role) {
  const std::vector<HWND> found = OwnWindowsOfRole(role);
  return found.empty() ? nullptr : found.front();
}

void PostToOwnWindowsOfRole(const char16_t* role, UINT message) {
  for (HWND w : OwnWindowsOfRole(role)) ::PostMessageW(w, message, 0, 0);
}

void PostToOwnWindows(const CString& title, UINT message) {
  EachOwnWindow(title, [message](HWND w) {
    ::PostMessageW(w, message, 0, 0);
    return true;
  });
}

}  // namespace toolkit
