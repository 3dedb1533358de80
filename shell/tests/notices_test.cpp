// New messages from the device layer to the windows: the notice windows
// (count, text, placement, hiding), the main window's deliveries in order,
// the sounds of "GeneralCfg.xml", and the unread blinking of the tray icon.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/controls/shellapi.h"
#include "platform/core/profile.h"
#include "platform/core/sound.h"
#include "platform/core/utf.h"
#include "platform/window/screen.h"
#include "platform/window/testing.h"
#include "platform/controls/paint.h"
#include "shell/FacadeLink.h"
#include "shell/MainDlg.h"
#include "shell/NoticeWindows.h"
#include "shell/ShellState.h"
#include "shell/SmsNotice.h"
#include "shell/tests/shell_fixture.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace vt = velmar::testing;
using shelltest::English;
using shelltest::RunningMain;
using shelltest::ShellFolder;

std::u16string W(const std::string& s) { return velmar::Utf8ToUtf16(s); }

// Asks the dialog object for its text, so it suits the tests that create the dialog on their own
// thread. ShownLabel goes through the window instead, for dialogs that belong to a running main
// window.
std::string Label(const CMessageNoticeDlg& dlg) { return velmar::Utf16ToUtf8(dlg.LabelText().str()); }

// The label's text as its window holds it, readable from any thread.
std::string ShownLabel(const CMessageNoticeDlg& dlg, int labelId) {
  return velmar::Utf16ToUtf8(velmar::WindowTextOf(vt::FindControl(dlg.m_hWnd, labelId)));
}

// Builds the expected text from the same English entry the notice uses, with the count put in, so
// a reworded language file does not break the tests. The entry has to take exactly one integer.
std::string Formatted(const char* key, int count) {
  CString text;
  text.Format(CString(W(English(key))), count);
  return velmar::Utf16ToUtf8(text.str());
}

// ---------------------------------------------------------------------------
// The notice windows

class NoticeWindowTest : public ::testing::Test {
 protected:
  NoticeWindowTest() : folder_(false) {}
  // The screen area is set by a free function and outlives the fixture. Putting back the full HD
  // screen with its 40-pixel bottom bar keeps the placement test from shifting windows in later
  // tests.
  ~NoticeWindowTest() override { velmar::screen::SetScreenArea(1920, 1080, RECT{0, 0, 1920, 1040}); }
  // Writes one key of the "StringTable" section in a language file below the fixture's own folder;
  // the other keys of that file stay as they are.
  void SetLanguageText(const std::string& file, const char* key, const std::string& text) {
    WritePrivateProfileStringW(u"StringTable", W(key).c_str(), W(text).c_str(),
                               W((folder_.path() / "Resource" / "Language" / file).string()).c_str());
  }
  ShellFolder folder_;
};

TEST_F(NoticeWindowTest, ABurstShowsItsCountAndHidesThreeSecondsAfterTheLastThenCountsAnew) {
  CMessagesPaneReceiverDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  EXPECT_FALSE(dlg.IsWindowVisible()) << "created hidden";
  EXPECT_EQ(velmar::WindowTextOf(dlg.m_hWnd), u"SMS ReivDlg");
  using Clock = std::chrono::steady_clock;
  // Does what a sender does: shows the notice without activating it, then sends the message with
  // lParam 1. The time is taken after the send returned, so a measured gap can come out slightly
  // below the real one; the limits further down allow 100 ms for that.
  auto arrive = [&] {
    dlg.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_EQ(dlg.SendMessage(shell::WM_NEW_SMS, 0, 1), 1);
    return Clock::now();
  };
  const auto first = arrive();
  // The second comes a second later: the window stays up 3 s after the last.
  vt::PumpFor(1000);
  // These two arrive back to back with no pumping between them, and still count as two: 1 + 2 = 3.
  arrive();
  const auto last = arrive();
  EXPECT_EQ(dlg.Count(), 3);
  EXPECT_EQ(Label(dlg), Formatted("SMS_REIV_STR", 3));
  ASSERT_TRUE(vt::WaitUntil([&] { return !dlg.IsWindowVisible(); }, 10000));
  const auto hidden = Clock::now();
  EXPECT_GE(hidden - last, std::chrono::milliseconds(2900));
  // A timer running from the first message would hide the window about 3000 ms after it and fail
  // here. Restarted by the later ones, it hides at about 1000 + 3000 = 4000 ms, above the limit of
  // 3900.
  EXPECT_GE(hidden - first, std::chrono::milliseconds(3900)) << "the timer starts again with each message";
  // Hiding is what ends a burst: the count goes back to 0 then, not when the next message comes.
  EXPECT_EQ(dlg.Count(), 0);

  arrive();
  EXPECT_EQ(Label(dlg), Formatted("SMS_REIV_STR", 1)) << "the count starts over";
  dlg.DestroyWindow();
}

