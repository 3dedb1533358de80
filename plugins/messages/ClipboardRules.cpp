#include "plugins/messages/ClipboardRules.h"

#include "device/types/MecTypes.h"

namespace messages {

namespace {

// The SIM cards file every received message in a fixed box.
constexpr uint32_t kSimInbox = 14, kSim2Inbox = 15;

}  // namespace

bool SimTakes(const StoredMessage& m) {
  return m.fields.eType == MEC_MSG_SMS &&
         (m.fields.eStatus == MEC_MSG_RECEIVED_READ || m.fields.eStatus == MEC_MSG_RECEIVED_UNREAD) &&
         m.fields.uConcatSum == 1;
}

std::optional<uint32_t> RootBoxFor(int status, int location, const uint32_t (&boxIds)[kStandardBoxCount]) {
  const bool received = status == MEC_MSG_RECEIVED_READ || status == MEC_MSG_RECEIVED_UNREAD;
  if (location == MEC_LOCATION_SIM) return received ? std::optional<uint32_t>(kSimInbox) : std::nullopt;
  if (location == MEC_LOCATION_SIM2) return received ? std::optional<uint32_t>(kSim2Inbox) : std::nullopt;
  int base;
  if (location == MEC_LOCATION_PC) {
    base = 0;
  } else if (location == MEC_LOCATION_PHONE) {
    base = 4;
  } else {
    return std::nullopt;
  }
  switch (status) {
    case MEC_MSG_RECEIVED_READ:
    case MEC_MSG_RECEIVED_UNREAD: return boxIds[base + 0];
    case MEC_MSG_DRAFT: return boxIds[base + 1];
    case MEC_MSG_SENT: return boxIds[base + 2];
    case MEC_MSG_UNSENT: return boxIds[base + 3];
    default: return std::nullopt;
  }
}

size_t ReceiversLimit(int location) { return location == MEC_LOCATION_PC ? 999 : 60; }

bool TrimReceivers(std::u16string& to, size_t limit) {
  // Each receiver counts with the ";" that follows it.
  if (to.size() + 1 <= limit) return false;
  std::u16string kept;
  for (size_t start = 0; start <= to.size();) {
    size_t end = to.find(u';', start);
    if (end == std::u16string::npos) end = to.size();
    const size_t length = end - start;
    if (kept.size() + length + 1 > limit) break;
    kept.append(to, start, length);
    kept += u';';
    start = end + 1;
  }
  to = std::move(kept);
  return true;
}

}  // namespace messages
