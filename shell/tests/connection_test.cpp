// The Connect button: search, choice, start, the link state told to the
// plug-ins and the settings file, a lost link, and disconnecting; first with
// the recording facade, then with the build's own device layer against the
// simulated Android phone through the real adb client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "tools/testsupport/TestSupport.h"
#include "device/protocol/Commands.h"
#include "device/services/facade/DeviceFacade.h"
#include "device/types/CardFormats.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/menu.h"
#include "platform/controls/paint.h"
#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/gdi/surface.h"
#include "platform/window/screen.h"
#include "platform/window/testing.h"
#include "shell/ConnectModeSet.h"
#include "shell/ConnectWizard.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/ModuleViews.h"
#include "shell/NoticeWindows.h"
#include "shell/ShellState.h"
#include "shell/tests/shell_fixture.h"
#include "tools/phonesim/AdbTestServer.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using shelltest::RunningMain;
using shelltest::ShellFolder;
namespace vt = velmar::testing;

using shelltest::English;

// The texts of every notice box and dialog the next modal windows show,
// each answered with `result`.
struct Boxes {
  explicit Boxes(DWORD thread) : thread(thread) {}
  DWORD thread;
  // Each box's texts, as the box's thread read them; read here under the
  // lock while that thread may add one.
  std::vector<std::string> texts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
  }
  // Whether each was the active window once up (the main window, disabled
  // under it, must not take the activation back).
  std::vector<bool> active() const {
    std::lock_guard<std::mutex> hold(lock_);
    return active_;
  }
  void Answer(int count, int result = IDOK) {
    for (int i = 0; i < count; ++i)
      vt::AnswerNext({vt::ModalKind::Dialog, thread, u"", result, {}, [this, result](HWND box) {
                        const bool activeOnceUp = GetActiveWindow() == box;
                        std::string all;
                        for (const auto& c : vt::ReadControls(box)) all += velmar::Utf16ToUtf8(c.text) + "|";
                        WCHAR title[128] = {};
                        GetWindowTextW(box, title, 128);
                        {
                          std::lock_guard<std::mutex> hold(lock_);
                          active_.push_back(activeOnceUp);
                          texts_.push_back(velmar::Utf16ToUtf8(title) + "|" + all);
                        }
                        PostMessageW(box, WM_COMMAND, MAKEWPARAM(result, BN_CLICKED), 0);
                      }});
  }
  bool Saw(const std::string& text) const {
    for (const auto& t : texts())
      if (t.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> texts_;
  std::vector<bool> active_;
};

class ConnectionTest : public ::testing::Test {
 protected:
  ConnectionTest() { shell::FacadeLink::Get().Reload(); }
  ~ConnectionTest() override { vt::ClearAnswers(); }
  void PressConnect(RunningMain& main) {
    SendMessageW(main.hwnd(), WM_COMMAND, MAKEWPARAM(shell::IDC_BT_CONNECT, BN_CLICKED), 0);
  }
  std::string ButtonText(RunningMain& main) { return velmar::Utf16ToUtf8(main.dlg().ConnectButtonText().str()); }
  bool ButtonEnabled(RunningMain& main) { return IsWindowEnabled(vt::FindControl(main.hwnd(), shell::IDC_BT_CONNECT)); }
  int Connected() {
    return static_cast<int>(GetPrivateProfileIntW(u"UI_NETSET_SECTION", u"VELMAR_CONNECTED", -1,
                                                  velmar::Utf8ToUtf16((folder_.path() / "App.Config.ini").string()).c_str()));
  }
  std::vector<std::string> States(const std::string& value) {
    std::vector<std::string> out;
    for (const auto& l : folder_.PluginJournal())
      if (l.size() > value.size() + 12 && l.compare(l.size() - value.size() - 12, std::string::npos, "DeviceState " + value) == 0)
        out.push_back(l.substr(0, l.find(' ')));
    return out;
  }
  ShellFolder folder_;
};

const std::vector<std::string> kEightInOrder = {"MessagesPane", "DialoguePane", "ContactsPane", "AgendaPane",
                                                "LinksPane",    "HistoryPane",  "PackagesPane", "PostPane"};

TEST_F(ConnectionTest, SearchFailuresSayWhyAndLeaveTheButtonToConnect) {
  struct Case {
    int searchResult, devices;
    const char* key;
  } cases[] = {{0, 0, "MAIN_INFO_DEVICE_NO_EXIST"}, {3, 1, "MAIN_INFO_BACKFORM_BUSY"}, {6, 1, "MAIN_INFO_DEVICE_GET_ERROR"}};
  RunningMain main;
  ASSERT_TRUE(main.up());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    folder_.SetFacade("SEARCH", "RESULT", std::to_string(c.searchResult));
    folder_.SetFacade("SEARCH", "DEVICES", std::to_string(c.devices));
    Boxes boxes(main.threadId());
    boxes.Answer(1);
    PressConnect(main);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.Saw(English(c.key))) << boxes.texts()[0];
    EXPECT_EQ(boxes.active(), std::vector<bool>{true});
    EXPECT_EQ(ButtonText(main), English("MAIN_BTN_CONDEVICE_STATE_CONNECT"));
    EXPECT_TRUE(ButtonEnabled(main));
    EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
  }
}

TEST_F(ConnectionTest, ACancelledChoiceSaysNothingAndStartsNothing) {
  folder_.SetFacade("SEARCH", "DEVICES", "2");
  RunningMain main;
  ASSERT_TRUE(main.up());
  Boxes boxes(main.threadId());
  boxes.Answer(1, IDCANCEL);
  PressConnect(main);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_TRUE(boxes.Saw(English("MAIN_MUSER_TITLE_CONWIZ")));
  EXPECT_EQ(vt::PendingAnswers(), 0u);
  for (const auto& l : folder_.FacadeJournal()) EXPECT_NE(l.rfind("Startup 1", 0), 0u) << l;
  EXPECT_EQ(ButtonText(main), English("MAIN_BTN_CONDEVICE_STATE_CONNECT"));
}

TEST_F(ConnectionTest, AConnectTellsTheEightPluginsAndALostLinkTellsThemAgainInOrder) {
  folder_.SetFacade("SEARCH", "DEVICES", "2");
  RunningMain main;
  ASSERT_TRUE(main.up());
  Boxes boxes(main.threadId());
  boxes.Answer(1);  // the choice: the first phone, selected on opening
  PressConnect(main);
  EXPECT_EQ(folder_.FacadeJournal().back(), "SetCallBackMeStateChanged 0");
  EXPECT_TRUE(vt::WaitUntil([&] { return States("1").size() == 8; }));
  EXPECT_EQ(States("1"), kEightInOrder);
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);
  EXPECT_EQ(DeviceNameText(*shell::State().currentDevice), "phone1");
  EXPECT_EQ(Connected(), 1);
  EXPECT_EQ(ButtonText(main), English("MAIN_BTN_CONDEVICE_STATE_DISCONNECT"));

  // The phone ends the link: the device layer's thread reports it, and the
  // main window says so.
  auto drop = reinterpret_cast<void (*)()>(
      GetProcAddress(LoadLibraryW(u"DeviceFacade.dll"), "FacadeStandInDropLink"));
  ASSERT_NE(drop, nullptr);
  boxes.Answer(1);
  drop();
  ASSERT_TRUE(vt::WaitUntil([&] { return States("2").size() == 8; }));
  EXPECT_EQ(States("2"), kEightInOrder);
  EXPECT_EQ(Connected(), 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return ButtonText(main) == English("MAIN_BTN_CONDEVICE_STATE_CONNECT"); }));
  EXPECT_TRUE(ButtonEnabled(main));
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
  EXPECT_TRUE(vt::WaitUntil([&] { return boxes.texts().size() == 2; }));
  EXPECT_TRUE(boxes.Saw(English("MAIN_INFO_LINK_LOST"))) << boxes.texts().back();
  EXPECT_EQ(boxes.active().back(), true);
  vt::ClearAnswers();  // none left for the quit when the notice did not come
}

