// The hand-off to the messages window: the message written into the
// hand-off file, and the notice record sent by WM_COPYDATA to the window
// "MMS_manageRas". A Send or a Save is handed over on a job within a short
// bound, so a messages window that is busy, hung or stopped never holds
// the composer; the composer ends once the messages window answers that it
// holds the message. A message it could not take, a hand-over not taken in
// time, or a messages window gone leaves the user's message here, said.
// Every other way out tells it the composer closes.
#include <algorithm>
#include <memory>
#include <vector>

#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/MMSDlg.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/window.h"
#include "ui/toolkit/CountLabel.h"

using namespace composer;

namespace {

bool IsHandOver(int32_t op) { return op == mmslink::kEditorSend || op == mmslink::kEditorSave; }

// The top-level windows of this thread.
std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND w, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// Sends the record within `boundMs`; false when it was not taken in time or
// the window is gone. The platform takes back a send not taken in time, so
// the messages window never carries it out later.
bool SendNotice(HWND host, mmslink::MmsEditorNotice& record, UINT boundMs) {
  COPYDATASTRUCT data{0, sizeof record, &record};
  DWORD_PTR answer = 0;
  return ::SendMessageTimeoutW(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, boundMs, &answer) !=
         0;
}

}  // namespace

bool CMMSDlg::PrepareNotice(int32_t op, mmslink::MmsEditorNotice& record) {
  // The window found first is kept while it lives.
  if (!m_hostWindow || !::IsWindow(m_hostWindow)) m_hostWindow = ::FindWindowW(nullptr, mmslink::kNoticeWindowTitle);
  // Every receiver the user gave goes, or the message stays here: a list
  // cut to what the record carries sent to the first few and was reported
  // done.
  if (const NoticeReceiversFit fit = FitNoticeReceivers(m_message.Receivers()); IsHandOver(op) && !fit.All()) {
    Notices().Notice(toolkit::FormatCounts(GetString(u"UI_MMS_RECEIVERS_TOO_LONG"),
                                           {fit.fitting, fit.given, kNoticeReceiversCap}),
                     CString(), 1);
    return false;
  }
  const std::u16string subject = m_message.Subject();
  const std::u16string receivers = NormaliseNoticeReceivers(m_message.Receivers());
  const std::u16string file = velmar::Utf8ToUtf16(m_folders.HandOffFile());
  const WriteResult written = m_message.WriteMmsFile(file);
  if (!written.ok && IsHandOver(op)) {
    Tell(u"UI_MMS_FILE_UNREADABLE", CString(written.failedFile.c_str()));
    return false;
  }
  if (FillNotice(record, file, subject, receivers, op) == NoticeFill::kPathTooLong) {
    if (op != mmslink::kEditorClosing) Tell(u"UI_MMS_PATH_TOO_LONG", CString(file.c_str()));
    return false;
  }
  if (!m_hostWindow) {
    if (op != mmslink::kEditorClosing) Tell(u"UI_MMS_NO_MESSAGES_WINDOW");
    return false;
  }
  return true;
}

bool CMMSDlg::NotifyHost(int32_t op) {
  mmslink::MmsEditorNotice record;
  if (!PrepareNotice(op, record)) return false;
  if (!IsHandOver(op)) return SendOtherNotice(op, record);
  // Numbered, so an answer names the hand-over it is about.
  m_handOvers.push_back(op);
  record.handOver = static_cast<uint32_t>(m_handOvers.size());
  AwaitAnswer(op, record.handOver);
  auto taken = std::make_shared<bool>(false);
  // The last hand-over's send may still be returning after its answer.
  m_handOverJob.Stop();
  m_handOverJob.OnEnd([this, taken, number = record.handOver](const toolkit::JobResult&) {
    HandOverEnded(number, *taken);
  });
  m_handOverJob.Start([host = m_hostWindow, record, taken, bound = m_handOverBoundMs](toolkit::JobContext&) mutable {
    *taken = SendNotice(host, record, bound);
    return MEC_ERROR_SUCCESS;
  });
  return true;
}

bool CMMSDlg::SendOtherNotice(int32_t op, const mmslink::MmsEditorNotice& record) {
  // From a job too, within its bound: a messages window that is busy, hung
  // or stopped never holds this window. One request of a kind on its way
  // is enough; the closing notice goes on after the window has ended (the
  // program waits for it before it exits).
  toolkit::Job& job = op == mmslink::kEditorClosing ? m_closingJob : m_pickJob;
  if (job.Running()) return true;
  auto taken = std::make_shared<bool>(false);
  job.OnEnd([this, taken, op](const toolkit::JobResult&) {
    // The picker the messages window did not open: the user is told, not
    // left waiting for it.
    if (op == mmslink::kEditorPick && !*taken && !m_ended) Tell(u"UI_MMS_PICK_NOT_TAKEN");
  });
  job.Start([host = m_hostWindow, notice = record, taken](toolkit::JobContext&) mutable {
    *taken = SendNotice(host, notice, kNoticeBoundMs);
    return MEC_ERROR_SUCCESS;
  });
  return true;
}

void CMMSDlg::OnSend() {
  if (AwaitingAnswer() || !m_btSend.IsWindowEnabled()) return;
  // The values first: a notice goes only for a window whose values are good.
  if (!UpdateData(TRUE)) return;
  NotifyHost(mmslink::kEditorSend);
}

void CMMSDlg::OnSaveDraft() {
  if (m_openedUnloaded || AwaitingAnswer() || !m_btSave.IsWindowEnabled()) return;
  if (!UpdateData(TRUE)) return;
  NotifyHost(mmslink::kEditorSave);
}

