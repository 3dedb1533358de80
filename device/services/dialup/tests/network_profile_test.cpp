// The dial-up profile read from "NetWorkConfig.ini", the modem port found
// through the registry, and what the base class leaves undone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "device/services/dialup/CBI_NetWork.h"
#include "device/services/dialup/tests/dial_test_support.h"
#include "platform/core/utf.h"

using dial_test::DialFolder;
using dial_test::kModemDriver;

namespace {

template <size_t N>
std::u16string Text(const WCHAR (&field)[N]) {
  return std::u16string(field, std::find(field, field + N, u'\0') - field);
}

}  // namespace

TEST(NetworkProfile, EveryKeyGoesIntoItsField) {
  DialFolder folder;
  // A 200-character user name is cut to the 103 the field holds; a password
  // of 103 characters ending in a surrogate pair loses the whole pair.
  std::string longUser(200, 'u');
  std::string password = std::string(102, 'p') + "\xF0\x9F\x94\x91";
  folder.Profile("CfgName=Phone Internet\nUserName=" + longUser + "\nPassWord=" + password +
                 "\nNumber=*99*3#\nAutoGetAPN=1\nAPN=internet.example\nAutoGetDNS=0\nMainDNS=10.0.0.1\n"
                 "StandbyDNS=10.0.0.2\nAutoGetPDP=0\nAssignedIP=10.1.2.3\nPDPType=IP\nAuthType=CHAP\n"
                 "AskUserAndPwd=1\nSaveUserAndPwd=1\nNetSetValue=-1\n");
  CBI_NetWork_AT_Base net;
  EXPECT_EQ(net.initNetWork(), MEC_ERROR_NOT_SUPPORTED) << "the read always answers 5";
  const _TYPE_CFG_NETWORK& p = net.m_stNetWorkCfg;
  EXPECT_EQ(Text(p.CfgName), u"Phone Internet");
  EXPECT_EQ(Text(p.UserName), std::u16string(103, u'u'));
  EXPECT_EQ(Text(p.PassWord), std::u16string(102, u'p'));
  EXPECT_EQ(Text(p.Number), u"*99*3#");
  EXPECT_EQ(p.AutoGetAPN, 1);
  EXPECT_EQ(Text(p.APN), u"internet.example");
  EXPECT_EQ(p.AutoGetDNS, 0);
  EXPECT_EQ(Text(p.MainDNS), u"10.0.0.1");
  EXPECT_EQ(Text(p.StandbyDNS), u"10.0.0.2");
  EXPECT_EQ(p.AutoGetPDP, 0);
  EXPECT_EQ(Text(p.AssignedIP), u"10.1.2.3");
  EXPECT_EQ(Text(p.PDPType), u"IP");
  EXPECT_EQ(Text(p.AuthType), u"CHAP");
  EXPECT_EQ(p.AskUserAndPwd, 1);
  EXPECT_EQ(p.SaveUserAndPwd, 1);
  EXPECT_EQ(p.NetSetValue, -1);

  // The record crosses to the dial-up program by value.
  CBI_NetWork_AT_Base copy(net);
  EXPECT_EQ(std::memcmp(&copy.m_stNetWorkCfg, &p, sizeof p), 0);

  // A missing file gives empty texts and zeros, over what was read before,
  // but for what a fresh profile needs to dial.
  std::filesystem::remove(folder.path() / "NetWorkConfig.ini");
  net.initNetWork();
  EXPECT_EQ(Text(p.APN), u"");
  EXPECT_EQ(Text(p.PassWord), u"");
  EXPECT_EQ(p.AskUserAndPwd, 0);
}