TEST_F(ConnectionTest, AFailedDisconnectKeepsTheConnectedStateAndASuccessfulOneEndsInConnect) {
  folder_.SetFacade("SEARCH", "DEVICES", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  Boxes boxes(main.threadId());
  boxes.Answer(1);
  PressConnect(main);
  ASSERT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);

  folder_.SetFacade("DISCONNECT", "RESULT", "7");
  PressConnect(main);
  EXPECT_EQ(ButtonText(main), English("MAIN_BTN_CONDEVICE_STATE_DISCONNECT"));
  EXPECT_TRUE(ButtonEnabled(main));
  EXPECT_EQ(Connected(), 1);

  folder_.SetFacade("DISCONNECT", "RESULT", "0");
  PressConnect(main);
  EXPECT_EQ(Connected(), 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return ButtonText(main) == English("MAIN_BTN_CONDEVICE_STATE_CONNECT"); }));
  EXPECT_EQ(States("2"), kEightInOrder);
}

// The owner of a phone related to another user does not log in: the
// program ends through the end of its window, the device layer shut down.
TEST_F(ConnectionTest, APhoneOfAnotherUserWhoseOwnerDoesNotLogInEndsTheProgram) {
  shelltest::NoExitInside noExit;
  folder_.SetFacade("SEARCH", "DEVICES", "1");
  folder_.SetFacade("SEARCH", "RELATED_1", "bob");
  RunningMain main;
  ASSERT_TRUE(main.up());
  folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ACCOUNTSTORE", "1");
  Boxes boxes(main.threadId());
  boxes.Answer(2);               // the choice, the notice of the other user
  boxes.Answer(1, IDCANCEL);     // the login
  boxes.Answer(1);               // the notice that the login failed
  PressConnect(main);
  ASSERT_TRUE(vt::WaitUntil([&] { return main.ended(); }));
  ASSERT_EQ(boxes.texts().size(), 4u);
  EXPECT_TRUE(boxes.Saw(English("MAIN_MUSER_SWITCH")));
  EXPECT_TRUE(boxes.Saw(English("MAIN_MUSER_LOGIN_Fail")));
  std::vector<std::string> facade = folder_.FacadeJournal();
  for (const auto& l : facade) EXPECT_NE(l.rfind("Startup 1", 0), 0u) << l;
  ASSERT_FALSE(facade.empty());
  EXPECT_EQ(facade.back(), "Shutdown");
}

TEST_F(ConnectionTest, TheChoiceShowsTheCurrentListAndOkWithoutARowAsksForOne) {
  auto device = [](const char* model, const char* port) {
    _MEC_DEVICE_INFO d{};
    strcpy(d.szDeviceModel, model);
    strcpy(d.szPort, port);
    return d;
  };
  CConnectWizard wizard;
  std::vector<int> rows;
  auto countRows = [&](HWND dlg) {
    rows.push_back(static_cast<int>(SendMessageW(vt::FindControl(dlg, 1014), LVM_GETITEMCOUNT, 0, 0)));
  };
  wizard.m_devices = {device("A", "ADB"), device("B", "ADB"), device("C", "ADB")};
  vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                    countRows(dlg);
                    // The columns fit the list: no horizontal scroll bar.
                    HWND list = vt::FindControl(dlg, 1014);
                    RECT client{};
                    GetClientRect(list, &client);
                    const LRESULT first = SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0),
                                  second = SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0);
                    EXPECT_LE(first + second, client.right);
                    EXPECT_GT(second, first) << "the port column stays the wider";
                    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                  }});
  wizard.DoModal();
  EXPECT_EQ(wizard.m_nChosen, -1);
  // Again with a shorter list; OK with no row selected asks for one, then
  // Cancel gives -1.
  wizard.m_devices = {device("D", "ADB")};
  bool asked = false;
  vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                    countRows(dlg);
                    HWND list = vt::FindControl(dlg, 1014);
                    LVITEMW none{};
                    none.stateMask = LVIS_SELECTED;
                    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
                    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDOK, {}, [&](HWND box) {
                                      for (const auto& c : vt::ReadControls(box))
                                        if (velmar::Utf16ToUtf8(c.text) == English("MAIN_MUSER_DEVICECHOOSE")) asked = true;
                                      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                    }});
                    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                  }});
  wizard.DoModal();
  EXPECT_TRUE(asked);
  EXPECT_EQ(wizard.m_nChosen, -1);
  EXPECT_EQ(rows, (std::vector<int>{3, 1}));
}


// --- connection mode, the Bluetooth road and the phone's language

std::string ControlText(HWND dlg, int id) {
  for (const auto& c : vt::ReadControls(dlg))
    if (c.id == id) return velmar::Utf16ToUtf8(c.text);
  return "<none>";
}

