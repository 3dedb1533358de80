// The compose dialog as the messages window opens it, and what the window
// does with a message the dialog saved.
#include <cstdlib>

#include "platform/core/utf.h"
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

void CMessagesPaneDlg::OpenCompose(int mode, const StoredMessage* message) {
  m_composed.SetEditMode(mode == CMessagesPaneNewDlg::kEdit);
  // The dialog works on the message as it is now; the lists may let it go.
  MessageRef keep = m_model.Selected();
  CMessagesPaneNewDlg dialog(this);
  dialog.SetMessage(message);
  dialog.SetConnectState(m_nConnectionState);
  dialog.SetMode(mode);
  dialog.DoModal();
}

void CMessagesPaneDlg::OnNewSms() { OpenCompose(CMessagesPaneNewDlg::kNew, nullptr); }

void CMessagesPaneDlg::OnEditMessage() {
  if (!m_model.Selected()) return;
  if (m_model.Selected()->fields.eType == MEC_MSG_SMS) return OpenCompose(CMessagesPaneNewDlg::kEdit, m_model.Selected().get());
  if (m_model.Selected()->fields.eType != MEC_MSG_MMS || RaiseOpenComposer()) return;
  // The composer works on the window's own copy, which its hand-back
  // saves: bound to that composer, so no other composer's replaces it.
  m_composed.SetEditMode(true);
  auto record = std::make_unique<StoredMessage>(*m_model.Selected());
  if (record->data.empty() && FetchMmsByJob(*record)) SyncMessageData(*record);
  const CString subject(record->title.c_str()), path(record->data.c_str()), receivers(record->to.c_str());
  OpenMmsEditor(subject, path, receivers, record.get());
}

void CMessagesPaneDlg::OnReplySms() {
  if (m_model.Selected()) OpenCompose(CMessagesPaneNewDlg::kReply, m_model.Selected().get());
}

void CMessagesPaneDlg::OnForward() {
  if (!m_model.Selected()) return;
  if (m_model.Selected()->fields.eType == MEC_MSG_SMS) return OpenCompose(CMessagesPaneNewDlg::kForward, m_model.Selected().get());
  if (m_model.Selected()->fields.eType != MEC_MSG_MMS || RaiseOpenComposer()) return;
  // The composer's hand-back works on the editor record: it is the
  // forwarded message, never one left from an earlier edit.
  auto record = std::make_unique<StoredMessage>(*m_model.Selected());
  if (record->data.empty() && FetchMmsByJob(*record)) SyncMessageData(*record);
  const CString subject(record->title.c_str()), path(record->data.c_str());
  OpenMmsEditor(subject, path, CString(), record.get());
}

// A message the compose dialog saved: wParam the record, which this window
// takes over (answering 1), or 0 when the save failed.
LRESULT CMessagesPaneDlg::OnComposeSaved(WPARAM wParam, LPARAM) {
  auto* record = reinterpret_cast<StoredMessage*>(wParam);
  if (!record) return 1;
  m_pSaved = MessageRef(record);
  const int location = m_pSaved->Location();
  uint32_t folder = kWholeStore;
  // A composed MMS's save says whether it was an edit stored over itself:
  // the window took input while the store answered, so the edit mode may
  // be another edit's by now.
  const bool edit = m_composedSaveEdit.value_or(m_composed.EditMode());
  if (edit) {
    if (location == MEC_LOCATION_PC || location == MEC_LOCATION_PHONE) {
      // The message the edit was opened for goes: the composer's (a window
      // of its own, so the list's selection may be any other message by
      // now), else the compose dialog's, which is the selected one (the
      // dialog is modal).
      const StoredMessage* replaced = m_replacedBySave ? &*m_replacedBySave : m_model.Selected().get();
      if (replaced) m_model.RemoveFromStore(location, replaced->fields.uIndex, replaced->fields.eType);
      m_model.AddToStore(location, m_pSaved);
      m_model.SetCurrentStore(location);
    }
    folder = m_pSaved->fields.uBoxID;
  } else {
    // The store the draft went to, whichever the user shows by now.
    const bool pc = location == MEC_LOCATION_PC;
    m_model.AddToStore(pc ? MEC_LOCATION_PC : MEC_LOCATION_PHONE, m_pSaved);
    folder = m_model.BoxIds()[pc ? 1 : 5];
    m_model.SetCurrentStore(pc ? MEC_LOCATION_PC : MEC_LOCATION_PHONE);
  }
  const bool pc = m_model.CurrentStore() == MEC_LOCATION_PC;
  if (HTREEITEM drafts = pc ? m_hPcDraftItem : m_hPhoneDraftItem) {
    m_tree.SelectItem(drafts);
    if (m_pCurrentFolder) {
      if (auto* box = reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(drafts))) m_pCurrentFolder = box;
    }
  }
  ShowFolder(m_model.CurrentStore(), folder);
  if (edit) {
    m_edSummary.SetWindowText(u"");
    return 1;
  }
  CString name = GetString(u"STR_Sms_Main_TreeNode_Draft_Box");
  if (int paren = name.Find(u'('); paren >= 0) name = name.Left(paren);
  CString summary;
  summary.Format(u"%s: \r\n%s%d", name.GetString(), GetString(u"SMS_TATAL_NUMBER").GetString(), m_list.GetItemCount());
  m_edSummary.SetWindowText(summary);
  return 1;
}

namespace {

SendReport ParseReport(const WCHAR* text) {
  SendReport r;
  if (!text) return r;
  std::u16string s(text);
  const size_t a = s.find(u':');
  const size_t b = a == std::u16string::npos ? a : s.find(u':', a + 1);
  r.total = s.substr(0, a);
  if (a != std::u16string::npos) r.current = s.substr(a + 1, b == std::u16string::npos ? b : b - a - 1);
  if (b != std::u16string::npos) r.result = s.substr(b + 1);
  return r;
}

}  // namespace

