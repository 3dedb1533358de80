// The dial-up profile window driven as its hosts and a user drive it: the
// section chosen by the SIM cards, the pages, what the pages show of a
// profile and what OK stores, the rate check, the defaults, the APN match
// against the simulated phone's modem through the dial-up service, and the
// plug-in loaded by name as a host does.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "device/types/DialServiceOrdinals.h"
#include "platform/core/module.h"
#include "platform/jobrunner/BkRecords.h"
#include "plugins/settings/ProfileIds.h"
#include "plugins/settings/ProfilePages.h"
#include "plugins/settings/ProfilePanePlugIn.h"
#include "plugins/settings/ProfileRules.h"
#include "plugins/settings/tests/ProfileFixture.h"
#include "ui/toolkit/HostMessages.h"

using namespace profile;
using namespace profile::test;
using options::test::Heard;
using options::test::RecordingWindow;
using options::test::SysCommand;
using options::test::Told;
namespace vt = velmar::testing;

namespace {

std::string U8(const CString& s) { return velmar::Utf16ToUtf8(s.str()); }

std::string Text(const CWnd& control) {
  CString text;
  control.GetWindowText(text);
  return U8(text);
}

std::string Chosen(const CComboBox& list) {
  CString text;
  if (list.GetCurSel() >= 0) list.GetLBText(list.GetCurSel(), text);
  return U8(text);
}

std::vector<std::string> Entries(const CComboBox& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetLBText(i, text);
    entries.push_back(U8(text));
  }
  return entries;
}

bool On(const CButton& b) { return b.GetCheck() == BST_CHECKED; }

// A text the language file gives.
std::string English(const char16_t* key) {
  return velmar::Utf16ToUtf8(velmar::ini::ReadString(
      velmar::Utf8ToUtf16((velmar::test::BuildBinDir() / "Resource" / "Language" / "English.ini").string()),
      u"StringTable", key));
}
std::string RateErrorText() { return English(u"DATAREC_STC_SETINGERROR"); }

// The APN of the profile the dial-up service reads for its next connection,
// read through the build's DialService as the dial-up program reads it.
std::string ApnOfTheNextDial() {
  HMODULE service = LoadLibraryW(u"DialService.dll");
  if (!service) return "<no DialService>";
  auto create = reinterpret_cast<PFN_NwCreateNetWorkAt>(GetProcAddress(service, MAKEINTRESOURCEA(DIAL_ORDINAL_CREATE_NETWORK_AT)));
  auto init = reinterpret_cast<PFN_NwInitNetWork>(GetProcAddress(service, MAKEINTRESOURCEA(DIAL_ORDINAL_INIT_NETWORK)));
  auto remove = reinterpret_cast<PFN_NwDeleteNetWork>(GetProcAddress(service, MAKEINTRESOURCEA(DIAL_ORDINAL_DELETE_NETWORK)));
  if (!create || !init || !remove) return "<no ordinals>";
  HDIALNETWORK network = create();
  _TYPE_CFG_NETWORK inUse{};
  init(network, &inUse);
  remove(network);
  return velmar::Utf16ToUtf8(inUse.APN);
}

class ProfileWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::ClearModalJournal();
    for (int i = 0; i < 6; ++i) vt::AnswerNext({vt::ModalKind::MessageBox, 0, u"", IDOK});
  }
  void TearDown() override {
    plugin_.reset();
    vt::ClearAnswers();
  }
  // The plug-in as a host makes it: created hidden; the match it starts
  // (when matching is on) has ended, unless the test looks at it running.
  void Make(bool awaitMatch = true) {
    plugin_ = std::make_unique<CProfilePanePlugin>();
    plugin_->Create(host_.hwnd(), 1125);
    ASSERT_NE(Dlg(), nullptr);
    plugin_->Hide();
    if (awaitMatch) AwaitMatch();
  }
  // The host's show message, as the main program sends it; the match it
  // starts for a profile without an APN has ended.
  void Show() {
    if (!plugin_) Make();
    ASSERT_EQ(SendMessageW(W(), kMsgPluginShow, 1, 0), 1);
    ASSERT_TRUE(IsWindowVisible(W()));
    AwaitMatch();
  }
  // The dial-up program's request for a match, and the match's end: whether
  // one ran.
  bool Match() {
    const LRESULT number = SendMessageW(W(), kMsgMatchApn, hostmsg::kMatchApnRun, 0);
    AwaitMatch();
    return number != 0;
  }
  void AwaitMatch() { ASSERT_TRUE(vt::WaitUntil([&] { return Dlg()->MatchUnderWay() == 0; }, 60000)); }
  CProfilePaneDlg* Dlg() { return plugin_->Window(); }
  HWND W() { return Dlg()->GetSafeHwnd(); }
  CUISetConnView& Conn() { return *Dlg()->ConnPage(); }
  CUISetModemView& Modem() { return *Dlg()->ModemPage(); }
  CUISetTCPIPView& TcpIp() { return *Dlg()->TcpIpPage(); }
  CUISetProtacalView& Protocol() { return *Dlg()->ProtocolPage(); }
  void Press(int id) { ASSERT_TRUE(vt::ClickButton(GetDlgItem(W(), id))) << id; }
  void Click(CWnd& control) { ASSERT_TRUE(vt::ClickButton(control.m_hWnd)); }
  void Choose(CComboBox& list, const char16_t* text) {
    list.SetCurSel(list.FindStringExact(-1, text));
    ::SendMessageW(list.GetParent()->m_hWnd, WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(list.m_hWnd));
  }
  std::string Key(const char16_t* key, const char16_t* section = kDefaultSection) {
    return folder_.Key(section, key);
  }

  ProfileFolder folder_;
  RecordingWindow host_{u"Host"};
  std::unique_ptr<CProfilePanePlugin> plugin_;
};

}  // namespace

