// Attachments: files that travel as extra parts of the message, listed by
// name in the drop-down list, measured with the message after each change.
#include "mms/codec/MmsPageModel.h"
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/HintBoxes.h"
#include "mms/composer/MMSDlg.h"
#include "platform/controls/commdlg.h"
#include "platform/core/utf.h"

using namespace composer;

int CMMSDlg::OnAddAttachment() {
  if (m_message.OverLimit()) {
    CMaxVolumeHintDlg box(this);
    box.DoModal();
    return -1;
  }
  // The codec carries 40: a 41st would be left out of the message silently.
  if (m_message.AttachmentsFull()) {
    Tell(u"UI_MMS_ATTACHMENT_LIMIT");
    return -1;
  }
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, nullptr, this);
  const CString title = GetString(u"UI_OPEN_ATTACHMENT_DIALOG_TITLE");
  dialog.m_ofn.lpstrTitle = title.GetString();
  if (dialog.DoModal() != IDOK) return 0;
  const std::u16string path = dialog.GetPathName().GetString();
  UpdateData(TRUE);
  const Message::Attached attached = m_message.AttachChosen(path);
  WriteValues();
  if (attached == Message::Attached::kUnreadable) {
    // Named: the message could not be sent with it.
    Tell(u"UI_MMS_ATTACHMENT_UNREADABLE", CString(path.c_str()));
    return -1;
  }
  if (attached == Message::Attached::kOverLimit) {
    CMaxVolumeHintDlg box(this);
    box.DoModal();
    return -1;
  }
  const AttachmentEntry& added = m_message.Attachments().back();
  const std::u16string name =
      u"Attach" + velmar::Utf8ToUtf16(std::to_string(added.id)) + u"." + GetFileExtension(path);
  m_cbAttachments.AddString(CString(name.c_str()));
  m_cbAttachments.SetCurSel(0);
  Invalidate();
  return 0;
}

void CMMSDlg::OnAddAttachmentButton() { OnAddAttachment(); }

void CMMSDlg::OnDeleteAttachment() {
  const int selected = m_cbAttachments.GetCurSel();
  if (m_cbAttachments.GetCount() > 0 && selected >= 0 &&
      selected < static_cast<int>(m_message.Attachments().size())) {
    m_message.RemoveAttachment(static_cast<size_t>(selected));
    m_cbAttachments.DeleteString(static_cast<UINT>(selected));
  }
  if (m_cbAttachments.GetCount() > 0) m_cbAttachments.SetCurSel(0);
  else m_cbAttachments.SetWindowText(u"");
  if (!m_message.OverLimit()) {
    RefreshTotalsUnchecked();
  } else {
    CMaxVolumeHintDlg box(this);
    box.DoModal();
  }
}

void CMMSDlg::AddLoadedAttachment(const std::u16string& path, const std::u16string& name) {
  m_message.Attach(path);
  m_cbAttachments.AddString(CString(name.c_str()));
  m_cbAttachments.SetCurSel(0);
}
