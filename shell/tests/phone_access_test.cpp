// The module view's USB storage button (the phone's disk in a fake sysfs and
// mount table, opened through a recording opener; SDK 7 switched over with
// the real adb client against the simulated phone) and its Internet button
// (SIM choice, modem bridge through the recording facade, the profile copy,
// the dial-up stand-in started).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/types/DeviceInfo.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/desktop/desktop.h"
#include "platform/window/testing.h"
#include "shell/FacadeLink.h"
#include "shell/ModuleViews.h"
#include "shell/PhoneAccess.h"
#include "shell/tests/shell_fixture.h"
#include "tools/phonesim/AdbTestServer.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace vt = velmar::testing;
using shelltest::English;
using shelltest::RunningMain;
using shelltest::ShellFolder;
using velmar::test::ScopedEnv;

constexpr UINT kUsbStorage = 1064, kInternet = 1035;

// A fake sysfs with removable disks under USB devices of given serials,
// and its mount table.
class FakeDisks {
 public:
  FakeDisks() : root_(velmar::test::TempRoot() / "disks") {
    fs::remove_all(root_);
    fs::create_directories(root_ / "block");
    velmar::test::WriteFile(root_ / "mountinfo", "");
    shell::SetDiskLocator(velmar::desktop::DiskLocator(root_.string(), (root_ / "mountinfo").string()));
  }
  ~FakeDisks() { shell::SetDiskLocator(velmar::desktop::DiskLocator()); }
  void Add(const std::string& name, const std::string& serial, int minor, const std::string& mountPoint) {
    const fs::path usb = root_ / "devices" / ("usb-" + name);
    const fs::path disk = usb / "host" / "block" / name;
    velmar::test::WriteFile(usb / "serial", serial + "\n");
    velmar::test::WriteFile(disk / "removable", "1\n");
    velmar::test::WriteFile(disk / "dev", "8:" + std::to_string(minor) + "\n");
    fs::create_directory_symlink(usb / "host", disk / "device");
    fs::create_directory_symlink(disk, root_ / "block" / name);
    std::string escaped;  // as the kernel writes a blank
    for (char ch : mountPoint) escaped += ch == ' ' ? std::string("\\040") : std::string(1, ch);
    if (!mountPoint.empty())
      std::ofstream(root_ / "mountinfo", std::ios::app)
          << "40 25 8:" << minor << " / " << escaped << " rw - vfat /dev/" << name << " rw\n";
  }

 private:
  fs::path root_;
};

// The desktop's opener played by a script that writes down what it opens.
class RecordingOpener {
 public:
  RecordingOpener()
      : script_(velmar::test::TempRoot() / "opener.sh"), log_(velmar::test::TempRoot() / "opened.txt"),
        env_("VELMAR_DESKTOP_OPENER", script_.string()) {
    fs::remove(log_);
    velmar::test::WriteFile(script_, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + log_.string() + "\"\n");
    fs::permissions(script_, fs::perms::owner_all);
  }
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Waits until `count` paths were opened.
  bool WaitFor(size_t count) const {
    return vt::WaitUntil([&] { return Opened().size() >= count; });
  }

 private:
  fs::path script_, log_;
  ScopedEnv env_;
};

// Notice boxes the main window's thread shows, answered in turn.
struct Boxes {
  explicit Boxes(DWORD thread) : thread(thread) {}
  DWORD thread;
  std::vector<std::string> texts;
  void Answer(int result) {
    vt::AnswerNext({vt::ModalKind::Dialog, thread, u"", result, {}, [this, result](HWND box) {
                      std::string all;
                      for (const auto& c : vt::ReadControls(box)) all += velmar::Utf16ToUtf8(c.text) + "|";
                      texts.push_back(all);
                      PostMessageW(box, WM_COMMAND, MAKEWPARAM(result, BN_CLICKED), 0);
                    }});
  }
};

_MEC_DEVICE_INFO Phone(const std::string& name) {
  _MEC_DEVICE_INFO d{};
  d.uSize = sizeof d;
  strncpy(d.szDeviceName, name.c_str(), sizeof d.szDeviceName - 1);
  return d;
}

class UsbStorageTest : public ::testing::Test {
 protected:
  ~UsbStorageTest() override { vt::ClearAnswers(); }
  void Press(RunningMain& main) {
    SendMessageW(main.dlg().BasicView()->m_hWnd, WM_COMMAND, MAKEWPARAM(kUsbStorage, BN_CLICKED), 0);
  }
  ShellFolder folder_{false};
  FakeDisks disks_;
  RecordingOpener opener_;
};

