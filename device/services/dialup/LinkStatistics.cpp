// Link statistics of the running connection and the log of finished ones:
// samples of the dial-up service's counters into 64-bit totals, rates over
// the last five samples, the connection's timing, and the records stored in
// the dial-up table of the PC store.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "device/services/dialup/CBIRas.h"
#include "device/services/dialup/DateTime.h"
#include "device/services/dialup/DialLog.h"
#include "device/store/localstore/CBI_DBOP.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"

namespace {

// Bytes the counters may hold before they are cleared and moved into the base.
constexpr ULONGLONG kClearAbove = 4290;
constexpr uint32_t kRingSize = 5;

// The tick source for all timing here, in milliseconds; SetLinkClock replaces it, and a null
// argument brings GetTickCount back.
DWORD (*g_clock)() = GetTickCount;

// Limits a 64-bit byte count to what a ring entry holds; a plain cast would turn 2^32 bytes into
// 0.
uint32_t Saturated32(ULONGLONG v) {
  return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(v);
}

}  // namespace

namespace dialup {

void SetLinkClock(DWORD (*clock)()) { g_clock = clock ? clock : GetTickCount; }

}  // namespace dialup

// Clears everything left by the previous connection, the start tick included, so it has to run
// before MakeLastGetLinkTickCount and not after it.
_MEC_ERROR CBIRas::InitConnectionPara() {
  m_eDataState = DATA_DISCONNECTED;
  m_ullRasSent = m_ullRasReceived = 0;
  m_ullBaseSent = m_ullBaseReceived = 0;
  m_bCleared = false;
  m_ullTotalSent = m_ullTotalReceived = 0;
  m_ullPrevSent = m_ullPrevReceived = 0;
  m_fKBSent = m_fKBReceived = 0;
  m_fSendRate = m_fReceiveRate = 0;
  m_uConnectedSeconds = 0;
  m_dwStartTick = m_dwLastTick = m_dwCurrentTick = 0;
  m_uInterval = 0;
  std::memset(m_stRing, 0, sizeof m_stRing);
  m_uRingPos = 0;
  m_uWindowFull = 0;
  // Kilobytes per second: the window shows a rate in the amounts' unit
  // ("KB/S"), so it must grow as they do.
  m_uRateDivisor = bytesPerKB;
  return MEC_ERROR_SUCCESS;
}

