#pragma once
// Handing a file or folder to the desktop: the user's file manager or the
// program the desktop keeps for its kind opens it, as the shell's "open"
// verb does.
#include <string>
#include <vector>

namespace velmar {

// Starts the program words[0] (found on PATH when it has no "/") with
// `words` as its argument vector, no shell, its standard streams on
// /dev/null and the default signal handling whatever this process blocks or
// ignores. Its process id, or -1 when it could not be started; the caller
// reaps it.
int SpawnQuiet(const std::vector<std::string>& words);

// Starts the desktop's opener ("xdg-open", or the program named by
// VELMAR_DESKTOP_OPENER) with `path` as its one argument, without a shell,
// and does not wait for it. False when it could not be started.
bool OpenWithDesktop(const std::string& path);

}  // namespace velmar
