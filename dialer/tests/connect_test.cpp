// The connect button: the profile check with the profile plug-in's stand-in
// and with the build's plug-in (its APN lookup as the dial's first stage),
// the AT set-up against the simulated phone's modem on a pseudo-terminal, the
// phone gone in either stage, the dial-error and no-service notices, the
// button from the keyboard, and whole connections through the pppd backend
// with the pppd stand-in dialling phonesim's modem.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>

#include "dialer/tests/dialer_fixture.h"
#include "platform/jobrunner/BkRecords.h"
#include "platform/window/screen.h"
#include "platform/ras/ras_pppd.h"
#include "tools/phonesim/PhoneSim.h"
#include "ui/toolkit/HostMessages.h"

using namespace dialer;
using namespace dialer::test;

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The simulated phone on a pseudo-terminal, named by the registry as the
// phone's modem port.
struct Phone {
  explicit Phone(DialerFolder& folder, phonesim::PhoneModel model = phonesim::Fixture("diag_t62.phone"))
      : sim(std::move(model)), pty(sim.OpenPty()) {
    EXPECT_FALSE(pty.empty());
    folder.Modem(pty);
  }
  std::vector<std::string> AtLines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : sim.AtLines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  phonesim::PhoneSim sim;
  std::string pty;
};

}  // namespace

// Without the APN switch the button dials at once, even without an APN.
TEST(Connect, WithoutTheApnSwitchDialsAtOnce) {
  for (const char* value : {static_cast<const char*>("0"), static_cast<const char*>(nullptr)}) {
    DialerFolder folder;
    ScriptedBackend backend;
    folder.Profile("CfgName=Velmar\nNumber=*99#\nAPN=\n");
    if (value) folder.Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", value);
    else folder.RemoveSetting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET");
    MainWindow w;
    ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
    EXPECT_EQ(backend.ras->CountOf("Dial"), 1);
    EXPECT_TRUE(Notices().empty());
  }
}

// With the switch on and no APN: the profile plug-in is asked to match one,
// then the notice and the profile pages; nothing is dialled. Without the
// plug-in only the notice.
TEST(Connect, AnEmptyApnIsRefused) {
  for (bool plugIn : {true, false}) {
    SCOPED_TRACE(plugIn);
    DialerFolder folder;
    ScriptedBackend backend;
    if (!plugIn) fs::remove(folder.File("UIPlugIn/ProfilePane.so"));
    folder.Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", "1");
    folder.Profile("CfgName=Velmar\nNumber=*99#\nAPN=\n");
    MainWindow w;
    EXPECT_EQ(w.dlg->ProfilePlugIn() != nullptr, plugIn);
    AnswerBoxes(IDOK, 1);
    ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
    EXPECT_EQ(Notices(), std::vector<std::string>{folder.English("DATA_ERROR_NO_APN")});
    EXPECT_EQ(backend.ras->CountOf("Dial"), 0);
    EXPECT_EQ(w.Ras().m_eDataState, DATA_DISCONNECTED);
    const auto journal = folder.PlugInJournal();
    EXPECT_EQ(Has(journal, "ProfilePane Netset 2008 1"), plugIn);
    EXPECT_EQ(Has(journal, "ProfilePane Netset 2007 1"), plugIn);
    if (plugIn)
      EXPECT_LT(std::find(journal.begin(), journal.end(), "ProfilePane Netset 2008 1"),
                std::find(journal.begin(), journal.end(), "ProfilePane Netset 2007 1"));
  }
}

// With the switch on and an APN the modem gets the PDP context and the
// quality of service of the profile before the dial.
TEST(Connect, TheModemIsSetUpBeforeTheDial) {
  DialerFolder folder;
  ScriptedBackend backend;
  Phone phone(folder);
  folder.Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", "1");
  MainWindow w;
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return backend.ras->CountOf("Dial") == 1; }));
  EXPECT_EQ(phone.AtLines("AT+CGDCONT="), std::vector<std::string>{"AT+CGDCONT=1,\"IP\",\"internet\",\"\""});
  EXPECT_EQ(phone.AtLines("AT+CGEQREQ="), std::vector<std::string>{"AT+CGEQREQ=1,2,128,2048,0,0,0,1500"});
  EXPECT_EQ(backend.ras->CountOf("Dial"), 1);
  EXPECT_TRUE(Notices().empty());
  EXPECT_TRUE(phone.sim.Complaints().empty());
}

// A set-up that fails is told: by the service's no-service notice when the
// modem cannot be reached (that notice alone), by the generic failure text
// when the modem refuses the APN.
TEST(Connect, AFailedSetUpIsTold) {
  DialerFolder folder;
  ScriptedBackend backend;
  folder.Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", "1");
  folder.Modem("/dev/velmar-no-such-modem");
  {
    MainWindow w;
    AnswerBoxes(IDOK, 2);
    ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
    ASSERT_TRUE(vt::WaitUntil([&] { return !AnsweredNotices().empty(); }));
    vt::PumpFor(50);
    EXPECT_EQ(Notices(), std::vector<std::string>{folder.English("DATA_ERROR_NO_SERVICE")});
  }
  Phone phone(folder);
  phone.sim.Refuse(BK_AT_PDP_CONTEXT);
  MainWindow w;
  AnswerBoxes(IDOK, 2);
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return !AnsweredNotices().empty(); }));
  vt::PumpFor(50);
  EXPECT_EQ(Notices(), std::vector<std::string>{folder.English("MAIN_CONN_FAIL_TITLE_STR")});
  EXPECT_EQ(backend.ras->CountOf("Dial"), 0);
}

