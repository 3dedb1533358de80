/*
 * Plays a small phone shell over the simulator's PhoneState. A command line is cut into tokens,
 * the tokens are grouped into commands with their joining operators and redirects, and the
 * commands run from left to right. Grouping ends before the first command runs, so a syntax error
 * returns status 2 with nothing done. Each command writes to a Sink and returns its exit status,
 * and that running status decides "&&" and "||" and replaces "$?". Normal and error output share
 * one result text, except that redirected standard output goes to a phone file.
 */
#include "tools/phonesim/PhoneShell.h"

#include <ctime>
#include <vector>

namespace phonesim {

namespace {

// "$?" inside a word, expanded when its command runs. Command lines come
// from a zero-terminated service name, so they never hold a zero byte.
constexpr char kStatusMark = '\0';

// Unsupported stands for a lone "&" or "|": background jobs and pipes are recognised only so that
// Run can refuse them by name.
enum class Tok { Word, Semi, And, Or, Out, Append, In, Unsupported };

struct Token {
  Tok kind;
  std::string text;
};

// The line feed is here and not among the blanks, because it ends a command just as ";" does.
bool IsOperatorChar(char c) { return c == ';' || c == '&' || c == '|' || c == '>' || c == '<' || c == '\n'; }

// False (with the offending text) on an unterminated quote.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& bad) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (IsOperatorChar(c)) {
      // The two-character operators are tried first; otherwise ">>" would be read as two single
      // redirects. At the end of the line `two` holds one character and matches none of them.
      std::string two = line.substr(i, 2);
      if (two == "&&") out.push_back({Tok::And, two}), i += 2;
      else if (two == "||") out.push_back({Tok::Or, two}), i += 2;
      else if (two == ">>") out.push_back({Tok::Append, two}), i += 2;
      else if (c == '>') out.push_back({Tok::Out, ">"}), ++i;
      else if (c == '<') out.push_back({Tok::In, "<"}), ++i;
      else if (c == ';' || c == '\n') out.push_back({Tok::Semi, ";"}), ++i;
      else out.push_back({Tok::Unsupported, std::string(1, c)}), ++i;
      continue;
    }
    std::string word;
    // Quoted and bare pieces that touch form one word: a'b c'"d" gives "ab cd". An empty pair of
    // quotes still yields a word, an empty one.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && !IsOperatorChar(line[i])) {
      char ch = line[i];
      if (ch == '\'') {
        size_t end = line.find('\'', i + 1);
        if (end == std::string::npos) {
          bad = line.substr(i);
          return false;
        }
        // Copied as it stands, with no escapes and no status mark, so '$?' stays those two
        // characters.
        word += line.substr(i + 1, end - i - 1);
        i = end + 1;
      } else if (ch == '"') {
        ++i;
        while (i < line.size() && line[i] != '"') {
          // Inside double quotes a backslash escapes only these four characters and otherwise
          // stays in the word. "\$?" thus gives a plain "$?", because the dollar sign is consumed
          // before the status test sees it.
          if (line[i] == '\\' && i + 1 < line.size() && std::string("\"\\$`").find(line[i + 1]) != std::string::npos) {
            word.push_back(line[i + 1]);
            i += 2;
          } else if (line.compare(i, 2, "$?") == 0) {
            word.push_back(kStatusMark);
            i += 2;
          } else {
            word.push_back(line[i++]);
          }
        }
        if (i >= line.size()) {
          bad = "\"";
          return false;
        }
        ++i;
      } else if (ch == '\\' && i + 1 < line.size()) {
        word.push_back(line[i + 1]);
        i += 2;
      } else if (line.compare(i, 2, "$?") == 0) {
        word.push_back(kStatusMark);
        i += 2;
      } else {
        word.push_back(ch);
        ++i;
      }
    }
    out.push_back({Tok::Word, word});
  }
  return true;
}

// An empty `redirect` means none. The default Semi lets the first command of a line run
// unconditionally.
struct Command {
  Tok joinedBy = Tok::Semi;  // how it follows the one before
  std::vector<std::string> words;
  std::string redirect;
  bool append = false;
};

