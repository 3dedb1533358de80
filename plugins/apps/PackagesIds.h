#pragma once
// Template, control and message numbers of the applications window. Dialog
// templates are registered for the whole process: this module keeps to
// 15000 and 17000-17099.
#include "platform/window/window.h"
#include "ui/toolkit/HostMessages.h"

namespace apps {

inline constexpr UINT kTemplatePane = 15000;
inline constexpr UINT kTemplateSystem = 17009;
inline constexpr UINT kTemplateInstalled = 17010;
inline constexpr UINT kTemplateWaiting = 17011;
inline constexpr UINT kTemplateProgress = 17014;

// The pane.
inline constexpr int kIdClose = 2;
inline constexpr int kIdMinimise = 3;
inline constexpr int kIdLogo = 7;
inline constexpr int kIdIcon = 9091;
inline constexpr int kIdTitle = 9087;
inline constexpr int kIdTree = 17001;
// The installed panel.
inline constexpr int kIdInstalledList = 17019;
inline constexpr int kIdInstalledRefresh = 17024;
inline constexpr int kIdUninstall = 17025;
inline constexpr int kIdInstall = 17026;
inline constexpr int kIdInstalledSearchButton = 17052;
inline constexpr int kIdInstalledSearch = 17054;
inline constexpr int kIdBackup = 17057;
inline constexpr int kIdViewBackup = 17058;
inline constexpr int kIdLabelInstalledRefresh = 17039;
inline constexpr int kIdLabelUninstall = 17040;
inline constexpr int kIdLabelInstall = 17041;
inline constexpr int kIdLabelBackup = 17059;
inline constexpr int kIdLabelViewBackup = 17060;
inline constexpr int kIdLabelInstalledSearch = 17064;
// The system panel.
inline constexpr int kIdSystemList = 17018;
inline constexpr int kIdSystemRefresh = 17023;
inline constexpr int kIdLabelSystemRefresh = 17035;
inline constexpr int kIdSystemSearchButton = 17055;
inline constexpr int kIdSystemSearch = 17056;
inline constexpr int kIdLabelSystemSearch = 17061;
// The queue panel.
inline constexpr int kIdQueueList = 17020;
inline constexpr int kIdQueueSearchButton = 17050;
inline constexpr int kIdQueueSearch = 17051;
// The progress window.
inline constexpr int kIdProgressPicture = 17062;
inline constexpr int kIdProgressStatus = 17063;

// Panels by the tree's item data.
inline constexpr int kPanelRoot = 1;
inline constexpr int kPanelSystem = 2;
inline constexpr int kPanelInstalled = 3;
inline constexpr int kPanelQueue = 4;

// From the main program.
inline constexpr UINT kMsgPluginShow = hostmsg::kMsgAppsShow;
using hostmsg::kMsgDeviceState;
using hostmsg::kMsgLanguageChanged;
inline constexpr int kLinkUp = 1;
inline constexpr int kLinkDown = 2;

// Inside the window: the load of a show, after the show's message has been
// answered; a queue row's new status (wParam row, lParam a QueueStatus).
inline constexpr UINT kMsgShowLoad = WM_APP + 41;
inline constexpr UINT kMsgQueueStatus = WM_APP + 42;
enum QueueStatus : int { kQueueProceeding = 1, kQueueSuccess = 2, kQueueFailed = 3 };

}  // namespace apps
