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
// hang-up) and wait until the window has handled them. A connection that
// ended by itself is released (hung up) by the monitor once the window has
// handled WM_DIAL_DISCONNECTED, so nothing of it stays with the dial-up
// service. The destructor hangs up a connection still running, stops both
// threads and joins them.
//
// Public operations run on one thread, the window's.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "device/services/dialup/NetworkProfile.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "platform/core/types.h"
#include "platform/ras/ras.h"

class CBI_DBOP;

// A finished connection as the dial-up program hands it to SaveDataLogRecords
// (112 bytes): the start is written by the service, the rest by the program.
struct DataLogRecord {
  SYSTEMTIME startTime;
  SYSTEMTIME endTime;  // local
  uint32_t seconds;    // connected time
  WCHAR name[34];      // shown for the record, terminated
  uint32_t sent;       // kilobytes
  uint32_t received;   // kilobytes
};
static_assert(sizeof(DataLogRecord) == 112);
static_assert(offsetof(DataLogRecord, name) == 36);
static_assert(offsetof(DataLogRecord, sent) == 104);

// One sample of the connection's traffic.
struct RxTxRate {
  uint32_t sent;          // bytes since the sample before
  uint32_t received;
  uint32_t milliseconds;  // since the sample before
};

namespace dialup {
// The millisecond clock of the link statistics (GetTickCount unless set; null
// sets it back), for tests that need time to pass at their pace.
void SetLinkClock(DWORD (*clock)());
}  // namespace dialup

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

  // Must come before Connect. MEC_ERROR_SUCCESS.
  _MEC_ERROR RegWinHandle(HWND window, UINT stateMsg, UINT hangUpMsg, UINT disconnectedMsg, UINT errorMsg);
  // MEC_ERROR_SUCCESS dialling (or the dial's error reported);
  // MEC_ERROR_FAILURE a connection already up on the phone's modem was
  // adopted; MEC_ERROR_MISSING_ARGUMENT not DATA_DISCONNECTED;
  // MEC_ERROR_NOTHING_OBTAINED no device, no matching device; the modem
  // look-up's code when the modem has no name.
  _MEC_ERROR Connect();
  // MEC_ERROR_MISSING_ARGUMENT unless DATA_CONNECTTING.
  _MEC_ERROR Cancel();
  // MEC_ERROR_MISSING_ARGUMENT unless DATA_CONNECTED; MEC_ERROR_SUCCESS and
  // nothing else without a connection.
  _MEC_ERROR DisConnect();
  _MEC_ERROR ClrAndHandupRasConn();
  _MEC_ERROR SetRasDataState(long state);
  _MEC_ERROR GetRasConnH(HRASCONN* handle);
  _MEC_ERROR GetEventH(HANDLE* event);
  _MEC_ERROR GetRasDialMsg(unsigned long* message);
  // MEC_ERROR_SUCCESS, or MEC_ERROR_MISSING_ARGUMENT when the thread cannot
  // be started.
  _MEC_ERROR MonitorDisconnectNotify();

  // ---- link statistics and the connection log
  static constexpr uint32_t bytesPerKB = 1024;
  static constexpr uint32_t milisecsPerSec = 1000;

  // Clears the state (DATA_DISCONNECTED) and the statistics;
  // MEC_ERROR_SUCCESS. The start time stays.
  _MEC_ERROR InitConnectionPara();
  // The statistics base: now. MEC_ERROR_SUCCESS.
  _MEC_ERROR MakeLastGetLinkTickCount();
  // m_uInterval = milliseconds since the base, when one is set.
  // MEC_ERROR_SUCCESS.
  _MEC_ERROR MakeConnDurTickCount();
  // One sample: kilobytes sent and received in this connection (64-bit
  // totals), the rates in kilobytes per second over the last five samples
  // (the latest alone until there are five, or when five span under a
  // second) and the seconds since the base. MEC_ERROR_MISSING_ARGUMENT when
  // the counters cannot be read (the outputs stay).
  _MEC_ERROR GetRASConnectParams(float* kbSent, float* kbReceived, float* sendRate, float* receiveRate,
                                 int64_t* seconds);
  // Stores a finished connection of the PC store's location: false for 0
  // seconds, without an index, or when the store refuses. Writes the start
  // (end - seconds) into `record`.
  bool SaveDataLogRecords(DataLogRecord& record);
  _MEC_ERROR GetFirstCallRecord(_MEC_CALL_ENTRY* record);
  _MEC_ERROR GetNextCallRecord(_MEC_CALL_ENTRY* record);
  _MEC_ERROR DeleteDialRecord(UINT index, _MEC_LOCATION location);
  _MEC_ERROR ClearDialRecord(_MEC_LOCATION location);
  _MEC_ERROR ListFirstDayRecord(_MEC_CALL_ENTRY* record);
  _MEC_ERROR ListNextDayRecord(_MEC_CALL_ENTRY* record);
  _MEC_ERROR ListFirstWeekRecord(_MEC_CALL_ENTRY* record);
  _MEC_ERROR ListNextWeekRecord(_MEC_CALL_ENTRY* record);
  _MEC_ERROR ListFirstMonthRecord(_MEC_CALL_ENTRY* record);
  _MEC_ERROR ListNextMonthRecord(_MEC_CALL_ENTRY* record);
  _MEC_ERROR GetDataConnectRecordsTotal(_MEC_CONNECT_TOTAL* total, _MEC_LOCATION location);
  // The same lists in one pass each, every row to `each` as the store reads
  // it (no copy of years of records): the records, and the totals per day,
  // week and month, of the current user at `location`. MEC_ERROR_SUCCESS,
  // also for none.
  using RecordSink = std::function<void(const _MEC_CALL_ENTRY&)>;
  _MEC_ERROR ListCallRecords(_MEC_LOCATION location, const RecordSink& each);
  _MEC_ERROR ListDayRecords(_MEC_LOCATION location, const RecordSink& each);
  _MEC_ERROR ListWeekRecords(_MEC_LOCATION location, const RecordSink& each);
  _MEC_ERROR ListMonthRecords(_MEC_LOCATION location, const RecordSink& each);
  // How many records of `location` the current user has; -1 on an error.
  int GetCallRecordCount(_MEC_LOCATION location);
  // Deletes these records in one transaction: all, or none on a failure.
  _MEC_ERROR DeleteDialRecords(const std::vector<UINT>& indexes, _MEC_LOCATION location);

  // ---- the modem device
  // 2 selects the CDMA driver's keys, anything else the TD driver's.
  _MEC_ERROR SetNWType(int type);
  // MEC_ERROR_SUCCESS when the dial-up service lists the modem, else
  // MEC_ERROR_MISSING_ARGUMENT.
  _MEC_ERROR IsModemPortReady();
  // Disables, enables or removes ("disable", "enable", "uninstall") every
  // present USB device whose hardware-id list holds `hardwareId`.
  // MEC_ERROR_SUCCESS with `done` 1; MEC_ERROR_FAILURE with `done` 0 for
  // every failure.
  _MEC_ERROR ChangeDeviceState(const WCHAR* hardwareId, const WCHAR* action, int* done);
  // Switches the phone-book entry of the profile off the network client and
  // server components, when it is bound to them. Always MEC_ERROR_SUCCESS.
  _MEC_ERROR StopNetBiosService();

  // The data state; the dial-up program reads it directly.
  volatile long m_eDataState = DATA_DISCONNECTED;
  // The profile; its CfgName is the phone-book entry's name.
  _TYPE_CFG_NETWORK m_stNetWorkCfg{};
  // Milliseconds since the sample before; after MakeConnDurTickCount, since
  // the connection's statistics base.
  uint32_t m_uInterval = 0;

 private:
  void initNetWork();
  int GetLinkStatics();
  void CalculateRate(const RxTxRate* ring, float* sendRate, float* receiveRate);
  _MEC_ERROR GetUniqueIndex(_MEC_LOCATION location, UINT* index);
  // "yyyy.mm.dd~yyyy.mm.dd": the Sunday and the Saturday of the date's week
  // (`text` holds 128 bytes).
  static void GetSunAndSatDay(int year, int month, int day, char* text);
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
  void ReleaseEnded(HRASCONN handle);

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

  // Statistics of the running connection.
  ULONGLONG m_ullRasSent = 0, m_ullRasReceived = 0;    // the service's counters at the last sample
  ULONGLONG m_ullBaseSent = 0, m_ullBaseReceived = 0;  // counted before they were last cleared
  bool m_bCleared = false;
  ULONGLONG m_ullTotalSent = 0, m_ullTotalReceived = 0;
  ULONGLONG m_ullPrevSent = 0, m_ullPrevReceived = 0;
  float m_fKBSent = 0, m_fKBReceived = 0;
  float m_fSendRate = 0, m_fReceiveRate = 0;  // kilobytes per second
  uint32_t m_uConnectedSeconds = 0;
  SYSTEMTIME m_stStartTime{};
  DWORD m_dwStartTick = 0, m_dwLastTick = 0, m_dwCurrentTick = 0;
  RxTxRate m_stRing[5] = {};
  uint32_t m_uRingPos = 0;
  uint32_t m_uWindowFull = 0;
  uint32_t m_uRateDivisor = bytesPerKB;
  UINT m_uUniqueIndex = 0;  // the last index handed out
};
