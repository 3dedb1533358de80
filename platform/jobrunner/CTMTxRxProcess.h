#pragma once
// JobRunner: the command channel to one phone. One object owns one link (a
// serial port, a socket to the phone-side server) and runs adb requests; it
// carries command records to the phone and hands every reply and notice to
// the one registered response function, on the link's delivery thread (adb
// replies on the object's adb thread).
//
// Replies carry the token of the command they answer in uToken (bytes 16-23);
// notices carry zero. Matching a reply to its sender is the caller's business.
// When the link breaks without being stopped, the object delivers a notice
// 0x4106 (link closed) of its own, as if the phone had sent it.
#include <memory>

#include "platform/jobrunner/BkRecords.h"
#include "platform/core/types.h"

using BI_RES_PROC_CALLBACK = void (*)(const _BK_RES_T* response);
// Called on the link's delivery thread with false before the records one
// read brought are handed to the response function, and with true after the
// last of them: a receiver may wake its waiting senders once per read
// instead of once per record.
using BI_RES_BURST_CALLBACK = void (*)(bool ended);

// JobRunner's own result codes: a type of their own, since the numbers lie in
// the range of the phone's status codes (_MEC_ERROR 4096 + n) and must never
// be passed on as one.
enum JR_RESULT : int32_t {
  JR_OK = 4097,
  JR_ERR_NOT_OPEN = 4098,     // no link for this kind of command
  JR_ERR_BAD_COMMAND = 4099,  // unknown kind or id, payload too long, refused AT parameter
  JR_ERR_IO = 4100,           // the link did not take the bytes
  JR_ERR_BUSY = 4101,         // the send lock is held
};

class CTMTxRxProcess {
 public:
  CTMTxRxProcess();
  virtual ~CTMTxRxProcess();
  CTMTxRxProcess(const CTMTxRxProcess&) = delete;
  CTMTxRxProcess& operator=(const CTMTxRxProcess&) = delete;

  // Opens a serial port ("/dev/ttyACM0", or "ttyACM0" under /dev) in raw mode.
  // The int is accepted for the callers' sake and not used. Non-zero: open.
  int StartComm(const char* portName, int reserved);
  void StopComm();
  // Connects to the phone-side server; `attempts` tries (at least one),
  // 200 ms apart, as the server may still be starting. An attempt counts
  // once the server's hello frame has come (a forwarded adb port takes the
  // connection even when nothing listens on the phone). Non-zero: connected.
  int StartSocketComm(_SOCKET_PARA* para, int attempts);
  void StopSocketComm();
  // Stops the adb work (a running adb client is killed) and silences delivery
  // until the next start or adb request; called before the link is stopped.
  void CancelService();

  // The send lock: JR_OK when taken, JR_ERR_BUSY when another sender holds it.
  // It never waits.
  JR_RESULT GetSendMutex();
  void ReleaseSendMutex();

  void registerBI_RES_PROC_CALLBACK(BI_RES_PROC_CALLBACK callback);
  void registerBI_RES_BURST_CALLBACK(BI_RES_BURST_CALLBACK callback);

  // Kind 2 and 4 go as frames; kind 1 as AT text on a serial link. JR_OK when
  // the command went out; its reply arrives through the response function.
  JR_RESULT SendCmd(_BK_CMD_T* cmd);
  // Several commands of kinds 2 and 4, in order, in one write to the link.
  // JR_OK when all went out; nothing is sent when one of them cannot go as
  // a frame (JR_ERR_BAD_COMMAND).
  JR_RESULT SendCmds(_BK_CMD_T* const* cmds, size_t count);
  // A serial link's DTR down (a modem set so hangs up the call it is in) or
  // up again. JR_OK; JR_ERR_NOT_OPEN without a serial link; JR_ERR_IO.
  JR_RESULT SetDtr(bool up);
  // Kind 3: queued for the adb thread, which runs the adb client for `serial`.
  JR_RESULT SendADBCmd(_BK_CMD_T* cmd, const WCHAR* serial);

  CMD_Version GetCmdVersion();
  // Always JR_OK.
  JR_RESULT SetCmdVersion(CMD_Version version);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
