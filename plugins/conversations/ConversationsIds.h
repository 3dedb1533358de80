#pragma once
// Numbers of the conversations window: its dialog templates, controls and
// the window messages it answers. Template and control numbers are
// process-wide in a host, so this module keeps to the 22000 range.
#include "platform/core/types.h"
#include "ui/toolkit/OwnWindows.h"
#include "ui/toolkit/HostMessages.h"

namespace conversations {

// Dialog templates.
inline constexpr UINT kTemplateMain = 22000;
inline constexpr UINT kTemplateProgress = 22004;
inline constexpr UINT kTemplateSingle = 22001;
inline constexpr UINT kTemplateNew = 22002;

// Controls of the conversation list window.
inline constexpr int kIdMinimise = 22001;
inline constexpr int kIdLogo = 22004;
inline constexpr int kIdList = 22006;
inline constexpr int kIdNew = 22007;
inline constexpr int kIdDelete = 22008;
inline constexpr int kIdClear = 22009;
inline constexpr int kIdClose = 22023;
inline constexpr int kIdSearch = 22025;
inline constexpr int kIdSearchPicture = 22026;
inline constexpr int kIdRefresh = 22034;
inline constexpr int kIdColour = 22044;
inline constexpr int kIdTitle = 22053;  // the window's title on the skin's title band

// Controls of the progress window.
inline constexpr int kIdProgressCaption = 22044;
inline constexpr int kIdProgressAnimation = 22045;
inline constexpr int kIdProgressCount = 22046;

// Controls of the one-conversation window.
inline constexpr int kIdSingleClose = 22000;
inline constexpr int kIdSingleSend = 22004;
inline constexpr int kIdSingleList = 22013;
inline constexpr int kIdSingleCompose = 22014;
inline constexpr int kIdSingleSave = 22015;
inline constexpr int kIdSinglePicture = 22016;
inline constexpr int kIdSingleName = 22017;
inline constexpr int kIdSingleSearch = 22018;
inline constexpr int kIdSingleSearchPicture = 22019;
inline constexpr int kIdSingleCount = 22020;
inline constexpr int kIdSingleFrame = 22021;
inline constexpr int kIdSingleNothing = 22032;  // a command that does nothing
inline constexpr int kIdSingleSendSim2 = 22050;

// Controls of the new-conversation dialog.
inline constexpr int kIdNewReceivers = 22027;
inline constexpr int kIdNewContacts = 22028;
inline constexpr int kIdNewMinimise = 22029;
inline constexpr int kIdNewClose = 22031;
inline constexpr int kIdNewPickerOk = 22033;
inline constexpr int kIdNewCompose = 22035;
inline constexpr int kIdNewFrame = 22036;
inline constexpr int kIdNewCount = 22037;
inline constexpr int kIdNewLocation = 22038;
inline constexpr int kIdNewGroup = 22039;
inline constexpr int kIdNewContactList = 22040;
inline constexpr int kIdNewSearch = 22041;
inline constexpr int kIdNewPickerCancel = 22042;
inline constexpr int kIdNewReceiverCount = 22043;
inline constexpr int kIdNewSearchPicture = 22044;
inline constexpr int kIdNewSentLabel = 22047;
inline constexpr int kIdNewFailedLabel = 22048;
inline constexpr int kIdNewSendSim2 = 22049;
inline constexpr int kIdNewSend = 22051;
inline constexpr int kIdNewTitle = 22052;  // the dialog's title on the skin's title band
// The receiver buttons, made at run time: 25000 to 25049.
inline constexpr int kIdNewReceiverButton = 25000;

// Window messages.
using hostmsg::kMsgDeviceState;
using hostmsg::kMsgSmsLoaded;                       // from the messages window
using hostmsg::kMsgNewSms;
inline constexpr UINT kMsgActivate = hostmsg::kMsgConversationsShow;  // this plug-in's WM_PLUGIN_SHOW
inline constexpr UINT kMsgOpenConversation = 1128;  // WM_OPEN_CONVERSATION
using hostmsg::kMsgSmsFull;
using hostmsg::kMsgProcessText;

// Link states of kMsgDeviceState.
inline constexpr int kLinkUp = 1;
inline constexpr int kLinkDown = 2;

// The other windows of the plug-in, the messages window and the wait window
// are addressed by their titles, among this process's windows only.
using toolkit::FindOwnWindow;
using toolkit::PostToOwnWindows;

}  // namespace conversations
