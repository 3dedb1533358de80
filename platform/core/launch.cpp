/*
 * Starts programs with posix_spawn, keeps track of them until they exit, and finds or ends other
 * processes through /proc. Both start functions go through Spawn, which enters the child in the
 * shared Children record and then leaves a detached thread in Reap to wait for it. Reap moves the
 * id from the running set to the ended map and wakes the waiters. StopChild, HoldChild,
 * ChildRunning and WaitForChild work from that record under its lock. Processes that may not be
 * children are recognised by owner and executable instead.
 */
#include "platform/core/launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace velmar::launch {

namespace {

// From Spawn's insert on, a started id is in exactly one of the two containers whenever the lock
// is free. A status stays in `ended` until a new child gets the same id.
struct Children {
  std::mutex m;
  std::condition_variable cv;
  std::set<pid_t> running;     // started and not yet seen to exit
  std::map<pid_t, int> ended;  // pid -> status, once reaped
};

Children& Reaped() {
  // Never destroyed: detached Reap threads may still use it while the process runs its exit
  // handlers.
  static auto* c = new Children();
  return *c;
}

// The exit is first seen without reaping (the id stays the zombie's); then,
// under one hold of the lock, the child is taken off the running ones,
// reaped and its status kept. StopChild never signals an id the system may
// have handed on, and a new child given the freed id (Spawn, which forgets
// the id's old status under the same lock) never inherits this one's.
void Reap(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  Children& c = Reaped();
  std::lock_guard<std::mutex> lock(c.m);
  c.running.erase(pid);
  // The child has exited: the wait returns at once.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  c.ended[pid] = status;
  // All are woken, since each waiter may be waiting for a different child.
  c.cv.notify_all();
}

bool SameFile(const std::string& a, const struct stat& b) {
  struct stat st {};
  // Device and inode decide, so a link or another spelling of the path still matches. A file that
  // cannot be examined matches nothing.
  return stat(a.c_str(), &st) == 0 && st.st_dev == b.st_dev && st.st_ino == b.st_ino;
}

bool Runs(pid_t pid, const struct stat& exe) {
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat st {};
  if (stat(proc.c_str(), &st) != 0 || st.st_uid != getuid()) return false;
  // A program file replaced on disk by a new one has another inode, so a process still running the
  // old one does not match.
  return SameFile(proc + "/exe", exe);
}

bool Gone(pid_t pid) {
  // A child of ours is gone once reaped; any other process once /proc has no
  // live entry for it (a zombie's exe link no longer resolves).
  {
    Children& c = Reaped();
    std::lock_guard<std::mutex> lock(c.m);
    if (c.ended.count(pid)) return true;
  }
  // Only ESRCH proves absence; EPERM, for one, means that a process exists but may not be
  // signalled.
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  struct stat st {};
  return stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &st) != 0;
}

}  // namespace

namespace {

// `envp` null: this process's environment.
pid_t Spawn(const std::string& path, bool searchPath, const std::vector<std::string>& argv, char* const* envp,
            const std::string& workdir, Output output) {
  if (path.empty() || argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output == Output::Discarded)
    for (int fd : {1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
  // Takes effect in the child before the program is run, so a relative path with a slash is looked
  // up from `workdir`.
  if (!workdir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Blocked and ignored signals survive exec, so the child would inherit them. Without these flags
  // the mask and the set above are not applied.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The list must end with a null pointer. The others point into `argv`, which outlives the call.
  args.push_back(nullptr);
  pid_t pid = -1;
  char* const* env = envp ? envp : environ;
  int rc = searchPath ? posix_spawnp(&pid, path.c_str(), &actions, &attr, args.data(), env)
                      : posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    // posix_spawn returns its error instead of setting errno. It is stored after the clean-up
    // calls, so they cannot overwrite it.
    errno = rc;
    return -1;
  }
  {
    Children& c = Reaped();
    std::lock_guard<std::mutex> lock(c.m);
    c.running.insert(pid);
    // An id seen before belonged to a child reaped long ago.
    c.ended.erase(pid);
  }
  // Started only after the id is in `running`; a child that exits at once could otherwise be
  // reaped first and then be listed as running for good.
  std::thread(Reap, pid).detach();
  return pid;
}

}  // namespace

pid_t Start(const std::vector<std::string>& argv, const std::string& workdir, Output output) {
  if (argv.empty() || argv[0].empty()) return -1;
  // "player" is looked up on PATH; "./player" is not.
  return Spawn(argv[0], argv[0].find('/') == std::string::npos, argv, nullptr, workdir, output);
}

pid_t StartWithEnvironment(const std::string& path, const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, const std::string& workdir, Output output) {
  std::vector<char*> env;
  for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  // `env` only borrows the strings of `environment`; both live until Spawn returns.
  return Spawn(path, false, argv, env.data(), workdir, output);
}

std::vector<std::string> EnvironmentWithPathFolder(const std::string& folder) {
  std::vector<std::string> env;
  bool hadPath = false;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("PATH=", 0) == 0) {
      hadPath = true;
      // With folder "/opt/x", "PATH=/usr/bin" becomes "PATH=/usr/bin:/opt/x". A bare "PATH=" (5
      // characters) gets no colon, which would leave an empty entry in front.
      if (entry.size() > 5) entry += ":";
      entry += folder;
    }
    env.push_back(std::move(entry));
  }
  if (!hadPath) env.push_back("PATH=" + folder);
  return env;
}