TEST(ConnectModeSet, EveryRunStartsAtUsbAndTheModeIsTheLastChoiceHoweverItEnds) {
  enum { OK = 1121, USB = 1122, BLUETOOTH = 1123, PROMPT = 1124, TITLE = 1146, HINT = 1147, CANCEL = 1148 };
  const std::string tip = English("BTH_ALERT_CONNMODE_TIP");
  ASSERT_FALSE(tip.empty());
  struct Run {
    std::vector<int> clicks;
    bool escape;
    int mode;
    std::vector<std::string> hints;  // on opening, then after each click
  } runs[] = {
      {{}, true, MEC_CONNECT_USB, {""}},
      {{BLUETOOTH}, true, MEC_CONNECT_BLUETOOTH, {"", tip}},
      {{BLUETOOTH, USB}, false, MEC_CONNECT_USB, {"", tip, ""}},
      {{BLUETOOTH}, false, MEC_CONNECT_BLUETOOTH, {"", tip}},
  };
  shelltest::ShellFolder folder(false);
  // One dialog for every run, as the main window keeps it.
  CConnectModeSet dialog;
  EXPECT_EQ(dialog.GetConnectMode(), 0);
  for (const Run& run : runs) {
    std::vector<std::string> hints, texts;
    bool usbChecked = false;
    vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                      usbChecked = SendMessageW(vt::FindControl(dlg, USB), BM_GETCHECK, 0, 0) == BST_CHECKED;
                      // No title bar: the body drags the dialog.
                      RECT r{};
                      GetWindowRect(dlg, &r);
                      EXPECT_EQ(SendMessageW(dlg, WM_NCHITTEST, 0, MAKELPARAM(r.left + 30, r.top + 150)), HTCAPTION);
                      for (int id : {TITLE, PROMPT, USB, BLUETOOTH, OK, CANCEL}) texts.push_back(ControlText(dlg, id));
                      EXPECT_EQ(shelltest::ControlsOutside(dlg), std::vector<int>{});
                      hints.push_back(ControlText(dlg, HINT));
                      for (int id : run.clicks) {
                        EXPECT_TRUE(vt::ClickButton(dlg, id));
                        hints.push_back(ControlText(dlg, HINT));
                      }
                      if (run.escape) vt::PressKey(dlg, VK_ESCAPE, vt::Wait::No);
                      else vt::ClickButton(dlg, OK, vt::Wait::No);
                    }});
    int end = static_cast<int>(dialog.DoModal());
    EXPECT_EQ(end, run.escape ? IDCANCEL : IDOK);
    EXPECT_TRUE(usbChecked);
    EXPECT_EQ(texts, (std::vector<std::string>{English("BTH_STATIC_CONNMODETIT"), English("BTH_STATIC_CONNMODECHOOSE"),
                                               English("BTH_STATIC_CONNMODE_USB"), English("BTH_STATIC_CONNMODE_BTH"),
                                               English("BTH_BTN_OK"), English("UI_PUBLIC_CANCEL")}));
    EXPECT_FALSE(dialog.Cancelled());
    EXPECT_EQ(hints, run.hints);
    EXPECT_EQ(dialog.GetConnectMode(), run.mode);
  }
  // Its Cancel button gives the attempt up.
  vt::AnswerNext({vt::ModalKind::Dialog, GetCurrentThreadId(), u"", IDCANCEL, {},
                  [&](HWND dlg) { vt::ClickButton(dlg, CANCEL, vt::Wait::No); }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(dialog.Cancelled());
}

TEST_F(ConnectionTest, TheModeSwitchAndTheChosenModeDecideTheRoad) {
  struct Case {
    const char* name;
    const char* bluetoothOn;
    std::vector<int> clicks;  // in the mode dialog, when it opens; then Escape unless Cancel was clicked
    bool modeDialog, usbSearch;
    const char* key;  // the notice, or none
  } cases[] = {
      {"switch off: USB at once", "0", {}, false, true, "MAIN_INFO_DEVICE_NO_EXIST"},
      {"Escape without a choice: USB", "1", {}, true, true, "MAIN_INFO_DEVICE_NO_EXIST"},
      {"Bluetooth, then Escape, the search cancelled: nothing failed", "1", {1123}, true, false, nullptr},
      {"Bluetooth, USB, then Escape", "1", {1123, 1122}, true, true, "MAIN_INFO_DEVICE_NO_EXIST"},
      {"Cancel: no search, nothing said", "1", {1148}, true, true, nullptr},
  };
  folder_.SetFacade("SEARCH", "DEVICES", "0");
  RunningMain main;
  ASSERT_TRUE(main.up());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.SetConfig("FEATURE_SWITCH", "FEATURE_BTH_ON", c.bluetoothOn);
    const size_t journalBefore = folder_.FacadeJournal().size();
    bool modeShown = false;
    if (c.modeDialog)
      vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), u"", IDCANCEL, {}, [&](HWND dlg) {
                        modeShown = ControlText(dlg, 1146) == English("BTH_STATIC_CONNMODETIT");
                        const bool cancel = std::find(c.clicks.begin(), c.clicks.end(), 1148) != c.clicks.end();
                        for (int id : c.clicks) vt::ClickButton(dlg, id, id == 1148 ? vt::Wait::No : vt::Wait::Handled);
                        if (!cancel) vt::PressKey(dlg, VK_ESCAPE, vt::Wait::No);
                      }});
    const bool cancelled = std::find(c.clicks.begin(), c.clicks.end(), 1148) != c.clicks.end();
    // The Bluetooth road's search dialog, cancelled.
    if (c.modeDialog && !c.usbSearch) vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), u"", IDCANCEL, {}, {}});
    Boxes boxes(main.threadId());
    if (c.key) boxes.Answer(1);
    PressConnect(main);
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    EXPECT_EQ(modeShown, c.modeDialog);
    if (c.key) {
      ASSERT_EQ(boxes.texts().size(), 1u);
      EXPECT_TRUE(boxes.Saw(English(c.key))) << boxes.texts()[0];
      EXPECT_EQ(boxes.active(), std::vector<bool>{true});
    } else {
      EXPECT_TRUE(boxes.texts().empty());
    }
    std::vector<std::string> calls = folder_.FacadeJournal();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(journalBefore));
    EXPECT_EQ(calls, c.usbSearch && !cancelled ? std::vector<std::string>{"SearchDevice"} : std::vector<std::string>{});
    EXPECT_EQ(ButtonText(main), English("MAIN_BTN_CONDEVICE_STATE_CONNECT"));
    EXPECT_TRUE(ButtonEnabled(main));
    EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
  }
}

TEST(BluetoothDeviceRecord, ZeroButTypeFiveAndTheAddressLowWordFirst) {
  _MEC_DEVICE_INFO record = shell::BluetoothDeviceRecord(0x44332211u, 0x88776655u);
  unsigned char expected[sizeof record] = {};
  const unsigned char address[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  memcpy(expected + 8, address, sizeof address);
  expected[152] = 5;
  EXPECT_EQ(memcmp(&record, expected, sizeof record), 0);
}

TEST_F(ConnectionTest, ThePhonesLanguageIsOfferedWhenItIsAnotherOfOursAndYesSwitchesEveryWindow) {
  // Two languages; the second one's file says Disconnect in its own words.
  // Three languages; the third one's file says Disconnect in its own words.
  // The second is named by its menu text, the third by its file.
  folder_.SetConfig("UI_LANG_SECTION", "LAN_COUNT", "3");
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_LAN1", "English.ini");
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_LAN2", "Second.ini");
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_STR2", "MAIN_MENU_ITEM_LAN_GER_STR");
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_LAN3", "Third.ini");
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_HELP3", "third.chm");
  folder_.SetConfig("UI_LANG_SECTION", "ID_MENU_LOCALE_NAME3", "xx");
  const auto language = folder_.path() / "Resource" / "Language";
  std::filesystem::copy_file(language / "English.ini", language / "Second.ini");
  std::filesystem::copy_file(language / "English.ini", language / "Third.ini");
  const std::u16string third = velmar::Utf8ToUtf16((language / "Third.ini").string());
  WritePrivateProfileStringW(u"StringTable", u"MAIN_BTN_CONDEVICE_STATE_DISCONNECT", u"Trennen", third.c_str());
  WritePrivateProfileStringW(u"StringTable", u"MAIN_MENU_ITEM_LAN_STR", u"Sprache", third.c_str());
  WritePrivateProfileStringW(u"StringTable", u"TRAY_MENU_HELP", u"Hilfe", third.c_str());
  auto app = [&](const char16_t* key) {
    WCHAR out[256] = {};
    GetPrivateProfileStringW(u"APP_SECTION", key, u"", out, 256,
                             velmar::Utf8ToUtf16((folder_.path() / "App.Config.ini").string()).c_str());
    return velmar::Utf16ToUtf8(out);
  };
  auto languageChanged = [&] {
    std::vector<std::string> out;
    for (const auto& l : folder_.PluginJournal())
      if (l.size() > 16 && l.compare(l.size() - 16, 16, " LanguageChanged") == 0) out.push_back(l.substr(0, l.find(' ')));
    std::sort(out.begin(), out.end());
    return out;
  };

  struct Case {
    const char* name;
    int phoneLanguage;
    bool asked;
    int answer;
    bool switched;
    const char* named;
  } cases[] = {
      {"no link", -1, false, 0, false, ""},
      {"the current language", 0, false, 0, false, ""},
      {"a language the settings do not list", 5, false, 0, false, ""},
      {"another language, declined", 1, true, 2, false, "Deutsch"},
      {"the declined language is not offered at the next connect", 1, false, 0, false, ""},
      {"another language, accepted", 2, true, 1, true, "Third"},
  };
  folder_.SetFacade("SEARCH", "DEVICES", "1");
  RunningMain main;
  ASSERT_TRUE(main.up());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.SetFacade("LANGUAGE", "INDEX", std::to_string(c.phoneLanguage));
    Boxes boxes(main.threadId());
    boxes.Answer(1);  // the choice of the one phone
    if (c.asked) boxes.Answer(1, c.answer);
    PressConnect(main);
    EXPECT_EQ(vt::PendingAnswers(), 0u);
    ASSERT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);
    ASSERT_EQ(boxes.texts().size(), c.asked ? 2u : 1u);
    if (c.asked) {
      std::string question = English("MAIN_LAB_CHANGE_LANGUAGE");
      question.replace(question.find("%s"), 2, c.named);
      EXPECT_TRUE(boxes.Saw(question)) << boxes.texts()[1];
    }
    if (!c.switched) {
      EXPECT_EQ(app(u"APP_STRING_FILE"), "\\Resource\\Language\\English.ini");
      EXPECT_TRUE(languageChanged().empty());
      EXPECT_EQ(ButtonText(main), English("MAIN_BTN_CONDEVICE_STATE_DISCONNECT"));
    } else {
      EXPECT_EQ(app(u"APP_STRING_FILE"), "\\Resource\\Language\\Third.ini");
      EXPECT_EQ(app(u"APP_LOCALE_NAME"), "xx");
      EXPECT_EQ(app(u"APP_HELP_FILE"), "\\Resource\\help\\third.chm");
      EXPECT_EQ(ButtonText(main), "Trennen");
      // The drop-down menus as the Set menu's own switch leaves them: in the
      // new language, its entry ticked.
      HMENU set = GetSubMenu(main.dlg().SetMenuHandle(), 0), languages = nullptr;
      for (int i = 0; i < GetMenuItemCount(set); ++i) {
        WCHAR text[64] = {};
        GetMenuStringW(set, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        if (std::u16string(text) == u"Sprache") languages = GetSubMenu(set, i);
      }
      ASSERT_NE(languages, nullptr) << velmar::Utf16ToUtf8(velmar::MenuText(set));
      EXPECT_TRUE(GetMenuState(languages, 61003, MF_BYCOMMAND) & MF_CHECKED);
      EXPECT_FALSE(GetMenuState(languages, 61001, MF_BYCOMMAND) & MF_CHECKED);
      EXPECT_NE(velmar::MenuText(main.dlg().HelpMenuHandle()).find(u"Hilfe"), std::u16string::npos);
      EXPECT_TRUE(vt::WaitUntil([&] { return languageChanged().size() == 4; }));
      EXPECT_EQ(languageChanged(),
                (std::vector<std::string>{"AgendaPane", "ContactsPane", "MessagesPane", "PackagesPane"}));
    }
    // Disconnect for the next case; the loss comes from the device layer.
    PressConnect(main);
    ASSERT_TRUE(vt::WaitUntil([&] { return shell::State().linkState == MEC_ME_STATE_DISCONNECTED; }));
    ASSERT_TRUE(vt::WaitUntil([&] { return ButtonEnabled(main); }));
  }
  main.Quit();

  // The next start takes the third language as the current one: the phone
  // in that language asks nothing.
  RunningMain again;
  ASSERT_TRUE(again.up());
  Boxes boxes(again.threadId());
  boxes.Answer(1);
  PressConnect(again);
  ASSERT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);
  EXPECT_EQ(boxes.texts().size(), 1u);
}

