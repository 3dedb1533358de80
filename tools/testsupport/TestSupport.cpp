#include "tools/testsupport/TestSupport.h"
#include "tools/testsupport/Corpus.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <algorithm>
#include <sstream>
#include <thread>

extern char** environ;

namespace velmar::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRootVar = "VELMAR_TEST_ROOT";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "test support: %s: %s\n", what.c_str(), std::strerror(errno));
  std::abort();
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string ProgramName() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "test";
  std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(exe.rfind('/') + 1);
}

// A root is in use while its lock file is locked: the process that made it
// holds a shared lock on it for its whole life, and so does each test
// program started inside it. A lock, not the process id in the root's name:
// a test program run in a process-id namespace of its own sees no process
// outside it, every owner would look gone to it.
constexpr const char* kLockName = "lock";
// A root without its lock file is one being made this moment, or one left by
// a test support of before the locks: gone only once nothing can have used
// it for a day.
constexpr time_t kUnlockedRootAgeSeconds = 24 * 60 * 60;

// Roots left by test processes that ended without their clean-up (a crash,
// a kill at a time-out): a root of this user whose lock nobody holds.
void RemoveStaleRoots(const std::string& base) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("velmar-test-", 0) != 0) continue;
    size_t last = name.rfind('-');
    size_t prev = last == std::string::npos || last == 0 ? std::string::npos : name.rfind('-', last - 1);
    if (prev == std::string::npos) continue;
    std::string pidText = name.substr(prev + 1, last - prev - 1);
    if (pidText.empty() || pidText.size() > 9 || pidText.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    const int fd = open((entry.path() / kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (errno == ENOENT && std::time(nullptr) - st.st_mtime > kUnlockedRootAgeSeconds) fs::remove_all(entry.path(), ec);
      continue;
    }
    // Removed while this process holds the lock, so no other start takes it
    // for a live one meanwhile.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove_all(entry.path(), ec);
    close(fd);
  }
}

// Takes the shared lock of `root` for the rest of the process's life (the
// descriptor stays open).
void HoldRoot(const fs::path& root) {
  const int fd = open((root / kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) != 0) close(fd);
}

struct ProcessFolders {
  fs::path root;
  pid_t owner = 0;

  ProcessFolders() {
    if (std::string inherited = Env(kRootVar); !inherited.empty() && fs::is_directory(inherited)) {
      root = inherited;  // started by a test: share the parent's folders
      // Held by this process too, so the folders outlive a parent that ends
      // first. A root without a lock (of an older test support) is used as it is.
      HoldRoot(root);
      return;
    }
    std::string base = Env("TMPDIR");
    if (base.empty() || !fs::is_directory(base)) base = "/tmp";
    RemoveStaleRoots(base);
    std::string tmpl = base + "/velmar-test-" + ProgramName() + "-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) Fail("cannot make " + tmpl);
    root = tmpl;
    owner = getpid();
    {
      // The lock file gets its name only once it is locked: a start that
      // finds it unlocked may take the root for a stale one.
      const fs::path made = root / (std::string(kLockName) + ".new");
      const int fd = open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0 || flock(fd, LOCK_SH) != 0) Fail("cannot lock " + made.string());
      if (rename(made.c_str(), (root / kLockName).c_str()) != 0) Fail("cannot name " + made.string());
      // The descriptor stays open (and the lock taken) until the process ends.
    }
    for (const char* sub : {"program", "run", "tmp", "data", "config"})
      if (mkdir((root / sub).c_str(), 0700) != 0) Fail("cannot make a folder in " + root.string());
    setenv(kRootVar, root.c_str(), 1);
    setenv("VELMAR_PROGRAM_DIR", (root / "program").c_str(), 1);
    setenv("VELMAR_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("VELMAR_TEMP_DIR", (root / "tmp").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    setenv("VELMAR_DATA_DIR", (root / "data").c_str(), 1);
    // The user's settings of the desktop (the autostart entries among them).
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // Headless: no window of a test (or of a program it starts) appears on
    // the screen of whoever runs the tests; screen tests start their own.
    unsetenv("DISPLAY");
  }

