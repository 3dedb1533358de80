/*
 * Sends messages record by record on the job's thread, one Turn per record, for a newly composed
 * text and for stored messages sent again. A turn clears the last one's results with BeginTurn,
 * builds a draft record, sends it and files it by its outcome, or files it untried, and leaves it
 * to the step handler through Hand. m_allFiled carries over from turn to turn, so that
 * DeleteSource runs only on a source's last record and only if none of its records went unfiled.
 */
#include "plugins/messages/MessagesSendJob.h"

#include "platform/core/utf.h"
#include "plugins/messages/MessagesBackup.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"

namespace messages {

// ------------------------------------------------------------ both sends

std::u16string StoredSendJob::ReportText(const Step& step) {
  // step.index counts from 0 and the report from 1: the first of three steps gives total 3,
  // current 1.
  return SendReportText(step.total, step.index + 1, SendOutcome(step.tried, step.result));
}

// Leaves m_fullTold alone, so a full store told in one turn stays told in the next.
void StoredSendJob::BeginTurn() {
  m_record.reset();
  m_sourceDeleted = nullptr;
  m_sourceDeleteFailed = false;
}

void StoredSendJob::DeleteSource(const StoredMessage& source) {
  const _MEC_ERROR deleted = Device().DeleteMessage(source.fields.eType, source.fields.uBoxID, source.fields.uIndex,
                                                    static_cast<_MEC_LOCATION>(source.Location()));
  // Points at the caller's message, not a copy, so the plan that owns it must outlive the step
  // handler's look at it.
  m_sourceDeleted = deleted == MEC_ERROR_SUCCESS ? &source : nullptr;
  m_sourceDeleteFailed = deleted != MEC_ERROR_SUCCESS;
}

void StoredSendJob::Hand(std::unique_ptr<StoredMessage> record, bool filed) {
  if (!filed) record.reset();
  m_record = std::move(record);
}

const char16_t* StoredSendJob::FullNotice(int store, bool full) {
  if (!full || m_fullTold) return nullptr;
  m_fullTold = true;
  return StoreFullKey(store);
}

// ---------------------------------------------------- the compose dialog

ComposeSendJob::ComposeSendJob() = default;

bool ComposeSendJob::PcStoreFull() const {
  MessagesDevice& device = Device();
  const int used = device.GetMessageCount(MEC_MSG_BOX_ALL, 0, 0, 0, MEC_LOCATION_PC, 1);
  // Summed in 64 bits so the addition cannot overflow. With room for 1000 and 998 used, a text of
  // 2 parts still fits and one of 3 does not.
  return static_cast<int64_t>(device.MessageCapacity(MEC_LOCATION_PC)) < static_cast<int64_t>(used) + plan.parts;
}

bool ComposeSendJob::Turn(int index, bool send, Step& step) {
  BeginTurn();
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
  // Asked before Send, so no text goes out that the PC store has no room to keep.
  if (plan.store == MEC_LOCATION_PC && PcStoreFull()) {
    // The source stays: this receiver's text is in no other store.
    m_allFiled = false;
    step.notice = u"SMS_COUNT_FULL_PC";
    return false;
  }
  record->fields.eSendKind = plan.sim;
  bool filed = false;
  if (send) {
    step.tried = true;
    step.result = Device().Send(*record);
    filed = FileSendOutcome(*record, step.result, plan.boxes, plan.store);
  } else {
    // What was not tried is kept as a draft, in the store its send came
    // from; a full store keeps it out, and the source with it.
    bool full = false;
    filed = FileNotTried(*record, plan.boxes, plan.store, full);
    if (!filed) step.notice = FullNotice(plan.store, full);
  }
  m_allFiled = m_allFiled && filed;
  // One miss is enough to keep the source: if the second of three records is not filed, the third
  // being filed does not delete it.
  if (step.last && plan.source && m_allFiled) DeleteSource(*plan.source);
  Hand(std::move(record), filed);
  return true;
}

// ------------------------------------------------ stored messages again

ResendJob::ResendJob(bool mms) : StoredSendJob(!mms), m_mms(mms) {}

// Stops a running job first, because its thread reads m_turns. For SMS, plan.total must equal the
// receivers counted here, since Turn indexes m_turns unchecked.
void ResendJob::Start() {
  Stop();
  m_turns.clear();
  m_allFiled = true;
  for (size_t e = 0; e < plan.entries.size(); ++e) {
    // Entries with 2 and 1 receivers give the turns (0,0), (0,1,last), (1,0,last).
    const size_t records = m_mms ? 1 : plan.entries[e].numbers.size();
    for (size_t n = 0; n < records; ++n) m_turns.push_back({e, n, n + 1 == records});
  }
  SmsSendJob::Start(Total());
}

// Works on a copy, so fetched content never changes the plan's source. Null means there is nothing
// to send or file.
std::unique_ptr<StoredMessage> ResendJob::MmsRecord(const ResendPlan::Entry& entry, bool send) {
  StoredMessage from = *entry.source;
  // Its content only on the phone: fetched first (not once the send is
  // cancelled or over), else it would go, and be filed, empty.
  if (from.data.empty()) {
    if (!send || Device().FetchMmsContent(from) != MEC_ERROR_SUCCESS || from.data.empty()) return nullptr;
    m_fetched = std::make_unique<StoredMessage>(from);
  }
  auto record = std::make_unique<StoredMessage>();
  record->fields.eType = MEC_MSG_MMS;
  record->to = CommasToSemicolons(from.to).substr(0, 1000);
  record->title = from.title;
  record->hasTitle = from.hasTitle;
  record->data = from.data;
  record->hasData = from.hasData;
  record->fields.uSizeofMsgData = from.fields.uSizeofMsgData;
  record->fields.time = LocalNow();
  record->fields.uBoxID = from.fields.uBoxID;
  record->fields.eLocation = store;
  record->fields.eStatus = MEC_MSG_DRAFT;
  record->fields.eSendKind = sim;
  if (record->fields.uSizeofMsgData)
    record->fields.uMmsOffset = MmsBodyOffset(velmar::Utf16ToUtf8(record->data), record->fields.uSizeofMsgData);
  return record;
}

// A null record skips both branches and counts as not filed: its source stays, and the job goes on
// to the next entry.
bool ResendJob::Turn(int index, bool send, Step& step) {
  BeginTurn();
  m_fetched.reset();
  const TurnOf& turn = m_turns[static_cast<size_t>(index)];
  const ResendPlan::Entry& entry = plan.entries[turn.entry];
  std::unique_ptr<StoredMessage> record =
      m_mms ? MmsRecord(entry, send)
            : std::make_unique<StoredMessage>(ResendRecord(*entry.source, entry.numbers[turn.number], store, sim));
  bool filed = false;
  if (record && send) {
    step.tried = true;
    step.result = Device().Send(*record);
    filed = FileSendOutcome(*record, step.result, boxes, store);
  } else if (record) {
    // Not tried (a Cancel, or a phone that stopped answering): kept as a
    // draft of the store it came from, when that has room.
    bool full = false;
    filed = FileNotTried(*record, boxes, store, full);
    if (!filed) step.notice = FullNotice(store, full);
  }
  m_allFiled = m_allFiled && filed;
  if (turn.last) {
    if (m_allFiled) DeleteSource(*entry.source);
    // Set back only after the delete is decided, so one entry's miss does not keep the next
    // entry's source.
    m_allFiled = true;
  }
  Hand(std::move(record), filed);
  return true;
}

}  // namespace messages
