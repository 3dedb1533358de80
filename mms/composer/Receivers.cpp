// Receivers and subject: what the two edits take, their counters, when Send
// is on, and the receivers the messages window's contact picker hands over
// on the clipboard.
#include "mms/composer/ComposerIds.h"
#include "mms/composer/MMSDlg.h"
#include "platform/controls/clipboard.h"
#include "platform/core/utf.h"

using namespace composer;

void CMMSDlg::OnRecipientsChange() {
  m_edReceivers.GetWindowText(m_recipients);
  EnableSend();
}

void CMMSDlg::OnSubjectChange() { m_edSubject.GetWindowText(m_subject); }

LRESULT CMMSDlg::OnPasteRecipients(WPARAM, LPARAM) {
  if (!OpenClipboard(m_hWnd)) return 0;
  std::u16string pasted;
  bool text = false;
  for (UINT format : {CF_TEXT, CF_OEMTEXT}) {
    if (!IsClipboardFormatAvailable(format)) continue;
    if (HANDLE data = GetClipboardData(format)) {
      if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
        pasted = velmar::Utf8ToUtf16(std::string(bytes, strnlen(bytes, GlobalSize(data))));
        GlobalUnlock(data);
        text = true;
      }
    }
    break;
  }
  CloseClipboard();
  if (!text) return 0;
  CString current;
  m_edReceivers.GetWindowText(current);
  CString next;
  if (current.IsEmpty()) next = CString(pasted.c_str());
  else if (current.Right(1) == CString(u";")) next = current + CString(pasted.c_str());
  else next = current + CString(u";") + CString(pasted.c_str());
  // The edit's own checks run on the new text.
  m_edReceivers.SetWindowText(next);
  return 1;
}
