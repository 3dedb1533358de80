#pragma once
// The record the main program sends the online updater (WM_COPYDATA, 1100
// bytes, little-endian, every byte not named here 0), and the updater's
// 8-byte notices. The five texts come from [UPDATE] of "UpdateCfg.ini" in
// the program folder, as 8-bit text of at most 63 bytes, cut at a character
// boundary and terminated.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace shell {

constexpr size_t kUpdaterCommandSize = 1100;
constexpr size_t kUpdaterDeviceOffset = 136;
constexpr size_t kUpdaterSoftwareOffset = 200;
constexpr size_t kUpdaterFirmwareOffset = 264;
constexpr size_t kUpdaterImeiOffset = 328;
constexpr size_t kUpdaterGroupOffset = 392;
constexpr size_t kUpdaterTextField = 64;
static_assert(kUpdaterGroupOffset + kUpdaterTextField == 456);

// Commands and sub-commands.
enum : int32_t { kUpdaterInitialise = 1, kUpdaterCheck = 2 };
enum : int32_t { kUpdaterCheckNow = 1, kUpdaterCheckAfterDelay = 3 };
// Notices from the updater: its window (value) registers; the heartbeat.
enum : int32_t { kUpdaterRegister = 1, kUpdaterHeartbeat = 2 };
constexpr size_t kUpdaterNoticeSize = 8;

struct UpdaterTexts {
  std::string device, software, firmware, imei, group;
};

// [UPDATE] DEVICE, SOFTWARE_VERSION, FIRMWARE_VERSION, IMEI_ID and
// CLINT_GROUP of `configFile` (each read to at most 127 characters).
UpdaterTexts ReadUpdaterTexts(const std::u16string& configFile);

std::array<uint8_t, kUpdaterCommandSize> BuildUpdaterCommand(int32_t command, int32_t subCommand,
                                                             const UpdaterTexts& texts);

}  // namespace shell
