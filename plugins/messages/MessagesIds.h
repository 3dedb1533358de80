#pragma once
// Numbers of the messages window: its dialog templates, control ids, menu
// commands and the window messages it answers. Template and control numbers
// are process-wide in a host, so this module keeps to the 9000 range.
#include "platform/core/types.h"
#include "ui/toolkit/HostMessages.h"

namespace messages {

// Dialog templates.
inline constexpr UINT kTemplateMain = 9000;
inline constexpr UINT kTemplateProgress = 9001;
inline constexpr UINT kTemplateCompose = 9008;
inline constexpr UINT kTemplateContactPicker = 9010;
inline constexpr UINT kTemplateCapacityFull = 9019;
inline constexpr UINT kTemplateSelectSim = 9020;
inline constexpr UINT kTemplateView = 9014;
inline constexpr UINT kTemplateEditorNotice = 9021;

// Controls of the main window.
inline constexpr int kIdClose = 2;
inline constexpr int kIdMinimise = 9000;
inline constexpr int kIdList = 9005;
inline constexpr int kIdNew = 9007;
inline constexpr int kIdEdit = 9008;
inline constexpr int kIdDelete = 9009;
inline constexpr int kIdSummary = 9010;
inline constexpr int kIdSearch = 9012;
inline constexpr int kIdSearchButton = 9013;
inline constexpr int kIdCopy = 9026;
inline constexpr int kIdCut = 9027;
inline constexpr int kIdPaste = 9028;
inline constexpr int kIdSend = 9030;
inline constexpr int kIdTree = 9036;
inline constexpr int kIdOldCommand = 9037;  // no control carries it
inline constexpr int kIdReply = 9067;
inline constexpr int kIdForward = 9070;
inline constexpr int kIdCaptionNew = 9075;
inline constexpr int kIdCaptionEdit = 9076;
inline constexpr int kIdCaptionSend = 9077;
inline constexpr int kIdCaptionCut = 9078;
inline constexpr int kIdCaptionCopy = 9079;
inline constexpr int kIdCaptionPaste = 9080;
inline constexpr int kIdCaptionDelete = 9081;
inline constexpr int kIdCaptionReply = 9082;
inline constexpr int kIdCaptionForward = 9083;
inline constexpr int kIdCaptionMessages = 9087;
inline constexpr int kIdLogo = 9090;
inline constexpr int kIdMessagesIcon = 9091;
inline constexpr int kIdSearchPicture = 9097;
inline constexpr int kIdRefresh = 9098;
inline constexpr int kIdCaptionRefresh = 9099;
// The line over the list that says what the window waits for.
inline constexpr int kIdBusySign = 9110;

// Menu commands.
inline constexpr UINT kCmdSelectAll = 32772;
inline constexpr UINT kCmdSelectNone = 32773;
inline constexpr UINT kCmdEdit = 32774;
inline constexpr UINT kCmdPrint = 32776;
inline constexpr UINT kCmdNewMms = 32778;
inline constexpr UINT kCmdNewSms = 32779;
inline constexpr UINT kCmdCut = 32780;
inline constexpr UINT kCmdCopy = 32782;
inline constexpr UINT kCmdPaste = 32784;
inline constexpr UINT kCmdDelete = 32785;
inline constexpr UINT kCmdClearFolder = 32786;
inline constexpr UINT kCmdSaveAsText = 32787;
inline constexpr UINT kCmdView = 32788;
inline constexpr UINT kCmdReplySms = 32789;
inline constexpr UINT kCmdForward = 32790;
inline constexpr UINT kCmdSendSms = 32791;
inline constexpr UINT kCmdSendSms2 = 32792;
inline constexpr UINT kCmdSendMms2 = 32793;
inline constexpr UINT kCmdBackupPc = 32802;
inline constexpr UINT kCmdBackupPhone = 32803;
inline constexpr UINT kCmdRestorePc = 32804;
inline constexpr UINT kCmdRestorePhone = 32806;
inline constexpr UINT kCmdNewMms2 = 42810;
inline constexpr UINT kCmdSendMms = 42811;
inline constexpr UINT kCmdReplyMms = 42812;
inline constexpr UINT kCmdReplySms2 = 42813;
inline constexpr UINT kCmdReplyMms2 = 42814;

// Window messages.
using hostmsg::kMsgLanguageChanged;
inline constexpr UINT kMsgIgnored = 1002;
using hostmsg::kMsgDeviceState;
inline constexpr UINT kMsgComposeSaved = 1103;
inline constexpr UINT kMsgSendProgress = 1104;
inline constexpr UINT kMsgActivate = hostmsg::kMsgMessagesShow;  // this plug-in's WM_PLUGIN_SHOW
using hostmsg::kMsgSmsLoaded;                        // from the conversations window
using hostmsg::kMsgContactsChosen;                   // to the compose dialog
inline constexpr UINT kMsgApplyTexts = 1121;         // to the compose and view dialogs
using hostmsg::kMsgNewSms;
inline constexpr UINT kMsgEditorSend = 1129;         // routed by the editor-notice window
using hostmsg::kMsgUnreadFlag;
inline constexpr UINT kMsgEditorSave = 1130;
using hostmsg::kMsgSmsFull;
inline constexpr UINT kMsgEditorPick = 1134;
inline constexpr UINT kMsgEditorClosed = 1137;
inline constexpr UINT kMsgPickerClose = 1139;        // closes the contact picker as Cancel
using hostmsg::kMsgProcessText;
using hostmsg::kMsgPluginKey;
// From a send to the messages window: the stored message the send replaced
// was deleted; wParam its StoredMessage, valid during the call.
inline constexpr UINT kMsgSendSourceDeleted = 0x8000 + 12;
// Posted to the messages window by itself once it is shown and the phone's
// folders are known: files the composer's hand-overs a run before left.
inline constexpr UINT kMsgFileKeptHandOvers = 0x8000 + 13;

// Device link states of kMsgDeviceState.
inline constexpr int kLinkUp = 1;
inline constexpr int kLinkDown = 2;

}  // namespace messages
