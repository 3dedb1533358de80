// The hand-off to the messages window: the message written into the
// hand-off file, and the notice record sent by WM_COPYDATA to the window
// "MMS_manageRas". Send and Save end the composer once the messages window
// answers that it took the message (sent or filed, the draft stored): a
// message it could not take, no answer within the bound, or a messages
// window gone leaves the user's message here, said. Every other way out
// tells it the composer closes.
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/MMSDlg.h"
#include "platform/core/sync.h"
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
  if (AwaitingAnswer() || !m_btSend.IsWindowEnabled()) return;
  // The values first: a notice goes only for a window whose values are good.
  if (!UpdateData(TRUE) || !NotifyHost(mmslink::kEditorSend)) return;
  // Before, the composer ended here, whether or not the messages window
  // took the message: a send it refused was lost.
  AwaitAnswer(mmslink::kEditorSend);
}

void CMMSDlg::OnSaveDraft() {
  if (m_openedUnloaded || AwaitingAnswer() || !m_btSave.IsWindowEnabled()) return;
  if (!UpdateData(TRUE) || !NotifyHost(mmslink::kEditorSave)) return;
  AwaitAnswer(mmslink::kEditorSave);
}

void CMMSDlg::AwaitAnswer(int32_t op) {
  // Nothing goes twice while the message is taken.
  m_awaiting = op;
  m_awaitingSince = ::GetTickCount();
  m_btSave.EnableWindow(FALSE);
  EnableSend();
  // A messages window that ends, or never answers (a notice it did not
  // take), would leave Save and Send off for good.
  SetTimer(kTimerDraftHost, kDraftHostCheckMs);
}

void CMMSDlg::GiveBack(LPCWSTR key) {
  KillTimer(kTimerDraftHost);
  m_awaiting = kNoHandOver;
  m_btSave.EnableWindow(!m_openedUnloaded);
  EnableSend();
  if (key) Tell(key);
}

void CMMSDlg::CheckDraftHost() {
  if (!AwaitingAnswer() || m_ended) {
    KillTimer(kTimerDraftHost);
    return;
  }
  const bool save = m_awaiting == mmslink::kEditorSave;
  if (!m_hostWindow || !::IsWindow(m_hostWindow)) {
    m_hostWindow = nullptr;
    GiveBack(save ? u"UI_MMS_DRAFT_HOST_GONE" : u"UI_MMS_SEND_HOST_GONE");
    return;
  }
  if (::GetTickCount() - m_awaitingSince >= m_answerBoundMs)
    GiveBack(save ? u"UI_MMS_DRAFT_NOT_ANSWERED" : u"UI_MMS_SEND_NOT_ANSWERED");
}

LRESULT CMMSDlg::OnDraftFiled(WPARAM filed, LPARAM) {
  DWORD host = 0;
  if (!AwaitingAnswer() || m_ended || !m_hostWindow || !::GetWindowThreadProcessId(m_hostWindow, &host) ||
      host != velmar::CurrentMessageSenderProcessId())
    return 0;
  const bool save = m_awaiting == mmslink::kEditorSave;
  if (filed == mmslink::kDraftStored) {
    KillTimer(kTimerDraftHost);
    m_awaiting = kNoHandOver;
    ClearFolder(m_folders.pictureEditor);
    ClearFolder(m_folders.textEditor);
    EndComposer(IDOK);
    return 1;
  }
  // Refused with the messages window's own notice (a full store, too many
  // receivers): nothing more to say here.
  GiveBack(filed == mmslink::kDraftRefused ? nullptr : save ? u"UI_MMS_DRAFT_NOT_SAVED" : u"UI_MMS_SEND_NOT_TAKEN");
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
