#pragma once
// Numbers of the composer: its dialog templates, control ids, menu commands,
// timers and the window messages it answers. The composer is a program of
// its own, so its templates keep the numbers its windows were designed with.
#include "platform/core/types.h"

namespace composer {

// Dialog templates and menus.
inline constexpr UINT kTemplateMain = 102;
inline constexpr UINT kTemplatePage = 184;
inline constexpr UINT kTemplateMsgBox = 168;          // CMMSMsgBox
inline constexpr UINT kTemplateMaxFrame = 169;        // CMaxFrameBox
inline constexpr UINT kTemplateDelMsg = 170;          // CDelMsgBox
inline constexpr UINT kTemplateFrameMinHint = 178;    // CFrameMinHint
inline constexpr UINT kTemplateDelMinNum = 179;       // CDelMinNum
inline constexpr UINT kTemplateTextMax = 192;         // CMMSMaxTextBox
inline constexpr UINT kTemplateMaxVolume = 193;       // CMaxVolumeHintDlg
inline constexpr UINT kMenuSlide = 180;
inline constexpr UINT kTemplateTextPage = 129;        // CMMSWORDDlg
inline constexpr UINT kTemplateMusicPage = 154;       // CMediaPlayerDlg

// The slide page (template 184).
inline constexpr int kIdPagePicture = 1181;
inline constexpr int kIdPageText = 1182;
inline constexpr int kIdPageMusic = 1184;
inline constexpr int kIdPagePictureHint = 1212;
inline constexpr int kIdPageMusicHint = 1213;
inline constexpr int kIdPageTextHint = 1149;

// The hint boxes' controls.
inline constexpr int kIdBoxYes = 1;
inline constexpr int kIdBoxNo = 2;
inline constexpr int kIdBoxOk1013 = 1013;
inline constexpr int kIdMsgBoxYes = 1212;
inline constexpr int kIdMsgBoxNo = 1213;
inline constexpr int kIdDelMsgText = 1156;
inline constexpr int kIdDelMinNumText = 1212;
inline constexpr int kIdFrameMinHintText = 1213;
inline constexpr int kIdMaxFrameText = 1155;
inline constexpr int kIdMaxVolumeText = 1219;
inline constexpr int kIdTextMaxText = 1216;
inline constexpr int kIdMsgBoxText = 1154;
// The title in the blue band of each box but CDelMinNum.
inline constexpr int kIdBoxTitle = 1995;

// The main window (template 102).
inline constexpr int kIdReceivers = 1161;
inline constexpr int kIdReceiversCaption = 1173;
inline constexpr int kIdReceiversCounter = 1171;
inline constexpr int kIdPickReceivers = 1013;
inline constexpr int kIdSubject = 1094;
inline constexpr int kIdSubjectCaption = 1174;
inline constexpr int kIdSubjectCounter = 1153;
inline constexpr int kIdSize = 1098;
inline constexpr int kIdSizeCaption = 1175;
inline constexpr int kIdSizeLimit = 1177;
inline constexpr int kIdTotal = 1148;
inline constexpr int kIdTotalCaption = 1176;
inline constexpr int kIdTotalUnit = 1178;
inline constexpr int kIdInsertSlide = 1114;
inline constexpr int kIdDeleteSlide = 1115;
inline constexpr int kIdSlideSeconds = 1116;
inline constexpr int kIdSlideLonger = 1146;
inline constexpr int kIdSlideShorter = 1147;
inline constexpr int kIdSlideSecondsCaption = 1212;
inline constexpr int kIdSlideSecondsUnit = 1213;
inline constexpr int kIdTabs = 1135;
inline constexpr int kIdPicture = 1045;
inline constexpr int kIdMusicIcon = 1170;
inline constexpr int kIdTextLabel = 1167;
inline constexpr int kIdPlay = 1044;
inline constexpr int kIdPause = 1168;
inline constexpr int kIdAddAttachment = 1218;
inline constexpr int kIdRemoveAttachment = 1118;
inline constexpr int kIdAttachments = 1217;
inline constexpr int kIdSave = 1157;
inline constexpr int kIdSend = 1158;
inline constexpr int kIdClose = 1172;
inline constexpr int kIdGroup = 1162;
inline constexpr int kIdPlayer = 999;

// The text page (template 129).
inline constexpr int kIdTextContent = 1017;
inline constexpr int kIdTextOpen = 1018;
inline constexpr int kIdTextSave = 1019;
inline constexpr int kIdTextClose = 1212;

// The music page (template 154).
inline constexpr int kIdMusicAdd = 1002;
inline constexpr int kIdMusicPlay = 1003;
inline constexpr int kIdMusicPause = 1004;
inline constexpr int kIdMusicStop = 1005;
inline constexpr int kIdMusicTree = 1008;
inline constexpr int kIdMusicStatus = 1009;
inline constexpr int kIdMusicSave = 1108;
inline constexpr int kIdMusicClose = 1206;
inline constexpr int kIdMusicPlayer = 1217;

// The about box (template 100).

// The slide context menu (menu 180, first popup).
inline constexpr UINT kCmdNewSlide = 32798;
inline constexpr UINT kCmdDeleteSlide = 32799;
inline constexpr UINT kCmdEditPicture = 32809;
inline constexpr UINT kCmdRemovePicture = 32810;
inline constexpr UINT kCmdEditText = 32811;
inline constexpr UINT kCmdRemoveText = 32812;
inline constexpr UINT kCmdEditMusic = 32813;
inline constexpr UINT kCmdRemoveMusic = 32814;

// The system menu's about item.
inline constexpr UINT kCmdAbout = 16;

// Timers of the main window.
inline constexpr UINT_PTR kTimerSlideShow = 1;

// Window messages (the ones other programs send are in ui/toolkit/ComposerLink.h).
// The slide page asks its owner to edit a part of the slide.
inline constexpr UINT WM_SLIDE_EDIT_PICTURE = 11024;
inline constexpr UINT WM_SLIDE_EDIT_TEXT = 11025;
inline constexpr UINT WM_SLIDE_EDIT_MUSIC = 11026;

}  // namespace composer