std::string ResolveProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  const std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    // Moved on before the test for an empty entry, or skipping one would loop forever. For "/a:/b"
    // (size 5) start goes 0, 3, 6 and the loop ends.
    start = end + 1;
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    struct stat st {};
    // A folder can pass the X_OK test too, so the regular-file test is needed.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      std::error_code ec;
      // A relative PATH entry gives a relative candidate.
      const std::filesystem::path absolute = std::filesystem::absolute(candidate, ec);
      return ec ? candidate.string() : absolute.string();
    }
  }
  return {};
}

std::string DesktopOpener() {
  const char* configured = std::getenv("VELMAR_DESKTOP_OPENER");
  return configured && *configured ? configured : "xdg-open";
}

bool OpenWithDesktop(const std::string& target) {
  if (target.empty()) return false;
  // True says only that the opener started, not that it could show the target.
  return Start({DesktopOpener(), target}, {}, Output::Discarded) > 0;
}

bool IsPlainDocument(const std::string& path) {
  struct stat st {};
  // Any one of the three execute bits rules a file out: 0644 passes, 0744 does not.
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) == 0;
}

std::vector<pid_t> ProcessesRunning(const std::string& executable) {
  std::vector<pid_t> found;
  struct stat exe {};
  if (stat(executable.c_str(), &exe) != 0) return found;
  DIR* dir = opendir("/proc");
  if (!dir) return found;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Keeps only wholly numeric names: "self" parses to 0 and is dropped. This process is left out
    // as well, though ProcessRuns would accept it.
    if (pid <= 0 || *end != '\0' || pid == getpid()) continue;
    if (Runs(static_cast<pid_t>(pid), exe)) found.push_back(static_cast<pid_t>(pid));
  }
  closedir(dir);
  return found;
}

bool ProcessRuns(pid_t pid, const std::string& executable) {
  struct stat exe {};
  return pid > 0 && stat(executable.c_str(), &exe) == 0 && Runs(pid, exe);
}

std::vector<pid_t> ProcessesHolding(const std::string& executable, const std::string& held) {
  std::vector<pid_t> found;
  struct stat file {};
  if (held.empty() || stat(held.c_str(), &file) != 0) return found;
  for (pid_t pid : ProcessesRunning(executable)) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fds.c_str());
    // A process that has ended meanwhile, or whose descriptors may not be read, counts as not
    // holding the file.
    if (!dir) continue;
    bool holds = false;
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      // stat follows the descriptor's link to the open file itself.
      if (SameFile(fds + "/" + entry->d_name, file)) {
        holds = true;
        break;
      }
    }
    closedir(dir);
    if (holds) found.push_back(pid);
  }
  return found;
}

bool EndProcess(pid_t pid, const std::string& executable, int graceMs) {
  struct stat exe {};
  if (pid <= 0 || stat(executable.c_str(), &exe) != 0 || !Runs(pid, exe)) return false;
  if (kill(pid, SIGTERM) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  // With graceMs 0 the loop is skipped and SIGKILL follows SIGTERM directly.
  while (std::chrono::steady_clock::now() < deadline) {
    if (Gone(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  // Waits about one second at most (100 times 10 ms).
  for (int i = 0; i < 100 && !Gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Gone(pid);
}

bool StopChild(pid_t pid) {
  Children& c = Reaped();
  std::lock_guard<std::mutex> lock(c.m);
  // Reap needs this lock before it frees the id, so an id found in `running` is still the child's
  // when the signal goes out.
  if (c.running.count(pid) == 0 || kill(pid, SIGTERM) != 0) return false;
  // A held child keeps the signal pending until it runs again.
  kill(pid, SIGCONT);
  return true;
}

bool HoldChild(pid_t pid, bool hold) {
  Children& c = Reaped();
  std::lock_guard<std::mutex> lock(c.m);
  return c.running.count(pid) != 0 && kill(pid, hold ? SIGSTOP : SIGCONT) == 0;
}

bool ChildRunning(pid_t pid) {
  Children& c = Reaped();
  std::lock_guard<std::mutex> lock(c.m);
  // A held child still counts: Reap waits for exits only, not for stops.
  return c.running.count(pid) != 0;
}

// An exit with code 3 gives 3, and an end by SIGTERM gives -1. WaitForChild's own -1 also comes
// out as -1.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int WaitForChild(pid_t pid, int timeoutMs) {
  Children& c = Reaped();
  std::unique_lock<std::mutex> lock(c.m);
  // Returns at once for a child that has already ended. An id never started here uses up the whole
  // time-out.
  if (!c.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return c.ended.count(pid) != 0; })) return -1;
  return c.ended[pid];
}

}  // namespace velmar::launch
