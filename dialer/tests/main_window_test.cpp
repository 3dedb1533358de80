// The dial-up program's main window against the scripted dial-up service:
// the state entry table, the quit rules, the dial events and the phone-book
// entry clean-up, the profile file it writes and the end of the window while
// the service's threads still send.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "device/services/dialup/CBI_NetWork.h"
#include "device/types/DialerWindow.h"
#include "dialer/tests/dialer_fixture.h"

using namespace dialer;
using namespace dialer::test;

namespace {

UINT RasDialEvent() { return RegisterWindowMessageW(u"RasDialEvent"); }

// Dials through the scripted service and waits for the connected state.
void Connect(MainWindow& w, velmar::ras::ScriptedRas& ras) {
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return w.dlg->Phase() == PHASE_CONNECTED; }));
  ASSERT_TRUE(ras.WaitForCount("ConnectionNotification", 1));
}

}  // namespace

// Each data state as the service posts it: the hint, the status line, the
// connect button's picture, the statistics timer and the phase.
TEST(MainWindow, StateEntryTable) {
  DialerFolder folder;
  ScriptedBackend backend;
  MainWindow w;
  CWanLinkerDlg& d = *w.dlg;
  EXPECT_EQ(w.Text(d.m_stHint), folder.English("DATA_STR_CONNNET"));
  EXPECT_EQ(w.Text(d.m_stStatus), folder.English("DATA_STR_DISCONNECTSTA"));
  EXPECT_EQ(w.Text(d.m_stSent), folder.English("DATA_STR_DATATRANSPORT"));
  EXPECT_EQ(FindWindowW(kDialerWindowClass, nullptr), w.hwnd());
  CString title;
  d.GetWindowText(title);
  EXPECT_EQ(Utf8(title), folder.English("DATAREC_FORM_TITLE_STR"));

  struct Case {
    long state;
    const char* hint;    // null: as before
    const char* status;
    const char* button;
    bool timer;
    int phase;
  };
  const Case cases[] = {
      {1, "DATA_STR_CONNECTING", "DATA_STR_CONNECTINGSTA", "UI_NET_BT_DATA_CANCEL", false, PHASE_CONNECTING},
      {2, "DATA_STR_CONNECTING", "DATA_STR_CONNECTINGSTA", "UI_NET_BT_DATA_CANCEL", false, PHASE_CANCELLING},
      {3, "DATA_STR_DISCONNECT", "DATA_STR_CONNECTTEDSTA", "UI_NET_BT_DATA_DISCONNECT", true, PHASE_CONNECTED},
      {7, "DATA_STR_DISCONNECT", "DATA_STR_CONNECTTEDSTA", "UI_NET_BT_DATA_DISCONNECT", true, PHASE_CONNECTED},
      {4, "DATA_STR_DISCONNECTING", "DATA_STR_DISCONNECTINGSTA", "UI_NET_BT_DATA_DISCONNECT", false,
       PHASE_DISCONNECTING},
      {3, "DATA_STR_DISCONNECT", "DATA_STR_CONNECTTEDSTA", "UI_NET_BT_DATA_DISCONNECT", true, PHASE_CONNECTED},
      {0, "DATA_STR_CONNNET", "DATA_STR_DISCONNECTSTA", "UI_NET_BT_DATA_CONNECT", false, PHASE_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    w.PostState(c.state);
    EXPECT_EQ(w.Text(d.m_stHint), folder.English(c.hint));
    EXPECT_EQ(w.Text(d.m_stStatus), folder.English(c.status));
    EXPECT_EQ(Utf8(d.ConnectButtonKey()), c.button);
    EXPECT_EQ(d.StatisticsTimerRunning(), c.timer);
    EXPECT_EQ(d.Phase(), c.phase);
    // Disconnecting and disconnected show the bare labels again.
    if (c.state == 4 || c.state == 0) EXPECT_EQ(w.Text(d.m_stConnTime), folder.English("DATA_STR_CONNTIME"));
  }
  EXPECT_TRUE(d.m_btConnect.IsWindowEnabled());
}

// Close, SC_CLOSE and the main program's quit request end the program only
// when no connection exists or changes; otherwise the busy notice.
TEST(MainWindow, QuitRules) {
  DialerFolder folder;
  ScriptedBackend backend;
  MainWindow w;
  const std::string busy = folder.English("DATAREC_DataIsBusy_STR");
  auto asks = {std::function<void()>([&] { vt::ClickButton(w.hwnd(), IDCANCEL); }),
               std::function<void()>([&] { SendMessageW(w.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }),
               std::function<void()>([&] {
                 PostMessageW(w.hwnd(), WM_WANLINKER_QUIT, 0, 0);
                 vt::PumpFor(0);
               })};
  for (long state : {DATA_CONNECTTING, DATA_CANCELING, DATA_CONNECTED, DATA_DISCONNECTTING, DATA_DISCONNECTED}) {
    SCOPED_TRACE(state);
    w.Ras().m_eDataState = state;
    for (const auto& ask : asks) {
      Notices();
      AnswerBoxes(IDOK, 1);
      ask();
      if (state == DATA_DISCONNECTED) {
        EXPECT_TRUE(MainWindow::TakeQuit());
        EXPECT_TRUE(Notices().empty());
        vt::ClearAnswers();
      } else {
        EXPECT_FALSE(MainWindow::TakeQuit());
        EXPECT_EQ(Notices(), std::vector<std::string>{busy});
        EXPECT_TRUE(IsWindow(w.hwnd()));
      }
    }
  }
}

// The dial's notices and the hang-up and monitor reports settle the state;
// one connection ends once, whichever reports come.
TEST(MainWindow, DialEventsSettleTheState) {
  DialerFolder folder;
  ScriptedBackend backend;
  MainWindow w;
  velmar::ras::ScriptedRas& ras = *backend.ras;

  // An error while the line still reads connected: state 3 and the line hung
  // up; the hang-up's result then gives 0.
  Connect(w, ras);
  AnswerBoxes(IDOK, 1);
  PostMessageW(w.hwnd(), RasDialEvent(), RASCS_Connected, ERROR_NO_ANSWER);
  ASSERT_TRUE(vt::WaitUntil([&] {
    return ras.CountOf("HangUp") == 1 && w.Ras().m_eDataState == DATA_DISCONNECTED && w.dlg->Phase() == PHASE_NONE;
  }));
  EXPECT_EQ(Notices(), std::vector<std::string>{folder.English("DATA_ERROR_STR_678")});

  // RASCS_Disconnected alone.
  Connect(w, ras);
  PostMessageW(w.hwnd(), RasDialEvent(), RASCS_Disconnected, 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return w.dlg->Phase() == PHASE_NONE; }));
  EXPECT_EQ(w.Ras().m_eDataState, DATA_DISCONNECTED);

  // Disconnect: the hang-up result and the monitor's report both come, and
  // the state goes to 0 through 4 once.
  Connect(w, ras);
  std::vector<long> states;
  const int before = ras.CountOf("HangUp");
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] {
    if (states.empty() || states.back() != w.dlg->Phase()) states.push_back(w.dlg->Phase());
    return ras.CountOf("HangUp") > before && w.dlg->Phase() == PHASE_NONE;
  }));
  vt::PumpFor(200);
  EXPECT_EQ(states.back(), PHASE_NONE);
  EXPECT_EQ(std::count(states.begin(), states.end(), PHASE_NONE), 1);
  EXPECT_TRUE(Notices().empty());
}

