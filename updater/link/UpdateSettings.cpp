/*
 * Moves the update settings between the ini file, the settings structure and the updater's command
 * record. Reading starts from a structure holding its defaults and replaces each field with the
 * file's value, cut to its length limit. The service paths are written under the same section and
 * key names that reading uses. Building a command only takes texts from settings already read and
 * touches no file.
 */
#include "updater/link/UpdateSettings.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"

namespace updater {

namespace {

// A string read into a buffer of `size` characters: at most size - 1 of them.
std::u16string ReadCut(const std::u16string& file, const char16_t* section, const char16_t* key,
                       const std::u16string& def, size_t size) {
  // The default goes through the same cut as a value from the file.
  std::u16string value = velmar::ini::ReadString(file, section, key, def);
  // One character is kept back for the terminator of a reader's buffer, so 128 gives at most 127.
  // `size` must be at least 1, or the subtraction wraps round.
  value.resize(velmar::Utf16CutPoint(value, size - 1));
  return value;
}

}  // namespace

std::u16string UpdateSettingsPath() {
  return velmar::Utf8ToUtf16(velmar::ProgramFolder() + "/") + kUpdateSettingsFile;
}

UpdateSettings ReadUpdateSettings(const std::u16string& file) {
  // The member initialisers are the only place the defaults stand: each call below passes the
  // field's present value as the default for its key.
  UpdateSettings s;
  auto integer = [&](const char16_t* key, int def) { return velmar::ini::ReadInt(file, kUpdateSection, key, def); };
  auto text = [&](const char16_t* section, const char16_t* key, const std::u16string& def, size_t size) {
    return ReadCut(file, section, key, def, size);
  };
  s.enableUpdate = integer(u"ENABLE_UPDATE", s.enableUpdate);
  s.startDelayTime = integer(u"START_DELAY_TIME", s.startDelayTime);
  s.device = text(kUpdateSection, u"DEVICE", s.device, 128);
  s.softwareVersion = text(kUpdateSection, u"SOFTWARE_VERSION", s.softwareVersion, 128);
  s.firmwareVersion = text(kUpdateSection, u"FIRMWARE_VERSION", s.firmwareVersion, 128);
  s.imeiId = text(kUpdateSection, u"IMEI_ID", s.imeiId, 128);
  s.clintGroup = text(kUpdateSection, u"CLINT_GROUP", s.clintGroup, 128);
  s.featureForceCmupdate = integer(u"FEATURE_FORCE_CMUPDATE", s.featureForceCmupdate);
  s.resumeDown = integer(u"ResumeDown", s.resumeDown);
  s.showDownloadDetails = integer(u"ShowDownloadDetails", s.showDownloadDetails);
  s.deviceVid = text(kUpdateSection, u"DEVICE_VID", s.deviceVid, 520);
  s.devicePid = text(kUpdateSection, u"DEVICE_PID", s.devicePid, 520);
  s.ejectDevicePid = text(kUpdateSection, u"EJECT_DEVICE_PID", s.ejectDevicePid, 520);
  // What WriteServicePaths stored comes back here, so a folder path longer than 519 characters
  // returns shortened.
  s.updatePath = text(kServiceSection, kUpdatePathKey, s.updatePath, 520);
  s.appPath = text(kServiceSection, kAppPathKey, s.appPath, 520);
  s.extendParam = text(kClientInfoSection, u"EXTEND_PARAM", s.extendParam, 520);
  return s;
}

bool WriteServicePaths(const std::u16string& file, const std::u16string& downloadFolder,
                       const std::u16string& programFolder) {
  // Both results are taken before they are combined; calling the second write inside the && would
  // skip it when the first fails.
  const bool download = WritePrivateProfileStringW(kServiceSection, kUpdatePathKey, downloadFolder.c_str(), file.c_str());
  const bool app = WritePrivateProfileStringW(kServiceSection, kAppPathKey, programFolder.c_str(), file.c_str());
  return download && app;
}

_UPDATER_COMMAND CommandFromSettings(int32_t command, int32_t sub, const UpdateSettings& settings) {
  _UPDATER_COMMAND record{};
  record.command = command;
  record.sub = sub;
  // The settings count UTF-16 characters, the record bytes: 127 characters can become 381 bytes in
  // UTF-8, so SetField cuts again to the field's own size.
  SetField(record.block.device, velmar::Utf16ToUtf8(settings.device));
  SetField(record.block.softwareversion, velmar::Utf16ToUtf8(settings.softwareVersion));
  SetField(record.block.firmwareversion, velmar::Utf16ToUtf8(settings.firmwareVersion));
  SetField(record.block.unsignedid, velmar::Utf16ToUtf8(settings.imeiId));
  SetField(record.block.clientgroup, velmar::Utf16ToUtf8(settings.clintGroup));
  return record;
}

}  // namespace updater
