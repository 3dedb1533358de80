// Messages between two real processes: the peer is a separate program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/utf.h"
#include "platform/window/internal.h"
#include "platform/window/testing.h"
#include "platform/window/window.h"
#include "tools/testsupport/TestSupport.h"

extern char** environ;

namespace {

using velmar::testing::WaitForWindow;
using velmar::testing::WaitUntil;

pid_t Spawn(const std::vector<std::string>& args) {
  std::string program = velmar::test::BuildTestDir().string() + "/window_test_peer";
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 3000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    velmar::testing::PumpFor(5);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

// The request as it travels between processes: the tests play a peer that
// writes its own.
struct WireHeader {
  uint32_t magic, kind, hwnd, msg;
  int64_t wParam, lParam;
  uint64_t dwData;
  uint32_t cbData, reserved;
};
static_assert(sizeof(WireHeader) == 48);
constexpr uint32_t kWireMagic = 0x314D5756;
constexpr uint32_t kWireSend = 2;
constexpr uint32_t kWireMostCopyData = 64u << 20;

// The socket of a process's windows in the runtime folder; empty when none.
std::string PeerSocket(pid_t pid) {
  namespace fs = std::filesystem;
  const std::string prefix = std::to_string(pid) + "-";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(velmar::SocketFolder("windows"), ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && e.path().extension() == ".sock") return e.path().string();
  }
  return {};
}

int ConnectTo(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// An entry of the windows folder the test writes itself, as a live
// process's: its ".alive" made, kept open and locked for as long as the
// object lives, as a process keeps its own.
class WrittenEntry {
 public:
  explicit WrittenEntry(const std::string& name) {
    const std::filesystem::path windows = velmar::SocketFolder("windows");
    instance_ = std::to_string(getpid()) + "-" + name;
    alive_ = windows / (instance_ + ".alive");
    win_ = windows / (instance_ + ".win");
    lock_ = open(alive_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    live = lock_ >= 0 && flock(lock_, LOCK_EX) == 0;
  }
  ~WrittenEntry() {
    std::error_code ignored;
    std::filesystem::remove(win_, ignored);
    std::filesystem::remove(alive_, ignored);
    if (lock_ >= 0) close(lock_);
  }
  WrittenEntry(const WrittenEntry&) = delete;
  WrittenEntry& operator=(const WrittenEntry&) = delete;
  const std::string& instance() const { return instance_; }
  // Its window file, written in place.
  void Write(const std::string& text) const { velmar::test::WriteFile(win_, text); }
  // Its window file, written over in place without changing its size.
  void Overwrite(const std::string& text) const {
    const int fd = open(win_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)!pwrite(fd, text.data(), text.size(), 0);
    close(fd);
  }
  // Its window file, replaced by rename as a process replaces its own.
  void Replace(const std::string& text) const {
    const std::filesystem::path made = win_.string() + ".tmp";
    velmar::test::WriteFile(made, text);
    std::filesystem::rename(made, win_);
  }

  bool live = false;

 private:
  std::string instance_;
  std::filesystem::path alive_, win_;
  int lock_ = -1;
};

// Counts the opens for reading of one process's entry (its window file and
// its lock file) from now on, by any process: the system reports each of
// them as it is closed. Opens are reported too, so that two closes of one
// file in a row never come as one report (the system merges a report with
// the one before it when they are the same).
class ReaderOpens {
 public:
  explicit ReaderOpens(const std::string& instance) : win_(instance + ".win"), alive_(instance + ".alive") {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watching = fd_ >= 0 && inotify_add_watch(fd_, velmar::SocketFolder("windows").c_str(),
                                             IN_OPEN | IN_CLOSE_NOWRITE) >= 0;
  }
  ~ReaderOpens() {
    if (fd_ >= 0) close(fd_);
  }
  // The opens since the last call; -1 when there were more than the system
  // could keep reports of.
  long Take() {
    long n = 0;
    bool lost = false;
    alignas(inotify_event) char reports[65536];
    for (ssize_t got; (got = read(fd_, reports, sizeof reports)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(reports + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) lost = true;
        else if ((e->mask & IN_CLOSE_NOWRITE) && e->len && (e->name == win_ || e->name == alive_)) ++n;
      }
    }
    return lost ? -1 : n;
  }

  bool watching = false;

 private:
  std::string win_, alive_;
  int fd_ = -1;
};

// This process's descriptors all taken, for as long as the object lives:
// its limit lowered to a few past those it has, and those few opened.
class DescriptorsTaken {
 public:
  DescriptorsTaken() {
    int highest = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::atoi(e.path().filename().c_str()));
    getrlimit(RLIMIT_NOFILE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = static_cast<rlim_t>(highest) + 8;
    if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
    all = errno == EMFILE;
  }
  ~DescriptorsTaken() {
    for (int fd : taken_) close(fd);
    setrlimit(RLIMIT_NOFILE, &before_);
  }
  DescriptorsTaken(const DescriptorsTaken&) = delete;
  DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

  bool all = false;

 private:
  rlimit before_{};
  std::vector<int> taken_;
};

// A process's processor time so far (user and system), in clock ticks.
long CpuTicks(pid_t pid) {
  const std::string stat = velmar::test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return -1;
  std::istringstream in(stat.substr(name + 2));
  std::string field;
  // From the state (field 3) on: utime and stime are fields 14 and 15.
  for (int i = 3; i < 14 && in >> field; ++i) {
  }
  long user = 0, system = 0;
  in >> user >> system;
  return user + system;
}

// The most memory a process has held so far (its peak resident size), in kB.
long PeakKilobytes(pid_t pid) {
  std::istringstream in(velmar::test::ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// This process's window: records what other processes send it.
std::atomic<LPARAM> g_posted{0};
std::atomic<bool> g_peerBusy{false};
std::mutex g_postedLock;
std::vector<LPARAM> g_postedOrder;
std::atomic<DWORD> g_postedSender{0};
std::atomic<DWORD> g_copySender{0};
std::string g_copyBytes;

LRESULT OwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_USER + 3: {
      g_postedSender = velmar::CurrentMessageSenderProcessId();
      std::lock_guard<std::mutex> g(g_postedLock);
      g_postedOrder.push_back(lParam);
      g_posted = lParam;
      return 0;
    }
    case WM_USER + 5:
      return 100;
    case WM_USER + 8:
      g_peerBusy = true;
      return 0;
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
      g_copySender = velmar::CurrentMessageSenderProcessId();
      g_copyBytes.assign(static_cast<const char*>(cds->lpData), cds->cbData);
      return cds->dwData == 2 ? 1 : 0;  // a heartbeat is answered 1
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

class WindowsProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = OwnProc;
      wc.lpszClassName = u"VelmarProcessTest";
      registered = RegisterClassW(&wc) != 0;
    }
    own_ = CreateWindowExW(0, u"VelmarProcessTest", u"Process test window", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(own_, nullptr);
    std::string t = "Peer " + std::to_string(getpid()) + " " + std::to_string(counter_++);
    title_.assign(t.begin(), t.end());
    pid_ = Spawn({"serve", std::string(title_.begin(), title_.end())});
    peer_ = WaitForWindow(title_, 20000);
    ASSERT_NE(peer_, nullptr) << "the peer never showed its window";
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (own_) DestroyWindow(own_);
  }

  static inline int counter_ = 0;
  HWND own_ = nullptr;
  HWND peer_ = nullptr;
  pid_t pid_ = 0;
  std::u16string title_;
};

TEST_F(WindowsProcess, IsFoundByExactTitleWithItsProcessAndThread) {
  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(peer_, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(pid_));
  EXPECT_NE(tid, 0u);
  EXPECT_TRUE(IsWindow(peer_));
  EXPECT_FALSE(IsWindowVisible(peer_));  // hidden windows are found too
  EXPECT_EQ(FindWindowW(nullptr, title_.substr(0, title_.size() - 1).c_str()), nullptr);
  EXPECT_EQ(FindWindowW(u"VelmarPeer", title_.c_str()), peer_);
  EXPECT_EQ(FindWindowW(u"OtherClass", title_.c_str()), nullptr);
  WCHAR text[64] = {0};
  EXPECT_EQ(GetWindowTextW(peer_, text, 64), static_cast<int>(title_.size()));
  EXPECT_EQ(std::u16string(text), title_);
}

TEST_F(WindowsProcess, AnswersSentMessagesAndRegisteredNumbers) {
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 1, 40, 2), 42);
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 1, 5, -7), -2);  // signed 32-bit parameters keep their sign
  UINT question = RegisterWindowMessageW(u"velmarpeerquestion");
  EXPECT_GE(question, 0xC000u);
  EXPECT_EQ(SendMessageW(peer_, question, 0, 0), 42);
}

