#include "platform/jobrunner/AdbRequests.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include "platform/core/paths.h"
#include "platform/core/utf.h"
#include "platform/jobrunner/AdbRunner.h"

namespace jobrunner {

namespace {

// Writes `text` as UTF-16LE into a field of `chars` wide characters, cut at
// a character boundary and zero-filled.
void PutWide(uint8_t* field, size_t chars, const std::string& text) {
  std::memset(field, 0, chars * 2);
  std::u16string w = velmar::Utf8ToUtf16(text);
  w.resize(velmar::Utf16CutPoint(w, chars - 1));
  for (size_t i = 0; i < w.size(); ++i) {
    field[2 * i] = static_cast<uint8_t>(w[i]);
    field[2 * i + 1] = static_cast<uint8_t>(w[i] >> 8);
  }
}

// The whole text as the reply payload (cut to the record's payload area).
void PutPayloadText(_BK_RES_T& reply, const std::string& text) {
  size_t chars = BK_RES_DATA_MAX / 2;
  std::u16string w = velmar::Utf8ToUtf16(text);
  w.resize(velmar::Utf16CutPoint(w, chars));
  for (size_t i = 0; i < w.size(); ++i) {
    reply.byData[2 * i] = static_cast<uint8_t>(w[i]);
    reply.byData[2 * i + 1] = static_cast<uint8_t>(w[i] >> 8);
  }
  reply.uDataLen = static_cast<uint16_t>(w.size() * 2);
}

// The command's payload: wide text without terminator.
bool PayloadText(const _BK_CMD_T& cmd, std::string& out) {
  size_t len = std::min<size_t>(cmd.uDataLen, BK_CMD_DATA_MAX);
  if (len % 2) return false;
  std::u16string w;
  for (size_t i = 0; i + 1 < len; i += 2) w.push_back(static_cast<char16_t>(cmd.byData[i] | (cmd.byData[i + 1] << 8)));
  if (w.find(u'\0') != std::u16string::npos) return false;
  out = velmar::Utf16ToUtf8(w);
  return true;
}

bool Ran(const ProcessResult& r) { return r.started && !r.timedOut && r.exitCode == 0; }

bool SaysError(const ProcessResult& r) {
  return r.out.find("error:") != std::string::npos || r.err.find("error:") != std::string::npos;
}

bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l == line) return true;
  }
  return false;
}

// "List of devices attached\n<serial>\t<state>\n..." into entries. A serial
// too long for its field is left out, never cut.
size_t ParseDeviceList(const std::string& out, uint8_t* payload) {
  std::istringstream in(out);
  std::string line;
  size_t count = 0;
  while (std::getline(in, line) && count < kAdbMaxDevices) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    std::string serial = line.substr(0, tab);
    std::string state = line.substr(tab + 1);
    if (state.empty() || velmar::Utf8ToUtf16(serial).size() >= kAdbSerialChars) continue;
    uint8_t* e = payload + count * kAdbDeviceEntrySize;
    PutWide(e, kAdbSerialChars, serial);
    PutWide(e + 2 * kAdbSerialChars, kAdbStateChars, state);
    ++count;
  }
  return count * kAdbDeviceEntrySize;
}

// One word in double quotes from `pos`, a doubled quote standing for a
// quote inside it (a phone's path may hold one); `pos` then follows the
// closing quote.
bool TakeQuoted(const std::string& text, size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] != '"') {
      out.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '"') {
      out.push_back('"');
      ++i;
    } else {
      pos = i + 1;
      return !out.empty();
    }
  }
  return false;
}

// `"a"` -> a. False when the text is not one quoted word.
bool Unquote(const std::string& text, std::string& out) {
  size_t pos = 0;
  return TakeQuoted(text, pos, out) && pos == text.size();
}

// `"a" "b"` -> a, b.
bool UnquotePair(const std::string& text, std::string& a, std::string& b) {
  size_t pos = 0;
  if (!TakeQuoted(text, pos, a) || pos >= text.size() || text[pos] != ' ') return false;
  ++pos;
  return TakeQuoted(text, pos, b) && pos == text.size();
}

