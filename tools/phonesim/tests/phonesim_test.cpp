// The simulator program as a user runs it: endpoints on standard output,
// control lines on standard input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tools/testsupport/TestSupport.h"
#include "platform/jobrunner/PhoneProtocol.h"

// Starts the built simulator as a child process with pipes on its standard input and output, and
// talks to it as a user would. The endpoint lines are read first, because the second one names the
// pseudo-terminal to open. A control line then asks for a notice, which is decoded from that
// terminal, and "quit" must end the program with status 0. The child gets this process's
// environment through environ.
extern char** environ;

namespace {

// Reads a byte at a time so that nothing after the line break is taken from the pipe; the next
// call needs it. The timeout applies to each byte, not to the whole line. On a timeout, an error
// or the end of input it returns what it has so far, possibly nothing.
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  char c;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1 || read(fd, &c, 1) != 1) return line;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace

TEST(PhoneSimProgram, ServesTheFixtureAndObeysControlLines) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  std::string prog = velmar::test::BuildBinDir().string() + "/phonesim";
  std::string fixture = velmar::test::SourceDir().string() + "/tools/phonesim/fixtures/diag_t62.phone";
  char* argv[] = {prog.data(), fixture.data(), const_cast<char*>("--tcp"), const_cast<char*>("0"),
                  const_cast<char*>("--pty"), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  // The child has its own copies of these ends. If the writing end stayed open here, reading would
  // never see the end of output after the program stops.
  close(in[0]);
  close(out[1]);

  std::string tcp = ReadLine(out[0], 10000);
  std::string pty = ReadLine(out[0], 10000);
  EXPECT_EQ(tcp.rfind("tcp ", 0), 0u) << tcp;
  ASSERT_EQ(pty.rfind("pty /dev/", 0), 0u) << pty;

  // Ask for a notice on the pseudo-terminal and read it off the wire.
  int term = open(pty.substr(4).c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(term, 0);
  std::string line = "notice call\n";
  ASSERT_EQ(write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  phoneproto::SerialDecoder dec;
  std::vector<phoneproto::Frame> frames;
  std::string text;
  uint8_t buf[512];
  // One read may bring only part of a frame, so the same decoder is fed until it yields a whole
  // one. Ten seconds of silence fail the test.
  while (frames.empty()) {
    pollfd p{term, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ssize_t n = read(term, buf, sizeof buf);
    ASSERT_GT(n, 0);
    dec.Feed(buf, static_cast<size_t>(n), frames, text);
  }
  EXPECT_EQ(frames[0].header.id, 0x4108);
  EXPECT_EQ(frames[0].token, 0u);
  EXPECT_EQ(frames[0].version, 1);
  close(term);

  line = "quit\n";
  ASSERT_EQ(write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit status below has a meaning only when the program ended by itself and not by a signal.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(in[1]);
  close(out[0]);
}
