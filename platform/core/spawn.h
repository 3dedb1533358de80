#pragma once
// Starting a helper program of the desktop (a sound player, the opener):
// an argument vector, never a command line; standard input and output on
// /dev/null; the default signal handling whatever this process blocks or
// ignores. Inside the platform core only.
#include <sys/types.h>

#include <string>
#include <vector>

namespace velmar {

// Starts `words` (the program, found on PATH when it names no folder, then
// its arguments). The posix_spawn result: 0 with the child's id in `pid`.
int SpawnQuietly(std::vector<std::string> words, pid_t& pid);

}  // namespace velmar
