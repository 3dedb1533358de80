#pragma once
// RadioPair: the Bluetooth library the main program loads by name
// ("RadioPair.dll") and calls by export name: is there a radio, search the
// remote devices, read them as fixed records, pair one with a code. This
// build's back end is the BlueZ daemon over the system D-Bus.
#include <cstddef>
#include <cstdint>

#include "platform/core/types.h"

// One remote device as GetRemoteBthDeviceInfo fills it; the caller allocates
// it zero-filled. Integers little-endian.
struct BTH_REMOTE_DEVICE_INFO {
  WCHAR szName[124];         // 0: the device's name, empty when it gave none
  WCHAR szReserved[124];     // 248
  WCHAR szAddress[32];       // 496: "AA:BB:CC:DD:EE:FF", handed back to pair
  uint64_t ullAddress;       // 560: the 48-bit address, first pair of digits highest
  int32_t nConnected;        // 568
  int32_t nPaired;           // 572
  int32_t nDeviceClass;      // 576: one of BthDeviceClass
  int32_t nReserved;         // 580
};
static_assert(sizeof(BTH_REMOTE_DEVICE_INFO) == 584);
static_assert(offsetof(BTH_REMOTE_DEVICE_INFO, szAddress) == 496);
static_assert(offsetof(BTH_REMOTE_DEVICE_INFO, ullAddress) == 560);
static_assert(offsetof(BTH_REMOTE_DEVICE_INFO, nDeviceClass) == 576);

enum BthDeviceClass {
  BTH_CLASS_UNCLASSIFIED = 0,
  BTH_CLASS_MOBILE = 1,
  BTH_CLASS_PDA = 2,
  BTH_CLASS_SMARTPHONE = 3,
  BTH_CLASS_WIRELESS_MODEM = 4,
};

// The exports, by name. Every call answers 0 for success unless it returns
// a count.
using PFN_InitBTConnection = int (*)();
using PFN_GetLocalRadioCount = int (*)();
// Blocks for the whole search; non-zero when it failed or was cancelled.
using PFN_SearchRemoteBthDevice = int (*)();
using PFN_GetRemoteBthDeviceCount = int (*)();
using PFN_GetRemoteBthDeviceInfo = int (*)(BTH_REMOTE_DEVICE_INFO** records, int count);
// The address text of a record, the pairing code (wide text of `length`
// characters) and its length.
using PFN_AuthenticateRemoteBtDevice = int (*)(const WCHAR* address, const WCHAR* code, int length);
// Ends a search that runs (or the next one, when none runs until the next
// InitBTConnection) at once, without devices.
using PFN_CancelRemoteBthSearch = void (*)();

// The library's own declarations of the exports (callers look them up by
// name through the types above).
extern "C" {
int InitBTConnection();
int GetLocalRadioCount();
int SearchRemoteBthDevice();
int GetRemoteBthDeviceCount();
int GetRemoteBthDeviceInfo(BTH_REMOTE_DEVICE_INFO** records, int count);
int AuthenticateRemoteBtDevice(const WCHAR* address, const WCHAR* code, int length);
void CancelRemoteBthSearch();
}

namespace radiopair {
// The record class of a Bluetooth class of device (major class phone or
// computer and their minor classes).
int DeviceClassOf(uint32_t classOfDevice);
// "AA:BB:CC:DD:EE:FF" as a number; 0 for anything else.
uint64_t AddressValue(const char* text);
}  // namespace radiopair