// Start-up dialogs that choose the one phone and log "ann" in.
class LoginDialogs : public shell::StartupDialogs {
 public:
  int RunFirstSuperUser() override { return 0; }
  int RunDeviceChoice(const std::vector<_MEC_DEVICE_INFO>&) override { return 0; }
  int RunLogin(const char*, const char*, _MEC_USER_INFO& user) override {
    strcpy(user.userName, "ann");
    user.type = shell::SHELL_USER_LOGGED_IN;
    return 0;
  }
};

bool TrayShows(UINT id) {
  for (const auto& icon : velmar::notifyarea::Icons())
    if (icon.id == id && !icon.picture.pixels.empty()) return true;
  return false;
}

// The tray icon is there however the device layer's start ends, and the
// connect at start offers the phone's language as Connect does.
TEST_F(ConnectionTest, AtStartTheTrayIconIsThereAndTheStartUpConnectOffersThePhonesLanguage) {
  {
    SCOPED_TRACE("the device layer's start fails");
    folder_.SetFacade("STARTUP", "RESULT", "6");
    RunningMain main;
    ASSERT_TRUE(main.up());
    EXPECT_TRUE(TrayShows(shell::IDI_DISCONNECTED));
  }
  EXPECT_FALSE(TrayShows(shell::IDI_DISCONNECTED)) << "the quit takes it away";

  SCOPED_TRACE("a phone of the user logged in at start");
  folder_.SetFacade("STARTUP", "RESULT", "0");
  folder_.SetFacade("SEARCH", "DEVICES", "1");
  folder_.SetFacade("LANGUAGE", "INDEX", "1");
  folder_.SetConfig("UI_MAIN_SECTION", "UI_HAVING_ACCOUNTSTORE", "1");
  folder_.SetConfig("FEATURE_SWITCH", "FIRST_LOGIN", "1");
  RunningMain main(std::make_unique<LoginDialogs>());
  ASSERT_TRUE(main.up());
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);
  EXPECT_TRUE(TrayShows(shell::IDI_CONNECTED));
  // The question comes up over the main window once it is shown.
  std::string question = English("MAIN_LAB_CHANGE_LANGUAGE");
  question.replace(question.find("%s"), 2, "Deutsch");
  struct Search {
    HWND main, box = nullptr;
    std::string texts;
  } search{main.hwnd()};
  ASSERT_TRUE(vt::WaitUntil([&] {
    EnumThreadWindows(
        main.threadId(),
        [](HWND w, LPARAM p) {
          auto* s = reinterpret_cast<Search*>(p);
          if (w == s->main || !IsWindowVisible(w)) return TRUE;
          std::string all;
          for (const auto& c : vt::ReadControls(w)) all += velmar::Utf16ToUtf8(c.text) + "|";
          if (all.empty()) return TRUE;
          s->box = w;
          s->texts = all;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.box != nullptr;
  }));
  EXPECT_NE(search.texts.find(question), std::string::npos) << search.texts;
  PostMessageW(search.box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(vt::WaitUntil([&] { return !IsWindow(search.box) || !IsWindowVisible(search.box); }));
}

// ---- the build's device layer, the simulated phone and the real adb client

// The window's icon shows the same picture as icon resource `id`.
bool ShowsIcon(HWND window, UINT id) {
  auto shown = static_cast<HBITMAP>(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)));
  HICON wanted = LoadIconW(nullptr, MAKEINTRESOURCEW(id));
  velmar::gdi::PixelView a{}, b{};
  bool same = shown && wanted && velmar::gdi::BitmapPixels(shown, &a) &&
              velmar::gdi::BitmapPixels(static_cast<HBITMAP>(wanted), &b) && a.width == b.width &&
              a.height == b.height;
  for (int y = 0; same && y < a.height; ++y)
    same = memcmp(a.data + static_cast<size_t>(y) * a.stride, b.data + static_cast<size_t>(y) * b.stride,
                  static_cast<size_t>(a.width) * 4) == 0;
  if (wanted) DestroyIcon(wanted);
  return same;
}

std::string ItemText(HWND list, int row, int column) {
  WCHAR text[128] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return velmar::Utf16ToUtf8(text);
}

// A contact of the PC store ("family;given", one mobile number), built by
// the card formats and saved through the facade, as the contacts window
// saves one.
void SavePcContact(const char* name, const char* number) {
  HMODULE cards = LoadLibraryW(u"CardFormats.dll");
  ASSERT_NE(cards, nullptr);
  auto emit = reinterpret_cast<decltype(&emit_vcard_content)>(
      GetProcAddress(cards, MAKEINTRESOURCEA(CARDFORMATS_ORDINAL_EMIT_VCARD_CONTENT)));
  auto release = reinterpret_cast<decltype(&free_field_list)>(
      GetProcAddress(cards, MAKEINTRESOURCEA(CARDFORMATS_ORDINAL_FREE_FIELD_LIST)));
  ASSERT_TRUE(emit && release);
  TC_PBK_ENTRY entry{};
  entry.eLocation = MEC_LOCATION_PC;
  TC_PBK_FIELD* tel = nullptr;
  ASSERT_EQ(emit(PBK_KIND_N, 0, name, &entry.pFieldList), 1);
  ASSERT_EQ(emit(PBK_KIND_TEL, PBK_TYPE_CELL, number, &tel), 1);
  entry.pFieldList->pNext = tel;
  facade::Binder facade;
  EXPECT_EQ(facade.Call<DeviceFacadeOrdinal::MEC_NewContact>(MEC_ERROR_NOT_STARTED, &entry), MEC_ERROR_SUCCESS);
  release(entry.pFieldList);
}

