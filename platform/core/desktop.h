#pragma once
// Handing a file or folder to the desktop: the user's file manager or the
// program the desktop keeps for its kind opens it, as the shell's "open"
// verb does.
#include <string>

namespace velmar {

// Starts the desktop's opener ("xdg-open", or the program named by
// VELMAR_DESKTOP_OPENER) with `path` as its one argument, without a shell,
// and does not wait for it. False when it could not be started.
bool OpenWithDesktop(const std::string& path);

}  // namespace velmar
