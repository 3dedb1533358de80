/*
 * Stands between the dial-up windows and the device services. Calls go to CBIRas for the
 * connection, its traffic and the records in the PC store, or to CBI_NetWork_AT_Base for the
 * network profile and the modem; error codes and out-parameters largely become plain return
 * values. Connection events travel the other way, as messages to the window given to the
 * constructor. The link is reachable through ProcessLink and ProcessRas from the end of its
 * constructor until its destructor, so callers must expect null.
 */
#include "dialer/DialLink.h"

#include <algorithm>
#include <iterator>

#include "device/services/dialup/CBIRas.h"
#include "device/services/dialup/CBI_NetWork.h"
#include "device/services/dialup/DialMessages.h"
#include "dialer/DialStates.h"
#include "platform/ras/ras.h"

// The windows name the service's data states without the service's header.
static_assert(static_cast<long>(dialer::DataState::Disconnected) == DATA_DISCONNECTED);
static_assert(static_cast<long>(dialer::DataState::Connecting) == DATA_CONNECTTING);
static_assert(static_cast<long>(dialer::DataState::Canceling) == DATA_CANCELING);
static_assert(static_cast<long>(dialer::DataState::Connected) == DATA_CONNECTED);
static_assert(static_cast<long>(dialer::DataState::Disconnecting) == DATA_DISCONNECTTING);

