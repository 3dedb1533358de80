#pragma once
// The road of a new message from the device layer to the windows: the
// device layer's callback copies the record and hands it to a notice thread
// of its own, which shows the right notice window and sends the message, in
// order and each send answered before the next, to the notice window, the
// messages and conversations windows and the main window; then frees the
// copy. The thread finds them by their titles, among this process's windows
// only (the messages and conversations windows get the copy's address).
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

// The top-level window of this process titled exactly `title`, hidden ones
// too; null for an empty title or none.
HWND FindOwnWindow(const CString& title);

// A copy of an arriving record that owns its texts: the data and the title
// (MMS and push subjects) are copied with their terminators, so nothing of
// the device layer's record is used after the callback returns.
_MEC_MSG_MESSAGE* CopyArrivedMessage(const _MEC_MSG_MESSAGE& message);
void FreeArrivedMessage(_MEC_MSG_MESSAGE* copy);

// The notice thread: takes the copy (CopyArrivedMessage), delivers it and
// frees it. A record whose box is 0xffffffff says the phone's message store
// is full: WM_SMS_FULL to the store-full notice, the messages and
// conversations windows and the main window, and no WM_NEW_SMS.
DWORD SmsNoticeThread(LPVOID copy);

}  // namespace shell
