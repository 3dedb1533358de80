#pragma once
// ProgressPace: when a load reports its progress to a wait window. A load
// calls back once per record; sending every record's text would make the
// wait window, not the phone, set the pace of a large load. A text goes out
// for the first record, then at most once per interval, and always for a
// store's last record, so the window ends on the full count. A call before
// the first record (index -1: the phone still lists, the total is not known)
// only lets a stop reach the load and shows nothing.
#include <chrono>

namespace toolkit {

class ProgressPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

  // Whether the text of record `index` (from 0) of `total` is due at `now`.
  bool Due(int index, int total, Clock::time_point now = Clock::now()) {
    if (index < 0) return false;
    const bool last = index + 1 >= total;
    if (!last && m_sent && now - m_last < kInterval) return false;
    m_sent = true;
    m_last = now;
    return true;
  }
  // A new load: its first record's text is due at once.
  void Reset() { m_sent = false; }

 private:
  bool m_sent = false;
  Clock::time_point m_last{};
};

}  // namespace toolkit