TEST_F(NoticeWindowTest, BothSitAboveATaskbarAtTheBottomOrInTheCornerWithoutOne) {
  // A notice is 248 wide and 118 high, with its right and bottom edges on those of the work area.
  // With a work area ending at 1040, left is 1920 - 248 = 1672 and top is 1040 - 118 = 922; ending
  // at 1080, top is 962. A panel at the top changes nothing else.
  struct Case {
    const char* name;
    RECT work;
    RECT expected;
  } cases[] = {
      {"taskbar of 40 at the bottom", {0, 0, 1920, 1040}, {1672, 922, 1920, 1040}},
      {"panel at the top", {0, 40, 1920, 1080}, {1672, 962, 1920, 1080}},
      {"no panel", {0, 0, 1920, 1080}, {1672, 962, 1920, 1080}},
  };
  CMessagesPaneReceiverDlg received;
  CMessagesPaneFullDlg full;
  ASSERT_TRUE(received.CreateHidden());
  ASSERT_TRUE(full.CreateHidden());
  // Both windows are created once, before the loop, so from the second case on they have to move
  // to the new work area instead of keeping the place they had.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velmar::screen::SetScreenArea(1920, 1080, c.work);
    // The casts give both pointers one common type, which the braced list of the range loop needs.
    for (CMessageNoticeDlg* dlg : {static_cast<CMessageNoticeDlg*>(&received), static_cast<CMessageNoticeDlg*>(&full)}) {
      dlg->SendMessage(dlg == &received ? shell::WM_NEW_SMS : shell::WM_SMS_FULL);
      RECT r{};
      dlg->GetWindowRect(&r);
      EXPECT_EQ(r.left, c.expected.left);
      EXPECT_EQ(r.top, c.expected.top);
      EXPECT_EQ(r.right, c.expected.right);
      EXPECT_EQ(r.bottom, c.expected.bottom);
    }
  }
  // The store-full text carries no number, so it is compared as it stands in the language file.
  EXPECT_EQ(Label(full), English("SMS_COUNT_FULL_SIM"));
  received.DestroyWindow();
  full.DestroyWindow();
}

TEST_F(NoticeWindowTest, ALanguageChangeKeepsTheCountAndAHostileTextFormatsSafely) {
  CMessagesPaneReceiverDlg dlg;
  ASSERT_TRUE(dlg.CreateHidden());
  dlg.SendMessage(shell::WM_NEW_SMS);
  dlg.SendMessage(shell::WM_NEW_SMS);
  // Copying the whole English file keeps the other keys filled in; just the one text under test
  // differs.
  fs::copy_file(folder_.path() / "Resource" / "Language" / "English.ini",
                folder_.path() / "Resource" / "Language" / "Second.ini");
  SetLanguageText("Second.ini", "SMS_REIV_STR", "Neue Nachrichten: %d");
  // The new file has to be configured before WM_LANGUAGE_CHANGED is sent, because the message
  // itself carries no path. The label then shows 2 with no further message, so the count survived
  // the change.
  folder_.SetConfig("APP_SECTION", "APP_STRING_FILE", "\\Resource\\Language\\Second.ini");
  EXPECT_EQ(dlg.SendMessage(shell::WM_LANGUAGE_CHANGED), 1);
  EXPECT_EQ(Label(dlg), "Neue Nachrichten: 2");

  // A text that asks for more than the one number, or for another kind,
  // never reads what was not given.
  SetLanguageText("Second.ini", "SMS_REIV_STR", "%s%s%s %n %ls %d new %d %p");
  // This is the third message, so the count is 3. The check asks for that digit alone and leaves
  // open how the specifiers that got no value are shown.
  dlg.SendMessage(shell::WM_NEW_SMS);
  EXPECT_NE(Label(dlg).find("3"), std::string::npos) << Label(dlg);
  dlg.DestroyWindow();
}

