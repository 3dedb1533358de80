#include "plugins/messages/MessagesSendJob.h"

#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"

namespace messages {

ComposeSendJob::ComposeSendJob() : SmsSendJob(kMsgSendStep, kMsgSendEnded) {}

std::u16string ComposeSendJob::ReportText(const Step& step) const {
  const int outcome = !step.tried ? kSendNotTried : step.result == MEC_ERROR_SUCCESS ? kSendDone : kSendFailed;
  return SendReportText(step.total, step.index + 1, outcome);
}

bool ComposeSendJob::PcStoreFull() const {
  MessagesDevice& device = Device();
  const int used = device.GetMessageCount(MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PC, 1);
  return static_cast<int64_t>(device.MessageCapacity(MEC_LOCATION_PC)) < static_cast<int64_t>(used) + plan.parts;
}

bool ComposeSendJob::Turn(int index, bool send, Step& step) {
  m_sourceDeleted = m_sourceDeleteFailed = false;
  auto record = std::make_unique<StoredMessage>();
  record->fields.eType = MEC_MSG_SMS;
  record->fields.uBoxID = plan.boxes.draft;
  record->to = plan.numbers[static_cast<size_t>(index)];
  record->data = plan.text;
  record->hasData = true;
  record->fields.uSizeofMsgData = static_cast<uint32_t>(plan.text.size() + 1);
  record->fields.eLocation = plan.store;
  record->fields.eStatus = MEC_MSG_DRAFT;
  record->fields.uConcatSum = static_cast<uint32_t>(plan.parts);
  record->fields.uIsConcat = plan.parts > 1 ? 1 : 0;
  if (plan.store == MEC_LOCATION_PC && PcStoreFull()) {
    // The source stays: this receiver's text is in no other store.
    m_allFiled = false;
    step.notice = u"SMS_COUNT_FULL_PC";
    return false;
  }
  record->fields.eSendKind = plan.sim;
  if (send) {
    step.tried = true;
    step.result = Device().Send(*record);
    // A record no store holds is reported without it, so that the window
    // lists nothing that is not there.
    if (!FileSendOutcome(*record, step.result, plan.boxes)) {
      m_allFiled = false;
      record.reset();
    }
  } else {
    // What was not tried is kept as a draft, in the store its send came
    // from; a full store keeps it out, and the source with it.
    bool full = false;
    if (!FileNotTried(*record, plan.boxes, plan.store, full)) {
      m_allFiled = false;
      record.reset();
      if (full && !m_fullTold) step.notice = StoreFullKey(plan.store);
      m_fullTold = m_fullTold || full;
    }
  }
  if (step.last && plan.source && m_allFiled) {
    const StoredMessage& s = *plan.source;
    const _MEC_ERROR deleted = Device().DeleteMessage(s.fields.eType, s.fields.uBoxID, s.fields.uIndex,
                                                      static_cast<_MEC_LOCATION>(s.Location()));
    m_sourceDeleted = deleted == MEC_ERROR_SUCCESS;
    m_sourceDeleteFailed = !m_sourceDeleted;
  }
  m_record = std::move(record);
  return true;
}

}  // namespace messages
