#include "tools/bluezmock/BluezMock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "tools/testsupport/TestSupport.h"

namespace velmar::test {

namespace {
// Starting the bus and the mock takes a moment on a loaded machine; an
// answer that never comes must still end the test.
constexpr int kAnswerTimeoutMs = 60000;
}  // namespace

BluezMock::BluezMock() {
  // Its input is a socket, not a pipe: a line to a mock that has ended is
  // refused (MSG_NOSIGNAL) rather than ending the test program by SIGPIPE.
  int toChild[2], fromChild[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toChild) != 0) return;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  const std::string script = (SourceDir() / "tools" / "bluezmock" / "bluezmock.py").string();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    // The Debian packages of dbusmock belong to the system's interpreter.
    execl("/usr/bin/python3", "/usr/bin/python3", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
  if (pid_ < 0) return;
  std::string line;
  if (!ReadLine(line) || line.rfind("bus ", 0) != 0) {
    std::fprintf(stderr, "bluezmock: the mock did not start (it needs dbus-daemon and python3-dbusmock)\n");
    return;
  }
  address_ = line.substr(4);
  env_ = std::make_unique<ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", address_);
  up_ = true;
}

BluezMock::~BluezMock() {
  env_.reset();
  if (in_ >= 0) {
    Send("quit\n");
    close(in_);
  }
  if (pid_ > 0) {
    // It ends with its input; a mock that hangs must not hold the test.
    int status = 0;
    struct pollfd p{out_, POLLIN, 0};
    char sink[256];
    while (poll(&p, 1, kAnswerTimeoutMs) > 0 && read(out_, sink, sizeof sink) > 0) {
    }
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, &status, 0);
    }
  }
  if (out_ >= 0) close(out_);
}

bool BluezMock::ReadLine(std::string& line) {
  for (;;) {
    size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    struct pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, kAnswerTimeoutMs) <= 0) return false;
    char chunk[512];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

bool BluezMock::Send(const std::string& text) {
  size_t done = 0;
  while (in_ >= 0 && done < text.size()) {
    const ssize_t n = send(in_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return in_ >= 0;
}

bool BluezMock::Command(const std::string& line) {
  if (!Send(line + "\n")) {
    std::fprintf(stderr, "bluezmock: %s -> the mock has ended\n", line.c_str());
    return false;
  }
  std::string answer;
  if (!ReadLine(answer)) {
    std::fprintf(stderr, "bluezmock: %s -> no answer (the mock ended or hangs)\n", line.c_str());
    return false;
  }
  if (answer != "ok") std::fprintf(stderr, "bluezmock: %s -> %s\n", line.c_str(), answer.c_str());
  return answer == "ok";
}

bool BluezMock::AddAdapter(const std::string& name) { return Command("adapter " + name); }
bool BluezMock::RemoveAdapter(const std::string& name) { return Command("remove-adapter " + name); }

bool BluezMock::AddDevice(const std::string& address, const std::string& name, uint32_t classOfDevice,
                          const std::string& code, const std::string& adapter) {
  return Command("device " + adapter + " " + address + " " + std::to_string(classOfDevice) + " " + code +
                 (name.empty() ? "" : " " + name));
}

}  // namespace velmar::test
