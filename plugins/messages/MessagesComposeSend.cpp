// The Send command of the compose dialog: the receivers counted and the SIM
// chosen on the dialog's thread, then one SMS per receiver on a thread of
// its own, each reported to the messages window, which files and lists it.
// The thread touches no control and no list: what the user must see goes to
// the dialog's thread, what the window holds to the window's.
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"

using namespace messages;

namespace {

std::u16string Text(const CString& s) { return std::u16string(s.GetString()); }

}  // namespace

void CMessagesPaneNewDlg::StartSendThread() {
  auto job = std::make_unique<SendJob>();
  job->receivers = Text(ReceiversText()) + u";";
  job->text = Text(ContentText());
  const int n = CountChar(job->receivers, u';');
  for (int i = 0; i < n; ++i) job->total += !EntryAt(job->receivers, i).empty();
  if (job->total > kMaxReceivers) {
    Notice(u"SMS_CONTENT_ALL_NUM");
    m_bSending = 0;
    return;
  }
  if (job->total == 0) {
    Notice(u"SMS_CONTACT_NULL");
    m_bSending = 0;
    return;
  }
  const SimChoice sim = ReadSimChoice();
  job->sim = sim.sim;
  if (sim.ask) {
    CMessagesPaneSelSimDlg choice(nullptr);
    choice.DoModal();
    if (!choice.m_bConfirmed) {
      m_bSending = 0;
      return;
    }
    job->sim = choice.m_nSim;
  }
  SmsCount count;
  if (CountSmsSegments(CString(job->text.c_str()), count) == 0) job->parts = count.parts;
  m_nPendingSegments = job->parts;

  job->dialog = GetSafeHwnd();
  job->withOpener = m_pOpener != nullptr;
  if (m_pOpener) {
    job->store = m_pOpener->m_nCurrentStore;
    job->boxes = BoxesOfStore(m_pOpener->m_boxIds, job->store);
    job->report = m_pOpener->GetSafeHwnd();
    if (m_pMessage && (m_pMessage->Status() == MEC_MSG_DRAFT || m_pMessage->Status() == MEC_MSG_UNSENT))
      job->source = std::make_unique<StoredMessage>(*m_pMessage);
  } else {
    job->boxes = kFixedPcBoxes;
    job->report = FindOwnWindow(GetString(u"SMS_WIN_TITLE"));
  }
  if (job->total > 1) ShowModalMessageBox(u"", GetString(u"MAIN_LAB_TITLE_STR"), 8, 10, nullptr, job->total, 0);
  m_sendJob = std::move(job);
  m_sendThread = std::thread([this] { SendThreadProc(this); });
}

unsigned CMessagesPaneNewDlg::SendThreadProc(CMessagesPaneNewDlg* dialog) {
  dialog->SendToReceivers(*dialog->m_sendJob);
  return 0;
}

void CMessagesPaneNewDlg::NoticeFromSend(const char16_t* key) {
  ::SendMessageW(m_sendJob->dialog, kMsgSendNotice, reinterpret_cast<WPARAM>(key), 0);
}

LRESULT CMessagesPaneNewDlg::OnSendNotice(WPARAM key, LPARAM) {
  if (key) Notice(reinterpret_cast<const char16_t*>(key));
  return 1;
}

void CMessagesPaneNewDlg::SendToReceivers(SendJob& job) {
  const int n = CountChar(job.receivers, u';');
  const bool progress = job.total > 1;
  int current = 0;
  bool stop = false;
  // The source goes only when every receiver has a record in a store: the
  // text and the numbers of one not filed are still in it.
  bool allFiled = true;
  bool fullTold = false;
  for (int i = 0; i < n; ++i) {
    if (!stop && progress && GetDialogState() == 1) stop = true;
    const std::u16string entry = EntryAt(job.receivers, i);
    if (entry.empty()) continue;
    ++current;
    auto record = std::make_unique<StoredMessage>();
    record->fields.eType = MEC_MSG_SMS;
    record->fields.uBoxID = job.boxes.draft;
    record->to = NumberOf(entry);
    record->data = job.text;
    record->hasData = true;
    record->fields.uSizeofMsgData = static_cast<uint32_t>(job.text.size() + 1);
    record->fields.eLocation = job.store;
    record->fields.eStatus = MEC_MSG_DRAFT;
    record->fields.uConcatSum = static_cast<uint32_t>(job.parts);
    record->fields.uIsConcat = job.parts > 1 ? 1 : 0;
    if (job.store == MEC_LOCATION_PC && IsStoreFull(MEC_LOCATION_PC)) {
      if (progress) UpdateWindowCaption(job.total);
      NoticeFromSend(u"SMS_COUNT_FULL_PC");
      allFiled = false;
      break;
    }
    record->fields.eSendKind = job.sim;

    int outcome = kSendNotTried;
    if (!stop) {
      if (progress && current == 1) UpdateWindowCaption(1);
      const _MEC_ERROR result = Device().Send(*record);
      outcome = result == MEC_ERROR_SUCCESS ? kSendDone : kSendFailed;
      const bool filed = FileSendOutcome(*record, result, job.boxes);
      if (!filed) allFiled = false;
      if (result == MEC_ERROR_COMM_FAILURE) {
        // The phone is gone: the receivers after this one are kept as drafts.
        stop = true;
        if (progress) UpdateWindowCaption(job.total);
      }
      // A record no store holds is reported without it, so that the window
      // lists nothing that is not there.
      if (!filed) record.reset();
    } else {
      // What was not tried is kept as a draft, in the store its send came
      // from; a full store keeps it out, and the source with it.
      bool full = false;
      if (!FileNotTried(*record, job.boxes, job.store, full)) {
        allFiled = false;
        record.reset();
        if (full && !fullTold) NoticeFromSend(StoreFullKey(job.store));
        fullTold = fullTold || full;
      }
    }
    const bool last = current == job.total;
    // The box is closed before the last report, which shows the summary.
    if (last && progress) UpdateWindowCaption(job.total);
    if (last && job.source && allFiled) {
      const StoredMessage& s = *job.source;
      const _MEC_ERROR deleted =
          Device().DeleteMessage(s.fields.eType, s.fields.uBoxID, s.fields.uIndex, static_cast<_MEC_LOCATION>(s.Location()));
      if (deleted != MEC_ERROR_SUCCESS) {
        NoticeFromSend(u"SMS_LAB_DELETE_FAIL_STR");
      } else if (job.report) {
        ::SendMessageW(job.report, kMsgSendSourceDeleted, reinterpret_cast<WPARAM>(&s), 0);
      }
    }
    const std::u16string report = SendReportText(job.total, current, outcome);
    // The window takes the record over; without a window nobody owns it.
    if (job.report) {
      ::SendMessageW(job.report, kMsgSendProgress, reinterpret_cast<WPARAM>(record.release()),
                     reinterpret_cast<LPARAM>(report.c_str()));
    }
    if (!stop && progress && current > 1 && !last) UpdateWindowCaption(current);
  }
  m_bSending = 0;
}
