#pragma once
// One detected phone, as the device search hands it to the main program and
// the main program hands it back to start the device layer. Its bytes are
// fixed: it crosses the facade and is kept by the main program.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// nDeviceType: which command set and domain classes the phone gets.
enum _MEC_DEVICE_TYPE : int32_t {
  MEC_DEVICE_T62 = 1,      // serial port; model text begins with "WCDMA_T62_"
  MEC_DEVICE_T63 = 2,      // serial port; model text is exactly "WCDMA_T63_"
  MEC_DEVICE_LISTED_3 = 3,  // serial port; type 3 in the supported-device list
  MEC_DEVICE_LISTED_4 = 4,  // serial port; type 4 in the supported-device list
  MEC_DEVICE_ANDROID = 5,   // reached through adb (or a Bluetooth phone)
};

struct _MEC_DEVICE_INFO {
  uint32_t uSize;            // 240
  uint8_t byReserved[4];
  // "ADB", a serial port name, or (Bluetooth) the 64-bit address in the first
  // 8 bytes, low 32-bit word first.
  char szPort[40];
  // The model text the phone reports: not terminated when it fills all 40
  // bytes, so read it with DeviceModelText.
  char szDeviceModel[40];
  // The adb serial, or the device name from the supported-device list.
  char szDeviceName[64];
  int32_t nDeviceType;       // _MEC_DEVICE_TYPE
  int32_t nCmdVersion;       // command-set version that answered; 0 for adb
  // An adb phone's device id (its file "/data/oma/did"): printable text,
  // at most 39 bytes, terminated.
  char szDeviceId[40];
  // The name of the local user the phone is related to (8-bit text, empty
  // when none): the main program's own, never filled by the device layer.
  char szRelatedUser[40];
};
static_assert(sizeof(_MEC_DEVICE_INFO) == 240);
static_assert(offsetof(_MEC_DEVICE_INFO, szPort) == 8);
static_assert(offsetof(_MEC_DEVICE_INFO, szDeviceModel) == 48);
static_assert(offsetof(_MEC_DEVICE_INFO, szDeviceName) == 88);
static_assert(offsetof(_MEC_DEVICE_INFO, nDeviceType) == 152);
static_assert(offsetof(_MEC_DEVICE_INFO, nCmdVersion) == 156);
static_assert(offsetof(_MEC_DEVICE_INFO, szDeviceId) == 160);
static_assert(offsetof(_MEC_DEVICE_INFO, szRelatedUser) == 200);
static_assert(sizeof(_MEC_DEVICE_INFO::szRelatedUser) == 40);

constexpr uint32_t MEC_DEVICE_INFO_SIZE = sizeof(_MEC_DEVICE_INFO);
constexpr int MEC_MAX_DEVICES = 10;

// The text fields read within their bounds, whether terminated or not.
inline std::string DeviceModelText(const _MEC_DEVICE_INFO& d) {
  return std::string(d.szDeviceModel, strnlen(d.szDeviceModel, sizeof d.szDeviceModel));
}
inline std::string DeviceNameText(const _MEC_DEVICE_INFO& d) {
  return std::string(d.szDeviceName, strnlen(d.szDeviceName, sizeof d.szDeviceName));
}
inline std::string DeviceIdText(const _MEC_DEVICE_INFO& d) {
  return std::string(d.szDeviceId, strnlen(d.szDeviceId, sizeof d.szDeviceId));
}
inline std::string DevicePortText(const _MEC_DEVICE_INFO& d) {
  return std::string(d.szPort, strnlen(d.szPort, sizeof d.szPort));
}