// The modem's set-up before the dial shows that it connects, and its
// button is Cancel from the first click: with the set-up's AT+CGDCONT
// unanswered, "Not connected" comes at once after the click (the set-up
// waited 10 s for the answer and took no input meanwhile); the click never
// becomes a dial, not when the answer comes late either; and the next
// Connect sets the modem up and dials.
TEST(Connect, TheModemsSetUpShowsTheDialAndTakesCancelAtOnce) {
  DialerFolder folder;
  ScriptedBackend backend;
  Phone phone(folder);
  folder.Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", "1");
  phone.sim.Silence(BK_AT_PDP_CONTEXT);
  MainWindow w;
  CWanLinkerDlg& d = *w.dlg;
  AnswerBoxes(IDOK, 2);  // a failure told is answered, and seen below
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return !phone.AtLines("AT+CGDCONT=").empty(); }));
  vt::PumpFor(50);
  EXPECT_EQ(w.Text(d.m_stStatus), folder.English("DATA_STR_CONNECTINGSTA"));
  EXPECT_EQ(w.Text(d.m_stHint), folder.English("DATA_STR_CONNECTING"));
  EXPECT_EQ(Utf8(d.ConnectButtonKey()), "UI_NET_BT_DATA_CANCEL");

  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return w.Text(d.m_stStatus) == folder.English("DATA_STR_DISCONNECTSTA"); }, 30000));
  // Bounds the 10 s the set-up waited for the modem's answer.
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::seconds(5));
  EXPECT_EQ(w.Text(d.m_stHint), folder.English("DATA_STR_CONNNET"));
  EXPECT_EQ(Utf8(d.ConnectButtonKey()), "UI_NET_BT_DATA_CONNECT");
  EXPECT_EQ(d.Phase(), PHASE_NONE);

  phone.sim.Silence(BK_AT_PDP_CONTEXT, false);
  vt::PumpFor(300);
  EXPECT_EQ(backend.ras->CountOf("Dial"), 0);
  EXPECT_TRUE(phone.AtLines("AT+CGEQREQ=").empty()) << "the set-up went on";
  EXPECT_EQ(phone.AtLines("AT+CGDCONT=").size(), 1u);
  EXPECT_TRUE(Notices().empty()) << "the user's own cancel";

  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return backend.ras->CountOf("Dial") == 1; }));
  EXPECT_EQ(phone.AtLines("AT+CGEQREQ=").size(), 1u);
  EXPECT_TRUE(Notices().empty());
}

namespace {

// The build's profile plug-in in place of the stand-in, with the dial-up
// service beside it (the library this process runs, so one command
// channel), an APN table for the simulated phone's operator, and the
// switches as the suite ships them: the profile check, automatic matching.
void UseTheProfilePlugIn(DialerFolder& folder) {
  fs::copy_file(velmar::test::BuildBinDir() / "UIPlugIn" / "ProfilePane.so", folder.path() / "UIPlugIn" / "ProfilePane.so",
                fs::copy_options::overwrite_existing);
  fs::create_symlink(velmar::test::BuildBinDir() / "DialService.so", folder.path() / "DialService.so");
  folder.Write("ApnCfg.xml", "<ApnCfg><IMSI CCMNC='00101'><APN>internet.demo</APN><DialNum>*99#</DialNum></IMSI></ApnCfg>");
  folder.Setting("UI_NETSET_SECTION", "UI_AUTOMATCH_APN", "1");
  folder.Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", "1");
}

// The modem answers nothing at all, or again.
void Mute(phonesim::PhoneSim& sim, bool on = true) {
  for (uint16_t id : {BK_AT_ATTENTION, BK_AT_IMSI, BK_AT_SIM_READY, BK_AT_NETWORK_REG, BK_AT_PDP_CONTEXT, BK_AT_QOS_3G})
    sim.Silence(id, on);
}

HWND ProfileWindowOf(MainWindow& w) {
  HWND profile = nullptr;
  if (w.dlg->ProfilePlugIn()) w.dlg->ProfilePlugIn()->GetWindowHandle(&profile, nullptr);
  return profile;
}

// The profile plug-in's match under way, 0 when none runs.
unsigned MatchUnderWay(MainWindow& w) {
  return static_cast<unsigned>(SendMessageW(ProfileWindowOf(w), WM_NETSET_AUTOMATCH_APN, hostmsg::kMatchApnUnderWay, 0));
}

}  // namespace

// A profile without an APN, Connect, the modem silent: the plug-in's lookup
// of the SIM's operator is the dial's first stage (the dial shown as under
// way, the button its Cancel) and holds nothing; a double click meanwhile
// is the Cancel and nothing more: "Not connected" at once, no AT after it,
// no dial, nothing told. With the modem answering, the next Connect looks
// the APN up, sets the modem up with it and dials.
TEST(ConnectLookup, TheApnLookupIsTheDialsFirstStageAndCancelEndsItAtOnce) {
  DialerFolder folder;
  ScriptedBackend backend;
  UseTheProfilePlugIn(folder);
  folder.Profile("CfgName=Velmar\nNumber=*99#\nAPN=\n");
  // No modem at the start: the plug-in's own lookup fails and fills nothing.
  folder.Modem("/dev/velmar-no-such-modem");
  MainWindow w;
  CWanLinkerDlg& d = *w.dlg;
  ASSERT_NE(ProfileWindowOf(w), nullptr);
  ASSERT_TRUE(vt::WaitUntil([&] { return MatchUnderWay(w) == 0; }));
  Phone phone(folder);
  Mute(phone.sim);

  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  EXPECT_EQ(w.Text(d.m_stStatus), folder.English("DATA_STR_CONNECTINGSTA"));
  EXPECT_EQ(Utf8(d.ConnectButtonKey()), "UI_NET_BT_DATA_CANCEL");
  ASSERT_TRUE(vt::WaitUntil([&] { return !phone.AtLines("AT").empty(); }));
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT, vt::Wait::No));
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT, vt::Wait::No));
  ASSERT_TRUE(vt::WaitUntil([&] { return w.Text(d.m_stStatus) == folder.English("DATA_STR_DISCONNECTSTA"); }, 30000));
  // Counted once the lookup has let the modem go: its "AT" tried again
  // before the Cancel came (every few seconds, the modem mute) is its own.
  const size_t lines = phone.sim.AtLines().size();
  // Bounds the 10 s each of the modem's answers is waited for (the time
  // itself is kept in the test's record).
  const auto cancelled = std::chrono::steady_clock::now() - clicked;
  RecordProperty("cancel_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(cancelled).count()));
  EXPECT_LT(cancelled, std::chrono::seconds(3));
  EXPECT_EQ(Utf8(d.ConnectButtonKey()), "UI_NET_BT_DATA_CONNECT");
  vt::PumpFor(300);
  EXPECT_EQ(phone.sim.AtLines().size(), lines) << "the modem was asked after the Cancel";
  EXPECT_EQ(backend.ras->CountOf("Dial"), 0);
  EXPECT_EQ(d.Phase(), PHASE_NONE);
  EXPECT_TRUE(Notices().empty()) << "the user's own cancel";

  Mute(phone.sim, false);
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return backend.ras->CountOf("Dial") == 1; }, 30000)) << Notices().size();
  EXPECT_EQ(phone.AtLines("AT+CGDCONT="), std::vector<std::string>{"AT+CGDCONT=1,\"IP\",\"internet.demo\",\"\""});
  EXPECT_TRUE(Notices().empty());
}

