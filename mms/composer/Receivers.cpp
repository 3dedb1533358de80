// Receivers and subject: what the two edits take, their counters, when Send
// is on, and the receivers the messages window's contact picker hands over
// on the clipboard.
#include "mms/composer/ComposerIds.h"
#include "mms/composer/ComposerRules.h"
#include "mms/composer/MMSDlg.h"
#include "platform/controls/clipboard.h"
#include "platform/core/utf.h"

using namespace composer;

namespace {

constexpr COLORREF kAtLimit = 255;  // red
constexpr COLORREF kBelowLimit = 0;
constexpr size_t kReceiversEditCap = 260;
constexpr size_t kReceiversRead = 259;

CString Counter(int value, int limit) {
  return CString(velmar::Utf8ToUtf16(std::to_string(value) + "/" + std::to_string(limit)).c_str());
}

void ShowCounter(CColorStatic& label, int value, int limit) {
  label.SetTextColor(value == limit ? kAtLimit : kBelowLimit);
  label.SetText(Counter(value, limit));
  label.SetWindowText(Counter(value, limit));
}

}  // namespace

void CMMSDlg::SetReceiversText(const std::u16string& text) {
  // The edit reports the change, which runs the checks again.
  m_edReceivers.SetWindowText(CString(text.c_str()));
  const int end = static_cast<int>(text.size());
  m_edReceivers.SetSel(end, end);
}

void CMMSDlg::OnRecipientsChange() {
  CString current;
  m_edReceivers.GetWindowText(current);
  std::u16string text = current.GetString();
  if (text.size() > kReceiversEditCap) {
    SetReceiversText(text.substr(0, kReceiversEditCap));
    return;
  }
  if (text.size() > kReceiversRead) text.resize(kReceiversRead);
  const ReceiverVerdict verdict = CheckReceivers(text);
  if (verdict.edit == ReceiverEdit::kCutBefore50th) {
    SetReceiversText(text.substr(0, verdict.cut));
    return;
  }
  if (verdict.edit == ReceiverEdit::kDropLast) {
    // Again and again through the edit's change until the text is good: a
    // wrong character typed in the middle takes what follows it too.
    SetReceiversText(text.substr(0, text.size() - 1));
    return;
  }
  m_message.SetReceivers(text);
  EnableSend();
  const int count = CountReceivers(text);
  if (count <= kMaxReceivers) ShowCounter(m_stReceiversCounter, count, kMaxReceivers);
}

void CMMSDlg::OnSubjectChange() {
  CString current;
  m_edSubject.GetWindowText(current);
  // The edit holds at most 40 characters, the command line's subject cut
  // when it is put in, so counter, edit and notice agree.
  const std::u16string subject = CutSubject(current.GetString());
  ShowCounter(m_stSubjectCounter, static_cast<int>(subject.size()), static_cast<int>(kMaxSubject));
  m_message.SetSubject(subject);
}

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
  SetReceiversText(next.GetString());
  return 1;
}
