#pragma once
// The road of a new message from the device layer to the windows: the
// device layer's callback (its notification thread) copies the record
// (ArrivedSms) into the main window's queue and posts the main window
// WM_SHELL_SMS_ARRIVED; on its own thread the main window passes each one on
// (PassOnSms) to the windows it holds by handle: the notice window, the
// messages and conversations windows and itself, in order, each send
// answered before the next.
#include <memory>
#include <string>

#include "device/types/MecRecords.h"
#include "platform/core/cstring.h"
#include "platform/window/window.h"

namespace shell {

// The text of a language key for code that runs off the main window's
// thread: read from the language file as it stands now.
CString LoadLanguageText(LPCWSTR key);
// The language file: the program folder followed by [APP_SECTION]
// APP_STRING_FILE of App.Config.ini (the folder alone when it is unset).
CString GetLanguageFilePath();

// A copy of an arriving record that owns its texts: the data and the title
// (MMS and push subjects) are copied with their terminators, so nothing of
// the device layer's record is used after the callback returns.
class ArrivedSms {
 public:
  explicit ArrivedSms(const _MEC_MSG_MESSAGE& message);
  ArrivedSms(const ArrivedSms&) = delete;
  ArrivedSms& operator=(const ArrivedSms&) = delete;

  // The record, its texts pointing into this copy.
  const _MEC_MSG_MESSAGE& Record() const { return m_record; }
  // A record whose box is 0xffffffff says the phone's message store is full.
  bool StoreFull() const { return m_record.uBoxID == 0xFFFFFFFFu; }

 private:
  _MEC_MSG_MESSAGE m_record{};
  std::u16string m_data, m_title;
};

// The windows a new message goes to; a null one is left out.
struct SmsReceivers {
  HWND newNotice = nullptr;
  HWND fullNotice = nullptr;
  HWND messages = nullptr;
  HWND conversations = nullptr;
  HWND main = nullptr;
};

// On the main window's thread: shows the right notice window (without
// taking the keyboard) and sends, in order, WM_NEW_SMS to the new-message
// notice (lParam 1), the messages and the conversations windows (wParam
// the record, valid during the send) and the main window; for a full store
// WM_SMS_FULL to the store-full notice, the messages and conversations
// windows and the main window, and no WM_NEW_SMS.
void PassOnSms(const ArrivedSms& sms, const SmsReceivers& to);

}  // namespace shell
