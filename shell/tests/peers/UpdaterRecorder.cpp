// A recording updater for the main program's tests, copied into their program
// folders as "UpgradeRunner". Started as "UpgradeRunner <main window
// handle>", it registers its window with the main window, sends a heartbeat
// every second (ending once the answer is not 1, or the main window is gone),
// and writes every command it receives to "UpgradeRunner.log" in the program
// folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/core/paths.h"
#include "platform/window/window.h"

namespace {

constexpr UINT_PTR kHeartbeatTimer = 1;
HWND g_main = nullptr;
HWND g_self = nullptr;

void Log(const std::string& line) {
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
  if (msg == WM_TIMER && wParam == kHeartbeatTimer) {
    const LRESULT answer = IsWindow(g_main) ? Notify(2, 0) : 0;
    if (answer != 1) {
      Log("heartbeat " + std::to_string(answer) + ": the main program is gone");
      PostQuitMessage(0);
    }
    return 0;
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
  Log("heartbeat " + std::to_string(Notify(2, 0)));
  SetTimer(g_self, kHeartbeatTimer, 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  DestroyWindow(g_self);
  return 0;
}
