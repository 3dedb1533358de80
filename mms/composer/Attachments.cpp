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
  if (m_sizeKB > kMaxSizeKB) {
    CMaxVolumeHintDlg box(this);
    box.DoModal();
    return -1;
  }
  // The codec carries 40: a 41st would be left out of the message silently.
  if (m_attachments.size() >= static_cast<size_t>(kMmsMaxAttachments)) {
    Tell(u"UI_MMS_ATTACHMENT_LIMIT");
    return -1;
  }
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, nullptr, this);
  const CString title = GetString(u"UI_OPEN_ATTACHMENT_DIALOG_TITLE");
  dialog.m_ofn.lpstrTitle = title.GetString();
  if (dialog.DoModal() != IDOK) return 0;
  const std::u16string path = dialog.GetPathName().GetString();
  m_attachments.push_back(std::make_unique<AttachmentEntry>(AttachmentEntry{m_nextAttachmentId, path}));
  RefreshTotalsUnchecked();
  // A file that cannot be read is not kept, and is named: the message could
  // not be sent with it.
  if (m_sizeKB == kSizeUnknown && m_unmeasurable == path) {
    m_attachments.pop_back();
    RefreshTotalsUnchecked();
    Tell(u"UI_MMS_ATTACHMENT_UNREADABLE", CString(path.c_str()));
    return -1;
  }
  if (m_sizeKB > kMaxSizeKB) {
    CMaxVolumeHintDlg box(this);
    box.DoModal();
    m_attachments.pop_back();
    RefreshTotalsUnchecked();
    return -1;
  }
  const std::u16string name =
      u"Attach" + velmar::Utf8ToUtf16(std::to_string(m_nextAttachmentId)) + u"." + GetFileExtension(path);
  m_cbAttachments.AddString(CString(name.c_str()));
  m_cbAttachments.SetCurSel(0);
  ++m_nextAttachmentId;
  Invalidate();
  return 0;
}

void CMMSDlg::OnAddAttachmentButton() { OnAddAttachment(); }

void CMMSDlg::OnDeleteAttachment() {
  const int selected = m_cbAttachments.GetCurSel();
  if (m_cbAttachments.GetCount() > 0 && selected >= 0 && selected < static_cast<int>(m_attachments.size())) {
    m_attachments.erase(m_attachments.begin() + selected);
    m_cbAttachments.DeleteString(static_cast<UINT>(selected));
  }
  if (m_cbAttachments.GetCount() > 0) {
    m_cbAttachments.SetCurSel(0);
  } else {
    m_cbAttachments.SetWindowText(u"");
    m_nextAttachmentId = 0;
  }
  if (m_sizeKB <= kMaxSizeKB) {
    RefreshTotalsUnchecked();
  } else {
    CMaxVolumeHintDlg box(this);
    box.DoModal();
  }
}

void CMMSDlg::AddLoadedAttachment(const std::u16string& path, const std::u16string& name) {
  m_attachments.push_back(std::make_unique<AttachmentEntry>(AttachmentEntry{m_nextAttachmentId, path}));
  m_cbAttachments.AddString(CString(name.c_str()));
  m_cbAttachments.SetCurSel(0);
  ++m_nextAttachmentId;
}
