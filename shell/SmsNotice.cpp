#include "shell/SmsNotice.h"

#include "shell/ShellDefs.h"
#include "ui/toolkit/ResManager.h"

namespace shell {

namespace {

// Sends to each window that exists, in order; each has handled the message
// before the next one gets it.
void SendToEach(std::initializer_list<HWND> windows, UINT message, WPARAM wParam, LPARAM lParam) {
  for (HWND window : windows)
    if (window) ::SendMessageW(window, message, wParam, lParam);
}

}  // namespace

CString LoadLanguageText(LPCWSTR key) { return CResManager().GetString(key); }

CString GetLanguageFilePath() { return CResManager().GetStringFilePath(); }

ArrivedSms::ArrivedSms(const _MEC_MSG_MESSAGE& message) : m_record(message) {
  if (message.pMsgData) m_data = message.pMsgData;
  if (message.pTitle) m_title = message.pTitle;
  m_record.pMsgData = message.pMsgData ? m_data.data() : nullptr;
  m_record.pTitle = message.pTitle ? m_title.data() : nullptr;
}

void PassOnSms(const ArrivedSms& sms, const SmsReceivers& to) {
  // The record goes by address to windows of this thread only: each send
  // is a call that returns before the copy goes.
  const WPARAM record = reinterpret_cast<WPARAM>(&sms.Record());
  if (sms.StoreFull()) {
    if (to.fullNotice) ::ShowWindow(to.fullNotice, SW_SHOWNOACTIVATE);
    SendToEach({to.fullNotice, to.messages, to.conversations, to.main}, WM_SMS_FULL, 0, 0);
  } else {
    if (to.newNotice) ::ShowWindow(to.newNotice, SW_SHOWNOACTIVATE);
    SendToEach({to.newNotice}, WM_NEW_SMS, 0, 1);
    // The windows copy what they keep of the record during the send.
    SendToEach({to.messages, to.conversations}, WM_NEW_SMS, record, 0);
    SendToEach({to.main}, WM_NEW_SMS, 0, 0);
  }
}

}  // namespace shell
