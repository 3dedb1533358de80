#pragma once
// adb requests (kind-3 commands): the sub-command number names what the adb
// client is asked to do; the reply record carries success flag 1 when adb did
// it, and the sub-command's reply payload.
#include <atomic>
#include <string>

#include "platform/jobrunner/BkRecords.h"

namespace jobrunner {

// Sub-commands the runner carries out.
constexpr uint16_t ADB_START_SERVER = 0;
constexpr uint16_t ADB_LIST_DEVICES = 9;

// Reply entries of ADB_LIST_DEVICES: serial and state, 40 wide characters each.
constexpr size_t kAdbDeviceEntrySize = 160;
constexpr size_t kAdbMaxDevices = 10;

// Longest an adb client may run before it is killed.
constexpr int kAdbKillTimeoutMs = 120000;

bool IsKnownAdbRequest(uint16_t subCommand);
// Runs the request and fills `reply` (header, token and payload).
void RunAdbRequest(const _BK_CMD_T& cmd, const std::string& serial, const std::atomic<bool>* cancel,
                   _BK_RES_T& reply);

}  // namespace jobrunner
