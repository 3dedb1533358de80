// The Bluetooth search and pairing dialogs over the build's RadioPair, with
// a mock Bluetooth daemon on a private system bus: the list, the notices,
// the library released without a radio, pairing with the right and a wrong
// code, a search left running when the dialog ends, and the main window's
// Connect over Bluetooth.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "shell/BthDialogs.h"
#include "shell/FacadeLink.h"
#include "shell/ProcessDlg.h"
#include "shell/ShellState.h"
#include "shell/tests/shell_fixture.h"
#include "tools/bluezmock/BluezMock.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace vt = velmar::testing;
using shelltest::English;
using velmar::test::BluezMock;
using velmar::test::ScopedEnv;

// SEARCH, LIST, PAIR and CANCEL are controls of the search dialog; CODE and AUTH_OK belong to the
// pairing dialog it opens. The tests reach controls by these numbers alone, so they must follow
// the dialogs.
enum { SEARCH = 1130, LIST = 1140, PAIR = 1141, CANCEL = 1142, AUTH_OK = 1136, AUTH_CANCEL = 1137, CODE = 1143 };

std::u16string U(const std::string& s) { return velmar::Utf8ToUtf16(s); }

// Reads the search dialog's list through list-view messages, as an outside program would, so the
// tests compare what the user sees and not the dialog's own records. An empty list gives an empty
// vector.
std::vector<std::vector<std::string>> Rows(HWND dlg) {
  HWND list = vt::FindControl(dlg, LIST);
  std::vector<std::vector<std::string>> rows;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < 4; ++column) {
      // A new, zeroed buffer for each cell: a cell without text then reads as "" and not as its
      // neighbour's text.
      WCHAR text[256] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 256;
      SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      cells.push_back(velmar::Utf16ToUtf8(text));
    }
    rows.push_back(cells);
  }
  return rows;
}

bool Enabled(HWND dlg, int id) { return IsWindowEnabled(vt::FindControl(dlg, id)) != FALSE; }

// Lets the wait window of a search run until the search closes it: an
// answer that takes it without ending it, so later answers go to the
// windows after it.
void LetWaitWindowRun(std::function<void()> whileUp = {}) {
  // The callback sends the window no command, so the search itself has to close it. The answer
  // must be queued before the click on Search, since that click is what opens the window.
  vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), U(English("START_LOGO_WIN_STR")), IDOK, {},
                  [whileUp](HWND) {
                    if (whileUp) whileUp();
                  }});
}

// Notice boxes the next modal windows show, in order, answered with OK.
struct Notices {
  // One string per box that came up, in order; its size tells how many of the expected notices
  // were really shown.
  std::vector<std::string> texts;
  // Queues the answers ahead of the boxes. Each callback holds `this`, so the object must outlive
  // every answer still queued.
  void Expect(int count) {
    for (int i = 0; i < count; ++i)
      vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), U(English("MAIN_LAB_TITLE_STR")), IDOK, {},
                      [this](HWND box) {
                        std::string all;
                        for (const auto& c : vt::ReadControls(box)) all += velmar::Utf16ToUtf8(c.text) + "|";
                        texts.push_back(all);
                        // Posted, not sent: the box handles OK after this callback has returned,
                        // with its texts already read.
                        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                      }});
  }
  bool Saw(const char* key) const {
    for (const auto& t : texts)
      if (t.find(English(key)) != std::string::npos) return true;
    return false;
  }
};

class BluetoothTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves a test early, with answers still queued whose callbacks refer to that
  // test's locals. Clearing them here keeps them from answering a window of the next test.
  ~BluetoothTest() override { vt::ClearAnswers(); }
  shelltest::ShellFolder folder_{false};
  // A search time of 0 ms for the tests of this fixture. The test of a search left running sets
  // its own, longer value over it.
  ScopedEnv quick_{"VELMAR_BLUETOOTH_SEARCH_MS", "0"};
};

