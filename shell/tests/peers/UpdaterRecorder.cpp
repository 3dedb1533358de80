// A recording updater for the main program's tests, copied into their program
// folders as "UpgradeRunner". Started as "UpgradeRunner <main window
// handle>", it registers its window with the main window, sends the
// heartbeat at once and again whenever the main program may have gone (it
// sleeps on the main program's process meanwhile, so an idle suite is not
// woken), ending once the answer is not 1 or the main window is gone, and
// writes every command it receives to "UpgradeRunner.log" in the program
// folder. It holds the updater's instance name, as the updater does;
// "UpgradeRunner hold" does nothing else, until it is ended.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/window/window.h"
#include "updater/link/UpdaterRecords.h"

namespace {

HWND g_main = nullptr;
HWND g_self = nullptr;
// Set when the updater closes: the heartbeat stops waiting.
HANDLE g_closing = nullptr;

void Log(const std::string& line) {
  // The heartbeat thread writes too.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  std::ofstream(velmar::ProgramFolder() + "/UpgradeRunner.log", std::ios::app) << line << "\n";
}

LRESULT Notify(int32_t command, int32_t value) {
  int32_t record[2] = {command, value};
  COPYDATASTRUCT data{0, sizeof record, record};
  return SendMessageW(g_main, WM_COPYDATA, reinterpret_cast<WPARAM>(g_self), reinterpret_cast<LPARAM>(&data));
}

std::string Field(const uint8_t* bytes, size_t offset) {
  const char* text = reinterpret_cast<const char*>(bytes + offset);
  return std::string(text, strnlen(text, 64));
}

// The heartbeat: at once, then each time the wait on the main program's
// process ends, which it does only when that process has ended; the answer
// is then 0 and the updater closes. Where the process cannot be waited for,
// the heartbeat goes every 3000 ms.
DWORD Heartbeat(void*) {
  DWORD pid = 0;
  GetWindowThreadProcessId(g_main, &pid);
  HANDLE process = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
  while (true) {
    const LRESULT answer = IsWindow(g_main) ? Notify(2, 0) : 0;
    Log("heartbeat " + std::to_string(answer));
    if (answer != 1) {
      Log("the main program is gone");
      PostMessageW(g_self, WM_CLOSE, 0, 0);
      break;
    }
    HANDLE waits[] = {g_closing, process};
    if (WaitForMultipleObjects(process ? 2 : 1, waits, FALSE, process ? INFINITE : 3000) == WAIT_OBJECT_0) break;
  }
  if (process) CloseHandle(process);
  return 0;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!data || data->cbData != 1100) {
      Log("command of " + std::to_string(data ? data->cbData : 0) + " bytes refused");
      return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data->lpData);
    int32_t command = 0, sub = 0;
    memcpy(&command, bytes, 4);
    memcpy(&sub, bytes + 4, 4);
    Log("command " + std::to_string(command) + " " + std::to_string(sub) + " device=" + Field(bytes, 136) +
        " software=" + Field(bytes, 200) + " firmware=" + Field(bytes, 264) + " imei=" + Field(bytes, 328) +
        " group=" + Field(bytes, 392));
    return 1;
  }
  if (msg == WM_CLOSE) {
    Log("close");
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: UpgradeRunner <main window handle>\n");
    return 2;
  }
  HANDLE instance = CreateMutexW(nullptr, TRUE, updater::kUpdaterInstanceName);
  if (std::strcmp(argv[1], "hold") == 0) {
    WaitForSingleObject(CreateEventW(nullptr, TRUE, FALSE, nullptr), INFINITE);
    return 0;
  }
  g_main = velmar::HwndFromValue(static_cast<DWORD>(std::strtoul(argv[1], nullptr, 16)));
  WNDCLASSW wc{};
  wc.lpfnWndProc = &Proc;
  wc.lpszClassName = u"UpgradeRunner";
  RegisterClassW(&wc);
  g_self = CreateWindowExW(0, u"UpgradeRunner", u"UpgradeRunner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                           nullptr);
  Log(std::string("started for ") + argv[1]);
  if (!g_self || !IsWindow(g_main)) {
    Log("no main window");
    return 1;
  }
  Log("register " + std::to_string(Notify(1, static_cast<int32_t>(velmar::HwndValue(g_self)))));
  g_closing = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE heartbeat = CreateThread(nullptr, 0, &Heartbeat, nullptr, 0, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  // A heartbeat under way is answered (or refused) before the window goes.
  SetEvent(g_closing);
  if (heartbeat) {
    while (WaitForSingleObject(heartbeat, 0) == WAIT_TIMEOUT) {
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) WaitForSingleObject(heartbeat, 50);
    }
    CloseHandle(heartbeat);
  }
  DestroyWindow(g_self);
  CloseHandle(g_closing);
  CloseHandle(instance);
  return 0;
}
