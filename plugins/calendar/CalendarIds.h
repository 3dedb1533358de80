#pragma once
// The calendar window's numbers: its templates, control ids, the messages it
// takes and sends, and the skin section.
#include "platform/window/mfc.h"
#include "ui/toolkit/HostMessages.h"

namespace calendar {

// The window's historic template number (1000) is the contacts window's too;
// the suite registers templates per process, so this plug-in keeps a range
// of its own.
inline constexpr UINT kTemplateMain = 10000;

// Controls of the main window.
inline constexpr int kIdDefault = 1;
inline constexpr int kIdNew = 1000;
inline constexpr int kIdTree = 1001;
inline constexpr int kIdEdit = 1002;
inline constexpr int kIdDelete = 1003;
inline constexpr int kIdExport = 1004;
inline constexpr int kIdImport = 1005;
inline constexpr int kIdMinimise = 1007;
inline constexpr int kIdDetail = 1008;
inline constexpr int kIdClose = 1009;
inline constexpr int kIdViewMonth = 1010;
inline constexpr int kIdViewWeek = 1011;
inline constexpr int kIdViewDay = 1012;
inline constexpr int kIdViewAll = 1013;
inline constexpr int kIdViewArea = 1015;
inline constexpr int kIdCopy = 1016;
inline constexpr int kIdPicker = 1106;
inline constexpr int kIdPaste = 1109;
inline constexpr int kIdRestore = 1111;
inline constexpr int kIdBackup = 1112;
inline constexpr int kIdCut = 1115;
inline constexpr int kIdCaptionNew = 1116;
inline constexpr int kIdCaptionEdit = 1117;
inline constexpr int kIdCaptionDelete = 1118;
inline constexpr int kIdCaptionExport = 1119;
inline constexpr int kIdCaptionImport = 1120;
inline constexpr int kIdCaptionCopy = 1121;
inline constexpr int kIdCaptionCut = 1122;
inline constexpr int kIdCaptionPaste = 1123;
inline constexpr int kIdTitle = 1124;
inline constexpr int kIdLogo = 1125;
inline constexpr int kIdCalendarIcon = 1126;
inline constexpr int kIdCaptionRefresh = 1127;
inline constexpr int kIdRefresh = 1144;

// Child ids of the four views, placed on the view area.
inline constexpr int kIdMonthView = 1002;
inline constexpr int kIdWeekView = 1003;
inline constexpr int kIdDayView = 1004;
inline constexpr int kIdAllView = 1005;

// Messages.
using hostmsg::kMsgLanguageChanged;
using hostmsg::kMsgDeviceState;
inline constexpr UINT kMsgEntryAdded = 1702;        // WM_CAL_ENTRY_ADDED
inline constexpr UINT kMsgEntryChanged = 1703;      // WM_CAL_ENTRY_CHANGED
inline constexpr UINT kMsgEditorLanguage = 1704;    // WM_CAL_EDITOR_LANGUAGE
inline constexpr UINT kMsgNewOnDate = 1705;         // WM_CAL_NEW_ON_DATE
inline constexpr UINT kMsgEditSelected = 1706;      // WM_CAL_EDIT_SELECTED
inline constexpr UINT kMsgSelectionChanged = 1707;  // WM_CAL_SELECTION_CHANGED
inline constexpr UINT kMsgActivate = hostmsg::kMsgCalendarShow;  // this plug-in's WM_PLUGIN_SHOW
inline constexpr UINT kMsgViewDateChanged = 1709;   // WM_CAL_VIEW_DATE_CHANGED
using hostmsg::kMsgPluginKey;
using hostmsg::kMsgProcessText;

// The progress window of a load the user asked for, and its controls.
inline constexpr UINT kTemplateProgress = 10011;
inline constexpr int kIdProgressAnimation = 1050;
inline constexpr int kIdProgressCaption = 1082;
inline constexpr int kIdProgressCount = 1083;

inline constexpr int kLinkUp = 1;
inline constexpr int kLinkDown = 2;

// The stores' locations.
inline constexpr int kLocationPhone = 1;
inline constexpr int kLocationPc = 2;
// The PC store's fixed capacity shown in its label.
inline constexpr int kPcCapacity = 1000;

inline constexpr const char16_t* kSkinSection = u"UI_CALENDAR_SECTION";

}  // namespace calendar
