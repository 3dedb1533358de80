#pragma once
// The updater's tests: a program folder with what the updater reads (the
// build's settings, skin, language files, skin loader and notice boxes) and
// its two libraries (the recording agent and the scripted monitor of
// tests/peers, or the build's own); the main window on a thread of its own;
// a main program's window on a thread of its own that records what the
// updater sends it.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"
#include "updater/UpdateProcessDlg.h"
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
  // Each notice is also written to `file` as a line "<command> <value>", for
  // a test in another process.
  void JournalTo(const std::filesystem::path& file) {
    std::lock_guard<std::mutex> g(lock_);
    journal_ = file;
  }

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::thread thread_;
  std::atomic<HWND> hwndAtomic_{nullptr};
  HWND hwnd_ = nullptr;
  mutable std::mutex lock_;
  std::condition_variable resumed_;
  bool hung_ = false;
  std::vector<Notice> notices_;
  std::filesystem::path journal_;
  std::atomic<bool> answerZero_{false};
  std::atomic<DWORD> threadId_{0};
};

// A window of the test's own on a thread, through which other threads run
// work there, in order with what was posted to that thread before.
class ThreadRunner {
 public:
  // On the thread the work is to run on.
  void Make();
  void Destroy();
  // From another thread: runs `fn` on the runner's thread and waits for it.
  void Run(const std::function<void()>& fn);

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::atomic<HWND> hwnd_{nullptr};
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
  // The handle of one of its windows, read on its thread, where the window
  // is destroyed and made again.
  HWND HandleOf(const CWnd& window);
  // Sends a command record (the first `size` bytes of it) from this thread.
  LRESULT SendCommand(int32_t command, int32_t sub, size_t size = updater::kUpdaterCommandSize);
  // The text of a control of the main window.
  std::u16string Label(int id) const;
  bool Visible() const { return IsWindowVisible(hwnd_) != FALSE; }
  // WM_CLOSE, then waits for the end.
  void Quit();

 private:
  std::thread thread_;
  ThreadRunner runner_;
  std::atomic<CUpdaterMainDlg*> dlg_{nullptr};
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> ended_{false};
  std::atomic<bool> made_{false};
  bool up_ = false;
  bool startedUp_ = false;
  HWND hwnd_ = nullptr;
};

// An update agent of the test's own: it records what it is asked.
class FakeAgent : public updater::IFetchEngine {
 public:
  int32_t SetFilePath(const char*) override { return Note("SetFilePath"); }
  int32_t Init() override { return Note("Init"); }
  int32_t CheckNewVersion(int32_t sub, const char*) override { return Note("CheckNewVersion " + std::to_string(sub)); }
  int32_t DownloadPackages(const char* selection) override {
    {
      std::lock_guard<std::mutex> g(lock_);
      selection_ = selection ? selection : "";
    }
    return Note("DownloadPackages");
  }
  int32_t DeclineUpdate() override { return Note("DeclineUpdate"); }
  int32_t CancelDownload() override { return Note("CancelDownload"); }
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> g(lock_);
    return calls_;
  }
  std::string Selection() const {
    std::lock_guard<std::mutex> g(lock_);
    return selection_;
  }

 private:
  int32_t Note(const std::string& call) {
    std::lock_guard<std::mutex> g(lock_);
    calls_.push_back(call);
    return 0;
  }
  mutable std::mutex lock_;
  std::vector<std::string> calls_;
  std::string selection_;
};

// The driver and flashing steps as a test double: each records its call;
// the workers wait for the window to stop them.
class FakeDeviceSteps : public updater::DeviceSteps {
 public:
  bool enumerated = false;
  bool installs = true;
  bool IsDiagDeviceEnumerated() override { return Note("IsDiagDeviceEnumerated"), enumerated; }
  bool InstallUsbDriver(updater::UpdateProcess&, const std::u16string&) override {
    return Note("InstallUsbDriver"), installs;
  }
  void CheckDeviceAndFlash(updater::UpdateProcess&) override { Note("CheckDeviceAndFlash"); }
  void WaitForStorageDevice(updater::UpdateProcess& process) override {
    Note("WaitForStorageDevice");
    while (process.WaitOrStop(60000)) {
    }
    Note("stopped");
  }
  void WaitForDiagDevice(updater::UpdateProcess&) override { Note("WaitForDiagDevice"); }
  void StartUpdateFirmware(updater::UpdateProcess&) override { Note("StartUpdateFirmware"); }
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> g(lock_);
    return calls_;
  }

 private:
  void Note(const std::string& call) {
    std::lock_guard<std::mutex> g(lock_);
    calls_.push_back(call);
  }
  mutable std::mutex lock_;
  std::vector<std::string> calls_;
};

// The rows of a process window's detail list; on the window's thread.
std::vector<std::u16string> DetailRows(CUpdateProcessDlg& dlg);

// The update process window on a thread of its own, with a main window
// beside it on that thread that records the results it is sent.
class RunningProcessWindow {
 public:
  explicit RunningProcessWindow(updater::UpdaterContext& context, updater::DeviceSteps* steps = nullptr);
  ~RunningProcessWindow();
  CUpdateProcessDlg& dlg() { return *dlg_.load(); }
  HWND hwnd() const { return hwnd_; }
  // Runs `fn` on the window's thread and waits for it.
  void OnWindowThread(const std::function<void()>& fn);
  // What the main window was sent: result codes, and 0 for a WM_CLOSE.
  std::vector<int> Results() const;
  // Waits until the window's thread has handled what was posted to it.
  void Settle();
  bool WaitForState(int32_t state);
  // The rows of the detail list, first to last.
  std::vector<std::u16string> Rows();

 private:
  static LRESULT Receiver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::thread thread_;
  ThreadRunner runner_;
  std::atomic<CUpdateProcessDlg*> dlg_{nullptr};
  std::atomic<bool> quit_{false};
  std::atomic<DWORD> threadId_{0};
  HWND hwnd_ = nullptr;
  mutable std::mutex lock_;
  std::vector<int> results_;
};

// A ZIP archive made by Python's zipfile: each entry a name, its bytes and
// its external attributes (the low byte the DOS attributes).
struct ZipEntry {
  std::string name;
  std::string bytes;
  unsigned attributes = 0;
};
void MakeZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries);
// Several archives with one run of Python (its start is the slow part).
void MakeZips(const std::vector<std::pair<std::filesystem::path, std::vector<ZipEntry>>>& archives);
// The MD5 of a file as md5sum prints it.
std::string Md5Sum(const std::filesystem::path& file);

// The tests' update server (update_server.py) on a free loopback port,
// serving the files of `folder`; stopped with the object.
class UpdateServer {
 public:
  explicit UpdateServer(const std::filesystem::path& folder, std::vector<std::string> options = {});
  ~UpdateServer();
  int port() const { return port_; }
  bool up() const { return up_; }
  std::string Url(const std::string& name) const;
  // The requests it was sent (POST path and body, one a line).
  std::vector<std::string> Requests() const;
  // The paths it was asked for (GET, one a line).
  std::vector<std::string> Fetches() const;

 private:
  std::filesystem::path folder_;
  int port_ = 0;
  int pid_ = -1;
  bool up_ = false;
};

}  // namespace updatertest