// Started with the modem mute, the program shows its window at once while
// the plug-in's own lookup waits for the modem; that lookup is the first
// stage of a Connect, and the Cancel ends it. The profile's APN then needs
// no lookup: the next Connect sets the modem up and dials.
TEST(ConnectLookup, StartedWithTheModemMuteTheWindowComesAtOnceAndCancelTakesTheLookup) {
  DialerFolder folder;
  ScriptedBackend backend;
  UseTheProfilePlugIn(folder);
  Phone phone(folder);
  Mute(phone.sim);
  std::unique_ptr<MainWindow> started;
  // Bounds the 11 s a lookup of a mute modem takes (four attentions of 2 s,
  // DTR dropped a second between them): a window made at once takes a
  // second at most, under the sanitizers on a busy machine.
  const double made = velmar::test::SecondsOf([&] { started = std::make_unique<MainWindow>(); });
  RecordProperty("window_ms", static_cast<int>(made * 1000));
  EXPECT_LT(made, 8.0);
  MainWindow& w = *started;
  CWanLinkerDlg& d = *w.dlg;
  EXPECT_TRUE(IsWindowVisible(w.hwnd()));
  ASSERT_TRUE(vt::WaitUntil([&] { return !phone.AtLines("AT").empty(); }));
  ASSERT_NE(MatchUnderWay(w), 0u);
  EXPECT_EQ(w.Text(d.m_stStatus), folder.English("DATA_STR_DISCONNECTSTA")) << "no dial was asked for";

  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  EXPECT_EQ(w.Text(d.m_stStatus), folder.English("DATA_STR_CONNECTINGSTA"));
  EXPECT_EQ(Utf8(d.ConnectButtonKey()), "UI_NET_BT_DATA_CANCEL");
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return w.Text(d.m_stStatus) == folder.English("DATA_STR_DISCONNECTSTA"); }, 30000));
  // Counted once the lookup has let the modem go, as above.
  const size_t lines = phone.sim.AtLines().size();
  const auto cancelled = std::chrono::steady_clock::now() - clicked;
  RecordProperty("cancel_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(cancelled).count()));
  EXPECT_LT(cancelled, std::chrono::seconds(3));
  EXPECT_EQ(MatchUnderWay(w), 0u);
  vt::PumpFor(300);
  EXPECT_EQ(phone.sim.AtLines().size(), lines);
  EXPECT_EQ(backend.ras->CountOf("Dial"), 0);
  EXPECT_TRUE(Notices().empty());

  Mute(phone.sim, false);
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return backend.ras->CountOf("Dial") == 1; }, 30000)) << Notices().size();
  EXPECT_TRUE(phone.AtLines("AT+CIMI").empty()) << "looked up again";
  EXPECT_EQ(phone.AtLines("AT+CGDCONT="), std::vector<std::string>{"AT+CGDCONT=1,\"IP\",\"internet\",\"\""});
}

