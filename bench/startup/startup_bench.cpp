// The main program on a private Xvfb, started as ./run.sh starts it (a
// program folder of its own with the build's settings, skin, libraries and
// plug-ins; no phone):
//
//   BM_BareClientMapsAWindow  the anchor: a bare X client (bare_x_window),
//                             from its start to its window mapped
//   BM_MainWindowMapped       Velmar from its start to its main window
//                             mapped; "x_bare" is its ratio to the anchor
//                             of the same run
//   BM_IdleWakeups            Velmar once its main window is up and nothing
//                             happens: wake-ups per second of its X thread,
//                             of its window thread and of all its other
//                             threads, counted from each thread's context
//                             switches
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/gdi/image.h"
#include "platform/window/window.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program folder ./run.sh gives the program (build/bin), as a private
// copy: settings, skin and texts copied, libraries and plug-ins linked.
class RunFolder {
 public:
  RunFolder() {
    const fs::path bin = velmar::test::BuildBinDir();
    const auto copy = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* item : {"App.Config.ini", "dev.xml", "SKIN", "Resource"}) fs::copy(bin / item, folder_.path() / item, copy);
    fs::create_directories(folder_.path() / "Database");
    fs::create_directories(folder_.path() / "UIPlugIn");
    for (const fs::path& dir : {fs::path(), fs::path("UIPlugIn")})
      for (const auto& entry : fs::directory_iterator(bin / dir))
        if (entry.path().extension() == ".so")
          fs::create_symlink(entry.path(), folder_.path() / dir / entry.path().filename());
  }
  const fs::path& path() const { return folder_.path(); }

 private:
  velmar::test::ProgramFolder folder_;
};

// The size of the main window: its skin background picture's.
std::pair<int, int> MainWindowSize(const fs::path& folder) {
  WCHAR image[260] = {};
  const std::u16string skin = velmar::Utf8ToUtf16((folder / "SKIN" / "DEFAULT" / "Config.ini").string());
  GetPrivateProfileStringW(u"UI_MAIN_SECTION", u"UI_MAIN_BG.IMAGE", u"", image, 260, skin.c_str());
  std::string name = velmar::Utf16ToUtf8(image);
  for (char& c : name)
    if (c == '\\') c = '/';
  CImage picture;
  const std::u16string path = velmar::Utf8ToUtf16((folder / "SKIN" / "DEFAULT" / name).string());
  if (FAILED(picture.Load(path.c_str()))) return {0, 0};
  return {picture.GetWidth(), picture.GetHeight()};
}

// One private X server for the run, and a client of ours that watches the
// top-level windows being mapped.
class Screen {
 public:
  Screen() {
    if (server_.display().empty()) return;
    x_ = XOpenDisplay(server_.display().c_str());
    if (!x_) return;
    pidAtom_ = XInternAtom(x_, "_NET_WM_PID", False);
    windowAtom_ = XInternAtom(x_, "_VELMAR_WINDOW", False);
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XSync(x_, False);
  }
  ~Screen() {
    if (x_) XCloseDisplay(x_);
  }
  bool Up() const { return x_ != nullptr; }
  const std::string& Display() const { return server_.display(); }

  struct Mapped {
    Window id = 0;
    int width = 0, height = 0;
    HWND hwnd = nullptr;
  };
  // The first window of process `pid` mapped at the given size (any size
  // with 0), within `limit`.
  std::optional<Mapped> WaitForMap(pid_t pid, int width, int height, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      while (XPending(x_)) {
        XEvent ev;
        XNextEvent(x_, &ev);
        if (ev.type != MapNotify) continue;
        Mapped m;
        m.id = ev.xmap.window;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x_, m.id, &a)) continue;
        m.width = a.width;
        m.height = a.height;
        if (Cardinal(m.id, pidAtom_) != static_cast<long>(pid)) continue;
        if (width && (m.width != width || m.height != height)) continue;
        m.hwnd = velmar::HwndFromValue(static_cast<DWORD>(Cardinal(m.id, windowAtom_)));
        return m;
      }
      pollfd p{ConnectionNumber(x_), POLLIN, 0};
      poll(&p, 1, 100);
    }
    return std::nullopt;
  }

 private:
  long Cardinal(Window id, Atom name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(x_, id, name, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      if (count == 1 && format == 32) value = reinterpret_cast<long*>(data)[0];
      XFree(data);
    }
    return value;
  }

  velmar::test::Xvfb server_;
  ::Display* x_ = nullptr;
  Atom pidAtom_ = 0, windowAtom_ = 0;
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

// Starts `program` on the screen, its output to nowhere.
pid_t Start(const std::string& program, const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the process to end, at most `limit`, then ends it.
void Reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Ends the main program as its close button does.
void Quit(pid_t pid, HWND main) {
  if (!main || !PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0)) kill(pid, SIGTERM);
  Reap(pid, std::chrono::seconds(20));
}

