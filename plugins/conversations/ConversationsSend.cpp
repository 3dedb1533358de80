/*
 * Hands SMS to the device layer, at most one per Turn, either built there for a plan's target or
 * prepared beforehand, and reports the attempt through Step.
 */
#include "plugins/conversations/ConversationsSend.h"

#include "plugins/conversations/ConversationsDevice.h"
#include "plugins/conversations/ConversationsIds.h"

namespace conversations {

NewConversationSendJob::NewConversationSendJob() = default;

bool NewConversationSendJob::Turn(int index, bool send, Step& step) {
  if (!send) return true;
  OutgoingSms sms(plan.targets[static_cast<size_t>(index)].number, text, sim);
  sms.record.uBoxID = 0;
  // Three parts give uConcatSum 3 and uIsConcat 1; one part gives 1 and 0.
  sms.record.uConcatSum = static_cast<uint32_t>(parts);
  sms.record.uIsConcat = parts > 1 ? 1 : 0;
  step.tried = true;
  step.result = Device().SendSms(sms.record);
  return true;
}

SingleSendJob::SingleSendJob(std::unique_ptr<OutgoingSms> sms)
    : m_sms(std::move(sms)) {}

bool SingleSendJob::Turn(int, bool send, Step& step) {
  // A job holding no message behaves like a skipped turn: step stays untouched.
  if (!send || !m_sms) return true;
  step.tried = true;
  step.result = m_result = Device().SendSms(m_sms->record);
  return true;
}

}  // namespace conversations
