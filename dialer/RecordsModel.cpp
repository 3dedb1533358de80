/*
 * Reads, totals and deletes connection records through a dial-up link that it neither creates nor
 * frees. A range of days is widened to whole days, and records are filtered by comparing dates as
 * single numbers. Matching records go straight to the caller's callback, so nothing is collected
 * here. Without a link each operation reports failure or no records instead of using the pointer.
 */
#include "dialer/RecordsModel.h"

namespace dialer {

namespace {

// Puts the fields side by side as decimal digits, so a later time is a larger number: 2024-03-05
// 14:07:09 becomes 20240305140709. Such numbers can be compared, but their difference is no
// duration. The cast comes first because the result does not fit 32 bits.
long long Stamp(int y, int mo, int d, int h, int mi, int s) {
  return ((((static_cast<long long>(y) * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + s;
}

SYSTEMTIME AtTime(SYSTEMTIME day, WORD h, WORD m, WORD s) {
  day.wHour = h;
  day.wMinute = m;
  day.wSecond = s;
  return day;
}

// A date's fields as the store's records carry them.
_MEC_DATE_TIME StoreTime(const SYSTEMTIME& t) {
  _MEC_DATE_TIME d{};
  d.uYear = t.wYear;
  d.uMonth = t.wMonth;
  d.uDay = t.wDay;
  d.uHour = t.wHour;
  d.uMinute = t.wMinute;
  d.uSecond = t.wSecond;
  d.uMillisecond = t.wMilliseconds;
  return d;
}

}  // namespace

long long TimeStamp(const SYSTEMTIME& t) { return Stamp(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond); }
long long TimeStamp(const _MEC_DATE_TIME& t) {
  return Stamp(t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond);
}

DayRange DayRange::OfDays(const SYSTEMTIME& first, const SYSTEMTIME& last) {
  return DayRange{AtTime(first, 0, 0, 0), AtTime(last, 23, 59, 59)};
}

bool DayRange::Valid() const { return TimeStamp(last) >= TimeStamp(first); }

bool RecordsModel::ReadRecords(const std::optional<DayRange>& range, const Sink& each, bool& any) {
  any = false;
  if (!m_link) return false;
  // Both days whole, to the second, as the store's totals count them: a
  // connection that started at 00:00:00 of the first day is listed too.
  const long long from = range ? TimeStamp(range->first) : 0, to = range ? TimeStamp(range->last) : 0;
  // The flag is set before the filter, so it can be true though no record lay within the range.
  // Both ends count: for a last day of 5 March, 23:59:59 is listed and 00:00:00 of 6 March is not.
  return m_link->EachRecord([&](const _MEC_CALL_ENTRY& e) {
    any = true;
    const long long start = TimeStamp(e.RecordTime);
    if (range && (start < from || start > to)) return;
    each(e);
  });
}

bool RecordsModel::ReadSummary(RecordPeriod period, const Sink& each, bool& any) {
  any = false;
  if (!m_link) return false;
  return m_link->EachSummary(period, [&](const _MEC_CALL_ENTRY& e) {
    any = true;
    each(e);
  });
}

bool RecordsModel::HasRecords() { return m_link && m_link->HasRecords(); }

bool RecordsModel::Totals(const std::optional<DayRange>& range, _MEC_CONNECT_TOTAL& totals) {
  if (!m_link) return false;
  // Starting from zeros leaves bAll at 0 for a range and both times empty for all records.
  totals = _MEC_CONNECT_TOTAL{};
  if (range) {
    totals.FromTime = StoreTime(range->first);
    totals.ToTime = StoreTime(range->last);
  } else {
    totals.bAll = 1;
  }
  return m_link->Totals(totals) == MEC_ERROR_SUCCESS;
}

_MEC_ERROR RecordsModel::Delete(const std::vector<UINT>& indexes) {
  return m_link ? m_link->DeleteRecords(indexes) : MEC_ERROR_NOT_STARTED;
}

}  // namespace dialer