// Output of one command: what goes to standard output may be redirected.
struct Sink {
  // `merged` is what the caller gets to see; `out` fills only under a redirect. Errors skip the
  // redirect, so "cat /none > /f" still shows its message.
  std::string merged;
  std::string out;
  bool redirected = false;
  void Out(const std::string& t) { (redirected ? out : merged) += t; }
  void Err(const std::string& t) { merged += t; }
};

// Done just before a command runs, not while tokenizing, since the status is unknown until then:
// in "rm /x; echo $?" the mark becomes "1" if rm returned 1.
std::string Expand(const std::string& word, int status) {
  std::string out;
  for (char c : word) {
    if (c == kStatusMark) out += std::to_string(status);
    else out.push_back(c);
  }
  return out;
}

// Absolute, without "." and "..", without a trailing "/". The shell starts in "/".
std::string PhonePath(const std::string& p) {
  // Works on the text alone: "/data/./app/../x/" collects data and app, drops app at "..", adds x
  // and gives "/data/x". A ".." at the top has nothing to drop and is ignored.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t slash = p.find('/', i);
    std::string part = p.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    i = slash + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string ModeText(bool isDir, uint32_t mode) {
  std::string s = isDir ? "d" : "-";
  const char* rwx = "rwx";
  // Goes from bit 8 down to bit 0, with (8 - bit) % 3 choosing the letter: 0644 is 110 100 100 in
  // bits and gives "rw-r--r--".
  for (int bit = 8; bit >= 0; --bit) s.push_back((mode >> bit) & 1 ? rwx[(8 - bit) % 3] : '-');
  return s;
}

// `right` puts the text at the right edge. Text wider than the column is never cut, so it pushes
// later columns along.
std::string Pad(const std::string& s, size_t width, bool right) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

int Getprop(PhoneState& st, const std::vector<std::string>& args, Sink& sink) {
  if (args.size() == 1) {
    for (const auto& [k, v] : st.Properties()) sink.Out("[" + k + "]: [" + v + "]\n");
    return 0;
  }
  std::string v = st.Property(args[1]);
  // An unset property and an empty one look alike here: both take the second argument as a default
  // if there is one, and otherwise print an empty line.
  if (v.empty() && args.size() > 2) v = args[2];
  sink.Out(v + "\n");
  return 0;
}

int Echo(const std::vector<std::string>& args, Sink& sink) {
  bool newline = true;
  size_t first = 1;
  // Only a first argument of "-n" is an option; later ones are printed.
  if (args.size() > 1 && args[1] == "-n") newline = false, first = 2;
  std::string text;
  for (size_t i = first; i < args.size(); ++i) text += (i > first ? " " : "") + args[i];
  sink.Out(text + (newline ? "\n" : ""));
  return 0;
}

// A file that cannot be read does not stop the rest; the others are still printed and the status
// ends as 1.
int Cat(PhoneState& st, const std::vector<std::string>& args, Sink& sink) {
  int status = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string path = PhonePath(args[i]);
    if (auto f = st.ReadFile(path)) {
      sink.Out(f->bytes);
    } else {
      sink.Err("cat: " + args[i] + (st.IsDir(path) ? ": Is a directory\n" : ": No such file or directory\n"));
      status = 1;
    }
  }
  return status;
}

int Ls(PhoneState& st, const std::vector<std::string>& args, Sink& sink) {
  bool longForm = false;
  std::vector<std::string> paths;
  for (size_t i = 1; i < args.size(); ++i) {
    // Options may stand before or after the paths, and letters other than "l" are ignored. A lone
    // "-" is taken as a path.
    if (args[i].size() > 1 && args[i][0] == '-') {
      if (args[i].find('l') != std::string::npos) longForm = true;
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.empty()) paths.push_back("/");
  int status = 0;
  for (const auto& arg : paths) {
    std::string path = PhonePath(arg);
    auto line = [&](const std::string& name, bool isDir, const PhoneFile& f) {
      sink.Out(longForm ? LongListingLine(name, isDir, f) : name + "\n");
    };
    // A file is tried before a folder, and is listed under its base name instead of the path that
    // was typed.
    if (auto f = st.ReadFile(path)) {
      line(BaseName(path), false, *f);
    } else if (auto entries = st.List(path)) {
      for (const auto& e : *entries) line(e.name, e.isDir, e.file);
    } else {
      sink.Err(arg + ": No such file or directory\n");
      status = 1;
    }
  }
  return status;
}

int Rm(PhoneState& st, const std::vector<std::string>& args, Sink& sink) {
  bool force = false;
  int status = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-f") {
      // Holds for the arguments after it only: "rm /a -f" still reports a missing /a.
      force = true;
      continue;
    }
    if (!st.RemoveFile(PhonePath(args[i])) && !force) {
      sink.Err("rm failed for " + args[i] + ", No such file or directory\n");
      status = 1;
    }
  }
  return status;
}

