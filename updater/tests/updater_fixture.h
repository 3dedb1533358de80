#pragma once
// The updater's tests: a program folder with what the updater reads (the
// build's settings, skin, language files, skin loader and notice boxes) and
// its two libraries (the recording agent and the scripted monitor of
// tests/peers, or the build's own); the main window on a thread of its own;
// a main program's window on a thread of its own that records what the
// updater sends it.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"
#include "updater/UpdaterMainDlg.h"

namespace updatertest {

class UpdaterFolder {
 public:
  enum class Libraries { Peers, Build, None };
  explicit UpdaterFolder(Libraries libraries = Libraries::Peers);

  const std::filesystem::path& path() const { return program_.path(); }
  // A value of App.Config.ini, UpdateCfg.ini, MonitorPeer.ini or AgentPeer.ini.
  void SetConfig(const std::string& section, const std::string& key, const std::string& value);
  void RemoveConfig(const std::string& section, const std::string& key);
  std::string Config(const std::string& section, const std::string& key) const;
  void SetUpdate(const std::string& section, const std::string& key, const std::string& value);
  std::string Update(const std::string& section, const std::string& key) const;
  void SetMonitor(const std::string& key, const std::string& value);
  void SetAgent(const std::string& key, const std::string& value);
  // The lines the recording peers wrote so far.
  std::vector<std::string> AgentCalls() const;
  std::vector<std::string> MonitorCalls() const;
  // The trace file as UTF-8 lines (written while APP_LOG_WRITE_ON is 1).
  std::vector<std::string> Trace() const;

 private:
  velmar::test::ProgramFolder program_;
};

// Lines of `lines` that start with `prefix`.
size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix);
// A text of the build's language file (English, or the named one).
std::u16string Text(const char* key, const char* file = "English.ini");

// A main program's window on a thread of its own. It answers the updater's
// notices (register 0, heartbeat 1, or 0 when told) and records them; it can
// stop handling messages altogether, as a hung program does.
class FakeMainProgram {
 public:
  FakeMainProgram();
  ~FakeMainProgram();
  HWND hwnd() const { return hwnd_; }
  // The handle as the main program prints it ("%p").
  std::string Argument() const;
  struct Notice {
    int32_t command;
    int32_t value;
    unsigned long long atMs;
  };
  std::vector<Notice> Notices() const;
  size_t Count(int32_t command) const;
  // Heartbeats are answered 0 from now on.
  void AnswerZero() { answerZero_ = true; }
  // The window's thread stops taking messages until Resume() (or the end).
  void Hang();
  void Resume();
  // The window goes (its thread ends).
  void Destroy();

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::thread thread_;
  std::atomic<HWND> hwndAtomic_{nullptr};
  HWND hwnd_ = nullptr;
  mutable std::mutex lock_;
  std::condition_variable resumed_;
  bool hung_ = false;
  std::vector<Notice> notices_;
  std::atomic<bool> answerZero_{false};
  std::atomic<DWORD> threadId_{0};
};

// The updater's main window on a thread of its own, from its construction
// to its end.
class RunningUpdater {
 public:
  explicit RunningUpdater(std::vector<std::string> arguments = {});
  ~RunningUpdater();
  // True once the window is up, or the start-up ended.
  bool up() const { return up_; }
  bool startedUp() const { return startedUp_; }
  // True once the window's modal loop has ended by itself.
  bool ended() const { return ended_.load(); }
  HWND hwnd() const { return hwnd_; }
  DWORD threadId() const { return threadId_.load(); }
  CUpdaterMainDlg& dlg() { return *dlg_.load(); }
  updater::UpdaterContext& context() { return dlg_.load()->Context(); }
  // Runs `fn` on the window's thread and waits for it.
  void OnWindowThread(const std::function<void()>& fn);
  // Sends a command record (the first `size` bytes of it) from this thread.
  LRESULT SendCommand(int32_t command, int32_t sub, size_t size = updater::kUpdaterCommandSize);
  // The text of a control of the main window.
  std::u16string Label(int id) const;
  bool Visible() const { return IsWindowVisible(hwnd_) != FALSE; }
  // WM_CLOSE, then waits for the end.
  void Quit();

 private:
  std::thread thread_;
  std::atomic<CUpdaterMainDlg*> dlg_{nullptr};
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> ended_{false};
  std::atomic<bool> made_{false};
  bool up_ = false;
  bool startedUp_ = false;
  HWND hwnd_ = nullptr;
};

}  // namespace updatertest