TEST_F(UsbStorageTest, OnlyThePhonesMountedDiskIsOpenedAndNewerPhonesAskFirst) {
  disks_.Add("sdb", "USBSTICK01", 16, "/media/user/STICK");
  disks_.Add("sdc", "0123abcdef", 32, "/media/user/PHONE CARD");
  disks_.Add("sdd", "USBSTICK02", 48, "/media/user/OTHER");
  folder_.SetConfig("ANDROID_PROP_SECTION", "ANDROID_SDK", "10");
  RunningMain main;
  ASSERT_TRUE(main.up());
  CUIBasicView* view = main.dlg().BasicView();

  // No phone found: told at once, nothing opened.
  Boxes boxes(main.threadId());
  boxes.Answer(IDOK);
  Press(main);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find(English("PB_UMS_DISCONNECTED")), std::string::npos);

  // The device name in capitals finds the disk whose serial is lower case.
  view->m_foundDevices = {Phone("0123ABCDEF")};
  boxes.Answer(2);  // the question declined
  Press(main);
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_NE(boxes.texts[1].find(English("PB_UMS_VER22_INTRO")), std::string::npos);
  EXPECT_EQ(view->m_bStorageOpened, 0);
  boxes.Answer(1);  // asked again, and yes
  Press(main);
  EXPECT_EQ(boxes.texts.size(), 3u);
  ASSERT_TRUE(opener_.WaitFor(1));
  EXPECT_EQ(view->m_bStorageOpened, 1);
  // Opened now: the next press opens it again without a question.
  Press(main);
  ASSERT_TRUE(opener_.WaitFor(2));
  EXPECT_EQ(boxes.texts.size(), 3u);
  EXPECT_EQ(opener_.Opened(), (std::vector<std::string>{"/media/user/PHONE CARD", "/media/user/PHONE CARD"}));
  EXPECT_EQ(vt::PendingAnswers(), 0u);
}

TEST_F(UsbStorageTest, ADiskMountedNowhereOrAnOldPhoneLevelOpensNothing) {
  disks_.Add("sdc", "0123abcdef", 32, "");
  struct Case {
    const char* sdk;
    int answers;  // the question answered yes first, when there is one
    bool disconnected;
  } cases[] = {
      {"10", 1, true},  // yes, but the card is mounted nowhere
      {"0", 0, true},
      {"5", 0, false},
  };
  RunningMain main;
  ASSERT_TRUE(main.up());
  main.dlg().BasicView()->m_foundDevices = {Phone("0123ABCDEF")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sdk);
    folder_.SetConfig("ANDROID_PROP_SECTION", "ANDROID_SDK", c.sdk);
    Boxes boxes(main.threadId());
    if (c.answers) boxes.Answer(1);
    if (c.disconnected) boxes.Answer(IDOK);
    Press(main);
    EXPECT_EQ(boxes.texts.size(), static_cast<size_t>(c.answers + (c.disconnected ? 1 : 0)));
    if (c.disconnected) EXPECT_NE(boxes.texts.back().find(English("PB_UMS_DISCONNECTED")), std::string::npos);
    EXPECT_EQ(main.dlg().BasicView()->m_bStorageOpened, 0);
    vt::ClearAnswers();
  }
  EXPECT_TRUE(opener_.Opened().empty());
}

