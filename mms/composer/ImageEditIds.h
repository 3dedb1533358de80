#pragma once
// Numbers of the picture editor's windows: templates and control ids, as
// its windows were designed with.
#include "platform/core/types.h"

namespace composer {

inline constexpr UINT kTemplatePicEdit = 185;   // CImageFiltersEditMain
inline constexpr UINT kTemplateResize = 186;    // CMMSZoomNew
inline constexpr UINT kTemplateRotate = 187;    // CMMSRotateNew
inline constexpr UINT kTemplateColor = 188;     // CMMSColorNew
inline constexpr UINT kTemplateLight = 189;     // CHSVColorNew
inline constexpr UINT kTemplateEffects = 190;   // CSpecialEditNew
inline constexpr UINT kTemplateOriginal = 191;  // CMMSOriginalPic
inline constexpr UINT kTemplateEffectBusy = 194;  // the busy box of an effect

// The editor.
inline constexpr int kIdEditOpen = 1124;
inline constexpr int kIdEditSave = 1019;
inline constexpr int kIdEditUndo = 1059;
inline constexpr int kIdEditRedo = 1061;
inline constexpr int kIdEditCompare = 1062;
inline constexpr int kIdEditResize = 1058;
inline constexpr int kIdEditRotate = 1092;
inline constexpr int kIdEditClose = 1172;
inline constexpr int kIdEditLightButton = 1199;
inline constexpr int kIdEditColorButton = 1053;
inline constexpr int kIdEditEffectsButton = 1200;
inline constexpr int kIdEditPicture = 1185;
// The title in the blue band of the editor, the rotate and the resize dialog.
inline constexpr int kIdPicEditTitle = 1995;
// The compare view.
inline constexpr int kIdOriginalPicture = 1205;
// The busy box of an effect: its animation and its text.
inline constexpr int kIdEffectBusyPicture = 1220;
inline constexpr int kIdEffectBusyStatus = 1221;
inline constexpr int kIdEffectBusyTitle = 1222;

// The rotate dialog.
inline constexpr int kIdRotateHorizontal = 1109;
inline constexpr int kIdRotateClockwise = 1112;
inline constexpr int kIdRotateCounter = 1111;
inline constexpr int kIdRotateVertical = 1110;
inline constexpr int kIdRotateClose = 1188;
inline constexpr int kIdRotatePicture = 1195;

// The resize dialog.
inline constexpr int kIdResizeWidth = 1117;
inline constexpr int kIdResizeHeight = 1089;
inline constexpr int kIdResizeKeepRatio = 1130;
inline constexpr int kIdResizeOk = 1187;
inline constexpr int kIdResizeCancel = 1054;
inline constexpr int kIdResizeHint = 1207;
inline constexpr int kIdResizeWidthHint = 1208;
inline constexpr int kIdResizeHeightHint = 1209;
inline constexpr int kIdResizePixel = 1210;
inline constexpr int kIdResizePixel1 = 1211;
inline constexpr int kIdResizeWarning = 1217;

// The panels: sliders, labels, buttons and the effects' radio buttons.
inline constexpr int kIdSlider1 = 1046;
inline constexpr int kIdSlider2 = 1047;
inline constexpr int kIdSlider3 = 1048;
inline constexpr int kIdColorRedLabel = 1209;
inline constexpr int kIdColorGreenLabel = 1210;
inline constexpr int kIdColorBlueLabel = 1211;
inline constexpr int kIdColorApply = 1201;
inline constexpr int kIdColorReset = 1202;
inline constexpr int kIdLightApply = 1013;
inline constexpr int kIdLightReset = 1118;
inline constexpr int kIdLightLabel1 = 1206;
inline constexpr int kIdLightLabel2 = 1207;
inline constexpr int kIdLightLabel3 = 1208;
inline constexpr int kIdEffectFog = 1049;
inline constexpr int kIdEffectSoften = 1050;
inline constexpr int kIdEffectNegative = 1051;
inline constexpr int kIdEffectSharpen = 1196;
inline constexpr int kIdEffectSketch = 1197;
inline constexpr int kIdEffectBlackWhite = 1198;
inline constexpr int kIdEffectsApply = 1203;
inline constexpr int kIdEffectsReset = 1204;

}  // namespace composer