// ---------------------------------------------------------------------------
// A new message passed on by the main window

struct Delivery {
  // The title of the receiving window, which serves as its name in the expected lists.
  std::string window;
  UINT message;
  bool withRecord;
  LPARAM lParam;
  // Read from the record during the send.
  std::u16string data, title, from;
  // Tells a null pMsgData from an empty text; `data` is empty in both cases.
  bool nullData = false;
  // Kept for comparing addresses. It must not be followed after the send, when the record may be
  // gone.
  const void* record = nullptr;
};
// Global because a window procedure is a plain function with no access to the fixture. Windows run
// their procedure on the thread that created them, here the test's thread, so the tests read the
// list without a lock.
std::vector<Delivery> g_deliveries;

// Notes the two notice messages in order of arrival and answers 1 for them; the rest gets the
// default handling. The texts are copied here, during the send, since the sender's record need not
// live longer.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == shell::WM_NEW_SMS || msg == shell::WM_SMS_FULL) {
    Delivery d{velmar::Utf16ToUtf8(velmar::WindowTextOf(hwnd)), msg, wParam != 0, lParam};
    if (const auto* m = reinterpret_cast<const _MEC_MSG_MESSAGE*>(wParam)) {
      d.record = m;
      d.nullData = m->pMsgData == nullptr;
      // Building a string from a null pointer is undefined, so both text pointers are checked
      // first. The number below is an array inside the record and needs no check.
      if (m->pMsgData) d.data = m->pMsgData;
      if (m->pTitle) d.title = m->pTitle;
      d.from = m->szFromNumber;
    }
    g_deliveries.push_back(d);
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class NoticeThreadTest : public ::testing::Test {
 protected:
  NoticeThreadTest() : folder_(false) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"NoticeRecorder";
    RegisterClassW(&wc);
    // The list outlives a single test, and leftovers would count towards the next test's expected
    // size.
    g_deliveries.clear();
  }
  ~NoticeThreadTest() override {
    // These windows bear the titles of the real notices, and another test finds the real ones by
    // title, so none may stay behind.
    for (HWND h : windows_) DestroyWindow(h);
  }
  // Created without WS_VISIBLE, so a window of this kind is on the screen only after someone
  // showed it. That is what the visibility checks rely on.
  HWND Window(const std::string& title) {
    HWND h = CreateWindowExW(0, u"NoticeRecorder", W(title).c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    windows_.push_back(h);
    return h;
  }
  ShellFolder folder_;
  std::vector<HWND> windows_;
};

