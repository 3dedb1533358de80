#pragma once
// The network objects of DialService: the dial-up profile, the phone's
// modem port, and the AT set-up the dial-up program runs before it dials.
//
//   CBI_NetWork_Base       reads the profile, finds the port; the rest
//                          MEC_ERROR_NOT_SUPPORTED
//   CBI_NetWork_AT_Base    the AT side: IMSI read, PDP context and QoS
//   CBI_NetWork_Diag_Base  the modem-settings block over the diagnostic channel
//
// Every AT operation opens the modem port as the process's command channel,
// runs its commands (each waits up to 10 s) and closes the port again, so
// nothing stays open between calls. Operations run on the caller's thread,
// one thread at a time.
#include <atomic>
#include <cstdint>
#include <vector>

#include "device/services/dialup/NetworkProfile.h"
#include "device/types/MecTypes.h"
#include "platform/jobrunner/BkRecords.h"

class CBI_NetWork_Base {
 public:
  CBI_NetWork_Base();
  CBI_NetWork_Base(const CBI_NetWork_Base&) = default;
  CBI_NetWork_Base& operator=(const CBI_NetWork_Base&) = default;

  // Reads the profile of "NetWorkConfig.ini" into m_stNetWorkCfg; always
  // MEC_ERROR_NOT_SUPPORTED.
  virtual _MEC_ERROR initNetWork();
  // Finds the port of the phone's modem (or diagnostic) interface and keeps
  // it in m_szModemPort. MEC_ERROR_SUCCESS; MEC_ERROR_REGISTRY_MISSING: no
  // driver key, no "Count" or no instance with a port name;
  // MEC_ERROR_NOTHING_OBTAINED: the driver lists no instance.
  virtual _MEC_ERROR NwGetmdmPort(TransferMode mode);
  // AT side: the SIM's operator code (the first five characters of the
  // IMSI; room for 6 characters) and IMSI (room for 36 characters, at most
  // 35 taken).
  virtual _MEC_ERROR InitAndGetIMSI(WCHAR* operatorCode, WCHAR* imsi);
  // AT side: the PDP context and the quality of service of the object's own
  // profile (the argument is not used).
  virtual _MEC_ERROR SetAPNCGEQREQ(_TYPE_CFG_NETWORK profile);
  // Diagnostic side: write and read the modem-settings record.
  virtual _MEC_ERROR NwSetMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings);
  virtual _MEC_ERROR NwGetMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings);
  // Callers delete the objects through this class as well as their own.
  virtual ~CBI_NetWork_Base();

  // Posts WM_DIAL_NO_SERVICE to the dial-up program's window (by its class).
  void SendMsgNoService();

  char m_szModemPort[260];
  _TYPE_CFG_NETWORK m_stNetWorkCfg;
};

class CBI_NetWork_AT_Base : public CBI_NetWork_Base {
 public:
  // Opens the modem port, initialises the modem and reads the IMSI; posts
  // WM_DIAL_NO_SERVICE when any step fails. MEC_ERROR_SUCCESS;
  // MEC_ERROR_MISSING_ARGUMENT: null output; the first failing step's code.
  _MEC_ERROR InitAndGetIMSI(WCHAR* operatorCode, WCHAR* imsi) override;
  // Opens the modem port, initialises the modem, writes the PDP context and,
  // for a rate choice of 0 or more, the quality of service.
  // MEC_ERROR_SUCCESS, or the first failure. WM_DIAL_NO_SERVICE is posted when the port cannot be found or
  // opened, not when the modem does not answer.
  _MEC_ERROR SetAPNCGEQREQ(_TYPE_CFG_NETWORK profile) override;
  // The same for a user who may cancel it: once `stop` is set no command is
  // sent any more, and the modem's answer still awaited is given up when
  // StopWaiting is called (from any thread); the port is closed as always.
  _MEC_ERROR SetAPNCGEQREQ(_TYPE_CFG_NETWORK profile, const std::atomic<bool>& stop);
  // The IMSI read under a stop flag in the same way; a read its user
  // stopped is no failure of the service (nothing posted).
  _MEC_ERROR InitAndGetIMSI(WCHAR* operatorCode, WCHAR* imsi, const std::atomic<bool>& stop);
  // Ends the wait of every AT exchange whose stop flag is set.
  static void StopWaiting();
  // Whether the phone's link ended under the last IMSI read or set-up (the
  // phone unplugged, its link closed): a failure that is the phone's, not
  // the modem's answer.
  bool PhoneLinkEnded() const { return m_bLinkEnded; }

  // With the port open:
  _MEC_ERROR GetSIMCardOperator(WCHAR* operatorCode, WCHAR* imsi);
  // The PDP context; remembers the context id of the dial number for the
  // quality-of-service request. MEC_ERROR_FAILURE when the PDP type, APN or
  // address holds a character the AT command line cannot carry (nothing is
  // sent).
  _MEC_ERROR SetAPN(_TYPE_CFG_NETWORK profile);
  _MEC_ERROR SendCGEQREQCommand(int rateChoice);

 protected:
  _MEC_ERROR InitAT();
  _MEC_ERROR DetectSimIsReady();
  _MEC_ERROR DetectSimNetStatus();
  // "AT" up to four times, then the SIM and the network registration. The
  // modem is brought back to its commands first, whatever an earlier dial
  // left: every "AT" deletes a command line left half-written (the
  // channel's erase before it), and a modem that did not take one has DTR
  // dropped for a moment, which ends a call it may still be in, before the
  // next. Each "AT" is waited for a short while only, so a modem that does
  // not come back is told in seconds.
  _MEC_ERROR NwInitATCmd();
  // One AT exchange under the stop flag of the running set-up, when it has one.
  _MEC_ERROR SendAt(uint16_t id, uint8_t form, const std::vector<uint8_t>& payload, _BK_RES_T* reply = nullptr);

 private:
  // The set-up's commands, with the port open.
  _MEC_ERROR SetUpOpenModem();
  // The modem port's DTR down for a moment; false when the user stopped
  // the operation meanwhile.
  bool DropDtrAMoment();
  bool Stopped() const { return m_pStop && m_pStop->load(); }

  const std::atomic<bool>* m_pStop = nullptr;
  bool m_bLinkEnded = false;
};

class CBI_NetWork_Diag_Base : public CBI_NetWork_Base {
 public:
  // Over the process's current command channel. MEC_ERROR_SUCCESS;
  // MEC_ERROR_MISSING_ARGUMENT: null record; the transport's MEC_ERROR_BUSY,
  // _COMM_FAILURE or _NOT_STARTED; MEC_ERROR_COMM_FAILURE: refused or short
  // reply; MecFileSystemError(n): the phone's status n.
  _MEC_ERROR NwSetMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings) override;
  _MEC_ERROR NwGetMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings) override;

  _MEC_ERROR getMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings);
  _MEC_ERROR setMeModemInfMe(_MEC_FILE_SYSTEM_MODEM* settings);
};
