#pragma once
// Starting other programs: always with an argument vector (a path or an
// address is one argument, never part of a command line a shell reads), with
// no console and no wait. Documents and web addresses go to the desktop's
// opener; the suite's own programs are started directly. Ended children are
// reaped by a thread of this library, so none is left as a zombie.
#include <sys/types.h>

#include <string>
#include <vector>

namespace velmar::launch {

// Starts `argv` (argv[0] is looked up on PATH when it holds no "/") in
// `workdir` (empty: this process's). The child's id, or -1 when it could not
// be started.
pid_t Start(const std::vector<std::string>& argv, const std::string& workdir = {});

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

// Ends process `pid` (SIGTERM, then SIGKILL when it is still there after
// `graceMs`), but only when it is this user's and runs `executable`. True
// when it has ended.
bool EndProcess(pid_t pid, const std::string& executable, int graceMs = 1000);

// For tests: waits until a child started by Start has ended; its exit status
// as waitpid reports it, -1 when it is unknown or did not end in `timeoutMs`.
int WaitForChild(pid_t pid, int timeoutMs);

}  // namespace velmar::launch
