// The animated-picture kit over the frames of the drawing library.
#include "platform/controls/picture.h"

#include <chrono>

#include "platform/controls/paint.h"
#include "platform/core/utf.h"

// Plays the frames of a loaded picture in a window. Draw starts a thread that only advances the
// frame number and invalidates the window; WindowProc then paints that frame on the window's own
// thread. The thread reads the frames while it runs, so UnLoad, and through it Load, calls Stop
// before dropping them.
CPictureEx::CPictureEx() = default;

// A std::thread destroyed while still joinable ends the program, so it is joined here.
CPictureEx::~CPictureEx() { Stop(); }

BOOL CPictureEx::Load(LPCTSTR path) {
  // The old picture is gone even when the new one fails to load.
  UnLoad();
  if (!path || !frames_.Load(path)) return FALSE;
  m_bIsInitialized = TRUE;
  if (m_hWnd) {
    SIZE s = frames_.Size();
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    POINT at{r.left, r.top};
    // GetWindowRect gives screen coordinates, but MoveWindow places a child relative to its
    // parent.
    if (HWND parent = ::GetParent(m_hWnd)) ::ScreenToClient(parent, &at);
    ::MoveWindow(m_hWnd, at.x, at.y, s.cx, s.cy, TRUE);
  }
  return TRUE;
}

BOOL CPictureEx::Draw() {
  if (!m_bIsInitialized) return FALSE;
  // Assigning to a thread that is still joinable would end the program.
  Stop();
  frame_ = 0;
  if (frames_.FrameCount() > 1) {
    std::lock_guard<std::mutex> g(m_);
    stop_ = false;
    playing_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return TRUE;
}

void CPictureEx::Run() {
  std::unique_lock<std::mutex> lock(m_);
  while (!stop_) {
    // At least 10 ms, so a frame with no delay does not spin the loop.
    int delay = std::max(frames_.Delay(frame_), 10);
    // True only once stop_ is set; a timeout gives false and moves on. The wait releases the lock,
    // so Stop can get in.
    if (wake_.wait_for(lock, std::chrono::milliseconds(delay), [this] { return stop_; })) break;
    frame_ = (frame_ + 1) % std::max(1, frames_.FrameCount());
    // The window's own thread paints the frame.
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
  }
  playing_ = false;
}

void CPictureEx::Stop() {
  {
    std::lock_guard<std::mutex> g(m_);
    // Set under the lock so that Run cannot miss it between its test and its wait.
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    // The thread ends at its next wake-up, which the notification makes immediate.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    while (playing_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread_.join();
  }
  playing_ = false;
}

void CPictureEx::UnLoad() {
  Stop();
  frames_.Unload();
  frame_ = 0;
  m_bIsInitialized = FALSE;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CPictureEx::IsGIF() const { return frames_.IsLoaded() && frames_.FrameCount() >= 1; }
BOOL CPictureEx::IsAnimatedGIF() const { return frames_.FrameCount() > 1; }
SIZE CPictureEx::GetSize() const { return frames_.Size(); }
int CPictureEx::GetFrameCount() const { return frames_.FrameCount(); }

LRESULT CPictureEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && frames_.IsLoaded()) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc) {
      SIZE s = frames_.Size();
      frames_.Draw(dc, frame_, RECT{0, 0, s.cx, s.cy});
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
  }
  if (message == WM_DESTROY) Stop();
  return CStatic::WindowProc(message, wParam, lParam);
}