bool IsPropertyName(const std::string& s) {
  if (s.empty() || s.size() > 91) return false;
  for (char c : s)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

bool IsPhonePath(const std::string& s) { return !s.empty() && s[0] == '/' && s.find('\n') == std::string::npos; }

// "tcp:<port>"; the port, or -1. Port 0 only where `zeroPicks`.
long ForwardPort(const std::string& s, bool zeroPicks) {
  if (s.rfind("tcp:", 0) != 0 || s.size() < 5 || s.size() > 9) return -1;
  for (size_t i = 4; i < s.size(); ++i)
    if (!isdigit(static_cast<unsigned char>(s[i]))) return -1;
  long port = strtol(s.c_str() + 4, nullptr, 10);
  return port <= 65535 && (port >= 1 || zeroPicks) ? port : -1;
}

std::string RandomHex() {
  std::random_device rd;
  char buf[20];
  snprintf(buf, sizeof buf, "%08x%08x", rd(), rd());
  return buf;
}

// A shell command on the phone whose own status comes back on a last line
// of its output (after a marker no file holds by chance): the output before
// that line, and the status; false when no status came back.
bool RunOnPhone(const AdbSettings& settings, const std::string& serial, const std::string& command,
                const std::atomic<bool>* cancel, std::string& output, int& status) {
  std::string marker = "VELMAR-EXIT-" + RandomHex() + ":";
  ProcessResult r =
      RunAdb(settings, serial, {"shell", command + "; echo \"" + marker + "$?\""}, kAdbKillTimeoutMs, cancel);
  if (!Ran(r)) return false;
  size_t at = r.out.rfind(marker);
  if (at == std::string::npos) return false;
  status = atoi(r.out.c_str() + at + marker.size());
  output = r.out.substr(0, at);
  return true;
}

// The first line without its line end (a phone's shell may end a line
// with several CRs before the LF).
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool IsDate(const std::string& s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' &&
         std::all_of(s.begin(), s.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)) || c == '-'; });
}

bool IsClock(const std::string& s) {
  size_t colon = s.find(':');
  return colon != std::string::npos && colon >= 1 && colon <= 2 && s.size() == colon + 3 &&
         std::all_of(s.begin(), s.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)) || c == ':'; });
}

bool IsNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); });
}

// ---- the requests

void StartServer(const AdbSettings& s, const std::string&, const std::string&, const std::atomic<bool>* cancel,
                 _BK_RES_T& reply) {
  reply.byResult = Ran(RunAdb(s, {}, {"start-server"}, kAdbKillTimeoutMs, cancel)) ? 1 : 0;
}

void ListDevices(const AdbSettings& s, const std::string&, const std::string&, const std::atomic<bool>* cancel,
                 _BK_RES_T& reply) {
  ProcessResult r = RunAdb(s, {}, {"devices"}, kAdbKillTimeoutMs, cancel);
  if (!Ran(r) || r.out.find("List of devices attached") == std::string::npos) return;
  reply.byResult = 1;
  reply.uDataLen = static_cast<uint16_t>(ParseDeviceList(r.out, reply.byData));
}

void Uninstall(const AdbSettings& s, const std::string& serial, const std::string& text,
               const std::atomic<bool>* cancel, _BK_RES_T& reply) {
  std::string package;
  if (!Unquote(text, package) || !IsPackageName(package)) return;
  ProcessResult r = RunAdb(s, serial, {"uninstall", package}, kAdbKillTimeoutMs, cancel);
  reply.byResult = Ran(r) && HasLine(r.out, "Success") ? 1 : 0;
}

void Install(const AdbSettings& s, const std::string& serial, const std::string& text,
             const std::atomic<bool>* cancel, _BK_RES_T& reply) {
  std::string file;
  if (!Unquote(text, file)) return;
  file = velmar::ResolveProgramPath(file);
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  ProcessResult r = RunAdb(s, serial, {"install", "-r", file}, kAdbKillTimeoutMs, cancel);
  reply.byResult = Ran(r) && HasLine(r.out, "Success") ? 1 : 0;
}

