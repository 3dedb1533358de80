#pragma once
// "UpdateCfg.ini" in the program folder: the online update's settings that
// the main program, the update-options page and the updater share (the
// update agent is given the same file). Every key with its default; a
// missing file reads as all defaults. Strings are cut as the readers' buffers
// cut them (127 or 519 characters).
#include <string>

#include "updater/link/UpdaterRecords.h"

namespace updater {

// The file's name and the sections and keys.
inline constexpr char16_t kUpdateSettingsFile[] = u"UpdateCfg.ini";
inline constexpr char16_t kUpdateSection[] = u"UPDATE";
inline constexpr char16_t kServiceSection[] = u"Service";
inline constexpr char16_t kClientInfoSection[] = u"CLIENT_INFO";
// Written by the updater, read by no program of the suite (left for the agent).
inline constexpr char16_t kFeatureCloseUiMainKey[] = u"FEATURE_CMUPDATE_CLOSE_UIMAIN";
inline constexpr char16_t kUpdateStateKey[] = u"UPDATE_STATE";
inline constexpr char16_t kUpdatePathKey[] = u"UPDATE_PATH";
inline constexpr char16_t kAppPathKey[] = u"APP_PATH";

struct UpdateSettings {
  // [UPDATE]
  int enableUpdate = 0;     // ENABLE_UPDATE: 1 = the automatic check after the start delay
  int startDelayTime = 0;   // START_DELAY_TIME, seconds
  std::u16string device;    // DEVICE, SOFTWARE_VERSION, FIRMWARE_VERSION, IMEI_ID, CLINT_GROUP:
  std::u16string softwareVersion;  // the main program's check requests
  std::u16string firmwareVersion;
  std::u16string imeiId;
  std::u16string clintGroup;
  int featureForceCmupdate = 0;  // FEATURE_FORCE_CMUPDATE
  int resumeDown = 0;            // ResumeDown
  int showDownloadDetails = 0;   // ShowDownloadDetails
  // The phone's USB ids, four hexadecimal digits: its vendor, its
  // diagnostic-port device and its storage-disk device.
  std::u16string deviceVid = u"1782";      // DEVICE_VID
  std::u16string devicePid = u"4D00";      // DEVICE_PID
  std::u16string ejectDevicePid = u"4D01"; // EJECT_DEVICE_PID
  // [Service], written by the updater at every start.
  std::u16string updatePath;  // UPDATE_PATH: the download folder
  std::u16string appPath;     // APP_PATH: the program folder
  // [CLIENT_INFO]
  std::u16string extendParam = u"EFS";  // EXTEND_PARAM
};

// "UpdateCfg.ini" in the program folder.
std::u16string UpdateSettingsPath();
UpdateSettings ReadUpdateSettings(const std::u16string& file);

// [Service]: the download folder and the program folder, each as given
// (with its trailing separator). True when both were written.
bool WriteServicePaths(const std::u16string& file, const std::u16string& downloadFolder,
                       const std::u16string& programFolder);

// The main program's request to the updater: command and sub-command, and
// the five [UPDATE] texts in their fields of the block.
_UPDATER_COMMAND CommandFromSettings(int32_t command, int32_t sub, const UpdateSettings& settings);

}  // namespace updater
