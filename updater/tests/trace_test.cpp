// The trace file, written by real processes of this program started in a
// child role: each runs a small script of trace calls against the test's
// program folder and a runtime folder of the test's own (where the trace
// mutex lives), so every scenario starts as the first updater of a run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "tools/testsupport/TestSupport.h"
#include "updater/TraceLog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void SwitchTracing(bool on) {
  const std::u16string config = velmar::Utf8ToUtf16(velmar::ProgramFolder() + "/App.Config.ini");
  WritePrivateProfileStringW(u"APP_SECTION", u"APP_LOG_WRITE_ON", on ? u"1" : u"0", config.c_str());
}

// Steps separated by "|": "t:<text>" traces the text, "f:<text>" traces it
// through a format of the caller's, "long" traces 1500 characters, "on" and
// "off" switch tracing, "threads:<n>" makes n threads trace at once,
// "ready" writes a byte to the ready pipe and "wait" waits for one on the
// go pipe.
int RunScript(const std::string& script, int readyFd, int goFd) {
  std::stringstream steps(script);
  for (std::string step; std::getline(steps, step, '|');) {
    if (step.rfind("t:", 0) == 0) {
      UPDATER_TRACE(velmar::Utf8ToUtf16(step.substr(2)));
    } else if (step.rfind("f:", 0) == 0) {
      UPDATER_TRACE(u"version %s of %d", velmar::Utf8ToUtf16(step.substr(2)), 7);
    } else if (step == "long") {
      UPDATER_TRACE(std::u16string(1500, u'x'));
    } else if (step == "on" || step == "off") {
      SwitchTracing(step == "on");
    } else if (step.rfind("threads:", 0) == 0) {
      const int n = std::atoi(step.c_str() + 8);
      std::barrier start(n);
      std::vector<std::thread> threads;
      for (int i = 0; i < n; ++i)
        threads.emplace_back([&start, i] {
          start.arrive_and_wait();
          UPDATER_TRACE(u"thread %d", i);
        });
      for (auto& t : threads) t.join();
    } else if (step == "ready") {
      if (write(readyFd, "r", 1) != 1) return 3;
    } else if (step == "wait") {
      char c = 0;
      if (read(goFd, &c, 1) != 1) return 4;
    } else {
      return 2;
    }
  }
  return 0;
}

// The child's work runs before the tests are set up and ends the process.
int RunChildRoleIfAsked() {
  const char* script = std::getenv("UPDATER_TRACE_SCRIPT");
  if (!script) return 0;
  const char* ready = std::getenv("UPDATER_TRACE_READY_FD");
  const char* go = std::getenv("UPDATER_TRACE_GO_FD");
  const int rc = RunScript(script, ready ? std::atoi(ready) : -1, go ? std::atoi(go) : -1);
  _exit(rc);
}
const int kChildRole = RunChildRoleIfAsked();

class TraceTest : public ::testing::Test {
 protected:
  // Starts this program again with `script`; its pipes stay open in it.
  pid_t Start(const std::string& script, int readyFd = -1, int goFd = -1) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "UPDATER_TRACE_", 14) != 0 && std::strncmp(*e, "VELMAR_RUNTIME_DIR=", 19) != 0)
        env.push_back(*e);
    env.push_back("UPDATER_TRACE_SCRIPT=" + script);
    env.push_back("UPDATER_TRACE_READY_FD=" + std::to_string(readyFd));
    env.push_back("UPDATER_TRACE_GO_FD=" + std::to_string(goFd));
    env.push_back("VELMAR_RUNTIME_DIR=" + runtime_->path().string());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char self[] = "updater_tests";
    char* argv[] = {self, nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
      execve("/proc/self/exe", argv, envp.data());
      _exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Run(const std::string& script) { return Wait(Start(script)); }
  // A new run of the updater: nobody holds the trace mutex.
  void NewRun() { runtime_.emplace("run"); }

  fs::path File() const { return folder_.path() / "log" / "TraceLog.txt"; }
  // The file as UTF-16 units.
  std::u16string Units() const {
    const auto bytes = velmar::test::ReadBytes(File());
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) units.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    return units;
  }
  // The lines without the mark, each without its CR LF.
  std::vector<std::string> Lines() const {
    std::u16string units = Units();
    if (!units.empty() && units[0] == u'\xFEFF') units.erase(0, 1);
    std::vector<std::string> lines;
    for (size_t at = 0; at < units.size();) {
      const size_t end = units.find(u"\r\n", at);
      if (end == std::u16string::npos) {
        lines.push_back(velmar::Utf16ToUtf8(units.substr(at)) + " <no CR LF>");
        break;
      }
      lines.push_back(velmar::Utf16ToUtf8(units.substr(at, end - at)));
      at = end + 2;
    }
    return lines;
  }
  static std::string Message(const std::string& line) {
    const size_t at = line.find("INFO:\"");
    return at == std::string::npos || line.back() != '"' ? "<no message>" : line.substr(at + 6, line.size() - at - 7);
  }

  velmar::test::ProgramFolder folder_;
  std::optional<velmar::test::TempDir> runtime_{std::in_place, "run"};
};

