/*
 * Sleeps in slices on the calling thread and handles at most one waiting message after each.
 */
#include "shell/PumpMessages.h"

#include "platform/core/sync.h"
#include "platform/window/window.h"

namespace shell {

void PumpMessages(int milliseconds, const SleepFunction& sleep) {
  if (milliseconds <= 0) return;
  auto wait = [&](int ms) {
    if (sleep) sleep(ms);
    else Sleep(static_cast<DWORD>(ms));
  };
  // For 250 ms this makes two steps, and the last 50 ms pass without a look at the queue.
  for (int step = 0; step < milliseconds / 100; ++step) {
    wait(100);
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (milliseconds % 100 != 0) wait(milliseconds % 100);
}

}  // namespace shell
