#include "shell/SmsNotice.h"

#include <cstring>

#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "shell/MainDlg.h"
#include "shell/ShellDefs.h"
#include "ui/toolkit/ResManager.h"

namespace shell {

namespace {

WCHAR* CopyText(const WCHAR* text) {
  if (!text) return nullptr;
  const size_t length = velmar::WLen(text);
  auto* copy = new WCHAR[length + 1];
  std::memcpy(copy, text, (length + 1) * sizeof(WCHAR));
  return copy;
}

// Sends to each window that exists, in order; each has handled the message
// before the next one gets it.
void SendToEach(std::initializer_list<HWND> windows, UINT message, WPARAM wParam, LPARAM lParam) {
  for (HWND window : windows)
    if (window) ::SendMessageW(window, message, wParam, lParam);
}

}  // namespace

CString LoadLanguageText(LPCWSTR key) { return CResManager().GetString(key); }

CString GetLanguageFilePath() { return CResManager().GetStringFilePath(); }

HWND FindOwnWindow(const CString& title) {
  if (title.IsEmpty()) return nullptr;
  struct Search {
    std::u16string title;
    HWND found = nullptr;
  } search{title.str(), nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid != GetCurrentProcessId() || velmar::WindowTextOf(hwnd) != s->title) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

_MEC_MSG_MESSAGE* CopyArrivedMessage(const _MEC_MSG_MESSAGE& message) {
  auto* copy = new _MEC_MSG_MESSAGE{};
  std::memcpy(copy, &message, sizeof message);
  copy->pMsgData = CopyText(message.pMsgData);
  copy->pTitle = CopyText(message.pTitle);
  return copy;
}

void FreeArrivedMessage(_MEC_MSG_MESSAGE* copy) {
  if (!copy) return;
  delete[] copy->pMsgData;
  delete[] copy->pTitle;
  delete copy;
}

DWORD SmsNoticeThread(LPVOID param) {
  auto* copy = static_cast<_MEC_MSG_MESSAGE*>(param);
  if (!copy) return 0;
  // Titles from the language file: the main window's text object is its
  // own thread's.
  const HWND messages = FindOwnWindow(LoadLanguageText(u"SMS_WIN_TITLE"));
  const HWND conversations = FindOwnWindow(LoadLanguageText(u"SMS_CHAT_TITLE_STR"));
  // The start-up logo carries the main window's title too: the main window
  // is taken by its handle while it exists, read under the lock its
  // destructor takes.
  const HWND mainHandle = CUIMainDlg::MainWindowHandle();
  const HWND main = mainHandle ? mainHandle : FindOwnWindow(LoadLanguageText(u"MAIN_LAB_TITLE_STR"));
  if (copy->uBoxID == 0xFFFFFFFFu) {
    const HWND full = FindOwnWindow(kStoreFullNoticeTitle);
    // Shown without taking the keyboard from the window the user types in.
    if (full) ::ShowWindow(full, SW_SHOWNOACTIVATE);
    SendToEach({full, messages, conversations, main}, WM_SMS_FULL, 0, 0);
  } else {
    const HWND notice = FindOwnWindow(kNewSmsNoticeTitle);
    if (notice) ::ShowWindow(notice, SW_SHOWNOACTIVATE);
    SendToEach({notice}, WM_NEW_SMS, 0, 1);
    // The windows copy what they keep of the record during the send.
    SendToEach({messages, conversations}, WM_NEW_SMS, reinterpret_cast<WPARAM>(copy), 0);
    SendToEach({main}, WM_NEW_SMS, 0, 0);
  }
  FreeArrivedMessage(copy);
  return 0;
}

}  // namespace shell
