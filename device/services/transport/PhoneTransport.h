#pragma once
// PhoneTransport: the process's one command channel to the phone. Every
// device service sends its command records through it and waits for the
// reply; phone notices (new message, link closed, incoming call) go to the
// callbacks the device facade registers.
//
// The library exports these C functions by ordinal (the number beside each);
// code inside the suite may also link it and call them by name.
#include "platform/jobrunner/BkRecords.h"
#include "device/types/MecTypes.h"

class CTMTxRxProcess;
struct _MEC_DEVICE_INFO;
struct _MEC_FIELD_SIZES;

typedef void (*MEC_DEVICE_FOUND_CALLBACK)(const _MEC_DEVICE_INFO* devices, int count);
typedef void (*MEC_ME_STATE_CALLBACK)(_MEC_ME_STATE state, _MEC_STATE_REASON reason);
// A phone notice: a copy of its whole 51224-byte _BK_RES_T, valid during the call.
typedef void (*BI_NOTIFY_CALLBACK)(const void* notice);
// Fills the record (uSize and location set by the caller) with the phone's capacities.
typedef void (*MEC_FIELD_SIZES_CALLBACK)(_MEC_FIELD_SIZES* sizes);

extern "C" {

// 3: sends `cmd` through the current command channel and waits up to
// `timeoutMs` for its reply in `reply` (51224 bytes, or null).
// 0 reply received; 3 send lock busy (nothing sent, `cmd` untouched);
// 7 not sent or no reply in time (`reply` then holds nothing new);
// 9 no command channel.
_MEC_ERROR SendCmdToBack(_BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock);
// 2: sends without waiting. 0 handed over; 3 busy; 7 null command or not
// sent; 9 no command channel.
_MEC_ERROR PostCmdToBack(_BK_CMD_T* cmd, bool useSendLock);
// 4: as SendCmdToBack, on the given channel object.
_MEC_ERROR SendCmdToBackEx(CTMTxRxProcess* channel, _BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock);
// 8: opens a serial port as the new current channel. 0 open; 1 null or empty
// name; 2 no memory; 3 a close is running; 7 the port did not open (the
// channel stays current, so CloseComPort removes it).
_MEC_ERROR OpenComPort(const char* portName);
// 9: closes and forgets the current channel; always 0.
_MEC_ERROR CloseComPort();
// 12, 17-20: store the callback, or none when `unregister` is non-zero; 0.
_MEC_ERROR SetCallBackDeviceFound(MEC_DEVICE_FOUND_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackMeStateChanged(MEC_ME_STATE_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackNewMessage(BI_NOTIFY_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackNewPhone(BI_NOTIFY_CALLBACK callback, int unregister);
_MEC_ERROR SetCallBackFieldSizes(MEC_FIELD_SIZES_CALLBACK callback, int unregister);
// 14: the command-set version of the current channel, when there is one; 0.
_MEC_ERROR SetDiagCmdVersion(int version);

}  // extern "C"
