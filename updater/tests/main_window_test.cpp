// The updater's main window: its start-up and what ends it early, the
// language it chooses alone, closing, the firmware-only labels, the results
// of the update process window, the system menu, and the localized box.
#include <gtest/gtest.h>

#include "platform/controls/menu.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "updater/tests/updater_fixture.h"

namespace {

using namespace updatertest;
using updater::IDC_MAIN_CLOSE;
using updater::IDC_MAIN_HINT;
using updater::IDC_MAIN_STATUS;
namespace vt = velmar::testing;
namespace fs = std::filesystem;

// Puts a bar after each text, so one comparison checks the boxes' number and order as well as
// their wording: two boxes "a" and "b" give "a|b|", and a box shown twice does not pass for one.
std::u16string Journalled(vt::ModalKind kind) {
  std::u16string texts;
  for (const auto& r : vt::ModalJournal())
    if (r.kind == kind) texts += r.text + u"|";
  return texts;
}

// The journal and the timings are shared by the whole process, so the fixture resets them around
// each test. The folder is left to the test bodies, since many need a fresh one per row or must
// change it before the updater starts.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    vt::ClearModalJournal();
    updater::Timing() = {};
    // Set after the reset above, which would wipe it. It keeps the wait for a monitor that gives
    // no interface short.
    updater::Timing().monitorWaitMs = 50;
  }
  ~MainWindowTest() override { updater::Timing() = {}; }
};

