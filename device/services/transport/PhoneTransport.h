#pragma once
// PhoneTransport: the process's one command channel to the phone. Every
// device service sends its command records through it and waits for the
// reply; phone notices (new message, link closed, incoming call) go to the
// callbacks the device facade registers.
//
// The library exports these C functions by ordinal (the number beside each);
// code inside the suite may also link it and call them by name.
#include "device/types/DeviceInfo.h"
#include "device/types/MecTypes.h"
#include "platform/core/registry.h"
#include "platform/jobrunner/BkRecords.h"

class CTMTxRxProcess;
struct _MEC_FIELD_SIZES;

typedef void (*MEC_DEVICE_FOUND_CALLBACK)(const _MEC_DEVICE_INFO* devices, int count);
typedef void (*MEC_ME_STATE_CALLBACK)(_MEC_ME_STATE state, _MEC_STATE_REASON reason);
// A phone notice: a copy of its whole 51224-byte _BK_RES_T, valid during the call.
typedef void (*BI_NOTIFY_CALLBACK)(const void* notice);
// Fills the record (uSize and location set by the caller) with the phone's capacities.
typedef void (*MEC_FIELD_SIZES_CALLBACK)(_MEC_FIELD_SIZES* sizes);

extern "C" {

// ---- device search and identification

// 1: the device search (SearchAdbDevice).
_MEC_ERROR SearchDevice();
// 5: lists the phones adb sees (starting the adb server when the list cannot
// be read), reads each one's model and device id, and hands up to ten
// records to the device-list callback on this thread. Replaces the current
// command channel. 0 the list was handed over (maybe empty); 2 the list
// could not be read, or no channel could be made; 5 no device-list callback.
_MEC_ERROR SearchAdbDevice();
// 6: identifies the phone on a serial port (or "ADB": type 5, nothing sent):
// its model (command-set versions 0, 1, 2 in turn), its entry in "dev.xml",
// and its IMEI read. The port is closed again in every case. 0; 1 null
// argument; 2, 3, 7 from opening the port; 7 no model answer; 11 "dev.xml"
// unreadable; 6 "dev.xml" malformed; 8 not a supported device; 7, 16 or a
// store code from the IMEI read.
_MEC_ERROR GetDevInfoFromPort(const char* portName, _MEC_DEVICE_INFO* device);

// ---- registry look-ups below HKEY_LOCAL_MACHINE

// 7: "PortName" of "SYSTEM\CurrentControlSet\Enum\<instance>\Device
// Parameters" as 8-bit text (at most 254 bytes and the terminator) into
// `portName` (255 bytes). 0; 1 null argument; 14 key or value missing.
_MEC_ERROR GetPortNameFromRegistry(const WCHAR* instancePath, char* portName);
// 10: opens the key and reads its "Count". 0 with the key left open for the
// caller (RegCloseKey); 14 key or "Count" missing; 2 "Count" is 0; 1 null
// argument. The key is closed on every failure.
_MEC_ERROR OpenRegKeyCount(const WCHAR* subKey, HKEY* key, int* count);
// 11: the value named by `index` in decimal, into `data` (260 bytes).
bool QueryRegIndexValue(HKEY key, int index, void* data);

// 3: sends `cmd` through the current command channel and waits up to
// `timeoutMs` for its reply in `reply` (51224 bytes, or null).
// MEC_ERROR_SUCCESS: reply received; MEC_ERROR_BUSY: send lock busy (nothing
// sent, `cmd` untouched); MEC_ERROR_COMM_FAILURE: not sent or no reply in time
// (`reply` then holds nothing new); MEC_ERROR_NOT_STARTED: no command channel.
_MEC_ERROR SendCmdToBack(_BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock);
// 2: sends without waiting. MEC_ERROR_SUCCESS: handed over; MEC_ERROR_BUSY;
// MEC_ERROR_COMM_FAILURE: null command or not sent; MEC_ERROR_NOT_STARTED: no
// command channel.
_MEC_ERROR PostCmdToBack(_BK_CMD_T* cmd, bool useSendLock);
// 4: as SendCmdToBack, on the given channel object.
_MEC_ERROR SendCmdToBackEx(CTMTxRxProcess* channel, _BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock);
// 8: opens a serial port as the new current channel. MEC_ERROR_SUCCESS: open;
// MEC_ERROR_MISSING_ARGUMENT: null or empty name; MEC_ERROR_NOTHING_OBTAINED:
// no memory; MEC_ERROR_BUSY: a close is running; MEC_ERROR_COMM_FAILURE: the
// port did not open (the channel stays current, so CloseComPort removes it).
_MEC_ERROR OpenComPort(const char* portName);
// 9: closes and forgets the current channel; always MEC_ERROR_SUCCESS.
_MEC_ERROR CloseComPort();
// 12, 17-20: store the callback, or none when `unregister` is non-zero;
// MEC_ERROR_SUCCESS.
_MEC_ERROR SetCallBackDeviceFound(MEC_DEVICE_FOUND_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackNewMessage(BI_NOTIFY_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackNewPhone(BI_NOTIFY_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackFieldSizes(MEC_FIELD_SIZES_CALLBACK callback, int unregister);
// 14: the command-set version of the current channel, when there is one;
// MEC_ERROR_SUCCESS.
_MEC_ERROR SetDiagCmdVersion(int version);

}  // extern "C"