// The file arrives under a name of its own and takes the PC name only once
// it is whole, so a failed copy never leaves half a file (or clobbers the
// old one). Whatever else the pull left there goes too: a phone path that
// is a folder arrives as a folder, and a folder is no file.
void Pull(const AdbSettings& s, const std::string& serial, const std::string& text, const std::atomic<bool>* cancel,
          _BK_RES_T& reply) {
  std::string phone, pc;
  if (!UnquotePair(text, phone, pc) || !IsPhonePath(phone)) return;
  pc = velmar::ResolveProgramPath(pc);
  std::string part = pc + ".part-" + RandomHex();
  ProcessResult r = RunAdb(s, serial, {"pull", phone, part}, kAdbKillTimeoutMs, cancel);
  struct stat st {};
  bool arrived = lstat(part.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (Ran(r) && !SaysError(r) && arrived && rename(part.c_str(), pc.c_str()) == 0) {
    reply.byResult = 1;
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(part, ignored);  // a link inside is removed, never followed
}

void QueryRecords(const AdbSettings& s, const std::string& serial, const std::string& text,
                  const std::atomic<bool>* cancel, _BK_RES_T& reply) {
  std::string output;
  int status = -1;
  if (!IsPhonePath(text) || !RunOnPhone(s, serial, "ls -l " + QuoteForPhoneShell(text), cancel, output, status) ||
      status != 0)
    return;
  std::istringstream in(output);
  std::string line;
  size_t count = 0;
  const size_t fit = BK_RES_DATA_MAX / kAdbRecordSize;
  std::vector<std::string> fields;
  while (std::getline(in, line) && count < fit) {
    if (!ParseListingLine(line, fields)) continue;
    uint8_t* rec = reply.byData + count * kAdbRecordSize;
    for (size_t f = 0; f < kAdbRecordFields; ++f) PutWide(rec + f * 80, f + 1 < kAdbRecordFields ? 40 : 200, fields[f]);
    ++count;
  }
  reply.byResult = 1;
  reply.uDataLen = static_cast<uint16_t>(count * kAdbRecordSize);
}

// For "tcp:0" adb binds a free port of the system's choosing and prints it;
// the reply names the port either way, so the caller connects to the port
// that forwards to its phone and to nothing else.
void Forward(const AdbSettings& s, const std::string& serial, const std::string& text,
             const std::atomic<bool>* cancel, _BK_RES_T& reply) {
  std::istringstream in(text);
  std::string local, remote, extra;
  if (!(in >> local >> remote) || (in >> extra)) return;
  if (local == "--remove") {
    // A forward the caller made and no longer needs; the adb server would
    // otherwise keep one port per connect listening until it ends.
    if (ForwardPort(remote, false) < 0) return;
    ProcessResult r = RunAdb(s, serial, {"forward", "--remove", remote}, kAdbKillTimeoutMs, cancel);
    reply.byResult = Ran(r) && !SaysError(r) ? 1 : 0;
    return;
  }
  if (local == "--list") {
    // The PC ports that forward to this phone's port: every program linked
    // to the phone-side server has one (adb lists the forwards of every
    // device; "<serial> tcp:<PC port> tcp:<phone port>" each).
    if (ForwardPort(remote, false) < 0) return;
    ProcessResult r = RunAdb(s, serial, {"forward", "--list"}, kAdbKillTimeoutMs, cancel);
    if (!Ran(r) || SaysError(r)) return;
    std::istringstream lines(r.out);
    size_t count = 0;
    for (std::string line; std::getline(lines, line) && (count + 1) * sizeof(uint32_t) <= BK_RES_DATA_MAX;) {
      std::istringstream words(line);
      std::string device, from, to;
      if (!(words >> device >> from >> to) || device != serial || to != remote) continue;
      const long port = ForwardPort(from, false);
      if (port < 0) continue;
      const uint32_t value = static_cast<uint32_t>(port);
      std::memcpy(reply.byData + count * sizeof value, &value, sizeof value);
      ++count;
    }
    reply.uDataLen = static_cast<uint16_t>(count * sizeof(uint32_t));
    reply.byResult = 1;
    return;
  }
  long pcPort = ForwardPort(local, true);
  if (pcPort < 0 || ForwardPort(remote, false) < 0) return;
  ProcessResult r = RunAdb(s, serial, {"forward", local, remote}, kAdbKillTimeoutMs, cancel);
  if (!Ran(r) || SaysError(r)) return;
  if (pcPort == 0) {
    std::string printed = FirstLine(r.out);
    pcPort = IsNumber(printed) && printed.size() <= 5 ? strtol(printed.c_str(), nullptr, 10) : 0;
    if (pcPort < 1 || pcPort > 65535) return;
  }
  uint32_t port = static_cast<uint32_t>(pcPort);
  std::memcpy(reply.byData, &port, sizeof port);
  reply.uDataLen = kAdbForwardReplySize;
  reply.byResult = 1;
}

void ReadProperty(const AdbSettings& s, const std::string& serial, const std::string& name,
                  const std::atomic<bool>* cancel, _BK_RES_T& reply) {
  if (!IsPropertyName(name)) return;
  ProcessResult r = RunAdb(s, serial, {"shell", "getprop " + name}, kAdbKillTimeoutMs, cancel);
  if (!Ran(r) || SaysError(r)) return;
  reply.byResult = 1;
  PutPayloadText(reply, FirstLine(r.out));
}

void ReadFileText(const AdbSettings& s, const std::string& serial, const std::string& path,
                  const std::atomic<bool>* cancel, _BK_RES_T& reply) {
  std::string output;
  int status = -1;
  if (!IsPhonePath(path) || !RunOnPhone(s, serial, "cat " + QuoteForPhoneShell(path), cancel, output, status) ||
      status != 0)
    return;
  reply.byResult = 1;
  PutPayloadText(reply, output);
}

// Only broadcasts: "broadcast" and the intent's words, each one word for the
// phone's shell.
void Broadcast(const AdbSettings& s, const std::string& serial, const std::string& text,
               const std::atomic<bool>* cancel, _BK_RES_T& reply) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.size() < 2 || words[0] != "broadcast") return;
  std::string command = "am";
  for (const auto& w : words) command += " " + QuoteForPhoneShell(w);
  ProcessResult r = RunAdb(s, serial, {"shell", command}, kAdbKillTimeoutMs, cancel);
  const std::string done = "Broadcast completed: result=";
  size_t at = r.out.find(done);
  if (!Ran(r) || at == std::string::npos) return;
  int32_t result = static_cast<int32_t>(strtol(r.out.c_str() + at + done.size(), nullptr, 10));
  std::memcpy(reply.byData, &result, sizeof result);
  reply.uDataLen = sizeof result;
  reply.byResult = 1;
}

