#pragma once
// Helpers the dial-up service's tests share: a program folder with the
// settings, the profile and the registry entries of a modem driver, the
// simulated phone on a pseudo-terminal, and the dial-up program's window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "device/services/dialup/DialMessages.h"
#include "device/types/DialerWindow.h"
#include "platform/window/window.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace dial_test {

constexpr char kModemDriver[] = "SYSTEM\\CurrentControlSet\\Services\\velmarmdm";

// "SYSTEM\\..." as a registry file writes a name: backslashes doubled.
inline std::string RegName(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// A program folder whose settings name `modemDriver` as the modem's driver
// key (none: the default key) and switch the log on.
class DialFolder : public velmar::test::ProgramFolder {
 public:
  explicit DialFolder(const std::string& modemDriver = kModemDriver, const std::string& diagDriver = {}) {
    std::string s = "[APP_SECTION]\nAPP_LOG_WRITE_ON=1\n[BI_DEV_SECTION]\n";
    if (!modemDriver.empty()) s += "BI_DEV_MODEM_SERVICE_TD=" + modemDriver + "\n";
    if (!diagDriver.empty()) s += "BI_DEV_DIAG_SERVICE=" + diagDriver + "\n";
    Write("App.Config.ini", s);
  }
  // [STR_NETWORK_CFG_DEFAULT] of "NetWorkConfig.ini", given as its lines.
  void Profile(const std::string& lines) { Write("NetWorkConfig.ini", "[STR_NETWORK_CFG_DEFAULT]\n" + lines); }
  // The driver lists one device instance per entry of `ports`; an empty
  // entry is an instance without a port name.
  void Driver(const std::string& driverKey, const std::vector<std::string>& ports) {
    char count[16];
    std::snprintf(count, sizeof count, "%08zx", ports.size());
    std::string t = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + driverKey + "\\Enum]\n\"Count\"=dword:" + count + "\n";
    std::string devices;
    for (size_t i = 0; i < ports.size(); ++i) {
      std::string instance = "USB\\VID_1782&PID_4D00&MI_0" + std::to_string(i) + "\\6&2a1f&0&000" + std::to_string(i);
      t += "\"" + std::to_string(i) + "\"=\"" + RegName(instance) + "\"\n";
      devices += "\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\" + instance + "\\Device Parameters]\n";
      if (!ports[i].empty()) devices += "\"PortName\"=\"" + ports[i] + "\"\n";
    }
    Write("Data/Registry.reg", t + devices);
  }
  // Everything the device layer logged so far.
  std::string Log() const {
    std::string all;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path() / "log", ec)) all += Read("log/" + e.path().filename().string());
    return all;
  }
};

// The simulated phone on a pseudo-terminal, the registry naming it as the
// modem driver's second instance (the first has no port).
struct Phone {
  explicit Phone(DialFolder& folder, phonesim::PhoneModel model = phonesim::Fixture("diag_t62.phone"))
      : sim(std::move(model)), pty(sim.OpenPty()) {
    EXPECT_FALSE(pty.empty());
    folder.Driver(kModemDriver, {"", pty});
  }
  phonesim::PhoneSim sim;
  std::string pty;
};

// The dial-up program's main window: a top-level window of this thread of
// the dial-up program's window class.
class DialWindow {
 public:
  DialWindow() {
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = kDialerWindowClass;
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    hwnd_ = CreateWindowExW(0, kDialerWindowClass, u"Dial-up connection", WS_OVERLAPPED, 0, 0, 10, 10,
                            nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd_, nullptr);
  }
  ~DialWindow() { DestroyWindow(hwnd_); }
  DialWindow(const DialWindow&) = delete;
  DialWindow& operator=(const DialWindow&) = delete;

  // The WM_DIAL_NO_SERVICE messages posted to it since the last call; each
  // must carry 0 and 0.
  int NoServicePosts() {
    int n = 0;
    MSG msg;
    while (PeekMessageW(&msg, hwnd_, WM_DIAL_NO_SERVICE, WM_DIAL_NO_SERVICE, PM_REMOVE)) {
      EXPECT_EQ(msg.wParam, 0u);
      EXPECT_EQ(msg.lParam, 0);
      ++n;
    }
    return n;
  }

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace dial_test
