/*
 * Fixes the numbers by which the window's templates, controls, menus, commands and messages are
 * known. A number is unique within its kind but not across kinds: 20000 is both the main template
 * and the minimise control, so it means something only together with the call it is passed to. The
 * phone list's commands and the PC list's share no number, so a command alone tells which list it
 * belongs to.
 */
#pragma once
// Template, control, command and message numbers of the file manager window.
#include "platform/window/window.h"
#include "ui/toolkit/HostMessages.h"

namespace files {

inline constexpr UINT kTemplateMain = 20000;
inline constexpr UINT kTemplateRename = 20005;

// Controls.
inline constexpr int kIdClose = 2;
inline constexpr int kIdMinimise = 20000;
inline constexpr int kIdPcList = 20002;
inline constexpr int kIdPhoneList = 20003;
inline constexpr int kIdPcTree = 20004;
inline constexpr int kIdPhoneTree = 20006;
inline constexpr int kIdLogo = 20018;
inline constexpr int kIdFilesIcon = 20019;
inline constexpr int kIdTitle = 20022;
inline constexpr int kIdDelete = 20023;
inline constexpr int kIdCopy = 20024;
inline constexpr int kIdCut = 20025;
inline constexpr int kIdPaste = 20026;
inline constexpr int kIdCaptionDelete = 20027;
inline constexpr int kIdCaptionCopy = 20028;
inline constexpr int kIdCaptionCut = 20029;
inline constexpr int kIdCaptionPaste = 20030;
// The rename dialog's edits and their labels.
inline constexpr int kIdOldName = 20016;
inline constexpr int kIdNewName = 20017;
inline constexpr int kIdOldLabel = 20031;
inline constexpr int kIdNewLabel = 20032;

// Menus.
inline constexpr UINT kMenuPhone = 20002;
// Menus and lists cross over: as a control, 20003 is the phone list and 20002 the PC list.
inline constexpr UINT kMenuPc = 20003;

// Commands of the phone list.
inline constexpr int kCmdPhoneOpen = 32771;
inline constexpr int kCmdPhoneCut = 32773;
inline constexpr int kCmdPhoneCopy = 32774;
inline constexpr int kCmdPhonePaste = 32775;
inline constexpr int kCmdPhoneSelectAll = 32776;
inline constexpr int kCmdPhoneUnselect = 32777;
inline constexpr int kCmdPhoneDelete = 32778;
inline constexpr int kCmdPhoneUp = 32780;
// Commands of the PC list.
inline constexpr int kCmdPcDelete = 32792;
inline constexpr int kCmdPcRename = 32793;
inline constexpr int kCmdPcCopy = 32795;
inline constexpr int kCmdPcPaste = 32796;
inline constexpr int kCmdPcCut = 32797;
inline constexpr int kCmdPcSelectAll = 32801;
inline constexpr int kCmdPcUnselect = 32802;
inline constexpr int kCmdPcOpen = 32804;
inline constexpr int kCmdPcUp = 32805;

// Messages.
using hostmsg::kMsgLanguageChanged;
using hostmsg::kMsgDeviceState;
inline constexpr UINT kMsgFileProgressQuery = 1224;
// Takes its value from the host's messages, so a change there carries over to the window.
inline constexpr UINT kMsgPluginShow = hostmsg::kMsgFilesShow;  // wParam: shown
inline constexpr WPARAM kLinkUp = 1;
inline constexpr WPARAM kLinkDown = 2;

// Images of the phone image list.
inline constexpr int kImageOpened = 0;
// Positions in the image list, so they hold only while its images keep their order.
inline constexpr int kImagePhone = 7;
inline constexpr int kImageFile = 8;

}  // namespace files
