// The settings the updater shares through UpdateCfg.ini and reads from
// App.Config.ini, its folders, and the records between the two programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"
#include "updater/UpdaterConfig.h"
#include "updater/link/UpdateSettings.h"
#include "updater/link/UpdaterRecords.h"

namespace {

namespace fs = std::filesystem;
using velmar::Utf8ToUtf16;

TEST(UpdateSettings, AMissingFileReadsAsEveryDefault) {
  velmar::test::ProgramFolder folder;
  ASSERT_FALSE(fs::exists(folder.path() / "UpdateCfg.ini"));
  const auto s = updater::ReadUpdateSettings(updater::UpdateSettingsPath());
  EXPECT_EQ(s.enableUpdate, 0);
  EXPECT_EQ(s.startDelayTime, 0);
  for (const auto* text : {&s.device, &s.softwareVersion, &s.firmwareVersion, &s.imeiId, &s.clintGroup,
                           &s.updatePath, &s.appPath})
    EXPECT_EQ(*text, u"");
  EXPECT_EQ(s.featureForceCmupdate, 0);
  EXPECT_EQ(s.resumeDown, 0);
  EXPECT_EQ(s.showDownloadDetails, 0);
  EXPECT_EQ(s.deviceVid.size(), 4u);
  EXPECT_EQ(s.devicePid.size(), 4u);
  EXPECT_EQ(s.ejectDevicePid.size(), 4u);
  EXPECT_EQ(s.extendParam, u"EFS");

  const auto app = updater::ReadUpdaterAppConfig(updater::AppConfigPath());
  EXPECT_TRUE(app.firmwareOnly);
  EXPECT_EQ(app.toolWindow, 0);
  EXPECT_EQ(app.itemChoiceHide, 0);
  EXPECT_EQ(app.listNoGridlines, 0);
  EXPECT_EQ(app.skinFolder, u"\\SKIN\\DEFAULT\\");
  EXPECT_EQ(app.logWriteOn, 0);
  EXPECT_EQ(app.diagService, u"SYSTEM\\CurrentControlSet\\Services\\QEVusbser6k");
}

TEST(UpdateSettings, ValuesAreReadAndCutAsTheirBuffers) {
  velmar::test::ProgramFolder folder;
  folder.Write("UpdateCfg.ini", "[UPDATE]\nENABLE_UPDATE=1\nSTART_DELAY_TIME=45\nDEVICE=" + std::string(200, 'd') +
                                    "\nCLINT_GROUP=ABCDEFG\nResumeDown=1\nDEVICE_VID=12d1\n"
                                    "[CLIENT_INFO]\nEXTEND_PARAM=" + std::string(600, 'e') + "\n");
  folder.Write("App.Config.ini", "[FEATURE_SWITCH]\nUPDATE_FIRMWARE_ONLY=2\n[APP_SECTION]\nAPP_LOG_WRITE_ON=1\n");
  const auto s = updater::ReadUpdateSettings(updater::UpdateSettingsPath());
  EXPECT_EQ(s.enableUpdate, 1);
  EXPECT_EQ(s.startDelayTime, 45);
  EXPECT_EQ(s.device, std::u16string(127, u'd'));
  EXPECT_EQ(s.clintGroup, u"ABCDEFG");
  EXPECT_EQ(s.resumeDown, 1);
  EXPECT_EQ(s.deviceVid, u"12d1");
  EXPECT_EQ(s.extendParam, std::u16string(519, u'e'));
  const auto app = updater::ReadUpdaterAppConfig(updater::AppConfigPath());
  EXPECT_FALSE(app.firmwareOnly) << "only 1 means firmware-only";
  EXPECT_EQ(app.logWriteOn, 1);
}

TEST(UpdateSettings, TheUpdaterWritesItsFoldersAndMakesTheDownloadFolder) {
  velmar::test::ProgramFolder folder;
  const auto folders = updater::GetUpdaterFolders();
  ASSERT_TRUE(updater::PrepareUpdaterFolders(folders));
  EXPECT_TRUE(fs::is_directory(folder.path() / "download"));
  const auto s = updater::ReadUpdateSettings(folders.settingsFile);
  const std::u16string program = Utf8ToUtf16(folder.path().string());
  EXPECT_EQ(s.appPath, program + u"/");
  EXPECT_EQ(s.updatePath, program + u"/download/");
  // Again on the next start, over what is there.
  ASSERT_TRUE(updater::PrepareUpdaterFolders(folders));
  EXPECT_EQ(updater::ReadUpdateSettings(folders.settingsFile).updatePath, program + u"/download/");
}

TEST(UpdaterRecords, FieldsAreCutAtACharacterBoundaryAndRecordsKeepTheirBytes) {
  updater::_UPDATER_COMMAND command{};
  command.command = updater::UPDATER_COMMAND_UPDATE;
  command.sub = updater::UPDATER_CHECK_AUTOMATIC;
  // 61 bytes, then a 4-byte character that would end past byte 63.
  updater::SetField(command.block.device, std::string(61, 'x') + "\xF0\x9F\x93\xB1" + "more");
  EXPECT_EQ(updater::GetField(command.block.device), std::string(61, 'x'));
  updater::SetField(command.block.unsignedid, std::string(64, '7'));
  EXPECT_EQ(updater::GetField(command.block.unsignedid), std::string(63, '7'));
  command.flag = 1;

  const auto bytes = updater::EncodeCommand(command);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(bytes[8 + 128], 'x');
  EXPECT_EQ(bytes[8 + 128 + 61], 0);
  EXPECT_EQ(bytes[8 + 320 + 62], '7');
  EXPECT_EQ(bytes[8 + 320 + 63], 0);
  EXPECT_EQ(bytes[1096], 1);

  const auto back = updater::DecodeCommand(bytes.data(), bytes.size());
  EXPECT_EQ(updater::EncodeCommand(back), bytes);
  // Longer records are cut at 1100 bytes, shorter ones read as zeros.
  std::string longer(bytes.begin(), bytes.end());
  longer += "trailing";
  EXPECT_EQ(updater::EncodeCommand(updater::DecodeCommand(longer.data(), longer.size())), bytes);
  const auto shorter = updater::DecodeCommand(bytes.data(), 8 + 128 + 10);
  EXPECT_EQ(shorter.command, 2);
  EXPECT_EQ(updater::GetField(shorter.block.device), std::string(10, 'x'));
  EXPECT_EQ(shorter.flag, 0);

  const auto notice = updater::EncodeNotice({updater::UPDATER_NOTICE_REGISTER, 0x01020304});
  EXPECT_EQ(std::vector<uint8_t>(notice.begin(), notice.end()), (std::vector<uint8_t>{1, 0, 0, 0, 4, 3, 2, 1}));
  EXPECT_EQ(updater::DecodeNotice(notice.data(), 8).value, 0x01020304);
}

}  // namespace