// Each failed load tells the user, lets go of what was loaded and ends the
// program before any window of it shows.
TEST_F(MainWindowTest, AFailedLoadIsToldAndNothingIsLeftLoaded) {
  // One way to spoil a folder before the start. agentReleased is false only where the agent's
  // library is missing; in the other rows the library was there to load, so one UnInit call must
  // follow, even when it gave no interface.
  struct Row {
    const char* name;
    std::function<void(UpdaterFolder&)> spoil;
    const char16_t* message;
    bool agentReleased;
  } rows[] = {
      {"no agent", [](UpdaterFolder& f) { fs::remove(f.path() / "FetchEngine.so"); }, updater::kAgentLoadFailed, false},
      {"an agent without interface", [](UpdaterFolder& f) { f.SetAgent("NoInterface", "1"); }, updater::kAgentLoadFailed,
       true},
      {"no monitor", [](UpdaterFolder& f) { fs::remove(f.path() / "PlugWatch.so"); }, updater::kMonitorLoadFailed,
       true},
      {"a monitor without its export",
       [](UpdaterFolder& f) {
         // The agent's library under the monitor's name is a file that loads but lacks the
         // monitor's export, so this row fails at the lookup and not at the load.
         fs::remove(f.path() / "PlugWatch.so");
         fs::copy_file(f.path() / "FetchEngine.so", f.path() / "PlugWatch.so");
       },
       updater::kMonitorLoadFailed, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    UpdaterFolder folder;
    row.spoil(folder);
    vt::ClearModalJournal();
    // Queued before the dialog is made, because its constructor shows the box and would wait there
    // for an answer. The thread is this one: the test builds the dialog itself, without
    // RunningUpdater.
    vt::AnswerNext({vt::ModalKind::MessageBox, GetCurrentThreadId(), {}, IDOK});
    {
      // The arguments outlive a single dialog, so they are emptied here; otherwise a main
      // program's handle from an earlier test could make this start an attached one.
      updater::SetCommandLineArguments({});
      CUpdaterMainDlg dlg;
      EXPECT_FALSE(dlg.StartedUp());
      EXPECT_EQ(dlg.m_hWnd, nullptr);
      EXPECT_EQ(dlg.ConfirmWindow(), nullptr);
      EXPECT_EQ(dlg.Context().agent, nullptr);
      EXPECT_EQ(dlg.Context().monitor, nullptr);
    }
    EXPECT_EQ(Journalled(vt::ModalKind::MessageBox), std::u16string(row.message) + u"|");
    // Counted after the dialog is gone, so calls from its constructor and its destructor both
    // show. Exactly one means the agent was neither left initialized nor released twice.
    EXPECT_EQ(CountPrefix(folder.AgentCalls(), "UnInit"), row.agentReleased ? 1u : 0u);
    // The folders are made and written at every start, also a failed one.
    EXPECT_TRUE(fs::is_directory(folder.path() / "download"));
    EXPECT_EQ(folder.Update("Service", "UPDATE_PATH"), (folder.path() / "download").string() + "/");
    EXPECT_EQ(folder.Update("Service", "APP_PATH"), folder.path().string() + "/");
  }
}

TEST_F(MainWindowTest, AMonitorThatGivesNoInterfaceIsToldAfterTheWait) {
  UpdaterFolder folder;
  folder.SetMonitor("NoInterface", "1");
  // The box comes up on the updater's own thread, which does not run yet, so no thread id can be
  // given and the text identifies the box instead.
  vt::AnswerNext({vt::ModalKind::MessageBox, 0, updater::kMonitorLoadFailed, IDOK});
  RunningUpdater updater;
  // The test waits for the end rather than asserting up(), since this start is meant to fail.
  // EndedAtStart then tells the failure from an ordinary close.
  ASSERT_TRUE(vt::WaitUntil([&] { return updater.ended(); }));
  EXPECT_TRUE(updater.dlg().EndedAtStart());
  EXPECT_EQ(Journalled(vt::ModalKind::MessageBox), std::u16string(updater::kMonitorLoadFailed) + u"|");
}

TEST_F(MainWindowTest, AloneTheLanguageComesFromTheLocaleAmongTheSuitesLanguages) {
  // The locale's language decides, not its country: de_AT would lead to German.ini as de_DE does,
  // and gets English only because that row removes the file. xx_XX matches no language of the
  // suite and falls back to English too.
  struct Row {
    const char* locale;
    bool germanFile;
    const char* expected;
  } rows[] = {
      {"de_DE.UTF-8", true, "\\Resource\\Language\\German.ini"},
      {"xx_XX", true, "\\Resource\\Language\\English.ini"},
      // The suite's German file is missing: nothing names a file that is not there.
      {"de_AT", false, "\\Resource\\Language\\English.ini"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale);
    UpdaterFolder folder;
    if (!row.germanFile) fs::remove(folder.path() / "Resource" / "Language" / "German.ini");
    // Names a file that does not exist, so the expected value can only be there if the updater
    // wrote it, also in the rows that end with English.
    folder.SetConfig("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\Nowhere.ini");
    velmar::test::ScopedEnv locale("LC_ALL", row.locale);
    {
      RunningUpdater updater;
      ASSERT_TRUE(updater.up());
    }
    EXPECT_EQ(folder.Config("APP_SECTION", "APP_STRING_FILE"), row.expected);
  }
  // Started by the main program, the suite's language stays.
  UpdaterFolder folder;
  // Configuration and locale disagree on purpose: had the attached updater followed the locale,
  // the entry would now name German.ini.
  folder.SetConfig("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\English.ini");
  velmar::test::ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
  FakeMainProgram main;
  RunningUpdater updater({main.Argument()});
  ASSERT_TRUE(updater.up());
  EXPECT_EQ(folder.Config("APP_SECTION", "APP_STRING_FILE"), "\\Resource\\Language\\English.ini");
}

TEST_F(MainWindowTest, AttachedEveryCloseHidesAloneCloseEnds) {
  UpdaterFolder folder;
  FakeMainProgram main;
  RunningUpdater updater({main.Argument()});
  ASSERT_TRUE(updater.up());
  // The window's button, the system menu's own close item (32) and the system's SC_CLOSE take
  // different ways into the window, and each must hide it without ending the updater.
  const std::function<void()> closes[] = {
      [&] { vt::ClickButton(updater.hwnd(), IDC_MAIN_CLOSE); },
      [&] { SendMessageW(updater.hwnd(), WM_SYSCOMMAND, 32, 0); },
      [&] { SendMessageW(updater.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); },
  };
  for (const auto& close : closes) {
    ShowWindow(updater.hwnd(), SW_SHOW);
    close();
    EXPECT_FALSE(updater.Visible());
    EXPECT_FALSE(updater.ended());
  }
  SendMessageW(updater.hwnd(), WM_SYSCOMMAND, SC_PREVWINDOW, 0);
  EXPECT_TRUE(updater.Visible());
  // The attached updater has to be gone before the second one starts in the same process and
  // folder.
  updater.Quit();

  RunningUpdater alone;
  ASSERT_TRUE(alone.up());
  // The click is not waited for, because it ends the very window it goes to; the wait below
  // watches for the end instead.
  vt::ClickButton(alone.hwnd(), IDC_MAIN_CLOSE, vt::Wait::No);
  EXPECT_TRUE(vt::WaitUntil([&] { return alone.ended(); }));
}

TEST_F(MainWindowTest, FirmwareOnlyUnlessSwitchedOffHidesTheSoftwareVersion) {
  for (const char* value : {"", "1", "0"}) {
    SCOPED_TRACE(value);
    UpdaterFolder folder;
    // One round takes the key out of the file instead of setting it, so a missing switch is
    // covered and must hide the software version just as "1" does.
    if (*value) folder.SetConfig("FEATURE_SWITCH", "UPDATE_FIRMWARE_ONLY", value);
    else folder.RemoveConfig("FEATURE_SWITCH", "UPDATE_FIRMWARE_ONLY");
    RunningUpdater updater;
    ASSERT_TRUE(updater.up());
    const bool shown = std::string(value) == "0";
    EXPECT_EQ(IsWindowVisible(GetDlgItem(updater.hwnd(), updater::IDC_MAIN_SOFTWARE_CAP)) != FALSE, shown);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(updater.hwnd(), updater::IDC_MAIN_SOFTWARE)) != FALSE, shown);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(updater.hwnd(), updater::IDC_MAIN_FIRMWARE)));
  }
}

