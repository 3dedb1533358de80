#pragma once
// adb requests (kind-3 commands): the sub-command number names what the adb
// client is asked to do, the payload (UTF-16LE text) what it works on. The
// reply record carries success flag 1 when the phone carried the request out,
// and the sub-command's reply payload. docs/phone-protocol.md has the table of
// sub-commands, argument vectors and replies.
//
// The adb client's exit code is not taken on trust: "connect" exits 0 when
// refused, and a shell command's own status never reaches it (the phone's
// legacy shell has no exit codes), so each request checks what it can see:
// the output, a status line the phone's shell appends, or the pulled file.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jobrunner/BkRecords.h"

namespace jobrunner {

// Sub-commands the runner carries out.
constexpr uint16_t ADB_START_SERVER = 0;
constexpr uint16_t ADB_UNINSTALL = 2;
constexpr uint16_t ADB_INSTALL = 4;
constexpr uint16_t ADB_PULL = 6;
constexpr uint16_t ADB_QUERY_RECORDS = 7;
constexpr uint16_t ADB_FORWARD = 8;
constexpr uint16_t ADB_LIST_DEVICES = 9;
constexpr uint16_t ADB_READ_PROPERTY = 11;
constexpr uint16_t ADB_READ_FILE = 12;
constexpr uint16_t ADB_BROADCAST = 13;
constexpr uint16_t ADB_WRITE_FILE = 15;

// Reply entries of ADB_LIST_DEVICES: the serial (kAdbSerialChars wide
// characters, terminator included) and then the state (kAdbStateChars). A
// serial is listed whole or not at all: a cut one could name another device.
constexpr size_t kAdbSerialChars = 128;
constexpr size_t kAdbStateChars = 40;
constexpr size_t kAdbDeviceEntrySize = 2 * (kAdbSerialChars + kAdbStateChars);
constexpr size_t kAdbMaxDevices = 10;

// Payload of ADB_FORWARD: "tcp:<PC port> tcp:<phone port>"; PC port 0 asks
// adb for a free port of the system's choosing. The reply carries the PC
// port that now forwards, as a u32. "--remove tcp:<PC port>" removes one;
// "--list tcp:<phone port>" answers the PC ports (u32 each) that forward
// to that port of the phone.
constexpr size_t kAdbForwardReplySize = 4;

// Reply records of ADB_QUERY_RECORDS: seven wide-text fields starting at
// characters 0, 40, ... 240; the first six of 40 characters, the seventh of
// 200 (each with its terminator).
constexpr size_t kAdbRecordSize = 880;
constexpr size_t kAdbRecordFields = 7;

// Longest an adb client may run before it is killed.
constexpr int kAdbKillTimeoutMs = 120000;

bool IsKnownAdbRequest(uint16_t subCommand);
// Runs the request and fills `reply` (header, token and payload).
void RunAdbRequest(const _BK_CMD_T& cmd, const std::string& serial, const std::atomic<bool>* cancel,
                   _BK_RES_T& reply);

// ---- the pieces of a request, for tests

// One "ls -l" line of the phone (its toolbox's or toybox's form) as the seven
// fields of a query record: mode, owner, group, size, date, time, name.
// False for a line that is no file entry ("total 24", an error).
bool ParseListingLine(const std::string& line, std::vector<std::string>& fields);
// `text` in single quotes for the phone's shell, so that it stays one word
// whatever it holds.
std::string QuoteForPhoneShell(const std::string& text);
// An Android package name: letters, digits, "_" and "." only.
bool IsPackageName(const std::string& name);
// `text` in double quotes as the payload of an install, uninstall or pull
// names a file or package: a quote inside it is written twice, so a phone's
// path holding one still arrives whole.
std::u16string QuoteForRequest(std::u16string_view text);

}  // namespace jobrunner