TEST_F(TraceTest, SwitchedOffNothingIsMadeYetTheFirstCallStartsANewFile) {
  ASSERT_EQ(Run("t:Start UpgradeRunner"), 0);
  EXPECT_FALSE(fs::exists(folder_.path() / "log"));

  folder_.Write("log/TraceLog.txt", "old lines");
  NewRun();
  ASSERT_EQ(Run("t:Start UpgradeRunner|t:again"), 0);
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_TRUE(fs::is_directory(folder_.path() / "log"));
}

TEST_F(TraceTest, LinesCarryTheHeaderAndTheMessageAsItStands) {
  folder_.Write("log/TraceLog.txt", "old lines");
  SwitchTracing(true);
  ASSERT_EQ(Run("t:Start UpgradeRunner|t:%s %n %d|f:1.2 %n %s|long"), 0);
  const std::u16string units = Units();
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units[0], u'\xFEFF') << "a new file starts with the byte-order mark";
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  const std::regex header(
      R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} -- trace_test\.cpp\(\d+\): COMPILATION:"[A-Z][a-z]{2} [ \d]\d \d{4} -- )"
      R"(\d{2}:\d{2}:\d{2}"  ThreadID:\d+  RunScript  INFO:".*")");
  for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, header)) << line;
  EXPECT_EQ(Message(lines[0]), "Start UpgradeRunner");
  EXPECT_EQ(Message(lines[1]), "%s %n %d");
  EXPECT_EQ(Message(lines[2]), "version 1.2 %n %s of 7");
  EXPECT_EQ(Message(lines[3]), std::string(updater::kTraceMessageMax, 'x'));
}

TEST_F(TraceTest, TracingSwitchedOnAfterTheFirstCallWritesLinesWithoutTheMark) {
  ASSERT_EQ(Run("t:first|on|t:second|t:third"), 0);
  const std::u16string units = Units();
  ASSERT_FALSE(units.empty());
  EXPECT_NE(units[0], u'\xFEFF');
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Message(lines[0]), "second");
  EXPECT_EQ(Message(lines[1]), "third");
}

TEST_F(TraceTest, ASecondProcessAppendsToTheFirstOnesFile) {
  SwitchTracing(true);
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t first = Start("t:one|ready|wait|t:three", ready[1], go[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(Run("t:two"), 0);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  EXPECT_EQ(Wait(first), 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);

  const std::u16string units = Units();
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units[0], u'\xFEFF');
  EXPECT_EQ(std::count(units.begin(), units.end(), u'\xFEFF'), 1);
  std::vector<std::string> messages;
  for (const auto& line : Lines()) messages.push_back(Message(line));
  EXPECT_EQ(messages, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(TraceTest, ThreadsMakingTheirFirstCallsAtOnceStartOneFile) {
  SwitchTracing(true);
  for (int round = 0; round < 3; ++round) {
    NewRun();
    ASSERT_EQ(Run("threads:8"), 0);
    const std::u16string units = Units();
    ASSERT_FALSE(units.empty());
    EXPECT_EQ(units[0], u'\xFEFF') << "round " << round;
    EXPECT_EQ(std::count(units.begin(), units.end(), u'\xFEFF'), 1) << "round " << round;
    std::vector<std::string> messages;
    for (const auto& line : Lines()) messages.push_back(Message(line));
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{"thread 0", "thread 1", "thread 2", "thread 3", "thread 4",
                                                  "thread 5", "thread 6", "thread 7"}))
        << "round " << round;
  }
}

}  // namespace
