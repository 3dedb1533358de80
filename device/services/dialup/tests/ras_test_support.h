#pragma once
// What the connection tests share: a program folder whose registry names the
// phone's modem under its USB driver, the scripted dial-up service and device
// control as the process's backends, and the dial-up program's window, which
// keeps every message it handles in the order it handled them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/services/dialup/CBIRas.h"
#include "device/services/dialup/DialMessages.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/devicecontrol/devicecontrol.h"
#include "platform/ras/ras_scripted.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "tools/testsupport/TestSupport.h"

namespace ras_test {

constexpr char16_t kModem[] = u"Phone Modem (ttyACM0)";
constexpr char16_t kModemId[] = u"USB\\VID_1782&PID_4D00&MI_02\\6&2a1f&0&0002";
constexpr char kDriver[] = "SYSTEM\\CurrentControlSet\\Services\\velmarmdm";

struct Message {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Message&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Message& m) {
  return os << "{" << m.msg << ", " << m.wParam << ", " << m.lParam << "}";
}

inline std::vector<Message>& Handled() {
  static std::vector<Message> handled;
  return handled;
}

inline LRESULT KeepMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg >= WM_DIAL_STATE && msg <= WM_DIAL_ERROR) || msg == WM_DIAL_NO_SERVICE || msg >= 0xC000)
    Handled().push_back({msg, wParam, lParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The dial-up program's main window on the test's thread.
class DialWindow {
 public:
  DialWindow() {
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = KeepMessage;
      wc.lpszClassName = u"VelmarRasConnectionWindow";
      return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    hwnd = CreateWindowExW(0, u"VelmarRasConnectionWindow", u"WanLinker test", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                           nullptr, nullptr, nullptr);
    Handled().clear();
  }
  ~DialWindow() { DestroyWindow(hwnd); }
  // Handles this thread's messages until `count` kept ones have come since
  // the last call (what is waiting now with 0), and returns them all.
  std::vector<Message> Pump(size_t count = 0) {
    velmar::testing::WaitUntil([count] { return Handled().size() >= count; }, 30000);
    std::vector<Message> out;
    out.swap(Handled());
    return out;
  }
  HWND hwnd = nullptr;
};

// Settings, profile and registry of a program folder, and the two scripted
// backends installed for the process.
class RasFolder : public velmar::test::ProgramFolder {
 public:
  RasFolder() : velmar::test::ProgramFolder({"App.Config.ini"}) {
    Setting("APP_SECTION", "APP_LOG_WRITE_ON", "1");
    Setting("BI_DEV_SECTION", "BI_DEV_MODEM_SERVICE_TD", kDriver);
    Profile("CfgName=Velmar\nNumber=*99#\nUserName=alice\nPassWord=s3cret\nAPN=internet\nPDPType=IP\n"
            "AuthType=CHAP\nAutoGetDNS=1\nAutoGetPDP=1\n");
    // Two instances of the driver; the first has no friendly name.
    Modem({"", velmar::Utf16ToUtf8(kModem)});
    ras = std::make_shared<velmar::ras::ScriptedRas>();
    ras->SetDevices({{RASDT_Modem, u"Other Modem"}, {RASDT_Modem, kModem}});
    devices = std::make_shared<velmar::devicecontrol::ScriptedDeviceControl>();
    oldRas_ = velmar::ras::SetApi(ras);
    oldDevices_ = velmar::devicecontrol::SetCurrent(devices);
  }
  ~RasFolder() {
    velmar::ras::SetApi(oldRas_);
    velmar::devicecontrol::SetCurrent(oldDevices_);
  }
  void Setting(const char* section, const char* key, const std::string& value) {
    WritePrivateProfileStringA(section, key, value.c_str(), File("App.Config.ini").c_str());
  }
  void Profile(const std::string& lines) { Write("NetWorkConfig.ini", "[STR_NETWORK_CFG_DEFAULT]\n" + lines); }
  // The driver's instances with these friendly names (empty: none).
  void Modem(const std::vector<std::string>& names) {
    std::string reg = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + std::string(kDriver) + "\\Enum]\n\"Count\"=dword:0000000" +
                      std::to_string(names.size()) + "\n";
    std::string devs;
    for (size_t i = 0; i < names.size(); ++i) {
      std::string instance = "USB\\\\VID_1782&PID_4D00&MI_0" + std::to_string(i + 1) + "\\\\6&2a1f&0&000" +
                             std::to_string(i + 1);
      reg += "\"" + std::to_string(i) + "\"=\"" + instance + "\"\n";
      devs += "\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\" + Unescape(instance) + "]\n";
      if (!names[i].empty()) devs += "\"FriendlyName\"=\"" + names[i] + "\"\n";
    }
    Write("Data/Registry.reg", reg + devs);
  }
  std::shared_ptr<velmar::ras::ScriptedRas> ras;
  std::shared_ptr<velmar::devicecontrol::ScriptedDeviceControl> devices;

 private:
  static std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      out += s[i];
      if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') ++i;
    }
    return out;
  }
  std::shared_ptr<velmar::ras::RasApi> oldRas_;
  std::shared_ptr<velmar::devicecontrol::DeviceControl> oldDevices_;
};

inline UINT RasDialEvent() { return RegisterWindowMessageW(u"RasDialEvent"); }

}  // namespace ras_test
