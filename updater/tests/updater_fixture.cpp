/*
 * Sets up what the updater's tests run against: a folder with the program's files, windows on
 * threads of their own, ZIP archives and a local server process. Settings travel through ini
 * files, and what happened is read back from logs, a trace file or lists guarded by a mutex. The
 * constructors of the windows start a thread, wait until it has published its window through an
 * atomic, and only then return. Work for an updater window goes through a ThreadRunner made on the
 * same thread. Two window procedures find their object through a global pointer, so only one
 * object of each of those classes may live at a time.
 */
#include "updater/tests/updater_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/core/launch.h"
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "updater/link/UpdaterRecords.h"

namespace fs = std::filesystem;
namespace vt = velmar::testing;

namespace updatertest {

namespace {

std::u16string W(const std::string& s) { return velmar::Utf8ToUtf16(s); }

// A null value removes the key, while a pointer to an empty string writes an empty value. The two
// must stay apart, because RemoveConfig relies on the null reaching the profile call.
void WriteIni(const fs::path& file, const std::string& section, const std::string& key, const std::string* value) {
  const std::u16string s = W(section), k = W(key);
  std::u16string v = value ? W(*value) : std::u16string();
  WritePrivateProfileStringW(s.c_str(), k.c_str(), value ? v.c_str() : nullptr, W(file.string()).c_str());
}

std::string ReadIni(const fs::path& file, const std::string& section, const std::string& key) {
  return velmar::Utf16ToUtf8(velmar::ini::ReadString(W(file.string()), W(section), W(key)));
}

// A file that does not exist gives an empty list, not an error, so a log nobody has written to yet
// reads as no calls.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// The test gets its own copies, so the setters below change only this folder and leave the build's
// files as they are. With Libraries::None neither library is copied, and `from` goes unused.
UpdaterFolder::UpdaterFolder(Libraries libraries) {
  const fs::path bin = velmar::test::BuildBinDir();
  const auto copy = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  for (const char* file : {"App.Config.ini", "UpdateCfg.ini", "ThemeLoader.so", "NoticeBoxes.so"})
    fs::copy_file(bin / file, path() / file, fs::copy_options::overwrite_existing);
  fs::copy(bin / "SKIN", path() / "SKIN", copy);
  fs::copy(bin / "Resource", path() / "Resource", copy);
  const fs::path from = libraries == Libraries::Peers ? velmar::test::BuildTestDir() / "updater-peers" : bin;
  if (libraries != Libraries::None)
    for (const char* file : {"FetchEngine.so", "PlugWatch.so"}) fs::copy_file(from / file, path() / file);
}

void UpdaterFolder::SetConfig(const std::string& section, const std::string& key, const std::string& value) {
  WriteIni(path() / "App.Config.ini", section, key, &value);
}

void UpdaterFolder::RemoveConfig(const std::string& section, const std::string& key) {
  WriteIni(path() / "App.Config.ini", section, key, nullptr);
}

std::string UpdaterFolder::Config(const std::string& section, const std::string& key) const {
  return ReadIni(path() / "App.Config.ini", section, key);
}

void UpdaterFolder::SetUpdate(const std::string& section, const std::string& key, const std::string& value) {
  WriteIni(path() / "UpdateCfg.ini", section, key, &value);
}

std::string UpdaterFolder::Update(const std::string& section, const std::string& key) const {
  return ReadIni(path() / "UpdateCfg.ini", section, key);
}

// The constructor copies no MonitorPeer.ini or AgentPeer.ini, so a peer finds such a file here
// only after a test has set a value.
void UpdaterFolder::SetMonitor(const std::string& key, const std::string& value) {
  WriteIni(path() / "MonitorPeer.ini", "Peer", key, &value);
}

void UpdaterFolder::SetAgent(const std::string& key, const std::string& value) {
  WriteIni(path() / "AgentPeer.ini", "Peer", key, &value);
}

std::vector<std::string> UpdaterFolder::AgentCalls() const { return Lines(path() / "AgentPeer.log"); }
std::vector<std::string> UpdaterFolder::MonitorCalls() const { return Lines(path() / "MonitorPeer.log"); }

// Decodes the trace as UTF-16 with the low byte first, then splits it at line feeds and drops
// carriage returns. Text after the last line feed is left out, so a line only counts once its end
// has been written.
std::vector<std::string> UpdaterFolder::Trace() const {
  const std::string bytes = velmar::test::ReadFile(path() / "log" / "TraceLog.txt");
  std::u16string text;
  // Both casts to unsigned char keep a byte of 0x80 or more from being sign-extended: E9 00 must
  // become 0x00E9, not 0xFFE9. The bound i + 1 ignores an odd byte at the end.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  std::vector<std::string> lines;
  std::string line;
  for (char c : velmar::Utf16ToUtf8(text)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  return lines;
}

size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  // Searching backwards from position 0 can match only at the start of the line. An empty prefix
  // therefore counts every line.
  for (const auto& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

std::u16string Text(const char* key, const char* file) {
  const fs::path path = velmar::test::BuildBinDir() / "Resource" / "Language" / file;
  std::u16string text = velmar::ini::ReadString(W(path.string()), u"StringTable", W(key));
  // The language file holds line breaks as a backslash and a letter, and these loops turn them
  // into the real characters. Each replacement shortens the text by one, so the search from the
  // start comes to an end.
  for (size_t at; (at = text.find(u"\\n")) != std::u16string::npos;) text.replace(at, 2, u"\n");
  for (size_t at; (at = text.find(u"\\r")) != std::u16string::npos;) text.replace(at, 2, u"\r");
  return text;
}

// ---------------------------------------------------------------------------

namespace {
// The window procedure is static and has no object of its own, so it reaches the current one
// through this pointer. It is set before the thread starts and cleared after the thread has been
// joined.
FakeMainProgram* g_main = nullptr;
}

FakeMainProgram::FakeMainProgram() {
  g_main = this;
  thread_ = std::thread([this] {
    threadId_ = GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &FakeMainProgram::Proc;
    wc.lpszClassName = u"FakeMainProgram";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, u"FakeMainProgram", u" Velmar", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    // Published only when the window exists. The constructor waits for it and copies it to hwnd_,
    // which is not written again and so needs no lock.
    hwndAtomic_ = h;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      {
        std::unique_lock<std::mutex> g(lock_);
        // The hang sits between taking a message and dispatching it. While the thread waits here
        // it does not return to GetMessageW, so messages sent from other threads stay unanswered
        // too.
        resumed_.wait(g, [this] { return !hung_; });
      }
      DispatchMessageW(&msg);
    }
    // The window may be gone already, since a WM_CLOSE that reaches DefWindowProcW destroys it.
    if (IsWindow(h)) DestroyWindow(h);
  });
  vt::WaitUntil([this] { return hwndAtomic_.load() != nullptr; });
  hwnd_ = hwndAtomic_;
}

FakeMainProgram::~FakeMainProgram() {
  Resume();
  Destroy();
  g_main = nullptr;
}

std::string FakeMainProgram::Argument() const {
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(hwnd_));
  return text;
}

std::vector<FakeMainProgram::Notice> FakeMainProgram::Notices() const {
  std::lock_guard<std::mutex> g(lock_);
  return notices_;
}

// Counts in the copy Notices() returns. Notices() takes lock_, which is not recursive, so this
// method must not hold it as well.
size_t FakeMainProgram::Count(int32_t command) const {
  size_t n = 0;
  for (const auto& notice : Notices()) n += notice.command == command;
  return n;
}

// Setting the flag is not enough: messages sent from other threads are handled inside GetMessageW
// without making it return, so an idle loop would go on answering them. The posted WM_NULL makes
// it return and reach the wait.
void FakeMainProgram::Hang() {
  std::lock_guard<std::mutex> g(lock_);
  hung_ = true;
  // Wakes the loop so it takes one message and stops before handling it.
  PostThreadMessageW(threadId_, WM_NULL, 0, 0);
}

// The flag changes under the lock, so the waiting thread cannot test it and then miss the
// notification that follows.
void FakeMainProgram::Resume() {
  {
    std::lock_guard<std::mutex> g(lock_);
    hung_ = false;
  }
  resumed_.notify_all();
}

// May be called again, as the destructor does after a test's own call; a joined thread makes it
// return at once. Resume() comes first because a thread held in the wait would never get to
// WM_QUIT, and the join would not end.
void FakeMainProgram::Destroy() {
  if (!thread_.joinable()) return;
  Resume();
  PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  thread_.join();
}

// A notice is recorded before it is answered, so once the sender's call returns, Notices() already
// holds it. A record of the wrong size is answered 0 and leaves no trace in the list.
LRESULT FakeMainProgram::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA && g_main) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!data || data->cbData != updater::kUpdaterNoticeSize) return 0;
    const auto notice = updater::DecodeNotice(data->lpData, data->cbData);
    {
      std::lock_guard<std::mutex> g(g_main->lock_);
      g_main->notices_.push_back({notice.command, notice.value, GetTickCount64()});
      // The file is opened for appending and flushed for each notice, so another process can read
      // the line while this one is still running.
      if (!g_main->journal_.empty())
        std::ofstream(g_main->journal_, std::ios::app) << notice.command << " " << notice.value << std::endl;
    }
    if (notice.command == updater::UPDATER_NOTICE_HEARTBEAT) return g_main->answerZero_ ? 0 : 1;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------

