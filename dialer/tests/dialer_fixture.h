#pragma once
// What the dial-up program's tests share: a program folder with the skin,
// the texts, the notice boxes and the profile plug-in's stand-in (with its
// journal), a registry naming the phone's modem, a dial-up profile; the
// scripted dial-up service as the process's backend; the main window made
// on the test's thread; and readers of what it shows and asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/services/dialup/CBIRas.h"
#include "device/services/dialup/DialMessages.h"
#include "dialer/DialerIds.h"
#include "dialer/WanLinkerDlg.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/ras/ras_scripted.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"

namespace dialer::test {

namespace fs = std::filesystem;
namespace vt = velmar::testing;

constexpr char16_t kModem[] = u"Phone Modem (ttyACM0)";
constexpr char kDriver[] = "SYSTEM\\CurrentControlSet\\Services\\velmarmdm";

inline std::string Utf8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

class DialerFolder : public velmar::test::ProgramFolder {
 public:
  DialerFolder() : ProgramFolder({"App.Config.ini"}) {
    velmar::test::AddSkinAndPlugIn(path(), "ProfilePane");
    // The stand-in of the profile plug-in, whatever the build's is, and its
    // journal.
    fs::copy_file(velmar::test::BuildTestDir() / "standin-plugins" / "ProfilePane.so",
                  path() / "UIPlugIn" / "ProfilePane.so", fs::copy_options::overwrite_existing);
    Ini("UIPlugIn/StandIn.ini", "STANDIN", "JOURNAL", File("plugin.journal"));
    Setting("APP_SECTION", "APP_LOG_WRITE_ON", "1");
    Setting("BI_DEV_SECTION", "BI_DEV_MODEM_SERVICE_TD", kDriver);
    // Dials at once; the tests of the profile check switch it on.
    Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", "0");
    Profile("CfgName=Velmar\nNumber=*99#\nUserName=alice\nPassWord=s3cret\nAPN=internet\nPDPType=IP\n"
            "AuthType=PAP\nAutoGetDNS=1\nAutoGetPDP=1\nNetSetValue=6\n");
    Modem("");
  }
  void Ini(const std::string& file, const char* section, const char* key, const std::string& value) {
    fs::create_directories(fs::path(File(file)).parent_path());
    WritePrivateProfileStringA(section, key, value.c_str(), File(file).c_str());
  }
  void Setting(const char* section, const char* key, const std::string& value) {
    Ini("App.Config.ini", section, key, value);
  }
  void RemoveSetting(const char* section, const char* key) {
    WritePrivateProfileStringA(section, key, nullptr, File("App.Config.ini").c_str());
  }
  void Profile(const std::string& lines) { Write("NetWorkConfig.ini", "[STR_NETWORK_CFG_DEFAULT]\n" + lines); }
  // The modem driver's one instance: the phone's modem with its port.
  void Modem(const std::string& port) {
    const std::string instance = "USB\\VID_1782&PID_4D00&MI_02\\6&2a1f&0&0002";
    Write("Data/Registry.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + std::string(kDriver) +
                                   "\\Enum]\n\"Count\"=dword:00000001\n\"0\"=\"" + Escaped(instance) +
                                   "\"\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\" + instance +
                                   "]\n\"FriendlyName\"=\"" + velmar::Utf16ToUtf8(kModem) +
                                   "\"\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\" + instance +
                                   "\\Device Parameters]\n\"PortName\"=\"" + port + "\"\n");
  }
  // The profile plug-in's calls since the start, one a line.
  std::vector<std::string> PlugInJournal() const {
    std::vector<std::string> lines;
    std::ifstream in(File("plugin.journal"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The English text of a key, as this folder's language file has it.
  std::string English(const char* key) const {
    WCHAR text[2048] = {};
    GetPrivateProfileStringW(u"StringTable", velmar::Utf8ToUtf16(key).c_str(), u"", text, 2048,
                             velmar::Utf8ToUtf16(File("Resource/Language/English.ini")).c_str());
    return velmar::Utf16ToUtf8(text);
  }

 private:
  static std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  }
};

// The scripted dial-up service as the process's backend for the life of the
// object; it lists the phone's modem.
class ScriptedBackend {
 public:
  ScriptedBackend() : ras(std::make_shared<velmar::ras::ScriptedRas>()) {
    ras->SetDevices({{RASDT_Modem, kModem}});
    old_ = velmar::ras::SetApi(ras);
  }
  ~ScriptedBackend() { velmar::ras::SetApi(old_); }
  std::shared_ptr<velmar::ras::ScriptedRas> ras;

 private:
  std::shared_ptr<velmar::ras::RasApi> old_;
};

// The texts of the suite's notice boxes answered since the last call.
inline std::vector<std::string>& AnsweredNotices() {
  static std::vector<std::string> texts;
  return texts;
}
inline std::vector<std::string> Notices() {
  std::vector<std::string> texts;
  texts.swap(AnsweredNotices());
  return texts;
}

// The next `count` notice boxes are answered with `result` (IDOK, IDCANCEL)
// and their texts kept.
inline void AnswerBoxes(int result, int count = 1) {
  for (int i = 0; i < count; ++i)
    vt::AnswerNext({vt::ModalKind::Dialog, 0, {}, result, {}, [result](HWND box) {
                      HWND text = vt::FindControl(box, 6000);
                      AnsweredNotices().push_back(text ? velmar::Utf16ToUtf8(velmar::WindowTextOf(text)) : "");
                      PostMessageW(box, WM_COMMAND, MAKEWPARAM(result, BN_CLICKED), 0);
                    }});
}

// The main window, modeless on the test's thread (the program runs it
// modally; the quit message then ends that loop).
class MainWindow {
 public:
  MainWindow() : dlg(std::make_unique<CWanLinkerDlg>()) {
    EXPECT_TRUE(dlg->Create(IDD_WANLINKER));
    dlg->ShowWindow(SW_SHOW);
  }
  ~MainWindow() {
    vt::ClearAnswers();
    Notices();
    dlg.reset();
    TakeQuit();
  }
  HWND hwnd() const { return dlg->GetSafeHwnd(); }
  CBIRas& Ras() const { return *dialer::ProcessRas(); }
  std::string Text(const CColorStatic& label) const {
    CString text;
    label.GetWindowText(text);
    return Utf8(text);
  }
  // Posts the data state as the service does and lets the window take it.
  void PostState(long state) {
    PostMessageW(hwnd(), WM_DIAL_STATE, static_cast<WPARAM>(state), 0);
    vt::PumpFor(0);
  }
  // Whether the quit message was posted to this thread (it is taken).
  static bool TakeQuit() {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
  }
  std::unique_ptr<CWanLinkerDlg> dlg;
};

}  // namespace dialer::test
