#pragma once
// The desktop's file operations, as the shell's "open" verb and its recycle
// bin are on Windows: a file handed to the desktop's opener (xdg-open) and
// files moved to the freedesktop trash (the Trash folder of the user's data
// folder, with a .trashinfo file per entry, as the desktop's file managers
// keep it).
#include <string>

namespace velmar {

// Starts the desktop's opener (xdg-open, or the program named by
// VELMAR_DESKTOP_OPENER) for `path` (an argument, never a command line) and
// does not wait for it. False when it cannot be started.
bool OpenWithDesktop(const std::string& path);

// Moves the file or folder `path` to the trash of $XDG_DATA_HOME (by
// default ~/.local/share/Trash): the entry into "files" under a name not
// used there yet, its original path and the time into "info/<name>.trashinfo".
// A path on another file system is copied there and then removed. False,
// with the path left as it was, when it cannot be moved.
bool MoveToTrash(const std::string& path);

}  // namespace velmar