namespace {
constexpr UINT kRunnerWork = WM_APP + 0x51;
}

void ThreadRunner::Make() {
  static std::once_flag registered;
  // Several runners share one window class, so it is registered once for the whole process, while
  // each runner makes its own window.
  std::call_once(registered, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ThreadRunner::Proc;
    wc.lpszClassName = u"UpdaterTestRunner";
    RegisterClassW(&wc);
  });
  hwnd_ = CreateWindowExW(0, u"UpdaterTestRunner", u"runner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                          nullptr);
}

// The exchange takes the handle out first, so a second call does nothing. It has to run on the
// thread that called Make(), since a window can be destroyed only by the thread that created it.
void ThreadRunner::Destroy() {
  if (HWND h = hwnd_.exchange(nullptr)) DestroyWindow(h);
}

void ThreadRunner::Run(const std::function<void()>& fn) {
  std::atomic<bool> done{false};
  std::function<void()> work = [&] {
    fn();
    done = true;
  };
  // If no window appears within 30 seconds, this fails the test and returns, and `fn` is not run.
  ASSERT_TRUE(vt::WaitUntil([&] { return hwnd_.load() != nullptr; }, 30000));
  // Posted rather than sent: a sent message would overtake what is already queued, and callers
  // count on `fn` running after it.
  PostMessageW(hwnd_, kRunnerWork, 0, reinterpret_cast<LPARAM>(&work));
  vt::WaitUntil([&] { return done.load(); }, 30000);
}