// Sets the start and last ticks together, so the first sample's interval runs from the start of
// the connection and not from tick 0.
_MEC_ERROR CBIRas::MakeLastGetLinkTickCount() {
  m_dwStartTick = m_dwLastTick = g_clock();
  GetLocalTime(&m_stStartTime);
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBIRas::MakeConnDurTickCount() {
  // A start tick of 0 means no connection was started, and nothing changes. Otherwise m_uInterval
  // becomes the whole time since the start, whereas GetLinkStatics uses the same field for the gap
  // between two samples.
  if (m_dwStartTick != 0) {
    m_dwCurrentTick = g_clock();
    m_uInterval = m_dwCurrentTick - m_dwStartTick;
  }
  return MEC_ERROR_SUCCESS;
}

// Divides the bytes of all five ring entries by their joint time in whole seconds: five samples of
// 1100 ms make 5500 ms and count as 5 seconds. Call it with a full ring and after m_uRingPos has
// moved past the newest entry, because the short-time case finds that entry one place back.
void CBIRas::CalculateRate(const RxTxRate* ring, float* sendRate, float* receiveRate) {
  ULONGLONG sent = 0, received = 0, ms = 0;
  for (uint32_t i = 0; i < kRingSize; ++i) {
    sent += ring[i].sent;
    received += ring[i].received;
    ms += ring[i].milliseconds;
  }
  const ULONGLONG seconds = ms / milisecsPerSec;
  if (seconds == 0) {
    // Five samples within one second: the latest sample alone.
    const RxTxRate& last = ring[(m_uRingPos + kRingSize - 1) % kRingSize];
    *sendRate = static_cast<float>(last.sent) / static_cast<float>(m_uRateDivisor);
    *receiveRate = static_cast<float>(last.received) / static_cast<float>(m_uRateDivisor);
    return;
  }
  *sendRate = static_cast<float>(sent) / static_cast<float>(seconds * m_uRateDivisor);
  *receiveRate = static_cast<float>(received) / static_cast<float>(seconds * m_uRateDivisor);
}

// Takes one sample: reads the service's counters, brings the totals up to date, puts the growth
// since the last sample into the ring and derives rates and connected time. Returns 1, or 0 when
// the counters cannot be read, in which case every field keeps its last value.
int CBIRas::GetLinkStatics() {
  velmar::ras::Statistics stats;
  if (m_ras->GetConnectionStatistics(m_hRasConn, stats) != ERROR_SUCCESS) return 0;
  const DWORD now = g_clock();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 512
  // ms.
  m_uInterval = now - m_dwLastTick;
  m_dwLastTick = m_dwCurrentTick = now;
  m_ullRasSent = stats.bytesSent;
  m_ullRasReceived = stats.bytesReceived;
  // Once the service's counters have been cleared they hold only the bytes since then, and the
  // base supplies the rest.
  m_ullTotalSent = m_ullRasSent + (m_bCleared ? m_ullBaseSent : 0);
  m_ullTotalReceived = m_ullRasReceived + (m_bCleared ? m_ullBaseReceived : 0);
  // Both bases move when either counter passes the limit, since the clearing affects the
  // connection's counters together. With 5000 bytes sent, the base becomes 5000; if the next
  // sample reads 300, the total is 5300. The base must be saved from the totals before the
  // clearing, or the earlier bytes would drop out of them.
  if (m_ullRasSent > kClearAbove || m_ullRasReceived > kClearAbove) {
    m_ullBaseSent = m_ullTotalSent;
    m_ullBaseReceived = m_ullTotalReceived;
    m_ras->ClearConnectionStatistics(m_hRasConn);
    m_bCleared = true;
  }
  m_fKBSent = static_cast<float>(static_cast<double>(m_ullTotalSent) / bytesPerKB);
  m_fKBReceived = static_cast<float>(static_cast<double>(m_ullTotalReceived) / bytesPerKB);
  // The position wraps at the next sample, not right after the fifth, so the window average starts
  // with the sixth sample, which overwrites the oldest entry.
  if (m_uRingPos == kRingSize) {
    m_uRingPos = 0;
    m_uWindowFull = kRingSize;
  }
  // A total that fell counts as no traffic; the unsigned difference would otherwise be huge.
  const ULONGLONG sentNow = m_ullTotalSent > m_ullPrevSent ? m_ullTotalSent - m_ullPrevSent : 0;
  const ULONGLONG receivedNow = m_ullTotalReceived > m_ullPrevReceived ? m_ullTotalReceived - m_ullPrevReceived : 0;
  m_stRing[m_uRingPos] = {Saturated32(sentNow), Saturated32(receivedNow), m_uInterval};
  ++m_uRingPos;
  if (m_uWindowFull == kRingSize) {
    CalculateRate(m_stRing, &m_fSendRate, &m_fReceiveRate);
  } else {
    // Until the window is full the newest sample stands alone and is taken as one second's worth;
    // its interval does not enter.
    m_fSendRate = static_cast<float>(sentNow) / static_cast<float>(m_uRateDivisor);
    m_fReceiveRate = static_cast<float>(receivedNow) / static_cast<float>(m_uRateDivisor);
  }
  m_uConnectedSeconds = m_dwStartTick ? (m_dwCurrentTick - m_dwStartTick) / milisecsPerSec : 0;
  // Moved on only after the growth has been computed from the old values.
  m_ullPrevSent = m_ullTotalSent;
  m_ullPrevReceived = m_ullTotalReceived;
  return 1;
}

// Every call takes a new sample and so advances the ring and the interval; it is not a mere read
// of stored values. Null outputs are skipped, and without a sample none is written.
_MEC_ERROR CBIRas::GetRASConnectParams(float* kbSent, float* kbReceived, float* sendRate, float* receiveRate,
                                       int64_t* seconds) {
  if (!GetLinkStatics()) return MEC_ERROR_MISSING_ARGUMENT;
  if (kbSent) *kbSent = m_fKBSent;
  if (kbReceived) *kbReceived = m_fKBReceived;
  if (sendRate) *sendRate = m_fSendRate;
  if (receiveRate) *receiveRate = m_fReceiveRate;
  if (seconds) *seconds = m_uConnectedSeconds;
  return MEC_ERROR_SUCCESS;
}

// ---- the connection log

void CBIRas::GetSunAndSatDay(int year, int month, int day, char* text) {
  const int64_t days = Datetime::DaysFromCivil(year, month, day);
  // Sunday is 0, so the week runs from w days back to 6 - w days ahead. For Wednesday 3 March
  // 2010, w is 3 and the text is "2010.02.28~2010.03.06".
  const int w = Datetime::DateTime(year, month, day).GetDayOfWeek();
  // Whole calendar days: a daylight-saving change inside the week moves no date.
  int sy, sm, sd, ty, tm, td;
  Datetime::CivilFromDays(days - w, sy, sm, sd);
  Datetime::CivilFromDays(days + (6 - w), ty, tm, td);
  std::snprintf(text, 128, "%04d.%02d.%02d~%04d.%02d.%02d", sy, sm, sd, ty, tm, td);
}

_MEC_ERROR CBIRas::GetUniqueIndex(_MEC_LOCATION location, UINT* index) {
  // Over the rows of every user: the store's delete takes the index of one
  // user's row only, so no two users may share one.
  int next = m_pDb->GetNextDialRecordIndex(location);
  // A negative number is the store's failure; the output and m_uUniqueIndex then keep their
  // values.
  if (next < 0) return MEC_ERROR_DATABASE;
  *index = static_cast<UINT>(next);
  m_uUniqueIndex = *index;
  return MEC_ERROR_SUCCESS;
}

// Works out the start from the end and the duration, writes it back into the caller's record and
// stores the connection under a fresh index. True only when the store accepted the row.
bool CBIRas::SaveDataLogRecords(DataLogRecord& record) {
  // A connection of no full second is not logged; the result is false and the record stays
  // untouched.
  if (record.seconds == 0) return false;
  const SYSTEMTIME& end = record.endTime;
  const int64_t endSeconds = Datetime::DaysFromCivil(end.wYear, end.wMonth, end.wDay) * 86400 + end.wHour * 3600 +
                             end.wMinute * 60 + end.wSecond;
  // Plain calendar arithmetic without a time zone: an end of 1 March 2010 00:00:10 after 30
  // seconds gives a start of 28 February 23:59:40.
  const int64_t startSeconds = endSeconds - record.seconds;
  int64_t days = startSeconds / 86400 - (startSeconds % 86400 < 0);
  int64_t rest = startSeconds - days * 86400;
  int y, m, d;
  Datetime::CivilFromDays(days, y, m, d);
  SYSTEMTIME& start = record.startTime;
  start = SYSTEMTIME{};
  start.wYear = static_cast<WORD>(y);
  start.wMonth = static_cast<WORD>(m);
  start.wDay = static_cast<WORD>(d);
  start.wDayOfWeek = static_cast<WORD>(((days + 4) % 7 + 7) % 7);
  start.wHour = static_cast<WORD>(rest / 3600);
  start.wMinute = static_cast<WORD>(rest % 3600 / 60);
  start.wSecond = static_cast<WORD>(rest % 60);
  start.wMilliseconds = end.wMilliseconds;

  _MEC_CALL_ENTRY entry;
  std::memset(&entry, 0, sizeof entry);
  entry.uSize = sizeof entry;
  // The search stops after 34 characters, so a name without a terminator is not read further. At
  // most 33 are copied, and the cleared entry supplies the zero after them.
  const size_t nameLength = velmar::Utf16CutPoint(
      std::u16string_view(record.name, std::find(record.name, record.name + 34, u'\0') - record.name), 33);
  std::memcpy(entry.RecordName, record.name, nameLength * sizeof(WCHAR));
  entry.DurationActive = record.seconds;
  entry.TXBytes = record.sent;
  entry.RXBytes = record.received;
  entry.RecordTime.uYear = start.wYear;
  entry.RecordTime.uMonth = start.wMonth;
  entry.RecordTime.uDay = start.wDay;
  entry.RecordTime.uHour = start.wHour;
  entry.RecordTime.uMinute = start.wMinute;
  entry.RecordTime.uSecond = start.wSecond;
  // The week is that of the start, so a connection running past Saturday midnight counts in the
  // week it began.
  GetSunAndSatDay(start.wYear, start.wMonth, start.wDay, entry.WeekRange);
  entry.eLocation = MEC_LOCATION_PC;
  UINT index = 0;
  // Rows are deleted by index, so a record that gets none is not stored at all.
  if (GetUniqueIndex(MEC_LOCATION_PC, &index) != MEC_ERROR_SUCCESS) {
    DIAL_LOG(DIAL_LOG_ERROR, "no index for the connection record");
    return false;
  }
  entry.indexID = index;
  _MEC_ERROR rc = m_pDb->SaveDialRecord(&entry);
  if (rc != MEC_ERROR_SUCCESS) DIAL_LOG(DIAL_LOG_ERROR, "connection record not stored: %d", rc);
  return rc == MEC_ERROR_SUCCESS;
}

// From here on the calls go straight to the store and return its code unchanged; this class keeps
// no listing position between a First and a Next call.
_MEC_ERROR CBIRas::GetFirstCallRecord(_MEC_CALL_ENTRY* record) { return m_pDb->GetFirstDialRecord(record); }
_MEC_ERROR CBIRas::GetNextCallRecord(_MEC_CALL_ENTRY* record) { return m_pDb->GetNextDialRecord(record); }
_MEC_ERROR CBIRas::DeleteDialRecord(UINT index, _MEC_LOCATION location) {
  return m_pDb->DeleteDialRecord(index, location);
}
_MEC_ERROR CBIRas::ClearDialRecord(_MEC_LOCATION location) { return m_pDb->ClearDialRecord(location); }
_MEC_ERROR CBIRas::ListFirstDayRecord(_MEC_CALL_ENTRY* record) { return m_pDb->ListFirstDayRecord(record); }
_MEC_ERROR CBIRas::ListNextDayRecord(_MEC_CALL_ENTRY* record) { return m_pDb->ListNextDayRecord(record); }
_MEC_ERROR CBIRas::ListFirstWeekRecord(_MEC_CALL_ENTRY* record) { return m_pDb->ListFirstWeekRecord(record); }
_MEC_ERROR CBIRas::ListNextWeekRecord(_MEC_CALL_ENTRY* record) { return m_pDb->ListNextWeekRecord(record); }
_MEC_ERROR CBIRas::ListFirstMonthRecord(_MEC_CALL_ENTRY* record) { return m_pDb->ListFirstMonthRecord(record); }
_MEC_ERROR CBIRas::ListNextMonthRecord(_MEC_CALL_ENTRY* record) { return m_pDb->ListNextMonthRecord(record); }
_MEC_ERROR CBIRas::ListCallRecords(_MEC_LOCATION location, const RecordSink& each) {
  return m_pDb->ListDialRecords(location, each);
}
// Day, week and month totals share one store call and differ only in the period asked for.
_MEC_ERROR CBIRas::ListDayRecords(_MEC_LOCATION location, const RecordSink& each) {
  return m_pDb->ListDialTotals(CBI_DBOP::DialTotals::Day, location, each);
}
_MEC_ERROR CBIRas::ListWeekRecords(_MEC_LOCATION location, const RecordSink& each) {
  return m_pDb->ListDialTotals(CBI_DBOP::DialTotals::Week, location, each);
}
_MEC_ERROR CBIRas::ListMonthRecords(_MEC_LOCATION location, const RecordSink& each) {
  return m_pDb->ListDialTotals(CBI_DBOP::DialTotals::Month, location, each);
}
int CBIRas::GetCallRecordCount(_MEC_LOCATION location) { return m_pDb->GetDialRecordCount(location); }
_MEC_ERROR CBIRas::DeleteDialRecords(const std::vector<UINT>& indexes, _MEC_LOCATION location) {
  return m_pDb->DeleteDialRecords(indexes, location);
}
_MEC_ERROR CBIRas::GetDataConnectRecordsTotal(_MEC_CONNECT_TOTAL* total, _MEC_LOCATION location) {
  return m_pDb->GetDataConnectRecordsTotal(total, location);
}
