// The compose dialog as the messages window opens it, and what the window
// does with a message the dialog saved.
#include "plugins/messages/MessagesComposeDlg.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

void CMessagesPaneDlg::OpenCompose(int mode, const StoredMessage* message) {
  m_bEditMode = mode == CMessagesPaneNewDlg::kEdit ? 1 : 0;
  // The dialog works on the message as it is now; the lists may let it go.
  MessageRef keep = m_pSelected;
  CMessagesPaneNewDlg dialog(this);
  dialog.SetMessage(message);
  dialog.SetConnectState(m_nConnectionState);
  dialog.SetMode(mode);
  dialog.DoModal();
}

void CMessagesPaneDlg::OnNewSms() { OpenCompose(CMessagesPaneNewDlg::kNew, nullptr); }

void CMessagesPaneDlg::OnEditMessage() {
  if (m_pSelected && m_pSelected->fields.eType == MEC_MSG_SMS) OpenCompose(CMessagesPaneNewDlg::kEdit, m_pSelected.get());
}

void CMessagesPaneDlg::OnReplySms() {
  if (m_pSelected) OpenCompose(CMessagesPaneNewDlg::kReply, m_pSelected.get());
}

void CMessagesPaneDlg::OnForward() {
  if (m_pSelected && m_pSelected->fields.eType == MEC_MSG_SMS) OpenCompose(CMessagesPaneNewDlg::kForward, m_pSelected.get());
}

// A message the compose dialog saved: wParam the record, which this window
// takes over (answering 1), or 0 when the save failed.
LRESULT CMessagesPaneDlg::OnComposeSaved(WPARAM wParam, LPARAM) {
  auto* record = reinterpret_cast<StoredMessage*>(wParam);
  if (!record) return 1;
  m_pSaved = MessageRef(record);
  const int location = m_pSaved->Location();
  uint32_t folder = kWholeStore;
  if (m_bEditMode) {
    if (location == MEC_LOCATION_PC || location == MEC_LOCATION_PHONE) {
      if (m_pSelected) m_model.RemoveFromStore(location, m_pSelected->fields.uIndex, m_pSelected->fields.eType);
      m_model.AddToStore(location, m_pSaved);
    }
    folder = m_pSaved->fields.uBoxID;
  } else {
    const bool pc = m_nCurrentStore == MEC_LOCATION_PC;
    m_model.AddToStore(pc ? MEC_LOCATION_PC : MEC_LOCATION_PHONE, m_pSaved);
    folder = m_boxIds[pc ? 1 : 5];
    if (!pc) m_nCurrentStore = MEC_LOCATION_PHONE;
  }
  const bool pc = m_nCurrentStore == MEC_LOCATION_PC;
  if (HTREEITEM drafts = pc ? m_hPcDraftItem : m_hPhoneDraftItem) {
    m_tree.SelectItem(drafts);
    if (m_pCurrentFolder) {
      if (auto* box = reinterpret_cast<_MEC_MSG_BOX*>(m_tree.GetItemData(drafts))) m_pCurrentFolder = box;
    }
  }
  ShowFolder(m_nCurrentStore, folder);
  if (m_bEditMode) {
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
