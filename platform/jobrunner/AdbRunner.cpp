/*
 * Builds adb command lines from the configured client path and server port, and runs a program as
 * a child process with its output captured. RunAdb joins the server options, the optional serial
 * and the caller's arguments into one vector and hands it to RunProgram, which spawns the child,
 * polls both pipes and reaps it. A caller should look at started first, then timedOut, and only
 * then the exit code.
 */
#include "platform/jobrunner/AdbRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"

extern char** environ;

namespace jobrunner {

namespace {

// Closes whichever ends are still open when it goes out of scope, so the early returns of
// RunProgram leak nothing; -1 marks an end as closed.
struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  // Close-on-exec keeps these descriptors out of the child; the copies made with dup2 onto 1 and 2
  // lose the flag and stay open there.
  bool Open() { return pipe2(fd, O_CLOEXEC) == 0; }
  void CloseEnd(int i) {
    if (fd[i] >= 0) close(fd[i]);
    fd[i] = -1;
  }
};

// Reads what is there without blocking; false at end of file.
bool Drain(int fd, std::string& into) {
  char buf[8192];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      // Past the cap, bytes are read and dropped, because a child facing a full pipe would block
      // and never exit. With 4194000 bytes held, 304 of an 8192-byte read are kept.
      size_t room = kMaxOutput > into.size() ? kMaxOutput - into.size() : 0;
      into.append(buf, std::min(static_cast<size_t>(n), room));
      continue;
    }
    if (n == 0) return false;
    return errno == EAGAIN || errno == EINTR;
  }
}

}  // namespace

AdbSettings ReadAdbSettings() {
  std::u16string file = velmar::Utf8ToUtf16(velmar::ResolveProgramPath("App.Config.ini"));
  AdbSettings s;
  s.path = velmar::Utf16ToUtf8(velmar::ini::ReadString(file, u"ADB_SECTION", u"ADB_PATH", u"adb"));
  if (s.path.empty()) s.path = "adb";
  s.serverPort = velmar::ini::ReadInt(file, u"ADB_SECTION", u"ADB_SERVER_PORT", 5037);
  if (s.serverPort <= 0 || s.serverPort > 65535) s.serverPort = 5037;
  return s;
}

ProcessResult RunProgram(const std::vector<std::string>& argv, int timeoutMs, const std::atomic<bool>* cancel) {
  ProcessResult r;
  if (argv.empty() || argv[0].empty()) return r;
  Pipe out, err;
  if (!out.Open() || !err.Open()) return r;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and no blocked signals.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  bool searchPath = argv[0].find('/') == std::string::npos;
  int rc = searchPath ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ)
                      : posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return r;
  r.started = true;
  // As long as the parent held its own write ends, the reads could never see end of file.
  out.CloseEnd(1);
  err.CloseEnd(1);
  fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
  fcntl(err.fd[0], F_SETFL, O_NONBLOCK);

  // A negative time-out counts as 0, which still gives the child one pass of the loop before it is
  // killed.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  bool outOpen = true, errOpen = true, exited = false;
  int status = 0;
  while (!exited) {
    pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
    // A daemon started by the child (adb start-server) may keep the pipes
    // open: the child's own exit ends the wait, not the end of its output.
    poll(fds, 2, 20);
    if (outOpen) outOpen = Drain(out.fd[0], r.out);
    if (errOpen) errOpen = Drain(err.fd[0], r.err);
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      exited = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline || (cancel && cancel->load())) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be ignored, so a blocking wait is fine here; it reaps the child and leaves
      // a signal status, which becomes exit code -1.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      r.timedOut = true;
      exited = true;
    }
  }
  // Collects what the child wrote between the last read and its exit. The pipes are non-blocking,
  // so a daemon still holding them cannot stall this.
  if (outOpen) Drain(out.fd[0], r.out);
  if (errOpen) Drain(err.fd[0], r.err);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

ProcessResult RunAdb(const AdbSettings& settings, const std::string& serial, const std::vector<std::string>& args,
                     int timeoutMs, const std::atomic<bool>* cancel) {
  std::string path = settings.path;
  // Only a path with a separator is resolved; a bare "adb" stays as it is for RunProgram to look
  // up in PATH.
  if (path.find('/') != std::string::npos || path.find('\\') != std::string::npos)
    path = velmar::ResolveProgramPath(path);
  std::vector<std::string> argv = {path};
  bool serverCommand = !args.empty() && (args[0] == "start-server" || args[0] == "kill-server");
  if (!serverCommand) argv.insert(argv.end(), {"-H", "127.0.0.1"});
  argv.insert(argv.end(), {"-P", std::to_string(settings.serverPort)});
  if (!serial.empty()) {
    argv.push_back("-s");
    argv.push_back(serial);
  }
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, timeoutMs, cancel);
}

}  // namespace jobrunner
