#pragma once
// Linked into every test program (and benchmark). Before main runs, each
// process gets private folders under one root of its own:
//
//   <root>/program   VELMAR_PROGRAM_DIR   the program folder (empty)
//   <root>/run       VELMAR_RUNTIME_DIR   lock files, window sockets, clipboard
//                    (and XDG_RUNTIME_DIR, so no fallback reaches the user's)
//   <root>/tmp       VELMAR_TEMP_DIR and TMPDIR
//   <root>/data      VELMAR_DATA_DIR   the per-user data folder
//   <root>/config    XDG_CONFIG_HOME   the desktop's per-user settings
//                    (autostart entries)
//
// DISPLAY is removed, so windows stay headless.
//
// so parallel test processes never meet, and no test touches the user's own
// runtime or temporary folders. The root goes when the process ends
// (VELMAR_KEEP_TEST_DIRS=1 keeps it); one whose lock (<root>/lock, held by
// every process using it) nobody holds any more, left by a process that
// crashed or was killed, goes when the next test process of the user starts. A process started by a test (a child
// role of the same program, a helper program) inherits the environment and
// shares its parent's folders; only the process that made the root removes it.
//
// Nothing here depends on the code under test or on the test framework.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::test {

// This process's root and the folders the environment names now.
const std::filesystem::path& ProcessRoot();
std::filesystem::path ProgramDir();
std::filesystem::path RuntimeDir();
std::filesystem::path TempRoot();

// Sets an environment variable (or, with `unset`, removes it) for the life of
// the object; the value before comes back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  struct Unset {};
  ScopedEnv(const char* name, Unset);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// TZ for the life of the object (the C library reads it again), then the
// zone before.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnv> env_;
};

// A fresh folder under the process's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "dir");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder (which need not exist yet).
  std::string File(std::string_view name) const;
  // Writes `bytes` to `name` (making its folders); reads it back whole.
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// A fresh program folder: VELMAR_PROGRAM_DIR names it while the object lives,
// and the one before comes back after. `resources` are copied in from the
// build's program folder (e.g. "App.Config.ini").
class ProgramFolder : public TempDir {
 public:
  explicit ProgramFolder(std::initializer_list<std::string_view> resources = {});

 private:
  ScopedEnv env_;
};

// The build's own program folder (build/bin, where the libraries are) as
// VELMAR_PROGRAM_DIR while the object lives, for loading modules by name.
class BuildProgramFolder {
 public:
  BuildProgramFolder();

 private:
  ScopedEnv env_;
};

// The build's program folder (libraries, resources), the folder of the
// test programs and their helpers, the source tree, and the outside sample
// files (VELMAR_CORPUS_DIR of the configuration).
std::filesystem::path BuildBinDir();
std::filesystem::path BuildTestDir();
std::filesystem::path SourceDir();
std::filesystem::path CorpusDir();

// Readies `dir` for a plug-in window's tests: the build's skin and language
// files, the notice-box and theme libraries, and the plug-in `plugin`
// ("AgendaPane") under UIPlugIn.
void AddSkinAndPlugIn(const std::filesystem::path& dir, const char* plugin);

std::string ReadFile(const std::filesystem::path& path);
// How long `work` took, in seconds (a bound a test may set on a wait).
double SecondsOf(const std::function<void()>& work);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
// Writes the file whole, making its folders first.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// Runs a program (found on PATH when the name has no "/") with its own
// argument vector, no shell. Standard input is `input`, or nothing; standard
// output and error are captured together. The exit status, or -1 when the
// program could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, std::string& output, const std::string* input = nullptr);

// Makes an existing file impossible to replace or remove for as long as the
// object lives, also for root (whose writes no mode stops): the immutable
// attribute (chattr +i) when the process is root, else its folder and the
// file without write permission. frozen() is false when neither worked (a
// file system without the attribute): the test then has no failing write.
class FrozenFile {
 public:
  explicit FrozenFile(std::filesystem::path file);
  ~FrozenFile();
  FrozenFile(const FrozenFile&) = delete;
  FrozenFile& operator=(const FrozenFile&) = delete;
  bool frozen() const { return frozen_; }

 private:
  std::filesystem::path file_;
  bool frozen_ = false;
  bool immutable_ = false;
};

// A TCP port on the loopback interface that nobody listened on a moment ago,
// below the range the system gives out for port 0 and handed to no other test
// process while this one runs.
int FreeTcpPort();

// A loopback port of the system's choosing held by a listener that accepts
// nobody by itself: another program on the port, for as long as the object
// lives.
class HeldTcpPort {
 public:
  HeldTcpPort();
  ~HeldTcpPort();
  HeldTcpPort(const HeldTcpPort&) = delete;
  HeldTcpPort& operator=(const HeldTcpPort&) = delete;
  int Port() const { return port_; }
  // True when a connection has come (it is taken and closed).
  bool Reached();

 private:
  int fd_ = -1;
  int port_ = -1;
};

// Another process holding a file's exclusive lock (the file made when it is
// missing) until Release() or the object's end: a program of the suite in
// the middle of a change. held() is false when it could not take it.
class LockHeldElsewhere {
 public:
  explicit LockHeldElsewhere(const std::string& file);
  ~LockHeldElsewhere();
  LockHeldElsewhere(const LockHeldElsewhere&) = delete;
  LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;
  bool held() const { return held_; }
  // Lets go and waits until the holder has ended.
  void Release();

 private:
  int pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// Each thread of a process (this one by default, the calling thread left
// out): its name and how often it was switched out, having slept or been
// preempted. A thread that sleeps without waking keeps its count.
struct ThreadTurns {
  std::string name;
  long long switches = 0;
  bool operator==(const ThreadTurns&) const = default;
};
std::map<int, ThreadTurns> ThreadSwitches(int pid = 0);
inline std::ostream& operator<<(std::ostream& out, const ThreadTurns& t) {
  return out << t.name << ":" << t.switches;
}

// The processes running now (zombies left out) whose command line holds
// `text`, by id: what a test's program started and must have ended.
std::vector<int> RunningProcessesWith(const std::string& text);

// A program started with its standard error kept in a file (its standard
// output is this process's); killed (SIGKILL) and reaped with the object
// when it has not ended by then.
class StartedProgram {
 public:
  StartedProgram(const std::vector<std::string>& argv, const std::filesystem::path& errors);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  // -1 when it could not be started.
  int pid() const { return pid_; }
  // Its wait status once it has ended (as waitpid gives it); none when it
  // has not ended within `timeoutMs`.
  std::optional<int> Ended(int timeoutMs);

 private:
  int pid_ = -1;
  std::optional<int> status_;
};

// A private X server for a test or a benchmark: Xvfb on a display number it
// picks itself (-displayfd), so programs run side by side; stopped with the
// object.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // ":N", empty when the server did not come up.
  const std::string& display() const { return display_; }
  // Kills the connection of the client that shows a window whose class
  // name is `className` (XKillClient from a connection of its own, as
  // `xdotool windowkill` does): what that client meets when its X server
  // goes. False when no such window shows.
  bool KillClientOf(const std::string& className) const;

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace velmar::test
