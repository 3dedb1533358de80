#pragma once
// What the dial-up profile window's tests share: a program folder with the
// default skin and texts, the recording notice boxes, the plug-in, the
// dial-up service beside it (the build's own library, so the test process
// holds one copy of it and of the command channel), the profile file and
// the APN table; and the simulated phone's modem on a pseudo-terminal, named
// in the folder's registry as the modem driver's device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "plugins/settings/tests/OptionsFixture.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace profile::test {

namespace fs = std::filesystem;

inline constexpr char kModemDriver[] = "SYSTEM\\CurrentControlSet\\Services\\velmarmdm";

class ProfileFolder : public velmar::test::ProgramFolder {
 public:
  ProfileFolder() {
    Write("App.Config.ini",
          "[APP_SECTION]\nAPP_SKIN_FOLDER=\\SKIN\\DEFAULT\\\nAPP_STRING_FILE=\\Resource\\Language\\English.ini\n"
          "APP_LOG_WRITE_ON=1\n[BI_DEV_SECTION]\nBI_DEV_MODEM_SERVICE_TD=" +
              std::string(kModemDriver) + "\n");
    velmar::test::AddSkinAndPlugIn(path(), "ProfilePane");
    fs::copy_file(velmar::test::BuildTestDir() / "toolkit-peers" / "NoticeBoxes.so", path() / "NoticeBoxes.so",
                  fs::copy_options::overwrite_existing);
    fs::create_symlink(velmar::test::BuildBinDir() / "DialService.so", path() / "DialService.so");
  }
  // A key of "App.Config.ini".
  void Setting(const char* section, const char* key, int value) const {
    WritePrivateProfileStringW(velmar::Utf8ToUtf16(section).c_str(), velmar::Utf8ToUtf16(key).c_str(),
                               velmar::Utf8ToUtf16(std::to_string(value)).c_str(),
                               velmar::Utf8ToUtf16(File("App.Config.ini")).c_str());
  }
  void Profile(const std::string& text) const { Write("NetWorkConfig.ini", text); }
  std::string ProfileText() const { return Exists("NetWorkConfig.ini") ? Read("NetWorkConfig.ini") : std::string(); }
  // A key of the profile file; "<absent>" when the file, section or key is.
  std::string Key(const char16_t* section, const char16_t* key) const {
    auto value = velmar::ini::Read(velmar::Utf8ToUtf16(File("NetWorkConfig.ini")), section, key);
    return value ? velmar::Utf16ToUtf8(*value) : "<absent>";
  }
  // The profile file's permission bits; -1 when it does not exist.
  int ProfileMode() const {
    struct stat st {};
    return stat(File("NetWorkConfig.ini").c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  void ApnTable(const std::string& xml) const { Write("ApnCfg.xml", xml); }
  // Everything the suite logged so far.
  std::string Log() const {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path() / "log", ec)) all += velmar::test::ReadFile(e.path());
    return all;
  }
};

// The simulated phone's modem on a pseudo-terminal, its SIM holding `imsi`,
// named in the folder's registry as the modem driver's only device.
struct SimModem {
  SimModem(const ProfileFolder& folder, const std::string& imsi) : sim(Model(imsi)), pty(sim.OpenPty()) {
    EXPECT_FALSE(pty.empty());
    auto reg = [](std::string s) {
      std::string out;
      for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
      return out;
    };
    const std::string instance = "USB\\VID_1782&PID_4D00&MI_02\\6&2a1f&0&0002";
    folder.Write("Data/Registry.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + std::string(kModemDriver) +
                                          "\\Enum]\n\"Count\"=dword:00000001\n\"0\"=\"" + reg(instance) +
                                          "\"\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\" + instance +
                                          "\\Device Parameters]\n\"PortName\"=\"" + pty + "\"\n");
  }
  static phonesim::PhoneModel Model(const std::string& imsi) {
    phonesim::PhoneModel model = phonesim::Fixture("diag_t62.phone");
    model.imsi = imsi;
    return model;
  }
  // Whether the phone was asked for its IMSI.
  bool AskedForImsi() const {
    for (const std::string& line : sim.AtLines())
      if (line == "AT+CIMI") return true;
    return false;
  }
  phonesim::PhoneSim sim;
  std::string pty;
};

}  // namespace profile::test