// A stage that fails ends the dial and is told once, as it ends: the phone
// gone while the stage waits for its modem (unplugged, its link closed) as
// the phone's link that ended, whichever stage it was, not as a missing
// service nor as a connection that could not be made; a modem that refuses
// the lookup's questions as no service (the service's own notice, held
// until then), without the profile pages of a profile the lookup never
// answered for.
TEST(ConnectLookup, AStageThatFailsIsToldOnceAsItEnds) {
  const struct {
    const char* what;
    bool lookup;      // the plug-in's lookup, else the modem's set-up
    uint16_t command;  // the command the modem leaves unanswered, or refuses
    bool drop;         // the phone goes while it is unanswered
    const char* key;   // what the user is told
  } rows[] = {
      {"the phone gone in the set-up", false, BK_AT_PDP_CONTEXT, true, "DATA_ERROR_STR_630"},
      {"the phone gone in the lookup", true, BK_AT_IMSI, true, "DATA_ERROR_STR_630"},
      {"the lookup refused", true, BK_AT_ATTENTION, false, "DATA_ERROR_NO_SERVICE"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    DialerFolder folder;
    ScriptedBackend backend;
    folder.Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", "1");
    if (r.lookup) {
      UseTheProfilePlugIn(folder);
      folder.Profile("CfgName=Velmar\nNumber=*99#\nAPN=\n");
      folder.Modem("/dev/velmar-no-such-modem");
    }
    MainWindow w;
    CWanLinkerDlg& d = *w.dlg;
    if (r.lookup) ASSERT_TRUE(vt::WaitUntil([&] { return MatchUnderWay(w) == 0; }));
    Phone phone(folder);
    if (r.drop) phone.sim.Silence(r.command);
    else phone.sim.Refuse(r.command);
    AnswerBoxes(IDOK, 3);
    ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
    ASSERT_TRUE(vt::WaitUntil([&] { return phone.sim.CommandsReceived(r.command) > 0; }));
    if (r.drop) phone.sim.DropLinks();
    ASSERT_TRUE(vt::WaitUntil([&] { return !AnsweredNotices().empty(); }, 15000)) << "nothing told";
    vt::PumpFor(100);
    EXPECT_EQ(Notices(), std::vector<std::string>{folder.English(r.key)});
    EXPECT_EQ(w.Text(d.m_stStatus), folder.English("DATA_STR_DISCONNECTSTA"));
    EXPECT_EQ(backend.ras->CountOf("Dial"), 0);
    if (r.lookup) EXPECT_FALSE(IsWindowVisible(ProfileWindowOf(w))) << "the profile pages";
  }
}

namespace {

// A key as the program's modal loop hands it on: to the control with the
// focus, the dialog's own keys (Tab, Enter) taken first.
void Key(CWanLinkerDlg& d, UINT key) {
  for (UINT message : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_KEYUP)}) {
    MSG msg{::GetFocus(), message, key, message == WM_KEYUP ? static_cast<LPARAM>(0xC0000001u) : 1};
    if (!d.PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  vt::PumpFor(0);
}

}  // namespace

// Connect has the keyboard from the start: Enter and space press it, and
// Tab goes round Set, minimise and close back to it; Enter on another
// button presses that one.
TEST(Connect, TheConnectButtonFromTheKeyboard) {
  DialerFolder folder;
  ScriptedBackend backend;
  MainWindow w;
  CWanLinkerDlg& d = *w.dlg;
  EXPECT_EQ(::GetFocus(), d.m_btConnect.m_hWnd);
  std::vector<HWND> round;
  for (int i = 0; i < 4; ++i) {
    Key(d, VK_TAB);
    round.push_back(::GetFocus());
  }
  EXPECT_EQ(round, (std::vector<HWND>{d.m_btSet.m_hWnd, d.m_btMin.m_hWnd, d.m_btClose.m_hWnd, d.m_btConnect.m_hWnd}));

  Key(d, VK_RETURN);
  EXPECT_EQ(backend.ras->CountOf("Dial"), 1);
  ASSERT_TRUE(vt::WaitUntil([&] { return w.Ras().m_eDataState == DATA_CONNECTED; }));
  Key(d, VK_SPACE);
  ASSERT_TRUE(vt::WaitUntil([&] { return d.Phase() == PHASE_NONE && w.Ras().m_eDataState == DATA_DISCONNECTED; }));
  Key(d, VK_SPACE);
  EXPECT_EQ(backend.ras->CountOf("Dial"), 2);
  ASSERT_TRUE(vt::WaitUntil([&] { return w.Ras().m_eDataState == DATA_CONNECTED; }));

  // Enter on the close button is the close button's: refused while connected.
  Key(d, VK_TAB);
  Key(d, VK_TAB);
  Key(d, VK_TAB);
  ASSERT_EQ(::GetFocus(), d.m_btClose.m_hWnd);
  AnswerBoxes(IDOK, 1);
  Key(d, VK_RETURN);
  EXPECT_EQ(Notices(), std::vector<std::string>{folder.English("DATAREC_DataIsBusy_STR")});
  EXPECT_EQ(backend.ras->CountOf("Dial"), 2);
}

// The dial errors' texts, and the no-service notice only once the user has
// pressed connect.
TEST(Connect, DialErrorsAndNoService) {
  DialerFolder folder;
  ScriptedBackend backend;
  MainWindow w;
  PostMessageW(w.hwnd(), WM_DIAL_NO_SERVICE, 0, 0);
  vt::PumpFor(0);
  EXPECT_TRUE(Notices().empty()) << "before the first click";

  struct Case {
    WPARAM code;
    LPARAM kind;
    std::string text;
  };
  const Case cases[] = {
      {678, 1, folder.English("DATA_ERROR_STR_678")},
      {691, 1, velmar::Utf16ToUtf8(velmar::ras::ErrorText(691))},
      {4711, 1, folder.English("MAIN_CONN_FAIL_TITLE_STR") + " (4711)"},
      {1, 0, folder.English("MAIN_CONN_FAIL_TITLE_STR")},
  };
  for (const Case& c : cases) {
    AnswerBoxes(IDOK, 1);
    PostMessageW(w.hwnd(), WM_DIAL_ERROR, c.code, c.kind);
    vt::PumpFor(0);
    EXPECT_EQ(Notices(), std::vector<std::string>{c.text}) << c.code;
  }
  EXPECT_FALSE(velmar::ras::ErrorText(691).empty());
  // In a German window the platform's text is German too.
  folder.Setting("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\German.ini");
  folder.Setting("APP_SECTION", "APP_LOCALE_NAME", "de");
  AnswerBoxes(IDOK, 1);
  PostMessageW(w.hwnd(), WM_DIAL_ERROR, 691, 1);
  vt::PumpFor(0);
  EXPECT_EQ(Notices(), std::vector<std::string>{velmar::Utf16ToUtf8(velmar::ras::ErrorText(691, 0x0407))});
  folder.Setting("APP_SECTION", "APP_LOCALE_NAME", "en");
  folder.Setting("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\English.ini");

  // The scripted service refuses the dial at once: the state goes back and
  // the error is told; from now on a missing service is told too.
  velmar::ras::ScriptedRas::DialScript refused;
  refused.immediateError = ERROR_PORT_ALREADY_OPEN;
  backend.ras->SetDialScript(refused);
  AnswerBoxes(IDOK, 2);
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  vt::PumpFor(50);
  EXPECT_EQ(Notices(), std::vector<std::string>{velmar::Utf16ToUtf8(velmar::ras::ErrorText(ERROR_PORT_ALREADY_OPEN))});
  EXPECT_EQ(w.dlg->Phase(), PHASE_NONE);
  AnswerBoxes(IDOK, 1);
  dialup::PostNoServiceToDialWindow();  // as the network objects do
  vt::PumpFor(0);
  EXPECT_EQ(Notices(), std::vector<std::string>{folder.English("DATA_ERROR_NO_SERVICE")});
}

// The profile's own name servers refused by the resolver after the link
// came up, or taken by no resolver at all: told once, each in its words (an
// administrator may allow the first, nobody the second), and the
// connection stays.
TEST(Connect, NameServersTheResolverRefusedAreToldAndTheLinkStays) {
  DialerFolder folder;
  for (const auto& [state, key] : {std::pair{RASCS_NameServersNotSet, "DATA_ERROR_DNS_NOT_SET"},
                                   std::pair{RASCS_NameServersNoResolver, "DATA_ERROR_DNS_NO_RESOLVER"}}) {
    SCOPED_TRACE(key);
    ScriptedBackend backend;
    velmar::ras::ScriptedRas::DialScript script;
    script.notices = {{RASCS_OpenPort, 0}, {RASCS_Connected, 0}, {state, 0}};
    backend.ras->SetDialScript(script);
    MainWindow w;
    AnswerBoxes(IDOK, 2);
    ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
    ASSERT_TRUE(vt::WaitUntil([&] { return !AnsweredNotices().empty(); }));
    vt::PumpFor(50);
    EXPECT_EQ(Notices(), std::vector<std::string>{folder.English(key)});
    EXPECT_EQ(w.Ras().m_eDataState, DATA_CONNECTED);
    EXPECT_EQ(w.dlg->Phase(), PHASE_CONNECTED);
  }
}

namespace {

// The pppd backend of the process dialling through the pppd stand-in, as
// ./run.sh --phonesim sets it up on a kernel without PPP.
class PppdDial : public ::testing::Test {
 protected:
  // `chat`: the program of the folder in chat's place (none: chat).
  explicit PppdDial(const char* chat = nullptr)
      : pppd_("VELMAR_PPPD", (velmar::test::BuildBinDir() / "PppdStandIn").string()),
        net_("VELMAR_PPPD_NET", folder_.File("net")),
        phone_(folder_) {
    velmar::ras::PppdSettings settings = velmar::ras::PppdSettings::FromEnvironment();
    if (chat) settings.chat = folder_.File(chat);
    old_ = velmar::ras::SetApi(std::make_shared<velmar::ras::PppdRas>(settings));
    folder_.Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", "1");
    // The window's service takes the process's backend as it is made.
    w_ = std::make_unique<MainWindow>();
  }
  ~PppdDial() override {
    w_.reset();
    velmar::ras::SetApi(old_);
  }
  void Connect() {
    ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
    ASSERT_TRUE(vt::WaitUntil([&] { return w_->dlg->Phase() == PHASE_CONNECTED; }, 30000)) << Notices().size();
  }
  DialerFolder folder_;
  velmar::test::ScopedEnv pppd_, net_;
  Phone phone_;
  std::shared_ptr<velmar::ras::RasApi> old_;
  std::unique_ptr<MainWindow> w_;
};

}  // namespace

// Connect: the AT set-up and chat's dial reach the modem, the amounts count
// the data phase's bytes second by second; Disconnect drops DTR (and says
// nothing: the user asked for it); the network's NO CARRIER is the end the
// service's monitor reports, and the user is told it and why.
TEST_F(PppdDial, AWholeConnectionThroughTheSimulatedModem) {
  Connect();
  CWanLinkerDlg& d = *w_->dlg;
  EXPECT_EQ(phone_.AtLines("AT+CGDCONT=").size(), 2u) << "the set-up's and chat's";
  EXPECT_EQ(phone_.AtLines("ATD").back(), "ATD*99#");
  EXPECT_EQ(w_->Text(d.m_stStatus), folder_.English("DATA_STR_CONNECTTEDSTA"));

  // Three ticks of the statistics timer: the amounts grow with the call.
  std::vector<float> received;
  ASSERT_TRUE(vt::WaitUntil(
      [&] {
        if (received.empty() || received.back() != d.Sample().kbReceived) received.push_back(d.Sample().kbReceived);
        return received.size() >= 3 && d.Sample().seconds >= 2;
      },
      15000));
  EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
  EXPECT_GT(d.Sample().kbReceived, 0.0f);
  EXPECT_GT(d.Sample().kbSent, 0.0f);
  // The call's bytes, and the line end of CONNECT that chat left unread.
  EXPECT_LE(d.Sample().kbReceived * 1024, static_cast<float>(phone_.sim.CallBytesSent() + 2));
  EXPECT_NE(w_->Text(d.m_stConnTime), folder_.English("DATA_STR_CONNTIME"));

  // Disconnect.
  AnswerBoxes(IDOK, 1);
  ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return d.Phase() == PHASE_NONE; }, 15000));
  EXPECT_TRUE(phone_.sim.WaitForCalls(1, 0, 10000)) << "DTR dropped";
  EXPECT_EQ(w_->Text(d.m_stStatus), folder_.English("DATA_STR_DISCONNECTSTA"));
  vt::PumpFor(50);
  EXPECT_TRUE(Notices().empty()) << "the user's own disconnect";

  // The network ends the next call.
  Connect();
  ASSERT_TRUE(phone_.sim.WaitForCalls(2, 1, 10000));
  AnswerBoxes(IDOK, 2);
  phone_.sim.EndCalls();
  ASSERT_TRUE(vt::WaitUntil([&] { return d.Phase() == PHASE_NONE; }, 15000));
  EXPECT_EQ(w_->Ras().m_eDataState, DATA_DISCONNECTED);
  ASSERT_TRUE(vt::WaitUntil([&] { return !AnsweredNotices().empty(); }, 15000)) << "nothing told";
  vt::PumpFor(50);
  EXPECT_EQ(Notices(), std::vector<std::string>{folder_.English("DATA_ERROR_LINK_ENDED") + " " +
                                                velmar::Utf16ToUtf8(velmar::ras::ErrorText(ERROR_NO_CARRIER))});
  EXPECT_EQ(w_->Text(d.m_stStatus), folder_.English("DATA_STR_DISCONNECTSTA"));
}

