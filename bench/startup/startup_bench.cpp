// The main program on a private Xvfb, started as ./run.sh starts it: from
// a program folder that holds what build/bin holds (settings, skin and texts
// copied; programs, libraries and plug-ins linked), so the main program also
// starts the updater ("UpgradeRunner", whichever the folder holds) as the
// shipped settings ask; no phone.
//
//   BM_BareClientMapsAWindow  the anchor: a bare X client (bare_x_window),
//                             from its start to its window mapped
//   BM_MainWindowMapped       Velmar from its start to its main window
//                             mapped; "x_bare" is its ratio to the anchor
//                             of the same run, "median_ms" the median run,
//                             "user_ms"/"sys_ms" the processor time the
//                             program had used by then
//   BM_BareClientBesideABuild, BM_MainWindowBesideABuild
//                             the same two while a parallel build of the
//                             project runs beside them: VELMAR_BENCH_BUILD_JOBS
//                             workers (4 unless set) compiling the project's
//                             own sources from the build's
//                             compile_commands.json over and over, objects to
//                             /dev/null, no compiler cache; "cpu_x_quiet" is
//                             the processor time per start against the
//                             quiet run's
//   BM_IdleWakeups            Velmar and every process it started (the
//                             updater) on a desktop with a window manager
//                             (openbox) and a tray (trayer), once the main
//                             window is up, the start delay of the update
//                             check has run out and nothing happens; three
//                             quiet minutes: the main window shown, then
//                             minimised with its own minimise button, then
//                             hidden in the tray by the window manager's
//                             close button. For each ("shown_", "min_",
//                             "tray_"): wake-ups per second of the main
//                             program's X thread, of its window thread, of
//                             its other threads and of the processes it
//                             started, counted from each thread's context
//                             switches, and the threads started meanwhile
//   BM_StartBesideAPeer/<program>/<peer>
//                             the composer (0), the dial-up program (1) and
//                             the main program (2), from their start to
//                             their window mapped, beside an entry of the
//                             windows folder the bench writes as a live
//                             process's: none (0), 3000 windows rewritten
//                             every 50 ms by rename (1) or in place (2),
//                             167,000 windows in the shortest lines within
//                             the 4 MB a window file may hold (3), 10,000
//                             windows of one title (4), those 167,000
//                             rewritten in place every 50 ms (5); "x_alone"
//                             is the start against the same program's
//                             beside none
//
// The screen is a private Xvfb, or the X server VELMAR_BENCH_DISPLAY names
// (":65"), which the bench then uses alone.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/gdi/image.h"
#include "platform/window/window.h"
#include "shell/ShellDefs.h"
#include "tools/testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program folder ./run.sh gives the program (build/bin), as a private
// copy: what the suite reads and writes (settings, skin, texts, sounds) is
// copied, programs and libraries are linked. The close button's remembered
// choice is "quit", so a run ends through the quit sequence (which closes
// the updater) instead of going to the tray.
class RunFolder {
 public:
  RunFolder() {
    const fs::path bin = velmar::test::BuildBinDir();
    const auto copy = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const fs::path& dir : {fs::path(), fs::path("UIPlugIn")}) {
      fs::create_directories(folder_.path() / dir);
      for (const auto& entry : fs::directory_iterator(bin / dir)) {
        const fs::path name = entry.path().filename();
        if (name == "Database" || name == "UIPlugIn" || name == "log") continue;
        const bool program = entry.is_regular_file() && access(entry.path().c_str(), X_OK) == 0;
        if (program) fs::create_symlink(entry.path(), folder_.path() / dir / name);
        else fs::copy(entry.path(), folder_.path() / dir / name, copy);
      }
    }
    fs::create_directories(folder_.path() / "Database");
    const std::u16string config = velmar::Utf8ToUtf16((folder_.path() / "App.Config.ini").string());
    WritePrivateProfileStringW(u"REMEMBER_SELECTION_SECTION", u"REMENER_SELECTION_NOREMINDER", u"0", config.c_str());
    WritePrivateProfileStringW(u"REMEMBER_SELECTION_SECTION", u"REMENER_SELECTION_QUIT_TRAY", u"1", config.c_str());
  }
  const fs::path& path() const { return folder_.path(); }
  std::string Program() const { return (folder_.path() / "Velmar").string(); }
  // Seconds after the start until the automatic update check, when the
  // settings ask for one; else 0.
  int UpdateDelay() const {
    const std::u16string update = velmar::Utf8ToUtf16((folder_.path() / "UpdateCfg.ini").string());
    if (GetPrivateProfileIntW(u"UPDATE", u"ENABLE_UPDATE", 0, update.c_str()) != 1) return 0;
    return std::max(0, static_cast<int>(GetPrivateProfileIntW(u"UPDATE", u"START_DELAY_TIME", 0, update.c_str())));
  }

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
    if (const char* given = std::getenv("VELMAR_BENCH_DISPLAY"); given && *given) {
      display_ = given;
    } else {
      server_.emplace();
      display_ = server_->display();
    }
    if (display_.empty()) return;
    x_ = XOpenDisplay(display_.c_str());
    if (!x_) return;
    // A window can go between its map and our look at it (the start-up
    // logo): the look then fails, which must not end the bench.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    pidAtom_ = XInternAtom(x_, "_NET_WM_PID", False);
    windowAtom_ = XInternAtom(x_, "_VELMAR_WINDOW", False);
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XSync(x_, False);
  }
  ~Screen() {
    if (x_) XCloseDisplay(x_);
  }
  bool Up() const { return x_ != nullptr; }
  const std::string& Display() const { return display_; }
  ::Display* X() const { return x_; }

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
        if (auto m = Client(ev.xmap.window, pid, width, height, 3)) return m;
      }
      pollfd p{ConnectionNumber(x_), POLLIN, 0};
      poll(&p, 1, 100);
    }
    return std::nullopt;
  }

 private:
  // `id` when it is the program's window of that size, else the first such
  // window inside it, `depth` levels down: under a window manager what is
  // mapped on the root is the manager's frame around the program's window.
  std::optional<Mapped> Client(Window id, pid_t pid, int width, int height, int depth) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x_, id, &a)) return std::nullopt;
    if (Cardinal(id, pidAtom_) == static_cast<long>(pid) && (!width || (a.width == width && a.height == height))) {
      Mapped m;
      m.id = id;
      m.width = a.width;
      m.height = a.height;
      m.hwnd = velmar::HwndFromValue(static_cast<DWORD>(Cardinal(id, windowAtom_)));
      return m;
    }
    if (depth == 0) return std::nullopt;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x_, id, &root, &parent, &children, &n)) return std::nullopt;
    std::optional<Mapped> found;
    for (unsigned i = 0; i < n && !found; ++i) found = Client(children[i], pid, width, height, depth - 1);
    if (children) XFree(children);
    return found;
  }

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

  std::optional<velmar::test::Xvfb> server_;
  std::string display_;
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

