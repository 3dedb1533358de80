#pragma once
// The sends of the messages window as jobs (the shared sms::SmsSendJob): the
// compose dialog's Send and the window's Send command for stored messages.
// Each record goes in its own turn, is filed in the store its outcome says
// (sent, outbox, or a draft when not tried), and the draft or unsent message
// it was made from is deleted once every record made from it is in a store.
// Everything a job works from is taken on the window's thread before it
// starts; on its thread it reaches the device adapter only, and hands each
// record to the window with the step (TakeRecord), which lists and reports it.
#include <memory>
#include <string>
#include <vector>

#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/StoredMessage.h"
#include "ui/smsshared/SmsSendJob.h"

namespace messages {

// What the step handlers of both sends read of the job.
class StoredSendJob : public sms::SmsSendJob {
 public:
  using SmsSendJob::SmsSendJob;

  // ---- for the window's step handler, valid while it runs
  // The turn's record (null when no store holds it), taken once.
  std::unique_ptr<StoredMessage> TakeRecord() { return std::move(m_record); }
  // The report of the step's record, "total:current:result".
  static std::u16string ReportText(const Step& step);
  // The stored message the records were made from was deleted with this
  // step (SourceDeleted's message); or its delete failed.
  const StoredMessage* SourceDeleted() const { return m_sourceDeleted; }
  bool SourceDeleteFailed() const { return m_sourceDeleteFailed; }

 protected:
  // A turn begins: nothing of the last step's is told again.
  void BeginTurn();
  // Deletes `source` from its store, for the step to tell.
  void DeleteSource(const StoredMessage& source);
  // Keeps the turn's record for the window; a record no store holds is
  // reported without it, so the window lists nothing that is not there.
  void Hand(std::unique_ptr<StoredMessage> record, bool filed);
  // The notice of a full store, told once per send.
  const char16_t* FullNotice(int store, bool full);

 private:
  std::unique_ptr<StoredMessage> m_record;
  const StoredMessage* m_sourceDeleted = nullptr;
  bool m_sourceDeleteFailed = false;
  bool m_fullTold = false;
};

class ComposeSendJob final : public StoredSendJob {
 public:
  ComposeSendJob();
  ~ComposeSendJob() override { Stop(); }

  // The plan (PlanSend), set before Start and read by the job only.
  SendPlan plan;

 protected:
  bool Turn(int index, bool send, Step& step) override;

 private:
  bool PcStoreFull() const;

  bool m_allFiled = true;
};

// The window's Send command for the selected stored SMS or MMS: one record
// per receiver of an SMS (PlanResendSms), one per MMS to all its receivers.
// An MMS whose content is only on the phone is fetched first, and one
// without content is not sent (it would go, and be filed, empty); a phone
// that does not answer holds up no other MMS.
class ResendJob final : public StoredSendJob {
 public:
  explicit ResendJob(bool mms);
  ~ResendJob() override { Stop(); }

  // Set before Start and read by the job only: the plan (an MMS's entry
  // has no numbers), the store sent from, its boxes and the SIM.
  ResendPlan plan;
  int store = MEC_LOCATION_PC;
  SendBoxes boxes;
  int sim = 0;

  // Sends the plan's records; the steps go to the OnStep set before.
  void Start();
  // The records the plan makes.
  int Total() const { return m_mms ? static_cast<int>(plan.entries.size()) : plan.total; }
  bool Mms() const { return m_mms; }
  // For the step handler: the MMS fetched with this step (its content
  // path in `data`), taken once; null when none was.
  std::unique_ptr<StoredMessage> TakeFetched() { return std::move(m_fetched); }

 protected:
  bool Turn(int index, bool send, Step& step) override;

 private:
  // The plan's entry and receiver of each turn.
  struct TurnOf {
    size_t entry = 0;
    size_t number = 0;
    bool last = false;  // the entry's last record
  };
  std::unique_ptr<StoredMessage> MmsRecord(const ResendPlan::Entry& entry, bool send);

  const bool m_mms;
  std::vector<TurnOf> m_turns;
  std::unique_ptr<StoredMessage> m_fetched;
  bool m_allFiled = true;
};

}  // namespace messages