// The main window in this process with the stand-in plug-ins, the build's
// DeviceFacade and the libraries it loads, and an adb server of the test's
// own that the simulated Android phone is plugged into and pulled out of.
class ConnectionThroughAdb : public ::testing::Test {
 protected:
  ConnectionThroughAdb() : folder_(false), phone_(phonesim::Fixture("android.phone")) {
    folder_.UseBuildDeviceLayer();
    folder_.SetConfig("ADB_SECTION", "ADB_PATH", "adb");
    folder_.SetConfig("ADB_SECTION", "ADB_SERVER_PORT", std::to_string(adb_.Port()));
    // The forward of the phone-side server takes a port nobody else uses.
    folder_.SetConfig("ADB_SECTION", "PCSUITE_PC_PORT", std::to_string(velmar::test::FreeTcpPort()));
    // The simulated phone speaks the second language; with only the first
    // listed, the connect asks nothing about switching.
    folder_.SetConfig("UI_LANG_SECTION", "LAN_COUNT", "1");
    shell::FacadeLink::Get().Reload();
  }
  ~ConnectionThroughAdb() override { vt::ClearAnswers(); }

  bool PlugIn(std::string* why) {
    int port = phone_.ListenAdb();
    if (port <= 0) return *why = "the simulator does not listen", false;
    serial_ = "127.0.0.1:" + std::to_string(port);
    return adb_.Connect(port, why);
  }
  // As the cable leaves: the adb server loses the phone.
  void PullOut() { adb_.Run({"disconnect", serial_}); }

  // Connect, the one phone listed in the choice and taken with OK.
  void ConnectThePhone(RunningMain& main) {
    rows_.clear();
    vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), u"", IDOK, {}, [this](HWND dlg) {
                      // The choice has the activation; the main window gave up its
                      // topmost place without taking it back.
                      choiceActive_ = GetActiveWindow() == dlg;
                      // What answered, so a failed connect says which window came instead.
                      answered_.clear();
                      for (const auto& c : vt::ReadControls(dlg)) answered_ += velmar::Utf16ToUtf8(c.text) + "|";
                      HWND list = vt::FindControl(dlg, 1014);
                      int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
                      for (int row = 0; row < count; ++row) rows_.push_back(ItemText(list, row, 0) + "|" + ItemText(list, row, 1));
                      PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    }});
    SendMessageW(main.hwnd(), WM_COMMAND, MAKEWPARAM(shell::IDC_BT_CONNECT, BN_CLICKED), 0);
  }
  // The adb server started with the phone plugged in, and the phone
  // connected by the main window.
  void PlugInAndConnect(RunningMain& main) {
    ASSERT_TRUE(adb_.Start());
    std::string why;
    ASSERT_TRUE(PlugIn(&why)) << why;
    ASSERT_TRUE(main.up());
    ConnectThePhone(main);
    ASSERT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);
  }
  void PressConnect(RunningMain& main) {
    SendMessageW(main.hwnd(), WM_COMMAND, MAKEWPARAM(shell::IDC_BT_CONNECT, BN_CLICKED), 0);
  }
  std::string ButtonText(RunningMain& main) { return velmar::Utf16ToUtf8(main.dlg().ConnectButtonText().str()); }
  bool ButtonEnabled(RunningMain& main) { return IsWindowEnabled(vt::FindControl(main.hwnd(), shell::IDC_BT_CONNECT)); }
  bool ButtonShows(RunningMain& main, const char* key) {
    return vt::WaitUntil([&] { return ButtonText(main) == English(key) && ButtonEnabled(main); }, kLimitMs);
  }
  int Connected() {
    return static_cast<int>(GetPrivateProfileIntW(u"UI_NETSET_SECTION", u"VELMAR_CONNECTED", -1,
                                                  velmar::Utf8ToUtf16((folder_.path() / "App.Config.ini").string()).c_str()));
  }
  // The plug-ins told the link state, in the order they were told.
  std::vector<std::pair<std::string, std::string>> Told() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& l : folder_.PluginJournal()) {
      size_t at = l.find(" DeviceState ");
      if (at != std::string::npos) out.emplace_back(l.substr(0, at), l.substr(at + 13));
    }
    return out;
  }
  // The eight plug-ins were told `state` in order, as the last eight words.
  bool ToldLast(const std::string& state, size_t total) {
    auto told = Told();
    if (told.size() != total) return false;
    for (size_t i = 0; i < kEightInOrder.size(); ++i) {
      const auto& [name, value] = told[total - kEightInOrder.size() + i];
      if (name != kEightInOrder[i] || value != state) return false;
    }
    return true;
  }

  static constexpr int kLimitMs = 30000;
  phonesim::AdbTestServer adb_;
  ShellFolder folder_;
  phonesim::PhoneSim phone_;
  std::string serial_;
  std::vector<std::string> rows_;
  bool choiceActive_ = false;
  std::string answered_;
};

TEST_F(ConnectionThroughAdb, ConnectALostLinkAndDisconnectAgainstTheSimulatedPhone) {
  ASSERT_TRUE(adb_.Start());
  RunningMain main;
  ASSERT_TRUE(main.up());

  // No phone on the adb server.
  Boxes boxes(main.threadId());
  boxes.Answer(1);
  PressConnect(main);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_TRUE(boxes.Saw(English("MAIN_INFO_DEVICE_NO_EXIST"))) << boxes.texts()[0];
  EXPECT_TRUE(ButtonShows(main, "MAIN_BTN_CONDEVICE_STATE_CONNECT"));
  EXPECT_TRUE(ShowsIcon(main.hwnd(), shell::IDI_DISCONNECTED));
  EXPECT_TRUE(Told().empty());

  // Plugged in: the search finds it, the choice lists it, OK connects.
  std::string why;
  ASSERT_TRUE(PlugIn(&why)) << why;
  ConnectThePhone(main);
  EXPECT_EQ(rows_, std::vector<std::string>{"QA8_CN1|ADB"}) << "the whole model";
  EXPECT_TRUE(choiceActive_);
  ASSERT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);
  EXPECT_EQ(DeviceNameText(*shell::State().currentDevice), serial_);
  EXPECT_TRUE(vt::WaitUntil([&] { return ToldLast("1", 8); }, kLimitMs));
  EXPECT_EQ(Connected(), 1);
  EXPECT_TRUE(ButtonShows(main, "MAIN_BTN_CONDEVICE_STATE_DISCONNECT"));
  EXPECT_TRUE(ShowsIcon(main.hwnd(), shell::IDI_CONNECTED));

  // Pulled out: the device layer reports the loss, and the main window
  // tells the user, once.
  boxes.Answer(1);
  PullOut();
  EXPECT_TRUE(vt::WaitUntil([&] { return ToldLast("2", 16); }, kLimitMs));
  EXPECT_EQ(Connected(), 0);
  EXPECT_TRUE(ButtonShows(main, "MAIN_BTN_CONDEVICE_STATE_CONNECT"));
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
  EXPECT_TRUE(ShowsIcon(main.hwnd(), shell::IDI_DISCONNECTED));
  EXPECT_TRUE(vt::WaitUntil([&] { return boxes.texts().size() == 2; }, kLimitMs));
  EXPECT_TRUE(boxes.Saw(English("MAIN_INFO_LINK_LOST"))) << boxes.texts().back();
  vt::ClearAnswers();

  // Plugged in again and connected; then the user disconnects.
  ASSERT_TRUE(adb_.Connect(std::stoi(serial_.substr(serial_.find(':') + 1)), &why)) << why;
  ConnectThePhone(main);
  ASSERT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED) << "answered: " << answered_;
  EXPECT_TRUE(vt::WaitUntil([&] { return ToldLast("1", 24); }, kLimitMs));
  EXPECT_EQ(Connected(), 1);
  // The user's own disconnect is no news: no notice comes of it.
  boxes.Answer(1);
  PressConnect(main);
  EXPECT_EQ(Connected(), 0);
  EXPECT_TRUE(vt::WaitUntil([&] { return ToldLast("2", 32); }, kLimitMs));
  EXPECT_TRUE(ButtonShows(main, "MAIN_BTN_CONDEVICE_STATE_CONNECT"));
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
  vt::PumpFor(500);
  EXPECT_EQ(boxes.texts().size(), 2u) << boxes.texts().back();
  EXPECT_EQ(vt::PendingAnswers(), 1u);
  vt::ClearAnswers();
  main.Quit();
}

