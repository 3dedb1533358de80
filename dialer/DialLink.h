#pragma once
// The dial-up services as the dial-up program uses them, in value types: the
// one CBIRas of the process (the connection, its statistics and the PC
// store's dial-up records) and the network object (the profile in use and
// the modem's AT set-up). The model (DialModel.h) and the windows reach the
// services through this alone; none of them touches the services' objects
// or their data.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"
#include "platform/core/types.h"

class CBIRas;
class CBI_NetWork_AT_Base;
struct DataLogRecord;
struct HRASCONN__;

namespace dialer {

// One statistics sample of the connection.
struct LinkSample {
  float kbSent = 0;
  float kbReceived = 0;
  float sendRate = 0;  // kilobytes per second
  float receiveRate = 0;
  uint32_t seconds = 0;  // since the statistics base
};

// The summaries of the stored records.
enum class RecordPeriod { Day, Week, Month };

class DialLink {
 public:
  // Makes the service's objects and registers `window` for its notices
  // (WM_DIAL_STATE, WM_DIAL_HANGUP, WM_DIAL_DISCONNECTED, WM_DIAL_ERROR);
  // the link becomes the process's (ProcessLink) until it goes.
  explicit DialLink(HWND window);
  ~DialLink();
  DialLink(const DialLink&) = delete;
  DialLink& operator=(const DialLink&) = delete;

  // ---- the connection
  // The service's data state (DATA_DISCONNECTED ... DATA_DISCONNECTTING).
  long State() const;
  // Sets the state and posts it to the window (WM_DIAL_STATE).
  void SetState(long state);
  void Connect();
  void Cancel();
  void Disconnect();
  // The running connection's handle (null when none), the message number of
  // its dial events and the event set when it ends.
  HRASCONN__* Connection() const;
  UINT DialEventMessage() const;
  HANDLE DisconnectEvent() const;
  // Whether the platform says the running connection is up.
  bool ConnectionUp() const;
  // The platform's code for why the connection ended (the modem lost its
  // carrier, ...); 0 while it runs or when the platform cannot tell.
  DWORD EndError() const;
  // Watches for the end of the connection (WM_DIAL_DISCONNECTED).
  void MonitorDisconnection();
  // Clears the statistics and hangs the line up on the service's thread.
  void HangUp();
  // The statistics base: now.
  void StartStatistics();
  // The entry's network components (file and printer sharing) off.
  void StopNetworkComponents();
  // One sample; false (nothing written) when the service has none.
  bool Sample(LinkSample& out);
  // Milliseconds from the statistics base to now; 0 for a connection that
  // never got one (a dial cancelled or failed before it was up).
  uint32_t ConnectedMilliseconds();
  // Stores a finished connection's record; false when the store refused.
  bool SaveRecord(DataLogRecord& record);
  // Removes the phone-book entry of the last dial when no connection uses
  // it any more; true when it was removed.
  bool RemoveUnusedEntry();

  // ---- the profile in use and the modem
  // The APN of the profile in use, read anew ("NetWorkConfig.ini").
  std::u16string ProfileApn();
  // The modem's set-up before a dial (its PDP context and quality of
  // service from the profile last read), as the work of a job: it talks to
  // the phone for seconds, on a copy of the network object, so the window
  // may read the profile meanwhile. Its result is the service's, and
  // `linkEnded` whether the phone's link ended under it. Once `stop` is set
  // it sends nothing more, and StopModemWaits ends the wait for the answer
  // it is waiting for.
  using ModemSetUp = std::function<_MEC_ERROR(const std::atomic<bool>& stop, bool& linkEnded)>;
  ModemSetUp ModemSetUpWork() const;
  // Ends the wait of a modem set-up whose stop flag is set (any thread).
  static void StopModemWaits();

  // ---- the PC store's records of the current user (location PC)
  // Every record, or every total of a period, to `each` in the store's
  // order as it is read: years of records cost no copy of the list.
  // False when the store failed to read them whole.
  using RecordSink = std::function<void(const _MEC_CALL_ENTRY&)>;
  bool EachRecord(const RecordSink& each);
  bool EachSummary(RecordPeriod period, const RecordSink& each);
  // Whether the current user has a record (an error reads as none).
  bool HasRecords();
  // Every record as a list (an error reads as none).
  std::vector<_MEC_CALL_ENTRY> Records();
  _MEC_ERROR DeleteRecord(UINT index);
  // These records in one transaction (all, or none on a failure).
  _MEC_ERROR DeleteRecords(const std::vector<UINT>& indexes);
  // The totals of every record (`all`) or of those between the two times.
  _MEC_ERROR Totals(_MEC_CONNECT_TOTAL& totals);

  // The service's object, for tests that set it up or look into it.
  CBIRas& Service() { return *m_ras; }

 private:
  std::unique_ptr<CBI_NetWork_AT_Base> m_network;
  std::unique_ptr<CBIRas> m_ras;
};

// The link of the process's main window; null before and after it.
DialLink* ProcessLink();
// Its service object, for the tests (null when there is no link).
CBIRas* ProcessRas();

}  // namespace dialer