// One receiver of a send: wParam the record that was sent, which this
// window takes over and lists (it is in a store already); lParam
// "total:current:result" ("1" sent, "0" not sent and filed by the device
// layer, "2" not tried and kept as a draft by the sender, "3" not known and
// kept by the device layer as a draft of the PC).
// Every report is counted, and the last one of a batch shows the summary
// and starts the next batch's count afresh, whatever happened to the
// reports before it.
LRESULT CMessagesPaneDlg::OnSendProgress(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<StoredMessage> record(reinterpret_cast<StoredMessage*>(wParam));
  const SendReport report = ParseReport(reinterpret_cast<const WCHAR*>(lParam));
  const bool pc = m_model.CurrentStore() == MEC_LOCATION_PC;
  // A receiver whose record no store could take comes without it: nothing
  // to list, but it counts in the batch, and its summary is still due.
  if (!record) {
    if (!report.total.empty() && report.current == report.total) ShowSendSummary(report, pc ? MEC_LOCATION_PC : MEC_LOCATION_PHONE);
    return 1;
  }
  // Every record that comes is in a store: the device layer filed what it
  // sent or could not send (one the phone did not send in the PC's outbox,
  // where it is listed: the phone keeps no copy of it), the sender what it
  // did not try (as a draft of the store it came from, which also says
  // when that store is full).
  if (report.result == u"1") ++m_nSentOk;
  // One whose whole message went out and whose answer was lost is a draft
  // of the PC, where the device layer kept it.
  const bool notKnown = report.result == u"3";
  if (notKnown) ++m_nNotKnown;
  const bool keptOnPc = (report.result == u"0" && record->Location() == MEC_LOCATION_PC) || notKnown;
  if (keptOnPc && !notKnown) ++m_nKeptOnPc;
  if (report.result == u"1" || report.result == u"0") record->fields.eLocation = pc || keptOnPc ? MEC_LOCATION_PC : MEC_LOCATION_PHONE;
  const int location = record->Location();
  m_model.AddToStore(pc || keptOnPc ? MEC_LOCATION_PC : MEC_LOCATION_PHONE, MessageRef(std::move(record)));

  if (!report.total.empty() && report.current == report.total) ShowSendSummary(report, location);
  return 1;
}

void CMessagesPaneDlg::ShowSendSummary(const SendReport& report, int location) {
  const bool pcRoot = location == MEC_LOCATION_PC;
  // A folder of the store the records went to stays shown (a reply from
  // the inbox stays in the inbox), its counts read again.
  if (m_pCurrentFolder && m_pCurrentFolder->eLocation == location &&
      ShowFolderAgain(location, m_pCurrentFolder->uBoxID)) {
    UpdateAllTreeCounts();
  } else {
    if (HTREEITEM root = m_hRootItems[pcRoot ? kStorePc : kStorePhone]) {
      m_tree.SelectItem(root);
      if (m_pCurrentFolder) {
        if (auto* box = reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(root))) m_pCurrentFolder = box;
      }
    }
    ShowFolder(location, kWholeStore);
  }
  const int total = std::atoi(velmar::Utf16ToUtf8(report.total).c_str());
  CString summary;
  // What may have gone is neither done nor not done.
  summary.Format(GetString(u"SMS_SEND_SUCCESS_STR"), m_nSentOk, total - m_nSentOk - m_nNotKnown, total);
  // Where what was not sent stays, so no one looks for it on the phone.
  if (m_nKeptOnPc) summary += u"\r\n" + GetString(u"SMS_UNSENT_KEPT_ON_PC");
  // What may have been sent: the user looks on the phone before sending
  // it again, and learns where it is kept.
  if (m_nNotKnown) {
    CString notKnown;
    notKnown.Format(GetString(u"SMS_SEND_NOT_KNOWN"), m_nNotKnown);
    summary += u"\r\n" + notKnown;
  }
  m_nSentOk = 0;
  m_nKeptOnPc = 0;
  m_nNotKnown = 0;
  Notices().Notice(summary, GetString(u"MAIN_LAB_TITLE_STR"), 1);
}

// A send replaced a stored message, which is gone from its store now.
LRESULT CMessagesPaneDlg::OnSendSourceDeleted(WPARAM wParam, LPARAM) {
  const auto* source = reinterpret_cast<const StoredMessage*>(wParam);
  if (!source) return 1;
  m_model.RemoveFromStore(source->Location(), source->fields.uIndex, source->fields.eType);
  // The summary and the selection no longer show a message that is gone.
  if (m_model.Selected() && m_model.Selected()->Location() == source->Location() &&
      m_model.Selected()->fields.uIndex == source->fields.uIndex && m_model.Selected()->fields.eType == source->fields.eType) {
    m_model.Select(nullptr);
    m_edSummary.SetWindowText(u"");
  }
  return 1;
}

// An MMS's content was fetched into a file: the entries of its store list
// that have no path yet get the record's, whole.
void CMessagesPaneDlg::SyncMessageData(const StoredMessage& record) {
  const int location = record.Location();
  std::vector<MessageRef> list = m_model.StoreCopy(location);
  for (MessageRef& m : list) {
    if (m->fields.uIndex != record.fields.uIndex || m->fields.eType != record.fields.eType || m->hasData) continue;
    auto copy = std::make_shared<StoredMessage>(*m);
    copy->data = record.data;
    copy->hasData = true;
    copy->fields.uSizeofMsgData = static_cast<uint32_t>(record.data.size() + 1);
    m = std::move(copy);
  }
  m_model.SetStore(location, std::move(list));
  ShowFolder(location, record.fields.uBoxID);
}
