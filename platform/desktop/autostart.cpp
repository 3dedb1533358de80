/*
 * Keeps one desktop entry file per program in the user's autostart folder, and writes, reads and
 * removes it by name. Writing puts the program path through quoting, string escapes and percent
 * doubling; reading undoes these layers in the reverse order, so a path comes back as it was
 * given. All three operations find the file through the same path helper, which yields an empty
 * path when the environment names no folder, and they then report failure or no entry.
 */
#include "platform/desktop/autostart.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/core/filewrite.h"
#include "platform/core/paths.h"

namespace fs = std::filesystem;

namespace velmar::desktop {

namespace {

std::string EntryPath(const std::string& name) {
  const std::string folder = AutostartFolder();
  return folder.empty() ? std::string() : folder + "/" + name + ".desktop";
}

// The string rules of a desktop entry value: a backslash doubled, control
// characters as their escapes (a value is one line).
std::string EscapeValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept. An unknown escape loses its
    // backslash, which also turns a doubled backslash back into one.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += value[i];
    }
  }
  return out;
}

// The first argument of an Exec value (string escapes already undone).
std::string FirstArgument(const std::string& exec) {
  std::string arg;
  size_t i = 0;
  if (!exec.empty() && exec[0] == '"') {
    // Inside quotes a backslash makes the next character literal, so an escaped quote does not end
    // the argument.
    for (i = 1; i < exec.size() && exec[i] != '"'; ++i) {
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      arg += exec[i];
    }
  } else {
    for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t'; ++i) arg += exec[i];
  }
  // "%%" stands for one percent sign and the second is skipped; a single "%" is kept as it is.
  std::string out;
  for (size_t k = 0; k < arg.size(); ++k) {
    out += arg[k];
    if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
  }
  return out;
}

// Makes `folder` and the folders above it that are missing, each for the
// user alone.
bool MakeFolders(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  // The parents come first, as mkdir makes one level only. The comparison with the parent stops
  // the recursion at the root, which is its own parent.
  if (folder.has_parent_path() && folder.parent_path() != folder && !MakeFolders(folder.parent_path())) return false;
  // EEXIST is success when another process made the folder in the meantime, but not when a file of
  // that name is in the way.
  return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && fs::is_directory(folder, ec));
}

}  // namespace

std::string AutostartFolder() {
  // A relative XDG_CONFIG_HOME is not valid and is ignored, as the base
  // directory rules say.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/autostart";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/autostart";
  return {};
}

// The quoting escapes must come before the string escapes, because a reader undoes the string
// escapes first. A "$" becomes "\$" and then "\\$" in the file, and one backslash ends up as four.
// The percent signs are doubled last; neither earlier step adds or removes any.
std::string ExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : EscapeValue(quoted)) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

bool WriteAutostartEntry(const std::string& name, const std::string& title, const std::string& program) {
  const std::string path = EntryPath(name);
  // Checked before any folder is made, so a refused call leaves the disk as it was.
  if (path.empty() || program.empty() || program[0] != '/') return false;
  if (!MakeFolders(fs::path(path).parent_path())) return false;
  std::ostringstream entry;
  // NoDisplay keeps the entry out of the application menus and does not stop it from being started
  // at login.
  entry << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Version=1.0\n"
        << "Name=" << EscapeValue(title) << "\n"
        << "Exec=" << ExecArgument(program) << "\n"
        << "Terminal=false\n"
        << "NoDisplay=true\n";
  return ReplaceFileContents(path, entry.str());
}

std::optional<std::string> ReadAutostartEntry(const std::string& name) {
  const std::string path = EntryPath(name);
  if (path.empty()) return std::nullopt;
  std::FILE* file = OpenRegularFileForRead(path);
  if (!file) return std::nullopt;
  std::string text;
  char buffer[4096];
  // Reading stops at 64 KB, so an oversized file is judged by its beginning alone.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 65536;) text.append(buffer, n);
  std::fclose(file);

  std::istringstream lines(text);
  bool inEntry = false, hidden = false;
  std::optional<std::string> exec;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Keys count only inside this group; others, such as the desktop actions, can have an Exec
      // line of their own. If a key is repeated within it, the last one decides.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (key == "Exec") exec = FirstArgument(UnescapeValue(value));
    if (key == "Hidden") hidden = value == "true";
  }
  // Hidden is weighed after the whole file is read, since it may stand before or after Exec.
  if (hidden || !exec || exec->empty()) return std::nullopt;
  return exec;
}

bool RemoveAutostartEntry(const std::string& name) {
  const std::string path = EntryPath(name);
  if (path.empty()) return false;
  std::error_code ec;
  fs::remove(path, ec);
  // What remains decides, not the result of the removal, so an entry that never existed counts as
  // removed. symlink_status looks at the link itself, so a dangling link still counts as present.
  return !fs::exists(fs::symlink_status(path, ec));
}

}  // namespace velmar::desktop
