#pragma once
// The record views' reading, totals and deletes without a window: which
// connections the all-records view lists (all of them, or those that started
// within a range of days, both days whole to the second, as the store's
// totals count them), the totals of the same choice, the totals per day,
// week and month, and deletes of any number of records in one transaction.
// It reaches the PC store through a dial-up link (the process's, unless a
// test hands it its own); the views show what it hands them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "dialer/DialLink.h"
#include "platform/core/types.h"

namespace dialer {

// A range of days: the first day from 00:00:00, the last to 23:59:59.
struct DayRange {
  SYSTEMTIME first{}, last{};
  // The range of the days of `first` and `last` (their times are ignored).
  static DayRange OfDays(const SYSTEMTIME& first, const SYSTEMTIME& last);
  // False when the last day ends before the first begins.
  bool Valid() const;
};

class RecordsModel {
 public:
  explicit RecordsModel(DialLink* link) : m_link(link) {}
  bool HasLink() const { return m_link != nullptr; }

  // Each connection listed, in the store's order, to `each`; `range` empty:
  // all of them. False when the store failed to read them whole (the view
  // then shows none); `any` tells whether the store had a record at all.
  using Sink = std::function<void(const _MEC_CALL_ENTRY&)>;
  bool ReadRecords(const std::optional<DayRange>& range, const Sink& each, bool& any);
  // The totals per day, week or month, as ReadRecords.
  bool ReadSummary(RecordPeriod period, const Sink& each, bool& any);
  // Whether the current user has a record.
  bool HasRecords();
  // The totals of every record (`range` empty) or of the range's; false when
  // the store refused.
  bool Totals(const std::optional<DayRange>& range, _MEC_CONNECT_TOTAL& totals);
  // These records in one transaction (all, or none on a failure).
  _MEC_ERROR Delete(const std::vector<UINT>& indexes);

 private:
  DialLink* m_link;
};

// Year to second, as the store's totals compare.
long long TimeStamp(const SYSTEMTIME& t);
long long TimeStamp(const _MEC_DATE_TIME& t);

}  // namespace dialer