void CMMSDlg::AwaitAnswer(int32_t op, uint32_t number) {
  // Nothing goes twice while the message is handed over.
  m_awaiting = op;
  m_awaitingNumber = number;
  m_btSave.EnableWindow(FALSE);
  EnableSend();
}

void CMMSDlg::GiveBack(LPCWSTR key) {
  m_awaiting = kNoHandOver;
  m_awaitingNumber = 0;
  m_btSave.EnableWindow(!m_openedUnloaded);
  EnableSend();
  // A close that waited for the answer does not happen: the message is
  // still here, which `key` says.
  m_closeWhenAnswered = false;
  m_btClose.EnableWindow(TRUE);
  if (!key) return;
  m_giveBackBox = ThreadWindows();
  Tell(key);
  m_giveBackBox.reset();
}

void CMMSDlg::CloseGiveBackBox() {
  if (!m_giveBackBox) return;
  const std::vector<HWND> before = *m_giveBackBox;
  m_giveBackBox.reset();
  for (HWND w : ThreadWindows())
    if (w != m_hWnd && ::IsWindowVisible(w) && std::find(before.begin(), before.end(), w) == before.end())
      ::EndDialog(w, IDOK);
}

void CMMSDlg::HandOverEnded(uint32_t number, bool taken) {
  // Answered meanwhile, or ended: nothing left to do.
  if (m_ended || !AwaitingAnswer() || number != m_awaitingNumber) return;
  const bool save = m_awaiting == mmslink::kEditorSave;
  // Taken, its answer (posted before the send returns) has not come: the
  // messages window dropped it, and may or may not hold the message.
  if (taken) return GiveBack(save ? u"UI_MMS_DRAFT_NOT_ANSWERED" : u"UI_MMS_SEND_NOT_ANSWERED");
  if (!m_hostWindow || !::IsWindow(m_hostWindow)) {
    m_hostWindow = nullptr;
    return GiveBack(save ? u"UI_MMS_DRAFT_HOST_GONE" : u"UI_MMS_SEND_HOST_GONE");
  }
  // Not taken within the bound: the messages window never carries it out
  // (a send not taken in time is taken back), so the user has the message.
  GiveBack(save ? u"UI_MMS_DRAFT_NOT_TAKEN_IN_TIME" : u"UI_MMS_SEND_NOT_TAKEN_IN_TIME");
}

LRESULT CMMSDlg::OnDraftFiled(WPARAM filed, LPARAM numberParam) {
  DWORD host = 0;
  if (m_ended || !m_hostWindow || !::GetWindowThreadProcessId(m_hostWindow, &host) ||
      host != velmar::CurrentMessageSenderProcessId())
    return 0;
  const auto number = static_cast<uint32_t>(numberParam);
  if (number == 0 || number > m_handOvers.size()) return 0;
  if (!AwaitingAnswer() || number != m_awaitingNumber) {
    // A hand-over given back before (no answer within the bound) that the
    // messages window took after all, or the one of this run it took when
    // it is handed another: the message is with it. Said, as the user was
    // told it might not be.
    if (filed != mmslink::kDraftStored) return 0;
    m_awaiting = kNoHandOver;
    m_btSave.EnableWindow(FALSE);
    m_btSend.EnableWindow(FALSE);
    // Near the bound the answer comes while the user is still told the
    // message was not taken: that box goes before this one shows.
    CloseGiveBackBox();
    Tell(m_handOvers[number - 1] == mmslink::kEditorSave ? u"UI_MMS_DRAFT_TAKEN_LATE" : u"UI_MMS_SEND_TAKEN_LATE");
  } else if (filed != mmslink::kDraftStored) {
    const bool save = m_awaiting == mmslink::kEditorSave;
    // Refused with the messages window's own notice (a full store, too many
    // receivers): nothing more to say here.
    GiveBack(filed == mmslink::kDraftRefused ? nullptr : save ? u"UI_MMS_DRAFT_NOT_SAVED" : u"UI_MMS_SEND_NOT_TAKEN");
    return 1;
  }
  const bool closing = m_closeWhenAnswered && AwaitingAnswer();
  const bool saved = m_awaiting == mmslink::kEditorSave;
  m_awaiting = kNoHandOver;
  // The user closed the window while the message was on its way: what
  // became of it is said before the window goes.
  if (closing) Tell(saved ? u"UI_MMS_DRAFT_TAKEN_AT_CLOSE" : u"UI_MMS_SEND_TAKEN_AT_CLOSE");
  ClearFolder(m_folders.pictureEditor);
  ClearFolder(m_folders.textEditor);
  EndComposer(IDOK);
  return 1;
}

void CMMSDlg::OnPickRecipients() { NotifyHost(mmslink::kEditorPick); }

void CMMSDlg::Close() {
  if (m_ended) return;
  // A Send or a Save on its way is neither dropped nor sent by the timing
  // of the close: the window waits for the messages window's answer, then
  // ends once the message is taken, or stays with it and says why.
  if (AwaitingAnswer()) {
    m_closeWhenAnswered = true;
    m_btClose.EnableWindow(FALSE);
    return;
  }
  NotifyHost(mmslink::kEditorClosing);
  EndComposer(IDCANCEL);
}

void CMMSDlg::OnCloseButton() { Close(); }

LRESULT CMMSDlg::OnHostClose(WPARAM, LPARAM) {
  Close();
  return 1;
}