TEST_F(ProfileWindowTest, TheShownSectionFollowsTheSimCardsAndTheRememberedSim) {
  const std::string cards = "[USIM_CARD1]\nAPN=first\n[USIM_CARD2]\nAPN=second\n";
  const struct {
    int twoSims;
    const char* remembered;  // "CURSETTINGSIM " of the profile in use; null: absent
    bool sim1, sim2;
    const char* shown;
  } rows[] = {
      {0, nullptr, false, false, "inuse"}, {0, "1", true, false, "inuse"},  {0, "2", false, true, "inuse"},
      // Two SIM cards always show one SIM's profile: none remembered, SIM 1.
      {1, nullptr, true, false, "first"},  {1, "0", true, false, "first"},  {1, "1", true, false, "first"},
      {1, "2", false, true, "second"},     {1, "3", true, false, "first"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.twoSims) + " " + (r.remembered ? r.remembered : "-"));
    folder_.Setting("USIM_SECTION", "HAVE_DOUBLE_CARD", r.twoSims);
    folder_.Profile(std::string("[STR_NETWORK_CFG_DEFAULT]\nAPN=inuse\n") +
                    (r.remembered ? std::string("CURSETTINGSIM =") + r.remembered + "\n" : std::string()) + cards);
    plugin_.reset();
    Show();
    EXPECT_EQ(On(Dlg()->m_rbSim1), r.sim1);
    EXPECT_EQ(On(Dlg()->m_rbSim2), r.sim2);
    EXPECT_EQ(Text(Conn().m_edApn), r.shown);
  }
  // None remembered: the SIM whose profile dialling uses (the main
  // program's copy names it).
  folder_.Profile("[STR_NETWORK_CFG_DEFAULT]\nAPN=inuse\nProfileOfSim=2\n" + cards);
  plugin_.reset();
  Show();
  EXPECT_TRUE(On(Dlg()->m_rbSim2));
  EXPECT_EQ(Text(Conn().m_edApn), "second");
}

TEST_F(ProfileWindowTest, TheSimRadiosRememberTheSimAndLoadItsProfile) {
  folder_.Profile("[STR_NETWORK_CFG_DEFAULT]\nAPN=inuse\n[USIM_CARD1]\nAPN=first\n[USIM_CARD2]\nAPN=second\n");
  for (int twoSims : {1, 0}) {
    SCOPED_TRACE(twoSims);
    folder_.Setting("USIM_SECTION", "HAVE_DOUBLE_CARD", twoSims);
    plugin_.reset();
    Show();
    ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, u"edited"));
    Click(Dlg()->m_rbSim2);
    EXPECT_TRUE(On(Dlg()->m_rbSim2));
    EXPECT_FALSE(On(Dlg()->m_rbSim1));
    EXPECT_EQ(Key(u"CURSETTINGSIM "), "2");
    // The other SIM's edits are gone; the radio loads its SIM's section even
    // where the section does not follow the radios.
    EXPECT_EQ(Text(Conn().m_edApn), "second");
    Click(Dlg()->m_rbSim1);
    EXPECT_EQ(Key(u"CURSETTINGSIM "), "1");
    EXPECT_EQ(Text(Conn().m_edApn), "first");
    ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, u"stored"));
    Press(kIdApply);
    EXPECT_TRUE(IsWindowVisible(W()));
    EXPECT_EQ(folder_.ProfileMode(), 0600);
    if (twoSims) {
      EXPECT_EQ(Key(u"APN", kSim1Section), "stored");
      EXPECT_EQ(Key(u"APN"), "inuse");
      folder_.Profile("[STR_NETWORK_CFG_DEFAULT]\nAPN=inuse\n[USIM_CARD1]\nAPN=first\n[USIM_CARD2]\nAPN=second\n");
    } else {
      EXPECT_EQ(Key(u"APN"), "stored");
      EXPECT_EQ(Key(u"APN", kSim1Section), "first");
    }
  }
  // A remembered SIM of neither kind leaves the radios as they were.
  folder_.Setting("USIM_SECTION", "HAVE_DOUBLE_CARD", 1);
  Press(kIdCancel);
  WritePrivateProfileStringW(kDefaultSection, kCurrentSimKey, u"0",
                             velmar::Utf8ToUtf16(folder_.File("NetWorkConfig.ini")).c_str());
  Show();
  EXPECT_TRUE(On(Dlg()->m_rbSim1));
  EXPECT_EQ(Text(Conn().m_edApn), "first");
}

TEST_F(ProfileWindowTest, TheRatePageExistsOnlyWhereTheSettingsAskForIt) {
  for (int rates : {0, 1}) {
    SCOPED_TRACE(rates);
    folder_.Setting("UI_NETSET_SECTION", "UI_HAVING_RATESET", rates);
    plugin_.reset();
    Make();
    // Shown or hidden in the window, which is itself still hidden.
    auto shown = [&](int id) { return (GetWindowLongW(GetDlgItem(W(), id), GWL_STYLE) & WS_VISIBLE) != 0; };
    EXPECT_EQ(shown(kIdRateButton), rates == 1);
    EXPECT_FALSE(shown(kIdModemButton));
    EXPECT_TRUE(shown(kIdConnButton));
    EXPECT_EQ(Dlg()->RatePage() != nullptr, rates == 1);
    EXPECT_EQ(Dlg()->m_pCurrentPage, rates ? static_cast<CProfilePage*>(Dlg()->RatePage()) : Dlg()->ConnPage());
    for (CProfilePage* page : {static_cast<CProfilePage*>(Dlg()->ConnPage()), static_cast<CProfilePage*>(Dlg()->ModemPage()),
                               static_cast<CProfilePage*>(Dlg()->TcpIpPage()), static_cast<CProfilePage*>(Dlg()->ProtocolPage())})
      ASSERT_NE(page, nullptr);
  }
  // The drop-down lists, closed, cover only their own row: the list opens
  // in a window of its own.
  auto place = [](const CWnd& control) {
    RECT r{};
    GetWindowRect(control.m_hWnd, &r);
    return r;
  };
  EXPECT_LE(place(Protocol().m_cbUplink).bottom, place(Protocol().m_cbDownlink).top);
  EXPECT_LE(place(Protocol().m_cbDownlink).bottom, place(Protocol().m_rbPpp).top);
  EXPECT_LE(place(Modem().m_cbProfile).bottom, place(Modem().m_cbAuth).top);
  EXPECT_LE(place(Modem().m_cbAuth).bottom, place(Modem().m_cbApn).top);
  // The modem page's authentication list, filled when it was made.
  EXPECT_EQ(Entries(Modem().m_cbAuth), (std::vector<std::string>{"PAP", "CHAP", "NONE"}));
  EXPECT_EQ(Modem().m_cbAuth.GetCurSel(), -1);
  Show();
  // The page showing again: nothing changes. Another: that one shows.
  CProfilePage* rate = Dlg()->m_pCurrentPage;
  Press(kIdRateButton);
  EXPECT_EQ(Dlg()->m_pCurrentPage, rate);
  EXPECT_TRUE(IsWindowVisible(rate->m_hWnd));
  Press(kIdTcpIpButton);
  EXPECT_EQ(Dlg()->m_pCurrentPage, Dlg()->TcpIpPage());
  EXPECT_FALSE(IsWindowVisible(rate->m_hWnd));
  EXPECT_TRUE(IsWindowVisible(Dlg()->TcpIpPage()->m_hWnd));
  Press(kIdProtocolButton);
  Press(kIdConnButton);
  EXPECT_EQ(Dlg()->m_pCurrentPage, Dlg()->ConnPage());
  EXPECT_EQ(Dlg()->RatePage(), rate);
}

