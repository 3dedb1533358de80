#pragma once
// The preview dialog's template and control numbers, its player's and its
// timer's.
#include "platform/core/types.h"

namespace preview {

inline constexpr UINT kTemplatePreview = 2000;

inline constexpr int kIdPicture = 2000;
inline constexpr int kIdText = 2002;
inline constexpr int kIdMusicIcon = 2006;
inline constexpr int kIdClose = 2007;
inline constexpr int kIdPrevious = 2008;
inline constexpr int kIdNext = 2009;
inline constexpr int kIdSubjectCaption = 2010;
inline constexpr int kIdSubject = 2011;
inline constexpr int kIdIndicator = 2012;
inline constexpr int kIdSaveAttachments = 2014;
inline constexpr int kIdPlayer = 999;

inline constexpr UINT_PTR kTimerSlideShow = 1;
// The dialog's message to itself, once it is up, that its message was too
// large to show.
inline constexpr UINT kMsgTellTooLarge = 0x8001;  // WM_APP + 1

// Registers template 2000 once per process.
void RegisterPreviewTemplate();

}  // namespace preview
