#pragma once
// The updater's four dialog resources and their control numbers. The
// templates give each control a place; the skin file ("UPDATER_SECTION")
// gives the final layout.
#include "platform/core/types.h"

namespace updater {

enum : UINT { IDD_UPDATE_CONFIRM = 129, IDD_UPDATE_CHOICE = 130, IDD_UPDATE_PROCESS = 131, IDD_UPDATER_MAIN = 132 };

// The main window.
enum : int {
  IDC_MAIN_LOGO = 1007,
  IDC_MAIN_STATUS_CAP = 1008,
  IDC_MAIN_STATUS = 1009,
  IDC_MAIN_NAME_CAP = 1010,
  IDC_MAIN_NAME = 1011,
  IDC_MAIN_FIRMWARE_CAP = 1012,
  IDC_MAIN_FIRMWARE = 1013,
  IDC_MAIN_SOFTWARE_CAP = 1014,
  IDC_MAIN_SOFTWARE = 1015,
  IDC_MAIN_GROUP = 1016,
  IDC_MAIN_HINT = 1017,
  IDC_MAIN_CLOSE = 1018,
  IDC_MAIN_TITLE = 1041,
};

// The confirmation.
enum : int {
  IDC_CONFIRM_WORD = 1019,
  IDC_CONFIRM_LOGO = 1020,
  IDC_CONFIRM_NEXT = 1021,
  IDC_CONFIRM_DESCRIPTION = 1022,
  IDC_CONFIRM_TITLE = 1043,
};

// The choice of packages.
enum : int {
  IDC_CHOICE_BACK = 1001,
  IDC_CHOICE_LIST = 1002,
  IDC_CHOICE_DESCRIPTION = 1003,
  IDC_CHOICE_UPDATE = 1004,
  IDC_CHOICE_TITLE = 1044,  // the window title on the skin's title band
};

// The update process window.
enum : int {
  IDC_PROCESS_DETAILS = 1023,
  IDC_PROCESS_PROGRESS = 1024,
  IDC_PROCESS_ELAPSED_CAP = 1025,
  IDC_PROCESS_ELAPSED = 1026,
  IDC_PROCESS_PERCENT_CAP = 1027,
  IDC_PROCESS_PERCENT = 1028,
  IDC_PROCESS_OS = 1029,
  IDC_PROCESS_KEEPPOWER = 1030,
  IDC_PROCESS_RECOVERY = 1031,
  IDC_PROCESS_STEP = 1032,
  IDC_PROCESS_STEP_DETAIL = 1033,
  IDC_PROCESS_FIRMWARE_CAP = 1034,
  IDC_PROCESS_FIRMWARE = 1035,
  IDC_PROCESS_SOFTWARE_CAP = 1036,
  IDC_PROCESS_SOFTWARE = 1037,
  IDC_PROCESS_NAME_CAP = 1038,
  IDC_PROCESS_NAME = 1039,
  IDC_PROCESS_LOGO = 1040,
  IDC_PROCESS_TITLE = 1042,
};

// Registers the four templates once per process.
void RegisterUpdaterTemplates();

}  // namespace updater