// The profile shown, stored by OK, read back: each row a section as stored
// and what OK writes of it.
TEST_F(ProfileWindowTest, WhatThePagesShowIsWhatOkStores) {
  const std::string longRate = "AutoGetQos=0\nNetSetValue=" + std::string(62, '0') + "7\n";
  const std::string shortRate = "AutoGetQos=0\nNetSetValue=" + std::string(61, '0') + "7\n";
  struct Row {
    const char* name;
    const char* stored;  // null: no profile file
    std::map<std::string, std::string> shown;
    std::map<std::u16string, std::string> written;
  };
  const Row rows[] = {
      // What the user never chose is what the network offers: a fresh
      // profile stores a dialable one.
      {"a fresh installation", nullptr,
       {{"apn", ""}, {"qos", "network"}, {"pdp", "IP"}, {"auth", "CHAP"}, {"address", "network"}, {"dns", "network"}},
       {{u"APN", ""}, {u"UserName", ""}, {u"PassWord", ""}, {u"Number", ""}, {u"PDPType", "IP"},
        {u"AuthType", "CHAP"}, {u"AutoGetQos", "1"}, {u"NetSetValue", "9"}, {u"AutoGetPDP", "1"},
        {u"AssignedIP", ""}, {u"AutoGetDNS", "1"}, {u"MainDNS", ""}, {u"StandbyDNS", ""}}},
      {"fixed name servers without a server (an old copy)", "PDPType=\nAutoGetDNS=0\nMainDNS=\nStandbyDNS=\n",
       {{"pdp", "IP"}, {"dns", "network"}},
       {{u"PDPType", "IP"}, {u"AutoGetDNS", "1"}}},
      // As blank fields were once stored: no server either.
      {"fixed name servers stored as 0.0.0.0", "AutoGetDNS=0\nMainDNS=0.0.0.0\nStandbyDNS= 0.0.0.0\n",
       {{"dns", "network"}},
       {{u"AutoGetDNS", "1"}, {u"MainDNS", ""}, {u"StandbyDNS", ""}}},
      {"everything from the network",
       "APN=internet\nUserName=guest\nPassWord=Pa55;w0rd\nNumber=*99#\nPDPType=IP\nAuthType=PAP\nAutoGetQos=1\n"
       "NetSetValue=9\nAutoGetPDP=1\nAutoGetDNS=1\nCfgName=Demo\n",
       {{"apn", "internet"}, {"qos", "network"}, {"pdp", "IP"}, {"auth", "PAP"}, {"address", "network"},
        {"dns", "network"}},
       {{u"APN", "internet"}, {u"UserName", "guest"}, {u"PassWord", "Pa55;w0rd"}, {u"Number", "*99#"},
        {u"PDPType", "IP"}, {u"AuthType", "PAP"}, {u"AutoGetQos", "1"}, {u"NetSetValue", "9"}, {u"AutoGetPDP", "1"},
        {u"AssignedIP", ""}, {u"AutoGetDNS", "1"}, {u"MainDNS", ""}, {u"StandbyDNS", ""}, {u"CfgName", "Demo"}}},
      {"fixed addresses, an empty second DNS, a lower-case packet protocol",
       "APN=web\nPDPType=ip\nAuthType=pap\nAutoGetQos=0\nNetSetValue=6\nAutoGetPDP=0\nAssignedIP=10.1.2.3\n"
       "AutoGetDNS=0\nMainDNS=8.8.8.8\nStandbyDNS=\n",
       {{"apn", "web"}, {"qos", "custom 128/2048"}, {"pdp", "PPP"}, {"auth", "CHAP"}, {"address", "10.1.2.3"},
        {"dns", "8.8.8.8 0.0.0.0"}},
       {{u"PDPType", "PPP"}, {u"AuthType", "CHAP"}, {u"AutoGetQos", "0"}, {u"NetSetValue", "6"},
        {u"AssignedIP", "10.1.2.3"}, {u"AutoGetPDP", "0"}, {u"MainDNS", "8.8.8.8"}, {u"StandbyDNS", "0.0.0.0"}}},
      // A code without rates: custom rates, the lists as they were made.
      {"an unknown rate code", "AutoGetQos=0\nNetSetValue=12\nAutoGetPDP=0\nAssignedIP=300.1.1.1\n",
       {{"qos", "custom 128/384"}, {"address", "255.255.255.255"}},
       {{u"AutoGetQos", "0"}, {u"NetSetValue", "5"}, {u"AssignedIP", "255.255.255.255"}}},
      {"the network's rates by code alone", "AutoGetQos=0\nNetSetValue=9\n", {{"qos", "network"}},
       {{u"AutoGetQos", "1"}, {u"NetSetValue", "9"}}},
      // A rate that is no whole number is no choice: the network's rates,
      // as where the key is missing, never the slowest pair.
      {"a rate that is no number", "AutoGetQos=0\nNetSetValue=abc\n", {{"qos", "network"}},
       {{u"AutoGetQos", "1"}, {u"NetSetValue", "9"}}},
      {"a rate in hexadecimal", "AutoGetQos=0\nNetSetValue=0x7\n", {{"qos", "network"}},
       {{u"AutoGetQos", "1"}, {u"NetSetValue", "9"}}},
      // As the dial reads it: a whole number of 63 characters and more is
      // none, one of 62 its number.
      {"a whole number of 63 characters", longRate.c_str(), {{"qos", "network"}},
       {{u"AutoGetQos", "1"}, {u"NetSetValue", "9"}}},
      {"a whole number of 62 characters", shortRate.c_str(), {{"qos", "custom 384/384"}},
       {{u"AutoGetQos", "0"}, {u"NetSetValue", "7"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove(folder_.File("NetWorkConfig.ini"));
    if (r.stored) folder_.Profile(std::string("[STR_NETWORK_CFG_DEFAULT]\n") + r.stored);
    plugin_.reset();
    Show();
    std::map<std::string, std::string> shown;
    shown["apn"] = Text(Conn().m_edApn);
    shown["qos"] = On(Protocol().m_rbNetworkQos)
                       ? "network"
                       : "custom " + Chosen(Protocol().m_cbUplink) + "/" + Chosen(Protocol().m_cbDownlink);
    EXPECT_NE(On(Protocol().m_rbNetworkQos), On(Protocol().m_rbCustomQos));
    EXPECT_EQ(IsWindowEnabled(Protocol().m_cbUplink.m_hWnd) != 0, !On(Protocol().m_rbNetworkQos));
    shown["pdp"] = On(Protocol().m_rbIp) ? "IP" : "PPP";
    EXPECT_NE(On(Protocol().m_rbIp), On(Protocol().m_rbPpp));
    shown["auth"] = On(Protocol().m_rbPap) ? "PAP" : "CHAP";
    EXPECT_NE(On(Protocol().m_rbPap), On(Protocol().m_rbChap));
    shown["address"] = On(TcpIp().m_rbNetworkAddress) ? "network" : Text(TcpIp().m_ipAddress);
    EXPECT_EQ(IsWindowEnabled(TcpIp().m_ipAddress.m_hWnd) != 0, !On(TcpIp().m_rbNetworkAddress));
    shown["dns"] = On(TcpIp().m_rbNetworkDns) ? "network"
                                               : Text(TcpIp().m_ipMainDns) + " " + Text(TcpIp().m_ipStandbyDns);
    for (const auto& [what, value] : r.shown) EXPECT_EQ(shown[what], value) << what;
    Press(kIdOk);
    EXPECT_FALSE(IsWindowVisible(W()));
    EXPECT_EQ(Heard(host_, 1).back(), SysCommand(SC_PREVWINDOW));
    host_.Clear();
    for (const auto& [key, value] : r.written) EXPECT_EQ(Key(key.c_str()), value) << velmar::Utf16ToUtf8(key);
    EXPECT_EQ(folder_.ProfileMode(), 0600);
  }
  EXPECT_TRUE(Told().empty());
}

TEST_F(ProfileWindowTest, APairOfRatesWithoutACodeIsRefusedBeforeAnythingIsWritten) {
  folder_.Profile("[STR_NETWORK_CFG_DEFAULT]\nAPN=kept\nAutoGetQos=1\nNetSetValue=9\n");
  Show();
  ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, u"typed"));
  Press(kIdProtocolButton);
  Click(Protocol().m_rbCustomQos);
  EXPECT_TRUE(On(Protocol().m_rbCustomQos));
  EXPECT_FALSE(On(Protocol().m_rbNetworkQos));
  EXPECT_TRUE(IsWindowEnabled(Protocol().m_cbDownlink.m_hWnd));
  for (const char16_t* up : kUplinkRates) {
    for (const char16_t* down : kDownlinkRates) {
      SCOPED_TRACE(velmar::Utf16ToUtf8(up) + "/" + velmar::Utf16ToUtf8(down));
      vt::ClearModalJournal();
      Choose(Protocol().m_cbUplink, up);
      Choose(Protocol().m_cbDownlink, down);
      const std::string before = folder_.ProfileText();
      const int code = QosCodeOf(up, down);
      if (code >= 0) {
        Press(kIdApply);
        EXPECT_EQ(Key(u"NetSetValue"), std::to_string(code));
        EXPECT_EQ(Key(u"APN"), "typed");
        EXPECT_TRUE(Told().empty());
        continue;
      }
      vt::AnswerNext({vt::ModalKind::MessageBox, 0, u"", IDOK});
      Press(kIdOk);
      EXPECT_EQ(Told(), std::vector<std::string>{RateErrorText()});
      EXPECT_EQ(folder_.ProfileText(), before);
      EXPECT_TRUE(IsWindowVisible(W()));
      EXPECT_TRUE(host_.Messages().empty());
    }
  }
}

// "Fixed DNS servers" with both fields blank (or 0.0.0.0) would dial with
// no name server: OK and Apply refuse it, say so and write nothing, and OK
// keeps the window; one server typed is stored.
TEST_F(ProfileWindowTest, AFixedDnsWithoutAServerIsRefusedAtOkAndApply) {
  folder_.Profile("[STR_NETWORK_CFG_DEFAULT]\nAPN=kept\nAutoGetDNS=1\n");
  Show();
  ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, u"typed"));
  Press(kIdTcpIpButton);
  Click(TcpIp().m_rbFixedDns);
  ASSERT_TRUE(IsWindowEnabled(TcpIp().m_ipMainDns.m_hWnd));
  const std::string before = folder_.ProfileText();
  for (const char16_t* shown : {u"", u"0.0.0.0"}) {
    SCOPED_TRACE(velmar::Utf16ToUtf8(shown));
    TcpIp().m_ipMainDns.SetWindowText(shown);
    TcpIp().m_ipStandbyDns.SetWindowText(shown);
    for (int button : {kIdOk, kIdApply}) {
      vt::ClearModalJournal();
      Press(button);
      EXPECT_EQ(Told(), std::vector<std::string>{English(u"DATAREC_SET_DNS_NEEDED_STR")});
      EXPECT_EQ(folder_.ProfileText(), before);
      EXPECT_TRUE(IsWindowVisible(W()));
    }
  }
  EXPECT_TRUE(host_.Messages().empty());
  vt::ClearModalJournal();
  ASSERT_TRUE(vt::TypeText(TcpIp().m_ipStandbyDns.m_hWnd, u"8.8.4.4"));
  Press(kIdOk);
  EXPECT_TRUE(Told().empty());
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_EQ(Key(u"APN"), "typed");
  EXPECT_EQ(Key(u"AutoGetDNS"), "0");
  EXPECT_EQ(Key(u"MainDNS"), "0.0.0.0");
  EXPECT_EQ(Key(u"StandbyDNS"), "8.8.4.4");
}