// SDK 7: the phone is switched over through the device layer's adb (the
// real client and server, the simulated phone attached), then opened.
TEST_F(UsbStorageTest, AnSdk7PhoneIsSwitchedOverByAdbOnceAndAFailingAdbOpensNothing) {
  phonesim::AdbTestServer adb;
  phonesim::PhoneSim phone(phonesim::Fixture("android.phone"));
  const int port = phone.ListenAdb();
  ASSERT_GT(port, 0);
  std::string why;
  ASSERT_TRUE(adb.Connect(port, &why)) << why;
  const std::string serial = "127.0.0.1:" + std::to_string(port);
  disks_.Add("sdc", serial, 32, "/media/user/PHONE");
  folder_.SetConfig("ANDROID_PROP_SECTION", "ANDROID_SDK", "7");
  // The device layer runs adb for the main program: its libraries beside
  // the program, the facade still absent.
  for (const auto& entry : std::filesystem::directory_iterator(velmar::test::BuildBinDir())) {
    const auto name = entry.path().filename();
    if (entry.path().extension() == ".so" && name != "DeviceFacade.so" && !std::filesystem::exists(folder_.path() / name))
      std::filesystem::create_symlink(entry.path(), folder_.path() / name);
  }
  folder_.SetConfig("ADB_SECTION", "ADB_PATH", "adb");
  folder_.SetConfig("ADB_SECTION", "ADB_SERVER_PORT", std::to_string(adb.Port()));
  RunningMain main;
  ASSERT_TRUE(main.up());
  CUIBasicView* view = main.dlg().BasicView();
  view->m_foundDevices = {Phone(serial)};
  auto sdutilRuns = [&] {
    auto commands = phone.Adb().ShellCommands();
    return std::count(commands.begin(), commands.end(), "sdutil ums enable");
  };
  Press(main);
  ASSERT_TRUE(opener_.WaitFor(1));
  EXPECT_EQ(sdutilRuns(), 1);
  EXPECT_EQ(phone.Adb().State().Property("sys.usb.ums"), "1");
  EXPECT_EQ(view->m_bStorageOpened, 1);
  Press(main);  // opened already: no second switch
  ASSERT_TRUE(opener_.WaitFor(2));
  EXPECT_EQ(sdutilRuns(), 1);

  // The phone is gone from the adb server: adb fails, the user is told, the
  // flag stays 0 and nothing is opened. So with an adb that is not there.
  for (const char* path : {"adb", "/no/such/adb"}) {
    SCOPED_TRACE(path);
    folder_.SetConfig("ADB_SECTION", "ADB_PATH", path);
    adb.Run({"disconnect", serial});
    view->m_bStorageOpened = 0;
    Boxes boxes(main.threadId());
    boxes.Answer(IDOK);
    Press(main);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(English("PB_UMS_DISCONNECTED")), std::string::npos);
    EXPECT_EQ(view->m_bStorageOpened, 0);
  }
  EXPECT_EQ(opener_.Opened().size(), 2u);
}

// --- the Internet button

class DialUpTest : public ::testing::Test {
 protected:
  DialUpTest() {
    fs::copy_file(velmar::test::BuildTestDir() / "shell-peers" / "WanLinker", folder_.path() / "WanLinker");
    folder_.SetFacade("STANDIN", "JOURNAL", (folder_.path() / "facade.journal").string());
    shell::FacadeLink::Get().Reload();
  }
  ~DialUpTest() override { vt::ClearAnswers(); }
  void Press(RunningMain& main) {
    SendMessageW(main.dlg().BasicView()->m_hWnd, WM_COMMAND, MAKEWPARAM(kInternet, BN_CLICKED), 0);
  }
  fs::path Profile() const { return folder_.path() / "NetWorkConfig.ini"; }
  std::string Read(const char* section, const char* key) {
    WCHAR text[2048] = {};
    GetPrivateProfileStringW(velmar::Utf8ToUtf16(section).c_str(), velmar::Utf8ToUtf16(key).c_str(), u"<none>", text,
                             2048, velmar::Utf8ToUtf16(Profile().string()).c_str());
    return velmar::Utf16ToUtf8(text);
  }
  void Write(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringW(velmar::Utf8ToUtf16(section).c_str(), velmar::Utf8ToUtf16(key).c_str(),
                               velmar::Utf8ToUtf16(value).c_str(), velmar::Utf8ToUtf16(Profile().string()).c_str());
  }
  std::vector<std::string> Started() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_.path() / "WanLinker.started");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::vector<std::string> ModemCalls() {
    std::vector<std::string> calls;
    for (const auto& l : folder_.FacadeJournal())
      if (l.find("CurrentModem") != std::string::npos) calls.push_back(l);
    return calls;
  }
  ShellFolder folder_;
};

