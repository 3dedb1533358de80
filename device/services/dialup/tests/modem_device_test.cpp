// The modem as a device: whether the dial-up service lists it, the network
// type's driver key, changing its state through the device control, and the
// phone-book entry's bindings.
#include <gtest/gtest.h>

#include <cstring>

#include "device/services/dialup/tests/ras_test_support.h"

using ras_test::DialWindow;
using ras_test::kModem;
using ras_test::kModemId;
using ras_test::RasFolder;
using velmar::devicecontrol::Device;
using velmar::devicecontrol::IdList;

// The modem counts as ready when two sources agree: the dial-up service's device list and the
// ports in the driver's registry entries. One `ras` lives through the whole test while the folder
// changes under it, so each check has to see the current state.
TEST(ModemDevice, ListedByTheDialUpService) {
  RasFolder folder;
  CBIRas ras;
  EXPECT_EQ(ras.IsModemPortReady(), MEC_ERROR_SUCCESS);
  // Each entry is half right: the first has the name under another type, the second the type under
  // another name. Type and name must match in the same entry.
  folder.ras->SetDevices({{u"isdn", kModem}, {RASDT_Modem, u"Other Modem"}});
  EXPECT_EQ(ras.IsModemPortReady(), MEC_ERROR_MISSING_ARGUMENT) << "a modem by that name only";
  folder.ras->SetDevices({{RASDT_Modem, kModem}});
  folder.Modem({"", ""});
  EXPECT_EQ(ras.IsModemPortReady(), MEC_ERROR_MISSING_ARGUMENT) << "no instance has a name";

  // Network type 2 reads the CDMA driver's key.
  folder.Setting("BI_DEV_SECTION", "BI_DEV_MODEM_SERVICE_CDMA", "SYSTEM\\CurrentControlSet\\Services\\velmarmdm");
  // Nothing but SetNWType(2) happens between the failing and the passing check, so the change of
  // result comes from the key that is read.
  folder.Setting("BI_DEV_SECTION", "BI_DEV_MODEM_SERVICE_TD", "SYSTEM\\CurrentControlSet\\Services\\none");
  folder.Modem({velmar::Utf16ToUtf8(kModem)});
  EXPECT_EQ(ras.IsModemPortReady(), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(ras.SetNWType(2), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ras.IsModemPortReady(), MEC_ERROR_SUCCESS);
}

TEST(ModemDevice, ChangeDeviceState) {
  RasFolder folder;
  CBIRas ras;
  const std::u16string other = u"USB\\VID_0001&PID_0001";
  // USB\C carries the modem's id second, so matching has to go past a device's first id.
  folder.devices->SetDevices({
      {u"USB\\A", {other}},
      {u"USB\\B", {}, IdList::NotAvailable},  // skipped
      {u"USB\\C", {u"USB\\VID_1782&PID_4D00", kModemId}},
      {u"USB\\D", {kModemId}},
  });
  struct Case {
    const char16_t* id;
    const char16_t* action;
    _MEC_ERROR rc;
    int done;
    std::vector<std::string> changes;
  };
  // `done` is a flag, not a count: it is 1 although two devices change. Actions are compared with
  // their case, so "Disable" fails just as the unknown "reset" does.
  const Case cases[] = {
      {kModemId, u"disable", MEC_ERROR_SUCCESS, 1, {"disable USB\\C", "disable USB\\D"}},
      {kModemId, u"enable", MEC_ERROR_SUCCESS, 1, {"enable USB\\C", "enable USB\\D"}},
      {kModemId, u"uninstall", MEC_ERROR_SUCCESS, 1, {"remove USB\\C", "remove USB\\D"}},
      {u"USB\\VID_FFFF&PID_FFFF", u"disable", MEC_ERROR_FAILURE, 0, {}},
      {kModemId, u"reset", MEC_ERROR_FAILURE, 0, {}},
      {kModemId, u"Disable", MEC_ERROR_FAILURE, 0, {}},
  };
  // Changes() accumulates over the cases. After the first case `seen` is 2, so the second compares
  // entries 2 and 3 only.
  size_t seen = 0;
  for (const Case& c : cases) {
    int done = -1;
    EXPECT_EQ(ras.ChangeDeviceState(c.id, c.action, &done), c.rc) << velmar::Utf16ToUtf8(c.action);
    EXPECT_EQ(done, c.done) << velmar::Utf16ToUtf8(c.action);
    auto all = folder.devices->Changes();
    EXPECT_EQ(std::vector<std::string>(all.begin() + seen, all.end()), c.changes) << velmar::Utf16ToUtf8(c.action);
    seen = all.size();
  }
  int done = -1;
  folder.devices->SetChangeResult(false);
  EXPECT_EQ(ras.ChangeDeviceState(kModemId, u"disable", &done), MEC_ERROR_FAILURE);
  EXPECT_EQ(done, 0);
  folder.devices->SetChangeResult(true);
  // Unlike a list that is not available, a failed one stops the walk, so the matching USB\F is not
  // reached.
  folder.devices->SetDevices({{u"USB\\E", {}, IdList::Failed}, {u"USB\\F", {kModemId}}});
  EXPECT_EQ(ras.ChangeDeviceState(kModemId, u"disable", &done), MEC_ERROR_FAILURE) << "an unreadable list ends it";
  EXPECT_EQ(done, 0);
  folder.devices->FailList(true);
  EXPECT_EQ(ras.ChangeDeviceState(kModemId, u"disable", &done), MEC_ERROR_FAILURE);
  EXPECT_EQ(done, 0);
}

// Before each dial the entry is switched off the network client and server
// components; an entry that names no binding is left as it is.
TEST(ModemDevice, PhoneBookBindings) {
  RasFolder folder;
  CBIRas ras;
  EXPECT_EQ(ras.StopNetBiosService(), MEC_ERROR_SUCCESS) << "no phone book yet";
  const std::string book = folder.ras->PhoneBookPath();
  velmar::test::WriteFile(book, "[Velmar]\nms_msclient=1\nms_server=1\nDevice=x\n[Other]\nDevice=y\n");
  DialWindow w;
  ras.RegWinHandle(w.hwnd, WM_DIAL_STATE, WM_DIAL_HANGUP, WM_DIAL_DISCONNECTED, WM_DIAL_ERROR);
  ASSERT_EQ(ras.Connect(), MEC_ERROR_SUCCESS);
  const std::u16string file = velmar::Utf8ToUtf16(book);
  // The default of -1 comes back as 4294967295, so a deleted key would not pass for a 0.
  EXPECT_EQ(GetPrivateProfileIntW(u"Velmar", u"ms_msclient", -1, file.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"Velmar", u"ms_server", -1, file.c_str()), 0u);

  std::string before = velmar::test::ReadFile(book);
  const std::u16string other = u"Other";
  // The terminator is copied too: over "Velmar", the five letters alone would leave "Otherr".
  std::memcpy(ras.m_stNetWorkCfg.CfgName, other.c_str(), (other.size() + 1) * sizeof(char16_t));
  EXPECT_EQ(ras.StopNetBiosService(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(velmar::test::ReadFile(book), before);
}
