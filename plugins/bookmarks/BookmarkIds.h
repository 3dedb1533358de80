#pragma once
// Numbers of the bookmarks window: its dialog templates, control ids and
// the window messages it answers. Template numbers are process-wide in a
// host, so this module keeps to the 15000 range.
#include "platform/core/types.h"
#include "ui/toolkit/HostMessages.h"

namespace bookmarks {

inline constexpr UINT kTemplateMain = 15009;
inline constexpr UINT kTemplateProgress = 15007;
inline constexpr UINT kTemplateImport = 15006;

// Controls of the main window.
inline constexpr int kIdClose = 1000;
inline constexpr int kIdHeading = 1001;
inline constexpr int kIdCaptionNew = 1002;
inline constexpr int kIdCaptionDelete = 1003;
inline constexpr int kIdCaptionImport = 1004;
inline constexpr int kIdCaptionExport = 1005;
inline constexpr int kIdCaptionLoad = 1006;
inline constexpr int kIdBookmarkBox = 3033;
inline constexpr int kIdMinimise = 9000;
inline constexpr int kIdSave = 9001;
inline constexpr int kIdNew = 9002;
inline constexpr int kIdDelete = 9003;
inline constexpr int kIdImport = 9004;
inline constexpr int kIdExport = 9005;
inline constexpr int kIdLoad = 9006;
inline constexpr int kIdCancel = 9007;
inline constexpr int kIdOpen = 9008;
inline constexpr int kIdTitle = 9012;
inline constexpr int kIdUrl = 9013;
inline constexpr int kIdTimes = 9014;
inline constexpr int kIdLastTime = 9015;
inline constexpr int kIdCreateTime = 9016;
inline constexpr int kIdNote = 9017;
inline constexpr int kIdTree = 9064;
inline constexpr int kIdCaptionTitle = 9075;
inline constexpr int kIdCaptionUrl = 9076;
inline constexpr int kIdCaptionTimes = 9077;
inline constexpr int kIdCaptionLastTime = 9078;
inline constexpr int kIdCaptionCreateTime = 9079;
inline constexpr int kIdCaptionNote = 9080;
inline constexpr int kIdLogo = 9090;
inline constexpr int kIdBookmarkLogo = 9091;

// Controls of the favourites import (close 1000, Cancel 9007, heading 9075,
// address caption 9076 and address 9013 as in the main window).
inline constexpr int kIdImportLabel = 1001;
inline constexpr int kIdImportTree = 1007;
inline constexpr int kIdImportOK = 1008;

// Controls of the progress window.
inline constexpr int kIdProgressAnimation = 1010;
inline constexpr int kIdProgressLabel = 2020;
inline constexpr int kIdProgressCount = 2021;

// Window messages.
using hostmsg::kMsgDeviceState;
inline constexpr UINT kMsgActivate = hostmsg::kMsgBookmarksShow;  // this plug-in's WM_PLUGIN_SHOW
using hostmsg::kMsgProcessText;

inline constexpr int kLinkUp = 1;

}  // namespace bookmarks