TEST_F(BluetoothTest, TheListShowsEachDeviceAndASecondSearchStartsFromNothing) {
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  ASSERT_TRUE(mock.AddAdapter());
  // The third argument is the Bluetooth class of device, from which the type column is derived. In
  // 0x5a020c bits 8 to 12 give 2, a phone, and bits 2 to 7 give 0x0c >> 2 = 3, a smartphone;
  // 0x200210 gives phone and 4, the modem; 0x000114 below gives 1, a computer, and 5, the PDA.
  ASSERT_TRUE(mock.AddDevice("00:11:22:33:44:01", "Anna's phone", 0x5a020c));
  ASSERT_TRUE(mock.AddDevice("00:11:22:33:44:02", "Modem", 0x200210));

  std::vector<std::vector<std::string>> first, second;
  std::string waitCaption;
  Notices notices;
  bool pairBefore = true, pairAfter = false, searchAfter = false;
  size_t recordsFirst = 0;
  CBTDevSearch dialog;
  // DoModal returns only when the dialog has ended, so the user's whole part is queued here
  // beforehand and runs inside it. What it sees is copied to the locals above and checked
  // afterwards.
  vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                    pairBefore = Enabled(dlg, PAIR);
                    LetWaitWindowRun([&] { waitCaption = velmar::Utf16ToUtf8(dialog.WaitWindow()->CaptionText().str()); });
                    vt::ClickButton(dlg, SEARCH);
                    first = Rows(dlg);
                    // Taken between the two searches, because the second one replaces the records:
                    // 2 here, 1 at the end.
                    recordsFirst = dialog.Found().size();
                    pairAfter = Enabled(dlg, PAIR);
                    searchAfter = Enabled(dlg, SEARCH);
                    // The radio now sees one nameless device only.
                    EXPECT_TRUE(mock.RemoveAdapter());
                    EXPECT_TRUE(mock.AddAdapter());
                    EXPECT_TRUE(mock.AddDevice("00:11:22:33:44:03", "", 0x000114));
                    LetWaitWindowRun();
                    // Queued behind the wait window's answer, in the order in which the two
                    // windows come up.
                    notices.Expect(1);
                    vt::ClickButton(dlg, SEARCH);
                    second = Rows(dlg);
                    vt::PressKey(dlg, VK_ESCAPE, vt::Wait::No);
                  }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Nothing left over proves that each expected window did open: the dialog, two wait windows and
  // one notice.
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  EXPECT_FALSE(pairBefore);
  EXPECT_TRUE(pairAfter);
  EXPECT_TRUE(searchAfter);
  EXPECT_EQ(waitCaption, English("BTH_ALERT_SEARCHING"));
  // The state column holds two texts run together without a separator, first the pairing and then
  // the connection.
  const std::string unpaired = English("BTH_DEVSEARCH_DEVSTATE_UNPAIR") + English("BTH_DEVSEARCH_DEVSTATE_UNCONNECT");
  EXPECT_EQ(first, (std::vector<std::vector<std::string>>{
                       {"Anna's phone", "00:11:22:33:44:01", English("BTH_DEVSEARCH_DEVTYPE_SMARTPHONE"), unpaired},
                       {"Modem", "00:11:22:33:44:02", English("BTH_DEVSEARCH_DEVTYPE_WIRELESSMODEM"), unpaired}}));
  EXPECT_EQ(recordsFirst, 2u);
  // One row, not three: rows kept from the first search would show here. The nameless device is
  // still listed, with an empty name.
  EXPECT_EQ(second, (std::vector<std::vector<std::string>>{
                        {"", "00:11:22:33:44:03", English("BTH_DEVSEARCH_DEVTYPE_PDA"), unpaired}}));
  EXPECT_EQ(dialog.Found().size(), 1u);
  ASSERT_EQ(notices.texts.size(), 1u);
  EXPECT_TRUE(notices.Saw("BTH_ALERT_NAMELOST"));
  EXPECT_EQ(dialog.m_nPaired, 0);
}