// The fields of /proc/<pid>/stat after the program's name (the 3rd field,
// the state, first); empty once the process is gone.
std::vector<std::string> StatFields(pid_t pid) {
  std::vector<std::string> fields;
  std::string stat;
  // A process that ends between the open and the read makes the read fail
  // with ESRCH, which the file buffer throws: such a process has no fields.
  try {
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / "stat");
    stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return fields;
  }
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return fields;
  std::istringstream rest(stat.substr(name + 2));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// A process, told apart from a later one with the same id by its start time.
struct Process {
  pid_t pid = 0;
  std::string started;
  bool operator<(const Process& o) const { return pid < o.pid; }
};

// The processes `pid` started, and theirs, as they run now.
std::vector<Process> Descendants(pid_t pid) {
  std::map<pid_t, std::vector<Process>> children;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    char* end = nullptr;
    const long id = std::strtol(entry.path().filename().c_str(), &end, 10);
    if (id <= 0 || *end) continue;
    const auto fields = StatFields(static_cast<pid_t>(id));
    // Field 4 is the parent, 22 the start time.
    if (fields.size() < 20) continue;
    children[std::atoi(fields[1].c_str())].push_back(Process{static_cast<pid_t>(id), fields[19]});
  }
  std::vector<Process> out;
  std::vector<pid_t> next{pid};
  while (!next.empty()) {
    const pid_t parent = next.back();
    next.pop_back();
    for (const Process& child : children[parent]) {
      out.push_back(child);
      next.push_back(child.pid);
    }
  }
  return out;
}

