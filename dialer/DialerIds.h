#pragma once
// Template, control, command, timer and message numbers of the dial-up
// program, and the settings and skin sections it reads.
#include "platform/core/types.h"
#include "platform/window/window.h"
#include "ui/toolkit/HostMessages.h"

namespace dialer {

// Dialog templates.
constexpr UINT IDD_WANLINKER = 102;

// The main window's controls.
constexpr int IDC_BT_CONNECT = 1000;
constexpr int IDC_BT_LOGO = 1001;
constexpr int IDC_BT_SET = 1002;
constexpr int IDC_STC_SENT = 1003;
constexpr int IDC_STC_RECEIVED = 1004;
constexpr int IDC_STC_RXRATE = 1005;
constexpr int IDC_STC_TXRATE = 1006;
constexpr int IDC_STC_CONNTIME = 1007;
constexpr int IDC_BT_MIN = 1008;
constexpr int IDC_BT_PROFILE = 1010;
constexpr int IDC_STC_STATUS = 1011;
constexpr int IDC_BT_PROFILE2 = 1012;
constexpr int IDC_STC_HINT = 1060;

// Commands of the drop-down menu and the system menu.
constexpr UINT ID_MENU_PROFILE = 1012;
constexpr UINT ID_MENU_RECORDS = 32785;
constexpr UINT ID_MENU_LANGUAGE_BASE = 61000;  // + n for language n
constexpr UINT IDM_ABOUTBOX = 16;

// Timers of the main window.
constexpr UINT_PTR TIMER_STATISTICS = 21;
constexpr UINT TIMER_STATISTICS_MS = 1000;
constexpr UINT_PTR TIMER_ENTRY_CLEANUP = 23;
constexpr UINT TIMER_ENTRY_CLEANUP_FIRST_MS = 100;
constexpr UINT TIMER_ENTRY_CLEANUP_MS = 2000;
constexpr unsigned kEntryCleanupTries = 8;

// The window's own: a connection ended without the user's disconnect
// (wParam: the platform's code for its end, 0 when it gave none), told
// once the service's thread that reported it has been let go.
constexpr UINT WM_LINK_ENDED = WM_APP + 1;

// Messages from the main program and to the profile window.
constexpr UINT WM_LANGUAGE_CHANGED = hostmsg::kMsgLanguageChanged;
constexpr UINT WM_WANLINKER_QUIT = hostmsg::kMsgDialerQuit;
constexpr UINT WM_PLUGIN_SHOW = hostmsg::kMsgProfileShow;
constexpr UINT WM_NETSET_LANGUAGE = hostmsg::kMsgProfileLanguage;
constexpr UINT WM_NETSET_NO_APN = hostmsg::kMsgProfileNoApn;
constexpr UINT WM_NETSET_AUTOMATCH_APN = hostmsg::kMsgProfileMatchApn;
// The profile window's match has ended (wParam how, lParam its number).
constexpr UINT WM_NETSET_MATCH_ENDED = hostmsg::kMsgProfileMatchEnded;
// The request numbers the profile plug-in's Create takes (the window
// handles neither).
constexpr UINT kPluginRequestAtStart = hostmsg::kMsgPluginRequest;
constexpr UINT kPluginRequestLater = 1225;

// Settings and skin.
constexpr LPCWSTR kNetworkSection = u"UI_NETWORK_SECTION";
constexpr LPCWSTR kNetsetSection = u"UI_NETSET_SECTION";
constexpr LPCWSTR kProfileSection = u"STR_NETWORK_CFG_DEFAULT";
constexpr LPCWSTR kProfileFile = u"NetWorkConfig.ini";
constexpr LPCWSTR kProfilePlugIn = u"\\UIPlugIn\\ProfilePane.dll";
// The only instance of the program holds it.
constexpr LPCWSTR kInstanceMutexName =
    u"CWanLinker,0x3f10bc32,0x2f82,0x45ad,0x8c,0x82,0xdd,0xc7,0x77,0x81,0xae,0x6d";

}  // namespace dialer