// The processor time the process has used so far, all its threads (those
// that ended too), in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in(fs::path("/proc") / std::to_string(pid) / "stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the program's name: state is the 3rd, utime the 14th.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int n = 3; rest >> field && n <= 15; ++n)
    if (n == 14 || n == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double g_bareSeconds = 0;

void BM_BareClientMapsAWindow(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.Up()) return state.SkipWithError("no X server");
  const std::string program = (velmar::test::BuildBinDir().parent_path() / "bench" / "bare_x_window").string();
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    pid_t pid = Start(program, screen.Display());
    if (pid < 0) return state.SkipWithError("bare_x_window did not start");
    auto mapped = screen.WaitForMap(pid, 0, 0, std::chrono::seconds(20));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    kill(pid, SIGTERM);
    Reap(pid, std::chrono::seconds(5));
    if (!mapped) return state.SkipWithError("no window was mapped");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  g_bareSeconds = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareClientMapsAWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_MainWindowMapped(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.Up()) return state.SkipWithError("no X server");
  RunFolder folder;
  const auto [width, height] = MainWindowSize(folder.path());
  if (!width) return state.SkipWithError("the skin names no main window picture");
  const std::string program = (velmar::test::BuildBinDir() / "Velmar").string();
  double total = 0, cpu = 0, fastest = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    pid_t pid = Start(program, screen.Display());
    if (pid < 0) return state.SkipWithError("Velmar did not start");
    auto mapped = screen.WaitForMap(pid, width, height, std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cpu += CpuSeconds(pid);
    Quit(pid, mapped ? mapped->hwnd : nullptr);
    if (!mapped) return state.SkipWithError("the main window was not mapped");
    state.SetIterationTime(seconds);
    total += seconds;
    fastest = fastest == 0 ? seconds : std::min(fastest, seconds);
  }
  const double runs = static_cast<double>(state.iterations());
  if (g_bareSeconds > 0) state.counters["x_bare"] = total / runs / g_bareSeconds;
  // Less bent by other work on the machine than the time on the clock.
  state.counters["cpu_ms"] = cpu / runs * 1000;
  state.counters["fastest_ms"] = fastest * 1000;
}
BENCHMARK(BM_MainWindowMapped)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Threads other than the window thread that switched between two counts,
// or a changed set of threads.
bool Quiet(pid_t pid, const std::map<int, velmar::test::ThreadTurns>& before,
           const std::map<int, velmar::test::ThreadTurns>& after) {
  if (before.size() != after.size()) return false;
  for (const auto& [tid, t] : after) {
    auto it = before.find(tid);
    if (it == before.end()) return false;
    if (tid != pid && it->second.switches != t.switches) return false;
  }
  return true;
}

void BM_IdleWakeups(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.Up()) return state.SkipWithError("no X server");
  RunFolder folder;
  const auto [width, height] = MainWindowSize(folder.path());
  const std::string program = (velmar::test::BuildBinDir() / "Velmar").string();
  pid_t pid = Start(program, screen.Display());
  if (pid < 0) return state.SkipWithError("Velmar did not start");
  auto mapped = screen.WaitForMap(pid, width, height, std::chrono::seconds(60));
  if (!mapped) {
    Quit(pid, nullptr);
    return state.SkipWithError("the main window was not mapped");
  }
  // The start's last steps (the logo going, the first paint) pass first.
  auto last = velmar::test::ThreadSwitches(pid);
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto now = velmar::test::ThreadSwitches(pid);
    const bool quiet = Quiet(pid, last, now);
    last = now;
    if (quiet) break;
  }
  constexpr int kSeconds = 10;
  long long screenTurns = 0, windowTurns = 0, otherTurns = 0;
  for (auto _ : state) {
    const auto before = velmar::test::ThreadSwitches(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const auto after = velmar::test::ThreadSwitches(pid);
    for (const auto& [tid, t] : after) {
      auto it = before.find(tid);
      const long long turns = t.switches - (it == before.end() ? 0 : it->second.switches);
      if (t.name == "velmar-screen") screenTurns += turns;
      else if (tid == pid) windowTurns += turns;
      else otherTurns += turns;
    }
    state.SetIterationTime(kSeconds);
    state.counters["threads"] = static_cast<double>(after.size());
  }
  Quit(pid, mapped->hwnd);
  const double seconds = kSeconds * static_cast<double>(state.iterations());
  state.counters["x_thread_per_s"] = static_cast<double>(screenTurns) / seconds;
  state.counters["window_thread_per_s"] = static_cast<double>(windowTurns) / seconds;
  state.counters["other_threads_per_s"] = static_cast<double>(otherTurns) / seconds;
}
BENCHMARK(BM_IdleWakeups)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