TEST_F(WindowsProcess, PostedMessagesArriveWithTheSendersProcess) {
  g_posted = 0;
  ASSERT_TRUE(PostMessageW(peer_, WM_USER + 2, reinterpret_cast<WPARAM>(own_), 1234));
  ASSERT_TRUE(WaitUntil([] { return g_posted.load() == 1234; }, 20000));
  EXPECT_EQ(g_postedSender.load(), static_cast<DWORD>(pid_));
}

// A send its sender stopped waiting for is never handled later: not when
// the receiving process was stopped past the time-out and goes on, nor when
// its window's thread was busy. The sender was told it did not arrive; a
// message handled after all would make that untrue (a hand-over carried
// out twice once the sender tried again).
TEST_F(WindowsProcess, ASendThatTimedOutIsNeverHandledLater) {
  {
    std::lock_guard<std::mutex> g(g_postedLock);
    g_postedOrder.clear();
  }
  const auto own = reinterpret_cast<WPARAM>(own_);
  DWORD_PTR answer = 0;
  // Stopped: the request waits in the socket until the peer goes on.
  ASSERT_EQ(kill(pid_, SIGSTOP), 0);
  const auto start = std::chrono::steady_clock::now();
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutW(peer_, WM_USER + 2, own, 77, SMTO_NORMAL, 300, &answer), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_EQ(kill(pid_, SIGCONT), 0);
  // Busy: the request waits in the window thread's queue. A send is handled
  // before what was posted, so it goes only once the peer is in its busy handler.
  g_peerBusy = false;
  ASSERT_TRUE(PostMessageW(peer_, WM_USER + 7, 60000, reinterpret_cast<LPARAM>(own_)));
  ASSERT_TRUE(WaitUntil([] { return g_peerBusy.load(); }, 20000));
  EXPECT_EQ(SendMessageTimeoutW(peer_, WM_USER + 2, own, 78, SMTO_NORMAL, 300, &answer), 0);
  ASSERT_EQ(kill(pid_, SIGUSR1), 0);
  // What comes after both is handled, and only that.
  ASSERT_TRUE(PostMessageW(peer_, WM_USER + 2, own, 88));
  ASSERT_TRUE(WaitUntil([] { return g_posted.load() == 88; }, 20000));
  velmar::testing::PumpFor(100);
  std::lock_guard<std::mutex> g(g_postedLock);
  EXPECT_EQ(g_postedOrder, std::vector<LPARAM>{88});
  // A send answered in time still is.
  EXPECT_EQ(SendMessageTimeoutW(peer_, WM_USER + 1, 40, 2, SMTO_NORMAL, 10000, &answer), 1);
  EXPECT_EQ(answer, 42u);
}

