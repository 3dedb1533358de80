#pragma once
// Programs the desktop starts when the user logs in: one freedesktop desktop
// entry per program in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). What the system
// kept in the registry's Run list is one such entry here: per user, and
// written, read and removed by name.
#include <optional>
#include <string>

namespace velmar::desktop {

// The user's autostart folder; empty when neither XDG_CONFIG_HOME nor HOME
// names one.
std::string AutostartFolder();

// Writes "<name>.desktop" into the autostart folder (making the folder, mode
// 0700, when it is missing): an application entry titled `title` whose Exec
// line starts the program at the absolute path `program` with no arguments.
// The path is quoted by the desktop entry rules, so a folder with blanks,
// quotes, dollars, backslashes or percent signs starts that program and no
// other. Whole or not at all; false when it could not be written.
bool WriteAutostartEntry(const std::string& name, const std::string& title, const std::string& program);

// The program the entry "<name>.desktop" starts (its Exec line's first
// argument, unquoted); nothing when there is no such entry, it has no Exec
// line, or the desktop is told to skip it (Hidden=true).
std::optional<std::string> ReadAutostartEntry(const std::string& name);

// Removes the entry; true when none is left (also when there was none).
bool RemoveAutostartEntry(const std::string& name);

// One argument of an Exec line as the file holds it: in double quotes, with
// the characters the quoting and the string rules reserve escaped, and "%"
// doubled.
std::string ExecArgument(const std::string& argument);

}  // namespace velmar::desktop
