// The dial-up connection against the scripted dial-up service and device
// control, reporting to a real window of the test's thread: the dial state
// machine and its messages, a connection already up adopted, the entry made
// from the profile, the modem restarted when the service does not list it,
// the hang-up and monitor threads, and the end of the object.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "device/services/dialup/tests/ras_test_support.h"

using ras_test::DialWindow;
using ras_test::kModem;
using ras_test::kModemId;
using ras_test::Message;
using ras_test::RasDialEvent;
using ras_test::RasFolder;

namespace {

std::unique_ptr<CBIRas> Registered(const DialWindow& w) {
  auto ras = std::make_unique<CBIRas>();
  ras->m_eDataState = DATA_DISCONNECTED;
  EXPECT_EQ(ras->RegWinHandle(w.hwnd, WM_DIAL_STATE, WM_DIAL_HANGUP, WM_DIAL_DISCONNECTED, WM_DIAL_ERROR),
            MEC_ERROR_SUCCESS);
  return ras;
}

}  // namespace

TEST(RasConnection, DialsWithTheEntryOfTheProfile) {
  RasFolder folder;
  DialWindow w;
  auto ras = Registered(w);
  EXPECT_EQ(ras->Connect(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ras->m_eDataState, DATA_CONNECTTING);
  EXPECT_EQ(w.Pump(3), (std::vector<Message>{{WM_DIAL_STATE, DATA_CONNECTTING, 0},
                                             {RasDialEvent(), RASCS_OpenPort, 0},
                                             {RasDialEvent(), RASCS_Connected, 0}}));
  unsigned long msg = 0;
  ras->GetRasDialMsg(&msg);
  EXPECT_EQ(msg, RasDialEvent());
  velmar::ras::DialParams p = folder.ras->LastDial();
  EXPECT_EQ(p.entryName, u"Velmar");
  EXPECT_EQ(p.phoneNumber, u"*99#");
  EXPECT_EQ(p.userName, u"alice");
  EXPECT_EQ(p.password, u"s3cret");
  velmar::ras::Entry e;
  ASSERT_EQ(folder.ras->GetEntryProperties(u"Velmar", e), ERROR_SUCCESS);
  EXPECT_EQ(e.options, RASEO_RemoteDefaultGateway | RASEO_RequireCHAP);
  EXPECT_EQ(e.deviceName, kModem) << "the second instance's name: the first has none";
  EXPECT_EQ(e.deviceType, RASDT_Modem);
  EXPECT_EQ(e.localPhoneNumber, u"*99#");
  EXPECT_EQ(e.netProtocols, RASNP_Ip);
  EXPECT_EQ(e.framingProtocol, RASFP_Ppp);
  EXPECT_EQ(e.type, RASET_Phone);
  EXPECT_EQ(e.apn, u"internet");
  HRASCONN h = nullptr;
  ras->GetRasConnH(&h);
  EXPECT_EQ(h, folder.ras->LastHandle());
  HANDLE ev = nullptr;
  ras->GetEventH(&ev);
  EXPECT_NE(ev, nullptr);
}

// Only "CHAP" selects CHAP; the address and name-server options follow the
// profile's switches, with 0.0.0.0 where a text gives nothing.
TEST(RasConnection, EntryOptionsFromTheProfile) {
  RasFolder folder;
  struct Case {
    const char* profile;
    DWORD options;
    velmar::ras::IpAddress dns, dnsAlt;
  };
  const Case cases[] = {
      {"AuthType=CHAP\nAutoGetDNS=1\nAutoGetPDP=1\n", RASEO_RequireCHAP, {}, {}},
      {"AuthType=chap\nAutoGetDNS=1\nAutoGetPDP=1\n", RASEO_RequirePAP, {}, {}},
      {"AuthType=\nAutoGetDNS=1\nAutoGetPDP=0\n", RASEO_RequirePAP | RASEO_SpecificIpAddr, {}, {}},
      // Fixed name servers that name no server (as a blank field was once
      // stored): the network's, never a link without any.
      {"AuthType=PAP\nAutoGetDNS=0\nAutoGetPDP=1\nMainDNS=0.0.0.0\nStandbyDNS=\n", RASEO_RequirePAP, {}, {}},
      {"AuthType=PAP\nAutoGetDNS=0\nAutoGetPDP=1\nMainDNS= 0.0.0.0 \nStandbyDNS=x.1.2.3\n", RASEO_RequirePAP, {}, {}},
      {"AuthType=PAP\nAutoGetDNS=0\nAutoGetPDP=1\nMainDNS=0.0.0.0\nStandbyDNS=8.8.4.4\n",
       RASEO_RequirePAP | RASEO_SpecificNameServers, {}, {8, 8, 4, 4}},
      {"AuthType=PAP\nAutoGetDNS=0\nAutoGetPDP=1\nMainDNS=10.300.1.2\nStandbyDNS=8.8.4.4\n",
       RASEO_RequirePAP | RASEO_SpecificNameServers, {10, 1, 2, 0}, {8, 8, 4, 4}},
  };
  for (const Case& c : cases) {
    folder.Profile(std::string("CfgName=Velmar\nNumber=*99#\n") + c.profile);
    DialWindow w;
    auto ras = Registered(w);
    EXPECT_EQ(ras->Connect(), MEC_ERROR_SUCCESS) << c.profile;
    velmar::ras::Entry e;
    ASSERT_EQ(folder.ras->GetEntryProperties(u"Velmar", e), ERROR_SUCCESS);
    EXPECT_EQ(e.options, RASEO_RemoteDefaultGateway | c.options) << c.profile;
    EXPECT_EQ(e.ipAddress, velmar::ras::IpAddress{}) << c.profile;
    EXPECT_EQ(e.dns, c.dns) << c.profile;
    EXPECT_EQ(e.dnsAlt, c.dnsAlt) << c.profile;
    folder.ras->HangUp(folder.ras->LastHandle());
    ras->SetRasDataState(DATA_DISCONNECTED);
  }
}

TEST(RasConnection, DottedAddressTexts) {
  struct Case {
    const char16_t* text;
    velmar::ras::IpAddress address;
  };
  const Case cases[] = {
      {u"10.1.2.3", {10, 1, 2, 3}},    {u"10.300.1.2", {10, 1, 2, 0}}, {u"256.1.1.1", {}},
      {u"", {}},                       {u"a.1.2.3", {}},               {u"1.2.3.4.5", {1, 2, 3, 4}},
      {u"1..2", {1, 2, 0, 0}},         {u"8", {8, 0, 0, 0}},           {u"-1.2.3.4", {}},
      {u"192.168.1.x", {192, 168, 1, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CBIRas::GetAdrress(c.text), c.address) << velmar::Utf16ToUtf8(c.text);
}

// A second Connect while dialling or connected changes nothing.
TEST(RasConnection, SecondConnectIsRefused) {
  RasFolder folder;
  DialWindow w;
  auto ras = Registered(w);
  ASSERT_EQ(ras->Connect(), MEC_ERROR_SUCCESS);
  w.Pump(3);
  for (long state : {DATA_CONNECTTING, DATA_CONNECTED}) {
    ras->SetRasDataState(state);
    w.Pump(1);
    EXPECT_EQ(ras->Connect(), MEC_ERROR_MISSING_ARGUMENT);
    EXPECT_EQ(ras->m_eDataState, state);
    EXPECT_EQ(w.Pump(1), (std::vector<Message>{{WM_DIAL_ERROR, 1, 0}}));
  }
  EXPECT_EQ(folder.ras->CountOf("Dial"), 1);
}

// Another program's connection on the phone's modem is taken over: no entry,
// no dial.
TEST(RasConnection, ConnectionAlreadyUpIsAdopted) {
  RasFolder folder;
  folder.ras->AddConnection(u"Elsewhere", u"Other Modem");
  HRASCONN up = folder.ras->AddConnection(u"Theirs", kModem);
  DialWindow w;
  auto ras = Registered(w);
  EXPECT_EQ(ras->Connect(), MEC_ERROR_FAILURE);
  EXPECT_EQ(ras->m_eDataState, DATA_CONNECTED);
  EXPECT_EQ(w.Pump(1), (std::vector<Message>{{WM_DIAL_STATE, DATA_CONNECTED, 0}}));
  HRASCONN h = nullptr;
  ras->GetRasConnH(&h);
  EXPECT_EQ(h, up);
  EXPECT_EQ(folder.ras->CountOf("Dial"), 0);
  EXPECT_EQ(folder.ras->CountOf("SetEntryProperties"), 0);
  EXPECT_FALSE(velmar::FileExists(folder.ras->PhoneBookPath()));
}

TEST(RasConnection, FailuresBeforeTheDial) {
  struct Case {
    const char* what;
    std::function<void(RasFolder&)> arrange;
    _MEC_ERROR rc;
    std::vector<Message> messages;
  };
  const Case cases[] = {
      {"no devices", [](RasFolder& f) { f.ras->SetDevices({}); }, MEC_ERROR_NOTHING_OBTAINED, {}},
      {"device list error", [](RasFolder& f) { f.ras->FailEnumDevices(711); }, MEC_ERROR_NOTHING_OBTAINED,
       {{WM_DIAL_ERROR, 711, 1}}},
      {"no modem driver", [](RasFolder& f) { f.Write("Data/Registry.reg", "REGEDIT4\n"); }, MEC_ERROR_REGISTRY_MISSING,
       {{WM_DIAL_NO_SERVICE, 0, 0}}},
      {"invalid entry name", [](RasFolder& f) { f.Profile("CfgName=.hidden\nNumber=*99#\n"); }, MEC_ERROR_SUCCESS,
       {{WM_DIAL_ERROR, 123, 1}}},
      {"entry not written", [](RasFolder& f) { f.ras->FailSetEntry(621); }, MEC_ERROR_SUCCESS,
       {{WM_DIAL_ERROR, 621, 1}}},
      {"dial fails at once",
       [](RasFolder& f) { f.ras->SetDialScript({633, {}}); },
       MEC_ERROR_SUCCESS,
       {{WM_DIAL_STATE, DATA_CONNECTTING, 0}, {WM_DIAL_STATE, DATA_DISCONNECTED, 0}, {WM_DIAL_ERROR, 633, 1}}},
  };
  for (const Case& c : cases) {
    RasFolder folder;
    c.arrange(folder);
    DialWindow w;
    auto ras = Registered(w);
    EXPECT_EQ(ras->Connect(), c.rc) << c.what;
    EXPECT_EQ(w.Pump(c.messages.size()), c.messages) << c.what;
    EXPECT_EQ(ras->m_eDataState, DATA_DISCONNECTED) << c.what;
  }
}

// The modem is not among the dial-up devices: it is disabled and enabled
// again (matched by its id as the second string of the hardware-id list),
// DATA_CONNECTTING is posted, and the second look finds and dials it.
TEST(RasConnection, ModemMissingIsRestartedOnce) {
  RasFolder folder;
  folder.ras->SetDevices({{RASDT_Modem, u"Other Modem"}});
  folder.devices->SetDevices({{u"USB\\VID_1782&PID_4D00\\X", {u"USB\\VID_1782&PID_4D00", kModemId}}});
  auto ras = folder.ras;
  folder.devices->OnChange([ras](const velmar::devicecontrol::Device&, velmar::devicecontrol::Action a) {
    if (a == velmar::devicecontrol::Action::Enable) ras->SetDevices({{RASDT_Modem, kModem}});
  });
  DialWindow w;
  auto conn = Registered(w);
  EXPECT_EQ(conn->Connect(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(folder.devices->Changes(), (std::vector<std::string>{"disable USB\\VID_1782&PID_4D00\\X",
                                                                 "enable USB\\VID_1782&PID_4D00\\X"}));
  EXPECT_EQ(w.Pump(5), (std::vector<Message>{{WM_DIAL_ERROR, 1, 0},
                                             {WM_DIAL_STATE, DATA_CONNECTTING, 0},
                                             {WM_DIAL_STATE, DATA_CONNECTTING, 0},
                                             {RasDialEvent(), RASCS_OpenPort, 0},
                                             {RasDialEvent(), RASCS_Connected, 0}}));
  EXPECT_EQ(folder.ras->CountOf("Dial"), 1);

  // When the device cannot be restarted, the second look fails as well.
  RasFolder again;
  again.ras->SetDevices({{RASDT_Modem, u"Other Modem"}});
  again.devices->SetDevices({{u"USB\\VID_1782&PID_4D00\\X", {kModemId}}});
  again.devices->SetChangeResult(false);
  auto second = Registered(w);
  EXPECT_EQ(second->Connect(), MEC_ERROR_NOTHING_OBTAINED);
  EXPECT_EQ(w.Pump(2), (std::vector<Message>{{WM_DIAL_ERROR, 1, 0}, {WM_DIAL_ERROR, 1, 0}}));
  EXPECT_EQ(again.ras->CountOf("Dial"), 0);
}

// Cancel and DisConnect post their state before the hang-up thread reports,
// and the window handles them in that order even when it takes its messages
// only after the hang-up is done.
TEST(RasConnection, HangUpComesAfterItsState) {
  RasFolder folder;
  DialWindow w;
  auto ras = Registered(w);
  EXPECT_EQ(ras->Cancel(), MEC_ERROR_MISSING_ARGUMENT);
  EXPECT_EQ(ras->DisConnect(), MEC_ERROR_MISSING_ARGUMENT);
  ASSERT_EQ(ras->Connect(), MEC_ERROR_SUCCESS);
  w.Pump(3);
  EXPECT_EQ(ras->Cancel(), MEC_ERROR_SUCCESS);
  // The window takes its messages once the hang-up is done.
  ASSERT_TRUE(folder.ras->WaitForCount("HangUp", 1));
  EXPECT_EQ(w.Pump(2), (std::vector<Message>{{WM_DIAL_STATE, DATA_CANCELING, 0}, {WM_DIAL_HANGUP, 0, 0}}));
  EXPECT_EQ(folder.ras->CountOf("HangUp"), 1);
  EXPECT_EQ(folder.ras->CountOf("ClearConnectionStatistics"), 1);

  ras->SetRasDataState(DATA_DISCONNECTED);
  ASSERT_EQ(ras->Connect(), MEC_ERROR_SUCCESS);
  ras->SetRasDataState(DATA_CONNECTED);
  w.Pump(4);
  folder.ras->SetHangUpResult(668);
  EXPECT_EQ(ras->DisConnect(), MEC_ERROR_SUCCESS);
  ASSERT_TRUE(folder.ras->WaitForCount("HangUp", 2));
  EXPECT_EQ(w.Pump(2), (std::vector<Message>{{WM_DIAL_STATE, DATA_DISCONNECTTING, 0}, {WM_DIAL_HANGUP, 0, 668}}));
}

TEST(RasConnection, DisConnectWithoutAConnectionDoesNothing) {
  RasFolder folder;
  DialWindow w;
  auto ras = Registered(w);
  ras->SetRasDataState(DATA_CONNECTED);
  w.Pump(1);
  EXPECT_EQ(ras->DisConnect(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ras->m_eDataState, DATA_CONNECTED);
  // No hang-up thread was started: nothing else can come.
  EXPECT_EQ(w.Pump(), std::vector<Message>{});
  EXPECT_EQ(folder.ras->CountOf("HangUp"), 0);
}

// The line drops while connected: the monitor sends WM_DIAL_DISCONNECTED.
// Refused notice requests are made again after a pause, not at once.
TEST(RasConnection, MonitorReportsTheDrop) {
  RasFolder folder;
  DialWindow w;
  auto ras = Registered(w);
  ASSERT_EQ(ras->Connect(), MEC_ERROR_SUCCESS);
  ras->SetRasDataState(DATA_CONNECTED);
  w.Pump(4);
  folder.ras->FailNotificationRequests(2);
  ASSERT_EQ(ras->MonitorDisconnectNotify(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(ras->MonitorDisconnectNotify(), MEC_ERROR_SUCCESS) << "one monitor per connection";
  ASSERT_TRUE(folder.ras->WaitForCount("ConnectionNotification", 1));
  EXPECT_FALSE(folder.ras->WaitForCount("ConnectionNotification", 2, 300)) << "a refused request is not repeated at once";
  ASSERT_TRUE(folder.ras->WaitForCount("ConnectionNotification", 3));
  folder.ras->Drop(folder.ras->LastHandle());
  EXPECT_EQ(w.Pump(1), (std::vector<Message>{{WM_DIAL_DISCONNECTED, 0, 0}}));
}

// A monitor whose requests are always refused gives up; a connection that is
// gone by then is reported as ended.
TEST(RasConnection, MonitorGivesUpOnAConnectionThatIsGone) {
  RasFolder folder;
  DialWindow w;
  auto ras = Registered(w);
  ASSERT_EQ(ras->Connect(), MEC_ERROR_SUCCESS);
  ras->SetRasDataState(DATA_CONNECTED);
  w.Pump(4);
  folder.ras->FailNotificationRequests(1000);
  folder.ras->Drop(folder.ras->LastHandle());
  ASSERT_EQ(ras->MonitorDisconnectNotify(), MEC_ERROR_SUCCESS);
  EXPECT_EQ(w.Pump(1), (std::vector<Message>{{WM_DIAL_DISCONNECTED, 0, 0}}));
  EXPECT_EQ(folder.ras->CountOf("ConnectionNotification"), 20);
}

// Deleting the object while connected hangs up and ends both threads; nothing
// reaches the window afterwards.
TEST(RasConnection, DestructorHangsUpAndJoinsItsThreads) {
  RasFolder folder;
  DialWindow w;
  auto ras = Registered(w);
  ASSERT_EQ(ras->Connect(), MEC_ERROR_SUCCESS);
  ras->SetRasDataState(DATA_CONNECTED);
  ASSERT_EQ(ras->MonitorDisconnectNotify(), MEC_ERROR_SUCCESS);
  w.Pump(4);
  ras.reset();
  EXPECT_EQ(folder.ras->CountOf("HangUp"), 1);
  // Both threads are joined: what they sent before is waiting now, and
  // nothing can come later.
  EXPECT_EQ(w.Pump(), std::vector<Message>{});

  // A hang-up thread still waiting for the window is ended too.
  auto second = Registered(w);
  ASSERT_EQ(second->Connect(), MEC_ERROR_SUCCESS);
  second->SetRasDataState(DATA_CONNECTED);
  w.Pump(4);
  ASSERT_EQ(second->DisConnect(), MEC_ERROR_SUCCESS);
  ASSERT_TRUE(folder.ras->WaitForCount("HangUp", 2));
  second.reset();
  EXPECT_EQ(w.Pump(), (std::vector<Message>{{WM_DIAL_STATE, DATA_DISCONNECTTING, 0}}));
}
