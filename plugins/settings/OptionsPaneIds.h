#pragma once
// Template, control and message numbers of the options window and its
// pages. Template numbers are process-wide in a host, so the options window
// keeps to a range of its own; control ids are the system's.
#include "platform/core/types.h"
#include "ui/toolkit/HostMessages.h"

namespace options {

inline constexpr UINT kTemplateWindow = 23000;
inline constexpr UINT kTemplateSoundPage = 23001;
inline constexpr UINT kTemplateGeneralPage = 23002;

// The options window.
inline constexpr int kIdMinimize = 9000;
inline constexpr int kIdClose = 2;
inline constexpr int kIdSoundButton = 3009;
inline constexpr int kIdGeneralButton = 3010;
inline constexpr int kIdPagePlace = 3027;
inline constexpr int kIdOk = 3035;
inline constexpr int kIdCancel = 3036;
inline constexpr int kIdApply = 3037;
inline constexpr int kIdLogo = 9090;
inline constexpr int kIdIcon = 9091;
inline constexpr int kIdTitle = 3041;
// The pages, as children of the window.
inline constexpr int kIdSoundPage = 3001;
inline constexpr int kIdGeneralPage = 3002;

// A page's own Apply, always hidden.
inline constexpr int kIdPageApply = 1;

// The general page.
inline constexpr int kIdCloseGroup = 3029;
inline constexpr int kIdCloseTitle = 3038;
inline constexpr int kIdCloseQuestion = 3030;
inline constexpr int kIdCloseMinimize = 3031;
inline constexpr int kIdCloseQuit = 3032;
inline constexpr int kIdNoAsk = 3033;
inline constexpr int kIdSmsFullGroup = 3036;
inline constexpr int kIdSmsFullTitle = 3039;
inline constexpr int kIdSmsFullOff = 3037;
inline constexpr int kIdLoadGroup = 3040;
inline constexpr int kIdLoadTitle = 3042;
inline constexpr int kIdSmsLoad = 3041;
inline constexpr int kIdContactsLoad = 3043;
inline constexpr int kIdCalendarLoad = 3044;
inline constexpr int kIdUnreadGroup = 3047;
inline constexpr int kIdUnreadTitle = 3045;
inline constexpr int kIdUnreadOff = 3046;
inline constexpr int kIdStartGroup = 3050;
inline constexpr int kIdStartTitle = 3049;
inline constexpr int kIdAutorun = 3048;
inline constexpr int kIdSimGroup = 3055;
inline constexpr int kIdSimTitle = 3054;
inline constexpr int kIdSimAsk = 3056;
inline constexpr int kIdSim1 = 3057;
inline constexpr int kIdSim2 = 3058;

// The sound page: the outer group box; each row's controls are in
// UISoundView.cpp's row table (3000 to 3024, titles 3039 to 3044).
inline constexpr int kIdSoundGroup = 3028;

// The main program shows the window with this message (wParam 1).
inline constexpr UINT kMsgPluginShow = hostmsg::kMsgOptionsShow;
// Sent to the main window after the general page has stored: it reads the
// unread-message keys again.
using hostmsg::kMsgUnreadFlag;

}  // namespace options
