#pragma once
// Windows of this process by their titles. Messages that carry addresses, or
// that only the suite's own windows should take, go to these alone: another
// program may show a window of the same title.
#include "platform/core/cstring.h"
#include "platform/core/types.h"

namespace toolkit {

// The first window of this process with `title`; null when none (or the
// title is empty).
HWND FindOwnWindow(const CString& title);
// Posts `message` (wParam and lParam 0) to each window of this process with
// `title`.
void PostToOwnWindows(const CString& title, UINT message);

// A window whose title follows the language is found by its role instead,
// which it is given once it is made.
void MarkOwnWindow(HWND window, const char16_t* role);
// The first window of this process that has `role`; null when none.
HWND FindOwnWindowOfRole(const char16_t* role);
// Posts `message` (wParam and lParam 0) to each window of this process that
// has `role`.
void PostToOwnWindowsOfRole(const char16_t* role, UINT message);

}  // namespace toolkit