TEST_F(NoticeThreadTest, EachWindowGetsTheNoticeInOrderAndAFullStoreGetsNoNewMessage) {
  const std::string messages = English("SMS_WIN_TITLE"), chat = English("SMS_CHAT_TITLE_STR"),
                    main = English("MAIN_LAB_TITLE_STR");
  HWND newNotice = Window("SMS ReivDlg");
  HWND fullNotice = Window("SMS FullDlg");
  // Filled by position: new-message notice, store-full notice, messages window, chat window, main
  // window. The titles let the expected lists below tell them apart.
  const shell::SmsReceivers receivers{newNotice, fullNotice, Window(messages), Window(chat), Window(main)};

  using Road = std::vector<std::tuple<std::string, UINT, bool, LPARAM>>;
  // Each entry is window, message, whether a record came along, and lParam. The notice comes first
  // and is the one with lParam 1; the messages and chat windows get the record, the main window
  // just the signal.
  const Road newMessage = {{"SMS ReivDlg", shell::WM_NEW_SMS, false, 1},
                           {messages, shell::WM_NEW_SMS, true, 0},
                           {chat, shell::WM_NEW_SMS, true, 0},
                           {main, shell::WM_NEW_SMS, false, 0}};
  // A full store goes to its own notice and then to the same three windows, but no window gets a
  // record, and the new-message notice hears nothing.
  const Road storeFull = {{"SMS FullDlg", shell::WM_SMS_FULL, false, 0},
                          {messages, shell::WM_SMS_FULL, false, 0},
                          {chat, shell::WM_SMS_FULL, false, 0},
                          {main, shell::WM_SMS_FULL, false, 0}};
  struct Case {
    const char* name;
    uint32_t box;
    bool withData;
    const Road& expected;
    HWND shown;
  } cases[] = {
      {"a new message", 15, true, newMessage, newNotice},
      {"a new message without data", 15, false, newMessage, newNotice},
      {"the store is full", 0xFFFFFFFFu, false, storeFull, fullNotice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_deliveries.clear();
    // The case before left one notice visible, which would spoil the visibility checks at the end
    // of this one.
    ShowWindow(newNotice, SW_HIDE);
    ShowWindow(fullNotice, SW_HIDE);
    std::u16string data = u"Dinner at eight?", title = u"Holiday photos";
    _MEC_MSG_MESSAGE record{};
    record.uBoxID = c.box;
    std::u16string from = u"+8613800138000";
    // Copies the characters without a terminator; the zeroed record supplies it.
    std::copy(from.begin(), from.end(), record.szFromNumber);
    record.pMsgData = c.withData ? data.data() : nullptr;
    record.pTitle = c.box == 15 ? title.data() : nullptr;
    // The copy has to be made here, before the lines below overwrite the texts and the record.
    const shell::ArrivedSms copy(record);
    // The device layer's record and its texts are gone once the callback
    // returned; the windows read the copy.
    std::fill(data.begin(), data.end(), u'#');
    std::fill(title.begin(), title.end(), u'#');
    // Overwrites the text pointers as well, so code that still read the original record would not
    // find the right values there by chance.
    std::memset(&record, 0xAB, sizeof record);
    shell::PassOnSms(copy, receivers);

    ASSERT_TRUE(vt::WaitUntil([&] { return g_deliveries.size() == c.expected.size(); }, 10000));
    // The wait above ends as soon as the expected number is reached. This extra 100 ms gives a
    // surplus delivery time to turn up, and the size check after it also guards the indexing in
    // the loop.
    vt::PumpFor(100);
    ASSERT_EQ(g_deliveries.size(), c.expected.size()) << "nothing more";
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const auto& [window, message, withRecord, lParam] = c.expected[i];
      const Delivery& d = g_deliveries[i];
      EXPECT_EQ(d.window, window) << i;
      EXPECT_EQ(d.message, message) << i;
      EXPECT_EQ(d.withRecord, withRecord) << i;
      EXPECT_EQ(d.lParam, lParam) << i;
      if (!d.withRecord) continue;
      EXPECT_NE(d.record, &record);
      EXPECT_EQ(d.from, from);
      EXPECT_EQ(d.title, u"Holiday photos") << "the subject is copied";
      // A missing text has to arrive as a null pointer, not as an empty string.
      EXPECT_EQ(d.nullData, !c.withData);
      if (c.withData) {
        EXPECT_EQ(d.data, u"Dinner at eight?");
      }
    }
    EXPECT_TRUE(IsWindowVisible(c.shown));
    EXPECT_FALSE(IsWindowVisible(c.shown == newNotice ? fullNotice : newNotice));
  }
}

TEST_F(NoticeThreadTest, AWindowThatIsNotThereIsLeftOut) {
  // Two handles are set and the other three keep their defaults. Main is assigned first but has to
  // be served last, so the order comes from PassOnSms and not from the assignments.
  shell::SmsReceivers receivers;
  receivers.main = Window(English("MAIN_LAB_TITLE_STR"));
  receivers.conversations = Window(English("SMS_CHAT_TITLE_STR"));
  _MEC_MSG_MESSAGE record{};
  record.uBoxID = 15;
  shell::PassOnSms(shell::ArrivedSms(record), receivers);
  ASSERT_TRUE(vt::WaitUntil([&] { return g_deliveries.size() == 2; }, 10000));
  EXPECT_EQ(g_deliveries[0].window, English("SMS_CHAT_TITLE_STR"));
  EXPECT_EQ(g_deliveries[1].window, English("MAIN_LAB_TITLE_STR"));
}

