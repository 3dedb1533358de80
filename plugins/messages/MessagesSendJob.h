#pragma once
// The compose dialog's send as a job: one SMS per receiver, each filed in
// the store its outcome says (sent, outbox, or a draft when not tried), and
// the draft or unsent message the text came from deleted once every
// receiver's record is in a store. Everything it works from is taken on the
// dialog's thread before it starts; on its thread it reaches the device
// adapter only, and hands each receiver's record to the dialog with the
// step (TakeRecord), which reports it to the messages window.
#include <memory>
#include <string>
#include <vector>

#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/StoredMessage.h"
#include "ui/smsshared/SmsSendJob.h"

namespace messages {

class ComposeSendJob final : public sms::SmsSendJob {
 public:
  ComposeSendJob();
  ~ComposeSendJob() override { Stop(); }

  // The plan (PlanSend), set before Start and read by the job only.
  SendPlan plan;

  // ---- for the dialog's step handler, valid while it runs
  // The receiver's record (null when no store holds it), taken once.
  std::unique_ptr<StoredMessage> TakeRecord() { return std::move(m_record); }
  // The report of the step's receiver, "total:current:result".
  std::u16string ReportText(const Step& step) const;
  // The source was deleted with this step; or its delete failed.
  bool SourceDeleted() const { return m_sourceDeleted; }
  bool SourceDeleteFailed() const { return m_sourceDeleteFailed; }

 protected:
  bool Turn(int index, bool send, Step& step) override;

 private:
  bool PcStoreFull() const;

  std::unique_ptr<StoredMessage> m_record;
  bool m_allFiled = true;
  bool m_fullTold = false;
  bool m_sourceDeleted = false;
  bool m_sourceDeleteFailed = false;
};

}  // namespace messages