namespace dialer {

namespace {
DialLink* g_processLink = nullptr;
}  // namespace

DialLink* ProcessLink() { return g_processLink; }
CBIRas* ProcessRas() { return g_processLink ? &g_processLink->Service() : nullptr; }

DialLink::DialLink(HWND window)
    : m_network(std::make_unique<CBI_NetWork_AT_Base>()), m_ras(std::make_unique<CBIRas>()) {
  // The window and its messages are registered before the link is published below, so nobody can
  // dial through ProcessRas without a receiver for the events.
  m_ras->RegWinHandle(window, WM_DIAL_STATE, WM_DIAL_HANGUP, WM_DIAL_DISCONNECTED, WM_DIAL_ERROR);
  m_ras->m_eDataState = DATA_DISCONNECTED;
  m_network->initNetWork();
  g_processLink = this;
}

DialLink::~DialLink() {
  m_network.reset();
  // The service hangs up a connection still running and ends its threads;
  // what they had not delivered yet is dropped.
  g_processLink = nullptr;
  // The process pointer is cleared first, so ProcessRas cannot hand out a service that is being
  // destroyed.
  m_ras.reset();
}

long DialLink::State() const { return m_ras->m_eDataState; }
void DialLink::SetState(long state) { m_ras->SetRasDataState(state); }
void DialLink::Connect() { m_ras->Connect(); }
void DialLink::Cancel() { m_ras->Cancel(); }
void DialLink::Disconnect() { m_ras->DisConnect(); }

HRASCONN__* DialLink::Connection() const {
  HRASCONN handle = nullptr;
  m_ras->GetRasConnH(&handle);
  return handle;
}

UINT DialLink::DialEventMessage() const {
  unsigned long message = 0;
  m_ras->GetRasDialMsg(&message);
  return static_cast<UINT>(message);
}

HANDLE DialLink::DisconnectEvent() const {
  HANDLE event = nullptr;
  m_ras->GetEventH(&event);
  return event;
}

// A status that cannot be read counts as not connected.
bool DialLink::ConnectionUp() const {
  velmar::ras::ConnectionStatus status;
  return velmar::ras::Api()->GetConnectStatus(Connection(), status) == ERROR_SUCCESS &&
         status.state == RASCS_Connected;
}

DWORD DialLink::EndError() const {
  velmar::ras::ConnectionStatus status;
  // The result 0 therefore means either no error or no readable status.
  if (velmar::ras::Api()->GetConnectStatus(Connection(), status) != ERROR_SUCCESS) return 0;
  return status.error;
}

void DialLink::MonitorDisconnection() { m_ras->MonitorDisconnectNotify(); }
void DialLink::HangUp() { m_ras->ClrAndHandupRasConn(); }

void DialLink::StartStatistics() { m_ras->MakeLastGetLinkTickCount(); }
void DialLink::StopNetworkComponents() { m_ras->StopNetBiosService(); }

// `out` is written only on success, so after a false return the caller still has its earlier
// sample.
bool DialLink::Sample(LinkSample& out) {
  float sent = 0, received = 0, sendRate = 0, receiveRate = 0;
  int64_t seconds = 0;
  if (m_ras->GetRASConnectParams(&sent, &received, &sendRate, &receiveRate, &seconds) != MEC_ERROR_SUCCESS)
    return false;
  out = {sent, received, sendRate, receiveRate, static_cast<uint32_t>(seconds)};
  return true;
}

uint32_t DialLink::ConnectedMilliseconds() {
  // Has to come first: it brings m_uInterval up to date, which is then read.
  m_ras->MakeConnDurTickCount();
  return m_ras->m_uInterval;
}

bool DialLink::SaveRecord(DataLogRecord& record) { return m_ras->SaveDataLogRecords(record); }

// The suite's phone book is a file of its own, so this never reaches an
// entry of the user's.
bool DialLink::RemoveUnusedEntry() {
  const std::shared_ptr<velmar::ras::RasApi> ras = velmar::ras::Api();
  velmar::ras::ConnectionStatus status;
  const WCHAR* name = m_ras->m_stNetWorkCfg.CfgName;
  // The name may fill its array without a terminator, so the search is bounded by the array's
  // size.
  const std::u16string entry(name, std::find(name, name + std::size(m_ras->m_stNetWorkCfg.CfgName), u'\0'));
  // The steps run in order and stop at the first that fails. The entry is deleted only if the
  // connection handle is no longer valid and the name is found to exist, and true means that it
  // was really deleted.
  return ras->GetConnectStatus(Connection(), status) == ERROR_INVALID_HANDLE &&
         ras->ValidateEntryName(entry) == ERROR_ALREADY_EXISTS && ras->DeleteEntry(entry) == ERROR_SUCCESS;
}

std::u16string DialLink::ProfileApn() {
  m_network->initNetWork();
  const WCHAR* apn = m_network->m_stNetWorkCfg.APN;
  return std::u16string(apn, std::find(apn, apn + std::size(m_network->m_stNetWorkCfg.APN), u'\0'));
}

DialLink::ModemSetUp DialLink::ModemSetUpWork() const {
  // The work gets its own copy of the network object, so it can run on another thread and even
  // outlive this link. The shared pointer lets copies of the closure use the same object.
  return [network = std::make_shared<CBI_NetWork_AT_Base>(*m_network)](const std::atomic<bool>& stop,
                                                                         bool& linkEnded) {
    const _MEC_ERROR rc = network->SetAPNCGEQREQ(network->m_stNetWorkCfg, stop);
    // Asked after the set-up has returned, so that it tells how that attempt ended.
    linkEnded = network->PhoneLinkEnded();
    return rc;
  };
}

// A static call needs no instance, so it can also reach the copies handed out by ModemSetUpWork.
void DialLink::StopModemWaits() { CBI_NetWork_AT_Base::StopWaiting(); }

bool DialLink::EachRecord(const RecordSink& each) {
  return m_ras->ListCallRecords(MEC_LOCATION_PC, each) == MEC_ERROR_SUCCESS;
}

bool DialLink::HasRecords() { return m_ras->GetCallRecordCount(MEC_LOCATION_PC) > 0; }

std::vector<_MEC_CALL_ENTRY> DialLink::Records() {
  std::vector<_MEC_CALL_ENTRY> records;
  // A read that fails halfway gives no records instead of a part of them, so an empty result means
  // none or a failure.
  if (!EachRecord([&](const _MEC_CALL_ENTRY& e) { records.push_back(e); })) records.clear();
  return records;
}

bool DialLink::EachSummary(RecordPeriod period, const RecordSink& each) {
  switch (period) {
    case RecordPeriod::Day: return m_ras->ListDayRecords(MEC_LOCATION_PC, each) == MEC_ERROR_SUCCESS;
    case RecordPeriod::Week: return m_ras->ListWeekRecords(MEC_LOCATION_PC, each) == MEC_ERROR_SUCCESS;
    case RecordPeriod::Month: return m_ras->ListMonthRecords(MEC_LOCATION_PC, each) == MEC_ERROR_SUCCESS;
  }
  // Reached only by a value outside the three periods.
  return false;
}

_MEC_ERROR DialLink::DeleteRecord(UINT index) { return m_ras->DeleteDialRecord(index, MEC_LOCATION_PC); }

_MEC_ERROR DialLink::DeleteRecords(const std::vector<UINT>& indexes) {
  return m_ras->DeleteDialRecords(indexes, MEC_LOCATION_PC);
}

_MEC_ERROR DialLink::Totals(_MEC_CONNECT_TOTAL& totals) {
  return m_ras->GetDataConnectRecordsTotal(&totals, MEC_LOCATION_PC);
}

}  // namespace dialer