// "<value> > <phone file>": the value written into the file, and nothing
// else run.
void WriteFile(const AdbSettings& s, const std::string& serial, const std::string& text,
               const std::atomic<bool>* cancel, _BK_RES_T& reply) {
  size_t gt = text.find('>');
  if (gt == std::string::npos) return;
  auto trim = [](std::string t) {
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  };
  std::string value = trim(text.substr(0, gt)), path = trim(text.substr(gt + 1));
  if (!IsPhonePath(path) || value.find('\n') != std::string::npos) return;
  std::string output;
  int status = -1;
  if (!RunOnPhone(s, serial, "echo " + QuoteForPhoneShell(value) + " > " + QuoteForPhoneShell(path), cancel, output,
                  status))
    return;
  reply.byResult = status == 0 ? 1 : 0;
}

}  // namespace

std::string QuoteForPhoneShell(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}

bool IsPackageName(const std::string& s) {
  if (s.empty() || s.size() > 255) return false;
  for (char c : s)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
  return true;
}

std::u16string QuoteForRequest(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    out.push_back(c);
    if (c == u'"') out.push_back(c);
  }
  return out + u"\"";
}

bool ParseListingLine(const std::string& raw, std::vector<std::string>& fields) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  std::vector<std::string> tokens;
  std::vector<size_t> ends;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    size_t e = line.find(' ', i);
    if (e == std::string::npos) e = line.size();
    tokens.push_back(line.substr(i, e - i));
    ends.push_back(e);
    i = e;
  }
  for (size_t d = 3; d + 2 < tokens.size(); ++d) {
    if (!IsDate(tokens[d]) || !IsClock(tokens[d + 1])) continue;
    // "-rw-r--r--", with a trailing "." or "+" where the phone shows a
    // security context or an access list.
    if (tokens[0].size() != 10 && tokens[0].size() != 11) return false;
    std::string size = IsNumber(tokens[d - 1]) ? tokens[d - 1] : std::string();
    size_t group = size.empty() ? d - 1 : d - 2;
    if (group < 2) return false;
    size_t nameStart = line.find_first_not_of(' ', ends[d + 1]);
    if (nameStart == std::string::npos) return false;
    fields = {tokens[0], tokens[group - 1], tokens[group], size, tokens[d], tokens[d + 1], line.substr(nameStart)};
    return true;
  }
  return false;
}

namespace {

using RequestFn = void (*)(const AdbSettings&, const std::string& serial, const std::string& text,
                           const std::atomic<bool>* cancel, _BK_RES_T& reply);
struct Request {
  uint16_t subCommand;
  RequestFn run;
};
constexpr Request kRequests[] = {
    {ADB_START_SERVER, StartServer}, {ADB_UNINSTALL, Uninstall},      {ADB_INSTALL, Install},
    {ADB_PULL, Pull},                {ADB_QUERY_RECORDS, QueryRecords}, {ADB_FORWARD, Forward},
    {ADB_LIST_DEVICES, ListDevices}, {ADB_READ_PROPERTY, ReadProperty}, {ADB_READ_FILE, ReadFileText},
    {ADB_BROADCAST, Broadcast},      {ADB_WRITE_FILE, WriteFile},
};

const Request* FindRequest(uint16_t subCommand) {
  for (const Request& r : kRequests)
    if (r.subCommand == subCommand) return &r;
  return nullptr;
}

}  // namespace

bool IsKnownAdbRequest(uint16_t subCommand) { return FindRequest(subCommand) != nullptr; }

void RunAdbRequest(const _BK_CMD_T& cmd, const std::string& serial, const std::atomic<bool>* cancel,
                   _BK_RES_T& reply) {
  std::memset(&reply, 0, sizeof reply);
  reply.uKind = cmd.uKind;
  reply.byDest = cmd.byDest;
  reply.byClass = cmd.byClass;
  reply.uCmdId = cmd.uCmdId;
  reply.uToken = cmd.uToken;
  std::string text;
  const Request* request = FindRequest(cmd.uCmdId);
  if (!request || !PayloadText(cmd, text)) return;  // refused: flag 0
  request->run(ReadAdbSettings(), serial, text, cancel, reply);
}

}  // namespace jobrunner