// A profile the user typed (an operator outside the APN table, no page
// names the entry or chose a packet type) dials with an entry name of its
// own, packet type IP, the network's address, name servers and rates;
// whatever the user did choose stays.
TEST(NetworkProfile, WhatAFreshProfileLacksDialsAsTheNetworkOffersIt) {
  const std::string longRate = "NetSetValue=" + std::string(62, '0') + "7\n";
  const std::string shortRate = "NetSetValue=" + std::string(61, '0') + "7\n";
  struct Row {
    const char* name;
    const char* file;  // null: no file
    std::u16string cfgName, pdpType;
    int32_t autoDns, autoPdp, qos;
    std::u16string number = u"*99#";
  };
  const Row rows[] = {
      {"no file", nullptr, u"Velmar", u"IP", 1, 1, 9},
      {"typed: APN, user and password", "APN=internet.demo\nUserName=u\nPassWord=p\n", u"Velmar", u"IP", 1, 1, 9},
      {"copied empty by the main program", "CfgName=\nPDPType =\nAutoGetDNS=0\nMainDNS =\nStandbyDNS =\n", u"Velmar",
       u"IP", 1, 1, 9},
      {"the user's choices",
       "CfgName=Work\nNumber=*99***2#\nPDPType=PPP\nAutoGetDNS=0\nMainDNS=10.0.0.1\nAutoGetPDP=0\nNetSetValue=3\n",
       u"Work", u"PPP", 0, 0, 3, u"*99***2#"},
      // A rate choice is a whole number; any other text names none and
      // dials as the key missing, not as choice 0 (the slowest rates).
      {"a rate that is no number", "NetSetValue=abc\n", u"Velmar", u"IP", 1, 1, 9},
      {"a rate in hexadecimal", "NetSetValue=0x7\n", u"Velmar", u"IP", 1, 1, 9},
      {"a rate with a unit", "NetSetValue=7k\n", u"Velmar", u"IP", 1, 1, 9},
      {"a rate beyond any number", "NetSetValue=99999999999\n", u"Velmar", u"IP", 1, 1, 9},
      {"a rate between blanks", "NetSetValue= 7 \n", u"Velmar", u"IP", 1, 1, 7},
      {"a rate of no table row", "NetSetValue=42\n", u"Velmar", u"IP", 1, 1, 42},
      // Read as the profile window reads it: 63 characters and more are no
      // choice, whatever they hold.
      {"a whole number of 63 characters", longRate.c_str(), u"Velmar", u"IP", 1, 1, 9},
      {"a whole number of 62 characters", shortRate.c_str(), u"Velmar", u"IP", 1, 1, 7},
      // Fixed name servers that name none: the network's.
      {"fixed name servers stored as 0.0.0.0", "AutoGetDNS=0\nMainDNS=0.0.0.0\nStandbyDNS=0.0.0.0\n", u"Velmar",
       u"IP", 1, 1, 9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DialFolder folder;
    if (r.file) folder.Profile(r.file);
    else std::filesystem::remove(folder.path() / "NetWorkConfig.ini");
    CBI_NetWork_AT_Base net;
    net.initNetWork();
    const _TYPE_CFG_NETWORK& p = net.m_stNetWorkCfg;
    EXPECT_EQ(Text(p.CfgName), r.cfgName);
    EXPECT_EQ(Text(p.PDPType), r.pdpType);
    EXPECT_EQ(p.AutoGetDNS, r.autoDns);
    EXPECT_EQ(p.AutoGetPDP, r.autoPdp);
    EXPECT_EQ(p.NetSetValue, r.qos);
    EXPECT_EQ(Text(p.Number), r.number);
  }
}

TEST(NetworkProfile, BaseClassDoesOnlyTheProfileAndThePort) {
  DialFolder folder;
  // Deleted through the base, as the dial-up program and the plug-in do.
  std::unique_ptr<CBI_NetWork_Base> objects[] = {std::make_unique<CBI_NetWork_Base>(),
                                                 std::make_unique<CBI_NetWork_AT_Base>(),
                                                 std::make_unique<CBI_NetWork_Diag_Base>()};
  for (auto& o : objects) {
    const char zeros[sizeof o->m_szModemPort] = {};
    EXPECT_EQ(std::memcmp(o->m_szModemPort, zeros, sizeof zeros), 0);
    _TYPE_CFG_NETWORK none{};
    EXPECT_EQ(std::memcmp(&o->m_stNetWorkCfg, &none, sizeof none), 0);
  }
  WCHAR code[6], imsi[36];
  _MEC_FILE_SYSTEM_MODEM settings{};
  EXPECT_EQ(objects[0]->InitAndGetIMSI(code, imsi), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(objects[0]->SetAPNCGEQREQ(objects[0]->m_stNetWorkCfg), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(objects[1]->NwGetMeModemInfMe(&settings), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(objects[1]->NwSetMeModemInfMe(&settings), MEC_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(objects[2]->InitAndGetIMSI(code, imsi), MEC_ERROR_NOT_SUPPORTED);
}

// The driver's device instances are walked in order; the first with a port
// name gives the port.
TEST(ModemPort, FirstInstanceWithAPortName) {
  struct Case {
    const char* what;
    std::string settingsKey;  // the modem driver key of the settings; "" none
    std::string registryKey;  // where the registry lists the instances
    std::vector<std::string> ports;
    _MEC_ERROR rc;
    std::string port;
  };
  const std::string usbser = "SYSTEM\\CurrentControlSet\\Services\\usbser";
  const Case cases[] = {
      {"second instance", kModemDriver, kModemDriver, {"", "/dev/ttyACM3", "/dev/ttyACM4"}, MEC_ERROR_SUCCESS,
       "/dev/ttyACM3"},
      {"the default key", "", usbser, {"/dev/ttyUSB2"}, MEC_ERROR_SUCCESS, "/dev/ttyUSB2"},
      {"no instance has a port", kModemDriver, kModemDriver, {"", ""}, MEC_ERROR_REGISTRY_MISSING, ""},
      {"no instances", kModemDriver, kModemDriver, {}, MEC_ERROR_NOTHING_OBTAINED, ""},
      {"another driver's list", kModemDriver, usbser, {"/dev/ttyUSB2"}, MEC_ERROR_REGISTRY_MISSING, ""},
  };
  for (const Case& c : cases) {
    DialFolder folder(c.settingsKey);
    folder.Driver(c.registryKey, c.ports);
    CBI_NetWork_Base net;
    std::strcpy(net.m_szModemPort, "/dev/before");
    EXPECT_EQ(net.NwGetmdmPort(TRANSFER_MODE_MODEM), c.rc) << c.what;
    EXPECT_EQ(std::string(net.m_szModemPort), c.port.empty() ? "/dev/before" : c.port)
        << c.what << ": the port is only replaced when one is found";
  }
}

TEST(ModemPort, DiagnosticInterfaceHasItsOwnKey) {
  const std::string diag = "SYSTEM\\CurrentControlSet\\Services\\velmardiag";
  DialFolder folder(kModemDriver, diag);
  folder.Driver(diag, {"/dev/ttyACM7"});
  CBI_NetWork_Base net;
  EXPECT_EQ(net.NwGetmdmPort(TRANSFER_MODE_MODEM), MEC_ERROR_REGISTRY_MISSING);
  EXPECT_EQ(net.NwGetmdmPort(TRANSFER_MODE_DIAG), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(net.m_szModemPort, "/dev/ttyACM7");
  EXPECT_EQ(net.NwGetmdmPort(static_cast<TransferMode>(2)), MEC_ERROR_REGISTRY_MISSING) << "no key for the mode";

  // Without a key in the settings the diagnostic driver's own default.
  DialFolder plain("");
  plain.Driver("SYSTEM\\CurrentControlSet\\Services\\kqhsdiag", {"/dev/ttyACM9"});
  EXPECT_EQ(net.NwGetmdmPort(TRANSFER_MODE_DIAG), MEC_ERROR_SUCCESS);
  EXPECT_STREQ(net.m_szModemPort, "/dev/ttyACM9");
}