TEST_F(ProfileWindowTest, ConnectionEditsKeepSixtyFourCharactersAndTheCaret) {
  Show();
  const std::u16string full(64, u'x');
  for (CEdit* edit : {&Conn().m_edApn, &Conn().m_edUser, &Conn().m_edPassword, &Conn().m_edNumber}) {
    SCOPED_TRACE(edit->GetDlgCtrlID());
    ASSERT_TRUE(vt::TypeText(edit->m_hWnd, full));
    edit->SetFocus();
    edit->SetSel(10, 10);
    ::SendMessageW(edit->m_hWnd, WM_CHAR, u'Y', 0);
    EXPECT_EQ(Text(*edit), std::string(10, 'x') + "Y" + std::string(53, 'x'));
    int start = 0, end = 0;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 11);
    EXPECT_EQ(end, 11);
  }
  // Masked, and the stored value is as typed.
  EXPECT_NE(Conn().m_edPassword.GetStyle() & ES_PASSWORD, 0u);
  ASSERT_TRUE(vt::TypeText(Conn().m_edPassword.m_hWnd, u"Pa55 w0rd!"));
  Press(kIdOk);
  EXPECT_EQ(Key(u"PassWord"), "Pa55 w0rd!");
  EXPECT_EQ(Key(u"APN"), std::string(10, 'x') + "Y" + std::string(53, 'x'));
}

