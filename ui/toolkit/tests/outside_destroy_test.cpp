// A window that deletes itself with its window (PostNcDestroy), on a real X
// server (a private Xvfb): another X client destroys its X window, as
// `xdotool windowclose` does, while a handler of the window waits in a modal
// box, in Job::Stop or in Job::Await. The object goes only once that handler
// has returned, and the handler keeps using it until then (the sanitizers
// would see a use after free).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/sync.h"
#include "platform/window/mfc.h"
#include "platform/window/screen.h"
#include "platform/window/testing.h"
#include "tools/testsupport/TestSupport.h"
#include "ui/toolkit/Job.h"

// Last: Xlib's macros would clash with the others.
#include "tools/testsupport/XWindows.h"

namespace {

namespace vt = velmar::testing;

constexpr UINT kMsgWaitInHandler = WM_APP + 1;
enum class WaitIn { ModalBox, JobStop, JobAwait };

std::vector<std::string> g_selfDeletingEvents;

// Holds a job's work until the test lets it go, whatever the job is asked.
class WorkHold {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(m_);
    open_cv_.wait(lock, [&] { return open_; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_);
      open_ = true;
    }
    open_cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable open_cv_;
  bool open_ = false;
};

class CSelfDeleting : public CWnd {
 public:
  explicit CSelfDeleting(WorkHold& hold) : m_gate(hold) {}
  std::atomic<bool> m_waiting{false};

 protected:
  LRESULT OnWait(WPARAM wParam, LPARAM) {
    g_selfDeletingEvents.push_back("waits");
    m_waiting = true;
    WorkHold& hold = m_gate;
    auto work = [&hold](toolkit::JobContext&) {
      hold.Wait();
      return MEC_ERROR_SUCCESS;
    };
    switch (static_cast<WaitIn>(wParam)) {
      case WaitIn::ModalBox:
        ::MessageBoxW(m_hWnd, u"Held", u"Held by the test", MB_OK);
        break;
      case WaitIn::JobStop:
        m_job.Start(work);
        m_job.Stop();
        break;
      case WaitIn::JobAwait:
        m_job.OnEnd([this](const toolkit::JobResult&) { m_ended = true; });
        m_job.Start(work);
        m_job.Await();
        break;
    }
    // Members used after the wait: freed memory had the object gone.
    m_waiting = false;
    m_handled = true;
    g_selfDeletingEvents.push_back("returned");
    return 0;
  }
  void PostNcDestroy() override {
    g_selfDeletingEvents.push_back("deleted");
    delete this;
  }
  DECLARE_MESSAGE_MAP()

 private:
  WorkHold& m_gate;
  toolkit::Job m_job;
  bool m_ended = false;
  bool m_handled = false;
};

BEGIN_MESSAGE_MAP(CSelfDeleting, CWnd)
ON_MESSAGE(kMsgWaitInHandler, &CSelfDeleting::OnWait)
END_MESSAGE_MAP()

bool HoldsWithin(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class OutsideDestroyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<velmar::test::Xvfb>();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    // The screen library is loaded by name from the build's folder.
    velmar::test::BuildProgramFolder build;
    ASSERT_TRUE(velmar::screen::Start(server_->display().c_str()));
  }
  void TearDown() override {
    velmar::screen::Stop();
    server_.reset();
  }
  std::unique_ptr<velmar::test::Xvfb> server_;
};

TEST_F(OutsideDestroyTest, AWindowThatDeletesItselfGoesOnlyOnceItsWaitingHandlerReturned) {
  for (WaitIn wait : {WaitIn::ModalBox, WaitIn::JobStop, WaitIn::JobAwait}) {
    SCOPED_TRACE(static_cast<int>(wait));
    g_selfDeletingEvents.clear();
    WorkHold hold;
    auto* window = new CSelfDeleting(hold);
    ASSERT_TRUE(window->CreateEx(0, nullptr, u"Deletes itself", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                 nullptr));
    const HWND hwnd = window->m_hWnd;

    // A second X connection destroys the window's X window while the
    // handler waits, gives the window's thread time to take what it is
    // given meanwhile, then lets the wait end.
    const std::string display = server_->display();
    const DWORD windowThread = GetCurrentThreadId();
    std::atomic<bool> destroyed{false};
    std::thread other([&] {
      Window id = 0;
      if (Display* x = XOpenDisplay(display.c_str())) {
        HoldsWithin(
            [&] {
              return window->m_waiting.load() && (id = velmar::test::ShownXWindow(x, velmar::HwndValue(hwnd))) != 0;
            },
            std::chrono::seconds(20));
        if (id) {
          XDestroyWindow(x, id);
          XSync(x, False);
          destroyed = HoldsWithin([&] { return velmar::screen::GoneFromScreen(hwnd) || !IsWindow(hwnd); },
                             std::chrono::seconds(20));
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        XCloseDisplay(x);
      }
      if (wait == WaitIn::ModalBox) {
        if (HWND box = FindWindowW(nullptr, u"Held by the test")) PostMessageW(box, WM_COMMAND, IDOK, 0);
      } else {
        hold.Open();
      }
      // A loop that waits on a window already gone wakes for this.
      PostThreadMessageW(windowThread, WM_NULL, 0, 0);
    });
    PostMessageW(hwnd, kMsgWaitInHandler, static_cast<WPARAM>(wait), 0);
    EXPECT_TRUE(vt::WaitUntil([&] { return !IsWindow(hwnd); }, 30000));
    other.join();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(g_selfDeletingEvents, (std::vector<std::string>{"waits", "returned", "deleted"}));
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
}

}  // namespace