TEST_F(BluetoothTest, NoRadioOrNoDevicesLeaveTheListEmptyAndOnlyAMissingRadioIsTold) {
  struct Case {
    const char* name;
    bool bus, adapter;
    const char* notice;  // null: none
    bool released;
  } cases[] = {
      {"no daemon on the bus", false, false, "BTH_ALERT_DANGLEFAIL", true},
      {"a daemon without an adapter", true, false, "BTH_ALERT_DANGLEFAIL", true},
      {"an adapter that finds nothing", true, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case and declared before the dialog, so the dialog is destroyed first,
    // while its bus or the changed address is still there.
    std::unique_ptr<BluezMock> mock;
    std::unique_ptr<ScopedEnv> nowhere;
    if (c.bus) {
      mock = std::make_unique<BluezMock>();
      ASSERT_TRUE(mock->up());
      if (c.adapter) ASSERT_TRUE(mock->AddAdapter());
    } else {
      // Points the system bus at a path under the test's own folder, so the result does not depend
      // on a daemon or radio of the machine that runs the test.
      nowhere = std::make_unique<ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS",
                                            "unix:path=" + (velmar::test::TempRoot() / "no-bus").string());
    }
    Notices notices;
    bool loaded = false, pairEnabled = true;
    // 99 rows and an enabled Pair are values no case expects, so a callback that did not run fails
    // the checks below.
    size_t rows = 99;
    CBTDevSearch dialog;
    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                      LetWaitWindowRun();
                      notices.Expect(1);
                      vt::ClickButton(dlg, SEARCH);
                      // Asked while the dialog is still up, so that its end cannot be what
                      // released the library.
                      loaded = dialog.LibraryLoaded();
                      rows = Rows(dlg).size();
                      pairEnabled = Enabled(dlg, PAIR);
                      // Pair with nothing in the list: asked to choose one.
                      vt::ClickButton(dlg, PAIR);
                      vt::ClickButton(dlg, CANCEL, vt::Wait::No);
                    }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(rows, 0u);
    EXPECT_FALSE(pairEnabled);
    EXPECT_EQ(loaded, !c.released);
    if (c.notice) {
      ASSERT_EQ(notices.texts.size(), 1u);
      EXPECT_TRUE(notices.Saw(c.notice));
    } else {
      EXPECT_TRUE(notices.texts.empty());
      // The notice's answer was not used in this case. It points to this round's `notices`, so it
      // has to go before the round ends.
      vt::ClearAnswers();
    }
  }
}