// A phone that keeps silent about its clock (0x4102) holds no window:
// Connect links it, and the main window has ended the click and takes the
// next while the phone is still being asked (its answer held here). Before,
// the link's start waited out the question's 2 s on the main window's
// thread (a click on a tab was taken after 2.06 to 2.18 s).
TEST_F(ConnectionThroughAdb, APhoneSilentAboutItsClockHoldsNoWindow) {
  phone_.Hold(BK_CMD_CLOCK_QUERY);
  RunningMain main;
  const auto start = std::chrono::steady_clock::now();
  PlugInAndConnect(main);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("connect_seconds", std::to_string(seconds));
  facade::Binder facade;
  int ahead = 0;
  EXPECT_EQ(facade.Call<DeviceFacadeOrdinal::MEC_GetPhoneClockOffset>(MEC_ERROR_NOT_STARTED, &ahead), MEC_ERROR_BUSY)
      << "the clock is asked beside the start (connect took " << seconds << " s)";
  EXPECT_TRUE(phone_.WaitForCommands(BK_CMD_CLOCK_QUERY, 1, kLimitMs));
  phone_.ReleaseHeld();
  main.Quit();
}

// Another program of the suite took the forwards' lock and does not let go
// (stopped or hung; here a process that holds it until told): Connect gives
// up within its bound, says why, and leaves the button at Connect; once the
// lock is let go, Connect links the phone.
TEST_F(ConnectionThroughAdb, AForwardsLockHeldByAnotherProgramMakesConnectFailWithinItsBoundAndSaySo) {
  ASSERT_TRUE(adb_.Start());
  std::string why;
  ASSERT_TRUE(PlugIn(&why)) << why;
  RunningMain main;
  ASSERT_TRUE(main.up());
  const std::string lock = velmar::PrivateSubfolder(velmar::RuntimeFolder(), "forwards") + "/changing";
  velmar::test::LockHeldElsewhere holder(lock);
  ASSERT_TRUE(holder.held());

  // The choice answered with its one phone, then the notice.
  vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), u"", IDOK, {}, [](HWND dlg) {
                    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  }});
  Boxes boxes(main.threadId());
  boxes.Answer(1);
  const auto start = std::chrono::steady_clock::now();
  PressConnect(main);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_TRUE(boxes.Saw(English("MAIN_INFO_LINK_CHANGES_BUSY"))) << boxes.texts()[0];
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
  EXPECT_TRUE(ButtonShows(main, "MAIN_BTN_CONDEVICE_STATE_CONNECT"));
  EXPECT_EQ(Connected(), 0);
  vt::ClearAnswers();

  holder.Release();
  ConnectThePhone(main);
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED) << "answered: " << answered_;
  main.Quit();
}

// The names of the conversations are those of the PC's own contacts, not of
// the phone's copies the contacts window's load puts in the store: the real
// contacts and conversations windows, the simulated phone's contact "Lin;Wei"
// for +8613800138000 and the PC's contact "Lin ☕;Wei" of that number.
// Opening Contacts loads the phone (automatic loading on, as the options
// window offers it); Conversations then names the conversation after the
// PC's contact, in the list and in the conversation window (the message from
// the number without its "+86" too).
TEST_F(ConnectionThroughAdb, TheContactsWindowsLoadNamesTheConversationsInListAndWindow) {
  const std::filesystem::path plugins = velmar::test::BuildBinDir() / "UIPlugIn";
  folder_.ReplacePlugin("ContactsPane", plugins / "ContactsPane.so");
  folder_.ReplacePlugin("DialoguePane", plugins / "DialoguePane.so");
  folder_.SetConfig("REMEMBER_SELECTION_SECTION", "PB_AUTO_LOAD", "1");
  RunningMain main;
  ASSERT_NO_FATAL_FAILURE(PlugInAndConnect(main));
  ASSERT_NO_FATAL_FAILURE(SavePcContact("Lin ☕;Wei", "+8613800138000"));

  HWND view = main.dlg().BasicView()->m_hWnd;
  auto openModule = [&](int row) {
    const int button = shell::kModuleTable[row].button;
    PostMessageW(view, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(vt::FindControl(view, button)));
  };
  auto shown = [](const char* titleKey) {
    HWND w = FindWindowW(nullptr, velmar::Utf8ToUtf16(English(titleKey)).c_str());
    return w && IsWindowVisible(w) ? w : nullptr;
  };
  // The contacts window stays hidden until its load of the phone has ended.
  openModule(1);
  ASSERT_TRUE(vt::WaitUntil([&] { return shown("PB_LAB_TITLE_STR") != nullptr; }, kLimitMs));

  openModule(5);
  HWND conversations = nullptr;
  ASSERT_TRUE(vt::WaitUntil([&] { return (conversations = shown("SMS_CHAT_TITLE_STR")) != nullptr; }, kLimitMs));
  HWND list = vt::FindControl(conversations, 22006);
  int head = -1;
  ASSERT_TRUE(vt::WaitUntil(
      [&] {
        const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; row += 2)
          if (ItemText(list, row, 0).rfind("Wei Lin ☕<+8613800138000>(3)", 0) == 0) head = row;
        return head >= 0;
      },
      kLimitMs))
      << ItemText(list, 0, 0);

  // The conversation window, run by the list window on the main thread.
  LVITEMW select{};
  select.stateMask = select.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(head), reinterpret_cast<LPARAM>(&select));
  std::vector<std::string> rows;
  std::atomic<bool> seen{false};
  vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), velmar::Utf8ToUtf16(English("SMS_CHAT_SINGLE_STR")), IDCANCEL,
                  {}, [&](HWND w) {
                    HWND messages = vt::FindControl(w, 22013);
                    const int count = static_cast<int>(SendMessageW(messages, LVM_GETITEMCOUNT, 0, 0));
                    for (int row = 0; row < count; ++row) rows.push_back(ItemText(messages, row, 0));
                    seen = true;
                    PostMessageW(w, WM_COMMAND, MAKEWPARAM(22000, BN_CLICKED), 0);
                  }});
  PostMessageW(conversations, 1128, 0, 0);  // as a double click in the list
  ASSERT_TRUE(vt::WaitUntil([&] { return seen.load(); }, kLimitMs));
  // An entry's first row holds its header line.
  auto has = [&](const std::string& header) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(header + "\r\n", 0) == 0; });
  };
  EXPECT_TRUE(has("Wei Lin ☕<+8613800138000>")) << rows.size();
  EXPECT_TRUE(has("Wei Lin ☕<13800138000>"));
  main.Quit();
}

// A plug-in's window as the main window's thread finds it (null while none).
HWND PluginWindowOf(RunningMain& main, shell::PluginSlot slot) {
  struct Asked {
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> done{false};
  };
  auto asked = std::make_shared<Asked>();
  CUIMainDlg* dlg = &main.dlg();
  velmar::screen::RunOnWindowThread(main.hwnd(), [asked, dlg, slot] {
    HWND window = nullptr;
    if (PluginModule* plugin = dlg->Plugin(slot)) plugin->GetWindowHandle(&window, nullptr);
    asked->window = window;
    asked->done = true;
  });
  vt::WaitUntil([&] { return asked->done.load(); }, 30000);
  return asked->window;
}

