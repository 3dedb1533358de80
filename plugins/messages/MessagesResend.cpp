// Sending stored drafts and unsent messages again from the message list:
// one record per receiver of an SMS, one per MMS, each handed to the device
// layer and reported to this window (kMsgSendProgress), which lists it and
// shows the summary after the last. The stored message goes once, and only
// when every record made from it is filed: a receiver that is in no store
// is still in it.

#include "ui/toolkit/ComposeRules.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesDialogs.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesSend.h"
#include "ui/smsshared/ReceiversRules.h"

using namespace messages;

namespace {

// The most messages one command takes.
constexpr size_t kMaxSmsEntries = 5000;
constexpr size_t kMaxMmsEntries = 50;

// What one resend command shares between its messages.
struct Batch {
  CMessagesPaneDlg& window;
  SendBoxes boxes;
  int store = MEC_LOCATION_PC;
  int sim = 0;
  bool fullTold = false;
  int total = 0;
  int current = 0;
  bool progress = false;
  bool cancelled = false;
  bool finished = false;

  void CheckCancel() {
    if (!cancelled && progress && window.GetDialogState() == 1) cancelled = true;
  }
  // Sends the record unless the batch was cancelled or is over, and files it
  // by its outcome; false when no store holds it.
  bool SendOne(StoredMessage& record, int& outcome, int shown) {
    outcome = kSendNotTried;
    if (cancelled || finished) {
      // Kept as a draft of the store it came from, when that has room.
      bool full = false;
      const bool filed = FileNotTried(record, boxes, store, full);
      if (full && !fullTold) {
        fullTold = true;
        window.ShowModalMessageBox(window.GetString(StoreFullKey(store)), window.GetString(u"MAIN_LAB_TITLE_STR"), 1,
                                   0, nullptr, 1, 0);
      }
      return filed;
    }
    if (progress) window.UpdateWindowCaption(shown);
    const _MEC_ERROR result = MessagesModel::Send(record);
    outcome = result == MEC_ERROR_SUCCESS ? kSendDone : kSendFailed;
    // The phone does not answer: what is left of the batch is kept as drafts.
    if (result == MEC_ERROR_COMM_FAILURE) finished = true;
    return FileSendOutcome(record, result, boxes);
  }
  // Deletes the stored message the records were made from.
  void DeleteSource(const StoredMessage& source) {
    const _MEC_ERROR result = MessagesModel::DeleteStored(source);
    if (result != MEC_ERROR_SUCCESS) {
      window.ShowModalMessageBox(window.GetString(u"SMS_LAB_DELETE_FAIL_STR"), window.GetString(u"MAIN_LAB_TITLE_STR"),
                                 1, 0, nullptr, 1, 0);
      return;
    }
    ::SendMessageW(window.GetSafeHwnd(), kMsgSendSourceDeleted, reinterpret_cast<WPARAM>(&source), 0);
  }
  void Report(std::unique_ptr<StoredMessage> record, int outcome, bool last) {
    if (last) {
      if (progress) window.UpdateWindowCaption(total);
      finished = true;
    }
    const std::u16string text = SendReportText(total, current, outcome);
    ::SendMessageW(window.GetSafeHwnd(), kMsgSendProgress, reinterpret_cast<WPARAM>(record.release()),
                   reinterpret_cast<LPARAM>(text.c_str()));
  }
};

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

bool CMessagesPaneDlg::ChooseSendSim(int& sim) {
  const SimChoice choice = ReadSimChoice();
  sim = choice.sim;
  if (!choice.ask) return true;
  CMessagesPaneSelSimDlg dialog(nullptr);
  dialog.DoModal();
  if (!dialog.m_bConfirmed) return false;
  sim = dialog.m_nSim;
  return true;
}

void CMessagesPaneDlg::SendNotice(const char16_t* key) {
  ShowModalMessageBox(GetString(key), GetString(u"MAIN_LAB_TITLE_STR"), 1, 0, nullptr, 1, 0);
}

void CMessagesPaneDlg::OnSendSelectedSms() {
  const ResendPlan plan = PlanResendSms(SelectedOfType(MEC_MSG_SMS, kMaxSmsEntries));
  if (plan.refusal) return SendNotice(plan.refusal);
  const int store = m_nCurrentStore;
  Batch batch{*this, BoxesOfStore(m_boxIds, store), store};
  if (!ChooseSendSim(batch.sim)) return;
  batch.total = plan.total;
  batch.progress = plan.total > 1;
  if (batch.progress) ShowModalMessageBox(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 8, 10, nullptr, plan.total, 0);

  for (const ResendPlan::Entry& entry : plan.entries) {
    const std::vector<std::u16string>& numbers = entry.numbers;
    bool allFiled = true;
    for (size_t i = 0; i < numbers.size(); ++i) {
      batch.CheckCancel();
      ++batch.current;
      auto record = std::make_unique<StoredMessage>(ResendRecord(*entry.source, numbers[i], store, batch.sim));
      int outcome = kSendNotTried;
      if (!batch.SendOne(*record, outcome, batch.current)) {
        allFiled = false;
        record.reset();
      }
      if (i + 1 == numbers.size() && allFiled) batch.DeleteSource(*entry.source);
      batch.Report(std::move(record), outcome, batch.current == batch.total);
      if (!batch.finished && batch.current > 1) RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    }
  }
}

void CMessagesPaneDlg::OnSendSelectedMms() {
  const std::vector<MessageRef> selected = SelectedOfType(MEC_MSG_MMS, kMaxMmsEntries);
  // Each with its content on the PC: one only on the phone is fetched first.
  std::vector<StoredMessage> entries;
  std::vector<bool> hasContent;
  int total = 0;
  for (const MessageRef& m : selected) {
    StoredMessage entry = *m;
    bool content = !entry.data.empty();
    if (!content) {
      content = MessagesModel::FetchMms(entry) && !entry.data.empty();
      if (content) SyncMessageData(entry);
    }
    total += !CommasToSemicolons(entry.to).empty();
    entries.push_back(std::move(entry));
    hasContent.push_back(content);
  }
  if (const char16_t* refusal = ReceiversRefusal(total)) return SendNotice(refusal);
  const int store = m_nCurrentStore;
  Batch batch{*this, BoxesOfStore(m_boxIds, store), store};
  if (!ChooseSendSim(batch.sim)) return;
  batch.total = static_cast<int>(entries.size());
  batch.progress = true;
  // One MMS cannot be stopped half-way: its box has no Cancel.
  ShowModalMessageBox(CString(), GetString(u"MAIN_LAB_TITLE_STR"), 8, batch.total == 1 ? 11 : 10, nullptr, batch.total, 0);

  for (size_t m = 0; m < entries.size(); ++m) {
    const StoredMessage& entry = entries[m];
    batch.CheckCancel();
    ++batch.current;
    auto record = std::make_unique<StoredMessage>();
    record->fields.eType = MEC_MSG_MMS;
    record->to = CommasToSemicolons(entry.to).substr(0, 1000);
    record->title = entry.title;
    record->hasTitle = entry.hasTitle;
    record->data = entry.data;
    record->hasData = entry.hasData;
    record->fields.uSizeofMsgData = entry.fields.uSizeofMsgData;
    record->fields.time = LocalNow();
    record->fields.uBoxID = entry.fields.uBoxID;
    record->fields.eLocation = store;
    record->fields.eStatus = MEC_MSG_DRAFT;
    record->fields.eSendKind = batch.sim;
    if (record->fields.uSizeofMsgData)
      record->fields.uMmsOffset = static_cast<uint32_t>(
          GetMmsBodyOffset(CString(record->data.c_str()), static_cast<int>(record->fields.uSizeofMsgData)));
    int outcome = kSendFailed;
    bool filed = false;
    // Without its content it would go, and be filed, empty.
    if (hasContent[m]) filed = batch.SendOne(*record, outcome, batch.current - 1);
    // An MMS does not stop the batch when the phone does not answer.
    if (outcome == kSendFailed) batch.finished = false;
    if (!filed) record.reset();
    if (filed) batch.DeleteSource(entry);
    batch.Report(std::move(record), outcome, batch.current == batch.total);
  }
}
