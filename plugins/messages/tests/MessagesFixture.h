#pragma once
// What the messages window's tests share: a program folder with the default
// skin and texts, and small readers of what the window shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/clipboard.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "plugins/messages/KeptHandOvers.h"
#include "plugins/messages/MessagesContactPicker.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "plugins/messages/StoredMessage.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/Notices.h"

namespace messages::test {

namespace fs = std::filesystem;

// Puts the default skin and texts, the skin loader (or the toolkit's
// recording one), the notice boxes and the plug-in into a program folder.
inline void AddSkin(const fs::path& dir, bool recordingSkinLoader = false) {
  const fs::path bin = velmar::test::BuildBinDir();
  for (const char* folder : {"SKIN", "Resource"}) fs::copy(bin / folder, dir / folder, fs::copy_options::recursive);
  fs::copy_file(bin / "NoticeBoxes.so", dir / "NoticeBoxes.so");
  fs::path loader = recordingSkinLoader ? velmar::test::BuildTestDir() / "toolkit-peers" / "ThemeLoader.so" : bin / "ThemeLoader.so";
  fs::copy_file(loader, dir / "ThemeLoader.so");
  fs::create_directories(dir / "UIPlugIn");
  fs::copy_file(bin / "UIPlugIn" / "MessagesPane.so", dir / "UIPlugIn" / "MessagesPane.so");
}

class ProgramWithSkin : public velmar::test::ProgramFolder {
 public:
  explicit ProgramWithSkin(bool recordingSkinLoader = false) : ProgramFolder({"App.Config.ini"}) {
    AddSkin(path(), recordingSkinLoader);
  }
  void SetInt(const char16_t* section, const char16_t* key, int value) {
    WritePrivateProfileStringW(section, key, CString(std::to_string(value).c_str()), ConfigFile());
  }
  CString ConfigFile() const { return CString(velmar::Utf8ToUtf16(File("App.Config.ini")).c_str()); }
  // Changes one English text.
  void SetText(const char16_t* key, const char16_t* value) {
    CString file(velmar::Utf8ToUtf16(File("Resource/Language/English.ini")).c_str());
    WritePrivateProfileStringW(u"StringTable", key, value, file);
  }
};

// Handles this thread's messages until `done` holds or `seconds` have passed.
template <class Done>
bool PumpUntil(Done done, int seconds = 10) {
  return velmar::testing::WaitUntil(done, seconds * 1000);
}

// A window made hidden in a program folder of its own.
class MessagesWindowTest : public ::testing::Test {
 protected:
  void Make() {
    // Hand-overs a test before left kept are no window's of this one.
    std::error_code ec;
    fs::remove_all(messages::HandOverFolder(), ec);
    dlg_ = std::make_unique<CMessagesPaneDlg>();
    ASSERT_TRUE(dlg_->CreateHidden());
  }
  ProgramWithSkin program_;
  std::unique_ptr<CMessagesPaneDlg> dlg_;
};

inline std::u16string Repeat(const std::u16string& piece, int n) {
  std::u16string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// Every text of a window's controls, joined by "|".
inline std::string ControlTexts(HWND window) {
  std::string all;
  for (const auto& c : velmar::testing::ReadControls(window)) all += velmar::Utf16ToUtf8(c.text) + "|";
  return all;
}

inline std::string Utf8(const CString& s) { return velmar::Utf16ToUtf8(s.GetString()); }

// Notices that keep the texts of the window's boxes rather than show them
// (SetNotices); every box is answered OK.
struct KeptNotices : toolkit::Notices {
  std::vector<std::string> texts;
  int Notice(const CString& text, const CString&, int) override {
    texts.push_back(Utf8(text));
    return 1;
  }
  void OpenProgress(const CString&, const CString&, int, int) override {}
  void StepProgress(int) override {}
  void CloseProgress() override {}
  bool ProgressCancelled() override { return false; }
};

// The lines of a text file (none when it is missing): the stand-ins' logs.
inline std::vector<std::string> LogLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string TextOf(HWND window) {
  WCHAR buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return velmar::Utf16ToUtf8(buffer);
}

// Whether the messages window `window` takes a command while `waiting`
// holds: text put in its search box, the window's own command that clears
// the box, and whether the phone still waited once it had.
inline bool TakesACommandWhile(HWND window, const std::function<bool()>& waiting) {
  HWND search = velmar::testing::FindControl(window, kIdSearch);
  SetWindowTextW(search, u"555");
  velmar::testing::ChooseCommand(window, kIdOldCommand, velmar::testing::Wait::No);  // clears the search box
  bool took = false;
  PumpUntil([&] {
    if (!TextOf(search).empty()) return false;
    took = waiting();
    return true;
  });
  return took;
}

inline StoredMessage Message(int status, int type, const char16_t* from, const char16_t* text, int day) {
  StoredMessage m;
  m.fields.eStatus = status;
  m.fields.eType = type;
  m.fields.eLocation = MEC_LOCATION_PC;
  m.from = from;
  m.fields.time = {2026, 12, static_cast<uint16_t>(day), 9, 30, 0, 0, 0, 0};
  m.data = text;
  m.hasData = true;
  return m;
}

// A received "hello" of 5550001 in a box of a store.
inline StoredMessage InBox(int location, uint32_t box, int status, int type = MEC_MSG_SMS) {
  StoredMessage m = Message(status, type, u"5550001", u"hello", 1);
  m.fields.eLocation = location;
  m.fields.uBoxID = box;
  return m;
}

// The messages as the window's lists hold them.
inline std::vector<MessageRef> Refs(const std::vector<StoredMessage>& messages) {
  std::vector<MessageRef> refs;
  for (const StoredMessage& m : messages) refs.push_back(std::make_shared<const StoredMessage>(m));
  return refs;
}

inline std::vector<std::string> ListColumn(CSortListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(Utf8(list.GetItemText(row, column)));
  return texts;
}


// Receivers: the picker the composer's Receivers opens in the messages
// window; its OK hands the first row's number to the composer. The test
// host's facade lists no contacts to the picker: the chosen list gets its
// row as the add button would make it. True once handed over.
inline bool PickReceiver(HWND composer, const std::u16string& number) {
  bool picked = false;
  velmar::testing::Answer pick;
  pick.threadId = GetCurrentThreadId();
  pick.match = u"Chosen Contact";
  pick.drive = [&](HWND p) {
    auto* picker = dynamic_cast<CMessagesPaneSearchPBDlg*>(CWnd::FromHandlePermanent(p));
    if (!picker) return;
    picker->m_lstChosen.InsertItem(0, u"Ann");
    picker->m_lstChosen.SetItemText(0, 1, number.c_str());
    velmar::testing::ClickButton(p, 9059);
    picked = true;
  };
  velmar::testing::AnswerNext(pick);
  PostMessageW(composer, WM_COMMAND, MAKEWPARAM(1013, BN_CLICKED), 0);
  // The picker is modal in the window's notice handler: once it has an
  // answer, its OK has handed the number over.
  return PumpUntil([&] { return picked; }, 60);
}

// The visible top-level windows of process `pid` other than `main`: the
// boxes it shows.
inline std::vector<HWND> BoxesOf(DWORD pid, HWND main) {
  struct Search {
    DWORD pid;
    HWND main;
    std::vector<HWND> found;
  } search{pid, main, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == s->pid && w != s->main && IsWindowVisible(w)) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Receivers as the contact picker hands them to the composer: on the
// clipboard, then its message. True when the composer took them.
inline bool PasteReceivers(HWND composer, const std::u16string& numbers) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const size_t bytes = (numbers.size() + 1) * sizeof(char16_t);
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes)) {
    std::memcpy(GlobalLock(block), numbers.data(), bytes - sizeof(char16_t));
    GlobalUnlock(block);
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
  return SendMessageW(composer, kMsgContactsChosen, 0, 0) == 1;
}

}  // namespace messages::test