// The display of a connected dial-up program is lost (a logout, another
// client's XKillClient, `xdotool windowkill`): the program ends at once
// through quick_exit, handling no more messages, and the connection still
// leaves its one record, as a Disconnect does; its dial ends with it. The
// program is this one started again in the role of QuickExitRole, on a
// private X server.
constexpr const char* kQuickExitRole = "VELMAR_DIALER_TEST_QUICK_EXIT";

TEST_F(PppdDial, QuickExitRole) {
  const char* report = std::getenv(kQuickExitRole);
  if (!report) GTEST_SKIP() << "the dial-up program of another test";
  fs::create_symlink(velmar::test::BuildBinDir() / "VelmarScreen.so", folder_.path() / "VelmarScreen.so");
  ASSERT_TRUE(velmar::screen::Start());
  Connect();
  ASSERT_FALSE(HasFailure());
  // A connection of some seconds, sampled.
  ASSERT_TRUE(vt::WaitUntil([&] { return w_->dlg->Sample().seconds >= 2; }, 30000));
  velmar::test::WriteFile(std::string(report) + ".part", folder_.path().string() + "\n");
  fs::rename(std::string(report) + ".part", report);
  // Until the display goes, which ends the process.
  vt::PumpFor(120000);
  FAIL() << "the display was never lost";
}

