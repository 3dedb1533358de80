/*
 * Reads the updater's keys from App.Config.ini, derives its folders from the program folder and
 * picks the suite language whose file is on disk. The reading functions take the settings path
 * from their caller and keep nothing between calls. PrepareUpdaterFolders is the one function here
 * that changes the disk; it takes the paths GetUpdaterFolders has put together.
 */
#include "updater/UpdaterConfig.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "updater/link/UpdateSettings.h"

namespace updater {

std::u16string AppConfigPath() { return velmar::Utf8ToUtf16(velmar::ProgramFolder() + "/App.Config.ini"); }

UpdaterAppConfig ReadUpdaterAppConfig(const std::u16string& file) {
  UpdaterAppConfig c;
  auto integer = [&](const char16_t* section, const char16_t* key, int def) {
    return velmar::ini::ReadInt(file, section, key, def);
  };
  auto text = [&](const char16_t* section, const char16_t* key, const std::u16string& def) {
    return velmar::ini::ReadString(file, section, key, def);
  };
  // Just the value 1 turns this on: a missing key gives 1 and so true, while 0 or 2 gives false.
  // The switches below keep the integer as it was read.
  c.firmwareOnly = integer(u"FEATURE_SWITCH", u"UPDATE_FIRMWARE_ONLY", 1) == 1;
  // From here on each default is the member's own initial value, so a default is changed in the
  // struct, not here.
  c.toolWindow = integer(u"FEATURE_SWITCH", u"TASKBAR_HAVE_LOG0_TITLEBAR_NONE", c.toolWindow);
  c.itemChoiceHide = integer(u"FEATURE_SWITCH", u"UPDATE_ITEM_CHOICE_HIDE", c.itemChoiceHide);
  c.listNoGridlines = integer(u"FEATURE_SWITCH", u"LIST_NOT_SHOW_GRIDLINES", c.listNoGridlines);
  c.skinFolder = text(u"APP_SECTION", u"APP_SKIN_FOLDER", c.skinFolder);
  c.stringFile = text(u"APP_SECTION", u"APP_STRING_FILE", c.stringFile);
  c.logWriteOn = integer(u"APP_SECTION", u"APP_LOG_WRITE_ON", c.logWriteOn);
  c.pcsoftVersion = text(u"APP_SECTION", u"APP_PCSOFT_VERSION", c.pcsoftVersion);
  c.pcsoftInterVersion = text(u"APP_SECTION", u"APP_PCSOFT_INTERVERSION", c.pcsoftInterVersion);
  c.diagService = text(u"BI_DEV_SECTION", u"BI_DEV_DIAG_SERVICE", c.diagService);
  c.dialogIcon = text(u"UPDATER_SECTION", u"CM_UPDATER_DIALOGICON", c.dialogIcon);
  c.choiceColumnWidths = text(u"UPDATER_SECTION", u"UI_UPDATE_CHOICE_PACKAGE_LIST_COL_WIDTH", c.choiceColumnWidths);
  return c;
}

UpdaterFolders GetUpdaterFolders() {
  UpdaterFolders f;
  f.program = velmar::Utf8ToUtf16(velmar::ProgramFolder() + "/");
  f.settingsFile = f.program + kUpdateSettingsFile;
  f.download = f.program + u"download/";
  return f;
}

bool PrepareUpdaterFolders(const UpdaterFolders& folders) {
  const bool made = velmar::MakeDirs(velmar::Utf16ToUtf8(folders.download));
  // The paths are written even when the folder could not be made; `made` is tested last so that it
  // cannot skip the write.
  return WriteServicePaths(folders.settingsFile, folders.download, folders.program) && made;
}

std::vector<SuiteLanguage> SuiteLanguages(const std::u16string& appConfig) {
  std::vector<SuiteLanguage> languages;
  const int count = velmar::ini::ReadInt(appConfig, u"UI_LANG_SECTION", u"LAN_COUNT", 0);
  // Entries count from 1, and 64 bounds the loop whatever LAN_COUNT says. A gap does not end the
  // list: without ID_MENU_LAN2, entries 1 and 3 are still returned.
  for (int i = 1; i <= count && i <= 64; ++i) {
    const std::u16string n = velmar::Utf8ToUtf16(std::to_string(i));
    SuiteLanguage language{velmar::ini::ReadString(appConfig, u"UI_LANG_SECTION", u"ID_MENU_LAN" + n),
                           velmar::ini::ReadString(appConfig, u"UI_LANG_SECTION", u"ID_MENU_LOCALE_NAME" + n)};
    if (!language.file.empty()) languages.push_back(std::move(language));
  }
  return languages;
}

std::optional<SuiteLanguage> ChooseSuiteLanguage(const std::u16string& appConfig, LANGID system) {
  auto exists = [](const SuiteLanguage& language) {
    // A plain file name of the language folder, nothing else.
    if (language.file.find_first_of(u"/\\") != std::u16string::npos || language.file == u"..") return false;
    return velmar::FileExists(velmar::ProgramFolder() + "/Resource/Language/" + velmar::Utf16ToUtf8(language.file));
  };
  const auto languages = SuiteLanguages(appConfig);
  for (const auto& language : languages) {
    const LANGID id = velmar::LangIdFromLocale(velmar::Utf16ToUtf8(language.locale));
    // Comparing primary languages ignores the region: 0x0C07 and 0x0407 both come down to 0x07. An
    // id of 0 names no language and must not match.
    if (id != 0 && PRIMARYLANGID(id) == PRIMARYLANGID(system) && exists(language)) return language;
  }
  for (const auto& language : languages)
    if (exists(language)) return language;
  return std::nullopt;
}

}  // namespace updater