// ---------------------------------------------------------------------------
// Sounds

// The main window with a recording sound player and a "GeneralCfg.xml" of
// the test's own.
class MainNoticeTest : public ::testing::Test {
 protected:
  MainNoticeTest() {
    shell::FacadeLink::Get().Reload();
    fs::create_directories(folder_.path() / "Sound");
    // The files need to exist, because a missing one is not played, but their content does not
    // matter: the player below merely notes the path it is given.
    for (const char* name : {"connect.wav", "disconnect.wav", "new.wav"})
      std::ofstream(folder_.path() / "Sound" / name) << "RIFF";
    outside_.Write("far.wav", "RIFF");
    const std::string journal = (folder_.path() / "played").string();
    const std::string player = (folder_.path() / "player").string();
    // The player is a shell script that appends its first argument to the journal "played", one
    // line per sound. The temporary stream closes at the end of the statement, so the script is
    // complete before it can be run.
    std::ofstream(player) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << journal << "'\n";
    // A file written through a stream is not executable; without this the player could not be
    // started.
    chmod(player.c_str(), 0755);
    folder_.SetConfig("APP_SECTION", "APP_SOUND_PLAYER", player);
  }
  // Drops answers a test queued for modal windows but did not use, so they cannot reach the next
  // test.
  ~MainNoticeTest() override { vt::ClearAnswers(); }

  // Replaces the whole file, so nothing of an earlier case remains. The children go in unescaped
  // and have to be well-formed XML.
  void WriteSounds(const std::string& children) {
    std::ofstream(folder_.path() / "GeneralCfg.xml") << "<GeneralConfig><SoundConfig>" << children
                                                     << "</SoundConfig></GeneralConfig>";
  }
  // The sounds played since the last call, each player run to its end.
  std::vector<std::string> Played() {
    // Has to come before the reading, or a player still running might not have written its line
    // yet.
    velmar::sound::WaitForEnd("Connect", 10000);
    std::vector<std::string> lines;
    std::ifstream in(folder_.path() / "played");
    // Keeps the file name alone. For a line without a slash, rfind gives npos, and npos + 1 wraps
    // to 0, so the whole line is kept.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.rfind('/') + 1));
    // Removing the journal makes the next call start from nothing. If no sound was played there is
    // no file, and both the reading and the removal accept that.
    fs::remove(folder_.path() / "played");
    return lines;
  }
  ShellFolder folder_;
  velmar::test::TempDir outside_{"outside"};
};

