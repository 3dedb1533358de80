// Messages between two real processes: the peer is a separate program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/sync.h"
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
  std::string bytes(5000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  COPYDATASTRUCT cds{8, static_cast<DWORD>(bytes.size()), bytes.data()};
  EXPECT_EQ(SendMessageW(peer_, WM_COPYDATA, reinterpret_cast<WPARAM>(own_), reinterpret_cast<LPARAM>(&cds)),
            static_cast<LRESULT>(h & 0x7FFFFFFF));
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

}  // namespace

// The files of the windows folder are never opened through a link planted
// under their names: a peer whose folder holds such links leaves the files
// they point to as they were, and still shows its window.
TEST(WindowFiles, LinksPlantedUnderTheirNamesAreNotFollowed) {
  namespace fs = std::filesystem;
  velmar::test::TempDir run("run"), elsewhere("elsewhere");
  const fs::path windows = run.path() / "windows";
  ASSERT_TRUE(fs::create_directory(windows));
  fs::permissions(windows, fs::perms::owner_all, fs::perm_options::replace);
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
}
