// The hand-off to the messages window: the message written into the
// hand-off file, and the notice record sent by WM_COPYDATA to the window
// "MMS_manageRas". Send ends the composer once the messages window has the
// message, Save once it answers that the draft is stored (a store that
// refuses it leaves the user's message here); every other way out tells it
// the composer closes.
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/MMSDlg.h"
#include "platform/core/utf.h"
#include "platform/window/window.h"

using namespace composer;

bool CMMSDlg::NotifyHost(int32_t op) {
  // The window found first is kept while it lives.
  if (!m_hostWindow || !::IsWindow(m_hostWindow)) m_hostWindow = ::FindWindowW(nullptr, mmslink::kNoticeWindowTitle);
  const bool handsOver = op == mmslink::kEditorSend || op == mmslink::kEditorSave;
  const std::u16string subject = m_message.Subject();
  const std::u16string receivers = NormaliseNoticeReceivers(m_message.Receivers());
  const std::u16string file = velmar::Utf8ToUtf16(m_folders.HandOffFile());
  const WriteResult written = m_message.WriteMmsFile(file);
  if (!written.ok && handsOver) {
    Tell(u"UI_MMS_FILE_UNREADABLE", CString(written.failedFile.c_str()));
    return false;
  }
  mmslink::MmsEditorNotice record;
  if (FillNotice(record, file, subject, receivers, op) == NoticeFill::kPathTooLong) {
    if (op != mmslink::kEditorClosing) Tell(u"UI_MMS_PATH_TOO_LONG", CString(file.c_str()));
    return false;
  }
  if (!m_hostWindow) {
    if (op != mmslink::kEditorClosing) Tell(u"UI_MMS_NO_MESSAGES_WINDOW");
    return false;
  }
  COPYDATASTRUCT data{0, sizeof record, &record};
  ::SendMessageW(m_hostWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return true;
}

void CMMSDlg::OnSend() {
  if (!m_btSend.IsWindowEnabled()) return;
  // The values first: a notice goes only for a window whose values are good.
  if (!UpdateData(TRUE) || !NotifyHost(mmslink::kEditorSend)) return;
  ClearFolder(m_folders.pictureEditor);
  ClearFolder(m_folders.textEditor);
  EndComposer(IDOK);
}

void CMMSDlg::OnSaveDraft() {
  if (m_openedUnloaded || m_awaitingDraft || !m_btSave.IsWindowEnabled()) return;
  if (!UpdateData(TRUE) || !NotifyHost(mmslink::kEditorSave)) return;
  // Nothing goes twice while the draft is stored.
  m_awaitingDraft = true;
  m_btSave.EnableWindow(FALSE);
  EnableSend();
  // A messages window that ends before it answers would leave Save and Send
  // off for good.
  SetTimer(kTimerDraftHost, kDraftHostCheckMs);
}

void CMMSDlg::CheckDraftHost() {
  if (!m_awaitingDraft || m_ended) {
    KillTimer(kTimerDraftHost);
    return;
  }
  if (m_hostWindow && ::IsWindow(m_hostWindow)) return;
  KillTimer(kTimerDraftHost);
  m_awaitingDraft = false;
  m_hostWindow = nullptr;
  m_btSave.EnableWindow(!m_openedUnloaded);
  EnableSend();
  Tell(u"UI_MMS_DRAFT_HOST_GONE");
}

LRESULT CMMSDlg::OnDraftFiled(WPARAM filed, LPARAM) {
  DWORD host = 0;
  if (!m_awaitingDraft || m_ended || !m_hostWindow || !::GetWindowThreadProcessId(m_hostWindow, &host) ||
      host != velmar::CurrentMessageSenderProcessId())
    return 0;
  m_awaitingDraft = false;
  KillTimer(kTimerDraftHost);
  if (filed == mmslink::kDraftStored) {
    ClearFolder(m_folders.pictureEditor);
    ClearFolder(m_folders.textEditor);
    EndComposer(IDOK);
    return 1;
  }
  m_btSave.EnableWindow(!m_openedUnloaded);
  EnableSend();
  if (filed != mmslink::kDraftRefused) Tell(u"UI_MMS_DRAFT_NOT_SAVED");
  return 1;
}

void CMMSDlg::OnPickRecipients() { NotifyHost(mmslink::kEditorPick); }

void CMMSDlg::OnCloseButton() {
  NotifyHost(mmslink::kEditorClosing);
  EndComposer(IDCANCEL);
}

LRESULT CMMSDlg::OnHostClose(WPARAM, LPARAM) {
  if (!m_ended) {
    NotifyHost(mmslink::kEditorClosing);
    EndComposer(IDCANCEL);
  }
  return 1;
}