// The clean-up deletes the dial's phone-book entry only once no connection
// uses it (invalid handle) and it exists, and gives up after eight tries.
TEST(MainWindow, PhoneBookEntryCleanUp) {
  DialerFolder folder;
  ScriptedBackend backend;
  MainWindow w;
  velmar::ras::ScriptedRas& ras = *backend.ras;
  auto tick = [&] { SendMessageW(w.hwnd(), WM_TIMER, TIMER_ENTRY_CLEANUP, 0); };
  std::memcpy(w.Ras().m_stNetWorkCfg.CfgName, u"Velmar", sizeof u"Velmar");

  // No entry: eight looks, then the timer stops and the count starts anew.
  const int looks = ras.CountOf("ValidateEntryName");
  for (int i = 0; i < 9; ++i) tick();
  EXPECT_EQ(ras.CountOf("ValidateEntryName") - looks, 8);
  EXPECT_EQ(ras.CountOf("DeleteEntry"), 0);

  // While a connection runs, the entry stays.
  Connect(w, ras);
  for (int i = 0; i < 3; ++i) tick();
  velmar::ras::Entry e;
  EXPECT_EQ(ras.GetEntryProperties(u"Velmar", e), ERROR_SUCCESS);
  EXPECT_EQ(ras.CountOf("DeleteEntry"), 0);

  // Once it has gone, the next tick deletes the entry.
  ASSERT_TRUE(vt::ClickButton(w.hwnd(), IDC_BT_CONNECT));
  ASSERT_TRUE(vt::WaitUntil([&] { return w.dlg->Phase() == PHASE_NONE; }));
  tick();
  EXPECT_EQ(ras.CountOf("DeleteEntry"), 1);
  EXPECT_NE(ras.GetEntryProperties(u"Velmar", e), ERROR_SUCCESS);
}

