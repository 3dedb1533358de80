#pragma once
// The conversations windows' sends as jobs: the new-conversation dialog's
// text to each receiver of its plan, and a conversation's one message. On
// their threads they reach the device adapter only; the windows hear of
// each receiver's turn (the job's OnStep) and of the end (OnFinished) on
// their own threads.
#include <memory>
#include <string>

#include "plugins/conversations/NewConversation.h"
#include "plugins/conversations/SingleConversation.h"
#include "ui/smsshared/SmsSendJob.h"

namespace conversations {

class NewConversationSendJob final : public sms::SmsSendJob {
 public:
  NewConversationSendJob();
  ~NewConversationSendJob() override { Stop(); }

  // Set before Start, read by the job only.
  SendPlan plan;
  std::u16string text;
  int sim = 0;
  int parts = 0;

 protected:
  bool Turn(int index, bool send, Step& step) override;
};

// One message to the conversation's number. The record stays the job's
// until the window takes it at the end (TakeSent).
class SingleSendJob final : public sms::SmsSendJob {
 public:
  explicit SingleSendJob(std::unique_ptr<OutgoingSms> sms);
  ~SingleSendJob() override { Stop(); }

  // After the end: the message as the device layer left it, and the result.
  std::unique_ptr<OutgoingSms> TakeSent() { return std::move(m_sms); }
  _MEC_ERROR Result() const { return m_result; }

 protected:
  bool Turn(int index, bool send, Step& step) override;

 private:
  std::unique_ptr<OutgoingSms> m_sms;
  _MEC_ERROR m_result = MEC_ERROR_FAILURE;
};

}  // namespace conversations