int Am(PhoneState& st, const std::vector<std::string>& args, Sink& sink) {
  if (args.size() < 2 || args[1] != "broadcast") {
    sink.Err("usage: am [subcommand] [options]\n");
    return 1;
  }
  std::string action;
  // The last "-a" wins, and one without a value after it is passed over by the i + 1 bound.
  for (size_t i = 2; i + 1 < args.size(); ++i)
    if (args[i] == "-a") action = args[i + 1];
  sink.Out("Broadcasting: Intent { act=" + action + " }\n");
  int result = st.RecordBroadcast(action);
  sink.Out("Broadcast completed: result=" + std::to_string(result) + "\n");
  // The broadcast's result appears only in the text; the exit status is 0 whatever it was.
  return 0;
}

int Pm(PhoneState& st, const std::vector<std::string>& args, Sink& sink) {
  std::string sub = args.size() > 1 ? args[1] : "";
  std::vector<std::string> rest;
  for (size_t i = 2; i < args.size(); ++i) rest.push_back(args[i]);
  if (sub == "list" && !rest.empty() && rest[0] == "packages") {
    bool withPath = false;
    for (const auto& a : rest) withPath |= a == "-f";
    for (const auto& p : st.Packages()) sink.Out("package:" + (withPath ? p.codePath + "=" : "") + p.name + "\n");
    return 0;
  }
  if (sub == "path" && rest.size() == 1) {
    for (const auto& p : st.Packages())
      if (p.name == rest[0]) {
        sink.Out("package:" + p.codePath + "\n");
        return 0;
      }
    // An unknown package prints nothing, so the status is the only sign of it.
    return 1;
  }
  // The target is the last argument and options before it are accepted without effect, as in "pm
  // install -r /data/a.apk". A last argument that begins with "-" leads to the usage text.
  if ((sub == "install" || sub == "uninstall") && !rest.empty() && rest.back()[0] != '-') {
    std::string answer = sub == "install" ? st.Install(PhonePath(rest.back())) : st.Uninstall(rest.back());
    // Shows the path as typed, although Install was given the normalised one.
    if (sub == "install") sink.Out("\tpkg: " + rest.back() + "\n");
    sink.Out(answer + "\n");
    // The exit status hangs on this exact text, so any other answer from the state counts as a
    // failure.
    return answer == "Success" ? 0 : 1;
  }
  sink.Err("usage: pm list packages [-f] | pm path PACKAGE | pm install [-r] PATH | pm uninstall PACKAGE\n");
  return 1;
}

// The memory card offered to the PC as a USB disk: the property
// "sys.usb.ums" says whether it is.
int Sdutil(PhoneState& st, const std::vector<std::string>& args, Sink& sink) {
  if (args.size() == 3 && args[1] == "ums" && (args[2] == "enable" || args[2] == "disable")) {
    st.SetProperty("sys.usb.ums", args[2] == "enable" ? "1" : "0");
    return 0;
  }
  sink.Err("usage: sdutil ums enable|disable\n");
  return 1;
}

// Needs at least one word in `args`; Run keeps to this by not calling it for a bare redirect. An
// unknown name gives 127, the usual shell status for a command not found.
int RunOne(PhoneState& st, const std::vector<std::string>& args, Sink& sink) {
  const std::string& name = args[0];
  if (name == "getprop") return Getprop(st, args, sink);
  if (name == "echo") return Echo(args, sink);
  if (name == "cat") return Cat(st, args, sink);
  if (name == "ls") return Ls(st, args, sink);
  if (name == "rm") return Rm(st, args, sink);
  if (name == "am") return Am(st, args, sink);
  if (name == "pm") return Pm(st, args, sink);
  if (name == "sdutil") return Sdutil(st, args, sink);
  sink.Err("/system/bin/sh: " + name + ": not found\n");
  return 127;
}

}  // namespace