TEST_F(BluetoothTest, TheRightCodePairsAndEndsTheSearchAWrongOneKeepsIt) {
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  ASSERT_TRUE(mock.AddAdapter());
  ASSERT_TRUE(mock.AddDevice("00:11:22:33:44:01", "Other", 0x5a020c, "1111"));
  // The two codes differ, so 2468 pairs only if the dialog took the selected row and not the first
  // one.
  ASSERT_TRUE(mock.AddDevice("AA:BB:CC:DD:EE:FF", "Mine", 0x5a0204, "2468"));

  std::vector<std::string> pairingLabels;
  int wrongPaired = -1;
  BTH_REMOTE_DEVICE_INFO afterWrong{};
  CBTDevSearch dialog;
  auto pairWith = [&](const std::u16string& code, bool readLabels) {
    // `code` and `readLabels` are captured by value because the callback runs after pairWith has
    // returned; references to its parameters would dangle.
    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK, {}, [&, code, readLabels](HWND auth) {
                      // The ids form the outer loop, so the labels come out in the order listed
                      // here, whatever the order of the controls in the dialog.
                      if (readLabels)
                        for (int id : {1133, 1131, 1134, 1132, 1135})
                          for (const auto& c : vt::ReadControls(auth))
                            if (c.id == id) pairingLabels.push_back(velmar::Utf16ToUtf8(c.text));
                      vt::TypeText(vt::FindControl(auth, CODE), code);
                      vt::ClickButton(auth, AUTH_OK, vt::Wait::No);
                    }});
  };
  vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                    LetWaitWindowRun();
                    vt::ClickButton(dlg, SEARCH);
                    HWND list = vt::FindControl(dlg, LIST);
                    // A user's click selects, focuses and marks a row in one go; here messages do
                    // it step by step. Index 1 is the second row, "Mine".
                    LVITEMW select{};
                    select.stateMask = select.state = LVIS_SELECTED | LVIS_FOCUSED;
                    SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));
                    SendMessageW(list, LVM_SETSELECTIONMARK, 0, 1);
                    pairWith(u"1357", true);
                    vt::ClickButton(dlg, PAIR);
                    // Copied right after the wrong code, since the successful pairing further down
                    // fills the same members.
                    wrongPaired = dialog.m_nPaired;
                    afterWrong = dialog.m_chosen;
                    // Cancel in the pairing dialog keeps the search open too.
                    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, {}});
                    vt::ClickButton(dlg, PAIR);
                    EXPECT_TRUE(IsWindowVisible(dlg));
                    pairWith(u"2468", false);
                    vt::ClickButton(dlg, PAIR);
                  }});
  // The callback presses neither Cancel nor Escape on the search dialog, so IDOK can only come
  // from the pairing with the right code.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(pairingLabels, (std::vector<std::string>{English("BTH_STATIC_DEVNAME"), "Mine", English("BTH_STATIC_DEVADDR"),
                                                     "AA:BB:CC:DD:EE:FF", English("BTH_STATIC_AUTHCODE")}));
  EXPECT_EQ(wrongPaired, 0);
  const BTH_REMOTE_DEVICE_INFO zero{};
  // After a wrong code the whole chosen record is zero, not just its address.
  EXPECT_EQ(memcmp(&afterWrong, &zero, sizeof zero), 0);
  EXPECT_EQ(dialog.m_nPaired, 1);
  // The address lies low byte first: AA:BB:CC:DD:EE:FF starts with FF, and two zero bytes fill it
  // up to eight. The check reads raw bytes at offset 560, so it also pins the record's layout.
  const unsigned char address[8] = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0};
  EXPECT_EQ(memcmp(reinterpret_cast<const unsigned char*>(&dialog.m_chosen) + 560, address, 8), 0);
}

TEST_F(BluetoothTest, ASearchLeftRunningEndsBeforeTheDialogGoes) {
  // A search longer than any test: only the dialog's end stops it.
  ScopedEnv slow("VELMAR_BLUETOOTH_SEARCH_MS", "3600000");
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  ASSERT_TRUE(mock.AddAdapter());
  ASSERT_TRUE(mock.AddDevice("00:11:22:33:44:01", "Phone"));
  bool searching = false;
  {
    // The inner block destroys the dialog while the mock daemon and the one-hour search time are
    // still in place; waiting for the search to run out would hang the test here.
    CBTDevSearch dialog;
    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                      // Escape on the wait window, then Cancel.
                      vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), U(English("START_LOGO_WIN_STR")),
                                      IDCANCEL, {}, [](HWND wait) { vt::PressKey(wait, VK_ESCAPE, vt::Wait::No); }});
                      vt::ClickButton(dlg, SEARCH);
                      // Escape closed only the wait window: the click has returned, yet the search
                      // goes on, and the Cancel below meets it running.
                      searching = dialog.Searching();
                      vt::ClickButton(dlg, CANCEL, vt::Wait::No);
                    }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(searching);
  }
}

