#pragma once
// The records the main program and the online updater exchange (WM_COPYDATA),
// and the fixed 8-bit text fields they are made of. One definition for both
// programs: the main program builds `_UPDATER_COMMAND` from UpdateCfg.ini,
// the updater reads it and builds its own for a phone it found. Every text
// field is 64 bytes of UTF-8, at most 63 of them text, zero-filled after it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace updater {

// The updater's instance name (a named mutex of the user's runtime folder):
// a second updater finds it held and ends; the main program ends only the
// updater that holds it, its own left running.
inline constexpr const char16_t* kUpdaterInstanceName =
    u"UpgradeRunner,0x3f10bc32,0x2f82,0x45ad,0x8c,0x82,0xdd,0xc7,0x77,0x81,0xae,0x6d";

constexpr size_t kTextField = 64;
using TextField = char[kTextField];

// The client information: 17 fields in the order of the clientinfo
// document's tags (the field names are the tags).
struct _UPDATER_CLIENT_INFO {
  TextField whetherauto;
  TextField operatingsystem;
  TextField device;
  TextField softwareversion;
  TextField firmwareversion;
  TextField unsignedid;
  TextField clientgroup;
  TextField language;
  TextField extendParam;
  TextField auth;
  TextField WinInISOVersion;
  TextField MacInISOVersion;
  TextField LinInISOVersion;
  TextField OSLanguage;
  TextField Architecture;
  TextField OSCalSize;
  TextField Generation;
};
static_assert(sizeof(_UPDATER_CLIENT_INFO) == 1088);
static_assert(offsetof(_UPDATER_CLIENT_INFO, device) == 128);
static_assert(offsetof(_UPDATER_CLIENT_INFO, clientgroup) == 384);
static_assert(offsetof(_UPDATER_CLIENT_INFO, Generation) == 1024);

// A phone as the device monitor describes it.
struct _UPDATER_DEVICE_INFO {
  TextField device;
  TextField software;
  TextField firmware;
  TextField imei;
  TextField group;
  TextField unread[3];
  TextField generation;
};
static_assert(sizeof(_UPDATER_DEVICE_INFO) == 576);
static_assert(offsetof(_UPDATER_DEVICE_INFO, generation) == 512);

// Main program -> updater, 1100 bytes little-endian.
enum : int32_t {
  UPDATER_COMMAND_INIT_AGENT = 1,
  UPDATER_COMMAND_UPDATE = 2,
  UPDATER_COMMAND_DEVICE_MODE = 3,
  UPDATER_COMMAND_CANCEL_DOWNLOAD = 4,
};
// The sub-command of a check: asked for by the user (the window shows), or
// the automatic one after the start delay.
enum : int32_t { UPDATER_CHECK_BY_USER = 1, UPDATER_CHECK_AUTOMATIC = 3 };

struct _UPDATER_COMMAND {
  int32_t command;
  int32_t sub;
  _UPDATER_CLIENT_INFO block;  // device, versions, IMEI and client group filled
  uint8_t flag;                // the updater's device-ready flag in its own requests
  uint8_t padding[3];
};
static_assert(sizeof(_UPDATER_COMMAND) == 1100);
static_assert(offsetof(_UPDATER_COMMAND, block) == 8);
static_assert(offsetof(_UPDATER_COMMAND, flag) == 1096);
constexpr size_t kUpdaterCommandSize = sizeof(_UPDATER_COMMAND);

// Updater -> main program, 8 bytes: its window registers, then the heartbeat.
enum : int32_t { UPDATER_NOTICE_REGISTER = 1, UPDATER_NOTICE_HEARTBEAT = 2 };
struct _UPDATER_NOTICE {
  int32_t command;
  int32_t value;  // register: the updater's window handle; heartbeat: 0
};
static_assert(sizeof(_UPDATER_NOTICE) == 8);
constexpr size_t kUpdaterNoticeSize = sizeof(_UPDATER_NOTICE);

// `text` into a field: at most 63 bytes, cut at a UTF-8 character boundary,
// the rest of the field zero.
void SetField(TextField& field, std::string_view text);
// A field's text: up to its first zero byte, and never past the field.
std::string GetField(const TextField& field);

// The wire form: integers little-endian, the rest byte for byte. Decoding
// takes at most 1100 bytes and reads anything shorter as zeros beyond its end.
std::array<uint8_t, kUpdaterCommandSize> EncodeCommand(const _UPDATER_COMMAND& record);
_UPDATER_COMMAND DecodeCommand(const void* data, size_t size);
std::array<uint8_t, kUpdaterNoticeSize> EncodeNotice(const _UPDATER_NOTICE& notice);
_UPDATER_NOTICE DecodeNotice(const void* data, size_t size);

}  // namespace updater
