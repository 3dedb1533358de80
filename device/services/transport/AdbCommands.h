#pragma once
// adb requests as the transport's own callers send them: through the current
// command channel, to the device named by the adb serial, with the send lock
// and a 5000 ms wait. Not exported.
#include <string>
#include <string_view>

#include "device/services/transport/PhoneTransport.h"

namespace phonetransport {

constexpr int kAdbTimeoutMs = 5000;
// Installs, uninstalls and copies wait for the phone's answer as long as the
// adb client may run: a package of tens of megabytes takes longer than
// 5000 ms, and its outcome is what the caller reports.
constexpr int kAdbTransferTimeoutMs = 125000;

// Output records of the file details (AdbQueryRecords): seven 8-bit texts
// at bytes 0, 40, ... 240; the seventh runs to the end of the record.
constexpr size_t kDetailsRecordSize = 440;
constexpr size_t kDetailsFieldSize = 40;
constexpr size_t kDetailsSizeField = 3;  // the file's size in bytes
constexpr size_t kDetailsDateField = 4;  // its date, "YYYY-MM-DD"
constexpr size_t kDetailsTimeField = 5;  // its time, "HH:MM"

// Property numbers of the property read (the byte 8 of its command).
constexpr int kAdbPropManufacturer = 1;  // "ro.product.manufacturer"
constexpr int kAdbPropModel = 2;         // "ro.product.model"
constexpr int kAdbPropBuildDate = 3;     // "ro.build.date"
constexpr int kAdbPropSoftware = 4;      // "ro.build.software_version"
constexpr int kAdbPropSdk = 5;           // "ro.build.version.sdk"
constexpr int kAdbPropSimState = 6;      // "gsm.sim.state"
constexpr int kAdbPropSimState2 = 7;     // "gsm.sim.state_2"
// The name of property 1 to 7; null for any other number.
const char16_t* AdbPropertyName(int number);

// One request: kind 3, bytes 5 and 9, the sub-command as command id, `arg`
// in byte 8, `text` as payload (wide, without terminator). The transport's
// result; `reply` then holds the reply.
_MEC_ERROR SendAdbRequest(uint16_t subCommand, std::u16string_view text, uint8_t arg, _BK_RES_T& reply,
                          int timeoutMs = kAdbTimeoutMs);
// The value of property `number` (at most 39 characters). MEC_ERROR_SUCCESS;
// MEC_ERROR_ADB_REFUSED; MEC_ERROR_FAILURE: no such property number; else
// the transport's result.
_MEC_ERROR ReadAdbProperty(int number, std::u16string& value);
// The text of a phone file, at most `maxChars` characters. MEC_ERROR_SUCCESS;
// MEC_ERROR_ADB_REFUSED; else the transport's result.
_MEC_ERROR ReadAdbFileText(std::u16string_view path, size_t maxChars, std::u16string& text);

// The phone file that holds the phone's device id.
constexpr const char16_t* kDeviceIdFile = u"/data/oma/did";
// The longest device id line read from the phone.
constexpr size_t kDeviceIdReadChars = 200;

// A text from the phone as it may be shown or logged: its control
// characters (C0, DEL, C1) dropped, everything else kept.
std::u16string ShownText(std::u16string_view text);
std::string ShownText(const std::string& utf8);
// A device id as the phone's file or server gives it: its first line,
// ShownText, without trailing blanks; whole (a record that keeps it cuts it
// itself).
std::u16string DeviceIdLine(std::u16string_view raw);
// The device id of the phone named by the adb serial, read from
// kDeviceIdFile (DeviceIdLine). MEC_ERROR_SUCCESS; MEC_ERROR_ADB_REFUSED;
// else the transport's result.
_MEC_ERROR ReadAdbDeviceId(std::u16string& id);

// The leading decimal number of a text (blanks skipped, an optional sign);
// 0 when it has none.
int LeadingNumber(std::u16string_view text);
// Writes [section] key = value into "App.Config.ini" in the program folder.
void WriteSetting(const char16_t* section, const char16_t* key, int value);

}  // namespace phonetransport