TEST_F(WindowsProcess, CopyDataIsCopiedAndAnsweredSynchronously) {
  // A few bytes, and more than the receiver reads at once.
  for (size_t size : {size_t{5000}, size_t{3} << 20}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 65536);
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    COPYDATASTRUCT cds{8, static_cast<DWORD>(bytes.size()), bytes.data()};
    EXPECT_EQ(SendMessageW(peer_, WM_COPYDATA, reinterpret_cast<WPARAM>(own_), reinterpret_cast<LPARAM>(&cds)),
              static_cast<LRESULT>(h & 0x7FFFFFFF))
        << size << " bytes";
  }
  std::string bytes(5000, 'x');
  COPYDATASTRUCT cds{8, static_cast<DWORD>(bytes.size()), bytes.data()};
  // The receiver learns who sent it.
  COPYDATASTRUCT who{7, 0, nullptr};
  EXPECT_EQ(SendMessageW(peer_, WM_COPYDATA, reinterpret_cast<WPARAM>(own_), reinterpret_cast<LPARAM>(&who)),
            static_cast<LRESULT>(getpid()));
  // Posting it is refused: the bytes would be gone before it arrives.
  EXPECT_FALSE(PostMessageW(peer_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
}

TEST_F(WindowsProcess, RefusesMessagesWhoseParametersArePointers) {
  int local = 0;
  SetLastError(0);
  EXPECT_EQ(SendMessageW(peer_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"changed")), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 1, 0, reinterpret_cast<LPARAM>(&local)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(PostMessageW(peer_, WM_USER + 2, reinterpret_cast<WPARAM>(&local), 0));
  NMHDR n{own_, 1, 0};
  EXPECT_EQ(SendMessageW(peer_, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&n)), 0);
  EXPECT_EQ(velmar::WindowTextOf(peer_), title_);
  // Plain values still pass.
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 1, 1, 1), 2);
}

// A program's own number below WM_USER (the suite's language notice) crosses
// once both sides declared it plain; the system's numbers keep their rule.
TEST_F(WindowsProcess, AProgramsOwnMessageBelowWmUserCrossesOnceBothSidesDeclareIt) {
  constexpr UINT kOwn = 1001;
  SetLastError(0);
  EXPECT_EQ(SendMessageW(peer_, kOwn, 2, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  velmar::AllowMessageAcrossProcesses(kOwn);
  velmar::AllowMessageAcrossProcesses(WM_SETTEXT);
  // The receiver decides by its own list: this peer declared nothing.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(peer_, kOwn, 2, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(PostMessageW(peer_, kOwn, reinterpret_cast<WPARAM>(own_), 77));

  const std::u16string title = title_ + u" declared";
  const pid_t declared = Spawn({"serve", std::string(title.begin(), title.end()), "declare"});
  HWND peer = WaitForWindow(title, 20000);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(SendMessageW(peer, kOwn, 2, 3), 1005);
  g_posted = 0;
  EXPECT_TRUE(PostMessageW(peer, kOwn, reinterpret_cast<WPARAM>(own_), 77));
  EXPECT_TRUE(WaitUntil([] { return g_posted.load() == 77; }, 20000));
  // An address still never crosses, and a system number cannot be declared.
  int local = 0;
  EXPECT_EQ(SendMessageW(peer, kOwn, 0, reinterpret_cast<LPARAM>(&local)), 0);
  EXPECT_EQ(SendMessageW(peer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"changed")), 0);
  EXPECT_EQ(velmar::WindowTextOf(peer), title);
  kill(declared, SIGKILL);
  waitpid(declared, nullptr, 0);
}

TEST_F(WindowsProcess, ANestedSendBackDoesNotDeadlock) {
  // The peer sends to this thread while this thread waits for its answer.
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 4, reinterpret_cast<WPARAM>(own_), 0), 101);
}

