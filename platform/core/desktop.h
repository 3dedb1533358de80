#pragma once
// The desktop's recycle bin, as the shell's is on Windows: files moved to
// the freedesktop trash (the Trash folder of the user's data folder, with a
// .trashinfo file per entry, as the desktop's file managers keep it). The
// desktop's opener is started through launch.h.
#include <string>

namespace velmar {

// Moves the file or folder `path` to the trash of $XDG_DATA_HOME (by
// default ~/.local/share/Trash): the entry into "files" under a name not
// used there yet, its original path and the time into "info/<name>.trashinfo".
// A path on another file system is copied there and then removed. False
// when it cannot be moved: the path is left as it was, or, when only the
// removal of a copied folder failed part way, the trash keeps the whole
// copy and what could not be removed stays at the path.
bool MoveToTrash(const std::string& path);

}  // namespace velmar
