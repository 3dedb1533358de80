#include "plugins/messages/ClipboardRules.h"

#include "device/types/MecTypes.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MessagesModel.h"
#include "platform/core/utf.h"

namespace messages {

namespace {

// The SIM cards file every received message in a fixed box.
constexpr uint32_t kSimInbox = 14, kSim2Inbox = 15;

bool IsSim(int location) { return location == MEC_LOCATION_SIM || location == MEC_LOCATION_SIM2; }

bool Accepts(const _MEC_MSG_BOX& folder, const StoredMessage& m) {
  return MessagesModel::BoxAcceptsType(folder.uSupportMsgType, m.fields.eType) &&
         MessagesModel::BoxAcceptsStatus(folder.uSupportMsgStatus, m.fields.eStatus);
}

const char16_t* FullKey(int location) {
  return location == MEC_LOCATION_PC      ? u"SMS_COUNT_FULL_PC"
         : location == MEC_LOCATION_PHONE ? u"SMS_COUNT_FULL_ME"
         : location == MEC_LOCATION_SIM2  ? u"SMS_COUNT_FULL_SIM2"
         : TwoSims()                      ? u"SMS_COUNT_FULL_SIM1"
                                          : u"SMS_COUNT_FULL_SIM";
}

constexpr const char16_t* kDoneKey = u"SMS_SEND_SUCCESS_STR";
constexpr const char16_t* kNotAllKey = u"SMS_SEND_RESULT_STR";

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

PastePlan PlanPaste(const PasteRequest& request, const std::vector<MessageRef>& collected) {
  PastePlan plan;
  const _MEC_MSG_BOX& folder = request.folder;
  const int target = folder.eLocation;
  plan.location = target;
  plan.total = static_cast<int>(collected.size());
  const bool reachable =
      target == MEC_LOCATION_PC || (request.connected && (target == MEC_LOCATION_PHONE || IsSim(target)));
  if (!reachable || !MessagesModel::AcceptsAny(folder, collected)) return plan;
  const bool root = folder.uBoxID == kWholeStore;
  plan.shownBox = root ? kWholeStore : folder.uBoxID;

  // A copy must fit whole; a move goes as far as the free slots reach, and
  // into a store without one it cannot start.
  plan.freeSlots = request.freeSlots;
  if (request.cut ? request.freeSlots <= 0 : request.full) {
    plan.gate = PastePlan::Gate::Full;
    plan.fullKey = FullKey(target);
    return plan;
  }
  plan.gate = PastePlan::Gate::Go;
  plan.receiversLimit = ReceiversLimit(target);

  // A SIM card takes single-part received SMS only; the others count as not
  // pasted.
  std::vector<const StoredMessage*> work;
  for (const MessageRef& m : collected) {
    if (m && (!IsSim(target) || SimTakes(*m))) work.push_back(m.get());
  }
  plan.considered = static_cast<int>(work.size());
  for (const StoredMessage* m : work) plan.candidates += MessagesModel::IsMessage(*m) && Accepts(folder, *m);

  for (const StoredMessage* m : work) {
    // A store without a free slot takes nothing, whatever the slots' count.
    if (static_cast<int>(plan.items.size()) >= request.freeSlots) break;
    if (!MessagesModel::IsMessage(*m)) continue;
    PasteItem item;
    item.record = *m;
    item.source = m->fields;
    StoredMessage& record = item.record;
    if (record.Type() == MEC_MSG_MMS) {
      record.fields.uMmsOffset = MmsBodyOffset(velmar::Utf16ToUtf8(record.data), record.fields.uSizeofMsgData);
    }
    record.fields.eLocation = target;
    if (root) {
      const std::optional<uint32_t> to = RootBoxFor(record.Status(), target, request.boxIds);
      if (!to) {
        // What was saved stays saved, and the user is told how far it went.
        plan.refused = true;
        break;
      }
      record.fields.uBoxID = *to;
    } else {
      if (!Accepts(folder, record)) continue;
      record.fields.uBoxID = folder.uBoxID;
    }
    item.trimmed = TrimReceivers(record.to, plan.receiversLimit);
    plan.items.push_back(std::move(item));
  }
  return plan;
}

std::optional<PasteNotice> PasteSummary(const PastePlan& plan, int attempted, int saved) {
  // What the counts are of: nothing tried, the messages the folder could
  // take; a paste that filled the store, what it stored; else the messages
  // the store could take.
  const int considered = attempted == 0 ? plan.candidates : saved >= plan.freeSlots ? saved : plan.considered;
  if (considered == plan.total) {
    if (attempted == 0 && !plan.refused) return std::nullopt;
    return PasteNotice{kDoneKey, attempted, considered - attempted, considered};
  }
  const int notPasted = plan.total - attempted;
  return notPasted > 0 ? PasteNotice{kNotAllKey, attempted, notPasted, plan.total}
                       : PasteNotice{kDoneKey, attempted, 0, plan.total};
}

PasteNotice PasteFailureNotice(const PastePlan& plan, int attempted) {
  return PasteNotice{kDoneKey, attempted - 1, plan.considered - attempted + 1, plan.considered};
}

}  // namespace messages
