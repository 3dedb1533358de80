#pragma once
// The window messages a host program (the main program, the dial-up
// program) and its plug-ins exchange, and those the plug-ins' windows send
// each other, numbered once for every side. The numbers are fixed: windows
// of separately built libraries and of other processes answer them.
#include "platform/core/types.h"

namespace hostmsg {

// To every plug-in window and to the other programs of the suite (the
// dial-up program, the composer, the updater): the language of the texts
// changed (wParam 0).
inline constexpr UINT kMsgLanguageChanged = 1001;
// To the main window: the module under the pointer (its description line).
inline constexpr UINT kMsgModuleInfo = 1003;
// To every plug-in window: the phone link went up or down.
inline constexpr UINT kMsgDeviceState = 1102;
// The messages and the conversations windows to each other: the phone's
// messages are loaded (no parameters).
inline constexpr UINT kMsgSmsLoaded = 1110;
// The contact picker to the window that opened it (the new-message dialog,
// wParam the chosen receivers as a CString*, valid during the send) or to
// the composer (no parameters: it reads the receivers' file).
inline constexpr UINT kMsgContactsChosen = 1111;
// A new message arrived (main window, messages and conversations), sent by
// the main window on its thread; to the messages and conversations windows
// wParam is the record (a const _MEC_MSG_MESSAGE*, valid during the send).
inline constexpr UINT kMsgNewSms = 1122;
// The request number a plug-in's Create takes at start-up.
inline constexpr UINT kMsgPluginRequest = 1125;
// To the main window: unread messages are left, or not.
inline constexpr UINT kMsgUnreadFlag = 1129;
// The phone's message store is full.
inline constexpr UINT kMsgSmsFull = 1133;
// The call log to the contacts window: a new contact with the number of
// wParam (a const char16_t* text, valid during the send).
inline constexpr UINT kMsgAddContact = 1302;
// The contacts window to the call log: the PC contacts changed, so the
// names it shows may have (no parameters).
inline constexpr UINT kMsgContactsUpdated = 1303;
// A progress text for the window that waits (wParam the label, lParam the
// "(%d/%d)" count).
inline constexpr UINT kMsgProcessText = 1403;
// A key press relayed by the main window to the active plug-in window.
inline constexpr UINT kMsgPluginKey = 1710;

// The main program shows a plug-in's window in its place with the window's
// own show message (wParam 1 shown, 0 hidden), one number per window.
inline constexpr UINT kMsgMessagesShow = 1105;
inline constexpr UINT kMsgContactsShow = 1107;
inline constexpr UINT kMsgConversationsShow = 1124;
inline constexpr UINT kMsgOptionsShow = 1202;
inline constexpr UINT kMsgCallLogShow = 1402;
inline constexpr UINT kMsgCalendarShow = 1708;
inline constexpr UINT kMsgFilesShow = 1803;
inline constexpr UINT kMsgAppsShow = 1902;
inline constexpr UINT kMsgBookmarksShow = 2002;
inline constexpr UINT kMsgEmailShow = 2102;
inline constexpr UINT kMsgUpdateOptionsShow = 2602;
// The dial-up profile window, shown by the main program and by the dial-up
// program alike.
inline constexpr UINT kMsgProfileShow = 2004;

// The dial-up program and the main program to the dial-up profile window:
// the language changed (wParam 0); the dialled profile has no APN; match
// the APN to the phone's operator.
inline constexpr UINT kMsgProfileLanguage = 2003;
inline constexpr UINT kMsgProfileNoApn = 2007;
inline constexpr UINT kMsgProfileMatchApn = 2008;
// What kMsgProfileMatchApn asks by its wParam. The phone's modem answers a
// match in up to seconds: the window asks it on a job and tells its host
// the end (kMsgProfileMatchEnded). Run answers the number of the match that
// runs now (this one, or one already under way), 0 when none can
// (matching off, no dial-up service); UnderWay answers that number without
// starting one; Stop ends the match under way (its end still comes).
enum MatchApnRequest : WPARAM { kMatchApnStop = 0, kMatchApnRun = 1, kMatchApnUnderWay = 2 };
// The dial-up profile window to its host once a match has ended (posted):
// wParam how, lParam the match's number.
inline constexpr UINT kMsgProfileMatchEnded = 2012;
enum MatchApnEnd : WPARAM {
  kMatchFailed = 0,     // the modem gave no operator code
  kMatchAnswered = 1,   // the profile in use holds what matched
  kMatchStopped = 2,    // stopped: nothing written
  kMatchLinkEnded = 3,  // the phone's link ended under it
};

// The main program's quit to the programs it started: the dial-up program
// and the MMS composer (posted, no parameters).
inline constexpr UINT kMsgDialerQuit = 2005;
inline constexpr UINT kMsgComposerQuit = 2010;

// The messages window to the MMS composer once it has handled the
// composer's Send or Save (posted; wParam whether it took the message,
// mmslink::DraftFiled; lParam 0).
inline constexpr UINT kMsgComposerDraftFiled = 2011;

// The update options window to the main program: the request message it
// was created with (kMsgPluginRequest), wParam one of these, lParam 0.
inline constexpr WPARAM kRequestUpdateNow = 2604;             // check now, as the user asked
inline constexpr WPARAM kRequestUpdateAgentThenCheck = 2605;  // set the agent up, then check automatically
inline constexpr WPARAM kRequestUpdateAgentNoTimer = 2606;    // stop the start delay, set the agent up

// The numbers above that lie below WM_USER and travel between the suite's
// programs. They carry no address, so each program lets them cross
// (velmar::AllowMessageAcrossProcesses) as it starts (toolkit::ProgramApp).
inline constexpr UINT kMsgAcrossPrograms[] = {kMsgLanguageChanged};

}  // namespace hostmsg