// Each message costs the receiver neither a thread nor a connection of its
// own: messages sent at once from several threads are served by the
// receiver's threads as they were (its listener among them), and what one
// thread posts arrives in the order posted.
TEST_F(WindowsProcess, ManyMessagesFromSeveralThreadsCostTheReceiverNoThreadAndKeepTheirOrder) {
  const LRESULT threads = SendMessageW(peer_, WM_USER + 6, 0, 0);
  ASSERT_GT(threads, 0);
  std::atomic<LRESULT> most{0}, failed{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        const LRESULT seen = SendMessageW(peer_, WM_USER + 6, 0, 0);
        if (seen <= 0) ++failed;
        for (LRESULT m = most.load(); seen > m && !most.compare_exchange_weak(m, seen);) {
        }
      }
    });
  }
  for (auto& s : senders) s.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(most.load(), threads) << "the receiver took threads for the messages";

  {
    std::lock_guard<std::mutex> g(g_postedLock);
    g_postedOrder.clear();
  }
  constexpr int kPosts = 200;
  for (int i = 1; i <= kPosts; ++i)
    ASSERT_TRUE(PostMessageW(peer_, WM_USER + 2, reinterpret_cast<WPARAM>(own_), i));
  ASSERT_TRUE(WaitUntil([] { return g_posted.load() == kPosts; }, 20000));
  std::vector<LPARAM> expected(kPosts);
  for (int i = 0; i < kPosts; ++i) expected[static_cast<size_t>(i)] = i + 1;
  std::lock_guard<std::mutex> g(g_postedLock);
  EXPECT_EQ(g_postedOrder, expected);
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 6, 0, 0), threads);
}

// Another process's side of the connection is outside input: a peer that
// declares the most a WM_COPYDATA may carry and sends none of it sets no
// memory aside in the receiver, and thirty of them keep nobody else's send
// waiting.
TEST_F(WindowsProcess, CopyDataDeclaredButNotSentSetsNothingAside) {
  const std::string socket = PeerSocket(pid_);
  ASSERT_FALSE(socket.empty());
  const long before = PeakKilobytes(pid_);
  ASSERT_GT(before, 0);
  std::vector<int> greedy;
  for (int i = 0; i < 30; ++i) {
    const int fd = ConnectTo(socket);
    ASSERT_GE(fd, 0) << strerror(errno);
    greedy.push_back(fd);
    const WireHeader h{kWireMagic, kWireSend, velmar::HwndValue(peer_), WM_COPYDATA, 0, 0, 8, kWireMostCopyData, 0};
    ASSERT_EQ(write(fd, &h, sizeof h), static_cast<ssize_t>(sizeof h));
  }
  // The listener reads those headers in the turn before the one that takes
  // this send's answer.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 1, 40, 2), 42);
  const auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 1, 1, 1), 2);
  const long after = PeakKilobytes(pid_);
  EXPECT_LT(after - before, static_cast<long>(kWireMostCopyData / 1024))
      << "the receiver's peak grew from " << before << " kB to " << after << " kB";
  std::printf("another sender answered in %lld ms\n", static_cast<long long>(answered.count()));
  for (int fd : greedy) close(fd);
}

