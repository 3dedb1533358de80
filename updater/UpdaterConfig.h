#pragma once
// The updater's own keys of the suite's settings file "App.Config.ini", with
// their defaults, and its folders: the program folder, "UpdateCfg.ini" in it
// and the download folder.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/sysinfo.h"
#include "updater/link/UsbIds.h"

namespace updater {

struct UpdaterAppConfig {
  // [FEATURE_SWITCH]
  bool firmwareOnly = true;        // UPDATE_FIRMWARE_ONLY == 1 (default 1): no software version
  int toolWindow = 0;              // TASKBAR_HAVE_LOG0_TITLEBAR_NONE: not 0 = tool-window style
  int itemChoiceHide = 0;          // UPDATE_ITEM_CHOICE_HIDE
  int listNoGridlines = 0;         // LIST_NOT_SHOW_GRIDLINES
  // [APP_SECTION]
  std::u16string skinFolder = u"\\SKIN\\DEFAULT\\";  // APP_SKIN_FOLDER, beside the program
  std::u16string stringFile;       // APP_STRING_FILE
  int logWriteOn = 0;              // APP_LOG_WRITE_ON: 1 writes the trace file
  std::u16string pcsoftVersion;    // APP_PCSOFT_VERSION
  std::u16string pcsoftInterVersion;  // APP_PCSOFT_INTERVERSION
  // [BI_DEV_SECTION] BI_DEV_DIAG_SERVICE: the registry key of the phone's
  // serial driver service.
  std::u16string diagService = kDefaultDiagService;
  // [UPDATER_SECTION]
  std::u16string dialogIcon;       // CM_UPDATER_DIALOGICON: icon of the update windows
  std::u16string choiceColumnWidths;  // UI_UPDATE_CHOICE_PACKAGE_LIST_COL_WIDTH
};

// "App.Config.ini" in the program folder.
std::u16string AppConfigPath();
UpdaterAppConfig ReadUpdaterAppConfig(const std::u16string& file);

struct UpdaterFolders {
  std::u16string program;       // the program folder with a trailing separator
  std::u16string settingsFile;  // program + "UpdateCfg.ini"
  std::u16string download;      // program + "download" + separator
};
UpdaterFolders GetUpdaterFolders();
// Makes the download folder with its missing parents and writes both
// folders into [Service] of the settings file (for the update agent). True
// when the folder exists and both keys were written.
bool PrepareUpdaterFolders(const UpdaterFolders& folders);

// A language of the suite: [UI_LANG_SECTION] ID_MENU_LANn and
// ID_MENU_LOCALE_NAMEn of App.Config.ini.
struct SuiteLanguage {
  std::u16string file;    // "German.ini", in "Resource/Language" of the program folder
  std::u16string locale;  // "de"
};
std::vector<SuiteLanguage> SuiteLanguages(const std::u16string& appConfig);
// The suite's language for the system's language `system`: the first whose
// locale names the same language and whose file exists, else the first
// language whose file exists; nothing when no language file exists.
std::optional<SuiteLanguage> ChooseSuiteLanguage(const std::u16string& appConfig, LANGID system);

}  // namespace updater