bool Runs(const Process& p) {
  const auto fields = StatFields(p.pid);
  return fields.size() >= 20 && fields[19] == p.started && fields[0] != "Z";
}

// Ends the main program as its close button does (the folder's remembered
// choice is to quit), then waits for the processes it had started: they end
// by themselves when the main program goes; any left after the limit is
// ended.
void Quit(pid_t pid, HWND main) {
  const std::vector<Process> started = Descendants(pid);
  if (!main || !PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0)) kill(pid, SIGTERM);
  Reap(pid, std::chrono::seconds(20));
  const auto until = Clock::now() + std::chrono::seconds(10);
  for (const Process& p : started) {
    while (Runs(p) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Runs(p)) kill(p.pid, SIGKILL);
  }
}

// The processor time the process has used so far in user and in system
// mode, all its threads (those that ended too), in seconds.
std::pair<double, double> CpuSeconds(pid_t pid) {
  const auto fields = StatFields(pid);
  if (fields.size() < 13) return {0, 0};
  // utime and stime are the 14th and 15th fields.
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  return {std::stod(fields[11]) / tick, std::stod(fields[12]) / tick};
}

// The load average of the last minute.
double Load() {
  double one = 0;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One compile command of the build: its folder and its arguments.
struct CompileCommand {
  std::string directory;
  std::string command;
};

// The next JSON string of `text` from `at`, unescaped; empty at the end.
std::optional<std::string> NextJsonString(const std::string& text, size_t& at) {
  const size_t open = text.find('"', at);
  if (open == std::string::npos) return std::nullopt;
  std::string out;
  size_t i = open + 1;
  for (; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  at = i + 1;
  return out;
}

// The C++ compile commands of the build (compile_commands.json beside the
// program folder), each writing its object to /dev/null.
std::vector<CompileCommand> ProjectCompiles() {
  std::ifstream in(velmar::test::BuildBinDir().parent_path() / "compile_commands.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<CompileCommand> out;
  CompileCommand entry;
  size_t at = 0;
  while (auto name = NextJsonString(text, at)) {
    if (*name != "directory" && *name != "command" && *name != "file") continue;
    auto value = NextJsonString(text, at);
    if (!value) break;
    if (*name == "directory") entry.directory = *value;
    if (*name == "command") entry.command = *value;
    if (*name == "file" && !entry.command.empty() && value->ends_with(".cpp")) {
      const size_t o = entry.command.find(" -o ");
      const size_t end = o == std::string::npos ? o : entry.command.find(' ', o + 4);
      if (end != std::string::npos) {
        entry.command.replace(o, end - o, " -o /dev/null");
        out.push_back(entry);
      }
      entry = CompileCommand{};
    }
  }
  return out;
}

// A parallel build of the project beside the bench: workers compiling the
// project's sources one after another, each from a different place in the
// list, until the object goes.
class BuildBeside {
 public:
  BuildBeside() {
    const std::vector<CompileCommand> compiles = ProjectCompiles();
    if (compiles.empty()) return;
    int jobs = 4;
    if (const char* given = std::getenv("VELMAR_BENCH_BUILD_JOBS"); given && std::atoi(given) > 0)
      jobs = std::atoi(given);
    for (int j = 0; j < jobs; ++j)
      workers_.emplace_back([this, compiles, j, jobs] {
        for (size_t n = compiles.size() * static_cast<size_t>(j) / static_cast<size_t>(jobs); !stop_; ++n)
          Compile(compiles[n % compiles.size()]);
      });
  }
  ~BuildBeside() {
    stop_ = true;
    {
      std::lock_guard<std::mutex> g(lock_);
      for (pid_t pid : running_) kill(pid, SIGKILL);
    }
    for (auto& w : workers_) w.join();
  }
  bool Running() const { return !workers_.empty(); }

 private:
  void Compile(const CompileCommand& c) {
    const std::string line = "cd '" + c.directory + "' && exec " + c.command;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("CCACHE_DISABLE=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string sh = "/bin/sh", dashC = "-c", arg = line;
    char* argv[] = {sh.data(), dashC.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (stop_ || posix_spawn(&pid, sh.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
      if (pid > 0) running_.insert(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (pid <= 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
    std::lock_guard<std::mutex> g(lock_);
    running_.erase(pid);
  }

  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::set<pid_t> running_;
  std::vector<std::thread> workers_;
};

std::optional<BuildBeside>& Build() {
  static std::optional<BuildBeside> build;
  return build;
}

double g_bareSeconds = 0;
double g_quietCpuSeconds = 0;

void BM_BareClientMapsAWindow(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.Up()) return state.SkipWithError("no X server");
  const std::string program = (velmar::test::BuildBinDir().parent_path() / "bench" / "bare_x_window").string();
  std::vector<double> runs;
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
    runs.push_back(seconds);
  }
  g_bareSeconds = Median(runs);
  state.counters["median_ms"] = g_bareSeconds * 1000;
  state.counters["load"] = Load();
}
BENCHMARK(BM_BareClientMapsAWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_MainWindowMapped(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.Up()) return state.SkipWithError("no X server");
  RunFolder folder;
  const auto [width, height] = MainWindowSize(folder.path());
  if (!width) return state.SkipWithError("the skin names no main window picture");
  std::vector<double> runs;
  double user = 0, system = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    pid_t pid = Start(folder.Program(), screen.Display());
    if (pid < 0) return state.SkipWithError("Velmar did not start");
    auto mapped = screen.WaitForMap(pid, width, height, std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto [u, s] = CpuSeconds(pid);
    user += u;
    system += s;
    Quit(pid, mapped ? mapped->hwnd : nullptr);
    if (!mapped) return state.SkipWithError("the main window was not mapped");
    state.SetIterationTime(seconds);
    runs.push_back(seconds);
  }
  const double count = static_cast<double>(state.iterations());
  state.counters["median_ms"] = Median(runs) * 1000;
  if (g_bareSeconds > 0) state.counters["x_bare"] = Median(runs) / g_bareSeconds;
  // Less bent by other work on the machine than the time on the clock.
  state.counters["user_ms"] = user / count * 1000;
  state.counters["sys_ms"] = system / count * 1000;
  state.counters["fastest_ms"] = *std::min_element(runs.begin(), runs.end()) * 1000;
  state.counters["load"] = Load();
  const double cpu = (user + system) / count;
  if (!Build()) g_quietCpuSeconds = cpu;
  else if (g_quietCpuSeconds > 0) state.counters["cpu_x_quiet"] = cpu / g_quietCpuSeconds;
}
BENCHMARK(BM_MainWindowMapped)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The two again with a build beside them; the build starts with the first
// and ends with the second.
void BM_BareClientBesideABuild(benchmark::State& state) {
  Build().emplace();
  if (!Build()->Running()) {
    Build().reset();
    return state.SkipWithError("no compile_commands.json beside the program folder");
  }
  // The workers are under way before the first start.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  BM_BareClientMapsAWindow(state);
}
BENCHMARK(BM_BareClientBesideABuild)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_MainWindowBesideABuild(benchmark::State& state) {
  if (!Build()) return state.SkipWithError("no build beside");
  BM_MainWindowMapped(state);
  Build().reset();
}
BENCHMARK(BM_MainWindowBesideABuild)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// A peer beside a start: an entry of the windows folder the bench writes as
// a live process's (its lock file held), one of the kinds of peer the window
// layer must bear: thousands of windows rewritten every 50 ms (replaced by
// rename, or written over in place), the most windows a window file holds
// (167,000 lines of the shortest kind, within 4 MB; also rewritten every 50
// ms), or 10,000 windows of one title.
class PeerBeside {
 public:
  enum Kind { kNone, kRewrittenByRename, kRewrittenInPlace, kDense, kOneTitle, kDenseRewritten };
  static constexpr const char* kNames[] = {"no peer",
                                           "3000 windows rewritten by rename",
                                           "3000 windows rewritten in place",
                                           "167,000 short lines",
                                           "10,000 windows of one title",
                                           "167,000 short lines rewritten in place"};

  explicit PeerBeside(Kind kind) {
    if (kind == kNone) {
      up_ = true;
      return;
    }
    const fs::path windows = velmar::SocketFolder("windows");
    const std::string instance = std::to_string(getpid()) + "-peer";
    alive_ = windows / (instance + ".alive");
    win_ = windows / (instance + ".win");
    lock_ = open(alive_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) return;
    const int windowsListed = kind == kDense || kind == kDenseRewritten ? 167000 : kind == kOneTitle ? 10000 : 3000;
    // Odd handles, which no process is ever given; two versions of one size.
    auto version = [&](int flip) {
      std::string text = "velmar-windows 1\npid 424242\n";
      for (int i = 0; i < windowsListed; ++i)
        text += "window " + std::to_string(1000001 + 2 * i) + " 7 " + ((i + flip) % 2 ? "1" : "0") +
                (kind == kOneTitle ? " 4d 4f6e65\n" : " - -\n");
      return text;
    };
    const std::string first = version(0);
    velmar::test::WriteFile(win_, first);
    up_ = true;
    if (kind != kRewrittenByRename && kind != kRewrittenInPlace && kind != kDenseRewritten) return;
    writer_ = std::thread([this, kind, first, second = version(1)] {
      for (long n = 1; !stop_; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string& text = n % 2 ? second : first;
        if (kind == kRewrittenByRename) {
          const fs::path made = win_.string() + ".tmp";
          velmar::test::WriteFile(made, text);
          std::error_code ignored;
          fs::rename(made, win_, ignored);
        } else if (const int fd = open(win_.c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) {
          (void)!pwrite(fd, text.data(), text.size(), 0);
          close(fd);
        }
      }
    });
  }
  ~PeerBeside() {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
    std::error_code ignored;
    if (!win_.empty()) fs::remove(win_, ignored);
    if (!alive_.empty()) fs::remove(alive_, ignored);
    if (lock_ >= 0) close(lock_);
  }
  bool up() const { return up_; }

 private:
  fs::path alive_, win_;
  int lock_ = -1;
  bool up_ = false;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

// The programs a user starts, and each one's start with no peer beside it.
constexpr const char* kStarted[] = {"SlideComposer", "WanLinker", "Velmar"};
double g_aloneSeconds[3] = {0, 0, 0};

// The composer, the dial-up program and the main program, each from its
// start to its window mapped (the main program's main window, after its
// logo), beside each kind of peer and beside none; "x_alone" is the start
// beside the peer against the same program's start beside none, in the
// same run. The composer and the dial-up program are ended once their
// window shows; the main program quits as its close button makes it.
void BM_StartBesideAPeer(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.Up()) return state.SkipWithError("no X server");
  const auto program = static_cast<size_t>(state.range(0));
  const auto kind = static_cast<PeerBeside::Kind>(state.range(1));
  state.SetLabel(std::string(kStarted[program]) + " beside " + PeerBeside::kNames[kind]);
  RunFolder folder;
  const bool main = program == 2;
  const auto [width, height] = main ? MainWindowSize(folder.path()) : std::pair<int, int>{0, 0};
  PeerBeside peer(kind);
  if (!peer.up()) return state.SkipWithError("the peer's entry could not be written");
  std::vector<double> runs;
  for (auto _ : state) {
    const auto start = Clock::now();
    pid_t pid = Start((folder.path() / kStarted[program]).string(), screen.Display());
    if (pid < 0) return state.SkipWithError("the program did not start");
    auto mapped = screen.WaitForMap(pid, width, height, std::chrono::seconds(180));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (main) {
      Quit(pid, mapped ? mapped->hwnd : nullptr);
    } else {
      kill(pid, SIGKILL);
      Reap(pid, std::chrono::seconds(5));
    }
    if (!mapped) return state.SkipWithError("no window was mapped");
    state.SetIterationTime(seconds);
    runs.push_back(seconds);
  }
  const double median = Median(runs);
  state.counters["median_ms"] = median * 1000;
  if (kind == PeerBeside::kNone) g_aloneSeconds[program] = median;
  else if (g_aloneSeconds[program] > 0) state.counters["x_alone"] = median / g_aloneSeconds[program];
  state.counters["load"] = Load();
}
BENCHMARK(BM_StartBesideAPeer)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Each thread of the main program and of the processes it started, with the
// context switches it has made so far (by process, then thread id).
using Turns = std::map<pid_t, std::map<int, velmar::test::ThreadTurns>>;
Turns Family(pid_t pid) {
  Turns turns;
  turns[pid] = velmar::test::ThreadSwitches(pid);
  for (const Process& p : Descendants(pid)) turns[p.pid] = velmar::test::ThreadSwitches(p.pid);
  return turns;
}

// No thread switched between two counts, and the same threads run.
bool Quiet(const Turns& before, const Turns& after) { return before == after; }

// Waits until no thread of the family switched for half a second, at most
// 15 s: what a change of the window set off is over.
void SettleDown(pid_t pid) {
  auto last = Family(pid);
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto now = Family(pid);
    const bool quiet = Quiet(last, now);
    last = now;
    if (quiet) break;
  }
}

// The wake-ups of one quiet stretch, per second.
struct Wakeups {
  double screen = 0, window = 0, other = 0, started = 0;
  long long newThreads = 0;
  size_t processes = 0;
};

// Counts the family's context switches over `seconds`, looking ten times a
// second so that a thread that comes and goes is seen.
Wakeups Measure(pid_t pid, int seconds) {
  const Turns first = Family(pid);
  std::set<std::pair<pid_t, int>> threads, before;
  for (const auto& [process, list] : first)
    for (const auto& [tid, t] : list) before.emplace(process, tid);
  Turns now = first;
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto& [process, list] : Family(pid))
      for (auto& [tid, t] : list) {
        threads.emplace(process, tid);
        now[process][tid] = t;
      }
  }
  long long screenTurns = 0, windowTurns = 0, otherTurns = 0, startedTurns = 0;
  for (const auto& [process, list] : now)
    for (const auto& [tid, t] : list) {
      const auto& was = first.count(process) ? first.at(process) : std::map<int, velmar::test::ThreadTurns>{};
      auto it = was.find(tid);
      const long long turns = t.switches - (it == was.end() ? 0 : it->second.switches);
      if (process != pid) startedTurns += turns;
      else if (t.name == "velmar-screen") screenTurns += turns;
      else if (tid == pid) windowTurns += turns;
      else otherTurns += turns;
    }
  Wakeups w;
  const double s = seconds;
  w.screen = static_cast<double>(screenTurns) / s;
  w.window = static_cast<double>(windowTurns) / s;
  w.other = static_cast<double>(otherTurns) / s;
  w.started = static_cast<double>(startedTurns) / s;
  for (const auto& t : threads) w.newThreads += before.count(t) ? 0 : 1;
  w.processes = now.size();
  return w;
}

// A desktop on the bench's screen: openbox as the window manager (a
// minimised window leaves the screen as on a user's desktop, and the window
// manager's close button hides the main window in the tray) and trayer as
// the tray its icon docks in. Both end with the object.
class Desktop {
 public:
  explicit Desktop(Screen& screen) : screen_(screen) {
    wm_ = Spawn({"openbox", "--sm-disable"});
    // The manager is up once it has framed a window of ours: its marks on
    // the root window come early in its start, before it manages windows.
    ::Display* x = screen.X();
    Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(x, probe);
    XFlush(x);
    wmUp_ = Until([&] {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(x, probe, &root, &parent, &children, &n)) return false;
      if (children) XFree(children);
      return parent != root;
    });
    XDestroyWindow(x, probe);
    XFlush(x);
    tray_ = Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24",
                   "--SetDockType", "false", "--SetPartialStrut", "false"});
    const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    trayUp_ = Until([&] { return XGetSelectionOwner(x, selection) != 0; });
  }
  ~Desktop() {
    for (pid_t pid : {tray_, wm_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      Reap(pid, std::chrono::seconds(5));
    }
  }
  bool Up() const { return wmUp_ && trayUp_; }

  // The window manager's state of the top-level window `id` (IconicState,
  // NormalState), -1 when it has none.
  long WmState(Window id) {
    ::Display* x = screen_.X();
    const Atom wmState = XInternAtom(x, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(x, id, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) == Success &&
        data) {
      if (count >= 1) state = reinterpret_cast<long*>(data)[0];
      XFree(data);
    }
    return state;
  }
  // Whether the window is on the screen.
  bool Viewable(Window id) {
    XWindowAttributes a{};
    return XGetWindowAttributes(screen_.X(), id, &a) && a.map_state == IsViewable;
  }
  // The window manager's close button on window `id`.
  void Close(Window id) {
    ::Display* x = screen_.X();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, id, False, NoEventMask, &e);
    XFlush(x);
  }
  template <class Condition>
  static bool Until(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }

 private:
  pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + screen_.Display());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  Screen& screen_;
  pid_t wm_ = -1, tray_ = -1;
  bool wmUp_ = false, trayUp_ = false;
};

void Report(benchmark::State& state, const std::string& phase, const Wakeups& w) {
  state.counters[phase + "x_thread_per_s"] = w.screen;
  state.counters[phase + "window_thread_per_s"] = w.window;
  state.counters[phase + "other_threads_per_s"] = w.other;
  state.counters[phase + "started_processes_per_s"] = w.started;
  state.counters[phase + "threads_started"] = static_cast<double>(w.newThreads);
}

void BM_IdleWakeups(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.Up()) return state.SkipWithError("no X server");
  Desktop desktop(screen);
  if (!desktop.Up()) return state.SkipWithError("openbox or trayer did not start");
  RunFolder folder;
  const auto [width, height] = MainWindowSize(folder.path());
  const auto started = Clock::now();
  pid_t pid = Start(folder.Program(), screen.Display());
  if (pid < 0) return state.SkipWithError("Velmar did not start");
  // Framed by the window manager, the window is mapped at its own size.
  auto mapped = screen.WaitForMap(pid, width, height, std::chrono::seconds(60));
  if (!mapped) {
    Quit(pid, nullptr);
    return state.SkipWithError("the main window was not mapped");
  }
  // The start's last steps (the logo going, the first paint, the updater's
  // start) and the automatic update check pass first.
  std::this_thread::sleep_until(started + std::chrono::seconds(folder.UpdateDelay() + 2));
  SettleDown(pid);
  constexpr int kSeconds = 60;
  Wakeups shown, minimised, tray;
  const char* fault = nullptr;
  for (auto _ : state) {
    shown = Measure(pid, kSeconds);
    // The main window's own minimise button.
    PostMessageW(mapped->hwnd, WM_COMMAND, MAKEWPARAM(shell::IDC_BT_MIN, BN_CLICKED), 0);
    if (!Desktop::Until([&] { return desktop.WmState(mapped->id) == IconicState; })) {
      fault = "the main window was not minimised";
      break;
    }
    SettleDown(pid);
    minimised = Measure(pid, kSeconds);
    // Back, as a click on the tray icon brings it, then into the tray.
    PostMessageW(mapped->hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    if (!Desktop::Until([&] { return desktop.Viewable(mapped->id); })) {
      fault = "the main window was not restored";
      break;
    }
    SettleDown(pid);
    desktop.Close(mapped->id);
    if (!Desktop::Until([&] { return !desktop.Viewable(mapped->id); })) {
      fault = "the main window did not go to the tray";
      break;
    }
    SettleDown(pid);
    tray = Measure(pid, kSeconds);
    state.SetIterationTime(3 * kSeconds);
    state.counters["processes"] = static_cast<double>(tray.processes);
  }
  Quit(pid, mapped->hwnd);
  if (fault) return state.SkipWithError(fault);
  Report(state, "shown_", shown);
  Report(state, "min_", minimised);
  Report(state, "tray_", tray);
}
BENCHMARK(BM_IdleWakeups)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