TEST_F(ProfileWindowTest, RestoreDefaultsSetsThePagesAndWritesNothing) {
  folder_.Profile(
      "[STR_NETWORK_CFG_DEFAULT]\nAPN=web\nUserName=u\nPassWord=p\nNumber=*98#\nPDPType=PPP\nAuthType=CHAP\n"
      "AutoGetQos=1\nAutoGetPDP=0\nAssignedIP=10.0.0.9\nAutoGetDNS=0\nMainDNS=1.1.1.1\nStandbyDNS=1.0.0.1\n");
  Show();
  const std::string before = folder_.ProfileText();
  Press(kIdRestore);
  EXPECT_EQ(Text(Conn().m_edApn), "cmnet");
  EXPECT_EQ(Text(Conn().m_edUser), "");
  EXPECT_EQ(Text(Conn().m_edPassword), "");
  EXPECT_EQ(Text(Conn().m_edNumber), "*99#");
  EXPECT_TRUE(On(Protocol().m_rbCustomQos));
  EXPECT_FALSE(On(Protocol().m_rbNetworkQos));
  EXPECT_EQ(Chosen(Protocol().m_cbUplink) + "/" + Chosen(Protocol().m_cbDownlink), "128/384");
  EXPECT_TRUE(On(Protocol().m_rbIp) && !On(Protocol().m_rbPpp));
  EXPECT_TRUE(On(Protocol().m_rbPap) && !On(Protocol().m_rbChap));
  EXPECT_TRUE(On(TcpIp().m_rbNetworkAddress) && !On(TcpIp().m_rbFixedAddress));
  EXPECT_FALSE(IsWindowEnabled(TcpIp().m_ipAddress.m_hWnd));
  EXPECT_TRUE(On(TcpIp().m_rbNetworkDns) && !On(TcpIp().m_rbFixedDns));
  EXPECT_FALSE(IsWindowEnabled(TcpIp().m_ipMainDns.m_hWnd));
  EXPECT_FALSE(IsWindowEnabled(TcpIp().m_ipStandbyDns.m_hWnd));
  EXPECT_EQ(folder_.ProfileText(), before);
  // Cancel keeps the file; the edits stay in the pages until the next load.
  Press(kIdCancel);
  EXPECT_EQ(folder_.ProfileText(), before);
  EXPECT_EQ(Text(Conn().m_edApn), "cmnet");
  Show();
  EXPECT_EQ(Text(Conn().m_edApn), "web");
  // The radios of the pages switch their controls.
  Press(kIdTcpIpButton);
  Click(TcpIp().m_rbNetworkDns);
  EXPECT_FALSE(IsWindowEnabled(TcpIp().m_ipStandbyDns.m_hWnd));
  Click(TcpIp().m_rbFixedDns);
  EXPECT_TRUE(IsWindowEnabled(TcpIp().m_ipStandbyDns.m_hWnd));
  EXPECT_FALSE(On(TcpIp().m_rbNetworkDns));
}

TEST_F(ProfileWindowTest, TheModemPagesListsAreNeverStored) {
  folder_.Profile("[STR_NETWORK_CFG_DEFAULT]\nAuthType=PAP\n");
  Show();
  Choose(Modem().m_cbAuth, u"NONE");
  Press(kIdOk);
  EXPECT_EQ(Key(u"AuthType"), "PAP");
}

// ---------------------------------------------------------------------------
// The APN match, against the simulated phone's modem