LRESULT ThreadRunner::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kRunnerWork) {
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------

RunningUpdater::RunningUpdater(std::vector<std::string> arguments) {
  updater::SetCommandLineArguments(std::move(arguments));
  thread_ = std::thread([this] {
    threadId_ = GetCurrentThreadId();
    runner_.Make();
    {
      CUpdaterMainDlg dlg;
      startedUp_ = dlg.StartedUp();
      dlg_ = &dlg;
      // Set after startedUp_ and dlg_, so whoever sees made_ true may read both. startedUp_ is a
      // plain bool and depends on this order.
      made_ = true;
      // The test drives the window from its own thread for as long as it runs.
      vt::LeaveOpen(vt::ModalKind::Dialog, u"", GetCurrentThreadId());
      if (dlg.StartedUp()) dlg.DoModal();
      ended_ = true;
      // Kept (on its own thread) until the test lets go, so the test may
      // still read what it holds.
      while (ended_.load() && dlg_.load()) Sleep(5);
    }
    runner_.Destroy();
  });
  // The wait ends in one of two ways. Either the run is already over, for instance when the
  // start-up failed and DoModal was skipped, and hwnd_ stays null; or a visible window of the
  // thread has the title of a modal journal entry from that same thread, and becomes hwnd_.
  up_ = vt::WaitUntil([this] {
    if (!made_) return false;
    if (ended_) return true;
    // The window is found among its thread's, never read from the object
    // its thread is still making.
    std::vector<HWND> shown;
    EnumThreadWindows(
        threadId_.load(),
        [](HWND window, LPARAM list) {
          if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    // Its modal loop has looked for an answer, so answers given from now on
    // go to the windows it opens.
    for (HWND window : shown)
      for (const auto& r : vt::ModalJournal())
        if (r.threadId == threadId_.load() && r.title == velmar::WindowTextOf(window)) {
          hwnd_ = window;
          return true;
        }
    return false;
    // The window is up when it is: the bound only ends a start that never
    // comes, with room for a sanitized start on a machine loaded many times
    // over.
  }, 120000);
}

RunningUpdater::~RunningUpdater() { Quit(); }

void RunningUpdater::OnWindowThread(const std::function<void()>& fn) { runner_.Run(fn); }

HWND RunningUpdater::HandleOf(const CWnd& window) {
  HWND handle = nullptr;
  OnWindowThread([&] { handle = window.m_hWnd; });
  return handle;
}

// The whole record is encoded, but cbData announces only `size` bytes, which lets a test send one
// cut short. `size` must not exceed the encoded length, since the receiver goes by it. `bytes` may
// be local because SendMessageW returns only after the message has been handled.
LRESULT RunningUpdater::SendCommand(int32_t command, int32_t sub, size_t size) {
  updater::_UPDATER_COMMAND record{};
  record.command = command;
  record.sub = sub;
  auto bytes = updater::EncodeCommand(record);
  COPYDATASTRUCT data{0, static_cast<DWORD>(size), bytes.data()};
  return SendMessageW(hwnd_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

std::u16string RunningUpdater::Label(int id) const { return velmar::WindowTextOf(GetDlgItem(hwnd_, id)); }

// The order matters: the close ends the modal loop, the wait sees ended_, and clearing dlg_ lets
// the thread leave its holding loop and destroy the dialog, so the join can finish. After this
// dlg() and context() must not be used. A second call returns at once.
void RunningUpdater::Quit() {
  if (!thread_.joinable()) return;
  if (!ended_ && hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  vt::WaitUntil([this] { return ended_.load(); }, 30000);
  dlg_ = nullptr;
  thread_.join();
  vt::ClearAnswers();
}

// ---------------------------------------------------------------------------

namespace {
RunningProcessWindow* g_process = nullptr;
}

RunningProcessWindow::RunningProcessWindow(updater::UpdaterContext& context, updater::DeviceSteps* steps) {
  g_process = this;
  thread_ = std::thread([this, &context, steps] {
    threadId_ = GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RunningProcessWindow::Receiver;
    wc.lpszClassName = u"ResultReceiver";
    RegisterClassW(&wc);
    HWND receiver = CreateWindowExW(0, u"ResultReceiver", u"receiver", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    nullptr, nullptr);
    // The receiver is in the context before the dialog is made, so the dialog has a main window to
    // report to from the start. The context is captured by reference and must outlive this object.
    context.mainWindow = receiver;
    runner_.Make();
    {
      CUpdateProcessDlg dlg(context);
      dlg.Create(updater::IDD_UPDATE_PROCESS, nullptr);
      dlg.SetPackagePaths();
      dlg.SetDeviceSteps(steps);
      dlg.ShowWindow(SW_SHOW);
      dlg_ = &dlg;
      // Peeking instead of blocking lets the loop notice quit_ without a message to wake it, which
      // is why the destructor only sets the flag and joins.
      while (!quit_) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
          }
        }
        Sleep(2);
      }
      // Closed while the receiver still exists, so a result sent during closing is still recorded.
      // The runner and the receiver go after the dialog.
      dlg.OnClose();
      dlg_ = nullptr;
    }
    runner_.Destroy();
    DestroyWindow(receiver);
  });
  // dlg_ is published after the window has been created and shown, so its handle can be read here.
  // Settle() then lets the messages posted during creation be handled before a test begins.
  vt::WaitUntil([this] { return dlg_.load() != nullptr; });
  hwnd_ = dlg_.load()->m_hWnd;
  Settle();
}

RunningProcessWindow::~RunningProcessWindow() {
  quit_ = true;
  thread_.join();
  g_process = nullptr;
}

void RunningProcessWindow::OnWindowThread(const std::function<void()>& fn) { runner_.Run(fn); }

void RunningProcessWindow::Settle() {
  // Until a task runs outside the status handler, twice in a row: what a
  // handler posts is handled after it.
  for (int calm = 0; calm < 2;) {
    bool outside = false;
    OnWindowThread([&] { outside = dlg().StatusDepth() == 0; });
    // One look inside a handler starts the count again: outside, inside, outside, outside gives 1,
    // 0, 1, 2 and ends there.
    calm = outside ? calm + 1 : 0;
  }
}

bool RunningProcessWindow::WaitForState(int32_t state) {
  return vt::WaitUntil([&] { return dlg().StepState() == state; }, 20000);
}

std::vector<std::u16string> DetailRows(CUpdateProcessDlg& dlg) {
  std::vector<std::u16string> rows;
  auto* list = static_cast<CListCtrl*>(dlg.GetDlgItem(updater::IDC_PROCESS_DETAILS));
  for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0).str());
  return rows;
}

std::vector<std::u16string> RunningProcessWindow::Rows() {
  std::vector<std::u16string> rows;
  OnWindowThread([&] { rows = DetailRows(dlg()); });
  return rows;
}

std::vector<int> RunningProcessWindow::Results() const {
  std::lock_guard<std::mutex> g(lock_);
  return results_;
}

// WM_CLOSE is recorded and not passed on, because the default handling would destroy the receiver
// and later results would be lost.
LRESULT RunningProcessWindow::Receiver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg == updater::WM_UPDATER_RESULT || msg == WM_CLOSE) && g_process) {
    std::lock_guard<std::mutex> g(g_process->lock_);
    g_process->results_.push_back(msg == WM_CLOSE ? 0 : static_cast<int>(wParam));
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void MakeZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries) {
  MakeZips({{archive, entries}});
}

