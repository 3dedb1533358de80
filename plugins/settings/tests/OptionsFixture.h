#pragma once
// What the options window's tests share: a program folder with the default
// skin and texts, the plug-in, the recording notice boxes (their message
// boxes are the window layer's, which the tests answer and journal), and a
// host window that keeps what it was sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "tools/testsupport/TestSupport.h"

namespace options::test {

namespace fs = std::filesystem;

// A settings file with nothing of the page's: the skin and language files,
// and an adb server no launcher can reach (a port nobody answers, a client
// that starts nothing).
inline std::string BareConfig(int adbPort) {
  return "[APP_SECTION]\nAPP_SKIN_FOLDER=\\SKIN\\DEFAULT\\\nAPP_STRING_FILE=\\Resource\\Language\\English.ini\n"
         "[ADB_SECTION]\nADB_PATH=/bin/false\nADB_SERVER_PORT=" +
         std::to_string(adbPort) + "\n";
}

// Puts the skin, the texts, the skin loader, the recording notice boxes,
// the plug-in and the default sounds into `dir`.
inline void AddSkin(const fs::path& dir) {
  velmar::test::AddSkinAndPlugIn(dir, "OptionsPane");
  const fs::path bin = velmar::test::BuildBinDir();
  fs::copy_file(bin / "GeneralCfg.xml", dir / "GeneralCfg.xml", fs::copy_options::overwrite_existing);
  fs::copy(bin / "Sound", dir / "Sound", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy_file(velmar::test::BuildTestDir() / "toolkit-peers" / "NoticeBoxes.so", dir / "NoticeBoxes.so",
                fs::copy_options::overwrite_existing);
}

class OptionsFolder : public velmar::test::ProgramFolder {
 public:
  OptionsFolder() {
    Write("App.Config.ini", BareConfig(adb_.Port()));
    AddSkin(path());
  }
  std::u16string ConfigFile() const { return velmar::Utf8ToUtf16(File("App.Config.ini")); }
  void Set(const char16_t* section, const char16_t* key, int value) {
    WritePrivateProfileStringW(section, key, velmar::Utf8ToUtf16(std::to_string(value)).c_str(), ConfigFile().c_str());
  }
  // The stored value; "" when the key is absent.
  std::string Get(const char16_t* section, const char16_t* key) const {
    return velmar::Utf16ToUtf8(velmar::ini::ReadString(ConfigFile(), section, key, u""));
  }
  std::string Remember(const char16_t* key) const { return Get(u"REMEMBER_SELECTION_SECTION", key); }
  std::string Usim(const char16_t* key) const { return Get(u"USIM_SECTION", key); }

 private:
  velmar::test::HeldTcpPort adb_;
};

// A top-level window that keeps the system commands and the application's
// messages (WM_USER and above) it was sent or posted, answering them 1.
class RecordingWindow {
 public:
  explicit RecordingWindow(const char16_t* title) {
    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = u"OptionsTestRecorder";
      return RegisterClassW(&wc);
    }();
    (void)atom;
    hwnd_ = CreateWindowExW(0, u"OptionsTestRecorder", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Heard()[hwnd_].clear();
  }
  ~RecordingWindow() {
    Heard().erase(hwnd_);
    DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }
  // Messages as "message wParam", in order (lParam too where it is not 0).
  std::vector<std::string> Messages() const { return Heard()[hwnd_]; }
  void Clear() { Heard()[hwnd_].clear(); }

 private:
  static std::map<HWND, std::vector<std::string>>& Heard() {
    static std::map<HWND, std::vector<std::string>> heard;
    return heard;
  }
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND || message >= WM_USER) {
      std::string line = std::to_string(message) + " " + std::to_string(wParam);
      if (lParam) line += " " + std::to_string(lParam);
      Heard()[hwnd].push_back(line);
      return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
};

inline std::string SysCommand(UINT command) { return std::to_string(WM_SYSCOMMAND) + " " + std::to_string(command); }

// What `host` heard, once at least `count` messages are in (posted ones
// arrive as this thread handles its messages).
inline std::vector<std::string> Heard(const RecordingWindow& host, size_t count) {
  velmar::testing::WaitUntil([&] { return host.Messages().size() >= count; }, 5000);
  return host.Messages();
}

// The main program's show message: the window comes up and hides the host
// (posted, so it arrives after what was posted before it, a close's
// SC_PREVWINDOW). The host's record starts afresh.
inline void ShowAsTheHostDoes(HWND window, UINT message, RecordingWindow& host) {
  const size_t before = host.Messages().size();
  EXPECT_EQ(SendMessageW(window, message, 1, 0), 1);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(velmar::testing::WaitUntil([&] {
    const auto heard = host.Messages();
    return heard.size() > before && heard.back() == SysCommand(SC_CLOSE);
  }));
  host.Clear();
}

// The message boxes shown since the journal was last cleared, by their text.
inline std::vector<std::string> Told() {
  std::vector<std::string> texts;
  for (const auto& r : velmar::testing::ModalJournal())
    if (r.kind == velmar::testing::ModalKind::MessageBox) texts.push_back(velmar::Utf16ToUtf8(r.text));
  return texts;
}

}  // namespace options::test