namespace {

const char kTable[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n<ApnCfg>\n"
    "<IMSI CCMNC='00101'><APN>demo.apn</APN><APN1>alt1</APN1><APN2>alt2</APN2><APN3>alt3</APN3>"
    "<Profilename>Demo net</Profilename><Profilename1>Demo one</Profilename1><DialNum>*99***1#</DialNum>"
    "<UserName>demo</UserName><UserPass>Tab1e-Secret</UserPass><Authentication>PAP</Authentication></IMSI>\n"
    "<IMSI CCMNC='00101'><APN>second.apn</APN></IMSI>\n"
    "<IMSI CCMNC='046000'><APN>cmnet</APN><APN1>cmwap</APN1><APN3>never</APN3></IMSI>\n"
    "</ApnCfg>\n";

const char kProfile[] =
    "[STR_NETWORK_CFG_DEFAULT]\nAPN=before\nNumber=*99#\nCfgName=Before\nUserName=me\nPassWord=mine\n"
    "AuthType=CHAP\n[USIM_CARD1]\nAPN=card\n";

}  // namespace

TEST_F(ProfileWindowTest, TheMatchFillsTheProfileInUseFromTheTableByTheSimsOperator) {
  const struct {
    const char* name;
    const char* imsi;
    int twoSims;
    std::map<std::u16string, std::string> written;
    std::vector<std::string> apns, names;
  } rows[] = {
      {"every value, the first of two entries", "001010123456789", 0,
       {{u"APN", "demo.apn"}, {u"Number", "*99***1#"}, {u"CfgName", "Demo net"}, {u"UserName", "demo"},
        {u"PassWord", "Tab1e-Secret"}, {u"AuthType", "PAP"}, {u"APN1", "alt1"}, {u"APN2", "alt2"},
        {u"APN3", "alt3"}, {u"CfgName1", "Demo one"}, {u"CfgName2", "<absent>"}},
       {"demo.apn", "alt1", "alt2", "alt3"},
       {"Demo net", "Demo one"}},
      // Values the entry lacks are emptied (the entry is the operator's
      // whole profile), but never a user name or password.
      {"a code with a leading zero, APN3 without APN2, on a phone with two SIMs", "460001234567890", 1,
       {{u"APN", "cmnet"}, {u"Number", ""}, {u"CfgName", ""}, {u"UserName", "me"}, {u"PassWord", "mine"},
        {u"AuthType", ""},
        {u"APN1", "cmwap"}, {u"APN2", "<absent>"}, {u"APN3", "<absent>"}},
       {"cmnet", "cmwap"},
       {""}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    folder_.ApnTable(kTable);
    folder_.Profile(kProfile);
    folder_.Setting("UI_NETSET_SECTION", "UI_AUTOMATCH_APN", 1);
    folder_.Setting("USIM_SECTION", "HAVE_DOUBLE_CARD", r.twoSims);
    SimModem modem(folder_, r.imsi);
    plugin_.reset();
    Make();
    EXPECT_TRUE(modem.AskedForImsi());
    EXPECT_FALSE(IsWindowVisible(W()));
    for (const auto& [key, value] : r.written) EXPECT_EQ(Key(key.c_str()), value) << velmar::Utf16ToUtf8(key);
    EXPECT_EQ(Key(u"APN", kSim1Section), "card");
    EXPECT_EQ(Entries(Modem().m_cbApn), r.apns);
    EXPECT_EQ(Entries(Modem().m_cbProfile), r.names);
    EXPECT_EQ(folder_.ProfileMode(), 0600);
    // The first three entries of the lists go together.
    if (r.apns.size() > 1 && r.names.size() > 1) {
      Choose(Modem().m_cbProfile, u"Demo one");
      EXPECT_EQ(Chosen(Modem().m_cbApn), "alt1");
    }
    // The dial-up program's request runs it again: the lists grow.
    EXPECT_TRUE(Match());
    EXPECT_FALSE(IsWindowVisible(W()));
    std::vector<std::string> twice = r.apns;
    twice.insert(twice.end(), r.apns.begin(), r.apns.end());
    EXPECT_EQ(Entries(Modem().m_cbApn), twice);
    EXPECT_TRUE(modem.sim.Complaints().empty());
  }
  // Neither the profile nor the table's password reached a log line.
  folder_.Setting("USIM_SECTION", "HAVE_DOUBLE_CARD", 0);
  Show();
  ASSERT_TRUE(vt::TypeText(Conn().m_edPassword.m_hWnd, u"Typed-Secret"));
  Press(kIdOk);
  EXPECT_EQ(Key(u"PassWord"), "Typed-Secret");
  const std::string log = folder_.Log();
  EXPECT_EQ(log.find("Secret"), std::string::npos) << log;
}

// What the user types is what dialling uses, through a restart of the host
// and every later match; a fresh profile still gets the table's.
TEST_F(ProfileWindowTest, TheMatchNeverReplacesWhatTheUserStored) {
  folder_.ApnTable(kTable);
  folder_.Setting("UI_NETSET_SECTION", "UI_AUTOMATCH_APN", 1);
  SimModem modem(folder_, "001010123456789");
  auto type = [&](const char16_t* apn, const char16_t* user, const char16_t* password) {
    for (auto [edit, text] : {std::pair{&Conn().m_edApn, apn}, {&Conn().m_edUser, user}, {&Conn().m_edPassword, password}})
      ASSERT_TRUE(vt::TypeText(edit->m_hWnd, text));
  };
  auto restart = [&] {
    plugin_.reset();
    Make();
    EXPECT_TRUE(Match());
  };

  // One SIM card: a fresh profile gets the table's; the user's replaces it
  // and stays.
  Make();
  EXPECT_EQ(Key(u"APN"), "demo.apn");
  Show();
  type(u"my.apn.test", u"alice", u"s3cret");
  Press(kIdOk);
  restart();
  Show();
  for (const auto& [key, value] : {std::pair{u"APN", "my.apn.test"}, {u"UserName", "alice"}, {u"PassWord", "s3cret"}})
    EXPECT_EQ(Key(key), value) << velmar::Utf16ToUtf8(key);
  EXPECT_EQ(Text(Conn().m_edApn), "my.apn.test");

  // A stored profile without an APN gets the table's APN, and keeps the rest.
  type(u"", u"bob", u"");
  Press(kIdOk);
  restart();
  for (const auto& [key, value] :
       {std::pair{u"APN", "demo.apn"}, {u"UserName", "bob"}, {u"PassWord", "Tab1e-Secret"}, {u"Number", "*99***1#"}})
    EXPECT_EQ(Key(key), value) << velmar::Utf16ToUtf8(key);

  // Two SIM cards, the profile in use copied from SIM 1: what the user
  // stores for SIM 1 is the profile in use too.
  folder_.Setting("USIM_SECTION", "HAVE_DOUBLE_CARD", 1);
  folder_.Profile("[STR_NETWORK_CFG_DEFAULT]\nAPN=copied\nProfileOfSim=1\n[USIM_CARD1]\nAPN=copied\n"
                  "[USIM_CARD2]\nAPN=second\n");
  plugin_.reset();
  Show();
  ASSERT_TRUE(On(Dlg()->m_rbSim1));
  type(u"my.apn.test", u"alice", u"s3cret");
  Press(kIdOk);
  restart();
  for (const char16_t* section : {kDefaultSection, kSim1Section})
    for (const auto& [key, value] : {std::pair{u"APN", "my.apn.test"}, {u"UserName", "alice"}, {u"PassWord", "s3cret"}})
      EXPECT_EQ(Key(key, section), value) << velmar::Utf16ToUtf8(section) << " " << velmar::Utf16ToUtf8(key);
  // SIM 2's profile is not the one in use: stored for SIM 2 alone.
  Show();
  Press(kIdSim2);
  type(u"other.apn", u"carol", u"pw");
  Press(kIdOk);
  EXPECT_EQ(Key(u"APN", kSim2Section), "other.apn");
  EXPECT_EQ(Key(u"APN"), "my.apn.test");
}

TEST_F(ProfileWindowTest, WithoutAMatchTheProfileStaysAsItWas) {
  const struct {
    const char* name;
    const char* table;  // null: no table
    int automatic;
    bool asked;
  } rows[] = {
      {"an operator the table lacks", "<ApnCfg><IMSI CCMNC='26201'><APN>other</APN></IMSI></ApnCfg>", 1, true},
      {"no table", nullptr, 1, true},
      {"a table that is no XML", "<ApnCfg><IMSI", 1, true},
      {"matching switched off", kTable, 0, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove(folder_.File("ApnCfg.xml"));
    if (r.table) folder_.ApnTable(r.table);
    folder_.Profile(kProfile);
    folder_.Setting("UI_NETSET_SECTION", "UI_AUTOMATCH_APN", r.automatic);
    SimModem modem(folder_, "001010123456789");
    plugin_.reset();
    Make();
    EXPECT_EQ(Match(), r.automatic != 0);
    EXPECT_EQ(modem.AskedForImsi(), r.asked);
    EXPECT_EQ(folder_.ProfileText(), kProfile);
    EXPECT_EQ(Modem().m_cbApn.GetCount(), 0);
  }
  // No modem at all: the dial-up service fails and nothing is written.
  std::filesystem::remove(folder_.File("Data/Registry.reg"));
  folder_.ApnTable(kTable);
  folder_.Setting("UI_NETSET_SECTION", "UI_AUTOMATCH_APN", 1);
  plugin_.reset();
  Make();
  EXPECT_EQ(folder_.ProfileText(), kProfile);
}

// The phone's modem answers a match in up to seconds, here not at all: the
// window is made at once, its host may stop the match, which then sends
// nothing more and writes nothing, and the window goes at once. The host
// hears the end of every match with its number and how it ended: stopped,
// answered, the phone's link gone under it.
TEST_F(ProfileWindowTest, TheMatchRunsOnAJobThatItsHostHearsEndAndMayStop) {
  folder_.ApnTable(kTable);
  folder_.Profile(kProfile);
  folder_.Setting("UI_NETSET_SECTION", "UI_AUTOMATCH_APN", 1);
  SimModem modem(folder_, "001010123456789");
  modem.sim.Silence(BK_AT_ATTENTION);
  // Bounds the 10 s the modem's first answer is waited for.
  EXPECT_LT(velmar::test::SecondsOf([&] { Make(false); }), 5.0) << "made only once the modem was asked";
  const unsigned first = Dlg()->MatchUnderWay();
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(vt::WaitUntil([&] { return modem.sim.CommandsReceived(BK_AT_ATTENTION) > 0; }));
  // Asked while it runs, the window answers with the match under way.
  EXPECT_EQ(SendMessageW(W(), kMsgMatchApn, hostmsg::kMatchApnRun, 0), static_cast<LRESULT>(first));
  EXPECT_EQ(SendMessageW(W(), kMsgMatchApn, hostmsg::kMatchApnUnderWay, 0), static_cast<LRESULT>(first));
  auto ended = [](WPARAM how, unsigned number) {
    return std::vector<std::string>{std::to_string(kMsgMatchEnded) + " " + std::to_string(how) + " " +
                                    std::to_string(number)};
  };

  host_.Clear();
  const size_t lines = modem.sim.AtLines().size();
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(W(), kMsgMatchApn, hostmsg::kMatchApnStop, 0), 1);
  ASSERT_TRUE(vt::WaitUntil([&] { return !host_.Messages().empty(); }));
  // Bounds the 10 s of each AT the modem owes.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3));
  EXPECT_EQ(host_.Messages(), ended(hostmsg::kMatchStopped, first));
  EXPECT_EQ(Dlg()->MatchUnderWay(), 0u);
  vt::PumpFor(100);
  EXPECT_EQ(modem.sim.AtLines().size(), lines) << "sent after the stop";
  EXPECT_EQ(folder_.ProfileText(), kProfile);

  modem.sim.Silence(BK_AT_ATTENTION, false);
  host_.Clear();
  EXPECT_TRUE(Match());
  EXPECT_EQ(host_.Messages(), ended(hostmsg::kMatchAnswered, first + 1));
  EXPECT_EQ(Key(u"APN"), "demo.apn");

  // A window that goes while the modem owes its answer lets it go at once.
  modem.sim.Silence(BK_AT_IMSI);
  ASSERT_NE(SendMessageW(W(), kMsgMatchApn, hostmsg::kMatchApnRun, 0), 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return modem.AskedForImsi(); }));
  EXPECT_LT(velmar::test::SecondsOf([&] { plugin_.reset(); }), 1.0);
  Make();

