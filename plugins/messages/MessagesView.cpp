// Opening a message from the list: a received or sent SMS in the view
// dialog, an MMS in the preview library, a draft or unsent message in the
// edit path. A received unread message is marked read in its store first.
#include "platform/core/module.h"
#include "platform/window/window.h"
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/MessagesViewDlg.h"
#include "plugins/messages/MmsEditorLink.h"

using namespace messages;

void CMessagesPaneDlg::OnView() {
  // The last selected row is the one opened, and only a single row opens.
  MessageRef chosen;
  int rows = 0;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
    chosen = m_rows.At(m_list.SourceRow(row));
    ++rows;
  }
  if (rows != 1 || !chosen) return;
  // Reply, Forward and Edit from here act on the message opened.
  m_model.Select(chosen);
  const int type = chosen->fields.eType;
  if (type != MEC_MSG_SMS && type != MEC_MSG_MMS) return;
  m_pViewed = std::make_unique<StoredMessage>(*chosen);
  StoredMessage& viewed = *m_pViewed;
  const bool mms = type == MEC_MSG_MMS;
  int opened = 0;
  switch (viewed.Status()) {
    case MEC_MSG_RECEIVED_READ:
    case MEC_MSG_RECEIVED_UNREAD:
      if (mms && viewed.data.empty()) FetchMmsByJob(viewed);
      MarkViewedRead(viewed);
      if (mms) {
        PreviewMmsFile(CString(viewed.title.c_str()), CString(viewed.data.c_str()));
      } else {
        CMessagesPaneViewDlg dialog(this);
        dialog.SetReceived(1);
        dialog.SetMessage(&viewed);
        dialog.SetConnectState(m_nConnectionState);
        opened = static_cast<int>(dialog.DoModal());
      }
      ShowFolder(m_model.CurrentStore(), static_cast<uint32_t>(m_nCurrentBoxId));
      // The list was filled again without a selection: the detail pane and
      // the buttons follow it, so no pane shows the message as unread.
      HandleListClick();
      break;
    case MEC_MSG_SENT:
      if (mms) {
        if (viewed.data.empty()) FetchMmsByJob(viewed);
        PreviewMmsFile(CString(viewed.title.c_str()), CString(viewed.data.c_str()));
      } else {
        CMessagesPaneViewDlg dialog(this);
        dialog.SetReceived(0);
        dialog.SetMessage(&viewed);
        dialog.SetConnectState(m_nConnectionState);
        opened = static_cast<int>(dialog.DoModal());
      }
      break;
    case MEC_MSG_UNSENT:
    case MEC_MSG_DRAFT: OnEditMessage(); break;
    default: break;
  }
  m_pViewed.reset();
  // Reply and Forward of the view dialog act on the message viewed once the
  // dialog is gone
  // (the list was filled again meanwhile, which drops the selection).
  if (opened == CMessagesPaneViewDlg::kReply || opened == CMessagesPaneViewDlg::kForward) m_model.Select(chosen);
  if (opened == CMessagesPaneViewDlg::kReply) OnReplySms();
  if (opened == CMessagesPaneViewDlg::kForward) OnForward();
}

void CMessagesPaneDlg::MarkViewedRead(StoredMessage& viewed) {
  const auto& f = viewed.fields;
  if (viewed.Status() == MEC_MSG_RECEIVED_UNREAD) {
    // An MMS whose content could not be fetched stays unread: it was not read.
    if (f.eType == MEC_MSG_MMS && viewed.data.empty()) return;
    _MEC_ERROR marked = MEC_ERROR_FAILURE;
    RunStoreJob([&marked, &viewed](toolkit::JobContext&) {
      marked = MessagesModel::MarkRead(viewed);
      return MEC_ERROR_SUCCESS;
    });
    if (marked != MEC_ERROR_SUCCESS) return;
  }
  const int location = viewed.Location();
  std::vector<MessageRef> list = m_model.StoreCopy(location);
  bool changed = false;
  for (MessageRef& m : list) {
    if (m->fields.uIndex != f.uIndex || m->fields.eType != f.eType) continue;
    if (m->Status() == MEC_MSG_RECEIVED_READ && (m->hasData || viewed.data.empty())) continue;
    auto copy = std::make_shared<StoredMessage>(*m);
    copy->fields.eStatus = MEC_MSG_RECEIVED_READ;
    if (f.eType == MEC_MSG_MMS && !copy->hasData && !viewed.data.empty()) {
      copy->data = viewed.data;
      copy->hasData = true;
    }
    m = std::move(copy);
    changed = true;
  }
  if (changed) m_model.SetStore(location, std::move(list));
}

void CMessagesPaneDlg::OnReplyMms() {
  if (RaiseOpenComposer()) return;
  // A reply is a new message: no earlier edit is saved over by it.
  m_composed.SetEditMode(false);
  OpenMmsEditor(CString(), CString(), m_model.Selected() ? CString(m_model.Selected()->from.c_str()) : CString());
}

void CMessagesPaneDlg::PreviewMmsFile(const CString& title, const CString& mmsPath) {
  // No preview while the composer is open: its class in every language,
  // else its title.
  const CString composer = GetString(u"UI_MMS_WND_TITLE");
  if (::FindWindowW(mmslink::kComposerWindowClass, nullptr)) return;
  if (!composer.IsEmpty() && ::FindWindowW(nullptr, composer)) return;
  if (!m_hPreviewLibrary) return;
  auto preview = reinterpret_cast<PFN_PreviewMms>(GetProcAddress(m_hPreviewLibrary, kPreviewMmsExport));
  if (!preview) return;
  preview(title, mmsPath);
}
