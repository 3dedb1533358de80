#pragma once
// CBIRas: one Internet connection through the phone's modem, driven by the
// dial-up program from its main window. It reads the dial-up profile, finds
// the dial-up device of the phone's modem, writes the phone-book entry,
// dials with the progress going to the registered window (the message
// registered as "RasDialEvent"), hangs up on a worker thread and watches for
// the connection to end on a second one. Every state change reaches the
// registered window as a message:
//
//   WM_DIAL_STATE         posted, wParam the new data state
//   WM_DIAL_HANGUP        from the hang-up thread, lParam the hang-up's result
//   WM_DIAL_DISCONNECTED  from the monitor thread
//   WM_DIAL_ERROR         posted, wParam a code, lParam 1 for a dial-up error
//                         code, 0 for the service's own (1)
//   WM_DIAL_NO_SERVICE    posted (2009): no modem
//
// The two threads deliver their messages in turn after what was posted
// before (so WM_DIAL_HANGUP always follows the WM_DIAL_STATE of the
// hang-up) and wait until the window has handled them. The destructor hangs
// up a connection still running, stops both threads and joins them.
//
// Public operations run on one thread, the window's.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "device/services/dialup/NetworkProfile.h"
#include "device/types/MecTypes.h"
#include "platform/core/types.h"
#include "platform/ras/ras.h"

class CBI_DBOP;

enum _DATA_STATE : int32_t {
  DATA_DISCONNECTED = 0,
  DATA_CONNECTTING = 1,
  DATA_CANCELING = 2,
  DATA_CONNECTED = 3,
  DATA_DISCONNECTTING = 4,
};

class CBIRas {
 public:
  CBIRas();
  ~CBIRas();
  CBIRas(const CBIRas&) = delete;
  CBIRas& operator=(const CBIRas&) = delete;

  // Must come before Connect. 0.
  _MEC_ERROR RegWinHandle(HWND window, UINT stateMsg, UINT hangUpMsg, UINT disconnectedMsg, UINT errorMsg);
  // 0 dialling (or the dial's error reported); 6 a connection already up on
  // the phone's modem was adopted; 1 not DATA_DISCONNECTED; 2 no device, no
  // matching device; the modem look-up's code when the modem has no name.
  _MEC_ERROR Connect();
  // 1 unless DATA_CONNECTTING.
  _MEC_ERROR Cancel();
  // 1 unless DATA_CONNECTED; 0 and nothing else without a connection.
  _MEC_ERROR DisConnect();
  _MEC_ERROR ClrAndHandupRasConn();
  _MEC_ERROR SetRasDataState(long state);
  _MEC_ERROR GetRasConnH(HRASCONN* handle);
  _MEC_ERROR GetEventH(HANDLE* event);
  _MEC_ERROR GetRasDialMsg(unsigned long* message);
  // 0, or 1 when the thread cannot be started.
  _MEC_ERROR MonitorDisconnectNotify();

  // ---- the modem device
  // 2 selects the CDMA driver's keys, anything else the TD driver's.
  _MEC_ERROR SetNWType(int type);
  // 0 when the dial-up service lists the modem, else 1.
  _MEC_ERROR IsModemPortReady();
  // Disables, enables or removes ("disable", "enable", "uninstall") every
  // present USB device whose hardware-id list holds `hardwareId`. 0 with
  // `done` 1; 6 with `done` 0 for every failure.
  _MEC_ERROR ChangeDeviceState(const WCHAR* hardwareId, const WCHAR* action, int* done);
  // Switches the phone-book entry of the profile off the network client and
  // server components, when it is bound to them. Always 0.
  _MEC_ERROR StopNetBiosService();

  // The data state; the dial-up program reads it directly.
  volatile long m_eDataState = DATA_DISCONNECTED;
  // The profile; its CfgName is the phone-book entry's name.
  _TYPE_CFG_NETWORK m_stNetWorkCfg{};

 private:
  void initNetWork();
  void InitConnectionPara();
  _MEC_ERROR GetValidateDevicesAndSetDial(bool& deviceFound);
  void SetEntryPropertiesAndDial(const velmar::ras::Device& device);
  void PackageDomainDial();
  void ClrStatisticAndHandupRasConn();
  void WriteErrorMessage(WPARAM code, LPARAM isRasCode);
  void PostNoService();
  void WriteLogEx(const char* text);
  void StopThreads();
  void HangUpThread(HRASCONN handle);
  void MonitorThread(HRASCONN handle, HANDLE event);

  _MEC_ERROR GetModemName(WCHAR* name);
  _MEC_ERROR GetModemID(WCHAR* id);
  std::u16string GetConfigItemString(const WCHAR* key, const WCHAR* def);
  int GetConfigItemInt(const WCHAR* key, const WCHAR* def);
  std::u16string DriverServiceKey();

 public:
  // "a.b.c.d" into four bytes: the first part must be 0 to 255, else the
  // address is 0.0.0.0; later parts outside 0 to 255 are skipped; at most
  // four bytes are filled.
  static velmar::ras::IpAddress GetAdrress(const WCHAR* text);

 private:
  std::shared_ptr<velmar::ras::RasApi> m_ras;
  std::atomic<HRASCONN> m_hRasConn{nullptr};
  std::atomic<HANDLE> m_hEvent{nullptr};
  CBI_DBOP* m_pDb = nullptr;
  bool m_bDbOpen = false;
  velmar::ras::DialParams m_stDialParams;
  UINT m_uiRasDialMsg = 0;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> m_hangUpThreads;
  Worker m_monitor;
  HANDLE m_hStop = nullptr;  // manual reset: the threads give up waiting
  std::atomic<bool> m_bStop{false};
  const WCHAR* m_szSettingsFile = u"\\App.Config.ini";
  std::atomic<HWND> m_hWnd{nullptr};
  UINT m_uStateMsg = 0, m_uHangUpMsg = 0, m_uDisconnectedMsg = 0, m_uErrorMsg = 0;
  int m_nNetworkType = 0;
};