  // The phone gone while it answers.
  host_.Clear();
  const size_t asked = modem.sim.CommandsReceived(BK_AT_IMSI);
  const LRESULT last = SendMessageW(W(), kMsgMatchApn, hostmsg::kMatchApnRun, 0);
  ASSERT_NE(last, 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return modem.sim.CommandsReceived(BK_AT_IMSI) > asked; }));
  modem.sim.DropLinks();
  ASSERT_TRUE(vt::WaitUntil([&] { return !host_.Messages().empty(); }));
  EXPECT_EQ(host_.Messages(), ended(hostmsg::kMatchLinkEnded, static_cast<unsigned>(last)));
  EXPECT_EQ(Key(u"APN"), "demo.apn");
}

TEST_F(ProfileWindowTest, AShowingWithoutAnApnMatchesAndTheDialUpProgramsRequestsWork) {
  folder_.ApnTable(kTable);
  folder_.Setting("UI_NETSET_SECTION", "UI_AUTOMATCH_APN", 1);
  folder_.Profile("[STR_NETWORK_CFG_DEFAULT]\nNumber=*99#\n");
  // Made while no phone was there: nothing matched.
  Make();
  EXPECT_EQ(Key(u"APN"), "<absent>");
  SimModem modem(folder_, "001010123456789");
  // The showing finds no APN in the profile in use and asks the phone.
  Show();
  EXPECT_TRUE(modem.AskedForImsi());
  EXPECT_EQ(Text(Conn().m_edApn), "demo.apn");
  EXPECT_EQ(ApnOfTheNextDial(), "demo.apn");
  // The dial-up program's "no APN": the window comes up on the connection
  // page, loaded anew.
  ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, u"unsaved"));
  Press(kIdTcpIpButton);
  Press(kIdCancel);
  EXPECT_EQ(SendMessageW(W(), kMsgNoApn, 1, 0), 1);
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_EQ(Dlg()->m_pCurrentPage, Dlg()->ConnPage());
  EXPECT_EQ(Text(Conn().m_edApn), "demo.apn");
  // Its language notice applies the texts again.
  SetWindowTextW(W(), u"stale");
  EXPECT_EQ(SendMessageW(W(), kMsgLanguage, 0, 0), 1);
  EXPECT_EQ(Text(*Dlg()), "Network settings");
}