// What peers' WM_COPYDATA make a process hold is bounded in all, not only
// per connection: four connections that each send all but the last byte of
// 60 MB leave the receiver holding at most 128 MB (each kept its 60 MB),
// and it answers the next send, one with bytes too.
TEST(WindowsCopyData, WhatPeersMakeAProcessHoldIsBoundedInAll) {
  std::u16string title = u"Holder " + velmar::WFromAscii(std::to_string(getpid()));
  const pid_t pid = Spawn({"serve", std::string(title.begin(), title.end())});
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } stop{pid};
  HWND peer = WaitForWindow(title, 20000);
  ASSERT_NE(peer, nullptr);
  const std::string socket = PeerSocket(pid);
  ASSERT_FALSE(socket.empty());
  const LRESULT before = SendMessageW(peer, WM_USER + 10, 0, 0);
  ASSERT_GT(before, 0);

  constexpr uint32_t kDeclared = 60u << 20;
  std::vector<std::thread> senders;
  std::atomic<int> taken{0};
  for (int i = 0; i < 4; ++i) {
    const int fd = ConnectTo(socket);
    ASSERT_GE(fd, 0) << strerror(errno);
    const WireHeader h{kWireMagic, kWireSend, velmar::HwndValue(peer), WM_COPYDATA, 0, 0, 8, kDeclared, 0};
    ASSERT_EQ(write(fd, &h, sizeof h), static_cast<ssize_t>(sizeof h));
    senders.emplace_back([fd, &taken] {
      std::vector<char> block(1 << 20, 'c');
      size_t left = kDeclared - 1;
      while (left > 0) {
        const ssize_t n = send(fd, block.data(), std::min(left, block.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // refused: the receiver closed the connection
        left -= static_cast<size_t>(n);
      }
      if (left == 0) ++taken;
      // Kept open: the receiver holds what it read until the request ends.
    });
  }
  for (auto& t : senders) t.join();
  // All but the socket's buffer of what a sender got out was read, and what
  // is read is held.
  const LRESULT grew = SendMessageW(peer, WM_USER + 10, 0, 0) - before;
  EXPECT_LE(grew, (128 + 8) << 20) << "the receiver's heap grew by " << (grew >> 10) << " kB";
  EXPECT_GE(taken.load(), 1);
  EXPECT_EQ(SendMessageW(peer, WM_USER + 1, 40, 2), 42);
  std::string bytes(1 << 20, 'b');
  COPYDATASTRUCT cds{8, static_cast<DWORD>(bytes.size()), bytes.data()};
  uint32_t sum = 2166136261u;
  for (unsigned char b : bytes) sum = (sum ^ b) * 16777619u;
  EXPECT_EQ(SendMessageW(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), static_cast<LRESULT>(sum & 0x7FFFFFFF));
}

// With no descriptor left the receiver can take no new connection: the ones
// waiting never wake its listener again and again, and the connections it
// has open are served as before.
TEST_F(WindowsProcess, WithoutFreeDescriptorsTheListenerSleepsAndServesItsConnections) {
  // A connection of this process, kept open for its next send.
  ASSERT_EQ(SendMessageW(peer_, WM_USER + 1, 1, 1), 2);
  ASSERT_GT(SendMessageW(peer_, WM_USER + 9, 0, 0), 0) << "the peer took every descriptor left";
  const std::string socket = PeerSocket(pid_);
  ASSERT_FALSE(socket.empty());
  std::vector<int> waiting;
  for (int i = 0; i < 3; ++i) {
    const int fd = ConnectTo(socket);
    ASSERT_GE(fd, 0) << strerror(errno);
    waiting.push_back(fd);
  }
  velmar::testing::PumpFor(300);
  // A listener woken for ever by a connection it cannot take uses the
  // processor as long as it is given it; one that sleeps, nothing.
  const long start = CpuTicks(pid_);
  velmar::testing::PumpFor(2000);
  const long used = CpuTicks(pid_) - start;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "processor time of the idle peer in 2 s, in clock ticks";
  DWORD_PTR answer = 0;
  EXPECT_EQ(SendMessageTimeoutW(peer_, WM_USER + 1, 40, 2, SMTO_NORMAL, 10000, &answer), 1);
  EXPECT_EQ(answer, 42u);
  for (int fd : waiting) close(fd);
}

TEST_F(WindowsProcess, SendsCopyDataToAHandleFromItsCommandLine) {
  // Printed as the main program prints its handle on the updater's command line.
  CStringA handle;
  handle.Format("%p", own_);
  EXPECT_EQ(handle.GetLength(), 8);
  g_copySender = 0;
  pid_t sender = Spawn({"copydata", handle.GetString()});
  EXPECT_EQ(WaitExit(sender), 0);  // it was answered 1
  EXPECT_EQ(g_copySender.load(), static_cast<DWORD>(sender));
  EXPECT_EQ(g_copyBytes, std::string("heartbeat", 10));
}

TEST_F(WindowsProcess, AKilledProcessLeavesNoWindowBehind) {
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
  EXPECT_EQ(FindWindowW(nullptr, title_.c_str()), nullptr);
  EXPECT_FALSE(IsWindow(peer_));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 1, 1, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessageW(peer_, WM_USER + 1, 1, 1));
}

TEST_F(WindowsProcess, AClosedWindowIsGoneWhileItsProcessEnds) {
  ASSERT_TRUE(PostMessageW(peer_, WM_CLOSE, 0, 0));
  EXPECT_EQ(WaitExit(pid_), 0);
  pid_ = 0;
  EXPECT_EQ(FindWindowW(nullptr, title_.c_str()), nullptr);
}

