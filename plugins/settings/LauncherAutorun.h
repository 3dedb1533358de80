#pragma once
// The general page's start with the desktop: the launcher StartHelper of the
// program folder, which starts the suite when a phone appears, run at every
// login through the user's autostart entry, and HaltTool, which ends it.
#include <string>

namespace options {

// The autostart entry's name ("<name>.desktop").
inline constexpr const char* kAutorunEntry = "velmar-starthelper";

std::string StartHelperPath();
std::string HaltToolPath();

// True when the user's autostart entry of the launcher exists.
bool AutorunStored();

// The box's state stored. On: the entry written and the launcher started
// when none of this folder runs. Off: when the entry existed, HaltTool ends
// this folder's launcher and the entry goes; otherwise nothing happens.
// False when the entry could not be written or removed, or the program
// that had to run is missing.
bool ApplyAutorun(bool on);

}  // namespace options
