/*
 * Turns the last link sample into a stored record, cutting the figures and the name to what its
 * fields hold.
 */
#include "dialer/ConnectionRecord.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "dialer/DialLink.h"
#include "platform/core/utf.h"

namespace dialer {

namespace {

uint32_t WholeKilobytes(float kb) {
  if (!(kb > 0)) return 0;  // also NaN
  // The limit is checked before the cast, which is undefined for larger values: 1536.7 gives 1536,
  // and 5e9 gives 4294967295.
  const double whole = std::floor(static_cast<double>(kb));
  return whole >= std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(whole);
}

}  // namespace

DataLogRecord MakeConnectionRecord(const LinkSample& sample, const std::u16string& userName, const SYSTEMTIME& now) {
  DataLogRecord r;
  std::memset(&r, 0, sizeof r);
  r.endTime = now;
  r.seconds = sample.seconds;
  r.sent = WholeKilobytes(sample.kbSent);
  r.received = WholeKilobytes(sample.kbReceived);
  // One place is kept back; the memset leaves it zero as the terminator.
  const size_t length = velmar::Utf16CutPoint(userName, std::size(r.name) - 1);
  std::memcpy(r.name, userName.data(), length * sizeof(WCHAR));
  return r;
}

}  // namespace dialer