TEST_F(MainWindowTest, TheResultsOfTheProcessWindowSetTheHintAndShowTheWindow) {
  UpdaterFolder folder;
  FakeMainProgram main;
  RunningUpdater updater({main.Argument()});
  ASSERT_TRUE(updater.up());
  // Each result code with the text it must leave in the hint. Codes 6 and 14 still relabel the
  // close button, but neither change the hint nor bring up the window.
  const struct {
    WPARAM code;
    const char* key;  // null: the hint stays and the window is not shown
  } rows[] = {{4, "UPDATER_CANCELDOWNLOAD_STR"},         {5, "UPDATER_CHECKSTATE_DOWNLOADFAILED_STR"},
              {8, "UPDATER_CANCELUNPACK_STR"},           {10, "UPDATER_PACKAGEUNPACK_FAILED_STR"},
              {11, "UPDATER_DRIVERINSTALL_FAILED_STR"},  {12, "UPDATER_UPDATE_FIRMWARE_FAILED_STR"},
              {13, "UPDATER_UPDATE_FIRMWARE_CANCELED_STR"}, {6, nullptr},
              {14, nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    // Hidden anew for each row, so a visible window afterwards is the work of this result and not
    // of the row before.
    ShowWindow(updater.hwnd(), SW_HIDE);
    updater.OnWindowThread([&] {
      // Planted values: "earlier" shows whether the hint was left alone, and "Close" shows that
      // the result itself set the button to the OK text.
      updater.dlg().SetActionHint(u"earlier");
      SetDlgItemTextW(updater.hwnd(), IDC_MAIN_CLOSE, u"Close");
    });
    EXPECT_EQ(SendMessageW(updater.hwnd(), updater::WM_UPDATER_RESULT, row.code, 0), 1);
    EXPECT_EQ(updater.Label(IDC_MAIN_CLOSE), Text("UPDATER_STR_OK"));
    EXPECT_EQ(updater.Label(IDC_MAIN_HINT), row.key ? Text(row.key) : u"earlier");
    EXPECT_EQ(updater.Visible(), row.key != nullptr);
  }
  // A download the agent refused for a reason: the outcome says why.
  CUpdateProcessDlg* process = updater.dlg().ProcessWindow();
  // Step states are numbered apart from the result codes above: a process window closed in state 4
  // gives the text listed for code 5, and one closed in state 12 the text for code 13.
  updater.OnWindowThread([&] { process->SetStepState(1); });
  process->SetDownloadResult(0, updater::DOWNLOAD_FAILURE_NO_ROOM);
  // The result is taken up asynchronously, so OnOK must wait for state 4; called earlier, it would
  // close a run still in state 1.
  ASSERT_TRUE(vt::WaitUntil([&] { return process->StepState() == 4; }));
  updater.OnWindowThread([&] { process->OnOK(); });
  EXPECT_EQ(updater.Label(IDC_MAIN_HINT),
            Text("UPDATER_CHECKSTATE_DOWNLOADFAILED_STR") + u" " + Text("UPDATER_REASON_NO_ROOM"));
  // A run cancelled once it had switched the phone: the outcome says that
  // the phone stays in its flashing mode, and what to do.
  updater.OnWindowThread([&] {
    process->SetStepState(12);
    process->Process().PhoneSwitched();
    process->OnOK();
  });
  EXPECT_EQ(updater.Label(IDC_MAIN_HINT),
            Text("UPDATER_UPDATE_FIRMWARE_CANCELED_STR") + u" " + Text("UPDATER_REASON_LEFT_IN_FLASH_MODE"));
}

// A flashing is never stopped halfway: its window destroyed meanwhile (by
// another program) comes back made anew, showing the run as it stands, and
// nothing is told before the run ends.
TEST_F(MainWindowTest, AFlashingWhoseWindowIsDestroyedComesBackInANewOne) {
  UpdaterFolder folder;
  FakeMainProgram main;
  RunningUpdater updater({main.Argument()});
  ASSERT_TRUE(updater.up());
  CUpdateProcessDlg* process = updater.dlg().ProcessWindow();
  updater.OnWindowThread([&] {
    updater.context().selection->SetDoc(
        u"<UpdateConfig><UpdateFiles><UpdateFile Filename=\"fw.zip\" Class=\"Firmware Version\"/></UpdateFiles>"
        u"</UpdateConfig>");
    // A failed assertion here leaves only the lambda, not the test. The worker is then not
    // started, and the wait for DownloadPackages below fails in its turn.
    ASSERT_TRUE(process->ReadChosenPackages());
    process->ShowWindow(SW_SHOW);
    process->StartWorkerThread(1);
  });
  // The run the user started has handed its download over: it flashes now.
  ASSERT_TRUE(vt::WaitUntil([&] { return CountPrefix(folder.AgentCalls(), "DownloadPackages") == 1; }));
  // Kept before the window is destroyed, since m_hWnd changes when the new one is made and the old
  // handle is what it is compared with.
  const HWND first = process->m_hWnd;
  updater.OnWindowThread([&] {
    // State, step text and destruction go in one call on the window's thread, so no other message
    // is handled between them and the window is lost exactly in state 9.
    process->SetStepState(9);
    process->Process().ReportStep(u"writing");
    updater.dlg().SetActionHint(u"earlier");
    DestroyWindow(first);
  });
  // For a while there may be no window at all, or a new one not yet shown, so all three conditions
  // are needed.
  ASSERT_TRUE(vt::WaitUntil([&] { return process->m_hWnd && process->m_hWnd != first && process->IsWindowVisible(); }));
  // The state belongs to the dialog object and survives its window, but the step text must be
  // written again into the new window's control. An unchanged hint shows that no outcome was
  // reported.
  EXPECT_EQ(process->StepState(), 9);
  EXPECT_EQ(process->Text(updater::IDC_PROCESS_STEP_DETAIL).str(), u"writing");
  EXPECT_EQ(updater.Label(IDC_MAIN_HINT), u"earlier");
}

// Shown again after an outcome, the window names the phone's status as the
// watch last saw it: in its flashing mode, not merely ready.
TEST_F(MainWindowTest, ShownAgainTheStatusIsTheOneLastSeen) {
  UpdaterFolder folder;
  folder.SetMonitor("State", "1");
  FakeMainProgram main;
  RunningUpdater updater({main.Argument()});
  ASSERT_TRUE(updater.up());
  // The watch reports after the start, so the flash mode label has to arrive before the result is
  // sent; otherwise the last check could not tell a kept status from a late one.
  ASSERT_TRUE(vt::WaitUntil([&] {
    return updater.Label(IDC_MAIN_STATUS) == Text("UPDATER_MAIN_LBL_DeviceStatus_FlashMode");
  }));
  SendMessageW(updater.hwnd(), updater::WM_UPDATER_RESULT, 12, 0);
  EXPECT_TRUE(updater.Visible());
  EXPECT_EQ(updater.Label(IDC_MAIN_STATUS), Text("UPDATER_MAIN_LBL_DeviceStatus_FlashMode"));
}

// Records whether the window was topmost whenever it was seen visible.
class TopmostWatch : public velmar::WindowObserver {
 public:
  explicit TopmostWatch(HWND hwnd) : hwnd_(hwnd) { velmar::AddWindowObserver(this); }
  ~TopmostWatch() override { velmar::RemoveWindowObserver(this); }
  void OnVisibilityChanged(HWND h) override { Note(h); }
  void OnZOrderChanged(HWND h) override { Note(h); }
  void OnFrameChanged(HWND h) override { Note(h); }
  bool sawTopmostVisible() const { return topmostVisible_; }

 private:
  // The flag is only ever set, so a topmost phase that is over before the test looks is still
  // caught. All three notices lead here because the window may become visible first or topmost
  // first. Other windows' notices are ignored, and the flag is atomic as the notices come on the
  // updater's thread.
  void Note(HWND h) {
    if (h == hwnd_ && IsWindowVisible(h) && (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST)) topmostVisible_ = true;
  }
  HWND hwnd_;
  std::atomic<bool> topmostVisible_{false};
};

TEST_F(MainWindowTest, AResultWhileHiddenShowsTheWindowTopmostThenAsANormalWindowInFront) {
  UpdaterFolder folder;
  RunningUpdater updater;
  ASSERT_TRUE(updater.up());
  ShowWindow(updater.hwnd(), SW_HIDE);
  // Made after the window was hidden, so earlier showings do not count, and declared after the
  // updater, so it is unregistered before the updater goes.
  TopmostWatch watch(updater.hwnd());
  SendMessageW(updater.hwnd(), updater::WM_UPDATER_RESULT, 5, 0);
  EXPECT_TRUE(watch.sawTopmostVisible());
  EXPECT_TRUE(updater.Visible());
  EXPECT_FALSE(GetWindowLongW(updater.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetForegroundWindow(), updater.hwnd());
}

// Reads the menu by position, because separators have no id of their own: each comes out as id 0
// with an empty text. FALSE asks for the window's current menu; TRUE would reset it to the
// system's default.
std::vector<std::pair<UINT, std::u16string>> MenuItems(HWND window) {
  std::vector<std::pair<UINT, std::u16string>> items;
  HMENU menu = GetSystemMenu(window, FALSE);
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    WCHAR text[128] = {0};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    items.emplace_back(GetMenuItemID(menu, i), text);
  }
  return items;
}

TEST_F(MainWindowTest, TheSystemMenuGetsAboutAndItsOwnCloseUnlessTheAboutTextIsEmpty) {
  {
    UpdaterFolder folder;
    RunningUpdater updater;
    ASSERT_TRUE(updater.up());
    const auto items = MenuItems(updater.hwnd());
    // Guards the end() - 4 below, which would be out of range on a shorter menu.
    ASSERT_GE(items.size(), 4u);
    const std::vector<std::pair<UINT, std::u16string>> tail(items.end() - 4, items.end());
    EXPECT_EQ(tail, (std::vector<std::pair<UINT, std::u16string>>{{0, u""},
                                                                  {16, Text("UI_PUBLIC_SYSMENU_ABOUT")},
                                                                  {0, u""},
                                                                  {32, Text("UI_PUBLIC_SYSMENU_CLOSE")}}));
    for (const auto& item : items) EXPECT_NE(item.first, static_cast<UINT>(SC_CLOSE));
    // Queued first, since the command shows the About dialog modally and SendMessageW does not
    // return until that dialog is closed.
    vt::AnswerNext({vt::ModalKind::Dialog, updater.threadId(), {}, IDOK});
    SendMessageW(updater.hwnd(), WM_SYSCOMMAND, 16, 0);
    EXPECT_EQ(vt::ModalJournal().back().kind, vt::ModalKind::Dialog);
  }
  // A language file without the About text: the menu as the system made it.
  UpdaterFolder folder;
  const fs::path english = folder.path() / "Resource" / "Language" / "English.ini";
  // A null value deletes the key from the file. It has to happen before the start, when the
  // updater builds its menu.
  WritePrivateProfileStringW(u"StringTable", u"UI_PUBLIC_SYSMENU_ABOUT", nullptr,
                             velmar::Utf8ToUtf16(english.string()).c_str());
  RunningUpdater updater;
  ASSERT_TRUE(updater.up());
  const auto items = MenuItems(updater.hwnd());
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back().first, static_cast<UINT>(SC_CLOSE));
  for (const auto& item : items) EXPECT_NE(item.first, 16u);
}

