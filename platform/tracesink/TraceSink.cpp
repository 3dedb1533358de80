/*
 * Appends log lines to a per-program file and reads or writes INI settings, exported as C
 * functions and by ordinal. A log call first looks up its switch in the settings, then formats
 * into a stack buffer, trims line breaks and hands one finished line to the append helper. The
 * selected-file functions copy the shared selection under its lock and then run the same helpers
 * as the functions that take a file name, so that lock is not held during file access.
 * CCommonConfig passes its own path to the INI layer and skips the program-folder resolution.
 */
#include "platform/tracesink/TraceSink.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/core/module.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/utf.h"
#include "platform/tracesink/TraceSinkConfig.h"

namespace {

// Includes the terminator, so 4095 bytes of formatted text fit. The module tag is added later and
// does not count.
constexpr size_t kMaxLine = 4096;

std::mutex g_selectionLock;
std::u16string g_selection = u"\\App.Config.ini";

// Returns a copy, so a later TraceSinkSetConfigFile cannot change the name while a read is using
// it.
std::u16string Selection() {
  std::lock_guard<std::mutex> g(g_selectionLock);
  return g_selection;
}

std::u16string Resolve(const std::u16string& name) {
  return velmar::Utf8ToUtf16(velmar::ResolveProgramPath(velmar::Utf16ToUtf8(name)));
}

// A null section or key skips the file and yields the default; a null default counts as empty
// text. One unit of size is kept for the terminator: with size 4 and the value "ab" plus a
// surrogate pair, three units are free, the cut steps back to 2 and 2 is returned.
DWORD ReadString(const std::u16string& file, LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  std::u16string value = def ? std::u16string(def) : std::u16string();
  if (section && key) value = velmar::ini::ReadString(Resolve(file), section, key, value);
  size_t n = velmar::Utf16CutPoint(value, size - 1);
  std::memcpy(out, value.data(), n * sizeof(WCHAR));
  out[n] = 0;
  return static_cast<DWORD>(n);
}

int ReadInt(const std::u16string& file, LPCWSTR section, LPCWSTR key, int def) {
  if (!section || !key) return def;
  return velmar::ini::ReadInt(Resolve(file), section, key, def);
}

BOOL WriteInt(const std::u16string& file, LPCWSTR section, LPCWSTR key, int value) {
  if (!section || !key) return FALSE;
  std::u16string s(section), k(key), v = velmar::WFromAscii(std::to_string(value));
  return velmar::ini::Write(Resolve(file), &s, &k, &v) ? TRUE : FALSE;
}

// Asks App.Config.ini whatever file is selected, so selecting another one does not switch logging.
// A missing key reads as 0, and a value such as 2 is off too.
bool LoggingOn() {
  return velmar::ini::ReadInt(Resolve(u"\\App.Config.ini"), u"APP_SECTION", u"APP_LOG_WRITE_ON", 0) == 1;
}

std::string ProgramName() {
  WCHAR path[1024] = {0};
  std::string exe = velmar::Utf16ToUtf8(std::u16string_view(path, GetModuleFileNameW(nullptr, path, 1024)));
  // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole text.
  std::string name = exe.substr(exe.rfind('/') + 1);
  // Only the last extension goes: "tool.x.bin" becomes "tool.x". A name that merely starts with a
  // dot stays whole.
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? std::string("Velmar") : name;
}

// Appends one whole line with a single write, so lines of threads and of
// several instances of one program never interleave.
void AppendLine(const std::string& line) {
  std::string folder = velmar::ProgramFolder() + "/log";
  velmar::MakeDirs(folder);
  std::string file = folder + "/" + ProgramName() + ".log";
  // O_APPEND places each write at the current end of the file, even when another process has
  // written since the open.
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  // Resumes after a short write at the first unwritten byte; an error drops the rest of the line.
  while (done < line.size()) {
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace

extern "C" {

void TraceSinkWriteLogV(int level, const char* moduleTag, const char* format, va_list args) {
  if (!format || !LoggingOn()) return;
  char text[kMaxLine];
  int n = vsnprintf(text, sizeof text, format, args);
  if (n < 0) return;
  // The length comes from strlen because n is the size the uncut text would have had: for 6000
  // bytes n is 6000, but the buffer holds 4095. The cut point then drops a character the buffer
  // end has split.
  std::string_view body(text, velmar::Utf8CutPoint(text, std::strlen(text)));
  // The device layer's lines start with a line break; the file gets one line per call.
  while (!body.empty() && (body.front() == '\n' || body.front() == '\r')) body.remove_prefix(1);
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
  std::string line;
  line.reserve(body.size() + 32);
  if (moduleTag) line += moduleTag;
  line += body;
  line += '\n';
  AppendLine(line);
}

void TraceSinkWriteLog(int level, const char* moduleTag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TraceSinkWriteLogV(level, moduleTag, format, args);
  va_end(args);
}

const char* TraceSinkTimeText() {
  thread_local char text[32];
  timeval now {};
  gettimeofday(&now, nullptr);
  tm local {};
  localtime_r(&now.tv_sec, &local);
  // tm_year counts from 1900 and tm_mon from 0. Microseconds are divided down to milliseconds, so
  // 6789 prints as 006.
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
  return text;
}

// Stores only the name; the file is first touched by a later read or write. Null goes back to the
// initial selection.
void TraceSinkSetConfigFile(LPCWSTR name) {
  std::lock_guard<std::mutex> g(g_selectionLock);
  g_selection = name ? std::u16string(name) : std::u16string(u"\\App.Config.ini");
}

DWORD TraceSinkReadConfigString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size) {
  return ReadString(Selection(), section, key, def, out, size);
}

int TraceSinkReadConfigInt(LPCWSTR section, LPCWSTR key, int def) { return ReadInt(Selection(), section, key, def); }

BOOL TraceSinkWriteConfigInt(LPCWSTR section, LPCWSTR key, int value) {
  return WriteInt(Selection(), section, key, value);
}

DWORD TraceSinkReadNetConfigString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size) {
  return ReadString(u"\\NetWorkConfig.ini", section, key, def, out, size);
}

int TraceSinkReadNetConfigInt(LPCWSTR section, LPCWSTR key, int def) {
  return ReadInt(u"\\NetWorkConfig.ini", section, key, def);
}

DWORD TraceSinkReadConfigStringFrom(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out,
                                    DWORD size) {
  // Null section and key keep ReadString away from any file, while the default still reaches out,
  // cut and terminated as usual.
  if (!file) return ReadString(u"", nullptr, nullptr, def, out, size);
  return ReadString(file, section, key, def, out, size);
}

int TraceSinkReadConfigIntFrom(LPCWSTR file, LPCWSTR section, LPCWSTR key, int def) {
  return file ? ReadInt(file, section, key, def) : def;
}

BOOL TraceSinkWriteConfigIntTo(LPCWSTR file, LPCWSTR section, LPCWSTR key, int value) {
  return file ? WriteInt(file, section, key, value) : FALSE;
}

DWORD TraceSinkResolveConfigFile(LPCWSTR name, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  std::u16string path = Resolve(name ? name : u"");
  size_t n = velmar::Utf16CutPoint(path, size - 1);
  std::memcpy(out, path.data(), n * sizeof(WCHAR));
  out[n] = 0;
  return static_cast<DWORD>(n);
}

}  // extern "C"

namespace tracesink {

CCommonConfig::CCommonConfig(const CString& path) : m_path(path) {}
CCommonConfig::~CCommonConfig() = default;

int CCommonConfig::ReadInteger(const CString& section, const CString& key, int def) const {
  return velmar::ini::ReadInt(m_path.str(), section.str(), key.str(), def);
}

bool CCommonConfig::WriteInteger(const CString& section, const CString& key, int value) const {
  std::u16string v = velmar::WFromAscii(std::to_string(value));
  // The section and key pointers refer to the caller's strings and are needed only during this
  // call.
  return velmar::ini::Write(m_path.str(), &section.str(), &key.str(), &v);
}

}  // namespace tracesink

// Callers that load the library find functions by these numbers, so a number must stay with its
// function. 13 to 15 are not assigned.
VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(1, TraceSinkSetConfigFile), VELMAR_ORDINAL(2, TraceSinkReadConfigString),
                     VELMAR_ORDINAL(3, TraceSinkReadConfigInt), VELMAR_ORDINAL(4, TraceSinkWriteConfigInt),
                     VELMAR_ORDINAL(5, TraceSinkReadNetConfigString), VELMAR_ORDINAL(6, TraceSinkReadNetConfigInt),
                     VELMAR_ORDINAL(7, TraceSinkReadConfigStringFrom), VELMAR_ORDINAL(8, TraceSinkReadConfigIntFrom),
                     VELMAR_ORDINAL(9, TraceSinkWriteConfigIntTo), VELMAR_ORDINAL(10, TraceSinkResolveConfigFile),
                     VELMAR_ORDINAL(11, TraceSinkTimeText), VELMAR_ORDINAL(12, TraceSinkWriteLogV),
                     VELMAR_ORDINAL(16, TraceSinkWriteLog));
