#pragma once
// The window messages between the dial-up service and the dial-up program's
// main window. The first four numbers are the ones the dial-up program
// registers with the connection class; 2009 is fixed.
#include "platform/core/types.h"

constexpr UINT WM_DIAL_STATE = 1131;         // posted: wParam the new data state
constexpr UINT WM_DIAL_HANGUP = 1132;        // sent from the hang-up thread: lParam the hang-up's result
constexpr UINT WM_DIAL_DISCONNECTED = 1133;  // sent from the monitor thread
constexpr UINT WM_DIAL_ERROR = 1136;         // posted: wParam a code, lParam 1 when it is a RAS code
constexpr UINT WM_DIAL_NO_SERVICE = 2009;    // posted: no modem or no network service

namespace dialup {

// Posts WM_DIAL_NO_SERVICE (0, 0) to the dial-up program's main window, found
// by its window class (kDialerWindowClass) in any process of the user: its
// title follows the language. Nothing happens when there is none.
void PostNoServiceToDialWindow();

}  // namespace dialup
