#pragma once
// Numbers of the contacts window: its dialog templates, control ids, menu
// commands and the window messages it answers. Control ids are those the
// contacts window has always had; templates are process-wide in a host
// (the calendar window's main template carries the same historic number),
// so this module's templates keep to the 8100 range.
#include "platform/core/types.h"
#include "ui/toolkit/HostMessages.h"

namespace contacts {

// Dialog templates.
inline constexpr UINT kTemplateMain = 8100;
inline constexpr UINT kTemplateEditor = 8108;       // the contact editor
inline constexpr UINT kTemplatePanels = 8113;       // its panel container
inline constexpr UINT kTemplatePhonePanel = 8114;   // then e-mail, IM, address, more information

// Controls of the contact editor.
inline constexpr int kIdEdName = 1023;        // first name; on a SIM the whole name
inline constexpr int kIdEdLastName = 1057;
inline constexpr int kIdLbName = 1010;
inline constexpr int kIdLbLastName = 1058;
inline constexpr int kIdRadioPc = 1062;
inline constexpr int kIdRadioPhone = 1063;
inline constexpr int kIdRadioSim = 1064;
inline constexpr int kIdRadioSim2 = 1066;
inline constexpr int kIdPanelArea = 1088;
inline constexpr int kIdSave = 1105;
inline constexpr int kIdEditorClose = 1181;
inline constexpr int kIdEditorTitle = 1190;  // the title drawn on the skin's title bar
// The container's placeholders, one per panel from 1106.
inline constexpr int kIdPanelPlace = 1106;
// Controls of a field panel.
inline constexpr int kIdPanelAdd = 1111;  // the telephone panel's add button
inline constexpr int kIdEmailAdd = 1112, kIdImAdd = 1113, kIdAddressAdd = 1053, kIdMoreInfoAdd = 1105;
inline constexpr int kIdBirthdayBox = 1083, kIdBirthdayPicker = 1082;
inline constexpr int kIdPanelCaption = 1115;

// Controls of the main window.
inline constexpr int kIdDefault = 1;  // hidden; nothing uses it
inline constexpr int kIdClose = 2;
inline constexpr int kIdNew = 1000;
inline constexpr int kIdEdit = 1001;
inline constexpr int kIdDelete = 1002;
inline constexpr int kIdTree = 1003;
inline constexpr int kIdList = 1004;
inline constexpr int kIdMinimise = 1006;
inline constexpr int kIdDetail = 1007;
inline constexpr int kIdSearchButton = 1008;
inline constexpr int kIdCopy = 1049;
inline constexpr int kIdPaste = 1052;
inline constexpr int kIdCut = 1053;
inline constexpr int kIdExport = 1055;
inline constexpr int kIdImport = 1056;
inline constexpr int kIdSearch = 1057;
inline constexpr int kIdCaptionCopy = 1067;
inline constexpr int kIdCaptionCut = 1068;
inline constexpr int kIdCaptionPaste = 1069;
inline constexpr int kIdCaptionExport = 1070;
inline constexpr int kIdCaptionNew = 1071;
inline constexpr int kIdCaptionEdit = 1072;
inline constexpr int kIdCaptionDelete = 1073;
inline constexpr int kIdCaptionImport = 1074;
inline constexpr int kIdLogo = 1075;
inline constexpr int kIdContactsLogo = 1077;
inline constexpr int kIdTitle = 1078;
inline constexpr int kIdCaptionRefresh = 1155;
inline constexpr int kIdRefresh = 1156;
inline constexpr int kIdSearchPicture = 1161;

// Menu commands.
inline constexpr UINT kCmdExportCsv = 32771;
inline constexpr UINT kCmdExportOutlook = 32772;
inline constexpr UINT kCmdUnused = 32773;  // in the export range; does nothing
inline constexpr UINT kCmdExportNotes = 32774;
inline constexpr UINT kCmdImportCsv = 32775;
inline constexpr UINT kCmdImportOutlook = 32776;
inline constexpr UINT kCmdImportAddressBook = 32778;
inline constexpr UINT kCmdImportNotes = 32780;
inline constexpr UINT kCmdBackupPc = 32781;
inline constexpr UINT kCmdBackupPhone = 32782;
inline constexpr UINT kCmdBackupVcard = 32783;
inline constexpr UINT kCmdRestorePc = 32784;
inline constexpr UINT kCmdRestorePhone = 32785;
inline constexpr UINT kCmdRestoreVcard = 32786;
inline constexpr UINT kCmdEdit = 32787;
inline constexpr UINT kCmdNew = 32788;
inline constexpr UINT kCmdCopy = 32789;
inline constexpr UINT kCmdCut = 32790;
inline constexpr UINT kCmdPaste = 32791;
inline constexpr UINT kCmdNewSms = 32843;
inline constexpr UINT kCmdSelectAll = 32890;
inline constexpr UINT kCmdSelectNone = 32891;
inline constexpr UINT kCmdDelete = 32892;
inline constexpr UINT kCmdDeleteAll = 32893;

// Window messages.
using hostmsg::kMsgLanguageChanged;
using hostmsg::kMsgDeviceState;
inline constexpr UINT kMsgContactAdded = 1106;       // from the contact editor
inline constexpr UINT kMsgActivate = hostmsg::kMsgContactsShow;  // this plug-in's WM_PLUGIN_SHOW
inline constexpr UINT kMsgContactChanged = 1108;     // from the contact editor
inline constexpr UINT kMsgEditorLanguage = 1109;     // to the contact editor
using hostmsg::kMsgAddContact;                       // from the call log
using hostmsg::kMsgContactsUpdated;                  // to the call log
inline constexpr UINT kMsgEditorPanelsResized = 1304;  // container to editor
inline constexpr UINT kMsgPhonePanelResized = 1305;  // field panels to container: 1305 to 1309
inline constexpr UINT kMsgShowPanelControl = 1310;  // a field panel to the container: scroll to a control (lParam)
using hostmsg::kMsgProcessText;
using hostmsg::kMsgPluginKey;

// Device link states of kMsgDeviceState.
inline constexpr int kLinkUp = 1;
inline constexpr int kLinkDown = 2;

// Ids of the store nodes' records.
inline constexpr uint32_t kNodePc = 100;
inline constexpr uint32_t kNodePhone = 200;
inline constexpr uint32_t kNodeSim = 300;
inline constexpr uint32_t kNodeSim2 = 400;

}  // namespace contacts