// Connect, Bluetooth, search, pair: the device layer is started over
// Bluetooth with the paired phone's address.
TEST(BluetoothConnect, ThePairedPhoneIsStartedOverBluetooth) {
  ScopedEnv quick("VELMAR_BLUETOOTH_SEARCH_MS", "0");
  BluezMock mock;
  ASSERT_TRUE(mock.up());
  ASSERT_TRUE(mock.AddAdapter());
  ASSERT_TRUE(mock.AddDevice("00:1A:7D:DA:71:13", "Phone", 0x5a020c, "0000"));
  shelltest::ShellFolder folder;
  folder.SetConfig("FEATURE_SWITCH", "FEATURE_BTH_ON", "1");
  // The device layer has no Bluetooth link: its start fails.
  folder.SetFacade("STARTUP", "RESULT", "6");
  shell::FacadeLink::Get().Reload();
  shelltest::RunningMain main;
  ASSERT_TRUE(main.up());
  std::vector<std::vector<std::string>> rows;
  std::string told;
  // The main window has its own thread, so the answers queued from here name that thread. Those
  // queued inside a callback already run on it and use GetCurrentThreadId.
  vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), u"", IDOK, {}, [](HWND mode) {
                    // 1123 chooses Bluetooth and 1121 is OK; without the first click the dialog
                    // would end with USB, its mode on opening.
                    vt::ClickButton(mode, 1123);
                    vt::ClickButton(mode, 1121, vt::Wait::No);
                  }});
  vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                    LetWaitWindowRun();
                    vt::ClickButton(dlg, SEARCH);
                    rows = Rows(dlg);
                    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK, {}, [](HWND auth) {
                                      vt::TypeText(vt::FindControl(auth, CODE), u"0000");
                                      vt::ClickButton(auth, AUTH_OK, vt::Wait::No);
                                    }});
                    // The user learns which road reaches the phone.
                    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK, {}, [&](HWND box) {
                                      for (const auto& c : vt::ReadControls(box))
                                        told += velmar::Utf16ToUtf8(c.text) + "|";
                                      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                    }});
                    vt::ClickButton(dlg, PAIR);
                  }});
  // Sent, not posted: it returns when the whole attempt is over, so `rows` and `told`, filled on
  // the main window's thread, can be read without waiting.
  SendMessageW(main.hwnd(), WM_COMMAND, MAKEWPARAM(shell::IDC_BT_CONNECT, BN_CLICKED), 0);
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  EXPECT_NE(told.find(shelltest::English("MAIN_INFO_BTH_NO_LINK")), std::string::npos) << told;
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Phone");
  bool started = false;
  // The prefix is tested first, which also makes the line long enough for the substr that takes
  // its last two characters.
  for (const auto& line : folder.FacadeJournal())
    if (line.rfind("Startup 1 ", 0) == 0 && line.substr(line.size() - 2) == " 3") started = true;
  EXPECT_TRUE(started);
  // 00:1A:7D:DA:71:13 low byte first, then two zero bytes, at offset 8 of the device record. The
  // record is still the current device although the start failed.
  const unsigned char address[8] = {0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00, 0, 0};
  EXPECT_EQ(memcmp(reinterpret_cast<const unsigned char*>(shell::State().currentDevice) + 8, address, 8), 0);
  EXPECT_EQ(shell::State().currentDevice->nDeviceType, 5);
}

TEST(BthClassText, EveryOtherClassIsUnclassified) {
  // Besides 0, the values 7 and -1 lie on either side of the known 1 to 4 and must give the same
  // text as 0.
  const std::pair<int, const char16_t*> cases[] = {
      {0, u"BTH_DEVSEARCH_DEVTYPE_UNCLASSIFYED"},  {1, u"BTH_DEVSEARCH_DEVTYPE_MOBILE"},
      {2, u"BTH_DEVSEARCH_DEVTYPE_PDA"},           {3, u"BTH_DEVSEARCH_DEVTYPE_SMARTPHONE"},
      {4, u"BTH_DEVSEARCH_DEVTYPE_WIRELESSMODEM"}, {7, u"BTH_DEVSEARCH_DEVTYPE_UNCLASSIFYED"},
      {-1, u"BTH_DEVSEARCH_DEVTYPE_UNCLASSIFYED"},
  };
  // `key` is a pointer; making the other side a string compares the characters and not the
  // addresses.
  for (const auto& [value, key] : cases) EXPECT_EQ(std::u16string(shell::BthClassTextKey(value)), key) << value;
}

}  // namespace