TEST(QuickExit, ADisplayLostWhileConnectedLeavesTheConnectionsRecordAndEndsTheDial) {
  velmar::test::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  velmar::test::TempDir dir("quick-exit");
  const std::string report = dir.File("report"), errors = dir.File("errors");
  std::optional<velmar::test::StartedProgram> program;
  const std::string record = dir.File("pppd.record");
  {
    velmar::test::ScopedEnv role(kQuickExitRole, report);
    velmar::test::ScopedEnv display("DISPLAY", server.display());
    velmar::test::ScopedEnv recording("VELMAR_PPPD_RECORD", record);
    program.emplace(std::vector<std::string>{fs::read_symlink("/proc/self/exe").string(),
                                             "--gtest_filter=PppdDial.QuickExitRole"},
                    errors);
  }
  ASSERT_TRUE(vt::WaitUntil([&] { return fs::exists(report) || program->Ended(0).has_value(); }, 120000));
  ASSERT_TRUE(fs::exists(report)) << velmar::test::ReadFile(errors);
  std::istringstream said(velmar::test::ReadFile(report));
  std::string folder;
  ASSERT_TRUE(std::getline(said, folder));
  ASSERT_TRUE(vt::WaitUntil([&] { return server.KillClientOf("dialer_tests"); }, 60000));
  const std::optional<int> status = program->Ended(60000);
  ASSERT_TRUE(status.has_value()) << "the program runs on";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << ": " << velmar::test::ReadFile(errors);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_NE(velmar::test::ReadFile(errors).find("lost the connection to the X server"), std::string::npos)
      << velmar::test::ReadFile(errors);

  // The PC store as an outside reader finds it: the one connection, of the
  // profile's user, lasting the seconds it was up.
  WCHAR key[80] = {};
  GetPrivateProfileStringW(u"DATABASE_KEY", u"RAW_KEY", u"", key, 80,
                           velmar::Utf8ToUtf16(folder + "/Database.Key.ini").c_str());
  ASSERT_EQ(velmar::Utf16ToUtf8(key).size(), 64u);
  const std::string script = "PRAGMA key = \"x'" + velmar::Utf16ToUtf8(key) +
                             "'\";\n.headers off\nselect 'row:' || RecordName || '|' || Location || '|' || "
                             "DurationActive from net;\n";
  std::string out;
  ASSERT_EQ(velmar::test::RunProgram({"sqlcipher", folder + "/Database/net.db"}, out, &script), 0) << out;
  std::vector<std::string> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("row:", 0) == 0) rows.push_back(line.substr(4));
  ASSERT_EQ(rows.size(), 1u) << out;
  EXPECT_EQ(rows[0].substr(0, rows[0].rfind('|')), "alice|2");
  EXPECT_GE(std::atoi(rows[0].substr(rows[0].rfind('|') + 1).c_str()), 2) << rows[0];
  // The dial went with the program, and its folder (its chat script's,
  // named on its command line) with it.
  std::string chatFile;
  std::istringstream recorded(velmar::test::ReadFile(record));
  for (std::string line; std::getline(recorded, line);)
    if (line.rfind("chat-file ", 0) == 0) chatFile = line.substr(10);
  ASSERT_FALSE(chatFile.empty()) << velmar::test::ReadFile(record);
  EXPECT_TRUE(vt::WaitUntil([&] { return velmar::test::RunningProcessesWith(chatFile).empty(); }, 60000));
  for (int pid : velmar::test::RunningProcessesWith(chatFile)) kill(pid, SIGKILL);
  EXPECT_FALSE(fs::exists(fs::path(chatFile).parent_path()));
  fs::remove_all(folder);
}

// Cancel during a dial the modem never answers (nothing comes back to ATD,
// so chat would wait its 30 s): "Not connected" within a few seconds of the
// click, nothing told (the user asked for it), chat ended, and the modem's
// port free for the next dial.
TEST_F(PppdDial, CancelDuringADialTheModemDoesNotAnswerEndsItAtOnce) {
  const std::string record = folder_.File("pppd.record");
  velmar::test::ScopedEnv recording("VELMAR_PPPD_RECORD", record);
  // ATD is no command of the modem's table: silencing those silences it.
  phone_.sim.Silence(0);
  CWanLinkerDlg& d = *w_->dlg;
  ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return !phone_.AtLines("ATD").empty(); }, 30000));
  vt::PumpFor(2000);
  ASSERT_EQ(d.Phase(), PHASE_CONNECTING);
  const std::string log = velmar::test::ReadFile(record);
  const size_t at = log.find("chat-file ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string chatFile = log.substr(at + 10, log.find('\n', at) - at - 10);
  ASSERT_FALSE(velmar::test::RunningProcessesWith(chatFile).empty()) << "chat is not waiting for the modem";

  AnswerBoxes(IDOK, 1);
  const auto cancelled = std::chrono::steady_clock::now();
  ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
  EXPECT_TRUE(vt::WaitUntil([&] { return d.Phase() == PHASE_NONE && w_->Ras().m_eDataState == DATA_DISCONNECTED; },
                            15000));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
  EXPECT_EQ(w_->Text(d.m_stStatus), folder_.English("DATA_STR_DISCONNECTSTA"));
  EXPECT_TRUE(velmar::test::RunningProcessesWith(chatFile).empty()) << "chat runs on";
  vt::PumpFor(50);
  EXPECT_TRUE(Notices().empty()) << "the user's own cancel";

  phone_.sim.Silence(0, false);
  Connect();
}

namespace {

// A number of this process's status file ("Threads:", "VmSize:").
long StatusNumber(const char* field) {
  const std::string status = velmar::test::ReadFile("/proc/self/status");
  const size_t at = status.find(field);
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(field));
}

}  // namespace

// Connections the network ends (NO CARRIER while connected), ten in a row,
// each told and each followed by the next: nothing of them stays with the
// dial-up service, neither a thread nor its stack (8 MiB of address space
// each), once the first has settled what the process keeps.
TEST_F(PppdDial, TenNetworkEndsLeaveNoThreadNorAddressSpace) {
  CWanLinkerDlg& d = *w_->dlg;
  int calls = 0;
  auto connectAndLoseIt = [&] {
    Connect();
    ++calls;
    ASSERT_TRUE(phone_.sim.WaitForCalls(calls, 1, 10000));
    AnswerBoxes(IDOK, 1);
    phone_.sim.EndCalls();
    ASSERT_TRUE(vt::WaitUntil([&] { return d.Phase() == PHASE_NONE && !AnsweredNotices().empty(); }, 15000));
    EXPECT_EQ(Notices().size(), 1u);
  };
  connectAndLoseIt();
  const long threads = StatusNumber("Threads:");
  const long kib = StatusNumber("VmSize:");
  ASSERT_GT(threads, 0);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NO_FATAL_FAILURE(connectAndLoseIt());
  }
  // The threads that ended the last connection may still be on their way out.
  EXPECT_TRUE(vt::WaitUntil([&] { return StatusNumber("Threads:") <= threads; }))
      << StatusNumber("Threads:") << " threads, " << threads << " before";
  // One thread's stack left per end would be 80 MiB.
  EXPECT_LT(StatusNumber("VmSize:") - kib, 40 * 1024) << kib << " KiB before";
}

