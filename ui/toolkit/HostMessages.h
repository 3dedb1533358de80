#pragma once
// The window messages a host program (the main program, the dial-up
// program) and its plug-ins exchange, numbered once for both sides. The
// numbers are fixed: windows of separately built libraries and of other
// processes answer them.
#include "platform/core/types.h"

namespace hostmsg {

// To every plug-in window: the language of the texts changed (wParam 0).
inline constexpr UINT kMsgLanguageChanged = 1001;
// To the main window: the module under the pointer (its description line).
inline constexpr UINT kMsgModuleInfo = 1003;
// To every plug-in window: the phone link went up or down.
inline constexpr UINT kMsgDeviceState = 1102;
// A new message arrived (main window, messages and conversations).
inline constexpr UINT kMsgNewSms = 1122;
// The request number a plug-in's Create takes at start-up.
inline constexpr UINT kMsgPluginRequest = 1125;
// To the main window: unread messages are left, or not.
inline constexpr UINT kMsgUnreadFlag = 1129;
// The phone's message store is full.
inline constexpr UINT kMsgSmsFull = 1133;
// A progress text for the window that waits (wParam the label, lParam the
// "(%d/%d)" count).
inline constexpr UINT kMsgProcessText = 1403;
// A key press relayed by the main window to the active plug-in window.
inline constexpr UINT kMsgPluginKey = 1710;

}  // namespace hostmsg