// The time is written in UTC, so a listing does not depend on the PC's time zone. A folder shows
// mode 0755 and a blank size whatever `file` holds, and the blank is padded to keep the columns in
// place.
std::string LongListingLine(const std::string& name, bool isDir, const PhoneFile& file) {
  time_t t = file.mtime;
  tm parts{};
  gmtime_r(&t, &parts);
  char when[32];
  strftime(when, sizeof when, "%Y-%m-%d %H:%M", &parts);
  std::string size = isDir ? std::string() : std::to_string(file.bytes.size());
  return ModeText(isDir, isDir ? 0755 : file.mode) + " " + Pad("system", 8, false) + " " + Pad("system", 8, false) + " " +
         Pad(size, 8, true) + " " + when + " " + name + "\n";
}

ShellResult PhoneShell::Run(const std::string& commandLine) {
  ShellResult result;
  std::vector<Token> tokens;
  std::string bad;
  if (!Tokenize(commandLine, tokens, bad)) {
    result.output = "/system/bin/sh: syntax error: unterminated quoted string\n";
    result.status = 2;
    return result;
  }
  // Starts with one empty command so that back() is valid from the first token; each joining
  // operator opens the next one.
  std::vector<Command> commands(1);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Tok::Word:
        commands.back().words.push_back(t.text);
        break;
      case Tok::Out:
      case Tok::Append:
      case Tok::In:
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != Tok::Word) {
          result.output = "/system/bin/sh: syntax error: '" + t.text + "' unexpected\n";
          result.status = 2;
          return result;
        }
        // Steps over the file name so that it does not also become an argument of the command.
        ++i;
        if (t.kind == Tok::In) break;  // no command here reads its input
        // A later redirect replaces an earlier one: "echo a > /x > /y" writes only /y.
        commands.back().redirect = tokens[i].text;
        commands.back().append = t.kind == Tok::Append;
        break;
      case Tok::Semi:
      case Tok::And:
      case Tok::Or:
        commands.push_back(Command{t.kind, {}, {}, false});
        break;
      case Tok::Unsupported:
        result.output = "/system/bin/sh: syntax error: '" + t.text + "' unexpected\n";
        result.status = 2;
        return result;
    }
  }

  int status = 0;
  for (const Command& c : commands) {
    // Left by a trailing ";" or a blank line. Skipping it keeps the status, so "$?" still sees the
    // last command that ran.
    if (c.words.empty() && c.redirect.empty()) continue;
    // "&&" and "||" rank equally and are judged in order, and a skipped command leaves the status
    // alone. In "cat /none && echo a || echo b" cat gives 1, the first echo is skipped, and the
    // second runs because the status is still 1.
    if ((c.joinedBy == Tok::And && status != 0) || (c.joinedBy == Tok::Or && status == 0)) continue;
    std::vector<std::string> args;
    for (const auto& w : c.words) args.push_back(Expand(w, status));
    Sink sink;
    sink.redirected = !c.redirect.empty();
    // A bare "> /f" has no words: it counts as success and goes on to write an empty file.
    int rc = args.empty() ? 0 : RunOne(state_, args, sink);
    // The file is written after the command has run, so a command that reads its own target sees
    // the old content. It is written even when the command failed, and `status` still holds the
    // previous command's value when the name is expanded.
    if (sink.redirected) {
      std::string target = PhonePath(Expand(c.redirect, status)), why;
      bool ok = c.append ? state_.AppendFile(target, sink.out, why)
                         : state_.WriteFile(target, sink.out, 0644, kFixtureFileTime, false, why);
      if (!ok) {
        sink.merged += "/system/bin/sh: can't create " + target + ": " + why + "\n";
        // A failed write overrides the command's own success, so a following "&&" does not run.
        rc = 1;
      }
    }
    result.output += sink.merged;
    status = rc;
  }
  result.status = status;
  return result;
}

}  // namespace phonesim