TEST_F(DialUpTest, TheSimIsChosenTheBridgeSwitchedOnlyWhenNeededAndItsProfileCopied) {
  Write("USIM_CARD1", "CfgName", "one");
  Write("USIM_CARD2", "CfgName", "two");
  struct Case {
    const char* name;
    const char* dual;
    const char* connected;
    const char* select;
    const char* bridge;
    int dialog;  // -1 no dialog; 0 Cancel; 1 or 2 the SIM chosen
    bool notice;
    std::vector<std::string> modem;
    const char* copied;  // the default profile's name afterwards; null: not started
  } cases[] = {
      {"single SIM, no phone", "0", "0", "2", "1", -1, false, {}, "<none>"},
      {"two SIMs, no phone", "1", "0", "2", "1", -1, true, {}, nullptr},
      {"remembered SIM 2, bridge already 0", "1", "1", "2", "0", -1, false, {"GetCurrentModem"}, "two"},
      {"remembered SIM 2, bridge at 1", "1", "1", "2", "1", -1, false, {"GetCurrentModem", "SetCurrentModem 0"}, "two"},
      {"remembered SIM 1, bridge at 0", "1", "1", "1", "0", -1, false, {"GetCurrentModem", "SetCurrentModem 1"}, "one"},
      {"another remembered value", "1", "1", "3", "0", -1, false, {}, "one"},
      {"asked: SIM 2, bridge already 0", "1", "1", "0", "0", 2, false, {"GetCurrentModem"}, "two"},
      {"asked: cancelled", "1", "1", "0", "0", 0, false, {}, nullptr},
  };
  RunningMain main;
  ASSERT_TRUE(main.up());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileStringW(u"STR_NETWORK_CFG_DEFAULT", nullptr, nullptr,
                               velmar::Utf8ToUtf16(Profile().string()).c_str());
    fs::remove(folder_.path() / "WanLinker.started");
    fs::remove(folder_.path() / "facade.journal");
    folder_.SetConfig("USIM_SECTION", "HAVE_DOUBLE_CARD", c.dual);
    folder_.SetConfig("UI_NETSET_SECTION", "VELMAR_CONNECTED", c.connected);
    folder_.SetConfig("USIM_SECTION", "USIM_NET_SELECT", c.select);
    folder_.SetConfig("USIM_SECTION", "USIM1_STATUS", "1");
    folder_.SetConfig("USIM_SECTION", "USIM2_STATUS", "1");
    folder_.SetFacade("MODEM", "BRIDGE", c.bridge);
    Boxes boxes(main.threadId());
    if (c.notice) boxes.Answer(IDOK);
    if (c.dialog >= 0)
      vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), u"", IDOK, {}, [&c](HWND dlg) {
                        if (c.dialog == 0) return (void)vt::ClickButton(dlg, 1010, vt::Wait::No);
                        vt::ClickButton(dlg, c.dialog == 1 ? 1082 : 1083);
                        vt::ClickButton(dlg, 1077, vt::Wait::No);
                      }});
    Press(main);
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_EQ(boxes.texts.size(), c.notice ? 1u : 0u);
    if (c.notice) EXPECT_NE(boxes.texts[0].find(English("DATAREC_STC_NOCONN_HINT")), std::string::npos);
    EXPECT_EQ(ModemCalls(), c.modem);
    if (!c.copied) {
      EXPECT_TRUE(Started().empty());
      continue;
    }
    ASSERT_TRUE(vt::WaitUntil([&] { return !Started().empty(); }));
    EXPECT_EQ(Read("STR_NETWORK_CFG_DEFAULT", "CfgName"), c.copied);
    EXPECT_EQ(Started(), std::vector<std::string>{"started | CfgName=" +
                                                  std::string(c.copied == std::string("<none>") ? "" : c.copied) +
                                                  " APN="});
  }
}