// What a window shows of the phone: the rows of each list and tree, and
// which of its controls take input (Refresh and the like only while the
// phone is linked), in the order of its controls; a negative count is a
// disabled control.
std::vector<std::pair<int, LRESULT>> RowsOf(HWND window) {
  std::vector<std::pair<int, LRESULT>> rows;
  std::function<void(HWND)> walk = [&](HWND parent) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      WCHAR name[32] = {};
      GetClassNameW(c, name, 32);
      if (std::u16string(name) == WC_LISTVIEWW) rows.emplace_back(GetDlgCtrlID(c), SendMessageW(c, LVM_GETITEMCOUNT, 0, 0));
      if (std::u16string(name) == WC_TREEVIEWW) rows.emplace_back(GetDlgCtrlID(c), SendMessageW(c, TVM_GETCOUNT, 0, 0));
      if (!IsWindowEnabled(c)) rows.emplace_back(GetDlgCtrlID(c), -1);
      walk(c);
    }
  };
  walk(window);
  return rows;
}

std::string Described(const std::vector<std::pair<int, LRESULT>>& rows) {
  std::string out;
  for (const auto& [id, n] : rows) out += std::to_string(id) + (n < 0 ? ":off " : ":" + std::to_string(n) + " ");
  return out;
}

// Whether `again` shows at least what `first` showed: each list as many rows
// or more, and no control off that was on. A window seen as loaded when its
// lists stood still for a while may have been taken mid-load on a busy
// machine (its Refresh still off); the window made again then shows more.
bool AtLeastAsLoaded(const std::vector<std::pair<int, LRESULT>>& again,
                     const std::vector<std::pair<int, LRESULT>>& first) {
  auto has = [](const std::vector<std::pair<int, LRESULT>>& rows, int id, auto fits) {
    return std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.first == id && fits(r.second); });
  };
  for (const auto& [id, n] : first)
    if (n >= 0 && !has(again, id, [n = n](LRESULT m) { return m >= n; })) return false;
  for (const auto& [id, n] : again)
    if (n < 0 && !has(first, id, [](LRESULT m) { return m < 0; })) return false;
  return !again.empty();
}

