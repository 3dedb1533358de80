#pragma once
// StartupService: the device object's link start-up object.
//
//   CBI_Init_Base       opens the link: the phone-side server of an Android
//                       phone through adb ("ADB"), or a serial port
//   CBI_Init_Diag_Base  the same, and a phone on a diagnostic port must answer
//                       the model query before the link counts; the phone's
//                       clock is read as the link is made; an Android
//                       phone's server is stopped when the link is closed
//
// The link is the process's command channel (PhoneTransport). An Android
// phone's channel is the one the device search made (or, after a link loss,
// a new one); the start forwards a PC port to the phone's server and links
// to it, with the socket parameters of "App.Config.ini" [ADB_SECTION]:
// PCSUITE_PC_PORT (the PC side of the forward; default 0, a free port the
// system picks), PCSUITE_CONNECT_TIMEOUT (ms per attempt, default 3000) and
// PCSUITE_CONNECT_ATTEMPTS (default 10).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "device/types/MecTypes.h"

class CBI_Init_Base {
 public:
  CBI_Init_Base();
  CBI_Init_Base(const CBI_Init_Base&) = delete;
  CBI_Init_Base& operator=(const CBI_Init_Base&) = delete;

  // ---- virtual operations, in slot order

  // Makes the opened link a connection; this class asks nothing of the
  // phone. MEC_ERROR_SUCCESS.
  virtual _MEC_ERROR CreatConnect();
  // Closes the link (the process's command channel). MEC_ERROR_SUCCESS.
  virtual _MEC_ERROR CloseConnect();
  // A Bluetooth link to the phone of that address: no Bluetooth stack
  // serves this system, MEC_ERROR_NOT_SUPPORTED.
  virtual _MEC_ERROR Startup(uint64_t linkAddress, _MEC_CONNECT_TYPE connectType);
  // A USB link: "ADB" starts the phone-side server and links to it; any
  // other name is a serial port. Then CreatConnect. MEC_ERROR_SUCCESS;
  // MEC_ERROR_NO_PORT_NAME: no port name; MEC_ERROR_NOT_SUPPORTED: another
  // link type; from the open MEC_ERROR_COMM_FAILURE (nothing answered),
  // MEC_ERROR_ADB_REFUSED (the server could not be prepared),
  // MEC_ERROR_BUSY or MEC_ERROR_NOTHING_OBTAINED; CreatConnect's failure.
  // A start that fails leaves no link open.
  virtual _MEC_ERROR Startup(const char* port, _MEC_CONNECT_TYPE connectType, int commandVersion);
  // Closes the link; the object may start again. MEC_ERROR_SUCCESS.
  virtual _MEC_ERROR Disconnect();
  // Closes the link and forgets the port. MEC_ERROR_SUCCESS.
  virtual _MEC_ERROR Shutdown();

  // The device object deletes its start-up object through this class.
  virtual ~CBI_Init_Base();

  // The port of the last start ("ADB", a serial port or "").
  const std::string& Port() const { return m_port; }
  bool IsAdbLink() const;

  // How many seconds the phone's clock stood ahead of the PC's (negative:
  // behind) when the present link was made: the distance between the
  // phone's stamp and the PC's of one moment. MEC_ERROR_MISSING_ARGUMENT
  // without a place for it; MEC_ERROR_BUSY while the phone is being asked;
  // MEC_ERROR_NOT_SUPPORTED when the phone did not tell its time (or this
  // class asks nothing of the phone).
  _MEC_ERROR GetPhoneClockOffset(int* secondsAhead);

 protected:
  // What the last start measured; forgotten by every start.
  void SetPhoneClockOffset(int secondsAhead);
  void ForgetPhoneClockOffset() {
    m_clockKnown = false;
    m_clockAsked = false;
  }
  // The phone is being asked its clock: the distance is not known yet.
  void SetPhoneClockAsked(bool asked) { m_clockAsked = asked; }

  std::string m_port;
  int m_commandVersion = 0;
  bool m_linked = false;

 private:
  // Read by the windows' threads while a start may write it.
  std::atomic<int> m_clockAhead{0};
  std::atomic<bool> m_clockKnown{false};
  std::atomic<bool> m_clockAsked{false};
};

class CBI_Init_Diag_Base : public CBI_Init_Base {
 public:
  CBI_Init_Diag_Base();
  ~CBI_Init_Diag_Base() override;

  // The phone must answer the model query within 3 s: a serial port opens
  // whether a phone listens on it or not. MEC_ERROR_SUCCESS;
  // MEC_ERROR_COMM_FAILURE: no answer, or the phone refused it; the
  // transport's MEC_ERROR_BUSY or MEC_ERROR_NOT_STARTED. Then the phone is
  // asked its clock (0x4102) on a thread of this object's own, without
  // holding the start nor the line: the link is made at once, and a phone
  // that refuses the question, does not answer within 2 s or tells no
  // sound time is linked all the same, its clock's distance unknown.
  _MEC_ERROR CreatConnect() override;
  // An Android phone's server is asked to stop, then the link is closed.
  // An answer about the phone's clock still to come is no longer taken.
  _MEC_ERROR CloseConnect() override;

 private:
  // On the clock's thread: asks the phone and keeps the distance, unless
  // the link it was asked on (`link`) is gone.
  void ReadPhoneClock(uint64_t link);
  // Waits for the thread of an earlier link's question (its wait ends with
  // the question's 2 s).
  void EndClockReading();

  std::mutex m_clockLock;
  uint64_t m_clockLink = 0;  // the link the clock is asked on; under m_clockLock
  std::thread m_clockReader;
};