// The phone's modem port goes away while the dial waits for the modem's
// answer to ATD (the phone unplugged, its link closed): the dial ends at
// once and the user is told that the phone's link ended, not that the
// remote end did not answer.
TEST_F(PppdDial, TheModemGoneMidDialNamesThePhonesLink) {
  phone_.sim.Silence(0);  // ATD, as in the cancel above
  CWanLinkerDlg& d = *w_->dlg;
  ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return !phone_.AtLines("ATD").empty(); }, 30000));
  ASSERT_EQ(d.Phase(), PHASE_CONNECTING);
  AnswerBoxes(IDOK, 2);
  phone_.sim.DropLinks();
  ASSERT_TRUE(vt::WaitUntil([&] { return !AnsweredNotices().empty(); }, 15000)) << "nothing told";
  EXPECT_TRUE(vt::WaitUntil([&] { return d.Phase() == PHASE_NONE; }));
  vt::PumpFor(50);
  EXPECT_EQ(Notices(), std::vector<std::string>{folder_.English("DATA_ERROR_STR_630")});
  EXPECT_EQ(w_->Ras().m_eDataState, DATA_DISCONNECTED);
  EXPECT_EQ(w_->Text(d.m_stStatus), folder_.English("DATA_STR_DISCONNECTSTA"));
}

// Started by a process that ignores SIGCHLD (its children reaped by the
// kernel at once), the dial still connects (pppd sees how chat ended) and
// Disconnect ends it.
TEST_F(PppdDial, ADialStartedWithSigchldIgnoredConnectsAndHangsUp) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &old);
  AnswerBoxes(IDOK, 2);  // a failure told ends the wait for the link
  Connect();
  CWanLinkerDlg& d = *w_->dlg;
  ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
  EXPECT_TRUE(vt::WaitUntil([&] { return d.Phase() == PHASE_NONE; }, 15000));
  EXPECT_TRUE(phone_.sim.WaitForCalls(1, 0, 10000)) << "DTR dropped";
  sigaction(SIGCHLD, &old, nullptr);
  vt::PumpFor(50);
  EXPECT_TRUE(Notices().empty());
}

// A profile typed into an empty profile file for an operator outside the APN
// table (APN, user and password; no entry name, number, packet type, rates
// or name servers) dials: the modem gets packet type IP and the network's
// own rates, the phone book an entry of the program's name (no "name not
// valid"), pppd the network's name servers.
TEST_F(PppdDial, AProfileTypedIntoAnEmptyFileDialsWithTheNetworksNameServers) {
  folder_.Profile("APN=internet.demo\nUserName=u\nPassWord=p\n");
  const std::string record = folder_.File("pppd.record");
  velmar::test::ScopedEnv recording("VELMAR_PPPD_RECORD", record);
  AnswerBoxes(IDOK, 2);  // a refusal told ends the wait for the link
  Connect();
  EXPECT_EQ(phone_.AtLines("AT+CGDCONT=").front(), "AT+CGDCONT=1,\"IP\",\"internet.demo\",\"\"");
  EXPECT_EQ(phone_.AtLines("AT+CGEQREQ="), std::vector<std::string>{"AT+CGEQREQ=1,2,0,0,0,0,0,1500"});
  EXPECT_EQ(phone_.AtLines("ATD").back(), "ATD*99#");
  const std::string args = velmar::test::ReadFile(record);
  EXPECT_NE(args.find("arg usepeerdns\n"), std::string::npos) << args;
  EXPECT_NE(args.find("arg user\narg u\n"), std::string::npos) << args;
  EXPECT_TRUE(Notices().empty());
}

// A dial the network answers with NO CARRIER (the phone not registered, so
// nothing refuses before the dial: the APN switch is off) is told with its
// reason, and the window is back at its disconnected state.
TEST(PppdDialRefused, ANoCarrierDialIsTold) {
  DialerFolder folder;
  velmar::test::ScopedEnv pppd("VELMAR_PPPD", (velmar::test::BuildBinDir() / "PppdStandIn").string());
  velmar::test::ScopedEnv net("VELMAR_PPPD_NET", folder.File("net"));
  auto old = velmar::ras::SetApi(std::make_shared<velmar::ras::PppdRas>());
  folder.Setting("UI_NETSET_SECTION", "UI_HAVING_APNRATESET", "0");
  phonesim::PhoneModel unregistered = phonesim::Fixture("diag_t62.phone");
  unregistered.network = 0;
  Phone phone(folder, unregistered);
  {
    MainWindow w;
    AnswerBoxes(IDOK, 2);
    ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
    ASSERT_TRUE(vt::WaitUntil([&] { return !phone.AtLines("ATD").empty(); }, 30000));
    ASSERT_TRUE(vt::WaitUntil([&] { return !AnsweredNotices().empty(); }, 30000)) << "nothing told";
    vt::PumpFor(50);
    EXPECT_EQ(Notices(), std::vector<std::string>{velmar::Utf16ToUtf8(velmar::ras::ErrorText(ERROR_NO_CARRIER))});
    EXPECT_TRUE(vt::WaitUntil([&] { return w.Ras().m_eDataState == DATA_DISCONNECTED; }, 30000));
    EXPECT_EQ(w.Text(w.dlg->m_stStatus), folder.English("DATA_STR_DISCONNECTSTA"));
  }
  velmar::ras::SetApi(old);
}