TEST_F(MainWindowTest, TheLocalizedBoxCarriesTheLanguageFilesButtonTexts) {
  UpdaterFolder folder;
  RunningUpdater updater;
  ASSERT_TRUE(updater.up());
  // Changed while the updater runs, so German buttons prove that the box reads the language file
  // when it is shown, not the texts loaded at the start.
  folder.SetConfig("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\German.ini");
  std::vector<std::u16string> buttons;
  // The callback reads the buttons while the box is open and then closes it itself with IDCANCEL.
  // As the queued answer is IDOK, the IDCANCEL checked below shows that the box's own result is
  // handed back.
  vt::AnswerNext({vt::ModalKind::MessageBox, updater.threadId(), u"the text", IDOK, {}, [&](HWND box) {
                    for (const auto& c : vt::ReadControls(box))
                      if (c.className == u"Button") buttons.push_back(c.text);
                    EndDialog(box, IDCANCEL);
                  }});
  int answer = 0;
  updater.OnWindowThread(
      [&] { answer = updater.dlg().ShowLocalizedMessageBox(nullptr, u"the text", u"   ", MB_OKCANCEL | MB_TOPMOST); });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(buttons, (std::vector<std::u16string>{Text("UPDATER_STR_OK", "German.ini"),
                                                  Text("UPDATER_STR_CANCEL", "German.ini")}));
}

}  // namespace