// Another process's window file is outside input: one whose windows do not
// read (a field that is not hex, half a byte, a handle that is no number) is
// passed over whole, as if that process had no windows, and every other
// process's windows are still found.
TEST_F(WindowsProcess, AWindowFileThatDoesNotReadIsPassedOver) {
  WrittenEntry entry("unreadable");
  ASSERT_TRUE(entry.live);
  // "Readable", the title of a window the same file lists as it should; odd
  // handles, which no process is ever given.
  const std::string readable = "window 2147418097 1 1 52656164 5265616461626c65\n";
  const struct {
    const char* what;
    const char* line;
  } cases[] = {
      {"a class that is not hex", "window 2147418099 1 1 zz 4f"},
      {"a title that is not hex", "window 2147418099 1 1 4f 4g"},
      {"half a byte", "window 2147418099 1 1 4f 4"},
      {"a handle that is no number", "window x 1 1 4f 4f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    entry.Write("velmar-windows 1\npid 1\n" + readable + c.line + "\n");
    size_t seen = 0;
    EXPECT_NO_THROW(EnumWindows(
        [](HWND hwnd, LPARAM count) -> BOOL {
          if (velmar::WindowTextOf(hwnd) == u"Readable") ++*reinterpret_cast<size_t*>(count);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen)));
    EXPECT_EQ(seen, 0u) << "a window of the file passed over";
    EXPECT_EQ(FindWindowW(nullptr, title_.c_str()), peer_) << "another process's window";
  }
  // Past the most a window file is read of, a file that reads is passed over too.
  std::string large = "velmar-windows 1\npid 1\n" + readable;
  while (large.size() <= (4u << 20)) large += "note " + std::string(1000, 'x') + "\n";
  entry.Write(large);
  EXPECT_EQ(FindWindowW(nullptr, u"Readable"), nullptr);
  EXPECT_EQ(FindWindowW(nullptr, title_.c_str()), peer_);
  // The same file with only what reads is read.
  entry.Write("velmar-windows 1\npid 1\n" + readable);
  EXPECT_NE(FindWindowW(nullptr, u"Readable"), nullptr);
}

// A program that starts asks about every window it lists (whose it is, as
// the screen asks before it shows the program's own): a peer that lists
// thousands of windows costs it a reading of that peer's file per listing,
// not one per window (3000 windows took a minute, a time that grows with
// the square of their number; the bound is far below that and far above
// what a loaded machine takes).
TEST_F(WindowsProcess, AskingAboutEachOfThousandsOfAPeersWindowsReadsItsFileOnce) {
  WrittenEntry entry("many");
  ASSERT_TRUE(entry.live);
  constexpr int kWindows = 3000;
  constexpr uint32_t kFirst = 2147418097u;  // odd handles, which no process is ever given
  std::ostringstream file;
  file << "velmar-windows 1\npid 424242\n";
  for (int i = 0; i < kWindows; ++i) file << "window " << kFirst - 2u * i << " 7 " << (i % 2) << " 4d 4d616e79\n";
  entry.Write(file.str());
  int seen = 0;
  const auto start = std::chrono::steady_clock::now();
  EnumWindows(
      [](HWND hwnd, LPARAM p) -> BOOL {
        DWORD pid = 0;
        if (GetWindowThreadProcessId(hwnd, &pid) == 7 && pid == 424242) ++*reinterpret_cast<int*>(p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(seen, kWindows);
  EXPECT_LT(took, std::chrono::seconds(20));
  std::printf("listed and asked about %d windows in %lld ms\n", kWindows,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  // Each window as its line says.
  EXPECT_FALSE(IsWindowVisible(velmar::HwndFromValue(kFirst)));
  EXPECT_TRUE(IsWindowVisible(velmar::HwndFromValue(kFirst - 2)));
  EXPECT_EQ(velmar::WindowTextOf(velmar::HwndFromValue(kFirst - 2u * (kWindows - 1))), u"Many");
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A peer within the bounds the layer sets keeps no program waiting, however
// many windows it lists and however often it writes them: a listing reads a
// peer's window file once at most, a walk asking about every window reads
// it again only when it changed meanwhile and opens nothing per window, and
// a walk over all windows of one title with FindWindowEx goes from window to
// window. Each window asked about opened the peer's lock file and, when the
// file had changed in the last tenth of a second, read it whole again (2754
// readings in one walk of 3000 windows), and each FindWindowEx copied every
// window and walked them from the first (10,000 windows of one title: 7 s).
// The counts are the fault's own (readings per window against readings per
// change); the bound of processor time is far below the old walks' and far
// above a loaded machine's.
TEST(WindowsBesideAPeer, ABusyOrDensePeerIsReadOncePerChangeAndWalkedWindowByWindow) {
  enum class Writes { kOnce, kByRename, kInPlace };
  enum class Walk { kEnumerate, kFindNext };
  const struct {
    const char* what;
    int windows;
    Writes writes;
    Walk walk;
  } cases[] = {
      {"3000 windows rewritten every 50 ms by rename", 3000, Writes::kByRename, Walk::kEnumerate},
      {"3000 windows rewritten every 50 ms in place", 3000, Writes::kInPlace, Walk::kEnumerate},
      {"167,000 short lines within 4 MB", 167000, Writes::kOnce, Walk::kEnumerate},
      {"10,000 windows of one title", 10000, Writes::kOnce, Walk::kFindNext},
  };
  if (!ReaderOpens("none").watching) GTEST_SKIP() << "no inotify instance left to count the opens with";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WrittenEntry entry("peer" + std::to_string(&c - cases));
    ASSERT_TRUE(entry.live);
    // Odd handles, which no process is ever given, in the shortest lines a
    // window has (no class, no title) but for the titled ones. Two versions
    // of one size, told apart by which windows are visible.
    auto version = [&c](int flip) {
      std::string text = "velmar-windows 1\npid 424242\n";
      for (int i = 0; i < c.windows; ++i)
        text += "window " + std::to_string(1000001 + 2 * i) + " 7 " + ((i + flip) % 2 ? "1" : "0") +
                (c.walk == Walk::kFindNext ? " 4d 4f6e65\n" : " - -\n");
      return text;
    };
    const std::string first = version(0), second = version(1);
    ASSERT_LE(first.size(), 4u << 20);
    entry.Write(first);
    ReaderOpens opens(entry.instance());
    ASSERT_TRUE(opens.watching);
    std::atomic<bool> stop{false};
    std::atomic<long> rewrites{0};
    std::thread writer;
    if (c.writes != Writes::kOnce) {
      writer = std::thread([&] {
        for (long n = 1; !stop; ++n) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          const std::string& text = n % 2 ? second : first;
          if (c.writes == Writes::kByRename) entry.Replace(text);
          else entry.Overwrite(text);
          ++rewrites;
        }
      });
    }
    // The listing: the first lookup since the file was written.
    EXPECT_EQ(FindWindowW(nullptr, u"No window has this title"), nullptr);
    const long listing = opens.Take();
    const long changesBefore = rewrites.load();
    const double startCpu = ThreadCpuSeconds();
    int seen = 0;
    if (c.walk == Walk::kEnumerate) {
      // Listed, then each asked about on its own (as a broadcast goes), not
      // within the enumeration, whose listing would answer.
      std::vector<HWND> listed;
      EnumWindows(
          [](HWND hwnd, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(hwnd);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&listed));
      for (HWND w : listed) {
        DWORD pid = 0;
        if (GetWindowThreadProcessId(w, &pid) == 7 && pid == 424242) ++seen;
      }
    } else {
      for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, u"One"); w; w = FindWindowExW(nullptr, w, nullptr, u"One")) {
        DWORD pid = 0;
        if (GetWindowThreadProcessId(w, &pid) == 7 && pid == 424242) ++seen;
      }
    }
    const double cpu = ThreadCpuSeconds() - startCpu;
    const long walk = opens.Take();
    const long changes = rewrites.load() - changesBefore;
    stop = true;
    if (writer.joinable()) writer.join();
    EXPECT_EQ(seen, c.windows);
    EXPECT_GE(listing, 1) << "the listing read the file";
    EXPECT_LE(listing, 2);
    // A change written in place may be seen half done, then whole.
    EXPECT_GE(walk, 0) << "more opens than the system could report";
    EXPECT_LE(walk, 2 * changes + 2) << "in " << changes << " changes";
    EXPECT_LT(cpu / c.windows, 1e-3) << "seconds of processor time per window";
    std::printf("%s: the listing opened %ld files; the walk over %d windows %ld, in %ld changes, %.0f ms\n", c.what,
                listing, c.windows, walk, changes, cpu * 1000);
  }
}

// A lock file that will not open (a link in its place, so it is never
// opened through) tells nothing of its process: that process's files stay
// and its windows are found. They were removed as an ended process's.
TEST(WindowsBesideAPeer, ALockFileThatWillNotOpenLeavesItsProcessAlone) {
  WrittenEntry entry("linked");
  ASSERT_TRUE(entry.live);
  const std::filesystem::path windows = velmar::SocketFolder("windows");
  const std::filesystem::path alive = windows / (entry.instance() + ".alive");
  std::filesystem::rename(alive, windows / (entry.instance() + ".held"));
  std::filesystem::create_symlink(entry.instance() + ".held", alive);
  entry.Write("velmar-windows 1\npid 424242\nwindow 1000001 7 1 - 4c696e6b6564\n");
  EXPECT_NE(FindWindowW(nullptr, u"Linked"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(windows / (entry.instance() + ".win")));
  EXPECT_NE(FindWindowW(nullptr, u"Linked"), nullptr);
  std::filesystem::remove(windows / (entry.instance() + ".held"));
}

// A process with no descriptor left cannot tell whether a peer lives, and
// that is no sign of the peer's end: its files stay, it is found as before
// in that lookup, and once descriptors are free it is found and reached.
// Its window file and socket were removed (a lookup out of descriptors
// took it for ended), and it could never be reached again.
TEST_F(WindowsProcess, ALookupWithoutDescriptorsLeavesALivePeerAsItWas) {
  const std::string socket = PeerSocket(pid_);
  ASSERT_FALSE(socket.empty());
  const std::string base = socket.substr(0, socket.size() - std::strlen(".sock"));
  // A listing older than a tenth of a second is one a lookup trusts.
  velmar::testing::PumpFor(200);
  ASSERT_EQ(FindWindowW(nullptr, title_.c_str()), peer_);
  // Its lock file closed after a write, as an ending process's is: the next
  // lookup looks at its lock.
  const int written = open((base + ".alive").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(written, 0);
  close(written);
  HWND found = nullptr;
  {
    DescriptorsTaken taken;
    ASSERT_TRUE(taken.all);
    found = FindWindowW(nullptr, title_.c_str());
  }
  EXPECT_EQ(found, peer_);
  for (const char* suffix : {".alive", ".win", ".sock"})
    EXPECT_TRUE(std::filesystem::exists(base + suffix)) << "its " << suffix << " was removed";
  EXPECT_EQ(FindWindowW(nullptr, title_.c_str()), peer_);
  EXPECT_EQ(SendMessageW(peer_, WM_USER + 1, 40, 2), 42);
}

// A listing that fails (no descriptor left) is not kept: in a process whose
// first lookup comes without descriptors, the next lookup once they are free
// lists the folder again and finds the peer. The failed listing was kept as
// an empty one, and FindWindow answered "no window" until something changed
// in the folder.
TEST_F(WindowsProcess, AListingThatFailedIsNotKept) {
  // A folder unchanged for a tenth of a second, whose listing is trusted.
  velmar::testing::PumpFor(200);
  const pid_t finder = Spawn({"find-without-descriptors", std::string(title_.begin(), title_.end())});
  EXPECT_EQ(WaitExit(finder), 0) << "3: not found once descriptors were free; 4: its descriptors not all taken";
}

// A block for a peer's WM_COPYDATA that cannot be made (std::bad_alloc) is
// not counted as held: the count stays what the blocks hold, so later
// requests are not refused for bytes nobody holds. Each such failure kept
// its block counted for good.
template <class T>
struct RefusingAllocator {
  using value_type = T;
  RefusingAllocator() = default;
  template <class U>
  RefusingAllocator(const RefusingAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > 4096) throw std::bad_alloc();
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
  friend bool operator==(const RefusingAllocator&, const RefusingAllocator&) { return true; }
};

TEST(WindowsCopyData, ABlockThatCannotBeMadeIsNotCounted) {
  std::atomic<size_t>& held = velmar::wm::ipc::CopyDataHeld();
  const size_t before = held.load();
  {
    velmar::wm::ipc::BasicCopyBytes<RefusingAllocator<uint8_t>> bytes;
    bytes.Grow(1000);
    EXPECT_EQ(held.load(), before + 1000);
    EXPECT_THROW(bytes.Grow(1 << 20), std::bad_alloc);
    EXPECT_EQ(held.load(), before + 1000);
    EXPECT_EQ(bytes.capacity(), 1000u);
  }
  EXPECT_EQ(held.load(), before);
}

}  // namespace

// The files of the windows folder are never opened through a link planted
// under their names: a peer whose folder holds such links leaves the files
// they point to as they were, and still shows its window.
TEST(WindowFiles, LinksPlantedUnderTheirNamesAreNotFollowed) {
  namespace fs = std::filesystem;
  velmar::test::TempDir run("run"), elsewhere("elsewhere");
  fs::path windows;
  {
    // The folder the peer will take (a short one when the runtime folder's
    // path leaves no room for sockets).
    velmar::test::ScopedEnv runtime("VELMAR_RUNTIME_DIR", run.path().string());
    windows = velmar::SocketFolder("windows");
  }
  ASSERT_TRUE(velmar::IsPrivateFolder(windows.string()));
  elsewhere.Write("counter", "precious\n");
  fs::create_symlink(elsewhere.File("counter"), windows / "handles");
  fs::create_symlink(elsewhere.File("names"), windows / "messages");

  std::vector<std::string> env{"VELMAR_RUNTIME_DIR=" + run.path().string()};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VELMAR_RUNTIME_DIR=", 19) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = velmar::test::BuildTestDir().string() + "/window_test_peer";
  std::string serve = "serve", title = "Planted";
  char* argv[] = {program.data(), serve.data(), title.data(), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  // The peer is up once its entry lists its window.
  bool up = WaitUntil(
      [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(windows, ec))
          if (e.path().extension() == ".win" && velmar::test::ReadFile(e.path()).find("\nwindow ") != std::string::npos)
            return true;
        return false;
      },
      20000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(up);
  EXPECT_EQ(elsewhere.Read("counter"), "precious\n");
  EXPECT_FALSE(elsewhere.Exists("names"));
  if (fs::is_symlink(run.path() / "windows")) fs::remove_all(windows);
}

// Window messages between processes do not depend on the length of the
// runtime folder's path: under one that leaves no room for a socket's name,
// tests between processes run as before in a process of their own, and
// that process and its peers meet in one short folder, which each names
// once.
TEST(WindowsAcrossProcesses, MeetInAShortFolderWhenTheRuntimeFolderIsTooLongForSockets) {
  namespace fs = std::filesystem;
  velmar::test::TempDir base("long");
  const std::string top = base.path().string();
  const std::string run = top + "/" + std::string(top.size() < 100 ? 110 - top.size() : 10, 'r');
  ASSERT_GE(run.size(), sizeof(sockaddr_un{}.sun_path));
  ASSERT_TRUE(fs::create_directory(run));

  std::vector<std::string> env{"VELMAR_RUNTIME_DIR=" + run};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VELMAR_RUNTIME_DIR=", 19) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter =
      "--gtest_filter=WindowsProcess.IsFoundByExactTitleWithItsProcessAndThread:"
      "WindowsProcess.PostedMessagesArriveWithTheSendersProcess:"
      "WindowsProcess.CopyDataIsCopiedAndAnsweredSynchronously:WindowsProcess.AWindowFileThatDoesNotReadIsPassedOver:"
      "WindowsProcess.ALookupWithoutDescriptorsLeavesALivePeerAsItWas:WindowsProcess.AListingThatFailedIsNotKept:"
      "WindowFiles.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  const std::string output = base.File("output"), errors = base.File("errors");
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(output.c_str(), "w", stdout) || !freopen(errors.c_str(), "w", stderr)) _exit(126);
    execve(self.c_str(), argv, envp.data());
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const std::string said = velmar::test::ReadFile(errors);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << velmar::test::ReadFile(output) << said;

  // Every process that had windows there named the same short folder.
  const std::string marker = " in " + run + "/windows would be too long; using ";
  std::vector<std::string> folders;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);)
    if (size_t at = line.find(marker); at != std::string::npos) folders.push_back(line.substr(at + marker.size()));
  ASSERT_FALSE(folders.empty()) << said;
  for (const std::string& f : folders) EXPECT_EQ(f, folders.front());
  EXPECT_EQ(fs::read_symlink(run + "/windows").string(), folders.front());
  EXPECT_TRUE(velmar::IsPrivateFolder(folders.front()));
  EXPECT_LT(folders.front().size() + 1 + velmar::kSocketNameMax, sizeof(sockaddr_un{}.sun_path));
  std::error_code ignored;
  fs::remove_all(folders.front(), ignored);
}
