// Sending stored drafts and unsent messages again from the message list:
// one record per receiver of an SMS, one per MMS. The plan is made here; the
// records go on a job (ResendJob), whose every turn comes back to this
// window (the job's OnStep), which lists the record (kMsgSendProgress), moves
// the progress box on, answers its Cancel and shows the summary after the
// last. The command waits for the job's end while the window paints. The
// stored message goes once, and only when every record made from it is
// filed: a receiver that is in no store is still in it.

#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/MessagesSendJob.h"

using namespace messages;

namespace {

// The most messages one command takes.
constexpr size_t kMaxSmsEntries = 5000;
constexpr size_t kMaxMmsEntries = 50;

}  // namespace

std::vector<MessageRef> CMessagesPaneDlg::SelectedOfType(int type, size_t most) {
  std::vector<MessageRef> chosen;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0 && chosen.size() < most;
       row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    MessageRef m = m_rows.At(m_list.SourceRow(row));
    if (m && m->fields.eType == type) chosen.push_back(std::move(m));
  }
  return chosen;
}

bool CMessagesPaneDlg::ChooseSendSim(int& sim) { return ChooseSendSim(ReadSimChoice(), sim); }

bool CMessagesPaneDlg::ChooseSendSim(const SimChoice& choice, int& sim) {
  sim = choice.sim;
  if (!choice.ask) return true;
  CMessagesPaneSelSimDlg dialog(nullptr);
  dialog.DoModal();
  if (!dialog.m_bConfirmed) return false;
  sim = dialog.m_nSim;
  return true;
}

void CMessagesPaneDlg::SendNotice(const char16_t* key) {
  Notices().Notice(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), 1);
}

void CMessagesPaneDlg::OnSendSelectedSms() {
  if (m_resend && m_resend->Running()) return;
  ResendPlan plan = PlanResendSms(SelectedOfType(MEC_MSG_SMS, kMaxSmsEntries));
  if (plan.refusal) return SendNotice(plan.refusal);
  auto job = std::make_unique<ResendJob>(false);
  if (!ChooseSendSim(job->sim)) return;
  job->plan = std::move(plan);
  RunResend(std::move(job));
}

void CMessagesPaneDlg::OnSendSelectedMms() {
  if (m_resend && m_resend->Running()) return;
  ResendPlan plan;
  int receivers = 0;
  for (MessageRef& m : SelectedOfType(MEC_MSG_MMS, kMaxMmsEntries)) {
    receivers += !CommasToSemicolons(m->to).empty();
    plan.entries.push_back({std::move(m), {}});
  }
  if (const char16_t* refusal = ReceiversRefusal(receivers)) return SendNotice(refusal);
  auto job = std::make_unique<ResendJob>(true);
  if (!ChooseSendSim(job->sim)) return;
  job->plan = std::move(plan);
  RunResend(std::move(job));
}

void CMessagesPaneDlg::RunResend(std::unique_ptr<ResendJob> job) {
  job->store = m_model.CurrentStore();
  job->boxes = BoxesOfStore(m_model.BoxIds(), job->store);
  m_resend = std::move(job);
  ResendJob& resend = *m_resend;
  // Each MMS shows its box; one alone cannot be stopped half-way, so its
  // box has no Cancel. A single SMS goes without one.
  m_bResendBox = resend.Mms() || resend.Total() > 1;
  if (m_bResendBox) {
    Notices().OpenProgress(CString(), GetString(u"MAIN_LAB_TITLE_STR"), resend.Mms() && resend.Total() == 1 ? 11 : 10,
                           sms::SmsSendJob::kProgressOpenEnded);
    Notices().StepProgress(1);
  }
  resend.OnStep([this](const sms::SmsSendJob::Step& step) { OnResendStep(step); });
  resend.Start();
  resend.Await();
}

void CMessagesPaneDlg::OnResendStep(const sms::SmsSendJob::Step& step) {
  if (!m_resend) return;
  ResendJob& job = *m_resend;
  if (std::unique_ptr<StoredMessage> fetched = job.TakeFetched()) SyncMessageData(*fetched);
  if (step.notice) SendNotice(step.notice);
  if (job.SourceDeleteFailed()) {
    SendNotice(u"SMS_LAB_DELETE_FAIL_STR");
  } else if (const StoredMessage* source = job.SourceDeleted()) {
    ::SendMessageW(GetSafeHwnd(), kMsgSendSourceDeleted, reinterpret_cast<WPARAM>(source), 0);
  }
  // The box is closed before the last report, which shows the summary.
  const int next = sms::SmsSendJob::ProgressAfter(step);
  if (m_bResendBox && !next) Notices().CloseProgress();
  const std::u16string report = ResendJob::ReportText(step);
  ::SendMessageW(GetSafeHwnd(), kMsgSendProgress, reinterpret_cast<WPARAM>(job.TakeRecord().release()),
                 reinterpret_cast<LPARAM>(report.c_str()));
  if (m_bResendBox && next) {
    // The record that goes next.
    Notices().StepProgress(next);
    // Cancel in the box holds for the records after this one.
    if (Notices().ProgressCancelled()) job.Cancel();
  }
  return;
}
