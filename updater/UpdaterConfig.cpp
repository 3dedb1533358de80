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
  c.firmwareOnly = integer(u"FEATURE_SWITCH", u"UPDATE_FIRMWARE_ONLY", 1) == 1;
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
  return WriteServicePaths(folders.settingsFile, folders.download, folders.program) && made;
}

}  // namespace updater
