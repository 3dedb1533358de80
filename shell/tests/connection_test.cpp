// The Connect button: search, choice, start, the link state told to the
// plug-ins and the settings file, a lost link, and disconnecting.
#include <gtest/gtest.h>

#include <string>

#include "platform/controls/commctrl.h"
#include "platform/core/module.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "shell/ConnectWizard.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/ShellState.h"
#include "shell/tests/shell_fixture.h"

namespace {

using shelltest::RunningMain;
using shelltest::ShellFolder;
namespace vt = velmar::testing;

std::string English(const char* key) {
  WCHAR out[1024] = {};
  auto file = velmar::test::BuildBinDir() / "Resource" / "Language" / "English.ini";
  GetPrivateProfileStringW(u"StringTable", velmar::Utf8ToUtf16(key).c_str(), u"", out, 1024,
                           velmar::Utf8ToUtf16(file.string()).c_str());
  return velmar::Utf16ToUtf8(out);
}

// The texts of every notice box and dialog the next modal windows show,
// each answered with `result`.
struct Boxes {
  explicit Boxes(DWORD thread) : thread(thread) {}
  DWORD thread;
  std::vector<std::string> texts;
  void Answer(int count, int result = IDOK) {
    for (int i = 0; i < count; ++i)
      vt::AnswerNext({vt::ModalKind::Dialog, thread, u"", result, {}, [this, result](HWND box) {
                        std::string all;
                        for (const auto& c : vt::ReadControls(box)) all += velmar::Utf16ToUtf8(c.text) + "|";
                        WCHAR title[128] = {};
                        GetWindowTextW(box, title, 128);
                        texts.push_back(velmar::Utf16ToUtf8(title) + "|" + all);
                        PostMessageW(box, WM_COMMAND, MAKEWPARAM(result, BN_CLICKED), 0);
                      }});
  }
  bool Saw(const std::string& text) const {
    for (const auto& t : texts)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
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
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.Saw(English(c.key))) << boxes.texts[0];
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
  ASSERT_EQ(boxes.texts.size(), 1u);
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
  EXPECT_TRUE(vt::WaitUntil([&] { return States("1").size() == 8; }, 5000));
  EXPECT_EQ(States("1"), kEightInOrder);
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_CONNECTED);
  EXPECT_EQ(DeviceNameText(*shell::State().currentDevice), "phone1");
  EXPECT_EQ(Connected(), 1);
  EXPECT_EQ(ButtonText(main), English("MAIN_BTN_CONDEVICE_STATE_DISCONNECT"));

  // The phone ends the link: the device layer's thread reports it.
  auto drop = reinterpret_cast<void (*)()>(
      GetProcAddress(LoadLibraryW(u"DeviceFacade.dll"), "FacadeStandInDropLink"));
  ASSERT_NE(drop, nullptr);
  drop();
  ASSERT_TRUE(vt::WaitUntil([&] { return States("2").size() == 8; }, 5000));
  EXPECT_EQ(States("2"), kEightInOrder);
  EXPECT_EQ(Connected(), 0);
  ASSERT_TRUE(vt::WaitUntil([&] { return ButtonText(main) == English("MAIN_BTN_CONDEVICE_STATE_CONNECT"); }, 5000));
  EXPECT_TRUE(ButtonEnabled(main));
  EXPECT_EQ(shell::State().linkState, MEC_ME_STATE_DISCONNECTED);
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
  ASSERT_TRUE(vt::WaitUntil([&] { return ButtonText(main) == English("MAIN_BTN_CONDEVICE_STATE_CONNECT"); }, 5000));
  EXPECT_EQ(States("2"), kEightInOrder);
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

}  // namespace