// One archive with one entry gives the arguments archive, 1, name, part0, attributes. The script
// takes two off for the archive and three for each entry, until none are left. Each archive path
// needs a folder part, since creating a folder with an empty name fails.
void MakeZips(const std::vector<std::pair<std::filesystem::path, std::vector<ZipEntry>>>& archives) {
  // Arguments: the archive, its entry count, then per entry its name, the
  // file holding its bytes and its attributes.
  const std::string script =
      "import os, sys, zipfile\n"
      "args = sys.argv[1:]\n"
      "while args:\n"
      "    path, count, args = args[0], int(args[1]), args[2:]\n"
      "    os.makedirs(os.path.dirname(path), exist_ok=True)\n"
      "    z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)\n"
      "    for i in range(count):\n"
      "        info = zipfile.ZipInfo(args[0])\n"
      "        info.external_attr = int(args[2])\n"
      "        info.compress_type = zipfile.ZIP_DEFLATED\n"
      "        z.writestr(info, open(args[1], 'rb').read())\n"
      "        args = args[3:]\n"
      "    z.close()\n";
  velmar::test::TempDir parts("zip");
  std::vector<std::string> argv{"python3", "-c", script};
  int n = 0;
  for (const auto& [archive, entries] : archives) {
    argv.insert(argv.end(), {archive.string(), std::to_string(entries.size())});
    for (const auto& entry : entries) {
      // The contents go through files because an argument cannot hold a zero byte. The number runs
      // on across all archives, so no part overwrites another before Python reads them.
      const std::string file = parts.File("part" + std::to_string(n++));
      velmar::test::WriteFile(file, entry.bytes);
      argv.insert(argv.end(), {entry.name, file, std::to_string(entry.attributes)});
    }
  }
  std::string output;
  if (velmar::test::RunProgram(argv, output) != 0) ADD_FAILURE() << output;
}