TEST_F(MainNoticeTest, TheSoundsOfGeneralCfgPlayUnlessMutedOrMissing) {
  // The main window is up before the first configuration is written, and the file changes with
  // each case, so the sounds have to be looked up when an event happens, not at the start.
  RunningMain main;
  ASSERT_TRUE(main.up());
  auto newMessage = [&] { SendMessageW(main.hwnd(), shell::WM_NEW_SMS, 0, 0); };
  auto storeFull = [&] { SendMessageW(main.hwnd(), shell::WM_SMS_FULL, 0, 0); };
  auto connect = [&] { main.dlg().PlayEventSound(shell::SOUND_CONNECT); };
  auto disconnect = [&] { main.dlg().PlayEventSound(shell::SOUND_DISCONNECT); };
  const std::string far = outside_.File("far.wav");
  struct Case {
    const char* name;
    std::string children;
    std::vector<std::function<void()>> events;
    // File names in the order of the events; a silent event leaves no entry. In the muted case
    // four events give two names, because the store-full event shares the muted new-message sound,
    // while mute="0" plays like no attribute at all.
    std::vector<std::string> played;
  } cases[] = {
      {"below the program folder, three spellings",
       "<DevConnectSound>\\Sound\\connect.wav</DevConnectSound><DevDisconnectSound>.\\Sound\\disconnect.wav"
       "</DevDisconnectSound><NewSmsSound>Sound\\new.wav</NewSmsSound>",
       {connect, disconnect, newMessage},
       {"connect.wav", "disconnect.wav", "new.wav"}},
      {"an absolute path stays", "<NewSmsSound>" + far + "</NewSmsSound>", {newMessage}, {"far.wav"}},
      {"the store-full sound is the new-message sound", "<NewSmsSound>\\Sound\\new.wav</NewSmsSound>", {storeFull},
       {"new.wav"}},
      {"new messages muted, connect and disconnect not",
       "<DevConnectSound mute=\"0\">\\Sound\\connect.wav</DevConnectSound><DevDisconnectSound>\\Sound\\"
       "disconnect.wav</DevDisconnectSound><NewSmsSound mute=\"1\">\\Sound\\new.wav</NewSmsSound>",
       {newMessage, connect, storeFull, disconnect},
       {"connect.wav", "disconnect.wav"}},
      {"a missing file, an empty path", "<NewSmsSound>\\Sound\\gone.wav</NewSmsSound><DevConnectSound/>",
       {newMessage, connect},
       {}},
      {"a hand-edited order", "<NewSmsSound>\\Sound\\new.wav</NewSmsSound><DevConnectSound>\\Sound\\connect.wav"
       "</DevConnectSound>",
       {newMessage, connect},
       {"new.wav", "connect.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSounds(c.children);
    std::vector<std::string> played;
    for (const auto& event : c.events) {
      event();
      // Collecting after each event lets its player end before the next one starts, so the order
      // in the journal is that of the events.
      for (const std::string& p : Played()) played.push_back(p);
    }
    EXPECT_EQ(played, c.played);
  }
  // The last case had a new-message sound that played, so silence now shows that no path is
  // remembered from it.
  fs::remove(folder_.path() / "GeneralCfg.xml");
  newMessage();
  EXPECT_TRUE(Played().empty()) << "no GeneralCfg.xml";
  main.Quit();
}

// The real options window's sound page: the new-message sound chosen there
// is the one the next message plays.
TEST_F(MainNoticeTest, TheNewMessageSoundChosenInTheOptionsWindowPlays) {
  // The plugin and the sound file have to be in place before RunningMain starts the program.
  folder_.ReplacePlugin("OptionsPane", velmar::test::BuildBinDir() / "UIPlugIn" / "OptionsPane.so");
  WriteSounds("<DevConnectSound>\\Sound\\connect.wav</DevConnectSound><DevDisconnectSound>\\Sound\\disconnect.wav"
              "</DevDisconnectSound><NewSmsSound>\\Sound\\new.wav</NewSmsSound>");
  RunningMain main;
  ASSERT_TRUE(main.up());
  SendMessageW(main.hwnd(), WM_COMMAND, 32807, 0);
  HWND options = nullptr;
  // The handle starts as null, so a call that delivers no window is caught by the check below.
  main.dlg().Plugin(shell::SLOT_OPTIONS)->GetWindowHandle(&options, nullptr);
  ASSERT_TRUE(options && IsWindowVisible(options));
  ASSERT_TRUE(vt::ClickButton(GetDlgItem(options, 3009)));
  // The answer has to be queued before the click: the file picker is modal, and the click would
  // otherwise wait on it. It is meant for the main window's thread, where the picker opens.
  vt::AnswerNext({vt::ModalKind::FilePicker, main.threadId(), u"", IDOK,
                  velmar::Utf8ToUtf16(outside_.File("far.wav"))});
  ASSERT_TRUE(vt::ClickButton(vt::FindControl(options, 3015)));
  ASSERT_TRUE(vt::ClickButton(GetDlgItem(options, 3035)));
  EXPECT_FALSE(IsWindowVisible(options));
  SendMessageW(main.hwnd(), shell::WM_NEW_SMS, 0, 0);
  // The configuration named new.wav at the start, so far.wav shows that the choice reached the
  // running program without a restart.
  EXPECT_EQ(Played(), std::vector<std::string>{"far.wav"});
  main.Quit();
}

TEST_F(MainNoticeTest, AFullStoreShowsItsNoticeAndPlaysTheNewMessageSound) {
  WriteSounds("<NewSmsSound>\\Sound\\new.wav</NewSmsSound>");
  RunningMain main;
  ASSERT_TRUE(main.up());
  CMessagesPaneFullDlg* full = main.dlg().StoreFullNotice();
  CMessagesPaneReceiverDlg* received = main.dlg().NewMessageNotice();
  ASSERT_TRUE(full && received);
  EXPECT_FALSE(full->IsWindowVisible());
  _MEC_MSG_MESSAGE record{};
  record.uBoxID = 0xFFFFFFFFu;
  // Called as the device layer's callback, without an instance. The notice may appear after the
  // call returned, hence the waits instead of direct checks.
  CUIMainDlg::OnSmsArrive(&record);
  ASSERT_TRUE(vt::WaitUntil([&] { return full->IsWindowVisible(); }));
  EXPECT_EQ(ShownLabel(*full, CMessagesPaneFullDlg::IDC_LABEL), English("SMS_COUNT_FULL_SIM"));
  // Waits for the journal to appear first, since Played() called before a player has started would
  // have nothing to collect.
  EXPECT_TRUE(vt::WaitUntil([&] { return fs::exists(folder_.path() / "played"); }));
  EXPECT_EQ(Played(), std::vector<std::string>{"new.wav"});
  // The sound comes from the main window, which PassOnSms serves last, so by now a wrongly shown
  // new-message notice would already be visible.
  EXPECT_FALSE(received->IsWindowVisible()) << "no new-message notice";

  // The count expected below is 1, so the store-full notice before it was not counted as a
  // message.
  record.uBoxID = 15;
  CUIMainDlg::OnSmsArrive(&record);
  EXPECT_TRUE(vt::WaitUntil([&] {
    // Showing the window and setting its text are separate steps, so one wait covers both.
    return received->IsWindowVisible() &&
           ShownLabel(*received, CMessagesPaneReceiverDlg::IDC_LABEL) == Formatted("SMS_REIV_STR", 1);
  }));
  main.Quit();
}

// Another program destroys a notice while it shows (its window on the
// screen, as `xdotool windowclose` does): the next message of its kind
// shows it again, in a window made anew, counting from 1.
TEST_F(MainNoticeTest, ANoticeAnotherProgramDestroyedShowsAgainWithTheNextMessage) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  const struct {
    const char* what;
    uint32_t box;
    const char16_t* title;
    int label;
    std::string text;
  } rows[] = {
      {"new message", 15, u"SMS ReivDlg", CMessagesPaneReceiverDlg::IDC_LABEL, Formatted("SMS_REIV_STR", 1)},
      {"store full", 0xFFFFFFFFu, u"SMS FullDlg", CMessagesPaneFullDlg::IDC_LABEL, English("SMS_COUNT_FULL_SIM")},
  };
  // The notice as another window finds it: by its title, shown, with its text.
  auto shownNotice = [](const auto& row) -> HWND {
    // Looks the window up afresh on each call, because the handle changes once the notice is made
    // anew. Null means not found, not visible or not yet with its text, and the waits below try
    // again.
    HWND w = FindWindowW(nullptr, row.title);
    if (!w || !IsWindowVisible(w)) return nullptr;
    return velmar::Utf16ToUtf8(velmar::WindowTextOf(vt::FindControl(w, row.label))) == row.text ? w : nullptr;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    _MEC_MSG_MESSAGE record{};
    record.uBoxID = row.box;
    CUIMainDlg::OnSmsArrive(&record);
    HWND shown = nullptr;
    ASSERT_TRUE(vt::WaitUntil([&] { return (shown = shownNotice(row)) != nullptr; }));
    velmar::screen::WindowGoneFromScreen(shown);
    // The old window has to be gone before the next message, or that message might still reach it.
    ASSERT_TRUE(vt::WaitUntil([&] { return !IsWindow(shown); }));
    CUIMainDlg::OnSmsArrive(&record);
    HWND again = nullptr;
    EXPECT_TRUE(vt::WaitUntil([&] { return (again = shownNotice(row)) != nullptr; }));
    // A different handle shows that a new window was made and the old one was not merely shown
    // again.
    EXPECT_NE(again, shown);
  }
  main.Quit();
}

// ---------------------------------------------------------------------------
// Unread messages

// The picture the model shows for the main window's tray icon `id`.
std::vector<uint32_t> TrayPicture(HWND owner, UINT id) {
  // An icon is identified by its owner window together with its id. Without a match the result is
  // empty, which the test tells from a real picture by first making sure its steady one is not
  // empty.
  for (const auto& icon : velmar::notifyarea::Icons())
    if (icon.window == owner && icon.id == id) return icon.picture.pixels;
  return {};
}

std::vector<uint32_t> IconPicture(UINT resource) {
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(resource));
  // The pixels are taken out before the icon is destroyed, so the result does not depend on the
  // handle.
  auto pixels = velmar::notifyarea::PictureOf(icon).pixels;
  DestroyIcon(icon);
  return pixels;
}

