#pragma once
// Starting other programs, the one way the suite does it: always with an
// argument vector (a path or an address is one argument, never part of a
// command line a shell reads), with no console and no wait. Documents,
// folders and web addresses go to the desktop's opener; the suite's own
// programs and the sound player are started directly. Ended children are
// reaped by a thread of this library, so none is left as a zombie, and a
// child is signalled only while it has not been reaped, so no other process
// that got its id is.
#include <sys/types.h>

#include <string>
#include <vector>

namespace velmar::launch {

// Where a started program's output goes: the suite's own (its own
// programs), or /dev/null (helpers of the desktop, whose chatter is not the
// suite's). Its input is /dev/null either way.
enum class Output { Inherited, Discarded };

// Starts `argv` (argv[0] is looked up on PATH when it holds no "/") in
// `workdir` (empty: this process's), with the default signal handling
// whatever this process blocks or ignores. The child's id, or -1 when it
// could not be started.
pid_t Start(const std::vector<std::string>& argv, const std::string& workdir = {},
            Output output = Output::Inherited);

// Starts the program at `path` (used as it stands, never looked up on PATH)
// with `argv` as its argument vector (argv[0] the name it sees) and
// `environment` ("NAME=value" each) as its whole environment; otherwise as
// Start.
pid_t StartWithEnvironment(const std::string& path, const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, const std::string& workdir = {},
                           Output output = Output::Inherited);

// This process's environment with `folder` appended to its PATH (PATH is
// `folder` alone when there was none), for a child that must find programs
// there as well.
std::vector<std::string> EnvironmentWithPathFolder(const std::string& folder);

// The absolute path of a program: a path with "/" as it stands when it may
// be run, a bare name looked up on PATH as exec does; empty when none is
// found.
std::string ResolveProgram(const std::string& name);

// The desktop's opener: VELMAR_DESKTOP_OPENER when it is set (tests point it
// at a recording program), else "xdg-open".
std::string DesktopOpener();

// Hands `target` (a file or a web address) to the desktop's opener as its one
// argument. False when the opener could not be started.
bool OpenWithDesktop(const std::string& target);

// True for a regular file (not a link) without execute bits: a document the
// opener shows, not a program it would run.
bool IsPlainDocument(const std::string& path);

// Processes of this user whose executable (the /proc/<pid>/exe link) is the
// file `executable` (compared as the same file, not by name).
std::vector<pid_t> ProcessesRunning(const std::string& executable);
// Whether process `pid` is this user's and runs `executable` (the same
// file): a sender the kernel names, checked by what it runs.
bool ProcessRuns(pid_t pid, const std::string& executable);
// Those of them that hold the file `held` open (the same file): a program's
// copy that holds its instance name in this runtime folder, not one that
// runs the same file for another session.
std::vector<pid_t> ProcessesHolding(const std::string& executable, const std::string& held);

// Ends process `pid` (SIGTERM, then SIGKILL when it is still there after
// `graceMs`), but only when it is this user's and runs `executable`. True
// when it has ended.
bool EndProcess(pid_t pid, const std::string& executable, int graceMs = 1000);

// Asks a child started by Start to end (SIGTERM, and SIGCONT so a held one
// hears it); nothing once it has ended. False when no child of that id runs.
bool StopChild(pid_t pid);

// Holds a child started by Start where it is (SIGSTOP), or lets a held one
// go on (SIGCONT). False when no child of that id runs.
bool HoldChild(pid_t pid, bool hold);

// Whether a child started by Start has not ended yet (held or not).
bool ChildRunning(pid_t pid);

// Waits until a child started by Start has ended; its exit status as waitpid
// reports it, -1 when it is unknown or did not end in `timeoutMs`.
int WaitForChild(pid_t pid, int timeoutMs);

// The exit code in a status WaitForChild gave (0: the child reports
// success); -1 for a child a signal ended.
int ExitCodeOf(int status);

}  // namespace velmar::launch
