#pragma once
// Numbers of the e-mail export window: its dialog template, control ids and
// the window messages it answers. Template numbers are process-wide in a
// host, so this module keeps to the 16000 range.
#include "platform/core/types.h"
#include "ui/toolkit/HostMessages.h"

namespace email {

inline constexpr UINT kTemplateMain = 16000;
// The export's progress window (the toolkit's CLoadProgressDlg).
inline constexpr UINT kTemplateProgress = 16001;
inline constexpr int kIdProgressAnimation = 1010;
inline constexpr int kIdProgressLabel = 1011;
inline constexpr int kIdProgressCount = 1012;

inline constexpr int kIdTip = 1000;
inline constexpr int kIdTree = 1001;
inline constexpr int kIdClose = 1002;
inline constexpr int kIdLogo = 1003;
inline constexpr int kIdOK = 1004;
inline constexpr int kIdCancel = 1005;

using hostmsg::kMsgDeviceState;
inline constexpr UINT kMsgActivate = hostmsg::kMsgEmailShow;  // this plug-in's WM_PLUGIN_SHOW

inline constexpr int kLinkUp = 1;

}  // namespace email