// The dial-up program's "no APN" on a two-SIM phone, from an empty profile
// file: SIM 1 has an APN and is the SIM the window showed last, SIM 2 is
// the one dialling uses and has none. The window opens on SIM 2; an OK
// without an APN is refused with nothing written; the APN typed reaches
// SIM 2's profile and the profile the next dial reads, SIM 1's stays.
TEST_F(ProfileWindowTest, AnApnTypedOnTheNoApnRoadIsStoredWhereTheNextDialReadsIt) {
  folder_.Setting("USIM_SECTION", "HAVE_DOUBLE_CARD", 1);
  Show();
  Click(Dlg()->m_rbSim1);
  ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, u"first.apn"));
  Press(kIdOk);
  ASSERT_EQ(Key(u"APN", kSim1Section), "first.apn");
  ASSERT_EQ(Key(u"CURSETTINGSIM "), "1");
  // The main program copies SIM 2's profile (nothing yet) for the dial.
  WritePrivateProfileStringW(kDefaultSection, kProfileOfSimKey, u"2",
                             velmar::Utf8ToUtf16(folder_.File("NetWorkConfig.ini")).c_str());
  ASSERT_EQ(ApnOfTheNextDial(), "");
  host_.Clear();

  EXPECT_EQ(SendMessageW(W(), kMsgNoApn, 1, 0), 1);
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_TRUE(On(Dlg()->m_rbSim2));
  EXPECT_FALSE(On(Dlg()->m_rbSim1));
  EXPECT_EQ(Dlg()->m_pCurrentPage, Dlg()->ConnPage());
  EXPECT_EQ(Text(Conn().m_edApn), "");
  const std::string before = folder_.ProfileText();
  for (const char16_t* none : {u"", u"   "}) {
    vt::ClearModalJournal();
    ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, none));
    Press(kIdOk);
    EXPECT_EQ(Told(), std::vector<std::string>{English(u"DATAREC_SET_APN_NEEDED_STR")});
    EXPECT_TRUE(IsWindowVisible(W()));
    Press(kIdApply);
    EXPECT_EQ(folder_.ProfileText(), before);
  }
  EXPECT_TRUE(host_.Messages().empty());
  vt::ClearModalJournal();
  ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, u"second.apn"));
  Press(kIdOk);
  EXPECT_TRUE(Told().empty());
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_EQ(Key(u"APN", kSim2Section), "second.apn");
  EXPECT_EQ(Key(u"APN", kSim1Section), "first.apn");
  EXPECT_EQ(Key(u"CURSETTINGSIM "), "1");
  EXPECT_EQ(ApnOfTheNextDial(), "second.apn");
  // The settings opened from the menu again show the SIM shown last.
  Show();
  EXPECT_TRUE(On(Dlg()->m_rbSim1));
  EXPECT_EQ(Text(Conn().m_edApn), "first.apn");

  // No SIM known to be in use (the dial-up program started by itself): the
  // profile in use is edited, no SIM's.
  folder_.Profile("[USIM_CARD1]\nAPN=first.apn\n");
  plugin_.reset();
  Make();
  EXPECT_EQ(SendMessageW(W(), kMsgNoApn, 1, 0), 1);
  EXPECT_FALSE(On(Dlg()->m_rbSim1));
  EXPECT_FALSE(On(Dlg()->m_rbSim2));
  ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, u"web.operator"));
  Press(kIdOk);
  EXPECT_FALSE(IsWindowVisible(W()));
  EXPECT_EQ(ApnOfTheNextDial(), "web.operator");
  EXPECT_EQ(Key(u"APN", kSim1Section), "first.apn");
  EXPECT_EQ(Key(u"APN", kSim2Section), "<absent>");

  // A window a host showed without a showing's choice has no SIM: OK
  // stores nothing, so it is no success and the window stays.
  folder_.Profile("");
  plugin_.reset();
  Make();
  plugin_->Show();
  ASSERT_TRUE(vt::TypeText(Conn().m_edApn.m_hWnd, u"lost"));
  Press(kIdOk);
  EXPECT_TRUE(IsWindowVisible(W()));
  EXPECT_EQ(folder_.ProfileText(), "");
}

// ---------------------------------------------------------------------------
// The plug-in as a host drives it

TEST_F(ProfileWindowTest, AHostLoadsThePlugInByNameAndShowsIt) {
  HMODULE library = LoadLibraryW(u"\\UIPlugIn\\ProfilePane.dll");
  ASSERT_NE(library, nullptr) << LastLoadError();
  auto get = reinterpret_cast<PluginModule* (*)()>(GetProcAddress(library, "PluginGetModule"));
  ASSERT_NE(get, nullptr);
  std::unique_ptr<PluginModule> module(get());
  ASSERT_NE(module, nullptr);
  HWND window = reinterpret_cast<HWND>(0x1);
  module->GetWindowHandle(&window, nullptr);
  EXPECT_EQ(window, reinterpret_cast<HWND>(0x1));
  module->Create(host_.hwnd(), 1125);
  module->Hide();
  module->GetWindowHandle(&window, nullptr);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(module->GetLoadState(), 0);
  module->Refresh();
  module->Close();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(SendMessageW(window, kMsgPluginShow, 1, 0), 1);
  EXPECT_TRUE(IsWindowVisible(window));
  // The host stays where it is while the window is up: a message posted
  // after the showing is the first the host hears.
  PostMessageW(host_.hwnd(), WM_USER + 7, 0, 0);
  EXPECT_EQ(Heard(host_, 1), std::vector<std::string>{std::to_string(WM_USER + 7) + " 0"});
  host_.Clear();
  EXPECT_TRUE(vt::WaitForWindow(u"Network settings", 1000, vt::Shown::Visible) == window);
  ASSERT_TRUE(vt::ClickButton(GetDlgItem(window, kIdOk)));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(Heard(host_, 1), std::vector<std::string>{SysCommand(SC_PREVWINDOW)});
  EXPECT_EQ(folder_.ProfileMode(), 0600);
  module->Show();
  EXPECT_TRUE(IsWindowVisible(window));
  ASSERT_TRUE(vt::ClickButton(GetDlgItem(window, kIdClose)));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(Heard(host_, 2).back(), SysCommand(SC_PREVWINDOW));
  module.reset();
  EXPECT_FALSE(IsWindow(window));
}
