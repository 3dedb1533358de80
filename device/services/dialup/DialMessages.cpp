/*
 * Hands the no-service notice to the dial-up program's window without waiting for it to be
 * handled; a missing window or a failed post is only logged.
 */
#include "device/services/dialup/DialMessages.h"

#include "device/services/dialup/DialLog.h"
#include "device/types/DialerWindow.h"
#include "platform/window/window.h"

namespace dialup {

void PostNoServiceToDialWindow() {
  HWND window = FindWindowW(kDialerWindowClass, nullptr);
  if (!window) {
    DIAL_LOG(DIAL_LOG_WARNING, "no dial-up window to tell");
    return;
  }
  if (!PostMessageW(window, WM_DIAL_NO_SERVICE, 0, 0)) DIAL_LOG(DIAL_LOG_ERROR, "WM_DIAL_NO_SERVICE not posted");
}

}  // namespace dialup
