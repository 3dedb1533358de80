#pragma once
// PhoneTransport's process-wide state, for the parts of the library that
// replace the current channel (device search, socket start) or send adb
// requests. Not exported.
#include <memory>
#include <string>

#include "device/services/transport/PhoneTransport.h"
#include "platform/jobrunner/CTMTxRxProcess.h"

namespace phonetransport {

// The current channel, held for as long as the caller keeps the pointer: a
// close or replacement on another thread never deletes it under a sender.
std::shared_ptr<CTMTxRxProcess> CurrentChannel();
// Makes `next` current (may be null); the old channel is cancelled, stopped
// and released.
void ReplaceCurrentChannel(std::shared_ptr<CTMTxRxProcess> next);
// Stops a channel that is no longer current; the senders still waiting on
// it give up at once (MEC_ERROR_COMM_FAILURE), as when its link breaks.
void RetireChannel(std::shared_ptr<CTMTxRxProcess> channel);
// Ends the wait of every sender whose command went through `channel`.
void EndWaitsOn(const CTMTxRxProcess* channel);

MEC_DEVICE_FOUND_CALLBACK DeviceFoundCallback();
MEC_FIELD_SIZES_CALLBACK FieldSizesCallback();
MEC_ME_STATE_CALLBACK MeStateCallback();
BI_NOTIFY_CALLBACK NewMessageCallback();
BI_NOTIFY_CALLBACK NewPhoneCallback();
// Tells every link watcher that the current channel's link closed.
void NotifyLinkWatchers(_MEC_STATE_REASON reason);

// The adb device serial named by every adb request, kept whole.
void SetAdbSerial(const std::u16string& serial);
std::u16string AdbSerial();

// As SendCmdToBack, for adb requests to the device named by AdbSerial(); no log lines.
_MEC_ERROR SendAdbCmdToBack(_BK_CMD_T* cmd, void* reply, int timeoutMs, bool useSendLock);

// The response function registered with every channel before a send, and
// the bracket of the records of one read (BI_RES_BURST_CALLBACK).
void BI_PROC_RES_FUNC(const _BK_RES_T* response);
void BI_PROC_RES_BURST(bool ended);
inline void RegisterCallbacks(CTMTxRxProcess& channel) {
  channel.registerBI_RES_BURST_CALLBACK(BI_PROC_RES_BURST);
  channel.registerBI_RES_PROC_CALLBACK(BI_PROC_RES_FUNC);
}

}  // namespace phonetransport
