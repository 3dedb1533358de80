#pragma once
// Numbers of the call-log window: its dialog templates, control ids, menu
// commands and the window messages it answers. Template numbers are
// process-wide in a host, so this module keeps to the 14000 range.
#include "platform/core/types.h"
#include "ui/toolkit/HostMessages.h"

namespace calllog {

// Dialog templates.
inline constexpr UINT kTemplateMain = 14000;
inline constexpr UINT kTemplateProgress = 14003;

// Controls of the main window.
inline constexpr int kIdClose = 1000;
inline constexpr int kIdTree = 2000;
inline constexpr int kIdCaptionAll = 2001;
inline constexpr int kIdCaptionIn = 2006;
inline constexpr int kIdCaptionOut = 2007;
inline constexpr int kIdTotalAll = 2008;
inline constexpr int kIdTotalIn = 2009;
inline constexpr int kIdTotalOut = 2010;
inline constexpr int kIdCaptionLoad = 2014;
inline constexpr int kIdCaptionAdd = 2015;
inline constexpr int kIdCaptionDelete = 2016;
inline constexpr int kIdCaptionExport = 2017;
inline constexpr int kIdOrnament = 2018;
inline constexpr int kIdHeading = 2019;
inline constexpr int kIdMinimise = 9000;
inline constexpr int kIdAdd = 9002;
inline constexpr int kIdDelete = 9003;
inline constexpr int kIdExport = 9004;
inline constexpr int kIdList = 9005;
inline constexpr int kIdLoad = 9006;
inline constexpr int kIdLogo = 9090;

// Controls of the progress window.
inline constexpr int kIdProgressAnimation = 2013;
inline constexpr int kIdProgressLabel = 2020;
inline constexpr int kIdProgressCount = 2021;

// Menu commands.
inline constexpr UINT kCmdExportText = 32772;
inline constexpr UINT kCmdExportSheet = 32774;
inline constexpr UINT kCmdDelete = 32783;
inline constexpr UINT kCmdDeleteAll = 32784;
inline constexpr UINT kCmdAddContact = 32785;
inline constexpr UINT kCmdMenuExportText = 32786;
inline constexpr UINT kCmdMenuExportSheet = 32787;
inline constexpr UINT kCmdSelectAll = 32788;
inline constexpr UINT kCmdDeselectAll = 32789;

// Window messages.
using hostmsg::kMsgDeviceState;
using hostmsg::kMsgAddContact;       // to the contacts window
using hostmsg::kMsgContactsUpdated;  // from the contacts window
inline constexpr UINT kMsgActivate = hostmsg::kMsgCallLogShow;  // this plug-in's WM_PLUGIN_SHOW
using hostmsg::kMsgProcessText;

// Link states of kMsgDeviceState.
inline constexpr int kLinkUp = 1;
inline constexpr int kLinkDown = 2;

// The language key of the window's title, which the contacts window also
// finds it by to tell it of saved contacts.
inline constexpr const char16_t* kTitleKey = u"CALLLOG_RAD_ALL";

}  // namespace calllog