// Another program destroys a module's window while the phone is linked (as
// `xdotool windowclose` does, which reaches the window as the screen's
// WindowGoneFromScreen): opened again, the module's window is made anew,
// hears of the link and loads the phone as the first one did, its lists
// as full. One row per module whose window shows the phone's data.
TEST_F(ConnectionThroughAdb, AModuleWindowDestroyedAndOpenedAgainWhileLinkedLoadsThePhoneAgain) {
  const struct {
    const char* library;
    shell::PluginSlot slot;
  } modules[] = {{"MessagesPane", shell::SLOT_MESSAGES}, {"ContactsPane", shell::SLOT_CONTACTS},
                 {"AgendaPane", shell::SLOT_CALENDAR},   {"HistoryPane", shell::SLOT_CALLLOG},
                 {"LinksPane", shell::SLOT_BOOKMARKS},   {"PackagesPane", shell::SLOT_APPS},
                 {"DialoguePane", shell::SLOT_CONVERSATIONS}, {"PostPane", shell::SLOT_EMAIL}};
  const std::filesystem::path plugins = velmar::test::BuildBinDir() / "UIPlugIn";
  for (const auto& m : modules) folder_.ReplacePlugin(m.library, plugins / (std::string(m.library) + ".so"));
  // Loads as the options window offers them.
  folder_.SetConfig("REMEMBER_SELECTION_SECTION", "SMS_AUTO_LOAD", "1");
  folder_.SetConfig("REMEMBER_SELECTION_SECTION", "PB_AUTO_LOAD", "1");
  RunningMain main;
  ASSERT_NO_FATAL_FAILURE(PlugInAndConnect(main));
  HWND view = main.dlg().BasicView()->m_hWnd;
  auto open = [&](shell::PluginSlot slot) {
    for (const shell::ModuleRow& row : shell::kModuleTable)
      if (row.slot == slot)
        SendMessageW(view, WM_COMMAND, MAKEWPARAM(row.button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(vt::FindControl(view, row.button)));
  };
  // The window, once shown with its lists as its load leaves them.
  auto loaded = [&](shell::PluginSlot slot, HWND not_, HWND* window, std::vector<std::pair<int, LRESULT>>* rows) {
    std::vector<std::pair<int, LRESULT>> last;
    int same = 0;
    return vt::WaitUntil(
        [&] {
          *window = PluginWindowOf(main, slot);
          if (!*window || *window == not_ || !IsWindowVisible(*window)) return false;
          *rows = RowsOf(*window);
          LRESULT total = 0;
          for (const auto& r : *rows) total += std::max<LRESULT>(r.second, 0);
          same = *rows == last && total > 0 ? same + 1 : 0;
          last = *rows;
          vt::PumpFor(200);
          return same >= 5;
        },
        kLimitMs);
  };
  for (const auto& m : modules) {
    SCOPED_TRACE(m.library);
    open(m.slot);
    HWND first = nullptr;
    std::vector<std::pair<int, LRESULT>> rows;
    ASSERT_TRUE(loaded(m.slot, nullptr, &first, &rows)) << Described(rows);
    velmar::screen::WindowGoneFromScreen(first);
    ASSERT_TRUE(vt::WaitUntil([&] { return !IsWindow(first) && IsWindowVisible(main.hwnd()); }, kLimitMs));

    open(m.slot);
    HWND again = nullptr;
    std::vector<std::pair<int, LRESULT>> rowsAgain;
    EXPECT_TRUE(vt::WaitUntil(
        [&] {
          again = PluginWindowOf(main, m.slot);
          rowsAgain = again && again != first && IsWindowVisible(again) ? RowsOf(again) : rowsAgain;
          return AtLeastAsLoaded(rowsAgain, rows);
        },
        kLimitMs))
        << "first " << Described(rows) << "again " << Described(rowsAgain);
    // Back to the main window for the next module.
    SendMessageW(main.hwnd(), WM_SYSCOMMAND, SC_PREVWINDOW, 0);
  }
  main.Quit();
}

TEST_F(ConnectionThroughAdb, ANewSmsAndACallFromThePhoneReachTheUserWhileTheLinkStaysWatched) {
  namespace fs = std::filesystem;
  // The new-message sound through a player that writes down what it plays.
  fs::create_directories(folder_.path() / "Sound");
  std::ofstream(folder_.path() / "Sound" / "new.wav") << "RIFF";
  std::ofstream(folder_.path() / "GeneralCfg.xml")
      << "<GeneralConfig><SoundConfig><NewSmsSound>\\Sound\\new.wav</NewSmsSound></SoundConfig></GeneralConfig>";
  const fs::path player = folder_.path() / "player", played = folder_.path() / "played";
  std::ofstream(player) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << played.string() << "'\n";
  fs::permissions(player, fs::perms::owner_all);
  folder_.SetConfig("APP_SECTION", "APP_SOUND_PLAYER", player.string());
  ASSERT_TRUE(adb_.Start());
  std::string why;
  ASSERT_TRUE(PlugIn(&why)) << why;
  RunningMain main;
  ASSERT_TRUE(main.up());
  ConnectThePhone(main);
  ASSERT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);

  // A text message comes in: the notice shows above the taskbar, the
  // messages window gets the message, the sound plays.
  phone_.ReceiveSms("+4930123456", "Dinner at eight?");
  CMessagesPaneReceiverDlg* notice = main.dlg().NewMessageNotice();
  ASSERT_TRUE(notice);
  CString one;
  one.Format(velmar::Utf8ToUtf16(English("SMS_REIV_STR")).c_str(), 1);
  HWND label = vt::FindControl(notice->m_hWnd, CMessagesPaneReceiverDlg::IDC_LABEL);
  EXPECT_TRUE(vt::WaitUntil([&] { return notice->IsWindowVisible() && velmar::WindowTextOf(label) == one.str(); },
                            kLimitMs));
  RECT r{};
  notice->GetWindowRect(&r);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(r.bottom, work.bottom);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  // The messages window (its stand-in) gets the message by its handle.
  auto arrived = [&] {
    std::vector<std::string> out;
    for (const auto& l : folder_.PluginJournal())
      if (l.find(" NewSms ") != std::string::npos && l.rfind("MessagesPane ", 0) == 0) out.push_back(l);
    return out;
  };
  EXPECT_TRUE(vt::WaitUntil([&] { return !arrived().empty(); }, kLimitMs));
  EXPECT_EQ(arrived(), std::vector<std::string>{"MessagesPane NewSms +4930123456|Dinner at eight?"});
  EXPECT_TRUE(vt::WaitUntil([&] { return velmar::test::ReadFile(played).find("new.wav") != std::string::npos; },
                            kLimitMs));

  // A call comes in: the main window shows its notice, and while the user
  // has it up the device layer goes on: a load runs to its end and a lost
  // link is reported.
  std::atomic<HWND> callBox{nullptr};
  std::atomic<DWORD> callThread{0};
  // In the language of the suite's texts.
  vt::AnswerNext({vt::ModalKind::MessageBox, 0, velmar::Utf8ToUtf16(English("MAIN_INFO_INCOMING_CALL")), IDOK, {},
                  [&](HWND box) {
                    callThread = GetCurrentThreadId();
                    callBox = box;
                  }});
  phone_.SendNotice(BK_NOTICE_INCOMING_CALL);
  ASSERT_TRUE(vt::WaitUntil([&] { return callBox.load() != nullptr; }, kLimitMs));
  EXPECT_EQ(callThread.load(), main.threadId()) << "shown by the main window, not on the device layer's thread";
  facade::Binder facade;
  EXPECT_EQ((facade.Call<DeviceFacadeOrdinal::MEC_LoadMessages>(MEC_ERROR_NOT_STARTED, MEC_LOCATION_PHONE)),
            MEC_ERROR_SUCCESS);
  Boxes lost(main.threadId());
  lost.Answer(1);
  PullOut();
  EXPECT_TRUE(vt::WaitUntil([&] { return shell::State().linkState == MEC_ME_STATE_DISCONNECTED; }, kLimitMs));
  EXPECT_TRUE(IsWindow(callBox.load())) << "the loss came while the call notice was up";
  EXPECT_TRUE(vt::WaitUntil([&] { return lost.Saw(English("MAIN_INFO_LINK_LOST")); }, kLimitMs)) << "told over it";
  vt::ClearAnswers();
  PostMessageW(callBox.load(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(ButtonShows(main, "MAIN_BTN_CONDEVICE_STATE_CONNECT"));
  main.Quit();
}

// The quit through the tray menu while the messages window's first load of
// 2,000 messages holds the user in the wait window: the window's Close stops
// the load (which closes no wait window), the quit ends the program, and the
// PC store, read afterwards by the outside sqlcipher tool, holds only whole
// messages of the phone.
TEST_F(ConnectionThroughAdb, AQuitDuringALoadOf2000MessagesEndsTheLoadAndTheProgramLeavingTheStoreAsItWas) {
  namespace fs = std::filesystem;
  folder_.ReplacePlugin("MessagesPane", velmar::test::BuildBinDir() / "UIPlugIn" / "MessagesPane.so");
  folder_.SetConfig("REMEMBER_SELECTION_SECTION", "SMS_AUTO_LOAD", "1");
  for (int i = 0; i < 2000; ++i) {
    phonesim::SimMessage m;
    m.memory = 6;
    m.box = i % 4 == 0 ? 16 : 15;
    m.index = static_cast<uint32_t>(1000 + i);
    m.kind = 1;
    const uint16_t t[6] = {2012, static_cast<uint16_t>(1 + i % 12), static_cast<uint16_t>(1 + i % 28),
                           static_cast<uint16_t>(i % 24), static_cast<uint16_t>(i % 60), 0};
    std::copy(t, t + 6, m.time);
    m.address = "+86139" + std::to_string(10000000 + i % 300);
    m.data = "Message " + std::to_string(i) + ": the train is stuck outside the station, wait for me.";
    phone_.Messages().Add(std::move(m));
  }
  // Each message as a row holds it: an MMS by its subject, an SMS by its text.
  std::set<std::string> whole;
  for (uint32_t memory : {5u, 6u, 7u})
    for (const auto& m : phone_.Messages().Messages(memory)) whole.insert(m.kind == 0 ? m.subject + "|" : "|" + m.data);
  // From the 100th message read on, the phone keeps its answers: the quit
  // comes in the middle of the load however fast the machine is.
  phone_.HoldOnCommand(0x0E23, 100);
  ASSERT_TRUE(adb_.Start());
  std::string why;
  ASSERT_TRUE(PlugIn(&why)) << why;
  RunningMain main;
  ASSERT_TRUE(main.up());
  ConnectThePhone(main);
  ASSERT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);

  auto waitWindows = [] {
    size_t n = 0;
    for (const auto& r : vt::ModalJournal()) n += r.title == u"Velmar - please wait";
    return n;
  };
  const size_t waitsBefore = waitWindows();
  HWND view = main.dlg().BasicView()->m_hWnd;
  PostMessageW(view, WM_COMMAND, MAKEWPARAM(shell::kModuleTable[0].button, BN_CLICKED),
               reinterpret_cast<LPARAM>(vt::FindControl(view, shell::kModuleTable[0].button)));
  ASSERT_TRUE(vt::WaitUntil([&] { return waitWindows() > waitsBefore && phone_.CommandsReceived(0x0E23) >= 100; },
                            kLimitMs));
  ASSERT_NE(main.dlg().BasicView()->WaitWindow(), nullptr) << "the load ended before the quit";

  // The phone answers again once the quit is under way (its question is
  // up): the quit then meets a load that is running, not one that waits
  // for an answer.
  vt::AnswerNext({vt::ModalKind::Dialog, main.threadId(), {}, IDOK, {}, [this](HWND ask) {
                    phone_.ReleaseHeld();
                    PostMessageW(ask, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  }});
  PostMessageW(main.hwnd(), WM_COMMAND, 32785, 0);
  if (!vt::WaitUntil([&] { return main.ended(); }, kLimitMs)) {
    if (HWND wait = FindWindowW(nullptr, u"Velmar - please wait")) PostMessageW(wait, WM_CLOSE, 0, 0);
    FAIL() << "the quit waited on the load's wait window";
  }
  // The load ended with the program: the phone's messages were not read to
  // the end.
  const size_t read = phone_.CommandsReceived(0x0E23);
  EXPECT_LT(read, 2000u);
  EXPECT_EQ(Connected(), 0);

  // The store as an outside reader finds it.
  WCHAR key[80] = {};
  GetPrivateProfileStringW(u"DATABASE_KEY", u"RAW_KEY", u"", key, 80,
                           velmar::Utf8ToUtf16((folder_.path() / "Database.Key.ini").string()).c_str());
  ASSERT_EQ(velmar::Utf16ToUtf8(key).size(), 64u);
  const std::string script = "PRAGMA key = \"x'" + velmar::Utf16ToUtf8(key) +
                             "'\";\n.headers off\n.print check:\nPRAGMA integrity_check;\n"
                             "select 'row:' || coalesce(Title, '') || '|' || Content from SMS;\n";
  std::string out;
  ASSERT_EQ(velmar::test::RunProgram({"sqlcipher", (folder_.path() / "Database" / "sms.db").string()}, out, &script), 0)
      << out;
  std::istringstream lines(out);
  bool ok = false, check = false;
  size_t rows = 0;
  for (std::string line; std::getline(lines, line);) {
    if (check) ok = line == "ok";
    check = line == "check:";
    if (line.rfind("row:", 0) != 0) continue;
    ++rows;
    EXPECT_TRUE(whole.count(line.substr(4))) << "not a whole message: " << line;
  }
  EXPECT_TRUE(ok) << out;
  // A load that did not end whole leaves the phone's copy as it was before
  // it (none here, the phone's first load): nothing it read is kept.
  EXPECT_EQ(rows, 0u) << out;
}

}  // namespace
