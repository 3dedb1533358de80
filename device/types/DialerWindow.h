#pragma once
// The window class of the dial-up program's main window. Its title follows
// the language, so the main program (quit and language notices) and the
// dial-up service (the no-service notice of its network objects) find the
// window by this class, which stays the same in every language.
#include "platform/core/types.h"

inline constexpr WCHAR kDialerWindowClass[] = u"VelmarDialUpProgram";
