#include "updater/tests/updater_fixture.h"

#include <cstdio>
#include <fstream>

#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "updater/link/UpdaterRecords.h"

namespace fs = std::filesystem;
namespace vt = velmar::testing;

namespace updatertest {

namespace {

std::u16string W(const std::string& s) { return velmar::Utf8ToUtf16(s); }

void WriteIni(const fs::path& file, const std::string& section, const std::string& key, const std::string* value) {
  const std::u16string s = W(section), k = W(key);
  std::u16string v = value ? W(*value) : std::u16string();
  WritePrivateProfileStringW(s.c_str(), k.c_str(), value ? v.c_str() : nullptr, W(file.string()).c_str());
}

std::string ReadIni(const fs::path& file, const std::string& section, const std::string& key) {
  return velmar::Utf16ToUtf8(velmar::ini::ReadString(W(file.string()), W(section), W(key)));
}

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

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

void UpdaterFolder::SetMonitor(const std::string& key, const std::string& value) {
  WriteIni(path() / "MonitorPeer.ini", "Peer", key, &value);
}

void UpdaterFolder::SetAgent(const std::string& key, const std::string& value) {
  WriteIni(path() / "AgentPeer.ini", "Peer", key, &value);
}

std::vector<std::string> UpdaterFolder::AgentCalls() const { return Lines(path() / "AgentPeer.log"); }
std::vector<std::string> UpdaterFolder::MonitorCalls() const { return Lines(path() / "MonitorPeer.log"); }

std::vector<std::string> UpdaterFolder::Trace() const {
  const std::string bytes = velmar::test::ReadFile(path() / "log" / "TraceLog.txt");
  std::u16string text;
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
  for (const auto& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

std::u16string Text(const char* key, const char* file) {
  const fs::path path = velmar::test::BuildBinDir() / "Resource" / "Language" / file;
  std::u16string text = velmar::ini::ReadString(W(path.string()), u"StringTable", W(key));
  for (size_t at; (at = text.find(u"\\n")) != std::u16string::npos;) text.replace(at, 2, u"\n");
  for (size_t at; (at = text.find(u"\\r")) != std::u16string::npos;) text.replace(at, 2, u"\r");
  return text;
}

// ---------------------------------------------------------------------------

namespace {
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
    hwndAtomic_ = h;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      {
        std::unique_lock<std::mutex> g(lock_);
        resumed_.wait(g, [this] { return !hung_; });
      }
      DispatchMessageW(&msg);
    }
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

size_t FakeMainProgram::Count(int32_t command) const {
  size_t n = 0;
  for (const auto& notice : Notices()) n += notice.command == command;
  return n;
}

void FakeMainProgram::Hang() {
  std::lock_guard<std::mutex> g(lock_);
  hung_ = true;
  // Wakes the loop so it takes one message and stops before handling it.
  PostThreadMessageW(threadId_, WM_NULL, 0, 0);
}

void FakeMainProgram::Resume() {
  {
    std::lock_guard<std::mutex> g(lock_);
    hung_ = false;
  }
  resumed_.notify_all();
}

void FakeMainProgram::Destroy() {
  if (!thread_.joinable()) return;
  Resume();
  PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  thread_.join();
}

LRESULT FakeMainProgram::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA && g_main) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!data || data->cbData != updater::kUpdaterNoticeSize) return 0;
    const auto notice = updater::DecodeNotice(data->lpData, data->cbData);
    {
      std::lock_guard<std::mutex> g(g_main->lock_);
      g_main->notices_.push_back({notice.command, notice.value, GetTickCount64()});
    }
    if (notice.command == updater::UPDATER_NOTICE_HEARTBEAT) return g_main->answerZero_ ? 0 : 1;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------

RunningUpdater::RunningUpdater(std::vector<std::string> arguments) {
  updater::SetCommandLineArguments(std::move(arguments));
  thread_ = std::thread([this] {
    threadId_ = GetCurrentThreadId();
    {
      CUpdaterMainDlg dlg;
      startedUp_ = dlg.StartedUp();
      dlg_ = &dlg;
      made_ = true;
      if (dlg.StartedUp()) dlg.DoModal();
      ended_ = true;
      // Kept (on its own thread) until the test lets go, so the test may
      // still read what it holds.
      while (ended_.load() && dlg_.load()) Sleep(5);
    }
  });
  up_ = vt::WaitUntil([this] {
    if (!made_) return false;
    if (ended_) return true;
    CUpdaterMainDlg* d = dlg_.load();
    if (!d->m_hWnd || !IsWindowVisible(d->m_hWnd)) return false;
    // Its modal loop has looked for an answer, so answers given from now on
    // go to the windows it opens.
    for (const auto& r : vt::ModalJournal())
      if (r.threadId == threadId_.load() && r.title == velmar::WindowTextOf(d->m_hWnd)) return true;
    return false;
  });
  if (made_ && dlg_.load()) hwnd_ = dlg_.load()->m_hWnd;
}

RunningUpdater::~RunningUpdater() { Quit(); }

void RunningUpdater::OnWindowThread(const std::function<void()>& fn) {
  std::atomic<bool> done{false};
  dlg().Tasks().Post([&] {
    fn();
    done = true;
  });
  vt::WaitUntil([&] { return done.load(); }, 30000);
}

LRESULT RunningUpdater::SendCommand(int32_t command, int32_t sub, size_t size) {
  updater::_UPDATER_COMMAND record{};
  record.command = command;
  record.sub = sub;
  auto bytes = updater::EncodeCommand(record);
  COPYDATASTRUCT data{0, static_cast<DWORD>(size), bytes.data()};
  return SendMessageW(hwnd_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

std::u16string RunningUpdater::Label(int id) const { return velmar::WindowTextOf(GetDlgItem(hwnd_, id)); }

void RunningUpdater::Quit() {
  if (!thread_.joinable()) return;
  if (!ended_ && hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  vt::WaitUntil([this] { return ended_.load(); }, 30000);
  dlg_ = nullptr;
  thread_.join();
  vt::ClearAnswers();
}

}  // namespace updatertest