  ~ProcessFolders() {
    // A forked child that exits must not take its parent's folders.
    if (owner != getpid() || Env("VELMAR_KEEP_TEST_DIRS") == "1") return;
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Made before, and so gone after, every other static object of the program:
// every test's own set-up already sees the private folders.
__attribute__((init_priority(101))) ProcessFolders g_folders;

}  // namespace

const fs::path& ProcessRoot() { return g_folders.root; }
fs::path ProgramDir() { return Env("VELMAR_PROGRAM_DIR"); }
fs::path RuntimeDir() { return Env("VELMAR_RUNTIME_DIR"); }
fs::path TempRoot() {
  std::string t = Env("VELMAR_TEMP_DIR");
  return t.empty() ? g_folders.root / "tmp" : fs::path(t);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* v = std::getenv(name)) {
    had_ = true;
    old_ = v;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::ScopedEnv(const char* name, Unset) : name_(name) {
  if (const char* v = std::getenv(name)) {
    had_ = true;
    old_ = v;
  }
  unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  env_.emplace("TZ", zone);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  env_.reset();
  tzset();
}

TempDir::TempDir(std::string_view prefix) {
  fs::create_directories(TempRoot());
  std::string tmpl = (TempRoot() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) Fail("cannot make " + tmpl);
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::File(std::string_view name) const { return (path_ / name).string(); }
void TempDir::Write(std::string_view name, std::string_view bytes) const { WriteFile(path_ / name, bytes); }
std::string TempDir::Read(std::string_view name) const { return ReadFile(path_ / name); }
bool TempDir::Exists(std::string_view name) const { return fs::exists(path_ / name); }

ProgramFolder::ProgramFolder(std::initializer_list<std::string_view> resources)
    : TempDir("program"), env_("VELMAR_PROGRAM_DIR", path().string()) {
  for (std::string_view name : resources) {
    fs::create_directories((path() / name).parent_path());
    fs::copy_file(BuildBinDir() / name, path() / name, fs::copy_options::overwrite_existing);
  }
}

void AddSkinAndPlugIn(const fs::path& dir, const char* plugin) {
  const fs::path bin = BuildBinDir();
  for (const char* folder : {"SKIN", "Resource"}) fs::copy(bin / folder, dir / folder, fs::copy_options::recursive);
  fs::copy_file(bin / "NoticeBoxes.so", dir / "NoticeBoxes.so");
  fs::copy_file(bin / "ThemeLoader.so", dir / "ThemeLoader.so");
  fs::create_directories(dir / "UIPlugIn");
  const std::string file = std::string(plugin) + ".so";
  fs::copy_file(bin / "UIPlugIn" / file, dir / "UIPlugIn" / file);
}

BuildProgramFolder::BuildProgramFolder() : env_("VELMAR_PROGRAM_DIR", BuildBinDir().string()) {}

std::optional<std::string> CorpusMissing(std::string_view sub) {
  const fs::path dir = CorpusDir() / sub;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) return std::nullopt;
  return "no outside sample files in " + dir.string() +
         ": point VELMAR_CORPUS_DIR at the sample folder (cmake -DVELMAR_CORPUS_DIR=<folder>; see README.md)";
}

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int RunProgram(const std::vector<std::string>& argv, std::string& output, const std::string* input) {
  output.clear();
  if (argv.empty()) return -1;
  int outPipe[2];
  int inPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (input && pipe2(inPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  if (input) close(inPipe[0]);
  if (rc != 0) {
    close(outPipe[0]);
    if (input) close(inPipe[1]);
    return -1;
  }
  // The input goes from a thread of its own, so a program that answers
  // before reading everything cannot block both sides.
  std::thread feeder;
  if (input) {
    feeder = std::thread([fd = inPipe[1], input] {
      size_t done = 0;
      while (done < input->size()) {
        ssize_t n = write(fd, input->data() + done, input->size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
    });
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(outPipe[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
  close(outPipe[0]);
  if (feeder.joinable()) feeder.join();
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

FrozenFile::FrozenFile(fs::path file) : file_(std::move(file)) {
  std::string out;
  if (geteuid() == 0) {
    immutable_ = RunProgram({"chattr", "+i", file_.string()}, out) == 0;
    frozen_ = immutable_;
    return;
  }
  std::error_code ec;
  fs::permissions(file_, fs::perms::owner_read, ec);
  if (!ec) fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec, ec);
  frozen_ = !ec;
}

FrozenFile::~FrozenFile() {
  std::string out;
  if (immutable_) RunProgram({"chattr", "-i", file_.string()}, out);
  if (immutable_ || geteuid() == 0) return;
  std::error_code ec;
  fs::permissions(file_.parent_path(), fs::perms::owner_all, ec);
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, ec);
}

HeldTcpPort::HeldTcpPort() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0 &&
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port_ = ntohs(a.sin_port);
}

HeldTcpPort::~HeldTcpPort() {
  if (fd_ >= 0) close(fd_);
}

LockHeldElsewhere::LockHeldElsewhere(const std::string& file) {
  int taken[2], release[2];
  if (pipe2(taken, O_CLOEXEC) != 0) return;
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(taken[0]);
    close(taken[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls a child of a process with threads may make.
    close(taken[0]);
    close(release[1]);
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(taken[1], &c, 1) != 1) _exit(2);
    // Holds it until the test lets it go (or ends).
    while (read(release[0], &c, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(taken[1]);
  close(release[0]);
  if (pid < 0) {
    close(taken[0]);
    close(release[1]);
    return;
  }
  pid_ = pid;
  release_ = release[1];
  char c = 0;
  ssize_t n;
  while ((n = read(taken[0], &c, 1)) < 0 && errno == EINTR) {
  }
  held_ = n == 1 && c == 'y';
  close(taken[0]);
}

LockHeldElsewhere::~LockHeldElsewhere() { Release(); }

void LockHeldElsewhere::Release() {
  if (release_ >= 0) close(release_);
  release_ = -1;
  if (pid_ > 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  held_ = false;
}

bool HeldTcpPort::Reached() {
  int peer = fd_ >= 0 ? accept(fd_, nullptr, nullptr) : -1;
  if (peer < 0) return false;
  close(peer);
  return true;
}

namespace {

// The first port the system hands out when a program binds port 0 (an adb
// forward to "tcp:0", an outgoing connection): ports below it are never
// given to anyone by chance.
int EphemeralLow() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  if (!(range >> low) || low <= 0) low = 32768;
  return low;
}

bool LoopbackPortFree(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return free;
}

}  // namespace

int FreeTcpPort() {
  // A port the system picked and let go of may be picked again at once for
  // another process's port 0, so test ports come from below the ephemeral
  // range, and a lock file per port (held until this process ends) keeps two
  // test processes from taking the same one.
  const int low = 10000, high = std::max(low + 1000, EphemeralLow());
  std::string dir = "/tmp/velmar-test-ports-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  static std::mutex taking;
  std::lock_guard<std::mutex> hold(taking);
  int span = high - low;
  int start = static_cast<int>((static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(std::time(nullptr))) % span);
  for (int i = 0; i < span; ++i) {
    int port = low + (start + i) % span;
    std::string lock = dir + "/" + std::to_string(port);
    int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !LoopbackPortFree(port)) {
      close(fd);
      continue;
    }
    return port;  // the lock stays taken for the life of the process
  }
  return -1;
}


std::map<int, ThreadTurns> ThreadSwitches(int pid) {
  const bool own = pid == 0;
  const fs::path tasks = fs::path("/proc") / (own ? std::string("self") : std::to_string(pid)) / "task";
  const long self = own ? static_cast<long>(syscall(SYS_gettid)) : -1;
  std::map<int, ThreadTurns> threads;
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    const int tid = std::atoi(task.path().filename().c_str());
    if (tid == self) continue;
    ThreadTurns t;
    std::getline(std::ifstream(task.path() / "comm"), t.name);
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.find("ctxt_switches:") != std::string::npos) t.switches += std::atoll(line.c_str() + line.find(':') + 1);
    threads[tid] = t;
  }
  return threads;
}

std::vector<int> RunningProcessesWith(const std::string& text) {
  std::vector<int> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const int pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    std::string line;
    try {
      std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
      line.assign(std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
      continue;  // it ended while it was read
    }
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(text) == std::string::npos) continue;
    // "pid (name) state ...": the state follows the name's last parenthesis.
    std::string stat;
    std::getline(std::ifstream(entry.path() / "stat"), stat);
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
    found.push_back(pid);
  }
  return found;
}

StartedProgram::StartedProgram(const std::vector<std::string>& argv, const std::filesystem::path& errors) {
  if (argv.empty()) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

StartedProgram::~StartedProgram() {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::optional<int> StartedProgram::Ended(int timeoutMs) {
  if (pid_ <= 0 || status_) return status_;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) return status_ = status;
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Xvfb::KillClientOf(const std::string& className) const {
  if (display_.empty()) return false;
  const std::vector<std::string> tool{"env", "DISPLAY=" + display_, "timeout", "30", "xdotool"};
  auto run = [&](std::vector<std::string> args, std::string& output) {
    args.insert(args.begin(), tool.begin(), tool.end());
    return RunProgram(args, output);
  };
  std::string ids;
  run({"search", "--onlyvisible", "--classname", className}, ids);
  std::istringstream lines(ids);
  for (std::string id; std::getline(lines, id);) {
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string said;
    return run({"windowkill", id}, said) == 0;
  }
  return false;
}

Xvfb::Xvfb() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  pid_ = fork();
  if (pid_ == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // The write end is the one descriptor of ours the server keeps.
    fcntl(fds[1], F_SETFD, 0);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (pid_ > 0 && poll(&p, 1, 15000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace velmar::test

// New password hashes at the lowest cost the hash methods take
// (platform/core/password.cpp): the tests check what is stored and compared,
// not how long a guess takes.
extern "C" unsigned long velmar_password_hash_cost() { return 1; }