std::string Md5Sum(const std::filesystem::path& file) {
  std::string output;
  velmar::test::RunProgram({"md5sum", file.string()}, output);
  // md5sum prints the 32 hexadecimal digits first, then the file name, which is cut off here.
  return output.substr(0, 32);
}

UpdateServer::UpdateServer(const std::filesystem::path& folder, std::vector<std::string> options)
    : folder_(folder), port_(velmar::test::FreeTcpPort()) {
  std::vector<std::string> argv{"python3", (velmar::test::SourceDir() / "updater/tests/update_server.py").string(),
                                std::to_string(port_), folder.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  pid_ = velmar::launch::Start(argv);
  // A process that did not start leaves up_ false without any waiting. Otherwise the server counts
  // as up once it accepts a connection; each try uses a new socket and closes it whether or not it
  // connected.
  up_ = pid_ > 0 && vt::WaitUntil([this] {
          const int fd = socket(AF_INET, SOCK_STREAM, 0);
          sockaddr_in address{};
          address.sin_family = AF_INET;
          address.sin_port = htons(static_cast<uint16_t>(port_));
          address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          const bool reached = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
          close(fd);
          return reached;
        },
        // Only a bound: a loaded machine can take many seconds to start Python.
        60000);
}

UpdateServer::~UpdateServer() {
  if (pid_ > 0) {
    velmar::launch::StopChild(pid_);
    velmar::launch::WaitForChild(pid_, 10000);
  }
}

std::string UpdateServer::Url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

std::vector<std::string> UpdateServer::Requests() const { return Lines(folder_ / "requests.log"); }

std::vector<std::string> UpdateServer::Fetches() const { return Lines(folder_ / "fetches.log"); }

}  // namespace updatertest