TEST_F(MainNoticeTest, TheTrayIconBlinksWhileUnreadMessagesExistAndTheReminderIsOn) {
  RunningMain main;
  ASSERT_TRUE(main.up());
  const HWND owner = main.hwnd();
  const auto steady = IconPicture(shell::IDI_DISCONNECTED), news = IconPicture(shell::IDI_NEW_MESSAGE);
  ASSERT_FALSE(steady.empty());
  // With equal pictures the waits for a change below would succeed at once without any blinking.
  ASSERT_NE(steady, news);
  EXPECT_EQ(TrayPicture(owner, shell::IDI_DISCONNECTED), steady) << "the main icon of the link state";

  // Both values have to be stored before the message goes out, since the message carries neither
  // of them.
  auto tell = [&](const char* flag, const char* hint) {
    folder_.SetConfig("REMEMBER_SELECTION_SECTION", "SMS_UNREAD_FLAG", flag);
    folder_.SetConfig("REMEMBER_SELECTION_SECTION", "SMS_UNREAD_HINT", hint);
    return SendMessageW(owner, shell::WM_SMS_UNREAD_FLAG, 0, 0);
  };
  CTrayNotifyIcon& tray = main.dlg().TrayIcon();
  // The steps build on each other. Blinking needs both values at "1": the third step starts it,
  // the fourth finds it running, the fifth stops it through the flag, the sixth starts it again
  // and the seventh stops it through the hint.
  struct Case {
    const char* flag;
    const char* hint;
    bool blinks;
  } cases[] = {{"1", "0", false}, {"0", "1", false}, {"1", "1", true}, {"1", "1", true}, {"0", "1", false},
               {"1", "1", true},  {"1", "0", false}};
  CTrayTimerWnd* blinking = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("flag ") + c.flag + ", hint " + c.hint);
    EXPECT_EQ(tell(c.flag, c.hint), 1);
    EXPECT_EQ(tray.IsAnimated(), c.blinks);
    EXPECT_EQ(main.dlg().BlinkingDisconnected(), c.blinks);
    if (c.blinks) {
      // Once: a second notice keeps the blink that runs.
      if (blinking) {
        // Reached in the fourth step, where the step before was blinking too. The same timer
        // window means the blink went on and was not started afresh.
        EXPECT_EQ(tray.TimerWindow(), blinking);
      }
      blinking = tray.TimerWindow();
      // Seeing the new-message picture and then the steady one again proves a real alternation,
      // not a single change of icon.
      EXPECT_TRUE(vt::WaitUntil([&] { return TrayPicture(owner, shell::IDI_DISCONNECTED) == news; }, 5000));
      EXPECT_TRUE(vt::WaitUntil([&] { return TrayPicture(owner, shell::IDI_DISCONNECTED) == steady; }, 5000));
    } else {
      // Forgets the old timer window, so the next start may use another one.
      blinking = nullptr;
      EXPECT_EQ(tray.TimerWindow(), nullptr);
      // Gives a blink that was not really stopped time to change the picture before it is
      // compared.
      vt::PumpFor(600);
      EXPECT_EQ(TrayPicture(owner, shell::IDI_DISCONNECTED), steady) << "steady";
    }
  }
  main.Quit();
  EXPECT_TRUE(velmar::notifyarea::Icons().empty()) << "the program's end takes its icons away";
}

}  // namespace
