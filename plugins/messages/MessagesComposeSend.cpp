// The Send command of the compose dialog: the receivers counted and the SIM
// chosen on the dialog's thread, then one SMS per receiver as a job
// (ComposeSendJob), each turn handed back to this thread, which shows its
// notices, moves the progress box on and reports the record to the messages
// window, which files and lists it.
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesSendJob.h"

using namespace messages;
using namespace sms;

namespace {

std::u16string Text(const CString& s) { return std::u16string(s.GetString()); }

}  // namespace

void CMessagesPaneNewDlg::StartSendThread() {
  auto job = std::make_unique<ComposeSendJob>();
  const std::u16string text = Text(ContentText());
  SmsCount count;
  const int parts = CountSmsSegments(CString(text.c_str()), count) == 0 ? count.parts : 1;
  SendOrigin origin;
  if (m_pOpener) {
    origin.store = m_pOpener->Model().CurrentStore();
    std::copy(std::begin(m_pOpener->Model().BoxIds()), std::end(m_pOpener->Model().BoxIds()), origin.boxIds);
    origin.message = m_pMessage;
  }
  if (const char16_t* refusal = PlanSend(Text(ReceiversText()), text, parts, m_pOpener ? &origin : nullptr, job->plan)) {
    Notice(refusal);
    m_bSending = 0;
    return;
  }
  const SimChoice sim = ReadSimChoice();
  job->plan.sim = sim.sim;
  if (sim.ask) {
    CMessagesPaneSelSimDlg choice(nullptr);
    choice.DoModal();
    if (!choice.m_bConfirmed) {
      m_bSending = 0;
      return;
    }
    job->plan.sim = choice.m_nSim;
  }
  m_nPendingSegments = parts;
  m_hSendReport = m_pOpener ? m_pOpener->GetSafeHwnd() : FindOwnWindow(GetString(u"SMS_WIN_TITLE"));
  const int total = static_cast<int>(job->plan.numbers.size());
  if (total > 1) {
    ShowModalMessageBox(u"", GetString(u"MAIN_LAB_TITLE_STR"), 8, 10, nullptr, sms::SmsSendJob::kProgressOpenEnded, 0);
    UpdateWindowCaption(1);
  }
  m_sendJob = std::move(job);
  m_sendJob->OnStep([this](const sms::SmsSendJob::Step& step) { OnSendStep(step); });
  m_sendJob->OnFinished([this] { OnSendEnded(0, 0); });
  m_sendJob->Start(total);
}

void CMessagesPaneNewDlg::OnSendStep(const sms::SmsSendJob::Step& step) {
  if (!m_sendJob) return;
  ComposeSendJob& job = *m_sendJob;
  const bool box = step.total > 1;
  const int next = sms::SmsSendJob::ProgressAfter(step);
  if (step.halted) {
    // The box is closed before the notice that says why the send ended.
    if (box) CloseWindowCaption();
    if (step.notice) Notice(step.notice);
    return;
  }
  if (step.notice) Notice(step.notice);
  // The box is closed before the last report, which shows the summary.
  if (box && !next) CloseWindowCaption();
  if (job.SourceDeleteFailed()) {
    Notice(u"SMS_LAB_DELETE_FAIL_STR");
  } else if (job.SourceDeleted() && m_hSendReport) {
    ::SendMessageW(m_hSendReport, kMsgSendSourceDeleted, reinterpret_cast<WPARAM>(job.plan.source.get()), 0);
  }
  // The window takes the record over; without a window nobody owns it.
  const std::u16string report = job.ReportText(step);
  std::unique_ptr<StoredMessage> record = job.TakeRecord();
  if (m_hSendReport) {
    ::SendMessageW(m_hSendReport, kMsgSendProgress, reinterpret_cast<WPARAM>(record.release()),
                   reinterpret_cast<LPARAM>(report.c_str()));
  }
  // The receiver that goes next.
  if (box && next) UpdateWindowCaption(next);
  // Cancel in the progress box holds for the receivers after this one.
  if (box && !step.last && GetDialogState() == 1) job.Cancel();
  return;
}

LRESULT CMessagesPaneNewDlg::OnSendEnded(WPARAM, LPARAM) {
  m_bSending = 0;
  return 0;
}
