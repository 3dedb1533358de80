#pragma once
// A program folder for the main program's tests: the build's settings, skin,
// language files, skin loader and notice boxes, a stand-in plug-in under
// each of the eleven names (they write down what the host calls), and
// optionally the recording device facade; plus the journals the stand-ins
// and the facade write.
#include <filesystem>
#include <string>
#include <vector>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "platform/core/sync.h"
#include "platform/window/screen.h"
#include "platform/window/testing.h"
#include "shell/MainDlg.h"
#include "tools/testsupport/TestSupport.h"

namespace shelltest {

class ShellFolder {
 public:
  // `withFacade`: the recording DeviceFacade.so is put in the folder.
  explicit ShellFolder(bool withFacade = true);

  const std::filesystem::path& path() const { return program_.path(); }
  // Sets a value of App.Config.ini, FacadeStandIn.ini or UIPlugIn/StandIn.ini.
  void SetConfig(const std::string& section, const std::string& key, const std::string& value);
  void SetFacade(const std::string& section, const std::string& key, const std::string& value);
  void SetPlugin(const std::string& name, const std::string& key, const std::string& value);
  // Replaces a plug-in library by another file (or removes it with "").
  void ReplacePlugin(const std::string& name, const std::filesystem::path& with);
  void RemoveAllPlugins();
  // The build's own device layer in place of the recording facade: every
  // library of the build's program folder is linked in, with "dev.xml".
  void UseBuildDeviceLayer();

  // The lines the stand-in plug-ins and the facade wrote so far.
  std::vector<std::string> PluginJournal() const;
  std::vector<std::string> FacadeJournal() const;

 private:
  velmar::test::ProgramFolder program_;
};

// A text of the build's English language file.
std::string English(const char* key);

// An X tool run on the X server of $DISPLAY (none may hang the test): its
// output.
std::string Tool(std::vector<std::string> argv);
// The shown X windows of a program (its file name is their class), by id.
std::vector<std::string> Shown(const std::string& program);

// The ids of a window's shown controls that reach past its client area, where
// the user never sees them.
std::vector<int> ControlsOutside(HWND window);

// While it lives, a process that ends (std::exit, from any thread) ends
// with exit code 1: a test that ends its own process would otherwise pass.
class NoExitInside {
 public:
  NoExitInside();
  ~NoExitInside();
  NoExitInside(const NoExitInside&) = delete;
  NoExitInside& operator=(const NoExitInside&) = delete;
};

// The main dialog on its own thread, from construction to destruction.
// Runs `read` on the thread of `window`, where the window's members are set,
// and gives what it returned (a value-initialised one when that thread takes
// no more messages): a test never reads them beside that thread.
template <class F>
auto OnThreadOf(HWND window, F read) -> decltype(read()) {
  using Result = decltype(read());
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(read));
  std::future<Result> result = task->get_future();
  if (!velmar::screen::RunOnWindowThread(window, [task] { (*task)(); })) return Result();
  // A window's thread takes its messages within moments, also inside a modal
  // window; the bound is for one that hangs.
  if (result.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    std::fprintf(stderr, "A window's thread took no message.\n");
    std::abort();
  }
  return result.get();
}

class RunningMain {
 public:
  // `dialogs`: the start-up dialogs, the program's own when null.
  explicit RunningMain(std::unique_ptr<shell::StartupDialogs> dialogs = nullptr) {
    thread_ = std::thread([this, d = std::move(dialogs)]() mutable {
      threadId_ = GetCurrentThreadId();
      CUIMainDlg dlg(std::move(d));
      modalsBefore_ = velmar::testing::ModalJournal().size();
      dlg_ = &dlg;
      // The test drives the main window from its own thread for as long as
      // it runs (the start-up boxes before it take the answers queued first).
      velmar::testing::LeaveOpen(velmar::testing::ModalKind::Dialog, u"", GetCurrentThreadId());
      dlg.DoModal();
      dlg_ = nullptr;
      done_ = true;
    });
    up_ = AwaitStart();
  }
  ~RunningMain() { Quit(); }
  void Quit() {
    if (!thread_.joinable()) return;
    // A start the constructor stopped waiting for is awaited again: a quit
    // posted before the window is there would never come.
    if (!up_ && !done_ && !AwaitStart() && !done_) {
      std::fprintf(stderr, "The main window neither came up nor ended.\n");
      std::abort();
    }
    CUIMainDlg* d = dlg_.load();
    // The tray menu's quit, its question answered with OK.
    if (d && hwnd_.load()) {
      velmar::testing::AnswerNext({velmar::testing::ModalKind::Dialog, threadId_.load(), {}, IDOK, {}, [](HWND ask) {
                                     PostMessageW(ask, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                   }});
      PostMessageW(hwnd_.load(), WM_COMMAND, 32785, 0);
    }
    thread_.join();
    velmar::testing::ClearAnswers();
  }
  bool up() const { return up_; }
  // True once the window's modal loop has ended by itself.
  bool ended() const { return up_ && !dlg_.load(); }
  CUIMainDlg& dlg() { return *dlg_.load(); }
  // The main window, read on its thread once it was up.
  HWND hwnd() { return hwnd_.load(); }
  // The main window's thread: answers for its modal windows name it, so the
  // logo's own modal loop on its thread never takes them.
  DWORD threadId() const { return threadId_.load(); }
  // Runs `read` on the main window's thread (OnThreadOf).
  template <class F>
  auto OnWindowThread(F read) -> decltype(read()) {
    return OnThreadOf(hwnd(), std::move(read));
  }

 private:
  // True once the window is shown and its modal loop has looked for an
  // answer already, so answers the test gives from now on go to the windows
  // it opens; false when it ended first. A start that never ends is the
  // fault this bounds: a busy machine's start takes seconds.
  bool AwaitStart() {
    return velmar::testing::WaitUntil([this] { return done_ || Up(); }, 120000) && Up();
  }
  // The window is made before its thread runs any modal loop of its own
  // (its loop, or a box it opens), and the journal that records one is read
  // under its lock: from then on its handle may be read here.
  bool Up() {
    CUIMainDlg* d = dlg_.load();
    if (!d) return false;
    const std::vector<velmar::testing::ModalRecord> journal = velmar::testing::ModalJournal();
    bool looped = false;
    for (size_t i = journal.size() < modalsBefore_ ? 0 : modalsBefore_.load(); i < journal.size(); ++i)
      if (journal[i].threadId == threadId_.load()) looped = true;
    if (!looped || !d->m_hWnd || !IsWindowVisible(d->m_hWnd)) return false;
    hwnd_ = d->m_hWnd;
    return true;
  }

  std::atomic<CUIMainDlg*> dlg_{nullptr};
  std::atomic<DWORD> threadId_{0};
  std::atomic<size_t> modalsBefore_{0};
  std::atomic<HWND> hwnd_{nullptr};
  std::atomic<bool> done_{false};
  std::thread thread_;
  bool up_ = false;
};

// The eleven plug-in names in the order the main program loads them.
extern const char* const kPluginNames[11];

}  // namespace shelltest
