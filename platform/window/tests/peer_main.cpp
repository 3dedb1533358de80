// The other process of the window tests. Modes:
//   serve <title> [declare]  a hidden top-level window titled <title> that answers
//                            (with "declare", 1001 is a message of its own that
//                            may cross, velmar::AllowMessageAcrossProcesses):
//                              WM_USER+1 (sent): wParam + lParam
//                              WM_USER+2 (posted): posts WM_USER+3 with lParam to the window in wParam
//                              WM_USER+4 (sent): sends WM_USER+5 to the window in wParam, answers its result + 1
//                              WM_USER+6 (sent): the number of threads of this process
//                              WM_USER+7: keeps its thread busy for wParam ms
//                              WM_USER+9 (sent): takes every descriptor the process may still
//                                open (its limit lowered to a few past those it has); the number taken
//                              WM_USER+10 (sent): the bytes its allocator holds for it now
//                              WM_COPYDATA dwData 7: the sender's process id; dwData 8: a checksum of the bytes
//                              "VelmarPeerQuestion" (registered): 42
//                              1001: with a window in wParam posts WM_USER+3 with
//                                lParam to it, else answers wParam + lParam + 1000
//   copydata <hwnd as %p>    sends WM_COPYDATA dwData 2 with "heartbeat" to the window; exit code 0 when answered 1
//   find-without-descriptors <title>
//                            looks for the window titled <title> first with every descriptor taken (its
//                            limit lowered to a few past those it has), then with them free again; exit
//                            code 0 when the second look finds it, 3 when not, 4 when the descriptors
//                            could not all be taken
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/sync.h"
#include "platform/window/window.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMAR_PEER_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMAR_PEER_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef VELMAR_PEER_SANITIZER_ALLOCATOR
// The sanitizers' allocator interface (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// What the program holds on its heap now: the sanitizers keep their own
// allocator, beside which the process's resident size (their shadow, a
// quarantine of freed blocks) says little.
LRESULT HeapInUse() {
#ifdef VELMAR_PEER_SANITIZER_ALLOCATOR
  return static_cast<LRESULT>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<LRESULT>(info.uordblks + info.hblkhd);
#endif
}

UINT g_question = 0;
volatile std::sig_atomic_t g_released = 0;
constexpr UINT kOwnMessage = 1001;

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_USER + 1:
      return static_cast<LRESULT>(wParam) + lParam;
    case WM_USER + 2:
      PostMessageW(reinterpret_cast<HWND>(wParam), WM_USER + 3, 0, lParam);
      return 0;
    case WM_USER + 4:
      return SendMessageW(reinterpret_cast<HWND>(wParam), WM_USER + 5, 0, 0) + 1;
    case WM_USER + 6: {
      LRESULT threads = 0;
      for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
      return threads;
    }
    case WM_USER + 7:
    {
      // Tells the asker it is busy now, so what it sends next waits behind
      // this; busy until the asker's SIGUSR1 or wParam ms, whichever is first.
      g_released = 0;
      if (lParam) PostMessageW(reinterpret_cast<HWND>(lParam), WM_USER + 8, 0, 0);
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wParam);
      while (!g_released && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return 0;
    }
    case WM_USER + 9: {
      int highest = 0;
      for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::atoi(e.path().filename().c_str()));
      rlimit limit{};
      getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(highest) + 8;
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
      LRESULT taken = 0;
      while (open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) ++taken;
      return taken;
    }
    case WM_USER + 10:
      return HeapInUse();
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
      if (cds->dwData == 7) return static_cast<LRESULT>(velmar::CurrentMessageSenderProcessId());
      if (cds->dwData == 8) {
        uint32_t h = 2166136261u;
        for (DWORD i = 0; i < cds->cbData; ++i) h = (h ^ static_cast<const uint8_t*>(cds->lpData)[i]) * 16777619u;
        return static_cast<LRESULT>(h & 0x7FFFFFFF);
      }
      return 0;
    }
    case kOwnMessage:
      if (IsWindow(reinterpret_cast<HWND>(wParam))) {
        PostMessageW(reinterpret_cast<HWND>(wParam), WM_USER + 3, 0, lParam);
        return 0;
      }
      return static_cast<LRESULT>(wParam) + lParam + 1000;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      if (msg == g_question && g_question) return 42;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

int Serve(const char* title) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = u"VelmarPeer";
  RegisterClassW(&wc);
  g_question = RegisterWindowMessageW(u"VelmarPeerQuestion");
  std::string t(title);
  std::u16string wt(t.begin(), t.end());
  HWND hwnd = CreateWindowExW(0, u"VelmarPeer", wt.c_str(), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 2;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  return static_cast<int>(m.wParam);
}

int SendCopyData(const char* handleText) {
  HWND target = velmar::HwndFromValue(static_cast<DWORD>(std::strtoull(handleText, nullptr, 16)));
  const char payload[] = "heartbeat";
  COPYDATASTRUCT cds{2, sizeof payload, const_cast<char*>(payload)};
  LRESULT r = SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  return r == 1 ? 0 : 3;
}

int FindWithoutDescriptors(const char* title) {
  const std::string t(title);
  const std::u16string wt(t.begin(), t.end());
  int highest = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
    highest = std::max(highest, std::atoi(e.path().filename().c_str()));
  rlimit before{};
  getrlimit(RLIMIT_NOFILE, &before);
  rlimit lowered = before;
  lowered.rlim_cur = static_cast<rlim_t>(highest) + 8;
  if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) return 4;
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  const bool all = errno == EMFILE;
  FindWindowW(nullptr, wt.c_str());
  for (int fd : taken) close(fd);
  setrlimit(RLIMIT_NOFILE, &before);
  if (!all) return 4;
  return FindWindowW(nullptr, wt.c_str()) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "serve") == 0) {
    std::signal(SIGUSR1, [](int) { g_released = 1; });
    if (argc >= 4 && std::strcmp(argv[3], "declare") == 0) velmar::AllowMessageAcrossProcesses(kOwnMessage);
    return Serve(argv[2]);
  }
  if (argc >= 3 && std::strcmp(argv[1], "copydata") == 0) return SendCopyData(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "find-without-descriptors") == 0) return FindWithoutDescriptors(argv[2]);
  return 1;
}