TEST_F(DialUpTest, EveryKeyIsCopiedMissingOnesRemovedAndTheFileIsTheOwnersAlone) {
  // SIM 2 holds some keys (the blank-ended ones without the blank, as the
  // profile pages write them); the default section holds stale values.
  Write("USIM_CARD2", "UserName", "web");
  Write("USIM_CARD2", "PassWord", "s3cret");
  Write("USIM_CARD2", "APN", "internet.example");
  Write("USIM_CARD2", "MainDNS", "10.0.0.1");
  Write("USIM_CARD2", "AutoGetDNS", "1");
  Write("USIM_CARD2", "NetSetValue", "7");
  Write("USIM_CARD2", "UserEdited", "1");
  Write("STR_NETWORK_CFG_DEFAULT", "Number", "*99#");
  Write("STR_NETWORK_CFG_DEFAULT", "AskUserAndPwd", "1");
  fs::permissions(Profile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read);
  folder_.SetConfig("USIM_SECTION", "HAVE_DOUBLE_CARD", "1");
  folder_.SetConfig("USIM_SECTION", "USIM_NET_SELECT", "2");
  RunningMain main;
  ASSERT_TRUE(main.up());
  // The main program marks itself unconnected as it starts.
  folder_.SetConfig("UI_NETSET_SECTION", "VELMAR_CONNECTED", "1");
  Press(main);
  ASSERT_TRUE(vt::WaitUntil([&] { return !Started().empty(); }));
  // A key SIM 2 lacks is gone from the profile in use, stale or not: the
  // dial-up service reads it as a fresh profile's (the network's rates).
  const std::pair<const char*, const char*> expected[] = {
      {"UserName", "web"}, {"PassWord", "s3cret"}, {"Number", "<none>"}, {"CfgName", "<none>"},
      {"APN", "internet.example"}, {"AutoGetAPN", "<none>"}, {"AutoGetDNS", "1"}, {"MainDNS", "10.0.0.1"},
      {"StandbyDNS", "<none>"}, {"AutoGetQos", "<none>"}, {"NetSetValue", "7"}, {"AutoGetPDP", "<none>"},
      {"AssignedIP", "<none>"}, {"PDPType", "<none>"}, {"AuthType", "<none>"}, {"AskUserAndPwd", "<none>"},
      {"SaveUserAndPwd", "<none>"}, {"UserEdited", "1"},
      // The SIM it now holds, for the profile window's stores.
      {"ProfileOfSim", "2"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(Read("STR_NETWORK_CFG_DEFAULT", key), value) << key;
  struct stat st {};
  ASSERT_EQ(stat(Profile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The dial-up program was started; the password went nowhere else.
  EXPECT_EQ(Started(), std::vector<std::string>{"started | CfgName= APN=internet.example"});
  // A rate choice that is no whole number goes as a missing one, not as
  // the 0 (the slowest rates) it would read as.
  for (const char* rate : {"abc", "0x7"}) {
    SCOPED_TRACE(rate);
    Write("USIM_CARD2", "NetSetValue", rate);
    fs::remove(folder_.path() / "WanLinker.started");
    Press(main);
    ASSERT_TRUE(vt::WaitUntil([&] { return !Started().empty(); }));
    EXPECT_EQ(Read("STR_NETWORK_CFG_DEFAULT", "NetSetValue"), "<none>");
    EXPECT_EQ(Read("STR_NETWORK_CFG_DEFAULT", "APN"), "internet.example");
  }
}

TEST(SelectSimDialog, ThePresentSimsDecideWhatCanBeChosen) {
  ShellFolder folder(false);
  struct Case {
    const char* sim1;
    const char* sim2;
    bool enabled1, enabled2;
    int checked;  // 0 none, 1 or 2
    bool ok;
  } cases[] = {
      {"0", "0", false, false, 1, false}, {"1", "1", true, true, 1, true}, {"1", "0", true, false, 1, true},
      {"0", "1", false, true, 2, true},   {"2", "1", true, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sim1) + "/" + c.sim2);
    folder.SetConfig("USIM_SECTION", "USIM1_STATUS", c.sim1);
    folder.SetConfig("USIM_SECTION", "USIM2_STATUS", c.sim2);
    bool enabled1 = false, enabled2 = false, ok = false;
    int checked = -1;
    CWanLinkerSelSimDlg dialog;
    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK, {}, [&](HWND dlg) {
                      enabled1 = IsWindowEnabled(vt::FindControl(dlg, 1082));
                      enabled2 = IsWindowEnabled(vt::FindControl(dlg, 1083));
                      ok = IsWindowEnabled(vt::FindControl(dlg, 1077));
                      const bool one = SendMessageW(vt::FindControl(dlg, 1082), BM_GETCHECK, 0, 0) == BST_CHECKED;
                      const bool two = SendMessageW(vt::FindControl(dlg, 1083), BM_GETCHECK, 0, 0) == BST_CHECKED;
                      checked = one ? 1 : two ? 2 : 0;
                      EXPECT_EQ(shelltest::ControlsOutside(dlg), std::vector<int>{});
                      if (!vt::ClickButton(dlg, 1077, vt::Wait::No)) vt::ClickButton(dlg, 1010, vt::Wait::No);
                    }});
    dialog.DoModal();
    EXPECT_EQ(enabled1, c.enabled1);
    EXPECT_EQ(enabled2, c.enabled2);
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(ok, c.ok);
    // OK takes the checked SIM; with none checked the choice stays 0.
    EXPECT_EQ(dialog.m_nChoice, c.ok ? c.checked : 0);
  }
}

}  // namespace