namespace {

// chat, or a dial stopped at the moment the folder's file "moment" names:
// "cut-dial", chat writing the dial (its CR never goes: chat waits for an
// answer that cannot come); "after-connect", the connect script still
// running once the modem has answered CONNECT, before pppd's data phase.
constexpr char kChatAtAMoment[] =
    "#!/bin/sh\n"
    "case \"$(cat \"$(dirname \"$0\")/moment\" 2>/dev/null)\" in\n"
    "  cut-dial) exec /usr/sbin/chat -v -s -S TIMEOUT 30 '' AT OK 'ATD*99#\\c' CONNECT '' ;;\n"
    "  after-connect) /usr/sbin/chat \"$@\" || exit $?; exec sleep 30 ;;\n"
    "esac\n"
    "exec /usr/sbin/chat \"$@\"\n";

class PppdCancel : public PppdDial {
 protected:
  PppdCancel() : PppdDial("chat.sh") {
    folder_.Write("chat.sh", kChatAtAMoment);
    fs::permissions(folder_.File("chat.sh"), fs::perms::owner_all);
  }
  void Moment(const char* moment) {
    if (moment) folder_.Write("moment", moment);
    else fs::remove(folder_.File("moment"));
  }
  // Presses the button of a dial under way (its Cancel, or Disconnect once
  // it is up) and waits for "Not connected"; then no call may be left on
  // the modem. The milliseconds from "Not connected" to no call are kept.
  void StopTheDial() {
    CWanLinkerDlg& d = *w_->dlg;
    ASSERT_NE(Utf8(d.ConnectButtonKey()), "UI_NET_BT_DATA_CONNECT") << "the dial ended by itself";
    ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
    ASSERT_TRUE(vt::WaitUntil(
        [&] {
          return Utf8(d.ConnectButtonKey()) == "UI_NET_BT_DATA_CONNECT" && d.Phase() == PHASE_NONE &&
                 w_->Ras().m_eDataState == DATA_DISCONNECTED;
        },
        15000));
    EXPECT_EQ(w_->Text(d.m_stStatus), folder_.English("DATA_STR_DISCONNECTSTA"));
    const auto notConnected = std::chrono::steady_clock::now();
    // Bounds a call left up for good (it ran on for minutes).
    EXPECT_TRUE(phone_.sim.WaitForCalls(0, 0, 10000)) << "a call is left on the modem";
    noCallMs_.push_back(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - notConnected).count()));
  }
  void TearDown() override {
    if (!noCallMs_.empty())
      RecordProperty("no_call_max_ms", *std::max_element(noCallMs_.begin(), noCallMs_.end()));
  }
  std::vector<int> noCallMs_;
};

}  // namespace

// A Cancel at each moment of a dial (the modem's set-up waiting for each of
// its commands, chat cut as it writes the dial, the modem's CONNECT come
// and the connect script not yet ended, the data phase's Disconnect) leaves
// the modem in no call, and the next Connect connects: the set-up deletes
// the dial left half-written (run, it would place a call that takes the
// set-up's commands as its bytes), and the hang-up drops DTR whatever pppd
// did as its connect script ended.
TEST_F(PppdCancel, ACancelAtAnyMomentLeavesNoCallAndTheNextConnectConnects) {
  CWanLinkerDlg& d = *w_->dlg;
  constexpr uint16_t kNone = 0xFFFF;
  const struct {
    const char* what;
    uint16_t unanswered;  // the set-up's command the modem leaves unanswered
    const char* moment;   // where chat's stand-in stops the dial
  } rows[] = {
      {"the set-up's AT", BK_AT_ATTENTION, nullptr},
      {"the set-up's SIM check", BK_AT_SIM_READY, nullptr},
      {"the set-up's network check", BK_AT_NETWORK_REG, nullptr},
      {"the set-up's PDP context", BK_AT_PDP_CONTEXT, nullptr},
      {"the set-up's quality of service", BK_AT_QOS_3G, nullptr},
      {"chat writing the dial", kNone, "cut-dial"},
      {"just after CONNECT", kNone, "after-connect"},
      {"the data phase", kNone, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Moment(r.moment);
    if (r.unanswered != kNone) phone_.sim.Silence(r.unanswered);
    const size_t asked = r.unanswered != kNone ? phone_.sim.CommandsReceived(r.unanswered) : 0;
    const size_t calls = phone_.sim.CallsConnected();
    vt::ClearAnswers();
    AnswerBoxes(IDOK, 2);
    ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
    const std::string moment = r.moment ? r.moment : "";
    ASSERT_TRUE(vt::WaitUntil(
        [&] {
          if (r.unanswered != kNone) return phone_.sim.CommandsReceived(r.unanswered) > asked;
          if (moment == "cut-dial") return phone_.sim.WaitForPartialAtLine("ATD*99#", 0);
          if (moment == "after-connect") return phone_.sim.CallsConnected() > calls;
          return d.Phase() == PHASE_CONNECTED;
        },
        30000));
    ASSERT_NO_FATAL_FAILURE(StopTheDial());
    vt::PumpFor(50);
    EXPECT_EQ(Notices(), std::vector<std::string>{}) << "the user's own cancel";

    if (r.unanswered != kNone) phone_.sim.Silence(r.unanswered, false);
    Moment(nullptr);
    vt::ClearAnswers();
    AnswerBoxes(IDOK, 2);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(StopTheDial());
    vt::PumpFor(50);
    EXPECT_EQ(Notices(), std::vector<std::string>{});
  }
  EXPECT_TRUE(phone_.sim.Complaints().empty());
}

// Fifty Cancels at a random moment from 0.05 to 1 s after Connect (in the
// set-up, in chat's commands, as the modem answers, in the data phase: a
// Disconnect of a dial just up) leave no call on the modem, and the Connect
// after each connects. The seed is kept in the test's record.
TEST_F(PppdCancel, FiftyCancelsAtRandomMoments) {
  const unsigned seed = std::random_device{}();
  RecordProperty("seed", static_cast<int>(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMs(50, 1000);
  for (int i = 0; i < 50; ++i) {
    const int delay = delayMs(random);
    SCOPED_TRACE("Cancel " + std::to_string(i) + " after " + std::to_string(delay) + " ms, seed " +
                 std::to_string(seed));
    vt::ClearAnswers();
    AnswerBoxes(IDOK, 2);
    ASSERT_TRUE(vt::ClickButton(w_->hwnd(), IDC_BT_CONNECT));
    vt::PumpFor(delay);
    ASSERT_NO_FATAL_FAILURE(StopTheDial());
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(StopTheDial());
    vt::PumpFor(50);
    EXPECT_EQ(Notices(), std::vector<std::string>{});
  }
}