// The profile file names the language file from the window's construction
// on and stays the user's alone; the main program's copy with its four keys
// spelled with a blank reads as the keys without it.
TEST(MainWindow, ProfileFile) {
  DialerFolder folder;
  ScriptedBackend backend;
  fs::remove(folder.File("NetWorkConfig.ini"));
  {
    MainWindow w;
    WCHAR text[256] = {};
    GetPrivateProfileStringW(u"STR_NETWORK_CFG_DEFAULT", u"NETWORKLAN", u"", text, 256,
                             velmar::Utf8ToUtf16(folder.File("NetWorkConfig.ini")).c_str());
    EXPECT_EQ(velmar::Utf16ToUtf8(text), "\\Resource\\Language\\English.ini");
    struct stat st {};
    ASSERT_EQ(stat(folder.File("NetWorkConfig.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  folder.Write("NetWorkConfig.ini",
               "[STR_NETWORK_CFG_DEFAULT]\nMainDNS =10.1.2.3\nStandbyDNS =10.1.2.4\nAssignedIP =10.9.8.7\n"
               "PDPType =PPP\nAPN=internet\n");
  CBI_NetWork_AT_Base net;
  net.initNetWork();
  EXPECT_EQ(std::u16string(net.m_stNetWorkCfg.MainDNS), u"10.1.2.3");
  EXPECT_EQ(std::u16string(net.m_stNetWorkCfg.StandbyDNS), u"10.1.2.4");
  EXPECT_EQ(std::u16string(net.m_stNetWorkCfg.AssignedIP), u"10.9.8.7");
  EXPECT_EQ(std::u16string(net.m_stNetWorkCfg.PDPType), u"PPP");
}

// The service's hang-up and monitor threads still send while the window
// goes: nothing is touched after it (AddressSanitizer watches).
TEST(MainWindow, ClosesWhileTheServiceThreadsSend) {
  DialerFolder folder;
  for (int round = 0; round < 4; ++round) {
    ScriptedBackend backend;
    auto w = std::make_unique<MainWindow>();
    Connect(*w, *backend.ras);
    if (round % 2) {
      backend.ras->Drop(backend.ras->LastHandle());
    } else {
      ASSERT_TRUE(vt::ClickButton(w->hwnd(), IDC_BT_CONNECT));
    }
    w.reset();
    EXPECT_EQ(dialer::ProcessRas(), nullptr);
  }
}
