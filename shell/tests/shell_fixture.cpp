#include "tools/testsupport/TestSupport.h"
#include "shell/tests/shell_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/profile.h"
#include "platform/core/utf.h"

namespace fs = std::filesystem;

namespace shelltest {

const char* const kPluginNames[11] = {"MessagesPane", "AgendaPane",   "ContactsPane", "OptionsPane",
                                      "ProfilePane",  "PackagesPane", "LinksPane",    "DialoguePane",
                                      "HistoryPane",  "PostPane",     "RenewalPane"};

namespace {

// Makes the parent folder first, so a setting can be written before anything else is in that
// folder.
void WriteIni(const fs::path& file, const std::string& section, const std::string& key, const std::string& value) {
  fs::create_directories(file.parent_path());
  WritePrivateProfileStringW(velmar::Utf8ToUtf16(section).c_str(), velmar::Utf8ToUtf16(key).c_str(),
                             velmar::Utf8ToUtf16(value).c_str(), velmar::Utf8ToUtf16(file.string()).c_str());
}

// A file that can't be opened gives no lines rather than an error, so a journal nobody has written
// yet reads as no calls.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

ShellFolder::ShellFolder(bool withFacade) {
  const fs::path bin = velmar::test::BuildBinDir();
  // Without the recursive option, fs::copy would leave out the files in nested folders.
  const auto copy = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  fs::copy_file(bin / "App.Config.ini", path() / "App.Config.ini");
  fs::copy(bin / "SKIN", path() / "SKIN", copy);
  fs::copy(bin / "Resource", path() / "Resource", copy);
  for (const char* library : {"ThemeLoader.so", "NoticeBoxes.so", "RadioPair.so"})
    fs::copy_file(bin / library, path() / library);
  // copy_file makes no folders, so this one must exist before the loop below.
  fs::create_directories(path() / "UIPlugIn");
  for (const char* name : kPluginNames)
    fs::copy_file(velmar::test::BuildTestDir() / "standin-plugins" / (std::string(name) + ".so"),
                  path() / "UIPlugIn" / (std::string(name) + ".so"));
  if (withFacade)
    fs::copy_file(velmar::test::BuildTestDir() / "shell-peers" / "DeviceFacade.so", path() / "DeviceFacade.so");
  // These file names must stay the ones PluginJournal and FacadeJournal read, or the journals look
  // empty.
  SetPlugin("STANDIN", "JOURNAL", (path() / "plugins.journal").string());
  SetFacade("STANDIN", "JOURNAL", (path() / "facade.journal").string());
}

void ShellFolder::SetConfig(const std::string& section, const std::string& key, const std::string& value) {
  WriteIni(path() / "App.Config.ini", section, key, value);
}

void ShellFolder::SetFacade(const std::string& section, const std::string& key, const std::string& value) {
  WriteIni(path() / "FacadeStandIn.ini", section, key, value);
}

void ShellFolder::SetPlugin(const std::string& name, const std::string& key, const std::string& value) {
  WriteIni(path() / "UIPlugIn" / "StandIn.ini", name, key, value);
}

// The old file goes first because copy_file throws when its target exists. Removing a missing file
// is no error, so a plug-in may be taken out twice.
void ShellFolder::ReplacePlugin(const std::string& name, const fs::path& with) {
  const fs::path target = path() / "UIPlugIn" / (name + ".so");
  fs::remove(target);
  if (!with.empty()) fs::copy_file(with, target);
}

void ShellFolder::RemoveAllPlugins() {
  for (const char* name : kPluginNames) ReplacePlugin(name, {});
}

void ShellFolder::UseBuildDeviceLayer() {
  const fs::path bin = velmar::test::BuildBinDir();
  // Removed before the loop, which skips names already present: otherwise the recording facade
  // would stay. The libraries the constructor copied do stay as they are.
  fs::remove(path() / "DeviceFacade.so");
  // Linked, not copied: the libraries find each other beside the facade.
  for (const auto& entry : fs::directory_iterator(bin))
    if (entry.path().extension() == ".so" && !fs::exists(path() / entry.path().filename()))
      fs::create_symlink(entry.path(), path() / entry.path().filename());
  fs::copy_file(bin / "dev.xml", path() / "dev.xml");
}

// Reads the build's file, not the folder's copy. An unknown key gives an empty text, and a text is
// cut at 1023 characters to leave room for the terminator.
std::string English(const char* key) {
  WCHAR out[1024] = {};
  auto file = velmar::test::BuildBinDir() / "Resource" / "Language" / "English.ini";
  GetPrivateProfileStringW(u"StringTable", velmar::Utf8ToUtf16(key).c_str(), u"", out, 1024,
                           velmar::Utf8ToUtf16(file.string()).c_str());
  return velmar::Utf16ToUtf8(out);
}

// The program's result is dropped, so a caller can tell a failed run only by its output.
std::string Tool(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"timeout", "30"});
  std::string output;
  velmar::test::RunProgram(argv, output);
  return output;
}

std::vector<std::string> Shown(const std::string& program) {
  std::istringstream lines(Tool({"xdotool", "search", "--onlyvisible", "--classname", program}));
  std::vector<std::string> ids;
  // Keeps only lines made of digits, so a message the tool prints is not taken for a window id.
  for (std::string id; std::getline(lines, id);)
    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) ids.push_back(id);
  return ids;
}

namespace {
std::atomic<bool> g_noExit{false};
}

// An atexit handler can't be taken back, so it is registered once per process and the flag decides
// whether it acts. The flag is no count: the end of one guard lifts it for all.
NoExitInside::NoExitInside() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit([] {
      if (!g_noExit.load()) return;
      std::fputs("the process ended inside a test that forbids it\n", stderr);
      // Calling exit again from an exit handler is undefined; _exit sets the code and ends the
      // process at once.
      _exit(1);
    });
  });
  g_noExit = true;
}

NoExitInside::~NoExitInside() { g_noExit = false; }

std::vector<std::string> ShellFolder::PluginJournal() const { return Lines(path() / "plugins.journal"); }
std::vector<std::string> ShellFolder::FacadeJournal() const { return Lines(path() / "facade.journal"); }

std::vector<int> ControlsOutside(HWND window) {
  std::vector<int> out;
  RECT client{};
  GetClientRect(window, &client);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(window, &corners[0]);
    ScreenToClient(window, &corners[1]);
    // The right and bottom edges are exclusive, so touching them is allowed: in a client area 200
    // wide, a control ending at 200 passes and one ending at 201 is reported.
    if (corners[0].x < 0 || corners[0].y < 0 || corners[1].x > client.right || corners[1].y > client.bottom)
      out.push_back(GetDlgCtrlID(child));
  }
  return out;
}

}  // namespace shelltest
